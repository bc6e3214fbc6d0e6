/*
 * Checks how the catalogue turns addresses into files: which relative paths it accepts, how
 * several JSON parts merge, and how faults are recorded while sound entries stay usable. Most
 * tests write parts into a temporary content folder, reload the shared Catalogue instance or let
 * it notice the new folder, then look entries up directly or through ResolveAddress and
 * LoadAddressedText. Text resources, which are found by path without a catalogue entry, come last.
 */
#include "engine/base/Log.h"
#include "engine/content/Catalogue.h"
#include "engine/base/Sha256.h"
#include "engine/content/TextResources.h"
#include "tests/engine/content/TempContent.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using engine::content::Catalogue;
using testing_content::TempContent;

namespace {

TEST(Catalogue, SafeRelativePaths) {
    // A "." step is accepted, but ".." is refused wherever it stands, even in "data/..", which
    // would only lead back to the top folder. Backslashes are refused as well, so a path cannot be
    // split differently on another platform.
    const std::pair<const char*, bool> cases[] = {
        {"data/AllParts.json", true},   {"scenes/uber.scene.json", true}, {"a", true},
        {"a/./b.json", true},           {"..", false},                    {"../secret.txt", false},
        {"data/../../secret", false},   {"data/..", false},               {"/etc/passwd", false},
        {"", false},                    {"data\\..\\x", false},           {"//host/share", false},
    };
    for (auto [path, safe] : cases) EXPECT_EQ(engine::content::IsSafeRelativePath(path), safe) << path;
    // The length is given because a plain C string would end at the zero byte and be judged as
    // "a", which is accepted.
    EXPECT_FALSE(engine::content::IsSafeRelativePath(std::string_view("a\0b", 3)));
}

TEST(Catalogue, PartsMergeInNameOrderAndFaultsNameTheirFiles) {
    TempContent t;
    t.Write("data/AllParts.json", "{\"parts\":[]}");
    t.Write("scenes/uber.scene.json", "{}");
    t.Write("data/b-only.txt", "b");
    // b.json is written before a.json, so the result below can only come from name order and not
    // from the order of creation.
    t.Write("catalogue/b.json", R"({"entries": {"uber": "scenes/uber.scene.json", "b-only": "data/b-only.txt",
                                                "Shared": "data/b-only.txt"},
                                    "labels": {"cdn": ["b-only", "uber"]}})");
    t.Write("catalogue/a.json", R"({"entries": {"Assets/GameData/AAResources/DataStorage/AllParts.asset": "data/AllParts.json",
                                                "Shared": "data/AllParts.json",
                                                "escape": "../outside.txt", "absolute": "/etc/passwd",
                                                "notAFile": 7},
                                    "labels": {"cdn": ["uber", "Assets/GameData/AAResources/DataStorage/AllParts.asset"],
                                               "ghost": ["nobody"]}})");
    t.Write("catalogue/c.json", "{ not json");
    t.Write("catalogue/notes.txt", "{\"entries\": {\"ignored\": \"data/b-only.txt\"}}");
    engine::LogCapture log;
    auto& cat = Catalogue::Instance();
    // One fault anywhere makes Reload() return false, yet the good entries of all parts can still
    // be looked up.
    EXPECT_FALSE(cat.Reload());

    // a.json comes first: its "Shared" wins, and the duplicate names both parts.
    ASSERT_TRUE(cat.Find("Shared"));
    EXPECT_EQ(cat.Find("Shared")->file, "data/AllParts.json");
    EXPECT_EQ(cat.Find("Shared")->source, "a.json");
    EXPECT_TRUE(log.Contains("Catalogue.Load: duplicate address \"Shared\" in a.json and b.json"));
    EXPECT_TRUE(log.ContainsSubstring("entry \"escape\" refused"));
    EXPECT_TRUE(log.ContainsSubstring("entry \"absolute\" refused"));
    EXPECT_TRUE(log.ContainsSubstring("\"notAFile\" is not a file name"));
    EXPECT_TRUE(log.Contains("Catalogue.Load: c.json is not a JSON object"));
    EXPECT_TRUE(log.Contains("Catalogue.Load: label \"ghost\" lists unknown address \"nobody\""));
    // The six are the duplicate "Shared", the two refused paths, the entry that is a number, the
    // unreadable c.json and the label with an unknown address.
    EXPECT_EQ(cat.Errors().size(), 6u);
    EXPECT_FALSE(cat.Contains("escape"));
    EXPECT_FALSE(cat.Contains("absolute"));
    EXPECT_FALSE(cat.Contains("ignored"));  // only *.json parts are read

    // Labels merge across parts, in listing order, without repeats.
    EXPECT_EQ(cat.AddressesWithLabel("cdn"),
              (std::vector<std::string>{"uber", "Assets/GameData/AAResources/DataStorage/AllParts.asset", "b-only"}));
    // The only address of this label was dropped, so it answers just like a label that was never
    // defined.
    EXPECT_TRUE(cat.AddressesWithLabel("ghost").empty());
    EXPECT_TRUE(cat.AddressesWithLabel("none").empty());

    // Addresses are case-sensitive; the text comes from the mapped file.
    EXPECT_EQ(engine::content::LoadAddressedText("Assets/GameData/AAResources/DataStorage/AllParts.asset"),
              "{\"parts\":[]}");
    EXPECT_FALSE(engine::content::LoadAddressedText("assets/gamedata/aaresources/datastorage/allparts.asset"));
    EXPECT_FALSE(engine::content::ResolveAddress("UBER"));
    // Resolving gives the full path under the content folder, while the entry itself keeps the
    // relative one.
    EXPECT_EQ(engine::content::ResolveAddress("uber"), t.content / "scenes/uber.scene.json");
    EXPECT_FALSE(engine::content::LoadAddressedText("unknown"));
}

