/*
 * Loads the game catalogues and the config tables and checks them against each other, collecting
 * findings in a ContentReport instead of stopping at the first one. ValidateContent sets the
 * order: load the catalogues, compare the stored table indexes with the rows, build the tables,
 * then run Checker. A stage that cannot go on returns the report as filled so far. Checker reads
 * the catalogues through singletons, so they must be loaded before it runs. Broken rules go to
 * Errors, while addresses without content go to MissingReferences.
 */
#include "data/catalogue/ContentValidator.h"

#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/ConstructorHintsManager.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"
#include "data/catalogue/TextSplit.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Paths.h"
#include "engine/content/Catalogue.h"
#include "engine/content/TextResources.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

namespace Zelv::Data {

using namespace Brantle::Excel2Json::Export;
using GameCurrency::CurrencyTypes;
using GameCurrency::CurrencyTypesExtension;

namespace {

using Zelv::Data::Text::Split;
using Zelv::Data::Text::Trim;

// The markers that stand in front of an id in a reward name, such as "c_" for a part card and "m_"
// for a mission. None of them is the beginning of another, so at most one can match at the start
// of a name.
constexpr std::string_view kMarkers[] = {"c_", "co_", "m_", "ps_", "pp_"};

// The search moves on by one character after each hit, so overlapping hits would count as well. In
// "c_arc_c_" the part "c_" is found at 0, 4 and 6, which gives 3.
size_t CountOf(std::string_view s, std::string_view part) {
    size_t n = 0;
    for (size_t pos = s.find(part); pos != std::string_view::npos; pos = s.find(part, pos + 1)) ++n;
    return n;
}



// Holds references to the tables and the report, so both must outlive it. It carries state for one
// pass only: the set of missing lines already reported.
class Checker {
public:
    Checker(const AllTables& tables, ContentReport& report) : _tables(tables), _report(report) {}

    // The checks pass no results to one another, so their order decides only the order of the
    // lines in the report.
    void Run() {
        CheckParts();
        CheckLocationsAndMissions();
        CheckPacks();
        CheckPackDraws();
        CheckStarRoad();
        CheckSkins();
        CheckHints();
        CheckFixedIds();
        CheckMarkers();
        CheckTables();
        CheckTracks();
        CollectMissing();
    }

private:
    void Error(std::string text) { _report.Errors.push_back(std::move(text)); }
    // A blank address means that nothing is referenced, so it is skipped. The set keeps the first
    // line for each pair of kind and address; the same address under two kinds gives two lines.
    void Missing(const std::string& kind, const std::string& address) {
        if (address.empty() || ContentValidator::ReferenceExists(address)) return;
        std::string line = kind + ": " + address;
        if (_missingSeen.insert(line).second) _report.MissingReferences.push_back(line);
    }

    // Dereferences the config without a test. ContentValidator::Check returns early when there is
    // none, and any other route to Run needs the same test first.
    const Backend::SubGameConfig& Config() const { return *CoreData::BasicServerConfig().ServerGameConfig; }
    RoverPartsManager& Parts() const { return RoverPartsManager::Instance(); }

    bool IsPart(const std::string& id) const { return Parts().GetPartByID(id) != nullptr; }
    // False for an unknown id as well as for an ordinary part, so a caller that must tell the two
    // apart asks IsPart too.
    bool IsPackagePart(const std::string& id) const {
        auto p = Parts().GetPartByID(id);
        return p && p->PartCategory == RoverPartCategories::Package;
    }

    // ---- reward texts

    // A text read by the bundle parser: no entry may be dropped or skipped.
    std::optional<CompositeResource> Bundle(const std::string& where, const std::string& text) {
        // Faults come from two sources, the piece count below and the parser's callback. Either
        // kind makes the result nullopt, so a caller gets a bundle only from a text that was read
        // in full.
        std::vector<std::string> fails;
        for (auto raw : Split(text, ';')) {
            auto entry = Trim(raw);
            if (entry.empty()) continue;
            size_t pieces = 0;
            // Empty pieces are not counted. "r_coins 100" has two pieces and passes, while
            // "r_coins 100 5" has three and is a fault.
            for (auto p : Split(entry, ' '))
                if (!p.empty()) ++pieces;
            if (pieces > 2) fails.push_back("entry \"" + std::string(entry) + "\" has more than two pieces");
        }
        try {
            auto r = CompositeResource::Parse(text, [&](const std::string& m) { fails.push_back(m); });
            for (auto& f : fails) Error(where + ": \"" + text + "\": " + f);
            if (!fails.empty()) return std::nullopt;
            return r;
        } catch (const std::exception& e) {
            Error(where + ": \"" + text + "\": " + e.what());
            return std::nullopt;
        }
    }

    // A mission reward text: every piece must be a currency the mission format knows.
    std::optional<std::vector<GameCurrency::CurrencyItem>> MissionCurrencies(const std::string& where, const std::string& text) {
        // Each bad piece is reported before the conversion, and ok decides only what is returned.
        // The conversion runs even after a bad piece, so that an exception from it is reported
        // too.
        bool ok = true;
        for (auto piece : Split(text, ';')) {
            auto parts = Split(piece, ' ');
            // The match is exact and case-sensitive. "r_coins 50" splits into two parts and
            // passes; a part card fails here even where the bundle format would accept it.
            if (parts.size() != 2 || (parts[0] != "r_coins" && parts[0] != "r_crystals" && parts[0] != "r_keycards")) {
                Error(where + ": \"" + text + "\": piece \"" + std::string(piece) +
                      "\" is not read by the mission reward format (r_coins, r_crystals or r_keycards and an amount)");
                ok = false;
            }
        }
        try {
            auto list = APIExtension::StringToCurrencies(text);
            if (!ok) return std::nullopt;
            return list;
        } catch (const std::exception& e) {
            Error(where + ": \"" + text + "\": " + e.what());
            return std::nullopt;
        }
    }

    // A text read both by the bundle parser and the star-road parser: both must give the same.
    void BothGrammars(const std::string& where, const std::string& text) {
        // Bundle has already reported its own faults, so an empty result ends the comparison
        // without a second message.
        auto bundle = Bundle(where, text);
        if (!bundle) return;
        Backend::Reward road;
        try {
            road = PaseToRewards(text);
        } catch (const std::exception& e) {
            Error(where + ": \"" + text + "\": star-road format: " + e.what());
            return;
        }
        // The star-road reading is rebuilt as a CompositeResource so that one equality test covers
        // both formats. Amounts of the same currency or card are summed: entries of 10 and 5 coins
        // compare equal to a bundle that holds 15.
        CompositeResource fromRoad;
        for (auto& c : *road.currencies) {
            try {
                // An exception from the id conversion becomes a line in the report. The text is
                // then given up, because a sum without this currency would only produce a second,
                // misleading difference.
                fromRoad.CurrencyItems[CurrencyTypesExtension::ToCurrencyTypes(c.ID.value_or(""))] += c.count;
            } catch (const std::exception&) {
                Error(where + ": \"" + text + "\": star-road format: currency id \"" + c.ID.value_or("") +
                      "\" is not a lower-case currency id");
                return;
            }
        }
        for (auto& c : *road.part_cards) fromRoad.RoverPartCards[c.ID.value_or("")] += c.count;
        for (auto& m : *road.missions) fromRoad.Missions.Add(m);
        for (auto& s : *road.pilot_skins) fromRoad.PilotSkins.Add(s);
        for (auto& p : *road.part_packs) fromRoad.PartPacks.Add(p);
        fromRoad.Cards = road.cards;
        if (!(fromRoad == *bundle))
            Error(where + ": \"" + text + "\" reads as [" + bundle->ToString() + "] in the bundle format but as [" +
                  fromRoad.ToString() + "] in the star-road format");
    }

