#pragma once
// Reward window configurations. Every flow that grants something has the profile service credit
// it first, then describes the credited bundles here; the configuration turns them into one chest
// of presentation records whose "before" values are counted backwards from the balances of now
// (the real wallet balances and the free cards the player holds).
#include "data/catalogue/CompositeResource.h"
#include "data/profile/ServiceHooks.h"
#include "engine/kernel/Math.h"
#include "rewards/RewardAdapters.h"
#include "core/flow/FlowServices.h"
#include "ui/ViewUI.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

class RewardWindowConfig : public BaseWindowConfig, public Backend::ICurrencyChestConfig {
public:
    RewardWindowConfig() { IsModal = true; }

    std::optional<std::string> Header;  // set only by the part-pack purchase
    UI::ChestType ChestType = UI::ChestType::Small;
    std::deque<ChestRewardUIAdapter> RewardedChests;  // one record once the data are set
    int InitCoinsValue = 0;                           // coins before every reward of the configuration
    bool ShowStarPass = false;

    // Keeps the bundles (already credited) and builds the chest from them and the balances of now.
    void SetChestsData(const std::vector<CompositeResource>& chests, UI::ChestType chestType, bool showStarPass);
    // One currency change from `before` to `after`, shown without a box. The amount is shown even
    // when it is 0 or negative. The bundles and the star-pass flag stay as they are.
    void SetCurrencyChestData(GameCurrency::CurrencyTypes currencyTypes, int32_t before, int32_t after) override;
    // Rebuilds the chest from the kept bundles with the balances of now (after a further credit,
    // such as an advert doubling the race coins).
    void ReInitValueBeforeAdding() { InitValueBeforeAdding(_chestRewards); }

    const std::vector<CompositeResource>& ChestRewards() const { return _chestRewards; }

private:
    void InitValueBeforeAdding(const std::vector<CompositeResource>& chests);
    std::vector<CompositeResource> _chestRewards;
};

class ChestsRewardWindowConfig : public RewardWindowConfig {
public:
    Flow::UiWindows OpenedFromUIWindow = Flow::UiWindows::Planets;
    engine::Vector3 StartPosition{};
};

// Configuration of the tap-through reward pop-up.
class ExpRewardWindowConfig : public BaseWindowConfig {
public:
    ExpRewardWindowConfig() { IsModal = true; }
    BaseRewardUIAdapter BaseRewards;
};

}  // namespace Zelv::UI
