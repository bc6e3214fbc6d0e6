// The profile service: loading and recovery, granting with card caps, currencies, and every
// operation's main path and refusals. A refused operation must leave the live profile, the
// committed store and the one-time flags exactly as they were.
#include "ProfileTestSupport.h"

#include "engine/base/Log.h"

#include <gtest/gtest.h>

using namespace profile_test;

namespace {

// Shared ground for the tests below: a ServiceWorld supplies the fake tables, store, random source
// and analytics, while LocalService is reached through static calls. Its state therefore outlives
// a single test, so each test loads it in SetUp and drops it in TearDown.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::SetConsoleEnabled(false);
        world.Start();
    }
    // Runs before the members are destroyed, so the service lets go of its state while the store
    // and tables it was given in world still exist.
    void TearDown() override { LocalService::Reset(); }

    // Gives the live profile by reference, so a call after an operation shows the new state. To
    // compare with an earlier state, take a copy or its ToJson text first, as ExpectRefused does.
    const Profile& P() { return LocalService::ProfileService(); }

    // Runs `op`, expects it to raise E, and checks that nothing at all changed.
    template <class E, class F>
    void ExpectRefused(F&& op) {
        std::string liveBefore = ToJson(P());
        // These are copies, not references: a reference to the store's maps would change along
        // with the operation and the comparisons below could not fail.
        auto committedBefore = world.store->committed;
        // The working values count as much as the committed ones. Anything a refused operation
        // left in memory would be written out by the next successful save, long after the refusal.
        auto memoryBefore = world.store->memory;
        size_t eventsBefore = world.analytics.events.size();
        EXPECT_THROW(op(), E);
        // Comparing JSON text makes a failure print both whole profiles, so the field that moved
        // can be read from the test output.
        EXPECT_EQ(ToJson(P()), liveBefore);
        EXPECT_EQ(world.store->committed, committedBefore);
        EXPECT_EQ(world.store->memory, memoryBefore);
        EXPECT_EQ(world.analytics.events.size(), eventsBefore);
    }

    // Reads what was really committed, not the working copy. A missing key makes at() throw and a
    // value of another type makes std::get throw, so either one fails the test instead of giving a
    // made-up text.
    std::string Committed() { return std::get<std::string>(world.store->committed.at(std::string(LocalService::KEY_SERVICE_PROFILE))); }

    ServiceWorld world;
};

}  // namespace

// ---- loading -------------------------------------------------------------------------------

TEST_F(ServiceTest, FirstStartWritesTheDefaultProfile) {
    EXPECT_EQ(P(), ProfileFromJson(kDefaultProfile));
    // The default is not just held in memory: it is committed at the first start, in exactly the
    // text that ToJson gives for the live profile.
    EXPECT_EQ(Committed(), ToJson(P()));
    EXPECT_EQ(LocalService::SavedText(), Committed());
}

TEST_F(ServiceTest, RestartReadsTheStoredProfile) {
    // Changes the default first. Without this a restart that simply wrote the default again would
    // pass as well.
    LocalService::ProfileAddTutorialStep(4);
    std::string before = ToJson(P());
    auto r = world.Restart();
    EXPECT_EQ(r.status, LoadResult::Status::Loaded);
    EXPECT_TRUE(r.playerMessageKey.empty());
    EXPECT_EQ(ToJson(P()), before);
}

// For each bad text, a restart must do four things: report RecoveredCorrupt with a message for the
// player, keep the old text under a key of its own, log the failure, and commit a fresh default
// profile.
TEST_F(ServiceTest, UnreadableStoredProfileIsKeptAsideAndTheGameGoesOn) {
    std::string good = ToJson(P());
    // The list mixes broken syntax, as in a record cut in half, with valid JSON whose values do
    // not fit. For example 2147483648 is one more than a 32-bit count can hold and must be
    // refused, not wrapped to a negative balance.
    const std::string bad[] = {good.substr(0, good.size() / 2), "\x7f\x45LF garbage \xff\xfe", "",
                               R"({"wallet": [{"ID": "coins", "count": "many"}]})",
                               // numbers past the field's range, the first as a double that rounds INT64_MAX up
                               R"({"company_missions": [{"ID": "l1_m1", "seed": 9223372036854775808.0}]})",
                               R"({"company_missions": [{"ID": "l1_m1", "seed": 9223372036854775808}]})",
                               R"({"wallet": [{"ID": "coins", "count": 2147483648}]})",
                               // a bare null, and one list nested far beyond any record
                               "null", R"({"tutorial_steps": )" + std::string(200000, '[') + std::string(200000, ']') + "}"};
    for (const auto& text : bad) {
        // Written straight into the committed map, past the service, as if the record had been
        // damaged between two runs. The store is not renewed between rounds, so copies kept aside
        // in earlier rounds are still there when the next is made.
        world.store->committed[std::string(LocalService::KEY_SERVICE_PROFILE)] = text;
        // Has to exist before the restart, since the message it looks for is logged during the
        // load.
        engine::LogCapture log;
        auto r = world.Restart();
        EXPECT_EQ(r.status, LoadResult::Status::RecoveredCorrupt);
        EXPECT_FALSE(r.playerMessageKey.empty());
        // rfind with start position 0 can match only at the start, so a result of 0 means the key
        // begins with this prefix. The rest of the key is left open.
        ASSERT_EQ(r.keptAsideKey.rfind("##qelto_key_service_profile_corrupt_", 0), 0u) << r.keptAsideKey;
        // The kept text must match byte for byte, also for texts that are not valid JSON or hold
        // odd bytes; a parsed and rewritten copy would lose what the player had.
        EXPECT_EQ(std::get<std::string>(world.store->committed.at(r.keptAsideKey)), text);
        EXPECT_TRUE(log.ContainsSubstring("LocalService.Load: the saved profile cannot be read"));
        EXPECT_EQ(P(), ProfileFromJson(kDefaultProfile));
        EXPECT_EQ(Committed(), ToJson(P()));
    }
}

// The once-only flags go with the profile that paid them: after a recovery the new profile earns
// the first-win and three-star rewards again; flags of other kinds stay.
TEST_F(ServiceTest, ARecoveredProfileEarnsItsOnceOnlyRewardsAgain) {
    // Sets both once-only flags of l1_m1, so that the second finish at the end of the test can
    // tell whether the recovery cleared them.
    LocalService::ProfileFinishCompanyMission("l1_m1", {6124}, {}, {10.f, 1.f}, {200, 0});
    // A flag key is the prefix followed directly by the mission ID. This one holds 0, so clearing
    // just the flags that are set to 1 would leave it behind and fail the loop below.
    world.store->SetInt("##mission_first_reward_get_donel9_m9", 0);  // as a read of an absent flag writes it
    world.store->SetInt("##agenda_complete_7", 2);
    // Moves the two flags from the store's working values into the committed ones, because the
    // restart works from what was committed.
    ASSERT_TRUE(world.store->Save());
    world.store->committed[std::string(LocalService::KEY_SERVICE_PROFILE)] = std::string("{\"wallet\": [");
    auto r = world.Restart();
    ASSERT_EQ(r.status, LoadResult::Status::RecoveredCorrupt);
    EXPECT_EQ(std::get<std::string>(world.store->committed.at(r.keptAsideKey)), "{\"wallet\": [");
    // Names each leftover key instead of comparing a count with zero, so a failure says which flag
    // survived.
    for (auto& key : world.store->KeysWithPrefix("##mission_")) ADD_FAILURE() << "still set: " << key;
    EXPECT_EQ(std::get<int>(world.store->committed.at("##agenda_complete_7")), 2);

    // The run brings no coins of its own, so the 150 coins and 5 crystals expected below are the
    // one-time rewards alone. With a flag still set, part of that sum would be absent.
    auto a = LocalService::ProfileFinishCompanyMission("l1_m1", {6124}, {}, {10.f, 1.f}, {200, 0});
    EXPECT_EQ(*a.profileAndRewardResponse.rewards[0].currencies, (std::vector<SubclassCurrency>{{"coins", 150}, {"crystals", 5}}));
}

