/*
 * Builds display strings in two stages: a number becomes plain or grouped digits, then a composite
 * format sets it left or right of a sprite tag. Amounts and part counts share that format, with
 * {0} for the text and {1} for the sprite number, and fall back to the bare text when it cannot be
 * filled. Durations are split into units instead, and at most two of them go to a localized text
 * from TextPresets. Nothing is stored here, but duration texts depend on the dictionaries applied
 * there at the time of the call.
 */
#include "core/toolkit/TextFormatter.h"

#include "core/toolkit/CompositeFormat.h"
#include "core/toolkit/TextPresets.h"

#include <fmt/format.h>

namespace Zelv::Utils {

using Presets::InGameText;
using Presets::TextPresets;

namespace {

// Negating the lowest long long as a signed value would overflow, which is undefined. Converting
// first and subtracting from zero wraps modulo 2^64 instead, so -5 gives 5 and the lowest value
// gives 9223372036854775808.
unsigned long long Magnitude(long long v) {
    return v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
}

std::string GroupDigits(unsigned long long mag) {
    const std::string digits = std::to_string(mag);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        out += digits[i];
        // A space follows a digit when a positive multiple of three digits remains. In 9876543 six
        // remain after the 9 and three after the 6, giving "9 876 543"; after the last digit none
        // remain, so no space trails.
        const size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0) out += ' ';
    }
    return out;
}

}  // namespace

std::string TextFormatter::FormatNumber(long long number) {
    // The magnitude in unsigned arithmetic, so the most negative value keeps its digits.
    return (number < 0 ? "-" : "") + GroupDigits(Magnitude(number));
}

std::string TextFormatter::ColorDigits(engine::Color color) {
    // Only four zeros mean the default. Opaque black (0, 0, 0, 255) stays 000000FF, but fully
    // transparent black cannot be asked for, as it comes out as FFFFFFFF.
    if (color.r == 0 && color.g == 0 && color.b == 0 && color.a == 0) color = engine::Color::White;
    return fmt::format("{:02X}{:02X}{:02X}{:02X}", color.r, color.g, color.b, color.a);
}

std::string TextFormatter::FormatCurrencyFormat(CurrencyIconPosition iconPosition, int iconSizeInPercents,
                                                engine::Color iconColor) {
    // The size tag encloses the sprite alone, so the number keeps the size of the surrounding
    // text. At exactly 100 percent both halves are empty and the tag is left out.
    const std::string sizeOpen = iconSizeInPercents == 100 ? "" : "<size=" + std::to_string(iconSizeInPercents) + "%>";
    const std::string sizeClose = iconSizeInPercents == 100 ? "" : "</size>";
    const std::string icon = sizeOpen + "<sprite={1} color=#" + ColorDigits(iconColor) + ">" + sizeClose;
    return iconPosition == CurrencyIconPosition::Left ? icon + "{0}" : "{0}" + icon;
}

std::string TextFormatter::FormatAmount(long long money, int sprite, CurrencyIconPosition iconPosition,
                                        int iconSizeInPercents, engine::Color iconColor, bool formatNumber,
                                        bool absolute) {
    std::string number;
    // The sign is dropped on request: -1500 grouped gives "1 500" when absolute is set and "-1
    // 500" when it is not. Currency amounts use the first form, part and card counts the second.
    if (absolute) number = formatNumber ? GroupDigits(Magnitude(money)) : std::to_string(Magnitude(money));
    else number = formatNumber ? FormatNumber(money) : std::to_string(money);
    const std::string format = FormatCurrencyFormat(iconPosition, iconSizeInPercents, iconColor);
    const CoreToolkit::FormatArg args[] = {number, sprite};
    return CoreToolkit::TryFormatComposite(format, args).value_or(number);
}

