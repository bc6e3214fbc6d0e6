/*
 * Plays a chest's rewards one per call. UIChestController holds the chest, and each TryPlayNext
 * that finds nothing running removes one reward from it and plays a single sequence: the box
 * opening for a new chest, the counter badge, then the card's flight out of the box and its
 * reveal. The card, the shine burst and the badge mostly just build sequences for the controller
 * to join up. Much state moves while a sequence is being built, not while it plays: the card is
 * reset, and its own balance is advanced past each reward. SetRewardItem must therefore run before
 * the card's jump and item sequences are built.
 */
#include "rewards/ChestController.h"

#include "core/toolkit/TextPresets.h"
#include "core/toolkit/TweenHelpers.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindow.h"
#include "ui/InterfaceSounds.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Layouts.h"

#include <cmath>

#include <algorithm>
#include <stdexcept>

using engine::Vector2;
using engine::Vector3;
using engine::tween::EaseType;
using engine::tween::Sequence;
using engine::tween::Tweens;
using Zelv::RoverTweenExtensions;
using namespace Zelv::UI;
using namespace Zelv;
namespace Data = Zelv::Data;
namespace eui = engine::ui;

// ---- the card

void BaseRewardItemComponent::SetReward(const CurrencyUIAdapter& ownBalance) { _ownBalance = ownBalance; }

namespace {
// A part card of a part the player does not own: the card shows nothing for it.
bool IsUnownedPart(const RewardUIItem& item) {
    // With no user progress loaded no part counts as unowned, so the card still shows it.
    auto* p = std::get_if<PartCardUIAdapter>(&item);
    auto* progress = Data::UserProgress::Instance();
    return p && progress && !progress->GetRoverPartProgressByID(p->ID);
}
// A reward the card has no view for: a record left empty by a failed assignment, or a skin
// without its data.
bool IsUnhandled(const RewardUIItem& item) {
    // get_if gives null for a valueless variant, so without this test such a record would pass as
    // handled.
    if (item.valueless_by_exception()) return true;
    auto* skin = std::get_if<SkinUIAdapter>(&item);
    return skin && !skin->DataItem();
}
// A part's rarity; Common for an id the catalogue lacks.
Data::RarityType RarityOf(const std::string& partId) {
    // The lookup may come back empty, and the fallback keeps the surplus payout and the full bar
    // working for an id the catalogue does not know.
    const auto part = Data::RoverPartsManager::Instance().GetPartByID(partId);
    return part ? part->Rarity : Data::RarityType::Common;
}
// The card bar of the item's part view, when it has one.
CardSliderAnimationUI* PartBarOf(const Windows::UIRewardWindowItemAnimation* item) {
    // Each link of the chain may be missing; callers take null to mean that there is no bar to
    // animate.
    auto* card = item ? item->_card.Get() : nullptr;
    return card && card->_partContainer ? card->_partContainer->SliderContainer() : nullptr;
}
}  // namespace

// Prepares the hidden card for its next reward. Everything left over from the last one is switched
// off first and the type is checked only afterwards, so when this throws the card stays hidden at
// scale zero and _current keeps the earlier reward.
void ChestRewardItemComponent::SetRewardItem(const RewardUIItem& item) {
    GetGameObject()->SetActive(false);
    if (auto* t = _newText.Get()) t->GetGameObject()->SetActive(false);
    // Switching the glow off also ends its idle loop, through the burst's own OnDisable.
    if (auto* g = _flashGlowImage.Get()) g->GetGameObject()->SetActive(false);
    if (auto* p = _shineParticleSystem.Get()) p->Stop();
    // The cover starts closed; the flight opens it for a known reward, the reveal sequence for a
    // new one.
    if (auto* o = _overlayCanvasGroup.Get()) o->alpha = 1;
    // At scale zero the card stays invisible when the controller activates it, until the flight's
    // updates give it a size.
    GetGameObject()->GetTransform()->SetLocalScale({0, 0, 0});
    if (IsUnhandled(item)) throw std::invalid_argument("Unhandled type");
    _current = item;
    if (auto* a = _item.Get()) {
        a->ResetAnimation();
        if (auto* card = a->_card.Get(); card && !IsUnownedPart(item)) card->SetReward(item);
    }
}

