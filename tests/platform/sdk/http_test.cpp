// The facade's HTTP helpers against a loopback server: answers in a later frame, failures as
// empty results, the remote configuration read as one JSON object.
#include "engine/http/Http.h"
#include "tests/engine/http/LoopbackServer.h"
#include "tests/platform/sdk/SdkWorld.h"

#include <chrono>
#include <thread>

using namespace sdk_test;
using namespace Qelto;

namespace {

// Serves each test from a loopback server whose handlers copy what they received into query and
// contentType. A handler fills its field before its response goes out, so a test reads the field
// only after the answer has reached its callback.
class Http : public SdkWorld {
protected:
    void SetUp() override {
        SdkWorld::SetUp();
        server.server.Get("/config.json", [this](const httplib::Request& req, httplib::Response& res) {
            query = req.target;
            res.set_content(configBody, "application/json");
        });
        server.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        server.server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            contentType = req.get_header_value("Content-Type");
            res.set_content(req.body, "text/plain");
        });
        server.Start();
    }
    // The route handlers capture this, so the server stops first. Then frames run until no request
    // is in flight, and only then is the world beneath taken down.
    void TearDown() override {
        server.Stop();
        WaitIdle();
        SdkWorld::TearDown();
    }
    // Answers arrive only while frames run, so this drives them itself, for at most 5000 rounds of
    // at least 1 ms. The condition is evaluated again for the return value, so it must give the
    // same answer when asked twice.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    static void WaitIdle() {
        WaitFor([] { return engine::http::Client::Instance().InFlight() == 0; });
    }
    testing_http::LoopbackServer server;
    std::string configBody = R"({"switch": true, "n": 3})";
    std::string query, contentType;
};

}  // namespace

TEST_F(Http, GetUrlAddsATimeStampWithoutAName) {
    const std::string url = QeltoSdk::GetUrl("http://127.0.0.1/x.json");
    ASSERT_TRUE(url.starts_with("http://127.0.0.1/x.json?="));
    const long long stamp = std::stoll(url.substr(url.find("?=") + 2));
    EXPECT_NEAR(static_cast<double>(stamp), static_cast<double>(QeltoSdk::TimeStampNow()), 2.0);
}

TEST_F(Http, TheRemoteConfigurationIsOneObjectOrEmpty) {
    QeltoSdk::LOG_MODE = true;
    engine::LogCapture log;
    // The optional tells "no answer yet" from an answer that is an empty object.
    std::optional<nlohmann::json> got;
    Sdk().LoadCdnConfig(server.Url("/config.json"), [&](const nlohmann::json& j) { got = j; }, 5);
    ASSERT_TRUE(WaitFor([&] { return got.has_value(); }));
    EXPECT_EQ((*got)["n"], 3);
    EXPECT_TRUE(query.starts_with("/config.json?="));
    EXPECT_TRUE(log.Contains("[QeltoSdk] load config done"));

    for (const std::string& path : {std::string("/missing"), std::string("/config.json")}) {
        configBody = "not json";
        // Without the reset, the wait below would end at once on the previous answer.
        got.reset();
        Sdk().LoadCdnConfig(server.Url(path), [&](const nlohmann::json& j) { got = j; }, 5);
        ASSERT_TRUE(WaitFor([&] { return got.has_value(); }));
        EXPECT_TRUE(got->is_object() && got->empty()) << path;
    }
    // One error for the 404 and one for the body that does not parse; the successful load before
    // them added none.
    EXPECT_EQ(log.Count("[QeltoSdk] load config error"), 2u);
}

TEST_F(Http, PostAndGetAnswerTheTextOrNothing) {
    // The outer optional says the callback ran, the inner one whether it brought a text. The 404
    // therefore ends as a set outer value holding nullopt.
    std::optional<std::optional<std::string>> posted, missing;
    Sdk().HttpPost(server.Url("/echo"), "{\"a\":1}", [&](const std::optional<std::string>& r) { posted = r; }, nullptr, 5);
    Sdk().HttpGet(server.Url("/missing"), [&](const std::optional<std::string>& r) { missing = r; });
    ASSERT_TRUE(WaitFor([&] { return posted.has_value() && missing.has_value(); }));
    EXPECT_EQ(*posted, std::optional<std::string>("{\"a\":1}"));
    EXPECT_EQ(contentType, "application/json;charset=utf-8");
    EXPECT_EQ(*missing, std::nullopt);
}
