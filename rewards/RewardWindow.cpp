/*
 * Presents earned rewards and fills the UI containers that display them. Opening the window starts
 * one coroutine that walks through the configured chests: box and shine, currencies, parts, skins,
 * star pass, then a summary when a chest holds two or more rewards. Each reward step plays a tween
 * sequence and waits for a tap on the fullscreen button; when the coroutine ends, its completion
 * event closes the window. Containers are given data first, which stores their starting values,
 * and are then asked for sequences built from those values. The config has to be set before the
 * window opens.
 */
#include "rewards/RewardWindow.h"

#include "rewards/PartIcon.h"

#include "core/toolkit/Presets.h"
#include "core/toolkit/TextPresets.h"
#include "core/toolkit/TweenHelpers.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "ui/SpriteHelperUI.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/Widgets.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Zelv::UI::Windows {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::tween::EaseType;
using engine::tween::Sequence;
using engine::tween::Tweens;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;
using Presets::TextPresets;
namespace eui = engine::ui;

namespace {

using engine::ui::ToColorF;

void SetScale(GameObject* o, float s) {
    if (o) o->GetTransform()->SetLocalScale({s, s, s});
}
using ScaleTweens::PopIn;
using ScaleTweens::ScaleTo;
std::string CurrencyName(CurrencyTypes type) { return TextPresets::GetLocalization(engine::EnumToString(type)); }
// A counter written into a text from `from` to `to`.
engine::tween::Tween Count(eui::Text* text, int from, int to, float duration, std::string prefix = "") {
    return Tweens::Value(float(from), float(to), duration, [text, prefix](float v) {
        // The cast to int cuts toward zero, so half a unit is added away from zero first: 2.6
        // becomes 3.1 and shows 3, while -2.6 becomes -3.1 and shows -3.
        text->text = prefix + std::to_string(int(v + (v >= 0 ? 0.5f : -0.5f)));
    });
}

}  // namespace

// ---- style

RewardWindowStyle RewardWindowStyle::Parse(const std::string& json) {
    // Parsing is strict: malformed JSON, a non-object root, an unknown key or a value that is
    // negative or not a number throws std::invalid_argument. Nothing partly filled is returned,
    // because the style is a local until the end.
    std::string why;
    const auto j = engine::json::ParseDocument(json, &why);
    if (j.is_discarded()) throw std::invalid_argument("the reward window style is not valid JSON (" + why + ")");
    if (!j.is_object()) throw std::invalid_argument("the reward window style is not an object");
    // Starts from the member defaults, so a key left out of the JSON keeps its default.
    RewardWindowStyle s;
    // Maps each accepted key to the field it fills. A new style field needs an entry here, or its
    // key is rejected as unknown.
    const std::pair<const char*, float*> fields[] = {
        {"fullscreenPauseDuration", &s.FullscreenPauseDuration}, {"itemSequenceDelay", &s.ItemSequenceDelay},
        {"popDuration", &s.PopDuration}, {"countDuration", &s.CountDuration}, {"boxDuration", &s.BoxDuration},
        {"shineDuration", &s.ShineDuration}, {"summarySpacing", &s.SummarySpacing}, {"cardScale", &s.CardScale}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        float* target = nullptr;
        for (auto& [name, field] : fields)
            if (it.key() == name) target = field;
        if (!target) throw std::invalid_argument("unknown reward window style key: " + it.key());
        // Zero passes this test; only values below it are refused.
        if (!it.value().is_number() || it.value().get<double>() < 0)
            throw std::invalid_argument("reward window style " + it.key() + " must be a number not below 0");
        *target = it.value().get<float>();
    }
    return s;
}

RewardWindowStyle RewardWindowStyle::Load() {
    // An absent resource gives the defaults silently, while a present but invalid one gives them
    // with an error in the log, so a bad style does not stop the window.
    auto text = engine::content::LoadTextResource("UI/RewardWindow");
    if (!text) return {};
    try {
        return Parse(*text);
    } catch (const std::exception& e) {
        engine::log::Errorf("RewardWindowStyle: {0}; the defaults are used", e.what());
        return {};
    }
}

// ---- containers

const SpriteHelperUI& BaseCurrencyContainerUI::Sprites() const {
    // A helper assigned to this container wins over the shared default one.
    return SpriteHelperUi ? *SpriteHelperUi : SpriteHelperUI::Default();
}

void BaseCurrencyContainerUI::SetCurrencyData(const CurrencyUIAdapter& a) {
    const CurrencyTypes type = a.CurrencyData.CurrencyType;
    std::string sprite = Sprites().GetRewardSpriteSmallPack(type);
    // The first entry for the type decides. If its sprite is empty the small pack sprite stays,
    // and later entries for the same type are not consulted.
    for (const auto& custom : _customSprites)
        if (custom.type == type) {
            if (!custom.sprite.empty()) sprite = custom.sprite;
            break;
        }
    SetCurrencyData(a.CurrencyData, sprite);
}

void BaseCurrencyContainerUI::SetCurrencyData(const CurrencyItem& item, const std::string& sprite) {
    if (auto* i = _uiImageCurrency.Get()) i->SetSprite(sprite);
    SetQuantityData(item);
}

void BaseCurrencyContainerUI::SetCurrencyData(const CurrencyItem& item, bool isSmallPack) {
    if (auto* i = _uiImageCurrency.Get())
        i->SetSprite(isSmallPack ? Sprites().GetRewardSpriteSmallPack(item.CurrencyType) : Sprites().GetRewardSprite(item.CurrencyType));
    SetQuantityData(item);
}