// A load that changes a saved value (not only fills a gap) keeps the text as it was, once.
TEST_F(ServiceTest, ALoadThatChangesASavedValueKeepsTheTextAsItWas) {
    // The coins are below zero and must be raised to 0, which loses information; hence the old
    // text is kept although the load itself counts as Loaded and not as a recovery.
    const std::string negative = R"({"wallet":[{"ID":"coins","count":-40},{"ID":"crystals","count":3}]})";
    world.store->committed[std::string(LocalService::KEY_SERVICE_PROFILE)] = negative;
    auto r = world.Restart();
    EXPECT_EQ(r.status, LoadResult::Status::Loaded);
    EXPECT_EQ(CountOf(P(), "coins"), 0);
    ASSERT_EQ(r.keptAsideKey.rfind("##qelto_key_service_profile_corrupt_", 0), 0u) << r.keptAsideKey;
    EXPECT_EQ(std::get<std::string>(world.store->committed.at(r.keptAsideKey)), negative);
    // Compares parsed profiles, so the test asks for equal content in the committed record and the
    // live profile, whatever the layout of the text.
    EXPECT_EQ(ProfileFromJson(Committed()), P());
    // Once: the repaired record loads as it is, and gaps alone keep nothing aside.
    auto again = world.Restart();
    EXPECT_TRUE(again.keptAsideKey.empty());
    // Still the single copy from the first restart: the second load found coins at 0 and had
    // nothing to change.
    EXPECT_EQ(world.store->KeysWithPrefix(LocalService::KEY_CORRUPT_PREFIX).size(), 1u);
    // Nothing here is wrong, there are just entries and lists absent. Filling them is reported in
    // repairs, but since no saved value is altered no copy is made.
    world.store->committed[std::string(LocalService::KEY_SERVICE_PROFILE)] = std::string(R"({"wallet":[{"ID":"coins","count":4}]})");
    auto gaps = world.Restart();
    EXPECT_FALSE(gaps.repairs.empty());
    EXPECT_TRUE(gaps.keptAsideKey.empty());
}

TEST_F(ServiceTest, StoredValueOfAnotherTypeIsKeptAside) {
    // An int under the profile's key, where a string belongs. It must lead to the same recovery as
    // unreadable text, not to an exception out of the load.
    world.store->committed[std::string(LocalService::KEY_SERVICE_PROFILE)] = 7;
    auto r = world.Restart();
    EXPECT_EQ(r.status, LoadResult::Status::RecoveredCorrupt);
    EXPECT_EQ(P(), ProfileFromJson(kDefaultProfile));
}

TEST_F(ServiceTest, GapsOfAnOlderRecordAreFilledOnLoad) {
    // Three kinds of gap in one record: whole lists that are absent, a part without its card
    // entry, and a mission that has just its ID. The negative coins add a value that must be
    // changed too.
    world.store->committed[std::string(LocalService::KEY_SERVICE_PROFILE)] = std::string(
        R"({"wallet":[{"ID":"coins","count":-40}],"rover_parts":[{"ID":"part_terra_wheel","level":0,"count":1}],
            "company_missions":[{"ID":"l1_m1"}]})");
    auto r = world.Restart();
    EXPECT_EQ(r.status, LoadResult::Status::Loaded);
    EXPECT_FALSE(r.repairs.empty());
    EXPECT_TRUE(P().tutorial_steps && P().garage_1 && P().available_part_packs);
    EXPECT_EQ(CountOf(P(), "coins"), 0);
    // The record has no card list at all, so this entry can only come from the repair. It keeps
    // the rule that an owned part has a card entry.
    ASSERT_NE(Cards(P(), "part_terra_wheel"), nullptr);
    auto* m = Mission(P(), "l1_m1");
    EXPECT_TRUE(m->last_positions && m->best_times && m->record_position);
    // A finish works on the repaired entry.
    LocalService::ProfileFinishCompanyMission("l1_m1", {6000}, {}, {10, 1}, {100, 0});
    EXPECT_TRUE(Mission(P(), "l1_m1")->completed);
}

TEST_F(ServiceTest, MissingDefaultProfileIsAnError) {
    world.defaultText.clear();
    // A new store holds no profile, so Start has to fall back on the default text that was just
    // cleared. With the old store it could have loaded the profile committed in SetUp.
    world.store = std::make_unique<FakeStore>();
    EXPECT_THROW(world.Start(), ProfileError);
    // The failed start must not leave a half-built profile that later calls would take for a
    // loaded one.
    EXPECT_FALSE(LocalService::IsLoaded());
}

// ---- granting and card caps ----------------------------------------------------------------

TEST_F(ServiceTest, GrantingCardsRespectsTheCapAndCompensatesTheRest) {
    // Each row grants cards of one part and follows them through the cap. First row: 18 held under
    // a cap of 20 leaves room for 2, so of 7 cards 2 are added, 5 are over, and 5 * 10 = 50 coins
    // are paid.
    struct Case {
        const char* part;
        int held;         // -1: not owned, no card entry
        // More than one entry means the same part is listed several times in one reward. With 15
        // held, entries of 4 and 4 take the room of 5 in order: 4, then 1.
        std::vector<int> grants;
        std::vector<int> added;
        int over;
        int coins;        // compensation
    } cases[] = {
        {"part_terra_wheel", 18, {7}, {2}, 5, 50},          // Common cap 20, 10 coins a card
        {"part_terra_wheel", 20, {3}, {0}, 3, 30},
        {"part_terra_wheel", 25, {1}, {0}, 1, 10},          // already over the cap: no room
        {"part_terra_wheel", 2, {7}, {7}, 0, 0},
        {"part_terra_wheel", 15, {4, 4}, {4, 1}, 0, 0},     // only the first entry's overflow counts
        {"part_terra_cockpit", 9, {3}, {1}, 2, 60},         // Rare cap 10, 30 coins a card
        {"part_terra_turbo", -1, {7}, {5}, 2, 200},         // not owned: full Epic cap 5
    };
    for (auto& c : cases) {
        // Every row needs the starting profile again; cards and coins left from the row before
        // would change both the room and the balance.
        world.Fresh();
        // The -1 row skips this call, because setting a count, even 0, is not the same as having
        // no entry at all.
        if (c.held >= 0) LocalService::SetCardInfo(c.part, c.held);
        Reward r;
        for (int g : c.grants) r.part_cards->emplace_back(c.part, g);
        int coinsBefore = CountOf(P(), "coins");
        Reward granted = LocalService::AddRewardToProfile(r, Reason::open_chest_reward);
        SCOPED_TRACE(std::string(c.part) + " held " + std::to_string(c.held));
        // An entry that was cut to 0 stays in the answer, so the granted list lines up with the
        // requested one index by index.
        ASSERT_EQ(granted.part_cards->size(), c.grants.size());
        int total = 0;
        for (size_t i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ((*granted.part_cards)[i].count, c.added[i]);
            total += c.added[i];
        }
        // One entry is expected in each row, also where nothing was over: the count is then 0.
        ASSERT_EQ(granted.part_cards_over->size(), 1u);
        EXPECT_EQ((*granted.part_cards_over)[0], SubclassCardInfo(c.part, c.over));
        // A part over its cap keeps what it has. With 25 held the total stays 25 and is not pulled
        // down to 20.
        EXPECT_EQ(Cards(P(), c.part)->count, std::max(c.held, 0) + total);
        EXPECT_EQ(CountOf(P(), "coins") - coinsBefore, c.coins);
        if (c.coins) {
            // The compensation is appended to the reward's own currencies, so the answer shows the
            // player the same coins that the wallet received.
            EXPECT_EQ(granted.currencies->back(), SubclassCurrency("coins", c.coins));
        }
        EXPECT_NE(Part(P(), c.part), nullptr);
    }
}

// One card is enough to own a part. The part begins at level 1 with one copy and its extra
// property closed, and the Epic cap of 5 leaves room for 4 more cards.
TEST_F(ServiceTest, CardsOfANewPartMakeItOwnedAtItsFirstLevel) {
    Reward r;
    r.part_cards->emplace_back("part_terra_turbo", 1);
    LocalService::AddRewardToProfile(r, Reason::open_chest_reward);
    auto* part = Part(P(), "part_terra_turbo");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->level, 1);
    EXPECT_EQ(part->count, 1);
    EXPECT_FALSE(part->extra);
    EXPECT_EQ(LocalService::GetRemainCount("part_terra_turbo"), 4);
}

