#pragma once
// The garage screen: the construction grid with its backdrop, the part lists, the task list of
// the mission's packages, the play button with the reasons it refuses, the delete and hint
// buttons. It is the grid's screen while it is open (home positions, cell lighting, centre of mass).
#include "data/catalogue/CatalogueEnums.h"
#include "engine/reactive/Disposable.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "engine/kernel/Routine.h"
#include "engine/ui/ScrollRect.h"
#include "screens/garage/GarageBackdrop.h"
#include "screens/garage/HandPointer.h"
#include "screens/garage/PartCards.h"
#include "screens/garage/TaskList.h"
#include "ui/ScreenFitting.h"
#include "ui/ViewUI.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Tips.h"
#include "progression/agendas/AgendaBoard.h"
#include "ui/widgets/Tooltip.h"
#include "ui/widgets/Widgets.h"

#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace Zelv::Garage {

enum class ConstructorScreenStateType : int { Main = 0, Parts = 1 };

// The mission label of the garage: "Mission N" with the stars the player holds for it.
class MainMenuPlanetSelectUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _missionName;
    std::vector<engine::Ref<engine::ui::Image>> _starsList;
    std::string _starSprite;
    std::string _emptyStarSprite;

    static void DeclareFields(engine::Fields<MainMenuPlanetSelectUI>& f);
    // Shows the player's active campaign mission.
    void Init();
    // Star i shows full while i < stars.
    void ShowStars(int stars);
};

// The state of the garage's agendas badge, from the week's agenda board.
using AgendaNotifierType = Agenda::AgendaNotifierType;

// The week's agenda board as the garage sees it; tests put their own answers in the hooks.
struct GarageAgendas {
    static inline std::function<bool()> isOpening;
    static inline std::function<AgendaNotifierType(int& count)> getNotifierType;
    static bool IsOpening();
    static AgendaNotifierType GetNotifierType(int& count);
    // Calls `changed` on every change of the board until the returned handle is disposed.
    static engine::rx::Disposable OnUpdated(std::function<void()> changed);
};

class RoverConstructorScreen : public UI::ViewUI, public Construction::IConstructorScreen {
public:
    static constexpr int CATEGORY_SECTIONS = 5;
    // The categories of each section, top to bottom. Cargo boxes and packages are in none.
    static const std::vector<std::vector<Data::RoverPartCategories>>& CategoryGroups();

    engine::Ref<engine::GameObject> _mainStateParent;
    engine::Ref<engine::GameObject> _partsStateParent;
    engine::Ref<engine::ui::Button> _uiButtonPlay;
    engine::Ref<engine::ui::Image> _playImage;
    engine::Ref<engine::ui::Button> _uiButtonRoverDelete;
    engine::Ref<engine::ui::Button> _uiButtonHint;
    engine::Ref<engine::ui::Button> _partsButton;
    engine::Ref<engine::ui::Button> _doneButton;
    engine::Ref<engine::ui::Text> _missionLabel;
    engine::Ref<MainMenuPlanetSelectUI> _mainToPlanetSelect;
    engine::Ref<engine::ui::Text> _planetNameText;
    engine::Ref<engine::ui::Image> _planetBiomeIcon;
    engine::Ref<engine::ui::Text> _uiTextStart;
    engine::Ref<engine::ui::Text> _coinsLabel;
    engine::Ref<engine::ui::RectTransform> _itemsPanel;
    engine::Ref<engine::ui::RectTransform> _uiTooltipHelper;
    engine::Ref<UI::TooltipUI> _tooltip;
    engine::Ref<TaskListContainerUI> _uiContainerTasks;
    engine::Ref<GridPartMoverUI> _gridMover;
    std::vector<engine::Ref<PartsCategorySelectUI>> _uiContainerPartsCategoryButtons;
    engine::Ref<engine::ui::Button> _uiButtonPlanetSelect;
    engine::Ref<engine::ui::Button> _mainToShopButton;
    engine::Ref<engine::ui::Button> _agendasButton;
    engine::Ref<UI::NotificationMark> _partsNotificationMark;
    engine::Ref<UI::NotificationMark> _missionsNotificationMark;
    engine::Ref<UI::NotificationMark> _shopNotificationMark;
    engine::Ref<UI::NotificationMark> _agendaNoticationMark;
    engine::Ref<UI::NotificationMark> _hintsNotificationMark;
    engine::Ref<UI::UpgradeArrowAnimationUI> _partsUpgradeAvailable;
    engine::Ref<UI::UITipAnchorComponent> _playBubbleTip;
    engine::Ref<UI::UITipAnchorComponent> _partsBubbleTip;
    engine::Ref<TutorialPointersController> _uiHandController;
    engine::Ref<engine::ui::RectTransform> _uiImageGrid;  // where the grid is drawn on screen
    // The grid picture's scaler, rescaled for the screen's aspect before each camera fit; the fit
    // takes the scale of `_gridCanvasScalerOverrider`.
    engine::Ref<UI::CanvasScalerOverrider> _gridCanvasScalerOverrider;
    engine::Ref<UI::CanvasScalerOverrider> _gridScaleOverrider;
    engine::Ref<engine::ui::ScrollRect> _partsScroll;
    engine::Ref<engine::ui::RectTransform> _partsScrollContent;
    engine::Ref<engine::ui::RectTransform> _uiContainerScrollViewPort;  // the lists' visible area

