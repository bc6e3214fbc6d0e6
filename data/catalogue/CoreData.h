#pragma once
// Static roots of the game data and the hooks through which the catalogues reach the rest of the
// game (player progress, rover hub, localisation, clock, random numbers, the SDK's gift switch).
#include "data/catalogue/GameConfig.h"
#include "data/catalogue/PlayerState.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Zelv::Data {

struct ServerConfig {
    std::shared_ptr<const Backend::SubGameConfig> ServerGameConfig;
};

struct CoreData {
    static constexpr std::string_view APP_VERSION = "1.2.4";
    static constexpr int32_t INT_APP_VERSION = 124;
    static constexpr int32_t ANDR_INT_APP_VERSION = 12401;

    enum class GameModeId : int32_t { None = 0, MAIN_MENU = 1, RACE_NORMAL = 100 };
    enum class GameLinkingStates : int32_t { NEW_PROFILE = 0, THIS_PROFILE = 1, OLD_PROFILE = 2 };

    // The player progress; nullptr while there is none (every rule then sees an empty player).
    static IPlayerState* BasicUserProgress();
    static void SetBasicUserProgress(IPlayerState* progress);

    static ServerConfig& BasicServerConfig();

    // A span of 100-nanosecond ticks.
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
    // The install time as a tick count (100-nanosecond units since 0001-01-01 00:00:00 UTC). The first
    // request stores the current UTC time, in decimal, in the string preference "InstallDataTime";
    // later requests return the stored time. A stored text that is not a valid tick count is
    // replaced by the current time (with a warning) rather than read as garbage.
    static int64_t InstallData();
    // How far the current UTC time is from the install time, either way.
    static Ticks TimeAfterInstall();
};

struct DataHooks {
    // The race rover hub while one exists, else nullptr.
    static const IRoverHubMultipliers* RoverHub();
    static void SetRoverHub(const IRoverHubMultipliers* hub);

    // Localised text of a key (default: the key itself).
    static std::string Localize(std::string_view key);
    static void SetLocalization(std::function<std::string(std::string_view)> lookup);

    // The network-synchronised time, whole seconds since 1970-01-01 UTC (default: the system clock).
    static int64_t RealUtcTime();
    static void SetClock(std::function<int64_t()> clock);

    // A uniform integer in [minInclusive, maxExclusive) (default: a seeded Mersenne twister).
    static int32_t RandomRange(int32_t minInclusive, int32_t maxExclusive);
    static void SetRandom(std::function<int32_t(int32_t, int32_t)> random);

    // Whether gift codes can be redeemed (the SDK facade's answer; default false).
    static bool CanGift();
    static void SetCanGift(std::function<bool()> canGift);

    // Back to the defaults (tests).
    static void Reset();
};

}  // namespace Zelv::Data
