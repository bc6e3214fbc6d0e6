// The replay record: sample text, recorder cadence, the stored file and the shadow playback.
#include "race/replay/ReplaySystem.h"

#include "core/toolkit/ZipBase64Utils.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/services/Codec.h"
#include "engine/services/Preferences.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

// The heap this test binary holds, and the most it held since the last ResetPeak: what reading a
// damaged file costs is measured, not guessed.
namespace heap {
// Both counters are constant-initialized, so allocations made while other static objects are being
// built are already counted. They see what goes through the operator new forms below; memory that
// a library takes straight from malloc is not included.
std::atomic<size_t> live{0}, peak{0};
// Adds the usable size of the block instead of the requested one, because operator delete can read
// that same figure back from the pointer and the sum stays balanced. The loop raises peak without
// a lock: a failed exchange loads the current peak into was, so the loop ends once another thread
// has stored a value at least as high. With live at 100, peak at 110 and a block of 24, now is 124
// and peak becomes 124.
void Note(void* p) {
    // The nothrow form passes its result on unchecked, so null arrives here when malloc fails.
    if (!p) return;
    const size_t now = live += malloc_usable_size(p);
    for (size_t was = peak.load(); now > was && !peak.compare_exchange_weak(was, now);) {}
}
// Starts the mark at what is held now, so that peak minus live taken right after this call gives
// the extra heap of the work that follows.
void ResetPeak() { peak = live.load(); }
}  // namespace heap

void* operator new(size_t n) {
    // malloc(0) may return null, which would look like a failed allocation; one byte gives a
    // zero-sized new the distinct non-null pointer that the language demands.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    heap::Note(p);
    return p;
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    void* p = std::malloc(n ? n : 1);
    heap::Note(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    // The size has to be read before free, since the block may not be touched afterwards.
    heap::live -= malloc_usable_size(p);
    std::free(p);
}
// The size given by the caller is ignored: it is the requested size, while Note added the usable
// one.
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using namespace Zelv::ReplaySystem;
namespace fs = std::filesystem;

// Position is in hundredths of a unit, so {100, -50} stands for 1.0 and -0.5. The flip is left
// unset, and an unset flip leaves no key in the record's JSON.
Zelv::Backend::SubclassRoverModelElement Part(std::string id, std::string name) {
    Zelv::Backend::SubclassRoverModelElement p;
    p.ID = std::move(id);
    p.name = std::move(name);
    p.position = Zelv::Backend::SubclassPosition{100, -50};
    p.rotation = 90;
    return p;
}

// Gives each test its own data folder, a reset loop and a ReplayController. The hooks that stand
// for the game answer from the members mission, grid and running, so a test changes what the game
// says by assigning to them, even in the middle of a recording.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Loop::Reset();
        // The tests count in steps of this length: ten of them make 0.2 s, which a record states
        // as a FixedDeltaTime of 200 milliseconds.
        engine::Time::fixedDeltaTime = 0.02;
        // The process id keeps test processes that run side by side out of each other's folder.
        dir = fs::temp_directory_path() / ("replay_test_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        engine::paths::SetDataDir(dir);
        ResetReplayHooks();
        auto& h = ReplayHooks();
        h.currentMission = [this] { return std::optional<MissionKey>(mission); };
        h.construction = [] { return std::vector{Part("part_cockpit_basic", "Cockpit_0"), Part("part_wheel_basic", "Wheel_1")}; };
        h.gridPosition = [this] { return grid; };
        h.pilotSkin = [] { return std::map<Zelv::Data::SkinPartClothes, std::string>{{Zelv::Data::SkinPartClothes::Helm, "helm_1"}}; };
        h.gameRunning = [this] { return running; };
        h.replaysOn = [] { return true; };
        // rfind with position 0 can match only at the start, so this is a prefix test. An id such
        // as rocket_from_nowhere makes a record unusable.
        h.knownPart = [](std::string_view id) { return id.rfind("part_", 0) == 0; };
        h.userActivity = [] { return std::string("Campaign"); };
        // The objects take their names from the recorded parts because the sample text finds its
        // items by name. They are left unplaced, at zero, which is where the playback tests expect
        // the first movement to begin.
        h.buildShadowRover = [this](engine::GameObject& parent, const ReplayStream& rs) {
            std::vector<RoverShadowBaseItem*> items;
            for (const auto& p : rs.Rover) {
                auto* go = engine::GameObject::Create(*p.name, &parent);
                items.push_back(go->AddComponent<RoverShadowBaseItem>());
            }
            // Kept in the order of the record's Rover list, so a test can reach the first recorded
            // part as built[0] and the second as built[1].
            built = items;
            return items;
        };
        controllerObject = engine::GameObject::Create("ReplayController");
        controller = controllerObject->AddComponent<ReplayController>();
    }
    void TearDown() override {
        engine::Loop::Reset();
        // The hooks hold lambdas that captured this fixture, so they must go before it is
        // destroyed.
        ResetReplayHooks();
        fs::remove_all(dir);
    }

    // A rover of two parts; the wheel part carries two wheels.
    std::vector<RoverShadowBaseItem*> PlayerRover() {
        // The object names match those that the construction hook reports. The order of the
        // returned list becomes the order of the items in the sample text, cockpit first.
        auto* root = engine::GameObject::Create("Rover");
        auto* cockpit = engine::GameObject::Create("Cockpit_0", root)->AddComponent<RoverShadowBaseItem>();
        cockpit->IsCockpit = true;
        auto* wheelPart = engine::GameObject::Create("Wheel_1", root);
        auto* wheels = wheelPart->AddComponent<RoverShadowSimpleWheelItem>();
        wheels->_wheels = {engine::GameObject::Create("w0", wheelPart), engine::GameObject::Create("w1", wheelPart)};
        return {cockpit, wheels};
    }

    void WriteFile(const std::string& text) {
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before a test reads it. An earlier file is overwritten.
        std::ofstream(ReplayController::LocalReplayPath(), std::ios::binary) << text;
    }

    fs::path dir;
    // A stored record yields a shadow only when both its location and its seed equal this key.
    MissionKey mission{"mission_1_1", 42};
    // Written to the record in hundredths: 3.5 and 1.25 become PosX 350 and PosY 125. When
    // recording starts again, the grid position of that moment goes into a checkpoint.
    engine::Vector3 grid{3.5f, 1.25f, 0};
    bool running = true;
    engine::GameObject* controllerObject = nullptr;
    ReplayController* controller = nullptr;
    // Items of the shadow built last. The pointers are for use while that shadow still exists.
    std::vector<RoverShadowBaseItem*> built;
};

