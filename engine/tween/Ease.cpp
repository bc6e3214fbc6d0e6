/*
 * Maps progress to eased progress. Ease::Evaluate picks the source in a fixed order: a custom
 * function, then a curve, then the named type through EaseValue. EaseValue has one shape
 * parameter, k, which is the overshoot for Back and the amplitude for Elastic. An Unset type is
 * resolved on each call through the shared DefaultEase() object, so changing that object also
 * affects eases already made.
 */
#include "engine/tween/Ease.h"

#include "engine/tween/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine::tween {

namespace {

constexpr double kPi = 3.14159265358979323846;

double OutBounce(double t) {
    constexpr double n = 7.5625, d = 2.75;
    // Four parabolas of the same steepness, each moved to its own low point and raised so that
    // neighbours meet at 1. The first ends at 7.5625 / 2.75² = 1, and the second starts at 0.25 +
    // 0.75 = 1.
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Phase shift of an elastic wave for amplitude a and period p.
double ElasticShift(double& a, double p) {
    if (a < 1) {
        // asin(1 / a) has no value for a below 1, so the caller's amplitude is raised through the
        // reference. p / 4 is what the formula below gives for a = 1.
        a = 1;
        return p / 4;
    }
    return p / (2 * kPi) * std::asin(1 / a);
}

}  // namespace

double EaseValue(EaseType type, double t, double k, double period) {
    t = std::clamp(t, 0.0, 1.0);
    switch (type) {
        case EaseType::Unset: {
            const Ease& d = DefaultEase();
            // A default that is itself Unset falls back to OutQuad, as following it would recurse
            // forever. The caller's k and period are not used for an Unset ease.
            return d.type == EaseType::Unset ? EaseValue(EaseType::OutQuad, t) : d.Evaluate(t);
        }
        case EaseType::Linear: return t;
        case EaseType::InSine: return 1 - std::cos(t * kPi / 2);
        case EaseType::OutSine: return std::sin(t * kPi / 2);
        case EaseType::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case EaseType::InQuad: return t * t;
        case EaseType::OutQuad: return 1 - (1 - t) * (1 - t);
        // The InOut forms squeeze the In shape into the first half and its mirror into the second,
        // meeting at 0.5. Here t = 0.25 gives 0.125 and t = 0.75 gives 0.875.
        case EaseType::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case EaseType::InCubic: return t * t * t;
        case EaseType::OutCubic: return 1 - std::pow(1 - t, 3);
        case EaseType::InOutCubic: return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        case EaseType::InQuart: return t * t * t * t;
        case EaseType::OutQuart: return 1 - std::pow(1 - t, 4);
        case EaseType::InOutQuart: return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2;
        case EaseType::InQuint: return std::pow(t, 5);
        case EaseType::OutQuint: return 1 - std::pow(1 - t, 5);
        case EaseType::InOutQuint: return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
        // The power never reaches 0 (2^-10 is about 0.001 at the start), so the end point is
        // returned exactly.
        case EaseType::InExpo: return t == 0 ? 0 : std::pow(2, 10 * t - 10);
        case EaseType::OutExpo: return t == 1 ? 1 : 1 - std::pow(2, -10 * t);
        case EaseType::InOutExpo:
            if (t == 0 || t == 1) return t;
            return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
        case EaseType::InCirc: return 1 - std::sqrt(1 - t * t);
        case EaseType::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
        case EaseType::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
        case EaseType::InElastic: {
            if (t == 0 || t == 1) return t;
            double a = k, p = period > 0 ? period : 0.3;
            const double s = ElasticShift(a, p);
            t -= 1;
            // The shift s makes the wave land on the target: at t = 1 the sine is -1 / a, and the
            // result is 1.
            return -(a * std::pow(2, 10 * t) * std::sin((t - s) * 2 * kPi / p));
        }
        case EaseType::OutElastic: {
            if (t == 0 || t == 1) return t;
            double a = k, p = period > 0 ? period : 0.3;
            const double s = ElasticShift(a, p);
            return a * std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
        }
        case EaseType::InOutElastic: {
            if (t == 0 || t == 1) return t;
            double a = k, p = period > 0 ? period : 0.45;
            const double s = ElasticShift(a, p);
            // u runs from -1 to 1, and both branches give 0.5 at u = 0.
            const double u = 2 * t - 1;
            if (u < 0) return -0.5 * (a * std::pow(2, 10 * u) * std::sin((u - s) * 2 * kPi / p));
            return a * std::pow(2, -10 * u) * std::sin((u - s) * 2 * kPi / p) * 0.5 + 1;
        }
        // The result is negative while t is below k / (k + 1). With k = 1.70158, t = 0.5 gives
        // about -0.088.
        case EaseType::InBack: return t * t * ((k + 1) * t - k);
        case EaseType::OutBack: {
            const double u = t - 1;
            return u * u * ((k + 1) * u + k) + 1;
        }
        case EaseType::InOutBack: {
            const double s = k * 1.525;
            if (t < 0.5) return std::pow(2 * t, 2) * ((s + 1) * 2 * t - s) / 2;
            const double u = 2 * t - 2;
            return (u * u * ((s + 1) * u + s) + 2) / 2;
        }
        case EaseType::InBounce: return 1 - OutBounce(1 - t);
        case EaseType::OutBounce: return OutBounce(t);
        case EaseType::InOutBounce: return t < 0.5 ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    return t;
}

Ease Ease::Named(EaseType t, double overshootOrAmplitude, double period) {
    Ease e(t);
    // Both fields get the number because Evaluate reads one or the other depending on the type.
    e.overshoot = overshootOrAmplitude;
    e.amplitude = overshootOrAmplitude;
    e.period = period;
    return e;
}

Ease Ease::Curve(const AnimationCurve& curve) {
    // Evaluate does not read the type while a curve is set, but it must not be Unset: EaseValue
    // would then ignore this ease as the default and use OutQuad.
    Ease e(EaseType::Linear);
    // The curve is copied, so later edits to the caller's curve do not reach the ease. Copies of
    // the ease share this one.
    e.curve = std::make_shared<const AnimationCurve>(curve);
    return e;
}

Ease Ease::Function(std::function<double(double)> f) {
    Ease e(EaseType::Linear);
    e.custom = std::move(f);
    return e;
}

double Ease::Evaluate(double t) const {
    if (custom) return custom(std::clamp(t, 0.0, 1.0));
    if (curve) return curve->EvaluateNormalized(std::clamp(t, 0.0, 1.0));
    switch (type) {
        case EaseType::InElastic:
        case EaseType::OutElastic:
        // A plain Elastic ease therefore uses amplitude 1, while calling EaseValue without a k
        // uses 1.70158.
        case EaseType::InOutElastic: return EaseValue(type, t, amplitude, period);
        default: return EaseValue(type, t, overshoot, period);
    }
}

Ease& DefaultEase() {
    static Ease e(EaseType::OutQuad);
    return e;
}

}  // namespace engine::tween
