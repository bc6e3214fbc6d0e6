#pragma once
// The chest's driver: each call opens the box of a new chest, or pops the next reward of the
// current chest out of it as a reward card, with a badge counting the rewards still inside. A tap
// during an animation completes it at once; the next one goes on.
#include "engine/kernel/Component.h"
#include "engine/kernel/Math.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Gradient.h"
#include "engine/tween/Tween.h"
#include "ui/widgets/ElementAnimations.h"
#include "ui/widgets/Particles.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "rewards/ChestBox.h"
#include "data/profile/UserProgress.h"
#include "rewards/RewardAdapters.h"

#include <functional>
#include <optional>
#include <vector>

namespace Zelv::UI::Windows {
class UIRewardWindowItemAnimation;
}

// The next reward out of a chest, removed from it: its first currency, else its first part card,
// skin, location. False when the chest is empty. A location the catalogue does not hold raises the
// catalogue's error.
bool TakeNextReward(Zelv::UI::ChestRewardUIAdapter& chest, Zelv::UI::RewardUIItem& reward);
// Whether a reward shows as new on its card (the player progress's rule; false without a player).
bool IsNewRewardInChest(const Zelv::UI::RewardUIItem& reward);
namespace Zelv::UI {
// The chest item of a reward, as the player's progress tells whether it is new.
Data::ChestItem ChestItemOf(const RewardUIItem& reward);
}  // namespace Zelv::UI

// A reward card that can be handed the player's balance before the rewards.
class BaseRewardItemComponent : public engine::Component {
public:
    // A currency adapter of 0 of a currency: its ValueBeforeAdding is where the card's own-balance
    // counter starts; each reward of that currency shown afterwards counts on from there.
    virtual void SetReward(const Zelv::UI::CurrencyUIAdapter& ownBalance);

protected:
    std::optional<Zelv::UI::CurrencyUIAdapter> _ownBalance;
};

// The two-image shine burst behind a new reward: both images flare to their maximum scale and
// colour, fade, and settle into an endless idle glow.
class BackgroundShineAnimationUI : public Zelv::UI::BaseWindowElementAnimationUI {
public:
    using ColorF = engine::ui::ColorF;
    engine::Ref<engine::ui::Image> _uiImageBottom, _uiImageTop;
    float _toMaxTime = 0.3f;
    float _idleCycleTime = 1.5f;
    float _bottomMaxScale = 1.6f, _topMaxScale = 1.3f;
    ColorF _bottomMaxColor{1, 0.95f, 0.6f, 1}, _topMaxColor{1, 1, 1, 1};
    ColorF _bottomDefaultColor{1, 0.85f, 0.4f, 1}, _topDefaultColor{1, 0.95f, 0.8f, 1};
    ColorF _bottomIdleColor{1, 0.75f, 0.3f, 0.55f}, _topIdleColor{1, 0.9f, 0.6f, 0.35f};

    std::optional<engine::tween::Sequence> GetAnimationSequence() override { return GetAnimationSequence(true, true); }
    engine::tween::Sequence GetAnimationSequence(bool isIdleEnding, bool isAnimToDefault);
    // Both images white and clear.
    void SetInitialValues() override;
    void PlayIdleLoopAnim();
    engine::tween::Sequence GetIdleLoopAnim();
    void OnDisable() override;

private:
    engine::tween::Sequence _idleSequence;
};

