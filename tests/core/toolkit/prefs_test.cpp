// Typed preference keys, keyed flags and JSON values, over a store of the test's own.
#include "core/toolkit/DeviceUtils.h"
#include "core/toolkit/PlayerPrefs.h"

#include "engine/base/Log.h"
#include "engine/services/Json.h"
#include "engine/services/Preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Brantle;

namespace {

// A number and a list, so that a wrong JSON type can be tried in either field: "five" or 1e12 for
// week, 7 for done.
struct Board {
    int week = 0;
    std::vector<std::string> done;
};
// The tests spell out the serialised form by hand, week before done, so renaming or reordering the
// fields here changes the texts they must expect.
ROVER_JSON_FIELDS(Board, week, done)

class PrefsTest : public ::testing::Test {
protected:
    // One store serves the whole suite. The process id in the file name keeps test processes
    // running side by side apart, and a file left under the same name is removed before opening,
    // so no old values are read.
    static void SetUpTestSuite() {
        file = std::filesystem::temp_directory_path() / ("core_toolkit_prefs_" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(file);
        engine::Preferences::Open(file);
    }
    // The store is closed before its files are removed. The suffixes cover the database itself and
    // the two side files SQLite keeps in write-ahead mode; the error_code overload keeps a failed
    // removal from throwing out of the teardown.
    static void TearDownTestSuite() {
        engine::Preferences::Close(false);
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix, ec);
    }
    // Stored values outlive a single test, so each one starts from an emptied store. Saving
    // afterwards keeps the deletion from being still pending when a test asks HasPendingChanges.
    void SetUp() override {
        engine::Preferences::DeleteAll();
        engine::Preferences::Save();
    }
    // Static because the suite-level functions use it while no fixture object exists.
    static inline std::filesystem::path file;
};

}  // namespace

// A stored key is "#key_", the family's type name, two underscores and the enumerator's name.
// Values are found again by this text, so renaming an enumerator loses what was stored under the
// old name.
TEST_F(PrefsTest, KeyNamesHaveTheFamilyPrefixAndTwoUnderscores) {
    EXPECT_EQ(BoolPlayerPref::GetKeyName(BoolPrefKey::CheatMode), "#key_Boolean__CheatMode");
    EXPECT_EQ(IntPlayerPref::GetKeyName(IntPrefKey::total_pay_amount), "#key_Int32__total_pay_amount");
    EXPECT_EQ(StringPlayerPref::GetKeyName(StringPrefKey::agenda_save_data), "#key_String__agenda_save_data");
    // The numbers are pinned too: inserting or moving an enumerator ahead of these two fails here
    // although the key names would stay the same.
    EXPECT_EQ(static_cast<int>(BoolPrefKey::ShowRateMe), 5);
    EXPECT_EQ(static_cast<int>(StringPrefKey::max_changed_mission_id), 3);
}

