// Waiting and scene commands, run on the command host by whole frames of the engine loop.
#include "core/toolkit/SceneCommands.h"
#include "engine/base/Paths.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"
#include "engine/kernel/Template.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <string>
#include <vector>

using namespace CoreToolkit::Command;

namespace {
// The loop, the command host and the registered object texts are shared by the whole process, so
// leftovers from one test would reach the next.
class WaitCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        // The host is reached through a static Instance(), so it is reset together with the loop
        // its waits run on.
        CoreToolkitCommandMB::ResetForTests();
        engine::ClearObjectTexts();
    }
    void TearDown() override {
        engine::Loop::Reset();
        engine::ClearObjectTexts();
    }
};
}  // namespace

TEST_F(WaitCommandTest, DelayWaitsScaledTimeAndHoldsWhilePaused) {
    bool done = false;
    {
        auto delay = std::make_shared<DelayCommand>(1.0f);
        delay->AddCompleteHandler([&](ICommand&) { done = true; });
        delay->Execute();  // the creator drops it: the running wait keeps it alive
    }
    engine::Time::timeScale = 0;
    // Ten frames make 2.5 s of unscaled time, well past the 1 s delay, so a wait that ignored
    // timeScale would already have finished.
    engine::Loop::RunFrames(10, 0.25);
    EXPECT_FALSE(done);
    engine::Time::timeScale = 1;
    // The paused frames counted for nothing: 3 * 0.25 = 0.75 s is still short of 1 s.
    engine::Loop::RunFrames(3, 0.25);
    EXPECT_FALSE(done);
    // Two more frames bring the scaled time to 1.25 s, one frame more than the delay strictly
    // needs.
    engine::Loop::RunFrames(2, 0.25);
    EXPECT_TRUE(done);
    EXPECT_NE(CoreToolkitCommandMB::Instance(), nullptr);
    // The host object belongs to a persistent scene, not to one that a scene command loads or
    // unloads.
    EXPECT_TRUE(CoreToolkitCommandMB::Instance()->GetGameObject()->GetScene()->IsPersistent());
}

TEST_F(WaitCommandTest, TerminatedDelayNeverCallsItsHandlers) {
    auto delay = std::make_shared<DelayCommand>(0.5f);
    int calls = 0;
    delay->AddCompleteHandler([&](ICommand&) { ++calls; });
    delay->Execute();
    engine::Loop::Frame(0.25);
    // Stopped at 0.25 s of 0.5 s; the four frames that follow go far beyond the original end, so a
    // wait that was still running would show up in `calls`.
    delay->TerminateCommand();
    engine::Loop::RunFrames(4, 0.25);
    EXPECT_EQ(calls, 0);
    // A terminated command does not count as complete, so code that polls has to look at both
    // flags.
    EXPECT_FALSE(delay->Complete());
    EXPECT_TRUE(delay->Terminate());
}

TEST_F(WaitCommandTest, WaitNextFrameCompletesAtTheEndOfTheFrameItRanIn) {
    auto wait = std::make_shared<WaitNextFrameCommand>();
    int64_t completedFrame = -1;
    bool renderedBefore = false;
    bool rendered = false;
    wait->AddCompleteHandler([&](ICommand&) {
        completedFrame = engine::Time::frameCount;
        renderedBefore = rendered;
    });
    CoreToolkitCommandMB::Instance();  // the host exists before the frame
    const int render = engine::Loop::AddStageHook(engine::LoopStage::Render, [&] { rendered = true; });
    const int tweens = engine::Loop::AddStageHook(engine::LoopStage::Tweens, [&] {
        // The hook runs in both frames, so the conditions limit it to one start, in the Tweens
        // stage of frame 2. Completion is then expected in that same frame, despite the command's
        // name.
        if (!wait->Complete() && completedFrame < 0 && engine::Time::frameCount == 2) wait->Execute();
    });
    engine::Loop::Frame(0.016);
    engine::Loop::Frame(0.016);
    // Both hooks capture locals by reference and must be gone before the test returns.
    engine::Loop::RemoveStageHook(render);
    engine::Loop::RemoveStageHook(tweens);
    EXPECT_EQ(completedFrame, 2);
    EXPECT_TRUE(renderedBefore) << "after the frame has been drawn";
}

TEST_F(WaitCommandTest, QueueOfWaitsRunsAcrossFrames) {
    std::vector<std::string> log;
    auto queue = std::make_shared<QueueCommand>();
    queue->Add(std::make_shared<DelayCommand>(0.5f));
    queue->Add(std::make_shared<ActionCommand>([&] { log.push_back("after delay"); }));
    queue->Add(std::make_shared<WaitNextFrameCommand>());
    queue->Add(std::make_shared<ActionCommand>([&] { log.push_back("after frame"); }));
    queue->AddCompleteHandler([&](ICommand&) { log.push_back("done"); });
    queue->Execute();
    // This drops the test's own reference while the first delay is still pending; the running
    // queue has to keep itself and its remaining commands alive.
    queue.reset();
    engine::Loop::Frame(0.25);
    EXPECT_TRUE(log.empty());
    engine::Loop::Frame(0.25);
    // The second frame brings the delay to 0.5 s. The first action then runs, the frame wait
    // starts and ends within that same frame, and the last action and the queue's handler follow,
    // so three entries appear together.
    EXPECT_EQ(log, (std::vector<std::string>{"after delay", "after frame", "done"}));
}