// Flies the card from the box to its present place, which is read here, while building: the card
// must be standing at its rest position when this is called. Without a rect the result is an empty
// sequence, which the caller can still append.
Sequence ChestRewardItemComponent::GetJumpSequence(float duration, eui::Rect from, Vector2 direction, bool isNew) {
    auto s = Tweens::NewSequence();
    auto* r = eui::RectOf(GetGameObject());
    if (!r) return s;
    engine::Ref<eui::RectTransform> rect(r);
    const Vector2 rest = r->anchoredPosition;
    // Height of the arc at mid-flight, in the units of the anchored position; a new reward flies
    // higher.
    const float rise = isNew ? 160.f : 110.f;
    struct State {
        Vector3 start;
    };
    // Shared by the two callbacks of the jump: OnStart writes the start point and the updates read
    // it.
    auto st = std::make_shared<State>();
    const Vector2 centre = from.Center();
    auto jump = Tweens::Value(0, 1, duration, [rect, rest, st, direction, rise](float p) {
        auto* t = rect.Get();
        if (!t) return;
        // From the box to the rest place on a parabola bulging along `direction`.
        const Vector2 base{st->start.x + (rest.x - st->start.x) * p, st->start.y + (rest.y - st->start.y) * p};
        // The factor 4p(1-p) is 0 at both ends and 1 in the middle, so the arc never shifts the
        // start or the rest place. With a rise of 160, p = 0.25 gives 4 * 0.25 * 0.75 * 160 = 120,
        // and p = 0.5 gives the full 160.
        const float arc = 4 * p * (1 - p) * rise;
        t->SetAnchoredPosition(base + direction * arc);
        const float scale = 0.25f + 0.75f * p;
        t->GetTransform()->SetLocalScale({scale, scale, 1});
    });
    // Over the flight the card turns over about its vertical axis; a reward that is not new comes
    // out from under its cover.
    engine::Ref<ChestRewardItemComponent> self(this);
    auto turn = Tweens::Value(0, 1, duration, [self, isNew](float p) {
        auto* c = self.Get();
        if (!c) return;
        if (!isNew)
            if (auto* o = c->_overlayCanvasGroup.Get()) o->alpha = c->_revealAlphaCurve.Evaluate(p);
        // The two kinds of reward grow along different curves. For a new one the value at p = 1 is
        // also the scale at which GetNewRevealSequence picks the card up.
        const float k = (isNew ? c->_newRevealScaleCurve : c->_revealScaleCurve).Evaluate(p);
        // The turn is faked by narrowing the card. The curve's value counts half turns: 0 gives
        // the full width, 0.25 about 0.71 of it, 0.5 edge-on and 1 full width again. The absolute
        // value keeps the card from being mirrored past edge-on, and the floor of 0.02 keeps a
        // sliver of width at the edge.
        const float turned = std::abs(std::cos(c->_revealRotationCurve.Evaluate(p) * 3.14159265f));
        c->GetGameObject()->GetTransform()->SetLocalScale({k * std::max(turned, 0.02f), k, 1});
    });
    // The box's centre is in world space while the flight moves the anchored position, so it is
    // converted once, as the flight begins.
    jump.OnStart([rect, st, centre] {
        auto* t = rect.Get();
        if (!t) return;
        Vector2 local = centre;
        // The parent's inverse matrix takes the centre into the parent's space. With no parent, or
        // a matrix that has no inverse, the centre is used as it is.
        if (auto* parent = t->Parent())
            if (auto inverse = parent->WorldMatrix().Inverse()) local = inverse->Apply(centre);
        // The rect itself does the conversion: it is moved onto the box, its anchored position is
        // read as the start, and it is put back at once. Without the last step the card would be
        // left on the box until the next update.
        const Vector2 pivotNow = t->anchoredPosition;
        t->SetLocalPivotPosition(local);
        st->start = {t->anchoredPosition.x, t->anchoredPosition.y, 0};
        t->SetAnchoredPosition(pivotNow);
    });
    // Only the path gets this ease, quick out of the box and slow into place; the turn keeps the
    // default one.
    jump.SetEase(EaseType::OutQuad);
    s.Append(jump);
    s.Join(turn);
    return s;
}

