// The first scene's remote content download: the downloader's run against a scripted content
// system, and the whole road against a loopback content server (progress, retries every 3 s,
// the root scene at the end).
#include "core/flow/FlowServices.h"
#include "core/flow/Splash.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Sha256.h"
#include "engine/base/Time.h"
#include "engine/content/Remote.h"
#include "engine/http/Http.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Scene.h"
#include "platform/sdk/AADownloader.h"
#include "platform/sdk/SdkHooks.h"
#include "tests/engine/content/TempContent.h"
#include "tests/engine/http/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <thread>

using namespace Zelv::Platform;

namespace {

void Frame() { engine::Loop::Frame(1.0 / 60); }

// Runs frames about 1 ms apart until `done` holds (or `seconds` of real time pass).
bool FramesUntil(const std::function<bool()>& done, double seconds = 20) {
    // The limit is real time because the loopback server works on its own threads, while game time
    // moves 1/60 s per pass. With a pause of about 1 ms, a 3 s retry delay is 180 frames and can
    // pass in a fraction of a real second.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        // Checked after `done`, so a condition met by the last frame counts even when the time is
        // up.
        if (std::chrono::steady_clock::now() > end) return false;
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A content system whose answers the test decides.
class ScriptedContent final : public IContentSystem {
public:
    // Progress handle whose values the test sets directly between frames; Release only marks it
    // invalid.
    struct Op final : Operation {
        float fraction = 0;
        bool valid = true;
        bool IsValid() const override { return valid; }
        float PercentComplete() const override { return fraction; }
        void Release() override { valid = false; }
    };
    // Read when the posted answer runs, not when the request is made, so a test may still change
    // them, and `size`, before the next frame.
    bool initOk = true, sizeOk = true;
    int64_t size = 0;
    // Null until a download is requested, which lets tests use it as the sign that the run got
    // past the initialise and size steps.
    std::shared_ptr<Op> op;
    std::function<void(bool)> finish;
    std::vector<std::string> sizeKeys;

    void InitializeAsync(std::function<void(bool)> done) override {
        // Answering in a later frame keeps StartDownload from reaching a result inside its own
        // call. The lambda holds `this`, so the fixture's shared pointer has to keep the object
        // alive until then.
        engine::PostInLaterFrame([this, done] { done(initOk); });
    }
    void GetDownloadSizeAsync(const std::vector<std::string>& keys, std::function<void(bool, int64_t)> done) override {
        sizeKeys = keys;
        engine::PostInLaterFrame([this, done] { done(sizeOk, size); });
    }
    std::shared_ptr<Operation> DownloadDependenciesAsync(const std::vector<std::string>&, std::function<void(bool)> done) override {
        op = std::make_shared<Op>();
        // Stored for the test to call when it wants the download to end. The operation is made
        // invalid before `done` runs, so the downloader finds it finished inside the callback,
        // which runs directly in the caller's stack.
        finish = [this, done](bool ok) {
            op->valid = false;
            done(ok);
        };
        return op;
    }
};

// Keeps the order of calls as short texts, such as "error 1002", and the progress values apart, so
// that the order can be compared exactly and the floats with a tolerance.
struct Heard : IAADownloaderListener {
    std::vector<std::string> events;
    std::vector<float> progress;
    void OnAADownloaderStart() override { events.push_back("start"); }
    void OnAADownloadeSuccess() override { events.push_back("success"); }
    void OnAADownloaderError(AADownloaderErrorType t) override { events.push_back("error " + std::to_string(static_cast<int>(t))); }
    void OnAADownloading(float p) override {
        events.push_back("progress");
        progress.push_back(p);
    }
};

class Downloader : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        engine::Loop::Reset();
        engine::MainThreadQueue::Instance().Clear();
        content = std::make_shared<ScriptedContent>();
        // Set before the instance is made and started, so its run uses the scripted system.
        AADownloader::SetContentSystem(content);
        d = AADownloader::CreateInstance({"cdn", "cdn_minigame_ignore"}, MergeMode::Union);
        // Only the address of `heard` is handed over; it is a fixture member and so outlives the
        // test body.
        d->SubscribeListener(&heard);
    }
    void TearDown() override {
        AADownloader::SetContentSystem(nullptr);
        engine::Loop::Reset();
        engine::MainThreadQueue::Instance().Clear();
    }
    std::shared_ptr<ScriptedContent> content;
    AADownloader* d = nullptr;
    Heard heard;
};

}  // namespace

