/*
 * Runs catalogue-driven downloads against a local HTTP server and checks sizes, progress, errors
 * and the files left on disk. The fixture writes a catalogue holding the size and SHA-256 of some
 * bodies, and a map of the same bodies that the server answers from; a test makes the two disagree
 * by changing the map. Server handlers run on other threads, so the map has a mutex and the
 * request counter is atomic. Callbacks arrive while frames run, so the helpers run frames until
 * they come. SetUp leaves the content server empty: a test that wants downloads names one itself.
 */
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"
#include "engine/content/Assets.h"
#include "engine/content/Remote.h"
#include "engine/base/Sha256.h"
#include "engine/http/Http.h"
#include "tests/engine/content/TempContent.h"
#include "tests/engine/http/FrameDriver.h"
#include "tests/engine/http/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace fs = std::filesystem;
using namespace engine::content;
using testing_content::TempContent;
using testing_frames::Frame;
using testing_frames::FramesFor;
using testing_frames::FramesUntil;

namespace {

const std::string kTrackA(300000, 'a');  // large enough to arrive in several pieces
const std::string kTrackB = "{\"track\": \"b\"}";
const std::string kBackground = "{\"layers\": 3}";

// Size and digest are computed from the body itself, so a catalogue entry matches what the server
// sends until a test alters one of them. The file name goes into the JSON unescaped and must hold
// no quotes or backslashes.
std::string Entry(const std::string& file, const std::string& body) {
    return R"({"file": ")" + file + R"(", "size": )" + std::to_string(body.size()) + R"(, "sha256": ")" +
           engine::crypto::Sha256Hex(body) + R"("})";
}

class RemoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::MainThreadQueue::Instance().Clear();
        SetContentServer("");
        // B carries both the "cdn" and "cdn_minigame_ignore" labels, to show that shared files are
        // counted and fetched once. "Plain" is a bare path without size or digest, the kind of
        // entry that cannot be verified after a download.
        t.Catalogue("remote.json", R"({"entries": {
            "Assets/GameData/AAResources/Tracks/A.prefab": )" + Entry("tracks/A.json", kTrackA) + R"(,
            "Assets/GameData/AAResources/Tracks/B.prefab": )" + Entry("tracks/B.json", kTrackB) + R"(,
            "Assets/GameData/AAResources/Tracks/Backgrounds/Sky.prefab": )" + Entry("tracks/bg/Sky map.json", kBackground) + R"(,
            "Plain": "tracks/plain.json"},
          "labels": {"cdn": ["Assets/GameData/AAResources/Tracks/A.prefab", "Assets/GameData/AAResources/Tracks/B.prefab"],
                     "cdn_minigame_ignore": ["Assets/GameData/AAResources/Tracks/Backgrounds/Sky.prefab",
                                             "Assets/GameData/AAResources/Tracks/B.prefab"],
                     "unhashed": ["Plain"]}})");
        files["/tracks/A.json"] = kTrackA;
        files["/tracks/B.json"] = kTrackB;
        // The catalogue names this file with a space; the key is the encoded form because the
        // handler looks up the raw request target.
        files["/tracks/bg/Sky%20map.json"] = kBackground;
        server.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted before the lookup, so requests answered with 404 count too.
            ++requests;
            std::string path = req.target;  // as sent, still percent-encoded
            std::string body;
            {
                std::lock_guard lock(filesMutex);
                auto it = files.find(path);
                if (it == files.end()) {
                    res.status = 404;
                    return;
                }
                // Copied under the lock because the provider below runs after this handler has
                // returned, when a test may already be changing the map.
                body = it->second;
            }
            // Sent in pieces with a pause, so progress can be seen between them.
            res.set_content_provider(body.size(), "application/octet-stream",
                                     [body](size_t offset, size_t, httplib::DataSink& sink) {
                                         // For the 300000 bytes of A this gives six pieces of
                                         // 50000, about 18 ms in all, while frames run about 1 ms
                                         // apart; the small bodies go out in one piece.
                                         size_t n = std::min<size_t>(50000, body.size() - offset);
                                         std::this_thread::sleep_for(std::chrono::milliseconds(3));
                                         sink.write(body.data() + offset, n);
                                         return true;
                                     });
        });
        server.Start();
    }
    void TearDown() override {
        SetContentServer("");
        // Stopping joins the server thread first. The mutex, map and counter are declared after
        // the server and so are destroyed before it, and no handler may still be using them by
        // then. The frames that follow let the client finish its requests, and the queue is
        // cleared last so that no leftover callback runs in the next test.
        server.Stop();
        FramesUntil([] { return engine::http::Client::Instance().InFlight() == 0; }, 5);
        engine::MainThreadQueue::Instance().Clear();
    }

    struct Outcome {
        bool done = false;
        DownloadResult result;
        std::vector<DownloadProgress> progress;
    };
    // Runs a download to its end and records everything it reported. If the time limit of
    // FramesUntil passes first, `done` stays false, which tells a missing answer from a failed
    // download (`done` true, `result.ok` false).
    Outcome Download(const std::vector<std::string>& labels) {
        Outcome o;
        DownloadDependencies(
            labels, [&](const DownloadProgress& p) { o.progress.push_back(p); },
            [&](const DownloadResult& r) {
                o.done = true;
                o.result = r;
            });
        FramesUntil([&] { return o.done; });
        return o;
    }
    // Returns nullopt when no answer came in time, as opposed to an answer with `ok` false.
    std::optional<DownloadResult> Size(const std::vector<std::string>& labels) {
        std::optional<DownloadResult> got;
        GetDownloadSize(labels, [&](const DownloadResult& r) { got = r; });
        FramesUntil([&] { return got.has_value(); });
        return got;
    }
    // Files under the remote folder, temporary ones included.
    std::vector<std::string> RemoteFiles() const {
        std::vector<std::string> out;
        std::error_code ec;
        if (!fs::exists(Catalogue::RemoteDir(), ec)) return out;
        for (auto& e : fs::recursive_directory_iterator(Catalogue::RemoteDir()))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), Catalogue::RemoteDir()).string());
        // Directory iteration has no fixed order; sorting lets tests compare the list with a
        // literal one.
        std::sort(out.begin(), out.end());
        return out;
    }

    TempContent t;
    testing_http::LoopbackServer server;
    // Hands out a copy, which a test can keep and put back after it has changed the map.
    std::map<std::string, std::string> Files() {
        std::lock_guard lock(filesMutex);
        return files;
    }

    std::mutex filesMutex;
    std::map<std::string, std::string> files;  // what the server answers, by request target
    std::atomic<int> requests{0};
};

