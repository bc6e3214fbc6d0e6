/*
 * Places tweens on sequences and turns a playing sequence or an active object into something a
 * routine can await. The closures hold sequences by value, so they can outlast the caller's
 * variable, but hold objects and transforms as raw pointers, which must stay alive as long as the
 * tweens that use them.
 */
#include "core/toolkit/TweenHelpers.h"

#include "engine/tween/Tweens.h"

namespace Zelv {

const engine::tween::Sequence& RoverTweenExtensions::ShiftAppend(const engine::tween::Sequence& s,
                                                                  const engine::tween::TweenHandle& t,
                                                                  float durationTimeDivideCoeff) {
    const double full = s.Duration(true);
    if (full == 0) return s.Insert(0, t);
    // With a sequence of 2 s, a t of 0.5 s and a coefficient of 2, t starts at 1.75. The
    // coefficient must not be 0.
    return s.Insert(full - t.Duration(true) / static_cast<double>(durationTimeDivideCoeff), t);
}

engine::WaitWhile TweenSequenceHelper::PlayAndWait(const engine::tween::Sequence& sequence) {
    sequence.Play();
    return engine::WaitWhile([sequence] { return sequence.IsPlaying(); });
}

engine::WaitWhile TweenSequenceHelper::PlayAndWait(const engine::tween::Sequence& sequence,
                                                   SkipFunction& interruptCallback) {
    interruptCallback = [sequence] {
        // Read before Complete, which ends the playing and would make the answer false.
        const bool wasPlaying = sequence.IsPlaying();
        sequence.Complete(true);
        return wasPlaying;
    };
    return PlayAndWait(sequence);
}

engine::Routine TweenSequenceHelper::WaitWhileEnabled(engine::GameObject* target) {
    engine::Ref<engine::GameObject> watched(target);
    while (watched && watched->ActiveInHierarchy()) co_await engine::NextFrame{};
}

namespace ScaleTweens {

engine::tween::Tween ScaleTo(engine::GameObject* o, float s, float duration, engine::tween::EaseType ease) {
    auto* t = o->GetTransform();
    return engine::tween::Tweens::To<engine::Vector3>([t] { return t->LocalScale(); },
                                                      [t](const engine::Vector3& v) { t->SetLocalScale(v); },
                                                      engine::Vector3{s, s, s}, duration)
        .SetEase(ease);
}

engine::tween::Sequence PopIn(engine::GameObject* o, float duration, engine::tween::EaseType ease) {
    auto s = engine::tween::Tweens::NewSequence();
    // Runs when the sequence reaches it, not when PopIn is called, and stands before the tween so
    // that the object is visible at scale 0 when growth begins.
    s.AppendCallback([o] {
        o->SetActive(true);
        o->GetTransform()->SetLocalScale({0, 0, 0});
    });
    s.Append(ScaleTo(o, 1, duration, ease));
    return s;
}

}  // namespace ScaleTweens

}  // namespace Zelv
