/*
 * Turns the game config JSON text into a SubGameConfig. Parse checks that the text is a JSON
 * object, then goes through the sections by name with Section, which hands each entry to a
 * callback that fills a record and stores it under the entry's key. Typed readers convert the
 * values and carry a dotted path along, so a bad value ends in a GameConfigError that tells where
 * it sits. The result is built in a local object, so a failure gives the caller no half-filled
 * config. Field names that no reader asks for are ignored.
 */
#include "data/catalogue/GameConfig.h"

#include "data/catalogue/DataErrors.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace Zelv::Backend {

using Data::GameConfigError;
using Data::RoverPartProperties;
using ojson = nlohmann::ordered_json;

// A field counts when its optional holds a value, whatever that value is: a Mass given as 0 is
// still listed. Cost, Category and Increment have no property here and never add an entry.
std::vector<RoverPartProperties> SubPartsExtraConfig::GetProperties() const {
    std::vector<RoverPartProperties> out;
    if (Mass) out.push_back(RoverPartProperties::Mass);
    if (Health) out.push_back(RoverPartProperties::Health);
    if (Power) out.push_back(RoverPartProperties::Power);
    if (Consumption) out.push_back(RoverPartProperties::Consumption);
    if (MaxSpeed) out.push_back(RoverPartProperties::MaxSpeed);
    if (Friction) out.push_back(RoverPartProperties::Friction);
    if (Capacity) out.push_back(RoverPartProperties::Capacity);
    if (Amount) out.push_back(RoverPartProperties::Amount);
    return out;
}

namespace {

// Throws in every case, and [[noreturn]] lets the readers end on this call without a return
// statement. Path and reason give messages such as SubGameConfig: PartsConfig.p1.Mass: expected an
// integer.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw GameConfigError("SubGameConfig: " + path + ": " + what);
}

