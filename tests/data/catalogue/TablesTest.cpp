// The config tables: lookups by the stored indexes, links between tables, and faults.
#include "Fixture.h"

#include "data/catalogue/ConfigTables.h"

using namespace Brantle::Excel2Json::Export;
using Zelv::Data::KeyNotFoundError;

namespace {

// Rows with their indexes, as the index tool writes them.
const char* kTables = R"({
  "agenda": {"Data": [{"Id": 7, "Name": "win_l1", "TaskType": "CompleteMission", "MissionId": "l1_m1"},
                      {"Id": 9, "Name": "enter", "TaskType": "EnterGame"}],
             "IntKeys": {"id": {"7": 0, "9": 1}}, "StringKeys": {"name": {"win_l1": 0, "enter": 1}}},
  "taskType": {"Data": [{"Id": 0, "Name": "EnterGame", "EnumName": "EnterGame"}, {"Id": 1, "Name": "CompleteMission", "EnumName": "CompleteMission"}],
               "IntKeys": {"id": {"0": 0, "1": 1}}, "StringKeys": {"name": {"EnterGame": 0, "CompleteMission": 1}}},
  "iapProduct": {"Data": [{"Id": 1, "Name": "crystals_60", "IapType": "Crystals", "Arg": "60", "ProductId": "crystals_60", "Price": 6},
                          {"Id": 2, "Name": "星级通行证", "IapType": "StarPass", "Arg": "300", "Arg2": "5000", "ProductId": "star_pass"}],
                 "IntKeys": {"id": {"1": 0, "2": 1}},
                 "StringKeys": {"name": {"crystals_60": 0, "星级通行证": 1}, "productId": {"crystals_60": 0, "star_pass": 1}}},
  "iapType": {"Data": [{"Id": 1, "Name": "Crystals", "EnumName": "Crystals"}, {"Id": 3, "Name": "StarPass", "EnumName": "StarPass"}],
              "IntKeys": {"id": {"1": 0, "3": 1}}, "StringKeys": {"name": {"Crystals": 0, "StarPass": 1}}},
  "adgendaRewardItem": {"Data": [{"Id": 1, "Name": "g50", "Coins": 5, "Skins": {"Names": ["s1"]}}, {"Id": 2, "Name": "g100"},
                                 {"Id": 3, "Name": "g150", "Skins": {"Names": ["s2", "s3"]}}, {"Id": 4, "Name": "g200", "Skins": {"Names": []}},
                                 {"Id": 5, "Name": "g250"}, {"Id": 6, "Name": "g300", "Skins": {"Names": ["s4"]}}],
                        "IntKeys": {"id": {"1": 0, "2": 1, "3": 2, "4": 3, "5": 4, "6": 5}},
                        "StringKeys": {"name": {"g50": 0, "g100": 1, "g150": 2, "g200": 3, "g250": 4, "g300": 5}}},
  "adgendaReward": {"Data": [{"Id": 1, "Name": "week", "Medals50": "g50", "Medals100": "g100", "Medals150": "g150",
                              "Medals200": "g200", "Medals250": "g250", "Medals300": "g300"}],
                    "IntKeys": {"id": {"1": 0}}, "StringKeys": {"name": {"week": 0}}},
  "dailySales": {"Data": [{"Id": 1, "Name": "d1", "GroupId": 1, "SaleItem": "cards_rare", "Cost": ""}],
                 "IntKeys": {"id": {"1": 0}}, "StringKeys": {"name": {"d1": 0}}},
  "dailySaleItem": {"Data": [{"Id": 4, "Name": "cards_rare", "ReawrdType": "card", "Arg1": "Rare", "Arg2": "10"}],
                    "IntKeys": {"id": {"4": 0}}, "StringKeys": {"name": {"cards_rare": 0}}},
  "rarityType": {"Data": [{"Id": 0, "Name": "Common"}, {"Id": 1, "Name": "Rare"}],
                 "IntKeys": {"id": {"0": 0, "1": 1}}, "StringKeys": {"name": {"Common": 0, "Rare": 1}}},
  "partPack": {"Data": [{"Id": 1, "Name": "part_pack_terra", "Cost": 5, "Parts": ["part_a", "part_b"], "Weightotherparts": 0.25}],
               "IntKeys": {"id": {"1": 0}}, "StringKeys": {}}
})";

// Builds tables from JSON text and asks for rows by id, by name and through links between rows. A
// lookup goes through the stored index to a row number and then to the row, without searching the
// rows themselves. Links find their target in a process-wide instance, which is why a test keeps
// its built tables alive while it follows links. The helper's tables are process-wide too, so they
// are dropped after each test and the next one starts unbuilt.
class Tables : public ::testing::Test {
protected:
    void TearDown() override { TableHelper::Reset(); }
};

