#pragma once
// The scripted tutorial for new players: one step at a time, a shadow over the screen with chosen
// interface objects lifted above it (only they take input), speech bubbles with their texts and, in
// some steps, the hand pointer. A step ends when the player uses a lifted object (or as the step
// says), is recorded in the profile's tutorial steps and may start the next step of its chain.
//
// Six steps run: the first race (StartRace) and the first wheel upgrade in the garage (26 to 30);
// the manager refuses every other step. The garage and the race screen are reached through the
// hosts below, which those screens fill in.
#include "core/flow/FlowServices.h"
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Routine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {
class WindowUI;
}  // namespace Zelv::UI

namespace Zelv::Tutorial {

using Flow::TutorialStep;

class TutorialClickableElement;
class TutorialManager;
class TutorialPointersController;

// What the tutorial needs of the garage screen (filled in by the garage while it exists).
class ITutorialGarage {
public:
    virtual ~ITutorialGarage() = default;
    // The parts button of the main state.
    virtual engine::GameObject* PartsMenuButton() = 0;
    // The card of that part in the part lists; nullptr when there is none.
    virtual engine::GameObject* GetPartMover(const std::string& partId) = 0;
    // Opens the list holding the card and scrolls it there once the layout is final.
    virtual void DelayedScroll(engine::GameObject* mover) = 0;
    virtual void SetPartsScrollEnable(bool enable) = 0;
    // Where a part leaving the grid would fly to on that card (an interface point).
    virtual engine::Vector2 GetPartScreenHomePosition(engine::GameObject* mover) = 0;
    // Shows the parts button's tip bubble with that text; the bubble's object (lifted with the button),
    // nullptr when none shows.
    virtual engine::GameObject* ShowPartsTip(const std::string& text) = 0;
    // The interface point of the grid cell the first extra wheel goes to; none without a grid.
    virtual std::optional<engine::Vector2> SetupWheelCellScreenPoint() = 0;
};

// What the tutorial needs of the race screen.
class ITutorialRace {
public:
    virtual ~ITutorialRace() = default;
    // The rover's control buttons (pedals, boost) of the race screen.
    virtual std::vector<engine::GameObject*> RoverControlButtons() = 0;
    // Raised by the first press of a pedal or the boost from any source (the keyboard's too); nullptr
    // when the race has no input model.
    virtual CoreToolkit::HandlerList<>* RaceInput() = 0;
};

struct TutorialHosts {
    static inline ITutorialGarage* garage = nullptr;
    static inline ITutorialRace* race = nullptr;
    // The upgrade button of the part window; unset, the part window's button named "Upgrade".
    static inline std::function<engine::ui::RectTransform*()> partUpgradeButton;
};

// One started step: how it runs and what it lifted. Subscribes to the manager's pause notification
// while it lives.
class TutorialStepContext {
public:
    TutorialStep Step = TutorialStep::None;
    TutorialStep NextStep = TutorialStep::None;
    bool EnableShadow = true;
    bool EnableBackground = true;
    bool IsShadowInteractable = false;
    bool IsIgnoreWindowCheckOnNextStep = false;
    bool IsEndStepOnClick = true;
    bool BackButtonHandleWithoutShadowInteractable = false;
    bool RemoveListenersOnClick = false;
    bool OnPointerDownEnd = false;
    std::vector<engine::Ref<engine::GameObject>> HighlightOnly;
    std::vector<engine::Ref<engine::GameObject>> EnableAnimationOnThisObjects;
    engine::Ref<engine::GameObject> PreviewObject;
    std::vector<engine::Ref<TutorialClickableElement>> ClickableElementList;

    explicit TutorialStepContext(TutorialManager* manager);
    ~TutorialStepContext();
    TutorialStepContext(const TutorialStepContext&) = delete;
    TutorialStepContext& operator=(const TutorialStepContext&) = delete;

    // Unsubscribes from the pause notification (once).
    void Dispose();
    // The pause handler: abandons the step.
    void OnApplicationPause();
    bool Disposed() const { return _disposed; }
    // The step asked for a screen free of windows; a window opening over its shadow gives it up.
    bool StartedWithWindowCheck = false;

