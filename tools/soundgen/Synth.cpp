/*
 * Supplies the signal tools for building sounds: filter, oscillators, envelopes, level control,
 * loop joining and WAV output. Oscillators and envelopes are pure functions of phase or time, so
 * the caller advances the phase; the filter keeps its state between samples and needs one instance
 * per voice. The remaining functions change a finished buffer in place, and writing to disk comes
 * last.
 */
#include "Synth.h"

#include <algorithm>
#include <cstdio>

namespace soundgen {

// Times before 0 are moved to the start. Rates are not converted, so both buffers must share one:
// at 22050 Hz, an offset of 0.5 s is sample 11025.
void Buffer::Mix(const Buffer& other, double at, float gain) {
    const size_t start = static_cast<size_t>(std::max(0.0, std::round(at * rate)));
    if (start + other.s.size() > s.size()) s.resize(start + other.s.size(), 0.f);
    for (size_t i = 0; i < other.s.size(); ++i) s[start + i] += other.s[i] * gain;
}

// Converts to the coefficients Step uses and leaves the filter state alone, so it may be called
// per sample for a sweep. At the upper limit of rate / 6, _f is 2 * sin(30 degrees) = 1.
void Svf::Set(double cutoff, double q, int rate) {
    // This filter form is stable up to about a sixth of the rate.
    cutoff = std::clamp(cutoff, 10.0, rate / 6.0);
    _f = static_cast<float>(2 * std::sin(Pi * cutoff / rate));
    _q = static_cast<float>(1.0 / std::max(0.5, q));
}

// The order matters: low uses the previous band, high the new low, and band the new high. A
// non-finite state is cleared, as it would otherwise feed back into later samples.
void Svf::Step(float in) {
    _low += _f * _band;
    _high = in - _low - _q * _band;
    _band += _f * _high;
    if (!std::isfinite(_low) || !std::isfinite(_band)) _low = _band = _high = 0;
}

// Smooths an upward jump of 2 at the phase wrap, over one sample to either side. At phase 0 it
// returns -1, so a saw there gives -1 - (-1) = 0, the middle of its jump. Phase must be in 0..1.
float PolyBlep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return static_cast<float>(t + t - t * t - 1);
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return static_cast<float>(t * t + t + t + 1);
    }
    return 0;
}

float Saw(double phase, double dt) { return static_cast<float>(2 * phase - 1) - PolyBlep(phase, dt); }

float Square(double phase, double dt, double duty) {
    float v = phase < duty ? 1.f : -1.f;
    v += PolyBlep(phase, dt);
    // Shifting by 1 - duty moves the falling edge to phase 0: with duty 0.4, phase 0.4 becomes 0.
    v -= PolyBlep(std::fmod(phase + (1 - duty), 1.0), dt);
    return v;
}

float Triangle(double phase) { return static_cast<float>(phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase); }

// s is a level, the other stages are seconds. Release starts from the level reached at hold, so a
// note ending during its attack does not jump: hold 0.1 with a = 0.35 releases from 0.29.
float Adsr(double t, double hold, double a, double d, double s, double r) {
    if (t < 0) return 0;
    auto level = [&](double x) {
        if (x < a) return x / a;
        if (x < a + d) return 1 - (1 - s) * (x - a) / d;
        return s;
    };
    if (t < hold) return static_cast<float>(level(t));
    const double at = level(hold);
    const double x = t - hold;
    return x >= r ? 0.f : static_cast<float>(at * (1 - x / r));
}

float Perc(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return static_cast<float>(t / attack);
    return static_cast<float>(std::exp(-(t - attack) / decay));
}

double MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

void NormalizePeak(Buffer& b, float peak) {
    float m = 0;
    for (float v : b.s) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    const float g = peak / m;
    for (float& v : b.s) v *= g;
}

double RmsDb(const Buffer& b) {
    double sum = 0;
    for (float v : b.s) sum += static_cast<double>(v) * v;
    const double rms = std::sqrt(sum / std::max<size_t>(1, b.s.size()));
    // Silence gets -200, below the -150 at which NormalizeRms gives up instead of computing a huge
    // gain.
    return rms > 0 ? 20 * std::log10(rms) : -200;
}