// Builds what happens once the card has landed: the reveal, the shine, the reward's own content
// and the label of a new reward. Works on a copy of the item, because the balance to count from
// may be replaced. Calling it has a lasting effect even if the result is never played, since the
// card's own balance moves on.
Sequence ChestRewardItemComponent::GetItemSequence(const RewardUIItem& item, bool isNew) {
    if (IsUnhandled(item)) throw std::invalid_argument("Unhandled reward");
    auto* a = _item.Get();
    RewardUIItem shown = item;
    // A currency of the card's own balance counts on from what it showed last.
    if (auto* c = std::get_if<CurrencyUIAdapter>(&shown); c && _ownBalance &&
                                                           c->CurrencyData.CurrencyType == _ownBalance->CurrencyData.CurrencyType) {
        // With an own balance of 100, a reward of 50 counts up from 100 and leaves the balance at
        // 150, so the next reward of that currency starts from 150. Other currencies keep the
        // value they came with.
        c->ValueBeforeAdding = _ownBalance->ValueBeforeAdding;
        _ownBalance->ValueBeforeAdding += c->CurrencyData.Price;
    }
    auto s = Tweens::NewSequence();
    // An unowned part gets no reveal either, so nothing is animated on a card that was never
    // filled.
    if (!a || IsUnownedPart(shown)) return s;
    engine::Ref<ChestRewardItemComponent> self(this);
    if (isNew) {
        s.AppendCallback([] { InterfaceSounds::Play(InterfaceClip::ChestNewPart); });
        s.Append(GetNewRevealSequence());
        s.Append(GetNewPunchSequence());
    } else {
        // A known reward skips the reveal, so its final state is set outright: cover gone and
        // scale one, whatever value the flight's curves ended on.
        s.AppendCallback([self] {
            if (auto* c = self.Get()) {
                if (auto* o = c->_overlayCanvasGroup.Get()) o->alpha = 0;
                c->GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
            }
        });
    }
    // A part card's shine glows on behind it.
    if (std::holds_alternative<PartCardUIAdapter>(shown))
        s.AppendCallback([self] {
            // The component is looked up again when the callback runs, since it may have been
            // destroyed after the sequence was built.
            auto* c = self.Get();
            if (!c) return;
            if (auto* p = c->_shineParticleSystem.Get()) p->Emit(18);
            if (c->_flashGlowImage) {
                c->_flashGlowImage->GetGameObject()->SetActive(true);
                c->_flashGlowImage->PlayIdleLoopAnim();
            }
        });
    auto content = Tweens::NewSequence();
    // Not every reward has a sequence of this kind; a location without one falls back to its
    // planet animation.
    if (auto seq = a->GetSequence(shown)) content.Append(*seq);
    else if (auto* l = std::get_if<LocationUIAdapter>(&shown))
        if (auto planet = a->LocationSequence(*l)) content.Append(*planet);
    // Beside the reveal, the card's own fields come in: a part's bar rises with its name dropping
    // and its count popping; a currency's own balance rises with its name, its amount popping.
    auto fields = Tweens::NewSequence();
    if (auto* card = a->_card.Get()) {
        auto* part = card->_partContainer.Get();
        auto* currency = card->_currencyContainer.Get();
        if (std::holds_alternative<PartCardUIAdapter>(shown) && part) {
            // The currency container is switched off while building, so it is already hidden when
            // the card appears. Skins and locations do the same in the last branch.
            if (auto* own = currency ? currency->CurrencyContainer() : nullptr) own->SetActive(false);
            // The bar and the name move together, and the count pops only after both. A currency
            // follows the same pattern.
            fields.Append(part->GetSliderJump(_sliderStartPositionOffset, _moveDuration));
            fields.Join(part->GetNameFieldJump(_nameStartPositionOffset, _moveDuration));
            fields.Append(part->GetQuantityFieldJump(_quantityTextScaleCurve, _quantityTextScaleDuration));
        } else if (std::holds_alternative<CurrencyUIAdapter>(shown) && currency) {
            fields.Append(currency->GetCurrencyJump(_sliderStartPositionOffset, _moveDuration));
            fields.Join(currency->GetCurrencyFieldJump(_nameStartPositionOffset, _moveDuration));
            fields.Append(currency->GetCurrencyQuantityJump(_quantityTextScaleCurve, _quantityTextScaleDuration));
        } else if (auto* own = currency ? currency->CurrencyContainer() : nullptr) {
            own->SetActive(false);
        }
    }
    fields.SetEase(_textFieldEasing);
    content.Join(fields);
    if (auto* p = std::get_if<PartCardUIAdapter>(&shown)) {
        // Every card went past the part's maximum: the bar stands full from the start.
        if (p->AddedValue <= 0)
            if (auto* slider = PartBarOf(a)) {
                // The bar is given its maximum as both value and limit, for example 10 of 10. The
                // callback is prepended so that the bar is full before any other content step
                // runs.
                const int full = Data::RoverPartsManager::Instance().CardsMaxCount(p->ID);
                const auto rarity = RarityOf(p->ID);
                engine::Ref<CardSliderAnimationUI> bar(slider);
                content.PrependCallback([bar, full, rarity] {
                    if (auto* b = bar.Get()) b->SetValue(full, full, rarity);
                });
            }
        // The card's own surplus, once the bar has filled.
        if (p->ExtraValue > 0) content.Append(GetSurplusSequence(*p));
    }
    s.Join(content);
    if (isNew) {
        auto label = Tweens::NewSequence();
        // The label's wait is a sequence of its own, so it runs alongside the content and does not
        // hold it back.
        label.AppendInterval(_newTextInterval);
        label.Append(GetNewTextSequence());
        s.Join(label);
    }
    return s;
}

// Pays out the cards beyond a part's maximum as coins: the bar shows the maximum text and fades
// away, then the coin balance takes over and counts up. Without a bar or a currency view it
// returns an empty sequence and leaves the own balance untouched.
Sequence ChestRewardItemComponent::GetSurplusSequence(const PartCardUIAdapter& p) {
    auto s = Tweens::NewSequence();
    auto* slider = PartBarOf(_item.Get());
    auto* currency = _item && _item->_card ? _item->_card->_currencyContainer.Get() : nullptr;
    if (!slider || !currency) return s;
    // The amount depends on the part's rarity and on how many cards were surplus.
    const int coins = Data::RoverPartsManager::Instance().GetCompensationOverParts(RarityOf(p.ID), p.ExtraValue).Price;
    // The coins count on from the card's own balance where it keeps one, else from the balance
    // the window worked out before the surplus.
    int before = p.ExtraCoins.LowerPrice;
    if (_ownBalance && _ownBalance->CurrencyData.CurrencyType == GameCurrency::CurrencyTypes::COINS) {
        // This is the same running balance GetItemSequence uses: with 200 on it and 30 coins of
        // surplus the view counts from 200, and the next coin reward starts from 230.
        before = _ownBalance->ValueBeforeAdding;
        _ownBalance->ValueBeforeAdding += coins;
    }
    // Set while building, ahead of the accrual animation made further down for the same view.
    currency->_currencyBeforeIncrement = GameCurrency::CurrencyItem(before, GameCurrency::CurrencyTypes::COINS);

    s.Append(slider->GetTextAnimation(Presets::TextPresets::GetLocalization(Presets::InGameText::PART_MAX_PARTS), _transitionDuration));
    s.AppendInterval(_transitionDelayDuration);
    // The bar has to be gone before the callback below switches the view to the balance.
    s.Append(Windows::BasePartContainerUI::GetFade(slider->GetGameObject(), 1, 0, _transitionDuration));
    engine::Ref<Windows::RewardCurrencyContainerUI> view(currency);
    const std::string caption = Presets::TextPresets::GetLocalization(Presets::InGameText::EXTRA_GOLD, coins);
    s.AppendCallback([view, caption] {
        if (auto* c = view.Get()) c->ShowBalanceOnly(caption);
    });
    // The same entrance steps as for a currency reward, but with no offset and no duration: the
    // balance is simply there, and only the count that follows takes time.
    auto jump = currency->GetCurrencyJump(0, 0);
    jump.Join(currency->GetCurrencyFieldJump(0, 0));
    s.Append(jump);
    s.Append(currency->GetCurrencyQuantityJump(_quantityTextScaleCurve, 0));
    s.Append(currency->GetCurrencyAccrualAnimation(GameCurrency::CurrencyItem(coins, GameCurrency::CurrencyTypes::COINS), true,
                                                   _surplusCountDuration));
    s.SetEase(_textFieldEasing);
    return s;
}

