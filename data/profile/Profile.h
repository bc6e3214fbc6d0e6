#pragma once
// The saved profile record and its sub-records and the answer shapes of the profile service (the
// granted-reward, currency, position and card records it shares with the catalogue are in
// data/catalogue/RewardRecords.h). Plain records: public fields in declaration order, which is also
// the order of their JSON keys. An absent string, record or list (std::nullopt) is written as null.
#include "data/catalogue/RewardRecords.h"
#include "data/profile/JsonMap.h"

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace Zelv::Backend {

struct SocialData {
    OptString social_nickname;
    OptString social_id;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("social_nickname", s.social_nickname); v("social_id", s.social_id); }
    bool operator==(const SocialData&) const = default;
};

struct SubclassPartPacks {
    OptString ID;
    int32_t complete_time = 0;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("ID", s.ID); v("complete_time", s.complete_time); }
    bool operator==(const SubclassPartPacks&) const = default;
};

struct SubclassUpdateTime {
    OptString name;
    int32_t time = 0;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("name", s.name); v("time", s.time); }
    bool operator==(const SubclassUpdateTime&) const = default;
};

struct SubclassMissionProgress {
    OptString ID;
    bool completed = false;
    int32_t stars = 0;
    int32_t total_time = 0;
    int32_t total_mileage = 0;
    int32_t total_coins = 0;
    OptList<SubclassPosition> last_positions;
    std::optional<SubclassPosition> record_position;
    OptList<int32_t> best_times;
    int64_t seed = 0;

    // The smallest of best_times, or INT32_MAX when there is none.
    int32_t GetBestTime() const;

    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("ID", s.ID); v("completed", s.completed); v("stars", s.stars); v("total_time", s.total_time);
        v("total_mileage", s.total_mileage); v("total_coins", s.total_coins); v("last_positions", s.last_positions);
        v("record_position", s.record_position); v("best_times", s.best_times); v("seed", s.seed);
    }
    bool operator==(const SubclassMissionProgress&) const = default;
};

struct SubclassPartInfo {
    OptString ID;
    int32_t level = 0;
    int32_t count = 0;
    bool extra = false;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("ID", s.ID); v("level", s.level); v("count", s.count); v("extra", s.extra); }
    bool operator==(const SubclassPartInfo&) const = default;
};

struct SubclassAgendasConfig {
    OptList<int32_t> complete_time;
    OptList<std::string> active_slots;
    OptList<std::string> unlocked_slots;
    OptList<std::string> opened_slots;
    OptString rewards_road;
    OptList<int32_t> opened_rewards;
    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("complete_time", s.complete_time); v("active_slots", s.active_slots); v("unlocked_slots", s.unlocked_slots);
        v("opened_slots", s.opened_slots); v("rewards_road", s.rewards_road); v("opened_rewards", s.opened_rewards);
    }
    bool operator==(const SubclassAgendasConfig&) const = default;
};

struct SubclassItemPrice {
    OptString ID;
    std::optional<SubclassCurrency> currency;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("ID", s.ID); v("currency", s.currency); }
    bool operator==(const SubclassItemPrice&) const = default;
};

struct SubclassDailyDealsConfig {
    int32_t complete_time = 0;
    int32_t day_index = 0;
    OptList<std::string> active_slots;
    OptList<SubclassItemPrice> slots_prices;
    OptList<Reward> slots;
    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("complete_time", s.complete_time); v("day_index", s.day_index); v("active_slots", s.active_slots);
        v("slots_prices", s.slots_prices); v("slots", s.slots);
    }
    bool operator==(const SubclassDailyDealsConfig&) const = default;
};

struct SubclassWeeklyOffersConfig {
    int32_t day_index = 0;
    OptList<std::string> active_slots;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("day_index", s.day_index); v("active_slots", s.active_slots); }
    bool operator==(const SubclassWeeklyOffersConfig&) const = default;
};

struct SubclassCardsRarity {
    int32_t common = 0;
    int32_t rare = 0;
    int32_t epic = 0;
    int32_t legendary = 0;
    template <class S, class V>
    static void Fields(S& s, V&& v) { v("common", s.common); v("rare", s.rare); v("epic", s.epic); v("legendary", s.legendary); }
    bool operator==(const SubclassCardsRarity&) const = default;
};

struct SubclassDropReward {
    OptString ID;
    int32_t stars = 0;
    bool active = false;
    OptString chest_id;
    int32_t starting_time = 0;
    int32_t coins = 0;
    int32_t crystals = 0;
    int32_t keycards = 0;
    int32_t special_cards = 0;
    std::optional<SubclassCardsRarity> cards;
    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("ID", s.ID); v("stars", s.stars); v("active", s.active); v("chest_id", s.chest_id);
        v("starting_time", s.starting_time); v("coins", s.coins); v("crystals", s.crystals); v("keycards", s.keycards);
        v("special_cards", s.special_cards); v("cards", s.cards);
    }
    bool operator==(const SubclassDropReward&) const = default;
};

