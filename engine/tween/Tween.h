#pragma once
// Tween handles.
//
// A handle is a small value that refers to a tween weakly: once the tween is killed (completed with
// auto-kill, Kill(), its link died, Tweens::Reset) every handle to it tests inactive and every call
// through it does nothing. Handles are created by Tweens (Tweens.h).
//
// Life of a tween:
//   created playing (unless Tweens::defaultAutoPlay is off) -> waits its delay -> OnStart ->
//   OnUpdate every update -> OnStepComplete at the end of each loop -> OnComplete at the end ->
//   killed (OnKill) unless SetAutoKill(false), in which case it pauses at its end (OnPause) and can
//   be restarted.
// Callback order within one update: OnStart, OnUpdate, OnStepComplete, OnComplete, OnPause, OnKill.
//
// Control:
//   Complete(withCallbacks): jumps to the end. With callbacks, everything the skipped time would have
//     fired fires, in time order (inner sequence callbacks, OnUpdate, OnStepComplete, OnComplete);
//     without, nothing fires. An auto-kill tween is then killed (OnKill either way).
//   Kill(complete): kills it; only OnKill fires, unless complete is true (Complete(true) first).
//   Goto(t, andPlay): moves to full position t (loops included) without callbacks.
//   Rewind / Restart: back to the start (Restart also plays; includeDelay waits the delay again).
// A tween inside a sequence is driven by its sequence: control calls on it are ignored, and its
// timing settings (delay, loops) are fixed once it is added.
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/TweenCore.h"

#include <concepts>
#include <cstdint>
#include <functional>

namespace engine::tween {

template <typename Owner>
concept HasLifeToken = requires(Owner& o) {
    { o.Life() } -> std::same_as<LifeToken&>;
};

class Tweens;
class Sequence;

class TweenHandle {
public:
    TweenHandle() = default;

    bool IsActive() const;
    // True while it runs (also during its delay); false when paused, complete or killed.
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsInSequence() const;
    // Time played, without the delay; with includeLoops false, the position in the current loop.
    double Elapsed(bool includeLoops = true) const;
    // One loop, or all loops (infinite for endless loops).
    double Duration(bool includeLoops = true) const;
    double ElapsedPercentage(bool includeLoops = true) const;
    double Delay() const;
    int Loops() const;
    int64_t CompletedLoops() const;
    explicit operator bool() const { return IsActive(); }

    void Kill(bool complete = false) const;

    friend bool operator==(const TweenHandle& a, const TweenHandle& b) {
        return a._index == b._index && a._generation == b._generation;
    }

protected:
    TweenHandle(uint32_t index, uint32_t generation) : _index(index), _generation(generation) {}
    detail::TweenCore* Core() const;

    void DoSetDelay(double seconds) const;
    void DoSetLoops(int loops, LoopType type) const;
    void DoSetEase(Ease ease) const;
    void DoSetAutoKill(bool autoKill) const;
    void DoSetUpdate(UpdateKind kind) const;
    void DoSetTimeScale(double scale) const;
    void DoSetRelative(bool relative) const;
    void DoSetLink(LifeWatch watch) const;
    void DoSetTarget(const void* target) const;
    void DoSetId(int id) const;
    void DoSetCallback(detail::Callback detail::TweenCore::*slot, std::function<void()> f) const;
    void DoPlay() const;
    void DoPause() const;
    void DoRestart(bool includeDelay) const;
    void DoRewind(bool includeDelay) const;
    void DoGoto(double position, bool andPlay) const;
    void DoComplete(bool withCallbacks) const;

    friend class Tweens;
    friend class Sequence;

    uint32_t _index = 0;
    uint32_t _generation = 0;
};

// The settings and controls every kind of handle shares; they return the handle for chaining.
template <typename Self>
class TweenApi : public TweenHandle {
public:
    TweenApi() = default;
    TweenApi(const TweenHandle& h) : TweenHandle(h) {}  // NOLINT

