/*
 * Builds immutable sound clips from float samples or from WAV files. A file is first mapped and
 * its chunks walked; if the samples already have the right form, the clip points straight into the
 * mapping. Otherwise SDL loads the file, and the clip either keeps SDL's buffer or holds a
 * converted copy. Whichever way is taken, the sample pointer refers to memory the clip itself
 * keeps alive.
 */
#include "engine/audio/AudioClip.h"

#include "engine/base/MappedFile.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace engine::audio {

namespace {
int16_t ToPcm(float v) {
    // Scaling by 32767 keeps both ends in range: 1 gives 32767, -1 gives -32767, and 0.5 gives
    // 16384 after rounding.
    v = std::clamp(v, -1.f, 1.f);
    return static_cast<int16_t>(std::lround(v * 32767.f));
}
// The top byte is widened to unsigned before the shift, since a value of 128 or more shifted by 24
// does not fit a signed int.
uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Where the samples of a 16-bit PCM WAV file (one or two channels, the data chunk whole) lie in the
// mapped file; nullopt for any other layout, which SDL decodes.
struct PcmLayout {
    size_t offset = 0;
    int64_t frames = 0;
    int frequency = 0;
    int channels = 0;
};
std::optional<PcmLayout> FindPcm16(const MappedFile& file) {
    // WAV samples are little-endian, so on a big-endian machine they cannot be used in place.
    if constexpr (std::endian::native != std::endian::little) return std::nullopt;
    const unsigned char* d = file.Data();
    const size_t size = file.Size();
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return std::nullopt;
    std::optional<PcmLayout> format;
    // Walks the chunks after the 12-byte RIFF header; each has a 4-byte id and a 4-byte length
    // before its body. Unknown chunks are skipped.
    for (size_t at = 12; at + 8 <= size;) {
        const uint32_t length = Le32(d + at + 4);
        const size_t body = at + 8;
        if (std::memcmp(d + at, "fmt ", 4) == 0) {
            if (length < 16 || body + 16 > size) return std::nullopt;
            const uint16_t tag = Le16(d + body), channels = Le16(d + body + 2), block = Le16(d + body + 12), bits = Le16(d + body + 14);
            const uint32_t rate = Le32(d + body + 4);
            // The block size must be 2 bytes per channel, so 4 for stereo; padded frames would
            // break the plain interleaved reading. The rate has to fit the int it is stored in.
            if (tag != 1 || bits != 16 || (channels != 1 && channels != 2) || block != 2 * channels || rate == 0 || rate > INT32_MAX)
                return std::nullopt;
            format = PcmLayout{0, 0, static_cast<int>(rate), channels};
        } else if (std::memcmp(d + at, "data", 4) == 0) {
            // The format must come before the data. Comparing with size - body cannot wrap, as the
            // loop condition keeps body within the file, and the offset must be even because
            // samples are read through an int16_t pointer.
            if (!format || length > size - body || body % alignof(int16_t) != 0) return std::nullopt;
            format->offset = body;
            // Whole division drops a partial last frame: 10 bytes of stereo give 2 frames.
            format->frames = length / (2 * format->channels);
            return format->frames > 0 ? format : std::nullopt;
        }
        // Chunks are padded to an even length: a body at 20 with length 5 puts the next chunk at
        // 26.
        at = body + length + (length & 1);
    }
    return std::nullopt;
}
}  // namespace

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int frequency, int channels,
                                                        const std::vector<float>& interleaved) {
    if (frequency <= 0 || (channels != 1 && channels != 2) || interleaved.size() < static_cast<size_t>(channels)) return nullptr;
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->_name = std::move(name);
    clip->_frequency = frequency;
    clip->_channels = channels;
    // Leftover samples are dropped: 5 stereo values make 2 frames, so 4 are kept.
    clip->_frames = static_cast<int64_t>(interleaved.size()) / channels;
    clip->_data.resize(static_cast<size_t>(clip->_frames * channels));
    for (size_t i = 0; i < clip->_data.size(); ++i) clip->_data[i] = ToPcm(interleaved[i]);
    // Taken after the resize; resizing _data later would leave this pointer dangling.
    clip->_samples = clip->_data.data();
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::LoadWav(const std::filesystem::path& file, std::string name, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<const AudioClip> {
        if (error) *error = file.string() + ": " + why;
        return nullptr;
    };
    // 16-bit PCM, the mixer's own format, is played from the mapped file as it lies: nothing is read
    // or copied until it is played.
    if (auto mapped = MappedFile::Open(file.string())) {
        if (auto pcm = FindPcm16(*mapped)) {
            auto clip = std::shared_ptr<AudioClip>(new AudioClip());
            clip->_name = std::move(name);
            clip->_frequency = pcm->frequency;
            clip->_channels = pcm->channels;
            clip->_frames = pcm->frames;
            clip->_samples = reinterpret_cast<const int16_t*>(mapped->Data() + pcm->offset);
            // The clip takes over the mapping, which must live as long as _samples points into it.
            clip->_buffer = std::move(mapped);
            return clip;
        }
    }
    SDL_AudioSpec wav{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav, &buffer, &length)) return fail(SDL_GetError());
    const int channels = std::min<int>(wav.channels, 2);
    SDL_AudioCVT cvt;
    // The same rate is passed for source and target, so only format and channel count are
    // converted; the mixer handles the rate.
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, static_cast<Uint8>(channels), wav.freq) < 0) {
        SDL_FreeWAV(buffer);
        return fail(SDL_GetError());
    }
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->_name = std::move(name);
    clip->_frequency = wav.freq;
    clip->_channels = channels;
    if (!cvt.needed) {
        // Already in the mixer's format: the clip keeps the buffer the file was read into.
        clip->_buffer = std::shared_ptr<const void>(buffer, [](const void* p) { SDL_FreeWAV(static_cast<Uint8*>(const_cast<void*>(p))); });
        clip->_frames = static_cast<int>(length) / static_cast<int>(sizeof(int16_t) * channels);
        clip->_samples = static_cast<const int16_t*>(clip->_buffer.get());
    } else {
        // SDL converts in place, so the buffer needs room for the largest intermediate size,
        // len_mult times the input. The final size is in len_cvt: 1000 bytes of 8-bit mono become
        // 2000 bytes, or 1000 frames.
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
    // An empty data chunk also ends here, since FindPcm16 turns it down and leaves it to SDL.
    if (clip->_frames == 0) return fail("no samples");
    return clip;
}

}  // namespace engine::audio
