// The saved record's JSON form: exact keys in declaration order, null for absent values, missing
// keys left at their creation values, and texts that do not fit refused rather than half-read.
#include "ProfileTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace profile_test;

namespace {

// Uses ordered_json because plain nlohmann::json sorts its keys, which would hide a change of
// order. Only the top level is listed.
std::vector<std::string> Keys(const std::string& text) {
    auto j = nlohmann::ordered_json::parse(text);
    std::vector<std::string> keys;
    for (auto& [k, v] : j.items()) keys.push_back(k);
    return keys;
}

}  // namespace

TEST(ProfileRecord, WritesEveryFieldInDeclarationOrderWithNullForAbsent) {
    Profile p;
    std::string text = ToJson(p);
    std::vector<std::string> expected{
        "ID", "session_index", "int_app_version", "timestamp", "prev_timestamp", "installtime",
        "company_mission_selected", "ad_counter", "funny_game", "ttl_stars", "can_linking", "user",
        "daily_deals_config", "weekly_offer_config", "agendas_config", "active_pilot_skin", "available_pilot_skins",
        "tutorial_steps", "inapps", "opened_stars_rewards", "opened_stars_prem_rewards", "active_events",
        "opened_pack_history", "seemed_parts", "opened_update_rewards", "opened_hints", "viewed_hints", "update_time",
        "watched_time", "wallet", "garage_1", "company_missions", "rover_parts", "part_cards", "ad_block_shop",
        "shop_config", "available_part_packs"};
    // Compares the whole list, so a field added, dropped or moved in Profile has to be changed
    // here too. It also proves the keys exist, which the null checks below cannot: operator[] on a
    // non-const json inserts null for a missing key.
    EXPECT_EQ(Keys(text), expected);
    auto j = nlohmann::json::parse(text);
    EXPECT_TRUE(j["user"].is_null());
    EXPECT_TRUE(j["garage_1"].is_null());
    EXPECT_TRUE(j["ID"].is_null());
    // A plain number has no absent state, so it is written with its creation value instead of
    // null.
    EXPECT_EQ(j["session_index"], 0);
}

TEST(ProfileRecord, MissingKeysKeepCreationValuesAndTheNextWriteHasNull) {
    Profile p = ProfileFromJson(R"({"ID":"x","timestamp":5,"wallet":[{"ID":"coins","count":3}]})");
    EXPECT_EQ(p.ID, "x");
    EXPECT_EQ(p.timestamp, 5);
    EXPECT_FALSE(p.user.has_value());
    EXPECT_FALSE(p.garage_1.has_value());
    // Stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(p.wallet);
    EXPECT_EQ((*p.wallet)[0], SubclassCurrency("coins", 3));
    auto j = nlohmann::json::parse(ToJson(p));
    // Must come before the lookup below, which would itself create a missing "user" as null.
    EXPECT_TRUE(j.contains("user"));
    EXPECT_TRUE(j["user"].is_null());
}

TEST(ProfileRecord, RoundTripKeepsEveryValue) {
    Profile p = ProfileFromJson(kDefaultProfile);
    // Mixes a non-ASCII letter, quotes, a newline and a control character, which the writer must
    // escape and the reader restore.
    p.user = SocialData{"Näme \"q\"\n\x01", "id"};
    SubclassDailyDealsConfig deals;
    deals.day_index = 3;
    deals.slots = std::vector<Reward>{Reward{}};
    p.daily_deals_config = deals;
    // The lowest 32-bit value, to show that the sign and the full width survive.
    p.company_missions->front().seed = -2147483648LL;
    // Deliberately not sorted: the list must come back in its stored order.
    p.company_missions->front().best_times = std::vector<int32_t>{2500, 1980};
    Profile back = ProfileFromJson(ToJson(p));
    EXPECT_EQ(back, p);
    // Equal text as well as equal values, so saving a loaded profile does not alter the record.
    EXPECT_EQ(ToJson(back), ToJson(p));
}

TEST(ProfileRecord, InvalidUtf8IsWrittenSoThatItReadsBack) {
    Profile p;
    // 0xC3 announces a two-byte character, but 0x28 is a plain "(" and cannot continue it; 0xFF is
    // never valid in UTF-8.
    p.ID = std::string("bad\xC3\x28tail\xFF");
    Profile back = ProfileFromJson(ToJson(p));
    // Each bad byte becomes U+FFFD, bytes EF BF BD, while the "(" survives. The text therefore
    // reads back, but not as the original bytes.
    EXPECT_EQ(*back.ID, "bad\xEF\xBF\xBD(tail\xEF\xBF\xBD");
}

