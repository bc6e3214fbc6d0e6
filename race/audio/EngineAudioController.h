#pragma once
// The rover's engine sound: four looping recordings (low and high, accelerating and decelerating)
// blended each frame by the rover's smoothed wheel speed and its throttle. The throttle cross-fades
// the accelerating pair against the decelerating one; the speed, through the volume curves, the low
// recording against the high one, and the pitch curves bend each with the speed.
//
// The engine follows the rover given by Rover (the race flow installs the rover hub's readings).
// A smooth stop lets the sound slide down on the decelerating pair for EngineShutDownTime, then
// fades the four loops out over FadeOutTime and stops them; a hard stop silences them at once.
#include "engine/audio/AudioSource.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Object.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace Zelv::Audio {

enum class EngineClipType { AccelerationLow = 0, AccelerationHigh = 1, DecelerationLow = 2, DecelerationHigh = 3 };
enum class EngineStatus { TurnOn = 0, FadeTurnOff = 1, TurnOff = 2 };

// What the engine hears of the rover: its wheel speed as a share of the wheels' maximum and its
// throttle, both signed (the engine takes their sizes).
struct EngineReadings {
    float rpm = 0;
    float throttle = 0;
};

class EngineAudioController : public engine::Component {
public:
    static constexpr float EngineShutDownTime = 1.0f;
    static constexpr float SmoothToTargetRpmTime = 0.2f;
    static constexpr float FadeOutTime = 0.5f;

    // The rover's readings, nullopt while there is no rover; unset: there never is one.
    static inline std::function<std::optional<EngineReadings>()> Rover;

    float _targetRPM = 0;
    float _RPM = 0;
    float _throttlePercent = 0;
    bool _isDebug = false;  // the rover's readings are not taken: the fields are set by hand
    // The four sources (content); missing ones are made under this object on the effects group.
    engine::Ref<engine::audio::AudioSource> _lowAccel, _highAccel, _lowDeccel, _highDeccel;
    // Names of the four recordings in the game's sound folder.
    std::string lowAccelClip = "engine_low_accel", lowDecelClip = "engine_low_decel";
    std::string highAccelClip = "engine_high_accel", highDecelClip = "engine_high_decel";
    // Curves of the speed (0 to 1).
    engine::tween::AnimationCurve LowVolumePerRPM = engine::tween::AnimationCurve::Linear(0, 0, 1, 1);
    engine::tween::AnimationCurve LowAccelPitchPerRPM = engine::tween::AnimationCurve::Linear(0, 0, 1, 1);
    engine::tween::AnimationCurve LowDeccelPitchPerRPM = engine::tween::AnimationCurve::Linear(0, 0, 1, 1);
    engine::tween::AnimationCurve HighVolumePerRPM = engine::tween::AnimationCurve::Linear(0, 0, 1, 1);
    engine::tween::AnimationCurve HighAccelPitchPerRPM = engine::tween::AnimationCurve::Linear(0, 0, 1, 1);
    engine::tween::AnimationCurve HighDeccelPitchPerRPM = engine::tween::AnimationCurve::Linear(0, 0, 1, 1);

    bool IsEngineMute() const { return _isEngineMute; }
    // Muting stops the four loops; unmuting a running engine sets them up again.
    void SetIsEngineMute(bool mute);
    // Binds to the rover and, unless the engine runs already, starts the four loops from volume 0
    // at random places (cancelling a smooth stop under way).
    void StartEngine();
    // Only a running engine stops; see the header comment.
    void StopEngine(bool smooth);

    EngineStatus Status() const { return _engineStatus; }
    engine::audio::AudioSource* Source(EngineClipType type) const;
    // One frame: the readings and the blend (the smooth stop runs on the tween clock).
    void Step(float dt);

    void Awake() override;
    void Update() override;

private:
    void EnsureSources();
    void SetupSources();
    void StopSources();
    void Blend(float dt);

    bool _isEngineMute = false;
    bool _bound = false;  // the readings are taken (from a start until a stop)
    EngineStatus _engineStatus = EngineStatus::TurnOff;
    float _currentVelocity = 0;
    // The smooth stop under way (the slide down, then the fade of the four loops), or none.
    engine::tween::Sequence _engineFadeTurnOff;
    std::array<engine::audio::ClipPtr, 4> _clips;
    bool _clipsLoaded = false;
};

// A critically damped approach of `current` to `target` over about `smoothTime` seconds, keeping
// its speed in `velocity`; it never overshoots the target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

}  // namespace Zelv::Audio