TEST_F(ServiceTest, GrantAppliesSkinsMissionsPacksAndCurrenciesInOneSave) {
    Reward r;
    r.pilot_skins->push_back("suit_gold_helm");
    // Already available in the default profile. The list checked below still names it once, so
    // granting a skin twice adds no duplicate.
    r.pilot_skins->push_back("basic_helm");
    r.missions->push_back("l2_m1");
    r.part_packs->push_back("pack_terra");
    r.currencies->emplace_back("crystals", 5);
    int saves = world.store->saves;
    LocalService::AddRewardToProfile(r, Reason::agenda_gift);
    // One save for five different changes means they are committed together. A save per change
    // could leave a reward half given if a later one failed.
    EXPECT_EQ(world.store->saves, saves + 1);
    EXPECT_EQ(*P().available_pilot_skins, (std::vector<std::string>{"basic_helm", "suit_gold_helm"}));
    EXPECT_NE(Mission(P(), "l2_m1"), nullptr);
    EXPECT_TRUE(LocalService::HasAvailablePartPack("pack_terra"));
    EXPECT_EQ(CountOf(P(), "crystals"), 55);
}

// Each reward here begins with a valid 100 coins and goes wrong in a later part. ExpectRefused
// then proves that those coins are gone from the profile and the store as well.
TEST_F(ServiceTest, GrantsThatCannotBeAppliedChangeNothing) {
    // Builds the reward inside the lambda under test and returns it by value, so every attempt
    // starts from a new reward and shares nothing with the others.
    auto with = [](auto fill) {
        Reward r;
        r.currencies->emplace_back("coins", 100);  // applied before the failing entry would be
        fill(r);
        return r;
    };
    ExpectRefused<ProfileKeyNotFound>([&] {
        LocalService::AddRewardToProfile(with([](Reward& r) { r.currencies->emplace_back("gems", 3); }), Reason::unknown);
    });
    ExpectRefused<ProfileKeyNotFound>([&] {
        LocalService::AddRewardToProfile(with([](Reward& r) { r.missions->push_back("l9_m9"); }), Reason::unknown);
    });
    ExpectRefused<ProfileKeyNotFound>([&] {
        LocalService::AddRewardToProfile(with([](Reward& r) { r.part_cards->emplace_back("part_nowhere", 1); }), Reason::unknown);
    });
    // Legendary parts have no card cap.
    ExpectRefused<ProfileKeyNotFound>([&] {
        LocalService::AddRewardToProfile(with([](Reward& r) { r.part_cards->emplace_back("part_ice_relic", 1); }), Reason::unknown);
    });
    ExpectRefused<ProfileInsufficientFunds>([&] {
        // The wallet starts with 50 crystals, so taking 51 is the smallest charge that must fail.
        LocalService::AddRewardToProfile(with([](Reward& r) { r.currencies->emplace_back("crystals", -51); }), Reason::unknown);
    });
}

// ---- currencies ------------------------------------------------------------------------------

TEST_F(ServiceTest, CurrencyChangesReportEventsAndBalances) {
    // The starting wallet has 500 coins, 50 crystals and 20 keycards, which gives the balances in
    // the rows, such as 500 + 40 = 540. The event depends on the sign of the change, the property
    // on the currency.
    struct Case {
        const char* id;
        int change;
        const char* event;  // nullptr: none
        const char* property;
        int balance;
    } cases[] = {
        {"coins", 40, "resources_get", "cur_player_coin", 540},
        {"crystals", -10, "resources_consume", "cur_player_diamond", 40},
        {"keycards", 0, nullptr, "cur_player_key", 20},
        {"xmas_bell", 3, "resources_get", nullptr, 3},
    };
    for (auto& c : cases) {
        world.Fresh();
        // Drops whatever was recorded while the world was set up, so the counts below belong to
        // the one change under test.
        world.analytics = {};
        LocalService::ModifyCurrency(SubclassCurrency(c.id, c.change), Reason::agenda_reward);
        EXPECT_EQ(CountOf(P(), c.id), c.balance);
        if (c.event) {
            ASSERT_EQ(world.analytics.events.size(), 1u);
            auto& e = world.analytics.events[0];
            EXPECT_EQ(e.name, c.event);
            ASSERT_EQ(e.fields.size(), 3u);
            EXPECT_EQ(e.fields[0], (std::pair<std::string, AnalyticsValue>{"resources_type", std::string(c.id)}));
            // The amount is reported without its sign: -10 crystals is sent as 10, and the event
            // name tells the direction.
            EXPECT_EQ(e.fields[1], (std::pair<std::string, AnalyticsValue>{"resources_change", int64_t{std::abs(c.change)}}));
            EXPECT_EQ(e.fields[2], (std::pair<std::string, AnalyticsValue>{"reason", std::string("agenda_reward")}));
        } else {
            EXPECT_TRUE(world.analytics.events.empty());
        }
        if (c.property) {
            ASSERT_EQ(world.analytics.properties.size(), 1u);
            EXPECT_EQ(world.analytics.properties[0], (std::pair<std::string, AnalyticsValue>{c.property, int64_t{c.balance}}));
        } else {
            EXPECT_TRUE(world.analytics.properties.empty());
        }
    }
}

// Analytics leave after the operation has ended: a sink that throws, or one that reads the service,
// sees a committed operation that stays committed.
TEST_F(ServiceTest, AFailingAnalyticsSinkNeverFailsACommittedOperation) {
    // A sink that does the two worst things in one call: it starts another operation and then
    // throws. If records were sent from inside the running operation, the inner one would meet a
    // half-finished profile.
    struct ThrowingSink : IProfileAnalytics {
        int calls = 0;
        int32_t coinsSeen = -1;
        void DoEventMultiple(std::string_view, const std::vector<std::pair<std::string, AnalyticsValue>>&) override {
            ++calls;
            // Reads 540 only if the 40 coins have already been applied when the sink is called.
            coinsSeen = LocalService::Balance(CurrencyTypes::COINS);
            LocalService::ProfileAddTutorialStep(9);  // another operation may run from here
            throw std::runtime_error("sink down");
        }
        void SetUserProperty(std::string_view, const AnalyticsValue&) override { throw std::runtime_error("sink down"); }
        void TrySetUserProperty_max_level_id(std::string_view) override { throw std::runtime_error("sink down"); }
    } sink;
    // Builds the setup by hand, because the sink has to replace the world's own analytics. Data,
    // store and random source stay the same, so the service loads the profile that SetUp
    // committed.
    LocalServiceSetup setup;
    setup.data = &world.data;
    setup.store = world.store.get();
    setup.analytics = &sink;
    setup.random = &world.random;
    LocalService::Setup(setup);
    engine::LogCapture log;
    EXPECT_NO_THROW(LocalService::ModifyCurrency(SubclassCurrency("coins", 40), Reason::agenda_reward));
    // Stays at 1 because adding a tutorial step raises no event. An inner operation that raised
    // one would call this sink again from within itself.
    EXPECT_EQ(sink.calls, 1);
    EXPECT_EQ(sink.coinsSeen, 540);
    EXPECT_EQ(CountOf(P(), "coins"), 540);
    // Covers both changes: the coins from the outer operation and step 9 from the inner one must
    // be in the committed record and not just in memory.
    EXPECT_EQ(ProfileFromJson(Committed()), P());
    EXPECT_EQ(*P().tutorial_steps, (std::vector<int32_t>{9}));
    EXPECT_TRUE(log.ContainsSubstring("LocalService: an analytics record was not sent (sink down); the operation stands"));
}

// The limit is the balance itself: 501 of 500 coins is refused and exactly 500 is accepted,
// leaving 0. IDs are matched with their case, so "Coins" is an unknown currency.
TEST_F(ServiceTest, ChargesBeyondTheSavedBalanceAreRefused) {
    ExpectRefused<ProfileInsufficientFunds>([] { LocalService::ModifyCurrency(SubclassCurrency("coins", -501), Reason::unknown); });
    ExpectRefused<ProfileInsufficientFunds>([] { LocalService::ModifyCurrency(SubclassCurrency("stars", -1), Reason::unknown); });
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ModifyCurrency(SubclassCurrency("Coins", 1), Reason::unknown); });
    LocalService::ModifyCurrency(SubclassCurrency("coins", -500), Reason::unknown);
    EXPECT_EQ(CountOf(P(), "coins"), 0);
}

