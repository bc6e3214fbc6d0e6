/*
 * Drives small interface widgets: notification badges, currency slots with their gain animations,
 * the top bar that holds them, sliders with text and an on/off switch. A balance change travels
 * from the currency model through the subscription made in BindCurrencyView to
 * CurrencySlot::SetFormattedCount, which has the slot's animation component build a sequence and
 * plays it. The animation writes its numbers back through a setter supplied by the slot.
 * CurrencyTopPanel::SetState drops and remakes these bindings for each new state. Widget parts are
 * mostly optional refs, checked before use.
 */
#include "ui/widgets/Widgets.h"

#include "core/toolkit/EnumHelper.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/Tweens.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/profile/UserProgress.h"
#include "ui/UIManager.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/CollectionInstantiator.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/MaterialComponents.h"
#include "ui/widgets/Particles.h"
#include "ui/widgets/ShopLook.h"
#include "ui/widgets/ElementAnimations.h"
#include "ui/widgets/HexagonParticles.h"
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/SpeechBubble.h"
#include "ui/widgets/Tooltip.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
using engine::tween::Tweens;
namespace eui = engine::ui;

// ---------------------------------------------------------------- badges

void NotificationMark::DeclareFields(engine::Fields<NotificationMark>& f) {
    f.Add("_flag", &NotificationMark::_flag)
        .Add("_flagText", &NotificationMark::_flagText)
        .Add("_circle", &NotificationMark::_circle)
        .Add("_circleCounter", &NotificationMark::_circleCounter)
        .Add("_tip", &NotificationMark::_tip)
        .Add("_showExactAmount", &NotificationMark::_showExactAmount);
}

void NotificationMark::Awake() {
    // FlagState repeats this lookup when the field is still empty, so it also works on a badge
    // that has not woken yet.
    if (auto* t = _flagText.Get()) FlagTextLocalization = t->GetGameObject()->GetComponent<UITextLocalization>();
}

void NotificationMark::SetFlag(bool on) {
    if (auto* f = _flag.Get()) f->GetGameObject()->SetActive(on);
}
void NotificationMark::SetCircle(bool on) {
    if (auto* c = _circle.Get()) c->GetGameObject()->SetActive(on);
}
void NotificationMark::CloseTip() {
    if (auto* t = _tip.Get()) t->Close(false);
}

// Flag and circle exclude each other, and new beats free. With 3 targets of which one is free and
// none new, the green flag shows and the circle stays off; with neither new nor free, the circle
// shows 3, or an exclamation mark when exact amounts are off.
void NotificationMark::Refresh(const INotifier& notifier) {
    const int count = notifier.TargetsCount();
    if (auto* t = _circleCounter.Get()) t->SetText(_showExactAmount ? std::to_string(count) : "!");
    const bool isNew = notifier.HasNew(), isFree = notifier.HasFree();
    // Sprite and text change just when a flag is about to show; otherwise the old ones stay on the
    // hidden flag.
    if (auto* f = _flag.Get(); f && (isNew || isFree)) {
        f->SetSprite(isNew ? SpriteHelperUI::Default().RedFlag() : SpriteHelperUI::Default().GreenFlag());
        if (auto* t = _flagText.Get()) t->SetText(isNew ? Presets::TextPresets::NEW : Presets::TextPresets::FREE);
    }
    SetFlag(isNew || isFree);
    SetCircle(count > 0 && !(isNew || isFree));
    // The tip goes with new targets alone. A free target, or AllowTip being off, closes a tip left
    // open by an earlier refresh.
    if (auto* tip = _tip.Get()) {
        if (isNew && AllowTip)
            tip->Show();
        else
            tip->Close(false);
    }
}

void NotificationMark::FlagState(Presets::InGameText gameText) {
    SetFlag(true);
    if (auto* f = _flag.Get()) f->SetSprite(SpriteHelperUI::Default().RedFlag());
    if (!FlagTextLocalization.Get())
        if (auto* t = _flagText.Get()) FlagTextLocalization = t->GetGameObject()->GetComponent<UITextLocalization>();
    // A localization component gets the enum value itself. A badge without one gets the text
    // looked up now.
    if (auto* l = FlagTextLocalization.Get())
        l->SetTextEnum(gameText);
    else if (auto* t = _flagText.Get())
        t->SetText(Presets::TextPresets::GetLocalization(gameText));
    SetCircle(false);
    CloseTip();
}

// A circle of 0 or less keeps the dot and hides its counter, while 5 shows the dot with the number
// in it.
void NotificationMark::CircleState(int circle) {
    SetFlag(false);
    SetCircle(true);
    if (auto* t = _circleCounter.Get()) {
        t->GetGameObject()->SetActive(circle > 0);
        if (circle > 0) t->SetText(std::to_string(circle));
    }
    CloseTip();
}

void NotificationMark::Hide() {
    SetFlag(false);
    SetCircle(false);
    CloseTip();
}

bool GameNotification::HasNotification(NotificationName name) { return Notifications.count(name) > 0; }
// The set changes before the handlers run, so a handler that asks HasNotification sees the new
// state. Handlers are called even if the name was already registered, so they must accept repeats;
// MarkNotificationDone works the same way for a name that was not there.
void GameNotification::RegisterNotification(NotificationName name, bool) {
    Notifications.insert(name);
    OnNotificationChanged.Invoke({ModifyType::Add, name});
}
void GameNotification::MarkNotificationDone(NotificationName name) {
    Notifications.erase(name);
    OnNotificationChanged.Invoke({ModifyType::Remove, name});
}
// The returned int is the handler token narrowed; Unsubscribe turns it back into a token, so
// callers must keep it unchanged.
int GameNotification::Subscribe(std::function<void(const NotificationChanged&)> handler) {
    return int(OnNotificationChanged.Add(std::move(handler)));
}
void GameNotification::Unsubscribe(int id) { OnNotificationChanged.Remove(CoreToolkit::HandlerList<>::Token(id)); }
// Drops the subscribers together with the names and tells them nothing, so whoever still needs
// changes has to subscribe again.
void GameNotification::Reset() {
    Notifications.clear();
    OnNotificationChanged.Clear();
}

// ---------------------------------------------------------------- slot animations

CurrencySlotAnimationConfig CurrencySlotAnimationConfig::GetSimpleConfig(int to) {
    CurrencySlotAnimationConfig c;
    c.ToValue = to;
    return c;
}
// Each richer config builds on the simpler one and leaves the rest unset. Readers treat an unset
// FromValue as equal to ToValue, and unset bounds leave the star bar's bounds as they are.
CurrencySlotAnimationConfig CurrencySlotAnimationConfig::GetCoinsSlotConfig(int from, int to) {
    CurrencySlotAnimationConfig c = GetSimpleConfig(to);
    c.FromValue = from;
    return c;
}
CurrencySlotAnimationConfig CurrencySlotAnimationConfig::GetStarSlotConfig(int from, int to, int min, int max) {
    CurrencySlotAnimationConfig c = GetCoinsSlotConfig(from, to);
    c.MinValue = min, c.MaxValue = max;
    return c;
}

namespace {
// Starts from the icon's current x scale and writes x and y together, with z fixed at 1. The
// lambdas hold the raw transform, so the tween must not outlive the icon.
engine::tween::TweenOf<float> IconScale(engine::Transform* icon, float to, double d) {
    return Tweens::To<float>([icon] { return icon->LocalScale().x; },
                             [icon](const float& s) { icon->SetLocalScale({s, s, 1}); }, to, d);
}
}  // namespace

