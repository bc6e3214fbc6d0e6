/*
 * Answers questions about the campaign (which location holds a mission, what comes next, in what
 * order) by scanning the catalogues, and copies the game config's values onto the loaded items.
 * Both ApplyGameConfig methods need the items added first: they rebuild a typed map from the item
 * store and raise on a config id without an item. The order of the config's entries becomes the
 * sort position that the previous, next and sorted lookups depend on. GetLocationByMissionID reads
 * the typed map, so it finds nothing before the config is applied.
 */
#include "data/catalogue/GameLocations.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/GameConfig.h"
#include "data/catalogue/RoverPartsManager.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Data::DataItem {

namespace {
// Tries the delivery, campaign and farming lists in turn and stops at the first match. Null
// entries are skipped, so the test can take a reference.
template <class F>
bool AnyList(const GameLocationDataItem& loc, F&& test) {
    for (auto* list : {&loc.DeliveryMissions, &loc.CompanyMissions, &loc.FarmingMissions})
        for (auto& m : *list)
            if (m && test(*m)) return true;
    return false;
}
}  // namespace

// Matches by address, so an object that is not the catalogue's own instance gets nullptr, just as
// the first location does.
std::shared_ptr<GameLocationDataItem> GameLocationDataItem::GetPrevLocation() const {
    auto sorted = GameLocationsManager::Instance().GetAllSortedLocations();
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i].get() == this) return i == 0 ? nullptr : sorted[i - 1];
    return nullptr;
}

// Matches by id, not by address. If several locations list the mission, the first in item id order
// wins.
std::shared_ptr<GameLocationDataItem> GameMissionDataItem::GetLocationConfig() const {
    auto& locations = GameLocationsManager::Instance();
    std::string id = ID();
    for (auto& locId : locations.GetAllItemsID()) {
        auto loc = locations.FindItem<GameLocationDataItem>(locId);
        if (loc && AnyList(*loc, [&](const GameMissionDataItem& m) { return m.ID() == id; })) return loc;
    }
    return nullptr;
}

namespace {
// The list is passed as a member pointer so the three mission kinds share one scan. Unlike
// GetLocationConfig it compares addresses, so a different object with the same id does not count
// as listed.
bool ListedIn(const GameMissionDataItem* self, std::vector<MissionPtr> GameLocationDataItem::*list) {
    auto& locations = GameLocationsManager::Instance();
    for (auto& locId : locations.GetAllItemsID()) {
        auto loc = locations.FindItem<GameLocationDataItem>(locId);
        if (!loc) continue;
        auto& missions = (*loc).*list;
        if (std::any_of(missions.begin(), missions.end(), [&](const MissionPtr& m) { return m.get() == self; })) return true;
    }
    return false;
}
}  // namespace

bool GameMissionDataItem::IsCampaignMission() const { return ListedIn(this, &GameLocationDataItem::CompanyMissions); }
bool GameMissionDataItem::IsDeliveryMission() const { return ListedIn(this, &GameLocationDataItem::DeliveryMissions); }
bool GameMissionDataItem::IsFarmingMission() const { return ListedIn(this, &GameLocationDataItem::FarmingMissions); }

// Stays inside one location: its last campaign mission gives false, whereas GetNextMission can go
// on to the next location. The id is cleared first, so it is empty whenever the result is false.
bool GameMissionDataItem::TryGetHasNextMission(std::string& id) const {
    id.clear();
    if (!IsCampaignMission()) return false;
    auto loc = GetLocationConfig();
    if (!loc) return false;
    auto& list = loc->CompanyMissions;
    auto it = std::find_if(list.begin(), list.end(), [&](const MissionPtr& m) { return m.get() == this; });
    // The location was found by id across all three lists, so this exact object may be absent from
    // its campaign list.
    if (it == list.end() || it + 1 == list.end()) return false;
    id = (*(it + 1))->ID();
    return true;
}

// Each part's health is cut to a whole number before it is added: 10.9 and 5.9 give 15, not 16. An
// id listed twice counts twice.
int32_t GameMissionDataItem::GetMissionPackagesTotalHP() const {
    int32_t total = 0;
    auto& parts = RoverPartsManager::Instance();
    for (auto& id : PartPackagesIDs)
        total += static_cast<int32_t>(std::trunc(parts.GetCurrentPropertyValue(id, RoverPartProperties::Health)));
    return total;
}

}  // namespace Zelv::Data::DataItem

namespace Zelv::Data {

namespace {
// Empty pieces are dropped, so "a;;b;" gives "a" and "b". Spaces are kept as part of an id.
std::vector<std::string> SplitIds(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t pos = text.find(';', start);
        auto piece = text.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!piece.empty()) out.push_back(piece);
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return out;
}
}  // namespace

GameLocationsManager& GameLocationsManager::Instance() {
    static GameLocationsManager instance;
    return instance;
}

// The typed map shares ownership of the items, so it must be emptied too or the old ones would
// stay alive and findable.
void GameLocationsManager::Reset() {
    Clear();
    _allGameLocations.clear();
}