// Replaces the balance instead of adding to it, and raises no event, which is why other tests can
// use it to prepare a wallet. A negative balance is refused and not cut to 0.
TEST_F(ServiceTest, SetCurrencySetsWithoutAReport) {
    LocalService::SetCurrency(CurrencyItem(77, CurrencyTypes::KEYCARDS));
    EXPECT_EQ(CountOf(P(), "keycards"), 77);
    EXPECT_TRUE(world.analytics.events.empty());
    ExpectRefused<ProfileError>([] { LocalService::SetCurrency(CurrencyItem(-1, CurrencyTypes::KEYCARDS)); });
}

// ---- missions --------------------------------------------------------------------------------

TEST_F(ServiceTest, FirstAndThreeStarRewardsAreGivenOnceWithTheNextMissionOpened) {
    // The answer adds up the run and the one-time rewards: 37 collected coins plus 150 make 187,
    // and the wallet goes from 500 to 687. The 5 crystals come from the one-time rewards alone.
    auto a = LocalService::ProfileFinishCompanyMission("l1_m1", {6124}, {CurrencyItem(37, CurrencyTypes::COINS)},
                                                       {152.345f, 3.2f}, {200, 0});
    auto& rewards = a.profileAndRewardResponse.rewards;
    ASSERT_EQ(rewards.size(), 1u);
    EXPECT_EQ(*rewards[0].currencies, (std::vector<SubclassCurrency>{{"coins", 187}, {"crystals", 5}}));
    EXPECT_EQ(rewards[0].stars, 3);
    // Compares addresses: the answer points at the live profile, so it shows later changes too and
    // is not a snapshot of this finish.
    EXPECT_EQ(a.profileAndRewardResponse.profile, &P());
    EXPECT_EQ(CountOf(P(), "coins"), 687);
    EXPECT_EQ(CountOf(P(), "crystals"), 55);
    // The flags are read from the committed values, because they must be saved together with the
    // profile. Saved apart, a crash in between could pay the reward twice or not at all.
    EXPECT_EQ(std::get<int>(world.store->committed.at("##mission_first_reward_get_donel1_m1")), 1);
    EXPECT_EQ(std::get<int>(world.store->committed.at("##mission_three_star_reward_get_donel1_m1")), 1);
    EXPECT_NE(Mission(P(), "l1_m2"), nullptr);
    auto* m = Mission(P(), "l1_m1");
    EXPECT_TRUE(m->completed);
    EXPECT_EQ(m->stars, 3);
    // Positions are stored as whole hundredths with the rest cut off: 152.345 becomes 15234 and
    // 3.2 becomes 320.
    EXPECT_EQ(*m->last_positions, (std::vector<SubclassPosition>{{15234, 320}}));
    EXPECT_EQ(*m->record_position, (SubclassPosition{15234, 320}));
    EXPECT_EQ(m->total_mileage, 15234);
    EXPECT_EQ(m->total_coins, 37);
    EXPECT_EQ(*m->best_times, (std::vector<int32_t>{6124}));
    ASSERT_FALSE(world.analytics.properties.empty());
    EXPECT_EQ(world.analytics.properties.back(), (std::pair<std::string, AnalyticsValue>{"cur_player_level", int64_t{3}}));

    auto again = LocalService::ProfileFinishCompanyMission("l1_m1", {6500}, {CurrencyItem(20, CurrencyTypes::COINS)},
                                                           {100.f, 10.f}, {200, 0});
    EXPECT_EQ(*again.profileAndRewardResponse.rewards[0].currencies, (std::vector<SubclassCurrency>{{"coins", 20}}));
    EXPECT_EQ(CountOf(P(), "coins"), 707);
    // Fetched again instead of reusing m, since the finish in between may have moved or replaced
    // the entry it pointed to.
    m = Mission(P(), "l1_m1");
    // The record keeps the best of each axis on its own. This run reached less far (100 m, or
    // 10000) but higher (1000 against 320), so x stays from the first run and y comes from the
    // second.
    EXPECT_EQ(*m->record_position, (SubclassPosition{15234, 1000}));
    EXPECT_EQ(m->total_time, 6124 + 6500);

    // Flags survive a restart with the profile that paid them.
    world.Restart();
    auto third = LocalService::ProfileFinishCompanyMission("l1_m1", {1}, {}, {1.f, 1.f}, {200, 0});
    EXPECT_TRUE(third.profileAndRewardResponse.rewards[0].currencies->empty());
}

TEST_F(ServiceTest, BestTimesTakeTheLastFasterTimeOfTheRun) {
    // A run's times are compared with the best one held before it, and at most one is appended. In
    // the last row 5000 and 5500 both beat 6000; the later one, 5500, is kept even though 5000 is
    // faster.
    struct Case {
        std::vector<int32_t> before;
        std::vector<int32_t> run;
        std::vector<int32_t> after;
    } cases[] = {
        {{}, {6124}, {6124}},
        {{6000}, {6124}, {6000}},
        {{6000}, {6000}, {6000}},
        {{6000}, {5900}, {6000, 5900}},
        {{6000}, {5000, 7000, 5500}, {6000, 5500}},
    };
    for (auto& c : cases) {
        world.Fresh();
        // The new world may not have this mission open, and a finish of a mission without an entry
        // is refused.
        LocalService::UnlockMission("l1_m2");
        // Put the starting list in place through a finish per time (each one better than the last).
        for (auto t : c.before) LocalService::ProfileFinishCompanyMission("l1_m2", {t}, {}, {1, 0}, {1, 0});
        LocalService::ProfileFinishCompanyMission("l1_m2", c.run, {}, {1, 0}, {1, 0});
        EXPECT_EQ(*Mission(P(), "l1_m2")->best_times, c.after);
    }
}

// A finish can raise the stars but must not lower them. Here they were set to 5 directly, above
// what a finish gives, and the total counts them as 5 without cutting to 3.
TEST_F(ServiceTest, StarsSetAboveThreeStayAfterAFinish) {
    LocalService::SetMissionStar({{"l1_m1", 5}});
    LocalService::ProfileFinishCompanyMission("l1_m1", {100}, {}, {1, 0}, {1, 0});
    EXPECT_EQ(Mission(P(), "l1_m1")->stars, 5);
    EXPECT_EQ(LocalService::CalculateTotalStars(), 5);
}

TEST_F(ServiceTest, FinishOfAnUnknownMissionChangesNothing) {
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ProfileFinishCompanyMission("l7_m7", {1}, {}, {1, 0}, {1, 0}); });
    // Reading an absent flag writes it with 0, so a finish that looked at its flags before
    // checking the mission would leave this key behind.
    EXPECT_FALSE(world.store->committed.count("##mission_first_reward_get_donel7_m7"));
}

// Unlike a finish, leaving a mission neither completes it nor moves the record, which stays at 0,
// 0. Coins, mileage and last position do count: 40.5 is added as 4050, and 12 coins raise the
// wallet from 500 to 512.
TEST_F(ServiceTest, ExitRecordsTheRunAndKeepsItsCoins) {
    auto a = LocalService::ProfileExitFromCompanyMission("l1_m1", {900}, {CurrencyItem(12, CurrencyTypes::COINS)},
                                                         {40.5f, 1.0f}, "PilotDown");
    auto* m = Mission(P(), "l1_m1");
    EXPECT_EQ(m->total_coins, 12);
    EXPECT_EQ(m->total_mileage, 4050);
    EXPECT_EQ(*m->last_positions, (std::vector<SubclassPosition>{{4050, 100}}));
    EXPECT_FALSE(m->completed);
    EXPECT_EQ(*m->record_position, (SubclassPosition{0, 0}));
    EXPECT_EQ(*a.profileAndRewardResponse.rewards[0].currencies, (std::vector<SubclassCurrency>{{"coins", 12}}));
    EXPECT_EQ(CountOf(P(), "coins"), 512);
}

TEST_F(ServiceTest, SelectingAMissionDropsTheCargoPackagesOfTheConstruction) {
    LocalService::ProfileChangeCompanyMission("l1_m2");
    EXPECT_EQ(*P().company_mission_selected, "l1_m2");
    // The two parts that remain keep their order; the cargo packages that stood in the
    // construction are gone because they belong to the mission being left.
    ASSERT_EQ(P().garage_1->size(), 2u);
    EXPECT_EQ(*(*P().garage_1)[0].ID, "part_terra_cockpit");
    EXPECT_EQ(*(*P().garage_1)[1].ID, "part_terra_wheel");
    // Selecting a mission also creates its progress entry when it has none, so a finish can follow
    // directly.
    EXPECT_NE(Mission(P(), "l1_m2"), nullptr);
    EXPECT_EQ(world.analytics.maxLevel, (std::vector<std::string>{"l1_m2"}));
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ProfileChangeCompanyMission("nowhere"); });
}

