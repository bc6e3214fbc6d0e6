/*
 * Resolves, copies and animates the materials of interface graphics. UIGraphicMaterial holds the
 * current material of an object, and the other components reach it through that holder: the cloner
 * swaps in a private copy, the property handler reads, writes or tweens one float on whatever is
 * held at the time. The rays graphic takes its own further copy, loads its fields into it and
 * builds its mesh from the values read back. Order matters between them, since a tween or a rays
 * copy made before a swap stays with the earlier material.
 */
#include "ui/widgets/MaterialComponents.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>

namespace Zelv::UI {

namespace eui = engine::ui;
using engine::render::Material;
using engine::render::Materials;

// ---------------------------------------------------------------- graphic material

void UIGraphicMaterial::DeclareFields(engine::Fields<UIGraphicMaterial>& f) {
    f.Add("_materialName", &UIGraphicMaterial::_materialName);
}

// Looked up on first use and then cached, so changing _materialName later has no effect unless the
// held material is set to null. The result refers to the member itself and shows a later
// SetMaterial; copy the pointer to keep the present material.
const std::shared_ptr<Material>& UIGraphicMaterial::Material() {
    if (!_material) {
        if (!_materialName.empty()) _material = Materials::Get(_materialName);
        if (!_material) _material = Materials::Default();
    }
    return _material;
}

// ---------------------------------------------------------------- cloner

void UIMaterialCloner::Awake() {
    auto* holder = GetComponent<UIGraphicMaterial>();
    // An added holder has no name, so the copy is then made from the default material.
    if (!holder) holder = GetGameObject()->AddComponent<UIGraphicMaterial>();
    _shared = holder->Material();
    _material = _shared ? _shared->Clone() : std::make_shared<engine::render::Material>();
    // Code that took the material before this point still has the shared one and will change it
    // for all its users.
    holder->SetMaterial(_material);
}

void UIMaterialCloner::OnDestroy() {
    // The shared material goes back just when the holder still has this copy; a material that
    // something else has set since then is left in place.
    if (auto* holder = GetComponent<UIGraphicMaterial>(); holder && holder->Material() == _material)
        holder->SetMaterial(_shared);
    _material.reset();
}

// ---------------------------------------------------------------- property handler

void UIMaterialPropertyHandler::DeclareFields(engine::Fields<UIMaterialPropertyHandler>& f) {
    f.Add("_materialProperty", &UIMaterialPropertyHandler::_materialProperty);
}

// Looked up on each call rather than stored, so SetFloat and GetFloat follow a swap by the cloner.
// The pointer is owned by the holder and should not be kept.
Material* UIMaterialPropertyHandler::Target() const {
    auto* holder = GetComponent<UIGraphicMaterial>();
    return holder ? holder->Material().get() : nullptr;
}

void UIMaterialPropertyHandler::SetFloat(float value) {
    if (auto* m = Target()) m->SetFloat(_materialProperty, value);
}

float UIMaterialPropertyHandler::GetFloat() const {
    auto* m = Target();
    // Without a holder the value reads as 0, which cannot be told from a property that is really
    // 0.
    return m ? m->GetFloat(_materialProperty) : 0.f;
}

engine::tween::TweenOf<float> UIMaterialPropertyHandler::DOValue(float endValue, float duration) {
    auto* holder = GetComponent<UIGraphicMaterial>();
    if (!holder) {
        // No material to drive: a tween of nothing, so a sequence built from it keeps its timing.
        auto t = engine::tween::Tweens::To<float>([] { return 0.f; }, [](float) {}, endValue, duration);
        t.Pause();
        return t;
    }
    // The tween is bound to the material held now and does not follow a later swap, so build it
    // after the cloner's Awake if the private copy is meant. The name is copied as well, which
    // keeps the lambdas independent of this component.
    auto material = holder->Material();  // kept alive by the tween
    std::string name = _materialProperty;
    auto t = engine::tween::Tweens::To<float>([material, name] { return material->GetFloat(name); },
                                              [material, name](float v) { material->SetFloat(name, v); }, endValue,
                                              duration);
    t.SetLink(*this);
    t.Pause();
    return t;
}

// ---------------------------------------------------------------- rays

void UIRaysShaderComponent::DeclareFields(engine::Fields<UIRaysShaderComponent>& f) {
    f.Add("_startColor", &UIRaysShaderComponent::_startColor)
        .Add("_middleColor", &UIRaysShaderComponent::_middleColor)
        .Add("_endColor", &UIRaysShaderComponent::_endColor)
        .Add("_middlePoint", &UIRaysShaderComponent::_middlePoint)
        .Add("_rays", &UIRaysShaderComponent::_rays)
        .Add("_width", &UIRaysShaderComponent::_width)
        .Add("_hardness", &UIRaysShaderComponent::_hardness)
        .Add("_rotationSpeed", &UIRaysShaderComponent::_rotationSpeed)
        .Add("_scaleSpeed", &UIRaysShaderComponent::_scaleSpeed)
        .Add("_scaleFromTo", &UIRaysShaderComponent::_scaleFromTo);
}

// The fields are copied in when the copy is made and not again, so after changing one call
// SetMaterialDirty. Working on a clone keeps these values out of the holder's material, which
// other graphics may share.
const std::shared_ptr<Material>& UIRaysShaderComponent::MaterialForRendering() {
    if (!_materialForRendering) {
        auto* holder = GetComponent<UIGraphicMaterial>();
        auto base = holder ? holder->Material() : Materials::Default();
        _materialForRendering = base ? base->Clone() : std::make_shared<Material>();
        auto& m = *_materialForRendering;
        m.SetFloat("_MiddlePoint", _middlePoint);
        m.SetFloat("_Width", _width);
        m.SetFloat("_Rays", float(_rays));
        m.SetFloat("_Hardness", _hardness);
        m.SetColor("_StartColor", _startColor);
        m.SetColor("_MiddleColor", _middleColor);
        m.SetColor("_EndColor", _endColor);
    }
    return _materialForRendering;
}

// Restarts the burst from its first phase: the pulse counts from _startTime and the turn from no
// rotation. A scale or rotation set on the transform beforehand is lost.
void UIRaysShaderComponent::OnEnable() {
    _startTime = float(engine::Time::time);
    auto* t = GetTransform();
    t->SetLocalScale({1, 1, 1});
    t->SetLocalRotation(engine::Quaternion::Identity());
}

void UIRaysShaderComponent::OnDisable() {
    Graphic::OnDisable();
    // Dropped so that the next activation picks up the current fields and holder material.
    _materialForRendering.reset();
}

float UIRaysShaderComponent::ScaleAt(double elapsed) const {
    // Ping-pong over the length 1: 0 -> 1 -> 0 every 2 units.
    const double x = std::fabs(elapsed * _scaleSpeed);
    // With _scaleSpeed 0.5 and _scaleFromTo {1, 1.2}, 3 seconds give x = 1.5, folded back to p =
    // 0.5 and a scale of 1.1. A speed of 0 holds the scale at _scaleFromTo.x, so the default {0,
    // 0} shrinks the rays to nothing until it is set.
    double p = std::fmod(x, 2.0);
    if (p > 1) p = 2 - p;
    return float(_scaleFromTo.x + (_scaleFromTo.y - _scaleFromTo.x) * p);
}

void UIRaysShaderComponent::Update() {
    auto* t = GetTransform();
    // Rotation adds up frame by frame, while the scale below is worked out afresh from the time
    // since activation.
    if (_rotationSpeed != 0) t->Rotate({0, 0, float(_rotationSpeed * engine::Time::deltaTime)});
    const float s = ScaleAt(engine::Time::time - _startTime);
    t->SetLocalScale({s, s, 1});
}

void UIRaysShaderComponent::Populate(eui::MeshSink& sink, const eui::Rect& rect, const eui::Affine& world,
                                     const eui::ColorF& tint) {
    using eui::operator*;
    const auto& m = *MaterialForRendering();
    // The material's values win and the fields are fallbacks. The check for zero also protects the
    // division by the ray count below.
    const int rays = std::max(0, int(m.GetFloat("_Rays", float(_rays))));
    if (rays == 0) return;
    // Staying off 0 and 1 keeps both divisions in colourAt away from zero.
    const float middle = std::clamp(m.GetFloat("_MiddlePoint", _middlePoint), 0.01f, 0.99f);
    const float width = std::clamp(m.GetFloat("_Width", _width), 0.f, 1.f);
    const ColorF start = m.GetColor("_StartColor", _startColor), mid = m.GetColor("_MiddleColor", _middleColor),
                 end = m.GetColor("_EndColor", _endColor);
    const engine::Vector2 centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    const float radius = std::min(rect.width, rect.height) / 2;
    const float share = 2 * float(M_PI) / float(rays);
    // With 12 rays a share is 30 degrees; a width of 0.5 gives half = 7.5, a wedge 15 degrees
    // wide. At width 1 neighbouring rays touch and form a full disc.
    const float half = share * width / 2;
    // Each ray is a wedge cut into rings, each ring one colour: the colour at its middle radius.
    constexpr int kRings = 6;
    // Takes a radius from 0 to 1. With middle at 0.5, the ring from 3/6 to 4/6 is sampled at 7/12,
    // a sixth of the way from mid to end.
    auto colourAt = [&](float r) {
        return r < middle ? ColorF::Lerp(start, mid, r / middle) : ColorF::Lerp(mid, end, (r - middle) / (1 - middle));
    };
    const engine::Vector2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < rays; ++i) {
        const float angle = share * float(i);
        const engine::Vector2 left{std::cos(angle - half), std::sin(angle - half)};
        const engine::Vector2 right{std::cos(angle + half), std::sin(angle + half)};
        for (int k = 0; k < kRings; ++k) {
            const float r0 = float(k) / kRings, r1 = float(k + 1) / kRings;
            const ColorF c = colourAt((r0 + r1) / 2) * color * tint;
            if (c.a <= 0.001f) continue;
            // Corners run left to right on the inner edge and back on the outer one. In the first
            // ring r0 is 0, so both inner corners meet at the centre and the quad becomes a
            // triangle.
            const engine::Vector2 p[4] = {
                world.Apply({centre.x + left.x * r0 * radius, centre.y + left.y * r0 * radius}),
                world.Apply({centre.x + right.x * r0 * radius, centre.y + right.y * r0 * radius}),
                world.Apply({centre.x + right.x * r1 * radius, centre.y + right.y * r1 * radius}),
                world.Apply({centre.x + left.x * r1 * radius, centre.y + left.y * r1 * radius}),
            };
            sink.Quad(nullptr, p, uv, eui::ToColor(c));
        }
    }
}

void RegisterMaterialComponents() {
    engine::RegisterComponent<UIGraphicMaterial>("UIGraphicMaterial");
    engine::RegisterComponent<UIMaterialCloner>("UIMaterialCloner");
    engine::RegisterComponent<UIMaterialPropertyHandler>("UIMaterialPropertyHandler");
    engine::RegisterComponent<UIRaysShaderComponent>("UIRaysShaderComponent");
}

}  // namespace Zelv::UI