TEST_F(Tables, LookupsByIdNameAndProductId) {
    auto t = AllTables::Build(kTables);
    // The text holds ten tables. The others are registered as well, with no rows, so looking into
    // one is an ordinary miss and not an unknown table.
    EXPECT_EQ(t->Database.size(), 16u);
    // The index maps id 9 to row 1, the second one; ids and row numbers are unrelated.
    EXPECT_EQ(t->FindTableAgendaById(9).Name, "enter");
    EXPECT_EQ(t->FindTableAgendaByName("win_l1").MissionId, "l1_m1");
    EXPECT_EQ(t->FindTableIapProductByProductId("star_pass").Arg2, "5000");
    EXPECT_EQ(AllTableExtension::GetStartPassProduct(*t).Arg, "300");
    EXPECT_EQ(t->FindTablePartPackById(1).Parts, (std::vector<std::string>{"part_a", "part_b"}));
    EXPECT_FLOAT_EQ(t->FindTablePartPackById(1).Weightotherparts, 0.25f);
    EXPECT_EQ(t->agenda("id", 7).Name, "win_l1");
    // HasTableValue answers false for an unknown value and for an unknown table alike, which lets
    // callers probe without catching anything.
    EXPECT_TRUE(t->HasTableValue("agenda", "name", "enter"));
    EXPECT_FALSE(t->HasTableValue("agenda", "name", "exit"));
    EXPECT_FALSE(t->HasTableValue("nothing", "name", "enter"));
    // The generic lookup returns the common row type. Casting to a reference makes a row of the
    // wrong type throw instead of giving null.
    EXPECT_EQ(dynamic_cast<const TableAgenda&>(t->GetTableValue("agenda", "id", 9)).Name, "enter");

    // The calls are wrapped in functions so that they run inside EXPECT_THROW in the loop, not
    // while the array is built.
    const struct {
        std::function<void()> lookup;
        const char* what;
    } missing[] = {
        {[&] { t->FindTableAgendaById(8); }, "no such id"},
        {[&] { t->FindTableAgendaByName("exit"); }, "no such name"},
        // A table without a "name" index answers no name, even for a row that exists.
        {[&] { t->FindTablePartPackByName("part_pack_terra"); }, "no name index"},
        {[&] { t->FindTableExchangeProductById(1); }, "an empty table"},
    };
    for (auto& m : missing) EXPECT_THROW(m.lookup(), KeyNotFoundError) << m.what;
}

TEST_F(Tables, LinksResolveThroughTheLastInitialisedTables) {
    // The built tables must be held in t: links are resolved through this instance for as long as
    // it lives.
    auto t = AllTables::Build(kTables);
    auto& agenda = t->FindTableAgendaById(7);
    // The row stores the text "CompleteMission"; the link looks that name up in taskType, and the
    // row found there supplies the enum value.
    ASSERT_TRUE(agenda.LinkTaskType());
    EXPECT_EQ(agenda.LinkTaskType()->Enum(), EnumTaskType::CompleteMission);
    EXPECT_EQ(AllTableExtension::ToTaskTypes(agenda), EnumTaskType::CompleteMission);
    EXPECT_EQ(t->FindTableIapProductById(2).LinkIapType()->Enum(), EnumIapType::StarPass);
    // A blank link gives nothing; a link to a row that does not exist raises.
    EXPECT_EQ(t->FindTableDailySalesById(1).LinkCost(), nullptr);
    ASSERT_TRUE(t->FindTableDailySalesById(1).LinkSaleItem());
    // Goes from the sale to cards_rare by link, then from its Arg1 "Rare" to the rarityType row of
    // that name, whose id is 1.
    EXPECT_EQ(AllTableExtension::GetPartRarityType(*t->FindTableDailySalesById(1).LinkSaleItem()), 1);
    // This row belongs to no table. Its link still works, because it needs just the row's own text
    // and the current instance.
    TableAgenda orphan;
    orphan.TaskType = "Dance";
    EXPECT_THROW(orphan.LinkTaskType(), KeyNotFoundError);
    // Spaces alone count as blank, so this gives null where the unknown name above raises.
    orphan.TaskType = "  ";
    EXPECT_EQ(orphan.LinkTaskType(), nullptr);
    // Skins of the medal gifts in medal order; gifts without skins add none.
    EXPECT_EQ(AllTableExtension::GetSkins(t->FindTableAdgendaRewardById(1)), (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
    // Typed links answer nothing for a row of another type.
    EXPECT_EQ(AllTables::GetLinkAs<TableAgenda>("taskType", "name", "EnterGame"), nullptr);
    // A list of keys gives a result for each key. A blank key keeps its place as null, as the next
    // line shows, so results can be matched to keys by position.
    EXPECT_EQ(AllTables::GetLink("agenda", "id", std::vector<int32_t>{9, 7}).size(), 2u);
    EXPECT_EQ(AllTables::GetLink("agenda", "name", std::vector<std::string>{"", "enter"})[0], nullptr);

    // Releasing the tables ends the current instance, and links then raise TableError rather than
    // use tables that are gone.
    t.reset();
    try {
        // A name that resolved before the release, so the missing instance is the one thing left
        // to fail on.
        orphan.TaskType = "EnterGame";
        orphan.LinkTaskType();
        FAIL();
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), "未构建AllTable实例");
    }
}

