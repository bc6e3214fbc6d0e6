/*
 * Runs the garage screen: it switches between a main view and a part-list view, keeps the play
 * button, badges, coin count and camera in step with the grid and the player's progress, and
 * connects the garage to the rest of the game. Opening registers the screen with the construction
 * services, makes the backdrop, fills the task list, applies the main state and then subscribes to
 * grid, notification and agenda changes; closing undoes those subscriptions. What brings no event
 * is polled once per Update. Install functions at the end must put the hosts, camera and layouts
 * in place before the screen is used.
 */
#include "screens/garage/GarageScreen.h"

#include "core/flow/FlowServices.h"
#include "core/flow/GameModeManager.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "rewards/shop/ShopWindow.h"
#include "engine/render/Camera.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/reactive/Clock.h"
#include "engine/services/Preferences.h"
#include "progression/tutorial/TutorialManager.h"
#include "race/track/CameraManager.h"
#include "screens/garage/HintsPopUp.h"
#include "ui/SpriteHelperUI.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

#include <fmt/format.h>

namespace Zelv::Garage {

namespace C = Construction;
using Data::RoverPartCategories;
using Presets::InGameText;
using Presets::TextPresets;
using Status = RoverConstructor::PlayAvailableStatus;

// The order is a contract with the layout: group i fills section i of
// _uiContainerPartsCategoryButtons, so the two lists must be reordered together. The fourth group
// also takes the parts whose category is None. The table is a function static, so the returned
// reference stays valid between calls.
const std::vector<std::vector<RoverPartCategories>>& RoverConstructorScreen::CategoryGroups() {
    static const std::vector<std::vector<RoverPartCategories>> groups{
        {RoverPartCategories::Cockpit},
        {RoverPartCategories::Wheel},
        {RoverPartCategories::Battery},
        {RoverPartCategories::None, RoverPartCategories::Engine, RoverPartCategories::Turbine, RoverPartCategories::Exhaust,
         RoverPartCategories::Gyroscope},
        {RoverPartCategories::Frame},
    };
    return groups;
}

// The base view's fields are included first, then each member is paired with a name of its own.
// The string is independent of the member, so renaming a member in C++ leaves the declared name as
// it was.
void RoverConstructorScreen::DeclareFields(engine::Fields<RoverConstructorScreen>& f) {
    f.Include<UI::ViewUI>()
        .Add("_mainStateParent", &RoverConstructorScreen::_mainStateParent)
        .Add("_partsStateParent", &RoverConstructorScreen::_partsStateParent)
        .Add("_uiButtonPlay", &RoverConstructorScreen::_uiButtonPlay)
        .Add("_playImage", &RoverConstructorScreen::_playImage)
        .Add("_uiButtonRoverDelete", &RoverConstructorScreen::_uiButtonRoverDelete)
        .Add("_uiButtonHint", &RoverConstructorScreen::_uiButtonHint)
        .Add("_partsButton", &RoverConstructorScreen::_partsButton)
        .Add("_doneButton", &RoverConstructorScreen::_doneButton)
        .Add("_mainToPlanetSelect", &RoverConstructorScreen::_mainToPlanetSelect)
        .Add("_planetNameText", &RoverConstructorScreen::_planetNameText)
        .Add("_planetBiomeIcon", &RoverConstructorScreen::_planetBiomeIcon)
        .Add("_uiTextStart", &RoverConstructorScreen::_uiTextStart)
        .Add("_coinsLabel", &RoverConstructorScreen::_coinsLabel)
        .Add("_itemsPanel", &RoverConstructorScreen::_itemsPanel)
        .Add("_uiTooltipHelper", &RoverConstructorScreen::_uiTooltipHelper)
        .Add("_tooltip", &RoverConstructorScreen::_tooltip)
        .Add("_uiContainerTasks", &RoverConstructorScreen::_uiContainerTasks)
        .Add("_gridMover", &RoverConstructorScreen::_gridMover)
        .Add("_uiContainerPartsCategoryButtons", &RoverConstructorScreen::_uiContainerPartsCategoryButtons)
        .Add("_uiButtonPlanetSelect", &RoverConstructorScreen::_uiButtonPlanetSelect)
        .Add("_mainToShopButton", &RoverConstructorScreen::_mainToShopButton)
        .Add("_agendasButton", &RoverConstructorScreen::_agendasButton)
        .Add("_partsNotificationMark", &RoverConstructorScreen::_partsNotificationMark)
        .Add("_missionsNotificationMark", &RoverConstructorScreen::_missionsNotificationMark)
        .Add("_shopNotificationMark", &RoverConstructorScreen::_shopNotificationMark)
        .Add("_agendaNoticationMark", &RoverConstructorScreen::_agendaNoticationMark)
        .Add("_hintsNotificationMark", &RoverConstructorScreen::_hintsNotificationMark)
        .Add("_partsUpgradeAvailable", &RoverConstructorScreen::_partsUpgradeAvailable)
        .Add("_playBubbleTip", &RoverConstructorScreen::_playBubbleTip)
        .Add("_partsBubbleTip", &RoverConstructorScreen::_partsBubbleTip)
        .Add("_uiHandController", &RoverConstructorScreen::_uiHandController)
        .Add("_uiImageGrid", &RoverConstructorScreen::_uiImageGrid)
        .Add("_gridCanvasScalerOverrider", &RoverConstructorScreen::_gridCanvasScalerOverrider)
        .Add("_gridScaleOverrider", &RoverConstructorScreen::_gridScaleOverrider)
        .Add("_partsScroll", &RoverConstructorScreen::_partsScroll)
        .Add("_partsScrollContent", &RoverConstructorScreen::_partsScrollContent)
        .Add("_uiContainerScrollViewPort", &RoverConstructorScreen::_uiContainerScrollViewPort);
}

void MainMenuPlanetSelectUI::DeclareFields(engine::Fields<MainMenuPlanetSelectUI>& f) {
    f.Add("_missionName", &MainMenuPlanetSelectUI::_missionName)
        .Add("_starsList", &MainMenuPlanetSelectUI::_starsList)
        .Add("_starSprite", &MainMenuPlanetSelectUI::_starSprite)
        .Add("_emptyStarSprite", &MainMenuPlanetSelectUI::_emptyStarSprite);
}

// The mission number is the position of the active mission within its location. Without progress
// the lookup still runs, with an empty id, and no stars are lit.
void MainMenuPlanetSelectUI::Init() {
    auto* progress = Data::UserProgress::Instance();
    const std::string id = progress ? progress->ActiveCompanyMissionID.Value() : std::string{};
    if (auto* t = _missionName.Get())
        t->SetText(fmt::format("{} {}", TextPresets::GetLocalization(InGameText::MISSION_LABEL),
                               Data::GameLocationsManager::Instance().GetPositionInLocation(id)));
    const auto entry = progress ? progress->CurrentMission() : nullptr;
    ShowStars(entry ? entry->Stars : 0);
}

// Image i is lit when i is below the star count: with three images and 2 stars, images 0 and 1 get
// the full sprite and image 2 the empty one. A count beyond the list lights every image, and zero
// or less lights none.
void MainMenuPlanetSelectUI::ShowStars(int stars) {
    for (size_t i = 0; i < _starsList.size(); ++i)
        if (auto* star = _starsList[i].Get()) star->SetSprite(int(i) < stars ? _starSprite : _emptyStarSprite);
}

// An assigned isOpening function answers instead of the board. Otherwise progress is checked
// first, so the agenda manager is not asked for while there is no player progress.
bool GarageAgendas::IsOpening() {
    if (isOpening) return isOpening();
    if (!Data::UserProgress::Instance()) return false;
    return Agenda::AgendasManager::Instance()->IsOpening();
}

// The count is zeroed before anything else, so the early None return hands back 0. If only
// isOpening has been replaced, the answer is None rather than a mix of a replaced opening state
// and the real board's badge.
AgendaNotifierType GarageAgendas::GetNotifierType(int& count) {
    count = 0;
    if (getNotifierType) return getNotifierType(count);
    if (isOpening || !Data::UserProgress::Instance()) return AgendaNotifierType::None;
    return Agenda::AgendasManager::Instance()->GetNotifierType(count);
}

// Returns one handle that covers two board events. With isOpening replaced or no progress there is
// nothing to listen to, and an empty handle comes back that the caller can store like the other.
engine::rx::Disposable GarageAgendas::OnUpdated(std::function<void()> changed) {
    if (isOpening || !Data::UserProgress::Instance()) return engine::rx::Disposable::Empty();
    auto* board = Agenda::AgendasManager::Instance();
    // This call takes a copy of the handler and the next one moves it away, so the two lines
    // cannot change places.
    const auto token = board->Updated.Add(changed);
    const auto reset = board->OnResetSuccess.Add(std::move(changed));
    return engine::rx::Disposable::Create([token, reset] {
        // The handle may outlive the board. Asking HasInstance first avoids reaching for a manager
        // that is already gone just to remove handlers from it.
        if (!Agenda::AgendasManager::HasInstance()) return;
        auto* b = Agenda::AgendasManager::Instance();
        b->Updated.Remove(token);
        b->OnResetSuccess.Remove(reset);
    });
}

namespace {
// Ties a click handler to the view: the removal goes into WindowActiveSubscriber, so the handler
// leaves the button when that container is disposed. The button is held by a Ref because it may be
// destroyed before then, and a button the layout lacks is skipped.
void Bind(UI::ViewUI& view, engine::ui::Button* b, std::function<void()> fn) {
    if (!b) return;
    auto token = b->onClick.Add(std::move(fn));
    engine::Ref<engine::ui::Button> ref(b);
    view.WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
        if (auto* button = ref.Get()) button->onClick.Remove(token);
    }));
}

