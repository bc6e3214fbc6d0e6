#pragma once
// The single-reward window shows the rewards of one configuration as reward cards, one card per
// tap, without box, shine or summary; the tap after the last card closes it, and closing brings
// every displayed balance to the real one. The update reward window is a window with one submit
// button that closes it.
#include "engine/tween/Tween.h"
#include "rewards/ChestController.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/Buttons.h"
#include "ui/ViewUI.h"

#include <functional>
#include <memory>
#include <optional>

class UISingleRewardController : public engine::Component {
public:
    struct UISingleRewardOptions {
        Zelv::UI::ChestRewardUIAdapter RewardChest;
        std::function<void()> OnStartCallback;
        std::function<void()> OnEndCallback;
    };

    engine::Ref<ChestRewardItemComponent> _rewardItem;

    void SetReward(UISingleRewardOptions options);
    // The next reward out of the current chest: currencies, part cards, skins, locations.
    bool GetReward(Zelv::UI::RewardUIItem& item);
    // Plays the next reward's card between the start and end callbacks; false when none is left.
    bool TryPlayAnimation();
    // The coins before the rewards, where the card's own-balance counter starts.
    void SetInitCurrencyValue(int initCoinsValue);

    bool IsPlaying() const { return _sequence.IsActive(); }
    const std::optional<Zelv::UI::RewardUIItem>& CurrentItem() const { return _currentItem; }

    void OnDisable() override;

private:
    UISingleRewardOptions _options;
    engine::tween::Sequence _sequence;
    Zelv::UI::ChestRewardUIAdapter _currentChest;
    std::optional<Zelv::UI::RewardUIItem> _currentItem;
};

namespace Zelv::UI {

class UISingleRewardWindow : public WindowUI {
public:
    engine::Ref<UISingleRewardController> _uiSingleRewardController;
    engine::Ref<CustomButton> _fullScreenButton;
    engine::Ref<engine::ui::Text> _promptText;

    UISingleRewardWindow();
    void InitTextFields() override;
    TopPanel::State TopPanelState() const override { return _topPanel; }
    void Awake() override;
    void Open(bool isForce) override;
    // Keeps the configuration only: the window keeps its own modality.
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void Close() override;
    // The next reward, or the close when none is left.
    void TryPlayAnimation();

    int CloseCount() const { return _closes; }
    static UISingleRewardWindow* Build(engine::GameObject* parent);

private:
    std::shared_ptr<RewardWindowConfig> _rewardWindowConfig;
    TopPanel::State _topPanel;
    bool _open = false;
    int _closes = 0;
};

class UpdateRewardWindow : public WindowUI {
public:
    engine::Ref<engine::ui::Button> _submitButton;
    engine::Ref<engine::GameObject> _rewardTransform;  // the window's own content; not touched
    engine::Ref<engine::ui::Text> _submitText;

    UpdateRewardWindow();
    void InitTextFields() override;
    TopPanel::State TopPanelState() const override { return _topPanel; }
    void InitButtons() override;
    void OnSubmitClick();
    void Close() override;

    static UpdateRewardWindow* Build(engine::GameObject* parent);

private:
    TopPanel::State _topPanel;
};

}  // namespace Zelv::UI