// Pins the text of one sample, which the playback has to parse, and the rules for the broken flag
// and for the name of a child item.
TEST_F(ReplayTest, SampleTextOfEachItemKind) {
    auto* go = engine::GameObject::Create("Part");
    auto* item = go->AddComponent<RoverShadowSimpleWheelItem>();
    item->_wheels = {engine::GameObject::Create("a", go), engine::GameObject::Create("b", go)};
    go->GetTransform()->SetLocalPosition({12.34f, -0.56f, 0});
    go->GetTransform()->SetLocalEulerAngles({0, 0, 12.9f});
    item->_wheels[0]->GetTransform()->SetLocalEulerAngles({0, 0, 90});
    item->_wheels[1]->GetTransform()->SetLocalEulerAngles({0, 0, 314.5f});
    // Place is in hundredths (12.34 gives 1234), while the part's own turn is cut to whole degrees
    // (12.9 gives 12). Wheel entries start with the wheel's index and keep hundredths of a degree,
    // so 314.5 on wheel 1 gives 1w31450.
    EXPECT_EQ(item->TakeFrame(), "x1234;y-56;r12;s0;0w9000;1w31450;");

    // A broken part says so, unless it is the cockpit; a child item carries its part's name.
    go->SetLayer(26);
    // Index 3 is the s entry, after x, y and r. Layer 26 is what makes the part count as broken.
    EXPECT_EQ(item->TakeParams()[3].second, "1");
    item->IsCockpit = true;
    EXPECT_EQ(item->TakeParams()[3].second, "0");
    auto* child = engine::GameObject::Create("Flap", go)->AddComponent<RoverShadowToggleItem>();
    child->_parent = go;
    // With _parent set, the name is the parent's name, a plus sign and the object's own name,
    // which keeps children with equal names on different parts apart.
    EXPECT_EQ(child->ItemName(), "Part+Flap");
    EXPECT_EQ(child->TakeParams().back(), (std::pair<std::string, std::string>{"t", "0"}));
}

