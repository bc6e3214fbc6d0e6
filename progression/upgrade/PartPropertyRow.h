#pragma once
// One row of the part card: a property's icon, name, value at the current level and the gain of
// the next one; the upgrade animates it (icon bump, a shine across, the value counting up in bumps)
// and its tip button explains the property.
#include "data/catalogue/CatalogueEnums.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/Tips.h"

#include <map>
#include <optional>
#include <string>

namespace Zelv::Upgrade {

using Data::RoverPartProperties;

class RoverPartPropertyUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _nameText;
    engine::Ref<UI::TextFieldAnimationUI> _currentValue;
    engine::Ref<engine::ui::Text> _addingValueText;
    engine::Ref<engine::ui::Image> _propertyIcon;
    engine::Ref<engine::ui::Image> _background;
    engine::Ref<engine::ui::Image> _iconBackground;
    engine::Ref<UI::RunningShineAnimationUI> _runningShine;
    engine::Ref<engine::ui::Button> _tipButton;
    engine::Ref<UI::UITipAnchorComponent> _tipAnchor;
    engine::ui::ColorF _iconDefaultColor{0.24f, 0.55f, 1.f, 1};
    engine::ui::ColorF _iconUpgradeAvailableColor{0.30f, 0.77f, 0.42f, 1};
    engine::ui::ColorF _defaultBackgroundColor{1, 1, 1, 1};
    engine::ui::ColorF _upgradeAvailableBackgroundColor{0.86f, 0.97f, 0.88f, 1};
    float _iconScaleDuration = 0.13f;
    float _iconMaxScale = 1.3f;
    float _updateValueDelay = 0.3f;
    float _updateValueCycleTime = 0.175f;
    float _updateValueMaxScale = 1.3f;
    int _maxUpdateValueScaleCycles = 6;
    float _backgroundColorChangeDuration = 0.8f;

    // Parts whose tip describes one property in their own words, and parts that borrow another's.
    static const std::map<std::string, RoverPartProperties>& DescriptionOverrides();
    static const std::map<std::string, std::string>& DescriptionSources();
    // The localisation tag of a property's tip for a part.
    static std::string DescriptionTag(const std::string& partId, RoverPartProperties property);
    // "+3", "-2", or nothing for 0.
    static std::string AddingValueText(float v);

    static void DeclareFields(engine::Fields<RoverPartPropertyUI>& f);
    void Awake() override;
    void OnDestroy() override;

    void SetValueImmediately(const std::string& partId, RoverPartProperties property, float currentValue, float addingValue,
                             bool isReadyToNextUpgrade);
    // Unplayed; none for the toolbar row and for a row whose value does not change.
    std::optional<engine::tween::Sequence> GetUpgradeAnimation(const std::string& partId, RoverPartProperties property,
                                                               float newCurrentValue, float newAddingValue,
                                                               bool readyToUpgradeAfterAnimation);
    bool NeedsVisualUpdate(RoverPartProperties property, float value) const;
    void OnTipClick();

    RoverPartProperties Property() const { return _partProperty; }
    float CurrentValue() const { return _currentValue_; }
    const std::string& PartId() const { return _partID; }

private:
    void UpdateAddingValue(float v);
    void SetColors(bool upgradeAvailable);
    RoverPartProperties _partProperty = RoverPartProperties::Mass;
    float _currentValue_ = 0;
    std::string _partID;
    engine::tween::Sequence _sequence;
    uint64_t _tipClick = 0;
};

}  // namespace Zelv::Upgrade
