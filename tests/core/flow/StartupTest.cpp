// The way in, end to end and headless: the first scene, the root, the consent step and the whole
// first menu load, driven by frames of the engine loop.
#include "FlowTestSupport.h"

#include "core/flow/Boot.h"
#include "core/flow/GameManager.h"
#include "core/flow/Splash.h"
#include "core/flow/StartupCommands.h"
#include "core/flow/TimeManager.h"
#include "core/toolkit/TextPresets.h"
#include "data/profile/LocalService.h"
#include "engine/base/Time.h"
#include "engine/http/LaterFrame.h"
#include "engine/kernel/Loop.h"
#include "engine/window/Input.h"
#include "engine/kernel/Scene.h"
#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"
#include "engine/services/Settings.h"

#include <algorithm>

using namespace Zelv;
using Zelv::GameModes::GameModeState;

namespace {

// Shared steps of the start-up tests. Neither helper asserts anything: both return false when
// their frame limit runs out, so the caller has to wrap them in ASSERT_TRUE.
class StartupTest : public flowtest::FlowTest {
protected:
    // Boots and stops at the open consent window. It fits only runs without a stored acceptance,
    // since otherwise the window does not open.
    bool ReachConsent() {
        Flow::Boot();
        return RunUntil([] { return Flow::ConsentWindowOpen(); }, 120);
    }
    // Two states count as arrival. A player who holds only the first mission is moved on from the
    // main menu towards the race, so the menu state may already be over when it is looked at. Boot
    // must have been called before, and a test that is already in the menu has to see it left
    // first.
    bool ReachMenu() {
        return RunUntil([] { return flowtest::CurrentState() == GameModeState::IN_MAIN_MENU ||
                                    flowtest::CurrentState() == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION; },
                        600);
    }
};

TEST_F(StartupTest, EmptyStoreStopsAtConsentThenAcceptanceReachesTheMainMenu) {
    // A leftover key that has nothing to do with the game, there to show that acceptance empties
    // the store.
    engine::Preferences::SetString("StaleKey", "from an earlier install");
    ASSERT_TRUE(ReachConsent());
    // Waiting for the player: nothing moves while the window is open.
    EXPECT_FALSE(RunUntil([] { return flowtest::CurrentState() != GameModeState::NONE; }, 60));
    ASSERT_TRUE(Flow::ConsentWindowOpen());
    // The first request asks for the state the machine is already in. It is logged as a try, yet
    // the list of changes below starts with the next state.
    EXPECT_EQ(StateLog().front(), "-= try set <NONE> from <NONE> with context: ()=-");

    ASSERT_TRUE(Flow::AcceptConsent());
    // Acceptance wipes the store, and the acceptance flag checked next has to survive that wipe.
    // Otherwise the next start would ask again.
    EXPECT_FALSE(engine::Preferences::HasKey("StaleKey"));
    EXPECT_EQ(engine::Preferences::GetInt("GDPRAccepted"), 1);
    ASSERT_TRUE(ReachMenu()) << Stand().loadingScreen.caption;
    EXPECT_EQ(engine::Preferences::GetInt("IsFirstLaunch"), 1);

    auto states = StateLog();
    std::vector<std::string> changes;
    // rfind with position 0 tests whether the line starts with this text. It keeps the real
    // changes and drops the "try set" lines.
    for (auto& s : states)
        if (s.rfind("-= new gamestate", 0) == 0) changes.push_back(s);
    // Guards the two index accesses below. More changes may follow, because a new player goes on
    // from the menu to the first race.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes[0], "-= new gamestate <TO_MAIN_MENU_FROM_LOADER> =-");
    EXPECT_EQ(changes[1], "-= new gamestate <IN_MAIN_MENU> =-");
    EXPECT_TRUE(log.Contains("-= try set <TO_MAIN_MENU_FROM_LOADER> from <NONE> with context: ()=-"));
    EXPECT_TRUE(log.Contains("-= try set <IN_MAIN_MENU> from <TO_MAIN_MENU_FROM_LOADER> with context: ()=-"));
    Settle();
}


// Stricter than ReachMenu: the way on to the first mission does not count as being in the menu.
bool InMenu() { return flowtest::CurrentState() == GameModeState::IN_MAIN_MENU; }

// A run that has been through consent and holds a second mission, so that the menu stays the menu.
class SecondRunTest : public StartupTest {
protected:
    // Plays a complete first run, gives the profile the second mission and then restarts, so each
    // test begins before its own Boot with a store that is already filled. The mission is changed
    // before the restart so that the second run finds it in the profile.
    void SetUp() override {
        StartupTest::SetUp();
        Flow::AutoAcceptConsent(true);
        Flow::Boot();
        ASSERT_TRUE(ReachMenu());
        Settle();
        Backend::LocalService::ProfileChangeCompanyMission("l1_m2");
        Restart();
    }
};

// A downloader that fails its first try.
class FlakyDownloader : public Flow::IContentDownloader {
public:
    // Results go through pointers to the test's own variables, because the downloader itself is
    // handed over as a unique_ptr and the test keeps no access to it.
    FlakyDownloader(int* starts, std::string* progressText) : _starts(starts), _progressText(progressText) {}
    void SubscribeListener(Flow::IAADownloaderListener* l) override { _listener = l; }
    void StartDownload() override {
        // The try is counted at once, while its outcome comes in a later frame. The lambda takes
        // the number by value, so each answer belongs to its own try even if another one starts in
        // between.
        const int n = ++*_starts;
        engine::PostInLaterFrame([this, n] {
            if (!_listener) return;
            // The first try reports an error and nothing else, so a second StartDownload can only
            // come from the listener's own retry.
            if (n == 1) {
                _listener->OnAADownloaderError(Flow::AADownloaderErrorType::DownloadDependenciesAsync);
                return;
            }
            _listener->OnAADownloaderStart();
            // A value just under 1 shows that the percentage is cut off and not rounded: 0.999 has
            // to appear as 99%. The text is read straight after the report, because success leads
            // on to the next scene and the splash goes away.
            _listener->OnAADownloading(0.999f);
            *_progressText = engine::FindObjectsOfType<Splash>().front()->TextLoading;
            _listener->OnAADownloadeSuccess();
        });
    }
    // 1536 is 1.5 times 1024, which gives the "1.5 kb" expected in the progress text.
    std::string DisplayDownloadSize() const override { return Flow::FormatDownloadSize(1536); }
private:
    int* _starts;
    std::string* _progressText;
    Flow::IAADownloaderListener* _listener = nullptr;
};

}  // namespace

