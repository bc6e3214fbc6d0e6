#pragma once
// Keyframe curves as the editor makes them: keys of (time, value, in-tangent, out-tangent), cubic
// Hermite interpolation between neighbouring keys (the out-tangent of the left key and the
// in-tangent of the right one, in value units per time unit), and a wrap mode before the first
// and after the last key. An infinite tangent makes a step: the left key's value holds until the
// right key. Content stores a curve as [[time, value, inTangent, outTangent], ...].
#include "engine/base/EnumNames.h"

#include <nlohmann/json_fwd.hpp>

#include <initializer_list>
#include <vector>

namespace engine::tween {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// Clamp holds the end value; Loop repeats the key range; PingPong runs it back and forth.
#define ROVER_CURVE_WRAP(X) X(Clamp, 0) X(Loop, 1) X(PingPong, 2)
ROVER_NAMED_ENUM(WrapMode, int, ROVER_CURVE_WRAP)

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line between two points (tangents = its slope).
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    // Flat tangents at both ends: an S from (t0, v0) to (t1, v1).
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float value);

    // The curve's value at `time` (no keys: 0; one key: its value).
    float Evaluate(float time) const;
    // The value at the point `t` in [0, 1] of the way from the first key's time to the last's
    // (how a curve serves as an ease).
    double EvaluateNormalized(double t) const;

    // Inserts in time order and returns the key's index; -1 when a key already has that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe{time, value, 0, 0}); }
    // Replaces key i (re-sorted by time); returns its new index, or -1 for a bad index or a time taken.
    int MoveKey(int index, const Keyframe& key);
    void RemoveKey(int index);

    const std::vector<Keyframe>& Keys() const { return _keys; }
    int Length() const { return static_cast<int>(_keys.size()); }
    const Keyframe& operator[](int i) const { return _keys[size_t(i)]; }

    WrapMode preWrapMode = WrapMode::Clamp;
    WrapMode postWrapMode = WrapMode::Clamp;

private:
    std::vector<Keyframe> _keys;
};

// A curve in content: [[time, value, inTangent, outTangent], ...] (tangents optional, 0), or
// {"keys": [...], "preWrapMode": "Clamp", "postWrapMode": "Loop"}. Infinite tangents are written
// "inf" / "-inf". Anything else throws std::invalid_argument saying what is wrong.
void from_json(const nlohmann::json& j, AnimationCurve& curve);

}  // namespace engine::tween
