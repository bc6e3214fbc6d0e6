#include "ui/widgets/Layouts.h"

#include "engine/kernel/GameObject.h"
#include "engine/ui/Layout.h"

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;

namespace {
GameObject* Node(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, Vector2 anchor = {0.5f, 0.5f}) {
    auto* o = GameObject::Create(name, parent);
    auto* r = o->AddComponent<eui::RectTransform>();
    r->anchorMin = r->anchorMax = anchor;
    r->anchoredPosition = pos, r->sizeDelta = size;
    return o;
}
eui::Image* Img(GameObject* o, const std::string& sprite, eui::ImageType type = eui::ImageType::Simple) {
    auto* i = o->AddComponent<eui::Image>();
    i->sprite = sprite;
    i->type = type;
    return i;
}
eui::Text* Label(GameObject* o, float size, eui::TextAnchor align, bool outline) {
    auto* t = o->AddComponent<eui::Text>();
    t->fontSize = size;
    t->alignment = align;
    t->wordWrap = false;
    t->monospaceDigits = true;
    if (outline) t->outlineColor = {0.05f, 0.07f, 0.18f, 1}, t->outlineWidth = 2;
    return t;
}
}  // namespace

CurrencySlot* BuildCurrencySlot(GameObject* parent, const std::string& name) {
    auto* o = Node(parent, name, {0, 0}, {200, 60});
    Img(o, "TopBar/slot", eui::ImageType::Sliced);
    auto* slot = o->AddComponent<CurrencySlot>();
    auto* icon = Node(o, "Icon", {-78, 0}, {64, 64});
    slot->_currencyIcon = Img(icon, "Currencies/coins");
    // White on the dark pill reads without an outline (and counts redraw every frame).
    slot->_currencyLabel = Label(Node(o, "Label", {6, 0}, {120, 50}), 30, eui::TextAnchor::MiddleCenter, false);
    auto* add = Node(o, "Add", {80, 0}, {44, 44});
    Img(add, "TopBar/plus");
    slot->_uiButtonAddCurrency = add->AddComponent<eui::Button>();
    auto* anim = o->AddComponent<CurrencySlotCoinsAnimationUI>();
    anim->_icon = eui::RectOf(icon);
    slot->_currencySlotAnimation = anim;
    auto* anchor = Node(o, "TipAnchor", {0, -34}, {10, 10});
    auto* tip = anchor->AddComponent<UITipAnchorComponent>();
    tip->_anchor = eui::RectOf(anchor);
    slot->_tipAnchor = tip;
    return slot;
}

