// The iPhone back-end's receiver: pause and resume keep the time scale of before the first pause,
// pay and gift messages reach the handlers with their defaults, a delivered order is committed once,
// and every message that is not what its name promises is dropped with a log line.
#include "engine/audio/AudioSource.h"
#include "platform/sdk/IOSSdkInstance.h"
#include "tests/platform/sdk/SdkWorld.h"

#include <string>
#include <tuple>
#include <vector>

using namespace sdk_test;
using namespace Qelto;

namespace {

// Stands in for the game's pay handler. It records each report before answering, so a refused
// order still shows in results, while confirmed fills only through OnDeliveryConfirmed.
struct PayRecorder final : IOnPayResult {
    // The answer given to the receiver: true means the order was delivered and may be confirmed,
    // false leaves it unconfirmed.
    bool deliver = true;
    std::vector<std::tuple<bool, std::string, std::string>> results;
    std::vector<std::string> confirmed;
    bool OnPayResult(bool success, const std::string& productId, const std::string& orderId) override {
        results.emplace_back(success, productId, orderId);
        return deliver;
    }
    void OnDeliveryConfirmed(const std::string& orderId) override { confirmed.push_back(orderId); }
};

struct GiftRecorder final : IOnGiftResult {
    std::vector<std::tuple<bool, int, std::string>> results;
    void OnGiftResult(bool success, int count, const std::string& productName) override {
        results.emplace_back(success, count, productName);
    }
};

class IOSReceiver : public SdkWorld {
protected:
    // Time scale and volume are global, so both start from 1 whatever an earlier test left. The
    // back-end gets plain pointers to the recorders, which are declared before it and so outlive
    // it.
    void SetUp() override {
        SdkWorld::SetUp();
        engine::Time::timeScale = 1;
        engine::audio::AudioListener::volume = 1;
        backend = std::make_unique<IOSSdkInstance>(true, &pay, &gift);
        backend->Initialize([this](bool ok) { videos.push_back(ok); });
        QeltoSdk::OnIOSPauseGameEvent.Add([this](bool paused) { pauses.push_back(paused); });
    }
    // The pause event is static and its listener captures this, so it is cleared before the
    // fixture goes away. Resetting the back-end is harmless when a test has already done so.
    void TearDown() override {
        QeltoSdk::OnIOSPauseGameEvent.Clear();
        backend.reset();
        engine::Time::timeScale = 1;
        engine::audio::AudioListener::volume = 1;
        SdkWorld::TearDown();
    }
    IOSSdkCallBack& Receiver() { return *backend->CallBack(); }

