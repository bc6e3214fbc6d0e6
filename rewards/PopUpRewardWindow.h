#pragma once
// A reward pop-up that reveals the rewards of one configuration one card at a time, a tap (or the
// back key) for each, over a slowly turning shine; it closes once every reward has been shown.
// Nothing opens it yet: every reward flow uses the reward window.
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "rewards/ChestController.h"
#include "rewards/RewardAdapters.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/ViewUI.h"

#include <deque>
#include <memory>
#include <random>

namespace Zelv::UI {

class PopUpRewardWindow : public WindowUI {
public:
    engine::Ref<ChestRewardItemComponent> _uiReward;
    engine::Ref<engine::ui::Button> _uiButtonTapToContinue;
    engine::Ref<engine::ui::Text> _uiTextTapToContinue;
    engine::Ref<engine::ui::Image> _uiImageShine;
    std::shared_ptr<ExpRewardWindowConfig> _expRewardConfig;
    std::deque<CurrencyUIAdapter> _currencyRewards;
    std::deque<PartCardUIAdapter> _cardsRewards;
    std::deque<SkinUIAdapter> _skinPartsRewards;
    engine::tween::Tween _shineAnimation;
    engine::tween::Sequence _rewardAnimSequence;

    static void DeclareFields(engine::Fields<PopUpRewardWindow>& f);
    // The queues are the configuration's rewards: every list replaces its queue, an empty one too,
    // so nothing of an earlier configuration is shown again.
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override;
    void OnBackButton() override { ShowNextReward(); }
    void Close() override;
    void StartIdleAnimation();
    void ShowNextReward();
    // The reward on show, if any.
    const std::optional<RewardUIItem>& Shown() const { return _shown; }

    static inline std::mt19937 random{std::random_device{}()};
    // Builds the pop-up under parent (inactive until opened).
    static PopUpRewardWindow* Build(engine::GameObject* parent);

private:
    std::optional<RewardUIItem> _shown;
};

}  // namespace Zelv::UI
