/*
 * Answers questions about the player from plain in-memory containers and applies granted rewards
 * to them. Lookups report a missing entry as nullopt, zero or false and do not create it. Each Add
 * method changes one container and leaves the others as they are, so adding cards, for example,
 * does not lower RemainCards.
 */
#include "data/catalogue/PlayerState.h"

#include "data/catalogue/GameLocations.h"

#include <algorithm>

namespace Zelv::Data {

std::optional<OwnedPartInfo> MemoryPlayerState::OwnedPart(std::string_view partId) const {
    auto it = Parts.find(partId);
    if (it == Parts.end()) return std::nullopt;
    return it->second;
}

std::optional<int32_t> MemoryPlayerState::PartCardCount(std::string_view partId) const {
    auto it = Cards.find(partId);
    if (it == Cards.end()) return std::nullopt;
    return it->second;
}

int32_t MemoryPlayerState::RemainCardCount(std::string_view partId) const {
    auto it = RemainCards.find(partId);
    return it == RemainCards.end() ? 0 : it->second;
}

bool MemoryPlayerState::IsMissionUnlocked(std::string_view missionId) const {
    return std::find(Missions.begin(), Missions.end(), missionId) != Missions.end();
}

bool MemoryPlayerState::IsLocationUnlocked(std::string_view locationId) const {
    auto& locations = GameLocationsManager::Instance();
    // Unlocked locations are not stored: one mission entry that the catalogue maps to this
    // location is enough. Missions without a known location are skipped.
    for (auto& m : Missions)
        if (auto loc = locations.GetLocationByMissionID(m); loc && loc->ID() == locationId) return true;
    return false;
}

int32_t MemoryPlayerState::CollectedStars() const {
    int32_t sum = 0;
    for (auto& [id, stars] : MissionStars) sum += stars;
    return sum;
}

std::optional<int64_t> MemoryPlayerState::OfferShownTime(std::string_view offerId) const {
    auto it = ShownOffers.find(offerId);
    if (it == ShownOffers.end()) return std::nullopt;
    return it->second;
}

void MemoryPlayerState::AddCurrency(GameCurrency::CurrencyTypes type, int32_t amount, bool) {
    // A type not yet in the wallet starts at 0, and the balance is floored at 0: 5 plus -8 leaves
    // 0.
    Wallet[type] = std::max(0, Wallet[type] + amount);
}

void MemoryPlayerState::AddPartCards(std::string_view partId, int32_t count) {
    auto it = Cards.find(partId);
    if (it == Cards.end())
        Cards.emplace(std::string(partId), count);
    else
        it->second += count;
}

void MemoryPlayerState::AddOwnedPart(std::string_view partId, int32_t level, int32_t count) {
    // emplace keeps an existing entry, so adding an owned part again changes neither its level nor
    // its count.
    Parts.emplace(std::string(partId), OwnedPartInfo{level, count, false});
}

void MemoryPlayerState::AddMissionProgress(std::string_view missionId) {
    // The check prevents duplicates and keeps a mission at its first place in unlock order.
    if (!IsMissionUnlocked(missionId)) Missions.emplace_back(missionId);
}

bool MemoryPlayerState::HasPilotSkin(std::string_view skinId) const {
    return std::find(Skins.begin(), Skins.end(), skinId) != Skins.end();
}

void MemoryPlayerState::AddPilotSkin(std::string_view skinId) {
    if (!HasPilotSkin(skinId)) Skins.emplace_back(skinId);
}

}  // namespace Zelv::Data
