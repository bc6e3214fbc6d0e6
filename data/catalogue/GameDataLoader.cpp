/*
 * Fills the catalogue managers, first with authored items and then with the game config. LoadAll
 * empties the managers, LoadItemLists fetches five JSON texts, ReadItemLists turns such texts into
 * shared item objects, AddItemLists hands items to their managers, and ApplyGameConfig gives the
 * config to each manager. ItemReader does the field work and records the names it was asked for,
 * so a field that no code reads is an error. The results live in the manager singletons and in
 * CoreData, which makes the order reset, items, config part of the contract.
 */
#include "data/catalogue/GameDataLoader.h"

#include "data/catalogue/ConstructorHintsManager.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/PartPacksManager.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/catalogue/SkinsManager.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Numbers.h"
#include "engine/content/Catalogue.h"
#include "engine/content/TextResources.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <set>

namespace Zelv::Data {

using json = nlohmann::json;
using namespace DataItem;

std::optional<std::string> GameDataLoader::ReadAddressedText(std::string_view address) {
    return engine::content::LoadAddressedText(address);
}

namespace {

// Reads one item of a list: every member must be known, and fit its field.
class ItemReader {
public:
    // Keeps a reference to item, so the parsed document must outlive the reader. The path is
    // already set when the body runs, which lets Fail name an item that is not an object.
    ItemReader(const json& item, std::string path) : _item(item), _path(std::move(path)) {
        if (!item.is_object()) Fail("", "expected an object");
    }

    template <class F>
    void Field(const char* name, F&& read) {
        // Recorded before the lookup, so the name counts as known even when the field is absent or
        // null. In both of those cases read is not called and the target keeps its value.
        _known.insert(name);
        auto it = _item.find(name);
        if (it == _item.end() || it->is_null()) return;
        read(*it, std::string(name));
    }
    // Like the typed readers below, this wraps a conversion in Field, so out is written only when
    // the item gives a value and otherwise keeps its default.
    void Int(const char* name, int32_t& out) {
        Field(name, [&](const json& v, const std::string& n) { out = ReadInt(v, n); });
    }
    void Float(const char* name, float& out) {
        Field(name, [&](const json& v, const std::string& n) { out = ReadFloat(v, n); });
    }
    void Bool(const char* name, bool& out) {
        Field(name, [&](const json& v, const std::string& n) {
            if (!v.is_boolean()) Fail(n, "expected true or false");
            out = v.get<bool>();
        });
    }
    void String(const char* name, std::string& out) {
        Field(name, [&](const json& v, const std::string& n) { out = ReadString(v, n); });
    }
    void Strings(const char* name, std::vector<std::string>& out) {
        Field(name, [&](const json& v, const std::string& n) {
            if (!v.is_array()) Fail(n, "expected an array");
            // A given list replaces the earlier content, even when it is empty; only an absent or
            // null one leaves it alone.
            out.clear();
            // The index goes into the name, so an error points at the element, for example
            // _frames[2].
            for (size_t i = 0; i < v.size(); ++i) out.push_back(ReadString(v[i], n + "[" + std::to_string(i) + "]"));
        });
    }
    void Floats(const char* name, std::vector<float>& out) {
        Field(name, [&](const json& v, const std::string& n) {
            if (!v.is_array()) Fail(n, "expected an array");
            out.clear();
            for (size_t i = 0; i < v.size(); ++i) out.push_back(ReadFloat(v[i], n + "[" + std::to_string(i) + "]"));
        });
    }
    template <class E>
    void Enum(const char* name, E& out) {
        Field(name, [&](const json& v, const std::string& n) { out = ReadEnum<E>(v, n); });
    }
    // Flags written as a number or as a list of member names.
    template <class E>
    void Flags(const char* name, int32_t& out) {
        Field(name, [&](const json& v, const std::string& n) {
            if (v.is_number()) {
                out = ReadInt(v, n);
                return;
            }
            if (!v.is_array()) Fail(n, "expected a number or a list of names");
            int32_t flags = 0;
            // Members are joined with OR, so names with the values 1 and 4 give 5, and an empty
            // list gives 0. An element may also be an integer, since ReadEnum takes both.
            for (size_t i = 0; i < v.size(); ++i) flags |= static_cast<int32_t>(ReadEnum<E>(v[i], n + "[" + std::to_string(i) + "]"));
            out = flags;
        });
    }
    void Levels(const char* name, LevelTable& out) {
        Field(name, [&](const json& v, const std::string& n) {
            if (!v.is_object()) Fail(n, "expected an object of level keys");
            out.Entries.clear();
            // This json type keeps object keys sorted as text, so the entries arrive in that order
            // and not in document order: key 10 comes before key 2.
            for (auto e = v.begin(); e != v.end(); ++e) out.Entries.Set(e.key(), ReadInt(e.value(), n + "." + e.key()));
        });
    }
    void Color32(const char* name, DataItem::Color32& out) {
        Field(name, [&](const json& v, const std::string& n) { out = ReadColor32(v, n); });
    }
    // Base fields of every authored item.
    void Base(GameAssetDataItem& item) {
        // Base has to run before any read that builds an error path from the item's ID, as the
        // nested readers of locations and pilot skins do.
        std::string id;
        String("_id", id);
        // An absent, a null and an empty _id all leave id empty, so one test covers the three.
        if (id.empty()) Fail("_id", "every item needs an id");
        item.SetID(id);
        int32_t v = 0;
        Int("_inVersion", v);
        item.SetInVersion(v);
        // Cleared because v is reused: without it an item lacking _firstLevel would take over its
        // _inVersion, for example 7, as first level.
        v = 0;
        Int("_firstLevel", v);
        item.SetFirstLevel(v);
        bool viewed = false;
        Bool("_isViewed", viewed);
        item.SetIsViewed(viewed);
        float sort = 0;
        Float("SortPosition", sort);
        item.SetSortPosition(sort);
    }
    // Call this after the last read of the item, since a name counts as known only once Field has
    // seen it. An unknown name fails even when its value is null.
    void CheckNoUnknown() const {
        for (auto it = _item.begin(); it != _item.end(); ++it)
            if (!_known.count(it.key())) Fail(it.key(), "unknown field");
    }

