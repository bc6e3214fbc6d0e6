#pragma once
// The results window: what the race brought (stars, coins, the reward rows), or why it failed with
// a tip, and the ways out of the race. It shows what the profile service already credited; the one
// wallet change it makes itself is the stars balance, and the advert doubling credits the collected
// coins once more, at most once per opening.
#include "core/toolkit/TweenHelpers.h"
#include "engine/kernel/Routine.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "screens/RaceStatsWindowConfig.h"
#include "ui/ViewUI.h"
#include "ui/widgets/CountingText.h"
#include "ui/widgets/MaterialComponents.h"
#include "ui/widgets/Particles.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zelv::UI {

// Shows a material float as the alpha of a graphic laid over the one the material belongs to: the
// white of a star that has just lit up, the fill of a reward icon.
class MaterialFloatOverlay : public engine::Component {
public:
    engine::Ref<UIMaterialPropertyHandler> _source;
    engine::Ref<engine::ui::Graphic> _overlay;
    float _maxAlpha = 1;
    void LateUpdate() override;
};

// One reward row of the results window.
class RewardContainer : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _uiIconCheckmark;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextReward;
    engine::Ref<engine::ui::Image> _uiIconItem;
    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
    engine::Ref<UIMaterialPropertyHandler> _fillHandler;  // the icon's fill
    float _transparentPercent = 0.5f;

    bool IsClaimed = false;
    bool IsTransparent = false;
    GameCurrency::CurrencyItem Reward;
    // Everything the row grants (its reward alone when empty): what flies to the top bar.
    std::vector<GameCurrency::CurrencyItem> Rewards;
    bool Flies = false;  // earned now, the rewards fly to the top bar

    void SetContent(const std::string& headerKey, const std::string& rewardText, const GameCurrency::CurrencyItem& reward,
                    bool claimed, bool inLastRace);
    void HideCheckmark();
    void SetFill(float value);
    engine::tween::Sequence GetCheckmarkSequence(float startScale, float duration, engine::tween::EaseType ease);
    engine::tween::Sequence GetRewardImageSequence(engine::Vector3 start, engine::Vector3 finish, float duration,
                                                   engine::tween::EaseType ease);
    // Screen centre and size of the icon; zero without an icon.
    engine::Vector2 IconItemPosition() const;
    engine::Vector2 IconItemSize() const;
};

class RaceStatsWindow : public WindowUI {
public:
    using CloseTarget = RaceStatsRules::CloseTarget;
    using FinishButton = RaceStatsRules::FinishButton;
    enum class AnimationStep { BarAndInfo = 0, Reward = 1, Bottom = 2, Completed = 3 };

    // What the window asks of the rest of the game. Unset members reach the game's own services
    // (the game-state machine, the window manager and the player progress); the advert, the
    // interstitial and the recording share are installed by the SDK layer (unset: none offered).
    struct Services {
        std::function<void(GameModes::GameModeState)> SetGameState;
        std::function<void(Flow::UiWindows)> OpenWindow;
        std::function<void(std::function<void()> success)> ShowRewardedVideo;  // place doubleReward
        std::function<void()> ShowInterstitial;                                  // place settle
        std::function<bool()> CanShare;
        std::function<void(std::function<void()> success)> ShareRecord;
        std::function<void(const std::vector<GameCurrency::CurrencyItem>&)> GrantAdvertCoins;
        std::function<void(const std::vector<GameCurrency::CurrencyItem>&)> GrantShareCoins;
        std::function<bool()> HasFirstMissionOnly;
        std::function<std::string()> CurrentMissionId;
        // The 1-based position of a mission in its location, and the mission that follows it.
        std::function<int(const std::string&)> PositionInLocation;
        std::function<std::string(const std::string&)> NextMission;
        // Fades out the rover's skid, boost and low-battery loops (unset: the race rover's sounds).
        std::function<void()> StopRoverSounds;
    };
    static inline Services Hooks;
    static constexpr int ShareRewardCoins = 30;

