/*
 * Builds the mission selection screen from the location data and the player's progress, and turns
 * a picked mission into a game state change. Opening or maximizing the window rebuilds the planet
 * bookmarks, then selects the current mission's planet, which in turn rebuilds the mission cards.
 * Clicks travel back up through callbacks: a bookmark leads to SelectPlanet, an unlocked card to
 * OnMissionButtonClicked. Lock state, stars and badges are read from UserProgress during each
 * rebuild and are not observed afterwards, so a change in progress shows up only after another
 * rebuild. MissionButtonUI is a separate route-style button that reports clicks through its own
 * event.
 */
#include "progression/missions/MissionsWindow.h"

#include "core/flow/GameModeManager.h"
#include "core/flow/GameModeTypes.h"
#include "core/toolkit/Presets.h"
#include "core/toolkit/TextPresets.h"
#include "data/profile/UserProgress.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/tween/Tweens.h"
#include "ui/UIManager.h"
#include "ui/widgets/CollectionInstantiator.h"

#include <fmt/format.h>

namespace Zelv::UI {

using Presets::TextPresets;
using InGameText = TextPresets::InGameText;

namespace {

using engine::ui::ToColorF;


// May be null, so each user checks it first. Without a profile the helpers below treat locations
// as locked and missions as having no stars.
const Data::UserProgress* Progress() { return Data::UserProgress::Instance(); }

bool LocationUnlocked(const Data::GameLocationDataItem& location) {
    return Progress() && Progress()->IsLocationUnlocked(location);
}

int MissionStars(const std::string& missionId) {
    if (!Progress()) return 0;
    // A mission may have no entry, or a null one; both count as zero stars.
    const auto* entry = Progress()->CompanyMissions.Value().Find(missionId);
    return entry && *entry ? (*entry)->Stars : 0;
}

template <typename T>
const INotifier* Badge(const T& registry, const std::string& id) {
    // Returns a borrowed pointer owned by the registry. Null means there is no notifier for this
    // id, and the Init methods then hide the mark.
    const auto* p = registry.Find(id);
    return p && *p ? p->get() : nullptr;
}

const char* StateName(PlanetBookmarkUI::BookmarkStateType s) {
    switch (s) {
        case PlanetBookmarkUI::BookmarkStateType::Locked: return "Locked";
        case PlanetBookmarkUI::BookmarkStateType::InProgress: return "InProgress";
        case PlanetBookmarkUI::BookmarkStateType::Complete: return "Complete";
        case PlanetBookmarkUI::BookmarkStateType::ComingSoon: return "ComingSoon";
    }
    return "?";
}

// Adds an item's appear tween so that items come one after another, each starting when two thirds
// of the one before it remain; `end` follows the sequence's end.
void InsertAppear(engine::tween::Sequence& sequence, double& end, bool first, AnimationItemListAppear* appear) {
    // With three tweens of 0.3 s the starts are 0, 0.1 and 0.2, and `end` goes 0.3, 0.4, 0.5. The
    // offset uses the new tween's own duration, and the clamp at zero stops a long tween after a
    // short one from getting a negative start. An item without an animation leaves `end` as it
    // was.
    if (!appear) return;
    auto tween = appear->Appear();
    const double d = tween.Duration();
    const double at = first ? 0.0 : std::max(0.0, end - d * 2.0 / 3.0);
    sequence.Insert(at, tween);
    end = std::max(end, at + d);
}

}  // namespace

// ---- planet bookmark

void PlanetBookmarkUI::DeclareFields(engine::Fields<PlanetBookmarkUI>& f) {
    f.Add("_planetName", &PlanetBookmarkUI::_planetName)
        .Add("_button", &PlanetBookmarkUI::_button)
        .Add("_buttonOutlineImage", &PlanetBookmarkUI::_buttonOutlineImage)
        .Add("_buttonBackgroundImage", &PlanetBookmarkUI::_buttonBackgroundImage)
        .Add("_planetBiomeSprite", &PlanetBookmarkUI::_planetBiomeSprite)
        .Add("_lockedStateParent", &PlanetBookmarkUI::_lockedStateParent)
        .Add("_inProgressStateParent", &PlanetBookmarkUI::_inProgressStateParent)
        .Add("_completeStateParent", &PlanetBookmarkUI::_completeStateParent)
        .Add("_uiImageCheck", &PlanetBookmarkUI::_uiImageCheck)
        .Add("_missionNotificationMark", &PlanetBookmarkUI::_missionNotificationMark)
        .Add("_progressStarCountText", &PlanetBookmarkUI::_progressStarCountText)
        .Add("_uiTooltipeRect", &PlanetBookmarkUI::_uiTooltipeRect)
        .Add("_normalBackgroundColor", &PlanetBookmarkUI::_normalBackgroundColor)
        .Add("_selectedBackgroundColor", &PlanetBookmarkUI::_selectedBackgroundColor)
        .Add("_normalOutlineColor", &PlanetBookmarkUI::_normalOutlineColor)
        .Add("_selectedOutlineColor", &PlanetBookmarkUI::_selectedOutlineColor)
        .Add("_planetNameNormalColor", &PlanetBookmarkUI::_planetNameNormalColor)
        .Add("_planetNameSelectedColor", &PlanetBookmarkUI::_planetNameSelectedColor)
        .Add("_animationItemListAppear", &PlanetBookmarkUI::_animationItemListAppear);
}

void PlanetBookmarkUI::Init(const Data::LocationPtr& location, const INotifier* badge, ClickReaction action) {
    _locationDataItem = location;
    onClickReaction = std::move(action);
    // The location and the callback are stored even when the location is null; such a bookmark
    // keeps its old visuals and SetSelectedState treats it as not selected.
    if (!location) return;
    if (auto* t = _planetName.Get()) t->SetText(TextPresets::GetLocalization(location->LocalizationName()));
    if (auto* i = _planetBiomeSprite.Get()) i->SetSprite(SpriteHelperUI::Default().GetBiomeIconImage(location->Biome));
    UpdateStarsCount(*location);
    if (auto* b = _button.Get()) {
        engine::Ref<PlanetBookmarkUI> self(this);
        // Init may run again on the same bookmark. Clearing first leaves one handler, so one click
        // gives one reaction.
        b->onClick.Clear();
        b->onClick.Add([self] {
            if (auto* s = self.Get()) s->BtnClick();
        });
    }
    // Comes after UpdateStarsCount, because SetProgressState also switches the mark's object on or
    // off; the badge therefore has the last word on it.
    if (auto* mark = _missionNotificationMark.Get()) {
        if (badge)
            mark->Refresh(*badge);
        else
            mark->Hide();
    }
}

void PlanetBookmarkUI::UpdateStarsCount(const Data::GameLocationDataItem& location) {
    // A closed location counts as Locked only if its data promises missions. One with
    // MissionsCount 0 goes on to the checks below and can become ComingSoon.
    if (location.MissionsCount > 0 && !LocationUnlocked(location)) {
        SetProgressState(BookmarkStateType::Locked);
        return;
    }
    const int n = int(location.CompanyMissions.size());
    const int earned = Progress() ? Progress()->GetLocationEarnedStars(location) : 0;
    // Each mission is worth up to three stars, so 4 missions are Complete at exactly 12 and
    // InProgress at 11. The empty list must be tested first: with n = 0, zero earned stars would
    // equal 3 * 0 and read as Complete.
    SetProgressState(n == 0 ? BookmarkStateType::ComingSoon
                            : earned == 3 * n ? BookmarkStateType::Complete : BookmarkStateType::InProgress);
    if (auto* t = _progressStarCountText.Get()) t->SetText(fmt::format("{}/{}", earned, 3 * n));
}

void PlanetBookmarkUI::SetProgressState(BookmarkStateType state) {
    auto show = [](engine::GameObject* o, bool on) {
        if (o) o->SetActive(on);
    };
    // Everything is switched off first, so each case below names only what it turns on and nothing
    // remains from the previous state.
    show(_lockedStateParent.Get(), false);
    show(_inProgressStateParent.Get(), false);
    show(_completeStateParent.Get(), false);
    if (auto* i = _uiImageCheck.Get()) i->GetGameObject()->SetActive(false);
    if (auto* m = _missionNotificationMark.Get()) m->GetGameObject()->SetActive(false);
    switch (state) {
        case BookmarkStateType::InProgress:
            show(_inProgressStateParent.Get(), true);
            if (auto* m = _missionNotificationMark.Get()) m->GetGameObject()->SetActive(true);
            break;
        case BookmarkStateType::Complete:
            show(_completeStateParent.Get(), true);
            if (auto* i = _uiImageCheck.Get()) i->GetGameObject()->SetActive(true);
            break;
        case BookmarkStateType::Locked:
        // Both states look the same here. The difference survives in _currentState, which BtnClick
        // hands to the window so that SelectPlanet can choose the matching message.
        case BookmarkStateType::ComingSoon: show(_lockedStateParent.Get(), true); break;
    }
    _currentState = state;
}

void PlanetBookmarkUI::SetSelectedState(const std::string& selectedLocationId) {
    // Each bookmark compares its own id with the selected one, so sending the same id to the whole
    // list also clears the previous selection. BtnClick relies on this flag.
    _isSelected = _locationDataItem && _locationDataItem->ID() == selectedLocationId;
    if (auto* i = _buttonBackgroundImage.Get()) i->color = _isSelected ? _selectedBackgroundColor : _normalBackgroundColor;
    if (auto* i = _buttonOutlineImage.Get()) i->color = _isSelected ? _selectedOutlineColor : _normalOutlineColor;
    if (auto* t = _planetName.Get()) t->color = _isSelected ? _planetNameSelectedColor : _planetNameNormalColor;
}

void PlanetBookmarkUI::BtnClick() {
    // Clicking the selected planet again is ignored, which avoids rebuilding the mission cards and
    // replaying their appearance.
    if (_isSelected) return;
    if (onClickReaction) onClickReaction(_locationDataItem, _currentState);
}

// ---- mission card

void PlanetMissionUI::DeclareFields(engine::Fields<PlanetMissionUI>& f) {
    f.Add("_uiTextMissionNumber", &PlanetMissionUI::_uiTextMissionNumber)
        .Add("_uiTextMissionDifficulty", &PlanetMissionUI::_uiTextMissionDifficulty)
        .Add("_uiTextMissionLocked", &PlanetMissionUI::_uiTextMissionLocked)
        .Add("_uiImageLightBorder", &PlanetMissionUI::_uiImageLightBorder)
        .Add("_uiImageBgTop", &PlanetMissionUI::_uiImageBgTop)
        .Add("_starSprite", &PlanetMissionUI::_starSprite)
        .Add("_emptyStarSprite", &PlanetMissionUI::_emptyStarSprite)
        .Add("_starSpriteRenderers", &PlanetMissionUI::_starSpriteRenderers)
        .Add("_goButton", &PlanetMissionUI::_goButton)
        .Add("_lockedOverlay", &PlanetMissionUI::_lockedOverlay)
        .Add("_tooltip", &PlanetMissionUI::_tooltip)
        .Add("_animationItemListAppear", &PlanetMissionUI::_animationItemListAppear)
        .Add("_notificationMark", &PlanetMissionUI::_notificationMark)
        .Add("_tooltipView", &PlanetMissionUI::_tooltipView);
}

void PlanetMissionUI::Init(const Data::MissionPtr& mission, const INotifier* badge, ClickReaction action) {
    GameMissionData = mission;
    _onClickReaction = std::move(action);
    if (auto* b = _goButton.Get()) {
        engine::Ref<PlanetMissionUI> self(this);
        // Drops the handler from an earlier Init, so a reused card reacts once per click. The
        // handler reads the members at click time, so it follows the card's latest mission and
        // callback.
        b->onClick.Clear();
        b->onClick.Add([self] {
            if (auto* s = self.Get()) s->BtnClick();
        });
    }
    if (!mission) return;
    // Worked out once per Init and used by the visuals below as well as by BtnClick. If progress
    // changes while the card is shown, Init must run again to open it.
    _isUnlocked = Progress() && Progress()->IsMissionUnlocked(*mission);
    if (auto* o = _lockedOverlay.Get()) o->SetActive(!_isUnlocked);
    if (auto* t = _uiTextMissionLocked.Get()) {
        t->GetGameObject()->SetActive(!_isUnlocked);
        t->SetText(TextPresets::GetLocalization(InGameText::LOCKED));
    }
    if (auto* t = _uiTextMissionDifficulty.Get()) t->GetGameObject()->SetActive(_isUnlocked);
    const auto current = MissionsWindow::CurrentMission();
    // The border initially marks the mission active in the profile; OnMissionButtonClicked moves
    // it later without a new Init.
    SetActiveBorder(current && current->ID() == mission->ID());
    if (auto* b = _goButton.Get()) b->SetAnimate(_isUnlocked);
    if (auto* t = _uiTextMissionDifficulty.Get()) {
        t->SetText(TextPresets::GetLocalization(engine::EnumToString(mission->Difficulty)));
        switch (mission->Difficulty) {
            case Data::Difficulty::Normal: t->color = ToColorF(Zelv::Presets::ColorPresets::DIFFICULTY_NORMAL); break;
            case Data::Difficulty::Hard: t->color = ToColorF(Zelv::Presets::ColorPresets::DIFFICULTY_HARD); break;
            // Easy and any value without its own case share the easy colour.
            default: t->color = ToColorF(Zelv::Presets::ColorPresets::DIFFICULTY_EASY); break;
        }
    }
    if (auto* t = _uiTextMissionNumber.Get())
        t->SetText(std::to_string(Data::GameLocationsManager::Instance().GetPositionInLocation(mission->ID())));
    const int stars = MissionStars(mission->ID());
    // Stars fill from the left: with 2 earned and three images, indexes 0 and 1 get the full
    // sprite and index 2 the empty one. On a locked card the images are hidden altogether, though
    // their sprites are still set.
    for (size_t i = 0; i < _starSpriteRenderers.size(); ++i) {
        auto* image = _starSpriteRenderers[i].Get();
        if (!image) continue;
        image->GetGameObject()->SetActive(_isUnlocked);
        image->SetSprite(int(i) < stars ? _starSprite : _emptyStarSprite);
    }
    // One star is enough for the normal header colour; a mission with none gets the black one,
    // whether it is locked or not.
    if (auto* i = _uiImageBgTop.Get())
        i->color = ToColorF(stars > 0 ? Zelv::Presets::ColorPresets::BG_MISSION_NORMAL : Zelv::Presets::ColorPresets::BG_MISSION_BLACK);
    if (auto* mark = _notificationMark.Get()) {
        if (badge)
            mark->Refresh(*badge);
        else
            mark->Hide();
    }
}

void PlanetMissionUI::SetActiveBorder(bool isActive) {
    if (auto* i = _uiImageLightBorder.Get()) i->GetGameObject()->SetActive(isActive);
}

void PlanetMissionUI::BtnClick() {
    // A locked card never reaches the window's callback; it explains itself with a tooltip
    // instead.
    if (_isUnlocked) {
        if (_onClickReaction) _onClickReaction(GameMissionData);
        return;
    }
    if (auto* tip = _tooltipView.Get()) {
        // Stays empty when the card has no anchor, and the tooltip is then shown without a given
        // position.
        std::optional<engine::Vector2> at;
        if (auto* anchor = _tooltip.Get()) at = anchor->WorldBounds().Center();
        tip->Show(TextPresets::GetLocalization(InGameText::COMPLETE_PREV_MISSIONS_PLANET), at);
    }
}

// ---- route-style mission button

void MissionButtonUI::DeclareFields(engine::Fields<MissionButtonUI>& f) {
    f.Add("_uiButtonGoToMission", &MissionButtonUI::_uiButtonGoToMission)
        .Add("_uiTextMissionNum", &MissionButtonUI::_uiTextMissionNum)
        .Add("_uiImageBackgroundIsDefault", &MissionButtonUI::_uiImageBackgroundIsDefault)
        .Add("_uiImageBackgroundIsCurrent", &MissionButtonUI::_uiImageBackgroundIsCurrent)
        .Add("_spriteMissionDefault", &MissionButtonUI::_spriteMissionDefault)
        .Add("_spriteMissionDone", &MissionButtonUI::_spriteMissionDone)
        .Add("_uiContainerMissionLock", &MissionButtonUI::_uiContainerMissionLock)
        .Add("_uiContainerRouteToNextMission", &MissionButtonUI::_uiContainerRouteToNextMission)
        .Add("_uiContainerMissionDone", &MissionButtonUI::_uiContainerMissionDone)
        .Add("_uiContainerMissionCircle", &MissionButtonUI::_uiContainerMissionCircle)
        .Add("_missionDoneColor", &MissionButtonUI::_missionDoneColor)
        .Add("_missionAvailableColor", &MissionButtonUI::_missionAvailableColor);
}

// Puts the button into one of three states: locked, completed or current. `index` counts from
// zero, so index 0 is labelled "1", and the last button hides its route to the next one. May be
// called again on the same button, since each branch sets the visuals it depends on.
void MissionButtonUI::Initialize(int index, const Data::MissionPtr& mission, bool isLast) {
    _mission = mission;
    // The old pulse must stop before the scale is reset, or its next step would overwrite the
    // scale of 1.
    _onActiveScaleAnim.Kill();
    auto* circle = _uiContainerMissionCircle.Get();
    if (circle) circle->GetTransform()->SetLocalScale({1, 1, 1});
    if (auto* t = _uiTextMissionNum.Get()) t->SetText(std::to_string(index + 1));
    if (auto* o = _uiContainerRouteToNextMission.Get()) o->SetActive(!isLast);
    auto show = [](auto* o, bool on) {
        if (o) o->SetActive(on);
    };
    auto* number = _uiTextMissionNum.Get() ? _uiTextMissionNum->GetGameObject() : nullptr;
    auto* current = _uiImageBackgroundIsCurrent.Get() ? _uiImageBackgroundIsCurrent->GetGameObject() : nullptr;
    auto* normal = _uiImageBackgroundIsDefault.Get();
    // A null mission or a missing profile also counts as locked. Past the early return below, both
    // are known to exist, which is why the next lookup uses them unchecked.
    const bool unlocked = mission && Progress() && Progress()->IsMissionUnlocked(*mission);
    if (!unlocked) {
        show(_uiContainerMissionLock.Get(), true);
        show(number, false);
        show(_uiContainerMissionDone.Get(), false);
        show(current, false);
        if (normal) normal->color = _missionAvailableColor;
        IsCompleted = false;
        _isCurrent = false;
        return;
    }
    const auto* entry = Progress()->CompanyMissions.Value().Find(mission->ID());
    // A mission without an entry has not been completed, so an unlocked one falls through to the
    // current state.
    IsCompleted = entry && *entry && (*entry)->IsCompleted;
    show(_uiContainerMissionLock.Get(), false);
    show(number, true);
    if (normal) normal->SetSprite(IsCompleted ? _spriteMissionDone : _spriteMissionDefault);
    show(_uiContainerMissionDone.Get(), IsCompleted);
    if (IsCompleted) {
        show(current, false);
        if (normal) normal->color = _missionDoneColor;
        _isCurrent = false;
        return;
    }
    // Unlocked but not completed is what "current" means here. The click handler in OnEnable tests
    // _isCurrent, so locked and completed buttons ignore clicks.
    show(current, true);
    if (normal) normal->color = _missionAvailableColor;
    _isCurrent = true;
    // The circle swings between scale 1 and 1.075, taking 0.35 s each way. With -1 loops it never
    // ends by itself, so Initialize and OnDisable have to kill it. Both lambdas check the Ref on
    // every call because the circle may be destroyed while the tween is alive.
    if (circle)
        _onActiveScaleAnim = engine::tween::Tweens::To(
                                 [c = engine::Ref<engine::ui::RectTransform>(circle)] { return c.Get() ? c->GetTransform()->LocalScale().x : 1.f; },
                                 [c = engine::Ref<engine::ui::RectTransform>(circle)](const float& s) {
                                     if (auto* r = c.Get()) r->GetTransform()->SetLocalScale({s, s, 1});
                                 },
                                 1.075f, 0.35f)
                                 .SetLoops(-1, engine::tween::LoopType::Yoyo);
}

void MissionButtonUI::OnEnable() {
    auto* b = _uiButtonGoToMission.Get();
    // A nonzero token means the handler is already attached, so being enabled twice in a row does
    // not subscribe twice.
    if (!b || _clickToken) return;
    engine::Ref<MissionButtonUI> self(this);
    _clickToken = b->onClick.Add([self] {
        auto* s = self.Get();
        // State and mission are read at click time, so Initialize may change them later without
        // touching the subscription.
        if (s && s->_isCurrent) s->OnMissionClick.Invoke(s->_mission);
    });
}

void MissionButtonUI::OnDisable() {
    _onActiveScaleAnim.Kill();
    if (auto* b = _uiButtonGoToMission.Get(); b && _clickToken) b->onClick.Remove(_clickToken);
    // Back to zero even if the button is gone, which lets the next OnEnable subscribe again.
    _clickToken = 0;
}

// ---- the window

void MissionsWindow::DeclareFields(engine::Fields<MissionsWindow>& f) {
    f.Include<WindowUI>()
        .Add("_planetsScrollRect", &MissionsWindow::_planetsScrollRect)
        .Add("_missionsScrollRect", &MissionsWindow::_missionsScrollRect)
        .Add("_missionsListContent", &MissionsWindow::_missionsListContent)
        .Add("_locationNotAvailableText", &MissionsWindow::_locationNotAvailableText)
        .Add("_missionsPlanetTitle", &MissionsWindow::_missionsPlanetTitle)
        .Add("_tooltipView", &MissionsWindow::_tooltipView);
}

void MissionsWindow::Awake() {
    WindowUI::Awake();
    // Starts from a default state, so flags not set here keep their defaults.
    _topPanelState = TopPanel::State{};
    _topPanelState.ShowBackButton = true;
    _topPanelState.ShowStarRoadButton = true;
    _topPanelState.ShowBackground = true;
    _topPanelState.ShiftCurrencies = true;
    engine::Ref<MissionsWindow> self(this);
    // Holds a Ref instead of the raw pointer, because the panel state is a value that may be
    // copied and called after the window is gone.
    _topPanelState.OnBackButtonClicked = [self] {
        if (auto* w = self.Get()) w->Close();
    };
}

void MissionsWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    // Runs on each opening, so locks, stars and badges reflect the progress at that moment.
    UpdatePlanetsList();
}

