#pragma once
// A decoded sound: 16-bit samples, mono or stereo, at the rate it was made at. Clips are shared and
// never change once made; the mixer resamples them to the output rate (and for pitch).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine::audio {

class AudioClip {
public:
    // From interleaved float samples (-1..1, clamped). Channels 1 or 2; nullptr otherwise, for no
    // samples, or when the rate is not positive.
    static std::shared_ptr<const AudioClip> FromSamples(std::string name, int frequency, int channels,
                                                        const std::vector<float>& interleaved);
    // Decodes a WAV file (any layout SDL reads; converted to 16-bit, at most two channels kept).
    // nullptr with the reason in *error when it cannot be read.
    static std::shared_ptr<const AudioClip> LoadWav(const std::filesystem::path& file, std::string name,
                                                    std::string* error = nullptr);

    const std::string& Name() const { return _name; }
    int Frequency() const { return _frequency; }
    int Channels() const { return _channels; }
    // Length in sample frames (one frame holds a sample per channel).
    int64_t Samples() const { return _frames; }
    // Length in seconds.
    float Length() const { return _frequency > 0 ? static_cast<float>(static_cast<double>(_frames) / _frequency) : 0.f; }
    // Interleaved samples.
    const int16_t* Data() const { return _samples; }

private:
    AudioClip() = default;
    std::string _name;
    int _frequency = 0;
    int _channels = 1;
    int64_t _frames = 0;
    std::vector<int16_t> _data;           // made or converted samples
    std::shared_ptr<const void> _buffer;  // or the mapped file, or the buffer it was read into
    const int16_t* _samples = nullptr;    // into one of them
};

using ClipPtr = std::shared_ptr<const AudioClip>;

}  // namespace engine::audio
