/*
 * Computes noise by hashing the four lattice corners around a point into gradients and blending
 * their contributions. No state or table is kept, so the result depends on the coordinates alone.
 */
#pragma once
// Two-dimensional gradient (Perlin) noise in 0..1: smooth, the same for the same point, 0.5 on
// every whole-number lattice point.
#include <cmath>
#include <cstdint>

namespace engine {

namespace detail {
inline float NoiseGradient(int ix, int iy, float dx, float dy) {
    // The unsigned casts make negative coordinates wrap in a defined way.
    uint32_t h = uint32_t(ix) * 0x8da6b343u ^ uint32_t(iy) * 0xd8163841u;
    h ^= h >> 13;
    h *= 0x85ebca6bu;
    h ^= h >> 16;
    switch (h & 7u) {
        case 0: return dx + dy;
        case 1: return dx - dy;
        case 2: return -dx + dy;
        case 3: return -dx - dy;
        case 4: return dx;
        case 5: return -dx;
        case 6: return dy;
        default: return -dy;
    }
}
// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so neighbouring cells join
// without a crease.
inline float NoiseFade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
}  // namespace detail

inline float PerlinNoise(float x, float y) {
    // floor, not truncation, keeps dx and dy from going negative left of zero: -0.25 gives cell -1
    // and offset 0.75.
    const float fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const float dx = x - fx, dy = y - fy;
    const float u = detail::NoiseFade(dx), v = detail::NoiseFade(dy);
    const float a = detail::NoiseGradient(ix, iy, dx, dy), b = detail::NoiseGradient(ix + 1, iy, dx - 1, dy);
    const float c = detail::NoiseGradient(ix, iy + 1, dx, dy - 1), d = detail::NoiseGradient(ix + 1, iy + 1, dx - 1, dy - 1);
    const float ab = a + (b - a) * u, cd = c + (d - c) * u;
    const float n = ab + (cd - ab) * v;  // within about -1..1
    const float r = 0.5f + 0.5f * n;
    return r < 0 ? 0 : (r > 1 ? 1 : r);
}

}  // namespace engine
