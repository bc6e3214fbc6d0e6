#pragma once
// Deliveries that must land in a later frame than the one that asked for them.
//
// Asynchronous results of the engine (HTTP answers, content loads, downloads) are never handed
// over inside the call that started them, nor in the same frame: they run on the main thread
// during the main-thread-queue drain of the first frame whose engine::Time::frameCount is greater
// than the frame of the request. An action that is not yet due posts itself again, so it waits
// one drain per frame; the order of actions posted for the same frame is kept.
#include <cstdint>
#include <functional>

namespace engine {

// Any thread. `requestFrame` is the frame of the request (read engine::Time::frameCount on the
// main thread when the request is made).
void PostAfterFrame(int64_t requestFrame, std::function<void()> action);

// Main thread: runs `action` in a frame after the current one.
void PostInLaterFrame(std::function<void()> action);

}  // namespace engine
