/*
 * Synthesizes looping music tracks as mono buffers, note by note. A style gives tempo, scale,
 * chords and instruments; it is expanded into eight-bar sections whose melodies come from seeded
 * motifs. The song renderer walks these bar by bar, mixing short note buffers into lead,
 * accompaniment and drum stems that run two seconds past the loop. Effects, folding the tail onto
 * the start and loudness then follow in that order, each working on the previous result.
 */
#include "Music.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace soundgen {

namespace {

constexpr int Rate = MusicRate;

enum class Lead { Square, Pluck, Bell, Wobble, None };
// The choice reaches beyond the drums: Echo also switches the bass to long sub notes and puts an
// echo on the whole mix.
enum class Drums { Pop, Bouncy, Shaker, Soft, Echo, Electro };

struct Style {
    double bpm;
    // Keep this a multiple of 8: Plan makes bars / 8 sections, while the loop length uses the full
    // count, so 50 bars would leave the last 2 without notes.
    int bars;
    int root;                          // midi note of the key's tonic
    std::array<int, 7> scale;          // semitones of the degrees
    // Degrees count from 0, so {0, 4, 5, 3} in C major is C, G, A minor, F. The four bars play
    // twice per section.
    std::vector<std::array<int, 4>> progressions;  // chord degree per bar, per section
    Lead lead;
    Lead counter;                      // second voice in B sections
    Drums drums;
    float pad;                         // pad level
    float echo;                        // lead echo send
    float reverb;
    double swing;                      // 0..0.2 of an eighth
    uint32_t seed;
    double bassOctave = -24;
};

constexpr std::array<int, 7> Major{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> Dorian{0, 2, 3, 5, 7, 9, 10};
constexpr std::array<int, 7> Mixolydian{0, 2, 4, 5, 7, 9, 10};
constexpr std::array<int, 7> HarmonicMinor{0, 2, 3, 5, 7, 8, 11};
constexpr std::array<int, 7> Minor{0, 2, 3, 5, 7, 8, 10};

// Turns a degree of either sign into a midi note. The double modulo keeps d in 0..6 and the rest
// becomes octaves: with root 60 in Major, degree 9 gives d = 2, o = 1, note 76, and degree -1
// gives d = 6, o = -1, note 59.
double Pitch(const Style& s, int degree, int octave = 0) {
    const int d = ((degree % 7) + 7) % 7;
    const int o = (degree - d) / 7 + octave;
    return s.root + s.scale[d] + 12 * o;
}

// ---- instruments: each renders one note into its own buffer ----

Buffer PluckNote(double f, double dur, float vel, double brightness, uint32_t seed) {
    Buffer b(Rate, dur + 0.8);
    // Karplus-Strong string: a delay line one pitch period long is filled with noise and smoothed
    // as it circulates, so the tone starts bright and dulls while fading. At 440 Hz, 22050 / 440
    // rounds to 50 samples.
    const int period = std::max(2, static_cast<int>(std::lround(Rate / f)));
    std::vector<float> line(period);
    Noise n(seed);
    Svf colour;
    colour.Set(1500 + 4000 * brightness, 0.7, Rate);
    for (auto& v : line) v = colour.Low(n.Next());
    size_t idx = 0;
    float prev = 0;
    const float decay = 0.996f;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const float cur = line[idx];
        // The two weights add up to decay, so the loop loses energy. At brightness 0.6 they are
        // 0.65 and 0.35 of it; more brightness smooths less and keeps the highs longer.
        const float avg = decay * (0.5f + 0.25f * static_cast<float>(brightness)) * cur + decay * (0.5f - 0.25f * static_cast<float>(brightness)) * prev;
        prev = cur;
        line[idx] = avg;
        idx = (idx + 1) % period;
        const float release = t < dur ? 1.f : static_cast<float>(std::exp(-(t - dur) / 0.08));
        b.s[i] = cur * vel * release;
    }
    Fades(b, 0.5, 20);
    return b;
}

// Frequency modulation: a sine at 3.5 times the pitch bends the carrier's phase. That ratio gives
// inharmonic overtones, and the depth decays faster than the level, so a bright strike settles
// towards a plain tone.
Buffer BellNote(double f, double dur, float vel) {
    Buffer b(Rate, dur + 1.5);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double env = Perc(t, 0.003, 0.9) * (t < dur + 0.5 ? 1.0 : std::exp(-(t - dur - 0.5) / 0.2));
        const double mod = 2.2 * std::exp(-t * 3.0) * std::sin(TwoPi * f * 3.5 * t);
        b.s[i] = static_cast<float>((0.8 * std::sin(TwoPi * f * t + mod) + 0.2 * std::sin(TwoPi * f * 2 * t) * std::exp(-t * 4)) * env * vel);
    }
    Fades(b, 0.5, 30);
    return b;
}