void MissionsWindow::Maximize(bool withAnimation) {
    WindowUI::Maximize(withAnimation);
    // Progress may have moved on while another window covered this one, hence the same rebuild as
    // on opening. It also returns the selection to the current mission's planet.
    UpdatePlanetsList();
}

std::vector<Data::LocationPtr> MissionsWindow::ListedLocations() {
    std::vector<Data::LocationPtr> out;
    // Locations still in development are left out entirely; a ComingSoon bookmark is a listed
    // location that has no missions.
    for (auto& location : Data::GameLocationsManager::Instance().GetAllSortedLocations())
        if (location && location->Biome != Data::BiomeType::InDevelop) out.push_back(location);
    return out;
}

Data::MissionPtr MissionsWindow::CurrentMission() {
    // Without a profile there is no active mission. Callers must be ready for null and then mark
    // no card and fall back to the first planet.
    if (!Progress()) return nullptr;
    return Data::GameMissionsManager::Instance().FindItem<Data::GameMissionDataItem>(Progress()->ActiveCompanyMissionID.Value());
}

void MissionsWindow::UpdatePlanetsList() {
    const auto locations = ListedLocations();
    // The previous animation may still be running when the list is rebuilt, so it is stopped
    // before its handle is replaced.
    _appearPlanetSequence.Kill();
    _appearPlanetSequence = engine::tween::Tweens::NewSequence();
    // Must be empty before the update below, since an empty list is how the callback recognises
    // the first bookmark.
    _planets.clear();
    auto* scroll = _planetsScrollRect.Get();
    auto* content = scroll ? scroll->content.Get() : nullptr;
    if (!content) {
        engine::log::Error("MissionsWindow.UpdatePlanetsList: the planet list has no content");
        return;
    }
    double end = 0;
    engine::Ref<MissionsWindow> self(this);
    const auto views = CollectionInstantiator::Update<PlanetBookmarkUI, Data::LocationPtr>(
        content->GetGameObject(), locations, [&](PlanetBookmarkUI* view, const Data::LocationPtr& location) {
            const INotifier* badge = Progress() ? Badge(Progress()->BiomNotifiers(), location->ID()) : nullptr;
            // The bookmark passes its own state along with the location, so SelectPlanet does not
            // have to work it out again.
            view->Init(location, badge, [self](const Data::LocationPtr& l, BookmarkStateType state) {
                if (auto* w = self.Get()) w->SelectPlanet(l, state);
            });
            // The emptiness test has to come before the emplace_back below: it is true for the
            // first bookmark alone, which then starts at time 0.
            InsertAppear(_appearPlanetSequence, end, _planets.empty(), view->_animationItemListAppear.Get());
            _planets.emplace_back(view);
        });
    _appearPlanetSequence.Play();
    Data::LocationPtr current;
    // Prefers the planet of the active mission and otherwise takes the first listed one. With no
    // locations at all `current` stays null and SelectPlanet returns at once.
    if (auto mission = CurrentMission()) current = mission->GetLocationConfig();
    if (!current && !locations.empty()) current = locations.front();
    // Has to follow the list update, because SelectPlanet highlights through _planets, which is
    // filled there.
    SelectPlanet(current, BookmarkStateType::InProgress);
}

