#pragma once
// The missions window: every planet of the game as a bookmark with its stars and state, and the
// selected planet's campaign missions as cards to pick and replay, or the reason it is closed.
// Picking another mission makes it the current one and reloads the menu on it; picking the current
// one closes the window. The garage's missions button and the results window's mission exit open it.
#include "core/toolkit/HandlerList.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/Notifiers.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "progression/missions/PlanetTitleUI.h"
#include "ui/Buttons.h"
#include "ui/ViewUI.h"
#include "ui/widgets/ElementAnimations.h"
#include "ui/widgets/Tooltip.h"
#include "ui/widgets/Widgets.h"

#include <functional>
#include <string>
#include <vector>

namespace Zelv::UI {

class UIManager;

class PlanetBookmarkUI : public engine::Component {
public:
    enum class BookmarkStateType { Locked = 0, InProgress = 1, Complete = 2, ComingSoon = 3 };
    using ClickReaction = std::function<void(const Data::LocationPtr&, BookmarkStateType)>;

    engine::Ref<engine::ui::Text> _planetName;
    engine::Ref<engine::ui::Button> _button;
    engine::Ref<engine::ui::Image> _buttonOutlineImage;
    engine::Ref<engine::ui::Image> _buttonBackgroundImage;
    engine::Ref<engine::ui::Image> _planetBiomeSprite;
    engine::Ref<engine::GameObject> _lockedStateParent;
    engine::Ref<engine::GameObject> _inProgressStateParent;
    engine::Ref<engine::GameObject> _completeStateParent;
    engine::Ref<engine::ui::Image> _uiImageCheck;
    engine::Ref<NotificationMark> _missionNotificationMark;
    engine::Ref<engine::ui::Text> _progressStarCountText;
    engine::Ref<engine::ui::RectTransform> _uiTooltipeRect;
    engine::ui::ColorF _normalBackgroundColor{1, 1, 1, 1}, _selectedBackgroundColor{1, 1, 1, 1};
    engine::ui::ColorF _normalOutlineColor{1, 1, 1, 0}, _selectedOutlineColor{1, 1, 1, 1};
    engine::ui::ColorF _planetNameNormalColor{1, 1, 1, 1}, _planetNameSelectedColor{1, 1, 1, 1};
    engine::Ref<AnimationItemListAppear> _animationItemListAppear;

    Data::LocationPtr _locationDataItem;
    bool _isSelected = false;
    ClickReaction onClickReaction;
    BookmarkStateType _currentState = BookmarkStateType::Locked;

    static void DeclareFields(engine::Fields<PlanetBookmarkUI>& f);

    void Init(const Data::LocationPtr& location, const INotifier* badge, ClickReaction action);
    void UpdateStarsCount(const Data::GameLocationDataItem& location);
    void SetProgressState(BookmarkStateType state);
    void SetSelectedState(const std::string& selectedLocationId);
    bool GetSelectedState() const { return _isSelected; }
    std::string GetLocationID() const { return _locationDataItem ? _locationDataItem->ID() : std::string(); }
    void BtnClick();

private:
    CoreToolkit::HandlerList<>::Token _clickToken = 0;
};

class PlanetMissionUI : public engine::Component {
public:
    using ClickReaction = std::function<void(const Data::MissionPtr&)>;

    engine::Ref<engine::ui::Text> _uiTextMissionNumber;
    engine::Ref<engine::ui::Text> _uiTextMissionDifficulty;
    engine::Ref<engine::ui::Text> _uiTextMissionLocked;
    engine::Ref<engine::ui::Image> _uiImageLightBorder;
    engine::Ref<engine::ui::Image> _uiImageBgTop;
    std::string _starSprite;
    std::string _emptyStarSprite;
    std::vector<engine::Ref<engine::ui::Image>> _starSpriteRenderers;
    engine::Ref<AnimatedButtonWithGrayscale> _goButton;
    engine::Ref<engine::GameObject> _lockedOverlay;
    engine::Ref<engine::ui::RectTransform> _tooltip;
    engine::Ref<AnimationItemListAppear> _animationItemListAppear;
    engine::Ref<NotificationMark> _notificationMark;
    // Where the lock's tooltip shows (the window's floating tooltip).
    engine::Ref<TooltipUI> _tooltipView;

    ClickReaction _onClickReaction;
    Data::MissionPtr GameMissionData;