    // The card of every owned part in the lists, by part id in the order the lists were built;
    // one for the process, rebuilt with the lists.
    static inline std::vector<std::pair<std::string, engine::Ref<ScrollPartMoverUI>>> ScrollPartsViews;

    static void DeclareFields(engine::Fields<RoverConstructorScreen>& f);

    void Open(bool isForce) override;
    void Close() override;
    void InitButtons() override;
    void InitTextFields() override;
    void Maximize(bool withAnimation) override;
    void Minimize(bool withAnimation) override;
    void OnBackButton() override;
    UI::TopPanel::State TopPanelState() const override { return _currentTopPanelState; }
    void Update() override;
    void OnDestroy() override;

    // The click of the play button: starts the race, or shows why it cannot start.
    void OnPlayClick();
    // The refusal text last shown (empty when the race was started).
    const std::string& LastRefusal() const { return _lastRefusal; }
    void CheckPlayButtonStatus();
    bool PlayLooksActive() const { return _playActive; }
    void SetConstructorScreenState(ConstructorScreenStateType state);
    ConstructorScreenStateType ConstructorScreenState() const { return _state; }
    ConstructorBackgroundWindow* BackgroundWindow() const { return _constructorBackgroundWindow.Get(); }
    PartsCategorySelectUI* SectionOf(const std::string& partId) const;
    ScrollPartMoverUI* CardOf(const std::string& partId) const;
    // The owned part's card in the lists, or null.
    static ScrollPartMoverUI* GetPartMover(const std::string& partId);
    // The first owned card, in list order, whose part the player has not seen yet.
    ScrollPartMoverUI* FirstUnseenCard() const;

    // ---- badges
    // The parts button's upgrade arrow and tip, and the first-upgrade tutorial step; `stateBefore` is
    // the state the screen held when the call began, none on the screen's first open since start-up
    // (the guidance then waits for the next refresh, so the first screen after loading stays free).
    void SetupPartsNotification(std::optional<ConstructorScreenStateType> stateBefore);
    bool PartsUpgradeArrowRunning() const { return static_cast<bool>(_partsUpgradeSequence); }
    void RefreshNotifiers();
    void LoadNotifiers();
    // A change in the game's notifications: the shop's badge is read again.
    void OnGameNotifiersChanged(const UI::NotificationChanged& change);
    // The task list takes the packages of the active campaign mission.
    void InstanceTasksScroll();
    void OnAgendasUpdated();

    // ---- tips and the hand
    // No window is open and the part lists are hidden.
    bool CanShowTips() const;
    // The player holds exactly one campaign mission.
    bool IsFirstLaunch() const;
    UI::UITipAnchorComponent* PartsBubbleTip() const { return _partsBubbleTip.Get(); }
    TutorialPointersController* HandPointer() const { return _uiHandController.Get(); }
    // The hand shows once, after 0.2 s, a drag from that interface point to the grid's centre.
    void MoveHandFromToGridCenter(engine::Vector2 from);

    // ---- the part lists' scroll
    // Opens the list holding the card and, once the layout is final, scrolls it to the card.
    static engine::Routine DelayedScroll(RoverConstructorScreen* self, engine::Ref<ScrollPartMoverUI> card);
    // Scrolls at once so the card sits in the middle of the view, the list kept within its ends.
    void ScrollToCard(ScrollPartMoverUI* card);
    void SetPartsScrollEnable(bool enable);