    // --- content
    engine::Ref<engine::ui::Text> _headerText, _extraHeaderText, _hintHeaderText, _failReasonText;
    engine::Ref<engine::ui::Text> _planetNameText, _raceTimeText, _cargoDamageText, _rewardHeaderText;
    engine::Ref<engine::ui::Image> _headerShine, _failIcon;
    std::string _failSpriteOutOfEnergy = "UI/fail_energy", _failSpritePackageBroken = "UI/fail_package",
                _failSpritePilotDown = "UI/fail_pilot_down", _failSpritePilotGaveUp = "UI/fail_gave_up";
    engine::Ref<engine::GameObject> _successGroup, _failGroup, _starsContainer;
    std::vector<engine::Ref<engine::GameObject>> _fadedStars, _earnedStars, _shineStars, _frontLightStars;
    engine::Ref<ScaleBumpAnimationUI> _shineScaleAnimation, _frontLightScaleAnimation;
    // Burst with the header, each by its count.
    std::vector<engine::Ref<UIParticleSystem>> _headerParticles;
    int _headerParticlesBurst = 28;
    std::map<FinishButton, engine::Ref<engine::ui::Button>> _buttons;
    // Each exit's x in the layout, before the row of an outcome is centred.
    std::map<const engine::ui::Button*, float> _buttonHomeX;
    void CentreFinishButtons(const std::vector<engine::ui::Button*>& buttons);
    std::map<FinishButton, engine::Ref<engine::ui::Text>> _buttonTexts;
    engine::Ref<engine::ui::Button> _fullscreenButton, _finishAdButton;
    engine::Ref<engine::ui::Image> _finishAdCoinIcon;
    engine::Ref<engine::GameObject> _adContainer;
    engine::Ref<engine::ui::Text> _adValueText, _shareCoinText;
    std::vector<engine::Ref<RewardContainer>> _rewardRows;
    engine::Ref<RewardContainer> _collectedCoinsRow, _firstWinRow, _threeStarsRow;
    std::vector<engine::Ref<engine::GameObject>> _textParticles;
    bool _skipAnimations = false;

    // --- timings (seconds), scales and eases of the staged presentation
    using EaseType = engine::tween::EaseType;
    float _starPunchDuration = 0.32f, _starStartScale = 2.2f;
    EaseType _starPunchEasing = EaseType::OutBack;
    float _starsContainerFinalDelay = 0.15f, _starsContainerFinalDuration = 0.35f;
    engine::Vector2 _starsContainerStartPosition{0, -120}, _starsContainerFinalPosition{0, 0};
    float _starsContainerStartScale = 1.3f;
    EaseType _starsContainerFinalEase = EaseType::OutCubic;
    float _starBarDelay = 0.1f;
    float _headerDelay = 0.05f, _headerDuration = 0.3f, _headerShineDuration = 0.7f;
    engine::Vector2 _headerShineAnchorXRail{-300, 300};  // the shine's anchored x: start, end
    float _missionInfoDelay = 0.05f, _missionInfoDuration = 0.2f;
    EaseType _missionInfoEase = EaseType::OutBack;
    float _rewardRewardDelay = 0.1f, _rewardScaleDuration = 0.2f, _rewardMarkDuration = 0.2f, _rewardImageDelay = 0.05f;
    EaseType _rewardMarkEase = EaseType::OutBack;
    engine::Vector3 _rewardImageScale{1.3f, 1.3f, 1};
    float _rewardImageScaleDuration = 0.15f, _rewardImagePunchDuration = 0.15f;
    EaseType _rewardImageScaleEase = EaseType::OutQuad, _rewardImagePunchEase = EaseType::InQuad;
    float _adScaleDuration = 0.25f;
    EaseType _adScaleEase = EaseType::OutBack;
    float _exitButtonDelay = 0.1f, _buttonsScaleDuration = 0.25f, _buttonTimeDuration = 0.2f;
    EaseType _exitScaleEase = EaseType::OutBack;
    float _failedHeaderDuration = 0.3f, _failedHeaderStartScale = 1.6f;
    EaseType _failedHeaderEase = EaseType::OutQuad;
    float _hintScaleDuration = 0.25f;
    EaseType _hintScaleEase = EaseType::OutBack;
    engine::Vector3 _shineScale{1.25f, 1.25f, 1};
    float _openAnimationTime = 0.3f;  // waited before the stars when the window has no open animation