TEST(DownloaderTexts, SizeTextsAndProgress) {
    // The unit is chosen before rounding to one decimal: 1048575 bytes is still below 1048576, so
    // it is divided by 1024 and shown as 1024.0 kb. 1280 bytes is 1.25 kb and rounds up to 1.3.
    const std::vector<std::pair<int64_t, std::string>> sizes = {
        {0, "0 b"},          {512, "512 b"},           {1023, "1023 b"},       {1024, "1.0 kb"},
        {1280, "1.3 kb"},    {1536, "1.5 kb"},         {1048575, "1024.0 kb"}, {1048576, "1.0 mb"},
        {5 * 1048576 + 104858, "5.1 mb"},
    };
    for (auto& [bytes, text] : sizes) EXPECT_EQ(AADownloader::SizeText(bytes), text) << bytes;

    // The first 80 percent of the raw value counts as nothing and the rest is stretched over the
    // whole bar: 0.9 gives (0.9 - 0.8) / 0.2 = 0.5.
    const std::vector<std::pair<float, float>> progress = {{0.f, 0.f}, {0.5f, 0.f}, {0.8f, 0.f}, {0.9f, 0.5f}, {1.f, 1.f}};
    for (auto& [p, expected] : progress) EXPECT_NEAR(AADownloader::ProgressOf(p), expected, 1e-6) << p;
}

TEST_F(Downloader, NothingToDownloadIsASuccessWithoutProgress) {
    // The start call is raised inside StartDownload, before any answer has come, so the size text
    // still stands at zero.
    d->StartDownload();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"start"}));
    EXPECT_EQ(d->DisplayDownloadSize(), "0 b");
    FramesUntil([&] { return heard.events.size() > 1; }, 2);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"start", "success"}));
    EXPECT_EQ(content->sizeKeys, (std::vector<std::string>{"cdn", "cdn_minigame_ignore"}));
    EXPECT_TRUE(d->GetGameObject()->Name().starts_with("AADownloader_"));
}

TEST_F(Downloader, ProgressIsReportedEveryFrameUntilTheEnd) {
    content->size = 1536;
    d->StartDownload();
    // An assertion that stops the test, because the lines below dereference the operation.
    ASSERT_TRUE(FramesUntil([&] { return content->op != nullptr; }, 2));
    EXPECT_TRUE(d->IsDownloading());
    // One frame per value, each giving one report: the raw 0.5, 0.9 and 1.0 arrive as 0, 0.5 and
    // 1. The first is reported although the bar does not move.
    for (float f : {0.5f, 0.9f, 1.0f}) {
        content->op->fraction = f;
        Frame();
    }
    // Finished between two frames; the frame after it shows that no progress report follows the
    // success.
    content->finish(true);
    Frame();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"start", "progress", "progress", "progress", "success"}));
    ASSERT_EQ(heard.progress.size(), 3u);
    EXPECT_FLOAT_EQ(heard.progress[0], 0.f);
    EXPECT_NEAR(heard.progress[1], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(heard.progress[2], 1.f);
    EXPECT_EQ(d->DisplayDownloadSize(), "1.5 kb");
    EXPECT_FALSE(d->IsDownloading());
}

TEST_F(Downloader, EachFailingStepRaisesOneErrorAndARestartBeginsAgain) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int code;
    };
    // Each case breaks one step and leaves the earlier ones working. The download case needs a
    // size above zero, since a size of 0 ends the run as a success before any download.
    const std::vector<Case> cases = {
        {"initialise", [&] { content->initOk = false; }, 1001},
        {"size", [&] { content->sizeOk = false; }, 1002},
        {"download", [&] { content->size = 4096; }, 1003},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Back to a run that would succeed, so that `arrange` is the only cause of the error.
        // Dropping the old operation and its finisher keeps one case from acting on another's.
        content->initOk = content->sizeOk = true;
        content->size = 0;
        content->op.reset();
        content->finish = nullptr;
        k.arrange();
        heard.events.clear();
        d->StartDownload();
        // Four frames leave room for the two posted answers and the end of the download.
        for (int i = 0; i < 4; ++i) {
            Frame();
            // `finish` stays set after it is called, so IsDownloading is what prevents a second
            // failure in the frames that remain.
            if (content->op && content->finish && k.code == 1003 && d->IsDownloading()) content->finish(false);
        }
        // Starts and progress are filtered out; successes are kept so that an error followed by a
        // success would be caught as well.
        std::vector<std::string> errors;
        for (auto& e : heard.events)
            if (e.starts_with("error") || e == "success") errors.push_back(e);
        EXPECT_EQ(errors, (std::vector<std::string>{"error " + std::to_string(k.code)}));
    }
    // A new run resets the size and starts with OnStart again.
    content->size = 4096;
    content->op.reset();
    heard.events.clear();
    d->StartDownload();
    // The run before this one was told 4096 bytes, so a zero here, before any frame, comes from
    // the restart itself.
    EXPECT_EQ(d->DownloadSize, 0);
    EXPECT_EQ(heard.events, (std::vector<std::string>{"start"}));
}