void BaseCurrencyContainerUI::SetQuantityData(const CurrencyItem& item) {
    auto* t = _uiTextCurrencyQuantity.Get();
    if (!t) return;
    // Switched on again here because ShowBalanceOnly may have hidden the text on an earlier use.
    t->GetGameObject()->SetActive(true);
    t->text = _showCurrencyIconInText ? GameCurrency::GetFormattedValue(item, false, 100, true) : std::to_string(item.Price);
    if (_paintTextToCurrencyColor) t->color = Sprites().GetCurrencyColor(item.CurrencyType);
}

// Besides filling the texts, this records the balance from before the reward.
// GetCurrencyAccrualAnimation counts up from that value, so the data has to be set before that
// sequence is built.
void RewardCurrencyContainerUI::SetCurrencyData(const CurrencyUIAdapter& a) {
    const CurrencyTypes type = a.CurrencyData.CurrencyType;
    _currencyBeforeIncrement = CurrencyItem(a.ValueBeforeAdding, type);
    if (auto* t = _uiTextUserCurrencyValue.Get()) t->text = std::to_string(a.ValueBeforeAdding);
    if (auto* t = _uiTextCurrencyName.Get()) {
        t->text = CurrencyName(type);
        // Alpha goes back to 1 because GetCurrencyFieldJump leaves the name at 0 until its
        // sequence plays.
        t->color = ToColorF(Presets::ColorPresets::GetShadowColorByCurrency(type)).WithAlpha(1);
    }
    if (auto* t = _uiTextYourCurrency.Get())
        t->text = TextPresets::GetLocalization(Presets::InGameText::REWARD_YOUR_CURRENCY, CurrencyName(type));
    // The reward card shows the currency's own icon rather than a pack.
    if (auto* i = _uiImageCurrency.Get()) i->GetGameObject()->SetActive(true);
    // The icon and the name are activated here, and the quantity in SetQuantityData; together they
    // undo what ShowBalanceOnly hides on a reused container.
    if (auto* t = _uiTextCurrencyName.Get()) t->GetGameObject()->SetActive(true);
    SetCurrencyData(a.CurrencyData, Sprites().GetCurrencyImage(type));
}

// Leaves just the balance and a caption visible. The balance text itself is not written here, so
// it keeps what was set before.
void RewardCurrencyContainerUI::ShowBalanceOnly(const std::string& caption) {
    GetGameObject()->SetActive(true);
    auto hide = [](eui::Graphic* g) {
        if (g) g->GetGameObject()->SetActive(false);
    };
    hide(_uiImageCurrency.Get());
    hide(_uiTextCurrencyName.Get());
    hide(_uiTextCurrencyQuantity.Get());
    if (auto* t = _uiTextYourCurrency.Get()) t->text = caption;
}

// Counts the balance text from the stored value up by the added price: 100 with 25 added runs from
// 100 to 125. Without a balance text the result is an empty sequence, which callers can still
// append or join.
Sequence RewardCurrencyContainerUI::GetCurrencyAccrualAnimation(const CurrencyItem& adding, bool isSavingValue, float duration) {
    auto s = Tweens::NewSequence();
    auto* text = _uiTextUserCurrencyValue.Get();
    if (!text) return s;
    GameObject* o = text->GetGameObject();
    s.AppendCallback([o] { o->SetActive(true); });
    // Read while the sequence is built, not while it plays. Two sequences built before either has
    // played would both count from the same number.
    const int from = _currencyBeforeIncrement.Price;
    s.Append(Count(text, from, from + adding.Price, duration));
    // The balance swells and settles six times while it counts, ticking as it goes.
    engine::Transform* tr = o->GetTransform();
    auto pulse = Tweens::To<Vector3>([tr] { return tr->LocalScale(); }, [tr](const Vector3& v) { tr->SetLocalScale(v); },
                                     Vector3{1.04f, 1.03f, 0}, 0.0833f);
    pulse.SetLoops(6, engine::tween::LoopType::Yoyo);
    s.Join(pulse);
    // One tick per unit, up to eight, spread evenly from the start of the count. Adding 3 over 0.6
    // s ticks at 0, 0.2 and 0.4 s; adding 500 ticks eight times; adding 0 makes no sound.
    const int ticks = std::clamp(std::abs(adding.Price), 0, 8);
    for (int i = 0; i < ticks; ++i)
        s.InsertCallback(duration * float(i) / float(std::max(ticks, 1)), [] {
            if (TextFieldAnimationUI::PlayScoreTick) TextFieldAnimationUI::PlayScoreTick();
        });
    // Moves the stored balance forward once the count has finished, so a following reward of the
    // same currency continues from 125 rather than from 100. The weak reference covers a container
    // destroyed before the callback runs.
    if (isSavingValue) {
        engine::Ref<RewardCurrencyContainerUI> self(this);
        const int add = adding.Price;
        s.AppendCallback([self, add] {
            if (auto* c = self.Get()) c->_currencyBeforeIncrement.Price += add;
        });
    }
    return s;
}

