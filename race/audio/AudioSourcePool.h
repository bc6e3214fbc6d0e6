#pragma once
// Pools of audio sources copied from one template source, and the handle of a sound the caller
// starts and stops itself.
#include "core/toolkit/Singleton.h"
#include "engine/audio/AudioSource.h"
#include "engine/tween/Tween.h"

#include <functional>
#include <memory>
#include <optional>

namespace Zelv::Audio {

using engine::audio::AudioSource;
using engine::audio::ClipPtr;

// A source is busy while it plays; finished ones are taken back at the first request of a frame.
class AudioSourcePool : public CoreToolkit::PollingPool<AudioSource> {
public:
    using PollingPool::PollingPool;
    // The next free source (a new copy of the template when all are busy), active; nullptr when the
    // template is gone.
    AudioSource* GetSource() { return Get(); }
    // Plays the clip once from its start at a world point; the source's object is named
    // "AudioSource_<clip name>".
    AudioSource* PlayAtPoint(const ClipPtr& clip, const engine::Vector3& point, float volume);

protected:
    bool IsActive(AudioSource* source) override { return source->IsPlaying(); }
};

// A sound prepared by AudioManager::PlayEffectWithManualStop. Calls return the handle for chaining.
// Do not use a handle after it has been stopped.
class MBAudioClip : public std::enable_shared_from_this<MBAudioClip> {
public:
    explicit MBAudioClip(AudioSource* source) : _audioSource(source) {}

    float PlayDelay = 0;
    std::optional<engine::Vector3> GlobalPosition;
    std::function<void()> OnStop;  // raised once when the sound has been stopped

    AudioSource* Source() const { return _audioSource.Get(); }

    // Places the source (at GlobalPosition in the world, else at the main camera, not placed) and
    // starts it, after PlayDelay seconds of game time when that is positive.
    MBAudioClip& Play();
    // Smooth: the volume falls to 0 over 0.2 s of real time (also while the game is paused), then
    // the source stops. Otherwise it stops at once. Either way OnStop is raised, then cleared.
    MBAudioClip& Stop(bool smooth);
    MBAudioClip& SetLoop();
    MBAudioClip& SetVolumeMultiply(float f);
    MBAudioClip& SetRandomStartTime();
    MBAudioClip& SetGlobalPosition(const engine::Vector3& p);

    static constexpr float SmoothStopTime = 0.2f;

private:
    void Stopped();
    engine::Ref<AudioSource> _audioSource;
    engine::tween::Tween _fade;
    bool _stopping = false;
};

// The main camera's world position (origin without one).
engine::Vector3 MainCameraPosition();

}  // namespace Zelv::Audio
