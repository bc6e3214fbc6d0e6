// The window manager: queueing, the pending walk, stacking and closing, the back key, screens, the
// top bar's state and the screen blocker; and the view bases it drives.
#include "core/toolkit/Lerp.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/LoopInstall.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Input.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::UI;
using engine::GameObject;

// Shared fixture: each test gets a fresh UIManager wired by hand to a top panel, a raycaster, a
// busy icon, three closed windows and one race screen. Tests call OpenWindow, which only queues
// unless forced, then Frame, which lets the manager serve the queue, and read the result through
// Stack and Pending. The loop, tweens and input are reached through static calls, so their state
// is shared by the whole process and is reset before and after each test.
class WindowManagerTest : public ::testing::Test {
protected:
    // The order matters: the resets come first, then the tweens are put into the clean loop, then
    // the component types are registered, and only after that are objects made and components
    // added.
    void SetUp() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        EnsureTweensInLoop();
        engine::Input::Reset();
        RegisterComponents();
        root = GameObject::Create("Interface");
        manager = root->AddComponent<UIManager>();
        top = GameObject::Create("TopPanel", root)->AddComponent<TopPanel>();
        manager->_topPanel = top;
        auto* raycasterObject = GameObject::Create("Canvas", root);
        raycasterObject->AddComponent<engine::ui::RectTransform>();
        raycasterObject->AddComponent<engine::ui::Canvas>();
        raycaster = raycasterObject->AddComponent<engine::ui::GraphicRaycaster>();
        manager->_rootRaycaster = raycaster;
        icon = GameObject::Create("Busy", root);
        // Hidden from the start, so the blocker test can tell that blocking is what switches it
        // on.
        icon->SetActive(false);
        manager->_blockScreenIcon = icon;
        pause = Window("Pause");
        repair = Window("Repair");
        settings = Window("Settings");
        manager->_pauseWindow = pause;
        manager->_repairWindow = repair;
        manager->_settingsWindow = settings;
        auto* screenObject = GameObject::Create("RaceScreen", root);
        screen = screenObject->AddComponent<ViewUI>();
        screenObject->SetActive(false);
        manager->_raceScreen = screen;
    }
    void TearDown() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::Input::Reset();
    }
    // Makes a plain window under the root and leaves its object inactive, the state of a closed
    // window; a window seen active later was shown by an open. It is not known to the manager
    // until it is assigned to one of its fields or passed to SetWindow.
    WindowUI* Window(const char* name) {
        auto* o = GameObject::Create(name, root);
        auto* w = o->AddComponent<WindowUI>();
        o->SetActive(false);
        return w;
    }
    // One tick of a sixtieth of a second. Queued windows are expected to appear here and not
    // inside an ordinary OpenWindow call.
    static void Frame() { engine::Loop::Frame(1.0 / 60); }
    // Names of the open windows from bottom to top, so the last entry is the current window; names
    // make a failed comparison readable.
    std::vector<std::string> Stack() const {
        std::vector<std::string> out;
        for (auto* w : manager->OpenWindows()) out.push_back(w->Name());
        return out;
    }
    // Names of the windows still waiting, oldest request first.
    std::vector<std::string> Pending() const {
        std::vector<std::string> out;
        for (auto* w : manager->PendingWindows()) out.push_back(w->Name());
        return out;
    }
    // Feeds one Escape key-down straight into the input state. The event is zeroed first so that
    // its other fields hold no garbage. The press has its effect during the next Frame, and a
    // caller that presses again must call Input::BeginFrame in between.
    void PressBack() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        engine::Input::ProcessEvent(e);
    }

    // Plain pointers to objects made through GameObject::Create; the fixture never deletes them.
    GameObject* root = nullptr;
    UIManager* manager = nullptr;
    TopPanel* top = nullptr;
    engine::ui::GraphicRaycaster* raycaster = nullptr;
    GameObject* icon = nullptr;
    WindowUI *pause = nullptr, *repair = nullptr, *settings = nullptr;
    ViewUI* screen = nullptr;
};