// The list seemed_parts is what makes this reward a one-time one. A repeated call and a call for a
// part that is not owned are both answered with no reward, not refused, and the part that is not
// owned is not put on the list either.
TEST_F(ServiceTest, SeemedPartCoinsOnlyForOwnedPartsAndOnce) {
    auto a = LocalService::ProfileGetSeemedPartReward("part_terra_wheel", CurrencyItem(10, CurrencyTypes::COINS));
    EXPECT_EQ(a.profileAndRewardResponse.rewards.size(), 1u);
    EXPECT_EQ(CountOf(P(), "coins"), 510);
    EXPECT_EQ(LocalService::ProfileGetSeemedPartReward("part_terra_wheel", CurrencyItem(10, CurrencyTypes::COINS))
                  .profileAndRewardResponse.rewards.size(), 0u);
    EXPECT_EQ(LocalService::ProfileGetSeemedPartReward("part_terra_turbo", CurrencyItem(10, CurrencyTypes::COINS))
                  .profileAndRewardResponse.rewards.size(), 0u);
    EXPECT_EQ(CountOf(P(), "coins"), 510);
    EXPECT_EQ(*P().seemed_parts, (std::vector<std::string>{"part_terra_wheel"}));
}

// The text looks like JSON but its keys have no quotes, so the exact spacing and order are
// compared. An element whose rotation was not set is written with 0, and entries are joined by a
// comma without a space.
TEST_F(ServiceTest, GarageText) {
    std::vector<SubclassRoverModelElement> g(2);
    g[0].ID = "part_a";
    g[0].name = "part_a_1";
    g[0].position = SubclassPosition{-150, 20};
    g[0].rotation = 90;
    g[1].ID = "part_b";
    g[1].name = "b";
    g[1].position = SubclassPosition{0, 0};
    EXPECT_EQ(LocalService::GetGarageJSON(g),
              "[ { ID: \"part_a\", name: \"part_a_1\", position: { x: -150, y: 20 }, rotation: 90 },"
              "{ ID: \"part_b\", name: \"b\", position: { x: 0, y: 0 }, rotation: 0 } ]");
    // An empty construction keeps both inner spaces of the brackets, since there is nothing to put
    // between them.
    EXPECT_EQ(LocalService::GetGarageJSON({}), "[  ]");
    LocalService::ProfileSaveRoverConstruction(g);
    EXPECT_EQ(*P().garage_1, g);
}

TEST_F(ServiceTest, CheatSettersRefuseUnknownIds) {
    // The valid ID comes first on purpose: it must not stay unlocked when the second one turns out
    // to be unknown. The same holds for the stars on the next line.
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::UnlockMissions({"l1_m2", "nope"}); });
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::SetMissionStar({{"l1_m2", 3}, {"nope", 1}}); });
    auto done = LocalService::UnlockMissions({"l1_m2", "l1_m3"});
    EXPECT_EQ(done.size(), 2u);
    EXPECT_NE(Mission(P(), "l1_m3"), nullptr);
}

// ---- parts -----------------------------------------------------------------------------------

TEST_F(ServiceTest, UpgradeChargesThePriceAndSetsLevelAndCopies) {
    // Pays 200 of the 500 coins, which leaves 300. Cards are needed for the upgrade but not used
    // up, so the 8 held before are still 8 after it.
    LocalService::ProfileUpgradePart("part_terra_frame");  // level 1 -> 2 for 200 coins
    auto* part = Part(P(), "part_terra_frame");
    EXPECT_EQ(part->level, 2);
    EXPECT_EQ(part->count, 5);
    EXPECT_EQ(CountOf(P(), "coins"), 300);
    EXPECT_EQ(Cards(P(), "part_terra_frame")->count, 8);  // cards are a running total
    EXPECT_EQ(world.analytics.EventNames(), (std::vector<std::string>{"resources_consume"}));
}

TEST_F(ServiceTest, UpgradesThatCannotBePaidChangeNothing) {
    // One coin short of the price of 200, the closest case that must still be refused.
    LocalService::SetCurrency(CurrencyItem(199, CurrencyTypes::COINS));
    ExpectRefused<ProfileInsufficientFunds>([] { LocalService::ProfileUpgradePart("part_terra_frame"); });
}

TEST_F(ServiceTest, UpgradeRefusalsTable) {
    LocalService::ProfileUpgradePart("part_terra_frame");  // level 2
    // Plenty of coins but one crystal too few, so that the refusal below can come from the second
    // currency alone. Since coins alone would be enough, it shows that no currency is taken unless
    // the whole price can be paid.
    LocalService::SetCurrency(CurrencyItem(5000, CurrencyTypes::COINS));
    LocalService::SetCurrency(CurrencyItem(4, CurrencyTypes::CRYSTALS));
    // Level 3 also asks for 5 crystals: the coins must not be taken either.
    ExpectRefused<ProfileInsufficientFunds>([] { LocalService::ProfileUpgradePart("part_terra_frame"); });
    LocalService::SetCurrency(CurrencyItem(5, CurrencyTypes::CRYSTALS));
    LocalService::ProfileUpgradePart("part_terra_frame");
    // Level 3 costs 300 coins as well as the 5 crystals: 5000 - 300 = 4700.
    EXPECT_EQ(CountOf(P(), "coins"), 4700);
    // No level 4 price: the top level.
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ProfileUpgradePart("part_terra_frame"); });
    // A part that is not owned: answered, nothing changes, nothing is written.
    int saves = world.store->saves;
    // A part that is not owned is not an error, unlike a missing price. The count of saves shows
    // that not even an unchanged profile is written.
    LocalService::ProfileUpgradePart("part_terra_turbo");
    EXPECT_EQ(world.store->saves, saves);
}

// The first opening costs 400 of the 500 coins. The second finds the property open and takes
// nothing; with 100 coins left it could not pay again, so a repeated charge would show up as an
// exception.
TEST_F(ServiceTest, ExtraPropertyOpensOnce) {
    LocalService::ProfileOpenExtraPartProp("part_terra_frame");
    EXPECT_TRUE(Part(P(), "part_terra_frame")->extra);
    EXPECT_EQ(CountOf(P(), "coins"), 100);
    LocalService::ProfileOpenExtraPartProp("part_terra_frame");
    EXPECT_EQ(CountOf(P(), "coins"), 100);
    LocalService::ProfileOpenExtraPartProp("part_terra_turbo");  // not owned
    EXPECT_EQ(Part(P(), "part_terra_turbo"), nullptr);
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ProfileOpenExtraPartProp("part_terra_wheel"); });  // no cost
}

