#pragma once
// Actions posted from any thread, run on the main thread during the frame (see docs/architecture.md).
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
public:
    static MainThreadQueue& Instance();

    void Post(std::function<void()> action);  // any thread
    // Runs every action posted before the call; actions posted while draining wait for the next drain.
    size_t Drain();
    size_t Pending() const;
    void Clear();

private:
    mutable std::mutex _mutex;
    std::vector<std::function<void()>> _pending;
};

}  // namespace engine
