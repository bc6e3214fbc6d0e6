#pragma once
// The chest window: the chests of a configuration one after another, each dropping in and opening
// with its rewards one a tap, then a summary of everything that chest held (the reward window's
// own summary rule). Nothing opens it yet: every reward flow uses the reward window.
#include "engine/tween/Tween.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "rewards/ChestController.h"
#include "rewards/RewardWindow.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/ViewUI.h"

#include <memory>
#include <vector>

namespace Zelv::UI {

class UIChestAllRewardController : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _rewardHeader;
    engine::Ref<engine::GameObject> _uiContainerRewardsItem;
    float _rewardItemDelay = 0.1f;
    bool _isAnimatingHeader = true;
    std::vector<engine::Ref<Windows::UIRewardWindowItemAnimation>> _rewardViews;
    engine::tween::Sequence _sequence;

    static void DeclareFields(engine::Fields<UIChestAllRewardController>& f);
    // The summary's cards: the chests' rewards merged as the reward window merges them.
    void SetRewardItems(const std::vector<ChestRewardUIAdapter>& chests);
    const std::vector<RewardUIItem>& Models() const { return _models; }
    engine::tween::Sequence GetAnimationSequence();
    bool TryPlayRewards(std::function<void()> onComplete = {});
    // The sound variant of each of n cards: rising from 0 to 2 in thirds, the last one 3.
    static std::vector<int> SoundVariants(int n);
    void OnDisable() override;

private:
    std::vector<RewardUIItem> _models;
    bool _started = false;
};

class UIChestWindow : public WindowUI {
public:
    enum class ChestWindowState { Chest = 0, AllRewards = 1 };
    engine::Ref<UIChestController> _uiChestController;
    engine::Ref<UIChestAllRewardController> _uiChestAllRewardController;
    engine::Ref<engine::ui::RectTransform> _finishMarkerTransform;
    engine::Ref<engine::ui::Button> _fullscreenButton;
    std::shared_ptr<ChestsRewardWindowConfig> _chestConfig;
    UIChestController::UIChestControllerOptions _options;

    UIChestWindow() { _topPanelState.ShowBackground = false; }
    static void DeclareFields(engine::Fields<UIChestWindow>& f);
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnBackButton() override { OnContinueClick(); }
    void Close() override;
    void SetNextChest(const ChestRewardUIAdapter& chest);
    void SetWindowState(ChestWindowState state);
    void OnContinueClick();
    ChestWindowState State() const { return _state; }

    static UIChestWindow* Build(engine::GameObject* parent);

private:
    engine::rx::CompositeDisposable _onWindowEnableSub;
    ChestWindowState _state = ChestWindowState::Chest;
};

}  // namespace Zelv::UI