// With no server set, even an unknown label succeeds with zero bytes; the same label is an error
// once a server is set, as a later test checks.
TEST_F(RemoteTest, WithoutAServerEveryGroupIsLocal) {
    for (const char* label : {"cdn", "no-such-label"}) {
        SCOPED_TRACE(label);
        std::optional<DownloadResult> size;
        auto sizeHandle = GetDownloadSize(label, [&](const DownloadResult& r) { size = r; });
        bool done = false;
        std::vector<double> fractions;
        auto h = DownloadDependencies(
            label, [&](const DownloadProgress& p) { fractions.push_back(p.fraction); },
            [&](const DownloadResult& r) {
                done = true;
                EXPECT_TRUE(r.ok);
                EXPECT_EQ(r.bytes, 0u);
            });
        EXPECT_FALSE(size.has_value());
        EXPECT_FALSE(done);
        // Draining by hand does not advance the frame counter, so the answers must still be held
        // back; the Frame() below advances it and delivers them.
        engine::MainThreadQueue::Instance().Drain();
        EXPECT_FALSE(done);
        Frame();
        ASSERT_TRUE(size.has_value());
        EXPECT_TRUE(size->ok);
        EXPECT_EQ(size->bytes, 0u);
        EXPECT_TRUE(done);
        EXPECT_EQ(h.Status(), DownloadStatus::Succeeded);
        EXPECT_EQ(h.PercentComplete(), 1.0);
        // A download of nothing still reports progress, and it ends at 1.0 although there are no
        // bytes to divide by.
        ASSERT_FALSE(fractions.empty());
        EXPECT_EQ(fractions.back(), 1.0);
    }
    EXPECT_EQ(requests.load(), 0);
}

