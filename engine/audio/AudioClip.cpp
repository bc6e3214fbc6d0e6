#include "engine/audio/AudioClip.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine::audio {

namespace {
int16_t ToPcm(float v) {
    v = std::clamp(v, -1.f, 1.f);
    return static_cast<int16_t>(std::lround(v * 32767.f));
}
}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int frequency, int channels,
                                                        const std::vector<float>& interleaved) {
    if (frequency <= 0 || (channels != 1 && channels != 2) || interleaved.size() < static_cast<size_t>(channels)) return nullptr;
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->_name = std::move(name);
    clip->_frequency = frequency;
    clip->_channels = channels;
    clip->_frames = static_cast<int64_t>(interleaved.size()) / channels;
    clip->_data.resize(static_cast<size_t>(clip->_frames * channels));
    for (size_t i = 0; i < clip->_data.size(); ++i) clip->_data[i] = ToPcm(interleaved[i]);
    clip->_samples = clip->_data.data();
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, std::string name, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<const AudioClip> {
        if (error) *error = file.string() + ": " + why;
        return nullptr;
    };
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav, &buffer, &length)) return fail(SDL_GetError());
    const int channels = std::min<int>(wav.channels, 2);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, static_cast<Uint8>(channels), wav.freq) < 0) {
        SDL_FreeWAV(buffer);
        return fail(SDL_GetError());
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->_name = std::move(name);
    clip->_frequency = wav.freq;
    clip->_channels = channels;
    if (!cvt.needed) {
        // Already in the mixer's format: the clip keeps the file's buffer as it was read.
        clip->_buffer = std::shared_ptr<const void>(buffer, [](const void* p) { SDL_FreeWAV(static_cast<Uint8*>(const_cast<void*>(p))); });
        clip->_frames = static_cast<int>(length) / static_cast<int>(sizeof(int16_t) * channels);
        clip->_samples = static_cast<const int16_t*>(clip->_buffer.get());
    } else {
        std::vector<Uint8> work(static_cast<size_t>(length) * static_cast<size_t>(std::max(1, cvt.len_mult)));
        std::copy(buffer, buffer + length, work.begin());
        SDL_FreeWAV(buffer);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) return fail(SDL_GetError());
        clip->_frames = cvt.len_cvt / static_cast<int>(sizeof(int16_t) * channels);
        clip->_data.resize(static_cast<size_t>(clip->_frames * channels));
        std::memcpy(clip->_data.data(), work.data(), clip->_data.size() * sizeof(int16_t));
        clip->_samples = clip->_data.data();
    }
    if (clip->_frames == 0) return fail("no samples");
    return clip;
}

}  // namespace engine::audio
