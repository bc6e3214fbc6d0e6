/*
 * Tests the HTTP client over real loopback connections, along with the helper that holds a
 * callback back until a later frame. A request is sent from the main thread, a worker carries out
 * the transfer, and the answer passes through the MainThreadQueue to a callback run during a
 * frame. Exchange() therefore runs frames while it waits, whereas WaitIdle() deliberately runs
 * none. Routes are added before the server starts, and handlers run on the server's threads. The
 * client is one instance shared by the tests, so the fixture resets its body limit and leaves no
 * requests or queued callbacks behind.
 */
#include "engine/base/Lifetime.h"
#include "engine/base/Log.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"
#include "engine/http/Http.h"
#include "engine/http/LaterFrame.h"
#include "tests/engine/http/FrameDriver.h"
#include "tests/engine/http/LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>

using namespace std::chrono_literals;
using engine::http::Error;
using engine::http::Response;
using testing_frames::Frame;
using testing_frames::FramesFor;
using testing_frames::FramesUntil;
using testing_http::LoopbackServer;

namespace {

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        engine::MainThreadQueue::Instance().Clear();
        // A test that stops early at a failed assertion could leave its own small limit in the
        // shared client.
        engine::http::Client::Instance().SetMaxBodyBytes(engine::http::Client::kDefaultMaxBodyBytes);
    }
    void TearDown() override {
        // Stop() also releases handlers waiting in WaitForRelease(), so joining the server does
        // not have to sit out their time limits. Requests still in flight then end, and the queue
        // is cleared after them because their callbacks refer to locals of the finished test.
        server.Stop();
        FramesUntil([] { return engine::http::Client::Instance().InFlight() == 0; }, 5);
        engine::MainThreadQueue::Instance().Clear();
    }

    // Sends and runs frames until the answer; the answer is nullopt when it never came.
    std::optional<Response> Exchange(engine::http::Request req, double seconds = 10) {
        // Stays empty on a time-out, so callers check it before looking at the response. An answer
        // reporting a transport error still counts as an answer.
        std::optional<Response> got;
        engine::http::Send(std::move(req), [&](const Response& r) { got = r; });
        FramesUntil([&] { return got.has_value(); }, seconds);
        return got;
    }

    // Real time passes without frames until the worker has handed over every answer.
    static bool WaitIdle(std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // InFlight() drops to zero once the answers are queued, not once their callbacks have run.
        // Tests use that gap to look at an answer which has arrived but has not been delivered.
        while (engine::http::Client::Instance().InFlight() != 0) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    LoopbackServer server;
};

TEST(LaterFrame, RunsOnlyAtADrainOfALaterFrame) {
    engine::Time::Reset();
    engine::MainThreadQueue::Instance().Clear();
    std::vector<int> order;
    engine::PostInLaterFrame([&] { order.push_back(1); });
    engine::PostInLaterFrame([&] { order.push_back(2); });
    engine::MainThreadQueue::Instance().Drain();  // end of the request's own frame
    // A second drain shows that the wait depends on the frame counter and not on how often the
    // queue is drained.
    engine::MainThreadQueue::Instance().Drain();
    EXPECT_TRUE(order.empty());
    Frame();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // A request made for an older frame (from a worker thread, say) is due at once.
    engine::PostAfterFrame(engine::Time::frameCount - 1, [&] { order.push_back(3); });
    // The counter is 1 here, so the callback was posted for frame 0, already past, and this drain
    // runs it without another frame.
    engine::MainThreadQueue::Instance().Drain();
    EXPECT_EQ(order.back(), 3);
}