    PayRecorder pay;
    GiftRecorder gift;
    std::vector<bool> videos, pauses;
    std::unique_ptr<IOSSdkInstance> backend;
};

// Only the first pause may store the scale. Here 0.5 is cached and the scale drops to 0; it is
// then set to 0.25, and the second StopGame must not cache that, so the resume brings back 0.5.
// Both pauses log their arrival, but only one changes state and raises the event.
TEST_F(IOSReceiver, TwoPausesAndOneResumeRestoreTheTimeScaleOfBefore) {
    engine::Time::timeScale = 0.5;
    engine::LogCapture log;
    ASSERT_TRUE(Receiver().Receive("StopGame", ""));
    EXPECT_EQ(engine::Time::timeScale, 0);
    EXPECT_EQ(engine::audio::AudioListener::volume, 0);
    engine::Time::timeScale = 0.25;  // something changes the scale while paused
    ASSERT_TRUE(Receiver().Receive("StopGame", ""));
    EXPECT_EQ(Receiver().CacheTimeScale(), 0.5f);
    ASSERT_TRUE(Receiver().Receive("ResumeGame", ""));
    EXPECT_EQ(engine::Time::timeScale, 0.5);
    EXPECT_EQ(engine::audio::AudioListener::volume, 1);
    EXPECT_FALSE(Receiver().IsPauseByIOS());
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(log.Count("##Qelto StopGame"), 2u);
    EXPECT_EQ(log.Count("##Qelto IOS端暂停游戏"), 1u);
    EXPECT_EQ(log.Count("##Qelto IOS端恢复游戏"), 1u);
}

TEST_F(IOSReceiver, AResumeWithoutAPauseOnlyLogs) {
    // A value other than the default 1 shows that the resume writes neither a cached nor a default
    // scale.
    engine::Time::timeScale = 0.75;
    engine::LogCapture log;
    Receiver().ResumeGame();
    EXPECT_EQ(engine::Time::timeScale, 0.75);
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(log.Contains("##Qelto ResumeGame"));
    EXPECT_FALSE(log.Contains("##Qelto IOS端恢复游戏"));
}

TEST_F(IOSReceiver, PayAndGiftMessagesReachTheHandlers) {
    ASSERT_TRUE(Receiver().Receive("OnPayResult", R"({"success":"1","productId":"crystals_60","orderId":"A-1"})"));
    // A failed payment may come without an order id, and the handler then gets an empty one. The
    // same gap in a successful report gets the message dropped.
    ASSERT_TRUE(Receiver().Receive("OnPayResult", R"({"success":"0","productId":"crystals_60"})"));
    pay.deliver = false;  // e.g. an order the game has already credited
    ASSERT_TRUE(Receiver().Receive("OnPayResult", R"({"success":"1","productId":"crystals_60","orderId":"A-2"})"));
    using P = std::tuple<bool, std::string, std::string>;
    EXPECT_EQ(pay.results, (std::vector<P>{{true, "crystals_60", "A-1"}, {false, "crystals_60", ""}, {true, "crystals_60", "A-2"}}));
    // A-2 was reported as paid, but the handler returned false, so only A-1 is confirmed.
    EXPECT_EQ(pay.confirmed, std::vector<std::string>{"A-1"});

    ASSERT_TRUE(Receiver().Receive("OnGiftResult", R"({"success":"1"})"));
    ASSERT_TRUE(Receiver().Receive("OnGiftResult", R"({"success":"0","propName":"diamonds","count":30})"));
    using G = std::tuple<bool, int, std::string>;
    // A missing count becomes 0 and a missing propName becomes "none".
    EXPECT_EQ(gift.results, (std::vector<G>{{true, 0, "none"}, {false, 30, "diamonds"}}));

    Receiver().Receive("VideoPlaybackComplete", "");
    EXPECT_EQ(videos, std::vector<bool>{true});
    // These two messages accept any of these texts, the empty one included; unlike the pay and
    // gift messages they are not parsed as JSON.
    for (const char* text : {"1", "0", "", "true"}) {
        EXPECT_TRUE(Receiver().Receive("OnLoginIn", text));
        EXPECT_TRUE(Receiver().Receive("SDKInitSuccess", text));
    }
}

TEST_F(IOSReceiver, BadMessagesAreDroppedWithALogLine) {
    struct Case {
        const char* method;
        std::string message;
        const char* why;  // part of the log line
    };
    // Well-formed JSON for a known product, so its length is the only reason left to drop it.
    const std::string huge = R"({"success":"1","productId":"crystals_60","orderId":")" + std::string(5000, 'x') + "\"}";
    // The rows probe the edges of each check. 2147483648 is one more than a 32-bit int holds, and
    // 18446744073709551615 is the largest unsigned 64-bit value, which would turn into -1 if it
    // were cast to a signed type. The size limit also covers StopGame, whose text carries no data.
    // Line breaks are tried both raw in the method name and as a JSON escape that becomes one
    // after parsing; both must be logged as a question mark.
    const Case cases[] = {
        {"OnPayResult", "not json at all", "not JSON"},
        {"OnPayResult", "", "not JSON"},
        {"OnPayResult", R"({"success":"1","productId":"crystals_60","orderId":"A-1")", "not JSON"},
        {"OnPayResult", "[1,2,3]", "not a JSON object"},
        {"OnPayResult", R"("just a text")", "not a JSON object"},
        {"OnPayResult", R"({"success":1,"productId":"crystals_60","orderId":"A-1"})", "\"success\" is not a text"},
        {"OnPayResult", R"({"success":"1","productId":60,"orderId":"A-1"})", "\"productId\" is not a text"},
        {"OnPayResult", R"({"success":"1","productId":"crystals_60","orderId":{"id":1}})", "\"orderId\" is not a text"},
        {"OnPayResult", R"({"productId":"crystals_60","orderId":"A-1"})", "is missing"},
        {"OnPayResult", R"({"success":"1","productId":"crystals_60"})", "without an order id"},
        {"OnPayResult", R"({"success":"1","productId":"crystals_60","orderId":""})", "without an order id"},
        {"OnPayResult", R"({"success":"1","productId":"no_such_product","orderId":"A-1"})", "no product \"no_such_product\""},
        {"OnPayResult", huge, "over the 4096"},
        {"OnGiftResult", "{]", "not JSON"},
        {"OnGiftResult", R"({"success":true})", "\"success\" is not a text"},
        {"OnGiftResult", R"({"success":"1","propName":7})", "\"propName\" is not a text"},
        {"OnGiftResult", R"({"success":"1","count":"30"})", "\"count\" is not a whole number"},
        {"OnGiftResult", R"({"success":"1","count":2.5})", "\"count\" is not a whole number"},
        {"OnGiftResult", R"({"success":"1","count":-5})", "out of range"},
        {"OnGiftResult", R"({"success":"1","count":2147483648})", "out of range"},
        {"OnGiftResult", R"({"success":"1","count":18446744073709551615})", "out of range"},
        {"OnGiftResult", std::string(IOSSdkCallBack::kMaxMessageBytes + 1, ' '), "over the 4096"},
        {"OnPayResultX", "{}", "no such message"},
        {"stopgame", "", "no such message"},
        {"", "", "no such message"},
        {"Stop\nGame", "", "message Stop?Game: no such message"},
        {"OnPayResult", R"({"success":"1","productId":"x\nIOSSdkCallBack: forged","orderId":"A-1"})", "no product \"x?IOSSdkCallBack"},
        {"StopGame", std::string(5000, 'a'), "over the 4096"},
    };
    for (const Case& k : cases) {
        // The trace keeps only the first 80 characters, so the oversized messages do not flood a
        // failure report.
        SCOPED_TRACE(std::string(k.method) + " " + k.message.substr(0, 80));
        // A new capture for each case, so the single line expected below belongs to this message
        // alone.
        engine::LogCapture log;
        EXPECT_FALSE(Receiver().Receive(k.method, k.message));
        auto lines = log.Texts();
        // Stops the test here if nothing was logged, since the checks below read lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("IOSSdkCallBack: dropped the message"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(k.why), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find('\n'), std::string::npos) << "the native text cannot start a log line of its own";
    }
    // Checked once after all the cases: no dropped message may have reached a handler. The
    // unchanged time scale shows that the oversized StopGame did not pause the game either.
    EXPECT_TRUE(pay.results.empty());
    EXPECT_TRUE(pay.confirmed.empty());
    EXPECT_TRUE(gift.results.empty());
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(engine::Time::timeScale, 1);
}

