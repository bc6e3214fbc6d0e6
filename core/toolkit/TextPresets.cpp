/*
 * Finds localized texts by tag in a current and a default dictionary, which are parsed from JSON
 * and replaced together. Enumeration keys are first turned into tags, so they take the same path
 * as string tags. A lookup lower-cases the tag, tries the dictionary it was given, then the
 * default one, and returns a visible marker when neither holds a non-empty text. A text that is
 * found has its placeholders filled from the arguments. Both dictionaries start out empty, so
 * lookups made before ApplyLocalization yield the marker.
 */
#include "core/toolkit/TextPresets.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace Zelv::Presets {

namespace {

// Numbers run from 1 to count inclusive: a count of 3 gives the prefix followed by 1, 2 and 3, and
// a count of 0 gives an empty list.
std::vector<std::string> Numbered(const char* prefix, int count) {
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) out.push_back(std::string(prefix) + std::to_string(i));
    return out;
}

std::shared_ptr<const TextPresets::Dictionary> ParseDictionary(const std::string& text) {
    std::string why;
    const nlohmann::json doc = engine::json::ParseDocument(text, &why);
    // A syntax error arrives as a discarded value with its reason in why, and is turned here into
    // the exception type that callers of ApplyLocalization see.
    if (doc.is_discarded()) throw LocalizationParseError("TextPresets.ApplyLocalization: " + why);
    if (!doc.is_object())
        throw LocalizationParseError("TextPresets.ApplyLocalization: the localization is not a JSON object");
    auto dict = std::make_shared<TextPresets::Dictionary>();
    dict->reserve(doc.size());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const auto& v = it.value();
        std::string text;
        // A null entry is kept as an empty text, which the lookup treats as missing, so the
        // default dictionary is asked for that key.
        if (v.is_null()) {
            text.clear();
        } else if (v.is_string()) {
            text = v.get<std::string>();
        } else if (v.is_number() || v.is_boolean()) {
            // Numbers and booleans keep their JSON spelling, so 5 becomes "5" and true becomes
            // "true".
            text = v.dump();
        } else {
            // One array or object among the values rejects the whole document; the dictionary
            // built so far is local and is discarded.
            throw LocalizationParseError("TextPresets.ApplyLocalization: the value of key " + it.key() +
                                         " is not a text");
        }
        (*dict)[it.key()] = std::move(text);
    }
    return dict;
}

// Stands in for "no localization", so the two dictionary pointers are not null before the first
// ApplyLocalization or after Clear and can be dereferenced unchecked. It is built on first call,
// in time for the static members below.
const std::shared_ptr<const TextPresets::Dictionary>& EmptyDictionary() {
    static const auto empty = std::make_shared<const TextPresets::Dictionary>();
    return empty;
}

std::string Finish(const std::string& text, const std::string& tag, const TextPresets::Args& args) {
    // Without arguments the text is not treated as a format at all, so any braces in it stay as
    // written.
    if (args.empty()) return text;
    if (auto formatted = CoreToolkit::TryFormatComposite(text, args)) return *formatted;
    // A content text whose placeholders do not fit the arguments is shown as it stands.
    engine::log::Error("TextPresets.GetLocalization: bad format of tag <" + tag + ">");
    return text;
}

}  // namespace

// These lists hold tags rather than texts, so the wording is chosen at lookup and follows a later
// change of language.
const std::vector<std::string> TextPresets::RaceFinishTips = Numbered("MISSION_COMPLETE_TIP_", 10);
const std::vector<std::string> TextPresets::PilotDownTips = Numbered("PILOT_DOWN_TIP_", 4);
const std::vector<std::string> TextPresets::FuelEmptyTips = Numbered("FUEL_EMPTY_TIP_", 3);
const std::vector<std::string> TextPresets::MissingCargoTips = Numbered("MISSING_CARGO_TIP_", 2);

std::shared_ptr<const TextPresets::Dictionary> TextPresets::_localizationDict = EmptyDictionary();
std::shared_ptr<const TextPresets::Dictionary> TextPresets::_defaultLocalizationDict = EmptyDictionary();

// Touches only A to Z and does not depend on the locale; the bytes of multi-byte UTF-8 characters
// lie outside that range and pass unchanged.
std::string TextPresets::ToLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string TextPresets::KeyOf(InGameText inGameText) {
    static const auto keys = [] {
        std::unordered_map<int, std::string> m;
        // emplace keeps the first entry, so if two members share a number, the one listed first
        // supplies the tag.
        for (auto& [v, name] : engine::EnumValues<InGameText>()) m.emplace(static_cast<int>(v), ToLowerAscii(name));
        return m;
    }();
    auto it = keys.find(static_cast<int>(inGameText));
    if (it != keys.end()) return it->second;
    // A value with no member: looked up by its number, as the enumeration prints it.
    return std::to_string(static_cast<int>(inGameText));
}