// Random draws: Value01 for "new part?" then "own pool?", then Range for the pick and the count.
// Pools at the start: other = wheel, frame, cockpit, turbo, spring (Terra); the pack holds turbo,
// cockpit and the Sand engine; wheel, frame and cockpit are owned.
TEST_F(ServiceTest, PackDrawTable) {
    // The values are queues that the draw must use up in order. Checking the card alone would miss
    // a changed number of draws, so both queues must be empty after each row.
    struct Case {
        const char* name;
        bool openedBefore;  // opened once before (which gives the turbo)
        std::vector<double> r01;
        std::vector<int64_t> picks;
        std::vector<std::string> ownedExtra;
        SubclassCardInfo card;
    } cases[] = {
        // First openings: a new part of the pack, or of the other pool for a pack without own parts.
        {"pack_terra", false, {0.9, 0.9}, {0}, {}, {"part_terra_turbo", 1}},
        {"pack_plain", false, {0.9}, {0}, {}, {"part_terra_turbo", 1}},
        // Later openings with equal weights: r < 0.5 means a new part / the pack's own pool.
        {"pack_terra", true, {0.1, 0.1}, {0}, {}, {"part_sand_engine", 1}},       // NewInContain
        {"pack_terra", true, {0.9, 0.1}, {1, 2}, {}, {"part_terra_cockpit", 12}},  // OldInContain, Rare 10..15
        {"pack_terra", true, {0.1, 0.9}, {0}, {}, {"part_terra_spring", 1}},      // NewInOther
        {"pack_terra", true, {0.9, 0.9}, {1, 5}, {}, {"part_terra_frame", 20}},    // OldInOther, Common 15..20
        // Fallbacks: no new part in the other pool -> the pack's; none in the pack -> the other pool's;
        // none anywhere -> an owned part of the pack.
        {"pack_terra", true, {0.1, 0.9}, {0}, {"part_terra_spring"}, {"part_sand_engine", 1}},
        {"pack_terra", true, {0.1, 0.1}, {0}, {"part_sand_engine"}, {"part_terra_spring", 1}},
        {"pack_terra", true, {0.1, 0.1}, {2, 3}, {"part_sand_engine", "part_terra_spring"}, {"part_sand_engine", 4}},
    };
    for (auto& c : cases) {
        world.Fresh();
        SCOPED_TRACE(c.name + std::string(c.openedBefore ? " again" : " first"));
        if (c.openedBefore) {
            // Feeds the pick for the first opening, which takes the turbo. The rows marked as
            // opened before count on it being owned from here on.
            world.random.ranges = {0};
            LocalService::ProfileGetPartPacksReward({c.name}, true);
            ASSERT_NE(Part(P(), "part_terra_turbo"), nullptr);
        }
        // Has to come after the first opening: parts owned earlier would change the pool from
        // which that opening picks.
        for (auto& p : c.ownedExtra) {
            SubclassPartInfo part;
            SubclassCardInfo card;
            LocalService::UnlockPart(p, part, card);
        }
        // Set last, so that the preparation above cannot use up numbers meant for the draw under
        // test.
        world.random.values01.assign(c.r01.begin(), c.r01.end());
        world.random.ranges.assign(c.picks.begin(), c.picks.end());
        EXPECT_EQ(LocalService::CreateCardReward(c.name), c.card);
        EXPECT_TRUE(world.random.values01.empty());
        EXPECT_TRUE(world.random.ranges.empty());
    }
}

TEST_F(ServiceTest, OwnedPartDrawWithAnEmptyOwnedPool) {
    // Nothing owned in the other pool: an owned part of the pack, else a new part, else a refusal.
    world.random.ranges = {0};
    // The second argument is the pack's pool, the third the other pool. Neither part is owned, so
    // the draw turns to new parts and finds the turbo in the other pool, although the pack also
    // has a new part to offer.
    EXPECT_EQ(LocalService::CalculatePartCardReward(PackRandomPartType::OldInOther, {"part_sand_engine"}, {"part_terra_turbo"}),
              SubclassCardInfo("part_terra_turbo", 1));
    world.random.ranges = {0, 1};
    // The cockpit is owned, so the pack's pool answers before any new part is tried: pick 0 of one
    // part, then 10 + 1 = 11 cards.
    EXPECT_EQ(LocalService::CalculatePartCardReward(PackRandomPartType::OldInOther, {"part_terra_cockpit"}, {"part_terra_turbo"}),
              SubclassCardInfo("part_terra_cockpit", 11));
    try {
        LocalService::CalculatePartCardReward(PackRandomPartType::OldInOther, {}, {});
        FAIL() << "expected a refusal";
    } catch (const ProfileError& e) {
        // With both pools empty no card is possible. The message is compared as a whole, with its
        // spaces and line breaks, and shows the kind of draw and both pools.
        EXPECT_EQ(std::string(e.what()), "开箱失败！随机部件失败 OldInOther contain卡池:\n [] other卡池:\n[] ");
    }
}

TEST_F(ServiceTest, PacksChargeKeycardsWithOneEventEach) {
    LocalService::SetCurrency(CurrencyItem(100, CurrencyTypes::KEYCARDS));
    world.analytics = {};
    auto a = LocalService::ProfileGetPartPacksReward({"pack_terra", "pack_plain"}, false);
    EXPECT_EQ(a.profileAndRewardResponse.rewards.size(), 2u);
    // The two packs cost 35 keycards together, 100 - 35 = 65.
    EXPECT_EQ(CountOf(P(), "keycards"), 65);
    int consumes = 0;
    // Counts one charge event for each pack. Compensation or other gains may add events of their
    // own, so the total number of events is not compared.
    for (auto& e : world.analytics.events) consumes += e.name == "resources_consume";
    EXPECT_EQ(consumes, 2);
    EXPECT_EQ(*P().opened_pack_history, (std::vector<std::string>{"pack_terra", "pack_plain"}));
}

// An opening of several packs is one operation. Whether the fault is an unknown pack or a lack of
// keycards for the second, the first pack's charge, card and history entry must go as well.
TEST_F(ServiceTest, PackOpeningsThatFailChangeNothing) {
    LocalService::SetCurrency(CurrencyItem(100, CurrencyTypes::KEYCARDS));
    // The second pack is unknown: the first one's keycards and card must not stay.
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ProfileGetPartPacksReward({"pack_terra", "pack_nowhere"}, false); });
    // Less than the 35 keycards that both packs cost together.
    LocalService::SetCurrency(CurrencyItem(30, CurrencyTypes::KEYCARDS));
    ExpectRefused<ProfileInsufficientFunds>([] { LocalService::ProfileGetPartPacksReward({"pack_terra", "pack_plain"}, false); });
    // Free packs pay nothing.
    LocalService::ProfileGetPartPacksReward({"pack_terra", "pack_plain"}, true);
    EXPECT_EQ(CountOf(P(), "keycards"), 30);
}

TEST_F(ServiceTest, SportPackGivesACardOfAPartThatCanTakeOne) {
    LocalService::SetCurrency(CurrencyItem(500, CurrencyTypes::CRYSTALS));
    // Picks the cockpit, the second candidate. The gift fills a part up to its cap: 1 of 10 cards
    // held gives 9.
    world.random.ranges = {1};  // candidates: wheel (17 room -> 17), cockpit (9 room -> 9)
    auto a = LocalService::BuySportPack();
    EXPECT_EQ((*a.profileAndRewardResponse.rewards[0].part_cards)[0], SubclassCardInfo("part_terra_cockpit", 9));
    EXPECT_EQ(CountOf(P(), "crystals"), 300);
    // Both candidates are now at their caps. A charge made before looking for a candidate would
    // take 200 crystals for nothing, and ExpectRefused would see it.
    LocalService::SetCardInfos({{"part_terra_wheel", 20}, {"part_terra_cockpit", 10}});
    ExpectRefused<ProfileError>([] { LocalService::BuySportPack(); });  // nothing left to give: not charged
}

TEST_F(ServiceTest, UnlockAndCardSetters) {
    SubclassPartInfo part;
    SubclassCardInfo card;
    // Both out parameters are filled from the profile. A part unlocked this way starts at level 0
    // with one card, not at level 1 as after a granted card.
    LocalService::UnlockPart("part_sand_engine", part, card);
    EXPECT_EQ(card.count, 1);
    EXPECT_EQ(part.level, 0);
    // Already owned: the call answers with the 3 cards it has and adds none.
    LocalService::UnlockPart("part_terra_wheel", part, card);
    EXPECT_EQ(card.count, 3);
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::SetCardInfo("part_nowhere", 3); });
    EXPECT_EQ(LocalService::GetMaxCardCount(RarityType::Rare), 10);
    EXPECT_THROW(LocalService::GetMaxCardCount(RarityType::Legendary), ProfileKeyNotFound);
    // Priced Legendary levels give Legendary parts a cap too.
    world.data.legendaryPrices = true;
    // The tables changed under a loaded service, so it is started again before the cap is asked
    // for.
    world.Restart();
    EXPECT_EQ(LocalService::GetMaxCardCount(RarityType::Legendary), 3);
    // Duplicates and order of the question are kept, so the answer can be longer than the number
    // of different parts.
    EXPECT_EQ(LocalService::GetLockParts({"part_terra_wheel", "part_terra_turbo", "part_terra_turbo"}),
              (std::vector<std::string>{"part_terra_turbo", "part_terra_turbo"}));
    EXPECT_FALSE(LocalService::IsUnlock({"part_terra_wheel", "part_terra_turbo"}));
    // Asking for the cards of a part that is not owned raises, where the test helper Cards gives a
    // null pointer.
    EXPECT_THROW(LocalService::GetCardInfo("part_terra_turbo"), ProfileKeyNotFound);
}

