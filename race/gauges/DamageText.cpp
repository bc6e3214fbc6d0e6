/*
 * Builds, throws and retires the floating damage numbers. SpawnDamageText makes the body, box and
 * digit parent, hands them to a DamageText and calls Init, which pushes the body and lays out one
 * sprite per character. Start then runs the scale and fade sequence, whose completion destroys the
 * object. InstallDamageText connects this to the rover through RaceServices().damageNumbers.
 */
#include "race/gauges/DamageText.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Zelv {

using engine::render::SpriteRenderer;
using engine::tween::Tweens;

namespace {
// One generator shared by all numbers; the fixed seed gives the same run of spins in each session.
std::mt19937& Rng() {
    static std::mt19937 rng{0x5eed};
    return rng;
}
}  // namespace

// Negative values count as 0, since pow of a negative base with a fractional exponent is NaN. A
// value of 32 gives 32^0.4 = 4, so a force of 36.
float DamageText::ForceOf(int value) { return std::pow(float(std::max(value, 0)), 0.4f) * 9.f; }

void DamageText::Init(engine::Vector2 forceDirection, int value, engine::Color colour) {
    _startColor = colour;
    if (auto* rb = _rb2d.Get()) {
        const float f = ForceOf(value);
        rb->AddForce({forceDirection.x * f, forceDirection.y * f});
        rb->AddTorque(std::uniform_real_distribution<float>(-0.005f, 0.005f)(Rng()));
    }
    _text = std::to_string(value);
    auto* numbers = _numbers.Get();
    if (!numbers) {
        numbers = GetGameObject();
        _numbers = numbers;
    }
    // Digits of an earlier Init are removed, so Init can be called again with another value.
    for (auto* r : numbers->GetComponentsInChildren<SpriteRenderer>(true)) engine::Destroy(r->GetGameObject());
    for (size_t i = 0; i < _text.size(); ++i) {
        auto* d = engine::GameObject::Create(std::string(1, _text[i]), numbers);
        // Centres the row on the parent: three characters sit at -0.2, 0 and 0.2, two at -0.1 and
        // 0.1.
        d->GetTransform()->SetLocalPosition({(float(i) - float(_text.size() - 1) / 2) * kAdvance, 0, 0});
        auto* r = d->AddComponent<SpriteRenderer>();
        r->sprite = engine::render::SpriteRef("Fx/digit_" + std::string(1, _text[i]));
        r->SetSortingLayer("Effects");
        r->color = colour;
    }
    if (auto* box = _box.Get()) box->SetSize({float(_text.size()) * kAdvance, box->Size().y});
}

void DamageText::SetAlpha(float a) {
    auto* numbers = _numbers.Get();
    if (!numbers) return;
    // Clamped before the narrowing, as a value outside 0..1 would not fit the byte; 0.5 becomes
    // 128.
    const auto alpha = uint8_t(std::lround(std::clamp(a, 0.f, 1.f) * 255.f));
    for (auto* r : numbers->GetComponentsInChildren<SpriteRenderer>(true)) r->color.a = alpha;
}

void DamageText::Start() {
    auto* t = GetTransform();
    auto scaleTo = [t](float s, double d) {
        return Tweens::To<engine::Vector3>([t] { return t->LocalScale(); },
                                           [t](const engine::Vector3& v) { t->SetLocalScale(v); }, {s, s, s}, d);
    };
    t->SetLocalScale({0, 0, 0});
    const float a0 = _startColor.a / 255.f;
    _tween = Tweens::NewSequence();
    _tween.Append(scaleTo(1.5f, 0.3))
        .Append(scaleTo(1.f, 0.1))
        .AppendInterval(1.0)
        .Append(Tweens::Value(a0, 0.f, 0.2, [this](float a) { SetAlpha(a); }))
        .OnComplete([this] { engine::Destroy(GetGameObject()); })
        .OnKill([this] { _tween = {}; });
}

void DamageText::OnDestroy() {
    // The sequence's callbacks hold this object and its transform, so it must not outlive them
    // when the object is destroyed early.
    if (_tween.IsActive()) _tween.Kill();
}

void RegisterDamageText() {
    engine::RegisterComponent<DamageText>("DamageText", [](engine::Fields<DamageText>& f) {
        f.Add("_rb2d", &DamageText::_rb2d);
        f.Add("_box", &DamageText::_box);
        f.Add("_numbers", &DamageText::_numbers);
    });
}

engine::GameObject* SpawnDamageText(const Physics::DamageNumberRequest& request) {
    auto* go = engine::GameObject::Create("DamageText");
    go->SetLayer(Presets::LayerPresets::TrackDecor);  // collides with nothing: never pushes the rover
    go->GetTransform()->SetPosition(request.position);
    auto* rb = go->AddComponent<engine::Rigidbody2D>();
    rb->SetMass(0.2f);
    rb->SetGravityScale(0);
    rb->SetDrag(2);  // drifts a little way and slows down
    auto* box = go->AddComponent<engine::BoxCollider2D>();
    box->SetSize({DamageText::kAdvance, 0.3f});
    auto* numbers = engine::GameObject::Create("Numbers", go);
    auto* text = go->AddComponent<DamageText>();
    text->_rb2d = rb;
    text->_box = box;
    text->_numbers = numbers;
    // Comes last: Init pushes, fills and resizes through the three references set above.
    text->Init(request.direction, request.value, Presets::ColorPresets::GetHPTextColor(request.healthShare));
    return go;
}

void InstallDamageText() {
    RegisterDamageText();
    Physics::RaceServices().damageNumbers = SpawnDamageText;
}

}  // namespace Zelv
