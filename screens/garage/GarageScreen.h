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
#include "screens/garage/GarageBackdrop.h"
#include "screens/garage/PartCards.h"
#include "screens/garage/TaskList.h"
#include "ui/ViewUI.h"
#include "ui/widgets/Tooltip.h"

#include <functional>
#include <string>
#include <vector>

namespace Zelv::Garage {

enum class ConstructorScreenState : int { Default = 0, Main = 1, Parts = 2 };

class RoverConstructorScreen : public UI::ViewUI, public Construction::IConstructorScreen {
public:
    static constexpr int CATEGORY_SECTIONS = 5;
    // The categories of each section, top to bottom. Cargo boxes and packages are in none.
    static const std::vector<std::vector<Data::RoverPartCategories>>& CategoryGroups();

    engine::Ref<engine::GameObject> _mainContainer;
    engine::Ref<engine::GameObject> _partsContainer;
    engine::Ref<engine::ui::Button> _playButton;
    engine::Ref<engine::ui::Image> _playImage;
    engine::Ref<engine::ui::Button> _deleteButton;
    engine::Ref<engine::ui::Button> _hintButton;
    engine::Ref<engine::ui::Button> _partsButton;
    engine::Ref<engine::ui::Button> _doneButton;
    engine::Ref<engine::ui::Text> _missionLabel;
    engine::Ref<engine::ui::Text> _playCaption;
    engine::Ref<engine::ui::Text> _coinsLabel;
    engine::Ref<engine::ui::RectTransform> _itemsPanel;
    engine::Ref<engine::ui::RectTransform> _uiTooltipHelper;
    engine::Ref<UI::TooltipUI> _tooltip;
    engine::Ref<TaskListContainerUI> _taskList;
    engine::Ref<GridPartMoverUI> _gridMover;
    std::vector<engine::Ref<PartsCategorySelectUI>> _sections;

    static void DeclareFields(engine::Fields<RoverConstructorScreen>& f);

    void Open(bool isForce) override;
    void Close() override;
    void InitButtons() override;
    void InitTextFields() override;
    void Maximize(bool withAnimation) override;
    void Minimize(bool withAnimation) override;
    void OnBackButton() override;
    void Update() override;
    void OnDestroy() override;

    // The click of the play button: starts the race, or shows why it cannot start.
    void OnPlayClick();
    // The refusal text last shown (empty when the race was started).
    const std::string& LastRefusal() const { return _lastRefusal; }
    void CheckPlayButtonStatus();
    bool PlayLooksActive() const { return _playActive; }
    void SetConstructorScreenState(ConstructorScreenState state);
    ConstructorScreenState State() const { return _state; }
    ConstructorBackgroundWindow* Backdrop() const { return _backdrop.Get(); }
    PartsCategorySelectUI* SectionOf(const std::string& partId) const;
    ScrollPartMoverUI* CardOf(const std::string& partId) const;

    // ---- the grid's screen
    engine::Vector2 GetPartScreenHomePosition(const Data::DataItem::RoverModelElement& part) override;
    void UpdateCellsFilling(const std::vector<std::vector<engine::Vector2>>& polygons,
                            const std::vector<engine::Vector2>& connectionPositions) override;
    void SetCenterOfMass(engine::Vector2 worldPoint) override;

private:
    void InitConstructorParts();
    void OnGridPartsChange();
    void EnsureBackdrop();
    void OnSectionOpened(PartsCategorySelectUI* opened);
    engine::rx::CompositeDisposable _gridSubscriptions;
    std::vector<CoreToolkit::HandlerList<PartsCategorySelectUI*>::Token> _sectionTokens;
    engine::Ref<ConstructorBackgroundWindow> _backdrop;
    ConstructorScreenState _state = ConstructorScreenState::Default;
    std::string _lastRefusal;
    bool _playActive = true;
    int _shownCoins = -1;
};

// What the grid needs of the game in play: the race request through the game states.
class GarageHosts final : public Construction::IConstructorHosts {
public:
    void TurnOffElements() override {}
    void RequestGameSceneFromConstructor() override;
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
// The real hosts in the grid's services (the race request goes to the game states).
void InstallGarageHosts();
// The main camera as the grid's camera.
void InstallGarageCamera();

}  // namespace Zelv::Garage
