/*
 * Fills one property row of the part card and builds the sequence that counts it up to a new
 * value. SetValueImmediately writes the widgets at once, while GetUpgradeAnimation compares the
 * new value with the stored one and returns a sequence for the caller to play. Both leave the
 * part, property and value in private fields, which serve as the base of the next comparison and
 * tell the tip button what to explain. A row should therefore be filled once before it is asked
 * for an animation.
 */
#include "progression/upgrade/PartPropertyRow.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/kernel/GameObject.h"
#include "progression/upgrade/Tweening.h"
#include "ui/InterfaceSounds.h"
#include "ui/UIManager.h"

#include <fmt/format.h>

#include <cfloat>
#include <cmath>
#include <memory>

namespace Zelv::Upgrade {

using engine::tween::EaseType;
using engine::tween::LoopType;
using engine::tween::Tweens;
using Presets::TextPresets;

namespace {
// Tests one bit of the part's toolbar mask. An unknown part id gives false, the same answer as a
// part that cannot rotate.
bool HasRotate(const std::string& partId) {
    auto part = Data::RoverPartsManager::Instance().GetPartByID(partId);
    return part && (part->NeededMEToolbarComponent & int32_t(Data::ModelElementToolbarComponents::Rotate)) != 0;
}
}  // namespace

// The table is a function-local static: it is built on the first call and can be handed out by
// reference for the rest of the run.
const std::map<std::string, RoverPartProperties>& RoverPartPropertyUI::DescriptionOverrides() {
    static const std::map<std::string, RoverPartProperties> table{{"part_terra_turbine_basic", RoverPartProperties::Power},
                                                                  {"part_terra_gyroscope_basic", RoverPartProperties::Power},
                                                                  {"part_ice_chainsaw", RoverPartProperties::Power}};
    return table;
}

const std::map<std::string, std::string>& RoverPartPropertyUI::DescriptionSources() {
    static const std::map<std::string, std::string> table{{"part_ice_gyroturbine", "part_terra_turbine_basic"}};
    return table;
}

// Builds the tag in two steps, borrowing first and override second. For part_ice_gyroturbine the
// key becomes part_terra_turbine_basic, whose override is Power, so its Power tip ends in
// "_part_terra_turbine_basic"; its other properties keep the plain tag.
std::string RoverPartPropertyUI::DescriptionTag(const std::string& partId, RoverPartProperties property) {
    std::string tag = "description_" + engine::EnumToString(property);
    const auto& sources = DescriptionSources();
    const auto source = sources.find(partId);
    // A single hop: a source that itself borrowed from another part would not be followed.
    const std::string key = source != sources.end() ? source->second : partId;
    const auto& overrides = DescriptionOverrides();
    if (auto it = overrides.find(key); it != overrides.end() && it->second == property) tag += "_" + key;
    return tag;
}

// A negative number brings its own minus sign, so only the plus is added by hand. NaN fails both
// tests and gives an empty text, like zero.
std::string RoverPartPropertyUI::AddingValueText(float v) {
    if (v > 0) return fmt::format("+{}", v);
    if (v < 0) return fmt::format("{}", v);
    return {};
}

// The strings do not follow a renamed member. The private state (part, property, number, sequence)
// is left out, as it is set while the row runs.
void RoverPartPropertyUI::DeclareFields(engine::Fields<RoverPartPropertyUI>& f) {
    f.Add("_nameText", &RoverPartPropertyUI::_nameText)
        .Add("_currentValue", &RoverPartPropertyUI::_currentValue)
        .Add("_addingValueText", &RoverPartPropertyUI::_addingValueText)
        .Add("_propertyIcon", &RoverPartPropertyUI::_propertyIcon)
        .Add("_background", &RoverPartPropertyUI::_background)
        .Add("_iconBackground", &RoverPartPropertyUI::_iconBackground)
        .Add("_runningShine", &RoverPartPropertyUI::_runningShine)
        .Add("_tipButton", &RoverPartPropertyUI::_tipButton)
        .Add("_tipAnchor", &RoverPartPropertyUI::_tipAnchor)
        .Add("_iconDefaultColor", &RoverPartPropertyUI::_iconDefaultColor)
        .Add("_iconUpgradeAvailableColor", &RoverPartPropertyUI::_iconUpgradeAvailableColor)
        .Add("_defaultBackgroundColor", &RoverPartPropertyUI::_defaultBackgroundColor)
        .Add("_upgradeAvailableBackgroundColor", &RoverPartPropertyUI::_upgradeAvailableBackgroundColor)
        .Add("_iconScaleDuration", &RoverPartPropertyUI::_iconScaleDuration)
        .Add("_iconMaxScale", &RoverPartPropertyUI::_iconMaxScale)
        .Add("_updateValueDelay", &RoverPartPropertyUI::_updateValueDelay)
        .Add("_updateValueCycleTime", &RoverPartPropertyUI::_updateValueCycleTime)
        .Add("_updateValueMaxScale", &RoverPartPropertyUI::_updateValueMaxScale)
        .Add("_maxUpdateValueScaleCycles", &RoverPartPropertyUI::_maxUpdateValueScaleCycles)
        .Add("_backgroundColorChangeDuration", &RoverPartPropertyUI::_backgroundColorChangeDuration);
}

void RoverPartPropertyUI::Awake() {
    // The row is cloned for longer lists: each clone wires its own tip button.
    if (auto* b = _tipButton.Get()) _tipClick = b->onClick.Add([this] { OnTipClick(); });
}

void RoverPartPropertyUI::OnDestroy() {
    // The click handler holds a raw this, so it has to leave the button before the row is gone. A
    // zero token means that none was added.
    if (auto* b = _tipButton.Get(); b && _tipClick) b->onClick.Remove(_tipClick);
    _sequence.Kill();
}

void RoverPartPropertyUI::UpdateAddingValue(float v) {
    if (auto* t = _addingValueText.Get()) {
        // A zero gain hides the whole object, so the empty text from AddingValueText is not left
        // on show.
        t->GetGameObject()->SetActive(v != 0);
        t->SetText(AddingValueText(v));
    }
}

void RoverPartPropertyUI::SetColors(bool upgradeAvailable) {
    if (auto* i = _iconBackground.Get()) i->color = upgradeAvailable ? _iconUpgradeAvailableColor : _iconDefaultColor;
    if (auto* b = _background.Get()) b->color = upgradeAvailable ? _upgradeAvailableBackgroundColor : _defaultBackgroundColor;
}

void RoverPartPropertyUI::SetValueImmediately(const std::string& partId, RoverPartProperties property, float currentValue,
                                              float addingValue, bool isReadyToNextUpgrade) {
    if (property == RoverPartProperties::ToolbarComponent) {
        // Leaves the widgets and the stored state untouched. The card does not list this property
        // for parts that rotate, so it does not reach this return.
        if (HasRotate(partId)) return;
        if (auto* t = _nameText.Get()) t->SetText(TextPresets::GetLocalization(Presets::InGameText::ROVERPARTPROPERTIES_NOT_ROTATE));
        if (auto* v = _currentValue.Get()) v->SetText("");
    } else {
        if (auto* t = _nameText.Get()) t->SetText(TextPresets::GetLocalization("roverpartproperties_" + engine::EnumToString(property)));
        if (auto* v = _currentValue.Get()) v->SetText(fmt::format("{}", currentValue));
    }
    _partID = partId;
    _partProperty = property;
    // The number, not to be confused with _currentValue, the text widget: later differences are
    // taken from here.
    _currentValue_ = currentValue;
    if (auto* icon = _propertyIcon.Get()) icon->SetSprite(UI::SpriteHelperUI::Default().GetSpriteByAttribute(property));
    UpdateAddingValue(addingValue);
    // Both conditions matter: at the top level the cards may suffice, but the gain is 0 and the
    // row keeps its default colours.
    SetColors(isReadyToNextUpgrade && addingValue != 0);
    if (auto* shine = _runningShine.Get()) shine->GetGameObject()->SetActive(false);
}

// FLT_MIN is the smallest normal float, not a tolerance, so practically any difference counts.
// Callers should pass values rounded the same way each time, as the card does.
bool RoverPartPropertyUI::NeedsVisualUpdate(RoverPartProperties property, float value) const {
    return std::fabs(value - _currentValue_) > FLT_MIN || property != _partProperty;
}

// Lays out one timeline. With the default times the icon bump ends at 0.26, where the shine
// starts, and the value part begins at 0.56. Going from 10 to 13 makes 3 bumps of 0.175; the text
// moves to 11 at the first peak, 0.6475, and counts on for 0.35, reaching 13 at the third peak,
// 0.9975.
std::optional<engine::tween::Sequence> RoverPartPropertyUI::GetUpgradeAnimation(const std::string& partId, RoverPartProperties property,
                                                                                 float newCurrentValue, float newAddingValue,
                                                                                 bool readyToUpgradeAfterAnimation) {
    if (property == RoverPartProperties::ToolbarComponent) return std::nullopt;
    const bool upgradeColours = readyToUpgradeAfterAnimation && newAddingValue != 0;
    // An unchanged value needs no timeline, but the gain and the readiness may still differ, so
    // they are written at once.
    if (!NeedsVisualUpdate(property, newCurrentValue)) {
        SetColors(upgradeColours);
        UpdateAddingValue(newAddingValue);
        return std::nullopt;
    }
    const float old = _currentValue_;
    const float d = newCurrentValue - old;
    // Truncated and capped at 6 by default: a change of 0.5 gives 0 bumps, 2.7 gives 2 and 40
    // gives 6.
    const int cycles = int(std::min(std::fabs(d), float(_maxUpdateValueScaleCycles)));
    const float half = _updateValueCycleTime / 2;
    // The state moves to the new value when the sequence is built, not when it plays. Asking again
    // for the same value then returns nothing, and old had to be read first.
    _partID = partId;
    _partProperty = property;
    _currentValue_ = newCurrentValue;
    auto* value = _currentValue.Get();
    // One cycle fewer, because the first step is made at the first peak. A single bump gives 0,
    // which the callback below treats as no counting at all.
    if (value) value->TextAnimationTime = _updateValueCycleTime * float(std::max(0, cycles - 1));

    // The earlier run has to end first, or two sequences would drive the same scale, colours and
    // text.
    _sequence.Kill(true);
    auto seq = Tweens::NewSequence();
    const double shineAt = 2.0 * _iconScaleDuration;
    if (auto* i = _iconBackground.Get()) {
        const float s = _iconMaxScale;
        seq.Insert(0, Tweening::ScaleTo(i->GetGameObject()->GetTransform(), {s, s}, _iconScaleDuration).SetLoops(2, LoopType::Yoyo));
    }
    if (auto* shine = _runningShine.Get()) {
        engine::Ref<UI::RunningShineAnimationUI> ref(shine);
        seq.InsertCallback(shineAt, [ref] {
            if (auto* s = ref.Get()) {
                s->GetGameObject()->SetActive(true);
                s->GetRunningShineAnimation().Play();
            }
        });
    }
    if (!upgradeColours) {
        if (auto* i = _iconBackground.Get()) seq.Insert(shineAt, Tweening::ColorTo(i, _iconDefaultColor, _iconScaleDuration));
        if (auto* b = _background.Get()) seq.Insert(shineAt, Tweening::ColorTo(b, _defaultBackgroundColor, _backgroundColorChangeDuration));
    }
    const double valueAt = shineAt + _updateValueDelay;
    engine::Ref<RoverPartPropertyUI> self(this);
    seq.InsertCallback(valueAt, [self, newAddingValue] {
        if (auto* r = self.Get()) r->UpdateAddingValue(newAddingValue);
    });
    if (value && cycles > 0) {
        auto* t = value->GetGameObject()->GetTransform();
        // Shared, so that copies of the callback go on counting with the same number.
        auto loopsDone = std::make_shared<int>(0);
        const float m = _updateValueMaxScale;
        // Two legs per bump, so the even total brings the text back to its starting scale. With 3
        // bumps the sound plays on steps 1, 3 and 5.
        seq.Insert(valueAt, Tweening::ScaleTo(t, {m, m}, half).SetLoops(2 * cycles, LoopType::Yoyo).OnStepComplete([loopsDone] {
            // A bump peaks at the end of every odd loop.
            if ((++*loopsDone) % 2 == 1) UI::InterfaceSounds::Play(UI::InterfaceClip::LevelUp);
        }));
        // The first unit is taken here and removed from the distance: 10 to 7 starts at 9 with -2
        // to go.
        const long long from = std::llround(old) + (d > 0 ? 1 : d < 0 ? -1 : 0);
        const float by = d - (d > 0 ? 1.f : d < 0 ? -1.f : 0.f);
        engine::Ref<UI::TextFieldAnimationUI> text(value);
        seq.InsertCallback(valueAt + half, [text, from, by, newCurrentValue] {
            auto* v = text.Get();
            if (!v) return;
            if (v->TextAnimationTime <= 0) {
                v->SetText(fmt::format("{}", newCurrentValue));
                return;
            }
            auto params = std::make_shared<std::vector<CoreToolkit::FormatArg>>(1, CoreToolkit::FormatArg(from));
            // Writes the exact value, since the start was rounded to a whole number: from 10.5 to
            // 13.5 the count runs from 12 by 2, and 14 has to give way to 13.5.
            v->AnimateText("{0}", by, params).OnComplete([text, newCurrentValue] {
                if (auto* t = text.Get()) t->SetText(fmt::format("{}", newCurrentValue));
            });
        });
    } else if (value) {
        // A change smaller than 1 has no bumps, so the text simply switches when the gain does.
        seq.InsertCallback(valueAt, [self, newCurrentValue] {
            if (auto* r = self.Get(); r && r->_currentValue.Get()) r->_currentValue->SetText(fmt::format("{}", newCurrentValue));
        });
    }
    seq.SetLink(*this);
    // Kept as well as returned, so OnDestroy and the next build can end a sequence that the caller
    // is playing.
    _sequence = seq;
    return seq;
}

void RoverPartPropertyUI::OnTipClick() {
    auto* anchor = _tipAnchor.Get();
    if (!anchor) return;
    if (anchor->IsShowing()) {
        anchor->Close(false);
        return;
    }
    // Reads the stored part and property, so the tip follows whatever the row last showed.
    anchor->Show(TextPresets::GetLocalization(DescriptionTag(_partID, _partProperty)), std::string());
}

}  // namespace Zelv::Upgrade
