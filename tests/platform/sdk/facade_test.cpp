// The facade over the desktop channel: login, adverts and their rules, the switch, toasts.
#include "core/flow/FlowServices.h"
#include "core/flow/StartupCommands.h"
#include "core/toolkit/PlayerPrefs.h"
#include "platform/sdk/QeltoSdkExtension.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "platform/sdk/QeltoSdkToast.h"
#include "tests/platform/sdk/SdkWorld.h"

using namespace sdk_test;
using namespace Qelto;

namespace {

class Facade : public SdkWorld {
protected:
    // Tests here point the flow's services at FlowSdk; that link is cut before the base class
    // resets the facade behind it.
    void TearDown() override {
        Zelv::Flow::ResetServices();
        SdkWorld::TearDown();
    }
};

}  // namespace

TEST_F(Facade, LoginIsAnsweredInALaterFrameOnce) {
    // Counters instead of flags, so that a second answer would be noticed.
    int success = 0, fail = 0;
    Sdk().Login([&] { ++success; }, [&] { ++fail; });
    engine::MainThreadQueue::Instance().Drain();  // nothing answers inside the request's frame
    EXPECT_EQ(success + fail, 0);
    Frame();
    EXPECT_EQ(success, 1);
    EXPECT_EQ(fail, 0);
    EXPECT_TRUE(client->IsLogin());
    // Further frames give a repeated answer the chance to show up.
    Frames(5);
    EXPECT_EQ(success, 1);
    EXPECT_EQ(client->LoginRequests(), 1);
}

// The start-up login step over this SDK: two scripted failures, each retried 3 s later with a toast.
TEST_F(Facade, StartUpLoginRetriesEveryThreeSecondsUntilItSucceeds) {
    // Requests one and two fail and the third succeeds, so the test expects three requests and two
    // toasts.
    client->Script().loginFailures = 2;
    // The login command reaches the SDK through the flow's services, not through the facade
    // directly.
    Zelv::Flow::Services().sdk = &FlowSdk::Instance();
    engine::LogCapture log;

    auto login = std::make_shared<Zelv::LoginCommand>();
    bool done = false;
    login->AddCompleteHandler([&](CoreToolkit::Command::ICommand&) { done = true; });
    login->Execute();

    // 1/60 s frames: the first answer comes at once, each retry 3 s after a failure.
    ASSERT_TRUE(FramesUntil([&] { return client->LoginRequests() == 2; }, 400));
    // Taken at the second request. The third comes one frame later for the failure's answer plus
    // the 3 s wait, about 3.017 s, with 2.5 frames of tolerance. The limit of 400 frames is about
    // 6.7 s, enough for one wait.
    const double secondAt = engine::Time::time;
    ASSERT_TRUE(FramesUntil([&] { return client->LoginRequests() == 3; }, 400));
    EXPECT_NEAR(engine::Time::time - secondAt, 3.0 + 1.0 / 60, 2.5 / 60);
    EXPECT_FALSE(done);
    ASSERT_TRUE(FramesUntil([&] { return done; }, 10));
    EXPECT_EQ(log.Count("QeltoSdkToast: 登录失败，3秒后重试..."), 2u);
    EXPECT_TRUE(Zelv::Flow::ShushuCache::HasLogin);
    // The loading event is sent once, not once per attempt.
    EXPECT_EQ(EventsNamed("startAPP_loading").size(), 1u);
}

// A second start-up (language change, reload) asks again while the channel already has the player.
TEST_F(Facade, ALoginWhileLoggedInIsAnsweredToo) {
    LogIn();
    engine::LogCapture log;
    bool again = false;
    Sdk().Login([&] { again = true; }, [] {});
    ASSERT_TRUE(FramesUntil([&] { return again; }, 5));
    EXPECT_TRUE(log.Contains("玩家已经登录"));
    EXPECT_EQ(client->LoginRequests(), 1);  // the channel was not asked again
}

