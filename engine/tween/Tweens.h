#pragma once
// The tween engine: creates tweens and moves them.
//
//   auto t = Tweens::To<float>([&] { return alpha; }, [&](const float& v) { alpha = v; }, 1.f, 0.25)
//                .SetEase(EaseType::OutBack, 2.5)
//                .SetLink(component)          // dies with the component
//                .OnComplete([] { ... });
//
// Tweens advance only when Update is called: the frame loop calls UpdateAll with the frame's scaled
// and unscaled deltas in LoopStage::Tweens and UpdateFixed inside each fixed step (see
// engine/tween/LoopInstall.h); tests call them directly with chosen deltas. A tween created during
// an update first moves at the next one. Everything here is main-thread code.
#include "engine/tween/Tween.h"

#include <type_traits>
#include <vector>

namespace engine::tween {

class Tweens {
public:
    // A tween of any value from its current value (read when it starts) to `endValue`. T needs
    // T + T, T - T and T * float (arithmetic types, Vec2, Vec3, ColorF, the object model's vectors).
    template <typename T>
    static TweenOf<T> To(std::type_identity_t<std::function<T()>> getter,
                         std::type_identity_t<std::function<void(const T&)>> setter, T endValue, double duration) {
        auto* t = new detail::Tweener<T>();
        t->getter = std::move(getter);
        t->setter = std::move(setter);
        t->endValue = endValue;
        t->duration = duration;
        return TweenOf<T>(Register(t));
    }
    // A tween of a variable; link it to the variable's owner.
    template <typename T>
    static TweenOf<T> To(T* variable, std::type_identity_t<T> endValue, double duration) {
        return To<T>([variable] { return *variable; }, [variable](const T& v) { *variable = v; }, endValue, duration);
    }
    // A value from `from` to `to` handed to onValue on every update.
    static TweenOf<float> Value(float from, float to, double duration, std::function<void(float)> onValue);
    // An angle in degrees (or a vector of Euler angles) turned the short way (Fast) or as given.
    template <typename T>
    static TweenOf<T> ToAngle(std::type_identity_t<std::function<T()>> getter,
                              std::type_identity_t<std::function<void(const T&)>> setter, T endDegrees, double duration,
                              RotateMode mode = RotateMode::Fast) {
        TweenOf<T> h = To<T>(std::move(getter), std::move(setter), endDegrees, duration);
        if (auto* t = h.Typed()) {
            t->angleMode = true;
            t->rotateMode = mode;
        }
        return h;
    }

    // Shakes the value around its start and returns it there. strength per axis (x only for a number,
    // x and y for a 2D vector); vibrato: moves per second; randomness: 0..180 degrees of change in
    // direction between moves; fadeOut: the moves shrink towards the end. The same seed gives the
    // same shake; seed 0 takes the next seed of the engine's own sequence (reset by Reset).
    template <typename V>
    static Tween Shake(std::type_identity_t<std::function<V()>> getter,
                       std::type_identity_t<std::function<void(const V&)>> setter, double duration, Vec3 strength,
                       int vibrato = 10, float randomness = 90, bool fadeOut = true, uint32_t seed = 0) {
        auto* t = new detail::OffsetTweener<V>();
        t->getter = std::move(getter);
        t->setter = std::move(setter);
        t->duration = duration;
        t->ease = Ease(EaseType::Linear);
        t->path = detail::OffsetPath::Shake(duration, strength, detail::Dimensions<V>(), vibrato, randomness, fadeOut,
                                            seed ? seed : NextSeed());
        return Tween(Register(t));
    }
    // Swings the value towards start + punch and back, like a spring, ending at the start.
    // vibrato: swings per second; elasticity 0..1: how far the backward swings go.
    template <typename V>
    static Tween Punch(std::type_identity_t<std::function<V()>> getter,
                       std::type_identity_t<std::function<void(const V&)>> setter, Vec3 punch, double duration,
                       int vibrato = 10, float elasticity = 1) {
        auto* t = new detail::OffsetTweener<V>();
        t->getter = std::move(getter);
        t->setter = std::move(setter);
        t->duration = duration;
        t->ease = Ease(EaseType::Linear);
        t->path = detail::OffsetPath::Punch(duration, punch, vibrato, elasticity);
        return Tween(Register(t));
    }
    // Calls `callback` after `delay` seconds of the given clock; kill the handle to cancel.
    static Tween DelayedCall(double delay, std::function<void()> callback, UpdateKind kind = UpdateKind::Scaled);
    static Sequence NewSequence();

    // Moves every playing tween of that clock by delta seconds.
    static void Update(UpdateKind kind, double delta);
    // Once a frame: scaled and unscaled tweens.
    static void UpdateAll(double scaledDelta, double unscaledDelta);
    // Once per fixed step.
    static void UpdateFixed(double fixedDelta);

    // Kills (or completes) every tween with this target; returns how many.
    static int Kill(const void* target, bool complete = false);
    static int KillAll(bool complete = false);
    static int Complete(const void* target, bool withCallbacks = false);
    static bool IsTweening(const void* target);
    // Tweens alive outside sequences, and those of them that are playing.
    static int ActiveCount();
    static int PlayingCount();
    // Kills everything silently and frees all storage (tests).
    static void Reset();

    // Multiplies every delta.
    static inline double timeScale = 1;
    // New tweens play at once (otherwise they wait for Play).
    static inline bool defaultAutoPlay = true;
    static inline bool defaultAutoKill = true;
    static inline UpdateKind defaultUpdateKind = UpdateKind::Scaled;

private:
    static TweenHandle Register(detail::TweenCore* core);
    static uint32_t NextSeed();
    static std::vector<Tween> Collect(const void* target, bool anyTarget);
};

}  // namespace engine::tween