    // Waits this long before starting (again after Restart(true)). In a sequence, it becomes a pause
    // before the step.
    const Self& SetDelay(double seconds) const { return DoSetDelay(seconds), self(); }
    // 1: once; -1: endless (an endless step inside a sequence runs once).
    const Self& SetLoops(int loops, LoopType type = LoopType::Restart) const { return DoSetLoops(loops, type), self(); }
    const Self& SetEase(EaseType type) const { return DoSetEase(Ease(type)), self(); }
    // Back: overshoot. Elastic: amplitude and period.
    const Self& SetEase(EaseType type, double overshootOrAmplitude, double period = 0) const {
        return DoSetEase(Ease::Named(type, overshootOrAmplitude, period)), self();
    }
    const Self& SetEase(const AnimationCurve& curve) const { return DoSetEase(Ease::Curve(curve)), self(); }
    const Self& SetEase(Ease ease) const { return DoSetEase(std::move(ease)), self(); }
    // false: it is not killed at its end but pauses there, ready to be restarted.
    const Self& SetAutoKill(bool autoKill = true) const { return DoSetAutoKill(autoKill), self(); }
    const Self& SetUpdate(UpdateKind kind) const { return DoSetUpdate(kind), self(); }
    // Multiplies the deltas this tween receives (not inside a sequence).
    const Self& SetTimeScale(double scale) const { return DoSetTimeScale(scale), self(); }
    // The end value is an offset from the start value.
    const Self& SetRelative(bool relative = true) const { return DoSetRelative(relative), self(); }
    // Dies with the owner: once the watch tests dead, the tween is killed silently (no callbacks).
    const Self& SetLink(LifeWatch watch) const { return DoSetLink(std::move(watch)), self(); }
    const Self& SetLink(const LifeToken& life) const { return DoSetLink(life.Watch()), self(); }
    template <HasLifeToken Owner>
    const Self& SetLink(Owner& owner) const {
        return DoSetLink(owner.Life().Watch()), self();
    }
    // Groups tweens for Tweens::Kill(target) / Complete(target); does not keep the target alive.
    const Self& SetTarget(const void* target) const { return DoSetTarget(target), self(); }
    const Self& SetId(int id) const { return DoSetId(id), self(); }

    const Self& OnStart(std::function<void()> f) const { return DoSetCallback(&detail::TweenCore::onStart, std::move(f)), self(); }
    const Self& OnPlay(std::function<void()> f) const { return DoSetCallback(&detail::TweenCore::onPlay, std::move(f)), self(); }
    const Self& OnUpdate(std::function<void()> f) const { return DoSetCallback(&detail::TweenCore::onUpdate, std::move(f)), self(); }
    const Self& OnStepComplete(std::function<void()> f) const {
        return DoSetCallback(&detail::TweenCore::onStepComplete, std::move(f)), self();
    }
    const Self& OnComplete(std::function<void()> f) const {
        return DoSetCallback(&detail::TweenCore::onComplete, std::move(f)), self();
    }
    const Self& OnKill(std::function<void()> f) const { return DoSetCallback(&detail::TweenCore::onKill, std::move(f)), self(); }
    const Self& OnPause(std::function<void()> f) const { return DoSetCallback(&detail::TweenCore::onPause, std::move(f)), self(); }
    const Self& OnRewind(std::function<void()> f) const { return DoSetCallback(&detail::TweenCore::onRewind, std::move(f)), self(); }

    // Resumes a paused tween (not a complete one: use Restart). OnPlay.
    const Self& Play() const { return DoPlay(), self(); }
    // OnPause when it was playing.
    const Self& Pause() const { return DoPause(), self(); }
    const Self& TogglePause() const { return (IsPlaying() ? DoPause() : DoPlay()), self(); }
    const Self& Restart(bool includeDelay = true) const { return DoRestart(includeDelay), self(); }
    // Back to the start, paused. OnRewind.
    const Self& Rewind(bool includeDelay = true) const { return DoRewind(includeDelay), self(); }
    const Self& Goto(double position, bool andPlay = false) const { return DoGoto(position, andPlay), self(); }
    const Self& Complete(bool withCallbacks = false) const { return DoComplete(withCallbacks), self(); }

private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

class Tween : public TweenApi<Tween> {
public:
    Tween() = default;
    Tween(const TweenHandle& h) : TweenApi<Tween>(h) {}  // NOLINT: any handle is a Tween
};

// A value tween of T: also knows its values.
template <typename T>
class TweenOf : public TweenApi<TweenOf<T>> {
public:
    TweenOf() = default;