TEST_F(WindowManagerTest, RequestsQueueStackAndClose) {
    using Flow = Zelv::Flow::UiWindows;
    // One row of the scenario: an action, then the whole stack and queue expected after it. The
    // rows are not independent, as each starts from the state the one before left behind.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> stack, pending;
    };
    // The actions capture by reference and run inside this test, so the manager and window
    // pointers they use are still valid when called.
    std::vector<Step> steps = {
        {"two requests with no window current: both wait for the end of the frame",
         [&] { manager->OpenWindow(Flow::Pause), manager->OpenWindow(Flow::Repair); }, {}, {"Pause", "Repair"}},
        {"the first is shown; the second, level 0 and no parent, does not go above it", [&] { Frame(); }, {"Pause"}, {"Repair"}},
        {"still waiting a frame later", [&] { Frame(); }, {"Pause"}, {"Repair"}},
        {"the first closes: the second's level drops to -1", [&] { pause->Close(); }, {}, {"Repair"}},
        {"and it is shown as the first pending window", [&] { Frame(); }, {"Repair"}, {}},
        {"a window asked for above the current one records it as its parent", [&] { manager->OpenWindow(Flow::Settings); Frame(); },
         {"Repair", "Settings"}, {}},
        {"close all: top first, the stack ends empty", [&] { manager->CloseAllWindows(); }, {}, {}},
    };
    for (auto& s : steps) {
        s.act();
        EXPECT_EQ(Stack(), s.stack) << s.what;
        EXPECT_EQ(Pending(), s.pending) << s.what;
    }
    // Read after everything was closed: the window still reports the level and parent it was given
    // on opening. Repair sat at level 0, so Settings above it got 0 + 1 = 1.
    EXPECT_EQ(settings->ToString(), "Level: 1; IsModal: True; Parent: Repair; Name: Settings");
}

TEST_F(WindowManagerTest, UnknownAndOpenWindowsAreRefusedWithTheirLogLines) {
    using Flow = Zelv::Flow::UiWindows;
    // Created before the first request, so the lines logged by the refused calls below are
    // captured.
    engine::LogCapture log;
    // Two kinds of unknown id: Planets has an enum name but no window in this fixture, while 39
    // has no name and is logged as a number.
    EXPECT_EQ(manager->OpenWindow(Flow::Planets), nullptr);
    EXPECT_EQ(manager->OpenWindow(Flow(39)), nullptr);
    EXPECT_TRUE(log.Contains("WindowsService: Menu ID Planets not found"));
    EXPECT_TRUE(log.Contains("WindowsService: Menu ID 39 not found"));
    // pending twice: one entry, the second configuration is not applied
    auto first = std::make_shared<BaseWindowConfig>();
    // The flag checked below. It must still be false after the second request, which brings a
    // configuration of its own.
    first->IsModal = false;
    EXPECT_EQ(manager->OpenWindow(Flow::Pause, first), pause);
    // A request for a window that is still waiting is no error: it returns the same window and
    // leaves the queue at one entry.
    EXPECT_EQ(manager->OpenWindow(Flow::Pause, std::make_shared<BaseWindowConfig>()), pause);
    EXPECT_EQ(manager->ProcessingWindowsCount(), 1);
    EXPECT_FALSE(pause->IsModal());
    Frame();
    // The frame has shown Pause, so the same request now gives null and a log line, unlike the
    // repeat while it was pending.
    EXPECT_EQ(manager->OpenWindow(Flow::Pause), nullptr);
    EXPECT_TRUE(log.Contains("WindowsService: Menu ID Pause already open"));
}