TEST_F(WaitCommandTest, LoadSceneReportsProgressUntilDoneAndCompletesInThatFrame) {
    // The text registered under this path takes the place of a scene file; the command finds it
    // from the short name "loading".
    engine::SetObjectText("Assets/Scenes/loading.scene", R"({"name": "loading", "objects": [{"name": "Curtain"}]})");
    auto load = std::make_shared<AsyncLoadSceneCommand>("loading");
    std::vector<float> progress;
    // Execute makes the first report synchronously, so a listener added after it would miss the 0.
    load->OnProgressChange.Add([&](float p) { progress.push_back(p); });
    int64_t completedFrame = -1;
    load->AddCompleteHandler([&](ICommand&) { completedFrame = engine::Time::frameCount; });
    load->Execute();
    ASSERT_EQ(progress.size(), 1u) << "reported in the frame of the start";
    EXPECT_EQ(progress[0], 0.f);
    // The frame limit turns a load that never ends into a failed assert below instead of a hang.
    for (int i = 0; i < 6 && completedFrame < 0; ++i) engine::Loop::Frame(0.016);
    ASSERT_GE(completedFrame, 0);
    const size_t reports = progress.size();
    // Frames count from 0, the frame of the start. A load that completes in frame 3, for example,
    // has reported in frames 0, 1 and 2, which makes 3 reports.
    EXPECT_EQ(reports, static_cast<size_t>(completedFrame)) << "one report a frame from the start, none in the completing frame";
    // A listener must not wait for a progress of 1 to detect the end; the complete handler is the
    // signal.
    EXPECT_LT(progress.back(), 1.f);
    ASSERT_NE(engine::SceneManager::GetSceneByName("loading"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Curtain"), nullptr);
    EXPECT_TRUE(load->Operation()->Succeeded());

    // Unloading a loaded scene completes once it is gone; an absent one completes at once.
    auto unload = std::make_shared<UnloadSceneCommand>("loading");
    bool unloaded = false;
    unload->AddCompleteHandler([&](ICommand&) { unloaded = true; });
    unload->Execute();
    // Unloading a scene that exists takes at least a frame, so nothing may rely on it being gone
    // when Execute returns.
    EXPECT_FALSE(unloaded);
    for (int i = 0; i < 4 && !unloaded; ++i) engine::Loop::Frame(0.016);
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(engine::SceneManager::GetSceneByName("loading"), nullptr);

    auto again = std::make_shared<UnloadSceneCommand>("loading");
    bool atOnce = false;
    again->AddCompleteHandler([&](ICommand&) { atOnce = true; });
    again->Execute();
    // No frame has run since Execute, so the handler was called inside it.
    EXPECT_TRUE(atOnce);
}

TEST_F(WaitCommandTest, FailedLoadStillCompletesAndUnknownNamesThrow) {
    // An empty content folder, so the scene has no file whatever the game ships.
    const auto shipped = engine::paths::ContentDir();
    // The process id keeps test runs that happen side by side out of each other's folder.
    const auto empty = std::filesystem::temp_directory_path() / ("no_content_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty);
    engine::paths::SetContentDir(empty);
    // The content folder is a global setting, so a destructor puts it back however the test ends,
    // including by a failed assert or an exception. It switches the path first and deletes the
    // empty folder afterwards, so the setting does not point at a removed folder.
    struct Restore {
        std::filesystem::path dir, tmp;
        ~Restore() {
            engine::paths::SetContentDir(dir);
            std::filesystem::remove_all(tmp);
        }
    } restore{shipped, empty};

    // "uber" is a known scene name, so Execute accepts it and the missing file shows up later, in
    // the operation.
    auto load = std::make_shared<AsyncLoadSceneCommand>("uber");
    bool done = false;
    load->AddCompleteHandler([&](ICommand&) { done = true; });
    load->Execute();
    for (int i = 0; i < 6 && !done; ++i) engine::Loop::Frame(0.016);
    EXPECT_TRUE(done);
    // Completion does not mean success: a handler that depends on the scene has to ask
    // Operation()->Succeeded().
    EXPECT_FALSE(load->Operation()->Succeeded());

    auto unknown = std::make_shared<AsyncLoadSceneCommand>("garage");
    try {
        // The name is checked in Execute, not in the constructor, so creating a command with an
        // unknown name raises nothing yet.
        unknown->Execute();
        FAIL() << "expected UnknownSceneError";
    } catch (const UnknownSceneError& e) {
        EXPECT_EQ(std::string(e.what()), "找不到匹配项:garage");
    }
    EXPECT_EQ(AsyncLoadSceneCommand::SceneLoadPaths().at("_root"), "Assets/Scenes/_root.scene");
}

TEST_F(WaitCommandTest, OneStepObjectAndSceneCommands) {
    // The scene is created in memory under the name that the commands below look up, so no file is
    // involved.
    engine::Scene* other = engine::SceneManager::CreateScene("uber");
    engine::GameObject* parent = engine::GameObject::Create("parent");
    engine::GameObject* child = engine::GameObject::Create("child", parent);

    auto deactivate = std::make_shared<SetActiveCommand>(child, false);
    deactivate->Execute();
    EXPECT_TRUE(deactivate->Complete());
    EXPECT_FALSE(child->ActiveSelf());

    // The parent stays behind in its own scene, so the move has to detach the child and make it a
    // root of the target scene.
    auto move = std::make_shared<MoveObjectToSceneCommand>(child, "uber");
    move->Execute();
    EXPECT_TRUE(move->Complete());
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->GetScene(), other);

    // These commands finish inside Execute; the test runs no frame of the loop at all.
    auto activate = std::make_shared<SetActiveSceneCommand>("uber");
    activate->Execute();
    EXPECT_TRUE(activate->Complete());
    EXPECT_EQ(engine::SceneManager::GetActiveScene(), other);
}
