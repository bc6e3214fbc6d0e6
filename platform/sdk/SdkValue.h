#pragma once
// One loosely typed value of the SDK layer: an analytics field, a user-property key or value, or
// an item of a key/value list. It is what the layer's operations take where the native side
// accepts "any object":
//   - integers (32-bit), single-precision floats, booleans and texts keep their kind;
//   - a named enumeration (ROVER_NAMED_ENUM) becomes the text of its member name;
//   - null is the empty value.
// Doubles and 64-bit integers are refused at compile time: say which kind is meant.
#include "engine/base/EnumNames.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace Qelto {

template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { EnumTableOf(e); };

class SdkValue {
public:
    enum class Kind { Null, Int, Float, Bool, Text };

    SdkValue() = default;
    SdkValue(std::nullptr_t) {}
    SdkValue(int value) : _v(static_cast<int32_t>(value)) {}
    SdkValue(float value) : _v(value) {}
    SdkValue(bool value) : _v(value) {}
    SdkValue(const char* text) : _v(std::string(text ? text : "")) {}
    SdkValue(std::string text) : _v(std::move(text)) {}
    SdkValue(std::string_view text) : _v(std::string(text)) {}
    template <NamedEnum E>
    SdkValue(E value) : _v(engine::EnumToString(value)) {}
    SdkValue(double) = delete;
    SdkValue(long long) = delete;
    SdkValue(unsigned long long) = delete;
    SdkValue(long) = delete;
    SdkValue(unsigned long) = delete;

    Kind GetKind() const { return static_cast<Kind>(_v.index()); }
    bool IsNull() const { return GetKind() == Kind::Null; }
    int32_t AsInt() const { return std::get<int32_t>(_v); }
    float AsFloat() const { return std::get<float>(_v); }
    bool AsBool() const { return std::get<bool>(_v); }
    const std::string& AsText() const { return std::get<std::string>(_v); }

    // The value's text: decimal integers, "True"/"False", a float as its shortest round-trip
    // text, the text itself, "" for null.
    std::string ToText() const;

    friend bool operator==(const SdkValue&, const SdkValue&) = default;

private:
    std::variant<std::monostate, int32_t, float, bool, std::string> _v;
};

// Alternating keys and values, as the key/value operations take them.
using SdkValues = std::vector<SdkValue>;

}  // namespace Qelto
