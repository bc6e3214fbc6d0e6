#pragma once
// An ordered list of callbacks, the toolkit's form of a multicast event.
//
// Add() returns a token that Remove() takes. Invoke() calls the callbacks that were in the list
// when the call began, in the order they were added: a callback added during an invocation runs
// from the next one on, and a callback removed during an invocation still runs in that one
// (the list is copied before the first call, as a multicast delegate is).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace CoreToolkit {

template <typename... Args>
class HandlerList {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler handler) {
        if (!handler) return 0;
        Token t = ++_nextToken;
        _entries.push_back({t, std::make_shared<Handler>(std::move(handler))});
        return t;
    }
    // Removes the callback with this token; false when it is not (or no longer) in the list.
    bool Remove(Token token) {
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (it->token == token) {
                _entries.erase(it);
                return true;
            }
        }
        return false;
    }
    void Clear() { _entries.clear(); }
    std::size_t Count() const { return _entries.size(); }
    bool Empty() const { return _entries.empty(); }

    // Same-argument callers: the arguments are passed by the declared types (use references for
    // objects that must not be copied).
    void Invoke(Args... args) const {
        if (_entries.empty()) return;
        auto snapshot = _entries;
        for (auto& e : snapshot) (*e.handler)(args...);
    }

private:
    struct Entry {
        Token token;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> _entries;
    Token _nextToken = 0;
};

}  // namespace CoreToolkit
