/*
 * Declares the typed rows, the generic table that finds a row through stored key indexes, and the
 * container that owns the tables. Each row type lists its members through a Fields template, so a
 * visitor can walk the columns by name. A lookup goes from column to key to row number to row.
 * AllTables offers it through typed finders, by table name, or through static links that use the
 * last initialised instance. Links therefore need a prior Initialize, while the finders work on
 * the object they are called on. TableHelper hands out the shared set.
 */
#pragma once
// The config tables: sixteen tables exported from spreadsheets into one JSON text
// ("TableTool/allInOne"). Each table holds its rows and prebuilt key indexes; the indexes are
// trusted as written (tools/table_index.py builds them from the rows).
#include "data/catalogue/Currency.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/OrderedMap.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Brantle::TableTool {

// Static members give the whole process one setting, so a test that changes one has to put it
// back.
struct Config {
    enum class LoadMode : int32_t { Resource = 0, Addressable = 1 };
    enum class JsonFileType : int32_t { Json = 0, Base64 = 1 };
    static LoadMode loadMode;        // Resource
    static JsonFileType FileType;    // Json
    static std::string Address;      // empty
};

}  // namespace Brantle::TableTool

namespace Brantle::Excel2Json::Export {

// A table that cannot be read, or a lookup that cannot be answered.
class TableError : public Zelv::Data::DataError {
public:
    using DataError::DataError;
};

// Marker base of every row type.
struct ITableValue {
    // The virtual destructor makes the rows polymorphic. Without a virtual member, the
    // dynamic_cast in GetLinkAs from ITableValue to a row type would not compile.
    virtual ~ITableValue() = default;
};

// The numbers are part of the data: Enum() on the matching type row casts the row's Id straight to
// these values. Renumbering one here without changing the exported Id would change the meaning of
// existing rows. ContentValidator checks that each value has a row with the same Id and name.
enum class EnumExchangeType : int32_t { Coin = 1, Keycard = 2 };
enum class EnumIapType : int32_t { Crystals = 1, Pack = 2, StarPass = 3 };
enum class EnumTaskType : int32_t { EnterGame = 0, CompleteMission = 1, FullHealth = 2, TimeMission = 3 };
// The lower-case spelling matches the EnumName text that the validator demands for
// dailyRewardType, for example Id 3 with "crystal".
enum class EnumDailyRewardType : int32_t { coin = 1, keycard = 2, crystal = 3, card = 4 };
enum class EnumRarityType : int32_t { Common = 0, Rare = 1, Epic = 2, Legendary = 3 };
// These follow the row Ids of currencyType. The validator casts the same Ids to the game's
// CurrencyTypes, so the two enums have to keep one numbering.
enum class EnumCurrencyType : int32_t {
    Coin = 0, Crystals = 1, Keycard = 2, TokenNormal = 3, TokenSand = 4, TokenSnow = 5, HalloweenCandy = 6, XmasBell = 7, Star = 8
};

// Not a row, so it has no Id and no Fields. The validator looks each name up in SkinsManager as a
// skin id.
struct TableItemSkins {
    std::vector<std::string> Names;
};

// Declared ahead because the link functions of earlier rows return pointers to rows defined
// further down; a pointer needs only the name of the type.
struct TableExchangeType;
struct TableIapType;
struct TableAdgendaRewardItem;
struct TableTaskType;
struct TableDailySaleItem;
struct TableDailyCost;
struct TableDailyRewardType;
struct TableCurrencyType;

// Rows. Link functions resolve a field that names a row of another table (nullptr for a blank field).
struct TableExchangeProduct : ITableValue {
    int32_t Id = 0;
    std::string Name, ExchangeType;
    int32_t Cost = 0;  // crystals paid
    std::string Header;
    int32_t Count = 0;  // coins or keycards received
    std::string Icon;
    int32_t Effect = 0;
    // Calls the visitor once per column with the column name and a mutable reference, so the same
    // listing can serve to fill a row. A column left out here would keep its default in a row
    // filled that way. The visitor is called with several member types, so it must accept each of
    // them.
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("ExchangeType", ExchangeType); v("Cost", Cost); v("Header", Header);
        v("Count", Count); v("Icon", Icon); v("Effect", Effect);
    }
    const TableExchangeType* LinkExchangeType() const;
};
struct TableExchangeType : ITableValue {
    int32_t Id = 0;
    std::string Name, EnumName;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("EnumName", EnumName); }
    // Casts without a check: Id 2 gives Keycard, while an Id outside the enum gives a value that
    // equals none of its names, so a switch on the result needs a default.
    EnumExchangeType Enum() const { return static_cast<EnumExchangeType>(Id); }
};
// The Arg columns are text whose meaning depends on IapType. For Crystals the validator expects
// the crystals in Arg, written in digits; for StarPass it expects crystals in Arg and coins in
// Arg2.
struct TableIapProduct : ITableValue {
    int32_t Id = 0;
    std::string Name, IapType, Arg, Arg2, Arg3, Lab, ProductId;
    int32_t Price = 0;
    std::string ProductName, ProductDesc;
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("IapType", IapType); v("Arg", Arg); v("Arg2", Arg2); v("Arg3", Arg3);
        v("Lab", Lab); v("ProductId", ProductId); v("Price", Price); v("ProductName", ProductName); v("ProductDesc", ProductDesc);
    }
    const TableIapType* LinkIapType() const;
};
struct TableIapType : ITableValue {
    int32_t Id = 0;
    std::string Name, EnumName;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("EnumName", EnumName); }
    EnumIapType Enum() const { return static_cast<EnumIapType>(Id); }
};
// Six reward columns, one for each step of 50 medals from 50 to 300. Each holds the name of an
// adgendaRewardItem row, not an amount.
struct TableAdgendaReward : ITableValue {
    int32_t Id = 0;
    std::string Name, Medals50, Medals100, Medals150, Medals200, Medals250, Medals300;
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("Medals50", Medals50); v("Medals100", Medals100); v("Medals150", Medals150);
        v("Medals200", Medals200); v("Medals250", Medals250); v("Medals300", Medals300);
    }
    const TableAdgendaRewardItem* LinkMedals50() const;
    const TableAdgendaRewardItem* LinkMedals100() const;
    const TableAdgendaRewardItem* LinkMedals150() const;
    const TableAdgendaRewardItem* LinkMedals200() const;
    const TableAdgendaRewardItem* LinkMedals250() const;
    const TableAdgendaRewardItem* LinkMedals300() const;
};
struct TableAdgendaRewardItem : ITableValue {
    int32_t Id = 0;
    std::string Name;
    int32_t Coins = 0, Keycards = 0, Crystals = 0;
    // An absent value differs from an empty list: a row without skins may have no value here, so
    // test the optional before reading Names.
    std::optional<TableItemSkins> Skins;
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("Coins", Coins); v("Keycards", Keycards); v("Crystals", Crystals); v("Skins", Skins);
    }
};
struct TableAdConfig : ITableValue {
    int32_t Id = 0;
    std::string Name;
    int32_t Priority = 0, Coins = 0, Crystals = 0, Keycards = 0;
    bool ProgressAd = false;
    int32_t ProgressNeed = 0, Max = 0;
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("Priority", Priority); v("Coins", Coins); v("Crystals", Crystals);
        v("Keycards", Keycards); v("ProgressAd", ProgressAd); v("ProgressNeed", ProgressNeed); v("Max", Max);
    }
};
// Name has to equal the id of a pack in PartPacksManager, which is how the validator ties a row to
// the game config. Parts holds part ids, and package parts are not allowed among them.
struct TablePartPack : ITableValue {
    int32_t Id = 0;
    std::string Name, Location;
    int32_t ChestType = 0, Rarity = 0;
    std::string DisplayName, Binding;
    int32_t Cost = 0, BoxCount = 0;
    float Weightopenedparts = 0, Weightclosedparts = 0, Weightcontainsparts = 0, Weightotherparts = 0;
    std::vector<std::string> Parts;
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("Location", Location); v("ChestType", ChestType); v("Rarity", Rarity);
        v("DisplayName", DisplayName); v("Binding", Binding); v("Cost", Cost); v("BoxCount", BoxCount);
        v("Weightopenedparts", Weightopenedparts); v("Weightclosedparts", Weightclosedparts);
        v("Weightcontainsparts", Weightcontainsparts); v("Weightotherparts", Weightotherparts); v("Parts", Parts);
    }
};
// TaskType, Location and MissionId are text keys. The first names a taskType row; the other two
// name a location and a mission of the game catalogues, so they have no link function here. Timer
// must be above 0 when TaskType is TimeMission.
struct TableAgenda : ITableValue {
    int32_t Id = 0;
    std::string Name, TaskType, Location;
    int32_t SortNum = 0;
    std::string MissionId;
    int32_t Timer = 0, Medals = 0, Coins = 0, Keycard = 0, Crystals = 0;
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("TaskType", TaskType); v("Location", Location); v("SortNum", SortNum);
        v("MissionId", MissionId); v("Timer", Timer); v("Medals", Medals); v("Coins", Coins); v("Keycard", Keycard);
        v("Crystals", Crystals);
    }
    const TableTaskType* LinkTaskType() const;
};
struct TableTaskType : ITableValue {
    int32_t Id = 0;
    std::string Name, EnumName;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("EnumName", EnumName); }
    EnumTaskType Enum() const { return static_cast<EnumTaskType>(Id); }
};
// Pairs one item with one cost by their row names. Several deals may name the same item or cost
// row, so a change to such a row reaches each of them.
struct TableDailySales : ITableValue {
    int32_t Id = 0;
    std::string Name;
    int32_t GroupId = 0;
    std::string SaleItem, Cost;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("GroupId", GroupId); v("SaleItem", SaleItem); v("Cost", Cost); }
    const TableDailySaleItem* LinkSaleItem() const;
    const TableDailyCost* LinkCost() const;
};
// Arg1 is read according to ReawrdType. For "card" it names a rarityType row; for the other types
// it is an amount written in digits, such as "250".
struct TableDailySaleItem : ITableValue {
    int32_t Id = 0;
    std::string Name, ReawrdType, Arg1, Arg2;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("ReawrdType", ReawrdType); v("Arg1", Arg1); v("Arg2", Arg2); }
    const TableDailyRewardType* LinkReawrdType() const;
};
struct TableDailyRewardType : ITableValue {
    int32_t Id = 0;
    std::string Name, EnumName;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("EnumName", EnumName); }
    EnumDailyRewardType Enum() const { return static_cast<EnumDailyRewardType>(Id); }
};
// Holds four pairs of currency and amount, each currency given as the name of a currencyType row.
// The validator's check for deals that pay for themselves reads only the ResCostType and
// ResCostCount pair.
struct TableDailyCost : ITableValue {
    int32_t Id = 0;
    std::string Name, ResCostType;
    int32_t ResCostCount = 0;
    std::string CommonCostType;
    int32_t CommonPrice = 0;
    std::string RareCostType;
    int32_t RarePrice = 0;
    std::string EpicCostType;
    int32_t EpicPrice = 0;
    template <class V> void Fields(V&& v) {
        v("Id", Id); v("Name", Name); v("ResCostType", ResCostType); v("ResCostCount", ResCostCount);
        v("CommonCostType", CommonCostType); v("CommonPrice", CommonPrice); v("RareCostType", RareCostType);
        v("RarePrice", RarePrice); v("EpicCostType", EpicCostType); v("EpicPrice", EpicPrice);
    }
    const TableCurrencyType* LinkResCostType() const;
    const TableCurrencyType* LinkCommonCostType() const;
    const TableCurrencyType* LinkRareCostType() const;
    const TableCurrencyType* LinkEpicCostType() const;
};
struct TableRarityType : ITableValue {
    int32_t Id = 0;
    std::string Name, EnumName;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("EnumName", EnumName); }
    EnumRarityType Enum() const { return static_cast<EnumRarityType>(Id); }
};
struct TableCurrencyType : ITableValue {
    int32_t Id = 0;
    std::string Name, EnumName;
    template <class V> void Fields(V&& v) { v("Id", Id); v("Name", Name); v("EnumName", EnumName); }
    EnumCurrencyType Enum() const { return static_cast<EnumCurrencyType>(Id); }
};

