#pragma once
// Liveness tokens: an owner holds a LifeToken; anyone may keep a LifeWatch that tests false
// once the owner has ended its life (destroyed, or Kill() called).
#include <memory>

namespace engine {

class LifeWatch;

class LifeToken {
public:
    LifeToken() : _alive(std::make_shared<char>(1)) {}
    ~LifeToken() = default;
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;
    LifeToken(LifeToken&&) noexcept = default;
    LifeToken& operator=(LifeToken&&) noexcept = default;

    void Kill() { _alive.reset(); }
    bool Alive() const { return static_cast<bool>(_alive); }
    LifeWatch Watch() const;

private:
    std::shared_ptr<char> _alive;
};

class LifeWatch {
public:
    LifeWatch() = default;
    bool Alive() const { return !_alive.expired(); }
    explicit operator bool() const { return Alive(); }

private:
    friend class LifeToken;
    explicit LifeWatch(std::weak_ptr<char> w) : _alive(std::move(w)) {}
    std::weak_ptr<char> _alive;
};

inline LifeWatch LifeToken::Watch() const { return LifeWatch(_alive); }

}  // namespace engine