    TopPanel::State TopPanelState() const override;
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void Open(bool isForce) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Close() override;

    // The buttons of one outcome, in order (Share last when sharing is possible).
    std::vector<engine::ui::Button*> GetFinishButtons(bool isFinish);
    void OnCloseBeginClick(CloseTarget target);
    void OnFinishAdClick();
    void OnShareClick();
    void OnFullscreenButtonClicked();
    // Stops the running presentation and starts the one of a win or a loss.
    void PlayWinAnimation();
    void PlayLoseAnimation();

    // The stages of the presentation, built and not played.
    engine::tween::Sequence FadedStarsAnimationWinSequence();
    engine::tween::Sequence StarsAnimationWinSequence(int stars);
    engine::tween::Sequence StarsContainerAnimationWinSequence();
    engine::tween::Sequence HeaderAnimationWinSequence();
    engine::tween::Sequence ShineAnimationWinSequence(int stars);
    engine::tween::Sequence HeaderAnimationLoseSequence();
    engine::tween::Sequence ButtonsAnimationLoseSequence();
    engine::tween::Sequence ButtonsSequence(bool isFinishButtons, bool isAdButton, float exitButtonsDelay);
    engine::tween::Sequence GetMissionInfo(bool showTimer);
    engine::tween::Sequence GetMissionRewardsSequence();

    const std::shared_ptr<RaceStatsWindowConfig>& Config() const { return _raceEndConfig; }
    AnimationStep Step() const { return _animationStep; }
    bool AdSucceeded() const { return _adSuccess; }
    // The texts the window wrote (for the tip: the tag drawn).
    const std::string& TipTag() const { return _tipTag; }

    // Builds the window's content under parent (inactive until opened).
    static RaceStatsWindow* Build(engine::GameObject* parent);

private:
    void SetStars();
    void SetFailIcon();
    void SetText();
    void SetIsCompleteProperties(bool isMissionComplete);
    void SetRaceProperties();
    void OnCloseClickFinish(CloseTarget target);
    void OnAdRewardedSuccess();
    void OnAdVideoFinished();
    void ShowInterstitialUnlessFirstMission();

    void AnimationInit(bool isFinish);
    void SetCallbackFullscreenButton(TweenSequenceHelper::SkipFunction f);
    void FlyRow(RewardContainer* row);
    void StartScaleBumps();
    std::vector<TweenSequenceHelper::SkipFunction>* InterruptsOf(AnimationStep step);
    static engine::Routine AnimationSequenceWin(RaceStatsWindow* self);
    static engine::Routine AnimationSequenceLose(RaceStatsWindow* self);

    std::shared_ptr<RaceStatsWindowConfig> _raceEndConfig;
    bool _adFinished = false, _adSuccess = false, _canShare = false;
    std::string _tipTag;
    AnimationStep _animationStep = AnimationStep::Completed;
    // What a tap completes in each step; callbacks are only ever added, and a callback of a stage
    // that has ended changes nothing.
    std::vector<TweenSequenceHelper::SkipFunction> _animationStepBarAndInfo, _animationStepReward, _animationStepBottom;
    std::vector<TweenSequenceHelper::SkipFunction>* _lastAnimationInterrupt = nullptr;
    engine::RoutineHandle _routine;
    std::vector<uint64_t> _clickSubs;
};

}  // namespace Zelv::UI
