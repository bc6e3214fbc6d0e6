#pragma once
// The reward window: the one window that shows what a reward flow has just credited. It plays the
// box of the chest (unless shown as is), then every currency, part card and pilot skin one at a
// time, each waiting for a tap, then a summary of all rewards when there are two or more, and
// closes itself. It credits nothing: the flow credited before opening it. However it closes (the
// end of the presentation, the back key, closing mid-animation, closing twice) every displayed
// balance jumps to the real one, and nothing is granted again.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/TweenHelpers.h"
#include "engine/kernel/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "rewards/ChestBox.h"
#include "rewards/RewardWindowConfig.h"
#include "rewards/UIFx.h"
#include "ui/ViewUI.h"
#include "ui/widgets/ElementAnimations.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {
class CardSliderAnimationUI;
class CurrencySlot;
}
namespace Zelv::GameCurrency {
class Currency;
}

namespace Zelv::UI::Windows {

// Timings and sizes of the window, read from content (UI/RewardWindow); defaults when absent.
struct RewardWindowStyle {
    float FullscreenPauseDuration = 0.8f;  // before the tap prompt shows
    float ItemSequenceDelay = 0.12f;       // between the summary's cards
    float PopDuration = 0.35f;             // header, value and card pops
    float CountDuration = 0.6f;            // balance counters
    float BoxDuration = 0.6f;              // the box landing and opening
    float ShineDuration = 0.35f;
    float SummarySpacing = 200;            // summary cards, centre to centre
    float CardScale = 1.35f;               // the single card, against the summary's
    // Parses the resource; keys it does not know or values of the wrong type are an error.
    static RewardWindowStyle Parse(const std::string& json);
    // The content resource, or the defaults (logged) when it is missing or malformed.
    static RewardWindowStyle Load();
};

// --- containers: the views inside a card for one kind of reward

class RewardCurrencyContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _uiImageCurrency;
    engine::Ref<engine::ui::Text> _uiTextCurrencyQuantity;
    engine::Ref<engine::ui::Text> _uiTextCurrencyName;
    engine::Ref<engine::ui::Text> _uiTextYourCurrency;
    engine::Ref<engine::ui::Text> _uiTextUserCurrencyValue;
    GameCurrency::CurrencyItem _currencyBeforeIncrement;

    // Icon, quantity, name and the player's balance before the reward.
    void SetCurrencyData(const CurrencyUIAdapter& adapter);
    // Counts the player's balance up by `adding`; with isSavingValue a following accrual counts on.
    engine::tween::Sequence GetCurrencyAccrualAnimation(const GameCurrency::CurrencyItem& adding, bool isSavingValue,
                                                        float duration);
};

class BasePartContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextPartName;
    engine::Ref<engine::ui::Text> _uiTextPartQuantity;
    engine::Ref<engine::ui::Image> _uiImagePart;
    engine::Ref<CardSliderAnimationUI> _cardSlider;

    // Name, icon, "+N" of every card received (those that went to the part and the surplus) and
    // the card bar at the free cards before, up to the next level's price (no maximum at the last
    // level, or for a part the player does not own).
    void SetPartData(const PartCardUIAdapter& card);
    engine::tween::Sequence GetIncrementCardsAnimation(int increment);
    int BarMaximum() const { return _maximum; }

private:
    int _before = 0, _maximum = -1;
};

class RewardSkinPartContainerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextSkinName;
    engine::Ref<engine::GameObject> _uiContainerHelmet, _uiContainerChest, _uiContainerPants;
    void SetSkinPartData(const Data::SkinPtr& skin);
};

// --- one reward card: a rarity frame around the matching container

class RewardItemCard : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _background, _rarityBorder;
    engine::Ref<engine::GameObject> _newMark;
    engine::Ref<RewardCurrencyContainerUI> _currency;
    engine::Ref<BasePartContainerUI> _part;
    engine::Ref<RewardSkinPartContainerUI> _skin;

    enum class Kind { None, Currency, Part, Skin, Location };
    // Shows the container of the reward's kind and hides the others; a location shows nothing.
    Kind SetReward(const RewardUIItem& item);
    Kind CurrentKind() const { return _kind; }

