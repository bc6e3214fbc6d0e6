/*
 * Samples a colour at a time in [0, 1] from two independent key lists, one for colour and one for
 * alpha. SetKeys sorts both lists, which the binary search in Segment needs, and Evaluate samples
 * each one and joins the results.
 */
#include "engine/tween/Gradient.h"

#include <algorithm>

namespace engine::tween {

namespace {

// Index of the first key with time >= t.
template <typename Key>
size_t Segment(const std::vector<Key>& keys, float t) {
    return size_t(std::lower_bound(keys.begin(), keys.end(), t, [](const Key& k, float x) { return k.time < x; }) -
                  keys.begin());
}

template <typename Key, typename Value, typename Get>
Value Sample(const std::vector<Key>& keys, float t, GradientMode mode, Value none, Get get) {
    if (keys.empty()) return none;
    const size_t i = Segment(keys, t);
    if (i >= keys.size()) return get(keys.back());
    // Fixed takes the key at or after t, not the one before: with keys at 0, 0.5 and 1, t = 0.3
    // gives the key at 0.5.
    if (i == 0 || mode == GradientMode::Fixed) return get(keys[i]);
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    const float span = b.time - a.time;
    if (span <= 0) return get(b);
    // Keys at 0.2 and 0.6 with t = 0.3 give w = 0.25.
    const float w = (t - a.time) / span;
    return get(a) + (get(b) - get(a)) * w;
}

}  // namespace

Gradient::Gradient(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys, GradientMode m)
    : mode(m) {
    SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colorKeys, std::vector<GradientAlphaKey> alphaKeys) {
    _colorKeys = std::move(colorKeys);
    _alphaKeys = std::move(alphaKeys);
    std::stable_sort(_colorKeys.begin(), _colorKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(_alphaKeys.begin(), _alphaKeys.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

ColorF Gradient::Evaluate(float time) const {
    const float t = std::clamp(time, 0.f, 1.f);
    // Alpha stored in a colour key is dropped. An empty list gives white here and full opacity
    // below.
    const ColorF rgb = Sample(_colorKeys, t, mode, ColorF(1, 1, 1, 1), [](const GradientColorKey& k) { return k.color.WithAlpha(0); });
    const float a = Sample(_alphaKeys, t, mode, 1.f, [](const GradientAlphaKey& k) { return k.alpha; });
    return ColorF(rgb.r, rgb.g, rgb.b, a);
}

}  // namespace engine::tween
