/*
 * Builds a height map by summing several layers of 2D gradient noise and stretching the sums to
 * 0..1. GenerateNoiseMap samples PerlinNoise once per cell and octave, then makes a second pass,
 * since the extremes are known only when all cells are done. The permutation table is fixed, so a
 * seed acts only through the octave offsets: it moves the sampled area and leaves the noise itself
 * unchanged.
 */
#include "core/toolkit/PerlinNoiseGenerator.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <random>

namespace Zelv::Utils {

namespace {

// The reference permutation of improved noise, repeated once so that indices need no wrapping.
const int* Permutation() {
    static const int base[256] = {
        151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
        8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
        117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
        71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
        55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
        18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
        124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
        28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
        129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
        242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
        181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
        67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
    // Filled once, on the first call. 512 entries suffice because the largest index PerlinNoise
    // forms is 255 + 255 + 1 = 511.
    static const auto table = [] {
        static int p[512];
        for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
        return p;
    }();
    return table;
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with first and second derivatives of zero at both ends, so
// neighbouring cells join without visible creases.
float Fade(float t) { return t * t * t * (t * (t * 6.f - 15.f) + 10.f); }
float Lerp(float a, float b, float t) { return a + t * (b - a); }
// The low three bits of the hash choose one of eight directions, and the result is the dot product
// of that direction with (x, y). A hash of 10 has low bits 2 and gives x - y.
float Grad(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

}  // namespace

float PerlinNoiseGenerator::PerlinNoise(float x, float y) {
    const int* p = Permutation();
    const float fx = std::floor(x), fy = std::floor(y);
    // Flooring before the mask keeps negative coordinates continuous: -0.25 floors to -1, which
    // masks to cell 255, with a fraction of 0.75. The pattern repeats every 256 units on both
    // axes.
    const int xi = static_cast<int>(static_cast<long long>(fx) & 255);
    const int yi = static_cast<int>(static_cast<long long>(fy) & 255);
    const float xf = x - fx, yf = y - fy;
    const float u = Fade(xf), v = Fade(yf);
    // Hashes of the cell's four corners; the first letter stands for the x side and the second for
    // the y side, with b one step further.
    const int aa = p[p[xi] + yi], ab = p[p[xi] + yi + 1];
    const int ba = p[p[xi + 1] + yi], bb = p[p[xi + 1] + yi + 1];
    // Each corner's gradient is taken with the offset from that corner, then blended along x here
    // and along y in the return. At a lattice point the offset and both weights are 0, so the sum
    // is 0 and the result 0.5.
    const float x1 = Lerp(Grad(aa, xf, yf), Grad(ba, xf - 1.f, yf), u);
    const float x2 = Lerp(Grad(ab, xf, yf - 1.f), Grad(bb, xf - 1.f, yf - 1.f), u);
    // The 2D gradient sum lies in [-1, 1]; moved to [0, 1].
    return std::clamp((Lerp(x1, x2, v) + 1.f) * 0.5f, 0.f, 1.f);
}

std::vector<std::vector<float>> PerlinNoiseGenerator::GenerateNoiseMap(int mapWidth, int mapHeight, float scale,
                                                                        int octaves, float persistance,
                                                                        float lacunarity, engine::Vector2 offset,
                                                                        int seed) {
    // A negative size would turn into a huge one when cast to size_t; as 0 it gives an empty map
    // or empty columns.
    mapWidth = std::max(mapWidth, 0);
    mapHeight = std::max(mapHeight, 0);
    octaves = std::max(octaves, 0);
    std::vector<std::vector<float>> map(static_cast<size_t>(mapWidth), std::vector<float>(static_cast<size_t>(mapHeight), 0.f));

    // A non-zero seed makes the map repeatable; negative seeds wrap to a valid unsigned value.
    const auto seedValue = seed != 0 ? static_cast<std::uint32_t>(seed)
                                     : static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 prng(seedValue);
    std::uniform_int_distribution<int> draw(-100000, 99999);
    std::vector<engine::Vector2> octaveOffsets(static_cast<size_t>(octaves));
    for (auto& o : octaveOffsets) {
        // Two separate statements fix the order of the draws, x before y. Adding octaves therefore
        // leaves the offsets of the earlier ones unchanged for the same seed.
        const float ox = static_cast<float>(draw(prng)) + offset.x;
        const float oy = static_cast<float>(draw(prng)) + offset.y;
        o = {ox, oy};
    }
    // Sample coordinates are divided by the scale, so it must not be 0.
    if (scale <= 0) scale = 0.001f;

    float maxNoiseHeight = -FLT_MAX;
    float minNoiseHeight = FLT_MAX;
    // Coordinates are measured from the middle, so changing the scale zooms around the centre. A
    // width of 4 samples from -2 to 1.
    const float halfWidth = static_cast<float>(mapWidth) / 2.f;
    const float halfHeight = static_cast<float>(mapHeight) / 2.f;

    for (int y = 0; y < mapHeight; ++y) {
        for (int x = 0; x < mapWidth; ++x) {
            float amplitude = 1, frequency = 1, noiseHeight = 0;
            for (const auto& o : octaveOffsets) {
                // The offset is added after the frequency is applied, so it shifts each octave by
                // the same distance in noise space.
                const float sampleX = (static_cast<float>(x) - halfWidth) / scale * frequency + o.x;
                const float sampleY = (static_cast<float>(y) - halfHeight) / scale * frequency + o.y;
                // Noise is moved from 0..1 to -1..1 so that an octave can lower the height as well
                // as raise it: 0.75 adds half the amplitude. With persistance 0.5 and lacunarity
                // 2, the amplitudes run 1, 0.5, 0.25 and the frequencies 1, 2, 4.
                noiseHeight += (2.f * PerlinNoise(sampleX, sampleY) - 1.f) * amplitude;
                amplitude *= persistance;
                frequency *= lacunarity;
            }
            // A new largest height is not tested against the smallest (kept as the game has it).
            if (noiseHeight > maxNoiseHeight) maxNoiseHeight = noiseHeight;
            else if (noiseHeight < minNoiseHeight) minNoiseHeight = noiseHeight;
            map[static_cast<size_t>(x)][static_cast<size_t>(y)] = noiseHeight;
        }
    }

    for (auto& column : map) {
        for (float& h : column) {
            // A flat map of two or more cells, such as one with no octaves, has equal extremes; it
            // becomes 0 and avoids dividing by zero.
            if (maxNoiseHeight == minNoiseHeight) h = 0;
            else h = std::clamp((h - minNoiseHeight) / (maxNoiseHeight - minNoiseHeight), 0.f, 1.f);
        }
    }
    return map;
}

}  // namespace Zelv::Utils
