#pragma once
// Drives whole engine frames in tests (the frame loop: the frame counter advances first, the
// main-thread queue drains last).
#include "engine/kernel/Loop.h"

#include <chrono>
#include <functional>
#include <thread>

namespace testing_frames {

inline void Frame() { engine::Loop::Frame(1.0 / 60); }

// Runs frames (about 1 ms apart) until `done` holds; false when it still does not after `seconds`.
inline bool FramesUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Runs frames for a while of real time (for "nothing happens" checks).
inline void FramesFor(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace testing_frames
