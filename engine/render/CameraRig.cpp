/*
 * Drives a real camera from the poses that virtual cameras ask for. Enabled virtual cameras sit in
 * one shared list; on each step the brain picks the live one by priority, advances the pose of
 * every camera in the list, then blends from the pose saved at the last switch towards the live
 * one. Shake goes on top, and the result is written to the brain's transform and Camera.
 */
#include "engine/render/CameraRig.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/render/Camera.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace engine::render {
namespace {

// Holds raw pointers in enabling order, so a camera must leave the list before it is destroyed.
std::vector<VirtualCamera*>& Registry() {
    static std::vector<VirtualCamera*> all;
    return all;
}

// Smooth 1D gradient noise in about -1..1.
float Noise1(float x, uint32_t seed) {
    // Hashes a whole number into a repeatable slope in -1..1. The noise is 0 at whole x, where f
    // and u are 0; slopes 1 and -1 around x = 0.5 give a = b = 0.5 and the peak of 1.
    auto grad = [seed](int i) {
        uint32_t h = uint32_t(i) * 2654435761u ^ seed * 2246822519u;
        h ^= h >> 15, h *= 2246822519u, h ^= h >> 13;
        return float(h & 0xffff) / 32767.5f - 1.f;
    };
    int i = int(std::floor(x));
    float f = x - float(i);
    float u = f * f * f * (f * (f * 6 - 15) + 10);
    float a = grad(i) * f, b = grad(i + 1) * (f - 1);
    return 2 * (a + (b - a) * u);
}

// Exponential, so for a fixed target two half steps close the same gap as one whole step. With
// damping 1 and dt 0.1, k is about 0.37: from 0 towards 10 gives 3.7.
float Damp(float current, float target, float damping, float dt) {
    if (damping <= 0 || dt <= 0) return target;
    // Closes about 99% of the gap in `damping` seconds.
    float k = 1 - std::exp(-4.6f * dt / damping);
    return current + (target - current) * k;
}

}  // namespace

void VirtualCamera::ForceCameraPosition(Vector2 p) {
    _position = p;
    _placed = true;
}

void VirtualCamera::OnTargetObjectWarped(Vector2 delta) {
    _position = _position + delta;
    _lastTarget = _lastTarget + delta;
}

bool VirtualCamera::IsLive() const {
    auto& all = Registry();
    const VirtualCamera* best = nullptr;
    // The >= lets a later entry win a tie; Step uses the same rule, and the two must agree.
    for (auto* v : all)
        if (!best || v->priority >= best->priority) best = v;
    return best == this;
}

// With size 5 and aspect 2, halfW is 10, and screenPosition.x 0.25 puts the wanted centre 5 units
// right of the target, which then shows a quarter in from the left.
void VirtualCamera::UpdatePose(float dt, float aspect) {
    float halfH = orthographicSize, halfW = orthographicSize * aspect;
    if (Transform* t = follow.Get()) {
        Vector3 p = t->Position();
        Vector2 target{p.x, p.y};
        Vector2 velocity{0, 0};
        if (_hasTarget && dt > 0) velocity = (target - _lastTarget) * (1 / dt);
        _lastTarget = target;
        _hasTarget = true;
        Vector2 lead = velocity * lookAhead;
        _lead = {Damp(_lead.x, lead.x, lookAheadSmoothing, dt), Damp(_lead.y, lead.y, lookAheadSmoothing, dt)};
        // The camera centre that puts the target at screenPosition.
        Vector2 want = target + _lead - Vector2{(screenPosition.x - 0.5f) * 2 * halfW, (0.5f - screenPosition.y) * 2 * halfH};
        if (!_placed) _position = want, _placed = true;
        else _position = {Damp(_position.x, want.x, damping.x, dt), Damp(_position.y, want.y, damping.y, dt)};
    } else if (!_placed) {
        // Read only until placed; after that _position is written back below, so moving the
        // transform by hand does not last.
        Vector3 p = GetTransform()->Position();
        _position = {p.x, p.y};
        _placed = true;
    }
    if (confiner.size() >= 2) {
        Bounds2D box = Bounds2D::FromPoints(confiner.data(), int(confiner.size()));
        auto confine = [](float v, float lo, float hi, float half) {
            // The middle is used when the view fills the box, which also keeps clamp from getting
            // lo above hi. For half 5, a box 0..20 allows centres 5..15 and a box 0..8 gives 4.
            if (hi - lo <= 2 * half) return (lo + hi) / 2;
            return std::clamp(v, lo + half, hi - half);
        };
        _position = {confine(_position.x, box.min.x, box.max.x, halfW), confine(_position.y, box.min.y, box.max.y, halfH)};
    }
    _roll = 0;
    GetTransform()->SetPosition({_position.x, _position.y, GetTransform()->Position().z});
    _noiseTime += dt * noise.frequency * noise.frequencyGain;
}

const std::vector<VirtualCamera*>& VirtualCamera::All() { return Registry(); }