namespace {
// Tweens the vertical position only; x is read afresh on each update, so a horizontal change made
// meanwhile is kept.
Sequence AnchorY(eui::RectTransform* r, float to, float duration) {
    return Tweens::NewSequence().Append(Tweens::To<float>([r] { return r->anchoredPosition.y; },
                                                          [r](const float& y) { r->SetAnchoredPosition({r->anchoredPosition.x, y}); }, to,
                                                          duration));
}
// Adds the group on first use, so objects can be faded without one being set up beforehand.
eui::CanvasGroup* GroupOf(GameObject* o) {
    auto* g = o->GetComponent<eui::CanvasGroup>();
    return g ? g : o->AddComponent<eui::CanvasGroup>();
}
// A text dropping in from (0, startOffset) to the y it had when the sequence was built, fading in.
Sequence FieldJump(eui::Text* t, float startOffset, float duration) {
    auto s = Tweens::NewSequence();
    if (!t) return s;
    auto* r = eui::RectOf(t->GetGameObject());
    // The resting place is taken from the current position, so the sequence must be built while
    // the text is at rest. Built halfway through another jump, it would settle at that halfway
    // height.
    const float restY = r->anchoredPosition.y;
    engine::Ref<eui::Text> ref(t);
    s.AppendCallback([ref, r, startOffset] {
        if (ref.Get()) r->SetAnchoredPosition({0, startOffset});
    });
    s.Append(AnchorY(r, restY, duration));
    // The fade runs from the alpha the text has to 1, so a caller that wants it to start invisible
    // lowers the alpha first, as GetCurrencyFieldJump does.
    s.Join(Tweens::To<float>([t] { return t->color.a; }, [t](const float& a) { t->SetAlpha(a); }, 1, duration));
    return s;
}
// A text growing from 0 to 1 along the curve.
Sequence QuantityJump(eui::Text* t, const engine::tween::AnimationCurve& curve, float duration) {
    auto s = Tweens::NewSequence();
    if (!t) return s;
    GameObject* o = t->GetGameObject();
    s.AppendCallback([o] { SetScale(o, 0); });
    auto grow = ScaleTo(o, 1, duration, EaseType::Linear);
    // The curve replaces the linear ease given just above, which only fills the parameter.
    grow.SetEase(curve);
    s.Append(grow);
    return s;
}
}  // namespace

// Building this sequence already hides the block and sets its alpha to 0, so it stays out of sight
// until the sequence reaches it. Playing it activates the block at startOffset, then slides it to
// y 0 while fading it in.
Sequence RewardCurrencyContainerUI::GetCurrencyJump(float startOffset, float duration) {
    auto s = Tweens::NewSequence();
    GameObject* block = _uiAnimationContainerUserCurrency.Get();
    if (!block) return s;
    block->SetActive(false);
    // The assigned group is preferred; otherwise one is found on, or added to, the block itself.
    auto* g = _canvasGroup.Get() ? _canvasGroup.Get() : GroupOf(block);
    g->alpha = 0;
    auto* r = eui::RectOf(block);
    s.AppendCallback([block, r, startOffset] {
        block->SetActive(true);
        r->SetAnchoredPosition({0, startOffset});
    });
    s.Append(AnchorY(r, 0, duration));
    s.Join(Tweens::To<float>([g] { return g->alpha; }, [g](const float& a) { g->alpha = a; }, 1, duration));
    return s;
}

Sequence RewardCurrencyContainerUI::GetCurrencyFieldJump(float startOffset, float duration) {
    // Hidden at build time, since the sequence may sit behind other steps before it starts.
    if (auto* t = _uiTextCurrencyName.Get()) t->SetAlpha(0);
    return FieldJump(_uiTextCurrencyName.Get(), startOffset, duration);
}

Sequence RewardCurrencyContainerUI::GetCurrencyQuantityJump(const engine::tween::AnimationCurve& curve, float duration) {
    // Scaled to 0 at build time as well as in the sequence's first callback: this hides the number
    // while it waits, and the callback covers a scale changed in between.
    if (auto* t = _uiTextCurrencyQuantity.Get()) SetScale(t->GetGameObject(), 0);
    return QuantityJump(_uiTextCurrencyQuantity.Get(), curve, duration);
}

Sequence BasePartContainerUI::GetAnchorJumpYSequence(eui::RectTransform* rect, float from, float to, float duration) {
    auto s = Tweens::NewSequence();
    if (!rect) return s;
    // The start position is applied when the sequence plays, so the rect stays where it is until
    // then.
    s.AppendCallback([rect, from] { rect->SetAnchoredPosition({rect->anchoredPosition.x, from}); });
    s.Append(AnchorY(rect, to, duration));
    return s;
}

Sequence BasePartContainerUI::GetFade(GameObject* o, float from, float to, float duration) {
    auto s = Tweens::NewSequence();
    if (!o) return s;
    auto* g = GroupOf(o);
    // The starting alpha is likewise applied on play, so a faded object keeps its current look
    // while the sequence waits.
    s.AppendCallback([g, from] { g->alpha = from; });
    s.Append(Tweens::To<float>([g] { return g->alpha; }, [g](const float& a) { g->alpha = a; }, to, duration));
    return s;
}

// The format is a fmt pattern with the quantity as argument 0, so "+{0}" with 5 gives "+5". It is
// only known at run time, hence fmt::runtime, and a malformed pattern throws.
void BasePartContainerUI::SetPartData(const Data::RoverPartDataItem& part, int quantity, const std::string& format) {
    if (auto* t = _uiTextPartName.Get()) {
        t->text = TextPresets::GetLocalization(part.LocalizationName());
        // Only the colour turns white; the alpha is kept so that a fade state already applied to
        // the text survives.
        t->color = {1, 1, 1, t->color.a};
    }
    if (auto* i = _uiImagePart.Get()) i->SetSprite(PartIconSprite(part));
    if (auto* t = _uiTextPartQuantity.Get()) {
        t->GetGameObject()->SetActive(true);
        t->text = fmt::format(fmt::runtime(format), quantity);
        t->color = {1, 1, 1, t->color.a};
    }
    if (auto* b = _uiPartRarityBorder.Get()) b->SetSprite(SpriteHelperUI::Default().GetPartRarityBorder(part.Rarity));
}

