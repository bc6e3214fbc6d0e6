#pragma once
// Hooks the tween engine into the frame loop. Header only: engine_tween does not link the kernel;
// whoever calls this links engine_kernel.
//
//   engine::tween::InstallInLoop();   // once, at start-up (after engine::rx::InstallInLoop)
//
// Scaled and unscaled tweens move in LoopStage::Tweens (after Update and the time/frame routines,
// before LateUpdate) by the frame's scaled and unscaled deltas; fixed-step tweens move in
// LoopStage::FixedStep, once per fixed step, by the step length. Returns the two hook ids.
// Installing again replaces the earlier hooks, so tweens never move twice in one frame.
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/tween/Tweens.h"

#include <utility>

namespace engine::tween {

inline std::pair<int, int> InstallInLoop() {
    static std::pair<int, int> installed{-1, -1};
    Loop::RemoveStageHook(installed.first);
    Loop::RemoveStageHook(installed.second);
    const int frame = Loop::AddStageHook(LoopStage::Tweens, [] { Tweens::UpdateAll(Time::deltaTime, Time::unscaledDeltaTime); });
    const int fixed = Loop::AddStageHook(LoopStage::FixedStep, [] { Tweens::UpdateFixed(Time::fixedDeltaTime); });
    installed = {frame, fixed};
    return installed;
}

}  // namespace engine::tween
