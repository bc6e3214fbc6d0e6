#pragma once
// The shipped interface with the tutorial from its layout, on a temporary profile, over a small
// stand-in garage (a parts button, the wheel's card, a button the shadow must cover) and race (three
// pedals, the input model's presses), with a part window holding an upgrade button and a doubling
// window, driven by pointer events and the back key.
#include "core/flow/FlowServices.h"
#include "core/toolkit/TextPresets.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Input.h"
#include "progression/consent/ConsentWindows.h"
#include "progression/tutorial/TutorialElements.h"
#include "progression/tutorial/TutorialManager.h"
#include "progression/tutorial/TutorialPointersController.h"
#include "tests/rover/construction/GarageWorld.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tutorial_test {

namespace eui = engine::ui;
using engine::GameObject;
using engine::Vector2;
using Zelv::Flow::TutorialStep;
using Zelv::Tutorial::TutorialClickableElement;
using Zelv::Tutorial::TutorialManager;
using S = TutorialStep;

// A garage part card as the tutorial hears it.
class FakeCard : public engine::Component, public Zelv::Tutorial::TutorialPartMoverInput {};
// A race pedal as the tutorial hears it.
class FakePedal : public engine::Component, public Zelv::Tutorial::TutorialControlButtonInput {
public:
    // Calls the delegate directly, with default event data. No pointer event is sent, so this
    // shows what the tutorial hears, not whether the shadow lets a tap through.
    void Press() {
        eui::PointerEventData e;
        OnDownDelegate.Invoke(e);
    }
};

// A button of that size at an interface point (y up), counting its clicks.
inline eui::Button* MakeButton(GameObject* parent, const std::string& name, Vector2 at, int& clicks) {
    auto* o = GameObject::Create(name, parent);
    auto* rt = o->AddComponent<eui::RectTransform>();
    // Both anchors lie on the parent's lower left corner, so the position counts from there and
    // the size delta is the button's whole size.
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetSizeDelta({120, 80});
    rt->SetAnchoredPosition(at);
    auto* image = o->AddComponent<eui::Image>();
    // Needed for taps to hit the button, and equally for the covered button's zero clicks to mean
    // something.
    image->raycastTarget = true;
    auto* b = o->AddComponent<eui::Button>();
    b->targetGraphic = image;
    // Holds the counter by reference, so the counter has to outlive the button; the fixture's own
    // members do.
    b->onClick.Add([&clicks] { ++clicks; });
    return b;
}

class TutorialTest : public garage_test::GarageTest, public Zelv::Tutorial::ITutorialGarage, public Zelv::Tutorial::ITutorialRace {
protected:
    GameObject* root = nullptr;
    Zelv::UI::UIManager* manager = nullptr;
    TutorialManager* tutorial = nullptr;
    eui::Button* partsButton = nullptr;
    eui::Button* coveredButton = nullptr;
    GameObject* card = nullptr;
    std::vector<FakePedal*> pedals;
    Zelv::UI::WindowUI* partWindow = nullptr;
    Zelv::UI::WindowUI* doublingWindow = nullptr;
    eui::Button* upgradeButton = nullptr;
    CoreToolkit::HandlerList<> raceInput;
    int partsClicks = 0, coveredClicks = 0, upgradeClicks = 0;
    // The garage calls that return nothing useful leave a line here, in the order they came, and
    // tests compare these strings exactly.
    std::vector<std::string> garageCalls;

    void SetUp() override {
        garage_test::GarageTest::SetUp();
        eui::Screen::SetSizeOverride(Vector2{1280, 720});
        auto texts = engine::content::LoadTextResource("Config/ChineseSimplified");
        // A failed ASSERT leaves SetUp at once; gtest then skips the test's body but still runs
        // TearDown.
        ASSERT_TRUE(texts);
        Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
        engine::Input::Reset();
        Zelv::Flow::ResetServices();
        Zelv::UI::EnsureTweensInLoop();
        Zelv::UI::RegisterComponents();
        Zelv::UI::RegisterWidgetComponents();
        Zelv::UI::RegisterConsentWindows();
        eui::UiSystem::Install();
        eui::EventSystem::Instance().Reset();
        root = Zelv::UI::InstallInterface();
        ASSERT_NE(root, nullptr);
        manager = root->GetComponentInChildren<Zelv::UI::UIManager>(true);
        auto* canvas = manager->OverlayCanvas()->GetGameObject();
        partsButton = MakeButton(canvas, "Parts", {100, 500}, partsClicks);
        coveredButton = MakeButton(canvas, "Covered", {400, 500}, coveredClicks);
        card = GameObject::Create("WheelCard", canvas);
        auto* cardRect = card->AddComponent<eui::RectTransform>();
        cardRect->SetAnchors({0, 0}, {0, 0});
        cardRect->SetSizeDelta({160, 120});
        cardRect->SetAnchoredPosition({200, 300});
        card->AddComponent<FakeCard>();
        for (const char* name : {"Brake", "Gas", "Boost"}) {
            auto* o = GameObject::Create(name, canvas);
            // The pedals get no size or position, because tests press them through their delegate
            // and never by a tap.
            o->AddComponent<eui::RectTransform>();
            pedals.push_back(o->AddComponent<FakePedal>());
        }
        auto* windows = canvas->FindChild("Windows");
        partWindow = MakeWindow(windows, "PartUpgrade");
        upgradeButton = MakeButton(partWindow->GetGameObject(), "Upgrade", {640, 200}, upgradeClicks);
        upgradeButton->GetComponent<eui::RectTransform>()->SetPivot({1, 0});  // placed by its corner
        manager->_partUpgradeWindow = partWindow;
        doublingWindow = MakeWindow(windows, "PartDoubling");
        manager->_partDoublingWindow = doublingWindow;
        // This hook and the two hosts below are set before the tutorial is installed. All three
        // refer to this fixture, so TearDown has to clear them.
        Zelv::Tutorial::TutorialHosts::partUpgradeButton = [this] { return upgradeButton->GetComponent<eui::RectTransform>(); };
        Zelv::Tutorial::TutorialHosts::garage = this;
        Zelv::Tutorial::TutorialHosts::race = this;
        tutorial = Zelv::Tutorial::InstallTutorial();
        ASSERT_NE(tutorial, nullptr);
        ASSERT_EQ(Zelv::Flow::Services().tutorial, tutorial);
        // the loading curtain of the start lifted
        Zelv::Flow::Services().fader->FadeIn([] {}, Zelv::Flow::FaderTypeEnum::Default);
        Seconds(1.5);
    }
    void TearDown() override {
        Zelv::Tutorial::TutorialHosts::garage = nullptr;
        Zelv::Tutorial::TutorialHosts::race = nullptr;
        Zelv::Tutorial::TutorialHosts::partUpgradeButton = nullptr;
        // A static switch: left on by a test that stopped halfway, it would keep the next test's
        // steps from starting.
        TutorialManager::SkipTutorialsFromDebug = false;
        Zelv::UI::UninstallInterface();
        eui::EventSystem::Instance().Reset();
        eui::UiSystem::Uninstall();
        eui::LayoutRebuilder::Clear();
        eui::Screen::Reset();
        engine::Input::Reset();
        Zelv::Presets::TextPresets::Clear();
        Zelv::Flow::ResetServices();
        garage_test::GarageTest::TearDown();
    }