Buffer SquareNote(double f, double dur, float vel) {
    Buffer b(Rate, dur + 0.2);
    double phase = 0;
    Svf lp;
    lp.Set(std::min(6000.0, f * 6), 0.8, Rate);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        // Vibrato fades in over the first quarter second. The changing frequency is summed into
        // phase; computing the phase as ff * t would make the pitch swing wider as t grows.
        const double ff = f * (1 + 0.004 * std::sin(TwoPi * 5.5 * t) * std::min(1.0, t * 4));
        const double dt = ff / Rate;
        b.s[i] = lp.Low(Square(phase, dt, 0.4) * 0.5f) * Adsr(t, dur, 0.005, 0.08, 0.6, 0.12) * vel;
        phase = std::fmod(phase + dt, 1.0);
    }
    return b;
}

// A saw through a resonant low-pass whose cutoff wobbles at `wobbleHz`.
Buffer WobbleNote(double f, double dur, float vel, double wobbleHz, double startPhase) {
    Buffer b(Rate, dur + 0.15);
    double p1 = 0, p2 = 0.3;
    Svf lp;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        // startPhase is in turns of the wobble. RenderLead derives it from the note's time in the
        // song, so successive notes continue one common sweep instead of restarting it.
        const double lfo = 0.5 - 0.5 * std::cos(TwoPi * (wobbleHz * t + startPhase));
        lp.Set(250 + 2200 * lfo, 3.5, Rate);
        const float raw = 0.5f * (Saw(p1, f / Rate) + Saw(p2, f * 1.006 / Rate));
        b.s[i] = lp.Low(raw) * Adsr(t, dur, 0.01, 0.1, 0.8, 0.1) * vel * 0.8f;
        p1 = std::fmod(p1 + f / Rate, 1.0);
        p2 = std::fmod(p2 + f * 1.006 / Rate, 1.0);
    }
    return b;
}

Buffer BassNote(double f, double dur, float vel, bool sub) {
    Buffer b(Rate, dur + 0.1);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double env = sub ? Adsr(t, dur, 0.05, 0.2, 0.8, 0.1) : Adsr(t, dur, 0.005, 0.15, 0.55, 0.06);
        const double v = std::sin(TwoPi * f * t) + (sub ? 0.1 : 0.35) * Triangle(std::fmod(2 * f * t, 1.0));
        b.s[i] = static_cast<float>(v * env * vel);
    }
    return b;
}

// Plays two saws per pitch, 0.4% below and above it. freqs must not be empty, because the sum is
// divided by the oscillator count. The slow attack and the release past dur blend one bar's chord
// into the next.
Buffer PadChord(const std::vector<double>& freqs, double dur, float vel) {
    Buffer b(Rate, dur + 0.6);
    Svf lp;
    lp.Set(1100, 0.7, Rate);
    std::vector<double> ph(freqs.size() * 2, 0);
    for (size_t k = 0; k < ph.size(); ++k) ph[k] = 0.13 * k;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        float v = 0;
        for (size_t k = 0; k < freqs.size(); ++k)
            for (int d = 0; d < 2; ++d) {
                const double f = freqs[k] * (d ? 1.004 : 0.996);
                double& p = ph[2 * k + d];
                v += Saw(p, f / Rate);
                p = std::fmod(p + f / Rate, 1.0);
            }
        b.s[i] = lp.Low(v / static_cast<float>(ph.size())) * Adsr(t, dur, 0.35, 0.3, 0.8, 0.5) * vel;
    }
    return b;
}

Buffer Kick(float vel) {
    Buffer b(Rate, 0.35);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double f = 45 + 90 * std::exp(-t * 30);
        phase += f / Rate;
        b.s[i] = static_cast<float>(std::sin(TwoPi * phase) * std::exp(-t * 9) * vel);
    }
    Fades(b, 0.3, 10);
    return b;
}