// Searched for anew on each call and null when the scene has no window manager, so callers test
// the result.
UI::UIManager* Windows() { return engine::FindObjectOfType<UI::UIManager>(); }

// Opens a window through the window manager, which logs a window the interface does not hold.
void OpenWindow(UI::UiWindows id) {
    if (auto* m = Windows())
        m->OpenWindow(id);
    else
        engine::log::Warningf("RoverConstructorScreen: no window manager to open {}", int(id));
}

// A null component or one without a rectangle gives (0, 0), which a caller cannot tell from a real
// centre at the origin.
engine::Vector2 CenterOf(const engine::Component* c) {
    auto* rect = c ? c->GetComponent<engine::ui::RectTransform>() : nullptr;
    return rect ? rect->WorldBounds().Center() : engine::Vector2{0, 0};
}

// Null without player progress; otherwise whatever the catalogue finds for the active mission's
// id, so callers have to handle a null mission.
Data::MissionPtr ActiveMission() {
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return nullptr;
    return Data::GameMissionsManager::Instance().FindItem<Data::GameMissionDataItem>(progress->ActiveCompanyMissionID.Value());
}
}  // namespace

// The order of the steps matters here: the backdrop precedes the camera fit, the task list
// precedes the package subscriptions, and the grid subscriptions are cleared before new ones are
// added.
void RoverConstructorScreen::Open(bool isForce) {
    // The play tip rises over the play button, leftwards from the screen's right edge and narrow
    // enough to stay clear of the grid.
    if (auto* tip = _playBubbleTip.Get()) {
        tip->SetAnchor(UI::TipAnchor::DownRight);
        tip->_tipOptions.BodyWidth = 200;
    }
    if (auto* tip = _partsBubbleTip.Get()) {
        tip->SetAnchor(UI::TipAnchor::DownLeft);
        tip->_tipOptions.BodyWidth = 300;
    }
    UI::ViewUI::Open(isForce);
    C::Services().screen = this;
    // Needed before the camera fit, which takes the grid object from the backdrop, and before
    // SetCenterOfMass, which drops its point when there is no backdrop.
    EnsureBackdrop();
    // The camera is fitted at once and again once the interface's layout is final.
    StartRoutine(WaitUiRectsInit(this, true));
    RescaleConstructorCamera();
    if (auto* b = _constructorBackgroundWindow.Get()) b->GetGameObject()->SetActive(true);
    auto mission = ActiveMission();
    // With no active mission, or a mission without a location, the planet name and icon keep what
    // they showed before.
    if (auto location = mission ? Data::GameLocationsManager::Instance().GetLocationByMissionID(mission->ID()) : nullptr) {
        if (auto* t = _planetNameText.Get()) t->SetText(TextPresets::GetLocalization(location->LocalizationName()));
        if (auto* i = _planetBiomeIcon.Get()) i->SetSprite(UI::SpriteHelperUI::Default().GetBiomeIconImage(location->Biome));
    }
    // Fills the task list whose packages are subscribed to further down; moved after that loop,
    // the loop would watch the packages of the previous visit.
    InstanceTasksScroll();
    SetConstructorScreenState(ConstructorScreenStateType::Main);
    // Cleared before subscribing so that opening again without a Close in between does not leave
    // each handler attached twice.
    _gridSubscriptions.Clear();
    SubscribeToChangePartsOnGrid();
    if (auto* grid = Grid()) {
        engine::Ref<RoverConstructorScreen> self(this);
        // The subscription holds a Ref and not a bare pointer, so a change of the centre of mass
        // after the screen is destroyed finds null and does nothing.
        _gridSubscriptions.Add(grid->CenterOfMass().Subscribe([self](const engine::Vector2& p) {
            if (auto* s = self.Get()) s->SetCenterOfMass(p);
        }));
    }
    // The cells light for the construction already on the grid.
    if (auto* grid = Grid(); grid && !grid->Parts().empty()) grid->MarkCrossingCells();
    // Crystals paid while the shop was closed are shown once the garage is back.
    UI::ShopWindow::ShowPendingPayments();
    // A hand left from an earlier visit goes; pressing a package hides the hand that points at it.
    if (auto* hand = _uiHandController.Get()) hand->HideAll();
    if (auto* list = _uiContainerTasks.Get()) {
        engine::Ref<RoverConstructorScreen> self(this);
        for (auto& item : list->AvailablePackages())
            if (auto* mover = item.Get() ? item->PartMover() : nullptr)
                _gridSubscriptions.Add(mover->IsMoving().Subscribe([self](const bool& moving) {
                    if (auto* s = self.Get(); s && moving && s->_uiHandController.Get()) s->_uiHandController->HideAll();
                }));
    }
    // A handler from an earlier opening is dropped first, since the member can hold just one and
    // overwriting it would leave the old one subscribed with no way to remove it.
    if (_notificationHandler) UI::GameNotification::Unsubscribe(_notificationHandler);
    engine::Ref<RoverConstructorScreen> self(this);
    _notificationHandler = UI::GameNotification::Subscribe([self](const UI::NotificationChanged& change) {
        if (auto* s = self.Get()) s->OnGameNotifiersChanged(change);
    });
    _gridSubscriptions.Add(GarageAgendas::OnUpdated([self] {
        if (auto* s = self.Get()) s->OnAgendasUpdated();
    }));
    // The subscription above reports only later changes, so the button and badge are set once by
    // hand for the present state.
    OnAgendasUpdated();
    LoadNotifiers();
    CheckPlayButtonStatus();
    // The hint button is there from the first visit; later it follows the list of opened hints.
    if (auto* hint = _uiButtonHint.Get()) hint->GetGameObject()->SetActive(true);
    auto* progress = Data::UserProgress::Instance();
    // Recording the present count keeps Update from seeing a change straight away. With no hints
    // opened, 0 is compared with 0 and the button shown above stays; once the count differs,
    // visibility follows whether it is above zero.
    _shownOpenedHints = progress ? progress->OpenedHints.Value().size() : 0;
}

