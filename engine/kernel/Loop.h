#pragma once
// The frame loop. Loop::Frame(unscaledDelta) advances one whole frame, in this order:
//
//   1. time: frameCount + 1; unscaled time and realtimeSinceStartup + unscaledDelta (also at time
//      scale 0); deltaTime = min(unscaledDelta * timeScale, maximumDeltaTime); time + deltaTime;
//   2. Input hooks (platform events and input);
//   3. Start of components enabled since the last Start pass;
//   4. fixed steps: the scaled time accumulated since the last step is cut into steps of
//      Time::fixedDeltaTime (none at time scale 0). Each step, with Time::time = fixedTime,
//      deltaTime = fixedDeltaTime and inFixedTimeStep set:
//        FixedUpdate; routines waiting for the fixed step; FixedStep hooks; Physics hooks;
//   5. Start of components enabled during the fixed steps, then Update;
//   6. routines waiting on time or frames (next frame, seconds, real seconds, until, while);
//   7. Tweens hooks;
//   8. LateUpdate;
//   9. Render hooks;
//  10. routines waiting for the end of the frame, then EndOfFrame hooks;
//  11. deferred destroys (Destroy calls of this frame, and delayed ones that are due);
//  12. scene operations (a load moves on, is activated, or an unload happens; see Scene.h);
//  13. MainThreadQueue::Instance().Drain().
//
// A component enabled during a frame's Update gets Start (and its first Update) the next frame.
// Hooks of one stage run in the order added. Everything here is main-thread only.
#include <cstdint>
#include <functional>

namespace engine {

enum class LoopStage { Input, FixedStep, Physics, Tweens, Render, EndOfFrame };

class Loop {
public:
    // Advances one whole frame by unscaledDelta real seconds (negative counts as 0).
    static void Frame(double unscaledDelta);
    // n frames of dt each.
    static void RunFrames(int n, double dt);

    // Adds a hook to a stage; returns its id (> 0). A hook added while its stage runs waits for the
    // next time that stage runs; a removed one does not run again.
    static int AddStageHook(LoopStage stage, std::function<void()> fn);
    static void RemoveStageHook(int id);
    // Removes every hook (tests that own all of them).
    static void RemoveAllStageHooks();

    // Sent to every enabled component of an active object, in hierarchy order.
    static void SendApplicationFocus(bool hasFocus);
    static void SendApplicationPause(bool paused);
    static void SendApplicationQuit();

    // Asks the application to end after the current frame (the window driver reads it).
    static void RequestQuit();
    static bool QuitRequested();

    // Tests: destroys every object and scene (with their hooks), stops every routine, drops pending
    // destroys and scene operations and the template cache, resets Time. Stage hooks stay.
    static void Reset();

    // True while Frame() runs.
    static bool InFrame();
};

}  // namespace engine
