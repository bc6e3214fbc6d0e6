/*
 * Mixes the registered sources into stereo float blocks and sends them to an SDL device, or
 * discards them on the null back-end so playback still advances. Once a frame, Tick updates the
 * mixer, works out how many frames are due and calls Render, which adds each playing source to the
 * block. One static state holds the device, mixer, sources and listeners. Sources carry their own
 * position and last levels from block to block, which is what lets volume changes and stops glide.
 */
#include "engine/audio/AudioEngine.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

namespace engine::audio {

namespace {

constexpr int RampFrames = 256;  // volume changes glide over this many frames (no zipper noise)

struct State {
    Backend backend = Backend::Null;
    SDL_AudioDeviceID device = 0;
    bool subsystem = false;
    // Zero means no hook is installed.
    int hook = 0;
    double carry = 0;  // fractional frames owed by the null back-end
    AudioMixer mixer;
    // Starts at 1 and rises with each SetMixer; sources compare it with the generation their
    // cached group index was looked up in.
    uint64_t mixerGeneration = 1;
    std::vector<AudioSource*> sources;
    std::vector<AudioListener*> listeners;
    std::vector<float> scratch;
};

State& S() {
    // Never deleted, so sources and listeners destroyed during program exit can still unregister.
    static State* s = new State();
    return *s;
}

// Mixes one source into out; returns false when it stopped (clip end).
template <int Channels>
void MixSource(const int16_t* data, int64_t n, double& pos, double step, bool loop, bool& playing, float* out, int frames,
               float fromL, float fromR, float toL, float toR) {
    // Adds to out rather than overwriting it, so sources sum up. On entry pos must be below n and
    // frames must be positive. The end of a clip that does not loop is reported through playing.
    constexpr float Scale = 1.f / 32768.f;
    // A block shorter than the ramp fits the whole glide into its own length, so the target level
    // is reached by the end of the block either way.
    const int ramp = std::min(frames, RampFrames);
    const float dL = (toL - fromL) / static_cast<float>(ramp), dR = (toR - fromR) / static_cast<float>(ramp);
    float gL = fromL, gR = fromR;
    for (int i = 0; i < frames; ++i) {
        if (i < ramp) {
            gL += dL;
            gR += dR;
        }
        int64_t idx = static_cast<int64_t>(pos);
        const float frac = static_cast<float>(pos - static_cast<double>(idx));
        int64_t next = idx + 1;
        // The last sample blends toward the first when looping, and toward silence otherwise; -1
        // marks that there is no next sample.
        if (next >= n) next = loop ? 0 : -1;
        if constexpr (Channels == 1) {
            const float a = data[idx] * Scale;
            const float b = next >= 0 ? data[next] * Scale : 0.f;
            // Linear interpolation: at position 2.25 the result is sample 2 plus a quarter of the
            // step to sample 3.
            const float v = a + (b - a) * frac;
            out[2 * i] += v * gL;
            out[2 * i + 1] += v * gR;
        } else {
            const float aL = data[2 * idx] * Scale, aR = data[2 * idx + 1] * Scale;
            const float bL = next >= 0 ? data[2 * next] * Scale : 0.f;
            const float bR = next >= 0 ? data[2 * next + 1] * Scale : 0.f;
            out[2 * i] += (aL + (bL - aL) * frac) * gL;
            out[2 * i + 1] += (aR + (bR - aR) * frac) * gR;
        }
        pos += step;
        if (pos >= static_cast<double>(n)) {
            if (loop) {
                // The remainder keeps the fraction, and copes with a step longer than the clip:
                // with 100 frames, 101.5 wraps to 1.5.
                pos = std::fmod(pos, static_cast<double>(n));
            } else {
                // Rewinds, so the position is valid again if the source is played once more.
                pos = 0;
                playing = false;
                return;
            }
        }
    }
}

}  // namespace

Backend AudioEngine::Open(Backend wanted) {
    // Reopening starts from a closed state, so an earlier device and its subsystem reference are
    // released first.
    Close();
    State& s = S();
    s.backend = Backend::Null;
    if (wanted == Backend::Device) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            log::Warning(std::string("Audio: no audio device (") + SDL_GetError() + "); sound runs on the null back-end");
            return s.backend;
        }
        s.subsystem = true;
        SDL_AudioSpec want{}, have{};
        want.freq = OutputRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 1024;
        // Allowing no changes makes SDL convert to the hardware format itself, so the mix can rely
        // on stereo float at OutputRate. With no callback set, the device plays what
        // SDL_QueueAudio hands it.
        s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (s.device == 0) {
            log::Warning(std::string("Audio: no audio device (") + SDL_GetError() + "); sound runs on the null back-end");
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            s.subsystem = false;
            return s.backend;
        }
        // SDL opens devices paused; nothing is heard until this call.
        SDL_PauseAudioDevice(s.device, 0);
        s.backend = Backend::Device;
        log::Info(std::string("Audio: playing on ") + SDL_GetCurrentAudioDriver());
    }
    return s.backend;
}