// Drops what Open subscribed to and closes the bubbles. The handlers on the sections' OnOpened
// stay, because InitConstructorParts adds them once for the screen's lifetime and OnDestroy
// removes them.
void RoverConstructorScreen::Close() {
    _gridSubscriptions.Clear();
    _partScrollSubscriber.Clear();
    if (_notificationHandler) UI::GameNotification::Unsubscribe(_notificationHandler);
    // Zero means no handler is held, which is what the tests in Open and OnDestroy rely on.
    _notificationHandler = 0;
    if (auto* hand = _uiHandController.Get()) hand->HideAll();
    if (auto* tip = _playBubbleTip.Get()) tip->Close(true);
    if (C::Services().screen == this) C::Services().screen = &C::StandInGarageScreen();
    if (auto* tip = _tooltip.Get()) tip->Close();
    if (auto* b = _constructorBackgroundWindow.Get()) b->GetGameObject()->SetActive(false);
    for (auto& ref : _uiContainerPartsCategoryButtons)
        if (auto* section = ref.Get()) section->OnConstructorClose();
    UI::ViewUI::Close();
}

// Repeats the essential part of Close for a screen destroyed while open. The containers are
// disposed here, where Close only clears them because Open fills them again.
void RoverConstructorScreen::OnDestroy() {
    if (_partsUpgradeSequence) _partsUpgradeSequence.Kill();
    _gridSubscriptions.Dispose();
    _partScrollSubscriber.Dispose();
    if (_notificationHandler) UI::GameNotification::Unsubscribe(_notificationHandler);
    _notificationHandler = 0;
    // The services hold a plain pointer, so it has to be replaced before this object goes.
    if (C::Services().screen == this) C::Services().screen = &C::StandInGarageScreen();
    // Tokens and sections are matched by index, one token per layout slot. A slot that was empty
    // at subscription holds 0, and a section that has since gone is skipped.
    for (size_t i = 0; i < _sectionTokens.size() && i < _uiContainerPartsCategoryButtons.size(); ++i)
        if (auto* s = _uiContainerPartsCategoryButtons[i].Get()) s->OnOpened.Remove(_sectionTokens[i]);
    UI::ViewUI::OnDestroy();
}

// Handlers that need the screen capture a Ref and test it when pressed. The others capture nothing
// and look up the grid or the window manager at the moment of the click.
void RoverConstructorScreen::InitButtons() {
    UI::ViewUI::InitButtons();
    engine::Ref<RoverConstructorScreen> self(this);
    Bind(*this, _uiButtonPlay.Get(), [self] {
        if (auto* s = self.Get()) s->OnPlayClick();
    });
    Bind(*this, _uiButtonRoverDelete.Get(), [] {
        if (auto* grid = Grid()) grid->DeleteRoverConstruction();
    });
    Bind(*this, _uiButtonHint.Get(), [] { OpenWindow(UI::UiWindows::PopUpHint); });
    Bind(*this, _uiButtonPlanetSelect.Get(), [] { OpenWindow(UI::UiWindows::Missions); });
    Bind(*this, _mainToShopButton.Get(), [] { OpenWindow(UI::UiWindows::Shop); });
    Bind(*this, _agendasButton.Get(), [] { OpenWindow(UI::UiWindows::DailyActivities); });
    Bind(*this, _partsButton.Get(), [self] {
        if (auto* s = self.Get()) s->SetConstructorScreenState(ConstructorScreenStateType::Parts);
    });
    Bind(*this, _doneButton.Get(), [self] {
        if (auto* s = self.Get()) s->SetConstructorScreenState(ConstructorScreenStateType::Main);
    });
    if (auto* label = _mainToPlanetSelect.Get()) label->Init();
}

// Builds both top bar states once; later calls return at the flag. SetConstructorScreenState calls
// it before choosing between them, so neither is read before it is filled.
void RoverConstructorScreen::BuildTopPanelStates() {
    if (_topPanelStatesBuilt) return;
    _topPanelStatesBuilt = true;
    _currentTopPanelState = _topPanelState;
    _mainTopPanelState = {};
    _mainTopPanelState.ShowBackground = false;
    _mainTopPanelState.ShowPilotSkinsButton = true;
    _mainTopPanelState.ShowStarRoadButton = true;
    _mainTopPanelState.ShowSettingsButton = true;
    _partsTopPanelState = {};
    _partsTopPanelState.ShowBackButton = true;
    _partsTopPanelState.WindowTitle = TextPresets::KeyOf(InGameText::PARTS);  // the bar localises its title
    engine::Ref<RoverConstructorScreen> self(this);
    // The part progression window is closed before the change of state, because that change ends
    // in CanShowTips, which counts the open windows.
    _partsTopPanelState.OnBackButtonClicked = [self] {
        if (auto* m = Windows())
            if (auto* window = m->GetWindowByType(UI::UiWindows::PartProgression)) window->Close();
        if (auto* s = self.Get()) s->SetConstructorScreenState(ConstructorScreenStateType::Main);
    };
}

void RoverConstructorScreen::InitTextFields() {
    if (auto* caption = _uiTextStart.Get()) caption->SetText(TextPresets::GetLocalization(InGameText::START_CAMPAIGN_BUTTON));
}

// Applies the current state again to restore lists, badges and the top bar. As the old and new
// state are equal, nothing is saved and no list is scrolled. In the main state, Main is passed on
// as the state before, which is the case where the wheel upgrade tutorial may start.
void RoverConstructorScreen::Maximize(bool withAnimation) {
    if (auto* world = Flow::Services().raceWorld) world->SetBackgroundState(Flow::BackgroundType::Constructor);
    SetConstructorScreenState(_state);
    UI::ViewUI::Maximize(withAnimation);
}

void RoverConstructorScreen::Minimize(bool withAnimation) {
    if (auto* world = Flow::Services().raceWorld) world->SetBackgroundState(Flow::BackgroundType::Menu);
    UI::ViewUI::Minimize(withAnimation);
}

// Can be called repeatedly: an existing backdrop is kept, and without a grid nothing happens, so a
// later call can still create it. The object is a child of the grid and takes its cells from the
// grid's bounds at this moment; later changes to those bounds do not rebuild it.
void RoverConstructorScreen::EnsureBackdrop() {
    if (_constructorBackgroundWindow.Get()) return;
    auto* grid = Grid();
    if (!grid) return;
    auto* o = engine::GameObject::Create("GarageBackdrop", grid->GetGameObject());
    auto* backdrop = o->AddComponent<ConstructorBackgroundWindow>();
    backdrop->Build(grid->WorldGridBounds());
    _constructorBackgroundWindow = backdrop;
}