TEST_F(WindowManagerTest, ALazyWindowIsBuiltWhenFirstAskedForInThePlaceItWasGiven) {
    using Flow = Zelv::Flow::UiWindows;
    auto* windows = GameObject::Create("Windows", root);
    GameObject::Create("Before", windows);
    int builds = 0;
    // Registers a builder in place of a window. The returned object is an inactive place holder
    // that keeps the position among the siblings until the builder runs.
    auto* place = manager->AddLazyWindow(Flow::Shop, windows, [&](GameObject* parent) -> WindowUI* {
        ++builds;
        auto* o = GameObject::Create("Shop", parent);  // made last among its siblings
        auto* w = o->AddComponent<WindowUI>();
        o->SetActive(false);
        return w;
    });
    ASSERT_NE(place, nullptr);
    // Made after the place holder, so the children are Before at 0, the place holder at 1 and
    // After at 2. A window merely appended by the builder would end up behind After.
    GameObject::Create("After", windows);
    EXPECT_FALSE(place->ActiveSelf());
    EXPECT_FALSE(manager->IsWindowBuilt(Flow::Shop));
    Frame();
    EXPECT_EQ(builds, 0) << "nothing asks for it: nothing is built";

    // Opening it builds it once, between the same siblings, and shows it as any window.
    WindowUI* shop = manager->OpenWindow(Flow::Shop);
    ASSERT_NE(shop, nullptr);
    EXPECT_EQ(builds, 1);
    // Index 1 is the place holder's old position: the window was moved there after the builder had
    // appended it at the end.
    EXPECT_EQ(shop->GetGameObject()->SiblingIndex(), 1);
    EXPECT_EQ(windows->GetChild(windows->ChildCount() - 1)->Name(), "After");
    Frame();
    EXPECT_EQ(Stack(), std::vector<std::string>{"Shop"});
    // A lookup after the build returns the same window; the build count checked next shows that it
    // does not run the builder again.
    EXPECT_EQ(manager->GetWindowByType(Flow::Shop), shop);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(windows->ChildCount(), 3) << "the place holder is gone";
}

TEST_F(WindowManagerTest, ALazyWindowThatCannotBeBuiltIsReportedOnceAndASetWindowWins) {
    using Flow = Zelv::Flow::UiWindows;
    auto* windows = GameObject::Create("Windows", root);
    engine::LogCapture log;
    // The layout path names no existing prefab, so this builder fails. The failure is expected to
    // give two lines, one from the builder with its tag "Test" and one from the manager about the
    // id.
    manager->AddLazyWindow(Flow::Shop, windows, LayoutWindowBuilder<WindowUI>("Assets/UI/NoSuchWindow.prefab", "Test"));
    EXPECT_EQ(manager->OpenWindow(Flow::Shop), nullptr);
    EXPECT_TRUE(log.Contains("Test: the layout Assets/UI/NoSuchWindow.prefab cannot be built"));
    EXPECT_TRUE(log.Contains("WindowsService: Menu ID Shop not found"));
    // A second request for the same id. It gives null again without another try, which the count
    // of one builder line below confirms.
    EXPECT_EQ(manager->GetWindowByType(Flow::Shop), nullptr);
    EXPECT_EQ(log.Count("Test: the layout Assets/UI/NoSuchWindow.prefab cannot be built"), 1u) << "one attempt only";

    // A window set for the id before its first use is the one used; the builder is never run.
    bool built = false;
    // This builder would return null, so if it ran, the lookup would fail as well as the flag
    // being set.
    manager->AddLazyWindow(Flow::Missions, windows, [&](GameObject*) -> WindowUI* {
        built = true;
        return nullptr;
    });
    // Any window will do here; Pause is simply borrowed for a second id.
    manager->SetWindow(Flow::Missions, pause);
    EXPECT_EQ(manager->GetWindowByType(Flow::Missions), pause);
    EXPECT_FALSE(built);
}

