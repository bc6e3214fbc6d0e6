#pragma once
// The shop's timed offers: the ad offers (currency for rewarded videos) and the daily deals
// (currency and part cards for game currency). Each set is drawn for one period on the network
// clock and kept in a typed string preference, so counts and purchases survive restarts.
//
// - A set whose period is over is replaced at the next look (TryRest, run by the open tab every
//   frame and before the shop lists the set), and the new set is saved.
// - A saved text that does not parse, or names rows the tables no longer have, is dropped with a
//   log line and a new set is drawn and saved.
// - A purchase or a claim writes its mark (IsBuy, the watch count) into the preference store in
//   the same commit as the profile service's credit, so a stop at any moment neither sells twice
//   nor loses what was paid.
// - Funds are checked when the purchase is made, not only when its pop-up opened.
// Main thread only.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/Currency.h"
#include "data/profile/Profile.h"
#include "data/profile/ServiceHooks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

namespace Tables = Brantle::Excel2Json::Export;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;

// What the shop asks of the layers above it; the executable fills it in.
struct ShopServices {
    // A rewarded video for the place (unknown 0, keycard 1, coin 2, crystals 3); `success` runs once
    // when the video completes. Unset: nothing is shown.
    std::function<void(int videoScene, std::function<void()> success)> showVideo;
    // A real-money payment of the in-app row. Unset: nothing happens.
    std::function<void(const Tables::TableIapProduct& product)> pay;
    // In-app purchases offered at all (the crystal tab and the star-pass tile). Unset: on.
    std::function<bool()> iapIsOn;
    // The offers' clock in whole seconds (unset: the network clock's time stamp).
    std::function<double()> now;

    static ShopServices& Get();
    double Now() const;
    bool IapIsOn() const { return !iapIsOn || iapIsOn(); }
};

// The period of a set, in seconds.
inline constexpr double OfferPeriodSeconds = 86400;

// Seconds left of a set drawn at `start`: period - (now - start), at least 0.
float OfferCountDown(int64_t start, double now);

// "{0}时 {1}分 {2}秒" of the seconds rounded up, unpadded (the tabs' countdowns).
std::string FormatToHMS(float seconds);
// "hh: mm: ss" of the seconds rounded up, each padded to two digits (the daily pop-up).
std::string FormatToPaddedHMS(float seconds);

// Writes `text` under the preference key so that it is committed together with what `credit`
// commits to the profile; when `credit` fails before its commit, the key is put back as it was.
void CommitWithProfile(const std::string& key, const std::string& text, const std::function<void()>& credit);

// ---- ad offers

struct AdSaleSaveData {
    int64_t StartTimeStamp = 0;
    std::vector<int32_t> AdID;
    std::vector<int32_t> WatchTimes;

    std::string ToJson() const;
    // nullopt (with the reason) for a text that is not this record, or whose lists differ in length.
    static std::optional<AdSaleSaveData> FromJson(const std::string& text, std::string* why = nullptr);
};

struct AdSaleState {
    int32_t ID = 0;
    int32_t WatchTime = 0;

    // The row, or nullptr when the table lacks it.
    const Tables::TableAdConfig* GetTable() const;
    bool IsLocked() const;
    bool IsComplete() const;
    bool CanWatch() const;
    // Crystals, else coins, else keycards; raises "解析奖励失败!:" + Name when all are 0 or less.
    CurrencyItem GetReward() const;
    // The same without raising.
    std::optional<CurrencyItem> TryGetReward() const;
};

class AdSalesManager : public Brantle::MonoSingleton<AdSalesManager> {
public:
    CoreToolkit::HandlerList<> Updated;