// Samples fall on running steps 11, 21 and 31. The test spreads those steps over a pause and a
// restart to show that neither shifts the rhythm nor begins a new record.
TEST_F(ReplayTest, RecorderSamplesEveryTenthRunningStepAndRecordsRestarts) {
    auto items = PlayerRover();
    controller->StartNewRecord(items);
    auto* rec = controller->Recorder();
    for (int i = 0; i < 10; ++i) rec->FixedUpdate();
    EXPECT_EQ(rec->_recordCounter, 0);
    rec->FixedUpdate();  // the 11th step takes the first sample
    EXPECT_EQ(rec->_recordCounter, 1);
    running = false;  // paused: no sampling, no counting
    // If paused steps were counted, these 50 would add five samples and the counter would read 7
    // below instead of 2.
    for (int i = 0; i < 50; ++i) rec->FixedUpdate();
    running = true;
    for (int i = 0; i < 10; ++i) rec->FixedUpdate();
    EXPECT_EQ(rec->_recordCounter, 2);

    grid = {20, 2, 0};
    // Starting again while a recording is open continues it: rec stays the same recorder, the new
    // objects take over the old names, and a checkpoint is noted. The grid has to be changed
    // first, since that is the place the checkpoint stores.
    controller->StartNewRecord(PlayerRover());  // a restart at a checkpoint: same names, new objects
    for (int i = 0; i < 10; ++i) rec->FixedUpdate();
    auto record = rec->StopRecording();
    ASSERT_TRUE(record);
    // Time between two samples in milliseconds: 10 steps of 0.02 s.
    EXPECT_EQ(record->FixedDeltaTime, 200);
    EXPECT_EQ(record->Location, "mission_1_1");
    EXPECT_EQ(record->Seed, 42);
    // Still the first start's place, 3.5 in hundredths; the later grid appears only in the
    // checkpoint.
    EXPECT_EQ(record->PosX, 350);
    EXPECT_EQ(record->PosY, 125);
    ASSERT_EQ(record->Checkpoints.size(), 1u);
    // Two samples had been taken when the restart came, and the new place 20, 2 is stored as 2000,
    // 200.
    EXPECT_EQ(record->Checkpoints[0], (Checkpoint{2, 2000, 200}));
    auto parsed = ParseStream(record->Stream);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0].name, "Cockpit_0");
    // Two samples from before the restart and one from after it are joined under the same name.
    EXPECT_EQ((*parsed)[0].samples.size(), 3u);
    EXPECT_EQ((*parsed)[1].samples[0].size(), 6u);  // x y r s and two wheels
    EXPECT_FALSE(rec->isInit);
    // Stopping closed the recording, so a second stop has nothing to hand over.
    EXPECT_FALSE(rec->StopRecording());
}

// A run longer than a record may hold keeps its first part: the record written still reads back.
TEST_F(ReplayTest, RecorderStopsSamplingWhereTheReaderStopsReading) {
    auto* root = engine::GameObject::Create("Rover");
    std::vector<RoverShadowBaseItem*> items;
    // The index makes the names differ, because a repeated name would end the start with an
    // exception.
    for (size_t i = 0; i < kMaxStreamItems; ++i)
        items.push_back(engine::GameObject::Create("P" + std::to_string(i), root)->AddComponent<RoverShadowBaseItem>());
    controller->StartNewRecord(items);
    auto* rec = controller->Recorder();
    // One sampling step adds a sample for each item, so the limit on the total is divided by the
    // number of items to get the steps that fit.
    const int cap = int(kMaxStreamSamples / kMaxStreamItems);
    // With the first sample on step 11, this many steps offers cap + 4 chances to sample, enough
    // to run past the limit.
    for (int i = 0; i < (cap + 5) * 10; ++i) rec->FixedUpdate();
    EXPECT_EQ(rec->_recordCounter, cap);
    auto record = rec->StopRecording();
    ASSERT_TRUE(record);
    std::string why;
    EXPECT_TRUE(StreamReadable(record->Stream, &why)) << why;
}

TEST_F(ReplayTest, RepeatedItemNameEndsTheStart) {
    auto items = PlayerRover();
    // The same object twice gives the same name twice, and samples are stored by name. The start
    // has to fail as a whole: isInit stays false, so no half-begun recording is left behind.
    items.push_back(items[0]);
    EXPECT_THROW(controller->StartNewRecord(items), std::invalid_argument);
    EXPECT_FALSE(controller->Recorder()->isInit);
}

