/*
 * Puts looks and motion on shop UI nodes that already exist. Variant styles are copied onto two
 * images or read back from them. The border light runs on a clock that Update advances and Apply
 * turns into line positions and scales. Crate and button effects are tweens that feed a progress
 * from 0 to 1 into animation curves. References are tested before use, so an unassigned image,
 * line or transform is left out while the rest still runs.
 */
#include "rewards/shop/ShopDecorations.h"

#include "engine/kernel/GameObject.h"
#include "engine/base/Time.h"
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <random>

void ApplyActionItemAnimation::SetBackground(int backgroundIndex) {
    _index = backgroundIndex;
    if (backgroundIndex < 0 || static_cast<size_t>(backgroundIndex) >= _imageColorArray.size()) return;
    const auto& v = _imageColorArray[static_cast<size_t>(backgroundIndex)];
    if (auto* bg = _imageBackground.Get()) {
        engine::ui::RectOf(bg->GetGameObject())->SetSizeDelta(v.MainBackground);
        bg->color = v.MainColor;
    }
    if (auto* shine = _imageShineBackground.Get()) {
        engine::ui::RectOf(shine->GetGameObject())->SetSizeDelta(v.ShineBackground);
        shine->color = v.ShineColor;
    }
}

// The reverse of SetBackground: with three variants it overwrites index 2, so a later
// SetBackground(2) brings back the look the images have now. _index plays no part.
void ApplyActionItemAnimation::FillLast() {
    if (_imageColorArray.empty()) return;
    auto& v = _imageColorArray.back();
    if (auto* bg = _imageBackground.Get()) {
        v.MainBackground = engine::ui::RectOf(bg->GetGameObject())->sizeDelta;
        v.MainColor = bg->color;
    }
    if (auto* shine = _imageShineBackground.Get()) {
        v.ShineBackground = engine::ui::RectOf(shine->GetGameObject())->sizeDelta;
        v.ShineColor = shine->color;
    }
}

namespace Zelv::UI::Animations {

using engine::tween::Sequence;
using engine::tween::Tweens;

// For a sweep from -100 to 100 in 1.5 s with scaleTo 15 and scaleToTime 0.375, t = 0.75 gives
// position 0 and scale 15 * (1 - 0.375 / 1.125) = 10.
FourLineBorderAnimation::LinePose FourLineBorderAnimation::AxeAnimation(float t, float from, float to, float time, float scaleTo,
                                                                        float scaleToTime) {
    if (t <= 0 || t >= time || time <= 0) return {t >= time ? to : from, 0};
    LinePose p;
    p.position = from + (to - from) * (t / time);
    if (t < scaleToTime) p.scale = scaleTo * (t / scaleToTime);
    else p.scale = scaleTo * (1 - (t - scaleToTime) / std::max(1e-6f, time - scaleToTime));
    return p;
}

// The horizontal pair sweeps from 0 to 1.5 s and the vertical pair from 1.7 to 3.7 s; the rest of
// the 4.2 s cycle is a pause. Opposite lines run in opposite directions, so the light appears to
// circle the border.
std::vector<FourLineBorderAnimation::LinePose> FourLineBorderAnimation::PosesAt(float cycleTime, float w, float h) {
    const float t = cycleTime;
    return {AxeAnimation(t, -w / 2, w / 2, 1.5f, 15, 0.375f), AxeAnimation(t - 1.7f, h / 2, -h / 2, 2.f, 10, 0.5f),
            AxeAnimation(t, w / 2, -w / 2, 1.5f, 15, 0.375f), AxeAnimation(t - 1.7f, -h / 2, h / 2, 2.f, 10, 0.5f)};
}

void FourLineBorderAnimation::Start() {
    // Several bordered elements do not run in step.
    static std::mt19937 gen{std::random_device{}()};
    _time = std::uniform_real_distribution<float>(0, Cycle)(gen);
    _started = true;
    Apply(_time);
}

void FourLineBorderAnimation::OnEnable() {
    // Before Start this leaves the clock alone, since Start picks the random phase itself.
    if (_started) _time = 0;  // enabled again: from the beginning of the cycle
}

void FourLineBorderAnimation::Update() {
    // fmod keeps the overshoot: 4.1 + 0.3 becomes 0.2, so the loop does not drift at the wrap.
    _time = std::fmod(_time + engine::Time::unscaledDeltaTime, Cycle);
    Apply(_time);
}

void FourLineBorderAnimation::Apply(float cycleTime) {
    auto* own = engine::ui::RectOf(GetGameObject());
    if (!own) return;
    const auto size = own->Size();
    const auto poses = PosesAt(cycleTime, size.x, size.y);
    // Must keep the order of PosesAt; the loop also relies on even indices being the horizontal
    // lines.
    engine::ui::RectTransform* lines[] = {_upperLine.Get(), _rightLine.Get(), _downerLine.Get(), _leftLine.Get()};
    for (int i = 0; i < 4; ++i) {
        auto* l = lines[i];
        if (!l) continue;
        const bool horizontal = i % 2 == 0;
        const float edge = horizontal ? (i == 0 ? size.y / 2 : -size.y / 2) : (i == 1 ? size.x / 2 : -size.x / 2);
        l->SetAnchoredPosition(horizontal ? engine::Vector2{poses[i].position, edge} : engine::Vector2{edge, poses[i].position});
        // Scale 0 collapses a resting line to nothing; the other axis stays 1 so that the
        // thickness does not change.
        l->GetGameObject()->GetTransform()->SetLocalScale(horizontal ? engine::Vector3{poses[i].scale, 1, 1} : engine::Vector3{1, poses[i].scale, 1});
    }
}

Sequence UIBuyOfferAnimation::Progress(float duration, std::function<void(float)> apply) {
    // Getter and setter share this value on the heap because the tween outlives the call.
    auto p = std::make_shared<float>(0.f);
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::To<float>([p] { return *p; }, [p, apply](const float& v) { *p = v, apply(v); }, 1.f, duration));
    s.Pause();
    return s;
}