    static Zelv::UI::WindowUI* MakeWindow(GameObject* parent, const std::string& name) {
        auto* o = GameObject::Create(name, parent);
        o->AddComponent<eui::RectTransform>()->Stretch();
        auto* w = o->AddComponent<Zelv::UI::WindowUI>();
        // Windows start hidden and show only once the manager opens them, so whatever is inside,
        // such as the upgrade button, cannot be tapped before that.
        o->SetActive(false);
        return w;
    }

    // ---- the stand-in garage and race
    GameObject* PartsMenuButton() override { return partsButton->GetGameObject(); }
    // Only the wheel has a card; any other part id gets null.
    GameObject* GetPartMover(const std::string& id) override { return id == TutorialManager::WHEEL_PART_ID ? card : nullptr; }
    void DelayedScroll(GameObject*) override { garageCalls.push_back("scroll"); }
    void SetPartsScrollEnable(bool enable) override { garageCalls.push_back(enable ? "scroll on" : "scroll off"); }
    // The hand's starting point is the card's centre, the same value the tests compare its
    // position with.
    Vector2 GetPartScreenHomePosition(GameObject* mover) override { return Center(mover); }
    GameObject* ShowPartsTip(const std::string& text) override {
        garageCalls.push_back("tip " + text);
        return nullptr;
    }
    // The middle of the 1280 by 720 screen, a fixed target for the hand's drag.
    std::optional<Vector2> SetupWheelCellScreenPoint() override { return Vector2{640, 360}; }
    std::vector<GameObject*> RoverControlButtons() override {
        std::vector<GameObject*> out;
        for (auto* p : pedals) out.push_back(p->GetGameObject());
        return out;
    }
    CoreToolkit::HandlerList<>* RaceInput() override { return &raceInput; }

    // ---- driving
    static Vector2 Center(const GameObject* o) { return o->GetComponent<eui::RectTransform>()->WorldBounds().Center(); }
    // Press and release at one point, each followed by a frame, so a caller can check the result
    // without running more.
    static void Tap(Vector2 at) {
        auto& events = eui::EventSystem::Instance();
        events.PointerDown(0, at);
        Frames(1);
        events.PointerUp(0, at);
        Frames(1);
    }
    // The back key pressed for one frame (the event pump, which starts each frame's input, is not here).
    static void PressBack() {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_ESCAPE;
        engine::Input::BeginFrame();
        engine::Input::ProcessEvent(e);
        Frames(1);
        // Starts a new input frame so that the release does not fall in the same frame as the
        // press. The last BeginFrame does the same for the release, which later frames must not
        // see as new.
        engine::Input::BeginFrame();
        e.type = SDL_KEYUP;
        engine::Input::ProcessEvent(e);
        Frames(1);
        engine::Input::BeginFrame();
    }
    // The frame is needed because a requested window shows only at the end of the frame.
    void OpenPartWindow() {
        manager->OpenWindow(Zelv::Flow::UiWindows::PartProgression);
        Frames(1);
    }
    static std::vector<int32_t> Saved() { return Zelv::Data::UserProgress::Instance()->TutorialSteps.Value(); }
    static bool Recorded(TutorialStep s) {
        auto v = Saved();
        return std::find(v.begin(), v.end(), int32_t(s)) != v.end();
    }
    // Adds to what is saved already; a test that needs an empty profile sets the list itself.
    static void Record(const std::vector<TutorialStep>& steps) {
        for (auto s : steps) Zelv::Data::UserProgress::Instance()->AddTutorialStep(int32_t(s));
    }
    // Null once the step that lifted the object has ended and its element is gone, which is how
    // tests tell that a lift was undone.
    static TutorialClickableElement* Lift(const GameObject* o) { return o->GetComponent<TutorialClickableElement>(); }
};

}  // namespace tutorial_test
