// The game's buttons (sound, tints, grey and locked looks, press animation, price label) and the
// consent windows as the start-up flow meets them.
#include "core/toolkit/TextPresets.h"
#include "engine/content/TextResources.h"
#include "core/flow/FlowServices.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/services/Preferences.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/window/Input.h"
#include "progression/consent/ConsentWindows.h"
#include "ui/Buttons.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Zelv::UI;
using engine::GameObject;
using engine::ui::ColorF;
using engine::ui::SelectionState;

// Exercises the buttons by sending pointer events through the shared EventSystem, and the consent
// windows by opening them in the installed interface, then checks counters, tints, scales, texts
// and recorded sounds. ButtonTest builds a button by hand on a bare canvas, while ConsentTest
// installs the whole interface and keeps its root and UIManager. Both fixtures lean on
// process-wide state such as the loop, the tweens and the flow services, so set-up and teardown
// reset it around each test. Animations advance only when Run steps the loop, so many expectations
// depend on how much time has been run before them.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::StartUi();
        engine::ui::EventSystem::Instance().Reset();
        // The list of played sounds is static and outlives a test, so it is emptied here for the
        // sound counts to start from zero.
        InterfaceSounds::Played().clear();
        canvas = uitest::MakeCanvas();
    }
    void TearDown() override {
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::ui::EventSystem::Instance().Reset();
        engine::ui::Screen::Reset();
    }
    // Builds a 200x80 button whose background child stretches over it and is the graphic being
    // tinted. The state colours differ in their red channel (1 normal, 0 selected, 0.5 pressed,
    // 0.2 disabled), so a test can tell the states apart by reading red alone.
    template <typename B>
    B* Make(const char* name) {
        auto* o = GameObject::Create(name, canvas);
        auto* r = o->AddComponent<engine::ui::RectTransform>();
        r->sizeDelta = {200, 80};
        auto* bgObject = GameObject::Create("Background", o);
        bgObject->AddComponent<engine::ui::RectTransform>()->Stretch();
        auto* bg = bgObject->AddComponent<engine::ui::Image>();
        auto* b = o->AddComponent<B>();
        b->targetGraphic = bg;
        b->colors.normalColor = {1, 1, 1, 1};
        b->colors.selectedColor = {0, 0, 1, 1};
        b->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
        b->colors.disabledColor = {0.2f, 0.2f, 0.2f, 1};
        // With no fade time a tint is complete as soon as the state changes, so tests can read it
        // without running frames.
        b->colors.fadeDuration = 0;
        // The field exists only in types derived from CustomButtonWithGrayscale. The compile-time
        // branch drops the assignment for other button types, which would not compile with it.
        if constexpr (std::is_base_of_v<CustomButtonWithGrayscale, B>) b->_uiImageButtonBackground = bg;
        return b;
    }
    // Presses and releases the same pointer at one spot, which makes a click. The spot is the
    // middle of a 1280x720 screen, where the button from Make lies.
    static void Tap() {
        auto& es = engine::ui::EventSystem::Instance();
        es.PointerDown(1, {640, 360});
        es.PointerUp(1, {640, 360});
    }
    // Steps whole frames of 1/60 second. Adding 0.5 before the cut to int rounds to the nearest
    // frame, so a product just under a whole number loses none: 0.3 seconds gives 18.5, hence 18
    // frames.
    static void Run(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) engine::Loop::Frame(1.0 / 60);
    }
    GameObject* canvas = nullptr;
};