// The receiver outlives its back-end until the engine removes the object, so a late native message
// can still arrive. It is accepted as well formed, hence true, but no longer leads to the
// handlers.
TEST_F(IOSReceiver, AnswersAfterTheBackEndIsGoneReachNothing) {
    // Both pointers are taken before the reset, because afterwards the back-end can no longer be
    // asked for them.
    IOSSdkCallBack* receiver = backend->CallBack();
    engine::GameObject* object = receiver->GetGameObject();
    backend.reset();
    EXPECT_TRUE(receiver->Receive("OnPayResult", R"({"success":"1","productId":"crystals_60","orderId":"A-1"})"));
    EXPECT_TRUE(pay.results.empty());
    EXPECT_TRUE(pay.confirmed.empty());
    EXPECT_TRUE(object->IsDestroying());
    // Lets the engine process the object marked for destruction; neither pointer may be used after
    // this frame.
    Frame();
}

// This back-end turns the values into the JSON data object without the event name, and adds
// nothing to the shared analytics sink, whose event count must stay the same.
TEST_F(IOSReceiver, AnalyticsBuildTheDataObjectOnly) {
    const auto before = AnalyticsSink::Instance().Events().size();
    backend->ShuShuDotEvent("level_start", "level_id", 3);
    EXPECT_EQ(backend->LastDataJson(), R"({"level_id":3})");
    // The list form alternates names and values, so four entries give two members, in the order
    // they were passed.
    backend->ShuShuDotEvent("shop", SdkValues{SdkValue("item"), SdkValue("crystals"), SdkValue("count"), SdkValue(2)});
    EXPECT_EQ(backend->LastDataJson(), R"({"item":"crystals","count":2})");
    EXPECT_EQ(AnalyticsSink::Instance().Events().size(), before);
    // Built with false, the back-end has no receiver, so CallBack() must be checked for null
    // before use.
    const IOSSdkInstance off(false, &pay, &gift);
    EXPECT_EQ(off.CallBack(), nullptr);
}

}  // namespace
