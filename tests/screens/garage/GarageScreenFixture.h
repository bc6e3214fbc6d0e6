/*
 * Puts the garage screen on a fixed-size canvas over the grid the base fixture supplies, and lets
 * tests work it with gestures in interface coordinates. SetUp loads the texts and registers the
 * components before it instantiates the screen's template, then shows the grid and opens the
 * screen over it. Tests turn a place into an interface point with Ui or Center, feed it to Drag or
 * Tap, and read the outcome from the shared grid and screen. TearDown clears the interface state
 * before the base fixture goes.
 */
#pragma once
// The shipped game on a temporary profile, the garage grid, and the garage screen from its layout
// on a 1280x720 interface canvas, driven by pointer events.
#include "core/toolkit/TextPresets.h"
#include "engine/content/TextResources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "screens/garage/GarageScreen.h"
#include "tests/rover/construction/GarageWorld.h"
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"

namespace garage_screen_test {

namespace eui = engine::ui;
using engine::Vector2;

// Parts of the default profile's terra set the garage tests place and look for.
constexpr const char* kCockpit = "part_terra_cockpit_starter";
constexpr const char* kWheel = "part_terra_wheel_basic";
constexpr const char* kFrame = "part_terra_frame_wood";
constexpr const char* kBattery = "part_terra_battery_small";
constexpr const char* kCrate = "pp_terra_crate";
using Zelv::Garage::RoverConstructorScreen;
using garage_test::RoverModelElement;
namespace C = Zelv::Construction;

class GarageScreenTest : public garage_test::GarageTest {
protected:
    // Stays null if SetUp stops at a failed assertion.
    RoverConstructorScreen* screen = nullptr;

    void SetUp() override {
        garage_test::GarageTest::SetUp();
        eui::Screen::SetSizeOverride(Vector2{1280, 720});
        auto texts = engine::content::LoadTextResource("Config/ChineseSimplified");
        ASSERT_TRUE(texts);
        Zelv::Presets::TextPresets::ApplyLocalization(texts, texts);
        Zelv::UI::RegisterComponents();
        Zelv::UI::RegisterWidgetComponents();
        Zelv::Garage::RegisterGarageComponents();
        Zelv::UI::EnsureTweensInLoop();
        eui::UiSystem::Install();
        // The event system is one instance shared between tests, so a press left by an earlier one
        // is dropped here.
        eui::EventSystem::Instance().Reset();
        auto* canvas = engine::GameObject::Create("Canvas");
        canvas->AddComponent<eui::RectTransform>();
        canvas->AddComponent<eui::Canvas>();
        canvas->AddComponent<eui::GraphicRaycaster>();
        auto* o = engine::InstantiateTemplate(Zelv::Garage::GARAGE_SCREEN_ADDRESS, canvas);
        ASSERT_NE(o, nullptr);
        screen = o->GetComponent<RoverConstructorScreen>();
        ASSERT_NE(screen, nullptr);
        grid->ShowConstructor();
        // Frames run before Open, so the screen opens over a grid that has already been updated.
        Frames(3);
        screen->Open(true);
        Frames(2);
    }
    void TearDown() override {
        eui::EventSystem::Instance().Reset();
        eui::UiSystem::Uninstall();
        eui::LayoutRebuilder::Clear();
        eui::Screen::Reset();
        Zelv::Presets::TextPresets::Clear();
        garage_test::GarageTest::TearDown();
    }

    // The interface point (y up) over a grid-local point.
    Vector2 Ui(float x, float y) const { return Zelv::Garage::InterfacePoint(Screen(x, y)); }
    static Vector2 Center(const engine::Component* c) { return c->GetComponent<eui::RectTransform>()->WorldBounds().Center(); }
    static Vector2 Center(const engine::GameObject* o) { return o->GetComponent<eui::RectTransform>()->WorldBounds().Center(); }

    // A press, moves in steps to the end point, and a release, a frame apart.
    static void Drag(Vector2 from, Vector2 to, int steps = 6) {
        // With six steps the moves land at 1/6, 2/6 and so on up to 6/6 of the way, so the pointer
        // is already at the end point when it is released. The cast to float keeps i / steps from
        // being cut to 0.
        auto& events = eui::EventSystem::Instance();
        events.PointerDown(0, from);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            events.PointerMove(0, from + (to - from) * (float(i) / steps));
            Frames(1);
        }
        events.PointerUp(0, to);
        Frames(1);
    }
    static void Tap(Vector2 at) {
        auto& events = eui::EventSystem::Instance();
        events.PointerDown(0, at);
        Frames(1);
        events.PointerUp(0, at);
        Frames(1);
    }
    int OnGrid(const std::string& id) const {
        const auto& items = grid->CountOfElementAsObservable().Items();
        // A part that has no entry in the grid's counts reads as 0.
        auto it = items.find(id);
        return it == items.end() ? 0 : it->second;
    }
};

}  // namespace garage_screen_test