TEST_F(ButtonTest, ClicksPlayTheirSoundOnlyWhenInteractable) {
    auto* b = Make<CustomButtonWithGrayscale>("Buy");
    int clicks = 0, downs = 0;
    b->onClick.Add([&] { ++clicks; });
    b->OnPointerDownEvt.Add([&](engine::ui::PointerEventData&) { ++downs; });
    struct Case {
        const char* what;
        bool interactable, greyLook;
        // Running totals over all the rows, not counts per row: the last row repeats 2 and 2
        // because its tap must add nothing.
        int clicks, sounds;
    } cases[] = {
        {"a plain click", true, false, 1, 1},
        {"the grey look changes only the look", true, true, 2, 2},
        {"not interactable: nothing, not even a sound", false, false, 2, 2},
    };
    for (auto& k : cases) {
        b->SetInteractable(k.interactable);
        // Sets the grey look apart from the interactable flag above, so the second row can be grey
        // and still take its click.
        b->SetInteractableState(!k.greyLook);
        Tap();
        EXPECT_EQ(clicks, k.clicks) << k.what;
        EXPECT_EQ(int(InterfaceSounds::Played().size()), k.sounds) << k.what;
    }
    EXPECT_EQ(InterfaceSounds::Played().front(), int(InterfaceClip::BaseClick));
    EXPECT_EQ(downs, 3);  // every pointer-down, interactable or not
    b->SetInteractableState(false);
    EXPECT_EQ(b->_uiImageButtonBackground->material, engine::ui::UiMaterial::Grey);
    b->SetInteractableState(true);
    EXPECT_EQ(b->_uiImageButtonBackground->material, engine::ui::UiMaterial::Default);
}

// The rows are steps of one sequence on one button, so each starts from the state the previous one
// left. Reordering them changes what they test: the release row, for example, needs both the lock
// and the press before it.
TEST_F(ButtonTest, StatesTintTheirGraphicsAndALockShowsDisabledExceptWhilePressed) {
    auto* b = Make<CustomButtonWithMainSpriteSwap>("Cell");
    auto* bg = static_cast<engine::ui::Image*>(b->targetGraphic.Get());
    b->_defaultSprite = "UI/button_green", b->_replacementSprite = "UI/button_grey";
    // Red alone identifies the state here: 1 is normal, 0.5 pressed and 0.2 disabled.
    auto tint = [&] { return bg->CrossFadeTint().r; };
    struct Case {
        const char* what;
        std::function<void()> act;
        float tint;
        const char* sprite;
    } cases[] = {
        {"normal", [] {}, 1, ""},
        {"locked: the replacement sprite and the disabled colour", [&] { b->SetLocked(true); }, 0.2f, "UI/button_grey"},
        {"locked and pressed: the pressed colour", [&] { engine::ui::EventSystem::Instance().PointerDown(1, {640, 360}); }, 0.5f, "UI/button_grey"},
        {"released: disabled again", [&] { engine::ui::EventSystem::Instance().PointerUp(1, {640, 360}); }, 0.2f, "UI/button_grey"},
        {"the lock survives a deactivation", [&] { b->GetGameObject()->SetActive(false), b->GetGameObject()->SetActive(true); }, 0.2f, "UI/button_grey"},
        {"unlocked", [&] { b->SetLocked(false); }, 1, "UI/button_green"},
    };
    for (auto& k : cases) {
        k.act();
        EXPECT_FLOAT_EQ(tint(), k.tint) << k.what;
        // Reads the first character, so only rows that name a sprite compare it.
        if (*k.sprite) { EXPECT_EQ(bg->sprite, k.sprite) << k.what; }
    }
}