// Switches the right-hand content to one planet. Progress decides between mission cards and the
// closed message, while `state` only affects the log, the title and the wording of that message.
void MissionsWindow::SelectPlanet(const Data::LocationPtr& location, BookmarkStateType state) {
    if (!location) return;
    // A tooltip left open would point at a card that is about to be replaced.
    if (auto* tip = _tooltipView.Get()) tip->Close();
    if (ViewHooks::closeTooltip) ViewHooks::closeTooltip();
    _selected = location;
    engine::log::Info(fmt::format("MissionsWindow: planet {} ({}{})", location->ID(), StateName(state),
                                  LocationUnlocked(*location) ? fmt::format(", {} missions", location->CompanyMissions.size())
                                                              : std::string(", closed")));
    for (auto& ref : _planets)
        if (auto* b = ref.Get()) b->SetSelectedState(location->ID());
    const bool unlocked = LocationUnlocked(*location);
    // The list and the message exclude each other: exactly one of them is active, given that both
    // exist.
    if (auto* scroll = _missionsScrollRect.Get()) scroll->GetGameObject()->SetActive(unlocked);
    if (auto* t = _locationNotAvailableText.Get()) t->GetGameObject()->SetActive(!unlocked);
    if (auto* title = _missionsPlanetTitle.Get())
        title->Init(*location, state == BookmarkStateType::InProgress || state == BookmarkStateType::Complete);
    // Cleared for closed planets too, so Cards() does not return cards of the planet shown before.
    _missions.clear();
    if (unlocked) {
        _appearMissionSequence.Kill();
        _appearMissionSequence = engine::tween::Tweens::NewSequence();
        auto* content = _missionsListContent.Get();
        if (!content) {
            engine::log::Error("MissionsWindow.SelectPlanet: the mission list has no content");
            return;
        }
        double end = 0;
        engine::Ref<MissionsWindow> self(this);
        CollectionInstantiator::Update<PlanetMissionUI, Data::MissionPtr>(
            content->GetGameObject(), location->CompanyMissions, [&](PlanetMissionUI* card, const Data::MissionPtr& mission) {
                // Cards share the window's single tooltip, and need it to explain a click while
                // locked.
                card->_tooltipView = _tooltipView;
                const INotifier* badge = Progress() ? Badge(Progress()->MissionsNotifiers(), mission->ID()) : nullptr;
                card->Init(mission, badge, [self](const Data::MissionPtr& m) {
                    if (auto* w = self.Get()) w->OnMissionButtonClicked(m);
                });
                // Same order as with the planets: test for the first card, then add it. The
                // schedule is separate, so `end` starts again from zero for each planet.
                InsertAppear(_appearMissionSequence, end, _missions.empty(), card->_animationItemListAppear.Get());
                _missions.emplace_back(card);
            });
        _appearMissionSequence.Play();
        return;
    }
    // Only closed planets get here. ComingSoon and Locked have their own messages, the latter
    // receiving the number of stars needed; any other state clears the text so that no earlier
    // message remains.
    auto* text = _locationNotAvailableText.Get();
    if (!text) return;
    switch (state) {
        case BookmarkStateType::ComingSoon: text->SetText(TextPresets::GetLocalization(InGameText::LOCATION_NAME_INDEVELOP)); break;
        case BookmarkStateType::Locked:
            text->SetText(TextPresets::GetLocalization(InGameText::NEED_STARS_AND_UNLOCK_IN_PROGRESS, location->StarsForOpen));
            break;
        default: text->SetText(""); break;
    }
}