TEST_F(ServiceTest, CreateOrGetKeepsEveryOwnedPartWithACardEntry) {
    // Creates a missing part and its card entry together. The part has one copy but the entry
    // holds 0 cards, as nothing was granted.
    auto& part = LocalService::CreateOrGetRoverPart("part_terra_spring");
    EXPECT_EQ(part.count, 1);
    EXPECT_EQ(LocalService::GetCardInfo("part_terra_spring").count, 0);
    EXPECT_EQ(LocalService::CreateOrGetCurrency(CurrencyTypes::XMAS_BELL).count, 0);
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::CreateOrGetCurrency("gems"); });
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::CreateOrGetRoverPart("part_nowhere"); });
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::CreateOrGetMissionProgress("l0_m0"); });
    // Changing the cards of a part that is not owned makes it owned, so no card entry stands
    // without its part.
    LocalService::ModifyCardInfo(SubclassCardInfo("part_sand_engine", 2));
    EXPECT_NE(Part(P(), "part_sand_engine"), nullptr);
    EXPECT_EQ(Cards(P(), "part_sand_engine")->count, 2);
}

TEST_F(ServiceTest, OtherPoolFollowsTheBiomesOfOpenMissions) {
    // Holds owned and new parts alike; which of them can be drawn is decided later by the kind of
    // draw.
    EXPECT_EQ(LocalService::GetOtherPartCards(),
              (std::vector<std::string>{"part_terra_wheel", "part_terra_frame", "part_terra_cockpit", "part_terra_turbo",
                                        "part_terra_spring"}));
    // Opens a mission in another biome, and the pool grows from 5 to 6 without any change to the
    // parts owned.
    LocalService::UnlockMission("l2_m1");
    EXPECT_EQ(LocalService::GetOtherPartCards().size(), 6u);
}

// ---- star road, star pass, skins, hints ---------------------------------------------------------

TEST_F(ServiceTest, StarRoadStageIsClaimedOnce) {
    // Stars are set directly to reach stage 5 exactly, the lowest number that may claim it.
    LocalService::SetMissionStar({{"l1_m1", 5}});
    auto a = LocalService::ProfileGetStarroadReward(5);
    ASSERT_EQ(a.profileAndRewardResponse.rewards.size(), 1u);
    EXPECT_EQ(a.profileAndRewardResponse.rewards[0].cards, 4);
    EXPECT_EQ(CountOf(P(), "coins"), 800);
    EXPECT_EQ(Cards(P(), "part_terra_wheel")->count, 8);
    EXPECT_NE(Mission(P(), "l1_m3"), nullptr);
    EXPECT_EQ(*P().opened_stars_rewards, (std::vector<int32_t>{5}));
    std::string before = ToJson(P());
    // A second claim is answered with no reward and is not an error, unlike a stage that has not
    // been earned or does not exist.
    EXPECT_TRUE(LocalService::ProfileGetStarroadReward(5).profileAndRewardResponse.rewards.empty());
    EXPECT_EQ(ToJson(P()), before);
    // Sets the pass flag without paying for it, so that the wallet still shows the stage rewards
    // alone: keycards go from 20 to 27. The free claim of stage 5 does not use up the premium one.
    world.store->SetInt(LocalService::KEY_PAY_STAR_PASS, 1);
    LocalService::ProfileGetStarroadPremReward(5);
    EXPECT_EQ(CountOf(P(), "keycards"), 27);
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ProfileGetStarroadReward(6); });
}

TEST_F(ServiceTest, StarRoadStagesTheProfileHasNotEarnedAreRefused) {
    LocalService::SetMissionStar({{"l1_m1", 4}});
    ExpectRefused<ProfileError>([] { LocalService::ProfileGetStarroadReward(5); });      // 4 stars of 5
    ExpectRefused<ProfileError>([] { LocalService::ProfileGetStarroadPremReward(5); });  // and no star pass
    LocalService::SetMissionStar({{"l1_m1", 10}});
    ExpectRefused<ProfileError>([] { LocalService::ProfileGetStarroadPremReward(5); });  // stars, but no star pass
    // Stage 5 was refused earlier and is still unclaimed, so stages need not be taken in order.
    EXPECT_EQ(LocalService::ProfileGetStarroadReward(10).profileAndRewardResponse.rewards.size(), 1u);
}

TEST_F(ServiceTest, StarPassPaysAndSetsItsFlagTogether) {
    auto a = LocalService::PayStarPass();
    EXPECT_EQ(*a.profileAndRewardResponse.rewards[0].currencies, (std::vector<SubclassCurrency>{{"coins", 2000}, {"crystals", 100}}));
    EXPECT_TRUE(LocalService::HasStarPassFlag());
    // The flag is checked in the committed values: a pass paid for but not recorded would be lost
    // at the next start.
    EXPECT_EQ(std::get<int>(world.store->committed.at(std::string(LocalService::KEY_PAY_STAR_PASS))), 1);

    world.Start();
    // The service was given a bare pointer to the store, so the Start on the next line has to
    // follow before anything else calls the service. The new store also forgets the pass flag set
    // above.
    world.store = std::make_unique<FakeStore>();
    world.Start();
    // The first amount is not a number. The refusal must come before either currency is credited
    // and before the flag is set.
    world.data.starPass = StarPassRow{"lots", "2000"};
    ExpectRefused<ProfileError>([] { LocalService::PayStarPass(); });
    EXPECT_FALSE(LocalService::HasStarPassFlag());
}

TEST_F(ServiceTest, PilotSkinSlots) {
    // Worn skins are sorted into slots and written back as helm, chest, pants, whatever the order
    // of the changes. In the second row the pants are given first and still end up last.
    struct Case {
        std::vector<std::string> worn;
        std::vector<std::pair<Zelv::Data::SkinPartClothes, std::string>> change;
        std::vector<std::string> after;
    } cases[] = {
        {{"suit_a_helm", "suit_a_chest", "cap_pants"}, {{Zelv::Data::SkinPartClothes::Chest, "suit_b_chest"}},
         {"suit_a_helm", "suit_b_chest", "cap_pants"}},
        {{"h0_helm"}, {{Zelv::Data::SkinPartClothes::Pants, "p_pants"}, {Zelv::Data::SkinPartClothes::Helm, "h_helm"}},
         {"h_helm", "p_pants"}},
        {{"odd_gloves", "a_helm", "b_helm"}, {{Zelv::Data::SkinPartClothes::None, "x"}}, {"b_helm"}},
    };
    for (auto& c : cases) {
        // Overwrites the whole worn list, so the rows do not depend on each other and need no new
        // world.
        LocalService::ChangeSkin(c.worn);
        LocalService::ProfileChangePilotSkin(c.change);
        EXPECT_EQ(*P().active_pilot_skin, c.after);
    }
}

TEST_F(ServiceTest, HintsAndTutorialStepsAreListedOnceAndSavedEveryTime) {
    int saves = world.store->saves;
    LocalService::ProfileViewHint("hint_box");
    LocalService::ProfileViewHint("hint_box");
    LocalService::ProfileOpenHint("hint_box");
    LocalService::ProfileAddTutorialStep(2);
    LocalService::ProfileAddTutorialStep(2);
    // All five calls save, also the two that found their entry already listed. Viewed and opened
    // hints are separate lists, so the same ID appears once in each.
    EXPECT_EQ(world.store->saves, saves + 5);
    EXPECT_EQ(*P().viewed_hints, (std::vector<std::string>{"hint_box"}));
    EXPECT_EQ(*P().opened_hints, (std::vector<std::string>{"hint_box"}));
    EXPECT_EQ(*P().tutorial_steps, (std::vector<int32_t>{2}));
}

// ---- exchange, purchases, offers, agendas -------------------------------------------------------

TEST_F(ServiceTest, ExchangeTable) {
    // Takes all 50 crystals and gives 30 keycards, 20 + 30 = 50. The charge is reported before the
    // gain.
    LocalService::ProfileExchangeCurrency("ex_keys");
    EXPECT_EQ(CountOf(P(), "crystals"), 0);
    EXPECT_EQ(CountOf(P(), "keycards"), 50);
    EXPECT_EQ(world.analytics.EventNames(), (std::vector<std::string>{"resources_consume", "resources_get"}));
    ExpectRefused<ProfileInsufficientFunds>([] { LocalService::ProfileExchangeCurrency("ex_coins"); });
    ExpectRefused<ProfileError>([] { LocalService::ProfileExchangeCurrency("ex_odd"); });
    ExpectRefused<ProfileKeyNotFound>([] { LocalService::ProfileExchangeCurrency("ex_none"); });
}