// Follows the background's scale through a press (down to 0.8), a release (past 1.2, then back to
// 1) and a second press that interrupts the release. The same button then gets a price label to
// show the state without enough coins.
TEST_F(ButtonTest, PressShrinksTheBackgroundAndANewPressSnapsTheReleaseToItsEnd) {
    auto* b = Make<ApplyAnimatedButtonWithGrayscale>("Apply");
    auto* bg = b->_uiImageButtonBackground.Get();
    auto scale = [&] { return bg->GetTransform()->LocalScale().x; };
    auto& es = engine::ui::EventSystem::Instance();
    es.PointerDown(1, {640, 360});
    Run(0.3);
    EXPECT_NEAR(scale(), 0.8f, 1e-3);
    es.PointerUp(1, {640, 360});
    Run(0.15);
    EXPECT_NEAR(scale(), 1.2f, 0.02);  // the overshoot
    es.PointerDown(1, {640, 360});      // pressed again mid-release: from the base size
    // No frame has run since the second press, so the jump from about 1.2 back to 1 must happen
    // inside the pointer-down itself. A tween that merely started there would still read 1.2.
    EXPECT_NEAR(scale(), 1.f, 1e-3);
    es.PointerUp(1, {640, 360});
    Run(0.4);
    EXPECT_NEAR(scale(), 1.f, 1e-3);
    // not enough coins: no press animation, a red price
    auto* priceObject = GameObject::Create("Price", b->GetGameObject());
    priceObject->AddComponent<engine::ui::RectTransform>();
    // The label is attached only now, so the presses above ran on a button without a price text.
    b->_uiTextNeededCoins = priceObject->AddComponent<engine::ui::Text>();
    b->SetIsEnoughCoinsState(false);
    es.PointerDown(1, {640, 360});
    Run(0.3);
    // The same 0.3 seconds took the first press down to 0.8, so a scale still at 1 shows that no
    // press animation started.
    EXPECT_NEAR(scale(), 1.f, 1e-3);
    EXPECT_EQ(b->_uiTextNeededCoins->color, (ColorF{1, 0, 0, 1}));
    es.PointerUp(1, {640, 360});
    b->SetIsEnoughCoinsState(true);
    EXPECT_EQ(b->_uiTextNeededCoins->color, (ColorF{1, 1, 1, 1}));
}

TEST_F(ButtonTest, ASelectedButtonShowsTheNormalColour) {
    // Gives the test a direct call to DoStateTransition, so the selected state can be shown
    // without going through a real selection.
    struct Probe : CustomButton {
        void Show(SelectionState s) { DoStateTransition(s, true); }
    };
    auto* b = Make<Probe>("Probe");
    b->Show(SelectionState::Selected);
    EXPECT_FLOAT_EQ(b->targetGraphic->CrossFadeTint().b, 1);
    // This is the check that decides: blue is 1 in both the normal and the selected colour, while
    // red is 1 only in the normal one.
    EXPECT_FLOAT_EQ(b->targetGraphic->CrossFadeTint().r, 1);
}

// ---- consent windows in the shipped interface

class ConsentTest : public ::testing::Test {
protected:
    // Preferences are opened in memory, so the keys a test writes stay out of any stored settings.
    // The loop and tweens are reset before the tweens are attached to the loop, and the consent
    // windows are registered before the interface that contains them is installed.
    void SetUp() override {
        engine::Preferences::OpenInMemory();
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        EnsureTweensInLoop();
        engine::Input::Reset();
        Zelv::Flow::ResetServices();
        RegisterConsentWindows();
        root = InstallInterface();
        // A failed ASSERT returns from SetUp, so the next line never follows a null root, and the
        // test body is skipped.
        ASSERT_NE(root, nullptr);
        manager = root->GetComponentInChildren<UIManager>(true);
    }
    void TearDown() override {
        // The flag is static and would otherwise carry over into the next test.
        GDPRWindow::autoAccept = false;
        UninstallInterface();
        engine::Loop::Reset();
        engine::tween::Tweens::Reset();
        engine::Input::Reset();
        Zelv::Flow::ResetServices();
        engine::Preferences::Close(false);
    }
    static void Run(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) engine::Loop::Frame(1.0 / 60);
    }
    GameObject* root = nullptr;
    UIManager* manager = nullptr;
};

