#include "core/toolkit/FloatRounding.h"

#include "engine/base/Log.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace Zelv::Utils {

int FloatRounding::ToIntFromFloat(float input) {
    // The product is stored as a float before rounding: the ties the game relies on (12.5,
    // 14.5, 267.5) exist only in single precision.
    volatile float product = input * static_cast<float>(FLOAT_ACCURACY);
    const float p = product;
    if (std::isnan(p)) return 0;
    const float r = std::nearbyint(p);  // default rounding mode: nearest, ties to even
    if (r >= 2147483648.f) return INT_MAX;
    if (r < -2147483648.f) return INT_MIN;
    return static_cast<int>(r);
}

float FloatRounding::ToFloatFromInt(int input) { return static_cast<float>(input) / static_cast<float>(FLOAT_ACCURACY); }

float FloatRounding::ToFloatFromIntStr(std::string_view input) {
    std::string_view s = input;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float value = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(value)) {
        engine::log::Error("FloatRounding not converted: " + std::string(input));
        return 0;
    }
    return value / static_cast<float>(FLOAT_ACCURACY);
}

}  // namespace Zelv::Utils