// Accepts whole numbers in either JSON spelling: 3 and 3.0 both give 3, while 3.5, text and
// booleans fail.
int32_t ReadInt(const ojson& v, const std::string& path) {
    if (v.is_number_integer()) {
        auto n = v.get<int64_t>();
        // Large unsigned values need their own test because they wrap in n: 18446744073709551615
        // becomes -1 there and would pass the signed range check below.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            Fail(path, "integer out of range");
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            Fail(path, "integer out of range");
        return static_cast<int32_t>(n);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        // The range test must come before the cast, since converting an out-of-range double to
        // int32_t is undefined. Both limits are exact in a double, so 2147483647.0 passes and
        // 2147483648.0 fails.
        if (std::trunc(d) == d && d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(d);
        Fail(path, "expected an integer");
    }
    Fail(path, "expected an integer");
}

// The type test comes first so that text gives a different error from a number that FloatOfJson
// gives no float for.
float ReadFloat(const ojson& v, const std::string& path) {
    if (!v.is_number()) Fail(path, "expected a number");
    const auto f = engine::numbers::FloatOfJson(v);
    if (!f) Fail(path, "number out of range");
    return *f;
}

std::string ReadString(const ojson& v, const std::string& path) {
    if (v.is_string()) return v.get<std::string>();
    Fail(path, "expected a string");
}

// A number is cast without checking that it matches a member; ReadInt only makes sure it is whole
// and fits int32. Text must be found in the table of E.
template <class E>
E ReadEnum(const ojson& v, const std::string& path) {
    if (v.is_number()) return static_cast<E>(ReadInt(v, path));
    if (v.is_string()) {
        auto s = v.get<std::string>();
        // An exact match wins over one that ignores case, which matters if two names of E differ
        // only in case.
        if (auto e = engine::TableOf<E>().Parse(s)) return *e;
        if (auto e = engine::TableOf<E>().ParseIgnoreCase(s)) return *e;
        Fail(path, "'" + s + "' is not a member");
    }
    Fail(path, "expected an enumeration member");
}

// Optional fields: absent or null leaves them empty.
const ojson* Member(const ojson& obj, const char* name) {
    // On a value that is not an object, find gives end and the field looks absent, so callers run
    // Object first to reject such values. The returned pointer refers into the parsed document and
    // is valid only while that document lives.
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return nullptr;
    return &*it;
}

// Assigns only when a value is there, so out keeps the default its struct gave it. The field
// readers below work the same way, and the optional ones then stay empty.
void Int(const ojson& o, const char* name, int32_t& out, const std::string& path) {
    if (auto* v = Member(o, name)) out = ReadInt(*v, path + "." + name);
}
void OptInt(const ojson& o, const char* name, std::optional<int32_t>& out, const std::string& path) {
    if (auto* v = Member(o, name)) out = ReadInt(*v, path + "." + name);
}
void Float(const ojson& o, const char* name, float& out, const std::string& path) {
    if (auto* v = Member(o, name)) out = ReadFloat(*v, path + "." + name);
}
void OptFloat(const ojson& o, const char* name, std::optional<float>& out, const std::string& path) {
    if (auto* v = Member(o, name)) out = ReadFloat(*v, path + "." + name);
}
void Str(const ojson& o, const char* name, std::string& out, const std::string& path) {
    if (auto* v = Member(o, name)) out = ReadString(*v, path + "." + name);
}
void OptStr(const ojson& o, const char* name, std::optional<std::string>& out, const std::string& path) {
    if (auto* v = Member(o, name)) out = ReadString(*v, path + "." + name);
}
template <class E>
void Enum(const ojson& o, const char* name, E& out, const std::string& path) {
    if (auto* v = Member(o, name)) out = ReadEnum<E>(*v, path + "." + name);
}

// Returns its argument so that the check can sit inside a larger expression; some callers use it
// for the check alone.
const ojson& Object(const ojson& v, const std::string& path) {
    if (!v.is_object()) Fail(path, "expected an object");
    return v;
}

// JSON keys are text, so integer keys are converted here. The whole key must be used up: 12 is
// accepted, 12a stops after two characters and fails, and an empty key makes stoll throw.
int32_t IntKey(const std::string& key, const std::string& path) {
    try {
        size_t used = 0;
        long long n = std::stoll(key, &used, 10);
        // stoll parses to long long, so 3000000000 converts and is then turned down by the int32
        // range. The throw lands in the handler below, which gives it the same message as text
        // that stoll itself rejects.
        if (used != key.size() || n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
            throw std::invalid_argument(key);
        return static_cast<int32_t>(n);
    } catch (const std::exception&) {
        Fail(path, "key '" + key + "' is not an integer");
    }
}

// Each entry of a section (an object), in document order; absent and null sections are empty.
template <class F>
void Section(const ojson& doc, const char* name, bool expected, F&& each) {
    auto it = doc.find(name);
    if (it == doc.end() || it->is_null()) {
        if (expected) engine::log::Warning(std::string("SubGameConfig: missing section ") + name);
        return;
    }
    const auto& obj = Object(*it, name);
    // Null entries are passed on as they are: callbacks that need an object reject them through
    // Object, while the text sections turn them into empty text. The third argument is the start
    // of the error path, for example Missions.m1.
    for (auto e = obj.begin(); e != obj.end(); ++e) each(e.key(), e.value(), std::string(name) + "." + e.key());
}

LevelTable ReadLevelTable(const ojson& v, const std::string& path) {
    LevelTable t;
    // Object returns a reference to v itself, so its begin and v.end() belong to the same
    // container. Level keys stay text here; only the values must be integers.
    for (auto e = Object(v, path).begin(); e != v.end(); ++e) t.Entries.Set(e.key(), ReadInt(e.value(), path + "." + e.key()));
    return t;
}

// Serves both ExtraPartsConfig and PartsModifiersConfig, which share this record. Every field is
// optional, so an empty object is valid and gives a record with no properties.
SubPartsExtraConfig ReadExtra(const ojson& v, const std::string& path) {
    SubPartsExtraConfig c;
    Object(v, path);
    OptStr(v, "Cost", c.Cost, path);
    if (auto* cat = Member(v, "Category")) c.Category = ReadEnum<Data::RoverPartCategories>(*cat, path + ".Category");
    OptFloat(v, "Mass", c.Mass, path);
    OptFloat(v, "Health", c.Health, path);
    OptFloat(v, "Power", c.Power, path);
    OptFloat(v, "Consumption", c.Consumption, path);
    OptFloat(v, "MaxSpeed", c.MaxSpeed, path);
    OptFloat(v, "Friction", c.Friction, path);
    OptFloat(v, "Capacity", c.Capacity, path);
    OptFloat(v, "Amount", c.Amount, path);
    OptFloat(v, "Increment", c.Increment, path);
    return c;
}

}  // namespace

SubGameConfig SubGameConfig::Parse(std::string_view json) {
    std::string why;
    const ojson doc = engine::json::ParseDocument<ojson>(json, &why);
    // A failed parse shows as a discarded value, so this is tested before the type of the
    // document.
    if (doc.is_discarded()) throw GameConfigError("SubGameConfig: invalid JSON: " + why);
    if (!doc.is_object()) throw GameConfigError("SubGameConfig: the document is not a JSON object");

    SubGameConfig c;
    Section(doc, "PartsConfig", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        SubPartsConfig p;
        // Without this check a number or null in place of the entry would read as a part with
        // default values, since Member finds nothing in it. The other record callbacks check for
        // the same reason.
        Object(v, path);
        Enum(v, "Category", p.Category, path);
        Enum(v, "Biome", p.Biome, path);
        Enum(v, "Rarity", p.Rarity, path);
        Int(v, "GameVer", p.GameVer, path);
        Int(v, "FirstLevel", p.FirstLevel, path);
        Int(v, "Mass", p.Mass, path);
        OptFloat(v, "Consumption", p.Consumption, path);
        OptInt(v, "Friction", p.Friction, path);
        Enum(v, "Visibility", p.Visibility, path);
        OptInt(v, "Timer", p.Timer, path);
        OptInt(v, "Amount", p.Amount, path);
        OptStr(v, "ToolbarComponent", p.ToolbarComponent, path);
        c.PartsConfig.Set(id, std::move(p));
    });
    Section(doc, "PartsProgressionPrice", true, [&](const std::string& key, const ojson& v, const std::string& path) {
        SubProgressionPriceConfig p;
        Object(v, path);
        Str(v, "CostCommon", p.CostCommon, path);
        Str(v, "CostRare", p.CostRare, path);
        Str(v, "CostEpic", p.CostEpic, path);
        OptStr(v, "CostLegendary", p.CostLegendary, path);
        c.PartsProgressionPrice.Set(key, std::move(p));
    });
    Section(doc, "ExtraPartsConfig", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        c.ExtraPartsConfig.Set(id, ReadExtra(v, path));
    });
    Section(doc, "PartsModifiersConfig", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        c.PartsModifiersConfig.Set(id, ReadExtra(v, path));
    });
    Section(doc, "PartsProperties", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        OrderedMap<std::string, int32_t> kinds;
        for (auto e = Object(v, path).begin(); e != v.end(); ++e) kinds.Set(e.key(), ReadInt(e.value(), path + "." + e.key()));
        c.PartsProperties.Set(id, std::move(kinds));
    });
    // Takes the target map as an argument, so the five level sections share one callback. Each
    // entry is itself an object, from level key to integer.
    auto tables = [&](const char* name, PartLevelTables& out) {
        Section(doc, name, true, [&](const std::string& id, const ojson& v, const std::string& path) {
            out.Set(id, ReadLevelTable(v, path));
        });
    };
    tables("PartsProgressionHealth", c.PartsProgressionHealth);
    tables("PartsProgressionAmount", c.PartsProgressionAmount);
    tables("PartsProgressionMaxSpeed", c.PartsProgressionMaxSpeed);
    tables("PartsProgressionPower", c.PartsProgressionPower);
    tables("PartsProgressionCapacity", c.PartsProgressionCapacity);
    // For sections with integer keys and text values. A null value keeps its key: 5 with null is
    // stored as 5 with an empty text, whereas a null section adds no entries at all.
    auto texts = [&](const char* name, bool expected, OrderedMap<int32_t, std::string>& out) {
        Section(doc, name, expected, [&](const std::string& key, const ojson& v, const std::string& path) {
            out.Set(IntKey(key, path), v.is_null() ? std::string() : ReadString(v, path));
        });
    };
    texts("RewardsRoad", true, c.RewardsRoad);
    texts("RewardsRoadPrem", true, c.RewardsRoadPrem);
    Section(doc, "Locations", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        SubLocationsConfig l;
        Object(v, path);
        Enum(v, "Biome", l.Biome, path);
        Int(v, "GameVer", l.GameVer, path);
        Int(v, "StarsForOpen", l.StarsForOpen, path);
        Float(v, "Gravity", l.Gravity, path);
        Int(v, "MissionsCount", l.MissionsCount, path);
        c.Locations.Set(id, l);
    });
    Section(doc, "Missions", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        SubMissionsConfig m;
        Object(v, path);
        Int(v, "GameVer", m.GameVer, path);
        Int(v, "MaxStars", m.MaxStars, path);
        OptStr(v, "Partpackages", m.Partpackages, path);
        OptStr(v, "FirstWinReward", m.FirstWinReward, path);
        OptStr(v, "ThreeStarsReward", m.ThreeStarsReward, path);
        Enum(v, "Difficulty", m.Difficulty, path);
        OptStr(v, "VideoLink", m.VideoLink, path);
        OptStr(v, "CommunityLink", m.CommunityLink, path);
        c.Missions.Set(id, std::move(m));
    });
    Section(doc, "PartPacks", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        SubPartPacksConfig p;
        Object(v, path);
        OptStr(v, "FirstPrice", p.FirstPrice, path);
        OptStr(v, "OtherPrice", p.OtherPrice, path);
        Int(v, "AvaliableTime", p.AvaliableTime, path);
        OptStr(v, "IAPBundle", p.IAPBundle, path);
        OptStr(v, "ContainsParts", p.ContainsParts, path);
        c.PartPacks.Set(id, std::move(p));
    });
    Section(doc, "SpecialPartPacks", true, [&](const std::string& id, const ojson& v, const std::string& path) {
        SubPartSpecialPacksConfig p;
        Object(v, path);
        OptStr(v, "Price", p.Price, path);
        Int(v, "AvaliableTime", p.AvaliableTime, path);
        OptStr(v, "IAPBundle", p.IAPBundle, path);
        OptStr(v, "ContainsParts", p.ContainsParts, path);
        c.SpecialPartPacks.Set(id, std::move(p));
    });
    Section(doc, "PartRarities", true, [&](const std::string& name, const ojson& v, const std::string& path) {
        SubRaritiesConfig r;
        Int(Object(v, path), "CoinsCompensation", r.CoinsCompensation, path);
        c.PartRarities.Set(name, r);
    });
    texts("UpdateRewards", false, c.UpdateRewards);
    Section(doc, "AgendasRewards", false, [&](const std::string& name, const ojson& v, const std::string& path) {
        // One map per agenda name, from integer key to text, with null read as empty text. IntKey
        // gets the path of the outer entry because its message quotes the key itself, while
        // ReadString needs the key added to the path.
        OrderedMap<int32_t, std::string> m;
        for (auto e = Object(v, path).begin(); e != v.end(); ++e)
            m.Set(IntKey(e.key(), path), e.value().is_null() ? std::string() : ReadString(e.value(), path + "." + e.key()));
        c.AgendasRewards.Set(name, std::move(m));
    });
    return c;
}

}  // namespace Zelv::Backend