void AudioEngine::Close() {
    State& s = S();
    // The device goes before the subsystem it belongs to. Mixer, sources, listeners and loop hook
    // are kept, so Open can follow.
    if (s.device) SDL_CloseAudioDevice(s.device);
    s.device = 0;
    if (s.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.subsystem = false;
    s.backend = Backend::Null;
    s.carry = 0;
}

Backend AudioEngine::Current() { return S().backend; }

int AudioEngine::InstallInLoop() {
    State& s = S();
    if (!s.hook) s.hook = Loop::AddStageHook(LoopStage::EndOfFrame, [] { Tick(engine::Time::unscaledDeltaTime); });
    return s.hook;
}

void AudioEngine::Tick(double unscaledDelta) {
    State& s = S();
    // Runs before Render so that the block uses this frame's group gains.
    s.mixer.Update(unscaledDelta);
    int frames = 0;
    if (s.backend == Backend::Device) {
        // A stereo float frame takes 8 bytes, so 8192 queued bytes are 1024 frames. Only the
        // shortfall up to QueueSeconds is rendered, which bounds latency and refills after a slow
        // frame.
        const int queued = static_cast<int>(SDL_GetQueuedAudioSize(s.device) / (2 * sizeof(float)));
        frames = std::max(0, static_cast<int>(QueueSeconds * OutputRate) - queued);
    } else {
        // The fraction is carried so that time does not drift: 800.6 frames render 800 and keep
        // 0.6, and the next 800.6 makes 801.2, so 801. A negative delta counts as 0.
        const double want = std::max(0.0, unscaledDelta) * OutputRate + s.carry;
        frames = static_cast<int>(want);
        s.carry = want - frames;
    }
    if (frames <= 0) return;
    s.scratch.resize(static_cast<size_t>(frames) * 2);
    Render(s.scratch.data(), frames);
    if (s.backend == Backend::Device) {
        // Summed sources can pass full scale. Render leaves its output unclamped, so other callers
        // must expect values beyond 1.
        for (float& v : s.scratch) v = std::clamp(v, -1.f, 1.f);
        SDL_QueueAudio(s.device, s.scratch.data(), static_cast<Uint32>(s.scratch.size() * sizeof(float)));
    }
}

void AudioEngine::Render(float* out, int frames) {
    State& s = S();
    std::fill(out, out + static_cast<size_t>(std::max(0, frames)) * 2, 0.f);
    if (frames <= 0) return;
    const Vector3 listener = ListenerPosition();
    for (AudioSource* src : s.sources) {
        if (src->_tail) {
            // A source stopped or paused since the last block glides from its last level to silence.
            src->_tail = false;
            // _tailClip must be set whenever _tail is. The glide uses its own clip and position,
            // so the source may already be playing something else.
            const AudioClip& old = *src->_tailClip;
            // A local flag, so reaching the end of the clip during the tail does not stop a source
            // that has been started again.
            bool playing = true;
            const double step = std::max(0.f, src->pitch) * static_cast<double>(old.Frequency()) / OutputRate;
            const int n = std::min(frames, RampFrames);
            if (old.Channels() == 2)
                MixSource<2>(old.Data(), old.Samples(), src->_tailPosition, step, src->loop, playing, out, n, src->_lastLeft, src->_lastRight, 0, 0);
            else
                MixSource<1>(old.Data(), old.Samples(), src->_tailPosition, step, src->loop, playing, out, n, src->_lastLeft, src->_lastRight, 0, 0);
            src->_tailClip.reset();
            // The tail ended in silence, so a source playing again in this same block rises from
            // 0.
            src->_lastLeft = src->_lastRight = 0;
        }
        if (!src->IsPlaying() || !src->_clip || src->_clip->Samples() == 0) continue;
        const AudioClip& clip = *src->_clip;
        // The lookup by name runs only when the mixer has been replaced since the last one. An
        // empty group name gives -1, which means full gain below.
        if (src->_groupGeneration != s.mixerGeneration) {
            src->_groupIndex = src->outputAudioMixerGroup.empty() ? -1 : s.mixer.FindGroup(src->outputAudioMixerGroup);
            src->_groupGeneration = s.mixerGeneration;
        }
        const float group = src->_groupIndex >= 0 ? s.mixer.GroupGain(src->_groupIndex) : 1.f;
        const float gain = std::clamp(src->volume, 0.f, 1.f) * group * src->SpatialGain(listener) *
                           std::clamp(AudioListener::volume, 0.f, 1.f);
        // Pan by the side the source is on, within a few minimum distances of the listener.
        float pan = 0;
        if (src->spatialBlend > 0) {
            const Transform* t = src->GetTransform();
            const float dx = (t ? t->Position().x : 0.f) - listener.x;
            // At least 1, so a zero minimum distance cannot cause a division by zero.
            const float width = std::max(1.f, 4.f * src->minDistance);
            pan = std::clamp(dx / width, -1.f, 1.f) * std::clamp(src->spatialBlend, 0.f, 1.f) * 0.7f;
        }
        // Panning lowers the far side and never raises the near one. With minDistance 1, full
        // blend and a source 2 units to the right, pan is 0.35, giving 0.65 left and 1 right.
        const float toL = gain * std::min(1.f, 1.f - pan), toR = gain * std::min(1.f, 1.f + pan);
        float fromL = src->_lastLeft, fromR = src->_lastRight;
        // A flagged source fades in from 0 instead of from levels left by earlier playback.
        if (src->_rampFromSilence) {
            fromL = fromR = 0;
            src->_rampFromSilence = false;
        }
        // Clip frames advanced per output frame: a clip at half the output rate with pitch 1 gives
        // 0.5. A negative pitch counts as 0, which holds the position.
        const double step = std::max(0.f, src->pitch) * static_cast<double>(clip.Frequency()) / OutputRate;
        if (clip.Channels() == 2)
            MixSource<2>(clip.Data(), clip.Samples(), src->_position, step, src->loop, src->_playing, out, frames, fromL, fromR, toL, toR);
        else
            MixSource<1>(clip.Data(), clip.Samples(), src->_position, step, src->loop, src->_playing, out, frames, fromL, fromR, toL, toR);
        // The next block, or the tail after a stop, starts its glide from these levels.
        src->_lastLeft = toL;
        src->_lastRight = toR;
        if (!src->_playing) src->_paused = false;
    }
}

AudioMixer& AudioEngine::Mixer() { return S().mixer; }

void AudioEngine::SetMixer(AudioMixer mixer) {
    S().mixer = std::move(mixer);
    // Group indexes belong to the old mixer; the new generation makes each source look its group
    // up again before its next mix.
    ++S().mixerGeneration;
}

Vector3 AudioEngine::ListenerPosition() {
    // The first listener added that has a transform wins; without one, a default position is used.
    for (AudioListener* l : S().listeners)
        if (const Transform* t = l->GetTransform()) return t->Position();
    return {};
}

int AudioEngine::LiveSourceCount() { return static_cast<int>(S().sources.size()); }

void AudioEngine::Reset() {
    // Registered sources and listeners stay in place; the device, loop hook and mixer are what is
    // reset.
    Close();
    if (S().hook) Loop::RemoveStageHook(S().hook);
    S().hook = 0;
    SetMixer(AudioMixer());
}

void AudioEngine::Register(AudioSource* src) {
    State& s = S();
    if (src->_registry >= 0) return;
    // The source remembers its slot, so Unregister needs no search, and a slot of 0 or more marks
    // it as registered.
    src->_registry = static_cast<int>(s.sources.size());
    s.sources.push_back(src);
}

void AudioEngine::Unregister(AudioSource* src) {
    State& s = S();
    const int i = src->_registry;
    if (i < 0 || i >= static_cast<int>(s.sources.size()) || s.sources[i] != src) return;
    // The last source fills the gap: removing A from A, B, C leaves C, B. The order of sources
    // therefore changes.
    s.sources[i] = s.sources.back();
    s.sources[i]->_registry = i;
    s.sources.pop_back();
    // Must come after the slot update above: when src is itself the last entry, that line writes i
    // back into it.
    src->_registry = -1;
}

void AudioEngine::AddListener(AudioListener* l) {
    auto& v = S().listeners;
    // Adding the same listener twice has no effect, and it keeps its original place in the order
    // ListenerPosition follows.
    if (std::find(v.begin(), v.end(), l) == v.end()) v.push_back(l);
}

void AudioEngine::RemoveListener(AudioListener* l) {
    auto& v = S().listeners;
    // Keeps the order of the others, unlike the swap used for sources, because the first usable
    // listener is the one heard from.
    v.erase(std::remove(v.begin(), v.end(), l), v.end());
}

uint64_t AudioEngine::MixerGeneration() { return S().mixerGeneration; }

}  // namespace engine::audio