void MissionsWindow::OnMissionButtonClicked(const Data::MissionPtr& mission) {
    if (!mission) return;
    const auto current = CurrentMission();
    // Picking the mission that is already active changes nothing, so the window just closes and no
    // state change is requested.
    if (current && current->ID() == mission->ID()) {
        Close();
        return;
    }
    engine::log::Info("MissionsWindow: mission " + mission->ID() + " picked");
    // Moves the border at once, ahead of the state change, without rebuilding the cards. A card
    // with no mission loses its border.
    for (auto& ref : _missions)
        if (auto* card = ref.Get()) card->SetActiveBorder(card->GameMissionData && card->GameMissionData->ID() == mission->ID());
    // The chosen id travels in the context object; this method does not write it to the profile
    // itself.
    if (auto* modes = GameModes::GameModeManager::Instance())
        modes->SetGameState(GameModes::GameModeState::TO_MAIN_MENU_FROM_MISSION_SELECT,
                            std::make_shared<GameModes::ToMainMenuFromMissionSelectContext>(mission->ID()));
}

void MissionsWindow::OnDestroy() {
    // Both sequences animate objects under this window, so they are stopped before the base class
    // tears it down.
    _appearPlanetSequence.Kill();
    _appearMissionSequence.Kill();
    WindowUI::OnDestroy();
}

