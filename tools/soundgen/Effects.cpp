#include "Effects.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace soundgen {

namespace {

constexpr int Rate = 44100;
enum class Wave { Sine, Square, Saw, Triangle };

float Osc(Wave w, double phase, double dt) {
    switch (w) {
        case Wave::Sine: return static_cast<float>(std::sin(TwoPi * phase));
        case Wave::Square: return Square(phase, dt) * 0.6f;
        case Wave::Saw: return Saw(phase, dt) * 0.6f;
        case Wave::Triangle: return Triangle(phase);
    }
    return 0;
}

// A tone gliding exponentially from f0 to f1, with a percussive envelope.
Buffer Tone(double dur, double f0, double f1, Wave w, double attack, double decay, double vibrato = 0, double vibRate = 6) {
    Buffer b(Rate, dur);
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        double f = f0 * std::pow(f1 / f0, std::min(1.0, t / dur));
        f *= 1 + vibrato * std::sin(TwoPi * vibRate * t);
        const double dt = f / Rate;
        b.s[i] = Osc(w, phase, dt) * Perc(t, attack, decay);
        phase = std::fmod(phase + dt, 1.0);
    }
    Fades(b, 1, 4);
    return b;
}

struct Note {
    double midi, start, dur;
    float vel = 1;
};

// A line of notes on one instrument; bell adds inharmonic partials.
Buffer Notes(const std::vector<Note>& notes, Wave w, double decay, bool bell = false) {
    double end = 0;
    for (const auto& n : notes) end = std::max(end, n.start + n.dur + decay * 4);
    Buffer out(Rate, end);
    for (const auto& n : notes) {
        const double f = MidiToHz(n.midi);
        Buffer b(Rate, n.dur + decay * 4);
        double p1 = 0, p2 = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            const double t = static_cast<double>(i) / Rate;
            float env = Perc(t, 0.004, decay) * (t < n.dur ? 1.f : static_cast<float>(std::exp(-(t - n.dur) / (decay * 0.5))));
            float v = Osc(w, p1, f / Rate);
            if (bell) v = 0.7f * static_cast<float>(std::sin(TwoPi * p1 + 1.8 * std::exp(-t * 6) * std::sin(TwoPi * p2))) + 0.3f * v;
            b.s[i] = v * env * n.vel;
            p1 = std::fmod(p1 + f / Rate, 1.0);
            p2 = std::fmod(p2 + 3.5 * f / Rate, 1.0);
        }
        out.Mix(b, n.start);
    }
    Fades(out, 1, 10);
    return out;
}

enum class Band { Low, Band, High };

// Filtered noise, its cutoff moving from fc0 to fc1, with an attack-decay envelope (hold: level 1).
Buffer NoiseSweep(double dur, double fc0, double fc1, double q, Band band, double attack, double release, uint32_t seed = 7) {
    Buffer b(Rate, dur);
    Noise n(seed);
    Svf f;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        f.Set(fc0 * std::pow(fc1 / fc0, t / dur), q, Rate);
        const float x = n.Next();
        float v = band == Band::Low ? f.Low(x) : band == Band::Band ? f.Band(x) : f.High(x);
        float env = static_cast<float>(t < attack ? t / attack : std::max(0.0, 1 - (t - attack) / std::max(1e-4, dur - attack)));
        env = std::pow(env, release);
        b.s[i] = v * env;
    }
    Fades(b, 1, 5);
    return b;
}

Buffer Sum(std::initializer_list<std::pair<Buffer, float>> parts) {
    Buffer out(Rate, 0);
    for (const auto& [b, g] : parts) out.Mix(b, 0, g);
    return out;
}

Buffer At(Buffer b, double offset) {
    Buffer out(Rate, 0);
    out.Mix(b, offset);
    return out;
}

Buffer Thud(double f0, double f1, double dur, float noise = 0.3f, uint32_t seed = 3) {
    return Sum({{Tone(dur, f0, f1, Wave::Sine, 0.002, dur / 4), 1.f},
                {NoiseSweep(std::min(dur, 0.08), 3000, 400, 0.8, Band::Low, 0.001, 2, seed), noise}});
}

// A seamless loop of `seconds` of filtered noise with a slow wobble of the cutoff.
Buffer NoiseLoop(double seconds, double fc, double q, Band band, double wobble, uint32_t seed) {
    Buffer b(Rate, seconds + 0.1);
    Noise n(seed);
    Svf f;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        f.Set(fc * (1 + wobble * std::sin(TwoPi * t / seconds * 3)), q, Rate);
        const float x = n.Next();
        b.s[i] = band == Band::Low ? f.Low(x) : band == Band::Band ? f.Band(x) : f.High(x);
    }
    CrossfadeLoop(b, 100);
    return b;
}