void BaseCurrencySlotAnimationUI::DeclareFields(engine::Fields<BaseCurrencySlotAnimationUI>& f) {
    f.Add("_icon", &BaseCurrencySlotAnimationUI::_icon)
        .Add("_materialPropertyHandler", &BaseCurrencySlotAnimationUI::_materialPropertyHandler)
        .Add("_currencyIcomScaleTargetValue", &BaseCurrencySlotAnimationUI::_currencyIcomScaleTargetValue)
        .Add("_currencyIconScaleDuration", &BaseCurrencySlotAnimationUI::_currencyIconScaleDuration)
        .Add("_currencyIconScaleEase", &BaseCurrencySlotAnimationUI::_currencyIconScaleEase)
        .Add("_currencyIconPunchDuration", &BaseCurrencySlotAnimationUI::_currencyIconPunchDuration)
        .Add("_currencyIconPunchEase", &BaseCurrencySlotAnimationUI::_currencyIconPunchEase);
}

// The base keeps just the setter; the star animation overrides this to read the model and paint
// its bar as well.
void BaseCurrencySlotAnimationUI::Setup(const GameCurrency::Currency&, std::function<void(int)> setter) {
    _setter = std::move(setter);
}

void BaseCurrencySlotAnimationUI::PlaySequence() {
    // Killed before the next one is built, because GetAnimationSequence overwrites _sequence and
    // the old handle would be lost while still running.
    if (_hasSequence) _sequence.Kill();
    GetAnimationSequence().Play();
}

// Builds the sequence without playing it, so the caller can play it or nest it. The order is
// fixed: starting values, icon growth, the punch step that subclasses override, then Completed.
// _config must be set beforehand.
engine::tween::Sequence BaseCurrencySlotAnimationUI::GetAnimationSequence() {
    EnsureInit();
    auto seq = Tweens::NewSequence();
    // Copied, so that a config assigned for a later animation does not change the callbacks of
    // this one.
    const CurrencySlotAnimationConfig config = _config;
    engine::Ref<BaseCurrencySlotAnimationUI> self(this);
    seq.AppendCallback([self, config] {
        if (auto* s = self.Get()) s->InitialCallback(config);
    });
    // Killed or completed, the icon is back at scale 1 and its flash off (a kind that resets more
    // sets its own kill step, which replaces this one).
    seq.OnKill([icon = _icon, flash = _materialPropertyHandler] {
        if (auto* r = icon.Get()) r->GetTransform()->SetLocalScale({1, 1, 1});
        if (auto* f = flash.Get()) f->SetFloat(0);
    });
    // The steps go straight into this sequence: it is itself nested by the reward window.
    GetIconScaleSequence(seq);
    GetIconPunchSequence(seq, config);
    seq.AppendCallback([self] {
        if (auto* s = self.Get()) s->Completed.Invoke();
    });
    seq.SetLink(*this);
    _sequence = seq;
    _hasSequence = true;
    return seq;
}

// The plain animation has no count: the final number appears as soon as the sequence starts.
void BaseCurrencySlotAnimationUI::InitialCallback(const CurrencySlotAnimationConfig& config) {
    if (_setter) _setter(config.ToValue);
}

void BaseCurrencySlotAnimationUI::GetIconScaleSequence(engine::tween::Sequence& seq) {
    engine::Transform* icon = IconTransform();
    if (icon) seq.Append(IconScale(icon, _currencyIcomScaleTargetValue.x, _currencyIconScaleDuration).SetEase(_currencyIconScaleEase));
    // The flash runs from 1 down to 0 over the same time as the icon's growth. Join places it
    // beside the step appended last; without an icon there is no such step, so the flash is
    // appended as a step of its own.
    if (_materialPropertyHandler.Get()) {
        auto t = Tweens::To<float>([r = _materialPropertyHandler] { return r.Get() ? r.Get()->GetFloat() : 0.f; },
                                   [r = _materialPropertyHandler](const float& v) {
                                       if (auto* f = r.Get()) f->SetFloat(v);
                                   },
                                   0.f, _currencyIconScaleDuration);
        t.From(1.f);
        if (icon) seq.Join(t);
        else seq.Append(t);
    }
}

void BaseCurrencySlotAnimationUI::GetIconPunchSequence(engine::tween::Sequence& seq, const CurrencySlotAnimationConfig&) {
    // Brings the icon back to scale 1 from the size GetIconScaleSequence left it at, so this step
    // has to follow that one.
    if (engine::Transform* icon = IconTransform())
        seq.Append(IconScale(icon, 1.f, _currencyIconPunchDuration).SetEase(_currencyIconPunchEase));
}

bool BaseCurrencySlotAnimationUI::IsPlayMode() { return engine::Loop::InFrame(); }

void CurrencySlotCoinsAnimationUI::DeclareFields(engine::Fields<CurrencySlotCoinsAnimationUI>& f) {
    f.Include<BaseCurrencySlotAnimationUI>();
}

double CurrencySlotCoinsAnimationUI::CountDuration(int from, int to) {
    // The time grows with the gain up to DurationCap. Subtracting as doubles keeps far-apart ints
    // from overflowing. With a positive DeltaCap a fall from 50 to 20 comes out negative and
    // clamps to 0, so a decrease takes no counting time.
    return std::clamp((double(to) - double(from)) / DeltaCap, 0.0, DurationCap);
}

// Stores the config before building, since GetAnimationSequence reads its values from _config.
// Playing is left to the caller.
engine::tween::Sequence CurrencySlotCoinsAnimationUI::GetSequence(int from, int to) {
    _config = CurrencySlotAnimationConfig::GetCoinsSlotConfig(from, to);
    return GetAnimationSequence();
}

void CurrencySlotCoinsAnimationUI::InitialCallback(const CurrencySlotAnimationConfig& config) {
    // From 100 to 130 the count opens at 100; from 100 to 70 it opens at 70. Without a FromValue
    // both ends are equal and the target shows from the start.
    const int from = config.FromValue.value_or(config.ToValue), to = config.ToValue;
    // A decrease shows the lower number at once: the counter never shows more than is held.
    const int shown = to < from ? to : from;
    _count = float(shown);
    if (_setter) _setter(shown);
}

void CurrencySlotCoinsAnimationUI::GetIconPunchSequence(engine::tween::Sequence& step, const CurrencySlotAnimationConfig& config) {
    const int from = config.FromValue.value_or(config.ToValue), to = config.ToValue;
    // Ordered bounds, as std::clamp needs the lower one first and the balance may also fall. Going
    // from 100 to 130, a curve that overshoots to 133 still shows 130.
    const int lo = std::min(from, to), hi = std::max(from, to);
    // Seeds the count while the sequence is built; InitialCallback sets it again once the sequence
    // runs, to the lower number on a decrease.
    _count = float(from);
    engine::Ref<CurrencySlotCoinsAnimationUI> self(this);
    // The count takes the punch's overshooting curve; the number shown is held between the two
    // values.
    step.Append(Tweens::To<float>([self] { return self.Get() ? self.Get()->_count : 0.f; },
                                  [self, lo, hi](const float& v) {
                                      auto* s = self.Get();
                                      if (!s) return;
                                      s->_count = v;
                                      if (s->_setter) s->_setter(std::clamp(int(std::trunc(v)), lo, hi));
                                  },
                                  float(to), CountDuration(from, to))
                    .SetEase(_currencyIconPunchEase));
    // The icon's return has its own duration and runs beside the count, so a long count does not
    // slow the punch down.
    if (engine::Transform* icon = IconTransform())
        step.Join(IconScale(icon, 1.f, _currencyIconPunchDuration).SetEase(_currencyIconPunchEase));
    // Writes the exact int at the end. The tween works in floats, which cannot hold every int
    // above 16777216: 16777217 would come out one lower.
    step.AppendCallback([self, to] {
        if (auto* s = self.Get(); s && s->_setter) s->_setter(to);
    });
}