std::vector<PlanetBookmarkUI*> MissionsWindow::Bookmarks() const {
    std::vector<PlanetBookmarkUI*> out;
    // Entries whose object has been destroyed are skipped, so the result may be shorter than the
    // list but holds no null pointers. Cards() works the same way.
    for (auto& r : _planets)
        if (auto* b = r.Get()) out.push_back(b);
    return out;
}

std::vector<PlanetMissionUI*> MissionsWindow::Cards() const {
    std::vector<PlanetMissionUI*> out;
    for (auto& r : _missions)
        if (auto* c = r.Get()) out.push_back(c);
    return out;
}

// ---- registration and installation

void RegisterMissionsComponents() {
    RegisterPlanetTitle();
    engine::RegisterComponent<PlanetBookmarkUI>("PlanetBookmarkUI");
    engine::RegisterComponent<PlanetMissionUI>("PlanetMissionUI");
    engine::RegisterComponent<MissionButtonUI>("MissionButtonUI");
    engine::RegisterComponent<MissionsWindow>("MissionsWindow");
}

bool InstallMissionsWindow(UIManager* manager) {
    // A missing manager and a missing canvas end the same way: an error is logged, false is
    // returned and nothing is registered.
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) {
        engine::log::Error("InstallMissionsWindow: there is no interface to hold the missions window");
        return false;
    }
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    // Prefers the canvas child named "Windows" and falls back to the canvas itself. What is handed
    // over is a builder and not a finished window, so true means registered, not loaded.
    manager->AddLazyWindow(UiWindows::Missions, windows ? windows : canvas->GetGameObject(),
                           LayoutWindowBuilder<MissionsWindow>(MISSIONS_WINDOW_ADDRESS, "InstallMissionsWindow"));
    return true;
}

}  // namespace Zelv::UI
