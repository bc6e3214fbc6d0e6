/*
 * Turns one JSON text into typed config tables and resolves the links between their rows.
 * TableHelper::AllTables builds on first use: it loads the text resource, decodes it from Base64
 * if the config says so, and passes it to AllTables::Build, which fills the tables and registers
 * them by name. Row link methods search g_instance, the tables initialised last, so they work only
 * while that instance lives. g_built owns the tables that TableHelper hands out. Malformed input
 * raises TableError before either pointer changes.
 */
#include "data/catalogue/ConfigTables.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Numbers.h"
#include "engine/content/TextResources.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <limits>

namespace Brantle::TableTool {
// These two defaults are also what TableHelper::Reset restores. A change to them must be made
// before the first TableHelper::AllTables call to affect the build.
Config::LoadMode Config::loadMode = Config::LoadMode::Resource;
Config::JsonFileType Config::FileType = Config::JsonFileType::Json;
std::string Config::Address;
}  // namespace Brantle::TableTool

namespace Brantle::Excel2Json::Export {

using json = nlohmann::json;

namespace {

// Does not own the tables. Initialize sets it and the destructor clears it.
AllTables* g_instance = nullptr;

// The path names the exact spot, for example "rarityType.Data[3].Id: expected an integer". Being
// noreturn, it lets the readers use a value right after the check.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw TableError("AllTables.Build: " + path + ": " + what);
}

void ReadValue(const json& v, int32_t& out, const std::string& path) {
    // 5.0 is a floating-point value in the JSON library and is refused, as is an integer outside
    // int32 such as 3000000000.
    if (v.is_number_integer()) {
        const auto n = engine::numbers::IntegerOfJson<int32_t>(v);
        if (!n) Fail(path, "integer out of range");
        out = *n;
        return;
    }
    Fail(path, "expected an integer");
}
void ReadValue(const json& v, float& out, const std::string& path) {
    // Integers are accepted too, so a column of floats may contain 5 as well as 5.5.
    if (!v.is_number()) Fail(path, "expected a number");
    const auto f = engine::numbers::FloatOfJson(v);
    if (!f) Fail(path, "number out of range");
    out = *f;
}
void ReadValue(const json& v, bool& out, const std::string& path) {
    if (!v.is_boolean()) Fail(path, "expected true or false");
    out = v.get<bool>();
}
void ReadValue(const json& v, std::string& out, const std::string& path) {
    if (!v.is_string()) Fail(path, "expected a string");
    out = v.get<std::string>();
}
void ReadValue(const json& v, std::vector<std::string>& out, const std::string& path) {
    if (!v.is_array()) Fail(path, "expected an array");
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        std::string s;
        // A null element fails here, because only object members, not array elements, may be null.
        ReadValue(v[i], s, path + "[" + std::to_string(i) + "]");
        out.push_back(std::move(s));
    }
}
void ReadValue(const json& v, std::optional<TableItemSkins>& out, const std::string& path) {
    if (!v.is_object()) Fail(path, "expected an object");
    TableItemSkins skins;
    // Missing or null Names leaves an empty list, but the optional itself is still set, so a
    // present skins object differs from an absent one.
    if (auto it = v.find("Names"); it != v.end() && !it->is_null()) ReadValue(*it, skins.Names, path + ".Names");
    out = std::move(skins);
}