// The flash of a new reward: the cover is closed again, sparks burst and the glow runs while the
// cover clears along its own curve.
Sequence ChestRewardItemComponent::GetNewRevealSequence() {
    auto s = Tweens::NewSequence();
    engine::Ref<ChestRewardItemComponent> self(this);
    s.AppendCallback([self] {
        auto* c = self.Get();
        if (!c) return;
        if (auto* o = c->_overlayCanvasGroup.Get()) o->alpha = 1;
        // Takes over the height the flight ended on, as both read this curve at 1, so the card
        // does not jump in size between the two sequences.
        const float k = c->_newRevealScaleCurve.Evaluate(1);
        c->GetGameObject()->GetTransform()->SetLocalScale({k, k, k});
        if (auto* g = c->_flashGlowImage.Get()) g->GetGameObject()->SetActive(true);
        for (auto& burst : c->_flashNewParticleSystems)
            if (auto* p = burst.Get()) p->Emit(24);
    });
    s.Append(Tweens::Value(0, 1, _newRevelDuration, [self](float p) {
        if (auto* c = self.Get())
            if (auto* o = c->_overlayCanvasGroup.Get()) o->alpha = c->_newRevealOverlayAlphaCurve.Evaluate(p);
    }));
    if (auto* g = _flashGlowImage.Get()) {
        // Neither an idle ending nor a return to the default look: the burst grows and fades out.
        // A part card starts the idle glow separately afterwards.
        s.Join(g->GetAnimationSequence(false, false));
    }
    return s;
}

Sequence ChestRewardItemComponent::GetNewPunchSequence() {
    engine::Ref<ChestRewardItemComponent> self(this);
    // The curve's value is the card's whole scale, not a factor on the present one, so its value
    // at 1 is the size the card is left with.
    return Tweens::NewSequence().Append(Tweens::Value(0, 1, _newPunchDuration, [self](float p) {
        if (auto* c = self.Get()) {
            const float k = c->_newPunchScaleCurve.Evaluate(p);
            c->GetGameObject()->GetTransform()->SetLocalScale({k, k, k});
        }
    }));
}

// Pops the label of a new reward in. It is empty when the card has no such label.
Sequence ChestRewardItemComponent::GetNewTextSequence() {
    auto s = Tweens::NewSequence();
    auto* label = _newText.Get();
    if (!label) return s;
    engine::GameObject* o = label->GetGameObject();
    engine::GameObject* mark = o->GetTransform()->Parent() ? o->GetTransform()->Parent()->GetGameObject() : nullptr;
    const float start = _newTextStartScale;
    // Shown and shrunk in a callback rather than at once, because SetRewardItem has hidden the
    // label and it must stay hidden through the interval before it.
    s.AppendCallback([o, mark, start] {
        if (mark) mark->SetActive(true);
        // The holder is switched on as well, since the label cannot be seen inside an inactive
        // parent.
        o->SetActive(true);
        o->GetTransform()->SetLocalScale({start, start, start});
    });
    // OutBack shoots a little past full size before settling on 1, while the colour runs along the
    // gradient over the same time.
    s.Append(Zelv::ScaleTweens::ScaleTo(o, 1, _newTextDuration, EaseType::OutBack));
    s.Join(DOColorGradient(label, _newTextGradient, _newTextDuration));
    return s;
}

engine::tween::Tween ChestRewardItemComponent::DOColorGradient(eui::Graphic* graphic, const engine::tween::Gradient& gradient,
                                                              float duration) {
    engine::Ref<eui::Graphic> ref(graphic);
    // The gradient is captured by copy, so the tween does not depend on the caller's object
    // staying alive. The graphic is held by reference and skipped once it is gone.
    return Tweens::Value(0, 1, duration, [ref, gradient](float p) {
        if (auto* g = ref.Get()) g->color = gradient.Evaluate(p);
    });
}

// A card switched off halfway through a flash would otherwise show the burst's last colours when
// it comes back.
void ChestRewardItemComponent::OnDisable() {
    if (auto* g = _flashGlowImage.Get()) g->SetInitialValues();
}

