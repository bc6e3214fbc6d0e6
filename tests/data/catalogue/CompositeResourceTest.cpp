// The reward and price bundle: parsing, arithmetic, identity, visiting and giving.
#include "Fixture.h"

#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/GameLocations.h"

using namespace Zelv::Data;
using Zelv::GameCurrency::CurrencyTypes;

namespace {

class Bundle : public fixture::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // The catalogue has to be loaded before a bundle is parsed, because part, mission, skin
        // and pack ids are looked up in it.
        world.Load();
    }
    // Parse with the failure messages collected.
    CompositeResource Parse(const std::string& text) {
        // Cleared for each parse, so the failures counted afterwards belong to that text alone.
        // The callback receives the soft failures; ids that name nothing are raised as exceptions
        // instead.
        fails.clear();
        return CompositeResource::Parse(text, [&](const std::string& m) { fails.push_back(m); });
    }
    std::vector<std::string> fails;
};

TEST_F(Bundle, ParseRewardTexts) {
    // Blanks around entries, empty entries and letter case do not matter. A repeated currency
    // replaces the earlier amount, so 10 then 20 gives 20, not 30. A range or a missing amount is
    // reported, while an entry with three fields or an unknown currency is dropped without a
    // report. Missions ignore an amount, and their empty amount explains the space after the id in
    // the debug text.
    const struct {
        const char* text;
        const char* debug;  // the bundle's debug text
        const char* fail;   // the failure reported, if any
    } cases[] = {
        {"r_coins 100;c_terra_wheel_basic 5", "COINS 100;part_terra_wheel_basic 5", nullptr},
        {" r_coins 100 ; ;R_CRYSTALS 3", "COINS 100;CRYSTALS 3", nullptr},
        {"r_coins 10;r_coins 20", "COINS 20", nullptr},
        {"r_coins 5-10", "", "Invalid reward amount (5-10) value for r_coins"},
        {"r_coins", "", "Missing reward amount value for r_coins"},
        {"r_coins 1 2", "", nullptr},
        {"m_l1_m2", "l1_m2 ", nullptr},
        {"m_l1_m2 7", "l1_m2 ", nullptr},
        {"cards 3;stars 12", "cards 3;stars 12", nullptr},
        {"CARDS 3", "cards 3", nullptr},
        {"cards", "", "Missing reward amount value for cards"},
        {"r_coins -5", "COINS -5", nullptr},
        {"ps_pilot_a_helm;pp_part_pack_basic", "pilot_a_helm ;part_pack_basic ", nullptr},
        {"co_terra_wheel_basic 4", "part_terra_wheel_basic 4", nullptr},
        {"r_xmas_bell 2;r_gems 4", "XMAS_BELL 2", nullptr},
        {"", "", nullptr},
    };
    for (auto& c : cases) {
        auto r = Parse(c.text);
        EXPECT_EQ(r.ToString(), c.debug) << c.text;
        if (c.fail) {
            // The count is asserted first because the next line reads element 0.
            ASSERT_EQ(fails.size(), 1u) << c.text;
            EXPECT_EQ(fails[0], c.fail);
        } else {
            EXPECT_TRUE(fails.empty()) << c.text << ": " << (fails.empty() ? "" : fails[0]);
        }
        EXPECT_EQ(r.ID(), "asis");
        EXPECT_FALSE(r.Given);
    }
    // Cards written with `co_` print exactly like those written with `c_`, so the debug text
    // cannot tell them apart and the separate list is checked directly.
    EXPECT_EQ(Parse("co_terra_wheel_basic 4").RoverPartCardsOver.size(), 1u);
}