void CurrencySlotStarAnimationUI::DeclareFields(engine::Fields<CurrencySlotStarAnimationUI>& f) {
    // Include adds the base's fields to this type's own; without it the icon, flash and timing
    // settings would be missing here.
    f.Include<BaseCurrencySlotAnimationUI>();
    f.Add("_customSlider", &CurrencySlotStarAnimationUI::_customSlider)
        .Add("_customSliderShine", &CurrencySlotStarAnimationUI::_customSliderShine)
        .Add("_customSliderShineDuration", &CurrencySlotStarAnimationUI::_customSliderShineDuration)
        .Add("_customSliderShineEase", &CurrencySlotStarAnimationUI::_customSliderShineEase);
}

void CurrencySlotStarAnimationUI::Setup(const GameCurrency::Currency& model, std::function<void(int)> setter) {
    _setter = std::move(setter);
    // Number and bar show the model's bar balance at once, with no animation.
    const int shown = model.BarBalanceItem().Price;
    if (_setter) _setter(shown);
    if (auto* bar = _customSlider.Get()) {
        // Bounds go in before the value because the slider clamps what it is given: with an old
        // range of 0 to 10, a value of 25 would be stored as 10, and widening the range afterwards
        // would not bring it back.
        const auto [lo, hi] = CurrencySlot::StarBarStage();
        bar->SetMinValue(float(lo));
        bar->SetMaxValue(float(hi));
        bar->SetValue(float(shown));
    }
    if (auto* shine = _customSliderShine.Get()) shine->sizeDelta.x = 0;
}

// How many units of the bar the shine covers. From 12 to 15 with a maximum of 20 it is 3; from 19
// to 21 the target lies past the maximum and it is 1; from 15 to 12, or with no change, it is 0.
int CurrencySlotStarAnimationUI::ShineUnits(const CurrencySlotAnimationConfig& c) {
    const int from = c.FromValue.value_or(c.ToValue);
    if (from == c.ToValue) return 0;
    if (c.MaxValue && c.ToValue > *c.MaxValue) return 1;
    return std::max(0, c.ToValue - from);
}

// Plays the star gain on the top bar's own slot, from the number it shows to one above the real
// balance; no balance is changed here. Without a manager, a currency bar or a visible star slot it
// does nothing.
void CurrencySlotStarAnimationUI::PlayStarSequence() {
    auto* m = UIManager::Instance();
    auto* bar = dynamic_cast<CurrencyTopPanel*>(m ? m->GetTopPanel() : nullptr);
    CurrencySlot* slot = bar ? bar->GetCurrencySlotPosition(CurrencyTypes::STARS) : nullptr;
    if (!slot) return;
    if (auto seq = slot->GetAnimationForCurrencySlot(GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::STARS).RealBalance() + 1))
        seq->Play();
}

// Again bounds before value, so the clamp uses the new range. Unlike the coin count, the starting
// number is FromValue even when the balance falls.
void CurrencySlotStarAnimationUI::InitialCallback(const CurrencySlotAnimationConfig& c) {
    auto* bar = _customSlider.Get();
    if (bar && c.MinValue) bar->SetMinValue(float(*c.MinValue));
    if (bar && c.MaxValue) bar->SetMaxValue(float(*c.MaxValue));
    const int shown = c.FromValue.value_or(c.ToValue);
    if (bar) bar->SetValue(float(shown));
    if (_setter) _setter(shown);
}

void CurrencySlotStarAnimationUI::GetIconPunchSequence(engine::tween::Sequence& step, const CurrencySlotAnimationConfig& c) {
    engine::Ref<CurrencySlotStarAnimationUI> self(this);
    // The snap back: bar and number jump to the new balance and the gain lights up on the bar.
    step.AppendCallback([self, c] {
        auto* s = self.Get();
        if (!s) return;
        auto* bar = s->_customSlider.Get();
        // The bar takes its new value first, since SnapToValue places the shine by the slider's
        // current position.
        if (bar) bar->SetValue(float(c.ToValue));
        if (s->_setter) s->_setter(c.ToValue);
        if (auto* shine = s->_customSliderShine.Get(); shine && bar)
            CustomSliderUIHelper::SnapToValue(*bar, *shine, float(ShineUnits(c)));
    });
    // The icon's punch comes after the jump, so the number has already changed while the icon
    // shrinks back.
    BaseCurrencySlotAnimationUI::GetIconPunchSequence(step, c);
    if (_customSliderShine.Get()) {
        engine::Ref<eui::RectTransform> shineRef = _customSliderShine;
        // The shine has its own ease: the icon's overshoot would take its width below nothing.
        auto t = Tweens::To<float>([shineRef] { return shineRef.Get() ? shineRef.Get()->sizeDelta.x : 0.f; },
                                   [shineRef](const float& w) {
                                       if (auto* r = shineRef.Get()) r->sizeDelta.x = std::max(0.f, w);
                                   },
                                   0.f, _customSliderShineDuration);
        // Unset means no ease was chosen in the fields, so the tween keeps its default one.
        if (_customSliderShineEase != engine::tween::EaseType::Unset) t.SetEase(_customSliderShineEase);
        if (IconTransform()) step.Join(t);
        else step.Append(t);
        // Without the two base resets repeated here, a killed star animation would leave the icon
        // enlarged and the flash lit.
        step.OnKill([shineRef, icon = _icon, flash = _materialPropertyHandler] {
            if (auto* r = shineRef.Get()) r->sizeDelta.x = 0;
            if (auto* r = icon.Get()) r->GetTransform()->SetLocalScale({1, 1, 1});
            if (auto* f = flash.Get()) f->SetFloat(0);
        });
    }
}

// ---------------------------------------------------------------- currency slot

void CurrencySlot::DeclareFields(engine::Fields<CurrencySlot>& f) {
    f.Add("_currencyIcon", &CurrencySlot::_currencyIcon)
        .Add("_currencyLabel", &CurrencySlot::_currencyLabel)
        .Add("_uiButtonAddCurrency", &CurrencySlot::_uiButtonAddCurrency)
        .Add("_currencySlotAnimation", &CurrencySlot::_currencySlotAnimation)
        .Add("_tipAnchor", &CurrencySlot::_tipAnchor);
}

void CurrencySlot::Awake() {
    if (auto* b = _uiButtonAddCurrency.Get()) _clickSub = b->onClick.Add([this] { ShowOrHideTip(); });
    if (auto* anim = _currencySlotAnimation.Get()) anim->SetInitialValues();
}

// The click handler and the animation's setter both hold this slot's raw pointer, so the
// subscription is removed and the slot's own sequence killed before the slot goes away.
void CurrencySlot::OnDestroy() {
    if (auto* b = _uiButtonAddCurrency.Get(); b && _clickSub) b->onClick.Remove(_clickSub);
    if (_hasSequence) _sequence.Kill();
}

