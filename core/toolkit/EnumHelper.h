#pragma once
// Listing the values of a named enumeration (declared with ROVER_NAMED_ENUM) and the short name
// of a type ("RaceEndReason" for Zelv::GameModeManager::RaceEndReason).
#include "engine/base/EnumNames.h"

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Zelv::Utils {

namespace detail {
template <typename T>
constexpr std::string_view PrettyName() {
    return __PRETTY_FUNCTION__;
}
}  // namespace detail

// The type's name without namespaces or enclosing classes.
template <typename T>
std::string_view ShortTypeName() {
    std::string_view p = detail::PrettyName<T>();
    // "... PrettyName() [with T = ns::Outer::Name; std::string_view = ...]" (GCC) or
    // "... PrettyName() [T = ns::Outer::Name]" (Clang).
    auto start = p.find("T = ");
    if (start == std::string_view::npos) return p;
    start += 4;
    auto end = p.find_first_of(";]", start);
    std::string_view full = p.substr(start, end - start);
    auto colon = full.rfind("::");
    return colon == std::string_view::npos ? full : full.substr(colon + 2);
}

class EnumHelper {
public:
    // Every value of the enumeration, in ascending order of value.
    template <typename T>
        requires std::is_enum_v<T>
    static std::vector<T> Enumerate() {
        std::vector<T> values;
        for (auto& [v, name] : engine::EnumValues<T>()) values.push_back(v);
        std::sort(values.begin(), values.end(), [](T a, T b) {
            using U = std::underlying_type_t<T>;
            return static_cast<U>(a) < static_cast<U>(b);
        });
        values.erase(std::unique(values.begin(), values.end()), values.end());
        return values;
    }
};

}  // namespace Zelv::Utils