TEST_F(Tables, MalformedTablesFailWithTheirReason) {
    // The message names the place of the fault: the table, the section, the row number from 0 and
    // the field. The expected texts are prefixes, since the JSON parser adds its own words after
    // "invalid JSON: ".
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {"{\"agenda\": ", "AllTables.Build: invalid JSON: "},
        {R"({"agenda": {"Data": [{"Id": "seven"}]}})", "AllTables.Build: agenda.Data[0].Id: expected an integer"},
        {R"({"partPack": {"Data": [{"Parts": "part_a"}]}})", "AllTables.Build: partPack.Data[0].Parts: expected an array"},
        {R"({"agenda": {"IntKeys": {"id": {"x": 0}}}})", "AllTables.Build: agenda.IntKeys.id: key 'x' is not an integer"},
        {R"({"agenda": []})", "AllTables.Build: agenda: expected an object"},
    };
    for (auto& c : cases) {
        try {
            AllTables::Build(c.json);
            // Records the failure and goes on, so one accepted text does not hide the results of
            // the remaining cases.
            ADD_FAILURE() << c.json;
        } catch (const TableError& e) {
            // rfind with start position 0 can match at the beginning alone, which makes this a
            // starts-with test.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
    // An index that points past the rows is a broken export, reported when it is used.
    auto t = AllTables::Build(R"({"agenda": {"Data": [{"Id": 1}], "IntKeys": {"id": {"1": 3}}}})");
    // Building succeeds, since row numbers are not compared with the rows at that point. The
    // lookup finds id 1, is sent to row 3 of a one-row table, and raises TableError, not the error
    // for an unknown key.
    try {
        t->FindTableAgendaById(1);
        FAIL();
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), "Table agenda: index points at row 3 of 1");
    }
}

TEST_F(Tables, HelperBuildsOnceFromTheResource) {
    // While the application is not running, asking for the tables does not build them; the caller
    // is told to build first.
    TableHelper::SetApplicationRunning(false);
    try {
        TableHelper::AllTables();
        FAIL();
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), "TableTool未构建,请先构建！");
    }
    TableHelper::SetApplicationRunning(true);
    auto& tables = TableHelper::AllTables();  // built from TableTool/allInOne on first use
    EXPECT_GT(tables.agenda.Data.size(), 0u);
    // The second request returns the same object, so references kept by callers stay good until a
    // reset.
    EXPECT_EQ(&TableHelper::AllTables(), &tables);
    EXPECT_EQ(AllTables::Instance(), &tables);

    // Drops the tables built above, so that the next call has to build again under the new mode.
    TableHelper::Reset();
    Brantle::TableTool::Config::loadMode = Brantle::TableTool::Config::LoadMode::Addressable;
    try {
        // In Addressable mode the blocking build refuses to start, and its message sends the
        // caller to BuildAsync().
        TableHelper::Build();
        FAIL();
    } catch (const TableError& e) {
        EXPECT_STREQ(e.what(), "Addressable模式下请调用异步方法：BuildAsync()主动构建");
    }
}

TEST_F(Tables, Base64Text) {
    // {"agenda":{"Data":[{"Id":1,"Name":"a"}],"IntKeys":{"id":{"1":0}}}} in Base64
    TableHelper::CreateAllTable("eyJhZ2VuZGEiOnsiRGF0YSI6W3siSWQiOjEsIk5hbWUiOiJhIn1dLCJJbnRLZXlzIjp7ImlkIjp7IjEiOjB9fX19", true);
    // The tables created from the encoded text are the ones the helper hands out from now on.
    EXPECT_EQ(TableHelper::AllTables().FindTableAgendaById(1).Name, "a");
    // Eight Base64 characters give six bytes, which are two characters of three bytes each in
    // UTF-8.
    EXPECT_EQ(DecodeBase64("5pif57qn"), "星级");
    // Spaces and "!" lie outside the Base64 alphabet; they raise instead of being skipped.
    EXPECT_THROW(DecodeBase64("not base64!"), TableError);
}

}  // namespace
