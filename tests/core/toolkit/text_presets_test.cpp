// Localisation lookup: keys, tags, fallback, markers, placeholders and the shipped resource.
#include "core/toolkit/CoreToolkitFile.h"
#include "core/toolkit/TextPresets.h"
#include "core/flow/GameModeTypes.h"
#include "data/catalogue/CatalogueEnums.h"

#include "engine/base/Log.h"
#include "engine/content/TextResources.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using Zelv::Presets::InGameText;
using Zelv::Presets::LocalizationParseError;
using Zelv::Presets::TextPresets;

namespace {

// The game's own enumerations: the lookups read them by value and name.
using Zelv::Data::RarityType;
using Zelv::Data::RoverPartCategories;
using Zelv::GameModes::RaceEndReason;

// The raw string needs its own delimiter, because the value (empty) ends in a bracket and a quote,
// which would close a plain one. Keys are in lower case since lookups lower the tag first.
const char* kCurrent = R"json({
  "format_days": "{0}d {1}h",
  "only_current": "current text",
  "empty_both": "",
  "braces": "{0} of {{max}}",
  "empty_localization_string": "(empty)",
  "good_delivery": "good",
  "exelent_delivery": "excellent",
  "normal_delivery": "normal",
  "raceendreason_mission_n_failed": "mission {0} failed",
  "raceendreason_mission_n_aborted": "mission {0} aborted",
  "rarity_type_epic": "epic",
  "raritytype_legendary": "legendary",
  "raritytype_common": "common (fallback)",
  "ui_wheels": "wheels",
  "ui_utility": "utility",
  "raceendreason_pilotdown": "pilot down",
  "nulled": null,
  "bad_format": "{1} only"
})json";
// Overlaps the current texts on purpose: only_current has a different text here, so a wrong order
// of search is noticed, and empty_both is empty in both.
const char* kDefault = R"({
  "only_default": "default text",
  "empty_both": "",
  "only_current": "should not be used"
})";

class TextPresetsTest : public ::testing::Test {
protected:
    // The texts are shared static state, so each test loads them afresh, whatever the previous one
    // cleared or replaced.
    void SetUp() override { TextPresets::ApplyLocalization(std::string(kCurrent), std::string(kDefault)); }
    void TearDown() override { TextPresets::Clear(); }
    // A member, so it is capturing before SetUp loads the texts. A test that expects no lines
    // therefore also expects a silent load.
    engine::LogCapture logs;
};

}  // namespace

TEST_F(TextPresetsTest, LooksUpLowerCasedTagsInCurrentThenFallback) {
    EXPECT_EQ(TextPresets::GetLocalization("Format_Days"), "{0}d {1}h") << "no arguments: returned as stored";
    // The enumerator becomes the key format_days, and the arguments fill the placeholders by
    // number: 2 for {0} and 5 for {1}.
    EXPECT_EQ(TextPresets::GetLocalization(InGameText::FORMAT_DAYS, 2, 5), "2d 5h");
    EXPECT_EQ(TextPresets::GetLocalization("ONLY_CURRENT"), "current text");
    EXPECT_EQ(TextPresets::GetLocalization("only_default"), "default text");
    // This lookup skips the current dictionary even though the key has a text there.
    EXPECT_EQ(TextPresets::GetDefaultLocalization("only_current"), "should not be used");
    // Formatting turns doubled braces into single ones, so {{max}} ends as {max}. The next call
    // passes no argument, skips formatting and keeps them doubled.
    EXPECT_EQ(TextPresets::GetLocalization("braces", 3), "3 of {max}");
    EXPECT_EQ(TextPresets::GetLocalization("braces"), "{0} of {{max}}");
    // Finding a text in the fallback alone is a normal result and leaves no log line.
    EXPECT_TRUE(logs.Lines().empty());
}

// The marker encloses the lower-cased tag, not the spelling of the caller. An empty text is
// treated like a missing one, so a blank never reaches the screen.
TEST_F(TextPresetsTest, MissingOrEmptyTextGivesTheMarkerAndOneLogLine) {
    struct Case {
        const char* tag;
        const char* marker;
    };
    const Case cases[] = {
        {"Empty_Both", "-#empty_both#-"},
        {"NoSuchTag", "-#nosuchtag#-"},
        {"nulled", "-#nulled#-"},  // null counts as an empty text
    };
    for (const auto& c : cases) {
        logs.Clear();
        EXPECT_EQ(TextPresets::GetLocalization(c.tag), c.marker) << c.tag;
        // Both dictionaries are searched, but the failure is reported once.
        EXPECT_EQ(logs.Lines().size(), 1u) << c.tag;
        EXPECT_TRUE(logs.Contains(std::string("TextPresets.GetLocalization: not found tag <") +
                                  TextPresets::ToLowerAscii(c.tag) + ">"))
            << c.tag;
    }
}