private:
    Kind _kind = Kind::None;
};

// --- the animation of one reward (also the summary's cards; pooled)

class UIRewardWindowItemAnimation : public engine::Component, public Fx::IPoolObject {
public:
    engine::Ref<RewardItemCard> _card;
    engine::Ref<engine::ui::Text> _header, _rewardValue;
    engine::Ref<engine::ui::Image> _shineImage;
    // The balance bar of a currency: its header and a currency slot counting before to after.
    engine::Ref<engine::ui::Text> _barHeader;
    engine::Ref<CurrencySlot> _currencyBar;
    UI::SequenceData<engine::Vector3> _currencyBarSequenceData{{0, 0, 0}, {1, 1, 1}, 0.3f, engine::tween::EaseType::OutBack};
    RewardWindowStyle Style;

    // Shows the model's displayed balance on the bar at once, pops the bar in, then counts it to the
    // model's real balance. Nothing without a bar. The wallet is not touched.
    engine::tween::Sequence CurrencyBarSequence(std::shared_ptr<GameCurrency::Currency> model, int amount);

    // The reward's reveal: header, card with its shine, "+value", then the counters; none for a
    // location (the card shows nothing).
    std::optional<engine::tween::Sequence> GetSequence(const RewardUIItem& item);
    void ResetAnimation();
    void ResetObject() override { ResetAnimation(); }
};

// An item: the card with a shine behind it. The single item names the reward above the card and
// its value below (the card's own name labels stay hidden); a summary card carries its own name.
UIRewardWindowItemAnimation* BuildRewardItem(engine::GameObject* parent, const std::string& name, bool single,
                                             const RewardWindowStyle& style);

// --- the pieces of the presentation

// The box of each chest type, dropping to where it lands and opening.
class UIRewardWindowBoxAnimation : public engine::Component {
public:
    engine::Ref<UIChestComponent> _smallCrate, _mediumCrate, _largeCrate, _locationCardPackCrate;
    engine::Ref<engine::ui::RectTransform> _finishPosition;  // where the box lands
    engine::Vector2 _dropStart{0, 0};                        // where a reset puts each box (anchored)

    // The box of the type opening; empty for AsIs.
    engine::tween::Sequence GetChestSequence(UI::ChestType type);
    // Shows the box, drops it onto the finish position and opens it; empty without a box.
    engine::tween::Sequence GetOpenSequence(UIChestComponent* chest, bool isFirstFromRaceStat);
    UIChestComponent* GetChest(UI::ChestType type) const;
    // Hides this piece and every box, each reset and back at the drop start.
    void Reset();
};

// The flash over the rays behind the rewards once the box has opened.
class UIRewardWindowFullscreenShineAnimation : public engine::Component {
public:
    UI::SequenceData<float> _fadeInSequenceData{1, 0, 0.35f, engine::tween::EaseType::OutQuad};
    // The shine's strength: the alpha of the white flash over the rays.
    engine::Ref<engine::ui::CanvasGroup> _shinePower;
    UI::SequenceData<float> _fadeOutSequenceData{1, 0, 0.5f, engine::tween::EaseType::InQuad};
    engine::Ref<engine::ui::Image> _shineGraphic;

    // The rays at full alpha, the flash from its start strength to its end.
    engine::tween::Sequence ShineInSequence();
    // The rays' alpha to the fade-out's end value.
    engine::tween::Sequence ShineOutSequence();
    void ResetAnimation();
};

