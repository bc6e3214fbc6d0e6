#pragma once
// An ordered list of callbacks. Add() returns a token for Remove(); Invoke() calls the callbacks
// present when it began, in the order added (one added meanwhile waits for the next call, one
// removed meanwhile still runs in this one).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine::ui {

template <typename... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Token Add(Handler h) {
        if (!h) return 0;
        _entries.push_back({++_next, std::make_shared<Handler>(std::move(h))});
        return _next;
    }
    bool Remove(Token t) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it)
            if (it->token == t) {
                _entries.erase(it);
                return true;
            }
        return false;
    }
    void Clear() { _entries.clear(); }
    size_t Count() const { return _entries.size(); }
    void Invoke(Args... args) const {
        if (_entries.empty()) return;
        auto copy = _entries;
        for (auto& e : copy) (*e.handler)(args...);
    }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> _entries;
    Token _next = 0;
};

}  // namespace engine::ui