TEST_F(ConsentTest, TheConsentWindowWaitsForAcceptAndIgnoresTheBackKey) {
    // Opened through the flow's services rather than through the manager, so the link between the
    // flow and the interface is tested as well.
    auto* window = Zelv::Flow::Services().windows->OpenWindow(Zelv::Flow::UiWindows::GDPR);
    auto* consent = dynamic_cast<Zelv::Flow::IConsentWindow*>(window);
    ASSERT_NE(consent, nullptr) << "the flow reaches the real window";
    int accepted = 0;
    consent->OnGDPRAccepted.Add([&] { ++accepted; });
    Run(0.5);
    EXPECT_TRUE(Zelv::Flow::Services().consent.isOpen());
    // Value-initialised, so the fields that are not set below are zero rather than garbage.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    engine::Input::ProcessEvent(e);
    Run(0.5);
    EXPECT_TRUE(Zelv::Flow::Services().consent.isOpen()) << "back does nothing";
    // a click on the accept button (the flow's Enter goes the same way)
    auto* gdpr = dynamic_cast<GDPRWindow*>(consent);
    auto* button = gdpr->_acceptButton.Get();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(gdpr->_privacyPolicyButton->GetGameObject()->ActiveSelf());
    // The click goes to the button's real position through the event system, unlike Press, so it
    // also shows that nothing on top swallows it.
    auto center = button->GetComponent<engine::ui::RectTransform>()->Position();
    auto& es = engine::ui::EventSystem::Instance();
    es.PointerDown(1, center);
    es.PointerUp(1, center);
    EXPECT_EQ(accepted, 1);
    // Checked before another frame runs: the window stops taking an accept at the click itself,
    // not when its closing has finished.
    EXPECT_FALSE(Zelv::Flow::Services().consent.accept()) << "closed: a second accept finds no window";
    EXPECT_EQ(accepted, 1);
    Run(0.5);
    EXPECT_EQ(manager->OpenWindowsCount(), 0);
}

// The handler is added after OpenWindow returns, yet still hears the acceptance. Accepting inside
// the opening call would leave the count at 0. The 0.1 seconds run below are 6 frames.
TEST_F(ConsentTest, AutoAcceptTakesTheConsentAFrameAfterItOpens) {
    Zelv::Flow::Services().consent.setAutoAccept(true);
    auto* consent = dynamic_cast<Zelv::Flow::IConsentWindow*>(Zelv::Flow::Services().windows->OpenWindow(Zelv::Flow::UiWindows::GDPR));
    ASSERT_NE(consent, nullptr);
    int accepted = 0;
    consent->OnGDPRAccepted.Add([&] { ++accepted; });
    Run(0.1);
    EXPECT_EQ(accepted, 1);
}

TEST_F(ConsentTest, WithdrawalAnsweredYesOnlyCloses) {
    auto* w = manager->OpenWindow(Zelv::Flow::UiWindows::WithdrawConsent);
    ASSERT_NE(w, nullptr);
    Run(0.5);
    auto* withdraw = dynamic_cast<WithdrawConsentWindow*>(w);
    ASSERT_NE(withdraw, nullptr);
    EXPECT_FALSE(withdraw->_consentText->text.empty());
    // Stored after the opening, so the check at the end shows that answering YES leaves an
    // existing consent in place.
    engine::Preferences::SetInt("GDPRAccepted", 1);
    withdraw->_yesButton->Press();
    Run(0.5);
    EXPECT_EQ(manager->OpenWindowsCount(), 0);
    EXPECT_TRUE(engine::Preferences::HasKey("GDPRAccepted"));
}

