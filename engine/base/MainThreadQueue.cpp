/*
 * Hands work over to the thread that calls Drain: Post appends under the lock, and Drain takes the
 * whole list and runs it in posting order.
 */
#include "engine/base/MainThreadQueue.h"

#include "engine/base/Log.h"

#include <exception>

namespace engine {

MainThreadQueue& MainThreadQueue::Instance() {
    static MainThreadQueue q;
    return q;
}

void MainThreadQueue::Post(std::function<void()> action) {
    if (!action) return;
    std::lock_guard lock(_mutex);
    _pending.push_back(std::move(action));
}

size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(_mutex);
        // The batch runs with the lock free, so an action may call Post without deadlock.
        batch.swap(_pending);
    }
    for (auto& a : batch) {
        // A std::exception ends only its own action; the rest of the batch still runs.
        try {
            a();
        } catch (const std::exception& e) {
            log::Errorf("MainThreadQueue.Drain: {}", e.what());
        }
    }
    return batch.size();
}

size_t MainThreadQueue::Pending() const {
    std::lock_guard lock(_mutex);
    return _pending.size();
}

void MainThreadQueue::Clear() {
    std::lock_guard lock(_mutex);
    _pending.clear();
}

}  // namespace engine
