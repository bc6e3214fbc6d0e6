#pragma once
// Colour gradients as the editor makes them: colour keys (RGB at a time in [0, 1]) and alpha keys
// (alpha at a time), evaluated separately.
//   Blend: linear between the keys either side of t; the end keys' values hold beyond them.
//   Fixed: no blending; t takes the value of the first key at or after it (the last key's value
//          beyond the last key).
// No colour keys means white; no alpha keys means opaque.
#include "engine/base/EnumNames.h"
#include "engine/tween/Types.h"

#include <vector>

namespace engine::tween {

struct GradientColorKey {
    ColorF color;  // its alpha is ignored
    float time = 0;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
};

#define ROVER_GRADIENT_MODE(X) X(Blend, 0) X(Fixed, 1)
ROVER_NAMED_ENUM(GradientMode, int, ROVER_GRADIENT_MODE)

class Gradient {
public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys,
             GradientMode mode = GradientMode::Blend);

    // Keys are kept in time order.
    void SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys);
    const std::vector<GradientColorKey>& ColorKeys() const { return _colorKeys; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return _alphaKeys; }

    ColorF Evaluate(float time) const;

    GradientMode mode = GradientMode::Blend;

private:
    std::vector<GradientColorKey> _colorKeys;
    std::vector<GradientAlphaKey> _alphaKeys;
};

}  // namespace engine::tween
