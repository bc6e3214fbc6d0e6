#pragma once
// The outcome of one race as the race mode describes it to the end windows, and the content rules
// of the results window: the buttons of an outcome, the stars counted into the wallet, the three
// reward rows and the advert row, and the game state each exit asks for.
#include "core/flow/GameModeTypes.h"
#include "data/catalogue/GameLocations.h"
#include "rewards/RewardWindowConfig.h"

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace Zelv::UI {

class RaceStatsWindowConfig : public ChestsRewardWindowConfig {
public:
    using Duration = std::chrono::duration<double>;

    struct MissionRewards {
        std::vector<GameCurrency::CurrencyItem> FirstWin, ThreeStars;
    };

    // Where the derived properties read the world: the catalogue item of the player's current
    // mission (unset: the player progress's current mission) and the number of coin pickups
    // placed on the current track (unset: 0). The race world installs the second.
    struct Sources {
        static inline std::function<Data::MissionPtr()> CurrentMission;
        static inline std::function<int()> TrackCoinsCount;
        // What the profile grants for the first win and for three stars on the current mission
        // (unset: the game config's mission rewards).
        static inline std::function<MissionRewards()> Rewards;
    };


    RaceStatsWindowConfig() { OpenedFromUIWindow = Flow::UiWindows::RaceStats; }

    GameModes::RaceEndReason EndReason = GameModes::RaceEndReason::Finish;
    std::string HintText;
    std::string EndText;
    std::string MissionName;
    int PrevStarsCount = 0;
    int StarsCount = 0;
    int Mileage = 0;
    bool IsNewBestTime = false;
    Duration RaceTime{0};
    Duration BestTime{0};
    int CoinsRewarded = 0;
    bool IsLastMissionOnPlanet = false;
    int PackageCondition = 0;
    bool WasCompleted = false;

    // On a finish: the rewards of the profile service's answer, summed into one bundle shown as is.
    void SetFinishRewards(const std::vector<CompositeResource>& rewards);

    Data::MissionPtr MissionDataItem() const;
    int CoinsAll() const;
    bool IsWin() const { return EndReason == GameModes::RaceEndReason::Finish; }
    bool IsAnyCoinsCollected() const { return CoinsRewarded > 0; }
    bool IsThreeStars() const;
    bool IsFirstWin() const { return IsWin() && !WasCompleted; }
    bool IsThreeStarsFirstTime() const { return PrevStarsCount <= 2 && IsThreeStars(); }
    bool IsCollectedAllCoinsPassed() const { return CoinsRewarded == CoinsAll(); }
    bool IsFirstWinPassed() const { return IsWin() || WasCompleted; }
    bool IsThreeStarsPassed() const { return PrevStarsCount == 3 || IsThreeStars(); }
    GameCurrency::CurrencyItem IsCollectedAllCoinsReward() const { return {CoinsRewarded, GameCurrency::CurrencyTypes::COINS}; }
    // The first-win and three-star grants of the current mission, in the config's order.
    MissionRewards RewardsOfMission() const;
    std::vector<GameCurrency::CurrencyItem> IsFirstWinPassedReward() const { return RewardsOfMission().FirstWin; }
    std::vector<GameCurrency::CurrencyItem> IsThreeStarsPassedReward() const { return RewardsOfMission().ThreeStars; }
    int PackageDamage() const;
};

// Content rules of the results window, apart from its drawing and animation.
struct RaceStatsRules {
    enum class CloseTarget { NextMission = 0, Restart = 1, SelectMission = 2, Constructor = 3 };
    enum class FinishButton { RestartWithConstructorWin, SelectMission, Continue, RestartWithConstructorLoss, FastRestart, Share };

    // The buttons of an outcome, in order; share is appended when available. Progress with only
    // the first mission has no restart-with-constructor on a loss, unless the run is one a fast
    // restart would only repeat (`runRepeatsItself`): then the way back to the garage stays.
    static std::vector<FinishButton> GetFinishButtons(bool isFinish, bool hasFirstMissionOnly, bool canShare,
                                                      bool runRepeatsItself);
    // A lost run that the same rover would lose again at once: its package was lost or its energy
    // ran out, or it ended before the run began or before the rover got past the first metre.
    static bool RunRepeatsItself(const RaceStatsWindowConfig& config);
    static constexpr int kStandstillMileage = 1;

    // Raises the wallet's STARS balance by the stars newly earned (at most `starSlots` stars are
    // shown, and counted); the displayed balance follows at once only with `skipAnimations`.
    // Returns the increase, never negative.
    static int AddEarnedStars(const RaceStatsWindowConfig& config, int starSlots, bool skipAnimations);

    enum class RowStage { Hidden, PopIn, PopInAndFly };
    struct RewardRow {
        std::string HeaderKey;
        std::string Text;  // coins: "{0}/{1}"; a grant: its amounts with their icons
        // The row's icon: the first item of the grant that is not coins (coins when it has none).
        GameCurrency::CurrencyItem Reward;
        // Everything the row grants; what flies to the top bar when it is earned now.
        std::vector<GameCurrency::CurrencyItem> Rewards;
        bool Claimed = false;     // checkmark
        bool InLastRace = false;  // opaque; semi-transparent otherwise
        bool Grant = false;       // a grant of the mission (first win, three stars), not the coins picked up
        // Whether an earned row flies to the top bar: every grant (the picked-up coins are counted
        // already) and any other row whose reward is not coins.
        bool Flies() const;
        // The staged animation: claimed rows of an earlier race are hidden; claimed rows earned
        // now pop in and, when they fly, fly their rewards to the top bar.
        RowStage Stage() const;
    };
    // Collected coins, first win, three stars.
    static std::array<RewardRow, 3> RewardRows(const RaceStatsWindowConfig& config);
    // A grant as the row writes it: "150<sprite=0> 2<sprite=1>".
    static std::string GrantText(const std::vector<GameCurrency::CurrencyItem>& items);

    // The advert row: shown when coins were collected, offering "+N".
    static bool ShowsAdvertRow(const RaceStatsWindowConfig& config) { return config.CoinsRewarded > 0; }
    static std::string AdvertRowText(const RaceStatsWindowConfig& config);

    // The game state an exit asks for; SelectMission also opens the mission list.
    static GameModes::GameModeState StateOf(CloseTarget target);
    // The back key (or any close): next mission when the continue button is shown, else the constructor.
    static CloseTarget BackTarget(bool continueShown) { return continueShown ? CloseTarget::NextMission : CloseTarget::Constructor; }
};

}  // namespace Zelv::UI