TEST_F(WindowManagerTest, APendingWindowWaitsForItsParentToBeCurrent) {
    using Flow = Zelv::Flow::UiWindows;
    manager->OpenWindow(Flow::Pause);
    Frame();
    // Both requests are made while Pause is current at level 0, so both record it as their parent
    // and get level 1. Settings was queued first and is therefore served first; once it is on top,
    // Repair's parent is no longer the current window.
    manager->OpenWindow(Flow::Settings);  // parent Pause, level 1
    manager->OpenWindow(Flow::Repair, nullptr, false, true);  // parent Pause, level 1; forced: the list is served now
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Pause", "Settings"}));
    EXPECT_EQ(Pending(), std::vector<std::string>{"Repair"}) << "its parent Pause is not current";
    Frame();
    EXPECT_EQ(Pending(), std::vector<std::string>{"Repair"});
    settings->Close();  // Pause is current again, and Repair's level drops to 0: not above Pause
    Frame();
    EXPECT_EQ(Stack(), std::vector<std::string>{"Pause"});
    EXPECT_EQ(Pending(), std::vector<std::string>{"Repair"});
    pause->Close();  // no window current: the first pending window is shown
    Frame();
    EXPECT_EQ(Stack(), std::vector<std::string>{"Repair"});
}

TEST_F(WindowManagerTest, BackKeyGoesToTheCurrentWindowOrTheScreen) {
    using Flow = Zelv::Flow::UiWindows;
    int pressed = 0;
    // Counts presses, not closes: it is expected to rise by one in every case, even when a locked
    // window ignores the key.
    manager->OnBackButtonPress.Add([&] { ++pressed; });
    manager->SetScreen(Zelv::Flow::UiScreens::Race);
    int screenCloses = 0;
    // The screen has no window above it only in the last case, so this count shows whether the key
    // fell through to it.
    screen->OnCloseStarted.Add([&] { ++screenCloses; });
    manager->OpenWindow(Flow::Pause);
    Frame();
    // Cases run in order on the same manager: the second closes Pause, which is what leaves the
    // third with no window. The close count is a running total, not a count for the case.
    struct Case {
        const char* what;
        bool lock;
        std::vector<std::string> stack;
        int screenCloses;
    } cases[] = {
        {"a locked window ignores it", true, {"Pause"}, 0},
        {"the current window closes", false, {}, 0},
        {"with no window the screen gets it", false, {}, 1},
    };
    int n = 0;
    for (auto& k : cases) {
        pause->IsBackButtonLock = k.lock;
        PressBack();
        Frame();
        // Starts a new input frame once the press has been handled, so each case sees exactly one
        // key press of its own.
        engine::Input::BeginFrame();
        EXPECT_EQ(Stack(), k.stack) << k.what;
        EXPECT_EQ(screenCloses, k.screenCloses) << k.what;
        EXPECT_EQ(pressed, ++n) << k.what;
    }
}

TEST_F(WindowManagerTest, TopBarFollowsTheCurrentWindowThenTheScreenThenTheDefault) {
    using Flow = Zelv::Flow::UiWindows;
    struct StatedView : public WindowUI {};
    manager->SetScreen(Zelv::Flow::UiScreens::Race);
    manager->OpenWindow(Flow::Pause);
    Frame();
    // Taken after Pause is shown, so the difference measured below comes from the close alone.
    int before = top->SetStateCount();
    pause->Close();
    EXPECT_EQ(top->SetStateCount(), before + 1);
    // The views in this test are a plain window and a plain screen, so the bar is expected to fall
    // back to its default: background on and these three currencies, in this order.
    EXPECT_TRUE(top->CurrentState().ShowBackground);
    EXPECT_EQ(top->CurrentState().Currencies(), (std::vector<std::string>{"KEYCARDS", "COINS", "CRYSTALS"}));
    // the same screen again does nothing; None closes it and keeps the bar
    before = top->SetStateCount();
    manager->SetScreen(Zelv::Flow::UiScreens::Race);
    EXPECT_EQ(top->SetStateCount(), before);
    manager->SetScreen(Zelv::Flow::UiScreens::None);
    EXPECT_FALSE(manager->IsScreenOpen(Zelv::Flow::UiScreens::Race));
    EXPECT_EQ(top->SetStateCount(), before);
}