    // ---- parts

    void CheckParts() {
        // Parts and config are compared in both directions. First each part must have its config
        // entries, then the config entries below must name known parts. The first direction alone
        // would miss entries left behind by a removed part.
        auto& cfg = Config();
        auto& parts = Parts();
        for (auto& part : parts.GetAllParts(false)) {
            const std::string& id = part->BaseID();
            std::string where = "part " + id;
            if (!cfg.PartsConfig.Contains(id)) Error(where + ": not in the game config's PartsConfig");
            if (!cfg.PartsProperties.Contains(id)) Error(where + ": not in the game config's PartsProperties");
            if (!cfg.PartsProgressionAmount.Contains(id)) Error(where + ": not in PartsProgressionAmount");
            if (part->PartCategory == RoverPartCategories::None) Error(where + ": has no category");
            bool package = part->PartCategory == RoverPartCategories::Package;
            // Both sides are booleans, so one comparison catches a package without the prefix and
            // an ordinary part with it. rfind with position 0 looks only at the start of the id.
            if (package != (id.rfind("pp_", 0) == 0))
                Error(where + ": package parts and only they have ids beginning with \"pp_\"");
            if (!package && id.rfind(RoverPartsManager::PrefixRoverPart, 0) != 0)
                Error(where + ": part ids begin with \"part_\"");
            // A package is checked at level 0 alone. An ordinary part needs a value for each level
            // up to and including its maximum: with a maximum of 3 the loop below asks for levels
            // 0, 1, 2 and 3.
            int32_t maxLevel = package ? 0 : parts.PartMaxLevel(id);
            if (!package && parts.GetPrices(id).empty()) Error(where + ": its rarity has no price table");
            for (auto prop : parts.GetProperties(id, false)) {
                const LevelTable* table = nullptr;
                switch (prop) {
                    case RoverPartProperties::Health: table = &part->Health; break;
                    case RoverPartProperties::Power: table = &part->Power; break;
                    case RoverPartProperties::MaxSpeed: table = &part->Maxspeed; break;
                    case RoverPartProperties::Capacity: table = &part->Capacity; break;
                    case RoverPartProperties::Amount: table = &part->Amount; break;
                    // A property without a per-level table leaves the pointer null and is passed
                    // over.
                    default: break;
                }
                if (!table) continue;
                for (int32_t level = 0; level <= maxLevel; ++level)
                    if (!table->AtLevel(level))
                        Error(where + ": no " + engine::EnumToString(prop) + " for level " + std::to_string(level));
            }
            // A part without extra properties needs no ExtraPartsConfig entry. With them, the
            // entry's Cost must be read alike by both formats and must also yield a Price; a text
            // can pass the first test and still fail the second.
            auto* extras = parts.ExtraPartProperties.Find(id);
            if (extras && !extras->empty()) {
                auto* extra = cfg.ExtraPartsConfig.Find(id);
                if (!extra) {
                    Error(where + ": has extra properties but no ExtraPartsConfig entry");
                } else {
                    std::string cost = extra->Cost.value_or("");
                    BothGrammars(where + " extra Cost", cost);
                    RoverPartValues values;
                    if (!parts.TryGetExtraProperties(id, values) || !values.Price)
                        Error(where + ": the extra Cost holds no currency");
                }
            }
        }
        // The results of Bundle are ignored here; the calls are made for the errors they report.
        // CostLegendary is optional and is read only when set, while the other three go through
        // the parser even when empty.
        for (auto& [id, pc] : cfg.PartsProgressionPrice) {
            if (!LevelOfKey(id)) Error("PartsProgressionPrice: \"" + id + "\" is not a level key");
            Bundle("PartsProgressionPrice." + id + ".CostCommon", pc.CostCommon);
            Bundle("PartsProgressionPrice." + id + ".CostRare", pc.CostRare);
            Bundle("PartsProgressionPrice." + id + ".CostEpic", pc.CostEpic);
            if (pc.CostLegendary) Bundle("PartsProgressionPrice." + id + ".CostLegendary", *pc.CostLegendary);
        }
        for (auto& [id, m] : cfg.PartsModifiersConfig)
            if (!IsPart(id)) Error("PartsModifiersConfig: unknown part " + id);
        for (auto& [id, m] : cfg.ExtraPartsConfig)
            if (!IsPart(id)) Error("ExtraPartsConfig: unknown part " + id);
        // The five per-level tables have one type, so a single loop covers them. PartsProperties
        // maps names to kinds instead and is checked on its own below.
        auto tables = {&cfg.PartsProgressionHealth, &cfg.PartsProgressionAmount, &cfg.PartsProgressionMaxSpeed,
                       &cfg.PartsProgressionPower, &cfg.PartsProgressionCapacity};
        for (auto* t : tables)
            for (auto& [id, table] : *t)
                if (!IsPart(id)) Error("per-level table names unknown part " + id);
        for (auto& [id, kinds] : cfg.PartsProperties) {
            if (!IsPart(id)) Error("PartsProperties: unknown part " + id);
            // An entry counts as readable only when its name is a known property, in any letter
            // case, and its kind is 1 or 2.
            for (auto& [name, kind] : kinds)
                if (!engine::TableOf<RoverPartProperties>().ParseIgnoreCase(name) || (kind != 1 && kind != 2))
                    Error("PartsProperties." + id + ": \"" + name + "\" " + std::to_string(kind) + " is not read");
        }
        for (auto& [name, r] : cfg.PartRarities)
            if (!engine::TableOf<RarityType>().ParseIgnoreCase(name)) Error("PartRarities: unknown rarity " + name);
    }

    // ---- campaign

