/*
 * Turns the recorded numbers of one race into what the results window shows and asks for. The
 * derived values look up the mission through MissionDataItem, where an installed source function
 * wins over the player's progress, so grants, three stars and package damage all refer to the same
 * mission. RewardRows packs those values into rows, and Stage then picks the animation from a
 * row's flags. The rules read the record without changing it, but AddEarnedStars writes the shared
 * STARS balance, so a second call with the same record adds the same stars again.
 */
#include "screens/RaceStatsWindowConfig.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "data/profile/Wallet.h"

#include <fmt/format.h>

namespace Zelv::UI {

using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyTypes;

// Adds the bundles onto a default-constructed one, so an empty list still passes one bundle on.
void RaceStatsWindowConfig::SetFinishRewards(const std::vector<CompositeResource>& rewards) {
    CompositeResource sum;
    for (const auto& r : rewards) sum = sum + r;
    SetChestsData({sum}, UI::ChestType::AsIs, false);
    OpenedFromUIWindow = Flow::UiWindows::RaceStats;
}

// Null means that no progress is loaded or no mission is current, so callers must test the result.
Data::MissionPtr RaceStatsWindowConfig::MissionDataItem() const {
    if (Sources::CurrentMission) return Sources::CurrentMission();
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return nullptr;
    auto mission = progress->CurrentMission();
    if (!mission) return nullptr;
    return Data::GameMissionsManager::Instance().GetGameItemByID(mission->ID);
}

RaceStatsWindowConfig::MissionRewards RaceStatsWindowConfig::RewardsOfMission() const {
    if (Sources::Rewards) return Sources::Rewards();
    MissionRewards out;
    auto mission = MissionDataItem();
    const auto& config = Data::CoreData::BasicServerConfig().ServerGameConfig;
    // The lookup runs only with both a mission and a config; otherwise both grants stay empty.
    const auto* m = mission && config ? config->Missions.Find(mission->ID()) : nullptr;
    if (!m) return out;
    // The strings are parsed in order: if the second one throws, the first-win grant already read
    // is kept, and the warning names the mission.
    try {
        if (m->FirstWinReward) out.FirstWin = Data::APIExtension::StringToCurrencies(*m->FirstWinReward);
        if (m->ThreeStarsReward) out.ThreeStars = Data::APIExtension::StringToCurrencies(*m->ThreeStarsReward);
    } catch (const std::exception& e) {
        engine::log::Warning(std::string("RaceStatsWindowConfig: the rewards of ") + mission->ID() + " cannot be read: " + e.what());
    }
    return out;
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
        // A loss with only the first mission open, whose run does not repeat itself, leaves
        // FastRestart alone, plus Share when available.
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

// The counter skips stars already owned. With 1 previous star, 3 stars now and 3 slots it runs 1,
// 0, -1, so the last two passes add a star and the result is 2.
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

bool RaceStatsRules::RewardRow::Flies() const { return Grant ? !Rewards.empty() : Reward.CurrencyType != CurrencyTypes::COINS; }

RaceStatsRules::RowStage RaceStatsRules::RewardRow::Stage() const {
    // Zero coins on a track without a count compare as all collected, yet InLastRace is false
    // then, so that row is hidden.
    if (Claimed && !InLastRace) return RowStage::Hidden;
    if (Claimed && Flies()) return RowStage::PopInAndFly;
    return RowStage::PopIn;
}

// A currency without an icon number is written as its bare amount, and an empty grant gives an
// empty string.
std::string RaceStatsRules::GrantText(const std::vector<CurrencyItem>& items) {
    std::string out;
    for (const auto& item : items) {
        // the rich-text icon numbers of the currencies
        int icon = item.CurrencyType == CurrencyTypes::COINS      ? 0
                   : item.CurrencyType == CurrencyTypes::CRYSTALS ? 1
                   : item.CurrencyType == CurrencyTypes::KEYCARDS ? 5
                                                                  : -1;
        if (!out.empty()) out += ' ';
        out += icon < 0 ? std::to_string(item.Price) : fmt::format("{0}<sprite={1}>", item.Price, icon);
    }
    return out;
}

namespace {
CurrencyItem IconOf(const std::vector<CurrencyItem>& items) {
    for (const auto& item : items)
        if (item.CurrencyType != CurrencyTypes::COINS) return item;
    // An empty grant still needs an icon, so it gets zero coins.
    return items.empty() ? CurrencyItem(0, CurrencyTypes::COINS) : items.front();
}
}  // namespace

std::array<RaceStatsRules::RewardRow, 3> RaceStatsRules::RewardRows(const RaceStatsWindowConfig& c) {
    // Read once, so that both grant rows come from the same answer.
    const auto grants = c.RewardsOfMission();
    return {{
        {"COLLECTED", fmt::format("{0}/{1}", c.CoinsRewarded, c.CoinsAll()), c.IsCollectedAllCoinsReward(),
         {c.IsCollectedAllCoinsReward()}, c.IsCollectedAllCoinsPassed(), c.IsAnyCoinsCollected()},
        {"FIRST_WIN", GrantText(grants.FirstWin), IconOf(grants.FirstWin), grants.FirstWin, c.IsFirstWinPassed(), c.IsFirstWin(), true},
        {"THREE_STARS", GrantText(grants.ThreeStars), IconOf(grants.ThreeStars), grants.ThreeStars, c.IsThreeStarsPassed(),
         c.IsThreeStarsFirstTime(), true},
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
    // Leaving for the mission list and for the constructor share this state.
    return GameModes::GameModeState::TO_MAIN_MENU_FROM_FAIL;
}

}  // namespace Zelv::UI