namespace {
// A look-ahead peak limiter: the gain dips smoothly before a peak (5 ms) and recovers over 80 ms, so
// nothing passes the ceiling and nothing is clipped.
void Limit(Buffer& b, float ceiling) {
    const size_t look = static_cast<size_t>(0.005 * b.rate);
    const size_t n = b.s.size();
    std::vector<float> need(n, 1.f);
    for (size_t i = 0; i < n; ++i) {
        const float a = std::fabs(b.s[i]);
        if (a > ceiling) need[i] = ceiling / a;
    }
    // Hold each requirement over the look-ahead window before it.
    std::vector<float> held(n, 1.f);
    std::vector<size_t> window;  // indices with increasing need (a monotonic queue)
    size_t head = 0;
    // Runs look steps past the end so that the last samples get their minimum too. The queue's
    // front is the smallest gain needed from at to at + look.
    for (size_t i = 0; i < n + look; ++i) {
        if (i < n) {
            while (window.size() > head && need[window.back()] >= need[i]) window.pop_back();
            window.push_back(i);
        }
        if (i >= look) {
            const size_t at = i - look;
            while (head < window.size() && window[head] + look < at) ++head;
            while (head < window.size() && window[head] < at) ++head;
            if (head < window.size() && window[head] <= at + look) held[at] = need[window[head]];
        }
    }
    const float release = static_cast<float>(1.0 - std::exp(-1.0 / (0.08 * b.rate)));
    // With a 1.5 ms time constant, the gain covers about 96% of the way down within the 5 ms
    // look-ahead; the clamp below catches what is left.
    const float attack = static_cast<float>(1.0 - std::exp(-1.0 / (0.0015 * b.rate)));
    float g = 1;
    for (size_t i = 0; i < n; ++i) {
        const float target = held[i];
        g += (target - g) * (target < g ? attack : release);
        g = std::min(g, 1.f);
        b.s[i] *= g;
        // The smoothed gain can trail a sudden peak by a sample or two: those few are held at the ceiling.
        b.s[i] = std::clamp(b.s[i], -ceiling, ceiling);
    }
}
}  // namespace

void NormalizeRms(Buffer& b, double rmsDb, float ceiling) {
    // Limiting lowers the RMS again, so gain and limiter are repeated. The limiter comes last in
    // each pass, which keeps the ceiling. A level of -27 dB with a target of -21 gives a gain of
    // about 2.
    for (int pass = 0; pass < 8; ++pass) {
        const double now = RmsDb(b);
        if (now < -150) return;
        const float g = static_cast<float>(std::pow(10.0, (rmsDb - now) / 20));
        for (float& v : b.s) v *= g;
        Limit(b, ceiling);
    }
}

void Fades(Buffer& b, double inMs, double outMs) {
    const size_t in = std::min(b.s.size(), static_cast<size_t>(inMs * b.rate / 1000));
    const size_t out = std::min(b.s.size(), static_cast<size_t>(outMs * b.rate / 1000));
    for (size_t i = 0; i < in; ++i) b.s[i] *= static_cast<float>(i) / in;
    for (size_t i = 0; i < out; ++i) b.s[b.s.size() - 1 - i] *= static_cast<float>(i) / out;
}

void FoldTail(Buffer& b, size_t length) {
    if (b.s.size() <= length) {
        b.s.resize(length, 0.f);
        return;
    }
    // length counts samples and must be above 0 here. The modulo wraps tails longer than the loop:
    // with length 100, sample 250 lands on 50.
    for (size_t i = length; i < b.s.size(); ++i) b.s[(i - length) % length] += b.s[i];
    b.s.resize(length);
}

void CrossfadeLoop(Buffer& b, double ms, bool linear) {
    const size_t n = std::min(b.s.size() / 2, static_cast<size_t>(ms * b.rate / 1000));
    if (n == 0) return;
    const size_t len = b.s.size() - n;
    for (size_t i = 0; i < n; ++i) {
        const float w = static_cast<float>(i) / n;  // start fades in while the end fades out
        const float a = linear ? w : std::sqrt(w), c = linear ? 1 - w : std::sqrt(1 - w);
        // The new first sample is the old b.s[len], which follows the new last one, so the loop
        // point is continuous. The square roots keep power constant for unrelated signals, the
        // linear weights keep amplitude for matching ones.
        b.s[i] = b.s[i] * a + b.s[len + i] * c;
    }
    b.s.resize(len);
}

bool WriteWav(const std::string& path, const Buffer& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint32_t data = static_cast<uint32_t>(b.s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36. Values go out
    // in host byte order, and the format expects little-endian.
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(b.rate));
    u32(static_cast<uint32_t>(b.rate * 2));
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
    std::vector<int16_t> pcm(b.s.size());
    for (size_t i = 0; i < b.s.size(); ++i)
        pcm[i] = static_cast<int16_t>(std::lround(std::clamp(b.s[i], -1.f, 1.f) * 32767.f));
    std::fwrite(pcm.data(), 2, pcm.size(), f);
    return std::fclose(f) == 0;
}

}  // namespace soundgen