    void CheckLocationsAndMissions() {
        auto& cfg = Config();
        auto& locations = GameLocationsManager::Instance();
        auto& missions = GameMissionsManager::Instance();
        // Collects the missions that the locations list. The loop over locations has to finish
        // before the loop over missions, which uses this set to find missions that no location
        // lists.
        std::set<std::string> listed;
        // The furthest-mission report takes a planet's biome number as its chapter, so the planets
        // must come in the order of their biome numbers.
        std::string lastPlanet;
        int32_t lastChapter = 0;
        for (auto& loc : locations.GetAllSortedLocations()) {
            std::string where = "location " + loc->ID();
            const auto chapter = static_cast<int32_t>(loc->Biome);
            // Biomes outside the range from Terra to Aqua take no part in the order check and
            // leave lastChapter as it was. The comparison below is strict, so two locations with
            // the same planet biome are reported as well.
            if (chapter >= static_cast<int32_t>(BiomeType::Terra) && chapter <= static_cast<int32_t>(BiomeType::Aqua)) {
                if (chapter <= lastChapter)
                    Error(where + ": the planet " + engine::EnumToString(loc->Biome) + " (chapter " + std::to_string(chapter) +
                          ") comes after " + lastPlanet + " (chapter " + std::to_string(lastChapter) + ")");
                lastPlanet = loc->ID();
                lastChapter = chapter;
            }
            if (!cfg.Locations.Contains(loc->ID())) Error(where + ": not in the game config's Locations");
            if (loc->CompanyMissions.empty()) Error(where + ": has no campaign missions");
            if (loc->MissionsCount != static_cast<int32_t>(loc->CompanyMissions.size()))
                Error(where + ": MissionsCount " + std::to_string(loc->MissionsCount) + " but " +
                      std::to_string(loc->CompanyMissions.size()) + " campaign missions");
            // One set serves the three lists of all the locations, so a mission listed by two
            // locations is caught as well as one repeated within a single list.
            for (auto* list : {&loc->CompanyMissions, &loc->DeliveryMissions, &loc->FarmingMissions})
                for (auto& m : *list)
                    if (!listed.insert(m->ID()).second) Error(where + ": mission " + m->ID() + " is listed twice");
            if (loc->Gravity >= 0) Error(where + ": gravity must pull down (negative)");
        }
        for (auto& id : missions.GetAllItemsID()) {
            auto m = missions.GetGameItemByID(id);
            std::string where = "mission " + id;
            auto* mc = cfg.Missions.Find(id);
            if (!mc) {
                Error(where + ": not in the game config's Missions");
                // Without a config entry there are no reward texts to read, so the remaining rules
                // for this mission are passed over.
                continue;
            }
            if (!listed.count(id)) Error(where + ": no location lists it");
            if (m->MaxStars <= 0) Error(where + ": MaxStars must be above 0");
            if (m->IsCampaignMission() && m->PartPackagesIDs.empty()) Error(where + ": a campaign mission carries a package");
            for (auto& p : m->PartPackagesIDs)
                if (!IsPackagePart(p)) Error(where + ": package \"" + p + "\" is not a Package part");
            // A reward that is not set is read as empty text, so a missing and an empty reward
            // give the same line.
            std::string first = mc->FirstWinReward.value_or("");
            std::string three = mc->ThreeStarsReward.value_or("");
            if (first.empty()) Error(where + ": has no first-win reward");
            if (three.empty()) Error(where + ": has no three-star reward");
            // The first-win reward is read by the mission format (profile) and the bundle format (catalogue).
            auto fromMission = MissionCurrencies(where + " FirstWinReward", first);
            auto fromBundle = Bundle(where + " FirstWinReward", first);
            // The two readings are compared only when both succeeded; a failed one has already
            // been reported by its reader. Amounts are summed per currency first, so the order of
            // the entries does not matter.
            if (fromMission && fromBundle) {
                CompositeResource viaMission;
                for (auto& c : *fromMission) viaMission.CurrencyItems[c.CurrencyType] += c.Price;
                if (!(viaMission == *fromBundle))
                    Error(where + " FirstWinReward: \"" + first + "\" reads differently in the mission and bundle formats");
            }
            MissionCurrencies(where + " ThreeStarsReward", three);
        }
        for (auto& [id, lc] : cfg.Locations)
            if (!locations.Contains(id)) Error("Locations: unknown location " + id);
        for (auto& [id, mc] : cfg.Missions)
            if (!missions.Contains(id)) Error("Missions: unknown mission " + id);
    }

    // ---- packs

    void CheckPacks() {
        auto& cfg = Config();
        for (auto& [id, pack] : PartPacksManager::Instance().AllPartPacks()) {
            std::string where = "part pack " + id;
            if (id.rfind(PartPackDataItem::PREFIX, 0) != 0) Error(where + ": pack ids begin with \"part_pack_\"");
            if (pack->ContainsParts.empty()) Error(where + ": holds no parts");
            for (auto& p : pack->ContainsParts) {
                if (!IsPart(p)) Error(where + ": unknown part " + p);
                else if (IsPackagePart(p)) Error(where + ": holds the package " + p);
            }
            // A purchase for money is delivered only for crystal packs and the star pass: a pack
            // sold in the store would take the money and hand out nothing.
            if (!pack->IAPBundle.empty())
                Error(where + ": IAPBundle \"" + pack->IAPBundle + "\" sells the pack for money, but no purchase delivers a pack");
        }
        // A price that is not set goes through the parser as empty text.
        for (auto& [id, p] : cfg.PartPacks) {
            Bundle("PartPacks." + id + ".FirstPrice", p.FirstPrice.value_or(""));
            Bundle("PartPacks." + id + ".OtherPrice", p.OtherPrice.value_or(""));
        }
        for (auto& [id, p] : cfg.SpecialPartPacks) Bundle("SpecialPartPacks." + id + ".Price", p.Price.value_or(""));
    }

    // Every part a pack opening can hand out: the pack's own parts and, for the other pool, every
    // part of a location's biome. A new part gets one card against its rarity's card cap; an owned
    // one draws a count from its rarity's card range. A rarity without either refuses the opening.
    void CheckPackDraws() {
        std::set<BiomeType> biomes;
        for (auto& loc : GameLocationsManager::Instance().GetAllSortedLocations()) biomes.insert(loc->Biome);
        std::vector<std::pair<std::string, std::string>> drawable;  // part id, where it is drawn
        for (auto& r : _tables.partPack.Data)
            for (auto& p : r.Parts) drawable.emplace_back(p, "partPack " + r.Name);
        for (auto& part : Parts().GetAllParts(false))
            if (part->PartCategory != RoverPartCategories::Package && biomes.count(part->Biome))
                drawable.emplace_back(part->BaseID(), "the other-parts pool");
        std::set<RarityType> checked;
        for (auto& [id, where] : drawable) {
            auto part = Parts().GetPartByID(id);
            // Card range and card cap depend on the rarity alone, so each rarity is tested once,
            // on the first drawable part that has it, and the message names that part as an
            // example. Unknown parts and packages are turned away before the insert, so they do
            // not use up their rarity.
            if (!part || IsPackagePart(id) || !checked.insert(part->Rarity).second) continue;
            std::string rarity = engine::EnumToString(part->Rarity);
            std::string what = where + ": " + id + " can be drawn, but its rarity " + rarity;
            // The call is made only to see whether it throws; the range itself is not needed.
            try {
                GameSetting::GetCardProb(part->Rarity);
            } catch (const std::exception&) {
                Error(what + " has no card range for an owned part");
            }
            // The cap is the sum of the cards over the level prices: levels that take 2, 4 and 10
            // cards give 16. A rarity without a price table leaves the cap at 0, so the same test
            // reports it.
            int64_t cap = 0;
            if (auto* table = Parts().PriceByRarity.Find(part->Rarity))
                for (auto& [level, price] : *table) cap += price.Cards;
            if (cap <= 0) Error(what + " has no card cap (no level price of the rarity takes cards)");
        }
    }

