/*
 * Builds, edits, evaluates and parses keyframe curves. The constructors and AddKey keep _keys in
 * time order, and Evaluate relies on that order for its binary search. Evaluate first folds a time
 * outside the key range back into it by the wrap mode, then blends the two keys around it. Content
 * arrives through from_json, which adds its keys one at a time through AddKey.
 */
#include "engine/tween/AnimationCurve.h"
#include "engine/base/Numbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include <algorithm>
#include <cmath>

namespace engine::tween {

namespace {

bool ByTime(const Keyframe& a, const Keyframe& b) { return a.time < b.time; }

// x folded into [0, len) (Loop) or run back and forth over [0, len] (PingPong).
double Wrap(double x, double len, WrapMode mode) {
    if (mode == WrapMode::Loop) {
        // fmod keeps the sign of x, so a time before the first key gives a negative remainder:
        // with len 1, x = -0.25 gives -0.25 and then 0.75.
        double r = std::fmod(x, len);
        if (r < 0) r += len;
        return r;
    }
    // One full cycle is there and back, 2 * len. With len 2, x = 3 is on the way back and gives 4
    // - 3 = 1.
    double r = std::fmod(x, 2 * len);
    if (r < 0) r += 2 * len;
    return r <= len ? r : 2 * len - r;
}

}  // namespace

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
    // Keys that share a time are kept here, in the order given, while AddKey refuses them. At that
    // time Evaluate starts from the last of them, which makes a jump.
    std::stable_sort(_keys.begin(), _keys.end(), ByTime);
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero in the slope, so the curve becomes a single key holding v0.
    if (t0 == t1) return AnimationCurve{Keyframe{t0, v0, 0, 0}};
    const float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve{Keyframe{t0, v0, 0, slope}, Keyframe{t1, v1, slope, 0}};
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return AnimationCurve{Keyframe{t0, v0, 0, 0}};
    return AnimationCurve{Keyframe{t0, v0, 0, 0}, Keyframe{t1, v1, 0, 0}};
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve{Keyframe{t0, value, 0, 0}, Keyframe{t1, value, 0, 0}};
}

float AnimationCurve::Evaluate(float timeF) const {
    if (_keys.empty()) return 0;
    if (_keys.size() == 1) return _keys[0].value;
    const Keyframe& first = _keys.front();
    const Keyframe& last = _keys.back();
    double time = timeF;
    const double len = double(last.time) - double(first.time);
    if (time < first.time) {
        if (preWrapMode == WrapMode::Clamp || len <= 0) return first.value;
        time = first.time + Wrap(time - first.time, len, preWrapMode);
    } else if (time > last.time) {
        if (postWrapMode == WrapMode::Clamp || len <= 0) return last.value;
        // Times are measured from the first key. With Loop over keys at 0 and 2, time 5 reads the
        // curve at 1 and time 4 reads it at 0, but time 2 itself is not wrapped and gives the last
        // value.
        time = first.time + Wrap(time - first.time, len, postWrapMode);
    }
    // The segment [k0, k1] holding `time`: k1 is the first key after it.
    auto it = std::upper_bound(_keys.begin(), _keys.end(), time, [](double t, const Keyframe& k) { return t < k.time; });
    // A time equal to the last key's has no key after it.
    if (it == _keys.end()) return last.value;
    if (it == _keys.begin()) return first.value;
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    const double dt = double(k1.time) - double(k0.time);
    if (dt <= 0) return k1.value;
    // This must come before the blend: at s = 0 the tangent weights are 0, and 0 times infinity is
    // NaN.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    const double s = (time - k0.time) / dt;
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1;
    const double h10 = s3 - 2 * s2 + s;
    const double h01 = -2 * s3 + 3 * s2;
    const double h11 = s3 - s2;
    // Tangents are per time unit while s runs from 0 to 1 over the segment, so they are scaled by
    // dt. With flat tangents from (0, 0) to (2, 10), time 0.5 gives s = 0.25, h01 = 0.15625 and
    // the value 1.5625.
    return float(h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent);
}

