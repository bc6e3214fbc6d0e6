#pragma once
// Composite formatting of texts with positional placeholders, as the localisation texts use
// them: "{0}" is replaced by the first argument, "{1:D2}" by the second with a format, "{0,5}"
// pads to width 5 (negative: to the left), "{{" and "}}" stand for literal braces.
//
// Numbers are written without regard to the device locale: integers in plain decimal, floats
// in their shortest round-trip form ("1.5", "2", "1E+21"), booleans as "True" / "False".
// Supported number formats: D<n> (digits, zero-padded), F<n> (fixed decimals), N<n> (fixed
// decimals with "," groups), X<n> / x<n> (hexadecimal), and simple custom patterns built from
// '0', '#', '.' and ',' ("0.00", "#,0"). An unknown format writes the plain value.
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace CoreToolkit {

class FormatArg {
public:
    FormatArg(bool v) : _value(v) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>)
    FormatArg(T v) : _value(static_cast<long long>(v)) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>)
    FormatArg(T v) : _value(static_cast<unsigned long long>(v)) {}
    FormatArg(float v) : _value(v) {}
    FormatArg(double v) : _value(v) {}
    FormatArg(std::string v) : _value(std::move(v)) {}
    FormatArg(std::string_view v) : _value(std::string(v)) {}
    FormatArg(const char* v) : _value(std::string(v ? v : "")) {}

    // The argument written with a format ("" for none).
    std::string ToString(std::string_view format = {}) const;

private:
    std::variant<bool, long long, unsigned long long, float, double, std::string> _value;
};

using FormatArgs = std::vector<FormatArg>;

template <typename T>
concept FormatArgLike = std::constructible_from<FormatArg, T>;

// The formatted text, or nullopt when the format is malformed or names an argument that is
// not given (the caller decides what to show then).
std::optional<std::string> TryFormatComposite(std::string_view format, std::span<const FormatArg> args);

// Shortest round-trip texts of floating-point numbers, as the game writes them.
std::string FloatToText(float value);
std::string DoubleToText(double value);

}  // namespace CoreToolkit