// The one way to change the view. It switches the two parents, refreshes the part lists, picks the
// top bar state and rechecks the play button. Applying the same state twice is expected, so steps
// meant for a real transition compare it with the old state.
void RoverConstructorScreen::SetConstructorScreenState(ConstructorScreenStateType state) {
    // A screen that has shown no state yet (its first open since start-up) comes from no state.
    const std::optional<ConstructorScreenStateType> old =
        _stateApplied ? std::optional<ConstructorScreenStateType>(_state) : std::nullopt;
    _state = state;
    _stateApplied = true;
    if (auto* o = _mainStateParent.Get()) o->SetActive(state == ConstructorScreenStateType::Main);
    // Set before the play button is checked below, because CanShowTips reads whether this object
    // is active.
    if (auto* o = _partsStateParent.Get()) o->SetActive(state == ConstructorScreenStateType::Parts);
    if (auto* b = _uiButtonRoverDelete.Get()) b->GetGameObject()->SetActive(state == ConstructorScreenStateType::Parts);
    // Preferences are written once on leaving the part lists, not at every change made in them.
    if (old == ConstructorScreenStateType::Parts && state != ConstructorScreenStateType::Parts) engine::Preferences::Save();
    // Has to precede the search for an unseen card, since it refills ScrollPartsViews, the list
    // FirstUnseenCard walks through.
    InitConstructorParts();
    // In the lists, the first part not seen yet comes into view.
    if (state == ConstructorScreenStateType::Parts && old != ConstructorScreenStateType::Parts)
        if (ScrollPartMoverUI* card = FirstUnseenCard()) StartRoutine(DelayedScroll(this, engine::Ref<ScrollPartMoverUI>(card)));
    BuildTopPanelStates();
    _currentTopPanelState = state == ConstructorScreenStateType::Parts ? _partsTopPanelState : _mainTopPanelState;
    if (state == ConstructorScreenStateType::Main) {
        // The old state is passed on so that a return from the part lists, or a first opening with
        // no state before it, can be told from a main view that is applied again.
        SetupPartsNotification(old);
        RefreshNotifiers();
    }
    CheckPlayButtonStatus();
    // The chosen state is kept in _currentTopPanelState either way, but only an active screen puts
    // it on the shared bar, so a hidden garage does not overwrite another window's bar.
    if (auto* m = Windows(); m && IsActive())
        if (auto* bar = m->GetTopPanel()) bar->SetState(_currentTopPanelState);
}

// Runs at every change of state. Section handlers are attached the first time only, the watch on
// the part count is renewed each time, and a section is opened if none is.
void RoverConstructorScreen::InitConstructorParts() {
    const auto& groups = CategoryGroups();
    // Too few sections are logged but not fatal: InstancePartsScroll stops at the shorter of the
    // two lists, so the groups left over simply get no cards.
    if (_uiContainerPartsCategoryButtons.size() < groups.size())
        engine::log::Errorf("RoverConstructorScreen: the layout has {} part sections of {}", _uiContainerPartsCategoryButtons.size(), groups.size());
    // An empty token list means the sections have no handlers yet. A missing section still adds a
    // 0, which keeps token i in line with section i for the removal in OnDestroy.
    if (_sectionTokens.empty()) {
        engine::Ref<RoverConstructorScreen> self(this);
        for (auto& ref : _uiContainerPartsCategoryButtons) {
            auto* section = ref.Get();
            _sectionTokens.push_back(section ? section->OnOpened.Add([self](PartsCategorySelectUI* opened) {
                if (auto* s = self.Get()) s->OnSectionOpened(opened);
            })
                                             : 0);
        }
    }
    // Drops the previous watch first; otherwise each change of state would add one more rebuild
    // for every new part.
    _partScrollSubscriber.Clear();
    engine::Ref<RoverConstructorScreen> self(this);
    // At once, then on every change of the number of owned parts.
    _partScrollSubscriber.Add(engine::rx::EveryValueChanged<size_t>([] {
                                  auto* progress = Data::UserProgress::Instance();
                                  return progress ? progress->RoverParts.Value().size() : size_t(0);
                              }).Subscribe([self](const size_t&) {
        if (auto* s = self.Get()) s->InstancePartsScroll();
    }));
    // Read after the subscription above, whose first value has already filled the sections, so the
    // check for cards below sees the current lists.
    bool anyOpen = false;
    for (auto& ref : _uiContainerPartsCategoryButtons)
        if (auto* section = ref.Get()) anyOpen = anyOpen || section->IsOpen();
    // The first list with parts starts open.
    if (!anyOpen)
        for (auto& ref : _uiContainerPartsCategoryButtons)
            if (auto* section = ref.Get(); section && !section->Cards().empty()) {
                section->SetCategoryState(true, true);
                break;
            }
}

// Rebuilds the cards and the flat list of id and card. Entries follow the order of groups and then
// of cards within a section, and that order decides which unseen part FirstUnseenCard picks.
void RoverConstructorScreen::InstancePartsScroll() {
    ScrollPartsViews.clear();
    const auto& groups = CategoryGroups();
    for (size_t i = 0; i < groups.size() && i < _uiContainerPartsCategoryButtons.size(); ++i)
        if (auto* section = _uiContainerPartsCategoryButtons[i].Get())
            for (ScrollPartMoverUI* card : section->UpdateData(groups[i])) ScrollPartsViews.emplace_back(card->partID, card);
}

// Stops at the first entry with this id and returns what its Ref still holds, so the result is
// null both for an unknown id and for a card that has been destroyed.
ScrollPartMoverUI* RoverConstructorScreen::GetPartMover(const std::string& partId) {
    for (auto& [id, card] : ScrollPartsViews)
        if (id == partId) return card.Get();
    return nullptr;
}

// With a camera manager the camera is fitted to the interface rectangle reserved for the grid;
// without one, GarageView::aim gets the grid's world bounds if it has been set. Having neither is
// accepted and leaves the camera alone.
void RoverConstructorScreen::RescaleConstructorCamera() {
    if (auto* cameras = Track::CameraManager::Instance()) {
        // The backdrop's cells are world sprites under the grid, so they take no interface rect.
        auto* backdrop = _constructorBackgroundWindow.Get();
        auto* realGrid = backdrop ? engine::ui::RectOf(backdrop->ConstructorGrid()) : nullptr;
        auto* scaler = _gridCanvasScalerOverrider.Get();
        // Without a scaler the factor is 1, so the sizes pass through unscaled.
        cameras->ResizeConstructorCameraByUI(_uiImageGrid.Get(), realGrid, scaler ? scaler->ScaleFactor : 1.f);
        return;
    }
    if (auto* grid = Grid(); grid && GarageView::aim) GarageView::aim(grid->WorldGridBounds());
}

engine::Routine RoverConstructorScreen::WaitUiRectsInit(RoverConstructorScreen* self, bool isStartInit) {
    // Taken before the wait, because the screen can be destroyed while the routine is suspended.
    // After the wait only the pointer read back from this Ref is used.
    engine::Ref<RoverConstructorScreen> ref(self);
    // Rescaled before waiting, so the camera is fitted at the end of the frame with the new scale
    // in effect.
    if (auto* scaler = self->_gridScaleOverrider.Get()) scaler->Rescale();
    co_await engine::WaitForEndOfFrame{};
    auto* s = ref.Get();
    if (!s) co_return;
    s->RescaleConstructorCamera();
    // The opening animation runs again over the final layout.
    if (isStartInit)
        if (auto* animation = s->UiAnimation()) animation->StartOpenAnimation();
}

