#pragma once
// A normalised octave noise map over 2D Perlin noise.
#include "engine/kernel/Math.h"

#include <vector>

namespace Zelv::Utils {

class PerlinNoiseGenerator {
public:
    // map[x][y], values from 0 to 1. A seed of 0 draws fresh octave offsets from the clock; a
    // scale of 0 or less counts as 0.001.
    static std::vector<std::vector<float>> GenerateNoiseMap(int mapWidth, int mapHeight, float scale, int octaves,
                                                            float persistance, float lacunarity,
                                                            engine::Vector2 offset, int seed);
    // 2D Perlin noise with values from 0 to 1 (0.5 at integer lattice points).
    static float PerlinNoise(float x, float y);
};

}  // namespace Zelv::Utils
