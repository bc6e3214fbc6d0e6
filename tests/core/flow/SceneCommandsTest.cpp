// Scene, fade and resource commands with small scenes and templates given as text.
#include "FlowTestSupport.h"

#include "core/flow/GameManager.h"
#include "core/flow/SceneFlowCommands.h"
#include "core/flow/StartupCommands.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/GameLocations.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"
#include "engine/kernel/Template.h"

using namespace Zelv;
using namespace Zelv::SceneManagment;
using namespace Zelv::ResourcesManagment;
using CoreToolkit::Command::CommandPtr;

namespace {

// A progress source with one stored id: the active and the next mission are the same, and the
// other answers are constants. Commands that ask for the mission therefore get the one the test
// named, with no saved profile involved.
class FixedMission : public Flow::IPlayerProgress {
public:
    explicit FixedMission(std::string id) : _id(std::move(id)) {}
    std::string ActiveCompanyMissionID() const override { return _id; }
    bool HasFirstMissionOnly() const override { return false; }
    bool IsNextMissionOnUnlockedLocation() const override { return false; }
    std::string GetNextMission() const override { return _id; }
    // The callback runs before this returns, so a command that waits for it needs no further
    // frame. An empty callback is skipped, because calling an empty std::function throws.
    void ChangeCompanyMission(const std::string& id, std::function<void()> cb) override {
        _id = id;
        if (cb) cb();
    }
    int64_t DeltaTime() const override { return 0; }

private:
    std::string _id;
};

class SceneCommandsTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // The base set-up has to come first. Each scene then gets one object named after it, so
        // "uber" becomes {"name": "uber", "objects": [{"name": "In_uber"}]}, and the scene
        // commands find something to load at the usual addresses.
        for (const char* name : {"_root", "loading", "uber"})
            engine::SetObjectText(std::string("Assets/Scenes/") + name + ".scene",
                                  std::string(R"({"name": ")") + name + R"(", "objects": [{"name": "In_)" + name + R"("}]})");
    }
    // Executes the command once and looks at Complete before running a frame, so a command that
    // finishes inside Execute uses none. The result is false when maxFrames pass without
    // completion, which is why callers assert it.
    bool RunToEnd(const CommandPtr& command, int maxFrames = 600) {
        command->Execute();
        return command->Complete() || RunUntil([&] { return command->Complete(); }, maxFrames);
    }
    // The names keep the order in which the scene manager lists the scenes. Tests compare the
    // whole list, so an extra scene, a missing one or another order fails.
    static std::vector<std::string> LoadedSceneNames() {
        std::vector<std::string> out;
        for (auto* s : engine::SceneManager::LoadedScenes()) out.push_back(s->Name());
        return out;
    }
    // Puts a scene in place without going through the commands under test. The load is additive,
    // so scenes already there stay, and it is asynchronous, so a few frames must run before the
    // scene is listed.
    static void LoadScene(const char* name) {
        engine::SceneManager::LoadSceneAsync(std::string("Assets/Scenes/") + name + ".scene", engine::LoadSceneMode::Additive);
        engine::Loop::RunFrames(3, 1.0 / 60);
    }
};

}  // namespace

