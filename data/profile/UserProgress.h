#pragma once
// The player progress: the in-memory, observable mirror of the saved profile that every screen
// reads, with its queries and badge trees, and the operations through which the game changes the
// player's progress.
//
// Every operation asks the profile service first. Only when the service has applied and saved the
// change does the mirror change, so a refused operation (an unknown id, a price that cannot be paid)
// leaves the mirror, the wallet and the saved profile as they were, and raises the service's
// ProfileError.
//
// The mirror follows the profile: after an operation the missions, parts, cards, skins and packs
// it touched read as the profile has them. The running wallet follows the saved wallet: after an
// operation each real balance equals the saved balance plus what the race has credited and not yet
// handed over (pick-ups of a run in progress). The operations pay prices in both wallets
// themselves; a caller that has already taken a price from the running wallet is not charged twice.
#include "data/catalogue/PlayerState.h"
#include "data/profile/LocalService.h"
#include "data/profile/Notifiers.h"
#include "data/profile/ProfileItems.h"
#include "data/profile/Wallet.h"
#include "engine/kernel/Math.h"
#include "engine/reactive/ReactiveProperty.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Zelv::Data {

using ProfileItems::UserMission;
using ProfileItems::UserPart;
using MissionMap = OrderedMap<std::string, std::shared_ptr<UserMission>>;
using PartMap = OrderedMap<std::string, std::shared_ptr<UserPart>>;
using CardMap = OrderedMap<std::string, std::shared_ptr<engine::rx::ReactiveProperty<int32_t>>>;
using DateMap = OrderedMap<std::string, int64_t>;  // whole seconds since 1970-01-01

// What the player progress asks of the race world, the SDK and the game-state machine.
struct ProgressHooks {
    std::function<bool()> isCampaign;                  // the activity is Campaign (default: true)
    std::function<void()> stopScreenRecord;            // the SDK's screen recording
    std::function<void(bool store)> stopReplayRecording;  // store or discard the recorded run
    // Health of the first live part with that id on the race rover; none when it is not there.
    std::function<std::optional<int32_t>(std::string_view partId)> partHealth;
    std::function<int64_t()> realUtcTime;              // the network clock (default: the catalogue's clock)
};

// A reward item shown in a chest, as IsNewItemInChest takes it.
struct ChestPartCard {
    std::string ID;
    int32_t AddedValue = 0;  // the card count after the reward
    bool IsNew = false;
};
struct ChestCurrency {};
struct ChestPilotSkin {};
struct ChestLocation {};
using ChestItem = std::variant<std::monostate, ChestPartCard, ChestCurrency, ChestPilotSkin, ChestLocation>;

class UserProgress final {
public:
    // Built from a profile record (start-up passes a deep copy of the service's profile).
    explicit UserProgress(const Backend::Profile& profile);
    ~UserProgress();
    UserProgress(const UserProgress&) = delete;
    UserProgress& operator=(const UserProgress&) = delete;

    // A new player progress from a deep copy (JSON write and read) of the service's live profile.
    static std::unique_ptr<UserProgress> CreateFromService();
    // Makes it the game's player progress (CoreData's too); nullptr removes it.
    static void Install(std::unique_ptr<UserProgress> progress);
    static UserProgress* Instance();

    static ProgressHooks& Hooks();

    // ---- fields
    std::string UserID;
    int32_t SessionIndex = 0;
    int32_t ADCounter = 0;
    engine::rx::ReactiveProperty<int32_t> TtlStars;
    engine::rx::ReactiveProperty<std::string> PlayerName;
    engine::rx::ReactiveProperty<std::string> ActiveCompanyMissionID;
    engine::rx::ReactiveProperty<MissionMap> CompanyMissions;
    engine::rx::ReactiveProperty<PartMap> RoverParts;
    engine::rx::ReactiveProperty<CardMap> PartCards;
    engine::rx::ReactiveProperty<std::vector<std::string>> AvailablePilotSkins;
    engine::rx::ReactiveProperty<std::map<SkinPartClothes, std::string>> PilotSkin;
    engine::rx::ReactiveProperty<std::vector<int32_t>> TutorialSteps;
    engine::rx::ReactiveProperty<std::vector<std::string>> OpenedHints;
    engine::rx::ReactiveProperty<std::vector<std::string>> ViewedHints;
    engine::rx::ReactiveProperty<std::vector<std::string>> SeemedParts;
    engine::rx::ReactiveProperty<std::vector<int32_t>> OpenedUpdateRewards;
    std::vector<Backend::SubclassRoverModelElement> Garage_1;
    engine::rx::ReactiveProperty<std::vector<std::string>> AllInApps;
    engine::rx::ReactiveProperty<DateMap> AvailablePartPacks;
    engine::rx::ReactiveProperty<std::vector<int32_t>> OpenedStarsRewards;
    engine::rx::ReactiveProperty<std::vector<int32_t>> OpenedStarsPremRewards;
    engine::rx::ReactiveProperty<DateMap> ShownOffers;
    int64_t ServerGMTTime = 0;  // seconds since 1970-01-01
    int64_t DeltaTime = 0;      // seconds added to the device clock by the network clock