// band picks the filter output: 0 low, 1 band, otherwise high. decay is a time constant in
// seconds, so dur should be several times longer, or the closing fade cuts an audible tail. A tone
// above 0 adds a short pitched body.
Buffer NoiseHit(double dur, double fc, double q, int band, double decay, float vel, uint32_t seed, double tone = 0) {
    Buffer b(Rate, dur);
    Noise n(seed);
    Svf f;
    f.Set(fc, q, Rate);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const float x = n.Next();
        float v = band == 0 ? f.Low(x) : band == 1 ? f.Band(x) : f.High(x);
        if (tone > 0) v += 0.5f * static_cast<float>(std::sin(TwoPi * tone * t) * std::exp(-t * 25));
        b.s[i] = v * static_cast<float>(std::exp(-t / decay)) * vel;
    }
    Fades(b, 0.2, 5);
    return b;
}

// ---- effects on whole stems ----

void Echo(Buffer& b, double delay, float feedback, float mix) {
    const size_t d = static_cast<size_t>(delay * Rate);
    std::vector<float> wet(b.size(), 0.f);
    // Feeding wet back gives repeats at falling levels: with feedback 0.45 they are 0.45, 0.2025
    // and so on, before mix. The buffer does not grow, so the caller must leave room for repeats
    // after the last note.
    for (size_t i = d; i < b.size(); ++i) wet[i] = (b.s[i - d] + wet[i - d]) * feedback;
    for (size_t i = 0; i < b.size(); ++i) b.s[i] += wet[i] * mix;
}

// Four damped comb filters side by side build the tail, then two all-pass filters in series blur
// its separate echoes. A mix of 0 skips the work.
void Reverb(Buffer& b, float mix) {
    if (mix <= 0) return;
    const std::array<int, 4> combs{1116, 1188, 1277, 1356};
    const std::array<int, 2> alls{556, 441};
    std::vector<float> wet(b.size(), 0.f);
    for (int c : combs) {
        // Delays are written as samples at 44100 Hz and scaled to the rate in use, with combs
        // stretched by 1.6: 1116 becomes 892.
        const size_t d = static_cast<size_t>(c * Rate / 44100.0 * 1.6);
        std::vector<float> line(d, 0.f);
        float lp = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            // The slot holds what was written d samples ago and is refilled below, making the line
            // a ring buffer. Feedback must stay below 1 for the tail to die away.
            const float out = line[i % d];
            lp = out * 0.6f + lp * 0.4f;
            line[i % d] = b.s[i] + lp * 0.8f;
            wet[i] += out * 0.25f;
        }
    }
    for (int a : alls) {
        const size_t d = static_cast<size_t>(a * Rate / 44100.0);
        std::vector<float> line(d, 0.f);
        for (size_t i = 0; i < wet.size(); ++i) {
            const float buf = line[i % d];
            const float out = -wet[i] + buf;
            line[i % d] = wet[i] + buf * 0.5f;
            wet[i] = out;
        }
    }
    for (size_t i = 0; i < b.size(); ++i) b.s[i] += wet[i] * mix;
}

// ---- arrangement ----

// Section plan per 8 bars: which parts play.
struct Section {
    int progression;
    bool lead, counter, drums, bass, fullDrums;
    uint32_t motif;
};

// Walks the cycle one entry per 8 bars: 48 bars stop after six entries, 64 use the whole cycle.
// Entries sharing a motif number share a tune; the sixth takes number 4, a new tune over the first
// progression.
std::vector<Section> Plan(const Style& s) {
    // intro, A, B, A, bridge, A', B, A: repeated to fill the bars.
    const std::vector<Section> cycle{{0, false, false, true, true, false, 1},  {0, true, false, true, true, true, 1},
                                     {1, true, true, true, true, true, 2},    {0, true, false, true, true, true, 1},
                                     {1, false, true, false, true, false, 3}, {0, true, false, true, true, true, 4},
                                     {1, true, true, true, true, true, 2},    {0, true, false, true, true, true, 1}};
    std::vector<Section> plan;
    for (int i = 0; i < s.bars / 8; ++i) plan.push_back(cycle[static_cast<size_t>(i) % cycle.size()]);
    return plan;
}

// A two-bar motif on an eighth-note grid: (step, degree offset from the chord root, length in steps).
struct Hit {
    int step, degree, length;
};

