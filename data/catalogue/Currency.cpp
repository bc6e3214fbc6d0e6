/*
 * Implements arithmetic on single-currency amounts and the two-way mapping between currency types
 * and their lower-case ids. Both directions go through ToID, so an id written by one is found by
 * the other.
 */
#include "data/catalogue/Currency.h"

#include "data/catalogue/DataErrors.h"

#include <cctype>

namespace Zelv::GameCurrency {

const CurrencyItem& CurrencyItem::ZeroCoins() {
    static const CurrencyItem item(0, CurrencyTypes::COINS);
    return item;
}
const CurrencyItem& CurrencyItem::ZeroCrystals() {
    static const CurrencyItem item(0, CurrencyTypes::CRYSTALS);
    return item;
}
const CurrencyItem& CurrencyItem::ZeroKeycards() {
    static const CurrencyItem item(0, CurrencyTypes::KEYCARDS);
    return item;
}

CurrencyItem operator+(const CurrencyItem& a, const CurrencyItem& b) {
    if (a.CurrencyType != b.CurrencyType) throw Zelv::Data::DataError("CurrencyItem.operator + error");
    // Only Price enters the sum and the result is a plain amount: a 5-10 range plus 3 gives 13.
    return CurrencyItem(a.Price + b.Price, a.CurrencyType);
}

CurrencyItem operator*(const CurrencyItem& item, int32_t multiplier) {
    return CurrencyItem(multiplier == 0 ? 0 : multiplier * item.Price, item.CurrencyType);
}

std::string CurrencyItem::ToString() const {
    std::string s = engine::EnumToString(CurrencyType) + " ";
    if (IsRange) s += std::to_string(LowerPrice) + "-";
    return s + std::to_string(Price);
}

std::string CurrencyTypesExtension::ToID(CurrencyTypes type) {
    std::string s = engine::EnumToString(type);
    // std::tolower is undefined for most negative values, hence the cast to unsigned char.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

CurrencyTypes CurrencyTypesExtension::ToCurrencyTypes(std::string_view id) {
    // A linear search over the enum: "coins" finds COINS, while "Coins" matches nothing and
    // reaches the throw.
    for (auto& [value, name] : engine::EnumValues<CurrencyTypes>())
        if (ToID(value) == id) return value;
    throw Zelv::Data::KeyNotFoundError("The given key '" + std::string(id) + "' was not present in the dictionary.");
}

}  // namespace Zelv::GameCurrency
