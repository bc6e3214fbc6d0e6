/*
 * Makes an engine sound out of four loops that play together: a low and a high recording for
 * acceleration and the same for deceleration. Each Step reads rpm and throttle from the Rover
 * function, eases _RPM towards the reading, and Blend turns the two values into the volume and
 * pitch of each loop. StartEngine and StopEngine move the status between TurnOn, FadeTurnOff and
 * TurnOff, and Blend runs in the first two. Muting stops the loops without changing the status, so
 * unmuting can resume a running engine.
 */
#include "race/audio/EngineAudioController.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "race/audio/AudioClipsStorage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace Zelv::Audio {

using engine::audio::AudioSource;

// Follows the target like a critically damped spring, with decay approximating exp(-x). The caller
// must keep velocity between calls. From 0 to 1 at rest, with smoothTime 0.2 and dt 0.02: x is
// 0.2, decay about 0.819, and the result about 0.017 with velocity about 1.64, so the motion
// starts gently.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // A frame without time leaves value and velocity alone.
    if (dt <= 0) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((target - current > 0) == (out > target)) {  // past the target: stop on it
        out = target;
        velocity = 0;
    }
    return out;
}

namespace {
std::mt19937& Rng() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}
}  // namespace

AudioSource* EngineAudioController::Source(EngineClipType type) const {
    switch (type) {
        case EngineClipType::AccelerationLow: return _lowAccel.Get();
        case EngineClipType::AccelerationHigh: return _highAccel.Get();
        case EngineClipType::DecelerationLow: return _lowDeccel.Get();
        case EngineClipType::DecelerationHigh: return _highDeccel.Get();
    }
    return nullptr;
}

void EngineAudioController::Awake() { EnsureSources(); }

// Fills empty slots only, so it can be called again from SetupSources.
void EngineAudioController::EnsureSources() {
    const std::pair<engine::Ref<AudioSource>*, const char*> slots[] = {
        {&_lowAccel, "LowAccel"}, {&_highAccel, "HighAccel"}, {&_lowDeccel, "LowDeccel"}, {&_highDeccel, "HighDeccel"}};
    for (auto& [slot, name] : slots) {
        if (*slot) continue;
        auto* go = engine::GameObject::Create(name, GetGameObject());
        auto* source = go->AddComponent<AudioSource>();
        source->outputAudioMixerGroup = "Effects";
        source->loop = true;
        source->volume = 0;
        *slot = source;
    }
}

void EngineAudioController::SetupSources() {
    EnsureSources();
    if (!_clipsLoaded) {
        // Set before loading, so a missing recording is reported once and not tried again at each
        // start.
        _clipsLoaded = true;
        // This order must match the values of EngineClipType, because _clips[i] goes to
        // Source(EngineClipType(i)).
        const std::string* names[] = {&lowAccelClip, &highAccelClip, &lowDecelClip, &highDecelClip};
        for (size_t i = 0; i < 4; ++i) {
            auto file = AudioClipsStorage::ResolveClipFile(*names[i]);
            std::string error;
            if (file) _clips[i] = engine::audio::AudioClip::LoadWav(*file, *names[i], &error);
            if (!_clips[i])
                engine::log::Error("EngineAudioController: no engine recording \"" + *names[i] + "\"" + (error.empty() ? "" : ": " + error));
        }
    }
    for (size_t i = 0; i < 4; ++i) {
        auto* source = Source(EngineClipType(i));
        if (!source) continue;
        source->SetClip(_clips[i]);
        // Loops start silent; the next Blend gives them their volume.
        source->volume = 0;
        source->loop = true;
        // Each loop gets its own random position, so they do not all begin at their first sample.
        if (const auto& clip = _clips[i]; clip && clip->Length() > 0)
            source->SetTime(std::uniform_real_distribution<float>(0.f, clip->Length())(Rng()));
        source->Play();
    }
}

void EngineAudioController::StopSources() {
    for (size_t i = 0; i < 4; ++i)
        if (auto* source = Source(EngineClipType(i))) source->Stop();
}