TEST_F(StartupTest, TheFirstLoadIsOneQueueWithItsCaptionsAndTheGarageIsBuiltBehindTheLoadingScreen) {
    // Acceptance is stored before Boot, so the start-up passes the consent step without opening
    // the window.
    engine::Preferences::SetInt("GDPRAccepted", 1);
    Flow::Boot();
    // The state machine does not exist until the start-up has created it, so the test runs frames
    // up to that point before it subscribes. The count of 1 also rules out a second machine.
    ASSERT_TRUE(RunUntil([] { return engine::FindObjectsOfType<GameModes::GameModeManager>().size() == 1; }, 60));
    // A number the fades cannot have reached here. If the handler below never runs, the comparison
    // with 0 fails instead of passing by accident.
    size_t fadesAtMenu = 99;
    GameModes::GameModeManager::Instance()->OnGameStateChangeAction.Add([&](GameModeState s, const GameModes::ContextPtr&) {
        if (s == GameModeState::IN_MAIN_MENU) fadesAtMenu = Stand().fader.fades.size();
    });
    ASSERT_TRUE(ReachMenu());
    // No fade had started when the menu state was entered, so the menu was set up while the
    // loading screen still covered it.
    EXPECT_EQ(fadesAtMenu, 0u);
    // The consent window never opened and nothing was deleted.
    EXPECT_TRUE(Stand().windows.opened.empty());
    EXPECT_EQ(engine::Preferences::GetInt("GDPRAccepted"), 1);
    EXPECT_EQ(log.Count("-= try set <NONE> from <NONE> with context: ()=-"), 1u);

    std::vector<std::string> captions;
    // Neighbouring repeats are folded into one, since a step may set its caption more than once. A
    // caption that came back later would still show up as a further entry.
    for (auto& c : Stand().loadingScreen.captions)
        if (captions.empty() || captions.back() != c) captions.push_back(c);
    EXPECT_EQ(captions, (std::vector<std::string>{"连接服务器...", "加载游戏数据", "加载配置", "获取本地化语言", "加载游戏配置", "更新配置",
                                                  "加载存档", "登录...", "加载服务器数据...", "加载游戏场景"}));
    // Waits for the curtain to be open as well as for the third fade, because a fade is listed
    // before it has finished.
    EXPECT_TRUE(RunUntil([] { return Stand().fader.fades.size() == 3 && !Stand().fader.covered; }, 120));
    EXPECT_EQ(Stand().fader.fades, (std::vector<std::string>{"out White", "in Default", "in White"}));
    std::vector<std::string> scenes;
    for (auto* s : engine::SceneManager::LoadedScenes()) scenes.push_back(s->Name());
    EXPECT_EQ(scenes, (std::vector<std::string>{"_root", "uber"}));
    EXPECT_TRUE(Flow::ShushuCache::HasLogin);
    EXPECT_EQ(Stand().raceWorld.calls.back(), "ResetParallax");  // the garage set-up came after the track set-up
    Settle();
}