// Both runs last 31 steps, just enough for a third sample. Only the argument of StopRecording
// differs, so the missing file after the first run is due to that alone.
TEST_F(ReplayTest, StoredRecordReadsBackAndOnlyAStoredRunIsWritten) {
    controller->StartNewRecord(PlayerRover());
    for (int i = 0; i < 31; ++i) controller->Recorder()->FixedUpdate();
    controller->StopRecording(false);
    EXPECT_FALSE(fs::exists(ReplayController::LocalReplayPath()));

    controller->StartNewRecord(PlayerRover());
    for (int i = 0; i < 31; ++i) controller->Recorder()->FixedUpdate();
    controller->StopRecording(true);
    const auto text = engine::paths::ReadFile(ReplayController::LocalReplayPath());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("H4sI", 0), 0u);
    auto json = Zelv::Utils::ZipBase64Utils::DecodeAndUnzipString(*text);
    // Fixes the order of the keys and their spelling at the start of the text, including that a
    // part which is not mirrored goes from its rotation straight to the closing brace.
    EXPECT_EQ(json.rfind("{\"Rover\":[{\"ID\":\"part_cockpit_basic\",\"name\":\"Cockpit_0\",\"position\":{\"x\":100,\"y\":-50},"
                         "\"rotation\":90}",
                         0),
              0u);
    // Without a restart the checkpoint list is still written, as an empty array at the very end.
    EXPECT_NE(json.find("\"PilotSkin\":{\"Helm\":\"helm_1\"},\"Checkpoints\":[]}"), std::string::npos);
    auto back = ReplayController::ReadLocalReplay();
    ASSERT_TRUE(back);
    // Writing the record that was read back must give the same text, which checks the written
    // fields in one comparison.
    EXPECT_EQ(ToJsonText(*back), json);
}

TEST_F(ReplayTest, AMirroredPartKeepsItsFlipThroughTheRecordText) {
    ReplayStream r;
    r.FixedDeltaTime = 200;
    auto mirrored = Part("part_cockpit_basic", "Cockpit_0");
    mirrored.flip = true;
    r.Rover = {mirrored, Part("part_wheel_basic", "Wheel_0")};
    const std::string text = ToJsonText(r);
    EXPECT_NE(text.find("\"rotation\":90,\"flip\":true}"), std::string::npos);
    auto back = FromJsonText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Rover, r.Rover);  // the unmirrored one still without the key
    std::string error;
    // A flip that is not a boolean refuses the record instead of being taken as absent, and the
    // error has to name the key.
    EXPECT_FALSE(FromJsonText(R"({"Rover":[{"ID":"a","flip":"yes"}],"FixedDeltaTime":200})", &error));
    EXPECT_NE(error.find("flip"), std::string::npos) << error;
}

