/*
 * Declares the windows shown during a race and the animated parts they are built from. The race
 * result reaches PreFinishWindow and CheckpointProposalWindow through SetWindowConfig, and each
 * keeps it as a shared RaceStatsWindowConfig. Both also hold a HeaderWithLinesAnimationUI, which
 * hands out its animation as a tween sequence, while CountdownTimerUI runs its own sequence and
 * has a handler list for the time running out. Repair mode stands apart: RepairWindow maps rover
 * parts to health badges and handles the Repair event, and RPERepairRequestUI holds the part being
 * asked about.
 */
#pragma once
// The windows of a race: the in-race window base with its continue button, the pause window, the
// animated header with two coloured lines, the race-end headline, the checkpoint proposal with its
// countdown, and repair mode with its health badges and repair bubble.
#include "core/flow/FlowServices.h"
#include "core/toolkit/EventCenter.h"
#include "rover/race/RoverPhysicsElement.h"
#include "core/toolkit/HandlerList.h"
#include "data/profile/Wallet.h"
#include "engine/reactive/Disposable.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "screens/RaceGauges.h"
#include "screens/RaceStatsWindowConfig.h"
#include "ui/Buttons.h"
#include "ui/ViewUI.h"
#include "ui/widgets/ElementAnimations.h"
#include "ui/widgets/Particles.h"
#include "ui/widgets/Widgets.h"

#include <functional>
#include <map>
#include <memory>


namespace Zelv::UI {

class BaseRaceWindow : public WindowUI {
public:
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<AnimatedButtonWithGrayscale> _uiButtonContinue;
    engine::Ref<engine::ui::Text> _uiTextContinue;

    void InitTextFields() override;
    void InitButtons() override;
    // Does nothing by default, so a window with no continue action needs no override.
    virtual void OnContinueClick() {}

protected:
    void Bind(engine::ui::Button* b, std::function<void()> f);
};

class PauseWindow : public BaseRaceWindow {
public:
    engine::Ref<AnimatedButtonWithGrayscale> _uiButtonToMenu;
    engine::Ref<SwitcherUI> _uiSwitcherMusicVolume, _uiSwitcherEffectsVolume;
    engine::Ref<engine::ui::Text> _uiTextToMenu, _uiTextEffectsSwitcher, _uiTextMusicSwitcher;

    void Open(bool isForce) override;
    void InitTextFields() override;
    void InitButtons() override;
    // The back key and the continue button share ResumeGame(), so a change to how the race resumes
    // belongs there and not in either override.
    void OnBackButton() override { ResumeGame(); }
    void OnContinueClick() override { ResumeGame(); }
    void ResumeGame();
    void GiveUp();
};

// ---- header with lines

class HeaderWithLinesAnimationUI : public engine::Component {
public:
    // Each kind has its own group of colour fields below, so a new kind needs a new group and a
    // matching choice in ColoursOf().
    enum class HeaderType { Success = 0, Fail = 1, Restart = 2, FarmingRecord = 3 };
    // One kind's colours as a single value, so the animation need not pick separate fields by
    // kind. Both lines share lineFrom but end on different colours.
    struct KindColours {
        engine::ui::ColorF glow, header, lineFrom, lowerTo, upperTo;
    };

