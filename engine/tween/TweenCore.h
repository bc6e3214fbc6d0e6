#pragma once
// Internals of the tween engine shared by the typed templates. Game code uses Tween.h / Tweens.h.
#include "engine/base/EnumNames.h"
#include "engine/base/Lifetime.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Types.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine::tween {

// Restart: every loop runs start -> end. Yoyo: every other loop runs back. Incremental: every loop
// continues from where the last ended (sequences loop as Restart).
#define ROVER_LOOP_TYPES(X) X(Restart, 0) X(Yoyo, 1) X(Incremental, 2)
ROVER_NAMED_ENUM(LoopType, int, ROVER_LOOP_TYPES)

// Which clock moves a tween: scaled game time (stops at time scale 0), unscaled time, or the
// fixed physics step.
#define ROVER_UPDATE_KINDS(X) X(Scaled, 0) X(Unscaled, 1) X(Fixed, 2)
ROVER_NAMED_ENUM(UpdateKind, int, ROVER_UPDATE_KINDS)

// Angle tweens: Fast turns the short way (at most 180 degrees per axis); FastBeyond360 goes to the
// angle as given, however many turns that is.
#define ROVER_ROTATE_MODES(X) X(Fast, 0) X(FastBeyond360, 1)
ROVER_NAMED_ENUM(RotateMode, int, ROVER_ROTATE_MODES)

namespace detail {

using Callback = std::shared_ptr<const std::function<void()>>;
inline Callback MakeCallback(std::function<void()> f) {
    return f ? std::make_shared<const std::function<void()>>(std::move(f)) : nullptr;
}

// Times that differ by less than this are the same time (sums of frame deltas are inexact).
inline constexpr double kTimeEpsilon = 1e-9;

class SequenceCore;

class TweenCore {
public:
    TweenCore() = default;
    virtual ~TweenCore() = default;
    TweenCore(const TweenCore&) = delete;
    TweenCore& operator=(const TweenCore&) = delete;

    // Once, before the first move: value tweens read their start value here.
    virtual void Startup() {}
    // Value tweens: applies the value at position `pos` in [0, duration] of loop `loop`.
    virtual void Render(int64_t /*loop*/, double /*pos*/) {}
    // Moves the content from full position `from` to `to`. Returns the loop completions still to
    // be announced (value tweens leave that to the caller), or -1 when a callback killed or moved
    // this tween again (the caller must stop at once).
    virtual int64_t Advance(double from, double to, bool callbacks, uint32_t epoch);
    // Back to the state before its first start (a child of a sequence that restarts).
    virtual void ResetForRestart() {}
    virtual bool IsSequence() const { return false; }

    double FullDuration() const {
        if (duration <= 0) return 0;
        return loops < 0 ? std::numeric_limits<double>::infinity() : duration * loops;
    }
    // The loop and the position in it at full position `e` (the very end is the last loop's end).
    void LoopAt(double e, int64_t& loop, double& pos) const {
        if (duration <= 0) {
            loop = loops > 0 ? loops - 1 : 0;
            pos = 0;
            return;
        }
        const double q = e / duration;
        double k = std::floor(q);
        if (q - k > 1 - kTimeEpsilon) k += 1;
        pos = e - k * duration;
        if (pos < 0) pos = 0;
        if (loops >= 0 && k >= loops) {
            k = loops - 1;
            pos = duration;
        }
        loop = static_cast<int64_t>(k);
    }
    // Loops finished at full position e.
    int64_t LoopsDone(double e) const {
        if (duration <= 0) return 0;
        double k = std::floor(e / duration + kTimeEpsilon);
        if (loops >= 0 && k > loops) k = loops;
        return static_cast<int64_t>(k);
    }
    bool Aborted(uint32_t epoch) const { return !active || moveEpoch != epoch; }
    bool Fire(const Callback& cb, uint32_t epoch) {
        if (cb) {
            Callback keep = cb;  // the callback may replace itself
            (*keep)();
        }
        return !Aborted(epoch);
    }
    bool LinkDead() const { return hasLink && !link.Alive(); }

    // Identity (handles check index and generation).
    uint32_t index = 0;
    uint32_t generation = 0;
    bool active = true;
    SequenceCore* parent = nullptr;
    int listKind = -1;  // update list it is in, -1: none (in a sequence, or killed)
    size_t listPos = 0;

    // Timing.
    double duration = 0;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    double delay = 0;
    double elapsedDelay = 0;
    bool delayComplete = true;
    double timeScale = 1;
    UpdateKind updateKind = UpdateKind::Scaled;
    Ease ease;

    // State.
    bool autoKill = true;
    bool isPlaying = true;
    bool isComplete = false;
    bool started = false;     // Startup done
    bool playedOnce = false;  // OnStart fired
    bool completionAnnounced = false;  // OnComplete fired; again only after a rewind or a move back
    bool relative = false;
    double elapsed = 0;       // full position, 0..FullDuration()
    uint32_t moveEpoch = 0;   // bumped by every move: a callback that moves the tween again is noticed

