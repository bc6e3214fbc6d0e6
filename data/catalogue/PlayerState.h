#pragma once
// What the catalogues need to know about the player, and what a granted bundle changes.
//
// The catalogue rules never reach into the player progress directly: they go through
// IPlayerState, which the player progress implements. MemoryPlayerState is a plain in-memory
// implementation (an empty player until its fields are filled), used by tests and tools.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/Currency.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zelv::Data {

struct OwnedPartInfo {
    int32_t Level = 0;
    int32_t Count = 0;  // copies the player may place
    bool Extra = false; // the extra property is opened
};

class IPlayerState {
public:
    virtual ~IPlayerState() = default;

    // ---- parts
    virtual std::optional<OwnedPartInfo> OwnedPart(std::string_view partId) const = 0;
    virtual bool IsRoverPartOwn(std::string_view partId) const { return OwnedPart(partId).has_value(); }
    // Running total of the cards collected for a part; nullopt when the player has no card entry.
    virtual std::optional<int32_t> PartCardCount(std::string_view partId) const = 0;
    // Cards the part can still take before its card cap (the profile service's GetRemainCount).
    virtual int32_t RemainCardCount(std::string_view partId) const = 0;

    // ---- missions and locations
    virtual bool IsMissionUnlocked(std::string_view missionId) const = 0;
    virtual bool IsLocationUnlocked(std::string_view locationId) const = 0;

    // ---- star road and offers
    virtual int32_t CollectedStars() const = 0;
    virtual bool HasStarPass() const = 0;
    virtual std::vector<int32_t> OpenedStarsRewards() const = 0;
    virtual std::vector<int32_t> OpenedStarsPremRewards() const = 0;
    // When an offer was first shown, in whole seconds since 1970-01-01 (UTC); nullopt when never.
    virtual std::optional<int64_t> OfferShownTime(std::string_view offerId) const = 0;
    // Part packs granted to the player, with the time stored with each, in the player's order.
    virtual std::vector<std::pair<std::string, int64_t>> AvailablePartPacks() const = 0;

    // ---- changes made when a reward bundle is given (in-memory mirror only)
    virtual void AddCurrency(GameCurrency::CurrencyTypes type, int32_t amount, bool updateBar) = 0;
    virtual void AddPartCards(std::string_view partId, int32_t count) = 0;
    virtual void AddOwnedPart(std::string_view partId, int32_t level, int32_t count) = 0;
    virtual void AddMissionProgress(std::string_view missionId) = 0;
    virtual void PublishMissions() = 0;
    virtual bool HasPilotSkin(std::string_view skinId) const = 0;
    virtual void AddPilotSkin(std::string_view skinId) = 0;
};

// The multipliers of the race rover hub while one exists.
class IRoverHubMultipliers {
public:
    virtual ~IRoverHubMultipliers() = default;
    // 1 + the modifier values of the built rover's parts for the property (category None and `category`).
    virtual float GetPropertyMultiplier(RoverPartProperties property, RoverPartCategories category) const = 0;
};

class MemoryPlayerState : public IPlayerState {
public:
    std::map<std::string, OwnedPartInfo, std::less<>> Parts;
    std::map<std::string, int32_t, std::less<>> Cards;
    std::map<std::string, int32_t, std::less<>> RemainCards;  // absent: 0
    std::vector<std::string> Missions;                        // progress entries, in unlock order
    std::map<std::string, int32_t, std::less<>> MissionStars;
    bool StarPass = false;
    std::vector<int32_t> OpenedFree;
    std::vector<int32_t> OpenedPrem;
    std::map<std::string, int64_t, std::less<>> ShownOffers;
    std::vector<std::pair<std::string, int64_t>> PartPacks;
    std::map<GameCurrency::CurrencyTypes, int32_t> Wallet;
    std::vector<std::string> Skins;
    int PublishCount = 0;

    std::optional<OwnedPartInfo> OwnedPart(std::string_view partId) const override;
    std::optional<int32_t> PartCardCount(std::string_view partId) const override;
    int32_t RemainCardCount(std::string_view partId) const override;
    bool IsMissionUnlocked(std::string_view missionId) const override;
    // Some progress entry's mission belongs to the location (through the location catalogue).
    bool IsLocationUnlocked(std::string_view locationId) const override;
    int32_t CollectedStars() const override;
    bool HasStarPass() const override { return StarPass; }
    std::vector<int32_t> OpenedStarsRewards() const override { return OpenedFree; }
    std::vector<int32_t> OpenedStarsPremRewards() const override { return OpenedPrem; }
    std::optional<int64_t> OfferShownTime(std::string_view offerId) const override;
    std::vector<std::pair<std::string, int64_t>> AvailablePartPacks() const override { return PartPacks; }

    void AddCurrency(GameCurrency::CurrencyTypes type, int32_t amount, bool updateBar) override;
    void AddPartCards(std::string_view partId, int32_t count) override;
    void AddOwnedPart(std::string_view partId, int32_t level, int32_t count) override;
    void AddMissionProgress(std::string_view missionId) override;
    void PublishMissions() override { ++PublishCount; }
    bool HasPilotSkin(std::string_view skinId) const override;
    void AddPilotSkin(std::string_view skinId) override;
};

}  // namespace Zelv::Data
