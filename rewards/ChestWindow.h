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
#include "ui/widgets/ElementAnimations.h"
#include "ui/widgets/Particles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

// One card of a summary: the reward window's card view showing a reward of any kind, and the card's
// entrance (`Animator`: a fade in from a little below).
class BaseRewardItemUI : public engine::Component {
public:
    engine::Ref<Windows::UIRewardWindowItemAnimation> _view;
    engine::Ref<FadeFromPositionAnimationUI> Animator;
    engine::Ref<UIParticleSystem> _legendaryParticleSystem;  // sparks around a legendary part; may be absent
    std::shared_ptr<Data::UserPart> UserPartReward;            // the owned part last shown

    static void DeclareFields(engine::Fields<BaseRewardItemUI>& f);
    void SetReward(const CurrencyUIAdapter& currency) { SetModel(currency); }
    void SetReward(const PartCardUIAdapter& card) { SetModel(card); }
    void SetReward(const SkinUIAdapter& skin) { SetModel(skin); }
    void SetReward(const LocationUIAdapter& location) { SetModel(location); }
    const std::optional<RewardUIItem>& Model() const { return _model; }
    // The rarity frame and its parent shown or hidden.
    void SetBorderVisibility(bool visible);
    // The card's own reveal of its reward (none before a reward, or for a location).
    std::optional<engine::tween::Sequence> GetRevealSequence();
    // A card under `parent` with its view and entrance.
    static BaseRewardItemUI* Build(engine::GameObject* parent, const std::string& name, const Windows::RewardWindowStyle& style);

private:
    void SetModel(RewardUIItem item);
    std::optional<RewardUIItem> _model;
};

class UIChestAllRewardController : public BaseWindowElementAnimationUI {
public:
    engine::Ref<BaseWindowElementAnimationUI> _rewardHeaderAnimation;  // the header's entrance
    engine::Ref<engine::GameObject> _uiContainerRewardsItem;
    float _rewardItemDelay = 0.1f;
    bool _isAnimatingHeader = true;
    std::vector<engine::Ref<BaseRewardItemUI>> _rewardViews;
    engine::tween::Sequence _sequence;

    static void DeclareFields(engine::Fields<UIChestAllRewardController>& f);
    // The summary's cards: the chests' rewards merged as the reward window merges them.
    void SetRewardItems(const std::vector<ChestRewardUIAdapter>& chests);
    const std::vector<RewardUIItem>& Models() const { return _models; }
    std::optional<engine::tween::Sequence> GetAnimationSequence() override;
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
    // The middle of a canvas's top edge in the world: its position moved up by half its height.
    static engine::Vector3 GetCanvasUp(const engine::ui::Canvas* canvas);

    static UIChestWindow* Build(engine::GameObject* parent);

private:
    engine::Vector3 TopOfScreen() const;
    engine::rx::CompositeDisposable _onWindowEnableSub;
    ChestWindowState _state = ChestWindowState::Chest;
};

}  // namespace Zelv::UI
