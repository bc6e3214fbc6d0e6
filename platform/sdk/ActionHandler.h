#pragma once
// A one-shot callback holder: Invoke runs the callback when one is set and, when asked, empties it.
#include <functional>
#include <utility>

namespace Qelto {

class ActionHandler {
public:
    ActionHandler() = default;
    explicit ActionHandler(std::function<void()> complete) : Complete(std::move(complete)) {}

    void Invoke(bool clear) {
        // Taken out first: the callback may set a new one.
        auto action = clear ? std::exchange(Complete, nullptr) : Complete;
        if (action) action();
    }
    void Clear() { Complete = nullptr; }

    std::function<void()> Complete;
};

template <typename T>
class ActionHandlerOf {
public:
    ActionHandlerOf() = default;
    explicit ActionHandlerOf(std::function<void(T)> complete) : Complete(std::move(complete)) {}

    void Invoke(T value, bool clear) {
        auto action = clear ? std::exchange(Complete, nullptr) : Complete;
        if (action) action(std::move(value));
    }
    void Clear() { Complete = nullptr; }

    std::function<void(T)> Complete;
};

}  // namespace Qelto