TEST_F(RemoteTest, DownloadsLandInTheDataFolderWithProgress) {
    // The trailing slash must not end up doubled in the request target: the map's keys begin with
    // a single one.
    SetContentServer(server.Url("/"));
    auto size = Size({"cdn", "cdn_minigame_ignore"});
    ASSERT_TRUE(size && size->ok) << (size ? size->error : "");
    // 300000 + 14 + 13 = 300027 bytes, with B counted once although both labels name it.
    const uint64_t total = kTrackA.size() + kTrackB.size() + kBackground.size();
    EXPECT_EQ(size->bytes, total);
    EXPECT_EQ(requests.load(), 0);  // sizes come from the catalogue

    auto o = Download({"cdn", "cdn_minigame_ignore"});
    ASSERT_TRUE(o.done);
    ASSERT_TRUE(o.result.ok) << o.result.error;
    EXPECT_EQ(o.result.bytes, total);
    EXPECT_EQ(requests.load(), 3);  // B is in both labels, fetched once
    ASSERT_GE(o.progress.size(), 3u);
    for (size_t i = 1; i < o.progress.size(); ++i) {
        EXPECT_GE(o.progress[i].downloadedBytes, o.progress[i - 1].downloadedBytes);
        EXPECT_EQ(o.progress[i].totalBytes, total);
    }
    EXPECT_EQ(o.progress.front().fraction, 0.0);
    EXPECT_EQ(o.progress.back().fraction, 1.0);
    // A fraction strictly between 0 and 1 can be seen only because the server sends A in pieces
    // with pauses.
    EXPECT_TRUE(std::any_of(o.progress.begin(), o.progress.end(),
                            [](const DownloadProgress& p) { return p.fraction > 0 && p.fraction < 1; }));

    // The list must match exactly, so a leftover temporary file would fail here as well. The name
    // on disk has the plain space, not the %20 of the request.
    EXPECT_EQ(RemoteFiles(), (std::vector<std::string>{"tracks/A.json", "tracks/B.json", "tracks/bg/Sky map.json"}));
    EXPECT_EQ(engine::paths::ReadFile(t.data / "remote/tracks/A.json"), kTrackA);
    EXPECT_EQ(LoadAddressedText("Assets/GameData/AAResources/Tracks/Backgrounds/Sky.prefab"), kBackground);

    // Present now: nothing left to fetch.
    size = Size({"cdn"});
    ASSERT_TRUE(size && size->ok);
    EXPECT_EQ(size->bytes, 0u);
    o = Download({"cdn"});
    EXPECT_TRUE(o.result.ok);
    // Still 3: the second download found its files present and sent no request.
    EXPECT_EQ(requests.load(), 3);
}

TEST_F(RemoteTest, CopiesUnderContentWithTheRightDigestAreNotFetched) {
    SetContentServer(server.Url("/"));
    t.Write("tracks/B.json", kTrackB);
    // A file at the right path with the wrong digest counts as missing, so the size below is the
    // whole of A, 300000 bytes, and nothing for B.
    t.Write("tracks/A.json", "an older A");
    // An outdated download of B would hide the right copy under content/: it goes.
    TempContent::WriteAt(Catalogue::RemoteDir() / "tracks/B.json", "an outdated download");
    auto size = Size({"cdn"});
    ASSERT_TRUE(size && size->ok);
    EXPECT_EQ(size->bytes, kTrackA.size());
    // Only the size query has run by now, no download, and yet the load already finds the copy
    // under content/.
    EXPECT_EQ(LoadAddressedText("Assets/GameData/AAResources/Tracks/B.prefab"), kTrackB);
}