void EngineAudioController::SetIsEngineMute(bool mute) {
    _isEngineMute = mute;
    if (mute) StopSources();
    else if (_engineStatus == EngineStatus::TurnOn) SetupSources();
}

void EngineAudioController::StartEngine() {
    // Evaluated before the early return, so a second call on a running engine renews the binding.
    _bound = Rover && Rover().has_value();
    if (_engineStatus == EngineStatus::TurnOn) return;
    // Left alive, the shutdown sequence would later set TurnOff and stop the restarted loops.
    if (_engineFadeTurnOff) _engineFadeTurnOff.Kill();
    _engineStatus = EngineStatus::TurnOn;
    if (!_isEngineMute) SetupSources();
}

void EngineAudioController::StopEngine(bool smooth) {
    if (_engineStatus != EngineStatus::TurnOn) return;
    // Unbound, Step no longer overwrites the zero targets set here.
    _bound = false;
    _targetRPM = 0;
    _throttlePercent = 0;
    if (smooth && !_isEngineMute) {
        _engineStatus = EngineStatus::FadeTurnOff;
        // The blend keeps running with the target at 0 so the sound slides down on the decelerating
        // pair; then the blend stops and the loops fade out from where it left them.
        _engineFadeTurnOff = engine::tween::Tweens::NewSequence();
        _engineFadeTurnOff.AppendInterval(EngineShutDownTime).AppendCallback([this] { _engineStatus = EngineStatus::TurnOff; });
        for (size_t i = 0; i < 4; ++i) {
            const auto type = EngineClipType(i);
            auto fade = engine::tween::Tweens::To<float>(
                [this, type] { auto* s = Source(type); return s ? s->volume : 0.f; },
                [this, type](const float& v) { if (auto* s = Source(type)) s->volume = v; }, 0.f, FadeOutTime);
            // Insert places all four fades at the same time, so they run side by side and the
            // sequence lasts EngineShutDownTime plus FadeOutTime.
            _engineFadeTurnOff.Insert(EngineShutDownTime, fade);
        }
        _engineFadeTurnOff.OnComplete([this] { StopSources(); }).SetLink(*this);
        return;
    }
    _RPM = 0;
    StopSources();
    _engineStatus = EngineStatus::TurnOff;
}

void EngineAudioController::Blend(float dt) {
    _RPM = SmoothDamp(_RPM, _targetRPM, _currentVelocity, SmoothToTargetRpmTime, dt);
    _RPM = std::clamp(_RPM, std::numeric_limits<float>::min(), 1.f);
    const float throttle = _throttlePercent;
    // Throttle splits each volume between the two pairs: with low at 0.8 and throttle 0.25,
    // acceleration gets 0.2 and deceleration 0.6. At throttle 0 only the deceleration pair sounds.
    const float low = LowVolumePerRPM.Evaluate(_RPM), high = HighVolumePerRPM.Evaluate(_RPM);
    auto set = [&](EngineClipType type, float volume, const engine::tween::AnimationCurve& pitch) {
        if (auto* source = Source(type)) {
            source->volume = volume;
            source->pitch = pitch.Evaluate(_RPM);
        }
    };
    set(EngineClipType::AccelerationLow, low * throttle, LowAccelPitchPerRPM);
    set(EngineClipType::AccelerationHigh, high * throttle, HighAccelPitchPerRPM);
    set(EngineClipType::DecelerationLow, low * (1 - throttle), LowDeccelPitchPerRPM);
    set(EngineClipType::DecelerationHigh, high * (1 - throttle), HighDeccelPitchPerRPM);
}

void EngineAudioController::Step(float dt) {
    const auto readings = Rover ? Rover() : std::nullopt;
    if (_bound && readings && !_isDebug) {
        // The sign is dropped, so an rpm of -0.6 sounds like 0.6. In debug mode the targets keep
        // the values they were given.
        _targetRPM = std::fabs(readings->rpm);
        _throttlePercent = std::fabs(readings->throttle);
    }
    if (!_isEngineMute && _engineStatus != EngineStatus::TurnOff && readings) Blend(dt);
}

void EngineAudioController::Update() { Step(float(engine::Time::deltaTime)); }

}  // namespace Zelv::Audio
