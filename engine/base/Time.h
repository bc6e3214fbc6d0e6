#pragma once
// The engine clock. Written only by the frame loop (engine/kernel), read by everyone.
// Game code never reads the wall clock for game time: it reads these values.
#include <cstdint>

namespace engine {

struct Time {
    static inline double time = 0;                  // scaled time since start-up
    static inline double deltaTime = 0;             // scaled delta of this frame (fixed delta inside a fixed step)
    static inline double unscaledTime = 0;          // unscaled time since start-up
    static inline double unscaledDeltaTime = 0;     // unscaled delta of this frame
    static inline double realtimeSinceStartup = 0;  // real seconds since start-up (advances at time scale 0)
    static inline double fixedTime = 0;             // scaled time of the last fixed step
    static inline double fixedUnscaledTime = 0;
    static inline double fixedDeltaTime = 0.02;     // length of one fixed step in scaled time
    static inline double timeScale = 1;
    static inline int64_t frameCount = 0;
    static inline bool inFixedTimeStep = false;
    static inline int targetFrameRate = 60;
    static inline double maximumDeltaTime = 1.0 / 3.0;  // at most this much scaled time is simulated a frame

    // Puts every value back as at start-up (tests).
    static void Reset() {
        time = deltaTime = unscaledTime = unscaledDeltaTime = realtimeSinceStartup = 0;
        fixedTime = fixedUnscaledTime = 0;
        fixedDeltaTime = 0.02;
        timeScale = 1;
        frameCount = 0;
        inFixedTimeStep = false;
        targetFrameRate = 60;
        maximumDeltaTime = 1.0 / 3.0;
    }
};

}  // namespace engine