    // Turns it around: the target jumps to the end value now and tweens back to where it was.
    const TweenOf& From() const {
        if (auto* t = Typed(); t && !t->started) ApplyFrom(*t, false, T{});
        return *this;
    }
    // The target jumps to `from` now and tweens to where it was.
    const TweenOf& From(T from) const {
        if (auto* t = Typed(); t && !t->started) ApplyFrom(*t, true, from);
        return *this;
    }
    // New end value (and duration, when >= 0); a running tween starts over from 0 without pausing,
    // from its current value when snapStartValue is set.
    const TweenOf& ChangeEndValue(T end, double newDuration = -1, bool snapStartValue = false) const {
        auto* t = Typed();
        if (!t || t->parent) return *this;
        if (newDuration >= 0) t->duration = newDuration;
        if (!t->started) {
            t->endValue = end;
            return *this;
        }
        if (snapStartValue && t->getter) t->startValue = t->getter();
        t->endValue = t->relative ? t->startValue + end : end;
        if (t->angleMode && t->rotateMode == RotateMode::Fast) t->endValue = detail::ShortestEnd(t->startValue, t->endValue);
        t->changeValue = t->endValue - t->startValue;
        this->DoGoto(0, t->isPlaying || t->isComplete);
        return *this;
    }
    T StartValue() const {
        auto* t = Typed();
        return t ? t->startValue : T{};
    }
    T EndValue() const {
        auto* t = Typed();
        return t ? t->endValue : T{};
    }

private:
    friend class Tweens;
    TweenOf(const TweenHandle& h) : TweenApi<TweenOf<T>>(h) {}  // NOLINT
    detail::Tweener<T>* Typed() const { return dynamic_cast<detail::Tweener<T>*>(this->Core()); }
    static void ApplyFrom(detail::Tweener<T>& t, bool hasValue, const T& from) {
        const T current = t.getter ? t.getter() : T{};
        const T base = hasValue ? from : t.endValue;
        t.startValue = t.relative ? current + base : base;
        t.endValue = current;
        t.startSet = true;
        t.isFrom = true;
        if (t.setter) t.setter(t.startValue);
    }
};

// A timeline of tweens, intervals and callbacks.
//   Append: after everything added so far has ended.
//   Join: where the step added just before started (an interval or a callback counts as a step; a
//         delayed tween counts from its delayed start), plus its own delay.
//   Insert(at): `at` seconds after the sequence starts, plus its own delay.
//   Prepend / PrependInterval: at the start, pushing everything else later.
// Steps can be added only before the sequence first plays, and a tween only before it has started.
class Sequence : public TweenApi<Sequence> {
public:
    Sequence() = default;

    const Sequence& Append(const TweenHandle& t) const;
    const Sequence& Join(const TweenHandle& t) const;
    const Sequence& Insert(double at, const TweenHandle& t) const;
    const Sequence& Prepend(const TweenHandle& t) const;
    const Sequence& AppendInterval(double seconds) const;
    const Sequence& PrependInterval(double seconds) const;
    const Sequence& AppendCallback(std::function<void()> f) const;
    const Sequence& InsertCallback(double at, std::function<void()> f) const;
    const Sequence& PrependCallback(std::function<void()> f) const { return InsertCallback(0, std::move(f)); }

private:
    friend class Tweens;
    Sequence(const TweenHandle& h) : TweenApi<Sequence>(h) {}  // NOLINT
};

}  // namespace engine::tween