// Locations the config does not mention keep their present values. When a key is not found, the
// entries before it have already been written.
void GameLocationsManager::ApplyGameConfig(const Backend::SubGameConfig& config) {
    _allGameLocations.clear();
    for (auto& [id, item] : GameDataItems)
        if (auto loc = std::dynamic_pointer_cast<GameLocationDataItem>(item)) _allGameLocations.Insert(id, loc);
    // Counts config entries from 0, so the third location in the config gets sort position 2.
    int32_t index = 0;
    for (auto& [id, lc] : config.Locations) {
        auto* loc = _allGameLocations.Find(id);
        if (!loc) throw KeyNotFoundError("GameLocationsManager.ApplyGameConfig: not found key " + id);
        (*loc)->SetSortPosition(static_cast<float>(index++));
        (*loc)->Biome = lc.Biome;
        (*loc)->SetInVersion(lc.GameVer);
        (*loc)->StarsForOpen = lc.StarsForOpen;
        (*loc)->Gravity = lc.Gravity;
        (*loc)->MissionsCount = lc.MissionsCount;
    }
}

std::vector<LocationPtr> GameLocationsManager::GetAllSortedLocations() const {
    std::vector<LocationPtr> out;
    for (auto& id : GetAllItemsID())
        if (auto loc = FindItem<GameLocationDataItem>(id)) out.push_back(std::move(loc));
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->SortPosition() < b->SortPosition(); });
    return out;
}

LocationPtr GameLocationsManager::GetLocationByMissionID(std::string_view missionId) const {
    for (auto& [id, loc] : _allGameLocations) {
        for (auto* list : {&loc->DeliveryMissions, &loc->CompanyMissions, &loc->FarmingMissions})
            for (auto& m : *list)
                if (m && m->ID() == missionId) return loc;
    }
    return nullptr;
}

// Falls back to the mission itself when nothing further is unlocked, and without player progress
// nothing counts as unlocked. The result is null when the mission is in neither the missions
// catalogue nor a location.
MissionPtr GameLocationsManager::GetNextMission(std::string_view missionId) const {
    auto self = GameMissionsManager::Instance().FindItem<GameMissionDataItem>(missionId);
    auto loc = GetLocationByMissionID(missionId);
    if (!loc) return self;
    auto& list = loc->CompanyMissions;
    auto it = std::find_if(list.begin(), list.end(), [&](const MissionPtr& m) { return m->ID() == missionId; });
    // Only a campaign mission has a next one.
    if (it == list.end()) return self;
    auto* player = CoreData::BasicUserProgress();
    if (it + 1 != list.end()) {
        auto next = *(it + 1);
        if (player && player->IsMissionUnlocked(next->ID())) return next;
        return self ? self : *it;
    }
    // After a location's last mission the candidate is the first campaign mission of the following
    // location, and both that location and that mission must be unlocked. The loop stops one short
    // of the end, so the final location falls through to the fallback.
    auto sorted = GetAllSortedLocations();
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        if (sorted[i] != loc) continue;
        auto& nextLoc = sorted[i + 1];
        if (player && player->IsLocationUnlocked(nextLoc->ID()) && !nextLoc->CompanyMissions.empty() &&
            player->IsMissionUnlocked(nextLoc->CompanyMissions.front()->ID()))
            return nextLoc->CompanyMissions.front();
        // Only the directly following location is considered; a locked one is not skipped in
        // favour of a later one.
        break;
    }
    return self ? self : *it;
}

int32_t GameLocationsManager::GetPositionInLocation(std::string_view missionId) const {
    auto loc = GetLocationByMissionID(missionId);
    if (!loc) return 0;
    // Sorts a copy, because the location's own list is in play order and other methods step
    // through it.
    auto list = loc->CompanyMissions;
    std::stable_sort(list.begin(), list.end(), [](auto& a, auto& b) { return a->SortPosition() < b->SortPosition(); });
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->ID() == missionId) return static_cast<int32_t>(i + 1);
    return 0;
}

GameMissionsManager& GameMissionsManager::Instance() {
    static GameMissionsManager instance;
    return instance;
}

void GameMissionsManager::Reset() {
    Clear();
    _allGameMissions.clear();
}

// Works like the locations' version: the typed map is rebuilt, and the config's entry order
// becomes the sort position.
void GameMissionsManager::ApplyGameConfig(const Backend::SubGameConfig& config) {
    _allGameMissions.clear();
    for (auto& [id, item] : GameDataItems)
        if (auto m = std::dynamic_pointer_cast<GameMissionDataItem>(item)) _allGameMissions.Insert(id, m);
    int32_t index = 0;
    for (auto& [id, mc] : config.Missions) {
        auto* m = _allGameMissions.Find(id);
        if (!m) throw KeyNotFoundError("GameMissionsManager.ApplyGameConfig: not found key " + id);
        auto& mission = **m;
        mission.SetSortPosition(static_cast<float>(index++));
        mission.SetInVersion(mc.GameVer);
        mission.MaxStars = mc.MaxStars;
        // A mission without packages has an empty list.
        mission.PartPackagesIDs = mc.Partpackages ? SplitIds(*mc.Partpackages) : std::vector<std::string>{};
        mission.Difficulty = mc.Difficulty;
        // Absent optional texts are replaced by empty ones, so values from an earlier config do
        // not linger.
        mission.FirstWinReward = CompositeResource::Parse(mc.FirstWinReward.value_or(""));
        mission.VideoLink = mc.VideoLink.value_or("");
        mission.CommunityLink = mc.CommunityLink.value_or("");
    }
}

// Cuts the first two characters without comparing them, so "m_abc" becomes "abc", and leaves it to
// the catalogue lookup to accept or refuse the result.
std::string GameMissionsManager::PickupConfMissionToMission(std::string_view configId) const {
    std::string derived(configId.size() > 2 ? configId.substr(2) : std::string_view());
    if (!Contains(derived))
        throw DataError("Failed to convert configId id to Mission id: configId " + std::string(configId) + ", id " + derived);
    return derived;
}

}  // namespace Zelv::Data