Sequence BasePartContainerUI::GetNameFieldJump(float startOffset, float duration) {
    return FieldJump(_uiTextPartName.Get(), startOffset, duration);
}

Sequence BasePartContainerUI::GetQuantityFieldJump(const engine::tween::AnimationCurve& curve, float duration) {
    return QuantityJump(_uiTextPartQuantity.Get(), curve, duration);
}

void BasePartContainerWithSliderUI::SetPartData(const PartCardUIAdapter& card) {
    // A part the player has progress for goes to the overload below, which knows its level. The
    // rest of this method handles a part without progress, including the case of no progress
    // object at all.
    auto* progress = Data::UserProgress::Instance();
    auto owned = progress ? progress->GetRoverPartProgressByID(card.ID) : nullptr;
    if (owned) return SetPartData(owned, card);
    auto part = Data::RoverPartsManager::Instance().GetPartByID(card.ID);
    if (part) {
        // Surplus cards count towards the number shown: 3 added with 2 surplus reads "+5".
        BasePartContainerUI::SetPartData(*part, card.AddedValue + card.ExtraValue, "+{0}");
    } else {
        // An ID missing from the catalogue is shown raw, so the reward still appears with its
        // quantity.
        if (auto* t = _uiTextPartName.Get()) t->text = card.ID;
        if (auto* t = _uiTextPartQuantity.Get()) t->text = fmt::format("+{0}", card.AddedValue + card.ExtraValue);
    }
    _partProgress = nullptr;
    _partId = card.ID;
    _cardCountBeforeUpdate = card.ValueBeforeAdding;
    _cardSliderNeedDisable = false;
    // -1 stands for no next level to fill towards, and it makes GetIncrementCardsAnimation return
    // an empty sequence.
    _maximum = -1;
    if (auto* slider = _cardSlider.Get())
        slider->SetValue(_cardCountBeforeUpdate, _maximum, part ? part->Rarity : Data::RarityType::Common);
}

void BasePartContainerWithSliderUI::SetPartData(std::shared_ptr<Data::UserPart> owned, const PartCardUIAdapter& card) {
    // Prefers the part data attached to the progress entry and looks it up by ID only when that is
    // unset.
    auto part = owned->RPDI ? owned->RPDI : Data::RoverPartsManager::Instance().GetPartByID(card.ID);
    if (part) BasePartContainerUI::SetPartData(*part, card.AddedValue + card.ExtraValue, "+{0}");
    // The progress and ID have to be stored before _maximum is worked out below, because
    // NextLvlCardsCount reads both fields. In the other order it would use those of the previous
    // card.
    _partProgress = owned;
    _partId = card.ID;
    _cardCountBeforeUpdate = card.ValueBeforeAdding;
    // A new part gets no slider motion: both GetIncrementCardsAnimation and GetSliderJump test
    // this flag and return empty sequences.
    _cardSliderNeedDisable = card.IsNew;
    auto& parts = Data::RoverPartsManager::Instance();
    // At the highest level there is nothing left to collect for, so the target is -1. Otherwise it
    // is the card price of the next level: a part at level 2 of 5 uses the price of level 3.
    _maximum = parts.PartMaxLevel(card.ID) == owned->Level.Value() ? -1 : NextLvlCardsCount();
    if (auto* slider = _cardSlider.Get())
        slider->SetValue(_cardCountBeforeUpdate, _maximum, part ? part->Rarity : Data::RarityType::Common);
}

int BasePartContainerWithSliderUI::MaxCardsCount() const { return Data::RoverPartsManager::Instance().CardsMaxCount(_partId); }

int BasePartContainerWithSliderUI::NextLvlCardsCount() const {
    // Without progress there is no current level to step up from, so this gives the same -1 as a
    // part at its highest level.
    if (!_partProgress) return -1;
    return Data::RoverPartsManager::Instance().GetLevelPrice(_partId, _partProgress->Level.Value() + 1).Cards;
}

Sequence BasePartContainerWithSliderUI::GetIncrementCardsAnimation(int increment) {
    // Four things have to hold for the slider to move: it exists, the part is not new, there is a
    // next level, and the increment is not 0.
    if (auto* slider = _cardSlider.Get(); slider && !_cardSliderNeedDisable && _maximum != -1 && increment != 0)
        return slider->SetAnimatedValue(_cardCountBeforeUpdate, increment, _maximum);
    return Tweens::NewSequence();
}

Sequence BasePartContainerWithSliderUI::GetSliderJump(float startOffset, float duration) {
    auto s = Tweens::NewSequence();
    auto* slider = _cardSlider.Get();
    if (!slider || _cardSliderNeedDisable) return s;
    GameObject* o = slider->GetGameObject();
    s.AppendCallback([o] { o->SetActive(true); });
    auto* r = eui::RectOf(o);
    // Both ends derive from the position at build time, so the slider must be at rest then.
    // Resting at 20 with an offset of -50, it travels from -30 back to 20.
    s.Append(GetAnchorJumpYSequence(r, r->anchoredPosition.y + startOffset, r->anchoredPosition.y, duration));
    s.Join(GetFade(o, 0, 1, duration));
    return s;
}

// ---- daily deal

