#pragma once
// A value holder that tells its subscribers when an assignment changes it (or when forced), and
// hands the current value to a new subscriber at once. Main thread only.
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace Zelv::Data {

template <class T>
class Observable {
public:
    using Handler = std::function<void(const T&)>;

    Observable() = default;
    explicit Observable(T v) : _value(std::move(v)) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const T& Value() const { return _value; }

    // Stores the value; subscribers hear of it only when it differs from the stored one.
    void SetValue(T v) {
        if (v == _value) return;
        _value = std::move(v);
        Publish();
    }
    void SetValueAndForceNotify(T v) {
        _value = std::move(v);
        Publish();
    }

    // Calls `h` with the current value now and with every later change. Returns an id for Unsubscribe.
    size_t Subscribe(Handler h) {
        size_t id = ++_lastId;
        _handlers.emplace_back(id, std::move(h));
        _handlers.back().second(_value);
        return id;
    }
    void Unsubscribe(size_t id) {
        for (auto it = _handlers.begin(); it != _handlers.end(); ++it)
            if (it->first == id) {
                _handlers.erase(it);
                return;
            }
    }
    size_t SubscriberCount() const { return _handlers.size(); }

private:
    void Publish() {
        auto copy = _handlers;  // a handler may subscribe or unsubscribe
        for (auto& [id, h] : copy) h(_value);
    }

    T _value{};
    size_t _lastId = 0;
    std::vector<std::pair<size_t, Handler>> _handlers;
};

}  // namespace Zelv::Data