// The set of scenes goes from _root alone to _root and loading, then _root and uber, then _root
// and loading again. Each step starts from what the one before left, so the order of the three
// commands matters.
TEST_F(SceneCommandsTest, TheLoadingSceneReplacesWhatWasLoadedWhenItStarted) {
    LoadScene("_root");
    ASSERT_EQ(LoadedSceneNames(), std::vector<std::string>{"_root"});
    // First load: only the root is there, nothing goes.
    ASSERT_TRUE(RunToEnd(std::make_shared<LoadLoadingCommand>()));
    EXPECT_EQ(LoadedSceneNames(), (std::vector<std::string>{"_root", "loading"}));

    // The main scene comes, the loading scene goes.
    ASSERT_TRUE(RunToEnd(std::make_shared<LoadUberSceneCommand>()));
    EXPECT_EQ(LoadedSceneNames(), (std::vector<std::string>{"_root", "uber"}));
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->Name(), "uber");
    EXPECT_FLOAT_EQ(Stand().loadingScreen.progress, 1.0f);  // 0.9 of the engine's load shows as 1
    // The loop below would pass on an empty list, so this makes sure that at least one caption was
    // shown.
    EXPECT_FALSE(Stand().loadingScreen.captions.empty());
    for (auto& c : Stand().loadingScreen.captions) EXPECT_EQ(c, LoadUberSceneCommand::Caption);

    // A return to the menu: the main scene goes.
    ASSERT_TRUE(RunToEnd(std::make_shared<LoadLoadingCommand>()));
    EXPECT_EQ(LoadedSceneNames(), (std::vector<std::string>{"_root", "loading"}));
}

TEST_F(SceneCommandsTest, TheSceneCommandsWaitTheirHalfSecondOfGameTime) {
    LoadScene("_root");
    auto loading = std::make_shared<LoadLoadingCommand>();
    loading->Execute();
    // Twenty frames of 0.02 s stop short of the half second. The next twenty would bring the total
    // to 0.8 s, so completion has to fall between the two checks.
    EXPECT_FALSE(RunUntil([&] { return loading->Complete(); }, 20, 0.02));  // 0.4 s
    EXPECT_TRUE(RunUntil([&] { return loading->Complete(); }, 20, 0.02));
}

TEST_F(SceneCommandsTest, FadesGoThroughTheCurtainAndCompleteWhenItCallsBack) {
    auto fade = std::make_shared<SceneFadeCommand>(false, Flow::FaderTypeEnum::Cloud);
    fade->Execute();
    // Nine frames of 0.1 s are not enough for the curtain to call back, and three more are. The
    // command must not complete on its own when the fade has merely been started.
    EXPECT_FALSE(RunUntil([&] { return fade->Complete(); }, 9, 0.1));
    EXPECT_TRUE(RunUntil([&] { return fade->Complete(); }, 3, 0.1));
    EXPECT_TRUE(Stand().fader.covered);
    // The first argument gives the direction: false went "out" and left the screen covered, true
    // goes "in" and uncovers it.
    ASSERT_TRUE(RunToEnd(std::make_shared<SceneFadeCommand>(true, Flow::FaderTypeEnum::White)));
    EXPECT_FALSE(Stand().fader.covered);
    EXPECT_EQ(Stand().fader.fades, (std::vector<std::string>{"out Cloud", "in White"}));
}

TEST_F(SceneCommandsTest, ANewTrackLoadReleasesTheOneBeforeEvenWhileItIsLoading) {
    engine::SetObjectText(ResourcesManager::TrackAddress("first"), R"({"name": "First"})");
    engine::SetObjectText(ResourcesManager::TrackAddress("second"), R"({"name": "Second"})");
    auto* resources = ResourcesManager::Instance();
    std::vector<std::string> arrived;
    // A null handle is written down as "none", so a load that was given up still leaves a trace in
    // the list.
    auto record = [&](const Flow::TemplateHandle& t) { arrived.push_back(t ? t->Root()->Name() : "none"); };
    resources->LoadTrackAsync("first", record);
    resources->LoadTrackAsync("second", record);
    EXPECT_TRUE(arrived.empty());  // never inside the call
    engine::Loop::RunFrames(2, 1.0 / 60);
    // The load that was replaced still gets its callback, with a null handle and ahead of the new
    // one. A caller waiting for it is not left hanging, but has to cope with null.
    EXPECT_EQ(arrived, (std::vector<std::string>{"none", "Second"}));
    EXPECT_EQ(resources->TrackHandleCount(), 1u);

    // A finished one nothing else holds is released (and its template dropped) when the next load begins.
    resources->LoadTrackAsync("first", record);
    // The recorder keeps names and no handles, so the manager held the last reference to "second".
    // The template is gone as soon as the new load is requested, before any frame runs.
    EXPECT_FALSE(engine::Templates::IsLoaded(ResourcesManager::TrackAddress("second")));
    engine::Loop::RunFrames(2, 1.0 / 60);
    EXPECT_EQ(arrived.back(), "First");
}