TEST_F(Facade, RewardedVideosCompleteFailOrAreNotReady) {
    struct Case {
        const char* name;
        bool ready;
        std::string result;
        int successes, failures, watchedCount;
        bool requested;
    };
    // Only the result "1" counts as watched; "0" and an empty text both end in the failure
    // callback. The last case scripts "1" as well, to show that a result plays no part when no
    // video is ready.
    const std::vector<Case> cases = {
        {"completes", true, "1", 1, 0, 1, true},
        {"fails", true, "0", 0, 1, 0, true},
        {"closed early", true, "", 0, 1, 0, true},
        {"not ready", false, "1", 0, 0, 0, false},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A new client also means a new facade, so Sdk() is called again below in each pass.
        auto& c = InstallClient({});
        c.Script().videoReady = k.ready;
        c.Script().videoResults = {k.result};
        // The preference file belongs to the fixture and outlives InstallClient, so the stored
        // count has to go back to 0 for each case.
        Brantle::IntPlayerPref::Set(Brantle::IntPrefKey::total_reward_time, 0, true);
        AnalyticsSink::Instance().Clear();
        engine::LogCapture log;

        int successes = 0, failures = 0;
        QeltoSdkExtension::TryShowVideo(&Sdk(), VideoScene::doubleReward, [&] { ++successes; }, [&] { ++failures; });
        // Neither callback may run inside the call; the result comes with the frames that follow.
        EXPECT_EQ(successes + failures, 0);
        Frames(3);
        EXPECT_EQ(successes, k.successes);
        // An advert that is not ready calls neither callback: the caller hears nothing and the
        // player sees a toast.
        EXPECT_EQ(failures, k.failures);
        EXPECT_EQ(Brantle::IntPlayerPref::Get(Brantle::IntPrefKey::total_reward_time), k.watchedCount);
        EXPECT_EQ(c.VideoRequests(), k.requested ? 1 : 0);
        if (k.requested) {
            // The event marks the request and not the outcome, so the failed and the closed
            // adverts send it too.
            EXPECT_EQ(Events(), (std::vector<std::string>{R"({"eventName":"key_rewardad_req","data":{"reason":"doubleReward"}})"}));
        } else {
            EXPECT_TRUE(Events().empty());
            EXPECT_TRUE(log.Contains("QeltoSdkToast: 广告尚未准备好"));
            EXPECT_EQ(Sdk().GetToast()->Text(), "广告尚未准备好");
        }
        EXPECT_TRUE(Properties().empty());  // the count is stored, never sent
    }
}

// A video's result answers once: a repeated channel message grants nothing more.
TEST_F(Facade, ARepeatedVideoResultGrantsNothingMore) {
    int successes = 0, events = 0;
    // Listens to the facade-wide event next to the per-call callback, because the two follow
    // different rules for repeated results.
    QeltoSdk::OnVideoRewardSuccessEvent.Add([&] { ++events; });
    QeltoSdkExtension::TryShowVideo(&Sdk(), VideoScene::coin, [&] { ++successes; });
    Frames(2);
    ASSERT_EQ(successes, 1);
    // Calls the channel's callback by hand, as a channel that delivers the same message again
    // would.
    client->Callbacks.rewardVideo("1");
    client->Callbacks.rewardVideo("1");
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(events, 3);  // the success event itself is raised for every watched end
    // The stored count follows the answered request and not the event: one request, so 1, although
    // the event was raised three times.
    EXPECT_EQ(Brantle::IntPlayerPref::Get(Brantle::IntPrefKey::total_reward_time), 1);
}

// Without "adverts complete at once" a placeholder advert plays on screen first.
TEST_F(Facade, AnAdvertShownOnScreenEndsWatchedOrSkipped) {
    DesktopChannelScript script;
    script.advertsCompleteAtOnce = false;
    // Half a second is 30 frames, so the advert is still up after the 3 frames below and ends well
    // within the 60 allowed.
    script.advertSeconds = 0.5;
    auto& c = InstallClient(script);
    int successes = 0, failures = 0;
    QeltoSdkExtension::TryShowVideo(&Sdk(), VideoScene::crystals, [&] { ++successes; }, [&] { ++failures; });
    Frames(3);
    EXPECT_TRUE(c.AdvertShowing());
    EXPECT_FALSE(c.OverlayText().empty());
    ASSERT_TRUE(FramesUntil([&] { return successes == 1; }, 60));
    EXPECT_FALSE(c.AdvertShowing());

    QeltoSdkExtension::TryShowVideo(&Sdk(), VideoScene::crystals, [&] { ++successes; }, [&] { ++failures; });
    Frames(2);
    // Ends the second advert before its time as not watched, which leads to the failure callback.
    c.FinishAdvert(false);
    Frames(2);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 1);
}

