#pragma once
// Checked conversion of numbers that come from outside the program (a save, a content file, a
// setting, a server's answer) to integers. Every reader of such numbers goes through these: a
// value that is not whole or lies outside the target type's range answers nullopt, for the reader
// to report as an error of that value, never a wrapped, rounded or undefined integer.
//
// The range test of a double is exact: the limits of a 64-bit integer are not representable as
// doubles (INT64_MAX rounds up to 2^63), so they are compared as the powers of two they bound.
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace engine::numbers {

// An integer of another type, when its value fits.
template <std::integral I, std::integral J>
    requires(!std::is_same_v<I, bool>)
constexpr std::optional<I> ToInteger(J v) {
    if (!std::in_range<I>(v)) return std::nullopt;
    return static_cast<I>(v);
}

// The whole part of `v` (toward zero), when it fits; nullopt for NaN and infinities.
template <std::integral I>
    requires(!std::is_same_v<I, bool>)
std::optional<I> TruncateToInteger(double v) {
    if (!std::isfinite(v)) return std::nullopt;
    const double t = std::trunc(v);
    // [lo, hi): -2^digits (signed) or 0, up to 2^digits exclusive; both exact as doubles.
    const double hi = std::ldexp(1.0, std::numeric_limits<I>::digits);
    const double lo = std::is_signed_v<I> ? -hi : 0.0;
    if (t < lo || t >= hi) return std::nullopt;
    return static_cast<I>(t);
}

// A double that must be a whole number, when it fits.
template <std::integral I>
    requires(!std::is_same_v<I, bool>)
std::optional<I> ToInteger(double v) {
    if (!std::isfinite(v) || v != std::trunc(v)) return std::nullopt;
    return TruncateToInteger<I>(v);
}

// A JSON number (any document type with nlohmann's number queries), when it is whole and fits.
template <std::integral I, class JsonValue>
    requires(!std::is_same_v<I, bool>)
std::optional<I> IntegerOfJson(const JsonValue& j) {
    if (j.is_number_unsigned()) return ToInteger<I>(j.template get<uint64_t>());
    if (j.is_number_integer()) return ToInteger<I>(j.template get<int64_t>());
    if (j.is_number_float()) return ToInteger<I>(j.template get<double>());
    return std::nullopt;
}

// A JSON number as a float, when it is finite and within float's range (a double beyond it would
// not convert to a float at all).
template <class JsonValue>
std::optional<float> FloatOfJson(const JsonValue& j) {
    if (!j.is_number()) return std::nullopt;
    const double d = j.template get<double>();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return std::nullopt;
    return static_cast<float>(d);
}

// The same for readers that report by exception (content field readers): std::invalid_argument
// when the value is not such a number.
template <class JsonValue>
float FloatOrThrow(const JsonValue& j) {
    if (auto v = FloatOfJson(j)) return *v;
    throw std::invalid_argument(j.is_number() ? "a number out of range" : std::string("expected a number, got ") + j.type_name());
}

// a + b, when the sum fits.
template <std::integral I>
    requires(!std::is_same_v<I, bool>)
constexpr std::optional<I> Add(I a, I b) {
    I out{};
    if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
    return out;
}

}  // namespace engine::numbers