// Looked up on first use and cached, so it also works before Awake has run.
eui::RectTransform* CurrencySlot::ViewContainer() const {
    if (!_thisTransform.Get()) _thisTransform = eui::RectOf(GetGameObject());
    return _thisTransform.Get();
}

void CurrencySlot::SetCurrencyIcon(CurrencyTypes type) {
    // Biome tokens have no slot icon in the catalogue: such a slot keeps the icon of its layout
    // rather than failing the whole row.
    if (auto* icon = _currencyIcon.Get()) {
        if (SpriteHelperUI::HasCurrencyImage(type))
            icon->SetSprite(SpriteHelperUI::Default().GetCurrencyImage(type));
        else
            engine::log::Warningf("Currency slot {}: no icon for {}", Name(), engine::EnumName(type));
    }
}

// Without an icon or its rect the result is the zero vector, which a caller cannot tell from an
// icon that really sits at the origin. CurrencyIconSize answers the same way.
engine::Vector3 CurrencySlot::CurrencyIconPosition() const {
    auto* icon = _currencyIcon.Get();
    auto* r = icon ? icon->GetRectTransform() : nullptr;
    if (!r) return {0, 0, 0};
    const engine::Vector2 p = r->Position();
    return {p.x, p.y, 0};
}

engine::Vector3 CurrencySlot::CurrencyIconSize() const {
    auto* icon = _currencyIcon.Get();
    auto* r = icon ? icon->GetRectTransform() : nullptr;
    if (!r) return {0, 0, 0};
    const auto rect = r->GetRect();
    return {rect.width, rect.height, 0};
}

// Binds the slot to a currency and shows its bar balance without animation. A running count is
// killed, not completed: its setter would go on writing the old currency's numbers over the new
// one.
void CurrencySlot::Setup(const GameCurrency::Currency& model) {
    if (_hasSequence) _sequence.Kill();
    _hasSequence = false;
    CurrencyType = model.BarBalanceItem().CurrencyType;
    SetCurrencyValue(model.BarBalanceItem().Price);
    SetCurrencyIcon(CurrencyType);
    if (auto* anim = _currencySlotAnimation.Get()) anim->Setup(model, [this](int v) { SetCurrencyValue(v); });
}

// The lower and upper star count of the current stage, used as the bar's bounds. A hook, if set,
// takes the place of the reward road's data.
std::pair<int, int> CurrencySlot::StarBarStage() {
    if (StarBarStageHook) return StarBarStageHook();
    const Data::BarStageInfo stage = Data::RewardRoadManager::Instance().BarStage();
    return {stage.Previous, stage.Next};
}

// _currentCurrencyValue is both the number on the label and the start of the next animation. The
// animation's setter ends up here too, so during a count the field follows the number shown.
void CurrencySlot::SetCurrencyValue(int value) {
    _currentCurrencyValue = value;
    if (auto* l = _currencyLabel.Get()) l->SetText(std::to_string(value));
}

void CurrencySlot::SetFormattedCount(int value) {
    if (value == _currentCurrencyValue) return;
    // A running count is finished first so that the next starts from its target. If 30 arrives
    // while a count from 10 to 20 stands at 14, the slot goes to 20 and then counts from 20 to 30.
    if (_hasSequence && _sequence.IsActive()) _sequence.Complete(true);
    _hasSequence = false;
    if (auto seq = GetAnimationForCurrencySlot(value)) {
        _sequence = *seq;
        _hasSequence = true;
        _sequence.Play();
    } else {
        // A slot without an animation component takes the number directly.
        SetCurrencyValue(value);
    }
}

// Prepares the animation from the number shown now to the given value and returns it unplayed, or
// nothing if the slot has no animation component. The config is assigned just before building,
// because GetAnimationSequence reads it from the component. Stars also carry the stage's bounds
// for their bar.
std::optional<engine::tween::Sequence> CurrencySlot::GetAnimationForCurrencySlot(int value) {
    auto* anim = _currencySlotAnimation.Get();
    if (!anim) return std::nullopt;
    anim->Setup([this](int v) { SetCurrencyValue(v); });
    if (CurrencyType == CurrencyTypes::STARS) {
        const auto [lo, hi] = StarBarStage();
        anim->_config = CurrencySlotAnimationConfig::GetStarSlotConfig(_currentCurrencyValue, value, lo, hi);
    } else {
        anim->_config = CurrencySlotAnimationConfig::GetCoinsSlotConfig(_currentCurrencyValue, value);
    }
    return anim->GetAnimationSequence();
}

void CurrencySlot::SetButtonsState(bool isActive) {
    if (auto* b = _uiButtonAddCurrency.Get()) b->SetInteractable(isActive);
    // Switching the button off also closes its tip, which the player could no longer dismiss
    // through that button.
    if (!isActive)
        if (auto* t = _tipAnchor.Get()) t->Close(false);
}

void CurrencySlot::SetTipAnchor(TipAnchor anchor) {
    if (auto* t = _tipAnchor.Get()) t->SetAnchor(anchor);
}

std::string CurrencySlot::TipText() const {
    // The text key is made from the enum's name, so STARS looks up BUBBLE_CURRENCY_STARS. Renaming
    // an enum value changes the key that is looked up.
    return Presets::TextPresets::GetLocalization(fmt::format("BUBBLE_CURRENCY_{}", engine::EnumName(CurrencyType)));
}

void CurrencySlot::ShowOrHideTip() {
    if (auto* t = _tipAnchor.Get()) t->RotateStates(TipText(), std::string());
}

// Returns false when the slot has no tip anchor, so the caller can tell that nothing was shown.
bool CurrencySlot::TryShowTip() {
    auto* t = _tipAnchor.Get();
    if (!t) return false;
    t->Show(TipText(), std::string());
    return true;
}

// ---------------------------------------------------------------- top bar

std::vector<CurrencyTypes> ParseCurrencies(const std::vector<std::string>& names) {
    std::vector<CurrencyTypes> out;
    // Keeps the order and any repeats of the names. An unknown name costs one entry and a warning,
    // not the whole row.
    for (const auto& n : names) {
        if (auto t = engine::EnumParse<CurrencyTypes>(n))
            out.push_back(*t);
        else
            engine::log::Warning(fmt::format("TopPanel: unknown currency \"{}\" left out of the row", n));
    }
    return out;
}

void CurrencyTopPanel::DeclareFields(engine::Fields<CurrencyTopPanel>& f) {
    f.Include<TopPanel>();
    f.Add("_containerBackButton", &CurrencyTopPanel::_containerBackButton)
        .Add("_containerPilotSkinsButton", &CurrencyTopPanel::_containerPilotSkinsButton)
        .Add("_containerStarRoadButton", &CurrencyTopPanel::_containerStarRoadButton)
        .Add("_settingsButton", &CurrencyTopPanel::_settingsButton)
        .Add("_windowNameLabel", &CurrencyTopPanel::_windowNameLabel)
        .Add("_uiCurrencyContainer", &CurrencyTopPanel::_uiCurrencyContainer)
        .Add("_starsCurrencySlot", &CurrencyTopPanel::_starsCurrencySlot)
        .Add("starRoadMark", &CurrencyTopPanel::starRoadMark)
        .Add("_starRoadNewShine", &CurrencyTopPanel::_starRoadNewShine)
        .Add("_starRoadBackgroundImage", &CurrencyTopPanel::_starRoadBackgroundImage)
        .Add("_panelBackgroundRectTransform", &CurrencyTopPanel::_panelBackgroundRectTransform)
        .Add("_backButton", &CurrencyTopPanel::_backButton)
        .Add("_pilotSkinsButton", &CurrencyTopPanel::_pilotSkinsButton)
        .Add("_starRoadButton", &CurrencyTopPanel::_starRoadButton)
        .Add("_uiCerrentSettingsImg", &CurrencyTopPanel::_uiCerrentSettingsImg)
        .Add("_uiSettingsIcon", &CurrencyTopPanel::_uiSettingsIcon)
        .Add("_uiCloseIcon", &CurrencyTopPanel::_uiCloseIcon);
}