// Makes holder itself the card: the component sits on it and the glow, sparks, item and cover are
// its children, so activating or scaling the card takes them all along.
ChestRewardItemComponent* ChestRewardItemComponent::Build(engine::GameObject* holder) {
    namespace LK = Zelv::UI::LayoutKit;
    auto* card = holder->AddComponent<ChestRewardItemComponent>();
    // the shine burst behind the card
    auto* glow = LK::Node(holder, "FlashGlow", {0, 0}, {520, 520});
    auto* shine = glow->AddComponent<BackgroundShineAnimationUI>();
    shine->_uiImageBottom = LK::Img(LK::Node(glow, "Bottom", {0, 0}, {520, 520}), "Rewards/rays", eui::ImageType::Simple, false);
    shine->_uiImageTop = LK::Img(LK::Node(glow, "Top", {0, 0}, {360, 360}), "Fx/soft_dot", eui::ImageType::Simple, false);
    // The burst starts transparent and inactive; the reveal of a new reward and the shine of a
    // part card switch it on.
    shine->SetInitialValues();
    glow->SetActive(false);
    card->_flashGlowImage = shine;
    // a burst of sparks as a new reward flashes, and sparks rising behind a part card
    auto* burst = LK::Node(holder, "FlashSparks", {0, 0}, {240, 300})->AddComponent<Zelv::UI::UIParticleSystem>();
    burst->startLifetime = 0.7f;
    burst->startSpeed = 260;
    burst->startSize = 18;
    burst->shapeRadius = 30;
    burst->color = {1, 0.95f, 0.7f, 1};
    burst->raycastTarget = false;
    card->_flashNewParticleSystems.emplace_back(burst);
    auto* rising = LK::Node(holder, "ShineSparks", {0, 0}, {240, 300})->AddComponent<Zelv::UI::UIParticleSystem>();
    rising->startLifetime = 1.4f;
    rising->startSpeed = 40;
    rising->startSize = 10;
    rising->shapeRadius = 110;
    // A steady pull in y over a long life, unlike the short burst above, keeps these sparks
    // drifting.
    rising->gravity = {0, 60};
    rising->color = {1, 0.9f, 0.55f, 0.8f};
    rising->raycastTarget = false;
    card->_shineParticleSystem = rising;
    card->_item = Zelv::UI::Windows::BuildRewardItem(holder, "Item", true, Zelv::UI::Windows::RewardWindowStyle::Load());
    // the card pays surplus cards out itself
    if (auto* part = card->_item->_partComponent.Get()) part->_surplusOnCard = true;
    // The card stands above the box, higher than in the reward window: its header comes closer.
    if (auto* header = card->_item->_header.Get()) eui::RectOf(header->GetGameObject())->SetAnchoredPosition({0, 178});
    // the white cover over the card, lifted as it is revealed
    auto* cover = LK::Node(holder, "Cover", {0, 0}, {176, 226});
    LK::Img(cover, "UI/panel", eui::ImageType::Sliced, false)->color = {1, 1, 1, 1};
    card->_overlayCanvasGroup = cover->AddComponent<eui::CanvasGroup>();
    // Clear until SetRewardItem closes the cover for the first reward.
    card->_overlayCanvasGroup->alpha = 0;
    if (auto* item = card->_item.Get(); item && item->_card && item->_card->_uiContainerIsNewPart) {
        // The label belongs to the card's own new-part mark, so it exists only when the item was
        // built with one.
        card->_newText = item->_card->_uiContainerIsNewPart->GetComponentInChildren<eui::Text>(true);
        // the label flashes from gold to white as it lands
        card->_newTextGradient = engine::tween::Gradient({{{1, 0.85f, 0.2f, 1}, 0}, {{1, 1, 1, 1}, 1}}, {{1, 0}, {1, 1}});
    }
    return card;
}

// ---- the shine burst

void BackgroundShineAnimationUI::SetInitialValues() {
    BaseWindowElementAnimationUI::SetInitialValues();
    // White with zero alpha: both images are invisible but keep a neutral tint until a colour
    // tween sets them.
    for (auto* i : {_uiImageBottom.Get(), _uiImageTop.Get()})
        if (i) i->color = {1, 1, 1, 0};
}

namespace {
// Fades an image from whatever colour it has when the tween starts. Reading the colour in OnStart
// rather than here lets several of these be chained in one sequence, each going on from where the
// last one stopped. For a channel going from 0.2 to 1, k = 0.5 gives 0.6.
engine::tween::Tween ColorTo(eui::Image* i, eui::ColorF to, float duration) {
    engine::Ref<eui::Image> ref(i);
    auto from = std::make_shared<eui::ColorF>();
    auto t = Tweens::Value(0, 1, duration, [ref, from, to](float k) {
        if (auto* im = ref.Get())
            im->color = {from->r + (to.r - from->r) * k, from->g + (to.g - from->g) * k, from->b + (to.b - from->b) * k,
                         from->a + (to.a - from->a) * k};
    });
    t.OnStart([ref, from] {
        if (auto* im = ref.Get()) *from = im->color;
    });
    return t;
}
// The same for alpha alone, leaving the red, green and blue set by another tween as they are.
engine::tween::Tween AlphaTo(eui::Image* i, float to, float duration) {
    engine::Ref<eui::Image> ref(i);
    auto from = std::make_shared<float>(0);
    auto t = Tweens::Value(0, 1, duration, [ref, from, to](float k) {
        if (auto* im = ref.Get()) im->color.a = *from + (to - *from) * k;
    });
    t.OnStart([ref, from] {
        if (auto* im = ref.Get()) *from = im->color.a;
    });
    return t;
}
}  // namespace

