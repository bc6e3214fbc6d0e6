/*
 * Builds the set of part packs from the game config and decides which of them the player can be
 * offered. ApplyGameConfig refills the inherited item store, and the queries look packs up there
 * by id, so their answers follow the config applied last. Availability also depends on the player
 * progress held by CoreData and on the sorted locations, both read again on every call. For an
 * unknown id the yes/no queries return false, while the two id conversions throw DataError.
 */
#include "data/catalogue/PartPacksManager.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/DataErrors.h"
#include "data/catalogue/GameConfig.h"
#include "data/catalogue/GameLocations.h"

namespace Zelv::Data {

namespace {
// Splits at ";" and drops empty pieces, so "a;;b;" gives a and b. Absent or empty text gives an
// empty list.
std::vector<std::string> SplitParts(const std::optional<std::string>& text) {
    std::vector<std::string> out;
    if (!text || text->empty()) return out;
    size_t start = 0;
    // The bound is inclusive because a trailing ";" leaves start equal to the size; find and
    // substr accept that position and yield an empty piece.
    while (start <= text->size()) {
        size_t pos = text->find(';', start);
        auto piece = text->substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (!piece.empty()) out.push_back(piece);
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return out;
}
}  // namespace

PartPacksManager& PartPacksManager::Instance() {
    static PartPacksManager instance;
    return instance;
}

OrderedMap<std::string, PartPackPtr> PartPacksManager::AllPartPacks() const {
    OrderedMap<std::string, PartPackPtr> out;
    // Items of another type fail the cast and are left out. The map is new, but its pointers share
    // the stored packs, so editing a pack through it changes the catalogue.
    for (auto& [id, item] : GameDataItems)
        if (auto p = std::dynamic_pointer_cast<PartPackDataItem>(item)) out.Insert(id, std::move(p));
    return out;
}

void PartPacksManager::ApplyGameConfig(const Backend::SubGameConfig& config) {
    // Clearing first removes packs that the new config no longer lists.
    Clear();
    for (auto& [id, pc] : config.PartPacks) {
        auto pack = std::make_shared<PartPackDataItem>();
        pack->SetID(id);
        pack->FirstPrice = CompositeResource::Parse(pc.FirstPrice.value_or(""));
        pack->OtherPrice = CompositeResource::Parse(pc.OtherPrice.value_or(""));
        pack->AvaliableTime = pc.AvaliableTime;
        pack->IAPBundle = pc.IAPBundle.value_or("");
        pack->ContainsParts = SplitParts(pc.ContainsParts);
        AddGameItem(pack);
    }
    for (auto& [id, pc] : config.SpecialPartPacks) {
        auto pack = std::make_shared<PartPackDataItem>();
        pack->SetID(id);
        // A special pack has a single price, used for both the first and later purchases.
        pack->FirstPrice = CompositeResource::Parse(pc.Price.value_or(""));
        pack->OtherPrice = CompositeResource::Parse(pc.Price.value_or(""));
        pack->AvaliableTime = pc.AvaliableTime;
        pack->IAPBundle = pc.IAPBundle.value_or("");
        pack->ContainsParts = SplitParts(pc.ContainsParts);
        // Makes IsAvailable withdraw the pack once the player owns all its parts.
        pack->UniqueOnly = true;
        AddGameItem(pack);
    }
}

std::string PartPacksManager::PickupConfPartPackToPartPack(std::string_view configId) const {
    // Drops three characters without checking what they are: "pp_part_pack_speed" becomes
    // "part_pack_speed". Ids of three characters or fewer become an empty id.
    std::string derived(configId.size() > 3 ? configId.substr(3) : std::string_view());
    if (!Contains(derived))
        throw DataError("Failed to convert configId id to PartPack id: configId " + std::string(configId) + ", id " + derived);
    return derived;
}

bool PartPacksManager::IsAlwaysAvailable(std::string_view id) const {
    auto pack = FindItem<PartPackDataItem>(id);
    return pack && pack->AvaliableTime == 0;
}

bool PartPacksManager::IsAvailable(std::string_view id) const {
    auto pack = FindItem<PartPackDataItem>(id);
    if (!pack) return false;
    auto* player = CoreData::BasicUserProgress();
    // The speed pack has an extra condition, tested before the ownership rule: the second location
    // in sorted order must exist and be unlocked.
    if (id == SPEED_PACK_ID) {
        auto sorted = GameLocationsManager::Instance().GetAllSortedLocations();
        if (sorted.size() < 2 || !player || !player->IsLocationUnlocked(sorted[1]->ID())) return false;
    }
    if (!pack->UniqueOnly) return true;
    // One unowned part is enough. Without a player every part counts as unowned, and a unique pack
    // with no parts is unavailable.
    for (auto& part : pack->ContainsParts)
        if (!player || !player->IsRoverPartOwn(part)) return true;
    return false;
}

std::vector<std::pair<std::string, int64_t>> PartPacksManager::GetAvailableOffers() const {
    std::vector<std::pair<std::string, int64_t>> out;
    auto* player = CoreData::BasicUserProgress();
    if (!player) return out;
    // Keeps the player's order and passes the stored time through without comparing it to the
    // clock.
    for (auto& [id, time] : player->AvailablePartPacks())
        if (IsAvailable(id)) out.emplace_back(id, time);
    return out;
}

std::vector<std::pair<std::string, int64_t>> PartPacksManager::GetAvailableIAPorNotOffers(bool) const {
    return GetAvailableOffers();
}

bool PartPacksManager::IsIAPPack(std::string_view id) const {
    auto pack = FindItem<PartPackDataItem>(id);
    return pack && !pack->IAPBundle.empty();
}

std::string PartPacksManager::GetIAPIdByPack(std::string_view id) const {
    // This check also covers unknown ids, so the lookup below can be dereferenced.
    if (!IsIAPPack(id)) throw DataError("PartPack: id " + std::string(id) + ", not contains iAP");
    return FindItem<PartPackDataItem>(id)->IAPBundle;
}

}  // namespace Zelv::Data