// A view of a table without its row type, for code that knows a table only by its name at run
// time. Lookups come in a text and an integer form that search separate indexes, so an id passed
// as the text "7" is not looked for among the integer keys.
class ITable {
public:
    virtual ~ITable() = default;
    virtual bool Has(std::string_view column, std::string_view key) const = 0;
    virtual bool Has(std::string_view column, int32_t key) const = 0;
    virtual const ITableValue& Get(std::string_view column, std::string_view key) const = 0;
    virtual const ITableValue& Get(std::string_view column, int32_t key) const = 0;
    virtual size_t RowCount() const = 0;
    virtual const std::string& TableName() const = 0;
};

using IntIndex = std::unordered_map<int32_t, int32_t>;
using StringIndex = std::unordered_map<std::string, int32_t, Zelv::Data::StringHash, Zelv::Data::StringEq>;

// Each map leads from a column name to an index of key to row number in Data. The column names are
// those of the index, such as "id", "name" and "productId", not the capitalised field names of the
// rows. Returned references point into Data, so they end with the table or when Data reallocates.
template <class T>
class Table : public ITable {
public:
    std::vector<T> Data;
    // The transparent std::less<> lets find take a string_view without building a std::string for
    // each lookup.
    std::map<std::string, IntIndex, std::less<>> IntKeys;
    std::map<std::string, StringIndex, std::less<>> StringKeys;

