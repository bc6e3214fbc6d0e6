#pragma once
// A voice of the mixer, on a game object: a clip played at a volume and pitch (by resampling),
// once or looping, from any time or sample position, in 2D or placed in the world and heard from the
// listener with a distance roll-off, through a mixer group.
//
// A source only sounds while its component is enabled and its object active; disabling it stops it.
// Positions are read from the object's transform when the mixer renders. Everything is main-thread.
#include "engine/audio/AudioClip.h"
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Math.h"

#include <string>
#include <vector>

namespace engine::audio {

#define ROVER_AUDIO_ROLLOFF(X) X(Logarithmic, 0) X(Linear, 1) X(Custom, 2)
ROVER_NAMED_ENUM(AudioRolloffMode, int, ROVER_AUDIO_ROLLOFF)

class AudioSource : public Component {
public:
    // --- settings (declared fields: scenes set them, copies keep them)
    float volume = 1;          // 0..1
    float pitch = 1;           // playback speed; 2 is an octave up; 0 holds the position
    bool loop = false;
    bool playOnAwake = false;  // plays its clip when it becomes enabled
    float spatialBlend = 0;    // 0: heard as is; 1: placed in the world
    float minDistance = 1;     // full volume up to here
    float maxDistance = 500;   // where Linear and Custom roll-offs reach their end
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    // Custom roll-off: points (distance / maxDistance, gain), in increasing x, joined by straight
    // lines; empty means from full volume at 0 to silence at maxDistance.
    std::vector<Vector2> customRolloff;
    std::string outputAudioMixerGroup;  // group name; empty or unknown: straight to the output

    const ClipPtr& Clip() const { return _clip; }
    // Changing the clip stops the source and rewinds it.
    void SetClip(ClipPtr clip);

    // Starts from the current position (a source that was playing starts over from 0). Nothing
    // without a clip.
    void Play();
    // Stops and rewinds. The sound that was playing glides out over a few milliseconds (no click).
    void Stop();
    void Pause();
    void UnPause();
    // Playing and not paused.
    bool IsPlaying() const { return _playing && !_paused; }

    // Position in seconds and in sample frames of the clip. Writes are clamped into the clip.
    float Time() const;
    void SetTime(float seconds);
    int64_t TimeSamples() const;
    void SetTimeSamples(int64_t samples);

    // The gain the listener hears for this source's world placement (1 for 2D), before volume and
    // mixer group.
    float SpatialGain(const Vector3& listener) const;

    void OnEnable() override;
    void OnDisable() override;
    ~AudioSource() override;

private:
    friend class AudioEngine;
    ClipPtr _clip;
    double _position = 0;  // in clip frames
    bool _playing = false;
    bool _paused = false;
    bool _rampFromSilence = true;
    void StartTail();
    ClipPtr _tailClip;  // what was playing when it stopped, for the glide out
    double _tailPosition = 0;
    bool _tail = false;
    float _lastLeft = 0, _lastRight = 0;
    int _registry = -1;  // index in the engine's list of live sources
    int _groupIndex = -2;
    uint64_t _groupGeneration = 0;
};

// Where sources are heard from (the camera carries it). The first enabled one is used.
class AudioListener : public Component {
public:
    // The gain of everything heard (0 silences the game, 1 leaves it as mixed).
    static inline float volume = 1;

    void OnEnable() override;
    void OnDisable() override;
};

// Registers AudioSource and AudioListener for scenes and templates (safe to call more than once).
void RegisterAudioComponents();

}  // namespace engine::audio