TEST_F(WindowManagerTest, AWindowClosingBelowTheTopLeavesTheTopCurrent) {
    using Flow = Zelv::Flow::UiWindows;
    manager->OpenWindow(Flow::Pause);
    Frame();
    // Asked for while Pause is current, so Repair gets Pause as its parent and level 1; the close
    // of Pause below must bring it down to 0.
    manager->OpenWindow(Flow::Repair);
    Frame();
    engine::LogCapture log;
    pause->Close();  // its own timer or button, while Repair is on top
    EXPECT_EQ(Stack(), std::vector<std::string>{"Repair"});
    EXPECT_EQ(manager->CurrentWindow(), repair);
    EXPECT_TRUE(log.ContainsSubstring("closed below the top window"));
    EXPECT_EQ(repair->Level, 0) << "the window above moved down into the place left";
    // a window asked for now is shown above the top on the next frame
    manager->OpenWindow(Flow::Settings);
    Frame();
    EXPECT_EQ(Stack(), (std::vector<std::string>{"Repair", "Settings"}));
    EXPECT_EQ(manager->CurrentWindow(), settings);
    settings->Close();
    repair->Close();
    // Closing from the top down empties the stack, which also shows that the early close of Pause
    // left no stale entry behind.
    EXPECT_EQ(manager->CurrentWindow(), nullptr);
}

TEST_F(WindowManagerTest, HidingTheViewBelowAndRestoringIt) {
    using Flow = Zelv::Flow::UiWindows;
    manager->SetScreen(Zelv::Flow::UiScreens::Race);
    // Set before the request, since the screen below is minimised when this window is shown.
    pause->HideViewBelow = true;
    manager->OpenWindow(Flow::Pause);
    Frame();
    EXPECT_TRUE(screen->IsMinimize);
    EXPECT_TRUE(screen->GetGameObject()->ActiveSelf()) << "a plain view stays on screen when minimised";
    EXPECT_FALSE(screen->IsActive());
    pause->Close();
    EXPECT_FALSE(screen->IsMinimize);
    EXPECT_TRUE(screen->IsActive());
}

// Each BlockScreen call hands out its own handle, and the screen stays blocked while any is held.
// The count here goes 2, then 1 after the first dispose, still 1 after its repeat, then 0. The
// older handle goes first, so release need not follow the reverse order.
TEST_F(WindowManagerTest, NestedBlockersUnblockWithTheLastAndCountOnce) {
    auto first = manager->BlockScreen();
    auto second = manager->BlockScreen();
    EXPECT_FALSE(raycaster->Enabled());
    EXPECT_TRUE(icon->ActiveSelf());
    first.Dispose();
    first.Dispose();  // twice: counted once
    EXPECT_FALSE(raycaster->Enabled());
    EXPECT_TRUE(icon->ActiveSelf());
    second.Dispose();
    EXPECT_TRUE(raycaster->Enabled());
    EXPECT_FALSE(icon->ActiveSelf());
    // The count is static, shared by all managers; a block left over would carry into later tests.
    EXPECT_EQ(UIManager::BlockCount(), 0);
}

// Nothing blocks the screen here, so the icon is inactive throughout; its angle is expected to
// advance all the same.
TEST_F(WindowManagerTest, BusyIconTurnsClockwiseOnGameTime) {
    Frame();
    float a = icon->GetTransform()->LocalEulerAngles().z;
    for (int i = 0; i < 15; ++i) Frame();
    float b = icon->GetTransform()->LocalEulerAngles().z;
    // Fifteen frames of 1/60 s make 0.25 s, and 240 × 0.25 = 60 degrees, negative because a
    // clockwise turn lowers z. DeltaAngle takes the shortest way round, so a wrap such as 20 to
    // 320 still reads as -60.
    EXPECT_NEAR(engine::math::DeltaAngle(a, b), -60, 1);  // 240 degrees a second, a quarter second
    engine::Time::timeScale = 0;
    Frame();
    EXPECT_NEAR(icon->GetTransform()->LocalEulerAngles().z, b, 1e-3);
    // The time scale is global, so it is put back for the tests that follow.
    engine::Time::timeScale = 1;
}