// An alarm pattern over one bar of `bar` seconds: two beeps per half bar.
Buffer Alarm(double bar, double noteA, double noteB, Wave w) {
    Buffer b(Rate, bar);
    const double beat = bar / 4;
    for (int i = 0; i < 4; ++i) {
        const double f = MidiToHz(i % 2 ? noteB : noteA);
        b.Mix(Tone(std::min(0.16, beat * 0.5), f, f, w, 0.004, 0.06), i * beat);
    }
    b.s.resize(static_cast<size_t>(std::lround(bar * Rate)));
    Fades(b, 0, 2);
    return b;
}

// Engine hum: two harmonics with whole-cycle frequencies, so a one-second loop meets itself.
Buffer EngineLoop(int f0, int f1, float rough, uint32_t seed) {
    Buffer b(Rate, 1.05);
    Noise n(seed);
    Svf f;
    f.Set(f0 * 4.0, 1.0, Rate);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double pulse = 0.5 + 0.5 * std::sin(TwoPi * 5 * t);
        float v = static_cast<float>(0.6 * std::sin(TwoPi * f0 * t) + 0.3 * Saw(std::fmod(f1 * t, 1.0), f1 / double(Rate)));
        v = v * static_cast<float>(0.8 + 0.2 * pulse) + rough * f.Low(n.Next());
        b.s[i] = v;
    }
    CrossfadeLoop(b, 50, true);
    return b;
}

}  // namespace