// An empty tag gets the text stored under empty_localization_string instead of a marker with
// nothing in it.
TEST_F(TextPresetsTest, EmptyTagStandsForTheEmptyLocalizationString) {
    EXPECT_EQ(TextPresets::GetLocalization(""), "(empty)");
}

TEST_F(TextPresetsTest, OnlyOneResourceServesAsBothDictionaries) {
    TextPresets::ApplyLocalization(std::nullopt, std::string(kDefault));
    // The addresses are compared: both roles are filled by one dictionary, not by two with equal
    // contents.
    EXPECT_EQ(&TextPresets::CurrentDictionary(), &TextPresets::DefaultDictionary());
    EXPECT_EQ(TextPresets::GetLocalization("only_default"), "default text");
    EXPECT_EQ(TextPresets::GetLocalization("format_days"), "-#format_days#-");
    EXPECT_EQ(logs.Count("TextPresets.GetLocalization: not found tag <format_days>"), 1u) << "looked up once, not twice";
}

TEST_F(TextPresetsTest, BeforeLoadingEveryLookupGivesItsMarker) {
    // SetUp has already loaded the texts, so the state before loading has to be restored first.
    TextPresets::Clear();
    EXPECT_EQ(TextPresets::GetLocalization(InGameText::OK), "-#ok#-");
}

// The three texts fail in turn because they are no JSON, have an array at the top, or hold an
// object where a text belongs. The fallback passed along is valid each time, so the current text
// alone causes the exception.
TEST_F(TextPresetsTest, MalformedResourceFailsAndKeepsTheTextsLoaded) {
    EXPECT_THROW(TextPresets::ApplyLocalization(std::string("{ not json"), std::string("{}")), LocalizationParseError);
    EXPECT_THROW(TextPresets::ApplyLocalization(std::string("[1, 2]"), std::string("{}")), LocalizationParseError);
    EXPECT_THROW(TextPresets::ApplyLocalization(std::string(R"({"a": {"b": 1}})"), std::string("{}")), LocalizationParseError);
    // A failed load replaces nothing, not even the half that was valid, so the game can go on with
    // the texts it had.
    EXPECT_EQ(TextPresets::GetLocalization("only_current"), "current text");
}

TEST_F(TextPresetsTest, TextWhosePlaceholdersDoNotFitIsShownAsItStands) {
    // One argument fills only {0}, so {1} has nothing to take. The caller gets the raw text
    // instead of an exception, and the log names the tag.
    EXPECT_EQ(TextPresets::GetLocalization("bad_format", 1), "{1} only");
    EXPECT_TRUE(logs.Contains("TextPresets.GetLocalization: bad format of tag <bad_format>"));
}

TEST_F(TextPresetsTest, ConceptLookups) {
    // For a finished race the last argument picks the text: 1 normal, 2 good, 3 excellent. The
    // mission number 5 does not appear in it, whereas the failed and aborted texts put theirs into
    // {0}.
    EXPECT_EQ(TextPresets::GetLocalizationByRaceEndReason(RaceEndReason::Finish, 5, 2), "good");
    EXPECT_EQ(TextPresets::GetLocalizationByRaceEndReason(RaceEndReason::Finish, 5, 3), "excellent");
    EXPECT_EQ(TextPresets::GetLocalizationByRaceEndReason(RaceEndReason::Finish, 5, 1), "normal");
    EXPECT_EQ(TextPresets::GetLocalizationByRaceEndReason(RaceEndReason::PilotDown, 5, 0), "mission 5 failed");
    EXPECT_EQ(TextPresets::GetLocalizationByRaceEndReason(RaceEndReason::RestartWithoutConstructor, 4, 3),
              "mission 4 aborted");

    // The rarity keys come in two spellings: epic is found under rarity_type_epic, legendary under
    // raritytype_legendary.
    EXPECT_EQ(TextPresets::GetLocalizationByPartRarity(RarityType::Epic), "epic");
    EXPECT_EQ(TextPresets::GetLocalizationByPartRarity(RarityType::Legendary), "legendary");
    // No enumerator stands for 9, so this takes the path for unknown values, which ends at
    // raritytype_common.
    EXPECT_EQ(TextPresets::GetLocalizationByPartRarity(static_cast<RarityType>(9)), "common (fallback)");
    EXPECT_EQ(TextPresets::GetLocalizationByPartCategory(RoverPartCategories::Wheel), "wheels");
    // Wheels have a text of their own, while the engine category is shown under the general
    // utility text.
    EXPECT_EQ(TextPresets::GetLocalizationByPartCategory(RoverPartCategories::Engine), "utility");

    // The tag joins type name and value name with an underscore, and the lookup lowers it to
    // raceendreason_pilotdown. This is a different text from the mission message that the race end
    // lookup gives for the same reason.
    EXPECT_EQ(TextPresets::EnumValueTag(RaceEndReason::PilotDown), "RaceEndReason_PilotDown");
    EXPECT_EQ(TextPresets::GetEnumValueLocalization(RaceEndReason::PilotDown), "pilot down");
}