    CoreToolkit::HandlerList<> OnStarExplosion;
    engine::Ref<engine::GameObject> _uiContainerHeader;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Image> _uiImageBackgroundLower, _uiImageBackgroundUpper, _uiImageTextExtraGlow, _starImage;
    // The header text's font material; its glow colour (engine::ui::Text::GLOW_COLOR) is the kind's.
    std::shared_ptr<engine::render::Material> _textMeshHeaderMaterial;
    // The text's glow, its colour, and the lines' shared start colour and each line's end colour, by kind.
    engine::ui::ColorF _headerGlowColorOnComplete, _headerGlowColorOnFail, _headerGlowColorOnRestart, _headerGlowColorOnFarmingRecord;
    engine::ui::ColorF _headerColorOnComplete, _headerColorOnFail, _headerColorOnRestart, _headerColorOnFarmingRecord;
    engine::ui::ColorF _lineOnCompleteColorFROM, _lowerLineOnCompleteColorTO, _upperLineOnCompleteColorTO;
    engine::ui::ColorF _lineOnFailColorFROM, _lowerLineOnFailColorTO, _upperLineOnFailColorTO;
    engine::ui::ColorF _lineOnFarmingRecordColorFROM, _lowerLineOnFarmingRecordColorTO, _upperLineOnFarmingRecordColorTO;
    engine::ui::ColorF _lineOnRestartColorFROM, _lowerLineOnRestartColorTO, _upperLineOnRestartColorTO;
    // Start time plus move time gives 0.1 + 0.4 = 0.5 for the lower line and 0.1 + 0.5 = 0.6 for
    // the upper one, which equals the default _starDelay. Changing one of these shifts the star
    // against the lines.
    float _imageLowerStartTime = 0.1f, _imageUpperStartTime = 0.1f, _imageLowerMoveTime = 0.4f, _imageUpperMoveTime = 0.5f;
    float _imageLowerStartScaleY = 0.2f, _imageUpperStartScaleY = 0.2f, _imageLowerScaleTime = 0.2f, _imageUpperScaleTime = 0.2f;
    float _starDelay = 0.6f;
    // Unset: the tween engine's default ease.
    engine::tween::EaseType _backgroundLowerAnchorEase{}, _backgroundUpperAnchorEase{};
    engine::tween::EaseType _backgroundLowerAnchorBackwardEase{}, _backgroundUpperAnchorBackwardEase{};
    engine::tween::EaseType _backgroundLowerColorEase{}, _backgroundUpperColorEase{};
    engine::tween::EaseType _backgroundLowerScaleEase{}, _backgroundUpperScaleEase{};
    engine::tween::EaseType _headerTextFadeEase{};
    // The scale runs downwards, from 10 to 1, so a curve value above 1 takes the text below its
    // final size. With unclamped interpolation the peak of 1.08 gives 10 + (1 - 10) * 1.08 = 0.28,
    // before the last key brings it to 1.
    engine::Vector2 _headerStartScale{10, 10};
    float _headerScaleDuration = 1;
    // The header's scale from its start scale to 1: a pop that overshoots a little and settles.
    engine::tween::AnimationCurve _headerScaleCurve{{0, 0, 0, 3.5f}, {0.65f, 1.08f, 0, 0}, {1, 1, 0, 0}};

    // Returns a copy, so a set already taken does not follow later changes to the colour fields.
    KindColours ColoursOf(HeaderType type) const;

    HeaderWithLinesAnimationUI();
    // The sequence goes back to the caller, so a window can make it part of a longer animation and
    // keep a handle to stop it.
    engine::tween::Sequence GetAnimation(const std::string& headerText, HeaderType type);
    void InitAnimationState(HeaderType type);
    engine::tween::Sequence GetAnimationBackward();
    void OnDisable() override;

private:
    void SetHeaderGlowColor(const engine::ui::ColorF& color);
    float _textStartY = 0;
    // Needed because 0 is a valid height: the flag tells a recorded _textStartY of 0 from one that
    // was not yet recorded.
    bool _textStartKnown = false;
};

class PreFinishWindow : public WindowUI, public Flow::IWindow {
public:
    engine::Ref<engine::ui::Button> _uiButtonTapToContinue;
    engine::Ref<engine::ui::Text> _uiTextTapToContinue;
    engine::Ref<HeaderWithLinesAnimationUI> _headerAnimator;
    engine::Ref<FadeScaleAnimationUI> _headerMaskAnimation;
    engine::Ref<LetterboxingAnimationUI> _letterboxingAnimator;
    engine::Ref<UIParticleSystem> _uiParticleOnFinish, _uiParticleOnFinishIdle, _uiParticleOnFinishFarmingNewRecord;
    // How many particles each burst emits.
    int _finishBurst = 60, _idleBurst = 24, _farmingRecordBurst = 40;
    float _idleParticlesDelay = 0.2f, _textMaskDelay = 0.2f, _textContinueTapFadeTime = 0.4f;

    bool IsOpenAnimationCompleted() const override { return _isOpenAnimationCompleted; }
    // The race flow's handle on the headline: it waits for the opening and closes it.
    Flow::UiWindows Id() const override { return Flow::UiWindows::PreFinishWindow; }
    // Does nothing on an inactive window, so the flow may call it without checking first whether
    // the headline is still up.
    void CloseWindow() override { if (_isActive) Close(); }
    // Gives false while no config is set. Both conditions must hold: a win on an earlier mission
    // gives false, and so does a loss on the planet's last one.
    bool ShowPlanetCompleteFx() const { return _config && _config->IsWin() && _config->IsLastMissionOnPlanet; }
    HeaderWithLinesAnimationUI::HeaderType Kind() const { return _kind; }