    // ---- star road

    void CheckStarRoad() {
        auto& cfg = Config();
        // Both tracks follow the same rules; comparing the address picks the name used in the
        // messages.
        for (auto* track : {&cfg.RewardsRoad, &cfg.RewardsRoadPrem}) {
            std::string name = track == &cfg.RewardsRoad ? "RewardsRoad" : "RewardsRoadPrem";
            if (track->empty()) Error(name + ": the track is empty");
            // Starting at 0 means that the first threshold must be at least 1. With thresholds 5,
            // 10, 10 the second 10 is reported, because equal values do not ascend.
            int32_t last = 0;
            for (auto& [t, text] : *track) {
                if (t <= last) Error(name + ": thresholds must ascend (" + std::to_string(t) + " after " + std::to_string(last) + ")");
                last = t;
                BothGrammars(name + "." + std::to_string(t), text);
            }
        }
        auto& road = RewardRoadManager::Instance();
        // Only this direction is a rule: a premium stage needs a free stage at its threshold,
        // while a free stage may stand without a premium one.
        for (auto& [t, r] : road.StarRoadResourcesPrem)
            if (!road.StarRoadResources.Contains(t))
                Error("RewardsRoadPrem." + std::to_string(t) + ": the free track has no stage at that threshold");
        // Missions outside the campaign add nothing to the total. With 10 campaign missions of 3
        // stars each the total is 30, and a last stage at 31 would be out of reach.
        int32_t totalStars = 0;
        for (auto& [id, m] : GameMissionsManager::Instance().AllGameMissions())
            if (m->IsCampaignMission()) totalStars += m->MaxStars;
        if (road.MaxStars() > totalStars)
            Error("RewardsRoad: the last stage needs " + std::to_string(road.MaxStars()) + " stars but the campaign gives " +
                  std::to_string(totalStars));
    }

    // ---- skins and hints

    void CheckSkins() {
        // Gathers the slots dressed by at least one skin; the loop after the skins reports the
        // slots that are not in it.
        std::set<SkinPartElement> covered;
        auto& skins = SkinsManager::Instance();
        for (auto& id : skins.GetAllItemsID()) {
            auto s = skins.GetGameItemByID(id);
            std::string where = "pilot skin " + id;
            // The size test must come first: it keeps the subtraction from wrapping below zero. It
            // is also strict, so an id made of the suffix alone does not count as having it.
            auto ends = [&](std::string_view e) { return id.size() > e.size() && id.compare(id.size() - e.size(), e.size(), e) == 0; };
            SkinPartClothes bySuffix = ends("_helm") ? SkinPartClothes::Helm
                                       : ends("_chest") ? SkinPartClothes::Chest
                                       : ends("_pants") ? SkinPartClothes::Pants
                                                        : SkinPartClothes::None;
            if (bySuffix == SkinPartClothes::None) Error(where + ": skin ids end in _helm, _chest or _pants");
            else if (bySuffix != s->SkinClothes) Error(where + ": its id ending does not match SkinClothes");
            if (s->_parts.empty()) Error(where + ": has no parts");
            for (auto& p : s->_parts) {
                if (p.SkinPart == SkinPartElement::None) Error(where + ": a part has no slot");
                covered.insert(p.SkinPart);
            }
        }
        for (auto& [slot, name] : engine::EnumValues<SkinPartElement>())
            if (slot != SkinPartElement::None && !covered.count(slot))
                Error(std::string("pilot skins: no skin dresses the slot ") + std::string(name));
    }

    void CheckHints() {
        auto& hints = ConstructorHintsManager::Instance();
        // A hint bound to no mission is allowed and passes here.
        for (auto& [id, h] : hints.AllHints())
            if (!h->MissionApearing().empty() && !GameMissionsManager::Instance().Contains(h->MissionApearing()))
                Error("hint " + id + ": unknown mission " + h->MissionApearing());
    }

    // These ids are named by code rather than by data, so renaming one in the content alone would
    // leave the code asking for an item that is not there.
    void CheckFixedIds() {
        auto& missions = GameMissionsManager::Instance();
        for (auto id : {"l1_m1", "l1_m2", "l1_m5"})
            if (!missions.Contains(id)) Error(std::string("the mission ") + id + " is missing");
        if (!missions.Contains(GameSetting::AGENDA_OPEN_MISSION)) Error("the agenda mission is missing");
        auto sorted = GameLocationsManager::Instance().GetAllSortedLocations();
        // The conditions are tested from left to right, so front() is reached only on a list that
        // has an entry.
        if (sorted.empty() || sorted.front()->CompanyMissions.empty() || sorted.front()->CompanyMissions.front()->ID() != "l1_m1")
            Error("the first mission of the first location is not l1_m1");
        if (sorted.size() < 2) Error("part_pack_speed needs a second location");
        for (auto& id : GameSetting::SportPackParts())
            if (!IsPart(id)) Error("the sport-pack part " + id + " is missing");
        if (!PartPacksManager::Instance().Contains(PartPacksManager::SPEED_PACK_ID)) Error("the pack part_pack_speed is missing");
        for (auto id : {ConstructorHintsManager::HINT_BOX, ConstructorHintsManager::HINT_ENERGY_CONTROL})
            if (!ConstructorHintsManager::Instance().Contains(id)) Error("the hint " + std::string(id) + " is missing");
    }

    // Tests each id in the form it takes inside a reward text, with its marker in front. An id
    // that contains a marker of its own would otherwise look valid here and be ambiguous there.
    void CheckMarkers() {
        for (auto& part : Parts().GetAllParts(false)) {
            const std::string& id = part->BaseID();
            if (part->PartCategory == RoverPartCategories::Package) continue;  // packages never get cards
            // The part prefix is replaced by the card marker: "part_wheel" becomes "c_wheel". The
            // min keeps substr in range for an id shorter than the prefix, where it would
            // otherwise throw std::out_of_range.
            std::string card = "c_" + id.substr(std::min(id.size(), RoverPartsManager::PrefixRoverPart.size()));
            for (auto& f : ContentValidator::MarkerFaults(card)) Error("part " + id + ": " + f);
        }
        for (auto& id : GameMissionsManager::Instance().GetAllItemsID())
            for (auto& f : ContentValidator::MarkerFaults("m_" + id)) Error("mission " + id + ": " + f);
        for (auto& id : SkinsManager::Instance().GetAllItemsID())
            for (auto& f : ContentValidator::MarkerFaults("ps_" + id)) Error("pilot skin " + id + ": " + f);
        for (auto& id : PartPacksManager::Instance().GetAllItemsID())
            for (auto& f : ContentValidator::MarkerFaults("pp_" + id)) Error("part pack " + id + ": " + f);
    }