TEST_F(Facade, InterstitialsNeverFollowAPayment) {
    client->Script().interReady = true;
    // Shown inside the call, so the counts can be checked without running a frame.
    QeltoSdkExtension::TryShowInters(&Sdk(), IntersScene::settle);
    EXPECT_EQ(client->IntersShown(), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{R"({"eventName":"key_interad_req","data":{"reason":"settle"}})"}));

    // From here each call is refused for one reason alone: first a stored payment while an
    // interstitial is ready, then none ready while no payment is stored. Neither sends the request
    // event.
    Brantle::BoolPlayerPref::Set(Brantle::BoolPrefKey::HasPay, true, true);
    QeltoSdkExtension::TryShowInters(&Sdk(), IntersScene::star_back_main);
    client->Script().interReady = false;
    Brantle::BoolPlayerPref::Set(Brantle::BoolPrefKey::HasPay, false, true);
    QeltoSdkExtension::TryShowInters(&Sdk(), IntersScene::star_back_main);
    EXPECT_EQ(client->IntersShown(), 1);
    EXPECT_EQ(Events().size(), 1u);
}

TEST_F(Facade, WithTheSdkOffEverythingAnswersLocally) {
    // Has to come before the first Sdk() call, as the facade decides on its back-end when it is
    // made.
    AppConfig::SDK_ON = false;
    QeltoSdk& sdk = Sdk();
    EXPECT_EQ(sdk.Backend(), nullptr);
    int login = 0, video = 0, init = 0, initFail = 0;
    // With the switch off these callbacks run inside the calls; no frame passes before the counts
    // are checked.
    sdk.InitSdk([&] { ++init; }, [&] { ++initFail; });
    sdk.Login([&] { ++login; }, [] {});
    sdk.ShowVideo("coin", [&] { ++video; }, [] {});
    EXPECT_EQ(init, 1);
    EXPECT_EQ(initFail, 0);
    EXPECT_EQ(login, 1);
    EXPECT_EQ(video, 1);
    EXPECT_TRUE(sdk.HasVideo());
    EXPECT_FALSE(sdk.HasInters());
    EXPECT_FALSE(sdk.HasExit());
    EXPECT_FALSE(sdk.HasBigNative());
    EXPECT_FALSE(sdk.CanGift());
    EXPECT_EQ(sdk.GetChannelName(), ChannelName::Unknown);
    // The number after the letter a is -1 here, where the facade with a channel reports 1000.
    EXPECT_EQ(sdk.GetVersionCode(), "1.0.1.221207_a-1_r");
    sdk.Pay(6, "crystals_60", "60水晶", "获得60水晶");
    sdk.Gift("CODE");
    // Gives anything queued for the client time to arrive before its request lists are checked for
    // being empty.
    Frames(5);
    EXPECT_TRUE(client->PayRequests().empty());
    EXPECT_TRUE(client->GiftRequests().empty());
    EXPECT_EQ(client->LoginRequests(), 0);
    bool remote = false;
    sdk.RequestRemoteConfig([&](const std::string& text) { remote = text.empty(); }, 5);
    EXPECT_TRUE(remote);
    bool products = false;
    sdk.RequestProductInfo([&](bool, const std::vector<ProductInfo>&) { products = true; });
    // Unlike the remote configuration, which answers at once with an empty text, the product query
    // does not call back at all.
    EXPECT_FALSE(products);
}

TEST_F(Facade, ChannelQueriesGoToTheClient) {
    QeltoSdk& sdk = Sdk();
    EXPECT_TRUE(sdk.CanGift());
    EXPECT_EQ(sdk.GetVersionCode(), "1.0.1.221207_a1000_r");
    // The channel number is passed through as it is, including -1, and two of these four channels
    // offer no game counsel.
    for (int value : {-1, 1000, 1182, 2037}) {
        client->Script().channelValue = value;
        EXPECT_EQ(static_cast<int>(sdk.GetChannelName()), value);
        EXPECT_EQ(sdk.HasGameCounsel(), value != 1182 && value != 2037) << value;
    }
    bool products = false;
    sdk.RequestProductInfo([&](bool ok, const std::vector<ProductInfo>& list) { products = ok && list.empty(); });
    EXPECT_TRUE(products);
}