// A mission switch while a track load is in flight: the track still spawns from the template it
// holds until the new one arrives, and that template stays whole until the track lets go of it.
TEST_F(SceneCommandsTest, TheTrackKeepsItsTemplateAliveThroughAMissionSwitch) {
    engine::SetObjectText(ResourcesManager::TrackAddress("first"), R"({"name": "First", "children": [{"name": "Ground"}]})");
    engine::SetObjectText(ResourcesManager::TrackAddress("second"), R"({"name": "Second"})");
    auto* resources = ResourcesManager::Instance();
    // Plays the part of the track: a handle copied out of the callback, which keeps the template
    // alive independently of the manager.
    Flow::TemplateHandle held;
    resources->LoadTrackAsync("first", [&](const Flow::TemplateHandle& t) { held = t; });
    engine::Loop::RunFrames(2, 1.0 / 60);
    ASSERT_TRUE(held);

    Flow::TemplateHandle next;
    // This request makes the manager let go of "first", so from here on the copy in held is what
    // keeps that template loaded.
    resources->LoadTrackAsync("second", [&](const Flow::TemplateHandle& t) { next = t; });
    // In flight: a spawn from the held template reads a live template.
    EXPECT_TRUE(engine::Templates::IsLoaded(ResourcesManager::TrackAddress("first")));
    // Instantiate gets a bare pointer, so held must stay set during the call. Reading the child's
    // name shows that the template's whole tree is intact, not just its root.
    auto* spawned = engine::Instantiate(held.get());
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->GetTransform()->GetChild(0)->GetGameObject()->Name(), "Ground");
    engine::Loop::RunFrames(2, 1.0 / 60);
    ASSERT_TRUE(next);
    // The assignment drops the last reference to "first", and its template goes at once. "second"
    // stays, since both handles now share it.
    held = next;  // the track takes the new one: the old is released
    EXPECT_FALSE(engine::Templates::IsLoaded(ResourcesManager::TrackAddress("first")));
    EXPECT_TRUE(engine::Templates::IsLoaded(ResourcesManager::TrackAddress("second")));
}

TEST_F(SceneCommandsTest, TheMissionsTrackAndBackgroundArriveBeforeTheParallaxIsSet) {
    Data::GameDataLoader::LoadAll();
    auto mission = Data::GameMissionsManager::Instance().GetGameItemByID("l1_m1");
    auto location = mission->GetLocationConfig();
    ASSERT_TRUE(location);
    // The resource command learns which mission to load from the player progress, so this must be
    // in place before it runs. The mission's data was loaded above for the same reason.
    Flow::SetPlayerProgress(std::make_unique<FixedMission>("l1_m1"));
    engine::SetObjectText(ResourcesManager::TrackAddress(mission->PrefabName), R"({"name": "Track"})");
    engine::SetObjectText(ResourcesManager::BackgroundAddress(mission->BackgroundPrefabName), R"({"name": "Hills"})");
    // The background is hung under the object of this name, so it has to exist before the command
    // runs.
    auto* parallax = engine::GameObject::Create("BackgroundParallax");

    ASSERT_TRUE(RunToEnd(std::make_shared<LoadResourcesCommand>()));
    auto& calls = Stand().raceWorld.calls;
    // Exactly two calls in a fixed order: the track template is handed over first and the parallax
    // values of the mission's location follow.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "SetTrackPrefab " + ResourcesManager::TrackAddress(mission->PrefabName));
    EXPECT_EQ(calls[1], "SetupParallaxProperties");
    EXPECT_EQ(Stand().raceWorld.layersSpeedCoeff, location->LayersSpeedCoeff);
    EXPECT_EQ(Stand().raceWorld.layersAltitudeCoeff, location->LayersAltitudeCoeff);
    ASSERT_EQ(parallax->ChildCount(), 1);
    // The "(Clone)" ending shows that an instance of the template was placed there, not the
    // template itself.
    EXPECT_EQ(parallax->GetChild(0)->Name(), "Hills(Clone)");
}