TEST_F(ServiceTest, CrystalPurchaseFillsTheChestData) {
    LocalService::SetCurrency(CurrencyItem(120, CurrencyTypes::CRYSTALS));
    CurrencyChestData config;
    // The purchase raises the wallet from 120 to 620 and writes both balances into the chest data,
    // so the window can count from one to the other.
    LocalService::ReceiveIAPCurrencyItem(CurrencyTypes::CRYSTALS, 500, config);
    EXPECT_EQ(config.Before, 120);
    EXPECT_EQ(config.After, 620);
    EXPECT_EQ(CountOf(P(), "crystals"), 620);

    // A credit that cannot be saved describes nothing: the window would show crystals never given.
    world.store->failSaves = true;
    // The values -1 could not come from a wallet, so any write by the failed call would show.
    CurrencyChestData untouched(CurrencyTypes::COINS, -1, -1);
    ExpectRefused<ProfileSaveError>([&] { LocalService::ReceiveIAPCurrencyItem(CurrencyTypes::CRYSTALS, 500, untouched); });
    world.store->failSaves = false;
    EXPECT_EQ(untouched.Before, -1);
    EXPECT_EQ(CountOf(P(), "crystals"), 620);
}

TEST_F(ServiceTest, DailyDealsOffersAgendasAndAdverts) {
    DailySaleItemState coins;
    coins.ID = 1;
    coins.CostId = 7;
    // Starts at a value the call cannot leave by chance: a deal for currency must set the card
    // count to 0 itself.
    int cards = -1;
    LocalService::BuyDailySalesProduct(coins, cards);
    EXPECT_EQ(cards, 0);
    // The deal gives 250 coins, 500 + 250, and cost row 7 takes 20 crystals for it, 50 - 20. For
    // the card deal below the same row takes 200 coins.
    EXPECT_EQ(CountOf(P(), "coins"), 750);
    EXPECT_EQ(CountOf(P(), "crystals"), 30);

    DailySaleItemState card;
    card.ID = 4;
    card.CostId = 7;
    card.PartId = "part_terra_turbo";
    card.PartCount = 9;  // not owned: Epic room 5
    auto a = LocalService::BuyDailySalesProduct(card, cards);
    EXPECT_EQ(cards, 5);
    // The 9 cards were cut to the room of 5 before the grant. The 4 others are not paid out in
    // coins, whereas cards over the cap in a plain grant would bring 100 coins each here.
    EXPECT_EQ(CountOf(P(), "coins"), 750 - 200);
    EXPECT_EQ((*a.profileAndRewardResponse.rewards[0].part_cards)[0], SubclassCardInfo("part_terra_turbo", 5));

    LocalService::ClaimAdSaleReward(AdSaleState{3});
    EXPECT_EQ(CountOf(P(), "keycards"), 24);
    ExpectRefused<ProfileError>([] { LocalService::ClaimAdSaleReward(AdSaleState{9}); });

    LocalService::ProfileGetAgendaReward(11);
    EXPECT_EQ(CountOf(P(), "coins"), 580);
    EXPECT_EQ(CountOf(P(), "keycards"), 26);
    LocalService::ProfileGetAgendaGift(21);
    EXPECT_EQ(CountOf(P(), "crystals"), 45);
    EXPECT_EQ(P().available_pilot_skins->back(), "suit_gold_helm");

    // Two entries of the same currency are merged into one, 5 + 7 = 12.
    auto d = LocalService::ProfileAdGetDoubleCurrencies({CurrencyItem(5, CurrencyTypes::COINS), CurrencyItem(7, CurrencyTypes::COINS)});
    EXPECT_EQ(*d.profileAndRewardResponse.rewards[0].currencies, (std::vector<SubclassCurrency>{{"coins", 12}}));
    LocalService::RedeemGift(CurrencyItem(3, CurrencyTypes::CRYSTALS));
    EXPECT_EQ(CountOf(P(), "crystals"), 48);
}

TEST_F(ServiceTest, RowsTheTablesLackAreRefused) {
    DailySaleItemState unknownItem;
    unknownItem.ID = 99;
    DailySaleItemState unknownCost;
    unknownCost.ID = 1;
    unknownCost.CostId = 99;
    // Item and price both exist, so the deal gets as far as the part itself. An unknown part must
    // be found before the price is taken.
    DailySaleItemState unknownPart;  // a card deal for a part the game does not know
    unknownPart.ID = 4;
    unknownPart.CostId = 7;
    unknownPart.PartId = "part_nowhere";
    unknownPart.PartCount = 2;
    int cards = 0;
    ExpectRefused<ProfileKeyNotFound>([&] { LocalService::ProfileGetAgendaReward(404); });
    ExpectRefused<ProfileKeyNotFound>([&] { LocalService::ProfileGetAgendaGift(404); });
    ExpectRefused<ProfileKeyNotFound>([&] { LocalService::ClaimAdSaleReward(AdSaleState{404}); });
    ExpectRefused<ProfileKeyNotFound>([&] { LocalService::BuyDailySalesProduct(unknownItem, cards); });
    ExpectRefused<ProfileKeyNotFound>([&] { LocalService::BuyDailySalesProduct(unknownCost, cards); });
    ExpectRefused<ProfileKeyNotFound>([&] { LocalService::BuyDailySalesProduct(unknownPart, cards); });
    // Comes last, because the row stays empty for the rest of the test.
    world.data.starPass.reset();
    ExpectRefused<ProfileKeyNotFound>([&] { LocalService::PayStarPass(); });
}

// After the first respawn 50 - 30 = 20 crystals are left, so the same price cannot be paid a
// second time.
TEST_F(ServiceTest, CheckpointRespawnIsPaidInTheSavedWallet) {
    LocalService::ProfileUseCheckpoint(CurrencyItem(30, CurrencyTypes::CRYSTALS));
    EXPECT_EQ(CountOf(P(), "crystals"), 20);
    ExpectRefused<ProfileInsufficientFunds>([] { LocalService::ProfileUseCheckpoint(CurrencyItem(30, CurrencyTypes::CRYSTALS)); });
}

TEST_F(ServiceTest, AnswersWithoutAChangeWriteNothing) {
    int saves = world.store->saves;
    // Without a price the respawn is free: it answers with the live profile and has nothing to
    // save.
    EXPECT_EQ(LocalService::ProfileUseCheckpoint().Profile, &P());
    LocalService::ProfileUseRefuel();
    EXPECT_TRUE(LocalService::ProfileGetUpdateReward().profileAndRewardResponse.rewards.empty());
    LocalService::ProfileGetDailyDealsConfig();
    LocalService::ProfileGetDailyDealsReward("x");
    LocalService::ProfileGetWeeklyOfferConfig();
    LocalService::ProfileWeeklyOfferUpdate("x");
    LocalService::ProfileUnlockAgendaSlot("x");
    LocalService::ProfileGetSpecialPartPacksReward("pack_terra");
    EXPECT_EQ(world.store->saves, saves);
}

// ---- the store -------------------------------------------------------------------------------

TEST_F(ServiceTest, AStoreThatCannotCommitLeavesEverythingAsItWas) {
    // Makes the commit fail after the operation has done all its work, so profile, flags and
    // wallet all have changes that must be undone.
    world.store->failSaves = true;
    ExpectRefused<ProfileSaveError>([] {
        LocalService::ProfileFinishCompanyMission("l1_m1", {100}, {CurrencyItem(5, CurrencyTypes::COINS)}, {1, 0}, {1, 0});
    });
    world.store->failSaves = false;
    // Nothing of the failed operation is written later, and its rewards are still to be paid.
    LocalService::ProfileAddTutorialStep(1);
    EXPECT_FALSE(world.store->committed.count("##mission_first_reward_get_donel1_m1"));
    auto a = LocalService::ProfileFinishCompanyMission("l1_m1", {100}, {}, {1, 0}, {1, 0});
    // The full one-time rewards are still due. The 5 coins collected in the failed run are not in
    // the sum, as this finish brings none.
    EXPECT_EQ(*a.profileAndRewardResponse.rewards[0].currencies, (std::vector<SubclassCurrency>{{"coins", 150}, {"crystals", 5}}));
}
