#pragma once
// The race HUD and its small views: the screen of a race (pedals, speedometer, distance pointers,
// pause, nitro and repair buttons, the checkpoint banner, the restart proposals, the explosion
// flash), its animation (the pedal pulse while the race waits for the first input), the race
// banner, the restart proposal and the list of the agenda tasks the mission can advance.
//
// The HUD decides nothing about the race: it reads the rover hub, the race input model and the
// track, and changes the flow only by requesting game states.
#include "core/flow/GameModeTypes.h"
#include "rover/race/NitroParts.h"
#include "rover/race/RoverBlackBox.h"
#include "engine/kernel/Component.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "screens/RaceControls.h"
#include "screens/RaceGauges.h"
#include "ui/ViewUI.h"
#include "ui/widgets/Widgets.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>


namespace Zelv::UI {

using GameModes::GameModeState;

// ---- race banner and restart proposal

class UiRaceTooltip : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _uiImageBackground;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    float TooltipActiveTime = 2;
    engine::Vector2 _itemStartScale{10, 10};
    static constexpr float _scaleAnimationTime = 0.3f;

    // Sets the header text.
    void Instance();
    void Show(bool autoClose);
    void Close();
    bool Animating() const { return _openAnim.IsActive(); }
    void OnDestroy() override { _openAnim.Kill(); }

private:
    engine::tween::Sequence _openAnim;
};

class RestartProposalUI : public ViewUI {
public:
    engine::Ref<engine::ui::Text> _uiTextRestart;
    engine::Ref<engine::ui::Button> _uiButtonRestart;
    // What happened and what the button does (may be absent).
    engine::Ref<engine::ui::Text> _uiTextMessage;
    bool _isFuelEmpty = false;
    static inline const char* FUEL_EMPTY_MESSAGE = "fuel_empty_proposal";
    static inline const char* STUCK_MESSAGE = "restart_proposal";

    void SetProposalState(bool isFuelEmpty);
    void InitButtons() override;
    void OnBackButton() override {}
    void Press();
};

// ---- agenda list (the agenda board lives elsewhere; the race sees it through this interface)

enum class TaskTypes { EnterGame = 0, CompleteMission = 1, FullHealth = 2, TimeMission = 3 };
std::string TaskTypeName(TaskTypes t);

class IRaceAgendaTracker {
public:
    virtual ~IRaceAgendaTracker() = default;
    virtual engine::rx::ReactiveProperty<double>& Timer() = 0;  // seconds left of a timed task
    virtual engine::rx::ReactiveProperty<bool>& Failed() = 0;
    virtual TaskTypes TaskType() const = 0;
};

struct RaceAgendas {
    // The trackers of the current race (none while no agenda board is installed).
    static inline std::function<std::vector<std::shared_ptr<IRaceAgendaTracker>>()> currentMissionAgendas;
};

class RaceAgendaView : public engine::Component {
public:
    static constexpr const char* KEY = "agenda_details_{0}_in_game";
    static constexpr const char* KEY_FAILED = "agenda_details_{0}_in_game_fail";
    engine::Ref<engine::GameObject> _failedMark;
    engine::Ref<engine::ui::Text> _shortDescription, _timer;

    static void DeclareFields(engine::Fields<RaceAgendaView>& f);
    engine::rx::CompositeDisposable* Init(std::shared_ptr<IRaceAgendaTracker> tracker);
    void OnDestroy() override { _disposable.Dispose(); }

private:
    engine::rx::CompositeDisposable _disposable;
    std::shared_ptr<IRaceAgendaTracker> _tracker;
};

class RaceAgendaViews : public engine::Component {
public:
    static constexpr float SECONDS_TO_WAIT_BEFORE_HIDE = 5.0f;
    engine::Ref<engine::GameObject> _container;
    engine::Ref<RaceAgendaView> _viewTemplate;
    engine::Ref<engine::ui::Text> _title;

    int ViewCount() const { return int(_views.size()); }
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    enum class Phase { Idle, Grow, WaitRun, WaitHide, Done };
    void Build();
    bool _started = false;
    engine::Vector2 _containerStartPos{0, 0};
    engine::tween::Tween _containerTween;
    std::vector<engine::Ref<RaceAgendaView>> _views;
    Phase _phase = Phase::Idle;
    float _wait = 0;
};

// ---- the HUD's animation

class RaceScreenAnimation : public UiDefaultWindowAnimation {
public:
    engine::Ref<engine::GameObject> _throttleImage, _brakeImage, _boostImage;
    engine::ui::ColorF _pedalsNormalColor{1, 1, 1, 1};