// ---- view bases with the default animation

class ViewAnimationTest : public WindowManagerTest {
protected:
    // The base set-up runs first because the animated object hangs under its root. This window is
    // driven directly through the view calls, not through the manager's queue, and the two
    // counters record when its open and close report their end.
    void SetUp() override {
        WindowManagerTest::SetUp();
        auto* o = GameObject::Create("Animated", root);
        o->AddComponent<engine::ui::RectTransform>();
        group = o->AddComponent<engine::ui::CanvasGroup>();
        anim = o->AddComponent<UiDefaultWindowAnimation>();
        view = o->AddComponent<WindowUI>();
        o->SetActive(false);
        view->OnCloseFinished.Add([this] { ++closeFinished; });
        anim->OnFinishOpen.Add([this] { ++openFinished; });
    }
    // Turns seconds into whole frames, rounding to the nearest so that a product just under a
    // whole number loses no frame: 0.35 s is 21 frames, 0.1 s is 6.
    static void Run(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) Frame();
    }
    engine::ui::CanvasGroup* group = nullptr;
    UiDefaultWindowAnimation* anim = nullptr;
    WindowUI* view = nullptr;
    int closeFinished = 0, openFinished = 0;
};

TEST_F(ViewAnimationTest, OpensAndClosesOverTheirTimesOnUnscaledTime) {
    engine::Time::timeScale = 0;  // a paused game: the window still animates
    view->Open(false);
    // Checked before any frame has run: Open itself sets the starting pose, transparent and a
    // fifth too large, so the window never flashes at full size.
    EXPECT_FLOAT_EQ(group->alpha, 0);
    EXPECT_FLOAT_EQ(view->GetTransform()->LocalScale().x, 1.2f);
    Run(0.35);
    EXPECT_EQ(openFinished, 1);
    EXPECT_NEAR(group->alpha, 1, 1e-3);
    EXPECT_NEAR(view->GetTransform()->LocalScale().x, 1, 1e-3);
    view->Close();
    Run(0.1);
    EXPECT_TRUE(view->GetGameObject()->ActiveSelf()) << "still fading out";
    EXPECT_EQ(closeFinished, 0);
    // Together with the 0.1 s above this makes 15 frames, by which the fade must be over. Only
    // then is the object switched off and the close reported.
    Run(0.15);
    EXPECT_FALSE(view->GetGameObject()->ActiveSelf());
    EXPECT_EQ(closeFinished, 1);
    engine::Time::timeScale = 1;
}

TEST_F(ViewAnimationTest, CloseDuringTheOpenReportsTheOpenAtOnce) {
    view->Open(false);
    Run(0.1);
    view->Close();
    // No frame has run since Close, so the interrupted open is reported from inside that call;
    // code waiting for the open to end is not left hanging.
    EXPECT_EQ(openFinished, 1);
    Run(0.3);
    EXPECT_FALSE(view->GetGameObject()->ActiveSelf());
    // reopened: the reused sequences run again
    view->Open(false);
    Run(0.35);
    EXPECT_EQ(openFinished, 2);
}

// No frame is run in this test, so every result must be in place when the call returns.
TEST_F(ViewAnimationTest, WithoutTheFadeTheCloseEndsAtOnceAndForcedOpensSkipTheAnimation) {
    anim->_useFadeAnimation = false;
    view->Open(true);
    EXPECT_EQ(openFinished, 1);
    EXPECT_FLOAT_EQ(group->alpha, 1);
    view->Close();
    EXPECT_FALSE(view->GetGameObject()->ActiveSelf());
    EXPECT_EQ(closeFinished, 1);
    // minimise and maximise without animation never leave the screen
    view->Open(true);
    // The flags have opposite senses: true passed to Open skips the animation, while here false
    // does.
    view->Minimize(false);
    EXPECT_TRUE(view->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(view->IsActive());
    view->Maximize(false);
    EXPECT_TRUE(view->IsActive());
}

}  // namespace
