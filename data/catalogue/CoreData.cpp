/*
 * Keeps the process-wide roots and replaceable hooks of the game data in file-local globals,
 * reached through the static functions of CoreData and DataHooks. A getter over a function hook
 * calls the installed function or, without one, falls back to a default, so callers get an answer
 * before anything is set. The install time lives in a string preference instead: InstallData reads
 * or creates it, and TimeAfterInstall builds on that.
 */
#include "data/catalogue/CoreData.h"

#include "core/toolkit/PlayerPrefs.h"
#include "engine/base/Log.h"
#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"

#include <charconv>
#include <chrono>
#include <random>
#include <string>

namespace Zelv::Data {

namespace {
// Borrowed pointers: nothing here deletes them, so whoever sets one must keep the object alive or
// set nullptr first.
IPlayerState* g_progress = nullptr;
const IRoverHubMultipliers* g_hub = nullptr;
std::function<std::string(std::string_view)> g_localize;
std::function<int64_t()> g_clock;
std::function<int32_t(int32_t, int32_t)> g_random;
std::function<bool()> g_canGift;

// The largest tick count a date can have (9999-12-31 23:59:59.9999999).
constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;

int64_t UtcTicksNow() { return engine::datetime::TicksFromUnixMillis(engine::datetime::NowUnixMillis()); }

std::mt19937& Engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}
}  // namespace

IPlayerState* CoreData::BasicUserProgress() { return g_progress; }
void CoreData::SetBasicUserProgress(IPlayerState* progress) { g_progress = progress; }

ServerConfig& CoreData::BasicServerConfig() {
    static ServerConfig config;
    return config;
}

int64_t CoreData::InstallData() {
    const char* key = Presets::PrefsPresets::InstallDataTime;
    if (engine::Preferences::HasKey(key)) {
        const std::string text = engine::Preferences::GetString(key);
        int64_t ticks = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
        // The whole text must be one number within the date range: "12x" stops before the end, a
        // negative value parses but fails the range test, and an overflow sets ec.
        if (!text.empty() && ec == std::errc{} && ptr == text.data() + text.size() && ticks >= 0 && ticks <= kMaxTicks)
            return ticks;
        engine::log::Warningf("Install time \"{}\" is not a tick count; recording the current time", text);
    }
    const int64_t now = UtcTicksNow();
    engine::Preferences::SetString(key, std::to_string(now));
    engine::Preferences::Save();
    return now;
}

CoreData::Ticks CoreData::TimeAfterInstall() {
    // Read before the clock, since the first call may store the current time. A device clock set
    // back still gives a positive span: install 1000 and now 400 give 600 ticks.
    const int64_t install = InstallData();
    const int64_t now = UtcTicksNow();
    return Ticks(now >= install ? now - install : install - now);
}

const IRoverHubMultipliers* DataHooks::RoverHub() { return g_hub; }
void DataHooks::SetRoverHub(const IRoverHubMultipliers* hub) { g_hub = hub; }

std::string DataHooks::Localize(std::string_view key) { return g_localize ? g_localize(key) : std::string(key); }
void DataHooks::SetLocalization(std::function<std::string(std::string_view)> lookup) { g_localize = std::move(lookup); }

int64_t DataHooks::RealUtcTime() {
    if (g_clock) return g_clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
void DataHooks::SetClock(std::function<int64_t()> clock) { g_clock = std::move(clock); }

int32_t DataHooks::RandomRange(int32_t minInclusive, int32_t maxExclusive) {
    // An empty or reversed range gives its lower bound without reaching the hook or the
    // distribution, which needs min <= max. Past this line maxExclusive - 1 cannot overflow.
    if (maxExclusive <= minInclusive) return minInclusive;
    if (g_random) return g_random(minInclusive, maxExclusive);
    return std::uniform_int_distribution<int32_t>(minInclusive, maxExclusive - 1)(Engine());
}
void DataHooks::SetRandom(std::function<int32_t(int32_t, int32_t)> random) { g_random = std::move(random); }

bool DataHooks::CanGift() { return g_canGift ? g_canGift() : false; }
void DataHooks::SetCanGift(std::function<bool()> canGift) { g_canGift = std::move(canGift); }

// Player progress, the server config and the state of the random engine stay as they are.
void DataHooks::Reset() {
    g_hub = nullptr;
    g_localize = nullptr;
    g_clock = nullptr;
    g_random = nullptr;
    g_canGift = nullptr;
}

}  // namespace Zelv::Data