// Builds one burst: a very short fade to the default colours, then growth to the maximum scale and
// colour, and a fade to nothing. Both images are needed; with either missing the sequence is
// empty.
Sequence BackgroundShineAnimationUI::GetAnimationSequence(bool isIdleEnding, bool isAnimToDefault) {
    EnsureInit();
    auto s = Tweens::NewSequence();
    auto* bottom = _uiImageBottom.Get();
    auto* top = _uiImageTop.Get();
    if (!bottom || !top) return s;
    const float T = _toMaxTime;
    s.Append(ColorTo(bottom, _bottomDefaultColor, 0.025f));
    s.Join(ColorTo(top, _topDefaultColor, 0.025f));
    s.Append(Zelv::ScaleTweens::ScaleTo(bottom->GetGameObject(), _bottomMaxScale, T, EaseType::Linear));
    s.Join(Zelv::ScaleTweens::ScaleTo(top->GetGameObject(), _topMaxScale, T, EaseType::Linear));
    // The colour change ends 0.1 before the growth does, and the clamp keeps its length from going
    // negative when T is shorter than that.
    s.Join(ColorTo(bottom, _bottomMaxColor, std::max(0.f, T - 0.1f)));
    s.Join(ColorTo(top, _topMaxColor, std::max(0.f, T - 0.1f)));
    if (isAnimToDefault) {
        s.Append(Zelv::ScaleTweens::ScaleTo(bottom->GetGameObject(), 1, T, EaseType::Linear));
        s.Join(Zelv::ScaleTweens::ScaleTo(top->GetGameObject(), 1, T, EaseType::Linear));
        for (auto [image, colour] : {std::pair{bottom, _bottomDefaultColor}, std::pair{top, _topDefaultColor}}) {
            auto back = ColorTo(image, colour, T * 0.5f);
            back.SetDelay(T * 0.5f);
            back.SetEase(EaseType::InQuad);
            s.Join(back);
        }
    }
    for (auto* image : {bottom, top}) {
        auto fade = AlphaTo(image, 0, T * 0.5f);
        // Inserted at 0.025 with this delay, the fade starts just as the colour tweens end. With T
        // = 0.5 the colours run from 0.025 to 0.425 and the fade from 0.425 to 0.675, so the two
        // do not both drive the alpha.
        fade.SetDelay(std::max(0.f, T - 0.1f));
        fade.SetEase(EaseType::OutQuad);
        s.Insert(0.025, fade);
    }
    if (isIdleEnding) s.Append(GetIdleLoopAnim());
    return s;
}

Sequence BackgroundShineAnimationUI::GetIdleLoopAnim() {
    auto s = Tweens::NewSequence();
    auto* bottom = _uiImageBottom.Get();
    auto* top = _uiImageTop.Get();
    if (!bottom || !top) return s;
    engine::Ref<BackgroundShineAnimationUI> self(this);
    // The burst leaves the images enlarged and transparent, so the loop first puts them back to
    // scale one and the default colours.
    s.AppendCallback([self] {
        auto* b = self.Get();
        if (!b) return;
        b->_uiImageBottom->GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
        b->_uiImageTop->GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
        b->_uiImageBottom->color = b->_bottomDefaultColor;
        b->_uiImageTop->color = b->_topDefaultColor;
    });
    s.Append(ColorTo(bottom, _bottomIdleColor, _idleCycleTime));
    s.Join(ColorTo(top, _topIdleColor, _idleCycleTime));
    // Runs without end, back and forth between the default and idle colours, so whoever plays it
    // has to kill it.
    s.SetLoops(-1, engine::tween::LoopType::Yoyo);
    return s;
}

void BackgroundShineAnimationUI::PlayIdleLoopAnim() {
    // A loop that is still running is stopped first; otherwise two endless sequences would write
    // the same colours and the handle to the older one would be lost.
    if (_idleSequence.IsActive()) _idleSequence.Kill(false);
    _idleSequence = GetIdleLoopAnim();
    _idleSequence.Play();
}

// The loop never ends by itself, so it is stopped with its object.
void BackgroundShineAnimationUI::OnDisable() {
    if (_idleSequence.IsActive()) _idleSequence.Kill(false);
}

// ---- the counter badge

namespace {
void SetTextAlpha(eui::Text* t, float a) {
    if (t) t->SetAlpha(a);
}
}  // namespace

// Fades the badge in with its first number. The badge is hidden right here, while building, so
// that it stays out of sight during the box's opening, which plays before this sequence.
Sequence ChestCounterComponent::GetInitialSequence(int counter) {
    if (auto* g = _counterCanvasGroup.Get()) g->alpha = 0;
    auto s = Tweens::NewSequence();
    engine::Ref<ChestCounterComponent> self(this);
    s.AppendCallback([self, counter] {
        if (auto* c = self.Get(); c && c->_counterText) {
            c->_counterText->text = std::to_string(counter);
            // The counter change drives the alpha of the text itself, apart from the group's, so
            // it is restored here for a new chest.
            SetTextAlpha(c->_counterText.Get(), 1);
        }
    });
    s.Append(Tweens::Value(0, 1, _initDuration, [self](float p) {
        if (auto* c = self.Get(); c && c->_counterCanvasGroup) c->_counterCanvasGroup->alpha = c->_initAlphaCurve.Evaluate(p);
    }));
    return s;
}

