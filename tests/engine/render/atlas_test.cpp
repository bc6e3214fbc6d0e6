// The build-time packer and the sprite library over its output.
#include "RenderTestSupport.h"

#include "engine/base/Log.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <unistd.h>

namespace rt {
namespace {

namespace fs = std::filesystem;

nlohmann::json Index(const std::string& sheet) {
    // A missing or malformed index makes parse throw, which fails the test that asked for it.
    std::ifstream in(fs::path(ROVER_TEST_ATLAS_DIR) / (sheet + ".json"));
    return nlohmann::json::parse(in);
}

TEST(AtlasPack, RegionsCarryTheSheetMetadataAndThePixels) {
    auto index = Index("T");
    auto page = Image::LoadPng(fs::path(ROVER_TEST_ATLAS_DIR) / index["pages"][0]["file"].get<std::string>());
    ASSERT_TRUE(page);
    // Indexing a mutable JSON object with a missing key adds a null, so an absent sprite shows up
    // as a failed comparison.
    auto& sprites = index["sprites"];
    EXPECT_EQ(sprites["panel"]["border"], nlohmann::json({4, 4, 4, 4}));
    EXPECT_EQ(sprites["blue"]["pivot"], nlohmann::json({0, 0}));
    EXPECT_EQ(sprites["red"]["pivot"], nlohmann::json({0.5, 0.5})) << "default pivot";
    EXPECT_EQ(sprites["green"]["pixelsPerUnit"], 8);
    EXPECT_EQ(sprites["red"]["pixelsPerUnit"], 16) << "the sheet's value";
    // Each region holds its own source: sample the middle of a few.
    struct Case { const char* name; Color colour; } cases[] = {
        {"red", Color::Hex(0xe8412c)}, {"green", Color::Hex(0x3cc45a)}, {"blue", Color::Hex(0x3d6bff)}};
    for (auto& c : cases) {
        auto r = sprites[c.name]["rect"];
        EXPECT_EQ(r[2], 16);
        EXPECT_EQ(r[3], 16);
        // The rect is x, y, width, height; adding 8 reaches the middle of a 16 px region, away
        // from blended edges.
        Color centre = page->At(r[0].get<int>() + 8, r[1].get<int>() + 8);
        EXPECT_TRUE(Near(centre, c.colour, 2)) << c.name;
    }
    // Regions never overlap.
    std::vector<SDL_Rect> rects;
    // Only the rects are kept, not their page numbers. The overlap check therefore relies on all
    // sprites of T sharing one page, since regions on different pages may have equal coordinates.
    for (auto& [n, s] : sprites.items()) rects.push_back({s["rect"][0], s["rect"][1], s["rect"][2], s["rect"][3]});
    // Starting j after i tests each pair once and never a region against itself.
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) EXPECT_FALSE(SDL_HasIntersection(&rects[i], &rects[j])) << i << " " << j;
}

TEST(AtlasPack, ASheetLargerThanOnePageSpillsOntoMorePages) {
    auto index = Index("Pages");
    // Two 20 px sprites side by side or stacked need 40 px, more than the 32 a page allows, so
    // each takes a page of its own.
    EXPECT_EQ(index["pages"].size(), 3u) << "three 20 px sprites, pages of at most 32 px";
    std::set<int> pages;
    // The set shows that the pages are really used: three sprites with three distinct page numbers
    // means one on each.
    for (auto& [n, s] : index["sprites"].items()) pages.insert(s["page"].get<int>());
    EXPECT_EQ(pages.size(), 3u);
}

// Runs the packer on a scratch sheet; returns its exit code and what it printed.
int Pack(const std::map<std::string, std::string>& files, std::string& output) {
    // The process id keeps test processes running at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("rover_pack_" + std::to_string(::getpid()));
    // Removes what an interrupted run may have left under the same id, which would otherwise be
    // packed too.
    fs::remove_all(root);
    fs::create_directories(root / "Bad");
    // The temporary stream closes at the end of the statement, so each file is fully written
    // before the packer starts.
    for (auto& [name, text] : files) std::ofstream(root / "Bad" / name) << text;
    // The quotes keep paths with spaces in one piece, and 2>&1 brings error messages into the
    // captured output.
    std::string cmd = std::string("'") + ROVER_ATLAS_PACK + "' --sheet '" + (root / "Bad").string() + "' --out '" + (root / "out").string() +
                      "' --rsvg '" + ROVER_RSVG + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    output.clear();
    while (p && fgets(buf, sizeof buf, p)) output += buf;
    // pclose waits for the packer and gives its wait status, so compare the result with zero only:
    // on Linux exit code 1 arrives as 256. If the pipe could not be opened the result is -1, which
    // also counts as failure.
    int rc = p ? pclose(p) : -1;
    fs::remove_all(root);
    return rc;
}

TEST(AtlasPack, BrokenSheetsFailTheBuildWithTheFileNamed) {
    const std::string square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)";
    // Each case breaks one thing. For the border, the square is 8 px wide at raster scale 1, and
    // the two borders of 5 need 10.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        const char* message;
    } cases[] = {
        {"metadata for a sprite that is not there", {{"a.svg", square}, {"sprites.json", R"({"sprites": {"b": {}}})"}}, "no sprite named b"},
        {"border wider than the sprite", {{"a.svg", square}, {"sprites.json", R"({"rasterScale": 1, "sprites": {"a": {"border": [5, 0, 5, 0]}}})"}}, "border is larger"},
        {"metadata that is not JSON", {{"a.svg", square}, {"sprites.json", "{"}}, "not a JSON object"},
        {"a name content cannot address", {{"a b.svg", square}}, "sprite names use"},
        {"an SVG that does not render", {{"a.svg", "<svg"}}, "rsvg-convert failed"},
        {"an empty sheet", {}, "no SVG or PNG sprites"},
    };
    for (auto& c : cases) {
        std::string out;
        EXPECT_NE(Pack(c.files, out), 0) << c.what;
        // A nonzero status alone would also come from a packer that never started; the message
        // shows that it refused for the right reason.
        EXPECT_NE(out.find(c.message), std::string::npos) << c.what << ": " << out;
    }
}