TEST_F(HttpTest, AnswerWithHeadersArrivesInALaterFrameOnly) {
    server.server.Get("/ping", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Echo", req.get_header_value("X-Probe"));
        res.set_header("Date", "Tue, 02 Jan 2024 03:04:05 GMT");
        res.set_content("pong", "text/plain");
    });
    server.Start();

    engine::http::Request req;
    req.url = server.Url("/ping");
    req.headers.Add("X-Probe", "value 42");
    std::optional<Response> got;
    int calls = 0;
    engine::http::Send(std::move(req), [&](const Response& r) {
        ++calls;
        got = r;
    });
    EXPECT_EQ(calls, 0);
    // However fast the worker is, the answer is not handed over within the request's frame.
    ASSERT_TRUE(WaitIdle());
    engine::MainThreadQueue::Instance().Drain();
    EXPECT_EQ(calls, 0);
    Frame();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(got->Ok()) << got->errorText;
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "pong");
    // Header names are matched without regard to case: the server sent "X-Echo", and both
    // spellings find it.
    EXPECT_EQ(got->headers.Get("x-echo"), "value 42");
    EXPECT_EQ(got->headers.Get("X-ECHO"), "value 42");
    EXPECT_EQ(got->headers.Get("DATE"), "Tue, 02 Jan 2024 03:04:05 GMT");
    EXPECT_EQ(got->headers.Get("content-type"), "text/plain");
    EXPECT_FALSE(got->headers.Get("X-Missing").has_value());
    // Further frames would reveal a second delivery of the same answer.
    FramesFor(0.02);
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, StatusesAndTransportFaults) {
    server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such thing", "text/plain");
    });
    server.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(300ms);
        res.set_content("late but fine", "text/plain");
    });
    server.server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
        server.WaitForRelease(5s);
        res.set_content("too late", "text/plain");
    });
    server.server.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
        // Promises 100000 bytes, sends 1000, then closes the connection.
        res.set_content_provider(100000, "application/octet-stream",
                                 [](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The first call, at offset 0, sends 1000 bytes; the next
                                     // one, at offset 1000, returns false, which makes the server
                                     // drop the connection with 99000 bytes still owed.
                                     if (offset > 0) return false;
                                     std::string part(1000, 'x');
                                     sink.write(part.data(), part.size());
                                     return true;
                                 });
    });
    server.Start();

    struct Case {
        const char* name;
        std::string url;
        // In seconds. "/stall" holds its answer for up to 5 s against a limit of 0.2, while
        // "/slow" needs 0.3 s of its 5.
        double timeout;
        Error error;
        // -1 leaves the status unchecked, as for an answer cut off after its headers; 0 is
        // expected where no answer came at all.
        int status;
        std::string body;
    };
    const Case cases[] = {
        {"not found", server.Url("/missing"), 5, Error::None, 404, "no such thing"},
        {"slow within the time-out", server.Url("/slow"), 5, Error::None, 200, "late but fine"},
        {"time-out", server.Url("/stall"), 0.2, Error::Timeout, 0, ""},
        {"closed mid-answer", server.Url("/cut"), 5, Error::Interrupted, -1, ""},
        {"connection refused", "http://127.0.0.1:" + std::to_string(testing_http::UnusedPort()) + "/", 5,
         Error::ConnectionFailed, 0, ""},
        {"not http", "file:///etc/passwd", 5, Error::InvalidRequest, 0, ""},
        {"no scheme", "127.0.0.1/x", 5, Error::InvalidRequest, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::http::Request req;
        req.url = c.url;
        req.timeoutSeconds = c.timeout;
        auto r = Exchange(req);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->error, c.error) << engine::http::ErrorName(r->error) << ": " << r->errorText;
        if (c.status >= 0) {
            EXPECT_EQ(r->status, c.status);
        }
        EXPECT_EQ(r->body, c.body);
        // The error text is empty exactly when there is no transport error. A 404 belongs to that
        // group: its error is None and its text empty, yet Ok() is false because of the status.
        EXPECT_EQ(r->error == Error::None, r->errorText.empty()) << r->errorText;
        EXPECT_EQ(r->Ok(), c.status == 200 && c.error == Error::None);
    }
}

TEST_F(HttpTest, PostBodyAndHeadersRoundTrip) {
    server.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Got-Type", req.get_header_value("Content-Type"));
        res.set_header("X-Got-Method", req.method);
        res.set_content(req.body, "application/octet-stream");
    });
    server.Start();

    std::string body = "{\"a\":1}";
    // A zero byte in the middle shows that the body travels by length, 7 + 1 + 200000 = 200008
    // bytes, and does not end where a C string would.
    body.push_back('\0');
    body += std::string(200000, 'z');  // large enough for the client to consider 100-continue
    engine::http::Request req;
    req.method = engine::http::Method::Post;
    req.url = server.Url("/echo");
    // Copied, not moved, since the echo is compared with it below.
    req.body = body;
    req.headers.Add("Content-Type", "application/json");
    auto r = Exchange(req);
    ASSERT_TRUE(r && r->Ok()) << (r ? r->errorText : "no answer");
    EXPECT_EQ(r->body, body);
    EXPECT_EQ(r->headers.Get("x-got-type"), "application/json");
    EXPECT_EQ(r->headers.Get("x-got-method"), "POST");
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyWhenAskedAndOnlyToHttp) {
    server.server.Get("/old", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Hop", "first");
        res.set_redirect("/new");
    });
    server.server.Get("/new", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("moved here", "text/plain");
    });
    server.server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd");
    });
    server.Start();

    engine::http::Request req;
    req.url = server.Url("/old");
    // Redirects are not followed unless asked for, so the 302 itself is the answer, with its
    // Location header intact.
    auto r = Exchange(req);
    ASSERT_TRUE(r && r->Received());
    EXPECT_EQ(r->status, 302);
    EXPECT_EQ(r->headers.Get("location"), "/new");

    req.followRedirects = true;
    r = Exchange(req);
    ASSERT_TRUE(r && r->Ok()) << r->errorText;
    EXPECT_EQ(r->body, "moved here");
    EXPECT_FALSE(r->headers.Has("X-Hop"));  // headers are the final answer's only
    EXPECT_EQ(r->headers.GetAll("Content-Type").size(), 1u);

    // followRedirects is still on from above, so it is the target's scheme that makes this fail.
    // The test asks for some error, not a particular one.
    req.url = server.Url("/to-file");
    r = Exchange(req);
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->Ok());
    EXPECT_NE(r->error, Error::None);
}