TEST_F(Bundle, IdsThatNameNothingAndBadNumbersRaise) {
    // The prefix selects the kind and the id is rebuilt from the rest: "c_nothing" becomes
    // "part_nothing". The message quotes both forms, so a bad entry can be traced back to the
    // configuration text.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"c_nothing 5", "Failed to convert configId id to RoverPart id: configId c_nothing, id part_nothing"},
        {"m_l9_m9", "Failed to convert configId id to Mission id: configId m_l9_m9, id l9_m9"},
        {"ps_nobody_helm", "Failed to convert configId id to PilotSkin id: configId ps_nobody_helm, id nobody_helm"},
        {"pp_part_pack_none", "Failed to convert configId id to PartPack id: configId pp_part_pack_none, id part_pack_none"},
        // A name with two markers: a skin id holding "c_" is first read as a card.
        {"ps_basic_helm", "Failed to convert configId id to RoverPart id: configId ps_basic_helm, id part__basic_helm"},
    };
    for (auto& c : cases) {
        try {
            Parse(c.text);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const DataError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // An amount that is no number raises, and so does one with trailing characters such as "2x";
    // neither goes to the failure callback.
    EXPECT_THROW(Parse("r_coins ten"), FormatError);
    EXPECT_THROW(Parse("cards 2x"), FormatError);
}

TEST_F(Bundle, AddMultiplyAndCompare) {
    auto a = Parse("r_coins 10;m_l1_m2;c_terra_wheel_basic 2");
    auto b = Parse("r_coins 5;r_crystals 2;m_l2_m1;stars 3");
    // Addition sums amounts per currency, 10 + 5 coins, and takes over what just one side has,
    // such as the crystals. This differs from a currency repeated within one text, where the later
    // amount wins.
    auto sum = a + b;
    EXPECT_EQ(sum.CurrencyItems.At(CurrencyTypes::COINS), 15);
    EXPECT_EQ(sum.CurrencyItems.At(CurrencyTypes::CRYSTALS), 2);
    EXPECT_EQ(sum.Missions.size(), 2u);
    EXPECT_EQ(sum.Stars, 3);
    EXPECT_EQ(sum.ID(), "asis");

    // Counts are scaled, so 2 cards become 6 and 3 stars become 9. Missions have no count to scale
    // and are dropped, also when the factor is positive.
    auto tripled = sum * 3;
    EXPECT_EQ(tripled.ToString(), "COINS 45;CRYSTALS 6;part_terra_wheel_basic 6;stars 9");
    EXPECT_TRUE(tripled.Missions.empty());
    // Zero amounts do not count as content and the missions are gone, so nothing is left.
    EXPECT_TRUE((sum * 0).IsEmpty());

    // Equality ignores the id, whether it was given, and the order of entries.
    auto x = Parse("r_crystals 2;r_coins 15;m_l2_m1;m_l1_m2;stars 3;c_terra_wheel_basic 2");
    x.id = "other";
    x.Given = true;
    EXPECT_TRUE(x == sum);
    // Equal bundles must give equal hashes for hashed containers to work, so the hash has to
    // ignore the id, the given flag and the order of entries as well.
    EXPECT_EQ(x.GetHashCode(), sum.GetHashCode());
    EXPECT_TRUE(x != Parse("r_crystals 2;r_coins 15"));
    // The comparison goes through the bundle's own equality, so it covers the content and says
    // nothing about the id.
    EXPECT_EQ(sum.Clone(), sum);
    EXPECT_EQ(sum.ExtractResources().id, "asis");
}

TEST_F(Bundle, Queries) {
    // Entries with a zero amount count as absent: "r_coins 0" is empty and therefore not a
    // currency-only bundle either. A mission alone has amount 0 without being empty, so
    // ResourceAmount() == 0 must not be used as a test for emptiness. Cards do not add to the
    // amount, which is why 5 coins and 1 card give 5.
    const struct {
        const char* text;
        bool onlyCurrency, empty;
        int amount;
    } cases[] = {
        {"r_coins 0;r_crystals 7", true, false, 7},
        {"r_coins 0", false, true, 0},
        {"r_coins 5;cards 1", false, false, 5},
        {"c_terra_wheel_basic 0", false, true, 0},
        {"m_l1_m2", false, false, 0},
    };
    for (auto& c : cases) {
        auto r = Parse(c.text);
        EXPECT_EQ(r.IsOnlyCurrency(), c.onlyCurrency) << c.text;
        EXPECT_EQ(r.IsEmpty(), c.empty) << c.text;
        EXPECT_EQ(r.ResourceAmount(), c.amount) << c.text;
    }
    auto first = Parse("r_coins 0;r_crystals 7").FirstCurrency();
    ASSERT_TRUE(first);
    // Zero amounts are not skipped here: the result is the coins with 0, not the 7 crystals, so a
    // caller has to check the amount.
    EXPECT_EQ(first->CurrencyType, CurrencyTypes::COINS);
    EXPECT_FALSE(Parse("cards 2").FirstCurrency());

    auto r = Parse("m_l2_m2;m_l1_m1;m_l2_m1");
    EXPECT_EQ(r.Location(), "l2");
    // Three missions lie in two different locations, and a location is listed once however many of
    // its missions appear.
    EXPECT_EQ(r.Locations().size(), 2u);
    EXPECT_TRUE(r.IsLocation());
    // A bundle without missions has no location to return, so the call raises instead of giving an
    // empty name.
    EXPECT_THROW(Parse("r_coins 1").Location(), DataError);
}

TEST_F(Bundle, FromServiceRecord) {
    Zelv::Backend::Reward empty;
    EXPECT_TRUE(CompositeResource::Parse(empty).IsEmpty());

    Zelv::Backend::Reward reward;
    reward.ID = "r1";
    // Currency names from the service carry no prefix and match without regard to case: "Coins"
    // becomes COINS.
    reward.currencies->emplace_back("Coins", 100);
    reward.currencies->emplace_back("tokens", 9);  // no such currency: skipped
    // The service sends complete part ids, so no prefix is translated as it is for the text form.
    reward.part_cards->emplace_back("part_turbo", 3);
    reward.missions = std::nullopt;  // an absent list reads as empty
    reward.stars = 3;
    auto r = CompositeResource::Parse(reward);
    // The bundle takes over the id of the record; texts, which have none, get "asis".
    EXPECT_EQ(r.ID(), "r1");
    EXPECT_EQ(r.ToString(), "COINS 100;part_turbo 3;stars 3");
}

TEST_F(Bundle, GiveOnceToThePlayer) {
    // The player starts with a single unlocked mission, so what is open later beyond it comes from
    // the reward.
    player.Missions = {"l1_m1"};
    auto r = Parse("r_coins 100;r_keycards 0;c_terra_wheel_basic 5;c_turbo 0;m_l2_m2;ps_pilot_a_helm");
    r.Give(true);
    EXPECT_TRUE(r.Given);
    EXPECT_EQ(player.Wallet[CurrencyTypes::COINS], 100);
    // count() is used because operator[] on a map would insert the missing key and the check could
    // not fail.
    EXPECT_EQ(player.Wallet.count(CurrencyTypes::KEYCARDS), 1u);  // a zero amount still reaches the wallet
    EXPECT_EQ(player.Cards["part_terra_wheel_basic"], 5);
    // A part the player lacks arrives at its first level with its first copies.
    ASSERT_TRUE(player.OwnedPart("part_terra_wheel_basic"));
    // Cards and copies are separate numbers: the 5 cards stay in Cards, while the owned part
    // counts 2.
    EXPECT_EQ(player.OwnedPart("part_terra_wheel_basic")->Count, 2);
    // Zero cards make nothing owned.
    EXPECT_EQ(player.Cards["part_turbo"], 0);
    EXPECT_FALSE(player.OwnedPart("part_turbo"));
    // The mission the reward names is the one that opens.
    EXPECT_TRUE(player.IsMissionUnlocked("l2_m2"));
    // Opening the second mission of a location does not open the one before it.
    EXPECT_FALSE(player.IsMissionUnlocked("l2_m1"));
    // The whole bundle leads to one publish, not one for each kind of item.
    EXPECT_EQ(player.PublishCount, 1);
    EXPECT_TRUE(player.HasPilotSkin("pilot_a_helm"));

    try {
        // The second call has to raise before it hands anything out; the last check shows the
        // wallet still at 100, not 200. The message quotes the debug text, from which the zero
        // keycards and turbo cards are absent.
        r.Give(true);
        FAIL() << "given twice";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "CompositeResource <COINS 100;part_terra_wheel_basic 5;l2_m2 ;pilot_a_helm > has already given");
    }
    EXPECT_EQ(player.Wallet[CurrencyTypes::COINS], 100);
}