    // The row stored for the key; KeyNotFoundError when the column has no index or the index lacks the key.
    virtual const T& GetValue(std::string_view column, std::string_view key) const {
        auto c = StringKeys.find(column);
        if (c == StringKeys.end()) throw Missing(column, std::string(key));
        auto k = c->second.find(key);
        if (k == c->second.end()) throw Missing(column, std::string(key));
        return Row(k->second);
    }
    // Takes the same path as the text form, but over IntKeys. When the "id" index maps 7 to 3, key
    // 7 returns Data[3].
    virtual const T& GetValue(std::string_view column, int32_t key) const {
        auto c = IntKeys.find(column);
        if (c == IntKeys.end()) throw Missing(column, std::to_string(key));
        auto k = c->second.find(key);
        if (k == c->second.end()) throw Missing(column, std::to_string(key));
        return Row(k->second);
    }
    // Answers from the index alone and does not look at the row number, so GetValue can still
    // raise TableError after a true result if the index points outside Data.
    bool Has(std::string_view column, std::string_view key) const override {
        auto c = StringKeys.find(column);
        return c != StringKeys.end() && c->second.find(key) != c->second.end();
    }
    bool Has(std::string_view column, int32_t key) const override {
        auto c = IntKeys.find(column);
        return c != IntKeys.end() && c->second.count(key) != 0;
    }
    // Forwards to GetValue, which is virtual, so a table that overrides GetValue changes Get and
    // the call operator with it.
    const ITableValue& Get(std::string_view column, std::string_view key) const override { return GetValue(column, key); }
    const ITableValue& Get(std::string_view column, int32_t key) const override { return GetValue(column, key); }
    const T& operator()(std::string_view column, std::string_view key) const { return GetValue(column, key); }
    const T& operator()(std::string_view column, int32_t key) const { return GetValue(column, key); }
    size_t RowCount() const override { return Data.size(); }
    const std::string& TableName() const override { return _name; }

