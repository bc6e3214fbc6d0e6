// Offset paths of shakes and punches.
#include "engine/tween/TweenCore.h"

#include <algorithm>
#include <cmath>

namespace engine::tween::detail {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator (xorshift32 seeded through a mix), the same on every platform.
class Random {
public:
    explicit Random(uint32_t seed) {
        uint32_t z = seed + 0x9E3779B9u;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        z ^= z >> 16;
        // Xorshift maps zero to zero, so a zero state would make every later draw the same; the
        // seed mix must end nonzero.
        _s = z ? z : 0x6D2B79F5u;
    }
    // Uniform in [0, 1).
    double Next() {
        _s ^= _s << 13;
        _s ^= _s >> 17;
        _s ^= _s << 5;
        return double(_s >> 8) / double(1u << 24);
    }
    double Range(double lo, double hi) { return lo + (hi - lo) * Next(); }

private:
    uint32_t _s;
};

// Vibrato counts moves per second: 10 over 0.5 s gives 5. Negative inputs count as 0, and the
// result is at least 1.
int Moves(double duration, int vibrato) {
    return std::max(1, static_cast<int>(std::lround(std::max(0, vibrato) * std::max(0.0, duration))));
}

}  // namespace

Vec3 OffsetPath::At(double t) const {
    t = std::clamp(t, 0.0, 1.0);
    if (kind == Kind::Punch) {
        if (t >= 1) return {};
        const double x = t * halfCycles;
        double s = std::sin(kPi * x);
        // Odd half cycles are where the sine is negative: at x = 1.5 it is -1, so elasticity 0.5
        // makes that swing half size before the fade, and 0 removes it.
        if (static_cast<int64_t>(std::floor(x)) % 2 == 1) s *= elasticity;  // the swings back
        return punch * static_cast<float>(s * (1 - t));
    }
    if (points.size() < 2) return {};
    const double x = t * double(points.size() - 1);
    // At t = 1, x equals the last index; the cap keeps i + 1 in range and w becomes 1, which
    // yields the last point.
    const size_t i = std::min(points.size() - 2, static_cast<size_t>(x));
    const float w = static_cast<float>(x - double(i));
    return points[i] + (points[i + 1] - points[i]) * w;
}

OffsetPath OffsetPath::Shake(double duration, Vec3 strength, int dims, int vibrato, float randomness, bool fadeOut,
                             uint32_t seed) {
    OffsetPath p;
    p.kind = Kind::Waypoints;
    const int moves = Moves(duration, vibrato) + 1;  // the last move returns to the start
    Random rng(seed);
    randomness = std::clamp(randomness, 0.f, 180.f);
    double angle = rng.Range(0, 360);
    p.points.reserve(size_t(moves) + 1);
    p.points.push_back({});
    for (int i = 0; i < moves - 1; ++i) {
        // Each move heads roughly opposite to the previous one; with randomness 0 the x/y offsets
        // stay on one line through the start.
        if (i > 0) angle += 180 + rng.Range(-randomness, randomness);
        // With 5 offsets (moves = 6) the factors are 1, 0.8, 0.6, 0.4, 0.2. The loop body runs
        // only when moves - 1 is at least 1, so the division is defined.
        const double fade = fadeOut ? 1.0 - double(i) / double(moves - 1) : 1.0;
        const double rad = angle * kPi / 180;
        Vec3 o;
        o.x = static_cast<float>(std::cos(rad) * strength.x * fade);
        if (dims >= 2) o.y = static_cast<float>(std::sin(rad) * strength.y * fade);
        if (dims >= 3) o.z = static_cast<float>(rng.Range(-1, 1) * strength.z * fade);
        p.points.push_back(o);
    }
    p.points.push_back({});
    return p;
}

OffsetPath OffsetPath::Punch(double duration, Vec3 punch, int vibrato, float elasticity) {
    OffsetPath p;
    p.kind = Kind::Punch;
    p.punch = punch;
    p.halfCycles = Moves(duration, vibrato);
    p.elasticity = std::clamp(elasticity, 0.f, 1.f);
    return p;
}

}  // namespace engine::tween::detail
