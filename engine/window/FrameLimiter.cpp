/*
 * Sleeps until deadlines spaced one period apart, so a late wake-up shortens the next wait instead
 * of adding up.
 */
#include "engine/window/FrameLimiter.h"

#include "engine/base/Time.h"

#include <thread>

namespace engine {

FrameLimiter::FrameLimiter() : _last(Clock::now()), _next(_last) {}

double FrameLimiter::WaitNextFrame() {
    int rate = Time::targetFrameRate;
    auto now = Clock::now();
    if (rate > 0) {
        auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        if (_first) _next = now + period;
        else _next += period;
        // At 50 frames a second the period is 20 ms: a deadline over 20 ms past moves to now.
        if (_next < now - period) _next = now;  // far behind: do not try to catch up
        if (_next > now) std::this_thread::sleep_until(_next);
        now = Clock::now();
    }
    double delta = std::chrono::duration<double>(now - _last).count();
    _last = now;
    if (_first) {
        _first = false;
        return rate > 0 ? 1.0 / rate : 1.0 / 60.0;
    }
    return delta;
}

}  // namespace engine
