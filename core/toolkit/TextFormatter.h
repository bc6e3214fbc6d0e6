#pragma once
// Display texts of numbers, currency amounts, part counts and durations. Icons are embedded as
// rich-text sprite tags, so a number and its currency icon travel as one string:
//   FormatCurrency(12345, CurrencyTypes::COINS, Left, 100, {}, true) -> "<sprite=0 color=#FFFFFFFF>12 345"
//
// The functions that take one of the game's enumerations (currency type, part rarity) read it
// by its fixed value: currencies COINS 0, CRYSTALS 1, KEYCARDS 2, HALLOWEEN_CANDY 6,
// XMAS_BELL 7 ...; rarities Common 0, Rare 1, Epic 2, Legendary 3.
#include "core/toolkit/InGameText.h"
#include "engine/window/Color.h"

#include <chrono>
#include <concepts>
#include <string>
#include <type_traits>

namespace Zelv::Utils {

class TextFormatter {
public:
    enum class CurrencyIconPosition : int { Left = 0, Right = 1 };

    // All zeros: the "default" colour, written as opaque white.
    static constexpr engine::Color DefaultIconColor{0, 0, 0, 0};

    // Digits grouped by three from the right with one space; negatives keep their minus sign
    // (1234567 -> "1 234 567", -1234 -> "-1 234").
    static std::string FormatNumber(long long number);

    // The format of an amount with a currency icon: {0} is the amount, {1} the sprite number.
    static std::string FormatCurrencyFormat(CurrencyIconPosition iconPosition, int iconSizeInPercents,
                                            engine::Color iconColor = DefaultIconColor);

    // The absolute value of `money` (grouped when formatNumber) with the currency's icon.
    template <typename Currency>
        requires std::is_enum_v<Currency>
    static std::string FormatCurrency(long long money, Currency currencyType, CurrencyIconPosition iconPosition,
                                      int iconSizeInPercents, engine::Color iconColor = DefaultIconColor,
                                      bool formatNumber = true) {
        return FormatAmount(money, CurrencySprite(static_cast<int>(currencyType)), iconPosition, iconSizeInPercents,
                            iconColor, formatNumber);
    }
    // A wallet amount (anything with `Price` and `CurrencyType`, as CurrencyItem): icon left,
    // 100 percent, grouped, default colour.
    template <typename Item>
        requires requires(const Item& i) {
            { i.Price } -> std::convertible_to<long long>;
            requires std::is_enum_v<std::remove_cvref_t<decltype(i.CurrencyType)>>;
        }
    static std::string FormatCurrency(const Item& currency) {
        return FormatCurrency(static_cast<long long>(currency.Price), currency.CurrencyType, CurrencyIconPosition::Left,
                              100, DefaultIconColor, true);
    }

    template <typename Currency>
        requires std::is_enum_v<Currency>
    static int GetCurrencyTypeSpriteTagNumber(Currency currencyType) {
        return CurrencySprite(static_cast<int>(currencyType));
    }
    template <typename Rarity>
        requires std::is_enum_v<Rarity>
    static int GetRarityTypeSpriteTagNumber(Rarity rarityType) {
        return RaritySprite(static_cast<int>(rarityType));
    }

    // A part count in plain decimal with the part icon (sprite 2).
    static std::string FormatPartsFormat(int parts, CurrencyIconPosition iconPosition, int iconSizeInPercents,
                                         engine::Color iconColor = DefaultIconColor);
    // The same with "min-max" in place of the count.
    static std::string FormatPartsFormat(int partsMin, int partsMax, CurrencyIconPosition iconPosition,
                                         int iconSizeInPercents, engine::Color iconColor = DefaultIconColor);
    // The format text itself, as FormatCurrencyFormat.
    static std::string FormatPartsFormat(CurrencyIconPosition iconPosition, int iconSizeInPercents,
                                         engine::Color iconColor = DefaultIconColor);

    // A card count in plain decimal with the rarity's card icon.
    template <typename Rarity>
        requires std::is_enum_v<Rarity>
    static std::string FormatPartCards(int part, Rarity rarityType, CurrencyIconPosition iconPosition,
                                       int iconSizeInPercents, engine::Color iconColor = DefaultIconColor) {
        return FormatAmount(part, RaritySprite(static_cast<int>(rarityType)), iconPosition, iconSizeInPercents,
                            iconColor, false, false);
    }

    static std::string GetPartSpriteTag() { return "<sprite=2>"; }

    // Only an icon, numbered by the currency type's own value (not the sprite table).
    template <typename Currency>
        requires std::is_enum_v<Currency>
    static std::string FormatCurrencyType(Currency currencyType, int iconSizeInPercents) {
        return IconOnly(static_cast<int>(currencyType), iconSizeInPercents);
    }

    // A duration: FORMAT_DAYS (days, hours), FORMAT_HOURS (hours, minutes), FORMAT_MINUTES
    // (minutes, seconds) or FORMAT_SECONDS (seconds), the first whose leading unit is above 0;
    // empty for zero or negative durations.
    template <typename Rep, typename Period>
    static std::string FormatDate(std::chrono::duration<Rep, Period> dateTime) {
        return FormatDateMillis(std::chrono::duration_cast<std::chrono::milliseconds>(dateTime).count());
    }
    static std::string FormatDateMillis(long long milliseconds);

    // Sprite numbers by enumeration value (-1: no icon).
    static int CurrencySprite(int currencyValue);
    static int RaritySprite(int rarityValue);
    // The colour as eight upper-case hexadecimal digits RRGGBBAA (all zeros written as white).
    static std::string ColorDigits(engine::Color color);

private:
    static std::string FormatAmount(long long money, int sprite, CurrencyIconPosition iconPosition,
                                    int iconSizeInPercents, engine::Color iconColor, bool formatNumber,
                                    bool absolute = true);
    static std::string IconOnly(int sprite, int iconSizeInPercents);
};

}  // namespace Zelv::Utils