    // ---- badge trees
    const NotifierPtr& HintsNotifier() const { return _hintsNotifier; }
    const NotifierPtr& StarRoadNotifier() const { return _starRoadNotifier; }
    const NotifierPtr& GlobalMissionsNotifier() const { return _globalMissionsNotifier; }
    const NotifierPtr& GlobalPartsNotifier() const { return _globalPartsNotifier; }
    const NotifierPtr& GlobalShopNotifier() const { return _globalShopNotifier; }
    const OrderedMap<std::string, NotifierPtr>& BiomNotifiers() const { return _biomNotifiers; }
    const OrderedMap<std::string, NotifierPtr>& MissionsNotifiers() const { return _missionsNotifiers; }
    const std::map<RoverPartCategories, NotifierPtr>& PartCategoriesNotifiers() const { return _partCategoriesNotifiers; }
    const std::map<std::string, NotifierPtr>& PartsNotifiers() const { return _partsNotifiers; }
    const std::map<std::string, NotifierPtr>& OffersNotifiers() const { return _offersNotifiers; }
    const std::map<std::string, NotifierPtr>& DailyDealsNotifiers() const { return _dailyDealsNotifiers; }

    // ---- queries
    std::shared_ptr<UserMission> CurrentMission() const;
    const std::vector<Backend::SubclassRoverModelElement>& ActiveRoverConstruction() const { return Garage_1; }
    bool HasFirstMissionOnly() const;
    // The sum of the stars of all missions, followed as the mission map publishes. Each call makes
    // a new derived value; it follows the map until its last copy is dropped.
    engine::rx::ReadOnlyReactiveProperty<int32_t> CollectedStars() const;
    bool IsMissionUnlocked(const GameMissionDataItem& mission) const { return IsMissionUnlocked(mission.ID()); }
    bool IsLocationUnlocked(const GameLocationDataItem& location) const { return IsLocationUnlocked(location.ID()); }
    bool IsNextMissionOnUnlockedLocation() const;
    std::string GetNextMission() const;
    int32_t GetLocationEarnedStars(const GameLocationDataItem& location) const;
    bool IsAllLocationMissionsComplete(const GameLocationDataItem& location) const;
    bool IsMissionsNew(const std::vector<std::string>& missionIds) const;
    std::shared_ptr<UserPart> GetRoverPartProgressByID(std::string_view partId) const;
    bool IsPartUpgradable(std::string_view partId) const;
    bool IsUpgradeByCardsAvailable(std::string_view partId) const;
    bool IsUpgradeByCurrenciesAvailable(std::string_view partId) const;
    bool IsStarResourceGiven(int32_t stars, bool isPremRoad) const;
    bool IsNewItemInChest(const ChestItem& item) const;
    static std::string GetGarageJSON(const std::vector<Backend::SubclassRoverModelElement>& construction);

    // ---- what the catalogues ask (also through PlayerState())
    std::optional<OwnedPartInfo> OwnedPart(std::string_view partId) const;
    bool IsRoverPartOwn(std::string_view partId) const;
    std::optional<int32_t> PartCardCount(std::string_view partId) const;
    int32_t RemainCardCount(std::string_view partId) const;
    bool IsMissionUnlocked(std::string_view missionId) const;
    bool IsLocationUnlocked(std::string_view locationId) const;
    int32_t CollectedStarsCount() const;
    bool HasStarPass() const;
    std::optional<int64_t> OfferShownTime(std::string_view offerId) const;
    // The face the catalogue rules see (CoreData's player state).
    IPlayerState& PlayerState();

    // ---- race results
    Backend::ProfileAndRewardResponse FinishCompanyMission(std::string_view missionID, const std::vector<int32_t>& curTimes,
                                                           const GameCurrency::CurrencyItem& currency,
                                                           engine::Vector2 realPosition, engine::Vector2 curPosition,
                                                           const std::vector<std::string>& partpackages = {});
    void ExitFromCompanyMission(std::string_view missionID, const std::vector<int32_t>& curTimes,
                                const GameCurrency::CurrencyItem& currency, engine::Vector2 curPosition,
                                std::string_view exitType);
    static bool IgnoredEndMission(int32_t curCoins, engine::Vector2 curPosition) { return curPosition.x < 1 && curCoins == 0; }