    // The parameter has the base config type while _config is a RaceStatsWindowConfig, so storing
    // it takes a downcast.
    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void Open(bool isForce) override;
    void InitTextFields() override;
    void Close() override;

private:
    void PlayExtraOpenAnimation();
    bool IsFarmingRecord() const;
    std::shared_ptr<RaceStatsWindowConfig> _config;
    engine::tween::Sequence _windowOpenAnim;
    // Starts true so that a flow waiting on the headline is not held up by a window that was never
    // opened.
    bool _isOpenAnimationCompleted = true;
    HeaderWithLinesAnimationUI::HeaderType _kind = HeaderWithLinesAnimationUI::HeaderType::Fail;
    CoreToolkit::HandlerList<>::Token _starHandler = 0;
};

// ---- checkpoint proposal

class CountdownTimerUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextTime;
    engine::Ref<engine::ui::Image> _uiImageTimer;
    engine::ui::ColorF _timerDefaultColor{0.30f, 0.77f, 0.42f, 1}, _timerRedZoneColor{0.91f, 0.33f, 0.31f, 1};
    float _proposalTimeRedZone = 3, _proposalGoToRedZoneTime = 0.75f, _proposalCloseDelay = 0.2f;
    CoreToolkit::HandlerList<> OnTimerDown;

    void Play(float seconds);
    void SetDefaultState(float seconds);
    // Pausing keeps the sequence and leaves _proposalTimeLeft as it is, so SecondsLeft() still
    // answers with the frozen value while Running() turns false.
    void Pause() { _timerAnimation.Pause(); }
    float SecondsLeft() const { return _proposalTimeLeft; }
    bool Running() const { return _timerAnimation.IsPlaying(); }
    // The sequence is killed on disabling as well as on destruction, because a tween left running
    // would go on working on a hidden or destroyed component.
    void OnDisable() override { _timerAnimation.Kill(); }
    void OnDestroy() override { _timerAnimation.Kill(); }

private:
    float _proposalTimeLeft = 0;
    engine::tween::Sequence _timerAnimation;
};

class CheckpointProposalWindow : public WindowUI {
public:
    float _proposalTime = 5;
    engine::Ref<CustomButtonWithGrayscale> _uiButtonRespawnForCrystal;
    engine::Ref<engine::ui::Button> _uiButtonRespawnForAd;
    engine::Ref<engine::ui::Text> _uiTextProposalText, _uiTextButtonRespawnForCrystal, _uiTextButtonRespawnForAd;
    engine::Ref<HeaderWithLinesAnimationUI> _headerAnimator;
    engine::Ref<UiDefaultWindowAnimation> _proposalAnimator;
    engine::Ref<engine::GameObject> _proposalContainer;
    engine::Ref<CountdownTimerUI> _countdownTimer;

    // Shares ownership, so the caller's config stays valid even if the window later takes another
    // one.
    std::shared_ptr<RaceStatsWindowConfig> RaceEndConfig() const { return _raceEndConfig; }
    bool ProposalShown() const { return _proposalShown; }

    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void Open(bool isForce) override;
    void InitTextFields() override;
    void InitButtons() override;
    // Leaving by the back key counts as turning the offer down, not as putting it off.
    void OnBackButton() override { OnProposalRejected(); }
    void OnCloseHigherWindow() override;
    void Close() override;
    void ProposalPause();

    void TryRespawnByCurrency();
    void TryRespawnByAds();

private:
    void PlayExtraOpenAnimation();
    void EnableProposalContainer();
    void OnProposalAccepted();
    void OnProposalRejected();
    void AttachReject();
    void DetachReject();
    std::shared_ptr<RaceStatsWindowConfig> _raceEndConfig;
    // Amount first, then currency: a respawn costs 3 crystals unless this is reassigned.
    GameCurrency::CurrencyItem _crystalsToRespawn{3, GameCurrency::CurrencyTypes::CRYSTALS};
    engine::tween::Sequence _extraWindowAnim;
    // There is room for one subscription. Attaching again before a detach would overwrite the
    // token, and the first handler could no longer be removed through it.
    CoreToolkit::HandlerList<>::Token _rejectToken = 0;
    bool _proposalShown = false;
    // Kept apart from _proposalShown, since whether the offer is visible does not tell whether it
    // was answered.
    bool _decided = false;
};