// Both the number and the derived key of an enumerator are fixed. The samples lie on both sides of
// gaps in the numbering, so a lost explicit value shifts those after it and is noticed.
TEST_F(TextPresetsTest, InGameTextValuesAndNames) {
    struct Case {
        InGameText key;
        int value;
        const char* lower;
    };
    const Case cases[] = {
        {InGameText::CURRENT_LANGUAGE, 0, "current_language"}, {InGameText::OK, 5, "ok"},
        {InGameText::FORMAT_DAYS, 97, "format_days"},          {InGameText::SOCIAL_HEADER, 179, "social_header"},
        {InGameText::LOCATION_CARDS_PACK, 500, "location_cards_pack"}, {InGameText::CHEST_SMALL, 550, "chest_small"},
        {InGameText::MISSION_DONE, 640, "mission_done"},       {InGameText::PART_CARDS, 730, "part_cards"},
        {InGameText::CRYSTALS_CAPITAL, 765, "crystals_capital"}, {InGameText::KEYCARDS, 804, "keycards"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.key), c.value) << c.lower;
        EXPECT_EQ(TextPresets::KeyOf(c.key), c.lower);
    }
    // The total catches an enumerator added or removed between the sampled ones.
    EXPECT_EQ(engine::EnumValues<InGameText>().size(), 332u);
}

TEST(ShippedLocalization, HoldsEveryKeyTheGameLooksUp) {
    auto text = engine::content::LoadTextResource(Zelv::Paths::ChineseSimplified_json);
    ASSERT_TRUE(text.has_value());
    auto doc = nlohmann::json::parse(*text);
    ASSERT_TRUE(doc.is_object());
    // Gaps are collected and checked once at the end, so a single run reports them all.
    std::vector<std::string> missing;
    // A key counts as missing when it is absent, holds something other than a string, or is empty;
    // the lookup would show a marker in those cases.
    auto need = [&](const std::string& key) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string() || it->get<std::string>().empty()) missing.push_back(key);
    };
    for (auto& [value, name] : engine::EnumValues<InGameText>()) need(TextPresets::ToLowerAscii(name));
    need("empty_localization_string");
    need("profile_recovered");  // the message after a saved profile could not be read
    for (auto* list : {&TextPresets::RaceFinishTips, &TextPresets::PilotDownTips, &TextPresets::FuelEmptyTips,
                       &TextPresets::MissingCargoTips})
        for (const auto& tag : *list) need(TextPresets::ToLowerAscii(tag));
    for (auto& [value, name] : engine::EnumValues<RaceEndReason>())
        need(TextPresets::ToLowerAscii(TextPresets::EnumValueTag(value)));
    // Both spellings of the rarity keys are listed because the rarity lookup uses both.
    for (const char* key : {"rarity_type_common", "rarity_type_rare", "rarity_type_epic", "raritytype_common",
                            "raritytype_legendary", "coins", "crystals", "keycards", "xmas_bell", "halloween_candy"})
        need(key);
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
    // Tags are lowered before the search, so an entry with a capital in its key could never be
    // found.
    for (auto it = doc.begin(); it != doc.end(); ++it) EXPECT_EQ(it.key(), TextPresets::ToLowerAscii(it.key()));

    // The texts that take arguments format with the arguments the game passes.
    TextPresets::ApplyLocalization(*text, *text);
    engine::LogCapture logs;
    for (auto key : {InGameText::FORMAT_DAYS, InGameText::FORMAT_HOURS, InGameText::FORMAT_MINUTES})
        EXPECT_EQ(TextPresets::GetLocalization(key, 1, 2).find('{'), std::string::npos);
    EXPECT_NE(TextPresets::GetLocalization(InGameText::RACEENDREASON_MISSION_N_FAILED, 5).find('5'), std::string::npos);
    EXPECT_TRUE(logs.Lines().empty());
    // There is no fixture here to clear the shared texts.
    TextPresets::Clear();
}
