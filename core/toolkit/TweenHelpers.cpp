#include "core/toolkit/TweenHelpers.h"

namespace Zelv {

const engine::tween::Sequence& RoverTweenExtensions::ShiftAppend(const engine::tween::Sequence& s,
                                                                  const engine::tween::TweenHandle& t,
                                                                  float durationTimeDivideCoeff) {
    const double full = s.Duration(true);
    if (full == 0) return s.Insert(0, t);
    return s.Insert(full - t.Duration(true) / static_cast<double>(durationTimeDivideCoeff), t);
}

engine::WaitWhile TweenSequenceHelper::PlayAndWait(const engine::tween::Sequence& sequence) {
    sequence.Play();
    return engine::WaitWhile([sequence] { return sequence.IsPlaying(); });
}

engine::WaitWhile TweenSequenceHelper::PlayAndWait(const engine::tween::Sequence& sequence,
                                                   SkipFunction& interruptCallback) {
    interruptCallback = [sequence] {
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

}  // namespace Zelv
