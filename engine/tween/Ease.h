#pragma once
// Easing functions: progress t in [0, 1] -> eased progress (0 at 0, 1 at 1; Back and Elastic pass
// outside [0, 1] on the way). Names are the ones content uses ("OutBack", "InOutQuad", ...).
//
// Parameters: Back eases take an overshoot (1.70158 gives the classic 10% overshoot); Elastic eases
// take an amplitude (at least 1) and a period (0 means the standard 0.3, or 0.45 for InOut).
// Unset means "the tween engine's default ease" (Tweens::defaultEase).
#include "engine/base/EnumNames.h"

#include <functional>
#include <memory>

namespace engine::tween {

class AnimationCurve;

#define ROVER_EASE_TYPES(X)                                                                           \
    X(Unset, 0)                                                                                       \
    X(Linear, 1) X(InSine, 2) X(OutSine, 3) X(InOutSine, 4) X(InQuad, 5) X(OutQuad, 6) X(InOutQuad, 7) \
    X(InCubic, 8) X(OutCubic, 9) X(InOutCubic, 10) X(InQuart, 11) X(OutQuart, 12) X(InOutQuart, 13)   \
    X(InQuint, 14) X(OutQuint, 15) X(InOutQuint, 16) X(InExpo, 17) X(OutExpo, 18) X(InOutExpo, 19)    \
    X(InCirc, 20) X(OutCirc, 21) X(InOutCirc, 22) X(InElastic, 23) X(OutElastic, 24)                  \
    X(InOutElastic, 25) X(InBack, 26) X(OutBack, 27) X(InOutBack, 28) X(InBounce, 29) X(OutBounce, 30) \
    X(InOutBounce, 31)
ROVER_NAMED_ENUM(EaseType, int, ROVER_EASE_TYPES)

inline constexpr double kDefaultOvershoot = 1.70158;

// The standard ease functions. t is clamped to [0, 1].
double EaseValue(EaseType type, double t, double overshootOrAmplitude = kDefaultOvershoot, double period = 0);

// An ease as a tween holds it: a named function with its parameters, a keyframe curve (its time
// range is mapped onto [0, 1]), or any function of t.
struct Ease {
    EaseType type = EaseType::Unset;
    double overshoot = kDefaultOvershoot;
    double amplitude = 1;
    double period = 0;
    std::shared_ptr<const AnimationCurve> curve;
    std::function<double(double)> custom;

    Ease() = default;
    Ease(EaseType t) : type(t) {}  // NOLINT: an ease type is an ease
    static Ease Named(EaseType t, double overshootOrAmplitude, double period = 0);
    static Ease Curve(const AnimationCurve& curve);
    static Ease Function(std::function<double(double)> f);

    double Evaluate(double t) const;
};

// The engine's default ease, used wherever no ease is named (an Unset ease). OutQuad at start-up;
// configuration may change it.
Ease& DefaultEase();

}  // namespace engine::tween