TEST_F(StartupTest, APlayerWithOnlyTheFirstMissionGoesOnTowardsItsRace) {
    engine::Preferences::SetInt("GDPRAccepted", 1);
    Flow::Boot();
    ASSERT_TRUE(RunUntil([] { return flowtest::CurrentState() == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION; }, 600));
    EXPECT_TRUE(log.Contains("-= new gamestate <IN_MAIN_MENU> =-"));
    // The garage is still set up in full on this way, although the player does not stay in it.
    EXPECT_EQ(Stand().garage.calls, (std::vector<std::string>{"SetConstructorWorldPos 0 0", "ClearPhysicsModel", "ShowConstructor"}));
    // The tutorial is not asked for here, whereas a player who stays in the menu gets one such
    // call, as the second-run test shows.
    EXPECT_EQ(Stand().tutorial.ensureCalls, 0);
    EXPECT_TRUE(Flow::ShushuCache::IsGuideLevel);
    Settle();
}

TEST_F(StartupTest, ANewPlayerWhoChoosesTheGarageAfterALossStaysThere) {
    engine::Preferences::SetInt("GDPRAccepted", 1);
    Flow::Boot();
    ASSERT_TRUE(RunUntil([] { return flowtest::CurrentState() == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION; }, 600));
    Settle();
    auto* machine = GameModes::GameModeManager::Instance();
    // Walks the machine through a race by setting states, without driving one. The order matters,
    // since each state is the starting point for the next.
    machine->SetGameState(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    machine->SetGameState(GameModeState::RUN_GAME);
    machine->SetGameState(GameModeState::FAIL, std::make_shared<GameModes::FailStateContext>(GameModes::RaceEndReason::FuelEmpty, false));
    // Cleared just before the return, so the list checked below holds only the calls made by that
    // return.
    Stand().garage.calls.clear();
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_FAIL);
    // No frame has run since the request: the return from a failed race ends in the menu within
    // the same call.
    EXPECT_EQ(machine->State(), GameModeState::IN_MAIN_MENU);
    EXPECT_EQ(Stand().windows.screen, Flow::UiScreens::Constructor);
    EXPECT_EQ(Stand().garage.calls, (std::vector<std::string>{"SetConstructorWorldPos 0 0", "ClearPhysicsModel", "ShowConstructor"}));
    // Only that one return: the next way into the menu leads on to the first race again.
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT,
                          std::make_shared<GameModes::ToMainMenuFromMissionSelectContext>("l1_m1"));
    EXPECT_TRUE(RunUntil([] { return flowtest::CurrentState() == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION; }, 600));
}

TEST_F(SecondRunTest, ASecondRunSkipsConsentAndSetsUpTheGarage) {
    Flow::Boot();
    ASSERT_TRUE(ReachMenu());
    // Thirty more frames without leaving the menu. A player with only the first mission would be
    // sent on towards the race instead.
    EXPECT_FALSE(RunUntil([] { return !InMenu(); }, 30));
    EXPECT_TRUE(Stand().windows.opened.empty());
    // The first run stored 1 here and the second start stores 0, so the value tells the two apart.
    EXPECT_EQ(engine::Preferences::GetInt("IsFirstLaunch"), 0);
    EXPECT_EQ(StateLog().front(), "-= try set <NONE> from <NONE> with context: ()=-");
    EXPECT_EQ(Stand().windows.screen, Flow::UiScreens::Constructor);
    EXPECT_TRUE(Stand().windows.topPanelButtonsActive);
    EXPECT_EQ(Stand().tutorial.ensureCalls, 1);
    EXPECT_EQ(Stand().garage.calls.back(), "ShowConstructor");
    Settle();
}