TEST_F(Bundle, VisitorOrderAndSkippedZeros) {
    // Logs each visit in one list, so a single comparison covers the order, the arguments and the
    // entries left out.
    struct Recorder : ICompositeResourceHandler {
        std::vector<std::string> calls;
        // The two amounts are joined without a separator, so "44" below means 4 and 4.
        void HandleCurrencyItems(CurrencyTypes t, int32_t a, int32_t b) override { calls.push_back("cur " + engine::EnumToString(t) + std::to_string(a) + std::to_string(b)); }
        void HandleRoverPartCards(const std::string& p, int32_t, int32_t) override { calls.push_back("card " + p); }
        void HandleRoverPartCardsOver(const std::string& p, int32_t, int32_t) override { calls.push_back("over " + p); }
        void HandleMission(const std::string& m) override { calls.push_back("mission " + m); }
        void HandlePilotSkin(const std::string& s) override { calls.push_back("skin " + s); }
        void HandlePartPack(const std::string& p) override { calls.push_back("pack " + p); }
        void HandleCards(int32_t n) override { calls.push_back("cards " + std::to_string(n)); }
        void HandleStars(int32_t n) override { calls.push_back("stars " + std::to_string(n)); }
    } rec;
    // The entries are written in a mixed order on purpose of the comparison below: visits go by
    // kind, from currencies to stars, not by position in the text. The zero coins are not visited,
    // although Give still passes a zero currency to the wallet.
    Parse("stars 2;pp_part_pack_basic;r_coins 0;r_crystals 4;c_terra_wheel_basic 1;co_turbo 2;ps_pilot_a_helm;m_l1_m2").Handle(rec);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"cur CRYSTALS44", "card part_terra_wheel_basic", "over part_turbo",
                                                   "mission l1_m2", "skin pilot_a_helm", "pack part_pack_basic", "stars 2"}));
}

}  // namespace