// Setup paints the present balance, and later changes then go through SetFormattedCount and
// animate. The caller owns the returned subscription and must keep it for as long as the slot
// should follow the model. The view must not be null; the action, if given, runs on each change
// even when the slot is gone.
engine::rx::Disposable CurrencyTopPanel::BindCurrencyView(CurrencySlot* view, const GameCurrency::Currency& model,
                                                          std::function<void(int)> action) {
    view->Setup(model);
    engine::Ref<CurrencySlot> ref = view;
    return model.VisualBalanceChangeAsObservable().Subscribe([ref, action](const int32_t& v) {
        if (auto* s = ref.Get()) s->SetFormattedCount(v);
        if (action) action(v);
    });
}

engine::rx::Disposable CurrencyTopPanel::BindStarView(CurrencySlot* view) {
    return BindCurrencyView(view, GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::STARS));
}

namespace {
void SetActive(const engine::Ref<GameObject>& o, bool on) {
    if (auto* g = o.Get()) g->SetActive(on);
}
}  // namespace

void CurrencyTopPanel::SetState(const State& state) {
    // A bar built by code gets its buttons after it woke: wire them with the first state.
    WireButtons();
    // Ends the previous state's subscriptions before slots are bound again; otherwise each state
    // would add another listener and a balance change would reach the same slot several times.
    _stateDisposable.Clear();
    TopPanel::SetState(state);
    _backButtonAction = state.OnBackButtonClicked;
    SetActive(_containerBackButton, state.ShowBackButton);
    SetActive(_containerPilotSkinsButton, state.ShowPilotSkinsButton);
    SetActive(_containerStarRoadButton, state.ShowStarRoadButton);
    SetActive(_settingsButton, state.ShowSettingsButton);
    SetActive(_background, state.ShowBackground);

    // Star-road highlight: only with a player progress.
    const INotifier* notifier = nullptr;
    // The hook, if set, decides alone, even when it returns null. Otherwise the notifier comes
    // from the player's progress, and without progress it stays null, which counts as no targets.
    if (StarRoadNotifier) notifier = StarRoadNotifier();
    else if (auto* progress = Data::UserProgress::Instance()) notifier = progress->StarRoadNotifier().get();
    const bool hasTargets = notifier && notifier->TargetsCount() > 0;
    // In progress-only mode the star road shows its count but not its invitation: shine,
    // background and mark are all off, and clicks are blocked further down.
    const bool progressOnly = state.ShowStarRoadProgressOnly;
    SetActive(_starRoadNewShine, hasTargets && !progressOnly);
    if (auto* bg = _starRoadBackgroundImage.Get()) {
        bg->SetEnabled(!progressOnly);
        bg->SetSprite(hasTargets ? _starRoadNewBackground : _starRoadDefaultBackground);
    }
    if (auto* mark = starRoadMark.Get()) {
        if (notifier) mark->Refresh(*notifier);
        mark->GetGameObject()->SetActive(!progressOnly);
    }

    if (auto* row = _uiCurrencyContainer.Get()) {
        // Stops the previous slide so that two tweens do not pull at the same row; the new one
        // leaves from wherever the row stands. Unscaled time keeps it moving while the game's time
        // is slowed or stopped.
        _slide.Kill();
        const float x = state.CurrencyRowX();
        _slide = Tweens::To<float>([row] { return row->anchoredPosition.x; },
                                   [row](const float& v) { row->SetAnchoredPosition({v, row->anchoredPosition.y}); }, x, 0.2)
                     .SetEase(engine::tween::EaseType::OutQuint)
                     .SetUpdate(engine::tween::UpdateKind::Unscaled)
                     .SetLink(*this);
    }
    if (auto* title = _windowNameLabel.Get())
        title->SetText(state.WindowTitle ? Presets::TextPresets::GetLocalization(*state.WindowTitle) : std::string());

    // Emptied before the row is rebuilt, so the list never keeps slots of the previous state.
    _currencySlots.clear();
    if (auto* row = _uiCurrencyContainer.Get()) {
        std::vector<const GameCurrency::Currency*> models;
        // No list means the default currencies, while an empty list means an empty row.
        const std::vector<CurrencyTypes> types =
            state.CurrenciesToShow ? ParseCurrencies(*state.CurrenciesToShow) : _defaultCurrencies;
        for (CurrencyTypes t : types)
            models.push_back(&GameCurrency::CurrencyManager::GetCurrency(t));
        _currencySlots = CollectionInstantiator::Update<CurrencySlot, const GameCurrency::Currency*>(
            row->GetGameObject(), models, [this](CurrencySlot* slot, const GameCurrency::Currency* const& model) {
                slot->SetTipAnchor(TipAnchor::Up);
                _stateDisposable.Add(BindCurrencyView(slot, *model));
            });
        // Overrides the Up given in the callback. It runs before the star slot is appended below,
        // so back() is still the last slot of the row.
        if (!_currencySlots.empty()) _currencySlots.back()->SetTipAnchor(TipAnchor::UpRight);
    }
    // The star slot appears for either flag. It joins _currencySlots so that
    // GetCurrencySlotPosition finds it and the button switch reaches it like the slots of the row.
    if (state.ShowStarRoadButton || progressOnly) {
        if (auto* stars = _starsCurrencySlot.Get()) {
            stars->GetGameObject()->SetActive(true);
            _stateDisposable.Add(BindStarView(stars));
            _currencySlots.push_back(stars);
        }
        _isBlockStarRoadClick = progressOnly;
    } else {
        if (auto* stars = _starsCurrencySlot.Get()) stars->GetGameObject()->SetActive(false);
        _isBlockStarRoadClick = false;
    }
    // Slots bound now follow the buttons' switch (the race keeps its add buttons off).
    if (!ButtonsActive()) SetButtonsActiveForSlots(false);
}

// Returns the first slot of that currency that is visible in the hierarchy, or null.
// PlayStarSequence relies on this to skip a hidden star slot.
CurrencySlot* CurrencyTopPanel::GetCurrencySlotPosition(CurrencyTypes type) const {
    for (CurrencySlot* s : _currencySlots)
        if (s->CurrencyType == type && s->GetGameObject()->ActiveInHierarchy()) return s;
    return nullptr;
}

void CurrencyTopPanel::SetButtonsActiveForSlots(bool isActive) {
    for (CurrencySlot* s : _currencySlots) s->SetButtonsState(isActive);
}

// The base switches the bar's own buttons; the slots' add buttons belong to the slots and have to
// be told separately.
void CurrencyTopPanel::SetButtonsActive(bool active) {
    TopPanel::SetButtonsActive(active);
    SetButtonsActiveForSlots(active);
}