TEST_F(SecondRunTest, ALanguageChangeRepeatsTheWholeFirstLoad) {
    Flow::Boot();
    ASSERT_TRUE(ReachMenu());
    // The third fade belongs to the end of the first load. Waiting for it keeps late captions and
    // fades of that load out of what is recorded for the repeat.
    ASSERT_TRUE(RunUntil([] { return Stand().fader.fades.size() == 3; }, 120));
    Stand().loadingScreen.captions.clear();
    GameModes::GameModeManager::Instance()->SetGameState(GameModeState::TO_MAIN_MENU_WITH_LANGUAGE_CHANGE);
    // The menu has to be left before ReachMenu is called. Otherwise the old menu state would
    // satisfy it at once and the checks would run before the reload.
    ASSERT_TRUE(RunUntil([] { return !InMenu(); }, 2));
    ASSERT_TRUE(ReachMenu()) << Stand().loadingScreen.caption;
    auto& captions = Stand().loadingScreen.captions;
    EXPECT_EQ(captions.front(), "连接服务器...");
    EXPECT_NE(std::find(captions.begin(), captions.end(), "登录..."), captions.end());
    EXPECT_FALSE(log.ContainsSubstring("duplicate"));
    // One initialisation for each whole load, the first and the repeated one.
    EXPECT_EQ(Stand().sdk.initCalls, 2);
    // Still one tick a second.
    int ticks = 0;
    TimeManager::Instance()->RealUtcTimeChanged.Add([&](int64_t) { ++ticks; });
    // Twelve frames of 0.25 s make 3 s, hence three ticks. If the reload had left a second ticker
    // running beside the first, there would be six.
    engine::Loop::RunFrames(12, 0.25);
    EXPECT_EQ(ticks, 3);
    Settle();
}

TEST_F(StartupTest, LoginRetriesEveryThreeSecondsWithAToastAndInitialisesOnce) {
    engine::Preferences::SetInt("GDPRAccepted", 1);
    // The first two logins fail and the third succeeds, which gives the three calls and two toasts
    // checked at the end.
    Stand().sdk.loginFailures = 2;
    Flow::Boot();
    ASSERT_TRUE(RunUntil([] { return Stand().sdk.loginCalls == 1; }, 600));
    const double firstFail = engine::Time::time;
    // Fourteen frames of 0.2 s are 2.8 s, just under the wait. Up to three more reach 3.4 s, so
    // the retry must fall in that gap.
    EXPECT_FALSE(RunUntil([] { return Stand().sdk.loginCalls == 2; }, 14, 0.2));  // 2.8 s
    ASSERT_TRUE(RunUntil([] { return Stand().sdk.loginCalls == 2; }, 3, 0.2));
    // A retry can only happen on a frame, so it may come up to one frame of 0.2 s late. The
    // tolerance is that frame plus a little for rounding.
    EXPECT_NEAR(engine::Time::time - firstFail, 3.0, 0.21);
    ASSERT_TRUE(ReachMenu());
    EXPECT_EQ(Stand().sdk.loginCalls, 3);
    // Only the login is repeated after a failure, and the initialisation before it is not.
    EXPECT_EQ(Stand().sdk.initCalls, 1);
    EXPECT_EQ(Stand().sdk.toasts, (std::vector<std::string>{"登录失败，3秒后重试...", "登录失败，3秒后重试..."}));
    Settle();
}

// A saved profile that cannot be read: the start-up goes on with a new one and tells the player so
// in the player's language.
TEST_F(StartupTest, AnUnreadableSavedProfileIsToldToThePlayerInTheirLanguage) {
    engine::Preferences::SetInt("GDPRAccepted", 1);
    // JSON that breaks off inside an array, so the stored profile is present but cannot be parsed.
    engine::Preferences::SetString(Backend::LocalService::KEY_SERVICE_PROFILE, "{\"wallet\": [");
    ASSERT_TRUE(engine::Preferences::Save());
    Flow::Boot();
    ASSERT_TRUE(ReachMenu()) << Stand().loadingScreen.caption;
    const std::string text = Presets::TextPresets::GetLocalization(Backend::LocalService::TEXT_PROFILE_RECOVERED);
    // Checks the text itself, because the toast check below uses the same lookup and would agree
    // with whatever it returned.
    EXPECT_EQ(text.find("-#"), std::string::npos) << text;
    EXPECT_TRUE(log.Contains("QeltoSdk.ShowToast: " + text));
    Settle();
}