Sequence UIBuyOfferAnimation::GetCrateJumpSequence() {
    // The step looks the component up again through this reference, so a sequence that outlives it
    // does nothing.
    engine::Ref<UIBuyOfferAnimation> self(this);
    return Progress(_crateJumpDuration, [self](float p) {
        auto* s = self.Get();
        auto* img = s ? s->_crateImage.Get() : nullptr;
        if (!img) return;
        img->GetGameObject()->GetTransform()->SetLocalScale({s->_crateJumpScaleXCurve.Evaluate(p), s->_crateJumpScaleYCurve.Evaluate(p), 1});
        // The curve is a share of the jump height: 0.5 with a height of 120 lifts the crate by 60.
        // The offset is measured from anchored position zero.
        engine::ui::RectOf(img->GetGameObject())->SetAnchoredPosition({0, s->_crateJumpHeight * s->_crateJumpHeightCurve.Evaluate(p)});
        img->color.a = s->_crateJumpAlphaCurve.Evaluate(p);
    });
}

Sequence UIBuyOfferAnimation::GetCrateFallImpactSequence() {
    engine::Ref<UIBuyOfferAnimation> self(this);
    return Progress(_crateFallImpactDuration, [self](float p) {
        auto* s = self.Get();
        if (auto* img = s ? s->_crateImage.Get() : nullptr)
            img->GetGameObject()->GetTransform()->SetLocalScale(
                {s->_crateFallImpactScaleXCurve.Evaluate(p), s->_crateFallImpactScaleYCurve.Evaluate(p), 1});
    });
}

Sequence UIBuyOfferAnimation::GetCrateIdle() {
    // The particles come on when the sequence is built, even while it is still paused.
    if (auto* ps = _crateIdleParticleSystem.Get()) ps->SetActive(true);
    engine::Ref<UIBuyOfferAnimation> self(this);
    return Progress(_crateIdleDuration, [self](float p) {
        auto* s = self.Get();
        if (auto* img = s ? s->_crateImage.Get() : nullptr)
            img->GetGameObject()->GetTransform()->SetLocalScale({s->_crateIdleScaleXCurve.Evaluate(p), s->_crateIdleScaleYCurve.Evaluate(p), 1});
    });
}

Sequence UIBuyOfferAnimation::GetButtonSequence() {
    engine::Ref<UIBuyOfferAnimation> self(this);
    return Progress(_buttonDuration, [self](float p) {
        auto* s = self.Get();
        if (auto* t = s ? s->_buttonTransform.Get() : nullptr) {
            const float k = s->_buttonScaleCurve.Evaluate(p);
            t->SetLocalScale({k, k, k});
        }
    });
}

}  // namespace Zelv::UI::Animations
