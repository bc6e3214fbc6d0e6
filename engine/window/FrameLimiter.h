#pragma once
// Paces a windowed main loop to Time::targetFrameRate (no pacing when it is 0 or less) and measures
// the real time between frames. Headless runs and runs that count their frames step a fixed delta
// instead (a window still waits on it).
#include <chrono>

namespace engine {

class FrameLimiter {
public:
    FrameLimiter();
    // Waits until the next frame is due and returns the real seconds since the previous call
    // (1 / target rate on the first call). Falls back into step after a long stall instead of racing.
    double WaitNextFrame();

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point _last;
    Clock::time_point _next;
    bool _first = true;
};

}  // namespace engine