// No stored file that is broken in any way keeps the race from starting: no shadow, one log line,
// the file removed; and each is refused with well under 100 MB of heap on the way.
TEST_F(ReplayTest, UnusableFileGivesNoShadowALogLineAndIsDropped) {
    // A record that fits the current mission and seed. The altered cases start from it, so a
    // refusal comes from the one thing that was changed.
    ReplayStream good;
    good.Rover = {Part("part_cockpit_basic", "Cockpit_0")};
    good.FixedDeltaTime = 200;
    good.Location = "mission_1_1";
    good.Seed = 42;
    // Sample text grammar: item name, an equals sign, samples that each end in a bar, and a hash
    // that closes the item. Entries within a sample end in a semicolon.
    good.Stream = "Cockpit_0=x0;y0;r0;s0;|#";
    // Packs raw JSON the way a stored file is packed, so a case gets past the unpacking and is
    // judged on its content.
    auto withJson = [](const std::string& json) { return engine::codec::ZipAndEncode(json); };
    auto withRecord = [&](auto change) {
        // The change is made on a copy, so good stays intact for the cases after it.
        ReplayStream r = good;
        change(r);
        return EncodeFile(r);
    };
    const std::string full = EncodeFile(good);
    auto repeat = [](std::string_view piece, size_t times) {
        std::string out;
        out.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) out += piece;
        return out;
    };
    // For example, numbered("i", "=x0;|#", 2) gives "i0=x0;|#i1=x0;|#", which is two items of one
    // sample.
    auto numbered = [](std::string_view prefix, std::string_view suffix, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += std::string(prefix) + std::to_string(i) + std::string(suffix);
        return out;
    };
    // The reason is a piece of text that the log line must contain. It proves that the file was
    // stopped by the intended check and not by a different one further on.
    const struct {
        const char* name;
        std::string file;
        const char* reason;
    } cases[] = {
        {"truncated", full.substr(0, full.size() / 2), "gzip"},
        {"not Base64", "this is not a replay!", "Base64"},
        {"not gzip", engine::codec::Base64Encode("plain bytes, no gzip header"), "gzip"},
        {"not JSON", withJson("{\"Rover\": [ unfinished"), "JSON"},
        {"JSON of another shape", withJson("[1,2,3]"), "object"},
        {"nested 200000 deep", withJson(R"({"Rover": )" + std::string(200000, '[') + std::string(200000, ']') + "}"), "nested deeper than"},
        {"wrong field kind", withJson("{\"Rover\":[],\"FixedDeltaTime\":\"fast\"}"), "FixedDeltaTime"},
        {"huge", std::string(kMaxPackedBytes + 4, 'A'), "larger"},
        {"unpacks too large", withJson(std::string(kMaxRecordBytes + 10, ' ')), "gzip"},
        {"unknown part", withRecord([](ReplayStream& r) { r.Rover.push_back(Part("rocket_from_nowhere", "X_1")); }), "unknown part"},
        {"no rover", withRecord([](ReplayStream& r) { r.Rover.clear(); }), "no rover"},
        {"sample text without =", withRecord([](ReplayStream& r) { r.Stream = "Cockpit_0x0;|#"; }), "sample text"},
        {"unreadable rotation", withRecord([](ReplayStream& r) { r.Stream = "Cockpit_0=x0;y0;rz;s0;|#"; }), "sample text"},
        // Small files that unpack into records built to cost gigabytes.
        {"nested 40 KB", withJson(std::string(40000, '[') + std::string(40000, ']')), "nested deeper than"},
        {"three and a half million samples", withRecord([&](ReplayStream& r) { r.Stream = "Cockpit_0=" + repeat("x0;|", 3'500'000) + "#"; }), "samples"},
        {"a sample of four million entries", withRecord([&](ReplayStream& r) { r.Stream = "Cockpit_0=" + repeat("x0;", 4'000'000) + "|#"; }), "entries"},
        {"two thousand items", withRecord([&](ReplayStream& r) { r.Stream = numbered("i", "=x0;|#", 2000); }), "items"},
        {"five million rover entries", withJson("{\"Rover\":[" + repeat("{},", 5'000'000) + "{}]}"), "JSON values"},
        {"seven million numbers", withJson("{\"Junk\":[" + repeat("0,", 7'000'000) + "0]}"), "JSON values"},
        {"a rover of a hundred thousand parts", withRecord([&](ReplayStream& r) { r.Rover.assign(100'000, r.Rover[0]); }), "JSON values"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        // A new capture for this case, so that the count of one line does not include lines from
        // earlier files.
        engine::LogCapture log;
        bool ready = false;
        heap::ResetPeak();
        // Read after the file is written and the capture is set up. The case texts are already in
        // live by then, so the large input strings do not count towards the limit.
        const size_t before = heap::live;
        const auto start = std::chrono::steady_clock::now();
        controller->InitNewPlayers([&] { ready = true; });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const size_t extra = heap::peak - before;
        std::printf("refused %-36s %5zu KB file, %6.1f MB heap, %5.3f s\n", c.name, c.file.size() / 1024, extra / 1048576.0, seconds);
        // The shift gives 100 × 1,048,576 bytes, the same unit as the printed megabytes.
        EXPECT_LT(extra, size_t{100} << 20);
        // The callback has to come even when there is no shadow, because the caller waits for it
        // before going on.
        EXPECT_TRUE(ready);
        EXPECT_TRUE(controller->Players().empty());
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(log.ContainsSubstring("the stored replay is dropped"));
        EXPECT_TRUE(log.ContainsSubstring(c.reason)) << (log.Texts().empty() ? "" : log.Texts()[0]);
        EXPECT_FALSE(fs::exists(ReplayController::LocalReplayPath()));
    }
}

// A read that fails says nothing of what is stored: no shadow this race, one log line, nothing removed.
// (Something the reader cannot open stands at the file's place here: an empty folder.)
TEST_F(ReplayTest, AFailedReadKeepsTheStoredFile) {
    const auto path = ReplayController::LocalReplayPath();
    fs::create_directories(path);
    // Filled inside the block and checked after it, since the capture ends with the block.
    std::vector<std::string> said;
    {
        engine::LogCapture log;
        controller->InitNewPlayers({});
        said = log.Texts();
    }
    EXPECT_TRUE(controller->Players().empty());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("cannot be read now"), std::string::npos) << said[0];
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(ReplayTest, RecordOfAnotherMissionOrSeedBuildsNoShadow) {
    ReplayStream r;
    r.Rover = {Part("part_cockpit_basic", "Cockpit_0")};
    r.FixedDeltaTime = 200;
    r.Stream = "Cockpit_0=x100;y0;r0;s0;|#";
    // Each pair is wrong in one half only, the location first and then the seed, so a check that
    // looked at just one of them would let a shadow through.
    for (auto [location, seed] : {std::pair{"mission_1_2", 42}, std::pair{"mission_1_1", 7}}) {
        r.Location = location;
        r.Seed = seed;
        WriteFile(EncodeFile(r));
        bool ready = false;
        controller->InitNewPlayers([&] { ready = true; });
        EXPECT_TRUE(ready);
        EXPECT_TRUE(controller->Players().empty());
        EXPECT_TRUE(fs::exists(ReplayController::LocalReplayPath()));  // still a good record
    }
}

// Follows one shadow through start, pause, restart and end. A sample lasts 200 ms, or ten steps of
// 0.02 s, and the numbers below come from counting steps.
TEST_F(ReplayTest, ShadowPlaysInStepHidesBrokenPartsAndJumpsAtRestarts) {
    ReplayStream r;
    r.Rover = {Part("part_cockpit_basic", "Cockpit_0"), Part("part_wheel_basic", "Wheel_1")};
    r.FixedDeltaTime = 200;
    r.Location = "mission_1_1";
    r.Seed = 42;
    r.PosX = 100;
    r.PosY = 200;
    // Three samples for each part. The cockpit moves one unit and turns 90 degrees per sample; the
    // wheel is broken in the second sample only, to show what a later s0 does.
    r.Stream = "Cockpit_0=x100;y0;r90;s0;|x200;y0;r180;s0;|x300;y0;r270;s0;|#"
               "Wheel_1=x0;y50;r0;s0;|x0;y50;r0;s1;|x0;y99;r0;s0;|#";
    // After two samples the shadow's root goes to 5000, 300 in hundredths, which is 50 and 3.
    r.Checkpoints = {{2, 5000, 300}};
    WriteFile(EncodeFile(r));
    controller->InitNewPlayers({});
    ASSERT_EQ(controller->Players().size(), 1u);
    auto* player = controller->Players()[0].Get();
    ASSERT_TRUE(player->IsReady());
    auto* cockpit = built[0]->GetTransform();
    auto* wheel = built[1]->GetGameObject();
    // The root stands at the record's own start, PosX 100 in hundredths.
    EXPECT_FLOAT_EQ(player->GetTransform()->Position().x, 1.0f);

    player->FixedUpdate();  // not started: still
    EXPECT_FLOAT_EQ(cockpit->LocalPosition().x, 0.f);
    controller->StartAppPlayers();
    for (int i = 0; i < 5; ++i) player->FixedUpdate();  // half of the first sample
    // Five of ten steps lead half way from the unplaced pose at zero to the first sample at x 1
    // and 90 degrees.
    EXPECT_NEAR(cockpit->LocalPosition().x, 0.5f, 1e-4);
    EXPECT_NEAR(cockpit->LocalEulerAngles().z, 45.f, 1e-3);
    controller->PausePlayers();
    // Twenty steps would be two whole samples if the pause did not hold.
    for (int i = 0; i < 20; ++i) player->FixedUpdate();
    EXPECT_NEAR(cockpit->LocalPosition().x, 0.5f, 1e-4);
    controller->StartAppPlayers();
    // Resuming goes on from the middle of the first sample: 5 + 15 steps make 20, the end of the
    // second sample.
    for (int i = 0; i < 15; ++i) player->FixedUpdate();  // end of the second sample
    EXPECT_NEAR(cockpit->LocalPosition().x, 2.f, 1e-4);
    EXPECT_FALSE(wheel->ActiveSelf());  // recorded broken in the second sample
    // Only the root jumps. The cockpit's local place just above is still the one from its sample.
    EXPECT_NEAR(player->GetTransform()->LocalPosition().x, 50.f, 1e-4);  // the restart after two samples
    EXPECT_NEAR(player->GetTransform()->LocalPosition().y, 3.f, 1e-4);
    // Ten steps complete the third sample; the other twenty run past the end, where the shadow
    // keeps its last pose.
    for (int i = 0; i < 30; ++i) player->FixedUpdate();
    EXPECT_NEAR(cockpit->LocalPosition().x, 3.f, 1e-4);
    EXPECT_NEAR(cockpit->LocalEulerAngles().z, 270.f, 1e-3);
    EXPECT_FALSE(wheel->ActiveSelf());  // does not come back

    controller->StopPlayer();
    EXPECT_TRUE(controller->Players().empty());
}

// The text has samples for Ghost_9, but the rover built from the record has no such item. The
// player is still listed, so IsReady is what tells whether it can play.
TEST_F(ReplayTest, RecordWithAnAbsentItemNeverPlays) {
    ReplayStream r;
    r.Rover = {Part("part_cockpit_basic", "Cockpit_0")};
    r.FixedDeltaTime = 200;
    r.Location = "mission_1_1";
    r.Seed = 42;
    r.Stream = "Cockpit_0=x100;y0;r0;s0;|#Ghost_9=x1;y1;r0;s0;|#";
    WriteFile(EncodeFile(r));
    engine::LogCapture log;
    controller->InitNewPlayers({});
    ASSERT_EQ(controller->Players().size(), 1u);
    EXPECT_FALSE(controller->Players()[0]->IsReady());
    EXPECT_TRUE(log.Contains("Absent shadow item: Ghost_9"));
    EXPECT_TRUE(log.Contains("RoverShadowPlayer.InitPlayer: Deserialization has a problem"));
}

// An airbag's sprites: their size, place and turn go into the sample and come back on the shadow;
// a sample that lacks a sprite's entries leaves the shadow still and the race entry goes on.
TEST_F(ReplayTest, AirbagSpritesReplayTheirSizePlaceAndTurnAndADamagedSampleIsRefused) {
    auto* go = engine::GameObject::Create("Airbag_3");
    auto* bag = go->AddComponent<RoverShadowAirbagItem>();
    for (int i = 0; i < 2; ++i) {
        auto* sr = engine::GameObject::Create("Bag" + std::to_string(i), go)->AddComponent<engine::render::SpriteRenderer>();
        bag->_spriteRendererList.emplace_back(sr);
    }
    bag->_spriteRendererList[0]->size = {1.5f, 0.75f};
    bag->_spriteRendererList[0]->GetTransform()->SetLocalPosition({0.25f, -0.5f, 0});
    bag->_spriteRendererList[0]->GetTransform()->SetLocalEulerAngles({0, 0, 30});
    // After the letters comes the sprite's index and then the value in hundredths: a0150 is sprite
    // 0 with width 1.5, a075 its height 0.75, aP0-50 a y of -0.5, and aR03000 a turn of 30
    // degrees. The second sprite shows the untouched defaults, size 1 by 1.
    EXPECT_EQ(bag->TakeFrame(), "x0;y0;r0;s0;a0150a075;aP025aP0-50;aR03000;a1100a1100;aP10aP10;aR10;");

    // The two texts are equal up to the last entry, aR10 for sprite 1, so that entry alone decides
    // between playing and refusing.
    const struct {
        const char* name;
        const char* stream;
        bool plays;
    } cases[] = {
        {"whole", "Airbag_3=x0;y0;r0;s0;a0200a0100;aP050aP050;aR09000;a1100a1100;aP10aP10;aR10;|#", true},
        {"the second sprite's turn is missing", "Airbag_3=x0;y0;r0;s0;a0200a0100;aP050aP050;aR09000;a1100a1100;aP10aP10;|#", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's builder, which makes plain base items; the a entries need an
        // airbag item with as many sprites as were recorded.
        ReplayHooks().buildShadowRover = [this](engine::GameObject& parent, const ReplayStream&) {
            auto* shadow = engine::GameObject::Create("Airbag_3", &parent)->AddComponent<RoverShadowAirbagItem>();
            for (int i = 0; i < 2; ++i)
                shadow->_spriteRendererList.emplace_back(
                    engine::GameObject::Create("Bag" + std::to_string(i), shadow->GetGameObject())->AddComponent<engine::render::SpriteRenderer>());
            built = {shadow};
            return std::vector<RoverShadowBaseItem*>{shadow};
        };
        ReplayStream r;
        r.Rover = {Part("part_airbag", "Airbag_3")};
        r.FixedDeltaTime = 200;
        r.Location = "mission_1_1";
        r.Seed = 42;
        r.Stream = c.stream;
        WriteFile(EncodeFile(r));
        engine::LogCapture log;
        bool ready = false;
        controller->InitNewPlayers([&] { ready = true; });
        EXPECT_TRUE(ready);
        ASSERT_EQ(controller->Players().size(), 1u);
        auto* player = controller->Players()[0].Get();
        EXPECT_EQ(player->IsReady(), c.plays);
        if (c.plays) {
            controller->StartAppPlayers();
            // Ten steps are exactly one sample, so the values below are the recorded ones: 200
            // gives 2.0 and 9000 gives 90 degrees.
            for (int i = 0; i < 10; ++i) player->FixedUpdate();
            auto* sr = static_cast<RoverShadowAirbagItem*>(built[0])->_spriteRendererList[0].Get();
            EXPECT_NEAR(sr->size.x, 2.f, 1e-4);
            EXPECT_NEAR(sr->size.y, 1.f, 1e-4);
            EXPECT_NEAR(sr->GetTransform()->LocalPosition().x, 0.5f, 1e-4);
            EXPECT_NEAR(sr->GetTransform()->LocalEulerAngles().z, 90.f, 1e-3);
        } else {
            EXPECT_TRUE(log.Contains("RoverShadowPlayer.InitPlayer: Deserialization has a problem"));
        }
        // Removes the player, so the next case begins with an empty list and its count of one
        // holds.
        controller->StopPlayer();
    }
}

// The caterpillar track scrolls its texture with its wheel's turn (wrapping, keeping the sign) and
// its line follows the track points; the chain's material runs at its speed.
TEST_F(ReplayTest, ShadowTrackScrollsWithItsWheelAndTheChainRuns) {
    auto* go = engine::GameObject::Create("Track_2");
    auto* line = go->AddComponent<engine::render::LineRenderer>();
    // The leading colons pick the class at global scope; the other shadow items come from the
    // replay namespace.
    auto* track = go->AddComponent<::RoverShadowTrackItem>();
    auto* wheel = engine::GameObject::Create("Wheel", go);
    track->trackLineRenderer = line;
    track->wheel = wheel;
    // Two points at x -1 and 1, given relative to the track's object.
    for (float x : {-1.f, 1.f}) {
        auto* p = engine::GameObject::Create("Point", go);
        p->GetTransform()->SetLocalPosition({x, 0.5f, 0});
        track->trackPoints.emplace_back(p);
    }
    go->GetTransform()->SetPosition({10, 2, 0});
    track->Start();
    const struct {
        // Turn added in this step, not the total angle. One degree moves the texture by 0.25, so 2
        // degrees give 0.5.
        float wheelZ;
        float offset;
    } steps[] = {{2, 0.5f}, {3, 0.25f}, {-2, -0.25f}};  // 0.5 + 0.75 wraps to 0.25; back 2 degrees: below 0
    float z = 0;
    for (const auto& s : steps) {
        z += s.wheelZ;
        wheel->GetTransform()->SetLocalEulerAngles({0, 0, z});
        track->FixedUpdate();
        EXPECT_NEAR(line->GetMaterial().GetTextureOffset("_MainTex").x, s.offset, 1e-4) << z;
    }
    ASSERT_EQ(line->PositionCount(), 2);
    // The line holds world places: the object at 10, 2 and the point at -1, 0.5 give x 9, and y is
    // 2 + 0.5 for both points.
    EXPECT_NEAR(line->positions[0].x, 9.f, 1e-4);
    EXPECT_NEAR(line->positions[1].y, 2.5f, 1e-4);

    auto* chain = go->AddComponent<RoverShadowChainItem>();
    chain->lineRenderer = line;
    chain->Start();
    // Start alone sets the speed; no step has to run first.
    EXPECT_FLOAT_EQ(line->GetMaterial().GetFloat("_Speed", 0), -8.f);
}

}  // namespace