double AnimationCurve::EvaluateNormalized(double t) const {
    // Without keys the progress passes through unchanged, unlike Evaluate, which answers 0.
    if (_keys.empty()) return t;
    const double t0 = _keys.front().time, t1 = _keys.back().time;
    return Evaluate(float(t0 + (t1 - t0) * t));
}

int AnimationCurve::AddKey(const Keyframe& key) {
    for (auto& k : _keys)
        if (k.time == key.time) return -1;
    auto it = std::upper_bound(_keys.begin(), _keys.end(), key, ByTime);
    it = _keys.insert(it, key);
    return static_cast<int>(it - _keys.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= Length()) return -1;
    // The clash check runs before the erase, so a refused move leaves the curve as it was. Key
    // `index` is skipped so that it can change its value and keep its time.
    for (int i = 0; i < Length(); ++i)
        if (i != index && _keys[size_t(i)].time == key.time) return -1;
    _keys.erase(_keys.begin() + index);
    return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
    if (index < 0 || index >= Length()) return;
    _keys.erase(_keys.begin() + index);
}

namespace {

float CurveNumber(const nlohmann::json& j, size_t key, const char* what) {
    if (j.is_number()) return numbers::FloatOrThrow(j);
    if (j.is_string()) {
        const auto& t = j.get_ref<const std::string&>();
        if (t == "inf" || t == "Infinity") return std::numeric_limits<float>::infinity();
        if (t == "-inf" || t == "-Infinity") return -std::numeric_limits<float>::infinity();
    }
    throw std::invalid_argument("curve key " + std::to_string(key) + ": " + what + " is not a number: " + j.dump());
}

WrapMode CurveWrap(const nlohmann::json& j, const char* name) {
    if (!j.contains(name)) return WrapMode::Clamp;
    const auto& w = j[name];
    if (w.is_string())
        if (auto parsed = EnumParse<WrapMode>(w.get<std::string>())) return *parsed;
    throw std::invalid_argument(std::string("curve ") + name + " must be Clamp, Loop or PingPong, not " + w.dump());
}

}  // namespace

void from_json(const nlohmann::json& j, AnimationCurve& curve) {
    const nlohmann::json* keys = &j;
    if (j.is_object()) {
        if (!j.contains("keys")) throw std::invalid_argument("a curve object needs \"keys\"");
        keys = &j["keys"];
    }
    if (!keys->is_array()) throw std::invalid_argument("a curve is a list of [time, value, inTangent, outTangent], not " + j.dump());
    // Keys collect in a local curve, so a throw leaves the caller's `curve` untouched.
    AnimationCurve out;
    for (size_t i = 0; i < keys->size(); ++i) {
        const auto& k = (*keys)[i];
        if (!k.is_array() || k.size() < 2 || k.size() > 4)
            throw std::invalid_argument("curve key " + std::to_string(i) + " is not [time, value, inTangent, outTangent]: " + k.dump());
        Keyframe key{CurveNumber(k[0], i, "time"), CurveNumber(k[1], i, "value"), k.size() > 2 ? CurveNumber(k[2], i, "inTangent") : 0.f,
                     k.size() > 3 ? CurveNumber(k[3], i, "outTangent") : 0.f};
        // CurveNumber accepts "inf" in each field, but only tangents may keep it.
        if (!std::isfinite(key.time) || !std::isfinite(key.value))
            throw std::invalid_argument("curve key " + std::to_string(i) + ": time and value must be finite");
        // AddKey sorts as it inserts, so content may list its keys in any order.
        if (out.AddKey(key) < 0) throw std::invalid_argument("curve key " + std::to_string(i) + ": two keys at time " + std::to_string(key.time));
    }
    if (j.is_object()) out.preWrapMode = CurveWrap(j, "preWrapMode"), out.postWrapMode = CurveWrap(j, "postWrapMode");
    curve = std::move(out);
}

}  // namespace engine::tween
