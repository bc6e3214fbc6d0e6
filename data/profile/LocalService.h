#pragma once
// The on-device profile service: it owns the one live profile record, performs every operation
// that changes it and writes the whole record back to the preference store when the operation ends.
//
// Every operation is all or nothing. It works on a copy of the live profile; only when it has
// run to its end is the copy written (with any one-time reward flags, in one commit of the store)
// and made the live profile. An operation that fails part-way (an id the data lacks, a price the
// saved wallet cannot pay, a store that cannot commit) raises a ProfileError and leaves the live
// profile, the stored text and the flags exactly as they were. Analytics of an operation are sent
// only after it has been committed and has ended; a sink that fails never fails the operation.
//
// Answers hand out the live profile read-only (the same record for every answer).
//
// A stored text that cannot be read is not lost and does not stop the game: Load keeps it aside
// under "##qelto_key_service_profile_corrupt_<yyyyMMddTHHmmss>" (or finds where the store itself
// kept a row it could not read), logs the reason, starts from the default profile without the
// once-only reward flags of the lost one, and reports a message for the player (LoadResult). A
// load that has to change a saved value keeps the text as it was in the same way, once.
//
// Main thread only; no operation runs while another is in progress.
#include "data/profile/Profile.h"
#include "data/profile/ServiceData.h"
#include "data/profile/ServiceHooks.h"
#include "engine/base/EnumNames.h"
#include "engine/kernel/Math.h"

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class PreferenceStore;
}

namespace Zelv::Backend {

struct SubGameConfig;

// The preference store as the service uses it: the profile text, the one-time flags, one commit.
class IProfileStore {
public:
    virtual ~IProfileStore() = default;
    virtual bool HasKey(std::string_view key) const = 0;
    // The text under the key; nullopt when the key is missing or holds no text.
    virtual std::optional<std::string> GetText(std::string_view key) const = 0;
    virtual int GetInt(std::string_view key, int defaultValue) const = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // The keys that begin with `prefix`.
    virtual std::vector<std::string> KeysWithPrefix(std::string_view prefix) const = 0;
    // Where the store itself kept the bytes of a value under `key` that it could not read (the key
    // then reads as missing); nullopt when it read it, or never drops a value.
    virtual std::optional<std::string> KeptAsideByStore(std::string_view) const { return std::nullopt; }
    // Commits every change since the last commit, all or nothing.
    virtual bool Save() = 0;
    // False when the store lives in memory only (its commits cannot succeed).
    virtual bool IsPersistent() const = 0;
};

// The engine's preference store behind IProfileStore.
class PreferenceProfileStore final : public IProfileStore {
public:
    explicit PreferenceProfileStore(engine::PreferenceStore& store) : _store(store) {}
    bool HasKey(std::string_view key) const override;
    std::optional<std::string> GetText(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetInt(std::string_view key, int value) override;
    void DeleteKey(std::string_view key) override;
    std::vector<std::string> KeysWithPrefix(std::string_view prefix) const override;
    std::optional<std::string> KeptAsideByStore(std::string_view key) const override;
    bool Save() override;
    bool IsPersistent() const override;

private:
    engine::PreferenceStore& _store;
};

// The reason attached to every currency change and to its analytics event.
#define ZELV_PROFILE_REASON(X)                                                                      \
    X(unknown, 0) X(daily_offer_cost, 1) X(daily_offer_reward, 2) X(upgrade_part_cost, 3)           \
    X(open_chest_cost, 4) X(open_chest_reward, 5) X(exchanged_coin_cost, 6) X(exchanged_coin_reward, 7) \
    X(mission_reward, 8) X(seemed_part, 9) X(star_normal_reward, 10) X(star_pass_reward, 11)        \
    X(active_star_pass, 12) X(open_extra_part_prop, 13) X(ad_offer_reward, 14) X(agenda_reward, 15) \
    X(agenda_gift, 16) X(iap_reward, 17) X(ad_double_reward, 18) X(sport_pack_reward, 19)          \
    X(sport_pack_cost, 20) X(checkpoint_cost, 21)
ROVER_NAMED_ENUM(Reason, int, ZELV_PROFILE_REASON)

// A refused or failed profile operation; nothing was changed.
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// An id, row or level that the profile or the game data does not hold.
class ProfileKeyNotFound : public ProfileError {
public:
    using ProfileError::ProfileError;
};
// A charge larger than the saved balance.
class ProfileInsufficientFunds : public ProfileError {
public:
    using ProfileError::ProfileError;
};
// The store did not commit the new record.
class ProfileSaveError : public ProfileError {
public:
    using ProfileError::ProfileError;
};

struct LoadResult {
    enum class Status {
        Loaded,         // the stored record was read
        CreatedDefault, // first start: the default profile was written
        RecoveredCorrupt // the stored text could not be read; kept aside, a new profile was started
    };
    Status status = Status::Loaded;
    std::string keptAsideKey;   // where the unreadable (or repaired) stored text was kept
    std::string reason;         // why it could not be read
    std::string playerMessageKey;  // the localisation key of what to tell the player (empty when all went well)
    std::vector<std::string> repairs;  // gaps of an older record that were filled on load
};

struct LocalServiceSetup {
    const IServiceData* data = nullptr;           // required
    IProfileStore* store = nullptr;               // null: the process-wide preferences
    IProfileAnalytics* analytics = nullptr;       // null: no analytics
    IRandomSource* random = nullptr;              // null: an internal generator seeded from the clock
    // The default profile text; null: the text resource "Config/profile".
    std::function<std::optional<std::string>()> defaultProfileText;
};

// Which pool a pack card comes from and whether its part is new to the player.
#define ZELV_PACK_RANDOM_PART_TYPE(X) X(NewInOther, 0) X(OldInOther, 1) X(NewInContain, 2) X(OldInContain, 3)
ROVER_NAMED_ENUM(PackRandomPartType, int, ZELV_PACK_RANDOM_PART_TYPE)

class LocalService {
public:
    static constexpr std::string_view KEY_SERVICE_PROFILE = "##qelto_key_service_profile";
    static constexpr std::string_view KEY_CORRUPT_PREFIX = "##qelto_key_service_profile_corrupt_";
    static constexpr std::string_view KEY_FIRST_REWARD = "##mission_first_reward_get_done";
    static constexpr std::string_view KEY_THREE_STAR_REWARD = "##mission_three_star_reward_get_done";
    static constexpr std::string_view KEY_PAY_STAR_PASS = "#key_Boolean__PayStarPass";
    // The localisation key of the message after a recovery.
    static constexpr std::string_view TEXT_PROFILE_RECOVERED = "profile_recovered";