bool CurrencyTopPanel::HasCurrencyRow() const {
    auto* row = _uiCurrencyContainer.Get();
    if (!row) return false;
    for (auto* child : row->GetGameObject()->Children())
        if (child->GetComponent<CurrencySlot>()) return true;
    return false;
}

float CurrencyTopPanel::PanelHeight() const {
    auto* r = _panelBackgroundRectTransform.Get();
    return r ? r->GetRect().height : 0.f;
}

void CurrencyTopPanel::BackClicked() {
    if (_backButtonAction) _backButtonAction();
}

void CurrencyTopPanel::OnDestroy() {
    _stateDisposable.Dispose();
    _slide.Kill();
    // The settings window can outlive this bar and its close handler holds the bar's raw pointer,
    // so the handler has to come off here.
    if (auto* w = _watchedSettings.Get(); w && _settingsCloseSub) w->OnCloseFinished.Remove(_settingsCloseSub);
}

// An explicitly assigned button wins; otherwise the first one found under the holder object is
// used. Null means there is nothing to wire.
eui::Button* CurrencyTopPanel::ButtonOf(const engine::Ref<eui::Button>& button, const engine::Ref<GameObject>& holder) const {
    if (auto* b = button.Get()) return b;
    auto* o = holder.Get();
    return o ? o->GetComponentInChildren<eui::Button>(true) : nullptr;
}

// The hook replaces the window manager when set. Without either the result is null, so callers
// must not assume that a window opened.
WindowUI* CurrencyTopPanel::OpenWindow(Flow::UiWindows id) {
    if (OpenWindowHook) return OpenWindowHook(id);
    auto* m = UIManager::Instance();
    return m ? m->OpenWindow(id) : nullptr;
}

WindowUI* CurrencyTopPanel::FindWindow(Flow::UiWindows id) {
    if (FindWindowHook) return FindWindowHook(id);
    auto* m = UIManager::Instance();
    return m ? m->GetWindowByType(id) : nullptr;
}

void CurrencyTopPanel::OnEnable() { WireButtons(); }

void CurrencyTopPanel::WireButtons() {
    // Both OnEnable and SetState call this, so a filled list means the work is done and a second
    // round would make each click act twice. An inactive bar is left alone, as its OnDisable has
    // nothing to undo yet. If no button was found the list stays empty and the next call tries
    // again.
    if (!_buttonSubs.empty() || !IsActiveAndEnabled()) return;
    const std::pair<eui::Button*, std::function<void()>> wiring[] = {
        {ButtonOf(_backButton, _containerBackButton), [this] { BackClicked(); }},
        {ButtonOf(_pilotSkinsButton, _containerPilotSkinsButton), [this] { PilotClicked(); }},
        {ButtonOf(_starRoadButton, _containerStarRoadButton), [this] { StarRoadClicked(); }},
        {ButtonOf({}, _settingsButton), [this] { SettingsClicked(); }},
    };
    for (const auto& [button, action] : wiring)
        if (button) _buttonSubs.emplace_back(button, button->onClick.Add(action));
}

void CurrencyTopPanel::OnDisable() {
    for (auto& [button, token] : _buttonSubs) button->onClick.Remove(token);
    // An empty list is what lets WireButtons subscribe again at the next enable.
    _buttonSubs.clear();
}

void CurrencyTopPanel::PilotClicked() { OpenWindow(Flow::UiWindows::PilotInfo); }

void CurrencyTopPanel::StarRoadClicked() {
    if (!_isBlockStarRoadClick) OpenWindow(Flow::UiWindows::StarRoad);
}

void CurrencyTopPanel::SettingsClicked() {
    WindowUI* settings = FindWindow(Flow::UiWindows::Settings);
    // The same button closes an active settings window and opens it otherwise; opening also swaps
    // the button's picture to the close icon.
    if (settings && settings->IsActive()) {
        settings->Close();
    } else {
        OpenWindow(Flow::UiWindows::Settings);
        if (auto* img = _uiCerrentSettingsImg.Get()) img->SetSprite(_uiCloseIcon);
    }
    // One watch of the window's close for the bar's whole life (a watch a click would pile up).
    if (settings && _watchedSettings.Get() != settings) {
        if (auto* old = _watchedSettings.Get(); old && _settingsCloseSub) old->OnCloseFinished.Remove(_settingsCloseSub);
        _watchedSettings = settings;
        _settingsCloseSub = settings->OnCloseFinished.Add([this] {
            if (auto* img = _uiCerrentSettingsImg.Get()) img->SetSprite(_uiSettingsIcon);
        });
    }
}

// ---------------------------------------------------------------- sliders

void CustomSliderUI::DeclareFields(engine::Fields<CustomSliderUI>& f) {
    f.Add("_fillRect", &CustomSliderUI::_fillRect)
        .Add("m_MinValue", &CustomSliderUI::m_MinValue)
        .Add("m_MaxValue", &CustomSliderUI::m_MaxValue)
        .Add("m_WholeNumbers", &CustomSliderUI::m_WholeNumbers)
        .Add("m_Value", &CustomSliderUI::m_Value);
}

// A new bound re-applies the value with force, because the fill changes even when the value does
// not: 5 fills half of 0 to 10 but a quarter of 0 to 20.
void CustomSliderUI::SetMinValue(float v) {
    m_MinValue = v;
    Set(m_Value, true);
}
void CustomSliderUI::SetMaxValue(float v) {
    m_MaxValue = v;
    Set(m_Value, true);
}
void CustomSliderUI::SetWholeNumbers(bool v) {
    m_WholeNumbers = v;
    Set(m_Value, true);
}

// Rounds on reading as well, so a fractional m_Value that came in through the declared field still
// reads as a whole number.
float CustomSliderUI::Value() const { return m_WholeNumbers ? std::nearbyint(m_Value) : m_Value; }

float CustomSliderUI::NormalizedValue() const {
    const float lo = m_MinValue, hi = m_MaxValue;
    // The tolerance grows with the larger bound: for bounds near 1000 it is about 0.001. The tiny
    // second term keeps it above zero when both bounds are 0, so an empty range returns 0 and
    // never reaches the division.
    const float tol = std::max(1e-6f * std::max(std::fabs(lo), std::fabs(hi)), 8 * std::numeric_limits<float>::min());
    if (std::fabs(hi - lo) < tol) return 0;
    // Works for reversed bounds too: with minimum 10, maximum 0 and value 7, it gives -3 / -10 =
    // 0.3.
    return std::clamp((Value() - lo) / (hi - lo), 0.f, 1.f);
}

void CustomSliderUI::SetNormalizedValue(float v) { Set(m_MinValue + std::clamp(v, 0.f, 1.f) * (m_MaxValue - m_MinValue)); }

void CustomSliderUI::Set(float input, bool force) {
    // Clamp between the bounds whichever way round they are.
    float v = std::clamp(input, std::min(m_MinValue, m_MaxValue), std::max(m_MinValue, m_MaxValue));
    if (m_WholeNumbers) v = std::nearbyint(v);  // halves to even under the default rounding mode
    // An unchanged value skips the redraw. The bound setters pass force because their change shows
    // in the fill alone.
    if (v == m_Value && !force) return;
    m_Value = v;
    Refresh();
}

void CustomSliderUI::Refresh() {
    // The fill amount matters for an image of the Filled type; other types are left untouched.
    if (auto* img = _fillRect.Get(); img && img->type == eui::ImageType::Filled) img->fillAmount = NormalizedValue();
}