// Runs one alpha curve in two halves and swaps the number between them. The swap is unseen as long
// as the curve is at its lowest at 0.5. For a counter of zero only the first half runs and the old
// number stays in the text.
Sequence ChestCounterComponent::GetCounterChangeSequence(int counter) {
    auto s = Tweens::NewSequence();
    engine::Ref<ChestCounterComponent> self(this);
    auto alpha = [self](float p) {
        if (auto* c = self.Get()) SetTextAlpha(c->_counterText.Get(), c->_counterAlphaCurve.Evaluate(p));
    };
    s.Append(Tweens::Value(0, 0.5f, _changeCounterDuration * 0.5f, alpha));
    if (counter > 0) {
        s.AppendCallback([self, counter] {
            if (auto* c = self.Get(); c && c->_counterText) c->_counterText->text = std::to_string(counter);
        });
        s.Append(Tweens::Value(0.5f, 1, _changeCounterDuration * 0.5f, alpha));
    }
    return s;
}

// Plays the entrance curve backwards: it starts from the curve's value at 1 and ends on its value
// at 0.
Sequence ChestCounterComponent::GetOutSequence() {
    auto s = Tweens::NewSequence();
    engine::Ref<ChestCounterComponent> self(this);
    s.Append(Tweens::Value(0, 1, _initDuration, [self](float p) {
        if (auto* c = self.Get(); c && c->_counterCanvasGroup) c->_counterCanvasGroup->alpha = c->_initAlphaCurve.Evaluate(1 - p);
    }));
    return s;
}

// ---- the controller

void UIChestController::SetStartingCurrencyValues(int initValue) {
    // Gives the card a coin balance to count on from; rewards in another currency do not use it.
    // It has to be set before the first coin reward's sequence is built.
    if (auto* card = _rewardItemComponent.Get())
        card->SetReward(CurrencyUIAdapter{GameCurrency::CurrencyItem(0, GameCurrency::CurrencyTypes::COINS), initValue});
}

// Takes over a new chest without playing it. The box is reset and the running sequence dropped,
// and the next TryPlayNext starts with the opening because _isNewChest is set again.
void UIChestController::SetChest(ChestRewardUIAdapter nextChest) {
    if (_currentChest)
        if (auto* box = _smallCrate.Get()) box->GetGameObject()->SetActive(false);
    _currentChest = std::move(nextChest);
    _isNewChest = true;
    if (auto* box = _smallCrate.Get()) box->ResetChest();
    RoverTweenExtensions::KillAndNull(_sequence, false);
}

// One box serves every chest type.
UIChestComponent* UIChestController::GetChest(ChestType) const { return _smallCrate.Get(); }

void UIChestController::SetChestState(bool state) {
    auto* box = _smallCrate.Get();
    if (!box) return;
    // The reset and the hiding of the card happen only on a real change, so repeating the present
    // state does not disturb an animation in progress.
    if (box->GetGameObject()->ActiveSelf() != state) {
        box->ResetChest();
        HideCard();
    }
    box->GetGameObject()->SetActive(state);
}

void UIChestController::HideCard() {
    if (auto* card = _rewardItemComponent.Get()) card->GetGameObject()->SetActive(false);
}

Sequence UIChestController::GetOpenSequence(UIChestComponent* chest, bool isFirstFromRaceStat) {
    // The finish position comes from _options, so TryPlayNext has to store its options before it
    // asks for this sequence.
    return chest ? ChestOpenPhases(*chest, _options.FinishPosition, isFirstFromRaceStat) : Tweens::NewSequence();
}

Data::ChestItem Zelv::UI::ChestItemOf(const RewardUIItem& reward) {
    // Only a part card carries details, its id, amount and new flag; the other kinds are
    // identified by type alone.
    if (auto* p = std::get_if<PartCardUIAdapter>(&reward)) return Data::ChestPartCard{p->ID, p->AddedValue, p->IsNew};
    if (std::holds_alternative<CurrencyUIAdapter>(reward)) return Data::ChestCurrency{};
    if (std::holds_alternative<SkinUIAdapter>(reward)) return Data::ChestPilotSkin{};
    return Data::ChestLocation{};
}

bool IsNewRewardInChest(const RewardUIItem& reward) {
    auto* progress = Data::UserProgress::Instance();
    // Without user progress nothing is treated as new, and every reward takes the plain route
    // without flash or label.
    return progress && progress->IsNewItemInChest(ChestItemOf(reward));
}