// A random walk over 16 eighth steps. The draws share one generator, so adding, removing or
// reordering one changes the tunes that existing seeds give.
std::vector<Hit> Motif(uint32_t seed, bool sparse) {
    Noise n(seed * 7919 + 13);
    std::vector<Hit> hits;
    int step = 0, degree = 2 * n.Below(3);
    while (step < 16) {
        const int len = sparse ? 2 + 2 * n.Below(2) : 1 + n.Below(3);
        // Otherwise the span is a rest, about 45% of the time when sparse and 20% when not. Length
        // is cut at the grid's end: 3 drawn at step 15 becomes 1.
        if (n.Uniform() > (sparse ? 0.45f : 0.2f)) hits.push_back({step, degree, std::min(len, 16 - step)});
        step += len;
        const int move = n.Below(5) - 2;  // mostly steps, a few leaps
        // A move of 0 becomes +2, so the walk stands still only where the clamp stops it.
        degree = std::clamp(degree + (move == 0 ? 2 : move), -2, 7);
    }
    // If the draws gave nothing but rests, back() below would have no element to change.
    if (hits.empty()) hits.push_back({0, 0, 4});
    hits.back().degree = 0;  // phrases come home to the chord
    return hits;
}

Buffer RenderLead(Lead lead, const Style& s, double f, double dur, float vel, uint32_t seed, double wobbleHz, double t0) {
    switch (lead) {
        case Lead::Square: return SquareNote(f, dur, vel * 0.6f);
        case Lead::Pluck: return PluckNote(f, dur, vel * 1.1f, 0.6, seed);
        case Lead::Bell: return BellNote(f, dur, vel * 0.7f);
        case Lead::Wobble: return WobbleNote(f, dur, vel, wobbleHz, std::fmod(t0 * wobbleHz, 1.0));
        case Lead::None: break;
    }
    (void)s;
    return Buffer(Rate, 0);
}

