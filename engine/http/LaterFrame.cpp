/*
 * Delays an action by passing one closure through the main-thread queue, which reposts itself
 * until the frame counter has moved past the request's frame.
 */
#include "engine/http/LaterFrame.h"

#include "engine/base/MainThreadQueue.h"
#include "engine/base/Time.h"

#include <memory>

namespace engine {

namespace {
void PostWaiting(int64_t requestFrame, std::shared_ptr<std::function<void()>> action) {
    MainThreadQueue::Instance().Post([requestFrame, action]() mutable {
        // A request from frame 7 still waits when drained in frame 7; frame 8 runs it.
        if (Time::frameCount <= requestFrame) {
            PostWaiting(requestFrame, std::move(action));
            return;
        }
        (*action)();
    });
}
}  // namespace

void PostAfterFrame(int64_t requestFrame, std::function<void()> action) {
    if (!action) return;
    // Sharing the function means each repost passes on a pointer, never copying the captures.
    PostWaiting(requestFrame, std::make_shared<std::function<void()>>(std::move(action)));
}

void PostInLaterFrame(std::function<void()> action) { PostAfterFrame(Time::frameCount, std::move(action)); }

}  // namespace engine