// One part of a saved rover construction (garage_1, replays): position in hundredths, rotation in
// degrees; `flip` set (true) on a mirrored part. An unmirrored part is written without the key, so
// its record reads as before and an older record without it is not mirrored.
struct SubclassRoverModelElement {
    OptString ID;
    OptString name;
    std::optional<SubclassPosition> position;
    int32_t rotation = 0;
    std::optional<bool> flip;
    bool Mirrored() const { return flip.value_or(false); }
    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("ID", s.ID); v("name", s.name); v("position", s.position); v("rotation", s.rotation);
        if (!std::is_const_v<S> || s.flip) v("flip", s.flip);
    }
    bool operator==(const SubclassRoverModelElement&) const = default;
};

struct Profile {
    OptString ID;
    int32_t session_index = 0;
    int32_t int_app_version = 0;
    int32_t timestamp = 0;
    int32_t prev_timestamp = 0;
    int32_t installtime = 0;
    OptString company_mission_selected;
    int32_t ad_counter = 0;
    int32_t funny_game = 0;
    int32_t ttl_stars = 0;
    int32_t can_linking = 0;
    std::optional<SocialData> user;
    std::optional<SubclassDailyDealsConfig> daily_deals_config;
    std::optional<SubclassWeeklyOffersConfig> weekly_offer_config;
    std::optional<SubclassAgendasConfig> agendas_config;
    OptList<std::string> active_pilot_skin;
    OptList<std::string> available_pilot_skins;
    OptList<int32_t> tutorial_steps;
    OptList<std::string> inapps;
    OptList<int32_t> opened_stars_rewards;
    OptList<int32_t> opened_stars_prem_rewards;
    OptList<std::string> active_events;
    OptList<std::string> opened_pack_history;
    OptList<std::string> seemed_parts;
    OptList<int32_t> opened_update_rewards;
    OptList<std::string> opened_hints;
    OptList<std::string> viewed_hints;
    OptList<SubclassUpdateTime> update_time;
    OptList<SubclassUpdateTime> watched_time;
    OptList<SubclassCurrency> wallet;
    OptList<SubclassRoverModelElement> garage_1;
    OptList<SubclassMissionProgress> company_missions;
    OptList<SubclassPartInfo> rover_parts;
    OptList<SubclassCardInfo> part_cards;
    OptList<SubclassDropReward> ad_block_shop;
    OptList<SubclassDropReward> shop_config;
    OptList<SubclassPartPacks> available_part_packs;

    template <class S, class V>
    static void Fields(S& s, V&& v) {
        v("ID", s.ID);
        v("session_index", s.session_index);
        v("int_app_version", s.int_app_version);
        v("timestamp", s.timestamp);
        v("prev_timestamp", s.prev_timestamp);
        v("installtime", s.installtime);
        v("company_mission_selected", s.company_mission_selected);
        v("ad_counter", s.ad_counter);
        v("funny_game", s.funny_game);
        v("ttl_stars", s.ttl_stars);
        v("can_linking", s.can_linking);
        v("user", s.user);
        v("daily_deals_config", s.daily_deals_config);
        v("weekly_offer_config", s.weekly_offer_config);
        v("agendas_config", s.agendas_config);
        v("active_pilot_skin", s.active_pilot_skin);
        v("available_pilot_skins", s.available_pilot_skins);
        v("tutorial_steps", s.tutorial_steps);
        v("inapps", s.inapps);
        v("opened_stars_rewards", s.opened_stars_rewards);
        v("opened_stars_prem_rewards", s.opened_stars_prem_rewards);
        v("active_events", s.active_events);
        v("opened_pack_history", s.opened_pack_history);
        v("seemed_parts", s.seemed_parts);
        v("opened_update_rewards", s.opened_update_rewards);
        v("opened_hints", s.opened_hints);
        v("viewed_hints", s.viewed_hints);
        v("update_time", s.update_time);
        v("watched_time", s.watched_time);
        v("wallet", s.wallet);
        v("garage_1", s.garage_1);
        v("company_missions", s.company_missions);
        v("rover_parts", s.rover_parts);
        v("part_cards", s.part_cards);
        v("ad_block_shop", s.ad_block_shop);
        v("shop_config", s.shop_config);
        v("available_part_packs", s.available_part_packs);
    }
    bool operator==(const Profile&) const = default;
};

// Answer of an operation that grants nothing.
// Answers hand out the service's live profile read-only: changing it is the service's job alone.
struct ProfileRequest {
    const Backend::Profile* Profile = nullptr;  // the live profile of the service
};

struct ProfileAndReward {
    const Backend::Profile* profile = nullptr;  // the live profile of the service
    std::vector<Reward> rewards;
};

// Answer of every rewarding operation: the live profile and the rewards granted, in order.
struct ProfileAndRewardResponse {
    ProfileAndReward profileAndRewardResponse;
};

// JSON text of a record, and back. Reading raises json_map::JsonMapError for a text that does not
// parse or whose values do not fit the fields.
std::string ToJson(const Profile& p);
Profile ProfileFromJson(std::string_view text);
std::string ToJson(const Reward& r);
Reward RewardFromJson(std::string_view text);

}  // namespace Zelv::Backend