// Reads rows first, then the two key indexes. An absent or null part leaves that part of the table
// empty, while a part of the wrong type raises TableError.
template <class T>
void ReadTable(const json& doc, const char* name, Table<T>& table) {
    table.SetTableName(name);
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) return;  // an absent table is empty
    const json& t = *it;
    if (!t.is_object()) Fail(name, "expected an object");
    if (auto d = t.find("Data"); d != t.end() && !d->is_null()) {
        if (!d->is_array()) Fail(std::string(name) + ".Data", "expected an array");
        table.Data.reserve(d->size());
        for (size_t i = 0; i < d->size(); ++i) {
            const json& row = (*d)[i];
            std::string path = std::string(name) + ".Data[" + std::to_string(i) + "]";
            if (!row.is_object()) Fail(path, "expected an object");
            T value;
            // Fields calls back with a row's field names and members, and the member's type
            // selects the ReadValue overload. A missing or null field keeps its default, and JSON
            // keys that no field asks for are ignored.
            value.Fields([&](const char* field, auto& member) {
                auto f = row.find(field);
                if (f != row.end() && !f->is_null()) ReadValue(*f, member, path + "." + field);
            });
            table.Data.push_back(std::move(value));
        }
    }
    // Walks column, then key, then index: {"IntKeys": {"Id": {"7": 0}}} ends as IntKeys["Id"][7] =
    // 0. The put callback decides how the key text is stored.
    auto readIndex = [&](const char* member, auto&& put) {
        auto k = t.find(member);
        if (k == t.end() || k->is_null()) return;
        if (!k->is_object()) Fail(std::string(name) + "." + member, "expected an object");
        for (auto col = k->begin(); col != k->end(); ++col) {
            std::string path = std::string(name) + "." + member + "." + col.key();
            if (!col->is_object()) Fail(path, "expected an object");
            for (auto e = col->begin(); e != col->end(); ++e) {
                int32_t index = 0;
                ReadValue(e.value(), index, path + "." + e.key());
                put(col.key(), e.key(), index, path);
            }
        }
    };
    readIndex("IntKeys", [&](const std::string& column, const std::string& key, int32_t index, const std::string& path) {
        try {
            size_t used = 0;
            long long n = std::stoll(key, &used, 10);
            // std::stoll stops at the first non-digit, so "7a" would pass as 7 without the length
            // check. The limits keep the cast to int32 exact.
            if (used != key.size() || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
                throw std::invalid_argument(key);
            table.IntKeys[column][static_cast<int32_t>(n)] = index;
        } catch (const std::logic_error&) {
            Fail(path, "key '" + key + "' is not an integer");
        }
    });
    readIndex("StringKeys", [&](const std::string& column, const std::string& key, int32_t index, const std::string&) {
        table.StringKeys[column][key] = index;
    });
}

AllTables& Current() {
    if (!g_instance) throw TableError("未构建AllTable实例");
    return *g_instance;
}

bool IsBlank(std::string_view s) {
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

// Row links store the value of the target table's "name" column, so renaming a target row means
// changing the rows that point to it.
template <class T>
const T* Link(const char* table, const std::string& key) {
    return AllTables::GetLinkAs<T>(table, "name", key);
}

}  // namespace

// ---- links

const TableExchangeType* TableExchangeProduct::LinkExchangeType() const { return Link<TableExchangeType>("exchangeType", ExchangeType); }
const TableIapType* TableIapProduct::LinkIapType() const { return Link<TableIapType>("iapType", IapType); }
// All six medal steps name rows of the same table. The result may be null, which GetSkins checks
// for.
const TableAdgendaRewardItem* TableAdgendaReward::LinkMedals50() const { return Link<TableAdgendaRewardItem>("adgendaRewardItem", Medals50); }
const TableAdgendaRewardItem* TableAdgendaReward::LinkMedals100() const { return Link<TableAdgendaRewardItem>("adgendaRewardItem", Medals100); }
const TableAdgendaRewardItem* TableAdgendaReward::LinkMedals150() const { return Link<TableAdgendaRewardItem>("adgendaRewardItem", Medals150); }
const TableAdgendaRewardItem* TableAdgendaReward::LinkMedals200() const { return Link<TableAdgendaRewardItem>("adgendaRewardItem", Medals200); }
const TableAdgendaRewardItem* TableAdgendaReward::LinkMedals250() const { return Link<TableAdgendaRewardItem>("adgendaRewardItem", Medals250); }
const TableAdgendaRewardItem* TableAdgendaReward::LinkMedals300() const { return Link<TableAdgendaRewardItem>("adgendaRewardItem", Medals300); }
const TableTaskType* TableAgenda::LinkTaskType() const { return Link<TableTaskType>("taskType", TaskType); }
const TableDailySaleItem* TableDailySales::LinkSaleItem() const { return Link<TableDailySaleItem>("dailySaleItem", SaleItem); }
const TableDailyCost* TableDailySales::LinkCost() const { return Link<TableDailyCost>("dailyCost", Cost); }
const TableDailyRewardType* TableDailySaleItem::LinkReawrdType() const { return Link<TableDailyRewardType>("dailyRewardType", ReawrdType); }
// The four cost types share the currencyType table.
const TableCurrencyType* TableDailyCost::LinkResCostType() const { return Link<TableCurrencyType>("currencyType", ResCostType); }
const TableCurrencyType* TableDailyCost::LinkCommonCostType() const { return Link<TableCurrencyType>("currencyType", CommonCostType); }
const TableCurrencyType* TableDailyCost::LinkRareCostType() const { return Link<TableCurrencyType>("currencyType", RareCostType); }
const TableCurrencyType* TableDailyCost::LinkEpicCostType() const { return Link<TableCurrencyType>("currencyType", EpicCostType); }