    // ---- the grid's screen
    engine::Vector2 GetPartScreenHomePosition(const Data::DataItem::RoverModelElement& part) override;
    // Where a part of that id flies home to: its package's task item, its card in an open list (kept
    // within the lists' width), a closed list's header, else the parts button; screen pixels.
    engine::Vector2 GetPartScreenHomePosition(const std::string& rmeID);
    void UpdateCellsFilling(const std::vector<std::vector<engine::Vector2>>& polygons,
                            const std::vector<engine::Vector2>& connectionPositions) override;
    void SetCenterOfMass(engine::Vector2 worldPoint) override;

private:
    UI::TopPanel::State _currentTopPanelState, _mainTopPanelState, _partsTopPanelState;
    bool _topPanelStatesBuilt = false;
    void BuildTopPanelStates();
    size_t _shownOpenedHints = 0;
    size_t _shownViewedHints = size_t(-1);
    engine::tween::Sequence _partsUpgradeSequence;
    // The lists are built again whenever the number of owned parts changes (looked at once a frame).
    void InitConstructorParts();
    engine::rx::CompositeDisposable _partScrollSubscriber;
    // Each part section takes its categories' cards again; the cards of owned parts go into
    // ScrollPartsViews.
    void InstancePartsScroll();
public:
    // Fits the garage cameras so the grid fills `_uiImageGrid` (without a camera rig, points the
    // view at the grid).
    void RescaleConstructorCamera();
    // Rescales the grid picture for the screen, then fits the cameras at the end of the frame, once
    // the interface's layout is final.
    static engine::Routine WaitUiRectsInit(RoverConstructorScreen* self, bool isStartInit);

private:
    // The lists' counts follow the grid's counts of each part while the garage is open.
    void SubscribeToChangePartsOnGrid();
    void OnGridPartsChange();
    void EnsureBackdrop();
    void OnSectionOpened(PartsCategorySelectUI* opened);
    void CheckPlayTip();
    int _notificationHandler = 0;
    engine::rx::CompositeDisposable _gridSubscriptions;
    std::vector<CoreToolkit::HandlerList<PartsCategorySelectUI*>::Token> _sectionTokens;
    engine::Ref<ConstructorBackgroundWindow> _constructorBackgroundWindow;
    ConstructorScreenStateType _state = ConstructorScreenStateType::Main;
    bool _stateApplied = false;
    int _watchedPlayLook = -1;  // the grid's status and the tip's conditions Update last acted on  // set by the first state change of the screen
    std::string _lastRefusal;
    bool _playActive = true;
    int _shownCoins = -1;
};

// What the grid needs of the game in play: the race request through the game states.
class GarageHosts final : public Construction::IConstructorHosts {
public:
    void TurnOffElements() override {}
    void RequestGameSceneFromConstructor() override;
    bool AwaitsFirstRace() const override;
    engine::Component* RoutineHost() override;
};

// The grid's camera in play: the scene's main camera (the fixed stand-in when there is none).
class MainCameraAdapter final : public Construction::IConstructorCamera {
public:
    engine::Vector3 ScreenToWorldPoint(engine::Vector3 screen) const override;
};

// Points the view at the grid when the garage opens (until a camera manager does it).
struct GarageView {
    static inline std::function<void(const Construction::Bounds& grid)> aim;
};

inline constexpr const char* GARAGE_SCREEN_ADDRESS = "Assets/UI/Garage/RoverConstructorScreen.prefab";
inline constexpr const char* HINT_POPUP_ADDRESS = "Assets/UI/Garage/PopUpHint.prefab";

// Every garage component, by name (safe to call more than once).
void RegisterGarageComponents();
// Builds the garage screen and the hints pop-up into the interface's window canvas and hands them
// to the window manager; false (logged) when the interface or a layout is missing.
bool InstallGarageScreen();
// The interface's tip manager, made above the windows of that canvas when there is none yet.
UI::TipManager* EnsureTipManager(engine::GameObject* canvas);
// The real hosts in the grid's services (the race request goes to the game states).
void InstallGarageHosts();
// The main camera as the grid's camera.
void InstallGarageCamera();
// The garage screen as the tutorial's garage (InstallGarageScreen does it too).
void InstallGarageTutorialHost();

}  // namespace Zelv::Garage
