#pragma once
// Decorations that run by themselves: the highlight look of a shop item (a table of background
// styles, a particle burst and a label crossed by a light), the pop-in of a "new" flag, and a shine
// that sweeps across a button again and again.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/widgets/Particles.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace Zelv::UI {

struct ShopItemUIStruct {
    engine::Vector2 MainBackground{0, 0};
    engine::ui::ColorF MainColor{1, 1, 1, 1};
    engine::Vector2 ShineBackground{0, 0};
    engine::ui::ColorF ShineColor{1, 1, 1, 1};
    int ParticlesCount = 0;
};
void from_json(const nlohmann::json& j, ShopItemUIStruct& s);

class UIShopItemLabel : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _labelLight;
    engine::Ref<engine::ui::Image> _labelBackground;
    engine::Ref<engine::ui::Text> _labelText;
    static void DeclareFields(engine::Fields<UIShopItemLabel>& f);

    // Shown exactly when the text id is not empty, with its localised text.
    void SetLabel(const std::string& textId);
    // The light crossing the whole label from just left of it.
    engine::tween::Sequence GetSequence(float duration);
};

class ShopItemUIAnimation : public engine::Component {
public:
    static constexpr float _sortDelay = 1;

    engine::Ref<engine::ui::Image> _imageBackground;
    engine::Ref<engine::ui::Image> _imageShineBackground;
    engine::Ref<UIShopItemLabel> _label;
    engine::Ref<UIParticleSystem> _itemParticleSystem;
    std::vector<ShopItemUIStruct> _imageColorArray;
    int _index = 0;
    static void DeclareFields(engine::Fields<ShopItemUIAnimation>& f);

    // Remembers the index; inside the table, both backgrounds take the style's sizes and colours.
    void SetBackground(int index);
    // The highlight, unplayed: a particle burst and a pause when the style has particles, then the
    // label's light. An index outside the table reads no style (no burst).
    engine::tween::Sequence GetSequence();
    void EmitParticles(int count);
    void SetLabel(const std::string& textId);
    // Copies the two backgrounds' current sizes and colours into the last style (authoring aid).
    void FillLast();
};

// Pops a "new" flag in: flat, then after 1.5 s it widens with an overshoot.
class FlagNewAnimation : public engine::Component {
public:
    static void DeclareFields(engine::Fields<FlagNewAnimation>&) {}
    void OnEnable() override;
    void OnDisable() override;
    bool Playing() const { return _sequence.IsActive(); }

private:
    engine::tween::Sequence _sequence;
};

// A shine crossing its button every two seconds (one to cross, one to rest).
class ButtonHorizontalShineFXUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _buttonRect;
    engine::Ref<engine::ui::RectTransform> _shineRect;
    static void DeclareFields(engine::Fields<ButtonHorizontalShineFXUI>& f);
    void OnEnable() override;
    void OnDisable() override;
    bool Playing() const { return _sequence.IsActive(); }

private:
    engine::tween::Sequence _sequence;
};

void RegisterShopLook();

}  // namespace Zelv::UI
