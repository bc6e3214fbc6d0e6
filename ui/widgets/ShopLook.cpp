/*
 * Applies table styles read from JSON to a shop item's images and builds the tween sequences that
 * move the decorations. The item's part is pulled by its owner: SetBackground and SetLabel come
 * first, because GetSequence reads the stored index and the label's active state while it builds.
 * That sequence takes in the label's own one and is returned unplayed. The flag and the button
 * shine instead build and play theirs from OnEnable, keep the handle in _sequence and kill it in
 * OnDisable.
 */
#include "ui/widgets/ShopLook.h"

#include "core/toolkit/TextPresets.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <utility>

namespace Zelv::UI {

namespace eui = engine::ui;
using engine::Vector2;
using engine::tween::EaseType;
using engine::tween::Tweens;

namespace {

engine::tween::TweenOf<float> AnchoredX(eui::RectTransform* r, float to, double duration) {
    // The setter reads y afresh on each step, so a change of y made during the tween is kept.
    return Tweens::To<float>([r] { return r->anchoredPosition.x; },
                             [r](const float& x) { r->SetAnchoredPosition({x, r->anchoredPosition.y}); }, to, duration);
}

engine::tween::TweenOf<float> ScaleAxis(engine::Transform* t, int axis, float to, double duration) {
    return Tweens::To<float>([t, axis] { return axis == 0 ? t->LocalScale().x : t->LocalScale().y; },
                             [t, axis](const float& v) {
                                 // Takes the whole scale of the moment and changes one axis, so an
                                 // x tween and a y tween can run on one transform together without
                                 // undoing each other, as the flag needs.
                                 engine::Vector3 s = t->LocalScale();
                                 (axis == 0 ? s.x : s.y) = v;
                                 t->SetLocalScale(s);
                             },
                             to, duration);
}

engine::ui::ColorF ReadColor(const nlohmann::json& j) {
    engine::ui::ColorF c{1, 1, 1, 1};
    engine::FieldReader r;
    engine::FieldCodec<engine::ui::ColorF>::Read(c, j, r);
    // The codec reports a bad value through the reader's error text, not by throwing. Raising the
    // library's type error makes a bad colour fail the same way as a wrongly typed number in the
    // same style.
    if (!r.error.empty()) throw nlohmann::json::type_error::create(302, "colour: " + r.error, &j);
    return c;
}

}  // namespace

// The JSON library finds this function by the struct's namespace, so the two must stay in the same
// one. A missing key leaves its field as it was, which for a fresh struct is the default.
void from_json(const nlohmann::json& j, ShopItemUIStruct& s) {
    // Sizes are arrays of x then y; at() throws when there are fewer than two elements, and
    // further ones are ignored.
    if (j.contains("MainBackground")) s.MainBackground = {j["MainBackground"].at(0).get<float>(), j["MainBackground"].at(1).get<float>()};
    if (j.contains("MainColor")) s.MainColor = ReadColor(j["MainColor"]);
    if (j.contains("ShineBackground"))
        s.ShineBackground = {j["ShineBackground"].at(0).get<float>(), j["ShineBackground"].at(1).get<float>()};
    if (j.contains("ShineColor")) s.ShineColor = ReadColor(j["ShineColor"]);
    if (j.contains("ParticlesCount")) s.ParticlesCount = j["ParticlesCount"].get<int>();
}

// ---------------------------------------------------------------- label

void UIShopItemLabel::DeclareFields(engine::Fields<UIShopItemLabel>& f) {
    f.Add("_labelLight", &UIShopItemLabel::_labelLight)
        .Add("_labelBackground", &UIShopItemLabel::_labelBackground)
        .Add("_labelText", &UIShopItemLabel::_labelText);
}

void UIShopItemLabel::SetLabel(const std::string& textId) {
    // An empty id only hides the object; the text keeps its last content.
    GetGameObject()->SetActive(!textId.empty());
    if (auto* t = _labelText.Get(); t && !textId.empty()) t->SetText(Presets::TextPresets::GetLocalization(textId));
}

engine::tween::Sequence UIShopItemLabel::GetSequence(float duration) {
    auto seq = Tweens::NewSequence();
    auto* light = _labelLight.Get() ? _labelLight.Get()->GetRectTransform() : nullptr;
    auto* back = _labelBackground.Get() ? _labelBackground.Get()->GetRectTransform() : nullptr;
    // Without a light the caller gets an empty sequence, which can still be appended. A missing
    // background only counts as width 0.
    if (!light) return seq;
    // The span is measured when the sweep starts, with the label's sizes of that moment.
    auto span = std::make_shared<std::pair<float, float>>(0.f, 0.f);
    // Both callbacks run after this function has returned, so they share the span through the
    // pointer: this one fills it and the sweep below reads it.
    seq.AppendCallback([light, back, span] {
        const float w = light->Size().x;
        *span = {-w, (back ? back->Size().x : 0.f) + w};
        light->SetAnchoredPosition({-w, 0});
    });
    // A light 40 wide on a label 200 wide has the span -40 to 240, so t = 0.5 puts it at x = 100.
    seq.Append(Tweens::Value(0, 1, duration, [light, span](float t) {
        light->SetAnchoredPosition({span->first + (span->second - span->first) * t, light->anchoredPosition.y});
    }));
    return seq;
}

// ---------------------------------------------------------------- shop item

void ShopItemUIAnimation::DeclareFields(engine::Fields<ShopItemUIAnimation>& f) {
    f.Add("_imageBackground", &ShopItemUIAnimation::_imageBackground)
        .Add("_imageShineBackground", &ShopItemUIAnimation::_imageShineBackground)
        .Add("_label", &ShopItemUIAnimation::_label)
        .Add("_itemParticleSystem", &ShopItemUIAnimation::_itemParticleSystem)
        .Add("_imageColorArray", &ShopItemUIAnimation::_imageColorArray)
        .Add("_index", &ShopItemUIAnimation::_index);
}

void ShopItemUIAnimation::SetBackground(int index) {
    _index = index;
    // The index is stored before this check, so one outside the table leaves the images in their
    // previous look, yet makes GetSequence leave out the burst.
    if (index < 0 || index >= int(_imageColorArray.size())) return;
    const ShopItemUIStruct& s = _imageColorArray[size_t(index)];
    if (auto* main = _imageBackground.Get()) {
        main->GetRectTransform()->sizeDelta = s.MainBackground;
        main->color = s.MainColor;
    }
    if (auto* shine = _imageShineBackground.Get()) {
        shine->GetRectTransform()->sizeDelta = s.ShineBackground;
        shine->color = s.ShineColor;
    }
}

void ShopItemUIAnimation::EmitParticles(int count) {
    if (count <= 0) return;
    if (auto* p = _itemParticleSystem.Get()) p->Emit(count);
}

void ShopItemUIAnimation::SetLabel(const std::string& textId) {
    if (auto* l = _label.Get()) l->SetLabel(textId);
}

engine::tween::Sequence ShopItemUIAnimation::GetSequence() {
    auto seq = Tweens::NewSequence();
    const bool inTable = _index >= 0 && _index < int(_imageColorArray.size());
    // The count is fixed here and captured by value: a later SetBackground does not alter a
    // sequence already built.
    const int particles = inTable ? _imageColorArray[size_t(_index)].ParticlesCount : 0;
    if (particles > 0) {
        seq.AppendCallback([this, particles] { EmitParticles(particles); });
        seq.AppendInterval(0.5);
    }
    // SetLabel with an empty id deactivates the label, which drops the sweep. With a burst the
    // light starts at 0.5 s and ends at 0.8 s; without one it takes the first 0.3 s.
    if (auto* l = _label.Get(); l && l->GetGameObject()->ActiveSelf()) seq.Append(l->GetSequence(0.3f));
    seq.SetLink(*this);
    return seq;
}

void ShopItemUIAnimation::FillLast() {
    // back() on an empty vector is undefined, so an empty table is left alone.
    if (_imageColorArray.empty()) return;
    ShopItemUIStruct& s = _imageColorArray.back();
    // Each image fills its own half of the style, and a missing one leaves its half unchanged.
    // ParticlesCount is not touched, as no image holds it.
    if (auto* main = _imageBackground.Get()) s.MainBackground = main->GetRectTransform()->sizeDelta, s.MainColor = main->color;
    if (auto* shine = _imageShineBackground.Get())
        s.ShineBackground = shine->GetRectTransform()->sizeDelta, s.ShineColor = shine->color;
}

// ---------------------------------------------------------------- new flag

void FlagNewAnimation::OnEnable() {
    auto* t = GetTransform();
    // Zero width keeps the flag unseen during the wait. The height starts at 1.3 and settles to 1
    // as the flag opens.
    t->SetLocalScale({0, 1.3f, 1});
    if (_sequence.IsActive()) _sequence.Kill();
    _sequence = Tweens::NewSequence();
    _sequence.AppendInterval(1.5);
    _sequence.Append(ScaleAxis(t, 0, 1, 0.25).SetEase(EaseType::OutBack));
    // Joined to the widening, so both start at 1.5 s: the height is done at 1.6 s, the width at
    // 1.75 s.
    _sequence.Join(ScaleAxis(t, 1, 1, 0.1).SetEase(EaseType::OutExpo));
    _sequence.SetLink(*this);
    _sequence.Play();
}

void FlagNewAnimation::OnDisable() {
    if (_sequence.IsActive()) _sequence.Kill();
}

// ---------------------------------------------------------------- button shine

void ButtonHorizontalShineFXUI::DeclareFields(engine::Fields<ButtonHorizontalShineFXUI>& f) {
    f.Add("_buttonRect", &ButtonHorizontalShineFXUI::_buttonRect).Add("_shineRect", &ButtonHorizontalShineFXUI::_shineRect);
}

void ButtonHorizontalShineFXUI::OnEnable() {
    // The component is passed as a parameter because a coroutine copies its parameters into its
    // frame. A capture would live in the temporary lambda, which is gone once the routine is
    // resumed after the wait.
    StartRoutine([](ButtonHorizontalShineFXUI* self) -> engine::Routine {
        co_await engine::WaitForEndOfFrame{};  // the layout has its sizes by then
        auto* button = self->_buttonRect.Get();
        auto* shine = self->_shineRect.Get();
        if (!button || !shine) co_return;
        shine->SetAnchoredPosition({0, 0});
        if (self->_sequence.IsActive()) self->_sequence.Kill();
        self->_sequence = Tweens::NewSequence();
        // The widths are read once per activation: a button 300 wide with a shine 60 wide gives an
        // end of 360, and a later resize counts only after the next enable.
        self->_sequence.Append(AnchoredX(shine, 0 + button->Size().x + shine->Size().x, 1.0));
        self->_sequence.AppendInterval(1.0);
        // The one-second rest belongs to the looped sequence, so it also separates each crossing
        // from the next.
        self->_sequence.SetLoops(-1, engine::tween::LoopType::Restart);
        self->_sequence.SetLink(*self);
        self->_sequence.Play();
    }(this));
}

void ButtonHorizontalShineFXUI::OnDisable() {
    if (_sequence.IsActive()) _sequence.Kill();
}

void RegisterShopLook() {
    engine::RegisterComponent<UIShopItemLabel>("UIShopItemLabel");
    engine::RegisterComponent<ShopItemUIAnimation>("ShopItemUIAnimation");
    engine::RegisterComponent<FlagNewAnimation>("FlagNewAnimation");
    engine::RegisterComponent<ButtonHorizontalShineFXUI>("ButtonHorizontalShineFXUI");
}

}  // namespace Zelv::UI