TEST_F(RemoteTest, BadServersFailAndLeaveNothingHalfWritten) {
    struct Case {
        const char* name;
        std::string server;
        std::function<void(std::map<std::string, std::string>&)> arrange;
        const char* error;
    };
    // The garbage answer has the same 14 bytes as the real B, so only the digest can tell them
    // apart. The long one has 15 bytes and fails as a fetch, while the short A, 299999 bytes,
    // arrives whole and fails the check afterwards.
    const Case cases[] = {
        {"missing file", server.Url(), [](std::map<std::string, std::string>& f) { f.erase("/tracks/B.json"); },
         "the content server answered 404 for \"tracks/B.json\""},
        {"garbage answer", server.Url(), [](std::map<std::string, std::string>& f) { f["/tracks/B.json"] = "{\"track\": \"X\"}"; },
         "with a size or digest unlike the catalogue's"},
        {"answer too long", server.Url(), [](std::map<std::string, std::string>& f) { f["/tracks/B.json"] = kTrackB + " "; },
         "cannot fetch \"tracks/B.json\""},
        {"answer too short", server.Url(), [](std::map<std::string, std::string>& f) { f["/tracks/A.json"] = kTrackA.substr(1); },
         "with a size or digest unlike the catalogue's"},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(testing_http::UnusedPort()), nullptr,
         "cannot fetch \"tracks/A.json\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto saved = Files();
        if (c.arrange) {
            std::lock_guard lock(filesMutex);
            c.arrange(files);
        }
        SetContentServer(c.server);
        // Set up before the download starts, so that the failure's log line is caught.
        engine::LogCapture log;
        auto o = Download({"cdn"});
        ASSERT_TRUE(o.done);
        EXPECT_FALSE(o.result.ok);
        EXPECT_NE(o.result.error.find(c.error), std::string::npos) << o.result.error;
        EXPECT_TRUE(log.ContainsSubstring("Remote.DownloadDependencies: ")) << o.result.error;
        for (const auto& f : RemoteFiles()) {
            // Only whole, checked files are kept (A may have come before B failed).
            EXPECT_EQ(f, "tracks/A.json");
            EXPECT_EQ(engine::paths::ReadFile(t.data / "remote" / f), kTrackA);
        }
        {
            std::lock_guard lock(filesMutex);
            // Each case starts again from the intact bodies.
            files = saved;
        }
        std::error_code ec;
        // An A kept by an earlier case would count as present, and the later cases that must fail
        // on A would never ask for it.
        fs::remove_all(Catalogue::RemoteDir(), ec);
    }
}

// The size query and the download must refuse with the same message, and before any request is
// sent.
TEST_F(RemoteTest, GroupsThatCannotBeCheckedOrDoNotExistAreRefused) {
    SetContentServer(server.Url());
    for (auto [label, error] : {std::pair{"unhashed", "\"Plain\" cannot be fetched: its catalogue entry has no size and sha256"},
                                std::pair{"no-such-label", "unknown label \"no-such-label\""}}) {
        auto size = Size({label});
        ASSERT_TRUE(size.has_value());
        EXPECT_FALSE(size->ok);
        EXPECT_EQ(size->error, error);
        auto o = Download({label});
        EXPECT_FALSE(o.result.ok);
        EXPECT_EQ(o.result.error, error);
    }
    EXPECT_EQ(requests.load(), 0);
    EXPECT_TRUE(RemoteFiles().empty());
}

TEST_F(RemoteTest, AReleasedDownloadStopsWithoutCallingBack) {
    SetContentServer(server.Url());
    int calls = 0;
    auto h = DownloadDependencies("cdn", [&](const DownloadProgress&) { ++calls; }, [&](const DownloadResult&) { ++calls; });
    Frame();  // started: the first file is on its way
    EXPECT_EQ(h.Status(), DownloadStatus::Running);
    // The first frame may already have reported progress, so later counts are compared with this
    // one and not with zero.
    const int before = calls;
    h.Release();
    EXPECT_FALSE(h.IsValid());
    // Far longer than the 18 ms or so that A takes to send, so a transfer that had carried on
    // would show up as a call or a file.
    FramesFor(0.3);
    EXPECT_EQ(calls, before);
    EXPECT_TRUE(RemoteFiles().empty());
}

TEST_F(RemoteTest, AClientShutDownMidDownloadLeavesNothingBehind) {
    SetContentServer(server.Url());
    int calls = 0;
    DownloadDependencies("cdn", [&](const DownloadProgress&) { ++calls; }, [&](const DownloadResult&) { ++calls; });
    Frame();
    const int before = calls;
    // Here the client goes away beneath the download, where the test above releases the handle;
    // the outcome has to be the same silence and an empty folder.
    engine::http::Shutdown();  // the request in flight is dropped; the leak checker sees the rest
    FramesFor(0.1);
    EXPECT_EQ(calls, before);
    EXPECT_TRUE(RemoteFiles().empty());
}

TEST_F(RemoteTest, OnlyHttpServersAreUsed) {
    engine::LogCapture log;
    SetContentServer("file:///etc");
    // A refused address leaves the setting empty.
    EXPECT_EQ(ContentServer(), "");
    EXPECT_TRUE(log.ContainsSubstring("Remote.SetContentServer: refused"));
    // Builds an address ending in two slashes; both must be stripped.
    SetContentServer(server.Url("/") + "/");
    EXPECT_EQ(ContentServer(), server.Url());
}

}  // namespace