    bool InList(const std::vector<engine::Ref<engine::GameObject>>& list, const engine::GameObject* o) const;

private:
    engine::Ref<TutorialManager> _manager;
    CoreToolkit::HandlerList<>::Token _pauseToken = 0;
    bool _disposed = false;
};

// The engine's pause callback turned into the manager's pause notification.
class TutorialPauseSource : public CoreToolkit::MBSingleton<TutorialManager> {
public:
    void OnApplicationPause(bool paused) override {
        if (paused) RaiseApplicationPause();
    }

protected:
    virtual void RaiseApplicationPause() = 0;
};

class TutorialManager final : public TutorialPauseSource, public Flow::ITutorial {
public:
    static constexpr float MASK_CELL_SIZE = 140.0f;
    static constexpr int LIFTED_SORTING_ORDER = 250;
    // The shadow takes taps (and the back key) this long after a step starts, in scaled time.
    static constexpr float SHADOW_ARM_DELAY = 0.5f;
    // A bubble shows in place this long after its step starts, in scaled time.
    static constexpr float BUBBLE_DELAY = 0.4f;
    // A step whose lifted objects have all been hidden this long (unscaled) is given up.
    static constexpr float LOST_ELEMENTS_TIMEOUT = 0.5f;
    static constexpr const char* WHEEL_PART_ID = "part_terra_wheel_basic";
    static constexpr const char* FIRST_MISSION_ID = "l1_m1";

    // Refuses every step and starts no next step while set.
    static inline bool SkipTutorialsFromDebug = false;

    // Raised when the application goes to the background: every live step gives up.
    CoreToolkit::HandlerList<> OnApplicationPause;

    // ---- layout references
    engine::Ref<engine::GameObject> _shadowCanvas;
    engine::Ref<engine::ui::Button> _shadowButton;
    engine::Ref<engine::GameObject> _backgroundImage;
    engine::Ref<TutorialPointersController> _pointerController;
    engine::Ref<engine::GameObject> _startRacePreviewObject;
    engine::Ref<engine::ui::Text> _startRaceLeftDescriptionText;
    engine::Ref<engine::ui::Text> _startRaceRightDescriptionText;
    engine::Ref<engine::ui::Text> _startRaceSpeedometerText;
    engine::Ref<engine::ui::Text> _cargoInfoText;
    engine::Ref<engine::ui::Text> _batteryIndicatorText;
    engine::Ref<engine::GameObject> _wheelBasicUpgradePartTapPreviewObject;
    engine::Ref<engine::ui::Text> _wheelBasicUpgradePartTapText;
    engine::Ref<engine::GameObject> _wheelBasicUpgradePartButtonTapPreviewObject;
    engine::Ref<engine::ui::Text> _wheelBasicUpgradePartButtonTapText;
    // Filled in by the interface that holds them (the race screen, the garage, the part window);
    // left empty, the hosts below answer for them.
    std::vector<engine::Ref<engine::GameObject>> _roverControllButtons;
    engine::Ref<engine::GameObject> _partsMenuButton;
    engine::Ref<engine::ui::RectTransform> _partUpgradeButon;
    engine::Ref<engine::ui::RectTransform> _setupWheelCell;
    // Objects of the steps this game refuses (nothing fills them).
    engine::Ref<engine::ui::Image> _cellMask;
    engine::Ref<engine::GameObject> _startConstructorPreviewObject, _setupWheelPreviewObject;
    engine::Ref<engine::GameObject> _startRaceButton, _toPlanetMenuButton, _deliveryContainer, _boostControllButton;
    engine::Ref<engine::GameObject> _campaignMenuButton, _deliveryMenuButton, _farmingMenuButton;
    engine::Ref<engine::ui::RectTransform> _rebuildRoverRotateCell, _rebuildRoverMoveCell, _rebuildRoverMoveFromCell;
    std::vector<engine::Ref<engine::ui::RectTransform>> _rebuildRoverRotateCellList, _rebuildRoverMoveCellList, _deliveryMoveCargoCellList;
    std::vector<engine::Ref<engine::GameObject>> _constructionTipButtons;

    static void DeclareFields(engine::Fields<TutorialManager>& f);
    TutorialManager();

    // ---- Flow::ITutorial
    void EnsureInstance() override {}
    void Step(TutorialStep step, bool ignoreWindowCheck) override { Step(step, nullptr, ignoreWindowCheck); }
    TutorialStep CurrentActiveStep() const override { return _currentActiveStep; }
    bool IsStepComplete(TutorialStep step) const override;
    void MarkStepComplete(TutorialStep step) override;

    // Starts the step when the gate lets it through; a refusal changes nothing and says nothing.
    void Step(TutorialStep step, const void* param, bool ignoreWindowCheck);
    // Every step of the arc holding the step is complete (the step itself for one in no arc).
    bool IsArcComplete(TutorialStep step) const;
    // The six steps this game runs.
    static bool IsEnabledStep(TutorialStep step);
    const std::vector<std::vector<TutorialStep>>& ArcList() const { return _arcList; }

