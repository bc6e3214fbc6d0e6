// The chest box at 1280x720: a 300x260 box whose body stands on its floor line and whose lid sits on
// the body (both at anchored position (0, 0), so a reset puts them back), with the landing shadow,
// the lid's blink and trail, the burst behind the lid, the glows of the opening and three particle
// systems (landing dust, lid sparks, sparkles out of the opening). The badge and the reward card of
// the controller sit above the box.
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "rewards/ChestController.h"
#include "rewards/RewardWindow.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/Layouts.h"
#include "ui/widgets/Particles.h"

using engine::GameObject;
using engine::Vector2;
using Zelv::UI::ChestType;
using Zelv::UI::UIParticleSystem;
using Zelv::UI::LayoutKit::Node;
namespace eui = engine::ui;

namespace {

// The lid's anchor is worked out from this height, so changing it also moves the lid against the
// body, whose own size is fixed.
constexpr Vector2 kBoxSize{300, 260};

// Keeps the sprite's proportions inside the given size. A caller that wants the sprite stretched
// to its rectangle must turn preserveAspect off afterwards, as the lid's trail does.
eui::Image* Img(GameObject* o, const std::string& sprite) {
    auto* i = Zelv::UI::LayoutKit::Img(o, sprite, eui::ImageType::Simple, false);
    i->preserveAspect = true;
    return i;
}
// A child placed by its pivot at an anchor of the parent; at anchored position (0, 0).
GameObject* Pinned(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 pivot, Vector2 size) {
    auto* o = Node(parent, name, {0, 0}, size, anchor);
    auto* r = eui::RectOf(o);
    r->pivot = pivot;
    // Set again once the pivot is known, so that the pivot point itself lies exactly on the
    // anchor.
    r->anchoredPosition = {0, 0};
    return o;
}
// Lets an effect be faded as a whole through one alpha. Raycasts are off, so the effect cannot
// swallow a tap meant for a button.
eui::CanvasGroup* Group(GameObject* o, float alpha) {
    auto* g = o->AddComponent<eui::CanvasGroup>();
    g->alpha = alpha;
    g->blocksRaycasts = false;
    g->interactable = false;
    return g;
}
// burst sets only the cap on live particles; nothing is emitted here. Particles shrink towards
// endSize, and the sign of gravity.y decides whether they fall (sparks) or rise (dust).
UIParticleSystem* Particles(GameObject* parent, const std::string& name, Vector2 pos, const std::string& sprite, int burst,
                            engine::render::MinMaxCurve life, engine::render::MinMaxCurve speed,
                            engine::render::MinMaxCurve size, float radius, Vector2 gravity, eui::ColorF color) {
    auto* o = Node(parent, name, pos, {10, 10});
    auto* p = o->AddComponent<UIParticleSystem>();
    p->sprite = sprite;
    p->maxParticles = burst;
    p->startLifetime = life;
    p->startSpeed = speed;
    p->startSize = size;
    p->shapeRadius = radius;
    p->gravity = gravity;
    p->endSize = 0.4f;
    p->color = color;
    p->raycastTarget = false;
    return p;
}
// Small and every type without a case of its own get the wooden look. The result is also part of
// the sprite names, so each look needs a matching body and lid sprite.
const char* LookOf(ChestType type) {
    switch (type) {
        case ChestType::Medium: return "silver";
        case ChestType::Big: return "gold";
        case ChestType::LocationCardPack: return "legendary";
        default: return "wood";
    }
}

}  // namespace

