/*
 * Fills the catalogue's parts with stats, prices and property lists from the game config and
 * answers queries on them by part id. The parts must be in GameDataItems before ApplyGameConfig
 * runs, since it completes existing items and creates none. Per-part data sits in maps keyed by
 * id, while level prices are shared by all parts of a rarity, and the maximum level follows from
 * the size of that price table. The "current" queries and CardsManager add the player's owned
 * level and cards from CoreData to this static data.
 */
#include "data/catalogue/RoverPartsManager.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/GameConfig.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <type_traits>

namespace Zelv::Data {

using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;

namespace {
// The value of one property in a record that has a member for each of them.
template <class Record>
auto PropertyOf(const Record& r, RoverPartProperties p) -> std::remove_cvref_t<decltype(r.Mass)> {
    // The return type follows Mass, so the same switch yields int32_t for RoverPartValues and
    // float for RoverPartModifiers. Timer and ToolbarComponent have no member in these records and
    // give 0.
    switch (p) {
        case RoverPartProperties::Mass: return r.Mass;
        case RoverPartProperties::Health: return r.Health;
        case RoverPartProperties::Power: return r.Power;
        case RoverPartProperties::Consumption: return r.Consumption;
        case RoverPartProperties::MaxSpeed: return r.MaxSpeed;
        case RoverPartProperties::Friction: return r.Friction;
        case RoverPartProperties::Capacity: return r.Capacity;
        case RoverPartProperties::Amount: return r.Amount;
        default: return 0;
    }
}
}  // namespace

RoverPartValues RoverPartValues::FromConfig(const Backend::SubPartsExtraConfig& c, std::string_view id) {
    RoverPartValues v;
    // Only the first currency of the cost is kept; without a cost text Price stays unset, which
    // differs from a price of zero.
    if (c.Cost && !c.Cost->empty()) v.Price = CompositeResource::Parse(*c.Cost).FirstCurrency();
    auto trunc = [&](const std::optional<float>& f, const char* name) -> int32_t {
        if (!f) return 0;
        // The fraction is dropped, so 12.9 becomes 12. An absent value has already given 0 and
        // can't be told from a configured 0 afterwards. The DataError below leaves ApplyGameConfig
        // midway, with its earlier steps already applied.
        auto whole = engine::numbers::TruncateToInteger<int32_t>(*f);
        if (!whole)
            throw DataError("ExtraPartsConfig: " + std::string(name) + " of " + std::string(id) + " (" + std::to_string(*f) +
                            ") is out of the integer range");
        return *whole;
    };
    v.Mass = trunc(c.Mass, "Mass");
    v.Health = trunc(c.Health, "Health");
    v.Power = trunc(c.Power, "Power");
    v.Consumption = trunc(c.Consumption, "Consumption");
    v.MaxSpeed = trunc(c.MaxSpeed, "MaxSpeed");
    v.Friction = trunc(c.Friction, "Friction");
    v.Capacity = trunc(c.Capacity, "Capacity");
    v.Amount = trunc(c.Amount, "Amount");
    return v;
}

int32_t RoverPartValues::GetValue(RoverPartProperties p) const {
    return PropertyOf(*this, p);
}

RoverPartModifiers RoverPartModifiers::FromConfig(const Backend::SubPartsExtraConfig& c) {
    // The same config record as for the extras, but fractions are kept here, because modifiers may
    // be small factors that truncation would turn into 0.
    RoverPartModifiers m;
    m.Category = c.Category.value_or(RoverPartCategories::None);
    m.Mass = c.Mass.value_or(0);
    m.Health = c.Health.value_or(0);
    m.Power = c.Power.value_or(0);
    m.Consumption = c.Consumption.value_or(0);
    m.MaxSpeed = c.MaxSpeed.value_or(0);
    m.Friction = c.Friction.value_or(0);
    m.Capacity = c.Capacity.value_or(0);
    m.Amount = c.Amount.value_or(0);
    m.IncrementPerLevel = c.Increment.value_or(0);
    return m;
}

float RoverPartModifiers::GetValue(RoverPartProperties p) const {
    return PropertyOf(*this, p);
}

RoverPartsManager& RoverPartsManager::Instance() {
    static RoverPartsManager instance;
    return instance;
}

void RoverPartsManager::Reset() {
    // ApplyGameConfig overwrites entries of the extra and modifier maps but doesn't clear them, so
    // ids missing from a new config stay there until this method empties them.
    Clear();
    PriceByRarity.clear();
    AvailablePartProperties.clear();
    CoinsCompensation.clear();
    AllRoverPartsExtra.clear();
    AllRoverPartsModifierValues.clear();
    ExtraPartProperties.clear();
    PartModifiers.clear();
}

OrderedMap<std::string, RoverPartPtr> RoverPartsManager::AllRoverParts() const {
    OrderedMap<std::string, RoverPartPtr> out;
    out.reserve(GameDataItems.size());
    // The map is new but the parts in it are shared with the catalogue, so a change made through
    // it is seen everywhere. Items of other types are left out by the cast.
    for (auto& [id, item] : GameDataItems)
        if (auto p = std::dynamic_pointer_cast<RoverPartDataItem>(item)) out.Insert(id, std::move(p));
    return out;
}

namespace {

// Returns a view into the caller's text, which must outlive it. The cast to unsigned char is
// needed because std::isspace is undefined for negative char values.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

int32_t ParseToolbarFlags(std::string_view text) {
    int32_t flags = 0;
    size_t start = 0;
    // The bound includes text.size() because start lands there after a trailing separator; the
    // piece is then empty and skipped. "A; B;" thus gives the pieces "A", " B" and "", and the
    // result is the flags of A and B combined.
    while (start <= text.size()) {
        size_t pos = text.find(';', start);
        auto piece = text.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start);
        if (!piece.empty()) {
            auto name = TrimView(piece);
            auto member = engine::EnumParse<ModelElementToolbarComponents>(name);
            if (!member)
                throw DataError("Requested value '" + std::string(name) + "' was not found in ModelElementToolbarComponents.");
            flags |= static_cast<int32_t>(*member);
        }
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return flags;
}

}  // namespace

void RoverPartsManager::ApplyGameConfig(const Backend::SubGameConfig& config) {
    // 1. classification, fixed stats, toolbar flags and per-level tables
    int32_t index = 0;
    for (auto& [id, pc] : config.PartsConfig) {
        auto part = FindItem<RoverPartDataItem>(id);
        // An id without a catalogue item ends the whole update, while the parts handled before it
        // keep their new values.
        if (!part) throw KeyNotFoundError("RoverPartsManager.ApplyGameConfig: not found key " + id);
        // The position in PartsConfig becomes the sort position, counted from 0, so reordering the
        // config reorders the parts.
        part->SetSortPosition(static_cast<float>(index++));
        part->PartCategory = pc.Category;
        part->Biome = pc.Biome;
        part->Rarity = pc.Rarity;
        part->SetInVersion(pc.GameVer);
        part->SetFirstLevel(pc.FirstLevel);
        part->Mass = pc.Mass;
        part->Consumption = pc.Consumption.value_or(0.0f);
        part->Friction = pc.Friction.value_or(0);
        part->Visibility = pc.Visibility;
        part->Timer = pc.Timer.value_or(0);
        part->FirstAmount = pc.Amount.value_or(0);
        // Without a text the flags the part already had are kept, not reset to 0.
        if (pc.ToolbarComponent && !pc.ToolbarComponent->empty())
            part->NeededMEToolbarComponent = ParseToolbarFlags(*pc.ToolbarComponent);
        // The same holds for the level tables: a part missing from one of the progression maps
        // keeps its earlier table.
        if (auto* t = config.PartsProgressionAmount.Find(id)) part->Amount = *t;
        if (auto* t = config.PartsProgressionCapacity.Find(id)) part->Capacity = *t;
        if (auto* t = config.PartsProgressionHealth.Find(id)) part->Health = *t;
        if (auto* t = config.PartsProgressionMaxSpeed.Find(id)) part->Maxspeed = *t;
        if (auto* t = config.PartsProgressionPower.Find(id)) part->Power = *t;
    }
    // 2. extra values
    for (auto& [id, extra] : config.ExtraPartsConfig) AllRoverPartsExtra.Set(id, RoverPartValues::FromConfig(extra, id));
    // 3. modifier values
    for (auto& [id, mod] : config.PartsModifiersConfig) {
        PartModifiers.Set(id, mod.GetProperties());
        AllRoverPartsModifierValues.Set(id, RoverPartModifiers::FromConfig(mod));
    }
    // 4. price tables (Legendary only when the document prices it)
    PriceByRarity.clear();
    // These three tables exist even when the config lists no prices, so the lookups in the loop
    // below find them.
    PriceByRarity.Set(RarityType::Common, {});
    PriceByRarity.Set(RarityType::Rare, {});
    PriceByRarity.Set(RarityType::Epic, {});
    // One legendary price anywhere is enough to create the table. Without it GetPrices finds
    // nothing for legendary parts and their maximum level is 0.
    bool legendary = std::any_of(config.PartsProgressionPrice.begin(), config.PartsProgressionPrice.end(),
                                 [](auto& e) { return e.second.CostLegendary.has_value(); });
    if (legendary) PriceByRarity.Set(RarityType::Legendary, {});
    for (auto& [key, price] : config.PartsProgressionPrice) {
        PriceByRarity.Find(RarityType::Common)->Set(key, CompositeResource::Parse(price.CostCommon));
        PriceByRarity.Find(RarityType::Rare)->Set(key, CompositeResource::Parse(price.CostRare));
        PriceByRarity.Find(RarityType::Epic)->Set(key, CompositeResource::Parse(price.CostEpic));
        // Rows without a legendary price are left out, so this table can be shorter than the
        // others and legendary parts then have a lower maximum level.
        if (price.CostLegendary)
            PriceByRarity.Find(RarityType::Legendary)->Set(key, CompositeResource::Parse(*price.CostLegendary));
    }
    // 5. property lists
    AvailablePartProperties.clear();
    ExtraPartProperties.clear();
    for (auto& [id, kinds] : config.PartsProperties) {
        std::vector<RoverPartProperties> normal, extra;
        for (auto& [name, kind] : kinds) {
            auto prop = engine::TableOf<RoverPartProperties>().ParseIgnoreCase(name);
            // Unknown property names are skipped without an error, as are kinds other than 1 (a
            // normal property) and 2 (one the part gains as its extra).
            if (!prop) continue;
            if (kind == 1) normal.push_back(*prop);
            else if (kind == 2) extra.push_back(*prop);
        }
        // Both lists are stored even when empty, so a part listed in the config has an entry in
        // both maps.
        AvailablePartProperties.Set(id, std::move(normal));
        ExtraPartProperties.Set(id, std::move(extra));
    }
    // 6. coins for surplus cards
    CoinsCompensation.clear();
    // The amount is coins for one surplus card; GetCompensationOverParts multiplies it by the
    // count. Names that match no rarity are skipped.
    for (auto& [name, rarity] : config.PartRarities)
        if (auto r = engine::TableOf<RarityType>().ParseIgnoreCase(name))
            CoinsCompensation.Set(*r, CurrencyItem(rarity.CoinsCompensation, CurrencyTypes::COINS));
}

RoverPartPtr RoverPartsManager::GetPartByID(std::string_view id) const { return FindItem<RoverPartDataItem>(id); }

std::vector<RoverPartPtr> RoverPartsManager::GetAllParts(bool excludeNonAvailable) const {
    std::vector<RoverPartPtr> out;
    out.reserve(GameDataItems.size());
    for (auto& [id, item] : GameDataItems) {
        auto p = std::dynamic_pointer_cast<RoverPartDataItem>(item);
        if (!p) continue;
        // Seasonal biomes, cargo boxes and packages are dropped only on request; parts of the
        // InDevelop biome pass either way.
        if (excludeNonAvailable &&
            (p->Biome == BiomeType::Xmas || p->Biome == BiomeType::Halloween ||
             p->PartCategory == RoverPartCategories::CargoBox || p->PartCategory == RoverPartCategories::Package))
            continue;
        out.push_back(std::move(p));
    }
    return out;
}

int32_t RoverPartsManager::GetAllPartsCount() const {
    int32_t n = 0;
    for (auto& [id, item] : GameDataItems) {
        auto* p = dynamic_cast<const RoverPartDataItem*>(item.get());
        // These rules differ from GetAllParts(true): InDevelop parts are dropped here and the Xmas
        // and Halloween ones counted, so the two totals need not agree.
        if (p && p->PartCategory != RoverPartCategories::CargoBox && p->PartCategory != RoverPartCategories::Package &&
            p->Biome != BiomeType::InDevelop)
            ++n;
    }
    return n;
}

std::vector<RoverPartPtr> RoverPartsManager::GetAllPartsByBiome(BiomeType biome) const {
    std::vector<RoverPartPtr> out;
    for (auto& [id, item] : GameDataItems)
        if (auto p = std::dynamic_pointer_cast<RoverPartDataItem>(item); p && p->Biome == biome) out.push_back(p);
    return out;
}

std::vector<RoverPartPtr> RoverPartsManager::GetAllPartsByCategories(const std::vector<RoverPartCategories>& categories) const {
    std::vector<RoverPartPtr> out;
    // Parts come out in catalogue order, not in the order of the categories; an empty category
    // list matches nothing.
    for (auto& [id, item] : GameDataItems)
        if (auto p = std::dynamic_pointer_cast<RoverPartDataItem>(item);
            p && std::find(categories.begin(), categories.end(), p->PartCategory) != categories.end())
            out.push_back(p);
    return out;
}

std::string RoverPartsManager::PickupCardToPart(std::string_view cardId) const {
    // For example "c_wheel" becomes "part_wheel". An id of two characters or fewer leaves the bare
    // prefix, which then has to pass the same catalogue check.
    std::string derived = std::string(PrefixRoverPart) + std::string(cardId.size() > 2 ? cardId.substr(2) : std::string_view());
    if (!Contains(derived))
        throw DataError("Failed to convert configId id to RoverPart id: configId " + std::string(cardId) + ", id " + derived);
    return derived;
}

std::vector<RoverPartProperties> RoverPartsManager::GetProperties(std::string_view id, bool excludeHidden) const {
    auto* list = AvailablePartProperties.Find(id);
    if (!list) return {};
    // The unfiltered list is returned as configured, repeats included. The filtered one below also
    // removes repeats and keeps the first occurrence of each property.
    if (!excludeHidden) return *list;
    std::vector<RoverPartProperties> out;
    for (auto p : *list)
        if (std::find(HiddenPropertiesList.begin(), HiddenPropertiesList.end(), p) == HiddenPropertiesList.end() &&
            std::find(out.begin(), out.end(), p) == out.end())
            out.push_back(p);
    return out;
}

std::vector<RoverPartProperties> RoverPartsManager::GetOrderedProperties(const std::set<RoverPartProperties>& properties) const {
    std::vector<RoverPartProperties> out;
    // The display order comes from PropertisOrdered; a property missing from that list, such as
    // Amount, is dropped even if the caller passed it.
    for (auto p : PropertisOrdered)
        if (properties.count(p)) out.push_back(p);
    return out;
}

bool RoverPartsManager::HasProperty(std::string_view id, RoverPartProperties property) const {
    auto* list = AvailablePartProperties.Find(id);
    return list && std::find(list->begin(), list->end(), property) != list->end();
}

bool RoverPartsManager::HasExtraProperty(std::string_view id) const { return ExtraPartProperties.Contains(id); }

bool RoverPartsManager::HasExtraProperty(std::string_view id, RoverPartProperties property, float& value) const {
    // Set before the first return, so a caller that ignores the result reads 0 and no stale
    // number.
    value = 0;
    auto* list = ExtraPartProperties.Find(id);
    if (!list || std::find(list->begin(), list->end(), property) == list->end()) return false;
    // Relies on an entry in AllRoverPartsExtra: a property of kind 2 in PartsProperties needs a
    // matching record in ExtraPartsConfig.
    value = static_cast<float>(GetPartExtraValues(id).GetValue(property));
    return true;
}

bool RoverPartsManager::TryGetExtraProperties(std::string_view id, RoverPartValues& values) const {
    // On failure the caller's values stay untouched, unlike in HasExtraProperty, which zeroes its
    // output.
    if (auto* v = AllRoverPartsExtra.Find(id)) {
        values = *v;
        return true;
    }
    return false;
}

const RoverPartValues& RoverPartsManager::GetPartExtraValues(std::string_view id) const {
    return AllRoverPartsExtra.At(id, "RoverPartsManager.GetPartExtraValues: not found key " + std::string(id));
}

bool RoverPartsManager::IsExtraPropertyOwned(std::string_view id) const {
    auto* player = CoreData::BasicUserProgress();
    if (!player) return false;
    auto owned = player->OwnedPart(id);
    return owned && owned->Extra;
}

CurrencyItem RoverPartsManager::GetCompensationOverParts(RarityType rarity, int32_t count) const {
    if (auto* c = CoinsCompensation.Find(rarity)) return *c * count;
    return CurrencyItem::ZeroCoins();
}

float RoverPartsManager::GetPropertyValue(std::string_view id, RoverPartProperties property, int32_t level) const {
    // A property the part has only as an extra has no base stat, so it gives 0 quietly. One in
    // neither list points to a wrong call or config and is logged before the same 0 is returned.
    if (!HasProperty(id, property)) {
        auto* extras = ExtraPartProperties.Find(id);
        bool isExtra = extras && std::find(extras->begin(), extras->end(), property) != extras->end();
        if (!isExtra)
            engine::log::Errorf("RoverPartsManager.GetPropertyValue: part {} not have property {};", id,
                                engine::EnumToString(property));
        return 0;
    }
    auto part = GetPartByID(id);
    // Failures are logged and turned into 0, so callers can't tell them from a real zero by the
    // return value.
    auto problem = [&]() {
        engine::log::Errorf("RoverPartsManager.GetPropertyValue: problem of getting Property {} in part {}",
                            engine::EnumToString(property), id);
        return 0.0f;
    };
    if (!part) return problem();
    // A level missing from the table counts as a problem; no neighbouring level is used in its
    // place.
    auto fromTable = [&](const LevelTable& t) {
        auto v = t.AtLevel(level);
        return v ? static_cast<float>(*v) : problem();
    };
    switch (property) {
        // Mass, Friction, Timer and Consumption are fixed per part and ignore the level.
        case RoverPartProperties::Mass: return static_cast<float>(part->Mass);
        case RoverPartProperties::Friction: return static_cast<float>(part->Friction);
        case RoverPartProperties::Timer: return static_cast<float>(part->Timer);
        case RoverPartProperties::Consumption: return part->Consumption;
        case RoverPartProperties::Health: return fromTable(part->Health);
        case RoverPartProperties::Power: return fromTable(part->Power);
        case RoverPartProperties::MaxSpeed: return fromTable(part->Maxspeed);
        case RoverPartProperties::Capacity: return fromTable(part->Capacity);
        case RoverPartProperties::Amount: return fromTable(part->Amount);
        case RoverPartProperties::ToolbarComponent: return 0;
    }
    return problem();
}

float RoverPartsManager::GetCurrentPropertyValue(std::string_view id, RoverPartProperties property) const {
    // A part not owned, or no player at all, is shown with its level 0 stats.
    int32_t level = 0;
    if (auto* player = CoreData::BasicUserProgress())
        if (auto owned = player->OwnedPart(id)) level = owned->Level;
    float extra = 0;
    // The extra replaces the table value instead of adding to it, and it is returned before the
    // hub multiplier is applied. HasExtraProperty comes last because it writes extra, which is
    // valid only when the other conditions hold too.
    if (level == PartMaxLevel(id) && IsExtraPropertyOwned(id) && HasExtraProperty(id, property, extra)) return extra;
    float v = GetPropertyValue(id, property, level);
    if (auto* hub = DataHooks::RoverHub()) {
        auto part = GetPartByID(id);
        return v * hub->GetPropertyMultiplier(property, part ? part->PartCategory : RoverPartCategories::None);
    }
    return v;
}

float RoverPartsManager::ModifierAtLevel(float v, double increment, int32_t level) {
    // The step takes the sign of v, so a positive increment strengthens bonuses and penalties
    // alike. With increment 0.02 at level 3, 0.1 becomes 0.16 and -0.1 becomes -0.16; at level 0 v
    // is unchanged.
    double s = v >= 0 ? 1.0 : -1.0;
    return v + static_cast<float>(increment * (s * level));
}

float RoverPartsManager::GetCurrentPropertyMultiplierValue(std::string_view id, RoverPartProperties property,
                                                           RoverPartCategories& category) const {
    // The category is cleared first and set once the part is owned and has modifiers, so it can be
    // filled in even when the property's own value is 0.
    category = RoverPartCategories::None;
    auto* player = CoreData::BasicUserProgress();
    auto owned = player ? player->OwnedPart(id) : std::nullopt;
    auto* mod = AllRoverPartsModifierValues.Find(id);
    if (!owned || !mod) return 0;
    category = mod->Category;
    float v = mod->GetValue(property);
    // 0 means the part doesn't affect this property. Without this check the increment alone would
    // produce a modifier from level 1 on.
    if (v == 0) return 0;
    return ModifierAtLevel(v, mod->IncrementPerLevel, owned->Level);
}

std::optional<std::vector<float>> RoverPartsManager::GetAllPropertyMultipliersValues(std::string_view id,
                                                                                     double& increment) const {
    increment = 0;
    auto* player = CoreData::BasicUserProgress();
    auto owned = player ? player->OwnedPart(id) : std::nullopt;
    auto* mod = AllRoverPartsModifierValues.Find(id);
    // No value means not owned or no modifier record; an empty list means a record whose values
    // are all 0.
    if (!owned || !mod) return std::nullopt;
    increment = mod->IncrementPerLevel;
    std::vector<float> out;
    for (auto& [prop, name] : engine::EnumValues<RoverPartProperties>()) {
        float v = mod->GetValue(prop);
        // The numbers come without their properties and zeros are skipped, so an index in the
        // result doesn't identify a property.
        if (v != 0) out.push_back(ModifierAtLevel(v, mod->IncrementPerLevel, owned->Level));
    }
    return out;
}

const PriceTable& RoverPartsManager::GetPrices(std::string_view id) const {
    // A static table because the method returns a reference, which must outlive the call.
    // References to the real tables end when ApplyGameConfig or Reset clears PriceByRarity, so
    // callers shouldn't store them.
    static const PriceTable empty;
    auto part = GetGameItemByID(id);
    if (auto* t = PriceByRarity.Find(part->Rarity)) return *t;
    return empty;
}

const CompositeResource& RoverPartsManager::GetLevelPrice(std::string_view id, int32_t level) const {
    const auto& table = GetPrices(id);
    // Rows are matched by their key, not by position, so a level without a row raises an error
    // instead of yielding another level's price.
    for (auto& [key, price] : table)
        if (IsLevelKey(key, level)) return price;
    throw KeyNotFoundError("RoverPartsManager.ApplyGameConfig: not found key " + std::string(id));
}

// Levels start at 0, so a table of five rows gives a maximum level of 4.
int32_t RoverPartsManager::PartMaxLevel(std::string_view id) const {
    // A part whose rarity has no price table cannot be raised: its only level is 0.
    return std::max<int32_t>(0, static_cast<int32_t>(GetPrices(id).size()) - 1);
}

int32_t RoverPartsManager::CardsMaxCount(std::string_view id) const {
    int32_t n = 0;
    // Sums the whole table including level 0, which gives the cards needed to take a part from
    // nothing to its maximum level: rows of 1, 4 and 10 cards make 15.
    for (auto& [key, price] : GetPrices(id)) n += price.Cards;
    return n;
}

int32_t RoverPartsManager::PartMaxCount(std::string_view id) const {
    auto part = GetGameItemByID(id);
    if (IsPackage(*part)) return 0;
    // Starts from one copy and adds what each level grants: Amount entries of 1 and 2 give 4.
    int32_t n = 1;
    for (auto& [key, v] : part->Amount.Entries) n += v;
    return n;
}

int32_t CardsManager::GetFreeCardsHas(std::string_view id) {
    auto* player = CoreData::BasicUserProgress();
    if (!player) return 0;
    auto cards = player->PartCardCount(id);
    if (!cards) return 0;
    auto owned = player->OwnedPart(id);
    // A card entry without the part owned has consumed no level yet.
    if (!owned) return *cards;
    auto& parts = RoverPartsManager::Instance();
    int32_t free = *cards;
    // Level 0 costs cards too, so the loop runs down to and including it. With prices of 1, 4 and
    // 10 cards, 12 cards held at level 1 leave 12 - 4 - 1 = 7. Each level passed must have a price
    // row, or GetLevelPrice raises an error.
    for (int32_t level = owned->Level; level >= 0; --level) free -= parts.GetLevelPrice(id, level).Cards;
    return free;
}

int32_t CardsManager::GetNeededCardsCount(std::string_view id, int32_t cardPrice) {
    // With those 7 free cards a price of 10 still needs 3; a surplus gives 0, not a negative
    // count.
    return std::max(0, cardPrice - GetFreeCardsHas(id));
}

}  // namespace Zelv::Data
