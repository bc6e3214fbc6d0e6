/*
 * Gives each widget test a fresh canvas and short helpers for hanging nodes, labels and currency
 * slots under it. SetUp starts the widgets before it makes the canvas, and TearDown stops them
 * again. The notification registry is shared by all tests, so it is reset at both ends. A test
 * builds its nodes, calls the widget, then moves time on with Frames, since tweens advance only as
 * the loop runs.
 */
#pragma once
// A 1280x720 overlay canvas built by code, with the widgets registered and tweens in the loop.
#include "data/profile/Wallet.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "ui/FlowBridge.h"
#include "ui/widgets/Widgets.h"
#include "tests/ui/WidgetTestSupport.h"

#include <gtest/gtest.h>

namespace widgettest {

using namespace Zelv::UI;
using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;

class WidgetTest : public ::testing::Test {
protected:
    // A derived fixture that overrides this must call it before it builds nodes, because canvas is
    // null until then.
    void SetUp() override {
        uitest::StartWidgets();
        GameNotification::Reset();
        canvas = uitest::MakeCanvas();
    }
    void TearDown() override {
        uitest::StopWidgets();
        GameNotification::Reset();
    }
    // With the default step 60 frames make one second.
    static void Frames(int n, double dt = 1.0 / 60) { engine::Loop::RunFrames(n, dt); }
    static GameObject* Node(GameObject* parent, const std::string& name, Vector2 pos = {0, 0}, Vector2 size = {100, 100}) {
        auto* o = GameObject::Create(name, parent);
        auto* r = o->AddComponent<eui::RectTransform>();
        r->anchoredPosition = pos, r->sizeDelta = size;
        return o;
    }
    static eui::Text* Label(GameObject* parent, const std::string& name) {
        return Node(parent, name)->AddComponent<eui::Text>();
    }
    // A slot with an icon, a label and (when animated) the count animation.
    CurrencySlot* Slot(GameObject* parent, const std::string& name, bool animated = true) {
        auto* o = Node(parent, name, {0, 0}, {200, 60});
        auto* slot = o->AddComponent<CurrencySlot>();
        auto* icon = Node(o, "Icon", {-70, 0}, {56, 56});
        slot->_currencyIcon = icon->AddComponent<eui::Image>();
        slot->_currencyLabel = Label(o, "Label");
        // Without the animation the slot's _currencySlotAnimation stays unset.
        if (animated) {
            auto* anim = o->AddComponent<CurrencySlotCoinsAnimationUI>();
            anim->_icon = eui::RectOf(icon);
            slot->_currencySlotAnimation = anim;
        }
        return slot;
    }
    GameObject* canvas = nullptr;
};

}  // namespace widgettest