    // ---- tables

    void CheckTables() {
        // Stricter than the links used at run time, which give nullptr for a blank key: here a
        // blank field is an error. The match goes through the stored name index, so it is only as
        // good as that index, which CheckTableIndexes compares with the rows.
        auto link = [&](const std::string& where, const std::string& table, const std::string& key) {
            if (key.empty() || !_tables.HasTableValue(table, "name", key))
                Error(where + ": \"" + key + "\" names no row of " + table);
        };
        auto& missions = GameMissionsManager::Instance();
        auto& locations = GameLocationsManager::Instance();
        for (auto& r : _tables.exchangeProduct.Data) {
            link("exchangeProduct " + r.Name, "exchangeType", r.ExchangeType);
            if (r.Cost <= 0 || r.Count <= 0) Error("exchangeProduct " + r.Name + ": Cost and Count must be above 0");
        }
        for (auto& r : _tables.iapProduct.Data) {
            std::string where = "iapProduct " + r.Name;
            link(where, "iapType", r.IapType);
            // Accepts digits only, so an empty text, a sign or a decimal point fails. The cast to
            // unsigned char is needed because isdigit is undefined for negative char values.
            auto isInt = [](const std::string& s) {
                return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
            };
            if (r.IapType == "Crystals" && !isInt(r.Arg)) Error(where + ": a crystal pack gives the crystals in Arg");
            // Pack is a known row of iapType, so a product of that type passes the link check
            // above and is reported only here.
            if (r.IapType != "Crystals" && r.IapType != "StarPass")
                Error(where + ": a purchase of type " + r.IapType + " is never delivered (only Crystals and StarPass are)");
            if (r.IapType == "StarPass" && (!isInt(r.Arg) || !isInt(r.Arg2)))
                Error(where + ": the star pass gives crystals in Arg and coins in Arg2");
            if (r.ProductId.empty()) Error(where + ": has no ProductId");
        }
        if (!_tables.iapProduct.Has("name", StarPassProductName)) Error("iapProduct: the star pass row is missing");
        for (auto& r : _tables.adgendaReward.Data)
            for (auto* m : {&r.Medals50, &r.Medals100, &r.Medals150, &r.Medals200, &r.Medals250, &r.Medals300})
                link("adgendaReward " + r.Name, "adgendaRewardItem", *m);
        for (auto& r : _tables.adgendaRewardItem.Data)
            if (r.Skins)
                for (auto& s : r.Skins->Names)
                    if (!SkinsManager::Instance().Contains(s)) Error("adgendaRewardItem " + r.Name + ": unknown skin " + s);
        for (auto& r : _tables.partPack.Data) {
            std::string where = "partPack " + r.Name;
            if (!PartPacksManager::Instance().Contains(r.Name)) Error(where + ": not a part pack of the game config");
            if (!locations.Contains(r.Location)) Error(where + ": unknown location " + r.Location);
            if (r.Parts.empty()) Error(where + ": holds no parts");
            for (auto& p : r.Parts)
                if (!IsPart(p) || IsPackagePart(p)) Error(where + ": \"" + p + "\" is not a part a pack can give");
            if (r.Cost <= 0) Error(where + ": Cost must be above 0");
        }
        if (_tables.agenda.Data.size() < static_cast<size_t>(GameSetting::AGENDA_COUNT_EVERY_WEEK))
            Error("agenda: fewer rows than the agendas dealt each week");
        for (auto& r : _tables.agenda.Data) {
            std::string where = "agenda " + r.Name;
            link(where, "taskType", r.TaskType);
            if (!missions.Contains(r.MissionId)) Error(where + ": unknown mission " + r.MissionId);
            if (!locations.Contains(r.Location)) Error(where + ": unknown location " + r.Location);
            if (r.TaskType == "TimeMission" && r.Timer <= 0) Error(where + ": a timed task needs a Timer");
        }
        for (auto& r : _tables.dailySales.Data) {
            link("dailySales " + r.Name, "dailySaleItem", r.SaleItem);
            link("dailySales " + r.Name, "dailyCost", r.Cost);
        }
        for (auto& r : _tables.dailySaleItem.Data) {
            std::string where = "dailySaleItem " + r.Name;
            link(where, "dailyRewardType", r.ReawrdType);
            // For the other types CheckNoProfitLoops parses Arg1 as a number later and passes over
            // a text it cannot read without a message, so the report has to come from here.
            if (r.ReawrdType == "card") link(where, "rarityType", r.Arg1);
            else if (r.Arg1.empty() || !std::all_of(r.Arg1.begin(), r.Arg1.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                Error(where + ": a currency item gives the amount in Arg1");
        }
        for (auto& r : _tables.dailyCost.Data)
            for (auto* t : {&r.ResCostType, &r.CommonCostType, &r.RareCostType, &r.EpicCostType})
                link("dailyCost " + r.Name, "currencyType", *t);
        CheckNoProfitLoops();
        // Looks for a row with both the Id and the EnumName, so a right name under a wrong number
        // is reported; that matters because Enum() casts the Id alone. Further rows beyond the
        // expected ones are not reported. The rows parameter is generic because the type tables
        // have different row types.
        auto enumRows = [&](const char* table, const auto& rows, std::vector<std::pair<int32_t, std::string>> expected) {
            for (auto& [id, name] : expected) {
                bool found = false;
                for (auto& r : rows)
                    if (r.Id == id && r.EnumName == name) found = true;
                if (!found) Error(std::string(table) + ": no row " + name + " with Id " + std::to_string(id));
            }
        };
        enumRows("exchangeType", _tables.exchangeType.Data, {{1, "Coin"}, {2, "Keycard"}});
        enumRows("iapType", _tables.iapType.Data, {{1, "Crystals"}, {2, "Pack"}, {3, "StarPass"}});
        enumRows("taskType", _tables.taskType.Data, {{0, "EnterGame"}, {1, "CompleteMission"}, {2, "FullHealth"}, {3, "TimeMission"}});
        enumRows("dailyRewardType", _tables.dailyRewardType.Data, {{1, "coin"}, {2, "keycard"}, {3, "crystal"}, {4, "card"}});
        enumRows("rarityType", _tables.rarityType.Data, {{0, "Common"}, {1, "Rare"}, {2, "Epic"}, {3, "Legendary"}});
        enumRows("currencyType", _tables.currencyType.Data,
                 {{0, "Coin"}, {1, "Crystals"}, {2, "Keycard"}, {3, "TokenNormal"}, {4, "TokenSand"}, {5, "TokenSnow"},
                  {6, "HalloweenCandy"}, {7, "XmasBell"}, {8, "Star"}});
    }

    // A deal that pays out the currency it charges, more than it charges, can be bought again and
    // again for nothing. (An exchange charges crystals and pays coins or keycards only.)
    void CheckNoProfitLoops() {
        // Returns the first row with that name, or nullptr. The decltype gives the pointer type
        // for whichever table is passed; its operand is not evaluated, so an empty table works
        // too.
        auto byName = [](const auto& rows, const std::string& name) -> decltype(&rows.front()) {
            for (auto& r : rows)
                if (r.Name == name) return &r;
            return nullptr;
        };
        // The range test comes before the cast, so only Ids from 0 to STARS become a currency. For
        // another Id, or an unknown name, the deal is passed over by the caller.
        auto currencyOf = [&](const std::string& name) -> std::optional<CurrencyTypes> {
            auto* row = byName(_tables.currencyType.Data, name);
            if (!row || row->Id < 0 || row->Id > static_cast<int32_t>(CurrencyTypes::STARS)) return std::nullopt;
            return static_cast<CurrencyTypes>(row->Id);
        };
        for (auto& r : _tables.dailySales.Data) {
            auto* item = byName(_tables.dailySaleItem.Data, r.SaleItem);
            auto* cost = byName(_tables.dailyCost.Data, r.Cost);
            // The link checks in CheckTables have already reported names that lead to no row, so
            // such a deal is passed over here.
            if (!item || !cost) continue;
            auto* type = byName(_tables.dailyRewardType.Data, item->ReawrdType);
            auto charged = currencyOf(cost->ResCostType);
            if (!type || !charged) continue;
            std::optional<CurrencyTypes> paid;
            // A card reward matches none of these cases and leaves paid empty.
            switch (type->Id) {  // the reward types that pay a currency
                case 1: paid = CurrencyTypes::COINS; break;
                case 2: paid = CurrencyTypes::KEYCARDS; break;
                case 3: paid = CurrencyTypes::CRYSTALS; break;
                default: break;
            }
            int64_t count = 0;
            // Reading must succeed and also use up the whole text: "100x" parses as 100 but stops
            // before the x, so it is turned away.
            auto [end, ec] = std::from_chars(item->Arg1.data(), item->Arg1.data() + item->Arg1.size(), count);
            if (ec != std::errc() || end != item->Arg1.data() + item->Arg1.size()) continue;  // reported above
            // An empty optional never equals one with a value, so a card reward stops at this test
            // and *paid has a value inside the branch. Paying 100 for 100 passes, while paying 120
            // for 100 of the same currency is reported.
            if (cost->ResCostCount > 0 && paid == charged && count > cost->ResCostCount)  // a free deal charges nothing
                Error("dailySales " + r.Name + ": pays " + std::to_string(count) + " " + CurrencyTypesExtension::ToID(*paid) +
                      " for " + std::to_string(cost->ResCostCount) + " of the same currency");
        }
    }

    // ---- tracks (a track not in the content yet is listed as missing below)

    void CheckTracks() {
        for (auto& [id, m] : GameMissionsManager::Instance().AllGameMissions()) {
            if (!m || m->PrefabName.empty()) continue;
            const std::string address =
                std::string(GameDataLoader::TracksFolder) + m->PrefabName + std::string(GameDataLoader::TemplateExtension);
            auto path = engine::content::Catalogue::Instance().Resolve(address);
            if (!path) continue;
            auto text = engine::paths::ReadFile(*path);
            // The catalogue has a path for this template, so a failed read is an error and not
            // content that is still to come.
            if (!text) {
                Error("mission " + id + ", track " + m->PrefabName + ": the template cannot be read");
                continue;
            }
            for (auto& fault : ContentValidator::TrackFaults(m->PrefabName, m->Length, *text))
                Error("mission " + id + ", " + fault);
        }
    }

    // ---- content that later work adds

    void CollectMissing() {
        // Missing drops blank addresses and repeats, so fifty parts that share one shadow template
        // give a single line.
        for (auto& part : Parts().GetAllParts(false)) {
            Missing("part model template", part->RoverPartModelEl);
            Missing("part physics template", part->RoverPartPhysicsEl);
            Missing("part shadow template", part->RoverPartShadowEl);
            Missing("part icon", part->IconModelElement);
        }
        for (auto& loc : GameLocationsManager::Instance().GetAllSortedLocations()) {
            Missing("planet sprite", loc->MissionSprite);
            Missing("checkpoint dirt texture", loc->CheckpointView.DirtTexture);
        }
        for (auto& [id, m] : GameMissionsManager::Instance().AllGameMissions()) {
            // The address must be put together exactly as in CheckTracks; if the two differed, a
            // track could be passed over there without being listed here.
            Missing("track template", std::string(GameDataLoader::TracksFolder) + m->PrefabName + std::string(GameDataLoader::TemplateExtension));
            Missing("background template", std::string(GameDataLoader::BackgroundsFolder) + m->BackgroundPrefabName +
                                                std::string(GameDataLoader::TemplateExtension));
        }
        auto& skins = SkinsManager::Instance();
        for (auto& id : skins.GetAllItemsID()) {
            auto s = skins.GetGameItemByID(id);
            for (auto& p : s->_parts) Missing("pilot skin sprite", p.Model);
            for (auto& d : s->_details) Missing("pilot skin detail sprite", d.Model);
        }
        for (auto& [id, h] : ConstructorHintsManager::Instance().AllHints()) {
            for (auto& f : h->Frames()) Missing("hint frame", f);
            Missing("hint sticker", h->Sticker());
        }
        for (auto& r : _tables.exchangeProduct.Data) Missing("shop icon", r.Icon);
    }

    const AllTables& _tables;
    ContentReport& _report;
    std::set<std::string> _missingSeen;
};

}  // namespace

// Finds the marker the name starts with, then requires that marker exactly once and the others not
// at all. "c_arc_light" holds "c_" at 0 and again at 4, so it is a fault. A name without a marker
// returns at once, because the counts depend on knowing which marker is its own.
std::vector<std::string> ContentValidator::MarkerFaults(std::string_view name) {
    std::vector<std::string> faults;
    std::string_view own;
    for (auto m : kMarkers)
        if (name.substr(0, m.size()) == m) own = m;
    if (own.empty()) {
        faults.push_back(fmt::format("\"{}\" does not begin with a reward marker", name));
        return faults;
    }
    for (auto m : kMarkers) {
        size_t allowed = m == own ? 1 : 0;
        if (CountOf(name, m) > allowed)
            faults.push_back(fmt::format("\"{}\" contains the marker \"{}\"{}", name, m, allowed ? " more than once" : ""));
    }
    // These characters separate entries or pieces in a reward text, so a name that holds one could
    // not be read back whole. The break keeps it to one message per name.
    for (char c : name)
        if (c == ';' || c == '-' || std::isspace(static_cast<unsigned char>(c))) {
            faults.push_back(fmt::format("\"{}\" contains a reward-text separator", name));
            break;
        }
    return faults;
}

namespace {

// A member of an object; null for a missing one or when `object` is not an object.
const nlohmann::json& Member(const nlohmann::json& object, const char* key) {
    // Returning a shared null by reference lets calls be chained without pointer tests: if the
    // outer member is absent, the inner call receives null and returns null as well.
    static const nlohmann::json none;
    if (!object.is_object()) return none;
    auto it = object.find(key);
    return it == object.end() ? none : *it;
}

// A missing or non-text name becomes an empty string, and the walk in TrackFaults treats that like
// any other name, so two nameless objects count as a repeated name.
std::string NameOf(const nlohmann::json& object) {
    const auto& n = Member(object, "name");
    return n.is_string() ? n.get<std::string>() : std::string();
}

// Returns the first child with the name, so a path is unambiguous only while siblings have
// different names. The pointer leads into the parsed document and is valid only as long as that
// document.
const nlohmann::json* Child(const nlohmann::json& object, std::string_view name) {
    const auto& children = Member(object, "children");
    if (!children.is_array()) return nullptr;
    for (const auto& c : children)
        if (c.is_object() && NameOf(c) == name) return &c;
    return nullptr;
}

// An entry that is not an object has no type for Member to find, so it simply does not match.
bool HasComponent(const nlohmann::json& object, std::string_view type) {
    const auto& components = Member(object, "components");
    if (!components.is_array()) return false;
    for (const auto& c : components)
        if (Member(c, "type").is_string() && Member(c, "type").get<std::string>() == type) return true;
    return false;
}

// The fallback covers a value that is no array, an array that is too short and an element that is
// no number. The callers pass 0 for a position and 1 for a scale, which leave the sum and the
// product unchanged.
float Number(const nlohmann::json& v, size_t i, float fallback) {
    return v.is_array() && v.size() > i && v[i].is_number() ? v[i].get<float>() : fallback;
}

// An object of the track named by a reference "<root>/<child>/...", optionally ending in
// ":<component>", with its x in the track (the parents' scales applied, rotations none).
struct Resolved {
    // Null when the reference leads to no object; otherwise it points into the document that was
    // searched and does not own it.
    const nlohmann::json* object = nullptr;
    float x = 0;
};

// Cuts off the component, requires the first path piece to be the root's own name, then descends
// one child per piece. A reference that fails at any step gives an empty Resolved.
Resolved ResolveInTrack(const nlohmann::json& root, std::string_view reference) {
    if (auto colon = reference.find(':'); colon != std::string_view::npos) reference = reference.substr(0, colon);
    const auto parts = Split(reference, '/');
    if (parts.empty() || parts.front() != NameOf(root)) return {};
    const nlohmann::json* at = &root;
    float x = 0, scale = 1;
    // The loop has no end condition because it leaves by return, either at the last piece or at a
    // child that does not exist. The test for empty parts above makes sure that there is a last
    // piece to reach.
    for (size_t i = 0;; ++i) {
        const auto& transform = Member(*at, "transform");
        // An object's position is scaled by its ancestors but not by itself, so x is updated
        // before scale takes in its own factor. With the root at 0 and scale 1, a child at 10 with
        // scale 2 and a grandchild at 3, x becomes 0, then 10, then 10 + 2 * 3 = 16.
        x += scale * Number(Member(transform, "position"), 0, 0);
        scale *= Number(Member(transform, "scale"), 0, 1);
        if (i + 1 == parts.size()) return {at, x};
        at = Child(*at, parts[i + 1]);
        if (!at) return {};
    }
}

}  // namespace

// Returns early only where nothing further can be checked: a text that does not parse, a root that
// is no object, or a root without the controller. After that, each rule runs even when an earlier
// one failed, so one call can return several faults.
std::vector<std::string> ContentValidator::TrackFaults(std::string_view track, float missionLength, std::string_view templateText) {
    std::vector<std::string> faults;
    auto fault = [&](const std::string& rule) { faults.push_back(fmt::format("track {}: {}", track, rule)); };
    std::string why;
    const nlohmann::json root = engine::json::ParseDocument(templateText, &why);
    // A failed parse shows as a discarded value, with the reason left in why.
    if (root.is_discarded()) {
        fault("the template is not JSON (" + why + ")");
        return faults;
    }
    if (!root.is_object()) {
        fault("the template is not an object");
        return faults;
    }
    const nlohmann::json* fields = nullptr;
    // A missing components member is null, and a loop over null makes no turns, so the test below
    // reports it. The pointer leads into root, which lives until the function returns.
    for (const auto& c : Member(root, "components"))
        if (Member(c, "type") == "TrackObjectsController") fields = &c;
    if (!fields) {
        fault("the root has no TrackObjectsController");
        return faults;
    }
    const auto& f = Member(*fields, "fields");

    // Each list names objects of the track with the component of its kind.
    struct ListRule {
        const char* list;
        std::vector<const char*> components;  // any one of them
    };
    // An empty component list asks only that the object exists, as for the foreground and game
    // objects. CoinsList accepts either of two loot kinds.
    const ListRule lists[] = {
        {"CheckpointsList", {"CheckpointObst"}},
        {"LootEnergyList", {"EnergyLootObst"}},
        {"CoinsList", {"CoinLootObst", "HalloweenCandyLootObst"}},
        {"ObstaclesList", {"RoverTrackObstacle"}},
        {"TooltipsList", {"TooltipObst"}},
        {"_foregroundObjects", {}},
        {"_gameObjects", {}},
    };
    // Reports the first rule that an entry breaks and returns the object only when none is broken.
    // The loop over the lists ignores the result and wants only the faults, while the finish check
    // goes on to use its x.
    auto entryFault = [&](const char* list, const nlohmann::json& entry, const std::vector<const char*>& components)
        -> std::optional<Resolved> {
        if (!entry.is_string() || entry.get<std::string>().empty()) {
            fault(fmt::format("{} holds an empty entry", list));
            return std::nullopt;
        }
        const std::string ref = entry.get<std::string>();
        auto r = ResolveInTrack(root, ref);
        if (!r.object) {
            fault(fmt::format("{} entry {} is not an object of the track", list, ref));
            return std::nullopt;
        }
        if (!components.empty() &&
            std::none_of(components.begin(), components.end(), [&](const char* c) { return HasComponent(*r.object, c); })) {
            // The message names the first component of the rule only: for CoinsList it says
            // CoinLootObst, although the other kind would do as well.
            fault(fmt::format("{} entry {} has no {}", list, ref, components.front()));
            return std::nullopt;
        }
        return r;
    };
    for (const auto& rule : lists) {
        const auto& entries = Member(f, rule.list);
        // A list that is missing or null is allowed; a value of another type is a fault.
        if (entries.is_null()) continue;
        if (!entries.is_array()) {
            fault(fmt::format("{} is not a list", rule.list));
            continue;
        }
        for (const auto& e : entries) entryFault(rule.list, e, rule.components);
    }
    // Only the lengths are compared, and only when both members are arrays: 3 objects with 2
    // positions is a fault, while an absent positions list is passed over.
    auto sameLength = [&](const char* objects, const char* positions) {
        const auto& a = Member(f, objects);
        const auto& b = Member(f, positions);
        if (a.is_array() && b.is_array() && a.size() != b.size())
            fault(fmt::format("{} has {} entries but {} has {}", objects, a.size(), positions, b.size()));
    };
    sameLength("_foregroundObjects", "_foregroundPositions");
    sameLength("_gameObjects", "_positions");

    // The finish, where the mission's length says.
    if (Member(f, "Finish").is_null()) {
        // Testing for null first gives a message that says the finish is missing; entryFault would
        // describe it as an empty entry of a list.
        fault("Finish names no object");
    } else if (auto finish = entryFault("Finish", Member(f, "Finish"), {"FinishObst"})) {
        // Standing too early counts as much as standing too late, and a distance exactly equal to
        // the tolerance passes.
        if (std::fabs(finish->x - missionLength) > TrackLengthTolerance)
            fault(fmt::format("the finish stands at x {:.1f}, more than {} from the mission's Length {:.1f}", finish->x,
                              TrackLengthTolerance, missionLength));
    }

    // Object names, unique over the whole track.
    std::set<std::string> names, repeated;
    // A std::function, because a lambda held in an auto variable cannot call itself by name.
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& o) {
        const std::string name = NameOf(o);
        // The second set limits each repeated name to one message: the second use of a name
        // reports it, and a third or fourth use finds it already in the set.
        if (!names.insert(name).second && repeated.insert(name).second) fault(fmt::format("the object name \"{}\" is used more than once", name));
        const auto& children = Member(o, "children");
        if (children.is_array())
            for (const auto& c : children)
                if (c.is_object()) walk(c);
    };
    walk(root);
    return faults;
}

// Asks the catalogue first and falls back to a plain file below the content folder, so content
// counts as present even when the catalogue does not know it.
bool ContentValidator::ReferenceExists(std::string_view address) {
    if (address.empty()) return false;
    if (engine::content::Catalogue::Instance().Resolve(address)) return true;
    // Must stay ahead of the path join below: joining an absolute path with the operator / would
    // replace the content folder instead of extending it.
    if (!engine::content::IsSafeRelativePath(address)) return false;
    // With an error code the file test does not throw; a file system error then reads as a file
    // that does not exist.
    std::error_code ec;
    return std::filesystem::is_regular_file(engine::paths::ContentDir() / std::string(address), ec);
}

// Lookups use the stored indexes without comparing them with the rows, so an outdated one would
// return a wrong row without any sign. This works on the raw JSON, computes each index again from
// the rows and compares the two. Findings are added to the report that the caller passes in.
void ContentValidator::CheckTableIndexes(std::string_view tablesJson, ContentReport& report) {
    std::string why;
    const nlohmann::json doc = engine::json::ParseDocument(tablesJson, &why);
    if (doc.is_discarded()) {
        report.Errors.push_back("TableTool/allInOne: " + why);
        return;
    }
    if (!doc.is_object()) {
        report.Errors.push_back("TableTool/allInOne: not a JSON object");
        return;
    }
    auto check = [&](const std::string& table, const char* member, const char* column, const char* field) {
        const auto tableIt = doc.find(table);
        // A table that is no object, and below it a row list that is no array, is replaced by an
        // empty one, so the comparison can go on without access errors.
        const auto& t = tableIt != doc.end() && tableIt->is_object() ? *tableIt : nlohmann::json::object();
        const auto rowsIt = t.find("Data");
        const auto& rows = rowsIt != t.end() && rowsIt->is_array() ? *rowsIt : nlohmann::json::array();
        nlohmann::json expected = nlohmann::json::object();
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& v = rows[i].is_object() ? rows[i].value(field, nlohmann::json()) : nlohmann::json();
            // JSON object keys are text, so an integer Id is written out in digits. When a key
            // repeats, the later row wins: rows with the Ids 5, 7, 5 expect 5 to lead to row 2 and
            // 7 to row 1. Null and empty values make no entry.
            if (v.is_number_integer()) expected[std::to_string(v.get<int64_t>())] = i;
            else if (v.is_string() && !v.get<std::string>().empty()) expected[v.get<std::string>()] = i;
        }
        nlohmann::json stored = nlohmann::json::object();
        // Each level is tested with contains first, because operator [] on a const value requires
        // the key to exist. An index that is absent stays an empty object, which equals the
        // expected one only when no row has a usable key.
        if (t.contains(member) && t[member].contains(column)) stored = t[member][column];
        if (stored != expected)
            report.Errors.push_back("TableTool/allInOne: " + table + "." + member + "." + column +
                                    " does not match the rows (run tools/table_index.py)");
    };
    // The names have to match the members listed in BRANTLE_ALL_TABLES; a table added there is
    // checked here only once its name is added by hand.
    for (const char* table : {"exchangeProduct", "exchangeType", "iapProduct", "iapType", "adgendaReward", "adgendaRewardItem",
                              "adConfig", "partPack", "agenda", "taskType", "dailySales", "dailySaleItem", "dailyRewardType",
                              "dailyCost", "rarityType", "currencyType"}) {
        if (!doc.contains(table)) {
            report.Errors.push_back(std::string("TableTool/allInOne: the table ") + table + " is missing");
            continue;
        }
        check(table, "IntKeys", "id", "Id");
        check(table, "StringKeys", "name", "Name");
    }
    // Runs even when iapProduct is missing. Rows and stored index are then both empty and compare
    // equal, so the missing table is reported once and not twice.
    check("iapProduct", "StringKeys", "productId", "ProductId");
}

// Without an applied config nearly all the checks would have nothing to compare with, so one line
// is reported in place of the whole run.
void ContentValidator::Check(const AllTables& tables, ContentReport& report) {
    if (!CoreData::BasicServerConfig().ServerGameConfig) {
        report.Errors.push_back("the game config was not applied");
        return;
    }
    Checker(tables, report).Run();
}

ContentReport ContentValidator::ValidateContent() {
    ContentReport report;
    try {
        GameDataLoader::LoadAll();
    } catch (const std::exception& e) {
        report.Errors.push_back(std::string("loading the catalogues: ") + e.what());
        return report;
    }
    auto text = engine::content::LoadTextResource("TableTool/allInOne");
    if (!text) {
        report.Errors.push_back("TableTool/allInOne: the text resource is missing");
        return report;
    }
    // A fault in an index does not end the run. The tables are still built and checked, so lookups
    // through an outdated index can add further lines to the report.
    CheckTableIndexes(*text, report);
    // Owned by this function, so the tables outlive the Checker that refers to them and are freed
    // on return. The report holds text only and does not depend on them.
    std::unique_ptr<AllTables> tables;
    try {
        tables = AllTables::Build(*text);
    } catch (const std::exception& e) {
        report.Errors.push_back(std::string("TableTool/allInOne: ") + e.what());
        return report;
    }
    Check(*tables, report);
    return report;
}

}  // namespace Zelv::Data