// Additions, replacements, removals and resets of the part counts all lead to OnGridPartsChange.
// Each call adds a full set of four subscriptions, so the container has to be cleared beforehand,
// as Open does.
void RoverConstructorScreen::SubscribeToChangePartsOnGrid() {
    auto* grid = Grid();
    if (!grid) return;
    engine::Ref<RoverConstructorScreen> self(this);
    const auto& counts = grid->CountOfElementAsObservable();
    auto changed = [self](const auto&) {
        if (auto* s = self.Get()) s->OnGridPartsChange();
    };
    _gridSubscriptions.Add(counts.ObserveAdd().Subscribe(changed));
    _gridSubscriptions.Add(counts.ObserveReplace().Subscribe(changed));
    _gridSubscriptions.Add(counts.ObserveRemove().Subscribe(changed));
    _gridSubscriptions.Add(counts.ObserveReset().Subscribe(changed));
}

// Runs from a section's OnOpened event and closes the other open ones. The section that raised the
// event is left out, or it would close itself again.
void RoverConstructorScreen::OnSectionOpened(PartsCategorySelectUI* opened) {
    // One list open at a time, so the open one fits the panel.
    for (auto& ref : _uiContainerPartsCategoryButtons)
        if (auto* section = ref.Get(); section && section != opened && section->IsOpen()) section->SetCategoryState(false);
}

void RoverConstructorScreen::OnGridPartsChange() {
    for (auto& ref : _uiContainerPartsCategoryButtons)
        if (auto* section = ref.Get()) section->RefreshCounts();
    CheckPlayButtonStatus();
}

// Without a grid the status counts as Available. Only a missing package or battery turns the
// button grey; a rotated part, a running animation or missing cargo leaves it coloured although
// OnPlayClick still refuses the start.
void RoverConstructorScreen::CheckPlayButtonStatus() {
    auto* grid = Grid();
    const Status status = grid ? grid->IsRaceAvailable() : Status::Available;
    // Grey is a look only: the button still answers and says why.
    _playActive = status != Status::MissingPackage && status != Status::MissingBattery;
    if (auto* image = _playImage.Get()) image->material = _playActive ? engine::ui::UiMaterial::Default : engine::ui::UiMaterial::Grey;
    CheckPlayTip();
}

// The tip needs a coloured button, a player on the first mission and nothing in the way. In all
// other cases it is closed, so calling this after any relevant change is enough to correct it.
void RoverConstructorScreen::CheckPlayTip() {
    auto* tip = _playBubbleTip.Get();
    if (!tip) return;
    if (_playActive && IsFirstLaunch() && CanShowTips())
        tip->Show();
    else
        tip->Close(false);
}

// The part lists and any open window suppress tips. Without a window manager no windows are
// assumed to be open.
bool RoverConstructorScreen::CanShowTips() const {
    auto* parts = _partsStateParent.Get();
    if (parts && parts->ActiveSelf()) return false;
    auto* windows = Windows();
    return !windows || windows->OpenWindowsCount() == 0;
}

// True with exactly one company mission in the progress; none at all, or no progress, counts as
// not the first launch.
bool RoverConstructorScreen::IsFirstLaunch() const {
    auto* progress = Data::UserProgress::Instance();
    return progress && progress->CompanyMissions.Value().size() == 1;
}

// The start point must be in the same coordinates as the interface rectangles' world bounds, as
// CenterOf supplies it, because the end point is the centre of the grid image's bounds.
void RoverConstructorScreen::MoveHandFromToGridCenter(engine::Vector2 from) {
    auto* hand = _uiHandController.Get();
    auto* grid = _uiImageGrid.Get();
    if (!hand || !grid) return;
    hand->MovePointerFromToOnce(from, grid->WorldBounds().Center(), 0.2f);
}

// ---- badges ----------------------------------------------------------------------------------------

void RoverConstructorScreen::SetupPartsNotification(std::optional<ConstructorScreenStateType> stateBefore) {
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    // Two separate facts are gathered: anyByCards drives the arrow for any part with enough cards,
    // while firstWheelUpgrade concerns one wheel and also needs the currency. A wheel with the
    // cards but not the coins shows the arrow but allows neither tip nor tutorial.
    bool firstWheelUpgrade = false, anyByCards = false;
    for (const auto& [id, part] : progress->RoverParts.Value()) {
        if (!part) continue;
        const bool byCards = progress->IsUpgradeByCardsAvailable(id);
        anyByCards = anyByCards || byCards;
        if (id == "part_terra_wheel_basic" && byCards && progress->IsUpgradeByCurrenciesAvailable(id)) firstWheelUpgrade = true;
    }
    // The star road's claimed parts are not known here yet, so only the first wheel upgrade counts.
    if (auto* mark = _partsNotificationMark.Get()) mark->AllowTip = firstWheelUpgrade && CanShowTips() && !IsFirstLaunch();
    if (auto* arrow = _partsUpgradeAvailable.Get()) arrow->GetGameObject()->SetActive(anyByCards);
    // The tutorial step starts only when the main view is applied on top of itself, as on a return
    // from another window, and not on coming back from the part lists or on the very first
    // opening.
    if (firstWheelUpgrade && stateBefore == ConstructorScreenStateType::Main)
        if (auto* tutorial = Flow::Services().tutorial) tutorial->Step(Flow::TutorialStep::WheelBasicUpgradeStart, false);
    // The animation lives as long as an upgrade is available. Resetting the handle after the kill
    // lets the next upgrade start a fresh one, and a handle still in place means it is running, so
    // repeated calls do not stack animations on the arrow.
    if (!anyByCards) {
        if (_partsUpgradeSequence) _partsUpgradeSequence.Kill();
        _partsUpgradeSequence = {};
    } else if (!_partsUpgradeSequence) {
        if (auto* arrow = _partsUpgradeAvailable.Get()) {
            _partsUpgradeSequence = arrow->GetArrowPointerAnimation();
            _partsUpgradeSequence.SetLoops(99999, engine::tween::LoopType::Restart).Play();
        }
    }
}

void RoverConstructorScreen::RefreshNotifiers() {
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    // The table holds pointers to the progress's own notifier pointers, which is why they are
    // dereferenced twice below. A missing mark or an empty notifier skips just that row.
    const std::pair<UI::NotificationMark*, const Zelv::NotifierPtr*> marks[] = {
        {_partsNotificationMark.Get(), &progress->GlobalPartsNotifier()},
        {_missionsNotificationMark.Get(), &progress->GlobalMissionsNotifier()},
        {_hintsNotificationMark.Get(), &progress->HintsNotifier()},
    };
    for (const auto& [mark, notifier] : marks)
        if (mark && *notifier) mark->Refresh(**notifier);
}

void RoverConstructorScreen::LoadNotifiers() {
    auto* mark = _shopNotificationMark.Get();
    if (!mark) return;
    const bool isNew = UI::GameNotification::HasNotification(UI::NotificationName::ShopNew);
    // The badge object is switched on before its flag is set, and a badge that is not due is only
    // hidden, keeping its last content.
    mark->GetGameObject()->SetActive(isNew);
    if (isNew) mark->FlagState(InGameText::NEW);
}

// The change itself is not examined: any notification makes the shop badge read its state again,
// so missed or repeated events do no harm.
void RoverConstructorScreen::OnGameNotifiersChanged(const UI::NotificationChanged&) { LoadNotifiers(); }