void DailyDealsContainerUI::InitBaseData(const std::string& sprite, const std::string& nameAndQuantity, eui::ColorF shadow) {
    if (auto* t = _uiTextProductQuantity.Get()) {
        t->text = nameAndQuantity;
        t->color = {1, 1, 1, 1};
    }
    // Both images receive the same sprite; SwitchToCurrency then decides which of the two is
    // visible.
    for (auto* i : {_uiImageProduct.Get(), _uiImageCurrency.Get()})
        if (i) i->SetSprite(sprite);
    if (auto* shine = _uiProductShine.Get()) shine->color = shadow;
}

void DailyDealsContainerUI::SwitchToCurrency(bool toCurrency) {
    if (auto* i = _uiImageCurrency.Get()) i->GetGameObject()->SetActive(toCurrency);
    if (auto* i = _uiImageProduct.Get()) i->GetGameObject()->SetActive(!toCurrency);
}

// This only hides. Passing false leaves the slider as it is and does not show it again.
void DailyDealsContainerUI::DisableSlider(bool isPurchased) {
    if (auto* s = _cardSlider.Get(); s && isPurchased) s->GetGameObject()->SetActive(false);
}

void DailyDealsContainerUI::UpdateSlider(int before, int nextLevelCards, Data::RarityType rarity) {
    if (auto* s = _cardSlider.Get()) s->SetValue(before, nextLevelCards, rarity);
}

void RewardSkinPartContainerUI::SetSkinPartData(const Data::SkinPtr& skin) {
    // All three pieces are hidden first, so a null skin or a clothing type outside the three cases
    // leaves none showing, and a reused container keeps nothing from the previous skin.
    for (auto* c : {_uiContainerHelmet.Get(), _uiContainerChest.Get(), _uiContainerPants.Get()})
        if (c) c->SetActive(false);
    if (skin) switch (skin->SkinClothes) {
            case Data::SkinPartClothes::Helm: if (auto* c = _uiContainerHelmet.Get()) c->SetActive(true); break;
            case Data::SkinPartClothes::Chest: if (auto* c = _uiContainerChest.Get()) c->SetActive(true); break;
            case Data::SkinPartClothes::Pants: if (auto* c = _uiContainerPants.Get()) c->SetActive(true); break;
            default: break;
        }
    if (auto* t = _uiTextSkinName.Get()) t->text = TextPresets::GetLocalization(Presets::InGameText::SKIN_PART);
}

void BaseLocationContainerUI::SetData(const Data::GameLocationDataItem& location) {
    // A location has no amount, so any text left in the quantity field is removed.
    if (auto* t = _uiTextQuanity.Get()) t->text.clear();
    if (auto* i = _uiLocationIcon.Get()) i->SetSprite(SpriteHelperUI::Default().GetBiomeIconImage(location.Biome));
    if (auto* t = _uiLocationTitle.Get()) t->text = TextPresets::GetLocalization(location.LocalizationName());
}

// ---- card

RewardItemCard::Kind RewardItemCard::SetReward(const RewardUIItem& item) {
    // Makes one container visible and clears the rarity border and the new mark. It has to run
    // before those two are set for the current reward, otherwise it would switch them off again.
    auto show = [this](Kind k) {
        _kind = k;
        if (auto* c = _currencyContainer.Get()) c->GetGameObject()->SetActive(k == Kind::Currency);
        if (auto* c = _partContainer.Get()) c->GetGameObject()->SetActive(k == Kind::Part);
        if (auto* c = _skinContainer.Get()) c->GetGameObject()->SetActive(k == Kind::Skin);
        if (auto* c = _locationContainer.Get()) c->GetGameObject()->SetActive(k == Kind::Location);
        if (auto* b = _rarityBorder.Get()) b->GetGameObject()->SetActive(false);
        if (auto* m = _uiContainerIsNewPart.Get()) m->SetActive(false);
    };
    // The glow behind the card: the kind's sprite, its colour tinted by the reward's own.
    auto background = [this](const std::string& sprite, eui::ColorF colour, engine::Color tint) {
        // Multiplies the channels and takes alpha from the card's own colour: a red of 0.5 with a
        // tint red of 0.8 gives 0.4. A white tint leaves the colour unchanged.
        if (auto* bg = _uiImageMainBackground.Get()) {
            const eui::ColorF t = ToColorF(tint);
            bg->SetSprite(sprite);
            bg->color = {colour.r * t.r, colour.g * t.g, colour.b * t.b, colour.a};
        }
    };
    auto border = [this](Data::RarityType rarity) {
        // Rarity values are clamped to 0 to 3, and the sprite list may be shorter than that. With
        // two sprites configured, rarity 3 finds no sprite and the border is hidden.
        const size_t i = size_t(std::clamp(int(rarity), 0, 3));
        const std::string sprite = i < _rarityBorderSprites.size() ? _rarityBorderSprites[i] : std::string();
        if (auto* b = _rarityBorder.Get()) {
            b->GetGameObject()->SetActive(!sprite.empty());
            if (!sprite.empty()) b->SetSprite(sprite);
        }
    };
    if (auto* c = std::get_if<CurrencyUIAdapter>(&item)) {
        show(Kind::Currency);
        background(_backgroundCurrencySprite, _backgroundCurrencyColor,
                   Presets::ColorPresets::GetShadowColorByCurrency(c->CurrencyData.CurrencyType));
        _currencyContainer->SetCurrencyData(*c);
    } else if (auto* p = std::get_if<PartCardUIAdapter>(&item)) {
        show(Kind::Part);
        auto part = Data::RoverPartsManager::Instance().GetPartByID(p->ID);
        // A part missing from the catalogue is drawn as Common, so the card still gets a border
        // lookup and a background.
        const auto rarity = part ? part->Rarity : Data::RarityType::Common;
        border(rarity);
        background(_backgroundPartSprite, _backgroundPartColor, Presets::ColorPresets::GetShadowColorByPartRarity(rarity));
        _partContainer->SetPartData(*p);
        // New when every card the player holds of the part came with this reward.
        auto* progress = Data::UserProgress::Instance();
        // The comparison expects the reward to be credited already: 4 held with 4 added is new, 10
        // held with 4 added is not. With no count available the mark stays off.
        const auto held = progress ? progress->PartCardCount(p->ID) : std::nullopt;
        if (auto* m = _uiContainerIsNewPart.Get()) m->SetActive(held && *held == p->AddedValue);
    } else if (auto* s = std::get_if<SkinUIAdapter>(&item)) {
        show(Kind::Skin);
        // No rarity is read from the skin; skins use the Epic tint throughout.
        background(_backgroundPartSprite, _backgroundPartColor, Presets::ColorPresets::GetShadowColorByPartRarity(Data::RarityType::Epic));
        _skinContainer->SetSkinPartData(s->DataItem());
        if (auto* m = _uiContainerIsNewPart.Get()) m->SetActive(true);
    } else if (auto* l = std::get_if<LocationUIAdapter>(&item)) {
        // Looked up before anything on the card changes, so the exception for an unknown ID leaves
        // the previous reward's display intact.
        auto location = Data::GameLocationsManager::Instance().GetGameItemByID(l->ID);
        if (!location) throw std::runtime_error("RewardItemCard: no location " + l->ID);
        show(Kind::Location);
        background(_backgroundPartSprite, _backgroundPartColor, engine::Color{255, 235, 178, 255});
        if (auto* c = _locationContainer.Get()) c->SetData(*location);
        if (auto* m = _uiContainerIsNewPart.Get()) m->SetActive(true);  // a planet is always new
    }
    return _kind;
}