    // The name appears in the error texts of failed lookups; until it is set they show none.
    void SetTableName(std::string name) { _name = std::move(name); }

private:
    // Returns the error instead of throwing it, so the throw stays visible at the place where the
    // lookup fails.
    Zelv::Data::KeyNotFoundError Missing(std::string_view column, const std::string& key) const {
        return Zelv::Data::KeyNotFoundError("The given key '" + key + "' was not present in the dictionary (table " + _name +
                                            ", column " + std::string(column) + ")");
    }
    // Valid indexes run from 0 to one below the row count: with 4 rows, 3 is the last one and 4
    // raises.
    const T& Row(int32_t index) const {
        // An index that points outside the rows is a broken export, not a row.
        if (index < 0 || static_cast<size_t>(index) >= Data.size())
            throw TableError("Table " + _name + ": index points at row " + std::to_string(index) + " of " +
                             std::to_string(Data.size()));
        return Data[static_cast<size_t>(index)];
    }
    std::string _name;
};

// Each of these is a class of its own and not an alias, so GetValue can be overridden for one
// table without touching the others. BRANTLE_TABLE_FIELD forms these names by pasting TableList
// before the row name.
class TableListExchangeProduct : public Table<TableExchangeProduct> {};
class TableListExchangeType : public Table<TableExchangeType> {};
class TableListIapProduct : public Table<TableIapProduct> {};
class TableListIapType : public Table<TableIapType> {};
class TableListAdgendaReward : public Table<TableAdgendaReward> {};
class TableListAdgendaRewardItem : public Table<TableAdgendaRewardItem> {};
class TableListAdConfig : public Table<TableAdConfig> {};
class TableListPartPack : public Table<TablePartPack> {};
class TableListAgenda : public Table<TableAgenda> {};
class TableListTaskType : public Table<TableTaskType> {};
class TableListDailySales : public Table<TableDailySales> {};
class TableListDailySaleItem : public Table<TableDailySaleItem> {};
class TableListDailyRewardType : public Table<TableDailyRewardType> {};
class TableListDailyCost : public Table<TableDailyCost> {};
class TableListRarityType : public Table<TableRarityType> {};
class TableListCurrencyType : public Table<TableCurrencyType> {};