TEST_F(HttpTest, HeadersThatWouldSplitTheRequestAreRefused) {
    server.server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    server.Start();
    // A line break inside a header would end that line early, and "X-Injected: 1" would go out as
    // a header of its own. The break is tried once in the value and once in the name; both must
    // fail as invalid requests.
    for (auto [name, value] : {std::pair{"X-A", "ok\r\nX-Injected: 1"}, std::pair{"X-B\r\nX-C", "v"}}) {
        engine::http::Request req;
        req.url = server.Url("/");
        req.headers.Add(name, value);
        auto r = Exchange(req);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->error, Error::InvalidRequest);
    }
}

TEST_F(HttpTest, CancelledOrOrphanedRequestsNeverCallBack) {
    // Atomic because several handlers may raise it at once on the server's threads.
    std::atomic<int> served{0};
    server.server.Get("/hold", [&](const httplib::Request&, httplib::Response& res) {
        // Nobody calls Release() during the test body, so each request is held for the full 300
        // ms, long enough to cancel the first one while it is under way.
        server.WaitForRelease(300ms);
        res.set_content("held", "text/plain");
        ++served;
    });
    server.Start();

    int calls = 0;
    auto cancelled = engine::http::Get(server.Url("/hold"), [&](const Response&) { ++calls; });
    EXPECT_TRUE(cancelled.Pending());

    // In an optional so that the owner's life can be ended in mid-test with reset().
    std::optional<engine::LifeToken> owner;
    owner.emplace();
    engine::http::Get(server.Url("/hold"), [&](const Response&) { ++calls; }, owner->Watch());

    // Cancelled after the answer has reached the queue, but before it is handed over.
    auto late = engine::http::Get(server.Url("/hold"), [&](const Response&) { ++calls; });

    int kept = 0;
    engine::http::Get(server.Url("/hold"), [&](const Response& r) { kept += r.Ok(); });

    Frame();
    cancelled.Cancel();
    // Ending the owner has to silence its request just as Cancel() does, though nobody holds that
    // request's handle.
    owner.reset();
    EXPECT_FALSE(cancelled.Pending());
    ASSERT_TRUE(WaitIdle());  // every answer not cancelled is in the queue now
    // The orphaned, late and kept requests reach the handler. The cancelled one may or may not
    // have got there first, hence a lower bound.
    EXPECT_GE(served.load(), 3);
    late.Cancel();
    FramesFor(0.1);
    EXPECT_EQ(calls, 0);
    // The kept request proves that answers were being delivered; without it, zero calls could just
    // mean that nothing arrived.
    EXPECT_EQ(kept, 1);
}

TEST_F(HttpTest, BodySizeIsCapped) {
    server.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'b'), "text/plain");
    });
    server.server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
        // A chunked answer announces no length, so the limit can only be applied by counting bytes
        // as they come in. Ten pieces of 500 make the same 5000 bytes as "/big".
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            if (offset >= 5000) {
                sink.done();
                return true;
            }
            std::string part(500, 'c');
            sink.write(part.data(), part.size());
            return true;
        });
    });
    server.Start();

    for (const char* path : {"/big", "/big-chunked"}) {
        SCOPED_TRACE(path);
        engine::http::Request req;
        req.url = server.Url(path);
        req.maxBodyBytes = 1000;
        auto r = Exchange(req);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->error, Error::BodyTooLarge) << r->errorText;
        // What was received before the limit struck is not handed over as a partial body.
        EXPECT_TRUE(r->body.empty());

        // With the request's own limit at 0 the client-wide one applies. 4999 is one byte too few
        // for this body, and 5000 below is just enough: a body of exactly the limit is accepted.
        engine::http::Client::Instance().SetMaxBodyBytes(4999);
        req.maxBodyBytes = 0;
        r = Exchange(req);
        EXPECT_EQ(r->error, Error::BodyTooLarge) << r->errorText;

        engine::http::Client::Instance().SetMaxBodyBytes(5000);
        r = Exchange(req);
        EXPECT_TRUE(r->Ok()) << r->errorText;
        EXPECT_EQ(r->body.size(), 5000u);
        // Put back before the next path, which should start from the default again.
        engine::http::Client::Instance().SetMaxBodyBytes(engine::http::Client::kDefaultMaxBodyBytes);
    }
}