// Builds the route of one reward: the box pops, the card is switched on, flies out while the box
// glows, and then plays its reveal. Without a card only the pop is left, and without a box the
// card starts from an empty rect.
Sequence UIChestController::GetItemSequence(const RewardUIItem& reward, UIChestComponent* chest) {
    auto s = Tweens::NewSequence();
    auto* card = _rewardItemComponent.Get();
    // Fills and hides the card while building. Its activation waits for the callback after the
    // pop, so it cannot be seen before the box lets it out.
    if (card) card->SetRewardItem(reward);
    if (chest) s.Append(chest->GetItemPop(_itemPopDuration));
    if (card) {
        engine::Ref<ChestRewardItemComponent> ref(card);
        s.AppendCallback([ref] {
            if (auto* c = ref.Get()) c->GetGameObject()->SetActive(true);
        });
    }
    // Asked once and passed to both the flight and the reveal, which must agree on the curves and
    // on how the cover is handled.
    const bool isNew = IsNewRewardInChest(reward);
    if (card) {
        const eui::Rect from = chest ? chest->CardPosition() : eui::Rect{};
        s.Append(card->GetJumpSequence(_itemJumpDuration, from, {0, 1}, isNew));
        // Joined with the same duration, so the glow lasts exactly as long as the flight.
        if (chest) s.Join(chest->GetItemJumpGlow(_itemJumpDuration));
        s.Append(card->GetItemSequence(reward, isNew));
    }
    return s;
}

// Removes one reward from the chest in a fixed order: currencies, parts, skins, then locations,
// each list from its front. With two parts and one currency, the currency comes out first. Returns
// false and leaves reward as it was when all lists are empty. A location is looked up before it is
// erased, so a failing lookup leaves it in the chest.
bool TakeNextReward(ChestRewardUIAdapter& c, RewardUIItem& reward) {
    if (!c.CurrencyRewards.empty()) {
        reward = c.CurrencyRewards.front();
        c.CurrencyRewards.erase(c.CurrencyRewards.begin());
    } else if (!c.PartRewards.empty()) {
        reward = c.PartRewards.front();
        c.PartRewards.erase(c.PartRewards.begin());
    } else if (!c.SkinsInfo.empty()) {
        reward = c.SkinsInfo.front();
        c.SkinsInfo.erase(c.SkinsInfo.begin());
    } else if (!c.LocationInfo.empty()) {
        // the location's catalogue item: an id the catalogue does not hold raises its error here
        Data::GameLocationsManager::Instance().GetGameItemByID(c.LocationInfo.front().ID);
        reward = c.LocationInfo.front();
        c.LocationInfo.erase(c.LocationInfo.begin());
    } else {
        return false;
    }
    return true;
}

bool UIChestController::GetReward(RewardUIItem& reward) { return _currentChest && TakeNextReward(*_currentChest, reward); }

int UIChestController::GetCount() const {
    if (!_currentChest) return 0;
    return int(_currentChest->CurrencyRewards.size() + _currentChest->PartRewards.size() + _currentChest->SkinsInfo.size());
}

// Moves the chest on by one step and tells whether there was anything to do. While a sequence is
// active the call only ends it and takes no reward; the next call brings the next one. False means
// there is no chest or nothing is left in it.
bool UIChestController::TryPlayNext(const UIChestControllerOptions& options) {
    // Replaced even when the call merely ends a running sequence, and the callbacks below read
    // these options when they run, not when they are built.
    _options = options;
    if (_sequence.IsActive()) {
        RoverTweenExtensions::KillAndNull(_sequence, true);
        return true;
    }
    RewardUIItem reward;
    if (!GetReward(reward)) return false;
    _sequence = Tweens::NewSequence();
    UIChestComponent* box = _smallCrate.Get();
    Sequence counterPart;
    // Counted after the current reward was taken out. A chest with one currency and two parts
    // starts its badge on 2, changes to 1 with the second reward, and fades the badge out with the
    // third.
    const int count = GetCount();
    if (_isNewChest) {
        if (box) {
            // The box is shown and moved to its start before the opening is built, so the drop
            // sets out from there.
            box->GetGameObject()->SetActive(true);
            UIChestComponent::SetWorldPosition(eui::RectOf(box->GetGameObject()), _options.StartPosition);
        }
        engine::Ref<UIChestController> self(this);
        _sequence.AppendCallback([self] {
            if (auto* c = self.Get(); c && c->_options.OnChestNew) c->_options.OnChestNew();
        });
        _sequence.Append(GetOpenSequence(box, true));
        _sequence.AppendCallback([self] {
            // Cleared only when the opening has played to this point, so a sequence stopped
            // earlier leaves the chest marked as new. It is cleared before OnChestOpened runs, so
            // that handler already finds the chest opened.
            if (auto* c = self.Get()) c->_isNewChest = false;
        });
        _sequence.AppendCallback([self] {
            if (auto* c = self.Get(); c && c->_options.OnChestOpened) c->_options.OnChestOpened();
        });
        counterPart = _counter ? _counter->GetInitialSequence(count) : Tweens::NewSequence();
    } else if (_counter) {
        counterPart = count > 0 ? _counter->GetCounterChangeSequence(count) : _counter->GetOutSequence();
    } else {
        counterPart = Tweens::NewSequence();
    }
    // The counter joins the step before it, and the reward's own sequence is appended after that.
    _sequence.Join(counterPart);
    _sequence.Append(GetItemSequence(reward, box));
    _sequence.Play();
    return true;
}

// Drops the sequence along with the object, in the same way as SetChest does, so that no callback
// goes on running for a disabled controller.
void UIChestController::OnDisable() { RoverTweenExtensions::KillAndNull(_sequence, false); }
