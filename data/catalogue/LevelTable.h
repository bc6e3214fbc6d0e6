#pragma once
// A per-level table: level key ("lvl_" + level in decimal, levels from 0) to an integer, in the
// order the content gives them.
#include "data/catalogue/OrderedMap.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zelv::Data {

inline constexpr std::string_view PrefixLevel = "lvl_";

inline std::string LevelKey(int32_t level) { return std::string(PrefixLevel) + std::to_string(level); }

// True when `key` is exactly the level key of `level` (no allocation).
inline bool IsLevelKey(std::string_view key, int32_t level) {
    if (key.size() <= PrefixLevel.size() || key.substr(0, PrefixLevel.size()) != PrefixLevel) return false;
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, level);
    if (ec != std::errc{}) return false;
    return key.substr(PrefixLevel.size()) == std::string_view(buf, static_cast<size_t>(end - buf));
}

// The number after "lvl_", when the key is a level key with a decimal number.
inline std::optional<int32_t> LevelOfKey(std::string_view key) {
    if (key.size() <= PrefixLevel.size() || key.substr(0, PrefixLevel.size()) != PrefixLevel) return std::nullopt;
    auto digits = key.substr(PrefixLevel.size());
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc{} || ptr != digits.data() + digits.size()) return std::nullopt;
    return v;
}

struct LevelTable {
    OrderedMap<std::string, int32_t> Entries;

    std::optional<int32_t> AtLevel(int32_t level) const {
        for (auto& [k, v] : Entries)
            if (IsLevelKey(k, level)) return v;
        return std::nullopt;
    }
    bool empty() const { return Entries.empty(); }
    size_t size() const { return Entries.size(); }
    bool operator==(const LevelTable& o) const { return Entries == o.Entries; }
};

}  // namespace Zelv::Data
