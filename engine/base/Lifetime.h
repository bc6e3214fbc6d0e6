#pragma once
// Liveness tokens: an owner holds a LifeToken; anyone may keep a LifeWatch that tests false
// once the owner has ended its life (destroyed, or Kill() called). Callbacks registered with
// OnKill run once, when that happens (subscriptions bound to an object's life use this).
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class LifeWatch;

class LifeToken {
public:
    LifeToken() : _state(std::make_shared<State>()) {}
    ~LifeToken() { Kill(); }
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    // Ends the life: watches test absent, then the OnKill callbacks run in registration order.
    void Kill() {
        if (!_state) return;
        auto callbacks = std::move(_state->onKill);
        _state.reset();
        for (auto& c : callbacks)
            if (c) c();
    }
    bool Alive() const { return static_cast<bool>(_state); }
    LifeWatch Watch() const;
    // Runs at once when the life has already ended.
    void OnKill(std::function<void()> callback) {
        if (!_state) {
            if (callback) callback();
            return;
        }
        _state->onKill.push_back(std::move(callback));
    }

private:
    struct State {
        std::vector<std::function<void()>> onKill;
    };
    std::shared_ptr<State> _state;
    friend class LifeWatch;
};

class LifeWatch {
public:
    LifeWatch() = default;
    bool Alive() const { return !_state.expired(); }
    explicit operator bool() const { return Alive(); }

private:
    friend class LifeToken;
    explicit LifeWatch(std::weak_ptr<LifeToken::State> w) : _state(std::move(w)) {}
    std::weak_ptr<LifeToken::State> _state;
};

inline LifeWatch LifeToken::Watch() const { return LifeWatch(_state); }

}  // namespace engine
