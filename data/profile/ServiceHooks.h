#pragma once
// What the profile service hands to, and takes from, its neighbours: the analytics sink of the
// SDK layer, the random source of its draws, and the plain records of the shop boards that some
// of its operations take (the daily-deal item and the ad offer) or fill (the currency chest data
// of a crystal purchase).
#include "data/profile/ServiceData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace Zelv::Backend {

// ---- analytics ---------------------------------------------------------------------------

using AnalyticsValue = std::variant<int64_t, double, std::string>;

// The SDK layer's analytics as the profile service uses it. Names are the member names of the
// SDK's event, field and property enumerations ("resources_get", "resources_type", "cur_player_coin").
class IProfileAnalytics {
public:
    virtual ~IProfileAnalytics() = default;
    virtual void DoEventMultiple(std::string_view eventName,
                                 const std::vector<std::pair<std::string, AnalyticsValue>>& fields) = 0;
    virtual void SetUserProperty(std::string_view property, const AnalyticsValue& value) = 0;
    // Raises the furthest-mission user property when the mission lies beyond the one kept.
    virtual void TrySetUserProperty_max_level_id(std::string_view missionId) = 0;
};

// ---- random source -----------------------------------------------------------------------

class IRandomSource {
public:
    virtual ~IRandomSource() = default;
    // Uniform in [0, 1).
    virtual double Value01() = 0;
    // Uniform in [lo, hiExclusive); lo when the range is empty.
    virtual int64_t Range(int64_t lo, int64_t hiExclusive) = 0;
};

// A seeded generator (xoshiro256**), the same sequence on every platform for one seed.
class SeededRandom final : public IRandomSource {
public:
    explicit SeededRandom(uint64_t seed);
    double Value01() override;
    int64_t Range(int64_t lo, int64_t hiExclusive) override;
    uint64_t Next();

private:
    uint64_t _s[4];
};

// ---- shop board records --------------------------------------------------------------------

// One item of the daily-deals board, as the profile service reads it.
struct DailySaleItemState {
    int32_t ID = 0;            // dailySaleItem row id
    std::string PartId;        // the part of a card deal
    int32_t PartCount = 0;     // cards offered
    int32_t CostId = 0;        // dailyCost row id
    bool IsBuy = false;
    int32_t BuyCardCount = 0;  // cards bought

    // The reward type id of the item's row (coin 1, keycard 2, crystal 3, card 4).
    int32_t GetRewardType(const IServiceData& data) const;
    // Bought: BuyCardCount; otherwise min(PartCount, the part's card room), 0 for a negative PartCount.
    int32_t GetCardCount(const IServiceData& data) const;
    // The price (see the daily-deals rules); raises for an unknown reward type.
    CurrencyItem CalculateCost(const IServiceData& data) const;
};

// One ad offer of the ad-offer board.
struct AdSaleState {
    int32_t ID = 0;  // adConfig row id
    // Crystals when above 0, else coins, else keycards; raises "解析奖励失败!:" + Name when all are 0.
    CurrencyItem GetReward(const IServiceData& data) const;
};

// Told of a purchased currency by the profile service once the credit is saved: the balance
// before and after crediting. The reward window configuration implements it.
class ICurrencyChestConfig {
public:
    virtual ~ICurrencyChestConfig() = default;
    virtual void SetCurrencyChestData(CurrencyTypes currencyTypes, int32_t before, int32_t after) = 0;
};

// A plain record of the same, for layers that hand it on to the reward presentation.
struct CurrencyChestData final : ICurrencyChestConfig {
    CurrencyTypes Currency = CurrencyTypes::COINS;
    int32_t Before = 0;
    int32_t After = 0;

    CurrencyChestData() = default;
    CurrencyChestData(CurrencyTypes currency, int32_t before, int32_t after) : Currency(currency), Before(before), After(after) {}
    void SetCurrencyChestData(CurrencyTypes currencyTypes, int32_t before, int32_t after) override {
        Currency = currencyTypes;
        Before = before;
        After = after;
    }
};

}  // namespace Zelv::Backend
