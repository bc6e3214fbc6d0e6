#pragma once
// The records the catalogue and the profile service share: a currency amount, a position, a part's
// cards and one granted reward. Plain records in the saved profile's form: public fields in
// declaration order, which is also the order of their JSON keys (the profile's JSON mapping reads
// and writes them); an absent string or list (std::nullopt) is written as null.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Zelv::Backend {

using OptString = std::optional<std::string>;
template <class T>
using OptList = std::optional<std::vector<T>>;

struct SubclassCurrency {
    OptString ID;
    int32_t count = 0;
    SubclassCurrency() = default;
    SubclassCurrency(std::string id, int32_t c) : ID(std::move(id)), count(c) {}
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("ID", s.ID); v("count", s.count); }
    bool operator==(const SubclassCurrency&) const = default;
};

struct SubclassPosition {
    int32_t x = 0;
    int32_t y = 0;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("x", s.x); v("y", s.y); }
    bool operator==(const SubclassPosition&) const = default;
};

struct SubclassCardInfo {
    OptString ID;
    int32_t count = 0;
    SubclassCardInfo() = default;
    SubclassCardInfo(std::string id, int32_t c) : ID(std::move(id)), count(c) {}
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("ID", s.ID); v("count", s.count); }
    bool operator==(const SubclassCardInfo&) const = default;
};

// One granted reward.
struct Reward {
    OptString ID;  // never set by the service
    OptList<std::string> missions = std::vector<std::string>{};
    OptList<SubclassCurrency> currencies = std::vector<SubclassCurrency>{};
    int32_t cards = 0;
    int32_t stars = 0;
    OptList<std::string> pilot_skins = std::vector<std::string>{};
    OptList<std::string> part_packs = std::vector<std::string>{};
    OptList<SubclassCardInfo> part_cards_over = std::vector<SubclassCardInfo>{};
    OptList<SubclassCardInfo> part_cards = std::vector<SubclassCardInfo>{};

    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("ID", s.ID); v("missions", s.missions); v("currencies", s.currencies); v("cards", s.cards);
        v("stars", s.stars); v("pilot_skins", s.pilot_skins); v("part_packs", s.part_packs);
        v("part_cards_over", s.part_cards_over); v("part_cards", s.part_cards);
    }
    bool operator==(const Reward&) const = default;
};

}  // namespace Zelv::Backend