TEST(Catalogue, LongFormEntriesAndBadOnes) {
    TempContent t;
    // Serves only as a well-formed digest. The files named below are never written, so this test
    // also shows that loading a catalogue checks the form of its entries, not the files behind
    // them.
    const std::string digest = engine::crypto::Sha256Hex("x");
    std::string upper = digest;
    // The cast to unsigned char is required because std::toupper is undefined for negative values
    // other than EOF.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    t.Write("catalogue/a.json", R"({"entries": {
        "good": {"file": "t/good.txt", "size": 1, "sha256": ")" + upper + R"("},
        "plain": {"file": "t/plain.txt"},
        "badSize": {"file": "t/x.txt", "size": -1},
        "badDigest": {"file": "t/x.txt", "sha256": "abc"},
        "noFile": {"size": 1}}})");
    auto& cat = Catalogue::Instance();
    EXPECT_FALSE(cat.Reload());
    ASSERT_TRUE(cat.Find("good"));
    EXPECT_EQ(cat.Find("good")->size, 1u);
    EXPECT_EQ(cat.Find("good")->sha256, digest);  // stored in lower case
    ASSERT_TRUE(cat.Find("plain"));
    // A missing size stays an empty optional, so it can be told from a stated size of 0.
    EXPECT_FALSE(cat.Find("plain")->size.has_value());
    EXPECT_TRUE(cat.Find("plain")->sha256.empty());
    for (const char* bad : {"badSize", "badDigest", "noFile"}) EXPECT_FALSE(cat.Contains(bad)) << bad;
    // One fault each for the negative size, the digest that is too short and the entry without a
    // file; the two good entries add none.
    EXPECT_EQ(cat.Errors().size(), 3u);
}

TEST(Catalogue, FollowsTheContentFolderAndRefusesLinksOutOfIt) {
    TempContent t;
    TempContent::WriteAt(t.root / "outside.txt", "secret");
    t.Write("inside.txt", "fine");
    // The name "link.txt" is harmless as text, so the refusal below has to come from following the
    // link to its target outside the content folder.
    fs::create_symlink(t.root / "outside.txt", t.content / "link.txt");
    fs::create_directories(t.content / "dir");
    // Here the link is a folder in the middle of the path: dir/up leads to the root, so
    // dir/up/outside.txt is the same outside file.
    fs::create_directory_symlink(t.root, t.content / "dir/up");
    t.Write("catalogue/a.json", R"({"entries": {"in": "inside.txt", "link": "link.txt", "deep": "dir/up/outside.txt"}})");
    // No Reload(): the catalogue notices that the content folder changed.
    EXPECT_EQ(engine::content::LoadAddressedText("in"), "fine");
    EXPECT_FALSE(engine::content::ResolveAddress("link"));
    EXPECT_FALSE(engine::content::ResolveAddress("deep"));
    EXPECT_FALSE(engine::content::LoadAddressedText("link"));
}

TEST(Catalogue, DownloadedCopiesResolveFirst) {
    TempContent t;
    t.Write("tracks/a.json", "local");
    t.Write("catalogue/a.json", R"({"entries": {"Assets/GameData/AAResources/Tracks/A.prefab": "tracks/a.json"}})");
    EXPECT_EQ(engine::content::LoadAddressedText("Assets/GameData/AAResources/Tracks/A.prefab"), "local");
    // The copy lies under the remote folder at the entry's relative file path, not at its address.
    // No reload follows, so the choice between the copies is made at each lookup.
    TempContent::WriteAt(Catalogue::RemoteDir() / "tracks/a.json", "downloaded");
    EXPECT_EQ(Catalogue::RemoteDir(), t.data / "remote");
    EXPECT_EQ(engine::content::LoadAddressedText("Assets/GameData/AAResources/Tracks/A.prefab"), "downloaded");
}

TEST(Catalogue, TheShippedCatalogueIsSound) {
    // A separate object loads the real content folder, so the shared instance and its temporary
    // folders play no part.
    Catalogue cat;
    EXPECT_TRUE(cat.Load(ROVER_CONTENT_DIR));
    // Reports each recorded fault as its own failure, so one run lists them all.
    for (const auto& e : cat.Errors()) ADD_FAILURE() << e;
    const auto labels = cat.Labels();
    for (const auto& label : {"cdn", "cdn_minigame_ignore"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), label), labels.end()) << label;
}

TEST(TextResources, ByPathWithOrWithoutExtension) {
    TempContent t;
    t.Write("Config/profile.json", "{\"p\":1}");
    t.Write("TableTool/allInOne.txt", "tables");
    t.Write("Config/raw.bin", "raw");
    // The extension may be left out for .json and .txt files, while the .bin file below is asked
    // for by its full name.
    EXPECT_EQ(engine::content::LoadTextResource("Config/profile"), "{\"p\":1}");
    EXPECT_EQ(engine::content::LoadTextResource("TableTool/allInOne"), "tables");
    EXPECT_EQ(engine::content::LoadTextResource("Config/raw.bin"), "raw");
    EXPECT_FALSE(engine::content::LoadTextResource("Config/none"));
    // This path would lead back to an existing file, yet it is refused for its ".." alone.
    EXPECT_FALSE(engine::content::LoadTextResource("../content/Config/profile"));
    EXPECT_FALSE(engine::content::LoadTextResource("/etc/passwd"));
}


}  // namespace