// The question names the two buttons it offers (by their labels, in quotes) at both steps; the first
// NO only asks again, YES at the second step keeps everything, and a new opening asks from the start.
TEST_F(ConsentTest, WithdrawalAsksTwiceAndTheQuestionNamesItsButtons) {
    // The same table is passed for both arguments, so the Chinese labels compared below do not
    // depend on which one a text is taken from.
    Zelv::Presets::TextPresets::ApplyLocalization(engine::content::LoadTextResource("Config/ChineseSimplified"),
                                                  engine::content::LoadTextResource("Config/ChineseSimplified"));
    auto* withdraw = dynamic_cast<WithdrawConsentWindow*>(manager->OpenWindow(Zelv::Flow::UiWindows::WithdrawConsent));
    ASSERT_NE(withdraw, nullptr);
    Run(0.5);
    // Reads the body and both labels afresh on each call, so one check serves both steps. A NO
    // label of 否, for instance, must appear in the question as “否”, curly quotes included.
    auto namesButtons = [&](const char* step) {
        const std::string body = withdraw->_consentText->text;
        for (const std::string& label : {withdraw->_yesText->text, withdraw->_noText->text})
            EXPECT_NE(body.find("\u201c" + label + "\u201d"), std::string::npos) << step << ": " << body << " lacks " << label;
    };
    namesButtons("first question");
    withdraw->_noButton->Press();
    Run(0.5);
    EXPECT_TRUE(withdraw->IsActive()) << "the first NO only asks again";
    EXPECT_TRUE(withdraw->IsConfirming());
    EXPECT_EQ(withdraw->_noText->text, "撤回并删除");
    namesButtons("second question");
    withdraw->_yesButton->Press();
    Run(0.5);
    EXPECT_EQ(manager->OpenWindowsCount(), 0);
    // The result is ignored and the earlier pointer is read again below, which relies on the
    // manager showing the same window object at each opening.
    manager->OpenWindow(Zelv::Flow::UiWindows::WithdrawConsent);
    Run(0.5);
    EXPECT_FALSE(withdraw->IsConfirming()) << "a new opening asks from the start";
    EXPECT_EQ(withdraw->_noText->text, "否");
    // The texts are global and the fixture's teardown does not clear them, so the test does it
    // itself.
    Zelv::Presets::TextPresets::Clear();
}

}  // namespace

#include "ui/InterfaceCheck.h"
#include "ui/widgets/Layouts.h"

namespace {

TEST_F(ConsentTest, TheShippedInterfacePassesItsChecks) {
    // the bare interface has no currency row until the top bar is put in
    EXPECT_EQ(CheckInterface(root), std::vector<std::string>{"UIManager._topPanel: no currency top bar"});
    Zelv::UI::RegisterWidgetComponents();
    ASSERT_NE(Zelv::UI::InstallTopBar(manager), nullptr);
    EXPECT_EQ(CheckInterface(root), std::vector<std::string>{});
    {
        // blocked: taps off and the busy icon on screen
        auto blocker = manager->BlockScreen();
        EXPECT_TRUE(manager->_blockScreenIcon->ActiveInHierarchy());
        EXPECT_FALSE(manager->_rootRaycaster->Enabled());
        // Disposing of the handle ends the block at once: the icon is checked without a frame in
        // between.
        blocker.Dispose();
        EXPECT_FALSE(manager->_blockScreenIcon->ActiveInHierarchy());
    }
    manager->_blockScreenIcon->Parent()->SetActive(false);
    EXPECT_EQ(CheckInterface(root).size(), 1u) << "an inactive holder hides the busy icon";
    // Switched back on, so that this problem is not added to the three expected below.
    manager->_blockScreenIcon->Parent()->SetActive(true);
    // and the checks find what they look for
    auto* w = manager->GetWindowByType(Zelv::Flow::UiWindows::GDPR);
    // A second GDPR window beside the first, with the same name, one unknown sprite and no opening
    // animation, is put in the reward window's slot. Together these changes must give exactly
    // three problems, in the order checked below.
    auto* copy = engine::Instantiate(w->GetGameObject(), w->GetGameObject()->Parent());
    copy->SetName(w->Name());
    copy->GetComponentInChildren<engine::ui::Image>(true)->sprite = "UI/no_such_sprite";
    manager->_rewardWindowNew = copy->GetComponent<WindowUI>();
    // Removed immediately, because the check follows with no frame in between.
    engine::DestroyImmediate(copy->GetComponent<UiDefaultWindowAnimation>());
    auto problems = CheckInterface(root);
    // An ASSERT rather than an EXPECT, since the lines below index three entries.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("no sprite \"UI/no_such_sprite\""), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("used by 2 windows"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("opened with force"), std::string::npos) << problems[2];
}

}  // namespace