std::map<std::string, Buffer> MakeEffects() {
    std::map<std::string, Buffer> e;
    // Interface: short sine and square blips.
    e["ui_click"] = Sum({{Tone(0.05, 1250, 950, Wave::Sine, 0.001, 0.018), 1.f}, {Tone(0.03, 2500, 1900, Wave::Square, 0.001, 0.008), 0.25f}});
    e["ui_back"] = Sum({{Tone(0.05, 900, 900, Wave::Sine, 0.001, 0.02), 1.f}, {At(Tone(0.06, 640, 600, Wave::Sine, 0.001, 0.025), 0.045), 0.9f}});
    e["ui_incorrect"] = Sum({{Tone(0.09, 233, 220, Wave::Square, 0.003, 0.05), 1.f}, {At(Tone(0.12, 220, 208, Wave::Square, 0.003, 0.07), 0.1), 1.f}});
    e["ui_switch"] = Sum({{Tone(0.03, 1600, 1500, Wave::Sine, 0.001, 0.01), 1.f}, {At(Tone(0.03, 2400, 2300, Wave::Sine, 0.001, 0.01), 0.025), 0.7f}});
    e["pause_on"] = Notes({{81, 0, 0.07}, {76, 0.08, 0.12}}, Wave::Triangle, 0.06);
    e["pause_off"] = Notes({{76, 0, 0.07}, {81, 0.08, 0.12}}, Wave::Triangle, 0.06);
    e["show_field"] = Tone(0.12, 330, 660, Wave::Triangle, 0.005, 0.05);
    e["score_tick_a"] = Tone(0.03, 2093, 2093, Wave::Sine, 0.001, 0.008);
    e["score_tick_b"] = Tone(0.03, 2349, 2349, Wave::Sine, 0.001, 0.008);
    e["double_coins"] = Notes({{83, 0, 0.08}, {88, 0.08, 0.3}}, Wave::Square, 0.12);
    // Garage.
    e["garage_clean"] = Sum({{NoiseSweep(0.45, 5000, 400, 1.5, Band::Band, 0.02, 1.5, 11), 1.f}, {Tone(0.4, 600, 150, Wave::Triangle, 0.01, 0.15), 0.4f}});
    e["part_put"] = Sum({{Thud(190, 95, 0.14, 0.4f, 5), 1.f}, {Tone(0.02, 3000, 2500, Wave::Square, 0.0005, 0.004), 0.2f}});
    e["part_get"] = Tone(0.09, 500, 950, Wave::Triangle, 0.003, 0.04);
    e["part_rotate"] = Sum({{Tone(0.03, 1050, 1000, Wave::Square, 0.001, 0.008), 0.6f}, {At(Tone(0.03, 1350, 1300, Wave::Square, 0.001, 0.008), 0.05), 0.6f}});
    e["part_out"] = Tone(0.22, 720, 280, Wave::Triangle, 0.004, 0.09);
    e["part_home"] = Tone(0.07, 620, 560, Wave::Sine, 0.002, 0.025);
    e["garage_change"] = Notes({{72, 0, 0.06}, {76, 0.06, 0.06}, {79, 0.12, 0.12}}, Wave::Square, 0.05);
    e["part_upgrade"] = Notes({{72, 0, 0.07}, {76, 0.07, 0.07}, {79, 0.14, 0.07}, {84, 0.21, 0.07}, {88, 0.28, 0.25}}, Wave::Square, 0.08);
    e["part_upgrade_flash"] = Sum({{Notes({{96, 0, 0.5, 0.6f}, {100, 0.03, 0.5, 0.5f}, {103, 0.06, 0.5, 0.5f}}, Wave::Sine, 0.2, true), 1.f},
                                   {NoiseSweep(0.5, 6000, 12000, 1, Band::High, 0.01, 2, 13), 0.25f}});
    e["level_up"] = Notes({{72, 0, 0.1}, {76, 0.1, 0.1}, {79, 0.2, 0.1}, {84, 0.3, 0.5}, {76, 0.3, 0.5, 0.5f}, {79, 0.3, 0.5, 0.5f}}, Wave::Square, 0.15);
    e["clothes_apply"] = Sum({{NoiseSweep(0.25, 800, 5000, 2, Band::Band, 0.08, 1.5, 17), 0.8f},
                              {At(Notes({{84, 0, 0.2}, {91, 0.06, 0.3}}, Wave::Sine, 0.12, true), 0.15), 0.8f}});
    // Windows and scene changes.
    e["race_end_window"] = Sum({{NoiseSweep(0.35, 500, 4000, 1.2, Band::Band, 0.25, 1, 19), 0.7f},
                                {At(Notes({{67, 0, 0.3}, {72, 0, 0.3}, {76, 0, 0.3}}, Wave::Saw, 0.12), 0.3), 0.6f}});
    e["clouds_fly"] = NoiseSweep(1.3, 300, 2500, 0.8, Band::Low, 0.55, 1.2, 23);
    // Rewards and chests.
    e["reward_card_a"] = Sum({{NoiseSweep(0.12, 2000, 6000, 1, Band::Band, 0.01, 1.5, 29), 0.6f}, {Notes({{79, 0.03, 0.12}}, Wave::Sine, 0.08, true), 1.f}});
    e["reward_card_b"] = Sum({{NoiseSweep(0.12, 2000, 6000, 1, Band::Band, 0.01, 1.5, 31), 0.6f}, {Notes({{83, 0.03, 0.12}}, Wave::Sine, 0.08, true), 1.f}});
    e["reward_card_c"] = Sum({{NoiseSweep(0.12, 2000, 6000, 1, Band::Band, 0.01, 1.5, 37), 0.6f}, {Notes({{86, 0.03, 0.12}}, Wave::Sine, 0.08, true), 1.f}});
    e["chest_drop"] = Sum({{Thud(110, 55, 0.35, 0.5f, 41), 1.f}, {At(Thud(160, 90, 0.12, 0.4f, 43), 0.16), 0.4f}});
    e["chest_open"] = Sum({{Tone(0.3, 180, 260, Wave::Saw, 0.05, 0.12, 0.04, 14), 0.3f},
                           {At(Notes({{84, 0, 0.4, 0.6f}, {88, 0.05, 0.4, 0.5f}, {91, 0.1, 0.5, 0.5f}}, Wave::Sine, 0.25, true), 0.25), 1.f}});
    e["chest_swing"] = NoiseSweep(0.3, 600, 2200, 2, Band::Band, 0.15, 1, 47);
    e["chest_card_fly"] = NoiseSweep(0.2, 1500, 7000, 1.5, Band::Band, 0.05, 1.5, 53);
    e["chest_award"] = Notes({{79, 0, 0.6, 0.6f}, {83, 0, 0.6, 0.5f}, {86, 0, 0.6, 0.5f}, {91, 0.08, 0.6, 0.4f}}, Wave::Sine, 0.3, true);
    e["chest_new_part"] = Notes({{72, 0, 0.09}, {79, 0.09, 0.09}, {84, 0.18, 0.4}, {88, 0.18, 0.4, 0.6f}}, Wave::Square, 0.14);
    // Race events.
    e["level_start"] = Notes({{67, 0, 0.1}, {72, 0.12, 0.1}, {76, 0.24, 0.3}}, Wave::Square, 0.1);
    e["level_finish"] = Notes({{72, 0, 0.12}, {76, 0.12, 0.12}, {79, 0.24, 0.12}, {84, 0.36, 0.7}, {79, 0.36, 0.7, 0.5f}, {76, 0.36, 0.7, 0.5f}, {88, 0.6, 0.6, 0.4f}},
                              Wave::Square, 0.2);
    e["level_fail"] = Sum({{Tone(0.35, 392, 370, Wave::Saw, 0.01, 0.2, 0.01), 0.8f}, {At(Tone(0.35, 349, 330, Wave::Saw, 0.01, 0.2, 0.01), 0.35), 0.8f},
                           {At(Tone(0.8, 311, 262, Wave::Saw, 0.01, 0.4, 0.02, 5), 0.7), 0.8f}});
    e["item_collect"] = Tone(0.1, 700, 1400, Wave::Triangle, 0.002, 0.04);
    e["energy_collect"] = Sum({{Tone(0.3, 300, 1300, Wave::Saw, 0.005, 0.12), 0.7f}, {Tone(0.3, 600, 2600, Wave::Sine, 0.005, 0.1), 0.4f}});
    e["coin_collect"] = Notes({{83, 0, 0.06}, {88, 0.06, 0.22}}, Wave::Square, 0.09);
    e["bell_collect"] = Notes({{88, 0, 0.6}, {95, 0.0, 0.6, 0.4f}}, Wave::Sine, 0.35, true);
    e["checkpoint"] = Notes({{79, 0, 0.1}, {84, 0.1, 0.35}, {91, 0.1, 0.35, 0.4f}}, Wave::Sine, 0.18, true);
    e["new_record"] = Notes({{84, 0, 0.07}, {88, 0.07, 0.07}, {91, 0.14, 0.07}, {96, 0.21, 0.3}}, Wave::Sine, 0.12, true);
    e["farming_record"] = Notes({{79, 0, 0.07}, {83, 0.07, 0.07}, {86, 0.14, 0.07}, {91, 0.21, 0.3}}, Wave::Sine, 0.12, true);
    e["pilot_hit"] = Sum({{Thud(150, 70, 0.25, 0.6f, 59), 1.f}, {Tone(0.2, 300, 180, Wave::Square, 0.005, 0.07), 0.3f}});
    // Hazards: filtered noise.
    e["ice_hit"] = Sum({{NoiseSweep(0.15, 4000, 2500, 4, Band::Band, 0.001, 3, 61), 0.8f}, {Notes({{98, 0, 0.05}, {103, 0, 0.05, 0.6f}}, Wave::Sine, 0.05, true), 0.6f}});
    {
        Buffer shatter = NoiseSweep(0.9, 7000, 2500, 1.2, Band::High, 0.002, 2.5, 67);
        Noise pick(71);
        for (int i = 0; i < 9; ++i)
            shatter.Mix(Notes({{94.0 + pick.Below(12), 0, 0.05, 0.5f}}, Wave::Sine, 0.06, true), 0.02 + 0.06 * i + 0.02 * pick.Uniform());
        e["ice_destroy"] = shatter;
    }
    e["rock_whoosh"] = NoiseSweep(0.45, 400, 1800, 2.5, Band::Band, 0.3, 1, 73);
    e["rock_damage"] = Sum({{NoiseSweep(0.3, 1800, 300, 1, Band::Low, 0.003, 2, 79), 1.f}, {Thud(120, 60, 0.2, 0.3f, 83), 0.8f}});
    e["rock_fall"] = Sum({{NoiseSweep(1.1, 500, 120, 1, Band::Low, 0.1, 1.2, 89), 1.f}, {Thud(80, 40, 0.5, 0.2f, 97), 0.6f}});
    {
        Buffer crumble = NoiseSweep(1.5, 900, 150, 1, Band::Low, 0.01, 1.5, 101);
        Noise pick(103);
        for (int i = 0; i < 8; ++i) crumble.Mix(Thud(90 + 40 * pick.Uniform(), 45, 0.2, 0.5f, 107 + i), 0.12 * i + 0.05 * pick.Uniform(), 0.5f);
        e["rock_demolition"] = crumble;
    }
    e["pumpkin_smash"] = Sum({{NoiseSweep(0.35, 1500, 250, 3, Band::Low, 0.003, 1.5, 109), 1.f}, {Tone(0.25, 220, 70, Wave::Sine, 0.003, 0.08), 0.7f}});
    {
        Buffer bubbles = NoiseSweep(1.2, 2000, 3000, 0.7, Band::High, 0.2, 1, 113);
        Noise pick(127);
        for (int i = 0; i < 14; ++i) {
            const double f = 300 + 500 * pick.Uniform();
            bubbles.Mix(Tone(0.06, f, f * 1.8, Wave::Sine, 0.002, 0.02), 0.05 + 0.075 * i, 0.8f);
        }
        e["acid_geyser"] = bubbles;
    }
    // Wheel skids: seamless one-second loops of noise in each surface's band.
    e["skid_ground"] = NoiseLoop(1.0, 1600, 1.4, Band::Band, 0.2, 131);
    e["skid_liquid"] = NoiseLoop(1.0, 700, 0.9, Band::Low, 0.4, 137);
    e["skid_sand"] = NoiseLoop(1.0, 3500, 0.8, Band::High, 0.15, 139);
    e["skid_snow"] = NoiseLoop(1.0, 2600, 1.2, Band::Band, 0.3, 149);
    e["skid_acid"] = NoiseLoop(1.0, 1100, 3.0, Band::Band, 0.5, 151);
    // Ground hits.
    e["hit_ground_a"] = Thud(130, 60, 0.18, 0.5f, 157);
    e["hit_ground_b"] = Thud(115, 55, 0.2, 0.5f, 163);
    e["hit_ground_c"] = Thud(145, 65, 0.16, 0.5f, 167);
    e["hit_liquid"] = Sum({{NoiseSweep(0.4, 2500, 400, 1, Band::Low, 0.005, 1.5, 173), 1.f}, {Tone(0.15, 400, 900, Wave::Sine, 0.003, 0.05), 0.3f}});
    e["hit_sand"] = Sum({{NoiseSweep(0.25, 5000, 1500, 0.8, Band::High, 0.003, 2, 179), 0.8f}, {Thud(100, 60, 0.12, 0.3f, 181), 0.6f}});
    e["hit_snow"] = Sum({{NoiseSweep(0.25, 3000, 1200, 1, Band::Band, 0.004, 2, 191), 0.9f}, {Thud(110, 70, 0.1, 0.2f, 193), 0.5f}});
    // Low-fuel alarms: one bar of each biome's race music, so they land on the beat.
    e["fuel_low_default"] = Alarm(2.4, 81, 76, Wave::Square);
    e["fuel_low_terra"] = Alarm(2.0, 84, 79, Wave::Triangle);
    e["fuel_low_cave"] = Alarm(2.0 * 4 / 3.0, 76, 71, Wave::Triangle);
    e["fuel_low_acid"] = Alarm(8 * 60 / 93.333 / 2 * 1, 79, 74, Wave::Square);
    e["out_of_fuel"] = Sum({{Tone(1.0, 420, 55, Wave::Saw, 0.01, 0.5), 0.8f}, {Tone(1.0, 840, 110, Wave::Sine, 0.01, 0.4), 0.3f}});
    {
        Buffer boost = NoiseLoop(1.0, 900, 1.0, Band::Low, 0.1, 197);
        Buffer hum = EngineLoop(180, 360, 0.f, 199);
        boost.Mix(hum, 0, 0.25f);
        e["boost_loop"] = boost;
    }
    e["part_explosion"] = Sum({{NoiseSweep(1.0, 3000, 100, 0.8, Band::Low, 0.003, 2, 211), 1.f}, {Tone(0.6, 90, 35, Wave::Sine, 0.003, 0.2), 0.9f}});
    e["part_disconnect"] = Sum({{Notes({{76, 0, 0.04, 0.8f}, {83, 0, 0.04, 0.5f}, {90, 0, 0.04, 0.3f}}, Wave::Sine, 0.08, true), 1.f},
                                {NoiseSweep(0.08, 6000, 3000, 3, Band::Band, 0.001, 2, 223), 0.4f}});
    // Engine loops: low and high, accelerating (brighter) and decelerating (softer).
    e["engine_low_accel"] = EngineLoop(55, 110, 0.15f, 227);
    e["engine_low_decel"] = EngineLoop(50, 100, 0.08f, 229);
    e["engine_high_accel"] = EngineLoop(110, 220, 0.15f, 233);
    e["engine_high_decel"] = EngineLoop(100, 200, 0.08f, 239);

    // One level for every effect: peaks at -3 dBFS (loops a little lower, they sit under the rest).
    for (auto& [name, b] : e) {
        const bool loop = name.rfind("skid_", 0) == 0 || name.rfind("engine_", 0) == 0 || name == "boost_loop";
        NormalizePeak(b, loop ? 0.5f : 0.7f);
    }
    return e;
}

}  // namespace soundgen
