/*
 * Builds widget trees in two ways: the currency slot and top bar are instantiated from templates
 * and looked up by the component on their root, while the card slider and accrual particles are
 * put together node by node with the LayoutKit helpers and wired into the fields of their
 * controllers. In the coded trees creation order matters, because later siblings draw over earlier
 * ones. InstallTopBar goes further and replaces the manager's current panel, taking over its place
 * and state before destroying it.
 */
#include "ui/widgets/Layouts.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/base/Log.h"
#include "engine/ui/Layout.h"
#include "ui/UIManager.h"

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;

namespace LayoutKit {
GameObject* Node(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, Vector2 anchor) {
    auto* o = GameObject::Create(name, parent);
    auto* r = o->AddComponent<eui::RectTransform>();
    // With both anchors on one point the parent's size adds nothing, so sizeDelta is the node's
    // real size. Callers that want a stretched rect must change the anchors afterwards, as
    // BuildCardSlider does.
    r->anchorMin = r->anchorMax = anchor;
    r->anchoredPosition = pos, r->sizeDelta = size;
    return o;
}
eui::Image* Img(GameObject* o, const std::string& sprite, eui::ImageType type, bool raycast) {
    auto* i = o->AddComponent<eui::Image>();
    i->sprite = sprite;
    i->type = type;
    i->raycastTarget = raycast;
    return i;
}
eui::Text* Label(GameObject* o, float size, eui::TextAnchor align, bool outline) {
    auto* t = o->AddComponent<eui::Text>();
    t->fontSize = size;
    t->alignment = align;
    t->wordWrap = false;
    t->monospaceDigits = true;
    t->raycastTarget = false;
    if (outline) t->outlineColor = {0.05f, 0.07f, 0.18f, 1}, t->outlineWidth = 2;
    return t;
}
}  // namespace LayoutKit

namespace {
using LayoutKit::Img;
using LayoutKit::Label;
using LayoutKit::Node;
}  // namespace

CurrencySlot* BuildCurrencySlot(GameObject* parent, const std::string& name) {
    GameObject* o = engine::InstantiateTemplate(kCurrencySlotLayout, parent);
    if (!o) return nullptr;
    o->SetName(name);
    return o->GetComponent<CurrencySlot>();
}

CurrencyTopPanel* BuildTopBar(GameObject* parent) {
    GameObject* o = engine::InstantiateTemplate(kTopBarLayout, parent);
    return o ? o->GetComponent<CurrencyTopPanel>() : nullptr;
}

// Can be called again: once the manager holds a CurrencyTopPanel, that bar is returned as it is,
// with its visibility and state untouched. With no panel at all the cast gives null and a bar is
// built directly under the canvas.
CurrencyTopPanel* InstallTopBar(UIManager* manager) {
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) return nullptr;
    TopPanel* old = manager->GetTopPanel();
    if (auto* bar = dynamic_cast<CurrencyTopPanel*>(old)) return bar;
    GameObject* parent = old ? old->GetGameObject()->Parent() : canvas->GetGameObject();
    // Built before the old panel is touched, so a failed build leaves the manager with a working
    // panel.
    CurrencyTopPanel* bar = BuildTopBar(parent);
    if (!bar) {
        engine::log::Error("InstallTopBar: the top bar layout cannot be built");
        return nullptr;
    }
    // Sibling index, state and button activity have to be read here, since DestroyImmediate ends
    // the old panel at once.
    if (old) {
        bar->GetGameObject()->SetSiblingIndex(old->GetGameObject()->SiblingIndex());
        bar->SetState(old->CurrentState());
        // Just the inactive case is carried over; otherwise the buttons stay as the layout set
        // them.
        if (!old->ButtonsActive()) bar->SetButtonsActive(false);
        engine::DestroyImmediate(old->GetGameObject());
    }
    manager->_topPanel = bar;
    // Nothing to count before the profile is loaded: the flow shows the bar with its first menu.
    bar->SetVisible(false);
    // Above every screen and window, below the screen blocker.
    if (parent != canvas->GetGameObject()) {
        // Without a child named Windows the container keeps its place.
        if (GameObject* windows = canvas->GetGameObject()->FindChild("Windows"))
            parent->SetSiblingIndex(windows->SiblingIndex());
    }
    return bar;
}