// A 1-second toast grows in over 0.15 s, stays to 1.15 s, fades out by 1.65 s, then hides.
TEST_F(Facade, AToastGrowsStaysAndFades) {
    QeltoSdk& sdk = Sdk();
    QeltoSdkToast* toast = sdk.GetToast();
    ASSERT_NE(toast, nullptr);
    const int id = sdk.ShowToast("已复制", false, 1);
    EXPECT_EQ(id, 1);
    // 1/16 is a binary fraction, so adding it up gives the times below without rounding drift.
    const double dt = 1.0 / 16;  // exact steps
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) engine::Loop::Frame(dt);
    };
    frames(1);  // t = 0.0625
    // 0.0625 of the 0.15 s growth has passed, which puts both scale and alpha at about 0.417.
    EXPECT_NEAR(toast->Scale(), 0.0625 / 0.15, 1e-5);
    EXPECT_NEAR(toast->Alpha(), 0.0625 / 0.15, 1e-5);
    frames(7);  // t = 0.5
    EXPECT_FLOAT_EQ(toast->Alpha(), 1);
    EXPECT_FLOAT_EQ(toast->Scale(), 1);
    frames(14);  // t = 1.375
    // 0.225 s into the half-second fade leaves an alpha of 0.55.
    EXPECT_NEAR(toast->Alpha(), 1 - (1.375 - 1.15) / 0.5, 1e-5);
    frames(4);  // t = 1.625
    EXPECT_TRUE(toast->IsShow);
    // At 1.625 s about 0.05 of the alpha is left, so the toast still counts as shown.
    EXPECT_GT(toast->Alpha(), 0);
    frames(1);  // t = 1.6875: the first frame after 1.65 s
    EXPECT_FALSE(toast->IsShow);
    EXPECT_FLOAT_EQ(toast->Alpha(), 0);

    // A second toast replaces the first and starts again from scale 0.
    sdk.ShowToast("a", false, 1);
    frames(2);
    // Numbers go on counting over replaced toasts: the first was 1, "a" was 2.
    EXPECT_EQ(sdk.ShowToast("b", false, 1), 3);
    EXPECT_EQ(toast->Text(), "b");
    EXPECT_FLOAT_EQ(toast->Scale(), 0);
    EXPECT_FLOAT_EQ(toast->PlayingTime, 0);

    // A paused game holds the toast where it is.
    engine::Time::timeScale = 0;
    // Forty steps would be 2.5 s of running time, past the 1.65 s at which the toast hides.
    frames(40);
    EXPECT_TRUE(toast->IsShow);
    engine::Time::timeScale = 1;
}

TEST_F(Facade, WaitToRunsAfterScaledSeconds) {
    bool ran = false;
    Sdk().WaitTo(1.0f, [&] { ran = true; });
    engine::Time::timeScale = 0;
    // Two real-time seconds of frames count as nothing while the scale is 0.
    Frames(120);
    EXPECT_FALSE(ran);
    engine::Time::timeScale = 1;
    // 58 frames are 0.967 s and 62 are 1.033 s, so the callback is bracketed with two frames of
    // slack on either side for rounding.
    Frames(58);
    EXPECT_FALSE(ran);
    Frames(4);
    EXPECT_TRUE(ran);
}