TEST_F(HttpTest, ProgressIsReportedOnTheMainThreadBeforeTheAnswer) {
    constexpr size_t kSize = 400000;
    server.server.Get("/file", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(kSize, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink& sink) {
            // 400000 bytes in pieces of 20000 make 20 pieces, 5 ms apart: about 100 ms, in which
            // many frames run and can report progress.
            std::string part(std::min<size_t>(20000, kSize - offset), 'p');
            std::this_thread::sleep_for(5ms);
            sink.write(part.data(), part.size());
            return true;
        });
    });
    server.Start();

    const auto mainThread = std::this_thread::get_id();
    std::vector<uint64_t> seen;
    bool done = false;
    bool progressAfterDone = false;
    engine::http::Request req;
    req.url = server.Url("/file");
    engine::http::Send(
        std::move(req),
        [&](const Response& r) {
            EXPECT_TRUE(r.Ok()) << r.errorText;
            EXPECT_EQ(r.body.size(), kSize);
            done = true;
        },
        {},
        [&](uint64_t received, uint64_t total) {
            // Bytes are received on the worker, so this checks that reports are passed to the main
            // thread before they reach the caller.
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            EXPECT_EQ(total, kSize);
            // Only noted here and checked at the end, after extra frames have given a straggling
            // report the chance to run.
            if (done) progressAfterDone = true;
            seen.push_back(received);
        });
    ASSERT_TRUE(FramesUntil([&] { return done; }));
    FramesFor(0.02);
    ASSERT_FALSE(seen.empty());
    // Equal neighbours are allowed; what must not happen is a count going down.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_FALSE(progressAfterDone);
}

TEST_F(HttpTest, ShutdownDropsPendingRequestsAndTheClientStartsAgain) {
    server.server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
        server.WaitForRelease(2s);
        res.set_content("held", "text/plain");
    });
    server.server.Get("/quick", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("quick", "text/plain");
    });
    server.Start();

    int calls = 0;
    auto held = engine::http::Get(server.Url("/hold"), [&](const Response&) { ++calls; });
    // Gives the worker time to get the request under way, so that the shutdown meets a running
    // transfer.
    FramesFor(0.05);
    engine::http::Shutdown();
    EXPECT_FALSE(engine::http::Client::Instance().Running());
    // The handle outlives the shutdown and must not go on reporting a request that has been
    // dropped.
    EXPECT_FALSE(held.Pending());
    EXPECT_EQ(engine::http::Client::Instance().InFlight(), 0u);
    // Lets the held handler finish its answer, and the frames after it show that this no longer
    // reaches the callback. The release is lasting: later WaitForRelease() calls return at once.
    server.Release();
    FramesFor(0.05);
    EXPECT_EQ(calls, 0);

    engine::http::Request req;
    // There is no explicit restart: sending a request is enough to get a client that was shut down
    // running again.
    req.url = server.Url("/quick");
    auto r = Exchange(req);
    ASSERT_TRUE(r && r->Ok());
    EXPECT_EQ(r->body, "quick");
    EXPECT_TRUE(engine::http::Client::Instance().Running());
}

TEST_F(HttpTest, TheProgramExitsCleanlyWithATransferInFlight) {
    server.server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
        server.WaitForRelease(2s);
        res.set_content("held", "text/plain");
    });
    server.Start();
    // In this style the child process is a fresh run of the test binary instead of a plain fork,
    // which suits a test whose process already has server threads. The child repeats this test
    // from its start, with its own server and port.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string url = server.Url("/hold");
    // The child exits with 3 if the callback ever runs and with 0 otherwise. It runs no frames,
    // and its exit after 50 ms falls well within the 2 s hold, so the transfer is still open; a
    // hang or crash during destruction fails the test.
    EXPECT_EXIT(
        {
            engine::http::Get(url, [](const Response&) { std::_Exit(3); });
            std::this_thread::sleep_for(50ms);
            std::exit(0);  // static destruction stops the worker mid-transfer
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(HttpTest, ResponseBodiesAreNeverLogged) {
    server.server.Get("/secret", [](const httplib::Request&, httplib::Response& res) {
        // A failing status, since error answers are the likeliest to be written to the log.
        res.status = 500;
        res.set_content("hunter2-secret-body", "text/plain");
    });
    server.Start();
    // Starts before the request so that everything logged during the exchange is searched.
    engine::LogCapture capture;
    engine::http::Request req;
    req.url = server.Url("/secret");
    auto r = Exchange(req);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->status, 500);
    EXPECT_FALSE(capture.ContainsSubstring("hunter2"));
}

}  // namespace
