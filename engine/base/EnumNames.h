#pragma once
// Enumerations whose member names are data (log texts, keys, analytics names) are declared once
// from an X-macro list, so names and values cannot drift apart:
//
//   #define RACE_END_REASON(X) X(Finish, 0) X(PilotDown, 1)
//   ROVER_NAMED_ENUM(RaceEndReason, int, RACE_END_REASON)
//
//   engine::EnumName(RaceEndReason::PilotDown)      -> "PilotDown"
//   engine::EnumParse<RaceEndReason>("PilotDown")   -> RaceEndReason::PilotDown
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

template <typename E>
struct EnumTable {
    std::vector<std::pair<E, std::string_view>> entries;

    std::string_view Name(E value) const {
        for (auto& [v, n] : entries)
            if (v == value) return n;
        return {};
    }
    std::optional<E> Parse(std::string_view name) const {
        for (auto& [v, n] : entries)
            if (n == name) return v;
        return std::nullopt;
    }
    std::optional<E> ParseIgnoreCase(std::string_view name) const {
        for (auto& [v, n] : entries) {
            if (n.size() != name.size()) continue;
            bool same = true;
            for (size_t i = 0; i < n.size() && same; ++i)
                same = std::tolower(static_cast<unsigned char>(n[i])) == std::tolower(static_cast<unsigned char>(name[i]));
            if (same) return v;
        }
        return std::nullopt;
    }
};

// Found by argument-dependent lookup: ROVER_NAMED_ENUM defines EnumTableOf(E) beside E.
template <typename E>
const EnumTable<E>& TableOf() { return EnumTableOf(E{}); }

template <typename E>
std::string_view EnumName(E value) { return TableOf<E>().Name(value); }

// The member name, or the number when the value has no name (as a C# enum prints).
template <typename E>
std::string EnumToString(E value) {
    auto n = TableOf<E>().Name(value);
    if (!n.empty()) return std::string(n);
    return std::to_string(static_cast<long long>(value));
}

template <typename E>
std::optional<E> EnumParse(std::string_view name) { return TableOf<E>().Parse(name); }

template <typename E>
const auto& EnumValues() { return TableOf<E>().entries; }

}  // namespace engine

#include <cctype>

#define ROVER_ENUM_MEMBER_(name, value) name = value,
#define ROVER_ENUM_ENTRY_(name, value) {EnumType_::name, #name},

#define ROVER_NAMED_ENUM(Type, Base, LIST)                                         \
    enum class Type : Base { LIST(ROVER_ENUM_MEMBER_) };                           \
    inline const ::engine::EnumTable<Type>& EnumTableOf(Type) {                    \
        using EnumType_ = Type;                                                    \
        static const ::engine::EnumTable<Type> table{{LIST(ROVER_ENUM_ENTRY_)}};   \
        return table;                                                              \
    }