// The reward card that leaves a chest: it jumps out of the box with a flip, then reveals the
// reward; a new reward flashes under a white cover with a shine burst, punches, and gets its "new"
// label with the new-part sound.
class ChestRewardItemComponent : public BaseRewardItemComponent {
public:
    using Curve = engine::tween::AnimationCurve;
    engine::Ref<Zelv::UI::Windows::UIRewardWindowItemAnimation> _item;
    engine::Ref<engine::ui::CanvasGroup> _overlayCanvasGroup;  // the white cover over the card
    Curve _revealAlphaCurve{{0, 1, 0, 0}, {0.6f, 1, 0, 0}, {1, 0, 0, 0}};
    Curve _revealScaleCurve = Curve::Linear(0, 0.25f, 1, 1);
    Curve _newRevealScaleCurve = Curve::Linear(0, 0.25f, 1, 1.15f);
    Curve _revealRotationCurve = Curve::Linear(0, 1, 1, 0);  // half turns about the vertical axis
    float _revealJumpHeight = 110;
    Curve _revealJumpCurve{{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {1, 0, 0, 0}};
    float _newRevelDuration = 0.25f;
    Curve _newRevealOverlayAlphaCurve = Curve::Linear(0, 1, 1, 0);
    std::vector<engine::Ref<Zelv::UI::UIParticleSystem>> _flashNewParticleSystems;  // bursts as a new reward flashes
    engine::Ref<BackgroundShineAnimationUI> _flashGlowImage;
    float _newPunchDuration = 0.15f;
    Curve _newPunchScaleCurve{{0, 1.15f, 0, 0}, {0.5f, 0.92f, 0, 0}, {1, 1, 0, 0}};
    float _newTextDuration = 0.25f;
    float _newTextInterval = 0.2f;
    engine::Ref<engine::ui::Text> _newText;  // the "new" label
    float _newTextStartScale = 3;
    engine::tween::Gradient _newTextGradient;
    // The card's own fields as the reward comes in: its bar and own balance rising from below, its
    // name dropping from above, its quantity popping along the curve.
    float _sliderStartPositionOffset = -20, _nameStartPositionOffset = 20, _moveDuration = 0.1f;
    Curve _quantityTextScaleCurve{{0, 0, 0, 0}, {0.7f, 1.15f, 0, 0}, {1, 1, 0, 0}};
    float _quantityTextScaleDuration = 0.3f;
    engine::tween::EaseType _textFieldEasing = engine::tween::EaseType::OutQuad;
    // Surplus cards on a part card, after its fields: the bar's header changes over
    // _transitionDuration, stays for _transitionDelayDuration, then the bar fades out over
    // _transitionDuration before the coins come in.
    float _transitionDuration = 0.4f, _transitionDelayDuration = 0.6f;
    // Then the card's balance counts the coins paid for them over this long.
    float _surplusCountDuration = 0.5f;
    engine::Ref<Zelv::UI::UIParticleSystem> _shineParticleSystem;  // sparks rising behind a part card

    // Puts the card's cover, shine burst and "new" label on the card holder, then the item.
    static ChestRewardItemComponent* Build(engine::GameObject* holder);

    // Hides the card and puts the reward's data on it; a part the player does not own leaves the
    // card empty. An empty record or a skin without its data raises "Unhandled type" (and
    // GetItemSequence "Unhandled reward").
    void SetRewardItem(const Zelv::UI::RewardUIItem& item);
    // The card flies from the centre of `from` (world) to its place, rising along `direction`
    // first, growing from small and turning over; a new reward lands with a wider arc.
    engine::tween::Sequence GetJumpSequence(float duration, engine::ui::Rect from, engine::Vector2 direction, bool isNew);
    // The reward's reveal on the card; a new reward flashes, punches and shows its "new" label.
    engine::tween::Sequence GetItemSequence(const Zelv::UI::RewardUIItem& item, bool isNew);
    engine::tween::Sequence GetNewRevealSequence();
    engine::tween::Sequence GetNewPunchSequence();
    engine::tween::Sequence GetNewTextSequence();
    // The graphic's colour along the gradient over the duration.
    static engine::tween::Tween DOColorGradient(engine::ui::Graphic* graphic, const engine::tween::Gradient& gradient, float duration);
    void OnDisable() override;

private:
    // The bar says full, holds and fades; the balance under the card takes its place, captioned
    // with the extra coins, and counts them on.
    engine::tween::Sequence GetSurplusSequence(const Zelv::UI::PartCardUIAdapter& p);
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