// The desktop player's settings and script file shape the client.
TEST_F(Facade, TheClientScriptComesFromTheSettingsAndItsFile) {
    // The script's name in the settings is relative to the data folder. The channel value is of
    // the wrong type on purpose, to show that the setting of 1182 survives it.
    engine::paths::WriteFileAtomic(root / "sdk_script.json", R"({"loginFailures": 2, "videoReady": false, "payCodes": [1, 0],
        "giftCodes": {"WELCOME": {"count": 50, "propType": "diamonds"}}, "channelValue": "not a number"})");
    auto& settings = engine::Settings::Instance();
    ASSERT_TRUE(settings.Set("sdkScript", "sdk_script.json"));
    ASSERT_TRUE(settings.Set("payConfirmOnScreen", true));
    ASSERT_TRUE(settings.Set("advertsCompleteAtOnce", false));
    ASSERT_TRUE(settings.Set("channelValue", 1182));
    engine::LogCapture log;
    auto s = DesktopChannelScript::FromSettings();
    EXPECT_EQ(s.loginFailures, 2);
    EXPECT_FALSE(s.videoReady);
    EXPECT_EQ(s.payCodes, (std::deque<int>{1, 0}));
    EXPECT_EQ(s.giftCodes.at("WELCOME").count, 50);
    // The file gives this code no message, so the default stays.
    EXPECT_EQ(s.giftCodes.at("WELCOME").message, "success");
    EXPECT_TRUE(s.payConfirmOnScreen);
    EXPECT_FALSE(s.advertsCompleteAtOnce);
    EXPECT_EQ(s.channelValue, 1182);  // the bad field is ignored
    EXPECT_TRUE(log.ContainsSubstring("field channelValue ignored"));

    DesktopChannelScript broken;
    // The top level has to be an object; an array is refused as a whole and leaves the defaults
    // untouched.
    EXPECT_FALSE(broken.Apply("[1, 2]", "inline"));
    EXPECT_EQ(broken.loginFailures, 0);

    // Whole numbers out of range (or not whole) are ignored with a warning, never wrapped.
    DesktopChannelScript big;
    // Drops the warnings of the first part, so that the search below cannot match them.
    log.Clear();
    // 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, and 2147483648 is one above the
    // largest int. One bad element drops the whole payCodes list, including the valid 1. Apply
    // still returns true, because single bad fields do not spoil the rest.
    EXPECT_TRUE(big.Apply(R"({"loginFailures": 1e30, "payFailures": 4294967297, "duplicatePayDeliveries": 1.5,
        "payCodes": [1, 3e9], "giftCodes": {"X": {"count": 2147483648}}})", "inline"));
    EXPECT_EQ(big.loginFailures, 0);
    EXPECT_EQ(big.payFailures, DesktopChannelScript{}.payFailures);
    EXPECT_EQ(big.duplicatePayDeliveries, DesktopChannelScript{}.duplicatePayDeliveries);
    EXPECT_TRUE(big.payCodes.empty());
    // The gift code itself is kept; only its count falls back to the default.
    EXPECT_EQ(big.giftCodes.at("X").count, DesktopGiftOutcome{}.count);
    for (const char* field : {"loginFailures", "payFailures", "duplicatePayDeliveries", "payCodes", "count"})
        EXPECT_TRUE(log.ContainsSubstring(std::string("field ") + field + " ignored")) << field;
}