void VirtualCamera::DeclareFields(Fields<VirtualCamera>& f) {
    f.Add("priority", &VirtualCamera::priority)
        .Add("follow", &VirtualCamera::follow)
        .Add("damping", &VirtualCamera::damping)
        .Add("screenPosition", &VirtualCamera::screenPosition)
        .Add("lookAhead", &VirtualCamera::lookAhead)
        .Add("lookAheadSmoothing", &VirtualCamera::lookAheadSmoothing)
        .Add("orthographicSize", &VirtualCamera::orthographicSize)
        .Add("confiner", &VirtualCamera::confiner)
        .Add("noise", &VirtualCamera::noise);
}

void VirtualCamera::OnEnable() {
    auto& r = Registry();
    // Removing first avoids a double entry and puts a re-enabled camera last, where it wins ties.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    r.push_back(this);
}

void VirtualCamera::OnDisable() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void CameraBrain::Step(float dt) {
    Camera* cam = GetComponent<Camera>();
    float aspect = cam ? cam->Aspect() : 16.f / 9.f;
    VirtualCamera* live = nullptr;
    for (auto* v : VirtualCamera::All())
        if (!live || v->priority >= live->priority) live = v;
    // Cameras that are not live move too, so their poses are current when one takes over.
    for (auto* v : VirtualCamera::All()) v->UpdatePose(dt, aspect);

    Vector3 here = GetTransform()->Position();
    if (live != _active.Get()) {
        // Blend from where the camera is now.
        _fromPosition = {here.x, here.y};
        _fromSize = cam ? cam->orthographicSize : 5;
        _fromRoll = GetTransform()->EulerAngles().z;
        const bool first = !_active.Get() && _blendElapsed == 0 && _blendTime == 0;
        _active = live;
        _blendStyle = first ? CameraBlendStyle::Cut : defaultBlend.style;
        _blendTime = _blendStyle == CameraBlendStyle::Cut ? 0 : std::max(0.f, defaultBlend.time);
        _blendElapsed = 0;
    }
    if (!live) return;
    _blendElapsed += dt;
    float w = 1;
    if (_blendTime > 0) {
        float t = std::clamp(_blendElapsed / _blendTime, 0.f, 1.f);
        // At 0.5 s into a 2 s blend t is 0.25, so w is about 0.16 eased and 0.25 linear.
        w = _blendStyle == CameraBlendStyle::EaseInOut ? t * t * (3 - 2 * t) : t;
    }
    Vector2 pos = _fromPosition + (live->Position() - _fromPosition) * w;
    float size = _fromSize + (live->orthographicSize - _fromSize) * w;
    // Shake on top of the blended pose.
    const CameraNoise& n = live->noise;
    float amp = n.amplitude * n.amplitudeGain;
    float roll = 0;
    if (amp > 0) {
        float nt = float(Time::time) * n.frequency * n.frequencyGain;
        pos = pos + Vector2{Noise1(nt, 1), Noise1(nt + 31.7f, 2)} * amp;
        roll = Noise1(nt + 77.1f, 3) * n.roll * n.amplitudeGain;
    }
    GetTransform()->SetPosition({pos.x, pos.y, here.z});
    // Roll shake fades in with w, while position shake has full strength from the start of a
    // blend.
    GetTransform()->SetEulerAngles({0, 0, _fromRoll + (roll - _fromRoll) * w});
    if (cam) cam->orthographicSize = size;
}

void from_json(const nlohmann::json& j, CameraBlend& b) {
    // Resetting first gives a key left out its default, not the value b held before.
    b = CameraBlend();
    if (!j.is_object()) throw std::invalid_argument("a blend is {\"style\": \"Cut\" | \"EaseInOut\" | \"Linear\", \"time\": seconds}");
    if (j.contains("style")) {
        auto s = EnumParse<CameraBlendStyle>(j["style"].get<std::string>());
        if (!s) throw std::invalid_argument("unknown blend style " + j["style"].dump());
        b.style = *s;
    }
    b.time = j.value("time", b.time);
}

void from_json(const nlohmann::json& j, CameraNoise& n) {
    n = CameraNoise();
    if (!j.is_object()) throw std::invalid_argument("noise is {\"amplitude\", \"frequency\", \"amplitudeGain\", \"frequencyGain\", \"roll\"}");
    n.amplitude = j.value("amplitude", n.amplitude);
    n.frequency = j.value("frequency", n.frequency);
    n.amplitudeGain = j.value("amplitudeGain", n.amplitudeGain);
    n.frequencyGain = j.value("frequencyGain", n.frequencyGain);
    n.roll = j.value("roll", n.roll);
}

void CameraBrain::DeclareFields(Fields<CameraBrain>& f) {
    f.Add("defaultBlend", &CameraBrain::defaultBlend).Add("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
}

void CameraBrain::LateUpdate() { Step(float(ignoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime)); }

}  // namespace engine::render