    static void Setup(const LocalServiceSetup& setup);
    // Forgets the live profile, the card caps and the setup (tests).
    static void Reset();
    static bool IsLoaded();

    // ---- loading and saving
    static LoadResult Load();
    // Writes the live profile and commits the store; raises ProfileSaveError when the commit fails.
    static void Save();
    static const Profile& ProfileService();
    // The text of the live profile as last committed.
    static const std::string& SavedText();
    static const IServiceData& Data();

    // ---- granting and currency
    // Applies a reward (card caps, skins, missions, packs, over-cap compensation, currencies) and
    // answers it as granted (card counts as added, part_cards_over filled, compensation included).
    static Reward AddRewardToProfile(Reward reward, Reason reason);
    static const SubclassCurrency& ModifyCurrency(const SubclassCurrency& currency, Reason reason);
    static const SubclassCurrency& SetCurrency(const SubclassCurrency& currency);
    static ProfileRequest SetCurrency(const CurrencyItem& item);
    static const SubclassCurrency* FindCurrency(std::string_view currencyId);
    // The wallet entry of a currency, created (and saved) with 0 when missing.
    static const SubclassCurrency& CreateOrGetCurrency(std::string_view currencyId);
    static const SubclassCurrency& CreateOrGetCurrency(CurrencyTypes type);
    static SubclassCurrency CreateCurrency(CurrencyTypes type, int32_t count);
    static int32_t Balance(CurrencyTypes type);