// The badge counting the part cards still to come.
class UIRewardWindowItemCounterAnimation : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _counterLabel, _counterText;
    engine::Ref<engine::ui::Image> _counterImage;
    UI::SequenceData<float> _fadeOutSequenceData{1, 0, 0.15f, engine::tween::EaseType::InQuad};
    UI::SequenceData<float> _fadeInSequenceData{0, 1, 0.15f, engine::tween::EaseType::OutQuad};

    void Setup(const std::string& value, const std::string& sprite);
    void Setup(int value, GameCurrency::CurrencyTypes type);
    void ChangeText(const std::string& value);
    // The number fades out, changes, and fades back in.
    engine::tween::Sequence ChangeTextSequence(const std::string& value);
    void ResetAnimation();
};

// --- the presentation

class UIRewardWindowAnimation : public engine::Component {
public:
    engine::Ref<UIRewardWindowItemAnimation> _itemAnimation;
    engine::Ref<UIRewardWindowBoxAnimation> _chestAnimation;
    engine::Ref<UIRewardWindowItemCounterAnimation> _counterAnimation;
    engine::Ref<UIRewardWindowFullscreenShineAnimation> _fullscreenShineAnimation;
    engine::Ref<engine::GameObject> _summary;
    engine::Ref<engine::ui::Text> _summaryHeader;
    engine::Ref<engine::ui::Button> _fullscreenButton;
    engine::Ref<engine::ui::Text> _fullscreenText;
    RewardWindowStyle Style;
    // Makes a summary card under the summary object (the pool's factory).
    std::function<UIRewardWindowItemAnimation*(engine::GameObject* parent)> MakeSummaryItem;

    CoreToolkit::HandlerList<> AnimationCompleted;

    void SetConfig(std::shared_ptr<RewardWindowConfig> config) { _config = std::move(config); }
    void Play();
    void Stop();
    void OnFullscreenButtonClicked();
    // The steps shown so far ("box Big", "currency COINS", "part <id>", "skin <id>", "summary 4").
    const std::vector<std::string>& StepLog() const { return _log; }
    int SummaryCount() const { return int(_items.size()); }

    void Awake() override;
    void OnDisable() override;

private:
    static engine::Routine Presentation(UIRewardWindowAnimation* self);
    static engine::Routine TapWait(UIRewardWindowAnimation* self);
    static engine::Routine ItemStep(UIRewardWindowAnimation* self, UIRewardWindowItemAnimation* item, RewardUIItem reward,
                                    bool waitForSequence);
    // Plays the step's sequence with the tap wait: the first tap completes it, the next moves on.
    static engine::Routine PlayStep(UIRewardWindowAnimation* self, engine::tween::Sequence s, bool waitForSequence);
    engine::tween::Sequence SummarySequence(const std::vector<RewardUIItem>& rewards);
    void ResetAll();
    void ResetSummary();
    // Logs a step shown and keeps it for StepLog.
    void Note(std::string step);

    std::shared_ptr<RewardWindowConfig> _config;
    engine::RoutineHandle _routine, _tapWait;
    TweenSequenceHelper::SkipFunction _lastAnimationInterrupt;
    engine::tween::Sequence _promptSequence;
    std::unique_ptr<Fx::UIPool> _pool;
    std::vector<UIRewardWindowItemAnimation*> _items;
    std::vector<std::string> _log;
};

class UIRewardWindow : public WindowUI {
public:
    engine::Ref<UIRewardWindowAnimation> _animation;

    TopPanel::State TopPanelState() const override;
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    // The prompt under the rewards, in the language loaded by now.
    void InitTextFields() override;
    void Open(bool isForce) override;
    void Close() override;
    void Awake() override;

    UIRewardWindowAnimation* Animation() const { return _animation.Get(); }
    int CloseCount() const { return _closes; }

    // Builds the window under parent (inactive until opened).
    static UIRewardWindow* Build(engine::GameObject* parent);

private:
    std::shared_ptr<RewardWindowConfig> _rewardConfig;
    bool _open = false;
    int _closes = 0;
};

}  // namespace Zelv::UI::Windows