TEST_F(PrefsTest, TypedFamiliesReadDefaultsAndStoredValues) {
    EXPECT_FALSE(BoolPlayerPref::Get(BoolPrefKey::HasPay));
    EXPECT_FALSE(BoolPlayerPref::HasKey(BoolPrefKey::HasPay)) << "reading writes nothing";
    BoolPlayerPref::Set(BoolPrefKey::HasPay, true, true);
    EXPECT_TRUE(BoolPlayerPref::Get(BoolPrefKey::HasPay));
    // The untyped read shows the stored form: a true flag is the integer 1 under the generated key
    // name.
    EXPECT_EQ(engine::Preferences::GetInt("#key_Boolean__HasPay"), 1);
    EXPECT_FALSE(engine::Preferences::Store().HasPendingChanges()) << "save flushes";

    // A flag stored as anything but 1 reads false.
    engine::Preferences::SetInt("#key_Boolean__CheatMode", 2);
    EXPECT_FALSE(BoolPlayerPref::Get(BoolPrefKey::CheatMode));

    // The last argument decides whether the write is flushed. With false the new value can be read
    // at once, yet the store still reports a pending change.
    IntPlayerPref::Set(IntPrefKey::total_pay_time, 3, false);
    EXPECT_EQ(IntPlayerPref::Get(IntPrefKey::total_pay_time), 3);
    EXPECT_TRUE(engine::Preferences::Store().HasPendingChanges());
    StringPlayerPref::Set(StringPrefKey::max_changed_mission_id, "l1_m5", true);
    EXPECT_EQ(StringPlayerPref::Get(StringPrefKey::max_changed_mission_id), "l1_m5");
    EXPECT_EQ(StringPlayerPref::Get(StringPrefKey::ad_sales_save_data), "");

    StringPlayerPref::Delete(StringPrefKey::max_changed_mission_id, true);
    EXPECT_FALSE(StringPlayerPref::HasKey(StringPrefKey::max_changed_mission_id));

    // An override default replaces the family's default for that key only.
    IntPlayerPref::Instance().AddDefault(IntPrefKey::total_reward_time, 9);
    // This key was never stored, so the read reaches the override, 9, while the default of
    // total_pay_amount stays 0.
    EXPECT_EQ(IntPlayerPref::Get(IntPrefKey::total_reward_time), 9);
    EXPECT_EQ(IntPlayerPref::GetDefault(IntPrefKey::total_pay_amount), 0);
    // The override sits in the shared family instance, and SetUp empties only the store, so the
    // default is put back by hand for the tests that follow.
    IntPlayerPref::Instance().AddDefault(IntPrefKey::total_reward_time, 0);

    // After deleting every preference each key reads its default.
    engine::Preferences::DeleteAll();
    EXPECT_FALSE(BoolPlayerPref::Get(BoolPrefKey::HasPay));
    EXPECT_EQ(IntPlayerPref::Get(IntPrefKey::total_pay_time), 0);
}

// Unlike the typed families, these reads have a side effect: a missing key is created with the
// default that is returned.
TEST_F(PrefsTest, MissionFlagsWriteTheirDefaultWhenRead) {
    EXPECT_FALSE(PlayerPrefTools::MissionFirstWinRewardGetDone("m1"));
    // Adjacent literals are joined, so the mission id follows the prefix with no separator between
    // them.
    EXPECT_TRUE(engine::Preferences::HasKey("##mission_first_reward_get_done" "m1"));
    // The -1 would come back for a missing key, so a result of 0 proves that the read stored a
    // false flag.
    EXPECT_EQ(engine::Preferences::GetInt("##mission_first_reward_get_done" "m1", -1), 0);
    PlayerPrefTools::SetMissionFirstWinRewardGetDone("m1", true, true);
    EXPECT_TRUE(PlayerPrefTools::MissionFirstWinRewardGetDone("m1"));
    PlayerPrefTools::SetMissionThreeStarRewardGetDone("l1_m2", true, false);
    EXPECT_EQ(engine::Preferences::GetInt("##mission_three_star_reward_get_done" "l1_m2"), 1);
    EXPECT_TRUE(PlayerPrefTools::GetBool("fresh", true));
    EXPECT_EQ(engine::Preferences::GetInt("fresh"), 1);
}

// The counter is kept per agenda id, which ends the key. Two completions of 7 take its count from
// 0 to 2 and leave 8 at 0.
TEST_F(PrefsTest, AgendaCompletionsCount) {
    PlayerPrefTools::CompleteAgenda(7, true);
    PlayerPrefTools::CompleteAgenda(7, true);
    EXPECT_EQ(PlayerPrefTools::GetAgendaCompleteTimes(7), 2);
    EXPECT_EQ(engine::Preferences::GetInt("##agenda_complete_7"), 2);
    EXPECT_EQ(PlayerPrefTools::GetAgendaCompleteTimes(8), 0);
}