Buffer Song(const Style& s) {
    const double beat = 60.0 / s.bpm;
    const double bar = 4 * beat;
    const double eighth = beat / 2;
    // Loop length in samples: 48 bars at 120 BPM are 96 s, or 2116800. The stems get 2 s more so
    // that notes and effects can ring past the end until FoldTail wraps them.
    const size_t length = static_cast<size_t>(std::lround(s.bars * bar * Rate));
    Buffer lead(Rate, s.bars * bar + 2), other(Rate, s.bars * bar + 2), drums(Rate, s.bars * bar + 2);
    const auto plan = Plan(s);
    const double wobbleHz = s.bpm / 60.0 * 2;  // eighth-note wobble
    // Delays the off-beat eighths: swing 0.12 at 120 BPM is 0.12 * 0.25 = 0.03 s. Melody and drums
    // share it and so stay together.
    auto swingAt = [&](int step) { return step % 2 ? s.swing * eighth : 0.0; };

    for (size_t sec = 0; sec < plan.size(); ++sec) {
        const Section& part = plan[sec];
        const auto& prog = s.progressions[static_cast<size_t>(part.progression) % s.progressions.size()];
        // The seed leaves out the section's position, so a returning section repeats its tune. A
        // Bell lead gets the sparse form, with longer notes and more rests.
        const auto motifA = Motif(s.seed + part.motif, s.lead == Lead::Bell);
        const auto motifB = Motif(s.seed + part.motif + 100, true);
        for (int b = 0; b < 8; ++b) {
            const int barIndex = static_cast<int>(sec) * 8 + b;
            const double t0 = barIndex * bar;
            const int chord = prog[static_cast<size_t>(b % 4)];
            // Pad: the chord's triad.
            if (s.pad > 0)
                other.Mix(PadChord({MidiToHz(Pitch(s, chord, -1)), MidiToHz(Pitch(s, chord + 2, -1)), MidiToHz(Pitch(s, chord + 4, -1))}, bar, 0.5f),
                          t0, s.pad);
            // Bass: root on the beats, fifth on the off-beat of beat 3.
            if (part.bass) {
                const bool sub = s.drums == Drums::Echo;
                // Pairs of beat and degree above the chord root: {2, 4} is the fifth on the third
                // beat, {3.5, 2} the third on the last eighth. The sub pattern is two long roots.
                const std::vector<std::pair<double, int>> pattern =
                    sub ? std::vector<std::pair<double, int>>{{0, 0}, {2, 0}} : std::vector<std::pair<double, int>>{{0, 0}, {1.5, 0}, {2, 4}, {3, 0}, {3.5, 2}};
                for (auto [at, deg] : pattern)
                    other.Mix(BassNote(MidiToHz(Pitch(s, chord + deg) + s.bassOctave), sub ? beat * 1.9 : beat * 0.45, sub ? 0.8f : 0.9f, sub), t0 + at * beat, 0.9f);
            }
            // Lead motif over two bars, starting on even bars.
            if (part.lead && s.lead != Lead::None) {
                for (const Hit& h : motifA) {
                    // Even bars take steps 0 to 7, odd bars 8 to 15: step 10 sounds two eighths
                    // into the odd bar, over that bar's chord.
                    const int barOf = h.step / 8;
                    if (barOf != b % 2) continue;
                    const double at = t0 + (h.step % 8) * eighth + swingAt(h.step);
                    const double f = MidiToHz(Pitch(s, chord + h.degree, 1));
                    // Sounding for 0.9 of the length leaves a small gap before the next note. The
                    // seed varies by bar and step, so repeated plucks differ slightly.
                    lead.Mix(RenderLead(s.lead, s, f, h.length * eighth * 0.9, 0.7f, s.seed + barIndex * 31 + h.step, wobbleHz, at), at);
                }
            }
            if (part.counter && s.counter != Lead::None) {
                for (const Hit& h : motifB) {
                    if (h.step / 8 != b % 2) continue;
                    const double at = t0 + (h.step % 8) * eighth + swingAt(h.step);
                    const double f = MidiToHz(Pitch(s, chord + h.degree + 2, 0));
                    other.Mix(RenderLead(s.counter, s, f, h.length * eighth * 0.9, 0.45f, s.seed + barIndex * 17 + h.step, wobbleHz, at), at);
                }
            }
            // Drums.
            if (part.drums) {
                const bool full = part.fullDrums;
                for (int step = 0; step < 8; ++step) {
                    const double at = t0 + step * eighth + swingAt(step);
                    // Differs for each step of the song and starts at 1, as Noise would replace 0.
                    // The multiples below give hats other noise than the snare on the same step.
                    const uint32_t sd = static_cast<uint32_t>(barIndex * 8 + step + 1);
                    // Steps 0 and 4 are beats 1 and 3, steps 2 and 6 are beats 2 and 4. The full
                    // flag adds hits that the intro leaves out.
                    switch (s.drums) {
                        case Drums::Pop:
                        case Drums::Bouncy:
                            if (step % 4 == 0 || (s.drums == Drums::Bouncy && step == 7 && full)) drums.Mix(Kick(0.65f), at);
                            if (full && (step == 2 || step == 6)) drums.Mix(NoiseHit(0.18, 1800, 0.9, 1, 0.05, 0.7f, sd, 190), at);
                            drums.Mix(NoiseHit(0.05, 7000, 0.7, 2, 0.012, step % 2 ? 0.12f : 0.2f, sd * 3), at);
                            break;
                        case Drums::Shaker:
                            if (step == 0 || step == 3 || step == 6) drums.Mix(NoiseHit(0.2, 180, 1.5, 1, 0.06, 0.9f, sd, 110), at);  // frame drum
                            drums.Mix(NoiseHit(0.06, 5500, 1.2, 1, 0.02, step % 2 ? 0.3f : 0.45f, sd * 5), at);
                            if (full && step == 4) drums.Mix(NoiseHit(0.08, 2500, 4, 1, 0.015, 0.6f, sd * 7), at);  // rim
                            break;
                        case Drums::Soft:
                            if (step == 0) drums.Mix(Kick(0.6f), at);
                            if (full && step == 4) drums.Mix(NoiseHit(0.12, 3000, 0.8, 1, 0.04, 0.35f, sd), at);
                            drums.Mix(NoiseHit(0.04, 9000, 0.7, 2, 0.01, 0.18f, sd * 3), at);
                            break;
                        case Drums::Echo:
                            if (step == 0 || (full && step == 5)) drums.Mix(Kick(0.8f), at);
                            if (full && step == 4) drums.Mix(NoiseHit(0.25, 1200, 1, 1, 0.07, 0.5f, sd, 160), at);
                            if (step % 2 == 1) drums.Mix(NoiseHit(0.05, 4000, 3, 1, 0.015, 0.2f, sd * 3), at);  // drips
                            break;
                        case Drums::Electro:
                            if (step % 2 == 0) drums.Mix(Kick(step % 4 == 0 ? 0.95f : 0.5f), at);
                            if (full && (step == 2 || step == 6)) drums.Mix(NoiseHit(0.15, 2500, 1.2, 1, 0.04, 0.6f, sd), at);
                            drums.Mix(NoiseHit(0.04, 8000, 0.7, 2, 0.008, 0.3f, sd * 3), at);
                            break;
                    }
                }
            }
        }
    }
    // Runs before the stems are joined, so this echo leaves bass, pad and drums dry. At 120 BPM
    // the delay is 0.375 s.
    if (s.echo > 0) Echo(lead, beat * 0.75, 0.45f, s.echo);
    Buffer mix(Rate, 0);
    mix.Mix(lead, 0, 0.9f);
    mix.Mix(other, 0, 0.8f);
    mix.Mix(drums, 0, 0.8f);
    if (s.drums == Drums::Echo) Echo(mix, beat * 1.5, 0.35f, 0.35f);
    Reverb(mix, s.reverb);
    // Comes after the effects so that their tails wrap too, and before the loudness step because
    // the overlap changes the level at the start.
    FoldTail(mix, length);
    // The same loudness for every track, peaks kept below -1 dBFS.
    NormalizeRms(mix, -21.0, 0.89f);
    return mix;
}

}  // namespace