TEST(ProfileRecord, NewRewardHasSixEmptyListsNullIdAndZeroCounts) {
    auto j = nlohmann::ordered_json::parse(ToJson(Reward{}));
    EXPECT_TRUE(j["ID"].is_null());
    EXPECT_EQ(j["cards"], 0);
    EXPECT_EQ(j["stars"], 0);
    // A new reward's lists are written as [] and not as null, unlike the absent lists of a new
    // Profile.
    for (const char* list : {"missions", "currencies", "pilot_skins", "part_packs", "part_cards_over", "part_cards"})
        EXPECT_EQ(j[list], nlohmann::json::array()) << list;
    std::vector<std::string> order{"ID", "missions", "currencies", "cards", "stars", "pilot_skins", "part_packs",
                                   "part_cards_over", "part_cards"};
    EXPECT_EQ(Keys(ToJson(Reward{})), order);
}

// The result is the smallest entry. An empty or absent list gives the largest int32_t, so any
// recorded time compares as better or equal. Negative entries are not filtered out: {-5, 7} gives
// -5.
TEST(ProfileRecord, BestTime) {
    struct Case {
        std::optional<std::vector<int32_t>> times;
        int32_t best;
    } cases[] = {
        {std::vector<int32_t>{2500, 1980, 2210}, 1980},
        {std::vector<int32_t>{}, 2147483647},
        {std::nullopt, 2147483647},
        {std::vector<int32_t>{-5, 7}, -5},
    };
    for (auto& c : cases) {
        SubclassMissionProgress m;
        m.best_times = c.times;
        EXPECT_EQ(m.GetBestTime(), c.best);
    }
}

TEST(ProfileRecord, TextsThatDoNotFitAreRefused) {
    const char* bad[] = {
        "",
        "{",
        R"({"ID": "a", "wallet": [{"ID": "coins", "count": 5})",            // truncated
        "\x89PNG\r\n garbage",
        R"([1, 2, 3])",                                                       // not an object
        R"({"wallet": [{"ID": "coins", "count": "500"}]})",                   // a number as text
        R"({"wallet": {"ID": "coins"}})",                                     // an object for a list
        R"({"session_index": 2147483648})",                                   // out of range
        R"({"timestamp": 1.5})",                                              // not whole
        R"({"company_missions": [{"ID": "l1_m1", "completed": "yes"}]})",
        R"({"ID": 7})",
    };
    // Syntax errors and values of the wrong type must surface as the same exception type, so a
    // caller needs to catch only one.
    for (const char* text : bad) EXPECT_THROW(ProfileFromJson(text), json_map::JsonMapError) << text;
}

// A stack overflow would bring down the whole test program instead of failing one check, so the
// depth has to end in an ordinary exception.
TEST(ProfileRecord, DeeplyNestedGarbageIsRefusedWithoutExhaustingTheStack) {
    std::string deep(100000, '[');
    EXPECT_THROW(ProfileFromJson(deep), json_map::JsonMapError);
    // Balanced brackets are valid JSON, so this text cannot be refused for a missing end as the
    // first one can.
    std::string closed = std::string(60000, '[') + std::string(60000, ']');
    EXPECT_THROW(ProfileFromJson(closed), json_map::JsonMapError);
    // Here the top level is an object, so the refusal must come from the value inside the field.
    std::string inField = R"({"user": )" + std::string(60000, '[') + std::string(60000, ']') + "}";
    EXPECT_THROW(ProfileFromJson(inField), json_map::JsonMapError);
}

TEST(ProfileRecord, LenientWhereNothingIsLost) {
    // 12.0 is whole and so fits an integer, the null list element is dropped, a 1 counts as true
    // and the unknown key is ignored.
    Profile p = ProfileFromJson(R"({"timestamp": 12.0, "tutorial_steps": [1, null, 2],
        "company_missions": [{"ID": "m", "completed": 1, "seed": 9007199254740993}], "unknown_key": {"a": 1}})");
    EXPECT_EQ(p.timestamp, 12);
    EXPECT_EQ(*p.tutorial_steps, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(p.company_missions->front().completed);
    // This is 2^53 + 1, which a double cannot hold: passing through one would give
    // 9007199254740992.
    EXPECT_EQ(p.company_missions->front().seed, 9007199254740993LL);
}
