#pragma once
// Materials of interface graphics: the material a graphic's object draws with (shared by name, or
// its own copy), a handler that sets or tweens one float property of it, and the rays graphic, a
// rotating, pulsing burst of rays drawn from its material's properties.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/render/Material.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace Zelv::UI {

// The material of the graphic on this object: a shared one from the render materials by name (the
// default one when unnamed or unknown) until something gives it its own.
class UIGraphicMaterial : public engine::Component {
public:
    std::string _materialName;
    static void DeclareFields(engine::Fields<UIGraphicMaterial>& f);

    const std::shared_ptr<engine::render::Material>& Material();
    void SetMaterial(std::shared_ptr<engine::render::Material> m) { _material = std::move(m); }

private:
    std::shared_ptr<engine::render::Material> _material;
};

// Gives the graphic a copy of its material when created, so property changes touch it alone; the
// copy is dropped when it is destroyed.
class UIMaterialCloner : public engine::Component {
public:
    static void DeclareFields(engine::Fields<UIMaterialCloner>&) {}
    void Awake() override;
    void OnDestroy() override;
    const std::shared_ptr<engine::render::Material>& Copy() const { return _material; }

private:
    std::shared_ptr<engine::render::Material> _material;
    std::shared_ptr<engine::render::Material> _shared;
};

// Drives one float property of the material of the graphic on its object.
class UIMaterialPropertyHandler : public engine::Component {
public:
    std::string _materialProperty;
    static void DeclareFields(engine::Fields<UIMaterialPropertyHandler>& f);

    void SetFloat(float value);
    float GetFloat() const;
    // From the property's current value to endValue over duration; not played yet.
    engine::tween::TweenOf<float> DOValue(float endValue, float duration);

private:
    engine::render::Material* Target() const;
};

// A burst of rays over its rect: _rays rays, each _width of its share of the circle, coloured from
// _startColor at the centre through _middleColor at _middlePoint to _endColor at the rim. It turns
// at _rotationSpeed degrees a second and its scale goes from _scaleFromTo x to y and back every
// 2 / _scaleSpeed seconds.
class UIRaysShaderComponent : public engine::ui::Graphic {
public:
    using ColorF = engine::ui::ColorF;
    ColorF _startColor{1, 1, 1, 1};
    ColorF _middleColor{0.5f, 0.5f, 0.5f, 0.5f};
    ColorF _endColor{0, 0, 0, 0};
    float _middlePoint = 0.5f;
    int _rays = 12;
    float _width = 1;
    float _hardness = 1;
    float _rotationSpeed = 0;
    float _scaleSpeed = 0;
    engine::Vector2 _scaleFromTo{0, 0};
    float _startTime = 0;

    static void DeclareFields(engine::Fields<UIRaysShaderComponent>& f);

    // Its own copy of the material it renders with, holding the current values; made when asked for.
    const std::shared_ptr<engine::render::Material>& MaterialForRendering();
    // A field changed: the copy is dropped and made again with current values.
    void SetMaterialDirty() { _materialForRendering.reset(); }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void Populate(engine::ui::MeshSink& sink, const engine::ui::Rect& rect, const engine::ui::Affine& world,
                  const engine::ui::ColorF& tint) override;
    // The uniform scale at a time since activation.
    float ScaleAt(double elapsed) const;

private:
    std::shared_ptr<engine::render::Material> _materialForRendering;
};

void RegisterMaterialComponents();

}  // namespace Zelv::UI