    // Builds messages such as ItemLists: AllParts.Items[3]._mass: expected an integer. An empty
    // field name leaves out the dot and speaks of the item as a whole. Public, so that callbacks
    // can report their own checks with the same path.
    [[noreturn]] void Fail(const std::string& field, const std::string& what) const {
        throw ItemListError("ItemLists: " + _path + (field.empty() ? "" : "." + field) + ": " + what);
    }
    int32_t ReadInt(const json& v, const std::string& n) const {
        // Stricter than the integer reader of the game config: 3.0 is a floating-point value in
        // JSON terms and fails here. An integer for which IntegerOfJson gives no int32_t ends in
        // the same message.
        if (v.is_number_integer())
            if (const auto x = engine::numbers::IntegerOfJson<int32_t>(v)) return *x;
        Fail(n, "expected an integer");
    }
    float ReadFloat(const json& v, const std::string& n) const {
        if (!v.is_number()) Fail(n, "expected a number");
        const auto f = engine::numbers::FloatOfJson(v);
        if (!f) Fail(n, "number out of range");
        return *f;
    }
    std::string ReadString(const json& v, const std::string& n) const {
        if (!v.is_string()) Fail(n, "expected a string");
        return v.get<std::string>();
    }
    template <class E>
    E ReadEnum(const json& v, const std::string& n) const {
        // An integer is cast without a check that E has such a member; only text is matched
        // against the member names.
        if (v.is_number_integer()) return static_cast<E>(ReadInt(v, n));
        if (v.is_string()) {
            if (auto e = engine::EnumParse<E>(v.get<std::string>())) return *e;
            Fail(n, "'" + v.get<std::string>() + "' is not a member");
        }
        Fail(n, "expected a member name");
    }
    DataItem::Color32 ReadColor32(const json& v, const std::string& n) const {
        // "#RRGGBB" or "#RRGGBBAA"
        if (!v.is_string()) Fail(n, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        auto s = v.get<std::string>();
        // Besides checking the form, the length guarantees that byte stays inside the string: its
        // last call reads positions 5 and 6 of seven characters, or 7 and 8 of nine.
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') Fail(n, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
        auto byte = [&](size_t at) {
            unsigned value = 0;
            for (size_t i = at; i < at + 2; ++i) {
                char c = s[i];
                unsigned d = (c >= '0' && c <= '9') ? unsigned(c - '0')
                             : (c >= 'a' && c <= 'f') ? unsigned(c - 'a' + 10)
                             : (c >= 'A' && c <= 'F') ? unsigned(c - 'A' + 10)
                                                      : 99u;
                // Digits run from 0 to 15, and 99 marks any other character, so this one test
                // rejects them all.
                if (d > 15) Fail(n, "'" + s + "' is not a colour");
                // The first digit ends up as the high one: 80 gives 8, then 8 * 16 + 0 = 128.
                value = value * 16 + d;
            }
            return static_cast<uint8_t>(value);
        };
        DataItem::Color32 c;
        c.r = byte(1);
        c.g = byte(3);
        c.b = byte(5);
        // The short form has no alpha digits and counts as opaque: #FF8000 gives 255, 128, 0 and
        // alpha 255.
        c.a = s.size() == 9 ? byte(7) : 255;
        return c;
    }

private:
    const json& _item;
    std::string _path;
    std::set<std::string, std::less<>> _known;
};

// The returned reference points into doc, so the caller must keep doc alive while it uses the
// items. An empty array is accepted and gives no items.
const json& Items(const json& doc, const std::string& list) {
    if (!doc.is_object()) throw ItemListError("ItemLists: " + list + ": expected an object with Items");
    auto it = doc.find("Items");
    if (it == doc.end() || !it->is_array()) throw ItemListError("ItemLists: " + list + ".Items: expected an array");
    return *it;
}

json ParseList(const std::string& text, const std::string& list) {
    std::string why;
    json doc = engine::json::ParseDocument<json>(text, &why);
    // A failed parse shows as a discarded value; it is turned into an ItemListError here so that
    // the message names the list.
    if (doc.is_discarded()) throw ItemListError("ItemLists: " + list + ": invalid JSON: " + why);
    return doc;
}

// Runs each once per item, in array order, with a fresh reader. The callback must ask for every
// field an item may carry, because the check after it rejects the rest.
template <class F>
void EachItem(const std::string& text, const std::string& list, std::vector<std::string>& folder, F&& each) {
    // Held in a local for the whole loop, since items and each reader refer into it. Callbacks
    // must copy what they want to keep.
    json doc = ParseList(text, list);
    const json& items = Items(doc, list);
    // Folder is optional and read leniently: a value that is not an array is ignored, and so are
    // elements that are not text. Other names beside Items are not checked either, unlike the
    // fields of an item.
    if (auto f = doc.find("Folder"); f != doc.end() && f->is_array())
        for (auto& v : *f)
            if (v.is_string()) folder.push_back(v.get<std::string>());
    for (size_t i = 0; i < items.size(); ++i) {
        ItemReader r(items[i], list + ".Items[" + std::to_string(i) + "]");
        each(r);
        r.CheckNoUnknown();
    }
}

}  // namespace

// Covers the same seven managers that ApplyGameConfig reaches. A manager added to one of the two
// lists most likely belongs in the other, or a second LoadAll would meet its old content.
void GameDataLoader::ResetCatalogues() {
    RoverPartsManager::Instance().Reset();
    GameLocationsManager::Instance().Reset();
    GameMissionsManager::Instance().Reset();
    SkinsManager::Instance().Reset();
    PartPacksManager::Instance().Reset();
    RewardRoadManager::Instance().Reset();
    ConstructorHintsManager::Instance().Reset();
}

// Builds the items without touching a manager, and the first bad item throws, so the caller gets
// either complete lists or none. Fields that are absent keep the defaults of the item types.
GameDataLoader::ItemLists GameDataLoader::ReadItemLists(const ItemListTexts& texts) {
    ItemLists lists;
    EachItem(texts.parts, "AllParts", lists.AllParts.Folder, [&](ItemReader& r) {
        auto p = std::make_shared<RoverPartDataItem>();
        r.Base(*p);
        r.String("_roverPartModelEl", p->RoverPartModelEl);
        r.String("_roverPartPhysicsEl", p->RoverPartPhysicsEl);
        r.String("_roverPartShadowEl", p->RoverPartShadowEl);
        r.Enum("_category", p->PartCategory);
        r.Enum("_biome", p->Biome);
        r.Enum("_rarity", p->Rarity);
        r.Flags<GUI_ROVER_CONTROLLERS>("_neededGuiController", p->NeededGuiController);
        r.Flags<ModelElementToolbarComponents>("_neededMEToolbarComponent", p->NeededMEToolbarComponent);
        r.Int("_mass", p->Mass);
        r.Int("_timer", p->Timer);
        r.Levels("_health", p->Health);
        r.Int("_firstAmount", p->FirstAmount);
        r.Levels("_amount", p->Amount);
        r.Levels("_power", p->Power);
        r.Float("_consumption", p->Consumption);
        r.Levels("_maxSpeed", p->Maxspeed);
        r.Int("_friction", p->Friction);
        r.Enum("_visibility", p->Visibility);
        r.Levels("_capacity", p->Capacity);
        r.String("_iconModelElement", p->IconModelElement);
        lists.AllParts.Items.push_back(p);
    });

    // Missions before locations: a location lists mission items.
    OrderedMap<std::string, MissionPtr> missions;
    EachItem(texts.missions, "AllMissions", lists.AllMissions.Folder, [&](ItemReader& r) {
        auto m = std::make_shared<GameMissionDataItem>();
        r.Base(*m);
        r.Float("_length", m->Length);
        r.String("_prefabName", m->PrefabName);
        r.String("_backgroundPrefabName", m->BackgroundPrefabName);
        r.Int("_finishAddReward", m->FinishADReward);
        r.Int("_maxStars", m->MaxStars);
        r.Enum("_difficulty", m->Difficulty);
        lists.AllMissions.Items.push_back(m);
        // The same pointer goes into the list and the lookup map, so a location and AllMissions
        // share one mission object and not two copies.
        missions.Insert(m->ID(), m);
    });

    EachItem(texts.locations, "AllLocations", lists.AllLocations.Folder, [&](ItemReader& r) {
        auto loc = std::make_shared<GameLocationDataItem>();
        r.Base(*loc);
        auto missionList = [&](const char* name, std::vector<MissionPtr>& out) {
            std::vector<std::string> ids;
            // Reads ids and replaces them with the mission objects read above, in the order
            // written. An id without a mission stops the load, so these lists hold no null
            // pointers.
            r.Strings(name, ids);
            for (auto& id : ids) {
                auto* m = missions.Find(id);
                if (!m) r.Fail(name, "mission '" + id + "' is not in AllMissions");
                out.push_back(*m);
            }
        };
        missionList("_companyMissions", loc->CompanyMissions);
        missionList("_deliveryMissions", loc->DeliveryMissions);
        missionList("_farmingMissions", loc->FarmingMissions);
        r.Enum("_biome", loc->Biome);
        r.Field("_planetColor", [&](const json& v, const std::string& n) {
            auto c = r.ReadColor32(v, n);
            // Bytes become fractions of 1: 255 gives 1.0 and 128 gives about 0.502. The divisor is
            // a float because integer division would turn every value below 255 into 0.
            loc->PlanetColor = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
        });
        r.Floats("_layersSpeedCoeff", loc->LayersSpeedCoeff);
        r.Floats("_layersAltitudeCoeff", loc->LayersAltitudeCoeff);
        r.String("_missionSprite", loc->MissionSprite);
        r.Field("_campaignCoinsReward", [&](const json& v, const std::string& n) {
            // A nested object gets its own reader and thus its own set of known names, so it needs
            // its own CheckNoUnknown; the outer check sees only the name of the field. The path
            // uses the ID that Base has set.
            ItemReader c(v, "AllLocations." + loc->ID() + "." + n);
            c.Int("Price", loc->CampaignCoinsReward.Price);
            c.Enum("CurrencyType", loc->CampaignCoinsReward.CurrencyType);
            c.CheckNoUnknown();
        });
        r.Field("_checkpointView", [&](const json& v, const std::string& n) {
            ItemReader c(v, "AllLocations." + loc->ID() + "." + n);
            auto& cv = loc->CheckpointView;
            c.Color32("FenceColor", cv.FenceColor);
            c.Color32("PlatformColor", cv.PlatformColor);
            c.Color32("EdgeColor", cv.EdgeColor);
            c.String("DirtTexture", cv.DirtTexture);
            c.Float("DirtAlpha", cv.DirtAlpha);
            c.Bool("PlatformOnlyDirt", cv.PlatformOnlyDirt);
            c.Color32("ShipColor", cv.ShipColor);
            c.Color32("StartPlatformColor", cv.StartPlatformColor);
            c.Color32("FinishPlatformColor", cv.FinishPlatformColor);
            c.Color32("FinishFlagColor", cv.FinishFlagColor);
            c.CheckNoUnknown();
        });
        r.Int("_starsForOpen", loc->StarsForOpen);
        r.Float("_gravity", loc->Gravity);
        r.Int("_missionsCount", loc->MissionsCount);
        lists.AllLocations.Items.push_back(loc);
    });

    EachItem(texts.pilotSkins, "AllPilotSkins", lists.AllPilotSkins.Folder, [&](ItemReader& r) {
        auto s = std::make_shared<RoverPilotSkinDataItem>();
        r.Base(*s);
        r.Enum("SkinClothes", s->SkinClothes);
        // One reader for two lists of the same element type. The details flag decides whether
        // Offset is read and which list receives the element.
        auto parts = [&](const char* name, bool details) {
            r.Field(name, [&](const json& v, const std::string& n) {
                if (!v.is_array()) r.Fail(n, "expected an array");
                for (size_t i = 0; i < v.size(); ++i) {
                    ItemReader p(v[i], "AllPilotSkins." + s->ID() + "." + n + "[" + std::to_string(i) + "]");
                    RoverPilotSkinPartDetailDataItem item;
                    p.String("Model", item.Model);
                    p.Enum("SkinPart", item.SkinPart);
                    // Offset is asked for only here, so an element of _parts that carries it fails
                    // as an unknown field.
                    if (details) {
                        std::vector<float> offset;
                        p.Floats("Offset", offset);
                        // Absent, null and empty all leave the offset at the item's defaults.
                        // Anything else must have exactly two numbers: [1.5, 2] sets X to 1.5 and
                        // Y to 2, while one or three numbers fail.
                        if (!offset.empty() && offset.size() != 2) p.Fail("Offset", "expected [x, y]");
                        if (offset.size() == 2) {
                            item.OffsetX = offset[0];
                            item.OffsetY = offset[1];
                        }
                        s->_details.push_back(item);
                    } else {
                        s->_parts.push_back(item);
                    }
                    p.CheckNoUnknown();
                }
            });
        };
        parts("_parts", false);
        parts("_details", true);
        lists.AllPilotSkins.Items.push_back(s);
    });

    EachItem(texts.constructorHints, "AllConstructorHints", lists.AllConstructorHints.Folder, [&](ItemReader& r) {
        auto h = std::make_shared<ConstructorHintDataItem>();
        r.Base(*h);
        r.String("_missionApearing", h->_missionApearing);
        // Frames keep the order of the document. The mission text above is stored as written and
        // is not looked up among the missions, unlike the lists of a location.
        r.Strings("_frames", h->_frames);
        r.String("_sticker", h->_sticker);
        lists.AllConstructorHints.Items.push_back(h);
    });
    return lists;
}

// Passes on the shared pointers, each list in its own order. Part packs and the reward road have
// no item list here; in this loader only the game config reaches their managers.
void GameDataLoader::AddItemLists(const ItemLists& lists) {
    // In the order start-up loads them: parts, locations, missions, pilot skins, constructor hints.
    for (auto& item : lists.AllParts.Items) RoverPartsManager::Instance().AddGameItem(item);
    for (auto& item : lists.AllLocations.Items) GameLocationsManager::Instance().AddGameItem(item);
    for (auto& item : lists.AllMissions.Items) GameMissionsManager::Instance().AddGameItem(item);
    for (auto& item : lists.AllPilotSkins.Items) SkinsManager::Instance().AddGameItem(item);
    for (auto& item : lists.AllConstructorHints.Items) ConstructorHintsManager::Instance().AddGameItem(item);
}

void GameDataLoader::LoadItemLists() {
    // Makes a missing text an ItemListError that names the address. All five texts are fetched
    // before anything is added, so a missing one adds no items.
    auto read = [](std::string_view address) {
        auto text = ReadAddressedText(address);
        if (!text) throw ItemListError("ItemLists: cannot read " + std::string(address));
        return std::move(*text);
    };
    ItemListTexts texts;
    texts.parts = read(AllPartsAddress);
    texts.locations = read(AllLocationsAddress);
    texts.missions = read(AllMissionsAddress);
    texts.pilotSkins = read(AllPilotSkinsAddress);
    texts.constructorHints = read(AllConstructorHintsAddress);
    AddItemLists(texts);
}

// Expects the authored items to be in the managers already, as LoadAll arranges. A null pointer is
// refused before any state changes.
void GameDataLoader::ApplyGameConfig(std::shared_ptr<const Backend::SubGameConfig> config) {
    if (!config) throw GameConfigError("GameDataLoader.ApplyGameConfig: no game config");
    // Stored before the managers run, so code they reach that looks in CoreData finds the new
    // config and not the previous one. The shared pointer keeps the config alive after the caller
    // lets go of its own.
    CoreData::BasicServerConfig().ServerGameConfig = config;
    RoverPartsManager::Instance().ApplyGameConfig(*config);
    GameLocationsManager::Instance().ApplyGameConfig(*config);
    GameMissionsManager::Instance().ApplyGameConfig(*config);
    SkinsManager::Instance().ApplyGameConfig(*config);
    PartPacksManager::Instance().ApplyGameConfig(*config);
    RewardRoadManager::Instance().ApplyGameConfig(*config);
    ConstructorHintsManager::Instance().ApplyGameConfig(*config);
}

// Only reads and parses; nothing takes effect until the result is given to ApplyGameConfig. Errors
// from Parse pass through unchanged.
std::shared_ptr<const Backend::SubGameConfig> GameDataLoader::LoadGameConfig() {
    auto text = engine::content::LoadTextResource(GameConfigResource);
    if (!text) throw GameConfigError("GameDataLoader.LoadGameConfig: text resource Config/game_config not found");
    return std::make_shared<const Backend::SubGameConfig>(Backend::SubGameConfig::Parse(*text));
}

// Can be called again for a full reload, as it starts with a reset. Errors from the later steps
// reach the caller after that reset, so the former content is gone by then. The argument is built
// before ApplyGameConfig starts, so a config that does not parse is never applied in part.
void GameDataLoader::LoadAll() {
    ResetCatalogues();
    LoadItemLists();
    ApplyGameConfig(LoadGameConfig());
}

}  // namespace Zelv::Data
