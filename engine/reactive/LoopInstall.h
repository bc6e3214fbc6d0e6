#pragma once
// Hooks the reactive clock (intervals, timers, per-frame watches) into the frame loop.
// Header only: engine_reactive does not link the kernel; whoever calls this links engine_kernel.
//
//   engine::rx::InstallInLoop();   // once, at start-up, before the tween hook
//
// It runs in LoopStage::Tweens (after Update and the time/frame routines, before LateUpdate), with
// the frame's scaled and unscaled deltas. Returns the hook id (Loop::RemoveStageHook to undo).
#include "engine/base/Time.h"
#include "engine/kernel/Loop.h"
#include "engine/reactive/Clock.h"

namespace engine::rx {

inline int InstallInLoop() {
    return Loop::AddStageHook(LoopStage::Tweens, [] { Clock::Update(Time::deltaTime, Time::unscaledDeltaTime); });
}

}  // namespace engine::rx
