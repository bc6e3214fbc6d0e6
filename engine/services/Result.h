#pragma once
// A value or the text of why there is none. Used where bad outside input is expected
// (decoding, parsing) and must be reported, never thrown or crashed on.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

template <typename T>
class Result {
public:
    static Result Ok(T value) {
        Result r;
        r._value.emplace(std::move(value));
        return r;
    }
    static Result Fail(std::string error) {
        Result r;
        r._error = std::move(error);
        return r;
    }

    bool ok() const { return _value.has_value(); }
    explicit operator bool() const { return ok(); }

    // Reading the value of a failed result is a programming error: it throws std::logic_error.
    const T& value() const& {
        if (!_value) throw std::logic_error("Result: no value (" + _error + ")");
        return *_value;
    }
    T& value() & {
        if (!_value) throw std::logic_error("Result: no value (" + _error + ")");
        return *_value;
    }
    T&& value() && {
        if (!_value) throw std::logic_error("Result: no value (" + _error + ")");
        return std::move(*_value);
    }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T value_or(T fallback) const { return _value ? *_value : std::move(fallback); }

    // Empty when ok.
    const std::string& error() const { return _error; }

private:
    Result() = default;
    std::optional<T> _value;
    std::string _error;
};

}  // namespace engine