// ---- AllTables

AllTables::~AllTables() {
    // The comparison matters when tables are rebuilt: the new instance registers itself before the
    // old one is destroyed, and the old one must not clear the new pointer.
    if (g_instance == this) g_instance = nullptr;
}

std::unique_ptr<AllTables> AllTables::Build(std::string_view text) {
    std::string why;
    const json doc = engine::json::ParseDocument<json>(text, &why);
    // Parsing reports bad syntax through a discarded value instead of an exception, so it must be
    // tested before the document is used.
    if (doc.is_discarded()) throw TableError("AllTables.Build: invalid JSON: " + why);
    if (!doc.is_object()) throw TableError("AllTables.Build: the text is not a JSON object");
    auto tables = std::make_unique<AllTables>();
// The field name is at once the C++ member and the JSON key, so renaming a member changes which
// part of the text is read.
#define BRANTLE_READ_TABLE(field, Row) ReadTable(doc, #field, tables->field);
    BRANTLE_ALL_TABLES(BRANTLE_READ_TABLE)
#undef BRANTLE_READ_TABLE
    tables->Initialize();
    return tables;
}

// Database stores pointers to this object's own members, so the object must stay at its address.
// Build keeps it on the heap, where moving the unique_ptr does not move the tables.
void AllTables::Initialize() {
    g_instance = this;
    Database.clear();
#define BRANTLE_REGISTER_TABLE(field, Row) \
    field.SetTableName(#field);            \
    Database[#field] = &field;
    BRANTLE_ALL_TABLES(BRANTLE_REGISTER_TABLE)
#undef BRANTLE_REGISTER_TABLE
}

AllTables* AllTables::Instance() { return g_instance; }

ITable* AllTables::GetTable(std::string_view table) const {
    auto it = Database.find(table);
    return it == Database.end() ? nullptr : it->second;
}

// An unknown table answers false here, while GetTableValue raises KeyNotFoundError for it.
bool AllTables::HasTableValue(std::string_view table, std::string_view column, std::string_view key) const {
    auto* t = GetTable(table);
    return t && t->Has(column, key);
}

const ITableValue& AllTables::GetTableValue(std::string_view table, std::string_view column, std::string_view key) const {
    auto* t = GetTable(table);
    if (!t) throw Zelv::Data::KeyNotFoundError("AllTables.GetTableValue: no table " + std::string(table));
    return t->Get(column, key);
}

const ITableValue& AllTables::GetTableValue(std::string_view table, std::string_view column, int32_t key) const {
    auto* t = GetTable(table);
    if (!t) throw Zelv::Data::KeyNotFoundError("AllTables.GetTableValue: no table " + std::string(table));
    return t->Get(column, key);
}

const ITableValue* AllTables::GetLink(std::string_view table, std::string_view column, std::string_view key) {
    auto& tables = Current();
    // A blank key means no link and gives null. Current() comes first, so even a blank key raises
    // TableError when no tables are built.
    if (IsBlank(key)) return nullptr;
    return &tables.GetTableValue(table, column, key);
}

// An integer key has no blank form, so this overload does not return null.
const ITableValue* AllTables::GetLink(std::string_view table, std::string_view column, int32_t key) {
    return &Current().GetTableValue(table, column, key);
}

// The result keeps the positions of the keys: a blank key at position 2 leaves null at position 2.
std::vector<const ITableValue*> AllTables::GetLink(std::string_view table, std::string_view column,
                                                   const std::vector<std::string>& keys) {
    std::vector<const ITableValue*> out;
    for (auto& k : keys) out.push_back(GetLink(table, column, std::string_view(k)));
    return out;
}

std::vector<const ITableValue*> AllTables::GetLink(std::string_view table, std::string_view column,
                                                   const std::vector<int32_t>& keys) {
    std::vector<const ITableValue*> out;
    for (auto k : keys) out.push_back(GetLink(table, column, k));
    return out;
}

// ---- TableHelper

namespace {
// Assigning or resetting this destroys the tables it held, which invalidates references and row
// pointers obtained from them.
std::unique_ptr<AllTables> g_built;
bool g_running = true;
}  // namespace

AllTables& TableHelper::AllTables() {
    // Tables that exist are returned even when the application is marked as not running; the flag
    // only stops a new build.
    if (!g_built && g_running) Build();
    if (!g_built) throw TableError("TableTool未构建,请先构建！");
    return *g_built;
}

bool TableHelper::IsBuilt() { return g_built != nullptr; }

void TableHelper::Build() {
    // A repeated call does nothing, whereas CreateAllTable always replaces the tables.
    if (g_built) return;
    using Brantle::TableTool::Config;
    switch (Config::loadMode) {
        case Config::LoadMode::Resource: {
            auto text = engine::content::LoadTextResource("TableTool/allInOne");
            if (!text) throw TableError("TableHelper.Build: text resource TableTool/allInOne not found");
            CreateAllTable(*text, Config::FileType == Config::JsonFileType::Base64);
            return;
        }
        case Config::LoadMode::Addressable:
            // Tables made earlier through CreateAllTable are not affected by this mode, because
            // both AllTables and Build check g_built first.
            throw TableError("Addressable模式下请调用异步方法：BuildAsync()主动构建");
    }
    throw std::out_of_range("TableHelper.Build: LoadMode");
}

void TableHelper::CreateAllTable(std::string_view text, bool base64) {
    if (base64) {
        // The decoded temporary lives until the full expression ends, so the view passed to Build
        // stays valid. If decoding or building throws, g_built keeps its old tables.
        g_built = AllTables::Build(DecodeBase64(text));
    } else {
        g_built = AllTables::Build(text);
    }
}

void TableHelper::SetApplicationRunning(bool running) { g_running = running; }

// Also clears g_instance through the destructor if it points to these tables, after which row
// links raise TableError until the next build.
void TableHelper::Reset() {
    g_built.reset();
    g_running = true;
    Brantle::TableTool::Config::loadMode = Brantle::TableTool::Config::LoadMode::Resource;
    Brantle::TableTool::Config::FileType = Brantle::TableTool::Config::JsonFileType::Json;
}

// ---- extensions

int32_t AllTableExtension::GetPartRarityType(const TableDailySaleItem& item) {
    // Arg1 is read as the name of a rarity row, so this is meant for sale items whose argument
    // holds a rarity.
    auto* row = AllTables::GetLinkAs<TableRarityType>("rarityType", "name", item.Arg1);
    if (!row) throw TableError("AllTableExtension.GetPartRarityType: no rarity row for '" + item.Arg1 + "'");
    return row->Id;
}

// Collects from the 50 step up to the 300 step. Steps without an item or skins are passed over,
// and repeated names are kept.
std::vector<std::string> AllTableExtension::GetSkins(const TableAdgendaReward& reward) {
    std::vector<std::string> out;
    for (auto* item : {reward.LinkMedals50(), reward.LinkMedals100(), reward.LinkMedals150(), reward.LinkMedals200(),
                       reward.LinkMedals250(), reward.LinkMedals300()})
        if (item && item->Skins)
            for (auto& s : item->Skins->Names) out.push_back(s);
    return out;
}

EnumTaskType AllTableExtension::ToTaskTypes(const TableAgenda& agenda) {
    auto* row = agenda.LinkTaskType();
    if (!row) throw TableError("AllTableExtension.ToTaskTypes: agenda " + std::to_string(agenda.Id) + " has no task type");
    return row->Enum();
}

const TableIapProduct& AllTableExtension::GetStartPassProduct(const class AllTables& tables) {
    return tables.FindTableIapProductByName(StarPassProductName);
}

// Ignores whitespace, so wrapped text is accepted, and does not require padding: "TQ" and "TQ=="
// both give "M". The "-" and "_" of the URL alphabet are refused.
std::string DecodeBase64(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v = value(c);
        // Once a "=" has been seen, only whitespace and further "=" may follow.
        if (v < 0 || padding) throw TableError("TableHelper.CreateAllTable: the text is not valid Base64");
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // Each symbol adds 6 bits, and a byte is taken as soon as 8 are waiting. For "TQ", T is 19
        // and Q is 16: the buffer holds 19 * 64 + 16 = 1232 with 12 bits, and 1232 >> 4 = 77 is
        // "M", leaving 4 bits. The mask drops bits already written.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // Complete groups leave 0 bits, and groups of two or three symbols leave 4 or 2. Six bits mean
    // a lone last symbol, which is too short to form a byte.
    if (bits >= 6) throw TableError("TableHelper.CreateAllTable: the text is not valid Base64");
    return out;
}

}  // namespace Brantle::Excel2Json::Export