// The list from which the members and finders are generated: first the member name, then the row
// name without its prefix. A new table needs a row struct, a TableList class and an entry here.
// ContentValidator keeps its own list of table names for the index check, which has to grow with
// this one.
#define BRANTLE_ALL_TABLES(X)                                                                       \
    X(exchangeProduct, ExchangeProduct) X(exchangeType, ExchangeType) X(iapProduct, IapProduct)      \
    X(iapType, IapType) X(adgendaReward, AdgendaReward) X(adgendaRewardItem, AdgendaRewardItem)      \
    X(adConfig, AdConfig) X(partPack, PartPack) X(agenda, Agenda) X(taskType, TaskType)              \
    X(dailySales, DailySales) X(dailySaleItem, DailySaleItem) X(dailyRewardType, DailyRewardType)    \
    X(dailyCost, DailyCost) X(rarityType, RarityType) X(currencyType, CurrencyType)

// Owns the tables as direct members, while Database refers to them by plain pointer. Copying is
// disabled: a copied Database would still point at the tables of the original. Pointers and
// references obtained from lookups are valid only while this object lives.
class AllTables {
public:
    AllTables() = default;
    AllTables(const AllTables&) = delete;
    AllTables& operator=(const AllTables&) = delete;
    ~AllTables();

// For the agenda entry this yields the member TableListAgenda agenda.
#define BRANTLE_TABLE_FIELD(field, Row) TableList##Row field;
    BRANTLE_ALL_TABLES(BRANTLE_TABLE_FIELD)
#undef BRANTLE_TABLE_FIELD

    std::map<std::string, ITable*, std::less<>> Database;

    // Reads the tables from the JSON text and initialises them. TableError names the table, row
    // and field of a value that does not fit.
    static std::unique_ptr<AllTables> Build(std::string_view json);
    // Makes these the tables links resolve through, and registers the sixteen tables by name.
    void Initialize();
    // The tables last initialised, or nullptr.
    static AllTables* Instance();

// Yields two finders per table, for instance FindTableAgendaById and FindTableAgendaByName. They
// search the index columns "id" and "name" and raise KeyNotFoundError for a key that is not there.
#define BRANTLE_TABLE_FINDERS(field, Row)                                                           \
    const Table##Row& FindTable##Row##ById(int32_t id) const { return field.GetValue("id", id); }    \
    const Table##Row& FindTable##Row##ByName(std::string_view name) const { return field.GetValue("name", name); }
    BRANTLE_ALL_TABLES(BRANTLE_TABLE_FINDERS)
#undef BRANTLE_TABLE_FINDERS
    const TableIapProduct& FindTableIapProductByProductId(std::string_view productId) const {
        // Needs a productId index beside the usual name index in the exported table; without it
        // each call raises KeyNotFoundError.
        return iapProduct.GetValue("productId", productId);
    }