    void AwakeIdleAnimation(std::function<void()> onShowedCallback);
    void StartIdleAnimation();
    void StopIdleAnimation();
    void StartCloseAnimation() override { RaiseCloseAnimation(); }
    bool Pulsing() const { return _pedalsTweener.IsActive() && _pedalsTweener.Loops() < 0; }
    void OnDisable() override;
    void OnApplicationQuit() override { _isApplicationQuitting = true; }
    void OnDestroy() override;

    RoverControlButton* ThrottleButton() const;
    RoverControlButton* BrakeButton() const;

private:
    void Recolour();
    engine::tween::Sequence _pedalsTweener;
    bool _isApplicationQuitting = false;
    CoreToolkit::HandlerList<>::Token _awaitToken = 0;
};

// ---- the HUD

class RaceScreen : public ViewUI {
public:
    // The state in which the last pause was requested (one for the whole class).
    static inline GameModeState StateBeforePause = GameModeState::GAME_RUNING;

    engine::Ref<engine::GameObject> _hideOnRepairKitGroup, _showOnRepairKitGroup;
    std::vector<engine::Ref<engine::GameObject>> _transformsToShape;
    engine::Ref<SpeedometerUI> _speedometer;
    std::vector<engine::Ref<engine::ui::Text>> _repairKitPower;
    engine::Ref<CustomSliderUI> _repairKitSlider;
    engine::Ref<engine::ui::Button> _repairKitButton;
    engine::Ref<engine::GameObject> _repairKitContainer;
    engine::Ref<engine::ui::Button> _uiButtonPause;
    engine::Ref<RoverControlButton> _uiButtonBoost;
    engine::Ref<RoverControlBoostButton> _uiButtonNitro;
    engine::Ref<engine::ui::Image> _uiButtonNitroFilledImage;
    engine::Ref<UiRaceTooltip> _uiTooltipCheckpoint;
    engine::Ref<RestartProposalUI> _uiViewRestartProposal, _uiViewfuelEmptyProposal;
    engine::Ref<DistancePointerUI> _refuelDistancePointer, _checkpointDistancePointer, _finishDistancePointer;
    engine::Ref<engine::ui::Image> _explosionFlashOverlay;

    RaceScreen();

    void Open(bool isForce) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Maximize(bool withAnimation) override;
    void Minimize(bool withAnimation) override;
    void OnBackButton() override { PauseRace(); }
    void Close() override;

    void PauseRace();
    void FlashExplosion();
    // The wheel speed the speedometer shows, in metres per minute.
    struct WheelSample {
        bool enabled = true;
        float rpm = 0, radius = 0;
    };
    static float WheelSpeed(const Physics::RoverBlackBox& hub);
    // The middle of the forward-turning intact wheels' rim speeds (the upper middle of an even count).
    static float WheelSpeedOf(const std::vector<WheelSample>& wheels);
    bool WaitingForFirstInput() const { return _watchHorizontal || _watchBoost; }
    bool Shaking() const { return _shapeSequence.IsActive(); }
    bool Flashing() const { return _flashExplosionLerp.IsActive(); }

    void Update() override;
    void LateUpdate() override;
    // Among the active objects beyond x, the one of smallest x (the earlier in the list on a tie).
    static engine::GameObject* GetNearestObject(const std::vector<engine::Ref<engine::GameObject>>& list, float x);
    void OnDestroy() override;

private:
    void SubscribeToRoverStart();
    void ArmWatches();
    void ArmFirstInput();
    void DisableWaitingRoom();
    void InitSpecialControlledButtons();
    void InitFinishDistancePointer();
    void InitProposalView();
    void InitCheckpointReachedPointer();
    void OnGameStateChanged(GameModeState state);
    void OnNitroClick();
    void StepHeadSwing(float angle);
    void FindNearPointer(DistancePointerUI* pointer, const std::vector<engine::Ref<engine::GameObject>>& list, engine::Vector2 offset);
    void DropHubHandlers();

    engine::rx::CompositeDisposable _startMovingSubscriber;
    engine::tween::Sequence _shapeSequence;
    engine::tween::Tween _flashExplosionLerp, _repairCount, _nitroFill;
    std::deque<float> _angles;
    bool _watchHorizontal = false, _watchBoost = false;
    bool _nitroWatch = false;
    int _nitroShow = -1;  // last combined value; -1: none yet
    std::vector<engine::Ref<Physics::RoverPartNitroSpecialPhysics>> _nitroTimers;
    bool _repairWatch = false;
    uint64_t _stateToken = 0;
    engine::Ref<GameModes::GameModeManager> _stateOwner;
    GameModeState _lastState = GameModeState::NONE;
    engine::Ref<Physics::RoverBlackBox> _hub;
    CoreToolkit::HandlerList<bool>::Token _stuckToken = 0, _fuelToken = 0;
    std::function<void()> _previousCheckpointHandler;
    bool _checkpointHooked = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

void RegisterScreenComponents();

}  // namespace Zelv::UI
