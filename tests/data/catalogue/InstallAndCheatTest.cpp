// The install time and the cheat flag, over an in-memory preference store.
#include "core/toolkit/PlayerPrefs.h"
#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameSetting.h"
#include "engine/base/Log.h"
#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"

#include <gtest/gtest.h>

#include <string>

using namespace Zelv::Data;

namespace {

// No catalogue test may touch the preference file of the user running them.
class InMemoryPreferences : public ::testing::Environment {
public:
    // GoogleTest runs this once before the first test, so the store is already in memory when a
    // fixture calls DeleteAll.
    void SetUp() override { engine::Preferences::OpenInMemory(); }
};
// Initialising this variable is what registers the environment, before the tests run. GoogleTest
// takes ownership of the object, so it must not be deleted here; the variable itself is not read
// again.
[[maybe_unused]] const auto* const g_prefs = ::testing::AddGlobalTestEnvironment(new InMemoryPreferences);

// The tests read and write this key directly, so it has to match the one CoreData uses.
constexpr const char* kInstallKey = "InstallDataTime";
// 2026-12-18T08:00:00.250Z
constexpr int64_t kNowMillis = 1'797'580'800'250;

// Starts each case with an empty store and a stopped clock, so no install time exists yet and now
// is known to the tick.
class InstallTime : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::DeleteAll();
        engine::datetime::SetNowOverrideMillis(kNowMillis);
    }
    void TearDown() override {
        // An empty value ends the override, so later tests get the real clock back.
        engine::datetime::SetNowOverrideMillis(std::nullopt);
        engine::Preferences::DeleteAll();
    }
    static int64_t TicksAt(int64_t unixMillis) { return engine::datetime::TicksFromUnixMillis(unixMillis); }
};

TEST_F(InstallTime, FirstRequestStoresNowAndLaterOnesReturnIt) {
    // This read also writes: with nothing stored, now is saved and returned.
    const int64_t first = CoreData::InstallData();
    EXPECT_EQ(first, TicksAt(kNowMillis));
    // The tick count is stored as decimal text, not as a number.
    EXPECT_EQ(engine::Preferences::GetString(kInstallKey), std::to_string(TicksAt(kNowMillis)));
    EXPECT_EQ(CoreData::TimeAfterInstall(), CoreData::Ticks(0));

    // A day and a half later the stored time is kept.
    engine::datetime::SetNowOverrideMillis(kNowMillis + 36 * 3600 * 1000LL);
    EXPECT_EQ(CoreData::InstallData(), first);
    EXPECT_EQ(engine::Preferences::GetString(kInstallKey), std::to_string(first));
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::hours>(CoreData::TimeAfterInstall()).count(), 36);
}

TEST_F(InstallTime, StoredTimeIsReadAndTheDifferenceIsAbsolute) {
    // Recorded two hours from now (the device clock was moved back since).
    const int64_t later = TicksAt(kNowMillis + 2 * 3600 * 1000LL);
    engine::Preferences::SetString(kInstallKey, std::to_string(later));
    EXPECT_EQ(CoreData::InstallData(), later);
    // The stored time lies ahead of the clock, so a signed difference would be minus two hours.
    EXPECT_EQ(CoreData::TimeAfterInstall(), std::chrono::hours(2));

    const int64_t earlier = TicksAt(kNowMillis) - 7;  // sub-millisecond ticks survive
    engine::Preferences::SetString(kInstallKey, std::to_string(earlier));
    EXPECT_EQ(CoreData::TimeAfterInstall(), CoreData::Ticks(7));
}

TEST_F(InstallTime, ATextThatIsNoTickCountIsReplacedByNow) {
    // The texts fail in different ways: empty, letters, trailing letters, a sign, too large for 64
    // bits, a leading space. The last is all digits and fits in 64 bits but is still refused, so
    // the count has an upper limit of its own.
    for (const char* bad : {"", "abc", "12x", "-5", "99999999999999999999", " 42", "3155378976000000000"}) {
        SCOPED_TRACE(bad);
        engine::Preferences::SetString(kInstallKey, bad);
        // A new capture for each text, so a message logged for an earlier one cannot satisfy the
        // check.
        engine::LogCapture logs;
        EXPECT_EQ(CoreData::InstallData(), TicksAt(kNowMillis));
        // The bad text is overwritten in the store too, so the next read finds a valid count.
        EXPECT_EQ(engine::Preferences::GetString(kInstallKey), std::to_string(TicksAt(kNowMillis)));
        EXPECT_TRUE(logs.ContainsSubstring("is not a tick count"));
    }
}

// Clears both the preferences and the static settings around each case, so the flag starts off and
// is backed by the default store.
class CheatFlag : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Preferences::DeleteAll();
        GameSetting::Reset();
    }
    void TearDown() override {
        GameSetting::Reset();
        engine::Preferences::DeleteAll();
    }
};

TEST_F(CheatFlag, LivesInTheCheatModePreference) {
    EXPECT_FALSE(GameSetting::IsCheat());
    GameSetting::SetIsCheat(true);
    // The flag is kept as the integer 1 under a key that ends in the enum member's name.
    EXPECT_EQ(engine::Preferences::GetInt("#key_Boolean__CheatMode"), 1);
    EXPECT_TRUE(Brantle::BoolPlayerPref::Get(Brantle::BoolPrefKey::CheatMode));
    EXPECT_TRUE(GameSetting::IsCheat());

    // Written by the preference layer, read by the game setting.
    Brantle::BoolPlayerPref::Set(Brantle::BoolPrefKey::CheatMode, false, false);
    EXPECT_FALSE(GameSetting::IsCheat());
    engine::Preferences::SetInt("#key_Boolean__CheatMode", 2);  // only exactly 1 reads as on
    EXPECT_FALSE(GameSetting::IsCheat());
}

TEST_F(CheatFlag, AReplacedStoreLeavesThePreferenceAloneUntilReset) {
    bool stored = false;
    // Both functions refer to the local variable, so this store must be replaced by Reset before
    // the case returns.
    GameSetting::SetCheatStore([&] { return stored; }, [&](bool v) { stored = v; });
    GameSetting::SetIsCheat(true);
    EXPECT_TRUE(stored);
    EXPECT_TRUE(GameSetting::IsCheat());
    EXPECT_FALSE(engine::Preferences::HasKey("#key_Boolean__CheatMode"));

    GameSetting::Reset();
    // Reads the preference again, which was never written, so the flag is off although the local
    // variable is still true.
    EXPECT_FALSE(GameSetting::IsCheat());
    // Cleared so that a write to the old store would show; it would otherwise still be true from
    // before.
    stored = false;
    GameSetting::SetIsCheat(true);
    EXPECT_FALSE(stored);  // the replaced store is no longer written
    EXPECT_EQ(engine::Preferences::GetInt("#key_Boolean__CheatMode"), 1);
}

}  // namespace
