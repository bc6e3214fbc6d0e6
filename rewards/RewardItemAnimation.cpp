// One reward's animation in the reward window and on the reward cards: the four components, one a
// kind of reward, and the item that picks the component of the reward it is given.
#include "rewards/RewardWindow.h"

#include "core/toolkit/Presets.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/tween/Tweens.h"
#include "ui/SpriteHelperUI.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Widgets.h"

#include <fmt/format.h>

namespace Zelv::UI::Windows {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::tween::EaseType;
using engine::tween::Sequence;
using engine::tween::Tween;
using engine::tween::Tweens;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;
using Presets::TextPresets;
using Fmt = Utils::TextFormatter;
namespace eui = engine::ui;

namespace {

using engine::ui::ToColorF;

// The enum constant's own name is the localization key, so renaming a constant also changes the
// key that is looked up.
std::string CurrencyName(CurrencyTypes type) { return TextPresets::GetLocalization(engine::EnumToString(type)); }
void SetScale(GameObject* o, Vector3 s) {
    if (o) o->GetTransform()->SetLocalScale(s);
}
void SetActive(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
// Gives null for an empty reference; SetScale, SetActive and GroupOf accept that, so optional
// widgets need no check at the call.
template <typename T>
GameObject* ObjectOf(const engine::Ref<T>& r) {
    auto* c = r.Get();
    return c ? c->GetGameObject() : nullptr;
}
// The object must not be null here, unlike in SetScale, because its transform is read at once. The
// tween keeps the bare transform pointer, so the object has to outlive the tween.
Tween ScaleTween(GameObject* o, Vector3 end, float duration) {
    engine::Transform* t = o->GetTransform();
    return Tweens::To<Vector3>([t] { return t->LocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, end, duration);
}
// Animates only the alpha; the group must exist and outlive the tween, as both lambdas hold the
// bare pointer.
Tween GroupFade(eui::CanvasGroup* g, float end, float duration) {
    return Tweens::To<float>([g] { return g->alpha; }, [g](const float& a) { g->alpha = a; }, end, duration);
}
// The canvas group of an object, made on first use.
eui::CanvasGroup* GroupOf(GameObject* o) {
    if (!o) return nullptr;
    auto* g = o->GetComponent<eui::CanvasGroup>();
    return g ? g : o->AddComponent<eui::CanvasGroup>();
}
// The new badge: its text pops from large, its light sweeps across.
Sequence BadgeSequence(GameObject* container, eui::Text* text, const UI::SequenceData<Vector3>& textData,
                       eui::RectTransform* shine, const UI::SequenceData<Vector2>& shineData) {
    auto s = Tweens::NewSequence();
    if (!container) return s;
    // Shown from a callback rather than while building, so the badge stays hidden until the
    // sequence reaches it.
    s.AppendCallback([container] { container->SetActive(true); });
    if (text) s.Append(UIRewardWindowContainerComponent::ScaleSequence(textData, text->GetGameObject()));
    if (shine) {
        engine::Ref<eui::RectTransform> r(shine);
        s.Append(shineData.GetSequence<Tween>(
            [r](Vector2 v) {
                if (auto* t = r.Get()) t->SetAnchoredPosition(v);
            },
            [r](Vector2 end, float d) -> Tween {
                eui::RectTransform* t = r.Get();
                return Tweens::To<Vector2>([t] { return t->anchoredPosition; }, [t](const Vector2& v) { t->SetAnchoredPosition(v); },
                                           end, d);
            }));
    }
    return s;
}

}  // namespace

// ---- the shared blocks

Sequence UIRewardWindowContainerComponent::ScaleSequence(const UI::SequenceData<Vector3>& data, GameObject* o,
                                                         std::function<void()> onStart) {
    // A missing object gives an empty sequence instead of a failure, so callers can append or join
    // the result without testing it.
    if (!o) return Tweens::NewSequence();
    return data.GetSequence<Tween>(
        [o, onStart](Vector3 start) {
            // The order matters: the object is made active, put at its start scale, and only then
            // does onStart fill in text, sprite or colour. Callers may therefore hide the object
            // beforehand and rely on this step to show it.
            o->SetActive(true);
            o->GetTransform()->SetLocalScale(start);
            if (onStart) onStart();
        },
        [o](Vector3 end, float d) { return ScaleTween(o, end, d); });
}

// Header and value are hidden by a zero scale, not by deactivation; the start step of
// ScaleSequence gives them a scale again. Clearing the text keeps the previous reward's words from
// showing when that happens.
void UIRewardWindowContainerComponent::ResetAnimation() {
    for (auto* t : {_header.Get(), _rewardValue.Get()})
        if (t) {
            t->text.clear();
            SetScale(t->GetGameObject(), {0, 0, 0});
        }
    SetScale(_shineContainer.Get(), {0, 0, 0});
}

Sequence UIRewardWindowContainerComponent::HeaderSequence(const std::string& header) {
    auto* h = _header.Get();
    if (!h) return Tweens::NewSequence();
    // The header is captured by value because the text is written from the start step, which may
    // run after the caller's string is gone.
    return ScaleSequence(_headerScaleSequence, h->GetGameObject(), [h, header] { h->text = header; });
}

Sequence UIRewardWindowContainerComponent::RewardValueSequence(const std::string& label, std::optional<eui::ColorF> color) {
    auto* v = _rewardValue.Get();
    if (!v) return Tweens::NewSequence();
    // The text's own colour is the one it was made with, not what a currency before left in it.
    if (!_rewardValueColor) _rewardValueColor = v->color;
    // Copied into the lambda so that a reward without a colour of its own, such as a part card
    // after a currency, gets the original colour back.
    const eui::ColorF own = *_rewardValueColor;
    return ScaleSequence(_rewardValueScaleSequence, v->GetGameObject(), [v, label, color, own] {
        // The plus sign is added here, so labels come without one: a label of 250 is shown as
        // +250.
        v->text = "+" + label;
        v->color = color ? *color : own;
    });
}

Sequence UIRewardWindowContainerComponent::ShineImageSequence(eui::ColorF color) {
    GameObject* o = _shineContainer.Get();
    if (!o) return Tweens::NewSequence();
    engine::Ref<eui::Image> image = _shineImage;
    return ScaleSequence(_shineImageScaleSequenceData, o, [image, color] {
        // Only red, green and blue are replaced; the image keeps its own alpha, so a reward's
        // colour never changes how transparent the shine is.
        if (auto* i = image.Get()) i->color = {color.r, color.g, color.b, i->color.a};
    });
}

// ---- currency

void UIRewardWindowCurrencyComponent::ResetAnimation() {
    UIRewardWindowContainerComponent::ResetAnimation();
    // Both are brought back by their ScaleSequence steps in CurrencyBarSequence.
    SetScale(ObjectOf(_barHeader), {0, 0, 0});
    SetScale(ObjectOf(_currencyBar), {0, 0, 0});
}

// Builds the steps in playing order: the name, the card together with the shine, the amount, then
// the balance bar. Nothing is credited here; the numbers come from the adapter.
Sequence UIRewardWindowCurrencyComponent::CurrencyAnimationSequence(const CurrencyUIAdapter& c) {
    const CurrencyTypes type = c.CurrencyData.CurrencyType;
    const auto& sprites = SpriteHelperUI::Default();
    const eui::ColorF colour = sprites.GetCurrencyColor(type);
    auto* card = _card.Get();
    if (card) {
        // The card is filled while building and then hidden; the picture step below activates it
        // again when its turn comes.
        card->SetReward(c);
        card->GetGameObject()->SetActive(false);
    }
    auto s = Tweens::NewSequence();
    s.Append(HeaderSequence(CurrencyName(type)));
    // The picture: the card holding the currency's reward picture, with the shine in its colour.
    engine::Ref<eui::Image> image = _currencyImage;
    const std::string sprite = sprites.GetRewardSprite(type);
    if (card)
        s.Append(ScaleSequence(_currencyImageSequenceData, card->GetGameObject(), [image, sprite] {
            if (auto* i = image.Get()) {
                i->GetGameObject()->SetActive(true);
                i->SetSprite(sprite);
            }
        }));
    s.Join(ShineImageSequence(colour));
    s.Append(RewardValueSequence(Fmt::FormatCurrency(c.CurrencyData.Price, type, Fmt::CurrencyIconPosition::Right, 100,
                                                     Fmt::DefaultIconColor, true),
                                 colour));
    // The bar counts on a model of this step only: displayed at the balance before, real after. The
    // card counts the player's balance the same way beside it.
    auto model = std::make_shared<GameCurrency::Currency>(type, c.ValueBeforeAdding + c.CurrencyData.Price);
    // With 300 before and 50 added, the model is created with 350 and displays 300, so the bar
    // counts from 300 to 350 whatever the wallet holds by now.
    model->SetVisualBalance(c.ValueBeforeAdding);
    // Measured before the bar step is appended, so it is the time at which that step begins. Taken
    // after the append it would be the end of the bar step, and the card would count after the bar
    // instead of beside it.
    const double barAt = s.Duration(false);
    s.Append(CurrencyBarSequence(model, c.CurrencyData.Price));
    if (card && card->_currencyContainer)
        s.Insert(barAt, card->_currencyContainer->GetCurrencyAccrualAnimation(c.CurrencyData, false, _countDuration));
    return s;
}

// The amount stays unnamed because the model already holds both ends of the count: the displayed
// balance and the real one.
Sequence UIRewardWindowCurrencyComponent::CurrencyBarSequence(std::shared_ptr<GameCurrency::Currency> model, int) {
    auto s = Tweens::NewSequence();
    auto* bar = _currencyBar.Get();
    if (!bar) return s;
    bar->Setup(*model);
    // The slot only presents a number here, so its buttons are switched off after Setup.
    bar->SetButtonsState(false);
    auto* header = _barHeader.Get();
    if (header) {
        // The text is written while building, not in the start step; the zero scale from
        // ResetAnimation keeps it out of sight until the header grows in.
        header->text = TextPresets::GetLocalization(Presets::InGameText::REWARD_YOUR_CURRENCY, CurrencyName(model->Type()));
        s.Append(ScaleSequence(_currencyBarSequenceData, header->GetGameObject()));
    }
    s.Join(ScaleSequence(_currencyBarSequenceData, bar->GetGameObject()));
    // The slot's count to the real balance, inside the step, so that a tap completing the step
    // completes the count too.
    if (auto count = bar->GetAnimationForCurrencySlot(model->RealBalance())) {
        s.Append(*count);
    } else {
        // Without a count animation the slot jumps straight to the real balance, so the step still
        // ends on the same figure.
        engine::Ref<CurrencySlot> ref(bar);
        const int after = model->RealBalance();
        s.AppendCallback([ref, after] {
            if (auto* b = ref.Get()) b->SetFormattedCount(after);
        });
    }
    return s;
}

// ---- part card

void UIRewardWindowPartComponent::ResetAnimation() {
    UIRewardWindowContainerComponent::ResetAnimation();
    SetActive(_partContainer.Get(), false);
    SetActive(_partsBarContainer.Get(), false);
    // This and the next two lines undo what SurplusSequence leaves behind: a faded bar and a
    // visible coin slot. GroupOf adds a missing canvas group, so the fades find one later.
    if (auto* g = GroupOf(_partsBarContainer.Get())) g->alpha = 1;
    if (auto* g = GroupOf(ObjectOf(_currencySlot))) g->alpha = 0;
    SetActive(ObjectOf(_currencySlot), false);
    SetActive(_partImageNewBackground.Get(), false);
    SetActive(_partImageNewContainer.Get(), false);
}

Sequence UIRewardWindowPartComponent::NewBadgeSequence() {
    return BadgeSequence(_partImageNewContainer.Get(), _partImageNewText.Get(), _partImageNewTextSequenceData,
                         _partTransformNewShine.Get(), _partImageNewShineSequenceData);
}

Sequence UIRewardWindowPartComponent::PartAnimationSequence(const PartCardUIAdapter& p) {
    auto& parts = Data::RoverPartsManager::Instance();
    auto part = parts.GetPartByID(p.ID);
    // A part the catalogue does not know is still presented: it is treated as Common, and its id
    // stands in for the name in the header.
    const Data::RarityType rarity = part ? part->Rarity : Data::RarityType::Common;
    const auto& sprites = SpriteHelperUI::Default();
    if (auto* card = _card.Get()) {
        card->SetReward(p);
        card->GetGameObject()->SetActive(false);
    }
    SetActive(_partImageNewContainer.Get(), false);  // the badge comes in after the value
    auto s = Tweens::NewSequence();
    s.Append(HeaderSequence(part ? TextPresets::GetLocalization(part->LocalizationName()) : p.ID));
    // Exactly one of the two shine containers is on, chosen by whether the part is new.
    SetActive(_newShineContainer.Get(), p.IsNew);
    SetActive(_defaultShineContainer.Get(), !p.IsNew);
    // Coloured directly while building, with the image's alpha kept; the shared shine joined below
    // gets its colour in its own start step.
    if (auto* i = _partShineImage.Get()) i->color = ToColorF(Presets::ColorPresets::GetShadowColorByPartRarity(rarity)).WithAlpha(i->color.a);
    SetActive(_partImageNewBackground.Get(), p.IsNew);
    s.Append(ScaleSequence(_partImageSequenceData, _partContainer.Get()));
    s.Join(ShineImageSequence(sprites.GetRarityColor(rarity)));

    // The value: every card surplus pays coins, shown as such; otherwise the cards the part got.
    if (_checkAddedValueEqualsExtraValue && p.AddedValue == 0 && p.ExtraValue != 0) {
        // With AddedValue 0 and ExtraValue 7 the label is the coin compensation for 7 cards of
        // this rarity. With 5 and 2 the other branch shows 5 cards, and the 2 surplus ones are
        // left to SurplusSequence. With both at 0 there is no value step at all.
        const auto coins = parts.GetCompensationOverParts(rarity, p.ExtraValue);
        s.Append(RewardValueSequence(
            Fmt::FormatCurrency(coins.Price, CurrencyTypes::COINS, Fmt::CurrencyIconPosition::Right, 100, Fmt::DefaultIconColor, true),
            std::nullopt));
    } else if (p.AddedValue != 0) {
        s.Append(RewardValueSequence(Fmt::FormatPartCards(p.AddedValue, rarity, Fmt::CurrencyIconPosition::Right, 100),
                                     std::nullopt));
    }
    if (p.IsNew) s.Append(NewBadgeSequence());

    // The card bar, for a part the player owns: from the free cards before, filling by the cards
    // that went to the part (surplus cards never reach the bar).
    auto* slider = _partsBarSlider.Get();
    auto* progress = Data::UserProgress::Instance();
    // Null when there is no progress object or the player has no entry for the part; the whole bar
    // block, surplus included, is then skipped.
    auto owned = progress ? progress->GetRoverPartProgressByID(p.ID) : nullptr;
    if (_partsBarContainer && slider && owned) {
        // Stays at -1 when the part cannot be upgraded, and the bar is then shown without a
        // filling step. Otherwise it is the card price of the next level, so a part at level 3 is
        // measured against the price of level 4.
        int maximum = -1;
        if (progress->IsPartUpgradable(p.ID)) maximum = parts.GetLevelPrice(p.ID, owned->Level.Value() + 1).Cards;
        slider->SetValue(p.ValueBeforeAdding, maximum, rarity);
        s.Append(ScaleSequence(_partsBarSequenceData, _partsBarContainer.Get()));
        // Only AddedValue fills the bar: 4 free cards before and 6 added run it from 4 to 10.
        if (maximum != -1 && p.AddedValue != 0) s.Append(slider->SetAnimatedValue(p.ValueBeforeAdding, p.AddedValue, maximum));

        // With the flag set the surplus steps are left out of this sequence. The fade and the
        // pause are arguments, so SurplusSequence can also be built with other timings.
        if (!_surplusOnCard) s.Append(SurplusSequence(p, _partsBarFadeOutSequenceData, _surplusPause));
    }
    return s;
}

// Replaces the card bar by a coin slot: the bar's text announces the maximum, a pause follows, the
// bar fades out, the slot fades in and counts the compensation. The result is empty without a
// surplus, without one of the widgets, or for a part the player has no progress on.
Sequence UIRewardWindowPartComponent::SurplusSequence(const PartCardUIAdapter& p, const UI::SequenceData<float>& barFade, float delay) {
    auto s = Tweens::NewSequence();
    auto* slider = _partsBarSlider.Get();
    auto* slot = _currencySlot.Get();
    auto* progress = Data::UserProgress::Instance();
    if (p.ExtraValue <= 0 || !slider || !slot || !_partsBarContainer || !progress || !progress->GetRoverPartProgressByID(p.ID))
        return s;
    engine::Ref<CurrencySlot> slotRef(slot);
    auto* slotGroup = GroupOf(slot->GetGameObject());
    // Neither group can be null, since both objects were checked above and GroupOf adds the
    // component where it is absent. The fade lambdas rely on that.
    auto* barGroup = GroupOf(_partsBarContainer.Get());
    // The price pair serves as a range: with SetExtraCoins(100, 170) the slot opens at 100 and
    // ends at 170.
    const int from = p.ExtraCoins.LowerPrice, to = p.ExtraCoins.Price;
    s.Append(slider->GetTextAnimation(TextPresets::GetLocalization(Presets::InGameText::PART_MAX_PARTS), barFade.Duration));
    s.AppendInterval(delay);
    s.Append(barFade.GetSequence<Tween>([barGroup](float a) { barGroup->alpha = a; },
                                        [barGroup](float end, float d) { return GroupFade(barGroup, end, d); }));
    s.Append(_currencySlotFadeInSequenceData.GetSequence<Tween>(
        [slotRef, slotGroup, from](float a) {
            auto* sl = slotRef.Get();
            if (!sl) return;
            // Real and displayed balance both start at the lower value, so the slot shows no part
            // of the compensation before the count begins. Setup comes before activation, so an
            // earlier number is not seen.
            GameCurrency::Currency model(CurrencyTypes::COINS, from);
            model.SetVisualBalance(from);
            sl->Setup(model);
            sl->SetButtonsState(false);
            sl->GetGameObject()->SetActive(true);
            slotGroup->alpha = a;
        },
        [slotGroup](float end, float d) { return GroupFade(slotGroup, end, d); }));
    // The count itself, inside the step: a tap completing the step lands on the total.
    s.Append(Tweens::Value(float(from), float(to), 0.5f, [slotRef](float v) {
        // Adding a half before the cut to int rounds a non-negative value to the nearest: 120.4
        // gives 120 and 120.6 gives 121.
        if (auto* sl = slotRef.Get()) sl->SetFormattedCount(int(v + 0.5f));
    }));
    // Sets the exact integer at the end, because a float cannot hold every int: 16777217 would
    // come out of the count as 16777216.
    s.AppendCallback([slotRef, to] {
        if (auto* sl = slotRef.Get()) sl->SetFormattedCount(to);
    });
    return s;
}

// ---- pilot skin

void UIRewardWindowPilotSkinComponent::ResetAnimation() {
    UIRewardWindowContainerComponent::ResetAnimation();
    // The container is activated again by the start step of its own ScaleSequence.
    SetActive(_partContainer.Get(), false);
    SetActive(_partImageNewBackground.Get(), false);
    SetActive(_partImageNewContainer.Get(), false);
}

Sequence UIRewardWindowPilotSkinComponent::SkinAnimationSequence(const SkinUIAdapter& skin) {
    if (auto* card = _card.Get()) {
        card->SetReward(skin);
        card->GetGameObject()->SetActive(false);
    }
    SetActive(_partImageNewContainer.Get(), false);
    auto s = Tweens::NewSequence();
    // Unlike the part component, a skin has neither a header nor a value step; its sequence opens
    // with the picture.
    SetActive(_newShineContainer.Get(), true);  // every skin comes new
    const auto& item = skin.DataItem();
    if (item) {
        if (auto* p = _skinnerUI.Get()) p->ApplySkin(*item);
        // The three comparisons exclude each other, so at most one body container is on, and a
        // skin for any other clothes slot turns all three off.
        SetActive(_headContainer.Get(), item->SkinClothes == Data::SkinPartClothes::Helm);
        SetActive(_torsoContainer.Get(), item->SkinClothes == Data::SkinPartClothes::Chest);
        SetActive(_pantsContainer.Get(), item->SkinClothes == Data::SkinPartClothes::Pants);
    }
    SetActive(_partImageNewBackground.Get(), true);
    s.Append(ScaleSequence(_partImageSequenceData, _partContainer.Get()));
    // The shine takes the Legendary colour for every skin; no rarity is read from the item.
    s.Join(ShineImageSequence(SpriteHelperUI::Default().GetRarityColor(Data::RarityType::Legendary)));
    if (_partImageNewContainer)
        s.Append(BadgeSequence(_partImageNewContainer.Get(), _partImageNewText.Get(), _partImageNewTextSequenceData,
                               _partTransformNewShine.Get(), _partImageNewShineSequenceData));
    return s;
}

// ---- star pass

void UIRewardWindowStarPassComponent::ResetAnimation() {
    UIRewardWindowContainerComponent::ResetAnimation();
    SetActive(_passContainer.Get(), false);
    SetActive(_uiParticleBigStar.Get(), false);
    SetActive(_uiParticleSmallStar.Get(), false);
    // These objects are switched off by the last callback of StarPassAnimationSequence, so they
    // have to be switched on again for a replay. The particle containers above stay off until
    // their own step.
    for (auto* g : {_uiParticleBigStarAnimation.Get(), _uiParticleSmallStarAnimation.Get()})
        if (g) {
            g->GetGameObject()->SetActive(true);
            g->alpha = 1;
        }
    // Puts back the colour the tint starts from, since a finished run leaves the image in the
    // finish colour.
    if (auto* i = _passShineImageTop.Get()) i->color = _passImageStartColorAnimation;
    if (auto* h = _barHeader.Get()) {
        h->text.clear();
        SetScale(h->GetGameObject(), {0, 0, 0});
    }
}

Sequence UIRewardWindowStarPassComponent::StarPassAnimationSequence() {
    auto s = Tweens::NewSequence();
    GameObject* pass = _passContainer.Get();
    // The still form: the pass simply appears, with no shine, particles or activation header.
    if (!_needAnimation) {
        s.AppendCallback([pass] {
            if (pass) pass->SetActive(true);
        });
        return s;
    }
    GameObject* shine = _defaultShineContainer.Get();
    const Vector3 shineStart = _shineStartSequenceData;
    if (pass)
        s.Append(ScaleSequence(_passImageStartSequenceData, pass, [shine, shineStart] {
            // The shine has no start step of its own, so it is shown and given its start scale
            // together with the pass; the grow tween joined below takes it from there.
            if (shine) {
                shine->SetActive(true);
                shine->GetTransform()->SetLocalScale(shineStart);
            }
        }));
    if (shine) {
        auto grow = ScaleTween(shine, _shineStartEndValueSequenceData, _passImageAnimationDuration);
        grow.SetEase(_shineStartAnimationEase);
        s.Join(grow);
    }
    GameObject* big = _uiParticleBigStar.Get();
    GameObject* small = _uiParticleSmallStar.Get();
    // The two particle objects go together: if either is missing, neither is switched on. The
    // callback sits between the pop of the pass and the finishing step.
    if (big && small) s.AppendCallback([big, small] { big->SetActive(true), small->SetActive(true); });
    const float t = _passImageFinishAnimationTime;
    // Gathers the finishing tweens so that they run side by side over the same time t and enter
    // the main sequence as one step.
    auto finish = Tweens::NewSequence();
    // Sets the ease on each tween before joining it, which lets the pass, the shine and the star
    // groups follow different curves inside one step.
    auto eased = [&finish](Tween tw, EaseType ease) {
        tw.SetEase(ease);
        finish.Join(tw);
    };
    if (pass) eased(ScaleTween(pass, _passImageFinishSequenceData, t), _passImageFinishAnimationEase);
    for (auto* g : {_uiParticleBigStarAnimation.Get(), _uiParticleSmallStarAnimation.Get()})
        if (g) eased(GroupFade(g, 0, t), _passImageFinishAnimationEase);
    if (shine) eased(ScaleTween(shine, _shineFinishEndValueSequenceData, t), _shineFinishAnimationEase);
    if (auto* top = _passShineImageTop.Get()) {
        const auto from = _passImageStartColorAnimation, to = _passImageFinishColorAnimation;
        engine::Ref<eui::Image> ref(top);
        // Blends all four channels, alpha included, by k from 0 to 1: a red of 0.2 going to 1.0
        // stands at 0.6 when k is 0.5.
        auto tint = Tweens::Value(0, 1, t, [ref, from, to](float k) {
            if (auto* i = ref.Get())
                i->color = {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k, from.b + (to.b - from.b) * k,
                            from.a + (to.a - from.a) * k};
        });
        tint.SetEase(_shineFinishAnimationEase);
        finish.Join(tint);
    }
    s.Append(finish);
    if (auto* h = _barHeader.Get()) {
        const std::string text = TextPresets::GetLocalization(Presets::InGameText::STAR_PASS) + " " +
                                 TextPresets::GetLocalization(Presets::InGameText::ACTIVATED);
        // The text is set only in the start step, so the header stays empty, as ResetAnimation
        // left it, until the finish is over.
        s.Append(ScaleSequence(_headerBarSequenceData, h->GetGameObject(), [h, text] { h->text = text; }));
    }
    engine::Ref<eui::CanvasGroup> bigGroup = _uiParticleBigStarAnimation, smallGroup = _uiParticleSmallStarAnimation;
    // The groups have faded to alpha 0 by now. Their objects are switched off first, so that
    // restoring alpha to 1 for the next run does not make the stars flash up again.
    s.AppendCallback([bigGroup, smallGroup] {
        for (auto* g : {bigGroup.Get(), smallGroup.Get()})
            if (g) {
                g->GetGameObject()->SetActive(false);
                g->alpha = 1;
            }
    });
    return s;
}

// ---- the item

void UIRewardWindowItemAnimation::ResetAnimation() {
    // Resets every component and not just the last one played, as the next reward may be of
    // another kind.
    if (auto* c = _currencyComponent.Get()) c->ResetAnimation();
    if (auto* c = _partComponent.Get()) c->ResetAnimation();
    if (auto* c = _skinComponent.Get()) c->ResetAnimation();
    if (auto* c = _starPassComponent.Get()) c->ResetAnimation();
    if (auto* b = _fullscreenButton.Get()) b->GetGameObject()->SetActive(false);
    if (auto* c = _card.Get()) {
        c->GetGameObject()->SetActive(false);
        // The card is hidden by deactivation, so its scale goes to 1 and not to 0: it appears at
        // full size even when activated without a scale step.
        SetScale(c->GetGameObject(), {1, 1, 1});
    }
}

Sequence UIRewardWindowItemAnimation::CurrencyAnimationSequence(const CurrencyUIAdapter& currency) {
    auto* c = _currencyComponent.Get();
    if (!c) return Tweens::NewSequence();
    // Only this component's object is switched on; the objects of the other components are left as
    // they are. The next three methods work the same way.
    c->GetGameObject()->SetActive(true);
    return c->CurrencyAnimationSequence(currency);
}

Sequence UIRewardWindowItemAnimation::PartAnimationSequence(const PartCardUIAdapter& card) {
    auto* c = _partComponent.Get();
    if (!c) return Tweens::NewSequence();
    c->GetGameObject()->SetActive(true);
    return c->PartAnimationSequence(card);
}

Sequence UIRewardWindowItemAnimation::SkinAnimationSequence(const SkinUIAdapter& skin) {
    auto* c = _skinComponent.Get();
    if (!c) return Tweens::NewSequence();
    c->GetGameObject()->SetActive(true);
    return c->SkinAnimationSequence(skin);
}

Sequence UIRewardWindowItemAnimation::StarPassAnimationSequence() {
    auto* c = _starPassComponent.Get();
    if (!c) return Tweens::NewSequence();
    c->GetGameObject()->SetActive(true);
    return c->StarPassAnimationSequence();
}

// Locations have no component of their own, so the currency component lends its header, shine and
// picture timing while the card shows the location. The result is nullopt if the card, that
// component or the card's location container is missing.
std::optional<Sequence> UIRewardWindowItemAnimation::LocationSequence(const LocationUIAdapter& location) {
    auto* card = _card.Get();
    auto* view = _currencyComponent.Get();
    if (!card || !view) return std::nullopt;
    card->SetReward(location);
    if (!card->_locationContainer) return std::nullopt;
    card->GetGameObject()->SetActive(false);
    auto s = Tweens::NewSequence();
    s.Append(view->HeaderSequence(TextPresets::GetLocalization(Presets::InGameText::PLANET)));
    s.Append(UIRewardWindowContainerComponent::ScaleSequence(view->_currencyImageSequenceData, card->GetGameObject()));
    s.Join(view->ShineImageSequence({1, 0.85f, 0.45f, 1}));
    return s;
}

// Picks the component by the type the variant holds. A location gives nullopt, so the caller has
// to turn to LocationSequence for it, while a missing component gives an empty sequence instead.
// The star pass is no alternative of the variant and is played through StarPassAnimationSequence.
std::optional<Sequence> UIRewardWindowItemAnimation::GetSequence(const RewardUIItem& item) {
    if (auto* c = std::get_if<CurrencyUIAdapter>(&item)) return CurrencyAnimationSequence(*c);
    if (auto* p = std::get_if<PartCardUIAdapter>(&item)) return PartAnimationSequence(*p);
    if (auto* s = std::get_if<SkinUIAdapter>(&item)) return SkinAnimationSequence(*s);
    return std::nullopt;
}

}  // namespace Zelv::UI::Windows