TEST_F(StartupTest, WithTheTimeServerDownTheStartUpWaitsOnItsCaptionAndGoesOnWhenItIsBack) {
    // A local port on which nothing listens, so connecting fails without leaving the machine. The
    // number is kept, since the server started later has to answer on the address the setting
    // already names.
    const int port = flowtest::ClosedLoopbackPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(engine::Settings::Instance().Set("timeServerHost", "127.0.0.1:" + std::to_string(port)));
    engine::Preferences::SetInt("GDPRAccepted", 1);
    Flow::Boot();
    ASSERT_TRUE(RunUntil([] { return Stand().loadingScreen.caption == NtpSyncCommand::CaptionRetry; }, 2000, 1.0 / 60, 1));
    // Ten seconds later it is still trying, the caption says why, and nothing after the clock ran.
    RunUntil([] { return false; }, 100, 0.1, 1);
    EXPECT_EQ(State(), GameModeState::TO_MAIN_MENU_FROM_LOADER);
    EXPECT_GE(log.Count("网络对时失败"), 3u);
    // Only the two captions of the clock step may appear. Any other one would mean that a later
    // step ran without the time.
    for (auto& c : Stand().loadingScreen.captions) EXPECT_TRUE(c == NtpSyncCommand::CaptionConnecting || c == NtpSyncCommand::CaptionRetry) << c;

    // The server comes up on the port the start-up has been trying all along, so the waiting
    // command gets through on a later try with no help from the test.
    flowtest::TimeServer server({flowtest::Answer::Ok}, port);
    ASSERT_EQ(server.Port(), port);
    ASSERT_TRUE(RunUntil([] { return InMenu() || State() == GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION; }, 4000, 1.0 / 60, 1));
    // The expected text is built with the same local formatting as the log line, so the check does
    // not depend on the time zone of the machine.
    EXPECT_TRUE(log.Contains("互联网时间：" + engine::datetime::FormatLocal(*engine::datetime::ParseRfc1123("Thu, 18 Dec 2026 08:00:00 GMT"))));
    Settle();
}

// Quitting while the first load still waits for the time server: the world reset at the end of the
// test is the quit, and every command of the waiting queues must be released with it (the
// sanitizer build reports what is not).
TEST_F(StartupTest, QuittingWhileTheStartUpWaitsForTheTimeServerReleasesItsQueue) {
    const int port = flowtest::ClosedLoopbackPort();
    ASSERT_GT(port, 0);
    ASSERT_TRUE(engine::Settings::Instance().Set("timeServerHost", "127.0.0.1:" + std::to_string(port)));
    engine::Preferences::SetInt("GDPRAccepted", 1);
    Flow::Boot();
    ASSERT_TRUE(RunUntil([] { return Stand().loadingScreen.caption == NtpSyncCommand::CaptionRetry; }, 2000, 1.0 / 60, 1));
    // The load is still under way when the body ends. No server is started, so the queue cannot
    // finish before the reset.
    EXPECT_EQ(State(), GameModeState::TO_MAIN_MENU_FROM_LOADER);
}

