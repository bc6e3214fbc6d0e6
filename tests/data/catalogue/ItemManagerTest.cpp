// The catalogue framework: item ids, order, localisation keys, purchase items.
#include "Fixture.h"

#include "data/catalogue/ConstructorHintsManager.h"
#include "data/catalogue/DataItems.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"

using namespace Zelv::Data;
using fixture::ojson;
using namespace Zelv::Data::DataItem;

namespace {

// Tests the catalogue framework at three levels: a bare manager filled by hand, single data items
// without a catalogue, and whole item lists read from JSON through GameDataLoader. Hand-made items
// carry only an id and a sort position, which is what the manager cases look at. The fill cases
// edit the fixture's world, load it or turn it into texts, and read the outcome from the singleton
// managers. Those managers keep their items between fills, so a repeated fill works only after the
// catalogues are reset.
std::shared_ptr<GameAssetDataItem> Item(const std::string& id, float sort) {
    auto item = std::make_shared<GameChestDateItem>();
    item->SetID(id);
    item->SetSortPosition(sort);
    return item;
}

// Gives a case its own manager, so its items stay out of the singleton catalogues.
class TestManager : public ItemManager {};

TEST(ItemManager, DuplicateAndMissingIdsRaiseTheirMessages) {
    TestManager m;
    m.AddGameItem(Item("a", 0));
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared too.
    try {
        m.AddGameItem(Item("a", 1));
        FAIL() << "duplicate accepted";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "ItemManager.AddGameItem: duplicate items (a)");
    }
    // The refused duplicate was not added; only the first item is there.
    EXPECT_EQ(m.Count(), 1u);
    try {
        m.GetGameItem("b");
        FAIL() << "missing id answered";
    } catch (const KeyNotFoundError& e) {
        EXPECT_STREQ(e.what(), "ItemManager.GetGameItemByID: items not found (b)");
    }
    // An item of another kind is refused, not reinterpreted.
    EXPECT_THROW(m.GetGameItemByID<RoverPartDataItem>("a"), DataError);
}

TEST(ItemManager, IdsSortStablyBySortPosition) {
    TestManager m;
    for (auto [id, sort] : std::vector<std::pair<const char*, float>>{{"d", 2}, {"a", 1}, {"c", 1}, {"b", 0}, {"e", 1}})
        m.AddGameItem(Item(id, sort));
    // a, c and e share position 1 and keep the order in which they were added; d came first but
    // has the highest position, so it ends up last.
    EXPECT_EQ(m.GetAllItemsID(), (std::vector<std::string>{"b", "a", "c", "e", "d"}));
}

TEST(ItemManager, CompareToBySortPosition) {
    auto low = Item("low", 1), high = Item("high", 2), same = Item("same", 1);
    // A null counts as lower than any item, so the comparison answers 1 instead of failing.
    EXPECT_EQ(low->CompareTo(nullptr), 1);
    EXPECT_EQ(low->CompareTo(high.get()), -1);
    EXPECT_EQ(high->CompareTo(low.get()), 1);
    // Equal positions compare as 0 even though the ids differ; the id is no tie-breaker.
    EXPECT_EQ(low->CompareTo(same.get()), 0);
}

TEST(DataItems, LocalisationKeysPerKind) {
    auto keys = [](IGameDataItem& item) {
        // Set through the interface, so a kind that changes its id, such as the purchase item,
        // does so before the keys are built.
        item.SetID("x");
        return item.LocalizationName() + "|" + item.LocalizationCodeAnnotation() + "|" + item.LocalizationCodeFullAnnotation();
    };
    RoverPartDataItem part;
    GameLocationDataItem location;
    GameMissionDataItem mission;
    PartPackDataItem pack;
    RoverPilotSkinDataItem skin;
    Zelv::ConstructorHintDataItem hint;
    PurchaseDataItem purchase;
    EXPECT_EQ(keys(part), "PART_NAME_x|PART_SHORT_DESCR_x|PART_LONG_DESCR_x");
    EXPECT_EQ(keys(location), "LOCATION_NAME_x|LOCATION_SHORT_DESCR_x|LOCATION_LONG_DESCR_x");
    EXPECT_EQ(keys(mission), "MISSION_NAME_x|MISSION_SHORT_DESCR_x|MISSION_LONG_DESCR_x");
    EXPECT_EQ(keys(pack), "PART_PACK_NAME_x|PART_PACK_SHORT_DESCR_x|PART_PACK_LONG_DESCR_x");
    EXPECT_EQ(keys(skin), "ITEM_NAME_x|ITEM_SHORT_DESCR_x|ITEM_LONG_DESCR_x");
    EXPECT_EQ(keys(hint), "ITEM_NAME_x|ITEM_SHORT_DESCR_x|ITEM_LONG_DESCR_x");
    // Purchase keys follow the prefixed id.
    EXPECT_EQ(keys(purchase), "com.quellbar.qmv7.fake.x|PURCHASE_SHORT_DESCR_com.quellbar.qmv7.fake.x|"
                              "PURCHASE_LONG_DESCR_com.quellbar.qmv7.fake.x");
    // Checked apart from the others because its id is a plain field. Its name key is the bare id,
    // without a prefix.
    CurrencyExchangeDataItem exchange;
    exchange.ID = "x";
    EXPECT_EQ(exchange.LocalizationName() + "|" + exchange.LocalizationCodeAnnotation(), "x|EXCHANGE_SHORT_DESCR_x");
}