CurrencyTopPanel* BuildTopBar(GameObject* parent) {
    auto* o = GameObject::Create("TopPanel", parent);
    auto* r = o->AddComponent<eui::RectTransform>();
    r->anchorMin = {0, 1}, r->anchorMax = {1, 1}, r->pivot = {0.5f, 1};
    r->sizeDelta = {0, 100};
    r->anchoredPosition = {0, 0};
    auto* bar = o->AddComponent<CurrencyTopPanel>();
    bar->_canvasGroup = o->AddComponent<eui::CanvasGroup>();

    auto* bg = GameObject::Create("Background", o);
    auto* bgr = bg->AddComponent<eui::RectTransform>();
    bgr->Stretch();
    Img(bg, "TopBar/bar", eui::ImageType::Sliced);
    bar->_background = bg;
    bar->_panelBackgroundRectTransform = bgr;

    auto* back = Node(o, "BackContainer", {54, -4}, {76, 76}, {0, 0.5f});
    Img(back, "UI/button_blue", eui::ImageType::Sliced);
    auto* backArrow = Node(back, "Arrow", {-2, 0}, {34, 40});
    Img(backArrow, "Tips/arrow");
    backArrow->GetTransform()->SetLocalEulerAngles({0, 0, 90});
    bar->_containerBackButton = back;
    bar->_backButton = back->AddComponent<eui::Button>();

    auto* star = Node(o, "StarRoadContainer", {150, -4}, {84, 84}, {0, 0.5f});
    auto* shine = Node(star, "Shine", {0, 0}, {128, 128});
    Img(shine, "TopBar/shine");
    bar->_starRoadNewShine = shine;
    bar->_starRoadBackgroundImage = Img(star, "TopBar/star_road_default");
    Img(Node(star, "Star", {0, 2}, {56, 56}), "Currencies/stars");
    bar->_containerStarRoadButton = star;
    bar->_starRoadButton = star->AddComponent<eui::Button>();
    CurrencySlot* stars = BuildCurrencySlot(o, "StarsSlot");
    eui::RectOf(stars->GetGameObject())->anchorMin = eui::RectOf(stars->GetGameObject())->anchorMax = {0, 0.5f};
    eui::RectOf(stars->GetGameObject())->anchoredPosition = {300, -4};
    stars->_uiButtonAddCurrency.Get()->GetGameObject()->SetActive(false);
    bar->_starsCurrencySlot = stars;

    auto* markObject = Node(star, "Badge", {30, 30}, {30, 30});
    auto* mark = markObject->AddComponent<NotificationMark>();
    auto* circle = Node(markObject, "Circle", {0, 0}, {30, 30});
    mark->_circle = Img(circle, "Badges/circle");
    mark->_circleCounter = Label(Node(circle, "Count", {0, 0}, {30, 30}), 18, eui::TextAnchor::MiddleCenter, false);
    auto* flag = Node(markObject, "Flag", {0, 0}, {66, 28});
    mark->_flag = Img(flag, "Badges/flag_red");
    mark->_flagText = Label(Node(flag, "Text", {-3, 0}, {60, 28}), 16, eui::TextAnchor::MiddleCenter, false);
    bar->starRoadMark = mark;
    mark->Hide();

    bar->_windowNameLabel = Label(Node(o, "Title", {-90, -4}, {360, 60}), 34, eui::TextAnchor::MiddleCenter, true);

    auto* settings = Node(o, "Settings", {-54, -4}, {76, 76}, {1, 0.5f});
    Img(settings, "UI/button_grey", eui::ImageType::Sliced);
    bar->_uiCerrentSettingsImg = Img(Node(settings, "Icon", {0, 0}, {52, 52}), "TopBar/settings");
    settings->AddComponent<eui::Button>();
    bar->_settingsButton = settings;

    // The row grows to the left from its right edge.
    auto* row = Node(o, "Currencies", {-135, -4}, {660, 64}, {1, 0.5f});
    eui::RectOf(row)->pivot = {1, 0.5f};
    auto* layout = row->AddComponent<eui::HorizontalLayoutGroup>();
    layout->spacing = 14;
    layout->childAlignment = eui::TextAnchor::MiddleRight;
    layout->childControlWidth = layout->childControlHeight = false;
    layout->childForceExpandWidth = layout->childForceExpandHeight = false;
    bar->_uiCurrencyContainer = eui::RectOf(row);
    BuildCurrencySlot(row, "Slot");
    return bar;
}

CardSliderAnimationUI* BuildCardSlider(GameObject* parent, const std::string& name) {
    auto* o = Node(parent, name, {0, 0}, {420, 48});
    auto* bar = o->AddComponent<CardSliderAnimationUI>();
    Img(o, "Cards/track", eui::ImageType::Sliced);

    auto* area = Node(o, "FillArea", {0, 0}, {0, 0});
    auto* ar = eui::RectOf(area);
    ar->Stretch();
    ar->sizeDelta = {-8, -8};
    auto* fill = Node(area, "Fill", {0, 0}, {0, 0});
    auto* fr = eui::RectOf(fill);
    fr->anchorMin = {0, 0}, fr->anchorMax = {0, 1}, fr->pivot = {0, 0.5f};
    bar->_uiImageSliderFill = Img(fill, "Cards/fill", eui::ImageType::Sliced);
    auto* slider = o->AddComponent<eui::Slider>();
    slider->fillRect = fr;
    slider->interactable = false;
    bar->_uiTargetSlider = slider;

    auto* shineObject = Node(area, "Shine", {0, 0}, {25, 40});
    Img(shineObject, "Cards/shine");
    auto* shine = area->AddComponent<RunningShineAnimationUI>();
    shine->_uiContainerShine = eui::RectOf(shineObject);
    shine->_uiContainerRunningArea = ar;
    bar->_runningShineAnimation = shine;

    bar->_uiTextUserProgress = Label(Node(o, "Progress", {10, 0}, {300, 44}), 28, eui::TextAnchor::MiddleCenter, true);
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
    auto* under = Node(o, "Underlay", {0, 0}, {10, 10})->AddComponent<UIParticleSystem>();
    under->sprite = "Fx/soft_dot";
    under->color = {1, 0.9f, 0.5f, 0.8f};
    auto* main = Node(o, "Main", {0, 0}, {10, 10})->AddComponent<UIParticleSystem>();
    main->sprite = sprite;
    for (UIParticleSystem* s : {under, main}) {
        s->maxParticles = 60;
        s->startLifetime = MinMaxCurve::Between(1.6f, 2.0f);
        s->startSpeed = MinMaxCurve::Between(120, 320);
        s->shapeRadius = 30;
        s->gravity = {0, -260};
        s->endAlpha = 1;
        s->endSize = 0.6f;
    }
    main->startSize = MinMaxCurve::Between(26, 34);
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