TEST_F(SecondRunTest, RegainingFocusPausesOnlyARunningRace) {
    Flow::Boot();
    ASSERT_TRUE(ReachMenu());
    auto* machine = GameModes::GameModeManager::Instance();
    // Multi-touch belongs to the race: the check after the race mode has been entered finds it on
    // again.
    EXPECT_FALSE(engine::Input::MultiTouchEnabled());  // off while the main-menu mode is active
    engine::Loop::SendApplicationFocus(false);
    engine::Loop::SendApplicationFocus(true);
    EXPECT_EQ(machine->State(), GameModeState::IN_MAIN_MENU);

    machine->SetGameState(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    // The request for the game scene leads on to WAITING_RUN within the same call, and RUN_GAME
    // below leads to GAME_RUNING in the same way. The states that are read are therefore not the
    // ones that were set.
    EXPECT_EQ(machine->State(), GameModeState::WAITING_RUN);  // the race mode walked in
    EXPECT_TRUE(engine::Input::MultiTouchEnabled());
    engine::Loop::SendApplicationFocus(true);
    EXPECT_EQ(machine->State(), GameModeState::WAITING_RUN);
    machine->SetGameState(GameModeState::RUN_GAME);
    EXPECT_EQ(machine->State(), GameModeState::GAME_RUNING);

    engine::Loop::SendApplicationFocus(false);  // moving to the background changes nothing
    EXPECT_EQ(machine->State(), GameModeState::GAME_RUNING);
    engine::Loop::SendApplicationPause(true);
    // Being paused by the system is published as a value of its own and leaves the game state
    // alone. Only the return of focus further down changes the state.
    EXPECT_TRUE(GameManager::IsApplicationPause().Value());
    EXPECT_EQ(machine->State(), GameModeState::GAME_RUNING);
    engine::Loop::SendApplicationPause(false);
    EXPECT_FALSE(GameManager::IsApplicationPause().Value());
    EXPECT_EQ(machine->State(), GameModeState::GAME_RUNING);

    engine::Loop::SendApplicationFocus(true);
    EXPECT_EQ(machine->State(), GameModeState::PAUSE);
    // The pause stops game time through the time scale, so CONTINUE_GAME has to set it back to 1
    // or the race would stand still.
    EXPECT_EQ(engine::Time::timeScale, 0);
    engine::Loop::SendApplicationFocus(true);  // during a pause: nothing more
    EXPECT_EQ(machine->State(), GameModeState::PAUSE);
    machine->SetGameState(GameModeState::CONTINUE_GAME);
    EXPECT_EQ(machine->State(), GameModeState::GAME_RUNING);
    EXPECT_EQ(engine::Time::timeScale, 1);
    Settle();
}

TEST_F(StartupTest, WithdrawnConsentReloadsTheGameAndOneAcceptanceStartsOverOnce) {
    ASSERT_TRUE(ReachConsent());
    ASSERT_TRUE(Flow::AcceptConsent());
    ASSERT_TRUE(ReachMenu());
    Settle();
    // Emptied so that the counts at the end cover the reload alone and not the first start.
    log.Clear();
    GameModes::GameModeManager::Instance()->SetGameState(GameModeState::RELOAD_GAME);
    ASSERT_TRUE(RunUntil([] { return Flow::ConsentWindowOpen(); }, 600));
    std::vector<std::string> scenes;
    for (auto* s : engine::SceneManager::LoadedScenes()) scenes.push_back(s->Name());
    EXPECT_EQ(scenes, std::vector<std::string>{"_root"});
    // The flag goes at the reload itself, which is why the window opens again. The profile is
    // still there, since it is acceptance that wipes the store.
    EXPECT_FALSE(engine::Preferences::HasKey("GDPRAccepted"));
    EXPECT_TRUE(engine::Preferences::HasKey("##qelto_key_service_profile"));  // kept until acceptance

    ASSERT_TRUE(Flow::AcceptConsent());
    ASSERT_TRUE(ReachMenu());
    Settle();
    // One initialisation for the one acceptance: "IsFirstLaunch" written once, as 1 after the wipe.
    EXPECT_EQ(engine::Preferences::GetInt("IsFirstLaunch"), 1);
    EXPECT_EQ(log.Count("-= try set <TO_MAIN_MENU_FROM_LOADER> from <NONE> with context: ()=-"), 1u);
    // A start that ran twice would ask for the loader state while already in it, and that request
    // would be logged in this form.
    EXPECT_EQ(log.Count("-= try set <TO_MAIN_MENU_FROM_LOADER> from <TO_MAIN_MENU_FROM_LOADER> with context: ()=-"), 0u);
    // The wipe took the old profile along, so the player is new again and goes on to the first
    // race.
    EXPECT_EQ(State(), GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION);
    // With no consent window open, there is nothing to accept and the call reports false.
    EXPECT_FALSE(Flow::AcceptConsent());
}

TEST_F(SecondRunTest, ReturnsToTheMenuReloadOnlyWhatTheyShould) {
    Flow::Boot();
    ASSERT_TRUE(ReachMenu());
    Settle();
    auto* machine = GameModes::GameModeManager::Instance();

    // The mission list: the mission changes and the main scene is loaded again, without a first load.
    Stand().loadingScreen.captions.clear();
    Stand().raceWorld.calls.clear();
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT,
                          std::make_shared<GameModes::ToMainMenuFromMissionSelectContext>("l1_m1"));
    // As with the language change, the menu must be left first, or ReachMenu would accept the old
    // state.
    ASSERT_TRUE(RunUntil([] { return !InMenu(); }, 2));
    ASSERT_TRUE(ReachMenu());
    Settle();
    EXPECT_EQ(Flow::PlayerProgress()->ActiveCompanyMissionID(), "l1_m1");
    // The captions of the clock, the data and the login are missing, which shows that only the
    // main scene was loaded again.
    for (auto& c : Stand().loadingScreen.captions) EXPECT_EQ(c, "加载游戏场景");
    // A reference to the stand's own list, not a copy. The clear further down empties that list,
    // and later calls show up in it.
    auto& calls = Stand().raceWorld.calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ChangeBackgroundAudio Constructor"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "InitTrack"), calls.end());
    // The audio manager is set up by a first load and must not be set up again on this way back,
    // although the track is.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "InitAudioManager"), calls.end());
    std::vector<std::string> scenes;
    for (auto* s : engine::SceneManager::LoadedScenes()) scenes.push_back(s->Name());
    EXPECT_EQ(scenes, (std::vector<std::string>{"_root", "uber"}));

    // From a failed run's results window: no scene is loaded, the track respawns.
    machine->SetGameState(GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    machine->SetGameState(GameModeState::RUN_GAME);
    machine->SetGameState(GameModeState::FAIL, std::make_shared<GameModes::FailStateContext>(GameModes::RaceEndReason::PilotDown, false));
    ASSERT_EQ(machine->State(), GameModeState::FAIL);
    // The pointer is kept to compare scene objects. A reloaded scene would have the same name, so
    // the name alone would prove nothing.
    auto* uber = engine::SceneManager::GetSceneByName("uber");
    calls.clear();
    machine->SetGameState(GameModeState::TO_MAIN_MENU_FROM_FAIL);
    // Reached without running a frame, which leaves no room for an asynchronous scene load.
    EXPECT_EQ(machine->State(), GameModeState::IN_MAIN_MENU);
    EXPECT_EQ(calls.front(), "SetTrackMode Menu");
    EXPECT_EQ(engine::SceneManager::GetSceneByName("uber"), uber);
    EXPECT_EQ(Stand().windows.screen, Flow::UiScreens::Constructor);
}

TEST_F(StartupTest, TheFirstSceneRetriesAFailedDownloadAfterThreeSeconds) {
    int starts = 0;
    std::string progressText;
    // The factory must be replaced before Boot, because the first scene asks for its downloader
    // during the start-up. The check inside also fixes the labels and their order.
    Flow::Services().makeDownloader = [&](const std::vector<std::string>& labels) -> std::unique_ptr<Flow::IContentDownloader> {
        EXPECT_EQ(labels, (std::vector<std::string>{"cdn", "cdn_minigame_ignore"}));
        return std::make_unique<FlakyDownloader>(&starts, &progressText);
    };
    Flow::Boot();
    // The emptiness test comes first because front() on an empty list is undefined, and the splash
    // may not exist in the first frames.
    ASSERT_TRUE(RunUntil([] { return !engine::FindObjectsOfType<Splash>().empty() &&
                                     engine::FindObjectsOfType<Splash>().front()->TextLoading == "下载失败，3秒后重试..."; },
                         60));
    EXPECT_EQ(starts, 1);
    // Fourteen frames of 0.2 s are 2.8 s and must not be enough. Two more reach 3.2 s, by which
    // time the second try has to have started.
    EXPECT_FALSE(RunUntil([&] { return starts == 2; }, 14, 0.2));
    ASSERT_TRUE(RunUntil([&] { return starts == 2; }, 2, 0.2));
    ASSERT_TRUE(RunUntil([] { return Flow::ConsentWindowOpen(); }, 60));
    EXPECT_EQ(progressText, "下载中...总大小：1.5 kb 99%");
    EXPECT_TRUE(engine::FindObjectsOfType<Splash>().empty());  // the root scene replaced the first scene
    // Below 1024 the size is shown in whole bytes without a decimal. From 1024 on it is divided
    // and shown with one, so 5 MB plus 512 KB gives 5.5.
    EXPECT_EQ(Flow::FormatDownloadSize(1023), "1023 b");
    EXPECT_EQ(Flow::FormatDownloadSize(1024), "1.0 kb");
    EXPECT_EQ(Flow::FormatDownloadSize(5 * 1024 * 1024 + 512 * 1024), "5.5 mb");
}
