#pragma once
// Localised texts. Every player-facing text is looked up by key in one dictionary of key to
// text (the current language) with a second dictionary as fallback, both loaded at start-up from
// the text resource "Config/ChineseSimplified". Keys are lower case; a lookup lower-cases its tag.
// A key found nowhere yields the visible marker "-#" + tag + "#-" and one log line, never a failure.
//
// Texts may hold positional placeholders {0}, {1}, ... filled from the lookup's arguments; with
// no arguments the text is returned unchanged, braces included.
//
//   TextPresets::GetLocalization(InGameText::FORMAT_DAYS, days, hours);
//   TextPresets::GetLocalization("RaceEndReason_PilotDown");
//   TextPresets::GetEnumValueLocalization(RaceEndReason::PilotDown);
//
// Main thread only.
#include "core/toolkit/CompositeFormat.h"
#include "core/toolkit/EnumHelper.h"
#include "core/toolkit/InGameText.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Zelv::Presets {

// A localisation resource that is not one JSON object of key to text.
class LocalizationParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TextPresets {
public:
    using InGameText = Zelv::Presets::InGameText;
    using Dictionary = std::unordered_map<std::string, std::string>;
    using Args = CoreToolkit::FormatArgs;

    // Badge texts of the notification mark, and the price text of a sport-pack offer whose
    // contents are all collected.
    static inline const std::string NEW = "NEW!";
    static inline const std::string FREE = "FREE!";
    static inline const std::string FULL = "已全收集";
    // The tag an empty tag stands for.
    static inline const std::string EMPTY_TAG = "EMPTY_LOCALIZATION_STRING";

    static const std::vector<std::string> RaceFinishTips;
    static const std::vector<std::string> PilotDownTips;
    static const std::vector<std::string> FuelEmptyTips;
    static const std::vector<std::string> MissingCargoTips;

    // Parses `localizationJson` (or `defaultLocalizationJson` when the first is absent) as the
    // current dictionary; the fallback is `defaultLocalizationJson` when the first was given,
    // otherwise the current dictionary itself. A member whose value is null counts as an empty
    // text. Throws LocalizationParseError for a malformed resource (then nothing changes).
    static void ApplyLocalization(const std::optional<std::string>& localizationJson,
                                  const std::optional<std::string>& defaultLocalizationJson);
    // Forgets both dictionaries (every lookup then gives its marker).
    static void Clear();

    // The text of a key in the current language, formatted with `args`.
    static std::string GetLocalization(InGameText inGameText, const Args& args = {});
    // The same for a free-form tag.
    static std::string GetLocalization(std::string_view localizationTag, const Args& args = {});
    // The lookup itself, starting at the given dictionary, then the fallback.
    static std::string GetLocalization(std::string_view localizationTag, const Dictionary& dictionary, const Args& args);
    // The same lookups starting at the fallback dictionary.
    static std::string GetDefaultLocalization(InGameText inGameText, const Args& args = {});
    static std::string GetDefaultLocalization(std::string_view localizationTag, const Args& args = {});

    template <CoreToolkit::FormatArgLike... A>
        requires(sizeof...(A) > 0)
    static std::string GetLocalization(InGameText inGameText, A&&... args) {
        return GetLocalization(inGameText, Args{CoreToolkit::FormatArg(std::forward<A>(args))...});
    }
    template <CoreToolkit::FormatArgLike... A>
        requires(sizeof...(A) > 0)
    static std::string GetLocalization(std::string_view localizationTag, A&&... args) {
        return GetLocalization(localizationTag, Args{CoreToolkit::FormatArg(std::forward<A>(args))...});
    }

    // The text of the tag "<short type name>_<member name>", without arguments
    // ("RaceEndReason_PilotDown"). The enumeration must be declared with ROVER_NAMED_ENUM.
    template <typename T>
        requires std::is_enum_v<T>
    static std::string GetEnumValueLocalization(T enumValue) {
        return GetLocalization(EnumValueTag(enumValue));
    }
    template <typename T>
        requires std::is_enum_v<T>
    static std::string EnumValueTag(T enumValue) {
        return std::string(Zelv::Utils::ShortTypeName<T>()) + "_" + engine::EnumToString(enumValue);
    }

    // Part rarity (Common 0, Rare 1, Epic 2, Legendary 3) to its name.
    template <typename Rarity>
        requires std::is_enum_v<Rarity>
    static std::string GetLocalizationByPartRarity(Rarity rarityType) {
        return GetLocalization(RarityKey(static_cast<int>(rarityType)));
    }
    // Part category (Wheel 1, Battery 3, Frame 5, Cockpit 1000, others) to its name.
    template <typename Category>
        requires std::is_enum_v<Category>
    static std::string GetLocalizationByPartCategory(Category category) {
        return GetLocalization(CategoryKey(static_cast<int>(category)));
    }
    // The race-end headline (reasons: Finish 0 ... RestartWithoutConstructor 6 ...).
    template <typename Reason>
        requires std::is_enum_v<Reason>
    static std::string GetLocalizationByRaceEndReason(Reason endReason, int mission, int stars) {
        return RaceEndHeadline(static_cast<int>(endReason), mission, stars);
    }

    // The keys behind the three concept lookups, by the enumeration's value.
    static InGameText RarityKey(int rarityValue);
    static InGameText CategoryKey(int categoryValue);
    static std::string RaceEndHeadline(int reasonValue, int mission, int stars);

    // The lower-cased key of an InGameText member ("format_days").
    static std::string KeyOf(InGameText inGameText);
    static std::string ToLowerAscii(std::string_view text);

    static const Dictionary& CurrentDictionary();
    static const Dictionary& DefaultDictionary();

private:
    static std::shared_ptr<const Dictionary> _localizationDict;
    static std::shared_ptr<const Dictionary> _defaultLocalizationDict;
};

}  // namespace Zelv::Presets