TEST(PurchaseItem, IdRoundTrip) {
    const struct {
        const char* written;
        const char* stored;
    } cases[] = {
        {"crystals_60", "crystals_60"},
        {"com.quellbar.qmv7.fake.crystals_60", "crystals_60"},
        {"com.quellbar.qmv7.crystals_60", "als_60"},  // any base-prefixed id loses its first 23 characters
        {"com.quellbar.qmv7.", ""},
    };
    // The full prefix is 23 characters long and the base prefix 18. Cutting 23 from a
    // base-prefixed crystals_60 therefore also takes the five letters cryst and leaves als_60,
    // while the bare base prefix is shorter than the cut and gives an empty id.
    for (auto& c : cases) {
        PurchaseDataItem item;
        item.SetID(c.written);
        EXPECT_EQ(item.BaseID(), c.stored) << c.written;
        // The full prefix is put back on reading, whichever form was written.
        EXPECT_EQ(item.ID(), std::string("com.quellbar.qmv7.fake.") + c.stored);
    }
}

TEST(PurchaseItem, PricesAndFalsePrices) {
    // Only BUY has a text here; other keys come back unchanged.
    DataHooks::SetLocalization([](std::string_view key) { return key == "BUY" ? std::string("购买") : std::string(key); });
    PurchaseDataItem item;
    item._formattedPrice = "$9.99";
    // A formatted text alone is not enough: until the numeric price is set, the item counts as
    // having a false price and shows the BUY label.
    EXPECT_TRUE(item.HasFalsePrice());
    EXPECT_EQ(item.FormattedPrice(), "购买");
    // A price of zero is treated like one that was not set.
    item._floatPrice = 0;
    EXPECT_EQ(item.FormattedPrice(), "购买");

    const struct {
        const char* text;
        float price;
        int sale;
        const char* expected;
    } cases[] = {
        {"$9.99", 9.99f, 2, "$19.98"},
        {"9,99 €", 9.99f, 2, "19.98 €"},  // sign after the digits, after a space
        {"¥30", 30, 3, "¥90"},
        {"9 €", 9, 2, "18 €"},  // a one-digit price keeps its sign after the number
    };
    for (auto& c : cases) {
        item._formattedPrice = c.text;
        item._floatPrice = c.price;
        EXPECT_FALSE(item.HasFalsePrice());
        EXPECT_EQ(item.FormattedPrice(), c.text);
        // The number is the numeric price times the factor, 9.99 * 2 = 19.98, and only the
        // currency sign and its side come from the text. That is why 9,99 € turns into 19.98 €
        // with a point.
        EXPECT_EQ(item.GetFalsePrice(c.sale), c.expected) << c.text;
    }
    // Removes the global localisation hook, which later cases would otherwise still use.
    DataHooks::Reset();
}

TEST(PurchaseItem, BuyOnlyLogs) {
    engine::LogCapture log;
    PurchaseDataItem item;
    bool called = false;
    item.Buy([&] { called = true; });
    EXPECT_TRUE(log.Contains("##qelto Buy"));
    EXPECT_FALSE(called);
}

class CatalogueFill : public fixture::CatalogueTest {};

TEST_F(CatalogueFill, AddingTheListsTwiceFailsUnlessTheCataloguesAreReset) {
    world.Load();
    try {
        // AddItemLists only adds, so it stops at the first part already present from the load
        // above.
        GameDataLoader::AddItemLists(world.Texts());
        FAIL() << "second fill accepted";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "ItemManager.AddGameItem: duplicate items (part_terra_wheel_basic)");
    }
    // The whole load starts from empty catalogues, so a second start-up load works.
    world.Load();
    // The count matches a single load, so nothing from the earlier one is left.
    EXPECT_EQ(RoverPartsManager::Instance().Count(), world.parts.size());
}