    // ---- parts and cards
    // Created (and saved) when missing: an owned part at its first level and copies, a card entry of 0.
    static const SubclassPartInfo& CreateOrGetRoverPart(std::string_view partId);
    static const SubclassCardInfo& CreateOrGetPartCards(std::string_view partId);
    // Adds cards (a positive count makes the part owned), without the card cap of rewards.
    static void ModifyCardInfo(const SubclassCardInfo& info);
    static void AddSkinToProfile(std::string_view skinId);
    // The game config in force.
    static const SubGameConfig* GetGameConfig();
    // Lookups on the live profile:
    static const SubclassCardInfo& GetCardInfo(std::string_view partId);  // raises "找不到匹配项:" + id
    static const SubclassPartInfo& GetPartInfo(std::string_view partId);  // raises "找不到匹配项:" + id
    static const SubclassPartInfo* TryGetPartData(std::string_view partId);
    static bool HasPartData(std::string_view partId);
    static std::vector<std::string> GetLockParts(const std::vector<std::string>& parts);
    static std::vector<std::string> GetUnlockParts(const std::vector<std::string>& parts);
    static bool IsUnlock(const std::vector<std::string>& parts);
    static int32_t GetMaxCardCount(Data::RarityType rarity);  // raises "找不到匹配项 <rarity>"
    static int32_t GetMaxCardCount(std::string_view partId);
    static int32_t GetRemainCount(std::string_view partId);
    static bool HasAvailablePartPack(std::string_view packId);
    static const std::vector<SubclassCardInfo>& PartCards();

    // ---- missions
    static ProfileAndRewardResponse ProfileFinishCompanyMission(std::string_view missionID,
                                                                const std::vector<int32_t>& curTimes,
                                                                const std::vector<CurrencyItem>& currencies,
                                                                engine::Vector2 realPosition, engine::Vector2 curPosition,
                                                                const std::vector<std::string>& partpackages = {},
                                                                const std::vector<int32_t>& partpackagesHealth = {});
    // Records an unfinished run. The run's currencies are credited to the saved wallet (they are
    // already in the running wallet, where the race put them when they were picked up).
    static ProfileAndRewardResponse ProfileExitFromCompanyMission(std::string_view missionID,
                                                                  const std::vector<int32_t>& curTimes,
                                                                  const std::vector<CurrencyItem>& currencies,
                                                                  engine::Vector2 curPosition, std::string_view exitType);
    static ProfileRequest ProfileChangeCompanyMission(std::string_view mission_id);
    static ProfileAndRewardResponse ProfileGetSeemedPartReward(std::string_view roverPartID, const CurrencyItem& currencyItem);
    static ProfileRequest ProfileSaveRoverConstruction(const std::vector<SubclassRoverModelElement>& construction);
    static std::string GetGarageJSON(const std::vector<SubclassRoverModelElement>& construction);
    static const SubclassMissionProgress& CreateOrGetMissionProgress(std::string_view missionId);
    static const SubclassMissionProgress* TryGetMissionProgress(std::string_view missionID);
    static bool HasMissionProgress(std::string_view missionID);
    static int32_t CalculateTotalStars();
    static const SubclassMissionProgress& UnlockMission(std::string_view missionId);
    static std::vector<SubclassMissionProgress> UnlockMissions(const std::vector<std::string>& missionIds);
    static std::vector<SubclassMissionProgress> SetMissionStar(const std::vector<std::pair<std::string, int32_t>>& data);

    // ---- parts operations
    static ProfileRequest ProfileUpgradePart(std::string_view roverPartID);
    static ProfileRequest ProfileOpenExtraPartProp(std::string_view roverPartID);
    static ProfileAndRewardResponse ProfileGetPartPacksReward(const std::vector<std::string>& partPackIds, bool free);
    static ProfileAndRewardResponse ProfileGetSpecialPartPacksReward(std::string_view partPackId);
    static ProfileAndRewardResponse BuySportPack();
    static void UnlockPart(std::string_view partID, SubclassPartInfo& part, SubclassCardInfo& card);
    static void UnlockParts(const std::vector<std::string>& partIds, std::vector<SubclassPartInfo>& parts,
                            std::vector<SubclassCardInfo>& cards);
    static SubclassCardInfo SetCardInfo(std::string_view id, int32_t count);
    static std::vector<SubclassCardInfo> SetCardInfos(const std::vector<std::pair<std::string, int32_t>>& data);