void TextPresets::ApplyLocalization(const std::optional<std::string>& localizationJson,
                                    const std::optional<std::string>& defaultLocalizationJson) {
    // With only the default text given, it is parsed once and both roles share that dictionary. A
    // current text also requires a default one, and having neither is an error.
    const std::optional<std::string>& first = localizationJson ? localizationJson : defaultLocalizationJson;
    if (!first) throw LocalizationParseError("TextPresets.ApplyLocalization: no localization text");
    auto current = ParseDictionary(*first);
    std::shared_ptr<const Dictionary> fallback = current;
    if (localizationJson) {
        if (!defaultLocalizationJson)
            throw LocalizationParseError("TextPresets.ApplyLocalization: no default localization text");
        fallback = ParseDictionary(*defaultLocalizationJson);
    }
    // Both texts have been parsed by now, so an exception above leaves the previous pair in use
    // and a new current dictionary is not combined with an old default.
    _localizationDict = std::move(current);
    _defaultLocalizationDict = std::move(fallback);
}

void TextPresets::Clear() {
    _localizationDict = EmptyDictionary();
    _defaultLocalizationDict = EmptyDictionary();
}

// The reference does not share ownership: ApplyLocalization or Clear can release the dictionary
// behind it, so it must not be kept across either call.
const TextPresets::Dictionary& TextPresets::CurrentDictionary() { return *_localizationDict; }
const TextPresets::Dictionary& TextPresets::DefaultDictionary() { return *_defaultLocalizationDict; }

std::string TextPresets::GetLocalization(InGameText inGameText, const Args& args) {
    return GetLocalization(KeyOf(inGameText), *_localizationDict, args);
}

std::string TextPresets::GetLocalization(std::string_view localizationTag, const Args& args) {
    return GetLocalization(localizationTag, *_localizationDict, args);
}

std::string TextPresets::GetDefaultLocalization(InGameText inGameText, const Args& args) {
    return GetLocalization(KeyOf(inGameText), *_defaultLocalizationDict, args);
}

std::string TextPresets::GetDefaultLocalization(std::string_view localizationTag, const Args& args) {
    return GetLocalization(localizationTag, *_defaultLocalizationDict, args);
}

std::string TextPresets::GetLocalization(std::string_view localizationTag, const Dictionary& dictionary,
                                         const Args& args) {
    // Both dictionaries are held for the whole lookup, even if a caller replaces them meanwhile.
    const auto fallbackHold = _defaultLocalizationDict;
    // An empty tag is replaced by EMPTY_TAG and then looked up like any other.
    const std::string tag = ToLowerAscii(localizationTag.empty() ? std::string_view(EMPTY_TAG) : localizationTag);
    const Dictionary* dict = &dictionary;
    // Runs at most twice: the given dictionary, then the default. Comparing pointers ends it after
    // one pass when the given dictionary is itself the default, as it is when both roles share
    // one.
    while (true) {
        auto it = dict->find(tag);
        if (it != dict->end() && !it->second.empty()) return Finish(it->second, tag, args);
        if (dict == fallbackHold.get()) {
            engine::log::Warning("TextPresets.GetLocalization: not found tag <" + tag + ">");
            // The marker shows the lower-cased tag, so a missing "Shop_Title" appears as
            // "-#shop_title#-".
            return "-#" + tag + "#-";
        }
        dict = fallbackHold.get();
    }
}

// Two name patterns are in use: 0 to 2 return RARITY_TYPE_ members, while 3 and unknown values
// return RARITYTYPE_ ones. Case 0 and the default therefore name different members and cannot
// simply be merged.
TextPresets::InGameText TextPresets::RarityKey(int rarityValue) {
    switch (rarityValue) {
        case 0: return InGameText::RARITY_TYPE_COMMON;
        case 1: return InGameText::RARITY_TYPE_RARE;
        case 2: return InGameText::RARITY_TYPE_EPIC;
        case 3: return InGameText::RARITYTYPE_LEGENDARY;
        default: return InGameText::RARITYTYPE_COMMON;
    }
}

// The recognised values are sparse; those in between, such as 2 and 4, take the utility text like
// any unknown value.
TextPresets::InGameText TextPresets::CategoryKey(int categoryValue) {
    switch (categoryValue) {
        case 1: return InGameText::UI_WHEELS;
        case 3: return InGameText::UI_BATTERY;
        case 5: return InGameText::UI_FRAMES;
        case 1000: return InGameText::UI_COCKPITS;
        default: return InGameText::UI_UTILITY;
    }
}

std::string TextPresets::RaceEndHeadline(int reasonValue, int mission, int stars) {
    // Inside this method the constant hides the file's Finish function.
    constexpr int Finish = 0;
    constexpr int RestartWithoutConstructor = 6;
    // Stars count only for a finished race: 3 or more, exactly 2, and anything lower each have
    // their own text. Other reasons ignore them and pass the mission number to the text instead.
    if (reasonValue == Finish) {
        if (stars >= 3) return GetLocalization(InGameText::EXELENT_DELIVERY);
        if (stars == 2) return GetLocalization(InGameText::GOOD_DELIVERY);
        return GetLocalization(InGameText::NORMAL_DELIVERY);
    }
    if (reasonValue == RestartWithoutConstructor)
        return GetLocalization(InGameText::RACEENDREASON_MISSION_N_ABORTED, mission);
    return GetLocalization(InGameText::RACEENDREASON_MISSION_N_FAILED, mission);
}

}  // namespace Zelv::Presets