// ---- repair mode

struct RepairMessage {
    bool Cancel = false;
    // Does not own the part or keep it alive; null means that no part is named.
    Physics::RoverPhysicsElement* Rpe = nullptr;
};

class RPERepairRequestUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _currentHp, _hpToRepair;
    engine::Ref<engine::ui::Button> _buttonRepair;
    engine::Ref<Physics::RoverPhysicsElement> _rpe;
    engine::Ref<engine::ui::RectTransform> _point;
    engine::Ref<engine::ui::CanvasGroup> _cancelView;
    engine::Ref<engine::ui::Button> _btnCancel;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Initialize(engine::ui::CanvasGroup* cancelView, engine::ui::Button* cancel);
    void Request(Physics::RoverPhysicsElement* part, engine::ui::RectTransform* badge);
    void CommitRepair();
    void CancelRepair();

private:
    void Post(bool cancel);
    bool _bound = false;
};

class RepairWindow : public WindowUI, public engine::ui::IPointerClickHandler, public Brantle::Event::IHandleEvent {
public:
    // Layers 16, 22 and 23: the rover's tracks, parts and wheels.
    static constexpr uint32_t RoverLayers = (1u << 16) | (1u << 22) | (1u << 23);
    engine::Ref<engine::GameObject> _healthsContainer;
    engine::Ref<RPEHealthUI> _healthUIPrototype;
    engine::Ref<RPERepairRequestUI> _repairRequest;
    engine::Ref<engine::ui::Button> BtnCancel;
    engine::Ref<engine::ui::CanvasGroup> CancelView;
    // A mask of 0 selects no layer, so hit tests need a value such as RoverLayers, which is
    // 0xC10000.
    uint32_t _layerMask = 0;
    // The camera rig's blending flag (none installed: no blend is reported).
    static inline std::function<bool()> isCameraMovingByBlending;
    // The rover part under a screen point (default: a point query of the 2D colliders on the mask).
    static inline std::function<Physics::RoverPhysicsElement*(engine::Vector2 screen, uint32_t mask)> partAtScreenPoint;

    void Awake() override;
    void OnDestroy() override;
    void Open(bool isForce) override;
    void Close() override;
    // The back key leaves repair mode like the pedals do.
    void OnBackButton() override;
    void OnPointerClick(engine::ui::PointerEventData& e) override;
    std::vector<Brantle::Event::EventID> EventList() override { return {Brantle::Event::EventID::Repair}; }
    // The payload is type-erased: std::any_cast must name exactly the type that was posted, as a
    // related type does not match.
    void HandleEvent(Brantle::Event::EventID id, const std::any& data) override;
    void Update() override;

    // A tap on a part (steps after the hit test).
    void TapPart(Physics::RoverPhysicsElement* part);
    RPEHealthUI* BadgeOf(Physics::RoverPhysicsElement* part) const;
    bool BadgesShown() const { return _badgesShown; }
    // Counts the map's entries whether or not the badges are visible; BadgesShown() answers that.
    int BadgeCount() const { return int(_pairs.size()); }

private:
    void ShowBadges();
    std::unique_ptr<Brantle::Event::EventListener> _listener;
    // Keyed by address, so a part has at most one badge. The key does not show whether the part
    // still exists, so entries must not outlive their parts.
    std::map<Physics::RoverPhysicsElement*, engine::Ref<RPEHealthUI>> _pairs;
    // One reading of the camera flag cannot tell a blend that has not begun from one that has
    // ended, so what earlier readings showed is remembered here.
    bool _watchBlend = false, _sawFalse = false, _sawBlend = false, _badgesShown = false;
    float _sinceOpen = 0;
    // Gas and brake are separate subscriptions, so each needs its own token to be removed.
    CoreToolkit::HandlerList<engine::ui::PointerEventData&>::Token _gasToken = 0, _brakeToken = 0;
    bool _leaving = false;
};

void RegisterWindowComponents();

}  // namespace Zelv::UI
