#pragma once
// The mixer: every live AudioSource is resampled, placed, scaled by its mixer group and summed into
// 32-bit float stereo at the output rate.
//
//   engine::audio::AudioEngine::Open(engine::audio::Backend::Device);  // or Null (headless, tests)
//   engine::audio::AudioEngine::InstallInLoop();                       // mixes at the end of each frame
//
// Back-ends: Device queues the mixed sound on the SDL audio device, keeping about QueueSeconds of
// sound ahead of the speaker (mixing runs on the main thread, so the game never shares state with
// the audio thread). Null renders the frame's unscaled time into a scratch buffer and drops it, so
// playback advances exactly as it would with a device. When no device can be opened, Open logs
// why and falls back to Null: that is never an error.
#include "engine/audio/AudioMixer.h"
#include "engine/kernel/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine::audio {

class AudioSource;
class AudioListener;

enum class Backend { Null, Device };

class AudioEngine {
public:
    static constexpr int OutputRate = 44100;
    static constexpr double QueueSeconds = 0.06;

    // Opens the back-end (closing one that is open); returns the one in use.
    static Backend Open(Backend wanted);
    static void Close();
    static Backend Current();

    // Adds the end-of-frame hook (once); returns its id.
    static int InstallInLoop();
    // One frame: advances the mixer's transitions by `unscaledDelta` and mixes the sound that time
    // needs (Null) or that the device queue lacks (Device).
    static void Tick(double unscaledDelta);

    // Mixes `frames` stereo frames into out (2 * frames floats, overwritten). Clips that end stop.
    static void Render(float* out, int frames);

    // The mixer the groups of sources are looked up in.
    static AudioMixer& Mixer();
    static void SetMixer(AudioMixer mixer);

    // The listener's world position (origin without a listener).
    static Vector3 ListenerPosition();

    // Sources that are enabled and active (tests, benchmarks).
    static int LiveSourceCount();

    // Closes the back-end, removes the frame hook, empties the mixer (tests).
    static void Reset();

private:
    friend class AudioSource;
    friend class AudioListener;
    static void Register(AudioSource* s);
    static void Unregister(AudioSource* s);
    static void AddListener(AudioListener* l);
    static void RemoveListener(AudioListener* l);
    static uint64_t MixerGeneration();
};

}  // namespace engine::audio
