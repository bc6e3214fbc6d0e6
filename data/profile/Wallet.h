#pragma once
// The running wallet: one entry per currency with a real balance (never below 0, read by every
// rule) and a displayed balance (what counters show; raised toward the real one by reward
// presentations, never above it). The saved balances live in the profile (LocalService); the
// player progress fills this wallet from the profile at start-up and keeps it in step.
#include "data/catalogue/CatalogueEnums.h"
#include "data/catalogue/Currency.h"
#include "engine/reactive/ReactiveProperty.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Zelv::GameCurrency {

// Text of an amount with its currency icon (icon left or right, size in percent, digit grouping).
std::string GetFormattedValue(const CurrencyItem& item, bool iconOnLeft = true, int iconSizeInPercents = 100,
                              bool formatNumber = true);
// The currency icon tag alone.
std::string GetFormattedType(const CurrencyItem& item, int iconSizeInPercents = 100);

class Currency {
public:
    explicit Currency(CurrencyTypes type, int32_t value = 0);

    CurrencyTypes Type() const { return _currencyType; }
    // The real balance, read-only.
    engine::rx::ReadOnlyReactiveProperty<int32_t> Balance() const { return _balance.ReadOnly(); }
    int32_t RealBalance() const { return _balance.Value(); }
    int32_t BarBalance() const { return _barBalance.Value(); }
    CurrencyItem BalanceItem() const { return CurrencyItem(_balance.Value(), _currencyType); }
    CurrencyItem BarBalanceItem() const { return CurrencyItem(_barBalance.Value(), _currencyType); }

    // Stores max(balance, 0) when balance differs from the real balance (the callback runs also
    // when clamping kept the stored value); then, with updateVisualBalance, syncs the displayed one.
    void SetBalance(int32_t balance, bool updateVisualBalance);
    // Never above the real balance: a higher value is refused with a warning and synced instead.
    void SetVisualBalance(int32_t visualBalance);
    void IncrementVisualBalance(int32_t increment);
    void SyncBarBalance();
    // The displayed balance (what counters bind to).
    engine::rx::ReadOnlyReactiveProperty<int32_t> VisualBalanceChangeAsObservable() const { return _barBalance.ReadOnly(); }

    // One optional callback with the new real balance; assigning replaces the previous one.
    std::function<void(int32_t)> OnValueChanged;

    std::string ToString() const;

private:
    CurrencyTypes _currencyType;
    engine::rx::ReactiveProperty<int32_t> _balance;
    engine::rx::ReactiveProperty<int32_t> _barBalance;
};

// The single wallet of the application (static).
class CurrencyManager {
public:
    // The entry of a currency, created with both balances 0 on first request. The reference stays
    // valid until ClearAllCurrency.
    static Currency& GetCurrency(CurrencyTypes type);
    static bool HasCurrency(CurrencyTypes type);
    static void SetCurrency(const CurrencyItem& item, bool updateBar);
    static void AddCurrency(const CurrencyItem& item, bool updateBar);
    static int32_t NeedMoreMoney(const CurrencyItem& item);
    static int32_t NeedMoreMoney(int32_t money, CurrencyTypes type);
    // Drops every entry: later requests hand out new entries (subscribers of the old ones no
    // longer see changes).
    static void ClearAllCurrency();
    static void SyncAllCurrencyBarBalance();
    // Token currencies of the biomes that have one (Terra, Sand, Ice); other biomes raise.
    static CurrencyTypes GetCurrencyTypeByBiome(Data::BiomeType biome);
    static Data::BiomeType GetBiomeByCurrencyType(CurrencyTypes type);
    // Every entry present, in currency order.
    static const std::map<CurrencyTypes, std::unique_ptr<Currency>>& Currencies();

private:
    static std::map<CurrencyTypes, std::unique_ptr<Currency>>& Map();
};

}  // namespace Zelv::GameCurrency