void RoverConstructorScreen::InstanceTasksScroll() {
    auto mission = ActiveMission();
    // Without an active mission an empty list is set, which clears the packages of an earlier one.
    if (auto* list = _uiContainerTasks.Get()) list->SetItems(mission ? mission->PartPackagesIDs : std::vector<std::string>{});
}

// Called once by Open and then on every agenda change. It sets the button's visibility and the
// badge independently, so a layout without the badge still gets its button updated.
void RoverConstructorScreen::OnAgendasUpdated() {
    if (auto* button = _agendasButton.Get()) button->GetGameObject()->SetActive(GarageAgendas::IsOpening());
    auto* mark = _agendaNoticationMark.Get();
    if (!mark) return;
    int count = 0;
    // The count is filled in by the same call that returns the type, and only the HasTask case
    // uses it.
    switch (const AgendaNotifierType type = GarageAgendas::GetNotifierType(count)) {
        case AgendaNotifierType::New: mark->FlagState(InGameText::NEW); break;
        case AgendaNotifierType::CanClaim: mark->FlagState(InGameText::CAN_CLAIM); break;
        case AgendaNotifierType::HasTask: mark->CircleState(count); break;
        case AgendaNotifierType::None: mark->Hide(); break;
        default:
            // A board newer than this screen: no badge rather than a wrong one.
            engine::log::Errorf("未处理的类型:{0}", int(type));
            mark->Hide();
            break;
    }
}

// ---- the part lists' scroll ------------------------------------------------------------------------

ScrollPartMoverUI* RoverConstructorScreen::FirstUnseenCard() const {
    // Walks the cards in list order and returns the first that is active, owned and not yet shown.
    // A card hidden by its section is passed over, and null means there is nothing to scroll to.
    for (auto& [id, ref] : ScrollPartsViews)
        if (auto* card = ref.Get(); card && card->GetGameObject()->ActiveSelf() && card->IsOwned() && !card->IsPartShown()) return card;
    return nullptr;
}

// Brings a card into view in three steps: open its section if closed, wait for the layout, then
// scroll. The card is held by a Ref and read again after the waits, as a rebuild of the list may
// have removed it meanwhile.
engine::Routine RoverConstructorScreen::DelayedScroll(RoverConstructorScreen* self, engine::Ref<ScrollPartMoverUI> card) {
    if (!card.Get()) co_return;
    if (auto* section = self->SectionOf(card->partID); section && !section->IsOpen()) {
        // The other list closes at once too: a list still closing would move the card after the scroll.
        for (auto& ref : self->_uiContainerPartsCategoryButtons)
            if (auto* other = ref.Get(); other && other != section && other->IsOpen()) other->SetCategoryState(false, true);
        co_await PartsCategorySelectUI::SetCategoryStateInstant(section, true);
    }
    // The rectangles are measured after the frame's layout; measured earlier, they could still
    // have the positions from before the section opened.
    co_await engine::WaitForEndOfFrame{};
    if (auto* c = card.Get()) self->ScrollToCard(c);
}

// Moves the content so that the card's centre meets the view's centre, as far as the list's ends
// allow. With a scale of 1, the content at 100, the view centre at y 200 and the card centre at y
// 50, the card lies 150 below and the content moves to 250.
void RoverConstructorScreen::ScrollToCard(ScrollPartMoverUI* card) {
    auto* scroll = _partsScroll.Get();
    auto* content = _partsScrollContent.Get();
    // The scroll's viewport is preferred; without one the scroll's own rectangle serves as the
    // view.
    auto* view = scroll ? (scroll->viewport.Get() ? scroll->viewport.Get() : scroll->GetComponent<engine::ui::RectTransform>()) : nullptr;
    auto* rect = card ? card->GetComponent<engine::ui::RectTransform>() : nullptr;
    if (!content || !view || !rect) return;
    // Forces the layout now, because the heights and positions read below must already include the
    // current cards.
    engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    // Both in screen pixels: how far the card's centre lies below the view's centre.
    const float below = view->WorldBounds().Center().y - rect->WorldBounds().Center().y;
    // Pixels per content unit: content 1000 units high that covers 2000 pixels gives 2, so a
    // distance of 150 pixels becomes 75 units. The floor of 1 keeps a content of no height from
    // dividing by zero.
    const float scale = content->WorldBounds().height / std::max(1.f, content->Size().y);
    // The furthest the content can move: 1000 units in a view of 400 leave 600, and content of 300
    // leaves 0.
    const float overflow = std::max(0.f, content->Size().y - view->Size().y);
    // Lower bound first: a list shorter than its view stays at the top.
    const float target = std::min(std::max(content->anchoredPosition.y + below / std::max(scale, 1e-3f), 0.f), overflow);
    // Movement left over from a swipe is stopped first, or it would carry the list away from the
    // position set next.
    scroll->StopMovement();
    content->SetAnchoredPosition({content->anchoredPosition.x, target});
}

void RoverConstructorScreen::SetPartsScrollEnable(bool enable) {
    if (auto* scroll = _partsScroll.Get()) scroll->SetEnabled(enable);
}

// The status is asked for again at the click and not taken from _playActive, which leaves out
// several of the reasons to refuse. A refusal is shown as a tooltip and the garage stays open.
void RoverConstructorScreen::OnPlayClick() {
    auto* grid = Grid();
    if (!grid) return;
    std::string refusal;
    switch (grid->IsRaceAvailable()) {
        case Status::Available:
            // A successful start clears the stored text, so _lastRefusal is empty unless the
            // latest attempt was turned down.
            _lastRefusal.clear();
            engine::log::Info("进入游戏");
            C::Services().hosts->RequestGameSceneFromConstructor();
            return;
        case Status::IsRotated:
        case Status::IsOutAnimation: refusal = TextPresets::GetLocalization(InGameText::CONSTRUCTOR_NEED_WAIT); break;
        case Status::MissingBattery: refusal = TextPresets::GetLocalization(InGameText::MISSING_BATTERY); break;
        // Both cases give the same message. The hand starts at the first available package, and if
        // there is none the tooltip appears without it.
        case Status::MissingPackage:
        case Status::MissingCargo:
            // The hand shows where the missing package comes from.
            if (auto* list = _uiContainerTasks.Get(); list && !list->AvailablePackages().empty())
                if (auto* first = list->AvailablePackages().front().Get()) MoveHandFromToGridCenter(CenterOf(first->PartMover()));
            refusal = TextPresets::GetLocalization(InGameText::MISSING_CARGO);
            break;
    }
    _lastRefusal = refusal;
    if (auto* tip = _tooltip.Get()) {
        // Stays empty when the layout has no helper, so the tooltip is then shown without a given
        // position.
        std::optional<engine::Vector2> at;
        if (auto* helper = _uiTooltipHelper.Get()) at = helper->Position();
        tip->Show(refusal, at);
    }
}

// Opens the quit question in either state. Going from the part lists back to the main view is the
// task of the top bar's button, set in BuildTopPanelStates.
void RoverConstructorScreen::OnBackButton() {
    if (auto* tip = _tooltip.Get()) tip->Close();
    if (auto* m = engine::FindObjectOfType<UI::UIManager>()) m->OpenWindow(UI::UiWindows::PopUpQuitGame);
}