// ---- the presentation

void UIRewardWindowAnimation::Note(std::string step) {
    // Logged before the push, because the move below empties the string. Play clears the kept
    // list, so it covers a single run.
    engine::log::Infof("RewardWindow: {0}", step);
    _log.push_back(std::move(step));
}

void UIRewardWindowAnimation::OnDisable() {
    // TapWait kills this sequence only after its wait ends, which a stopped routine does not
    // reach, so the prompt is cancelled here too.
    if (_promptSequence.IsActive()) _promptSequence.Kill(false);
    if (auto* summary = _allRewardsAnimation.Get()) summary->ResetAnimation();
}

void UIRewardWindowAnimation::Play() {
    // A skip function left from an earlier run would otherwise swallow the first tap of the new
    // one.
    _lastAnimationInterrupt = {};
    Stop();
    _log.clear();
    _routine = StartRoutine(Presentation(this));
}

void UIRewardWindowAnimation::Stop() {
    if (_routine) StopRoutine(_routine);
    // The tap wait is started as a routine of its own, so it is stopped separately from the
    // presentation.
    if (_tapWait) StopRoutine(_tapWait);
    _routine = _tapWait = {};
}

// The first tap during a step runs the stored skip function. If that reports it completed
// something, the button stays and the next tap hides it; otherwise this tap hides it at once.
// Hiding the button is the signal TapWait is waiting for.
void UIRewardWindowAnimation::OnFullscreenButtonClicked() {
    if (auto interrupt = std::move(_lastAnimationInterrupt)) {
        // Cleared explicitly, since moving from the field need not leave it empty, and done before
        // the call so that one skip function is used at most once.
        _lastAnimationInterrupt = {};
        if (interrupt()) return;  // the first tap completed the animation; the next one moves on
    }
    if (auto* b = _fullscreenButton.Get()) b->GetGameObject()->SetActive(false);
}

void UIRewardWindowAnimation::ResetAll() {
    if (auto* b = _chestAnimation.Get()) b->Reset();
    if (auto* i = _itemAnimation.Get()) i->ResetAnimation();
    if (auto* c = _counterAnimation.Get()) c->ResetAnimation();
    if (auto* s = _fullscreenShineAnimation.Get()) s->ResetAnimation();
    if (auto* s = _allRewardsAnimation.Get()) s->ResetAnimation();
}

// ---- the summary

void UIRewardWindowAllRewardsAnimation::Awake() {
    _rewardItemPool = std::make_unique<Fx::UIPool>(GetGameObject());
    auto make = _itemAnimationPrefab;
    // Five items are created in advance when a prefab factory is set. Without one the pool starts
    // empty and its factory yields null, which AllRewardsSequence treats as the end of the list.
    _rewardItemPool->AddPool<UIRewardWindowItemAnimation>(
        [make](GameObject* parent) -> UIRewardWindowItemAnimation* { return make ? make(parent) : nullptr; }, make ? 5 : 0);
}

void UIRewardWindowAllRewardsAnimation::OnDisable() { ResetAnimation(); }

void UIRewardWindowAllRewardsAnimation::ResetAnimation() {
    for (auto* item : _items) {
        auto* held = item;
        if (_rewardItemPool) _rewardItemPool->ReleasePoolObject(held);
    }
    // Emptied before the object is switched off, because deactivating it triggers OnDisable, which
    // calls this method again. The nested call then has no items to release a second time.
    _items.clear();
    if (GetGameObject()->ActiveSelf()) GetGameObject()->SetActive(false);
}