CardSliderAnimationUI* BuildCardSlider(GameObject* parent, const std::string& name) {
    auto* o = Node(parent, name, {0, 0}, {420, 48});
    auto* bar = o->AddComponent<CardSliderAnimationUI>();
    Img(o, "Cards/track", eui::ImageType::Sliced);

    auto* area = Node(o, "FillArea", {0, 0}, {0, 0});
    auto* ar = eui::RectOf(area);
    ar->Stretch();
    // On a stretched rect sizeDelta is added to the parent's size, so this insets the area by 8 in
    // total per axis: 420x48 becomes 412x40. It has to follow Stretch, which sets up the anchors
    // it relies on.
    ar->sizeDelta = {-8, -8};
    auto* fill = Node(area, "Fill", {0, 0}, {0, 0});
    auto* fr = eui::RectOf(fill);
    // Pinned to the left edge at full height with the pivot on that edge, so the fill grows to the
    // right as the slider drives it.
    fr->anchorMin = {0, 0}, fr->anchorMax = {0, 1}, fr->pivot = {0, 0.5f};
    bar->_uiImageSliderFill = Img(fill, "Cards/fill", eui::ImageType::Sliced);
    auto* slider = o->AddComponent<eui::Slider>();
    slider->fillRect = fr;
    slider->interactable = false;
    bar->_uiTargetSlider = slider;

    // Created after Fill so that it draws over it; its height of 40 matches the inset area.
    auto* shineObject = Node(area, "Shine", {0, 0}, {25, 40});
    Img(shineObject, "Cards/shine");
    auto* shine = area->AddComponent<RunningShineAnimationUI>();
    shine->_uiContainerShine = eui::RectOf(shineObject);
    shine->_uiContainerRunningArea = ar;
    bar->_runningShineAnimation = shine;

    bar->_uiTextUserProgress = Label(Node(o, "Progress", {10, 0}, {300, 44}), 28, eui::TextAnchor::MiddleCenter, true);
    // Offsets count from the bar's centre, whose edges lie at -210 and 210: the card's pivot is 10
    // inside the left edge, the arrow's below 14 inside the right one.
    bar->_uiImageCard = Img(Node(o, "Card", {-200, 2}, {46, 62}), "Cards/card_common");

    auto* arrowObject = Node(o, "Arrow", {196, 40}, {34, 40});
    auto* arrow = arrowObject->AddComponent<UpgradeArrowAnimationUI>();
    arrow->_uiImageUpgradeAvailableArrow = Img(arrowObject, "Cards/arrow_up");
    bar->_upgradeArrowAnimation = arrow;

    auto* header = Node(o, "Header", {0, 46}, {420, 40});
    bar->_uiTextUpgradeAvailable = Label(header, 28, eui::TextAnchor::MiddleCenter, true);
    return bar;
}

AccrualParticlesControllerUI* BuildAccrualParticles(GameObject* parent, engine::Transform* target, const std::string& sprite) {
    auto* o = Node(parent, "AccrualParticles", {0, 0}, {10, 10});
    // Created before Main so that its particles draw behind.
    auto* under = Node(o, "Underlay", {0, 0}, {10, 10})->AddComponent<UIParticleSystem>();
    under->sprite = "Fx/soft_dot";
    under->color = {1, 0.9f, 0.5f, 0.8f};
    auto* main = Node(o, "Main", {0, 0}, {10, 10})->AddComponent<UIParticleSystem>();
    main->sprite = sprite;
    for (UIParticleSystem* s : {under, main}) {
        // Keep both caps equal: the controller later copies Main's particles into Underlay, and
        // SetParticles cuts a list longer than the receiver's cap.
        s->maxParticles = 60;
        s->startLifetime = MinMaxCurve::Between(1.6f, 2.0f);
        s->startSpeed = MinMaxCurve::Between(120, 320);
        s->shapeRadius = 30;
        s->gravity = {0, -260};
        // An end alpha of 1 means no fading; the size still shrinks, so a particle born at 30 ends
        // at 18.
        s->endAlpha = 1;
        s->endSize = 0.6f;
    }
    main->startSize = MinMaxCurve::Between(26, 34);
    // These smaller sizes show until the flight to the target starts; from then on the underlay
    // holds copies of Main's particles, sizes included.
    under->startSize = MinMaxCurve::Between(14, 20);
    auto* accrual = o->AddComponent<AccrualParticlesControllerUI>();
    accrual->ParticleSystemTarget = main;
    accrual->ParticleSystemUnderlay = under;
    accrual->MoveUnderlayParticles = true;
    accrual->RandomSeed = true;
    accrual->TargetTransform = target;
    return accrual;
}

}  // namespace Zelv::UI
