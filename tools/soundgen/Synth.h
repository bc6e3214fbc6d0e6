#pragma once
// Building blocks of the sound generator: a mono buffer at a fixed rate, oscillators, envelopes,
// filters, and writing 16-bit WAV files. Everything is deterministic (seeded noise).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace soundgen {

constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2 * Pi;

struct Buffer {
    int rate = 44100;
    std::vector<float> s;
    Buffer() = default;
    Buffer(int r, double seconds) : rate(r), s(static_cast<size_t>(std::lround(seconds * r)), 0.f) {}
    size_t size() const { return s.size(); }
    double Seconds() const { return static_cast<double>(s.size()) / rate; }
    // Adds other at a time offset (grows when needed).
    void Mix(const Buffer& other, double at, float gain = 1.f);
};

// Deterministic white noise in -1..1.
class Noise {
public:
    explicit Noise(uint32_t seed = 1) : _state(seed ? seed : 1) {}
    float Next() {
        _state ^= _state << 13;
        _state ^= _state >> 17;
        _state ^= _state << 5;
        return static_cast<float>(_state) / 2147483648.f - 1.f;
    }
    // 0..1
    float Uniform() { return (Next() + 1.f) * 0.5f; }
    int Below(int n) { return static_cast<int>(Uniform() * n) % n; }

private:
    uint32_t _state;
};

// Two-pole state-variable filter (low, band and high outputs), cutoff in Hz.
class Svf {
public:
    void Set(double cutoff, double q, int rate);
    float Low(float in) { Step(in); return _low; }
    float Band(float in) { Step(in); return _band; }
    float High(float in) { Step(in); return _high; }

private:
    void Step(float in);
    float _f = 0.1f, _q = 1.f, _low = 0, _band = 0, _high = 0;
};

// Band-limited square and saw (polyBLEP) and a few shapes, by phase 0..1.
float PolyBlep(double t, double dt);
float Square(double phase, double dt, double duty = 0.5);
float Saw(double phase, double dt);
float Triangle(double phase);

// Attack-decay-sustain-release level at time t of a note held for `hold` seconds.
float Adsr(double t, double hold, double a, double d, double s, double r);
// Quick attack, exponential decay.
float Perc(double t, double attack, double decay);

double MidiToHz(double note);

// Scales to a peak of `peak`.
void NormalizePeak(Buffer& b, float peak);
// Scales to an RMS level (dBFS), then limits peaks softly below `ceiling`.
void NormalizeRms(Buffer& b, double rmsDb, float ceiling);
double RmsDb(const Buffer& b);
// Short fades at both ends (milliseconds), so a one-shot starts and ends at silence.
void Fades(Buffer& b, double inMs, double outMs);
// Makes a loop of `length` seconds seamless: the sound rendered past the end is laid over the start.
void FoldTail(Buffer& b, size_t length);
// Blends the last `ms` of a loop into its start (for loops whose ends do not meet): equal power for
// noise, linear for sounds that repeat with the loop's period.
void CrossfadeLoop(Buffer& b, double ms, bool linear = false);

bool WriteWav(const std::string& path, const Buffer& b);

}  // namespace soundgen
