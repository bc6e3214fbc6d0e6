/*
 * Keeps a real and a displayed number per currency in step and formats amounts as text. The
 * manager's balance calls reach a Currency through GetCurrency, which creates a missing entry in
 * one static map, so even asking for a shortfall can add an entry. Changes to the real balance go
 * through SetBalance; the displayed one follows at once if asked, or later through increments or a
 * sync.
 */
#include "data/profile/Wallet.h"

#include "core/toolkit/TextFormatter.h"
#include "data/catalogue/DataErrors.h"
#include "engine/base/Log.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Zelv::GameCurrency {

using Utils::TextFormatter;

std::string GetFormattedValue(const CurrencyItem& item, bool iconOnLeft, int iconSizeInPercents, bool formatNumber) {
    return TextFormatter::FormatCurrency(static_cast<long long>(item.Price), item.CurrencyType,
                                         iconOnLeft ? TextFormatter::CurrencyIconPosition::Left
                                                    : TextFormatter::CurrencyIconPosition::Right,
                                         iconSizeInPercents, TextFormatter::DefaultIconColor, formatNumber);
}

std::string GetFormattedType(const CurrencyItem& item, int iconSizeInPercents) {
    return TextFormatter::FormatCurrencyType(item.CurrencyType, iconSizeInPercents);
}

// ---- Currency ----------------------------------------------------------------------------

Currency::Currency(CurrencyTypes type, int32_t value) : _currencyType(type), _balance(value), _barBalance(value) {}

void Currency::SetBalance(int32_t balance, bool updateVisualBalance) {
    if (balance != _balance.Value()) {
        _balance.SetValue(std::max(balance, 0));
        // Runs after the store but before the displayed balance is synced below, so a handler must
        // not expect BarBalance to match the new value yet.
        if (OnValueChanged) OnValueChanged(_balance.Value());
    }
    // Reads the stored value back instead of using the argument, so a negative request shows as 0.
    // Being equal to the real balance, it is never refused.
    if (updateVisualBalance) SetVisualBalance(_balance.Value());
}

void Currency::SetVisualBalance(int32_t visualBalance) {
    if (visualBalance == _barBalance.Value()) return;
    if (visualBalance <= _balance.Value()) {
        _barBalance.SetValue(visualBalance);
        return;
    }
    engine::log::Warningf("{} Real Balance is lesser(?) than visual balance. Ignoring and syncing",
                          engine::EnumName(_currencyType));
    SyncBarBalance();
}

// An overshoot ends on the real balance: with real 100 and displayed 90, adding 20 asks for 110,
// which is refused with a warning, and the sync sets 100.
void Currency::IncrementVisualBalance(int32_t increment) { SetVisualBalance(_barBalance.Value() + increment); }

void Currency::SyncBarBalance() { _barBalance.SetValue(_balance.Value()); }

std::string Currency::ToString() const { return GetFormattedValue(BalanceItem(), true, 100, true); }

// ---- CurrencyManager -----------------------------------------------------------------------

std::map<CurrencyTypes, std::unique_ptr<Currency>>& CurrencyManager::Map() {
    // Built on the first call, so the wallet can be used before main, whatever order other statics
    // are set up in.
    static std::map<CurrencyTypes, std::unique_ptr<Currency>> map;
    return map;
}

const std::map<CurrencyTypes, std::unique_ptr<Currency>>& CurrencyManager::Currencies() { return Map(); }

Currency& CurrencyManager::GetCurrency(CurrencyTypes type) {
    auto& m = Map();
    auto it = m.find(type);
    if (it == m.end()) it = m.emplace(type, std::make_unique<Currency>(type)).first;
    return *it->second;
}

// Looks without creating, unlike GetCurrency.
bool CurrencyManager::HasCurrency(CurrencyTypes type) { return Map().count(type) != 0; }

void CurrencyManager::SetCurrency(const CurrencyItem& item, bool updateBar) {
    GetCurrency(item.CurrencyType).SetBalance(item.Price, updateBar);
}

void CurrencyManager::AddCurrency(const CurrencyItem& item, bool updateBar) {
    auto& c = GetCurrency(item.CurrencyType);
    // A negative price spends: 30 with -50 gives -20, which SetBalance stores as 0.
    SetCurrency(CurrencyItem(c.RealBalance() + item.Price, item.CurrencyType), updateBar);
}

int32_t CurrencyManager::NeedMoreMoney(const CurrencyItem& item) { return NeedMoreMoney(item.Price, item.CurrencyType); }

int32_t CurrencyManager::NeedMoreMoney(int32_t money, CurrencyTypes type) {
    // A price of 100 against a balance of 70 gives 30; a balance of 150 gives 0, not -50.
    return std::max(0, money - GetCurrency(type).RealBalance());
}

// Destroys the Currency objects and their OnValueChanged callbacks, so references taken earlier
// from GetCurrency must not be used afterwards.
void CurrencyManager::ClearAllCurrency() { Map().clear(); }

void CurrencyManager::SyncAllCurrencyBarBalance() {
    for (auto& [t, c] : Map()) c->SyncBarBalance();
}

CurrencyTypes CurrencyManager::GetCurrencyTypeByBiome(Data::BiomeType biome) {
    switch (biome) {
        case Data::BiomeType::Terra: return CurrencyTypes::BIOME_TOKEN_NORMAL;
        case Data::BiomeType::Sand: return CurrencyTypes::BIOME_TOKEN_SAND;
        case Data::BiomeType::Ice: return CurrencyTypes::BIOME_TOKEN_SNOW;
        default:
            throw Data::KeyNotFoundError("CurrencyManager.GetCurrencyTypeByBiome: no token for biome " +
                                         engine::EnumToString(biome));
    }
}

// Inverse of GetCurrencyTypeByBiome: a new biome token needs a case in both switches, or one
// direction throws.
Data::BiomeType CurrencyManager::GetBiomeByCurrencyType(CurrencyTypes type) {
    switch (type) {
        case CurrencyTypes::BIOME_TOKEN_NORMAL: return Data::BiomeType::Terra;
        case CurrencyTypes::BIOME_TOKEN_SAND: return Data::BiomeType::Sand;
        case CurrencyTypes::BIOME_TOKEN_SNOW: return Data::BiomeType::Ice;
        default:
            throw Data::KeyNotFoundError("CurrencyManager.GetBiomeByCurrencyType: no biome for " +
                                         engine::EnumToString(type));
    }
}

}  // namespace Zelv::GameCurrency