Sequence UIRewardWindowAllRewardsAnimation::AllRewardsSequence(const std::vector<RewardUIItem>& rewards,
                                                               const std::optional<std::string>& header) {
    auto s = Tweens::NewSequence();
    if (auto* h = _header.Get()) h->text = header ? *header : std::string();
    // The pool is created in Awake, so before that the result has the header set but no cards.
    if (!_rewardItemPool) return s;
    const int n = int(rewards.size());
    const int perRow = std::min(n, 5);
    for (int i = 0; i < n; ++i) {
        auto* item = _rewardItemPool->GetPoolObject<UIRewardWindowItemAnimation>();
        if (!item) break;
        GameObject* o = item->GetGameObject();
        o->SetActive(true);
        // Pooled items come back in no particular sibling order; moving each to the end makes the
        // order match the rewards.
        o->GetTransform()->SetAsLastSibling();
        // Rows hold five cards and a shorter last row is centred by itself. With 7 rewards, row 0
        // sits at -2 to 2 times the spacing, and row 1 has two cards at -0.5 and 0.5 times the
        // spacing, 250 lower.
        const int row = i / 5, col = i % 5, inRow = std::min(perRow, n - row * 5);
        eui::RectOf(o)->anchoredPosition = {(float(col) - float(inRow - 1) / 2) * _spacing, -float(row) * 250.f};
        _items.push_back(item);
        if (auto seq = item->GetSequence(rewards[i])) {
            // The sequences are joined to run together, and this growing lead staggers them: the
            // first card starts at once, the third after two delays.
            seq->PrependInterval(_itemSequenceDelay * float(i));
            s.Join(*seq);
        }
    }
    return s;
}

engine::Routine UIRewardWindowAnimation::TapWait(UIRewardWindowAnimation* self) {
    auto* button = self->_fullscreenButton.Get();
    // With no button there is nothing to tap, so the wait ends immediately and the presentation
    // runs through without pausing.
    if (!button) co_return;
    if (auto* t = self->_fullscreenText.Get()) t->SetAlpha(0);
    button->GetGameObject()->SetActive(true);
    self->_promptSequence = Tweens::NewSequence();
    engine::Ref<eui::Text> prompt = self->_fullscreenText;
    // The prompt stays invisible for the pause, so it does not appear over an animation that has
    // just begun. A weak reference is captured in case the text is destroyed in the meantime.
    self->_promptSequence.InsertCallback(self->_fullscreenPauseDuration, [prompt] {
        if (auto* t = prompt.Get()) t->SetAlpha(1);
    });
    co_await TweenSequenceHelper::WaitWhileEnabled(button->GetGameObject());
    // A tap that comes before the pause is over cancels the pending prompt, so it cannot appear
    // during the next step.
    self->_promptSequence.Kill(false);
}

// The reward is taken by value because a coroutine keeps its parameters in its frame, while a
// reference could dangle across the suspension below.
engine::Routine UIRewardWindowAnimation::ItemStep(UIRewardWindowAnimation* self, UIRewardWindowItemAnimation* item,
                                                  RewardUIItem reward, bool waitForSequence) {
    item->ResetAnimation();
    auto seq = item->GetSequence(reward);
    // An item that offers no sequence for the reward still gets an empty one, so the step waits
    // for a tap like the others.
    co_await PlayStep(self, seq ? *seq : Tweens::NewSequence(), waitForSequence);
}

engine::Routine UIRewardWindowAnimation::PlayStep(UIRewardWindowAnimation* self, Sequence s, bool waitForSequence) {
    TweenSequenceHelper::SkipFunction skip;
    // Starts the sequence and fills in skip, so it must come before the next line stores skip for
    // the button handler.
    auto wait = TweenSequenceHelper::PlayAndWait(s, skip);
    self->_lastAnimationInterrupt = skip;
    // Started alongside the animation rather than after it, so that taps are received while the
    // sequence is still playing.
    self->_tapWait = self->StartRoutine(TapWait(self));
    auto tap = self->_tapWait;
    // With waitForSequence the step ends only after both the sequence and the tap. Without it the
    // tap alone is enough, and the next step may begin while the animation is unfinished.
    if (waitForSequence) co_await wait;
    co_await tap;
}