TEST_F(Downloader, AfterClearAllEventARunProceedsUnheard) {
    d->ClearAllEvent();
    d->StartDownload();
    Frame();
    Frame();
    EXPECT_TRUE(heard.events.empty());
    // Subscribing twice hears everything twice.
    d->SubscribeListener(&heard);
    d->SubscribeListener(&heard);
    // No frame is needed, as the start call is raised directly.
    d->StartDownload();
    EXPECT_EQ(heard.events, (std::vector<std::string>{"start", "start"}));
}

// ---------------------------------------------------------------------------------------------
// The whole road: the flow's first scene with this downloader, against a loopback server.

namespace {

// Large enough to arrive in several pieces. Together with the 13 bytes of the background it makes
// 250013 bytes, or 244.2 kb; the track alone would show as 244.1 kb, so the text also proves that
// both labels are counted.
const std::string kTrack(250000, 't');
const std::string kBackground = "{\"layers\": 3}";

// Size and hash are computed from the very body the server sends, so the catalogue entry and the
// download agree.
std::string Entry(const std::string& file, const std::string& body) {
    return R"({"file": ")" + file + R"(", "size": )" + std::to_string(body.size()) + R"(, "sha256": ")" +
           engine::crypto::Sha256Hex(body) + R"("})";
}

class FirstScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        engine::Loop::Reset();
        engine::MainThreadQueue::Instance().Clear();
        engine::content::SetContentServer("");
        AADownloader::SetContentSystem(nullptr);
        Zelv::Flow::ResetServices();
        // The flow creates its downloader through this hook, which puts the SDK's downloader
        // behind the splash.
        Zelv::Flow::Services().makeDownloader = [](const std::vector<std::string>& labels) {
            return std::unique_ptr<Zelv::Flow::IContentDownloader>(new Qelto::FlowContentDownloader(labels));
        };
        // The root scene is a local file, so it loads without a server; only the track and the
        // background are remote entries, one under each label.
        t.Write("scenes/root.json", R"({"name": "Root", "objects": [{"name": "RootMarker"}]})");
        t.Catalogue("remote.json", R"({"entries": {
            "Assets/Scenes/_root.scene": "scenes/root.json",
            "Assets/GameData/AAResources/Tracks/T.prefab": )" + Entry("tracks/T.json", kTrack) + R"(,
            "Assets/GameData/AAResources/Tracks/Backgrounds/B.prefab": )" + Entry("tracks/B.json", kBackground) + R"(},
          "labels": {"cdn": ["Assets/GameData/AAResources/Tracks/T.prefab"],
                     "cdn_minigame_ignore": ["Assets/GameData/AAResources/Tracks/Backgrounds/B.prefab"]}})");
        server.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // Runs on a server thread, and counts before the failure check, so refused requests
            // are included.
            ++requests;
            if (failing) {
                res.status = 500;
                return;
            }
            std::string body = req.target == "/tracks/T.json" ? kTrack : req.target == "/tracks/B.json" ? kBackground : "";
            if (body.empty()) {
                res.status = 404;
                return;
            }
            // The provider is called with a growing offset until the whole body is sent: 250000
            // bytes go out as six pieces of 40000 and one of 10000. The 3 ms pause before each
            // spreads them over at least 21 ms, so several frames can see a partial download.
            // `body` is captured by copy because sending goes on after the handler has returned.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         size_t n = std::min<size_t>(40000, body.size() - offset);
                                         std::this_thread::sleep_for(std::chrono::milliseconds(3));
                                         sink.write(body.data() + offset, n);
                                         return true;
                                     });
        });
        server.Start();
    }
    void TearDown() override {
        // The address is cleared and the server stopped first; frames then run until no request is
        // in flight, so late answers are handled before the loop and the queue are reset.
        engine::content::SetContentServer("");
        server.Stop();
        FramesUntil([] { return engine::http::Client::Instance().InFlight() == 0; }, 5);
        Zelv::Flow::ResetServices();
        engine::Loop::Reset();
        engine::MainThreadQueue::Instance().Clear();
    }

    // The first scene's component; it goes with the first scene when the root scene replaces it.
    engine::Ref<Zelv::Splash> StartFirstScene() {
        // A Ref is returned because the component is destroyed in the middle of a test; it then
        // reads as empty instead of dangling.
        auto* go = engine::GameObject::Create("Splash");
        return engine::Ref<Zelv::Splash>(go->AddComponent<Zelv::Splash>());
    }
    // Frames until the root scene is loaded, noting the splash's attempts while it lives.
    bool UntilRootLoaded(const engine::Ref<Zelv::Splash>& splash, int& attempts, double seconds = 20) {
        return FramesUntil([&] {
            // Once the splash is gone it cannot be asked, so the last value read is what the
            // caller keeps.
            if (auto* s = splash.Get()) attempts = s->Attempts();
            return RootLoaded();
        }, seconds);
    }
    bool RootLoaded() const { return engine::SceneManager::GetSceneByAddress("Assets/Scenes/_root.scene") != nullptr; }

    testing_content::TempContent t;
    testing_http::LoopbackServer server;
    // Atomic because the server thread and the test both use them. They are destroyed before
    // `server`, so the server has to be stopped in TearDown, before the members go.
    std::atomic<int> requests{0};
    std::atomic<bool> failing{false};
};

}  // namespace