// Lays the shine over the last units of the fill, ending at the slider's current value. With a
// fill rect 200 wide, a range of 0 to 10, value 7 and 2 units, the right edge sits at -(1 - 0.7) *
// 200 = -60 and the width is 200 * 2 / 10 = 40, which covers 5 to 7.
void CustomSliderUIHelper::SnapToValue(const CustomSliderUI& slider, eui::RectTransform& customSliderShine, float value) {
    const eui::Image* fill = slider.FillRect();
    const float width = fill ? fill->GetRectTransform()->GetRect().width : 0.f;
    const float range = slider.MaxValue() - slider.MinValue();
    // Anchored and pivoted at the right, so when the width later shrinks, the shine's right edge
    // stays at the current value.
    customSliderShine.anchorMin.x = customSliderShine.anchorMax.x = 1;
    customSliderShine.pivot.x = 1;
    customSliderShine.SetAnchoredPosition({-(1 - slider.NormalizedValue()) * width, customSliderShine.anchoredPosition.y});
    // An empty range has no units to cover.
    customSliderShine.sizeDelta.x = range != 0 ? std::max(0.f, width * value / std::fabs(range)) : 0.f;
}

void BaseSliderWithText::DeclareFields(engine::Fields<BaseSliderWithText>& f) {
    f.Add("_uiTargetSlider", &BaseSliderWithText::_uiTargetSlider)
        .Add("_uiTextUserProgress", &BaseSliderWithText::_uiTextUserProgress)
        .Add("_uiTextUserProgressFormat", &BaseSliderWithText::_uiTextUserProgressFormat);
}

// The localized progress format is itself an argument of the outer format, so the result still has
// places for the current and the maximum value. The full variant leaves that argument out.
std::string BaseSliderWithText::FormattedProgressText() const {
    return Presets::TextPresets::GetLocalization(_uiTextUserProgressFormat,
                                        {Presets::TextPresets::GetLocalization(Presets::InGameText::PROGRESS_FORMAT)});
}
std::string BaseSliderWithText::FormattedFullProgressText() const {
    return Presets::TextPresets::GetLocalization(_uiTextUserProgressFormat);
}

void BaseSliderWithText::SetValue(int currentValue, int maxValue) {
    std::string text;
    float slider = 1;
    // With no maximum there is nothing to divide by: the slider is set full and the text gets the
    // current value alone.
    if (maxValue <= 0) {
        text = CoreToolkit::TryFormatComposite(FormattedFullProgressText(), std::vector<CoreToolkit::FormatArg>{currentValue})
                   .value_or(std::to_string(currentValue));
    } else {
        // 30 of 120 gives 0.25. If the format cannot be applied, the text falls back to 30/120.
        slider = float(currentValue) / float(maxValue);
        text = CoreToolkit::TryFormatComposite(FormattedProgressText(),
                                               std::vector<CoreToolkit::FormatArg>{currentValue, maxValue})
                   .value_or(std::to_string(currentValue) + "/" + std::to_string(maxValue));
    }
    // The share is mapped to the slider's own range, so 0.25 on a slider from 0 to 4 sets 1.
    if (auto* s = _uiTargetSlider.Get()) s->SetValue(s->minValue + slider * (s->maxValue - s->minValue));
    if (auto* t = _uiTextUserProgress.Get()) t->SetText(text);
}

void AnimatedSliderWithText::DeclareFields(engine::Fields<AnimatedSliderWithText>& f) {
    f.Include<BaseSliderWithText>();
    f.Add("AnimationTime", &AnimatedSliderWithText::AnimationTime);
}

TextFieldAnimationUI* AnimatedSliderWithText::CountingText() const {
    auto* t = _uiTextUserProgress.Get();
    return t ? t->GetGameObject()->GetComponent<TextFieldAnimationUI>() : nullptr;
}

// Builds the count and the bar's movement as one sequence and returns it to the caller. The text
// counts from currentValue up by addingValue, while the bar moves by shares of maxValue. The
// callbacks hold refs and copies, since they run after this call has returned.
engine::tween::Sequence AnimatedSliderWithText::SetAnimatedValue(int currentValue, int addingValue, int maxValue) {
    auto seq = Tweens::NewSequence();
    TextFieldAnimationUI* counter = CountingText();
    // Gives the counter the slider's duration, so that number and bar arrive together.
    if (counter) counter->TextAnimationTime = AnimationTime;
    const std::string format = maxValue <= 0 ? FormattedFullProgressText() : FormattedProgressText();
    auto params = std::make_shared<std::vector<CoreToolkit::FormatArg>>(
        std::vector<CoreToolkit::FormatArg>{currentValue, maxValue});
    engine::Ref<eui::Slider> sliderRef = _uiTargetSlider;
    auto setShare = [sliderRef](float share) {
        if (auto* s = sliderRef.Get()) s->SetValue(s->minValue + share * (s->maxValue - s->minValue));
    };
    // The count; a text without a counting component is written by the slider itself.
    auto count = [&]() -> engine::tween::Tween {
        if (counter) return counter->AnimateText(format, float(addingValue), params);
        engine::Ref<eui::Text> textRef = _uiTextUserProgress;
        // The fraction is cut off, so with 5 to add, 4.9 still shows 4 more and the full sum
        // appears just at the end.
        return Tweens::Value(0.f, float(addingValue), AnimationTime, [textRef, format, currentValue, maxValue](float v) {
            if (auto* t = textRef.Get())
                t->SetText(CoreToolkit::TryFormatComposite(format, std::vector<CoreToolkit::FormatArg>{currentValue + int(v), maxValue})
                               .value_or(std::to_string(currentValue + int(v))));
        }).SetEase(engine::tween::EaseType::Linear);
    };
    // Without a maximum the bar is filled at once and just the number moves.
    if (maxValue <= 0) {
        seq.AppendCallback([setShare] { setShare(1); });
        seq.Join(count());
        return seq;
    }
    seq.Join(count());
    const float from = float(currentValue) / float(maxValue);
    // The bar stops at full while the number may go on: 80 plus 50 of 100 moves the bar from 0.8
    // to 1 and the text up to 130.
    const float to = float(std::min(currentValue + addingValue, maxValue)) / float(maxValue);
    seq.Join(Tweens::Value(from, to, AnimationTime, [setShare](float v) { setShare(v); }));
    if (counter) seq.Join(counter->PlayAnimateTextAudio(addingValue));
    return seq;
}

void SwitcherUI::DeclareFields(engine::Fields<SwitcherUI>& f) {
    f.Add("_uiTextOn", &SwitcherUI::_uiTextOn)
        .Add("_uiTextOff", &SwitcherUI::_uiTextOff)
        .Add("_uiRect", &SwitcherUI::_uiRect)
        .Add("_uiContainerSwitcher", &SwitcherUI::_uiContainerSwitcher)
        .Add("_uiButtonChangeStatus", &SwitcherUI::_uiButtonChangeStatus)
        .Add("_uiImageSwitcherEnable", &SwitcherUI::_uiImageSwitcherEnable)
        .Add("_uiImageSwitcherDisable", &SwitcherUI::_uiImageSwitcherDisable)
        .Add("_switchAnimTime", &SwitcherUI::_switchAnimTime);
}

// Off is at 0. On is the track's width minus the knob's, which puts the knob's far edge on the
// track's end: 100 and 40 give 60. If either rect is absent the knob stays at 0.
float SwitcherUI::KnobTargetX(bool on) const {
    if (!on || !_uiRect.Get() || !_uiContainerSwitcher.Get()) return 0;
    return _uiRect.Get()->GetRect().width - _uiContainerSwitcher.Get()->GetRect().width;
}