engine::Routine UIRewardWindowAnimation::Presentation(UIRewardWindowAnimation* self) {
    self->ResetAll();
    auto* item = self->_itemAnimation.Get();
    // A copy held in the coroutine frame, so the references used across suspensions stay valid if
    // the config is replaced meanwhile. Without a config the list is empty and the completion
    // event fires straight away.
    const std::deque<ChestRewardUIAdapter> chests = self->_config ? self->_config->RewardedChests : std::deque<ChestRewardUIAdapter>{};
    for (const auto& chest : chests) {
        // Chests of type AsIs skip the box and the shine and go directly to their rewards.
        if (chest.ChestType != UI::ChestType::AsIs) {
            self->Note("box " + std::to_string(int(chest.ChestType)));
            auto* box = self->_chestAnimation.Get();
            auto* shine = self->_fullscreenShineAnimation.Get();
            if (box) {
                box->GetGameObject()->SetActive(true);
                co_await TweenSequenceHelper::PlayAndWait(box->GetChestSequence(chest.ChestType));
            }
            if (shine) {
                shine->GetGameObject()->SetActive(true);
                co_await TweenSequenceHelper::PlayAndWait(shine->ShineInSequence());
            }
            // The box is cleared once the shine has come in. The shine's way out is played without
            // waiting, so the first reward appears while it is still fading.
            if (box) box->Reset();
            if (shine) shine->ShineOutSequence().Play();
        }
        for (const auto& c : chest.CurrencyRewards) {
            self->Note("currency " + engine::EnumToString(c.CurrencyData.CurrencyType));
            co_await ItemStep(self, item, c, true);
        }
        const int parts = int(chest.PartRewards.size());
        auto* counter = self->_counterAnimation.Get();
        for (int i = 0; i < parts; ++i) {
            // A single part needs no countdown, so the counter is used from two parts upwards.
            const bool counting = counter && parts >= 2;
            if (i == 0 && counting) {
                counter->Setup(std::to_string(parts),
                               SpriteHelperUI::Default().GetSpriteSliderCardRarity(Data::RarityType::Common));
                counter->GetGameObject()->SetActive(true);
            }
            const auto& card = chest.PartRewards[i];
            self->Note("part " + card.ID);
            engine::log::Infof("RewardWindow part {0}: added {1}, surplus {2}, before {3}, new {4}, surplus coins {5} to {6}", card.ID,
                               card.AddedValue, card.ExtraValue, card.ValueBeforeAdding, card.IsNew ? "yes" : "no",
                               card.ExtraCoins.LowerPrice, card.ExtraCoins.Price);
            item->ResetAnimation();
            auto seq = item->GetSequence(chest.PartRewards[i]).value_or(Tweens::NewSequence());
            // Shows how many parts are left after this one. With 3 parts the counter is set up at
            // 3 and then changes to 2, 1 and 0 with the successive cards.
            if (counting) seq.Join(counter->ChangeTextSequence(std::to_string(parts - 1 - i)));
            co_await PlayStep(self, seq, true);
        }
        if (counter) counter->ResetAnimation();
        for (const auto& skin : chest.SkinsInfo) {
            self->Note("skin " + (skin.DataItem() ? skin.DataItem()->ID() : std::string()));
            // Passing false lets a tap move on from a skin before its animation has ended, unlike
            // currencies and parts.
            co_await ItemStep(self, item, skin, false);
        }
        if (chest.StarPass && chest.StarPass->Activated && item) {
            self->Note("star pass");
            item->ResetAnimation();
            co_await PlayStep(self, item->StarPassAnimationSequence(), false);
        }
        // The single card is cleared before the summary, which displays its own pooled cards.
        if (item) item->ResetAnimation();
        auto* summary = self->_allRewardsAnimation.Get();
        // The threshold is tested on the list from GetAllRewards(false), while the cards come from
        // the GetAllRewards(true) list. The two can differ in length, so the number of cards is
        // not bound to be two or more.
        if (summary && chest.GetAllRewards(false).size() >= 2) {
            const auto squashed = chest.GetAllRewards(true);
            self->Note("summary " + std::to_string(squashed.size()));
            summary->GetGameObject()->SetActive(true);
            co_await PlayStep(self, summary->AllRewardsSequence(squashed, self->_config ? self->_config->Header : std::nullopt),
                              true);
        }
    }
    self->AnimationCompleted.Invoke();
}

// ---- window

TopPanel::State UIRewardWindow::TopPanelState() const {
    TopPanel::State s;
    s.ShowBackground = false;
    // Set to an empty list explicitly, so the state names no currency to show.
    s.CurrenciesToShow = std::vector<std::string>{};
    return s;
}

void UIRewardWindow::Awake() {
    // The animation keeps this callback, so it holds a weak reference and does nothing once the
    // window is gone.
    engine::Ref<UIRewardWindow> self(this);
    if (auto* a = _animation.Get()) a->AnimationCompleted.Add([self] {
            if (auto* w = self.Get()) w->OnAnimationCompleted();
        });
}

void UIRewardWindow::OnAnimationCompleted() { Close(); }

void UIRewardWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    // A config of another type casts to null, which the presentation treats as having no chests.
    // Play reads the config when it starts, so this has to be called before Open.
    _rewardConfig = std::dynamic_pointer_cast<RewardWindowConfig>(config);
    if (auto* a = _animation.Get()) a->SetConfig(_rewardConfig);
}

void UIRewardWindow::InitTextFields() {
    WindowUI::InitTextFields();
    // Only the wording is set here; TapWait controls when the prompt becomes visible.
    if (auto* a = _animation.Get())
        if (auto* t = a->_fullscreenText.Get()) t->text = Presets::TextPresets::GetLocalization(Presets::InGameText::TAP_TO_CONTINUE);
}

void UIRewardWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    // Set before Play, because a presentation with nothing to show can finish very early, and the
    // Close it triggers returns without effect while this flag is false.
    _open = true;
    if (auto* a = _animation.Get()) a->Play();
}

void UIRewardWindow::Close() {
    // A second close (the presentation ending after the back key) changes nothing.
    if (!_open) return;
    // Cleared before the teardown below, so a Close that arrives during it returns at the check
    // above, and _closes counts real closes only.
    _open = false;
    ++_closes;
    // Stops the coroutine when the window is closed midway, so it cannot continue to later steps
    // behind a closed window.
    if (auto* a = _animation.Get()) a->Stop();
    ViewUI::Close();
    // The counting animations only write numbers into texts, so the currency bars are brought in
    // line with the balance once the window has closed.
    CurrencyManager::SyncAllCurrencyBarBalance();
}

}  // namespace Zelv::UI::Windows