    // The end of a step: a lifted object was used (or the step's own end came).
    void OnClickPerform(TutorialStepContext* context);
    void OnShadowClickPerform(TutorialStepContext* context);
    // Lifts the object above the shadow for the step, at the end of the frame.
    void HighlightObject(engine::GameObject* object, TutorialStepContext* context);
    // Whether the running step restricts where a part may be dropped on the grid (with the bounds).
    struct CellBounds {
        engine::Vector2 center{0, 0}, size{0, 0};
        bool empty = true;
    };
    bool IsNeedCellCheck(CellBounds& bounds) const;
    // Abandons the step: nothing is recorded and no next step starts.
    void ResetActiveState(TutorialStepContext* context);
    // Whether a step may run now: every step but DeliveryComplete, which waits for
    // DeliveryMoveCargoComplete.
    bool IsAvalibaleToExecute(TutorialStep step) const;
    // At the end of the frame shows the cell mask over that many grid cells at the interface point
    // and moves the darkened background by the opposite of the mask's offset.
    void SetCellMask(engine::Vector2 screenPosition, engine::Vector2 cells);

    // The running step's context; nullptr when idle.
    TutorialStepContext* ActiveContext() const { return _context.get(); }
    bool ShadowShown() const;
    bool ShadowTakesTaps() const;

    void Update() override;
    void OnDestroy() override;

protected:
    void RaiseApplicationPause() override { OnApplicationPause.Invoke(); }

private:
    friend class TutorialStepContext;
    void SetupStep(TutorialStepContext& c);
    void SetupStartRace(TutorialStepContext& c);
    void SetupWheelUpgradeStart(TutorialStepContext& c);
    void SetupWheelPartTap(TutorialStepContext& c);
    void SetupWheelButtonTap(TutorialStepContext& c);
    void SetupWheelCloseWindow(TutorialStepContext& c);
    void SetupWheelMoveToConstructor(TutorialStepContext& c);
    void EnableClickableShadow(TutorialStepContext* context);
    void AddBackButtonHandle(TutorialStepContext* context);
    void DropWindowHandlers();
    void AddWindowHandler(engine::Component* source, CoreToolkit::HandlerList<>& list, std::function<void()> handler);
    void WhenPartWindowClosed(UI::WindowUI* part, std::function<void()> then);
    void DropStepHandlers();
    void Finish(TutorialStepContext* context);
    void HideShadowAndPointer();
    // Frees the context of a step that has ended (at once, or at the end of the frame from inside a
    // handler of that step).
    void Retire(std::unique_ptr<TutorialStepContext> context);

    static engine::Routine DelayedHighlightObject(TutorialManager* self, engine::Ref<engine::GameObject> object, TutorialStepContext* context);
    static engine::Routine DelayedShadowBackgroundLock(TutorialManager* self, TutorialStepContext* context);
    static engine::Routine DelayedCellMask(TutorialManager* self, engine::Vector2 screenPosition, engine::Vector2 cells);
    static engine::Routine CoroutineSetBublePosition(TutorialManager* self, engine::Ref<engine::GameObject> bubble,
                                                     engine::Ref<engine::ui::RectTransform> target, engine::Vector2 offset);

    std::vector<std::vector<TutorialStep>> _arcList;
    TutorialStep _currentActiveStep = TutorialStep::None;
    std::unique_ptr<TutorialStepContext> _context;
    // Ended steps' contexts, kept two frames for the elements still being destroyed.
    struct Retired {
        std::unique_ptr<TutorialStepContext> context;
        int64_t frame = 0;
    };
    std::vector<Retired> _retired;
    std::vector<engine::RoutineHandle> _stepRoutines;
    uint64_t _shadowClickToken = 0, _backToken = 0, _inputToken = 0;
    CoreToolkit::HandlerList<>* _inputList = nullptr;
    engine::Ref<engine::Component> _inputSource;
    engine::Ref<engine::Component> _windowsSource;
    uint64_t _windowOpenedToken = 0;
    void WatchOpeningWindows();
    // The window finish-close handlers of step 29 and of the deferred step 30.
    struct WindowHandler {
        engine::Ref<engine::Component> source;
        CoreToolkit::HandlerList<>* list = nullptr;
        uint64_t token = 0;
    };
    std::vector<WindowHandler> _windowHandlers;
    float _elementsLostFor = 0;
};

// Every tutorial component, by name (safe to call more than once).
void RegisterTutorialComponents();

inline constexpr const char* TUTORIAL_LAYOUT_ADDRESS = "Assets/UI/Tutorial/TutorialCanvas.prefab";
// Builds the tutorial's shadow canvas, bubbles and hand from their layout under the interface and
// makes the manager the flow's tutorial; nullptr (logged) when the layout is missing.
TutorialManager* InstallTutorial();
// The executable's form: the flow's tutorial is a small stand-in that builds the tutorial (as
// InstallTutorial does, in the place it would have had over the interface) the first time a step
// this game runs is asked for; until then no step runs and every step's completion is the
// profile's. False when there is no interface to hold it.
bool InstallTutorialOnFirstStep();

}  // namespace Zelv::Tutorial