// Sprite numbers do not follow the currency values: 2 maps to sprite 5, while sprite 2 is the part
// icon. The two numberings must not be exchanged.
int TextFormatter::CurrencySprite(int currencyValue) {
    switch (currencyValue) {
        case 0: return 0;  // COINS
        case 1: return 1;  // CRYSTALS
        case 2: return 5;  // KEYCARDS
        case 6: return 3;  // HALLOWEEN_CANDY
        case 7: return 4;  // XMAS_BELL
        default: return -1;
    }
}

int TextFormatter::RaritySprite(int rarityValue) {
    switch (rarityValue) {
        case 0: return 2;  // Common: the part icon
        case 1: return 8;  // Rare
        case 2: return 7;  // Epic
        default: return -1;
    }
}

std::string TextFormatter::FormatPartsFormat(int parts, CurrencyIconPosition iconPosition, int iconSizeInPercents,
                                             engine::Color iconColor) {
    return FormatAmount(parts, 2, iconPosition, iconSizeInPercents, iconColor, false, false);
}

std::string TextFormatter::FormatPartsFormat(int partsMin, int partsMax, CurrencyIconPosition iconPosition,
                                             int iconSizeInPercents, engine::Color iconColor) {
    // FormatAmount takes a single number, so the range is joined here and fills {0} as text: 3 and
    // 5 give "3-5". The bounds are neither ordered nor compared, so equal ones give "4-4".
    const std::string range = std::to_string(partsMin) + "-" + std::to_string(partsMax);
    const std::string format = FormatCurrencyFormat(iconPosition, iconSizeInPercents, iconColor);
    const CoreToolkit::FormatArg args[] = {range, 2};
    return CoreToolkit::TryFormatComposite(format, args).value_or(range);
}

std::string TextFormatter::FormatPartsFormat(CurrencyIconPosition iconPosition, int iconSizeInPercents,
                                             engine::Color iconColor) {
    // Both placeholders are still open in the result, so the caller supplies the sprite number for
    // {1} as well as the text for {0}.
    return FormatCurrencyFormat(iconPosition, iconSizeInPercents, iconColor);
}

std::string TextFormatter::IconOnly(int sprite, int iconSizeInPercents) {
    const std::string sizeOpen = iconSizeInPercents == 100 ? "" : "<size=" + std::to_string(iconSizeInPercents) + "%>";
    const std::string sizeClose = iconSizeInPercents == 100 ? "" : "</size>";
    // The sprite number is written in directly and no colour is given, so this text needs no
    // formatting step.
    return sizeOpen + "<sprite=" + std::to_string(sprite) + ">" + sizeClose;
}

std::string TextFormatter::FormatDateMillis(long long milliseconds) {
    // Components of the span, each truncated toward zero, as a time span reports them.
    const long long totalSeconds = milliseconds / 1000;
    const long long days = totalSeconds / 86400;
    // Days are not wrapped, while each smaller unit is the remainder within the next larger one.
    // 90061000 ms is 90061 s: 1 day, 25 % 24 = 1 hour, 1501 % 60 = 1 minute and 1 second.
    const long long hours = (totalSeconds / 3600) % 24;
    const long long minutes = (totalSeconds / 60) % 60;
    const long long seconds = totalSeconds % 60;
    // The order of these tests picks the largest unit above zero, and units below the pair passed
    // on are dropped: 1 day, 1 hour and 59 minutes shows only the day and the hour.
    if (days > 0) return TextPresets::GetLocalization(InGameText::FORMAT_DAYS, days, hours);
    if (hours > 0) return TextPresets::GetLocalization(InGameText::FORMAT_HOURS, hours, minutes);
    if (minutes > 0) return TextPresets::GetLocalization(InGameText::FORMAT_MINUTES, minutes, seconds);
    if (seconds > 0) return TextPresets::GetLocalization(InGameText::FORMAT_SECONDS, seconds);
    // Spans under one second, such as 999 ms, end here too. Negative ones do because division
    // truncates toward zero: -90 s gives -1 minute and -30 seconds, neither above 0.
    return "";
}

}  // namespace Zelv::Utils