// Styles are filled in field order, so a new field belongs at the end with a default, as
// bassOctave has. The map keys become the file names in main.
std::map<std::string, Buffer> MakeMusic() {
    std::map<std::string, Buffer> m;
    // Menu and garage: one upbeat piece in C major at 120 BPM, 48 bars (96 s).
    Style menu{120, 48, 60, Major, {{0, 4, 5, 3}, {3, 4, 0, 4}}, Lead::Square, Lead::Bell, Drums::Pop, 0.25f, 0.2f, 0.12f, 0.0, 11};
    m["music_menu"] = Song(menu);
    // The copy keeps tempo, bars, chords and seed, so both versions share length and melody. This
    // needs both leads to be other than Bell, which would select sparse motifs.
    Style garage = menu;
    garage.lead = Lead::Pluck;
    garage.counter = Lead::Square;
    garage.drums = Drums::Soft;
    garage.pad = 0.35f;
    m["music_constructor"] = Song(garage);
    // Terra: acoustic and bouncy, plucked strings with a swing, G major, 120 BPM, 56 bars (112 s).
    m["music_race_terra"] = Song({120, 56, 55, Major, {{0, 3, 4, 0}, {5, 3, 0, 4}}, Lead::Pluck, Lead::Pluck, Drums::Bouncy, 0.1f, 0.1f, 0.08f, 0.12, 23});
    // Sand: plucked and dry, D harmonic minor over a frame drum, 100 BPM, 64 bars (153.6 s).
    m["music_race_desert"] = Song({100, 64, 62, HarmonicMinor, {{0, 0, 6, 0}, {3, 4, 0, 4}}, Lead::Pluck, Lead::Pluck, Drums::Shaker, 0.0f, 0.0f, 0.0f, 0.05, 37});
    // Ice: bells over a soft pad, A major, 100 BPM, 56 bars (134.4 s).
    m["music_race_ice"] = Song({100, 56, 69, Major, {{0, 5, 3, 4}, {3, 0, 4, 4}}, Lead::Bell, Lead::Bell, Drums::Soft, 0.4f, 0.25f, 0.35f, 0.0, 41});
    // Cave: low and echoing, E minor, 90 BPM, 48 bars (128 s).
    Style cave{90, 48, 52, Minor, {{0, 0, 5, 6}, {3, 3, 0, 6}}, Lead::Pluck, Lead::Bell, Drums::Echo, 0.3f, 0.6f, 0.4f, 0.0, 53};
    cave.bassOctave = -24;
    m["music_race_cave"] = Song(cave);
    // Acid: a wobbly synth in F dorian, 93.33 BPM, 48 bars (123.4 s).
    m["music_race_acid"] = Song({93.333, 48, 53, Dorian, {{0, 0, 3, 4}, {5, 3, 6, 4}}, Lead::Wobble, Lead::Square, Drums::Electro, 0.15f, 0.25f, 0.1f, 0.0, 67});
    (void)Mixolydian;
    return m;
}

}  // namespace soundgen