// Tests here do not call Open, so sprites are looked up with no renderer set, from the test sheets
// chosen in SetUp.
class SpriteLibrary : public RenderTest {};

TEST_F(SpriteLibrary, SpritesAnswerTheirSizesWithoutADrawingRenderer) {
    auto red = Sprites::Get("T/red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Name(), "T/red");
    // 16 px at 16 pixels per unit make one unit; green has the same 16 px at 8 per unit, hence 2.
    EXPECT_FLOAT_EQ(red->Size().x, 1.f);
    auto green = Sprites::Get("T/green");
    EXPECT_FLOAT_EQ(green->Size().x, 2.f) << "8 pixels per unit";
    EXPECT_EQ(Sprites::Get("T/panel")->Border().left, 4);
    EXPECT_EQ(red->GetTexture()->Sdl(), nullptr) << "no renderer: size-only textures";
    EXPECT_GT(red->GetTexture()->Width(), 0);
    // Counts the sprites of sheet T, so adding or removing one there means changing this number.
    EXPECT_EQ(Sprites::Names("T").size(), 9u);
}

TEST_F(SpriteLibrary, BadAddressesAnswerNothingAndAreLoggedOnce) {
    for (const char* address : {"T/nothing", "NoSheet/red", "red", "T/", "/red"}) {
        LogCapture capture;
        EXPECT_EQ(Sprites::Get(address), nullptr) << address;
        EXPECT_TRUE(capture.ContainsSubstring("Sprites.Get")) << address;
        // Started after the first lookup, so it can only hold what the second one logs.
        LogCapture again;
        EXPECT_EQ(Sprites::Get(address), nullptr);
        EXPECT_FALSE(again.ContainsSubstring("Sprites.Get")) << address << " logged twice";
    }
}

// A damaged index (a downloaded copy or a bad build) is an error naming its file; the sheet goes on
// without the entry that does not fit. The sheet is 2x, read at half size without a display.
TEST_F(SpriteLibrary, DamagedIndexEntriesAreErrorsNamingTheFile) {
    const fs::path dir = fs::temp_directory_path() / ("damaged_atlas_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // TearDown points the library back to the regular folder, so this one can be deleted at the
    // end.
    Sprites::SetAtlasDir(dir);
    // A valid entry. Every case stores it twice, as good and as bad, and then damages one thing,
    // so any loss of good comes from that damage alone.
    const nlohmann::json sprite = {{"page", 0}, {"rect", {0, 0, 8, 8}}, {"border", {0, 0, 0, 0}}, {"pivot", {0.5, 0.5}}, {"pixelsPerUnit", 100}};
    using Edit = std::function<void(nlohmann::json& sheet, nlohmann::json& bad)>;
    const struct {
        const char* what;
        Edit edit;
        const char* message;  // after "Sprites.Get: <file>"
        // Damage inside one entry costs only that sprite; a bad page or raster scale takes the
        // whole sheet with it.
        bool goodKept;
    } cases[] = {
        {"no page", [](auto&, auto& b) { b.erase("page"); }, ": sprite \"bad\": \"page\"", true},
        {"no rect", [](auto&, auto& b) { b.erase("rect"); }, ": sprite \"bad\": \"rect\"", true},
        {"no border", [](auto&, auto& b) { b.erase("border"); }, ": sprite \"bad\": \"border\"", true},
        {"no pivot", [](auto&, auto& b) { b.erase("pivot"); }, ": sprite \"bad\": \"pivot\"", true},
        {"no pixels per unit", [](auto&, auto& b) { b.erase("pixelsPerUnit"); }, ": sprite \"bad\": \"pixelsPerUnit\"", true},
        {"page 1e10", [](auto&, auto& b) { b["page"] = 1e10; }, ": sprite \"bad\": \"page\"", true},
        {"page as text", [](auto&, auto& b) { b["page"] = "0"; }, ": sprite \"bad\": \"page\"", true},
        {"rect past its page", [](auto&, auto& b) { b["rect"] = {60, 0, 8, 8}; }, ": sprite \"bad\": \"rect\"", true},
        {"rect of 2^31 - 1", [](auto&, auto& b) { b["rect"] = {0, 0, 2147483647, 8}; }, ": sprite \"bad\": \"rect\"", true},
        {"pixels per unit 0", [](auto&, auto& b) { b["pixelsPerUnit"] = 0; }, ": sprite \"bad\": \"pixelsPerUnit\"", true},
        {"not an object", [](auto&, auto& b) { b = 5; }, ": sprite \"bad\": not an object", true},
        {"page size near 2^31", [](auto& s, auto&) { s["pages"][0]["size"] = {2147483647, 64}; }, ": pages[0]: \"size\"", false},
        {"page file outside", [](auto& s, auto&) { s["pages"][0]["file"] = "../x.png"; }, ": pages[0]: \"file\"", false},
        {"raster scale as text", [](auto& s, auto&) { s["rasterScale"] = "2"; }, ": \"rasterScale\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so edits do not add up. The page is 64 by 64, which is why a
        // rect starting at 60 and 8 wide, ending at 68, does not fit.
        nlohmann::json sheet = {{"rasterScale", 2}, {"pages", {{{"file", "D_0.png"}, {"size", {64, 64}}}}}, {"sprites", {{"good", sprite}, {"bad", sprite}}}};
        // Both arguments refer into the same document, so an edit can change one field, replace
        // the entry outright or reach the pages.
        c.edit(sheet, sheet["sprites"]["bad"]);
        std::ofstream(dir / "D.json") << sheet.dump();
        // Every case reuses the name D, so what the library holds from the previous case has to go
        // before the rewritten file is looked up.
        Sprites::Clear();
        // Capturing starts before the first lookup, because that is when the damaged index is read
        // and reported.
        LogCapture log;
        EXPECT_EQ(Sprites::Get("D/bad"), nullptr);
        EXPECT_TRUE(log.ContainsSubstring("Sprites.Get: " + (dir / "D.json").string() + c.message)) << ::testing::PrintToString(log.Texts());
        const auto good = Sprites::Get("D/good");
        EXPECT_EQ(good != nullptr, c.goodKept);
        // Null is the expected answer in the cases that lose the whole sheet, so the size is
        // checked only when there is a sprite.
        if (good) {
            // The entry is 8 px wide at raster scale 2, which gives 4.
            EXPECT_EQ(good->Rect().w, 4) << "half size";
        }
    }
    {
        // The brackets balance, so depth is the only thing wrong. The reader has to refuse it with
        // a message rather than recurse 200000 levels and run out of stack.
        std::ofstream(dir / "D.json") << std::string(200000, '[') + std::string(200000, ']');
        Sprites::Clear();
        LogCapture log;
        EXPECT_FALSE(Sprites::HasSheet("D"));
        EXPECT_TRUE(log.ContainsSubstring("nested deeper than")) << ::testing::PrintToString(log.Texts());
    }
    // The checks above are expectations, not assertions, so a failed one still reaches this
    // cleanup.
    fs::remove_all(dir);
}

}  // namespace
}  // namespace rt