// Each value is compared with the one last shown, so interface objects are touched only in frames
// where something changed.
void RoverConstructorScreen::Update() {
    // The play button follows the grid's status as it changes; a tip tapped away stays away until
    // then.
    {
        auto* grid = Grid();
        const int status = grid ? int(grid->IsRaceAvailable()) : int(Status::Available);
        // Packs three facts into one number to compare: the status in steps of 4, the first launch
        // as 2 and permitted tips as 1. A status value of 2 on a first launch with tips permitted
        // gives 8 + 2 + 1 = 11; opening a window makes it 10, and the button and tip are checked
        // again.
        const int look = status * 4 + (IsFirstLaunch() ? 2 : 0) + (CanShowTips() ? 1 : 0);
        if (look != _watchedPlayLook) {
            _watchedPlayLook = look;
            CheckPlayButtonStatus();
        }
    }
    // A change of the opened hints shows the hint button while any is opened.
    if (auto* hint = _uiButtonHint.Get(); hint && Data::UserProgress::Instance()) {
        const size_t opened = Data::UserProgress::Instance()->OpenedHints.Value().size();
        if (opened != _shownOpenedHints) {
            _shownOpenedHints = opened;
            hint->GetGameObject()->SetActive(opened > 0);
        }
    }
    // A hint viewed in the pop-up (which leaves the garage showing beneath it) takes its news off
    // the hint button's badge at once.
    if (auto* progress = Data::UserProgress::Instance()) {
        const size_t viewed = progress->ViewedHints.Value().size();
        if (viewed != _shownViewedHints) {
            _shownViewedHints = viewed;
            if (auto* mark = _hintsNotificationMark.Get(); mark && progress->HintsNotifier()) mark->Refresh(*progress->HintsNotifier());
        }
    }
    if (auto* label = _coinsLabel.Get()) {
        const int coins = GameCurrency::CurrencyManager::GetCurrency(GameCurrency::CurrencyTypes::COINS).BarBalance();
        if (coins != _shownCoins) {
            _shownCoins = coins;
            label->SetText(std::to_string(coins));
        }
    }
}

// Returns the first section that contains the part, open or closed, or null if none does.
PartsCategorySelectUI* RoverConstructorScreen::SectionOf(const std::string& partId) const {
    for (auto& ref : _uiContainerPartsCategoryButtons)
        if (auto* section = ref.Get(); section && section->IsPartContains(partId)) return section;
    return nullptr;
}

// Asks the section directly, where GetPartMover searches the list filled by the last rebuild.
ScrollPartMoverUI* RoverConstructorScreen::CardOf(const std::string& partId) const {
    auto* section = SectionOf(partId);
    return section ? section->Card(partId) : nullptr;
}

// The part's catalogue id is what the lookup by string expects.
engine::Vector2 RoverConstructorScreen::GetPartScreenHomePosition(const Data::DataItem::RoverModelElement& part) {
    return GetPartScreenHomePosition(part.PartDataItem);
}

engine::Vector2 RoverConstructorScreen::GetPartScreenHomePosition(const std::string& rmeID) {
    const std::string& id = rmeID;
    engine::Vector2 p{0, 0};
    bool found = false;
    if (auto* list = _uiContainerTasks.Get()) {
        p = list->GetTaskUiHomePosition(id);
        // The task list's answer counts as a hit unless it is exactly (0, 0), which is taken to
        // mean that the part is not among the packages.
        found = p.x != 0 || p.y != 0;
    }
    // The lists are considered in the part state only; in the main view their rectangles are
    // hidden and the parts button stands in for them.
    if (!found && _state == ConstructorScreenStateType::Parts) {
        if (auto* section = SectionOf(id)) {
            // A closed section offers no card, so its header becomes the target. An open one gives
            // the card's picture, or the centre of the card if it has no picture.
            auto* card = section->IsOpen() ? section->Card(id) : nullptr;
            auto* rect = card ? card->GetComponent<engine::ui::RectTransform>() : section->_header.Get();
            if (card && card->UiImagePart.Get()) {
                // The card's picture, kept within the lists' width when the card is scrolled sideways out.
                p = card->PartImageRect();
                auto* viewport = _uiContainerScrollViewPort.Get();
                if (!viewport)
                    if (auto* scroll = _partsScroll.Get()) viewport = scroll->viewport.Get();
                if (viewport) {
                    const auto view = viewport->WorldBounds();
                    // Only x is limited: with a view from 100 to 500, a picture at 640 is moved to
                    // 500 and its y is kept.
                    p.x = std::min(std::max(p.x, view.x), view.xMax());
                }
                found = true;
            } else if (rect) {
                p = rect->WorldBounds().Center();
                found = true;
            }
        }
    }
    if (!found)
        if (auto* button = _partsButton.Get(); button && button->GetGameObject()->ActiveInHierarchy()) {
            if (auto* rect = button->GetComponent<engine::ui::RectTransform>()) {
                p = rect->WorldBounds().Center();
                found = true;
            }
        }
    if (!found)
        if (auto* panel = _itemsPanel.Get()) {
            p = panel->WorldBounds().Center();
            found = true;
        }
    return found ? GridScreenPoint(p) : C::StandInGarageScreen().home;
}

void RoverConstructorScreen::UpdateCellsFilling(const std::vector<std::vector<engine::Vector2>>& polygons,
                                                const std::vector<engine::Vector2>& connections) {
    // Tried again here because the grid may not have existed when the screen opened.
    EnsureBackdrop();
    if (auto* b = _constructorBackgroundWindow.Get()) b->UpdateCellsFilling(polygons, connections);
}

// Unlike the cell filling, this does not create the backdrop; a point that arrives before there is
// one is dropped.
void RoverConstructorScreen::SetCenterOfMass(engine::Vector2 p) {
    if (auto* b = _constructorBackgroundWindow.Get()) b->SetCenterOfMass(p);
}

// ---- hosts and installation ------------------------------------------------------------------------

void GarageHosts::RequestGameSceneFromConstructor() {
    // The garage does not load the race itself but asks the game-state machine for the transition.
    // Without that machine the request ends in a warning and the garage stays as it is.
    if (auto* modes = engine::FindObjectOfType<GameModes::GameModeManager>())
        modes->SetGameState(GameModes::GameModeState::TO_GAME_SCENE_FROM_CONSTRUCTOR);
    else
        engine::log::Warning("GarageHosts: no game-state machine to start the race");
}

bool GarageHosts::AwaitsFirstRace() const {
    auto* modes = engine::FindObjectOfType<GameModes::GameModeManager>();
    // Without a game-state machine the answer is false.
    return modes && modes->State() == GameModes::GameModeState::TO_GAME_SCENE_ON_FIRST_MISSION;
}

engine::Component* GarageHosts::RoutineHost() { return C::StandInConstructorHosts().RoutineHost(); }

engine::Vector3 MainCameraAdapter::ScreenToWorldPoint(engine::Vector3 screen) const {
    if (auto* camera = engine::render::Camera::Main()) {
        engine::Vector3 w = camera->ScreenToWorldPoint(screen);
        w.z = 0;
        return w;
    }
    return C::StandInCamera().ScreenToWorldPoint(screen);
}

void InstallGarageCamera() {
    // A function static, because the services keep only its address; calling the function again
    // installs the same object.
    static MainCameraAdapter camera;
    C::Services().camera = &camera;
}

void InstallGarageHosts() {
    static GarageHosts hosts;
    // OnPlayClick calls through this pointer without testing it, so some host must be installed
    // before the play button can be pressed.
    C::Services().hosts = &hosts;
}