    ITable* GetTable(std::string_view table) const;  // nullptr when absent
    // Initialize registers the tables, so before it has run this is false for each name.
    bool HasTable(std::string_view table) const { return Database.find(table) != Database.end(); }
    bool HasTableValue(std::string_view table, std::string_view column, std::string_view key) const;
    const ITableValue& GetTableValue(std::string_view table, std::string_view column, std::string_view key) const;
    const ITableValue& GetTableValue(std::string_view table, std::string_view column, int32_t key) const;

    // Through the tables last initialised ("未构建AllTable实例" when none): nullptr for a blank key,
    // else the row of that key (KeyNotFoundError when it does not exist).
    static const ITableValue* GetLink(std::string_view table, std::string_view column, std::string_view key);
    static const ITableValue* GetLink(std::string_view table, std::string_view column, int32_t key);
    static std::vector<const ITableValue*> GetLink(std::string_view table, std::string_view column,
                                                   const std::vector<std::string>& keys);
    static std::vector<const ITableValue*> GetLink(std::string_view table, std::string_view column,
                                                   const std::vector<int32_t>& keys);
    template <class T>
    static const T* GetLinkAs(std::string_view table, std::string_view column, std::string_view key) {
        // A row of a different type also gives nullptr, so the result alone does not tell a blank
        // key from a wrong T.
        return dynamic_cast<const T*>(GetLink(table, column, key));
    }
    template <class T, class K>
    static std::vector<const T*> GetLinksAs(std::string_view table, std::string_view column, const std::vector<K>& keys) {
        // Keeps one entry for each pointer GetLink returned, in the same order; a row that is not
        // a T leaves a nullptr in its place.
        std::vector<const T*> out;
        for (auto* v : GetLink(table, column, keys)) out.push_back(dynamic_cast<const T*>(v));
        return out;
    }
};

// Process-wide access to one set of tables. The accessor has the same name as the class it
// returns, so the type is written with the class keyword: in this scope the bare name means the
// function.
class TableHelper {
public:
    // The built tables; builds them first when not built and the application runs. Raises
    // "TableTool未构建,请先构建！" when they are still not built.
    static class AllTables& AllTables();
    static bool IsBuilt();
    // Reads "TableTool/allInOne" (plain JSON, or Base64 of it) once.
    static void Build();
    static void CreateAllTable(std::string_view json, bool base64);
    static void LoadFromAssetDatabase() {}
    // Whether the game is running (tables are then built on first use); tests switch it off.
    static void SetApplicationRunning(bool running);
    static void Reset();
};

struct AllTableExtension {
    static int32_t GetPartRarityType(const TableDailySaleItem& item);
    static std::vector<std::string> GetSkins(const TableAdgendaReward& reward);
    static EnumTaskType ToTaskTypes(const TableAgenda& agenda);
    static const TableIapProduct& GetStartPassProduct(const class AllTables& tables);
    static int32_t GetChestType(const TablePartPack& pack) { return pack.ChestType; }
    // A plain cast without a range check, so the value must already be a valid CurrencyTypes
    // number.
    static Zelv::GameCurrency::CurrencyTypes ToCurrencyTypes(int32_t value) {
        return static_cast<Zelv::GameCurrency::CurrencyTypes>(value);
    }
};

// The name of the star-pass product row.
inline constexpr std::string_view StarPassProductName = "星级通行证";

// Decodes standard Base64 (padding optional, white space ignored); TableError for other characters.
std::string DecodeBase64(std::string_view text);

}  // namespace Brantle::Excel2Json::Export