TEST_F(Facade, OtherChannelServicesAnswerInALaterFrame) {
    SDKManager& bridge = *SDKManager::Instance();
    std::vector<std::string> archives;
    std::vector<std::pair<bool, bool>> words;
    // The client's callbacks are replaced to catch the answers directly, without the facade.
    client->Callbacks.gameArchive = [&](const std::string& s) { archives.push_back(s); };
    client->Callbacks.blockedWords = [&](bool ok, bool contains) { words.emplace_back(ok, contains); };
    // Each of the four calls answers, in the order made: storing and reading give the text,
    // clearing and reading again give an empty one.
    bridge.setGameArchive("1", "存档");
    bridge.getGameArchive("1");
    bridge.ClearGameArchive("1");
    bridge.getGameArchive("1");
    // The two flags are success and "contains a blocked word"; an empty text succeeds and contains
    // none.
    bridge.getBlockedWords("");
    bridge.getBlockedWords("a badword here");
    EXPECT_TRUE(archives.empty());
    Frame();
    EXPECT_EQ(archives, (std::vector<std::string>{R"({"gameArchive":"存档"})", R"({"gameArchive":"存档"})",
                                                  R"({"gameArchive":""})", R"({"gameArchive":""})"}));
    EXPECT_EQ(words, (std::vector<std::pair<bool, bool>>{{true, false}, {true, true}}));

    // The placeholder advert events of the sample screen.
    std::vector<int> raised;
    // Kept so that this handler can be removed below; the second ShowBanner then adds nothing to
    // `raised`.
    int token = client->RegisterEvent(ChannelClientEvent::ShowBanner, [&] { raised.push_back(1); });
    client->RegisterEvent(ChannelClientEvent::HideBanner, [&] { raised.push_back(2); });
    // Without this the interstitial would not be ready to show.
    client->Script().interReady = true;
    client->RegisterEvent(ChannelClientEvent::ShowInters, [&] { raised.push_back(3); });
    Sdk().ShowBanner(BannerType::Top);
    Sdk().HideBanner();
    Sdk().ShowInters("settle", nullptr);
    client->UnregisterEvent(token);
    Sdk().ShowBanner(BannerType::Bottom);
    EXPECT_EQ(raised, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(std::find(client->Requests().begin(), client->Requests().end(), "ShowBanner 1"), client->Requests().end());
}

TEST_F(Facade, GiftCodesThatCannotBeCodesAreNotSent) {
    engine::LogCapture log;
    // Refused are an empty code, one of 65 characters and one with a line break, each with a
    // toast. Exactly 64 characters pass, and so does a code with characters outside ASCII.
    for (const std::string& code : {std::string(), std::string(65, 'A'), std::string("AB\nCD")}) Sdk().Gift(code);
    Sdk().Gift(std::string(64, 'A'));
    Sdk().Gift("兑换码2024");
    EXPECT_EQ(client->GiftRequests(), (std::vector<std::string>{std::string(64, 'A'), "兑换码2024"}));
    EXPECT_EQ(log.Count("QeltoSdkToast: 兑换失败"), 3u);
}

// A back-end class name that gives the wrong kind of object: logged, the facade works without it.
TEST_F(Facade, AWrongBackEndClassLeavesTheFacadeWithoutABackEnd) {
    // Registered before Sdk(), which makes its back-end by this name. The object is a valid
    // ISdkObject but not the interface the facade needs.
    QeltoSdk::RegisterSdkClass("Qelto.ZuvSdkInstance",
                               [](bool) -> std::unique_ptr<ISdkObject> { return std::make_unique<QeltoSdkGiftResult>(); });
    engine::LogCapture log;
    QeltoSdk& sdk = Sdk();
    // The registration is not tied to this facade, so the real class is put back for later ones;
    // `sdk` is already made and stays without a back-end.
    QeltoSdk::RegisterSdkClass("Qelto.ZuvSdkInstance",
                               [](bool on) -> std::unique_ptr<ISdkObject> { return std::make_unique<ZuvSdkInstance>(on); });
    EXPECT_TRUE(log.ContainsSubstring("Qelto.ZuvSdkInstance 不可转为 Qelto.IZuvSdk,请检查是否引入Qelto.ZuvSdkInstance"));
    EXPECT_EQ(sdk.Backend(), nullptr);
    // The login is answered with a failure, in a later frame.
    int succeeded = 0, failed = 0;
    sdk.Login([&] { ++succeeded; }, [&] { ++failed; });
    // Even without a back-end the failure is not reported inside the call, which keeps the timing
    // callers know from a real channel.
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(sdk.HasVideo());
    Frames(3);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(succeeded, 0);
    EXPECT_EQ(client->LoginRequests(), 0);
    EXPECT_TRUE(log.Contains("QeltoSdk.Login: there is no channel back-end; the login failed"));

    // The start-up shows the failure and tries again every 3 s instead of waiting for ever.
    Zelv::Flow::Services().sdk = &FlowSdk::Instance();
    auto login = std::make_shared<Zelv::LoginCommand>();
    login->Execute();
    // The second toast needs one retry wait of about 180 frames, so 400 are enough for two
    // failures.
    ASSERT_TRUE(FramesUntil([&] { return log.Count("QeltoSdkToast: 登录失败，3秒后重试...") == 2; }, 400));
    EXPECT_FALSE(login->Complete());
    // Without ending the command it would go on retrying, as no attempt can succeed here. The 200
    // frames that follow last 3.3 s and so pass the next retry time.
    login->TerminateCommand();
    Frames(200);

    // A pivot outside 0..8 is reported, not raised.
    sdk.ShowCustomAdPos("icon", static_cast<PivotType>(9), 0, 0);
    EXPECT_TRUE(log.Contains("未处理的类型:9"));
}
