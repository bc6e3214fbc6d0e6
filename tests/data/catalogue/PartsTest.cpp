// The part catalogue: the game config's classification, stats by level, extras, modifiers, prices.
#include "Fixture.h"

#include "data/catalogue/RoverPartsManager.h"

using namespace Zelv::Data;
using P = RoverPartProperties;

namespace {

// Checks the part catalogue after the game config has been laid over the authored parts:
// classification, values by level, extras, modifiers, lists and prices. The tests load a config,
// put entries into player.Parts or player.Cards, and ask the catalogue again, since current values
// follow what the player owns at that moment. This stub stands for the rover hub in one test; it
// raises the power of wheels by half and leaves other pairs of property and category at 1, so a
// wrong pairing shows in the numbers.
struct Hub : IRoverHubMultipliers {
    float GetPropertyMultiplier(RoverPartProperties p, RoverPartCategories c) const override {
        return p == RoverPartProperties::Power && c == RoverPartCategories::Wheel ? 1.5f : 1.0f;
    }
};

class Parts : public fixture::CatalogueTest {
protected:
    // Bound once per test; it stays valid over repeated loads because they refill the same
    // instance.
    RoverPartsManager& parts = RoverPartsManager::Instance();
};

TEST_F(Parts, ConfigClassifiesAndOrdersParts) {
    // Names are joined by ";" and the space after it is ignored. The two flags add up bit by bit
    // to 4 | 8, which is 12.
    world.config["PartsConfig"]["part_battery"]["ToolbarComponent"] = "Rotate; HorizontalFlip";
    world.Load();
    auto wheel = parts.GetGameItemByID("part_terra_wheel_basic");
    EXPECT_EQ(wheel->PartCategory, RoverPartCategories::Wheel);
    EXPECT_EQ(wheel->Biome, BiomeType::Terra);
    EXPECT_FLOAT_EQ(wheel->Consumption, 0.5f);
    EXPECT_EQ(wheel->Friction, 6);
    EXPECT_EQ(wheel->FirstAmount, 2);
    EXPECT_EQ(wheel->NeededMEToolbarComponent, 2);  // authored value kept without a config entry
    EXPECT_EQ(parts.GetGameItemByID("part_battery")->NeededMEToolbarComponent, 4 | 8);
    // Left out of the config entry: 0.
    auto cockpit = parts.GetGameItemByID("part_cockpit");
    EXPECT_EQ(cockpit->Consumption, 0);
    EXPECT_EQ(cockpit->Timer, 0);
    EXPECT_EQ(parts.GetGameItemByID("part_turbo")->SortPosition(), 3);
    EXPECT_EQ(parts.GetAllItemsID().front(), "part_terra_wheel_basic");
}

TEST_F(Parts, ApplyingAConfigThatNamesAnUnknownPartStops) {
    world.config["PartsConfig"]["part_ghost"] = world.config["PartsConfig"]["part_cockpit"];
    try {
        world.Load();
        FAIL() << "applied";
    } catch (const KeyNotFoundError& e) {
        EXPECT_STREQ(e.what(), "RoverPartsManager.ApplyGameConfig: not found key part_ghost");
    }
    // The unknown part has to go first, or the second load could stop on it again and the bad
    // component name would never be reached. "Rotate" is a known name, so "Spin" is what raises.
    world.config["PartsConfig"].erase("part_ghost");
    world.config["PartsConfig"]["part_battery"]["ToolbarComponent"] = "Rotate;Spin";
    EXPECT_THROW(world.Load(), DataError);
}

TEST_F(Parts, PropertyValuesByLevel) {
    world.Load();
    engine::LogCapture log;
    // The wheel's power rises by 3 a level: 30 at level 0 and 30 + 9 * 3 = 57 at level 9. Mass,
    // friction and consumption have a value at the levels asked here too.
    const struct {
        const char* id;
        P property;
        int level;
        float value;
    } cases[] = {
        {"part_terra_wheel_basic", P::Power, 0, 30},  {"part_terra_wheel_basic", P::Power, 9, 57},
        {"part_terra_wheel_basic", P::MaxSpeed, 4, 56}, {"part_terra_wheel_basic", P::Mass, 7, 10},
        {"part_terra_wheel_basic", P::Consumption, 3, 0.5f}, {"part_terra_wheel_basic", P::Friction, 1, 6},
        {"part_battery", P::Capacity, 2, 80},           {"part_terra_wheel_basic", P::Amount, 3, 1},
    };
    for (auto& c : cases) EXPECT_FLOAT_EQ(parts.GetPropertyValue(c.id, c.property, c.level), c.value) << c.id << " " << c.level;
    // A valid lookup must leave the log empty, since the checks below take a logged line as the
    // sign of a failed one.
    EXPECT_TRUE(log.Lines().empty());

    // A property the part lacks, and a level its table lacks: logged, 0.
    EXPECT_EQ(parts.GetPropertyValue("part_battery", P::Power, 0), 0);
    EXPECT_TRUE(log.Contains("RoverPartsManager.GetPropertyValue: part part_battery not have property Power;"));
    // The table of Amount ends before the levels of the part do: level 3 has a value and level 4
    // has none, though the wheel can reach level 9. A caller gets 0 and not the last known value.
    EXPECT_EQ(parts.GetPropertyValue("part_terra_wheel_basic", P::Amount, 4), 0);
    EXPECT_TRUE(log.Contains("RoverPartsManager.GetPropertyValue: problem of getting Property Amount in part part_terra_wheel_basic"));
    // An extra property is quiet outside its extra.
    log.Clear();
    // The cockpit has Capacity as an extra alone. The 0 is the same as for a missing property, but
    // nothing is logged, so the cleared log must stay empty.
    EXPECT_EQ(parts.GetPropertyValue("part_cockpit", P::Capacity, 0), 0);
    EXPECT_TRUE(log.Lines().empty());
    // A part without a property list has no properties (and no crash).
    EXPECT_FALSE(parts.HasProperty("part_legend", P::Power));
    EXPECT_TRUE(parts.GetProperties("part_legend", true).empty());
}

TEST_F(Parts, CurrentValueFollowsOwnershipExtraAndHub) {
    world.Load();
    // Not owned: level 0.
    EXPECT_EQ(parts.GetCurrentPropertyValue("part_terra_wheel_basic", P::Power), 30);
    // Level 4 with the extra closed: 30 + 4 * 3 gives the 42 below.
    player.Parts["part_terra_wheel_basic"] = {4, 2, false};
    EXPECT_EQ(parts.GetCurrentPropertyValue("part_terra_wheel_basic", P::Power), 42);
    // The hub multiplies by the part's category.
    Hub hub;
    DataHooks::SetRoverHub(&hub);
    // 42 * 1.5 = 63. MaxSpeed on the next line keeps its plain 56, because the stub answers 1 for
    // it.
    EXPECT_EQ(parts.GetCurrentPropertyValue("part_terra_wheel_basic", P::Power), 63);
    EXPECT_EQ(parts.GetCurrentPropertyValue("part_terra_wheel_basic", P::MaxSpeed), 56);
    // At the maximum level with the extra opened, the extra value, unmultiplied; other properties as usual.
    player.Parts["part_cockpit"] = {9, 1, true};
    EXPECT_EQ(parts.GetCurrentPropertyValue("part_cockpit", P::Capacity), 25);  // 25.9 truncated
    EXPECT_EQ(parts.GetCurrentPropertyValue("part_cockpit", P::Health), 105);
    // One level below the maximum the extra is worth nothing, even with its flag still set; both
    // conditions are needed.
    player.Parts["part_cockpit"] = {8, 1, true};
    EXPECT_EQ(parts.GetCurrentPropertyValue("part_cockpit", P::Capacity), 0);
    // The hub is a local object, so the hook must let go of its address before the test ends.
    DataHooks::SetRoverHub(nullptr);

    float v = -1;
    EXPECT_TRUE(parts.HasExtraProperty("part_cockpit", P::Capacity, v));
    EXPECT_EQ(v, 25);
    // The out value is written on failure too: v still holds 25 from the call above and comes back
    // as 0.
    EXPECT_FALSE(parts.HasExtraProperty("part_cockpit", P::Health, v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(parts.HasExtraProperty("part_battery"));  // listed in PartsProperties: an (empty) extra list
    EXPECT_FALSE(parts.HasExtraProperty("part_legend"));
    EXPECT_EQ(parts.GetPartExtraValues("part_cockpit").Price->Price, 40);
    // Having an extra list is not the same as having extra values. The battery passes the
    // one-argument HasExtraProperty and still raises here, so that check does not protect this
    // call.
    EXPECT_THROW(parts.GetPartExtraValues("part_battery"), KeyNotFoundError);
}

TEST_F(Parts, ModifiersGrowAwayFromZeroWithLevel) {
    world.config["PartsModifiersConfig"] = {
        {"part_battery", {{"Category", "Wheel"}, {"Mass", -0.2}, {"Power", 0.2}, {"Increment", 0.01}}}};
    world.Load();
    // Starts at a value the call must overwrite. For a part that is not owned, the category comes
    // back as None together with the 0.
    RoverPartCategories category = RoverPartCategories::Frame;
    EXPECT_EQ(parts.GetCurrentPropertyMultiplierValue("part_battery", P::Mass, category), 0);  // not owned
    EXPECT_EQ(category, RoverPartCategories::None);
    player.Parts["part_battery"] = {3, 1, false};
    // The increment is added once per level in the direction of the base value: -0.2 - 3 * 0.01 =
    // -0.23. Power, with a positive base, goes to 0.2 + 0.03 = 0.23 below.
    EXPECT_NEAR(parts.GetCurrentPropertyMultiplierValue("part_battery", P::Mass, category), -0.23f, 1e-6);
    EXPECT_EQ(category, RoverPartCategories::Wheel);
    EXPECT_NEAR(parts.GetCurrentPropertyMultiplierValue("part_battery", P::Power, category), 0.23f, 1e-6);
    // A property the entry does not list has multiplier 0, so 0 stands for no change here, unlike
    // the hub's factor of 1.
    EXPECT_EQ(parts.GetCurrentPropertyMultiplierValue("part_battery", P::Health, category), 0);
    double increment = 0;
    auto all = parts.GetAllPropertyMultipliersValues("part_battery", increment);
    ASSERT_TRUE(all);
    // Mass and Power are counted; Category and Increment sit in the same config entry but are not
    // properties.
    EXPECT_EQ(all->size(), 2u);
    EXPECT_NEAR(increment, 0.01, 1e-7);
    // No modifiers at all is told by an empty result, not by an empty map, so callers must test it
    // before use.
    EXPECT_FALSE(parts.GetAllPropertyMultipliersValues("part_turbo", increment));
    EXPECT_EQ(parts.PartModifiers.At("part_battery"), (std::vector<P>{P::Mass, P::Power}));
    // An empty section leaves every part without modifiers.
    EXPECT_FALSE(parts.HasPropertyMultiplier("part_cockpit"));
}

TEST_F(Parts, ListsAndCounts) {
    world.Load();
    auto ids = [](const std::vector<RoverPartPtr>& v) {
        std::vector<std::string> out;
        for (auto& p : v) out.push_back(p->BaseID());
        return out;
    };
    EXPECT_EQ(ids(parts.GetAllParts(true)),
              (std::vector<std::string>{"part_terra_wheel_basic", "part_cockpit", "part_battery", "part_turbo", "part_dev_frame", "part_legend"}));
    // Passing false adds three entries to the six above, among them pp_box, which the category
    // query below also returns.
    EXPECT_EQ(parts.GetAllParts(false).size(), 9u);
    // Seasonal parts count, parts in development do not.
    EXPECT_EQ(parts.GetAllPartsCount(), 6);
    EXPECT_EQ(ids(parts.GetAllPartsByBiome(BiomeType::Sand)), (std::vector<std::string>{"part_turbo"}));
    EXPECT_EQ(ids(parts.GetAllPartsByCategories({RoverPartCategories::Cockpit, RoverPartCategories::Package})),
              (std::vector<std::string>{"part_cockpit", "pp_box"}));
    EXPECT_EQ(parts.PickupCardToPart("c_turbo"), "part_turbo");
    EXPECT_THROW(parts.PickupCardToPart("c_none"), DataError);
    EXPECT_EQ(parts.GetProperties("part_terra_wheel_basic", true).size(), 6u);  // Amount hidden
    // The result follows the catalogue's own order and not the order of the argument. Amount was
    // passed in and is dropped.
    EXPECT_EQ(parts.GetOrderedProperties({P::Mass, P::Power, P::Health, P::Amount}), (std::vector<P>{P::Power, P::Health, P::Mass}));
    // An unknown id gives null here, while PartMaxCount raises for the same id, so the caller of
    // this one has to check.
    EXPECT_EQ(parts.GetPartByID("part_none"), nullptr);
    EXPECT_EQ(parts.AllRoverParts().size(), 9u);
}

TEST_F(Parts, PricesLevelsAndCards) {
    world.Load();
    EXPECT_EQ(parts.PartMaxLevel("part_terra_wheel_basic"), 9);
    EXPECT_EQ(parts.GetLevelPrice("part_battery", 2).ToString(), "COINS 400;cards 6");
    // One card for the part itself and 5 * n for level n: the levels 1 to 9 add up to 45, which
    // makes 1 + 225 = 226.
    EXPECT_EQ(parts.CardsMaxCount("part_terra_wheel_basic"), 1 + 5 * 45);
    try {
        // Level 10 is one past the maximum of 9. The price lookup raises rather than answering
        // with a zero price, which would read as a free upgrade.
        parts.GetLevelPrice("part_battery", 10);
        FAIL();
    } catch (const KeyNotFoundError& e) {
        EXPECT_STREQ(e.what(), "RoverPartsManager.ApplyGameConfig: not found key part_battery");
    }
    EXPECT_EQ(parts.PartMaxCount("part_terra_wheel_basic"), 4);
    // A known entry without a count gives 0; an id the catalogue does not know raises on the next
    // line.
    EXPECT_EQ(parts.PartMaxCount("pp_box"), 0);
    EXPECT_THROW(parts.PartMaxCount("part_none"), KeyNotFoundError);
    // Coins for surplus cards: names ignore case; unknown rarities give nothing.
    EXPECT_EQ(parts.GetCompensationOverParts(RarityType::Common, 3).Price, 30);
    EXPECT_EQ(parts.GetCompensationOverParts(RarityType::Epic, 3), Zelv::GameCurrency::CurrencyItem::ZeroCoins());

    // Legendary parts: no price table unless the config prices them; they then stay at level 0.
    EXPECT_TRUE(parts.GetPrices("part_legend").empty());
    EXPECT_EQ(parts.PartMaxLevel("part_legend"), 0);
    EXPECT_EQ(parts.CardsMaxCount("part_legend"), 0);
    // Pricing lvl_0 and lvl_1 gives two rows and so a maximum level of 1; the rarity has no other
    // prices in this config.
    world.config["PartsProgressionPrice"]["lvl_0"]["CostLegendary"] = "cards 1";
    world.config["PartsProgressionPrice"]["lvl_1"]["CostLegendary"] = "r_coins 900;cards 2";
    world.Load();
    EXPECT_EQ(parts.PartMaxLevel("part_legend"), 1);
    EXPECT_EQ(parts.GetLevelPrice("part_legend", 1).ToString(), "COINS 900;cards 2");

    // Free cards: held minus the cards of every level reached.
    const struct {
        std::optional<int> owned;
        std::optional<int> cards;
        int free;
        int needFor10;
    } cases[] = {{std::nullopt, std::nullopt, 0, 10}, {0, 1, 0, 10}, {2, 20, 4, 6}, {2, 40, 24, 0}, {std::nullopt, 3, 3, 7}};
    // Both maps are emptied first, so an absent value in a row really leaves no entry behind from
    // the row before.
    for (auto& c : cases) {
        player.Parts.clear();
        player.Cards.clear();
        if (c.owned) player.Parts["part_terra_wheel_basic"] = {*c.owned, 2, false};
        if (c.cards) player.Cards["part_terra_wheel_basic"] = *c.cards;
        EXPECT_EQ(CardsManager::GetFreeCardsHas("part_terra_wheel_basic"), c.free);
        EXPECT_EQ(CardsManager::GetNeededCardsCount("part_terra_wheel_basic", 10), c.needFor10);
    }
}

}  // namespace
