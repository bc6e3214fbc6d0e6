#pragma once
// A screen of known size with one root canvas, built by code, for the toolkit's tests.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"

#include <gtest/gtest.h>

namespace uitest {

using namespace engine;
using namespace engine::ui;

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Loop::Reset();
        tween::Tweens::Reset();
        UiSystem::RegisterComponents();
        Screen::SetSizeOverride(Vector2{1280, 720});
        EventSystem::Instance().Reset();
        LayoutRebuilder::Clear();
    }
    void TearDown() override {
        Loop::Reset();
        tween::Tweens::Reset();
        EventSystem::Instance().Reset();
        LayoutRebuilder::Clear();
        Screen::Reset();
    }

    // A root overlay canvas covering the screen (scale 1) with a raycaster.
    GameObject* Canvas(const char* name = "Canvas", int order = 0, RenderMode mode = RenderMode::ScreenSpaceOverlay) {
        auto* o = GameObject::Create(name);
        o->AddComponent<RectTransform>();
        auto* c = o->AddComponent<engine::ui::Canvas>();
        c->sortingOrder = order;
        c->renderMode = mode;
        o->AddComponent<GraphicRaycaster>();
        return o;
    }
    // A child rect: anchored at the parent's centre by default, at pos with size.
    static GameObject* Node(GameObject* parent, const char* name, Vector2 pos = {0, 0}, Vector2 size = {100, 100}) {
        auto* o = GameObject::Create(name, parent);
        auto* r = o->AddComponent<RectTransform>();
        r->anchoredPosition = pos, r->sizeDelta = size;
        return o;
    }
    static engine::ui::Image* Img(GameObject* o) { return o->AddComponent<engine::ui::Image>(); }
    static std::vector<std::string> HitNames(Vector2 p) {
        std::vector<std::string> out;
        for (auto& h : EventSystem::Instance().RaycastAll(p)) out.push_back(h.gameObject->Name());
        return out;
    }
};

}  // namespace uitest
