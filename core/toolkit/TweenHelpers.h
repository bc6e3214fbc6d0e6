#pragma once
// Small helpers over the tween engine: overlapping a tween with the end of a sequence, killing a
// tween and clearing its handle, and waiting for a sequence (or an object) inside a routine.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

#include <functional>

namespace Zelv {

class RoverTweenExtensions {
public:
    // Inserts t into s at 0 when s's full duration (loops included) is 0, otherwise at that
    // duration minus t's full duration divided by durationTimeDivideCoeff. Returns s.
    static const engine::tween::Sequence& ShiftAppend(const engine::tween::Sequence& s, const engine::tween::TweenHandle& t,
                                                      float durationTimeDivideCoeff);

    // Nothing for an empty handle; otherwise clears it and, when the tween is still active,
    // completes it first (running its callbacks) when isComplete, then kills it.
    template <typename T>
    static void KillAndNull(T& tween, bool isComplete) {
        if (tween == T{}) return;
        T held = tween;
        tween = T{};
        if (!held.IsActive()) return;
        if (isComplete) held.Complete(true);
        held.Kill(false);
    }
};

class TweenSequenceHelper {
public:
    using SkipFunction = std::function<bool()>;

    // Plays the sequence at once; the result, awaited in a routine, holds while it plays.
    static engine::WaitWhile PlayAndWait(const engine::tween::Sequence& sequence);
    // The same, handing back through interruptCallback a skip function: it notes whether the
    // sequence is playing, completes it at once with its callbacks (which ends the wait) and
    // returns the noted value.
    static engine::WaitWhile PlayAndWait(const engine::tween::Sequence& sequence, SkipFunction& interruptCallback);
    // A routine that waits while the object is active in the hierarchy (tested once a frame);
    // it also ends when the object is destroyed.
    static engine::Routine WaitWhileEnabled(engine::GameObject* target);
};

// Scale tweens of an object's local scale, used by the windows' pop-ins.
namespace ScaleTweens {
// Tweens the local scale to (s, s, s).
engine::tween::Tween ScaleTo(engine::GameObject* o, float s, float duration,
                             engine::tween::EaseType ease = engine::tween::EaseType::OutBack);
// Shows the object at scale 0 and grows it to 1.
engine::tween::Sequence PopIn(engine::GameObject* o, float duration,
                              engine::tween::EaseType ease = engine::tween::EaseType::OutBack);
}  // namespace ScaleTweens

}  // namespace Zelv