    // ---- other operations
    void SaveCompanyRoverConstruction(const std::vector<Backend::SubclassRoverModelElement>& construction);
    void ChangePilotSkin(const std::map<SkinPartClothes, std::string>& pilotSkin);
    void UpgradePart(std::string_view partId);
    void UpgradePartExtra(std::string_view partId);
    void MakePartSeemed(std::string_view partId, const GameCurrency::CurrencyItem& reward);
    void UseCheckpoint();
    // Pays a checkpoint respawn in both wallets.
    void UseCheckpoint(const GameCurrency::CurrencyItem& price);
    void UseRefuel();
    Backend::ProfileAndRewardResponse GetStarroadReward(int32_t stars);
    Backend::ProfileAndRewardResponse GetStarroadPremReward(int32_t stars);
    Backend::ProfileAndRewardResponse GetPartPacksReward(const std::vector<std::string>& packIds, bool free);
    Backend::ProfileAndRewardResponse GetSpecialPartPacksReward(std::string_view packId);
    void ExchangeCurrency(std::string_view exchangeProductName);
    void ChangeCompanyMission(std::string_view missionID, const std::function<void()>& callback = {});
    void OpenHint(std::string_view hintId);
    void ViewHint(std::string_view hintId);
    void AddTutorialStep(int32_t step);
    Backend::ProfileAndRewardResponse AdGetDoubleCurrencies(const std::vector<GameCurrency::CurrencyItem>& currencies);
    Backend::ProfileAndRewardResponse GetByteDanceShareReward(const std::vector<GameCurrency::CurrencyItem>& currencies);
    void ChangeProfileName(std::string_view name);
    void MarkOfferAsShowed(std::string_view offerId);
    void UpdateAvailablePartPacks(const std::vector<Backend::SubclassPartPacks>& packs);
    void UpdateAllInApps(const std::vector<std::string>& inapps);
    void UpdateADCounter(const Backend::Profile& answer);

    // The shop and SDK flows that call the service directly, with both wallets kept in step.
    Backend::ProfileAndRewardResponse BuyDailySalesProduct(const Backend::DailySaleItemState& state, int32_t& cardCount);
    Backend::ProfileAndRewardResponse BuySportPack();
    Backend::ProfileAndRewardResponse ClaimAdSaleReward(const Backend::AdSaleState& state);
    Backend::ProfileAndRewardResponse GetAgendaReward(int32_t agendaId);
    Backend::ProfileAndRewardResponse GetAgendaGift(int32_t agendaRewardId);
    Backend::ProfileAndRewardResponse PayStarPass();
    Backend::ProfileAndRewardResponse ReceiveIAPCurrencyItem(GameCurrency::CurrencyTypes type, int32_t count,
                                                             Backend::ICurrencyChestConfig& config);
    Backend::ProfileAndRewardResponse RedeemGift(const GameCurrency::CurrencyItem& currency);

    // ---- cheat console
    void SetCurrency(const GameCurrency::CurrencyItem& item);
    void SetMissionStar(const std::vector<std::pair<std::string, int32_t>>& stars);
    void UnlockMissions(const std::vector<std::string>& missionIds);
    void UnlockPart(const std::vector<std::string>& partIds);
    void SetPartCard(std::string_view partId, int32_t count);
    void SetPartCards(const std::vector<std::pair<std::string, int32_t>>& cards);
    void ApplyCurrency(const Backend::SubclassCurrency& walletEntry);

    // ---- applying answers
    // Gives each reward of the answer (CompositeResource::Parse then Give) and brings the mirror's
    // missions, parts, cards, skins and packs in line with the answer's profile.
    void ApplyProfileAndResponseReward(const Backend::ProfileAndRewardResponse& answer, bool updateBar);
    void SyncMissionProgress(const std::vector<Backend::SubclassMissionProgress>& entries);
    void ApplyPartsInfo(const std::vector<Backend::SubclassPartInfo>& parts);
    void ApplyCardsInfo(const std::vector<Backend::SubclassCardInfo>& cards);

    // The mirror of one saved mission entry (positions and mileage from hundredths).
    static void MirrorMission(const Backend::SubclassMissionProgress& entry, UserMission& m, bool withCompleted);

private:
    class State;
    class WalletSettlement;
    std::shared_ptr<UserMission> GetProgressOrThrow(const std::string& id, const char* op) const;
    // ProfileError for a stage the stars collected (and, on the premium road, the star pass) do not open.
    void RefuseUnearnedStarRoadStage(int32_t stars, bool isPremRoad) const;
    void BuildNotifiers();
    void AlignWithProfile(const Backend::Profile& profile);
    void SetStarsBalance();
    std::shared_ptr<UserMission> MakeMission(const std::string& id) const;

    NotifierPtr _hintsNotifier, _starRoadNotifier, _globalMissionsNotifier, _globalPartsNotifier, _globalShopNotifier;
    OrderedMap<std::string, NotifierPtr> _biomNotifiers;
    OrderedMap<std::string, NotifierPtr> _missionsNotifiers;
    std::map<RoverPartCategories, NotifierPtr> _partCategoriesNotifiers;
    std::map<std::string, NotifierPtr> _partsNotifiers;
    std::map<std::string, NotifierPtr> _offersNotifiers;
    std::map<std::string, NotifierPtr> _dailyDealsNotifiers;
    std::unique_ptr<State> _state;
    std::shared_ptr<bool> _alive;  // the wallet callback's test that this progress still exists
};

}  // namespace Zelv::Data
