/*
 * Turns the fill of a whole gauge into a fill and an alpha for each cell, and feeds the rover's
 * gauge from the hub's energy. A change in energy runs through UpdatePercents, TotalPercent and
 * LocalPercent, then out through the setter that Setup installed.
 */
#include "rover/race/BatteryGauges.h"

#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/render/SpriteRenderer.h"
#include "rover/race/RoverBlackBox.h"

#include <cmath>

namespace Zelv {

void BatterySegmentAnimation::ComputeShare() {
    auto* parent = GetGameObject()->Parent();
    const int n = parent ? parent->ChildCount() : 1;
    const int k = GetGameObject()->SiblingIndex();
    // The third of four cells (k = 2) covers 0.5 to 0.75.
    _segmentStart = float(k) / float(n);
    _segmentEnd = float(k + 1) / float(n);
}

void BatterySegmentAnimation::TotalPercent(float p) {
    float local = 0;
    // For that cell a total of 0.6 gives (0.6 - 0.5) / 0.25 = 0.4. Equal bounds, as before
    // ComputeShare, would divide by zero.
    if (_segmentStart != _segmentEnd) local = std::clamp((p - _segmentStart) / (_segmentEnd - _segmentStart), 0.f, 1.f);
    LocalPercent(local);
}

void PingPongAnimation::LocalPercent(float v) {
    _localPercent = v;
    const bool on = v > 0 && v < 1;
    // Time 1 is the peak of the wave, so a blink starts from full alpha; a new fill during a blink
    // does not restart it.
    if (on && !_blinking) _pingPongStartTime = 1;
    _blinking = on;
    if (!on) Emit(std::clamp(_localPercent, 0.f, 1.f));
}

void PingPongAnimation::Update() {
    if (!_blinking) return;
    _pingPongStartTime += float(engine::Time::deltaTime) / std::max(_localPercent, MIN_PINGPONG_ANIMATION_PERCENT);
    float r = _pingPongStartTime - 2.f * std::floor(_pingPongStartTime / 2.f);
    r = std::clamp(r, 0.f, 2.f);
    Emit(1.f - std::fabs(r - 1.f));
}

void BatteryViewRover::Start() {
    Setup();
    auto* hub = Physics::RoverBlackBox::Instance();
    if (!hub) return;
    // A change of either value sends both, since the fill is their ratio.
    auto push = [this, hub](const float&) { UpdatePercents({hub->RealEnergy.Value(), hub->MaxEnergy.Value()}); };
    _subscription.Add(hub->RealEnergy.Subscribe(push));
    _subscription.Add(hub->MaxEnergy.Subscribe(push));
}

void BatteryViewRover::SetAlpha(engine::render::SpriteRenderer* target, float alpha) { target->color.a = uint8_t(std::lround(std::clamp(alpha, 0.f, 1.f) * 255)); }

void RegisterBatteryGaugeComponents() {
    static const bool once = [] {
        engine::RegisterComponent<FadeAnimation>("FadeAnimation");
        engine::RegisterComponent<PingPongAnimation>("PingPongAnimation");
        engine::RegisterComponent<BatteryViewRover>("BatteryViewRover");
        return true;
    }();
    (void)once;
}

}  // namespace Zelv