// Sets activity and alpha together, since an animated change leaves the alpha of a label wherever
// its fade ended or was stopped.
void SwitcherUI::TextVisibilitySwitcher(bool state) {
    auto show = [](eui::Text* t, bool on) {
        if (!t) return;
        t->GetGameObject()->SetActive(on);
        t->color.a = on ? 1.f : 0.f;
    };
    show(_uiTextOn.Get(), state);
    show(_uiTextOff.Get(), !state);
}

// If the status already matches, it is only painted and no event is sent. A different status goes
// through ChangeStatus, so a handler set before this call hears about the starting position as
// well.
void SwitcherUI::Initialize(bool defaultStatus) {
    if (defaultStatus == _isSwitcherOn) {
        // The track and the knob show the position too, whatever the layout drew them at.
        if (auto* g = _uiImageSwitcherEnable.Get()) g->color.a = _isSwitcherOn ? 1.f : 0.f;
        if (auto* g = _uiImageSwitcherDisable.Get()) g->color.a = _isSwitcherOn ? 0.f : 1.f;
        if (auto* knob = _uiContainerSwitcher.Get()) knob->SetAnchoredPosition({KnobTargetX(_isSwitcherOn), knob->anchoredPosition.y});
        TextVisibilitySwitcher(_isSwitcherOn);
    } else {
        ChangeStatus(defaultStatus, false);
    }
}

void SwitcherUI::ChangeStatus(bool newStatus, bool withAnimation) {
    // Old fades and slides are stopped first; after a quick second click they would otherwise keep
    // pulling towards the earlier position.
    for (auto& t : _tweens) t.Kill();
    _tweens.clear();
    auto* knob = _uiContainerSwitcher.Get();
    const Vector2 target{KnobTargetX(newStatus), knob ? knob->anchoredPosition.y : 0.f};
    const float onA = newStatus ? 1.f : 0.f, offA = newStatus ? 0.f : 1.f;
    auto* onImg = _uiImageSwitcherEnable.Get();
    auto* offImg = _uiImageSwitcherDisable.Get();
    if (withAnimation) {
        auto fade = [this](eui::Graphic* g, float a) {
            if (!g) return;
            _tweens.push_back(Tweens::To<float>([g] { return g->color.a; }, [g](const float& v) { g->color.a = v; }, a,
                                                _switchAnimTime)
                                  .SetUpdate(engine::tween::UpdateKind::Unscaled)
                                  .SetLink(*this));
        };
        fade(onImg, onA), fade(_uiTextOn.Get(), onA);
        fade(offImg, offA), fade(_uiTextOff.Get(), offA);
        // The labels' objects are switched when the slide ends, so the outgoing text stays active
        // while it fades. Without a knob there is no slide to wait for, and they switch at once.
        if (knob) {
            _tweens.push_back(Tweens::To<Vector2>([knob] { return knob->anchoredPosition; },
                                                  [knob](const Vector2& p) { knob->SetAnchoredPosition(p); }, target,
                                                  _switchAnimTime)
                                  .SetUpdate(engine::tween::UpdateKind::Unscaled)
                                  .OnComplete([this, newStatus] { TextVisibilitySwitcher(newStatus); })
                                  .SetLink(*this));
        } else {
            TextVisibilitySwitcher(newStatus);
        }
    } else {
        // Sets the whole colour to white with the right alpha, whereas the animated path changes
        // the alpha alone.
        if (onImg) onImg->color = {1, 1, 1, onA};
        if (offImg) offImg->color = {1, 1, 1, offA};
        if (knob) knob->SetAnchoredPosition(target);
        TextVisibilitySwitcher(newStatus);
    }
    // The handler runs before _isSwitcherOn changes and while the tweens are still under way, so
    // it should use its argument and not the switch's state.
    if (ChangeStatusEvent) ChangeStatusEvent(newStatus);
    _isSwitcherOn = newStatus;
    // The click sounds for animated changes, so setting the starting position through Initialize
    // stays silent.
    if (withAnimation && PlaySwitchClick) PlaySwitchClick();
}

void SwitcherUI::OnEnable() {
    // The labels are looked up at each enable, so a language changed while the switch was off
    // shows when it comes back.
    if (auto* t = _uiTextOn.Get()) t->SetText(Presets::TextPresets::GetLocalization(Presets::InGameText::ON));
    if (auto* t = _uiTextOff.Get()) t->SetText(Presets::TextPresets::GetLocalization(Presets::InGameText::OFF));
    if (auto* b = _uiButtonChangeStatus.Get())
        _clickSub = b->onClick.Add([this] { ChangeStatus(!_isSwitcherOn, true); });
}

void SwitcherUI::OnDisable() {
    if (auto* b = _uiButtonChangeStatus.Get(); b && _clickSub) b->onClick.Remove(_clickSub);
    // Zero marks that there is no subscription, so a further disable does not remove the same
    // token again.
    _clickSub = 0;
}

// The strings are the names these types are registered under, separate from the C++ class names,
// so renaming a class should leave its string alone. A new widget needs an entry here or in one of
// the grouped register functions called below.
void RegisterWidgetComponents() {
    engine::RegisterComponent<NotificationMark>("NotificationMark");
    engine::RegisterComponent<CurrencySlotCoinsAnimationUI>("CurrencySlotCoinsAnimationUI");
    engine::RegisterComponent<CurrencySlotStarAnimationUI>("CurrencySlotStarAnimationUI");
    engine::RegisterComponent<CurrencySlot>("CurrencySlot");
    engine::RegisterComponent<CurrencyTopPanel>("CurrencyTopPanel");
    engine::RegisterComponent<CustomSliderUI>("CustomSliderUI");
    engine::RegisterComponent<BaseSliderWithText>("BaseSliderWithText");
    engine::RegisterComponent<AnimatedSliderWithText>("AnimatedSliderWithText");
    engine::RegisterComponent<SwitcherUI>("SwitcherUI");
    engine::RegisterComponent<UITip>("UITip");
    engine::RegisterComponent<UITipAnchorComponent>("UITipAnchorComponent");
    engine::RegisterComponent<UITransparentButton>("UITransparentButton");
    engine::RegisterComponent<TipManager>("TipManager");
    engine::RegisterComponent<RunningShineAnimationUI>("RunningShineAnimationUI");
    engine::RegisterComponent<UpgradeArrowAnimationUI>("UpgradeArrowAnimationUI");
    engine::RegisterComponent<CardSliderAnimationUI>("CardSliderAnimationUI");
    engine::RegisterComponent<TextFieldAnimationUI>("TextFieldAnimationUI");
    engine::RegisterComponent<ScaleBumpAnimationUI>("ScaleBumpAnimationUI");
    engine::RegisterComponent<ScaleAndRotateBumpAnimationUI>("ScaleAndRotateBumpAnimationUI");
    engine::RegisterComponent<TooltipUI>("TooltipUI");
    RegisterSmallWidgets();
    RegisterMaterialComponents();
    RegisterParticleComponents();
    RegisterShopLook();
    RegisterElementAnimations();
    RegisterHexagonParticles();
    engine::RegisterComponent<BubbleSpeechViewUI>("BubbleSpeechViewUI");
}

}  // namespace Zelv::UI
