/*
 * Keeps the playback state of a source and works out how loud its place in the world makes it.
 * Play, Pause and Stop change flags and a position counted in clip frames. Before sound is cut
 * off, StartTail saves the clip and position, so it must run ahead of any change to them. Enabling
 * and disabling the component tie this state to the engine's list of sources.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioEngine.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine::audio {

void AudioSource::SetClip(ClipPtr clip) {
    StartTail();
    _clip = std::move(clip);
    _playing = _paused = false;
    _position = 0;
}

void AudioSource::Play() {
    if (!_clip || _clip->Samples() == 0) return;
    // A paused source still counts as playing, so Play restarts it from 0 while UnPause resumes in
    // place. A position set while stopped is kept.
    if (_playing) _position = 0;
    _playing = true;
    _paused = false;
    _rampFromSilence = true;
}

void AudioSource::StartTail() {
    // A paused source has already had its tail started by Pause, so stopping it later starts no
    // second one.
    if (!_playing || _paused || !_clip) return;
    _tailClip = _clip;
    _tailPosition = _position;
    _tail = true;
}

void AudioSource::Stop() {
    StartTail();
    _playing = _paused = false;
    _position = 0;
}

void AudioSource::Pause() {
    // Has to come before the paused flag is set, or StartTail would return without saving
    // anything.
    StartTail();
    if (_playing) _paused = true;
}

void AudioSource::UnPause() {
    if (_playing && _paused) {
        _paused = false;
        _rampFromSilence = true;
    }
}

float AudioSource::Time() const {
    if (!_clip || _clip->Frequency() <= 0) return 0;
    return static_cast<float>(_position / _clip->Frequency());
}

void AudioSource::SetTime(float seconds) {
    if (!_clip) return;
    // Multiplying in double keeps long positions accurate. At 44100 Hz, 0.5 seconds becomes frame
    // 22050.
    SetTimeSamples(static_cast<int64_t>(std::floor(std::max(0.f, seconds) * static_cast<double>(_clip->Frequency()))));
}

int64_t AudioSource::TimeSamples() const { return static_cast<int64_t>(_position); }

void AudioSource::SetTimeSamples(int64_t samples) {
    if (!_clip) return;
    // The last valid frame is one below the count; the floor of 0 keeps the clamp's bounds in
    // order for an empty clip.
    const int64_t last = std::max<int64_t>(0, _clip->Samples() - 1);
    _position = static_cast<double>(std::clamp<int64_t>(samples, 0, last));
    _rampFromSilence = true;
}

float AudioSource::SpatialGain(const Vector3& listener) const {
    const float blend = std::clamp(spatialBlend, 0.f, 1.f);
    if (blend <= 0) return 1;
    const Transform* t = GetTransform();
    const Vector3 p = t ? t->Position() : Vector3{};
    const float dx = p.x - listener.x, dy = p.y - listener.y, dz = p.z - listener.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The small floor avoids dividing by zero, and maxD is never allowed below minD.
    const float minD = std::max(0.0001f, minDistance);
    const float maxD = std::max(minD, maxDistance);
    float g = 1;
    switch (rolloffMode) {
        case AudioRolloffMode::Logarithmic:
            // With minD 1, a distance of 4 gives 0.25. This curve never reaches 0 and ignores
            // maxDistance.
            g = d <= minD ? 1.f : minD / d;
            break;
        case AudioRolloffMode::Linear:
            // Equal distances would divide by zero, so they become a hard step. With 1 and 5, a
            // distance of 2 gives 3/4 = 0.75.
            g = maxD <= minD ? (d <= minD ? 1.f : 0.f) : std::clamp((maxD - d) / (maxD - minD), 0.f, 1.f);
            break;
        case AudioRolloffMode::Custom: {
            const float x = d / maxD;
            if (customRolloff.empty()) {
                g = std::clamp(1.f - x, 0.f, 1.f);
            } else if (x <= customRolloff.front().x) {
                g = customRolloff.front().y;
            } else if (x >= customRolloff.back().x) {
                g = customRolloff.back().y;
            } else {
                // Finds the first segment ending at or beyond x and interpolates in it: between
                // (0, 1) and (0.5, 0.2), x = 0.25 gives 0.6.
                for (size_t i = 1; i < customRolloff.size(); ++i) {
                    const Vector2 a = customRolloff[i - 1], b = customRolloff[i];
                    if (x <= b.x) {
                        g = b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : b.y;
                        break;
                    }
                }
            }
            g = std::max(0.f, g);
            break;
        }
    }
    // Blends between full volume and the placed gain: g = 0.2 at blend 0.5 gives 0.6.
    return 1.f + (g - 1.f) * blend;
}

void AudioSource::OnEnable() {
    AudioEngine::Register(this);
    if (playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    AudioEngine::Unregister(this);
}

// Keeps the engine from holding a pointer to a destroyed source.
AudioSource::~AudioSource() { AudioEngine::Unregister(this); }

void AudioListener::OnEnable() { AudioEngine::AddListener(this); }
void AudioListener::OnDisable() { AudioEngine::RemoveListener(this); }

void RegisterAudioComponents() {
    RegisterComponent<AudioSource>("AudioSource", [](Fields<AudioSource>& f) {
        // These strings are the names the fields are registered under, so renaming one affects
        // data that uses it.
        f.Add("volume", &AudioSource::volume)
            .Add("pitch", &AudioSource::pitch)
            .Add("loop", &AudioSource::loop)
            .Add("playOnAwake", &AudioSource::playOnAwake)
            .Add("spatialBlend", &AudioSource::spatialBlend)
            .Add("minDistance", &AudioSource::minDistance)
            .Add("maxDistance", &AudioSource::maxDistance)
            .Add("rolloffMode", &AudioSource::rolloffMode)
            .Add("customRolloff", &AudioSource::customRolloff)
            .Add("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup);
    });
    RegisterComponent<AudioListener>("AudioListener");
}

}  // namespace engine::audio