    void CreateOrLoadData();
    // A new set: the rows that give a reward, by Priority (rows of equal priority in table order).
    AdSaleSaveData ResetAdSales() const;
    void Save();
    float GetCountDown(const AdSaleSaveData& data) const;
    float GetCountDown() const;
    bool IsOverTime() const;
    std::vector<AdSaleState> GetStates() const;
    AdSaleState GetState(int32_t id) const;
    int32_t GetTotalWatchTimes() const;
    void WatchAD(const AdSaleState& state);
    // Grants one offer's reward; false when it cannot be claimed (unknown, locked, no reward, a
    // refused credit). Opens the reward window with what was credited.
    bool ClaimAdReward(int32_t id);
    // Replaces a set whose period is over (saved) and raises Updated; true when it did.
    bool TryRest();
    void NoticeUpdated() { Updated.Invoke(); }
    void CheatReset();

    const std::optional<AdSaleSaveData>& SaveData() const { return _saveData; }

protected:
    void Init() override;

private:
    bool Known(const AdSaleSaveData& data, std::string* why) const;
    std::optional<AdSaleSaveData> _saveData;
};

// ---- daily deals

struct DailySalesItemData {
    int32_t ID = 0;
    std::optional<std::string> PartId;
    int32_t PartCount = 0;
    int32_t CostId = 0;
    int32_t BuyCount = 0;
    bool IsBuy = false;
};

struct DailySalesSaveData {
    int64_t StartTimeStamp = 0;
    std::vector<DailySalesItemData> SaleItems;

    std::string ToJson() const;
    static std::optional<DailySalesSaveData> FromJson(const std::string& text, std::string* why = nullptr);
};

struct DailySaleItemState : Backend::DailySaleItemState {
    DailySaleItemState() = default;
    explicit DailySaleItemState(const DailySalesItemData& item);

    const Tables::TableDailySaleItem* GetTable() const;
    // coin 1, keycard 2, crystal 3, card 4; 0 when the row is missing.
    int32_t GetRewardType() const;
    int32_t GetCardCount() const;
    bool IsLockedBuy() const;
    // Raises "未处理的类型:{0}" for another reward type.
    CurrencyItem CalculateCost() const;
    bool IsFree(CurrencyItem* price = nullptr) const;
};

class DailySalesManager : public Brantle::MonoSingleton<DailySalesManager> {
public:
    enum class BuyResult { Bought, Locked, NotEnough, Failed };

    CoreToolkit::HandlerList<> Updated;

    // Location ids in the order of the location list (device-independent play order); a card deal
    // looks for its part in the biomes of the unlocked ones.
    static std::vector<std::pair<Data::BiomeType, std::string>> Biomes();

    void CreateOrLoadData();
    // The daily-sales rows grouped by GroupId (groups by their first row, rows in table order).
    const std::vector<std::vector<const Tables::TableDailySales*>>& Group();
    // A new set; an empty table gives an empty set.
    DailySalesSaveData ResetDailySales();
    void Save();
    float GetCountDown(const DailySalesSaveData& data) const;
    float GetCountDown() const;
    bool IsOverTime() const;
    std::vector<DailySaleItemState> GetStates() const;
    DailySaleItemState GetSate(int32_t id) const;
    // The saved item, or nullptr.
    const DailySalesItemData* GetSalesItemData(int32_t id) const;
    // Buys one item: re-checks that it is not bought and that the wallet can pay, credits it with
    // its mark in one commit, raises Updated and opens the reward window. `missing` gets what the
    // wallet lacked.
    BuyResult Buy(int32_t id, CurrencyItem* missing = nullptr);
    bool TryRest();
    void NoticeUpdated() { Updated.Invoke(); }
    void CheatReset();

    const std::optional<DailySalesSaveData>& SaveData() const { return _saveData; }
    // Tests: the draw's random numbers (an index below `bound`); unset: the process generator.
    std::function<int(int bound)> Random;

protected:
    void Init() override;

private:
    bool Known(const DailySalesSaveData& data, std::string* why) const;
    int Next(int bound);
    std::optional<DailySalesSaveData> _saveData;
    std::optional<std::vector<std::vector<const Tables::TableDailySales*>>> _group;
};

// Opens the reward window (forced) with the bundles of a profile answer, shown as they are.
void OpenRewardWindowOf(const Backend::ProfileAndRewardResponse& answer, bool force,
                        std::optional<std::string> header = std::nullopt, int chestType = 4);

}  // namespace Zelv::UI