UIChestComponent* UIChestComponent::Build(GameObject* parent, ChestType type) {
    const std::string look = LookOf(type);
    auto* o = Node(parent, std::string("Chest_") + look, {0, 0}, kBoxSize);
    auto* box = o->AddComponent<UIChestComponent>();
    // The tuning is optional: without the resource the step is skipped, and data that raises an
    // error is logged while the box is still built.
    if (auto text = engine::content::LoadTextResource("UI/ChestBox")) try {
            box->ApplyData(*text);
        } catch (const std::exception& e) {
            engine::log::Errorf("UIChestComponent: {0}; the defaults are used", e.what());
        }

    auto* shadow = Pinned(o, "Shadow", {0.5f, 0.08f}, {0.5f, 0.5f}, {255, 54});
    Img(shadow, "Chests/shadow");
    box->_chestShadow = Group(shadow, 0);

    auto* glow = Pinned(o, "ItemGlow", {0.5f, 0.55f}, {0.5f, 0.5f}, {420, 420});
    Img(glow, "Rewards/rays")->color = {1, 0.93f, 0.6f, 1};
    box->_bodyItemJumpGlowGroup = Group(glow, 0);

    auto* flash = Pinned(o, "LidFlash", {0.5f, 0.55f}, {0.5f, 0.5f}, {460, 460});
    Img(flash, "Chests/burst");
    box->_lidFlashGroup = Group(flash, 0);

    // The pivot at the bottom centre keeps the base on the floor line when the body is scaled. Its
    // top edge is then at 20.8 + 129 = 149.8.
    auto* body = Pinned(o, "Body", {0.5f, 0.08f}, {0.5f, 0}, {240, 129});
    Img(body, std::string("Chests/") + look + "_body");
    box->_bodyTransform = eui::RectOf(body);

    // The opening's light, under the lid until it flies off.
    auto* inner = Pinned(body, "InnerGlow", {0.5f, 1}, {0.5f, 0.5f}, {230, 86});
    Img(inner, "Chests/inner_glow");
    // Only this child carries the fading group. The image on the parent stays visible at alpha 0,
    // while the scale bump below acts on the parent and so enlarges both.
    auto* innerGroup = Node(inner, "Bump", {0, 0}, {230, 86});
    Img(innerGroup, "Fx/soft_dot")->color = {1, 0.95f, 0.7f, 1};
    box->_bodyItemJumpInternalGlowGroup = Group(innerGroup, 0);
    auto* bump = inner->AddComponent<Zelv::UI::ScaleBumpAnimationUI>();
    bump->_uiContainerToScale = eui::RectOf(inner);
    bump->_maxScale = 1.12f;
    bump->_animationTime = 0.45f;
    box->_bodyInternalGlowAnimation = bump;
    box->_bodyTrailParticleSystem = Particles(body, "Sparkles", {0, 60}, "Fx/spark", 24, engine::render::MinMaxCurve::Between(0.5f, 1.1f),
                                              engine::render::MinMaxCurve::Between(120, 320), engine::render::MinMaxCurve::Between(10, 22),
                                              60, {0, -260}, {1, 0.92f, 0.55f, 1});

    // The anchor turns a height of 125.8 into a fraction of the box, about 0.484. The body ends at
    // 149.8, so the closed lid overlaps it by 24 and leaves no gap.
    auto* lid = Pinned(o, "Lid", {0.5f, 125.8f / kBoxSize.y}, {0.5f, 0}, {240, 78});
    box->_lidTransform = eui::RectOf(lid);
    // Hangs from its top edge, 0.3 * 78 = 23.4 above the lid's bottom, and so reaches 16.6 below
    // the lid. Being a child of the lid, it follows the flight.
    auto* trail = Pinned(lid, "Trail", {0.5f, 0.3f}, {0.5f, 1}, {90, 40});
    Img(trail, "Chests/lid_trail")->preserveAspect = false;
    box->_lidTrailGroup = Group(trail, 0);
    Img(lid, std::string("Chests/") + look + "_lid");
    // Larger than the lid by 15 on each side, so the blink shows around its outline. It is hidden
    // through the image's own alpha, not through a group.
    auto* blink = Pinned(lid, "Blink", {0.5f, 0.5f}, {0.5f, 0.5f}, {270, 105});
    box->_lidBlinks.push_back(engine::Ref<eui::Image>(Img(blink, "Chests/lid_blink")));
    box->_lidBlinks.back()->color.a = 0;
    box->_lidParticles = Particles(lid, "Sparks", {0, 10}, "Fx/spark", 18, engine::render::MinMaxCurve::Between(0.3f, 0.7f),
                                   engine::render::MinMaxCurve::Between(160, 380), engine::render::MinMaxCurve::Between(8, 18), 90,
                                   {0, -400}, {1, 0.97f, 0.8f, 1});

    box->_chestImpactParticles = Particles(o, "Dust", {0, -105}, "Fx/smoke", 14, engine::render::MinMaxCurve::Between(0.35f, 0.7f),
                                           engine::render::MinMaxCurve::Between(90, 220), engine::render::MinMaxCurve::Between(26, 48),
                                           110, {0, 60}, {0.93f, 0.88f, 0.8f, 0.8f});

    // Draws nothing: only the place and size of this rectangle matter, as a reference inside the
    // box.
    auto* card = Pinned(o, "CardPosition", {0.5f, 0.52f}, {0.5f, 0.5f}, {120, 60});
    box->_cardPosition = eui::RectOf(card);
    o->SetActive(false);
    return box;
}

UIChestController* UIChestController::Build(GameObject* parent, ChestType look) {
    auto* o = Node(parent, "ChestController", {0, 0}, {1280, 720});
    eui::RectOf(o)->Stretch();
    auto* controller = o->AddComponent<UIChestController>();
    auto* box = UIChestComponent::Build(o, look);
    // The window's finish marker has the same offset, so a dropped box lands where it rests. Move
    // both together.
    eui::RectOf(box->GetGameObject())->anchoredPosition = {0, -150};
    controller->_smallCrate = box;

    auto* badge = Node(o, "Counter", {150, -60}, {64, 64});
    Zelv::UI::LayoutKit::Img(badge, "UI/button_red", eui::ImageType::Sliced, false);
    auto* counter = badge->AddComponent<ChestCounterComponent>();
    // The badge is active but clear from the start; its sequences have to raise the group's alpha
    // before the count can be seen.
    counter->_counterCanvasGroup = Group(badge, 0);
    auto* count = Node(badge, "Count", {0, 2}, {60, 50});
    counter->_counterText = Zelv::UI::LayoutKit::Label(count, 32);
    controller->_counter = counter;

    auto* holder = Node(o, "Card", {0, 120}, {220, 300});
    auto* card = ChestRewardItemComponent::Build(holder);
    // Switched off only after the card is fully built, so it stays out of sight until a reward is
    // put on it.
    holder->SetActive(false);
    controller->_rewardItemComponent = card;
    return controller;
}
