#pragma once
// Currencies and the plain amount of one currency (`CurrencyItem`) carried by prices and rewards.
#include "engine/base/EnumNames.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Zelv::GameCurrency {

#define ZELV_CURRENCY_TYPES(X)                                                                      \
    X(COINS, 0) X(CRYSTALS, 1) X(KEYCARDS, 2) X(BIOME_TOKEN_NORMAL, 3) X(BIOME_TOKEN_SAND, 4)       \
    X(BIOME_TOKEN_SNOW, 5) X(HALLOWEEN_CANDY, 6) X(XMAS_BELL, 7) X(STARS, 8)
ROVER_NAMED_ENUM(CurrencyTypes, int32_t, ZELV_CURRENCY_TYPES)

struct CurrencyItem {
    int32_t Price = 0;  // the amount; for a range its upper bound
    CurrencyTypes CurrencyType = CurrencyTypes::COINS;
    bool IsRange = false;
    int32_t LowerPrice = 0;

    CurrencyItem() = default;
    CurrencyItem(int32_t price, CurrencyTypes type) : Price(price), CurrencyType(type) {}
    CurrencyItem(int32_t lowerPrice, int32_t highPrice, CurrencyTypes type)
        : Price(highPrice), CurrencyType(type), IsRange(true), LowerPrice(lowerPrice) {}

    static const CurrencyItem& ZeroCoins();
    static const CurrencyItem& ZeroCrystals();
    static const CurrencyItem& ZeroKeycards();

    // Same currency only; raises DataError "CurrencyItem.operator + error" otherwise.
    friend CurrencyItem operator+(const CurrencyItem& a, const CurrencyItem& b);
    friend CurrencyItem operator*(const CurrencyItem& item, int32_t multiplier);
    // Amount and currency; the range fields do not take part.
    friend bool operator==(const CurrencyItem& a, const CurrencyItem& b) {
        return a.Price == b.Price && a.CurrencyType == b.CurrencyType;
    }
    size_t GetHashCode() const { return static_cast<size_t>(Price + static_cast<int32_t>(CurrencyType)); }
    // Plain text for logs ("COINS 100"); the icon formatting lives with the text formatter.
    std::string ToString() const;
};

// Currency ids as stored in the profile and written in reward texts: the member name in lower case.
struct CurrencyTypesExtension {
    static std::string ToID(CurrencyTypes type);
    // The member whose lower-case name equals `id` exactly; raises KeyNotFoundError otherwise.
    static CurrencyTypes ToCurrencyTypes(std::string_view id);
};

}  // namespace Zelv::GameCurrency