TEST_F(SceneCommandsTest, AMissingTemplateIsLoggedAndTheResourceStepStillCompletes) {
    Data::GameDataLoader::LoadAll();
    Flow::SetPlayerProgress(std::make_unique<FixedMission>("l1_m1"));
    auto mission = Data::GameMissionsManager::Instance().GetGameItemByID("l1_m1");
    engine::GameObject::Create("BackgroundParallax");
    // No text was registered for the mission's track or background, so neither template can be
    // loaded. The command has to complete all the same, or the queue behind it would stop for
    // good.
    ASSERT_TRUE(RunToEnd(std::make_shared<LoadResourcesCommand>()));
    EXPECT_EQ(Stand().raceWorld.calls.front(), "SetTrackPrefab none");
    EXPECT_TRUE(log.Contains("LoadBackgroundResourcesCommand: no background template " + mission->BackgroundPrefabName +
                             "; the track has no background"));
}

TEST_F(SceneCommandsTest, UnloadUnusedCompletesInALaterFrame) {
    auto unload = std::make_shared<UnloadUnusedCommand>();
    unload->Execute();
    EXPECT_FALSE(unload->Complete());
    EXPECT_TRUE(RunUntil([&] { return unload->Complete(); }, 2));
}

TEST_F(SceneCommandsTest, TheTrackSwapReportsAfterTheUnloadAndAtTheEnd) {
    engine::SetObjectText(ResourcesManager::TrackAddress("swap"), R"({"name": "Swap"})");
    std::vector<std::string> seen;
    // The callback is called twice, with false after the unload and with true at the end. The
    // first entry also records the address the race world holds at that moment, which shows that
    // the new template is already in place by then.
    GameManager::LoadTrack("swap", [&](bool done) { seen.push_back(done ? "done" : "unloaded|" + Stand().raceWorld.trackTemplateAddress); },
                           Flow::FaderTypeEnum::Black);
    // The result is not checked here: if fewer than two reports arrive within 120 frames, the
    // comparison below fails and shows what did arrive.
    RunUntil([&] { return seen.size() == 2; }, 120);
    EXPECT_EQ(seen, (std::vector<std::string>{"unloaded|" + ResourcesManager::TrackAddress("swap"), "done"}));
    EXPECT_EQ(Stand().fader.fades, (std::vector<std::string>{"out Black", "in Black"}));
    EXPECT_EQ(Stand().raceWorld.calls.back(), "InitTrack");
}

// A return to the menu that changes the mission goes on in every case: with the progress, with
// a mission the data lacks, and with no progress at all (logged).
TEST_F(SceneCommandsTest, TheMissionChangeStepAlwaysCompletes) {
    Flow::SetPlayerProgress(std::make_unique<FixedMission>("l1_m1"));
    // The limit of one frame is enough because FixedMission calls back inside the call.
    ASSERT_TRUE(RunToEnd(std::make_shared<SetCompanyMissionCommand>("l1_m2"), 1));
    EXPECT_EQ(Flow::PlayerProgress()->ActiveCompanyMissionID(), "l1_m2");

    Flow::SetPlayerProgress(nullptr);
    // With no progress there is nobody to call back, so the command has to complete by itself and
    // leave a line in the log.
    ASSERT_TRUE(RunToEnd(std::make_shared<SetCompanyMissionCommand>("l1_m2"), 1));
    EXPECT_TRUE(log.Contains("SetCompanyMissionCommand: there is no player progress"));
}