TEST_F(CatalogueFill, ItemListFaultsNameTheListItemAndField) {
    const struct {
        const char* list;
        const char* json;
        const char* message;
    } cases[] = {
        {"parts", R"({"Items": [{"_id": "part_a"}, {"_id": "part_b", "_mass": "heavy"}]})",
         "ItemLists: AllParts.Items[1]._mass: expected an integer"},
        {"parts", R"({"Items": [{"_id": "part_a", "_masss": 3}]})", "ItemLists: AllParts.Items[0]._masss: unknown field"},
        {"parts", R"({"Items": [{"_id": "part_a", "_category": "Wings"}]})",
         "ItemLists: AllParts.Items[0]._category: 'Wings' is not a member"},
        {"parts", R"({"Items": [{"_mass": 3}]})", "ItemLists: AllParts.Items[0]._id: every item needs an id"},
        {"locations", R"({"Items": [{"_id": "l1", "_companyMissions": ["l1_m1", "l7_m1"]}]})",
         "ItemLists: AllLocations.Items[0]._companyMissions: mission 'l7_m1' is not in AllMissions"},
        {"skins", R"({"Items": [{"_id": "pilot_a_helm", "_details": [{"SkinPart": "Head", "Offset": [1]}]}]})",
         "ItemLists: AllPilotSkins.pilot_a_helm._details[0].Offset: expected [x, y]"},
        {"hints", R"({"Items": {"_id": "hint_box"}})", "ItemLists: AllConstructorHints.Items: expected an array"},
        {"missions", R"({"Items": [)", nullptr},
    };
    // Each case takes the valid texts of the world and replaces one list, so the fault can only
    // come from that list.
    for (auto& c : cases) {
        auto texts = world.Texts();
        // Held as a std::string so that the comparisons below look at the characters, not at
        // pointers.
        std::string list = c.list;
        (list == "parts" ? texts.parts : list == "locations" ? texts.locations : list == "skins" ? texts.pilotSkins
                         : list == "hints" ? texts.constructorHints : texts.missions) = c.json;
        // A fill that stopped midway may have left items behind, which would turn the next case
        // into a duplicate error.
        GameDataLoader::ResetCatalogues();
        try {
            GameDataLoader::AddItemLists(texts);
            // Unlike FAIL, this does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const ItemListError& e) {
            // A null message marks the text that is not valid JSON; only the fixed part of that
            // error is looked for.
            if (c.message) EXPECT_STREQ(e.what(), c.message);
            else EXPECT_NE(std::string(e.what()).find("invalid JSON"), std::string::npos) << e.what();
        }
    }
}

TEST_F(CatalogueFill, ItemFieldsAreRead) {
    // parts[0] is the wheel looked up below.
    world.parts[0]["_neededGuiController"] = ojson::array({"Gas", "Brake"});
    world.parts[0]["_iconModelElement"] = "icons/wheel.png";
    // Eight digits are red, green, blue and alpha: 80 is 128 for green and 40 is 64 for alpha,
    // each divided by 255 when read.
    world.locations[0]["_planetColor"] = "#FF800040";
    world.locations[0]["_checkpointView"] = {{"EdgeColor", "#102030"}, {"DirtAlpha", 0.25}};
    world.skins[0]["_details"] = ojson::array({{{"Model", "a/Visor.png"}, {"SkinPart", "Head"}, {"Offset", {6, -4}}}});
    world.Load();
    auto wheel = RoverPartsManager::Instance().GetGameItemByID("part_terra_wheel_basic");
    // The control names are merged into one bit mask, 2 | 4 = 6, not kept as a list.
    EXPECT_EQ(wheel->NeededGuiController, 2 | 4);
    EXPECT_EQ(wheel->IconModelElement, "icons/wheel.png");
    auto l1 = GameLocationsManager::Instance().GetGameItemByID("l1");
    EXPECT_FLOAT_EQ(l1->PlanetColor.g, 128 / 255.0f);
    EXPECT_FLOAT_EQ(l1->PlanetColor.a, 64 / 255.0f);
    // Six digits carry no alpha, so it becomes 255.
    EXPECT_EQ(l1->CheckpointView.EdgeColor, (Color32{0x10, 0x20, 0x30, 255}));
    EXPECT_FLOAT_EQ(l1->CheckpointView.DirtAlpha, 0.25f);
    auto skin = SkinsManager::Instance().GetGameItemByID("pilot_a_helm");
    // Has to stop the case on failure, as the lines below index the first element.
    ASSERT_EQ(skin->GetSkinPartDetailItem().size(), 1u);
    EXPECT_EQ(skin->GetSkinPartDetailItem()[0].SkinPart, SkinPartElement::Head);
    // The second number of Offset is the y value.
    EXPECT_FLOAT_EQ(skin->GetSkinPartDetailItem()[0].OffsetY, -4);
    // The ordinary skin parts are a separate list: the model given in the details does not replace
    // theirs.
    EXPECT_EQ(skin->GetSkinPartDataItem()[0].Model, "a/Head.png");
}

}  // namespace
