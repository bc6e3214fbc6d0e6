#pragma once
// The chest's driver: each call opens the box of a new chest, or pops the next reward of the
// current chest out of it as a reward card, with a badge counting the rewards still inside. A tap
// during an animation completes it at once; the next one goes on.
#include "engine/kernel/Component.h"
#include "engine/kernel/Math.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "rewards/ChestBox.h"
#include "rewards/RewardAdapters.h"

#include <functional>
#include <optional>

namespace Zelv::UI::Windows {
class UIRewardWindowItemAnimation;
}

// The next reward out of a chest, removed from it: its first currency, else its first part card,
// skin, location. False when the chest is empty. A location the catalogue does not hold raises the
// catalogue's error.
bool TakeNextReward(Zelv::UI::ChestRewardUIAdapter& chest, Zelv::UI::RewardUIItem& reward);
// Whether a reward shows as new on its card (the player progress's rule; false without a player).
bool IsNewRewardInChest(const Zelv::UI::RewardUIItem& reward);

// A reward card that can be handed the player's balance before the rewards.
class BaseRewardItemComponent : public engine::Component {
public:
    // A currency adapter of 0 of a currency: its ValueBeforeAdding is where the card's own-balance
    // counter starts; each reward of that currency shown afterwards counts on from there.
    virtual void SetReward(const Zelv::UI::CurrencyUIAdapter& ownBalance);

protected:
    std::optional<Zelv::UI::CurrencyUIAdapter> _ownBalance;
};

// The reward card that leaves a chest: it jumps out of the box, then reveals the reward.
class ChestRewardItemComponent : public BaseRewardItemComponent {
public:
    engine::Ref<Zelv::UI::Windows::UIRewardWindowItemAnimation> _item;

    // Hides the card and puts the reward's data on it.
    void SetRewardItem(const Zelv::UI::RewardUIItem& item);
    // The card flies from the centre of `from` (world) to its place, rising along `direction`
    // first, growing from small; a new reward lands with a wider arc.
    engine::tween::Sequence GetJumpSequence(float duration, engine::ui::Rect from, engine::Vector2 direction, bool isNew);
    // The reward's reveal on the card; a new reward shows its "new" mark.
    engine::tween::Sequence GetItemSequence(const Zelv::UI::RewardUIItem& item, bool isNew);

private:
    std::optional<Zelv::UI::RewardUIItem> _current;
};

// The badge with the number of rewards still inside the box.
class ChestCounterComponent : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasGroup> _counterCanvasGroup;
    engine::Ref<engine::ui::Text> _counterText;
    float _initDuration = 0.1f;
    float _changeCounterDuration = 0.2f;
    engine::tween::AnimationCurve _initAlphaCurve = engine::tween::AnimationCurve::Linear(0, 0, 1, 1);
    engine::tween::AnimationCurve _counterAlphaCurve{{0, 1, 0, 0}, {0.5f, 0, 0, 0}, {1, 1, 0, 0}};

    engine::tween::Sequence GetInitialSequence(int counter);
    engine::tween::Sequence GetCounterChangeSequence(int counter);
    engine::tween::Sequence GetOutSequence();
};

class UIChestController : public engine::Component {
public:
    struct UIChestControllerOptions {
        std::function<void()> OnChestNew;
        std::function<void()> OnChestOpened;
        engine::Vector3 StartPosition;   // world: where a new box starts its drop
        engine::Vector3 FinishPosition;  // world: where it lands
        bool OpenFromRaceStats = false;
        bool FirstChest = false;
    };

    engine::Ref<UIChestComponent> _smallCrate;
    engine::Ref<ChestCounterComponent> _counter;
    float _itemPopDuration = 0.33f;
    float _itemJumpDuration = 0.25f;
    engine::Ref<ChestRewardItemComponent> _rewardItemComponent;

    // The coins balance before the rewards, for the card's own-balance counter.
    void SetStartingCurrencyValues(int initValue);
    // Makes nextChest current (the box shown before is hidden), resets the box and drops a
    // running animation without completing it.
    void SetChest(Zelv::UI::ChestRewardUIAdapter nextChest);
    // True when it started or completed an animation; false when the chest holds nothing more
    // (the box is left as it is).
    bool TryPlayNext(const UIChestControllerOptions& options);
    // Every chest type shows the same box.
    UIChestComponent* GetChest(Zelv::UI::ChestType type) const;
    void SetChestState(bool state);
    void HideCard();
    engine::tween::Sequence GetOpenSequence(UIChestComponent* chest, bool isFirstFromRaceStat);
    engine::tween::Sequence GetItemSequence(const Zelv::UI::RewardUIItem& reward, UIChestComponent* chest);
    // Takes the next reward out of the chest: currencies, then part cards, skins, locations.
    bool GetReward(Zelv::UI::RewardUIItem& reward);
    // Rewards still inside; locations do not count.
    int GetCount() const;

    bool IsPlaying() const { return _sequence.IsActive(); }
    const std::optional<Zelv::UI::ChestRewardUIAdapter>& CurrentChest() const { return _currentChest; }

    void OnDisable() override;

    // A box, its counter badge and its reward card under parent (the box of `look`, the card
    // above it). Inactive box until a chest plays.
    static UIChestController* Build(engine::GameObject* parent, Zelv::UI::ChestType look = Zelv::UI::ChestType::Small);

private:
    engine::tween::Sequence _sequence;
    std::optional<Zelv::UI::ChestRewardUIAdapter> _currentChest;
    bool _isNewChest = false;
    UIChestControllerOptions _options;
};