TEST_F(FirstScene, WithoutAContentServerTheRootSceneLoadsAtOnce) {
    auto splash = StartFirstScene();
    int attempts = 0;
    ASSERT_TRUE(UntilRootLoaded(splash, attempts, 5));
    EXPECT_EQ(requests.load(), 0);
    EXPECT_EQ(attempts, 1);
    Frame();
    EXPECT_FALSE(splash);  // the first scene is gone
}

TEST_F(FirstScene, ADownloadWithProgressThenTheRootScene) {
    engine::content::SetContentServer(server.Url("/"));
    auto splash = StartFirstScene();
    std::vector<std::string> texts;
    std::vector<float> bars;
    int attempts = 0;
    ASSERT_TRUE(FramesUntil([&] {
        // Tested first, so the splash is not read once the root scene is there.
        if (RootLoaded()) return true;
        if (auto* s = splash.Get()) {
            attempts = s->Attempts();
            // Equal neighbours are stored once, which leaves the sequence of captions without one
            // copy per frame.
            if (texts.empty() || texts.back() != s->TextLoading) texts.push_back(s->TextLoading);
            bars.push_back(s->Slider);
        }
        return false;
    }));
    // One request for each remote file: nothing is fetched twice.
    EXPECT_EQ(requests.load(), 2);
    EXPECT_EQ(attempts, 1);
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "开始加载，总大小：0 b"), texts.end());
    // A caption of 100% is excluded, so a match proves that some frame showed the download partly
    // done.
    const bool sawProgress = std::any_of(texts.begin(), texts.end(), [](const std::string& s) {
        return s.starts_with("下载中...总大小：244.2 kb ") && s.ends_with("%") && s != "下载中...总大小：244.2 kb 100%";
    });
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](float b) { return b > 0 && b < 1; }));
    // The first sample is left out; from the second on the bar must not move backwards.
    EXPECT_TRUE(std::is_sorted(bars.begin() + 1, bars.end()));
    EXPECT_EQ(engine::content::LoadAddressedText("Assets/GameData/AAResources/Tracks/T.prefab"), kTrack);
}

TEST_F(FirstScene, AFailingServerIsRetriedEveryThreeSeconds) {
    engine::content::SetContentServer(server.Url("/"));
    // Set before the splash starts, so its first run already meets the failing server.
    failing = true;
    auto splash = StartFirstScene();
    const std::string retry = "下载失败，3秒后重试...";
    // Dereferencing the splash without a check works here because the root scene cannot replace it
    // while the server fails.
    ASSERT_TRUE(FramesUntil([&] { return splash->TextLoading == retry; }));
    const double failedAt = engine::Time::time;
    ASSERT_TRUE(FramesUntil([&] { return splash->Attempts() == 2; }));
    // The tolerance of 3/60 s allows for three frames between the failure, the retry and the
    // moments they are observed.
    EXPECT_NEAR(engine::Time::time - failedAt, 3.0, 3.0 / 60);
    // The second run fails as well, and is retried again.
    ASSERT_TRUE(FramesUntil([&] { return splash->TextLoading == retry; }));
    EXPECT_FALSE(RootLoaded());
    // Switched during the second retry wait, so the third run is the first that can succeed.
    failing = false;
    int attempts = 0;
    ASSERT_TRUE(UntilRootLoaded(splash, attempts, 30));
    EXPECT_EQ(attempts, 3);
}