void RegisterGarageComponents() {
    UI::RegisterWidgetComponents();
    engine::RegisterComponent<ConstructorBackgroundWindow>("ConstructorBackgroundWindow");
    engine::RegisterComponent<GridPartMoverUI>("GridPartMoverUI");
    engine::RegisterComponent<ScrollPartMoverUI>("ScrollPartMoverUI");
    engine::RegisterComponent<TaskPartMoverUI>("TaskPartMoverUI");
    engine::RegisterComponent<PackageTaskItemUI>("PackageTaskItemUI");
    engine::RegisterComponent<TaskListContainerUI>("TaskListContainerUI");
    engine::RegisterComponent<PartsCategorySelectUI>("PartsCategorySelectUI");
    engine::RegisterComponent<PopUpHint>("PopUpHint");
    engine::RegisterComponent<RoverConstructorScreen>("RoverConstructorScreen");
    engine::RegisterComponent<MainMenuPlanetSelectUI>("MainMenuPlanetSelectUI");
    engine::RegisterComponent<TutorialPointersController>("TutorialPointersController");
}

// Returns the current tip manager if there is one, whatever canvas is passed. The canvas matters
// only for the first creation, and without it the result is null.
UI::TipManager* EnsureTipManager(engine::GameObject* canvas) {
    if (auto* current = UI::TipManager::Current()) return current;
    if (!canvas) return nullptr;
    // Above the windows: the bubbles point at what lies below them.
    auto* o = engine::GameObject::Create("Tips", canvas);
    // Kept inactive until the manager has its button and its prefab, so that it is not switched on
    // half built.
    o->SetActive(false);
    o->AddComponent<engine::ui::RectTransform>()->Stretch();
    // A tap anywhere beside a bubble that asks for it closes the bubble and goes on to what lies below.
    auto* full = engine::GameObject::Create("FullscreenButton", o);
    full->AddComponent<engine::ui::RectTransform>()->Stretch();
    full->AddComponent<engine::ui::EmptyGraphic>();
    auto* manager = o->AddComponent<UI::TipManager>();
    manager->_fullscreenButton = full->AddComponent<UI::UITransparentButton>();
    manager->_prefab = UI::BuildTipBubble(o);
    // Activated even if the bubble could not be built; the error is logged and the manager is
    // returned all the same.
    o->SetActive(true);
    if (!manager->_prefab.Get()) engine::log::Error("EnsureTipManager: the tip bubble layout cannot be built");
    return manager;
}

// Builds the garage screen and the hint window under the interface's canvas and hands both to the
// window manager. It returns false if the canvas or either layout is lacking, and then the
// manager's two pointers are left unchanged.
bool InstallGarageScreen() {
    auto* manager = engine::FindObjectOfType<UI::UIManager>();
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) {
        engine::log::Error("InstallGarageScreen: there is no interface to hold the garage");
        return false;
    }
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    auto* screenObject = engine::InstantiateTemplate(GARAGE_SCREEN_ADDRESS, canvas->GetGameObject());
    // The hint window belongs among the other windows; the canvas itself is the parent only if it
    // has no child named Windows.
    auto* popupObject = engine::InstantiateTemplate(HINT_POPUP_ADDRESS, windows ? windows : canvas->GetGameObject());
    auto* screen = screenObject ? screenObject->GetComponent<RoverConstructorScreen>() : nullptr;
    auto* popup = popupObject ? popupObject->GetComponent<PopUpHint>() : nullptr;
    if (!screen || !popup) {
        engine::log::Error("InstallGarageScreen: a garage layout cannot be built");
        return false;
    }
    // Under the top bar and the windows.
    screenObject->SetSiblingIndex(0);
    // Both start hidden, so that nothing shows until they are opened.
    screenObject->SetActive(false);
    popupObject->SetActive(false);
    manager->_constructorScreen = screen;
    manager->_popUpHint = popup;
    EnsureTipManager(canvas->GetGameObject());
    InstallGarageTutorialHost();
    return true;
}

// ---- the tutorial's view of the garage ------------------------------------------------------------------

namespace {
// Lets the tutorial work with the garage through plain game objects. It keeps no state and looks
// up the screen on every call, so it can be installed before a screen exists and survives its
// replacement; without a screen the calls return null or do nothing.
class GarageTutorialHost final : public Tutorial::ITutorialGarage {
public:
    static RoverConstructorScreen* Screen() { return engine::FindObjectOfType<RoverConstructorScreen>(); }
    static ScrollPartMoverUI* Card(engine::GameObject* mover) { return mover ? mover->GetComponent<ScrollPartMoverUI>() : nullptr; }

    engine::GameObject* PartsMenuButton() override {
        auto* screen = Screen();
        auto* button = screen ? screen->_partsButton.Get() : nullptr;
        return button ? button->GetGameObject() : nullptr;
    }
    engine::GameObject* GetPartMover(const std::string& partId) override {
        auto* screen = Screen();
        auto* card = screen ? screen->GetPartMover(partId) : nullptr;
        return card ? card->GetGameObject() : nullptr;
    }
    // The object has to carry a part card, otherwise nothing is scrolled. The routine is started
    // on the screen, not on the card.
    void DelayedScroll(engine::GameObject* mover) override {
        auto* screen = Screen();
        if (auto* card = Card(mover); screen && card)
            screen->StartRoutine(RoverConstructorScreen::DelayedScroll(screen, engine::Ref<ScrollPartMoverUI>(card)));
    }
    void SetPartsScrollEnable(bool enable) override {
        if (auto* screen = Screen()) screen->SetPartsScrollEnable(enable);
    }
    // Gives the plain centre of the object's own rectangle. Unlike the screen's method of the same
    // name it tries no other places and does not convert the point, and (0, 0) stands for no
    // rectangle.
    engine::Vector2 GetPartScreenHomePosition(engine::GameObject* mover) override {
        auto* rect = mover ? mover->GetComponent<engine::ui::RectTransform>() : nullptr;
        return rect ? rect->WorldBounds().Center() : engine::Vector2{0, 0};
    }
    engine::GameObject* ShowPartsTip(const std::string& text) override {
        auto* screen = Screen();
        auto* tip = screen ? screen->PartsBubbleTip() : nullptr;
        if (!tip) return nullptr;
        tip->Show(text);
        // Read after Show, since that call is what opens the bubble. If none is open the result is
        // null.
        const auto& opened = tip->OpenedTip();
        auto* bubble = opened ? opened->Tip() : nullptr;
        return bubble ? bubble->GetGameObject() : nullptr;
    }
    // Takes the cell through four spaces in turn: grid, world, screen and interface. Going through
    // the grid's transform keeps the point right when the grid is moved or scaled, and no point is
    // returned without a grid or a main camera.
    std::optional<engine::Vector2> SetupWheelCellScreenPoint() override {
        auto* grid = Grid();
        auto* camera = engine::render::Camera::Main();
        if (!grid || !camera) return std::nullopt;
        // between the starter rover's two wheels, under the join of its frames
        const engine::Vector3 world = grid->GetTransform()->TransformPoint({SETUP_WHEEL_CELL.x, SETUP_WHEEL_CELL.y, 0});
        const engine::Vector3 screen = camera->WorldToScreenPoint(world);
        return InterfacePoint({screen.x, screen.y});
    }
    static constexpr engine::Vector2 SETUP_WHEEL_CELL{0, -0.5f};
};
}  // namespace

void InstallGarageTutorialHost() {
    // Static because the tutorial keeps only the address, which must stay valid after this
    // function returns.
    static GarageTutorialHost host;
    Tutorial::TutorialHosts::garage = &host;
}

}  // namespace Zelv::Garage
