#include "screens/RaceStatsWindowConfig.h"

#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"

#include <fmt/format.h>

namespace Zelv::UI {

using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;

void RaceStatsWindowConfig::SetFinishRewards(const std::vector<CompositeResource>& rewards) {
    CompositeResource sum;
    for (const auto& r : rewards) sum = sum + r;
    SetChestsData({sum}, UI::ChestType::AsIs, false);
    OpenedFromUIWindow = Flow::UiWindows::RaceStats;
}

Data::MissionPtr RaceStatsWindowConfig::MissionDataItem() const {
    if (Sources::CurrentMission) return Sources::CurrentMission();
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return nullptr;
    auto mission = progress->CurrentMission();
    if (!mission) return nullptr;
    return Data::GameMissionsManager::Instance().GetGameItemByID(mission->ID);
}

int RaceStatsWindowConfig::CoinsAll() const { return Sources::TrackCoinsCount ? Sources::TrackCoinsCount() : 0; }

bool RaceStatsWindowConfig::IsThreeStars() const {
    auto mission = MissionDataItem();
    return mission && StarsCount == mission->MaxStars;
}

int RaceStatsWindowConfig::PackageDamage() const {
    auto mission = MissionDataItem();
    return (mission ? mission->GetMissionPackagesTotalHP() : 0) - PackageCondition;
}

std::vector<RaceStatsRules::FinishButton> RaceStatsRules::GetFinishButtons(bool isFinish, bool hasFirstMissionOnly,
                                                                          bool canShare, bool runRepeatsItself) {
    std::vector<FinishButton> buttons;
    if (isFinish) {
        buttons = {FinishButton::RestartWithConstructorWin, FinishButton::SelectMission, FinishButton::Continue};
    } else {
        if (!hasFirstMissionOnly || runRepeatsItself) buttons.push_back(FinishButton::RestartWithConstructorLoss);
        buttons.push_back(FinishButton::FastRestart);
    }
    if (canShare) buttons.push_back(FinishButton::Share);
    return buttons;
}

bool RaceStatsRules::RunRepeatsItself(const RaceStatsWindowConfig& c) {
    using GameModes::RaceEndReason;
    if (c.IsWin()) return false;
    return c.EndReason == RaceEndReason::MissingCargoOrPackage || c.EndReason == RaceEndReason::FuelEmpty ||
           c.RaceTime.count() <= 0 || c.Mileage <= kStandstillMileage;
}

int RaceStatsRules::AddEarnedStars(const RaceStatsWindowConfig& config, int starSlots, bool skipAnimations) {
    auto& stars = GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::STARS);
    int counter = config.PrevStarsCount;
    int added = 0;
    for (int i = 0; i < starSlots && i < config.StarsCount; ++i) {
        if (counter <= 0) {
            stars.SetBalance(stars.RealBalance() + 1, skipAnimations);
            ++added;
        }
        --counter;
    }
    return added;
}

RaceStatsRules::RowStage RaceStatsRules::RewardRow::Stage() const {
    if (Claimed && !InLastRace) return RowStage::Hidden;
    if (Claimed && Reward.CurrencyType != CurrencyTypes::COINS) return RowStage::PopInAndFly;
    return RowStage::PopIn;
}

std::array<RaceStatsRules::RewardRow, 3> RaceStatsRules::RewardRows(const RaceStatsWindowConfig& c) {
    auto firstWin = c.IsFirstWinPassedReward();
    auto threeStars = c.IsThreeStarsPassedReward();
    return {{
        {"COLLECTED", fmt::format("{0}/{1}", c.CoinsRewarded, c.CoinsAll()), c.IsCollectedAllCoinsReward(),
         c.IsCollectedAllCoinsPassed(), c.IsAnyCoinsCollected()},
        {"FIRST_WIN", fmt::format("{0}/{1}", c.IsFirstWinPassed() ? firstWin.Price : 0, firstWin.Price), firstWin,
         c.IsFirstWinPassed(), c.IsFirstWin()},
        {"THREE_STARS", fmt::format("{0}/{1}", c.IsThreeStars() ? threeStars.Price : 0, threeStars.Price), threeStars,
         c.IsThreeStarsPassed(), c.IsThreeStarsFirstTime()},
    }};
}

std::string RaceStatsRules::AdvertRowText(const RaceStatsWindowConfig& c) { return fmt::format("+{0}", c.CoinsRewarded); }

GameModes::GameModeState RaceStatsRules::StateOf(CloseTarget target) {
    switch (target) {
        case CloseTarget::NextMission: return GameModes::GameModeState::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH;
        case CloseTarget::Restart: return GameModes::GameModeState::TO_GAME_SCENE_WITH_CONSTRUCTOR_SKIP;
        case CloseTarget::SelectMission:
        case CloseTarget::Constructor: break;
    }
    return GameModes::GameModeState::TO_MAIN_MENU_FROM_FAIL;
}

}  // namespace Zelv::UI