    static void DeclareFields(engine::Fields<PlanetMissionUI>& f);

    void Init(const Data::MissionPtr& mission, const INotifier* badge, ClickReaction action);
    void SetActiveBorder(bool isActive);
    bool IsUnlocked() const { return _isUnlocked; }
    void BtnClick();

private:
    bool _isUnlocked = false;
    CoreToolkit::HandlerList<>::Token _clickToken = 0;
};

// A mission on a route of mission circles: locked, done, or the current one with a pulsing circle.
class MissionButtonUI : public engine::Component {
public:
    engine::Ref<engine::ui::Button> _uiButtonGoToMission;
    engine::Ref<engine::ui::Text> _uiTextMissionNum;
    engine::Ref<engine::ui::Image> _uiImageBackgroundIsDefault;
    engine::Ref<engine::ui::Image> _uiImageBackgroundIsCurrent;
    std::string _spriteMissionDefault;
    std::string _spriteMissionDone;
    engine::Ref<engine::GameObject> _uiContainerMissionLock;
    engine::Ref<engine::GameObject> _uiContainerRouteToNextMission;
    engine::Ref<engine::GameObject> _uiContainerMissionDone;
    engine::Ref<engine::ui::RectTransform> _uiContainerMissionCircle;
    engine::ui::ColorF _missionDoneColor{0.3f, 0.77f, 0.42f, 1}, _missionAvailableColor{1, 1, 1, 1};
    bool IsCompleted = false;
    bool _isCurrent = false;
    engine::tween::Tween _onActiveScaleAnim;

    static void DeclareFields(engine::Fields<MissionButtonUI>& f);

    void Initialize(int index, const Data::MissionPtr& mission, bool isLast);
    // Clicks of the button, passed on while it is the current mission's.
    CoreToolkit::HandlerList<const Data::MissionPtr&> OnMissionClick;
    void OnEnable() override;
    void OnDisable() override;

private:
    Data::MissionPtr _mission;
    CoreToolkit::HandlerList<>::Token _clickToken = 0;
};

class MissionsWindow : public WindowUI {
public:
    using BookmarkStateType = PlanetBookmarkUI::BookmarkStateType;

    engine::Ref<engine::ui::ScrollRect> _planetsScrollRect;
    engine::Ref<engine::ui::ScrollRect> _missionsScrollRect;
    engine::Ref<engine::ui::RectTransform> _missionsListContent;
    engine::Ref<engine::ui::Text> _locationNotAvailableText;
    engine::Ref<PlanetTitleUI> _missionsPlanetTitle;
    engine::Ref<TooltipUI> _tooltipView;

    std::vector<engine::Ref<PlanetBookmarkUI>> _planets;
    std::vector<engine::Ref<PlanetMissionUI>> _missions;
    engine::tween::Sequence _appearMissionSequence;
    engine::tween::Sequence _appearPlanetSequence;

    static void DeclareFields(engine::Fields<MissionsWindow>& f);

    void Awake() override;
    void Open(bool isForce) override;
    void Maximize(bool withAnimation) override;
    void UpdatePlanetsList();
    void SelectPlanet(const Data::LocationPtr& location, BookmarkStateType state);
    void OnMissionButtonClicked(const Data::MissionPtr& mission);
    void OnDestroy() override;

    // The planet whose missions show (or whose closed reason shows).
    const Data::LocationPtr& SelectedLocation() const { return _selected; }
    // The bookmarks and cards now shown, in order.
    std::vector<PlanetBookmarkUI*> Bookmarks() const;
    std::vector<PlanetMissionUI*> Cards() const;

    // Locations with a bookmark: every one in play order but those still in development.
    static std::vector<Data::LocationPtr> ListedLocations();
    // The current campaign mission of the loaded player progress (nullptr without one).
    static Data::MissionPtr CurrentMission();

private:
    Data::LocationPtr _selected;
};

inline constexpr const char* MISSIONS_WINDOW_ADDRESS = "Assets/UI/Missions/MissionsWindow.prefab";

// Registers the window's component kinds (call before the layouts are read).
void RegisterMissionsComponents();
// Builds the missions window from its layout into the interface's windows; false, with an error
// line, when there is no interface or the layout cannot be built.
bool InstallMissionsWindow(UIManager* manager);

}  // namespace Zelv::UI