    // The pack draw (on the live profile; changes nothing).
    using PackRandomPartType = Backend::PackRandomPartType;
    static SubclassCardInfo CreateCardReward(std::string_view partPackId);
    static SubclassCardInfo CalculatePartCardReward(PackRandomPartType type, const std::vector<std::string>& containParts,
                                                    const std::vector<std::string>& otherParts);
    static SubclassCardInfo RandomPartCardReward(std::string_view partId, bool isNewPart);
    static std::vector<std::string> GetOtherPartCards();

    // ---- star road, skins, hints, tutorial
    static ProfileAndRewardResponse ProfileGetStarroadReward(int32_t stars);
    static ProfileAndRewardResponse ProfileGetStarroadPremReward(int32_t stars);
    static void MarkRoadStarDone(int32_t star);
    static void MarkRoadStarPremDone(int32_t star);
    static ProfileAndRewardResponse PayStarPass();
    static bool HasStarPassFlag();
    static ProfileRequest ProfileChangePilotSkin(const std::vector<std::pair<Data::SkinPartClothes, std::string>>& pilotSkin);
    static void ChangeSkin(const std::vector<std::string>& skins);
    static ProfileRequest ProfileViewHint(std::string_view hint_id);
    static void ProfileOpenHint(std::string_view hint_id);
    static void ProfileAddTutorialStep(int32_t step);

    // ---- exchange, purchases, codes, offers, agendas, adverts
    static ProfileRequest ProfileExchangeCurrency(std::string_view tableName);
    static ProfileAndRewardResponse ReceiveIAPCurrencyItem(CurrencyTypes currencyType, int32_t count, ICurrencyChestConfig& config);
    static ProfileAndRewardResponse RedeemGift(const CurrencyItem& currency);
    static ProfileAndRewardResponse BuyDailySalesProduct(const DailySaleItemState& state, int32_t& cardCount);
    static ProfileAndRewardResponse ClaimAdSaleReward(const AdSaleState& state);
    static ProfileAndRewardResponse ProfileGetAgendaReward(int32_t agendaID);
    static ProfileAndRewardResponse ProfileGetAgendaGift(int32_t agendaRewardID);
    static ProfileAndRewardResponse ProfileAdGetDoubleCurrencies(const std::vector<CurrencyItem>& currencies);
    static ProfileAndRewardResponse ProfileGetByteDanceShareReward(const std::vector<CurrencyItem>& currencies);

    // ---- checkpoint respawn
    // Answers the live profile (nothing to change).
    static ProfileRequest ProfileUseCheckpoint();
    // Charges a respawn's price to the saved wallet (the running wallet pays it at the same time).
    static ProfileRequest ProfileUseCheckpoint(const CurrencyItem& price);

    // ---- answers without a change
    static ProfileRequest ProfileUseRefuel();
    static ProfileAndRewardResponse ProfileGetUpdateReward();
    static ProfileRequest ProfileGetDailyDealsConfig();
    static ProfileAndRewardResponse ProfileGetDailyDealsReward(std::string_view dealId);
    static ProfileRequest ProfileGetWeeklyOfferConfig();
    static ProfileRequest ProfileWeeklyOfferUpdate(std::string_view offerId);
    static ProfileRequest ProfileUnlockAgendaSlot(std::string_view slot_id);
    // These two reset one field and save.
    static ProfileRequest ProfileGetAgendasConfig();
    static ProfileRequest ProfileGetShopConfig();

    // ---- reward texts
    // The star-road format: tokens separated by "-" (r_<currency id> n, c_<part> n, m_<mission>,
    // ps_<skin>, pp_<pack>, cards n); read by the catalogue's reward-text reader.
    static Reward PaseToRewards(std::string_view text);
};

// Reward-building conversions.
struct APIExtension {
    static SubclassCurrency ToSubclassCurrencies(const CurrencyItem& item);
    static std::vector<SubclassCurrency> ToSubclassCurrenciesList(const std::vector<CurrencyItem>& items);
    // Adds to the reward's first entry of the same id, else appends a copy.
    static void AddCurrency(Reward& reward, const SubclassCurrency& currency);
};

}  // namespace Zelv::Backend