    // Ownership.
    LifeWatch link;
    bool hasLink = false;
    const void* target = nullptr;
    int id = 0;

    Callback onStart, onPlay, onUpdate, onStepComplete, onComplete, onKill, onPause, onRewind;
};

// ---- value arithmetic ------------------------------------------------------------------------------

template <typename T>
concept HasXY = requires(T v) {
    v.x;
    v.y;
};
template <typename T>
concept HasXYZ = HasXY<T> && requires(T v) { v.z; };

template <typename T>
T LerpValue(const T& start, const T& change, double e) {
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(std::llround(double(start) + double(change) * e));
    else if constexpr (std::is_floating_point_v<T>)
        return start + change * static_cast<T>(e);
    else
        return start + change * static_cast<float>(e);
}

template <typename T>
T TimesValue(const T& change, int64_t n) {
    if constexpr (std::is_arithmetic_v<T>)
        return static_cast<T>(change * static_cast<T>(n));
    else
        return change * static_cast<float>(n);
}

inline double ShortestDegrees(double from, double to) {
    double d = std::fmod(to - from, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

// The end angle(s) reached from `start` by turning the short way.
template <typename T>
T ShortestEnd(const T& start, const T& end) {
    if constexpr (std::is_arithmetic_v<T>) {
        return static_cast<T>(start + ShortestDegrees(start, end));
    } else if constexpr (HasXY<T>) {
        T r = end;
        using C = std::decay_t<decltype(r.x)>;
        r.x = static_cast<C>(start.x + ShortestDegrees(start.x, end.x));
        r.y = static_cast<C>(start.y + ShortestDegrees(start.y, end.y));
        if constexpr (HasXYZ<T>) r.z = static_cast<C>(start.z + ShortestDegrees(start.z, end.z));
        return r;
    } else {
        return end;
    }
}

template <typename V>
constexpr int Dimensions() {
    if constexpr (std::is_arithmetic_v<V>) return 1;
    else if constexpr (HasXYZ<V>) return 3;
    else return 2;
}

template <typename V>
V AddOffset(V v, const Vec3& o) {
    if constexpr (std::is_arithmetic_v<V>) {
        return static_cast<V>(v + o.x);
    } else {
        using C = std::decay_t<decltype(v.x)>;
        v.x = static_cast<C>(v.x + o.x);
        v.y = static_cast<C>(v.y + o.y);
        if constexpr (HasXYZ<V>) v.z = static_cast<C>(v.z + o.z);
        return v;
    }
}

// ---- value tweens ----------------------------------------------------------------------------------

template <typename T>
class Tweener final : public TweenCore {
public:
    void Startup() override {
        if (!startSet) startValue = getter ? getter() : T{};
        if (relative && !isFrom) endValue = startValue + endValue;
        if (angleMode && rotateMode == RotateMode::Fast) endValue = ShortestEnd(startValue, endValue);
        changeValue = endValue - startValue;
    }
    void Render(int64_t loop, double pos) override {
        const double local = (loopType == LoopType::Yoyo && (loop & 1)) ? duration - pos : pos;
        const double t = duration > 0 ? local / duration : 1.0;
        T v = LerpValue(startValue, changeValue, ease.Evaluate(t));
        if (loopType == LoopType::Incremental && loop > 0) v = v + TimesValue(changeValue, loop);
        if (setter) setter(v);
    }

    std::function<T()> getter;
    std::function<void(const T&)> setter;
    T startValue{};
    T endValue{};
    T changeValue{};
    bool startSet = false;  // the start came from From()
    bool isFrom = false;
    bool angleMode = false;
    RotateMode rotateMode = RotateMode::Fast;
};

// A path of offsets from the start value, over t in [0, 1], that ends where it began.
struct OffsetPath {
    enum class Kind { Waypoints, Punch };
    Kind kind = Kind::Waypoints;
    std::vector<Vec3> points;  // Waypoints: evenly spaced in time, the first and last zero
    Vec3 punch;                // Punch: direction and size of the first swing
    int halfCycles = 1;
    float elasticity = 1;

    Vec3 At(double t) const;
    static OffsetPath Shake(double duration, Vec3 strength, int dims, int vibrato, float randomness, bool fadeOut,
                            uint32_t seed);
    static OffsetPath Punch(double duration, Vec3 punch, int vibrato, float elasticity);
};

template <typename V>
class OffsetTweener final : public TweenCore {
public:
    void Startup() override { startValue = getter ? getter() : V{}; }
    void Render(int64_t loop, double pos) override {
        const double local = (loopType == LoopType::Yoyo && (loop & 1)) ? duration - pos : pos;
        const double t = duration > 0 ? local / duration : 1.0;
        if (setter) setter(AddOffset(startValue, path.At(ease.Evaluate(t))));
    }

    std::function<V()> getter;
    std::function<void(const V&)> setter;
    V startValue{};
    OffsetPath path;
};

// A tween with no value: a timed wait (delayed calls, pauses).
class EmptyTweener final : public TweenCore {};

}  // namespace detail
}  // namespace engine::tween