TEST_F(PrefsTest, JsonValuesAndTheResetOfACorruptOne) {
    PlayerPrefsHelper::SetPlayerPrefs("StarPassAnimationIsPlayed", true);
    // Values go through JSON here, so a bool is stored as the text "true", not as the integer 1 of
    // the boolean family.
    EXPECT_EQ(engine::Preferences::GetString("StarPassAnimationIsPlayed"), "true");
    EXPECT_TRUE(PlayerPrefsHelper::GetPlayerPrefs("StarPassAnimationIsPlayed", false));

    // Week 1 differs from the 0 of a default-made Board, so a returned fallback can be told from
    // an empty record.
    const Board fallback{1, {"a"}};
    EXPECT_EQ(PlayerPrefsHelper::GetPlayerPrefs("board", fallback).week, 1) << "absent";
    engine::Preferences::SetString("board", "null");
    EXPECT_EQ(PlayerPrefsHelper::GetPlayerPrefs("board", fallback).week, 1) << "JSON null";
    PlayerPrefsHelper::SetPlayerPrefs("board", Board{5, {"x", "y"}});
    auto read = PlayerPrefsHelper::GetPlayerPrefs("board", fallback);
    EXPECT_EQ(read.week, 5);
    EXPECT_EQ(read.done.size(), 2u);

    engine::LogCapture logs;
    // The text breaks off inside the array. Week 5 stands before the break, but the expected
    // result is the whole fallback and nothing salvaged.
    engine::Preferences::SetString("board", "{\"week\": 5, \"done\": [");
    auto reset = PlayerPrefsHelper::GetPlayerPrefs("board", fallback);
    EXPECT_EQ(reset.week, 1);
    EXPECT_TRUE(logs.ContainsSubstring(" caused error. Reseting to default value = {\"week\":1,\"done\":[\"a\"]}"));
    // The fallback is also written back in place of the bad text, so a later read finds valid
    // JSON.
    EXPECT_EQ(engine::Preferences::GetString("board"), "{\"week\":1,\"done\":[\"a\"]}");
    EXPECT_EQ(engine::Preferences::GetString("board.corrupt"), "{\"week\": 5, \"done\": [") << "the bad text is kept aside";

    // JSON of another shape: the fallback, not an empty record, and the same reset.
    for (const char* shape : {"[1, 2]", "{\"week\": \"five\"}", "{\"week\": 1e12}", "{\"week\": 2, \"done\": 7}"}) {
        SCOPED_TRACE(shape);
        engine::Preferences::SetString("board", shape);
        // The same message is expected in each pass, so a line left from the previous shape would
        // satisfy the check below.
        logs.Clear();
        auto other = PlayerPrefsHelper::GetPlayerPrefs("board", fallback);
        // The last shape holds a usable week of 2; getting 1 shows that the record is replaced as
        // a whole, not field by field.
        EXPECT_EQ(other.week, 1);
        EXPECT_EQ(other.done, fallback.done);
        EXPECT_TRUE(logs.ContainsSubstring(" caused error. Reseting to default value = {\"week\":1,\"done\":[\"a\"]}"));
        EXPECT_EQ(engine::Preferences::GetString("board"), "{\"week\":1,\"done\":[\"a\"]}");
        // One side key serves all resets of "board", so it holds the latest bad text only.
        EXPECT_EQ(engine::Preferences::GetString("board.corrupt"), shape);
    }
}

TEST_F(PrefsTest, VibrationSwitchWritesThroughToTheDeviceSetting) {
    using Zelv::Vibration::VibrationManager;
    engine::Preferences::SetInt("IsVibrationActive", 1);
    // The stored 1 is written before the reset, so the manager obtained next starts with the
    // switch on.
    VibrationManager::ResetForTests();
    EXPECT_TRUE(VibrationManager::Instance().IsActive());
    VibrationManager::Instance().SetIsActive(false);
    EXPECT_EQ(engine::Preferences::GetInt("IsVibrationActive", -1), 0);
    EXPECT_FALSE(VibrationManager::Instance().HasVibrator());
    // No result is checked: with the switch off and no vibrator present, the call only has to
    // return normally.
    VibrationManager::Instance().Vibrate(Zelv::Vibration::VibrationTypes::HeavyImpact);
}
