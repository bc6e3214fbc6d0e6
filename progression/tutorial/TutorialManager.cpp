#include "progression/tutorial/TutorialManager.h"

#include "core/toolkit/TextPresets.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "progression/tutorial/TutorialElements.h"
#include "progression/tutorial/TutorialPointersController.h"
#include "ui/UIManager.h"
#include "ui/ViewUI.h"

#include <algorithm>

namespace Zelv::Tutorial {

using engine::Vector2;
using Presets::TextPresets;
using InGameText = Presets::InGameText;
using S = TutorialStep;

namespace {

// The lookup is repeated at each call and nothing is cached, so a null result is an ordinary case
// that callers have to handle.
UI::UIManager* Interface() { return engine::FindObjectOfType<UI::UIManager>(); }

// A window still being processed counts as much as an open one, so a step cannot slip in between a
// window's request and its appearance. Without a window service the screen counts as idle.
bool WindowsIdle() {
    auto* windows = Flow::Services().windows;
    return !windows || (windows->OpenWindowsCount() < 1 && windows->ProcessingWindowsCount() < 1);
}

// A reference the layout left empty is skipped, so a missing label costs its text and not the
// whole step.
void SetText(const engine::Ref<engine::ui::Text>& field, InGameText id) {
    if (auto* t = field.Get()) t->SetText(TextPresets::GetLocalization(id));
}

void SetActive(const engine::Ref<engine::GameObject>& o, bool active) {
    if (auto* x = o.Get()) x->SetActive(active);
}

engine::ui::RectTransform* RectOf(engine::GameObject* o) { return o ? o->GetComponent<engine::ui::RectTransform>() : nullptr; }

// The window's own close animation when it has one, else its close.
CoreToolkit::HandlerList<>* FinishCloseOf(UI::WindowUI* window, engine::Component*& source) {
    // With no window the result is null and source is left as it was, so a caller has to check the
    // window before it dereferences the list.
    if (!window) return nullptr;
    if (auto* anim = window->UiAnimation()) {
        // source receives the component that owns the returned list. DropWindowHandlers later uses
        // it to tell whether the list still exists before removing a handler from it.
        source = anim;
        return &anim->OnFinishClose;
    }
    source = window;
    return &window->OnCloseFinished;
}

// Tests real visibility through the whole parent chain, since GetWindowByType may hand back a
// window that is not on screen.
bool WindowShown(UI::WindowUI* window) { return window && window->GetGameObject()->ActiveInHierarchy(); }

// The part window's button named "Upgrade" (none without that window).
engine::ui::RectTransform* PartWindowUpgradeButton() {
    // The last resort of SetupWheelButtonTap, used when neither the manager's own reference nor
    // the host gives a button. The match is on the exact object name, so renaming that button in
    // the layout breaks the lookup.
    auto* ui = Interface();
    auto* window = ui ? ui->GetWindowByType(Flow::UiWindows::PartProgression) : nullptr;
    if (!window) return nullptr;
    for (auto* b : window->GetGameObject()->GetComponentsInChildren<engine::ui::Button>(true))
        if (b->GetGameObject()->Name() == "Upgrade") return b->GetComponent<engine::ui::RectTransform>();
    return nullptr;
}

}  // namespace

// ---- the step context ------------------------------------------------------------------------------

TutorialStepContext::TutorialStepContext(TutorialManager* manager) : _manager(manager) {
    // Without a manager there is no subscription, and Dispose finds no manager to unsubscribe from
    // either.
    if (!manager) return;
    _pauseToken = manager->OnApplicationPause.Add([this] { OnApplicationPause(); });
}

TutorialStepContext::~TutorialStepContext() { Dispose(); }

void TutorialStepContext::Dispose() {
    // The manager disposes a context when its step ends and the destructor calls this again later;
    // the flag makes the second call do nothing.
    if (_disposed) return;
    _disposed = true;
    if (auto* m = _manager.Get()) m->OnApplicationPause.Remove(_pauseToken);
}

void TutorialStepContext::OnApplicationPause() {
    // Goes through the manager, which ignores the call unless this context is the running one.
    if (auto* m = _manager.Get()) m->ResetActiveState(this);
}

bool TutorialStepContext::InList(const std::vector<engine::Ref<engine::GameObject>>& list, const engine::GameObject* o) const {
    // A null object matches an entry whose own object is gone, because both sides then compare as
    // null.
    return std::any_of(list.begin(), list.end(), [o](const engine::Ref<engine::GameObject>& r) { return r.Get() == o; });
}

// ---- the manager -------------------------------------------------------------------------------------

void TutorialManager::DeclareFields(engine::Fields<TutorialManager>& f) {
    // Each string is paired with the member that receives the layout's reference. References that
    // other screens fill in, such as _partsMenuButton, are not listed; the setup routines have
    // fallbacks for those.
    f.Add("_shadowCanvas", &TutorialManager::_shadowCanvas)
        .Add("_shadowButton", &TutorialManager::_shadowButton)
        .Add("_backgroundImage", &TutorialManager::_backgroundImage)
        .Add("_pointerController", &TutorialManager::_pointerController)
        .Add("_startRacePreviewObject", &TutorialManager::_startRacePreviewObject)
        .Add("_startRaceLeftDescriptionText", &TutorialManager::_startRaceLeftDescriptionText)
        .Add("_startRaceRightDescriptionText", &TutorialManager::_startRaceRightDescriptionText)
        .Add("_startRaceSpeedometerText", &TutorialManager::_startRaceSpeedometerText)
        .Add("_cargoInfoText", &TutorialManager::_cargoInfoText)
        .Add("_batteryIndicatorText", &TutorialManager::_batteryIndicatorText)
        .Add("_wheelBasicUpgradePartTapPreviewObject", &TutorialManager::_wheelBasicUpgradePartTapPreviewObject)
        .Add("_wheelBasicUpgradePartTapText", &TutorialManager::_wheelBasicUpgradePartTapText)
        .Add("_wheelBasicUpgradePartButtonTapPreviewObject", &TutorialManager::_wheelBasicUpgradePartButtonTapPreviewObject)
        .Add("_wheelBasicUpgradePartButtonTapText", &TutorialManager::_wheelBasicUpgradePartButtonTapText);
}

// An arc is a group of steps that counts as finished only as a whole. StartRace,
// WheelBasicUpgradeCloseWindow and WheelBasicUpgradeMoveToConstructor are in no arc, so their own
// record alone decides whether they may run again.
TutorialManager::TutorialManager()
    : _arcList{{S::SetupWheel, S::SetupWheelComplete},
               {S::UpgradePartStep1, S::UpgradePartStep2},
               {S::UpgradePartComplete, S::RebuildRoverRotate, S::RebuildRoverMove, S::RebuildRoverComplete},
               {S::DeliverySwitch, S::DeliveryButtonAnimation, S::DeliveryMoveCargo, S::DeliveryMoveCargoComplete},
               {S::FarmingSwitch, S::FarmingButtonAnimation, S::FarmingComplete},
               {S::CampaignSwitch, S::CampaignButtonAnimation},
               {S::WheelBasicUpgradeStart, S::WheelBasicUpgradePartTap, S::WheelBasicUpgradeButtonPartTap}} {}

// Static, so that TutorialOnFirstStep can ask before any manager exists. A step added here also
// needs a case in SetupStep, or it would start with a shadow and nothing lifted.
bool TutorialManager::IsEnabledStep(TutorialStep step) {
    switch (step) {
        case S::WheelBasicUpgradeStart:
        case S::WheelBasicUpgradePartTap:
        case S::WheelBasicUpgradeButtonPartTap:
        case S::WheelBasicUpgradeCloseWindow:
        case S::WheelBasicUpgradeMoveToConstructor:
        case S::StartRace:
            return true;
        default:
            return false;
    }
}

// The qualified name picks the interface's own body; a plain call would come back to this override
// and recurse without end. MarkStepComplete does the same.
bool TutorialManager::IsStepComplete(TutorialStep step) const { return Flow::ITutorial::IsStepComplete(step); }

void TutorialManager::MarkStepComplete(TutorialStep step) { Flow::ITutorial::MarkStepComplete(step); }

bool TutorialManager::IsArcComplete(TutorialStep step) const {
    for (const auto& arc : _arcList) {
        // The first arc that contains the step decides and later arcs are not looked at, so a step
        // should belong to one arc at most.
        if (std::find(arc.begin(), arc.end(), step) == arc.end()) continue;
        return std::all_of(arc.begin(), arc.end(), [this](TutorialStep s) { return IsStepComplete(s); });
    }
    return IsStepComplete(step);
}

// The gate runs before anything is built: the step must be enabled, debug skipping off, the screen
// idle unless the caller waives that, no other step running, and something still left to complete.
// There is no queue, so a refused request is lost and the caller has to ask again at a later
// occasion.
void TutorialManager::Step(TutorialStep step, const void*, bool ignoreWindowCheck) {
    if (!IsEnabledStep(step)) return;
    if (SkipTutorialsFromDebug) return;
    if (!ignoreWindowCheck && !WindowsIdle()) return;
    if (_currentActiveStep != S::None) return;
    // A recorded step may run again while its arc is unfinished. With WheelBasicUpgradeStart
    // recorded but WheelBasicUpgradePartTap not, a new request for the start passes, so the player
    // goes through the chain from its beginning.
    if (IsStepComplete(step) && IsArcComplete(step)) return;

    _context = std::make_unique<TutorialStepContext>(this);
    auto* c = _context.get();
    c->Step = step;
    c->StartedWithWindowCheck = !ignoreWindowCheck;
    WatchOpeningWindows();
    // Set before SetupStep, because a setup may end the step on the spot and put this back to
    // None. Setting it afterwards would leave the manager marked busy with a step that is already
    // over.
    _currentActiveStep = step;
    _elementsLostFor = 0;
    SetupStep(*c);
    if (_context.get() != c) return;  // the setup found the step cannot run here and gave it up
    engine::log::Infof("Tutorial: step {} starts", engine::EnumName(step));
    if (auto* preview = c->PreviewObject.Get()) preview->SetActive(true);
    EnableClickableShadow(c);
    // Steps with an interactable shadow get their back key later, from
    // DelayedShadowBackgroundLock, so this covers just the ones whose shadow takes no taps.
    if (!c->IsShadowInteractable && c->BackButtonHandleWithoutShadowInteractable) AddBackButtonHandle(c);
}

void TutorialManager::WatchOpeningWindows() {
    // One subscription serves all steps for as long as the same interface lives. If that interface
    // is destroyed, the reference reads null and the next step subscribes to the new one.
    if (_windowsSource.Get()) return;
    auto* ui = Interface();
    if (!ui) return;
    _windowsSource = ui;
    // A window opening over the shadow of a step that wanted the screen to itself (the results of a
    // race lost before the first press, a window the garage opens) would be under the shadow with
    // nothing on it reachable: the step gives up and runs at its next occasion.
    _windowOpenedToken = ui->WindowWasOpened.Add([this](UI::WindowUI*) {
        // Steps started with the window check waived, and steps without a shadow such as
        // WheelBasicUpgradeCloseWindow, are left running, since open windows are part of how they
        // work.
        if (auto* c = _context.get(); c && c->StartedWithWindowCheck && c->EnableShadow) ResetActiveState(c);
    });
}

void TutorialManager::SetupStep(TutorialStepContext& c) {
    switch (c.Step) {
        case S::StartRace: SetupStartRace(c); break;
        case S::WheelBasicUpgradeStart: SetupWheelUpgradeStart(c); break;
        case S::WheelBasicUpgradePartTap: SetupWheelPartTap(c); break;
        case S::WheelBasicUpgradeButtonPartTap: SetupWheelButtonTap(c); break;
        case S::WheelBasicUpgradeCloseWindow: SetupWheelCloseWindow(c); break;
        case S::WheelBasicUpgradeMoveToConstructor: SetupWheelMoveToConstructor(c); break;
        default: break;
    }
}

void TutorialManager::SetupStartRace(TutorialStepContext& c) {
    // The shadow canvas still comes up and blocks input, but its background image stays off.
    c.EnableBackground = false;
    std::vector<engine::GameObject*> buttons;
    for (auto& b : _roverControllButtons)
        if (auto* o = b.Get()) buttons.push_back(o);
    // The buttons registered on the manager win; the race host is asked only when none of them is
    // alive.
    if (buttons.empty() && TutorialHosts::race) buttons = TutorialHosts::race->RoverControlButtons();
    for (auto* b : buttons) HighlightObject(b, &c);
    c.PreviewObject = _startRacePreviewObject;
    SetText(_startRaceLeftDescriptionText, InGameText::TUTORIAL_START_RACE_L_DESCR);
    SetText(_startRaceRightDescriptionText, InGameText::TUTORIAL_START_RACE_R_DESCR);
    SetText(_startRaceSpeedometerText, InGameText::TUTORIAL_SPEEDOMETER_TEXT);
    SetText(_cargoInfoText, InGameText::TUTORIAL_CARGOINFO_TEXT);
    SetText(_batteryIndicatorText, InGameText::TUTORIAL_BATTERY_INDICATOR_TEXT);
    // The keyboard's pedals drive the rover as the lifted ones do, so their first press ends the step too.
    if (TutorialHosts::race)
        if (auto* input = TutorialHosts::race->RaceInput()) {
            // The handler can fire after this step has ended, so it keeps the context's address
            // and compares it with the running one before reporting.
            auto* context = &c;
            // The input list is held as a raw pointer, so its owner is remembered beside it:
            // DropStepHandlers touches the list only while this component is alive.
            _inputSource = dynamic_cast<engine::Component*>(TutorialHosts::race);
            _inputList = input;
            _inputToken = input->Add([this, context] {
                if (_context.get() == context) OnClickPerform(context);
            });
        }
}

void TutorialManager::SetupWheelUpgradeStart(TutorialStepContext& c) {
    c.NextStep = S::WheelBasicUpgradePartTap;
    auto* garage = TutorialHosts::garage;
    engine::GameObject* parts = _partsMenuButton.Get();
    if (!parts && garage) parts = garage->PartsMenuButton();
    if (!parts) {
        // Without a button to lift, the shadow would cover the screen with nothing to use. Step
        // sees that its context is gone and stops before showing anything.
        ResetActiveState(&c);
        return;
    }
    HighlightObject(parts, &c);
    // the tip bubble points at the button from under the shadow unless it is lifted too
    if (auto* tip = garage ? garage->ShowPartsTip(TextPresets::GetLocalization(InGameText::BUBBLE_CAN_UPGRADE)) : nullptr) {
        // The tip is listed as highlight-only before it is lifted, which sets it apart from the
        // button, the object meant to be used.
        c.HighlightOnly.emplace_back(tip);
        HighlightObject(tip, &c);
    }
}

void TutorialManager::SetupWheelPartTap(TutorialStepContext& c) {
    c.NextStep = S::WheelBasicUpgradeButtonPartTap;
    // Using the card leads to the part window, so the next step has to start while a window is
    // open; the normal check would refuse it and break the chain.
    c.IsIgnoreWindowCheckOnNextStep = true;
    auto* garage = TutorialHosts::garage;
    engine::GameObject* mover = garage ? garage->GetPartMover(WHEEL_PART_ID) : nullptr;
    if (!mover) {
        ResetActiveState(&c);
        return;
    }
    garage->DelayedScroll(mover);
    garage->SetPartsScrollEnable(false);
    HighlightObject(mover, &c);
    c.PreviewObject = _wheelBasicUpgradePartTapPreviewObject;
    SetText(_wheelBasicUpgradePartTapText, InGameText::BUBBLE_PRESS_IT);
    auto* rect = RectOf(mover);
    // The bubble goes beside the card, 10 units past its edge, measured from the middle. A card
    // 200 wide gives an offset of 200 / 2 + 10 = 110 along x and 0 along y.
    const float halfWidth = rect ? rect->Size().x / 2 : 0;
    _stepRoutines.push_back(StartRoutine(CoroutineSetBublePosition(this, c.PreviewObject, rect, {halfWidth + 10, 0})));
}

void TutorialManager::SetupWheelButtonTap(TutorialStepContext& c) {
    c.NextStep = S::WheelBasicUpgradeCloseWindow;
    c.IsIgnoreWindowCheckOnNextStep = true;
    c.RemoveListenersOnClick = true;
    // Releases the scroll that SetupWheelPartTap locked. It comes before the button search, so the
    // list is released even when this step gives up below.
    if (auto* garage = TutorialHosts::garage) garage->SetPartsScrollEnable(true);
    // Three sources are tried in order: the reference set on the manager, the host's callback,
    // then the search by name in the part window.
    auto* button = _partUpgradeButon.Get();
    if (!button && TutorialHosts::partUpgradeButton) button = TutorialHosts::partUpgradeButton();
    if (!button) button = PartWindowUpgradeButton();
    if (!button) {
        // No part window to upgrade in: the shadow would leave nothing to tap.
        ResetActiveState(&c);
        return;
    }
    HighlightObject(button->GetGameObject(), &c);
    c.PreviewObject = _wheelBasicUpgradePartButtonTapPreviewObject;
    SetText(_wheelBasicUpgradePartButtonTapText, InGameText::BUBBLE_PRESS_FOR_UPGRADE);
    // The offset is twice the button's height from its middle: a button 80 high puts the bubble
    // 160 along y.
    _stepRoutines.push_back(StartRoutine(CoroutineSetBublePosition(this, c.PreviewObject, button, {0, button->Size().y * 2})));
}

// Lifts nothing and shows no shadow; it waits for windows to close. With both windows present two
// handlers are registered, and the first that acts drops both. The celebration closing leads on to
// placing the wheel, while the part window closing first ends the chain.
void TutorialManager::SetupWheelCloseWindow(TutorialStepContext& c) {
    c.EnableShadow = false;
    c.NextStep = S::WheelBasicUpgradeMoveToConstructor;
    auto* ui = Interface();
    UI::WindowUI* doubling = ui ? ui->GetWindowByType(Flow::UiWindows::PartDoubling) : nullptr;
    UI::WindowUI* part = ui ? ui->GetWindowByType(Flow::UiWindows::PartProgression) : nullptr;
    auto* context = &c;
    // The extra copy was celebrated: the wheel to place is shown once the part window has closed too
    // (while it is open no step may start).
    if (doubling) {
        engine::Component* source = nullptr;
        auto* list = FinishCloseOf(doubling, source);
        AddWindowHandler(source, *list, [this, context] {
            if (_context.get() != context) return;
            DropWindowHandlers();
            auto* u = Interface();
            UI::WindowUI* partWindow = u ? u->GetWindowByType(Flow::UiWindows::PartProgression) : nullptr;
            // With the part window already off the screen the normal chain works: NextStep is
            // still WheelBasicUpgradeMoveToConstructor and OnClickPerform starts it.
            if (!WindowShown(partWindow)) {
                OnClickPerform(context);
                return;
            }
            // The part window is still up and would make the gate refuse the next step. The chain
            // is cut here, this step is recorded, and the next one is requested by hand once that
            // window closes. The new handler is added after OnClickPerform and belongs to no
            // running step.
            context->NextStep = S::None;
            OnClickPerform(context);
            WhenPartWindowClosed(partWindow, [this] { Step(S::WheelBasicUpgradeMoveToConstructor, nullptr, false); });
        });
    }
    // The part window closed with no copy celebrated: the upgrade is over and there is nothing to place.
    if (part)
        WhenPartWindowClosed(part, [this, context] {
            if (_context.get() != context) return;
            context->NextStep = S::None;
            OnClickPerform(context);
        });
    // Neither window exists, so no event would ever end this step. It is closed as done, from
    // inside its own setup, which Step detects by the changed context.
    if (_windowHandlers.empty()) {
        engine::log::Warning("TutorialManager: no part window to wait for; the wheel upgrade's guidance ends here");
        c.NextStep = S::None;
        OnClickPerform(&c);
    }
}

void TutorialManager::AddWindowHandler(engine::Component* source, CoreToolkit::HandlerList<>& list, std::function<void()> handler) {
    // The list belongs to the source component, not to the manager. Storing the two together with
    // the token lets DropWindowHandlers skip lists whose owner has been destroyed.
    _windowHandlers.push_back({engine::Ref<engine::Component>(source), &list, list.Add(std::move(handler))});
}

void TutorialManager::WhenPartWindowClosed(UI::WindowUI* part, std::function<void()> then) {
    engine::Ref<UI::WindowUI> window(part);
    // (a window pushed down under another one is hidden too, but not closed)
    AddWindowHandler(part, part->OnCloseFinished, [this, window, then = std::move(then)] {
        auto* w = window.Get();
        // The handler stays registered in this case and waits for the close that is final.
        if (w && w->IsMinimize) return;
        // The handlers go before the continuation runs, because the continuation may start a step
        // or add handlers that must not be swept away with the old ones.
        DropWindowHandlers();
        then();
    });
}

// The last step of the wheel chain: NextStep stays None. The shadow takes taps here, so a tap
// anywhere on it or the back key also ends the step once the arming delay has passed.
void TutorialManager::SetupWheelMoveToConstructor(TutorialStepContext& c) {
    c.IsShadowInteractable = true;
    c.OnPointerDownEnd = true;
    auto* garage = TutorialHosts::garage;
    engine::GameObject* mover = garage ? garage->GetPartMover(WHEEL_PART_ID) : nullptr;
    std::optional<Vector2> cell;
    // A cell set on the manager wins over the garage's answer. Both the card and a cell are
    // required, since the hand has to travel from one to the other.
    if (auto* image = _setupWheelCell.Get()) cell = image->WorldBounds().Center();
    else if (garage) cell = garage->SetupWheelCellScreenPoint();
    if (!mover || !cell) {
        ResetActiveState(&c);
        return;
    }
    HighlightObject(mover, &c);
    if (auto* pointer = _pointerController.Get()) pointer->MovePointerFromTo(garage->GetPartScreenHomePosition(mover), *cell, 1, false, true);
}

// ---- the end of a step -------------------------------------------------------------------------------

void TutorialManager::OnShadowClickPerform(TutorialStepContext* context) { OnClickPerform(context); }

// The common end for lifted objects, the shadow, the back key, race input and window handlers.
// Several of these can report the same step, and the first one wins because the context no longer
// matches for the rest.
void TutorialManager::OnClickPerform(TutorialStepContext* context) {
    if (!context || context != _context.get()) return;  // a late report of a step that is over
    SetActive(context->PreviewObject, false);
    for (auto& e : context->ClickableElementList)
        if (auto* el = e.Get()) engine::Destroy(el);
    context->ClickableElementList.clear();
    // Such a step stays the active one after the click: its elements and shadow go, but nothing is
    // recorded and the gate remains shut until something else ends it.
    if (!context->IsEndStepOnClick) {
        context->EnableShadow = false;
        EnableClickableShadow(context);
        return;
    }
    MarkStepComplete(context->Step);
    engine::log::Infof("Tutorial: step {} done", engine::EnumName(context->Step));
    // Must be cleared before the chained Step call below, whose gate refuses while a step is
    // active.
    _currentActiveStep = S::None;
    context->EnableShadow = false;
    EnableClickableShadow(context);
    if (auto* pointer = _pointerController.Get()) pointer->HideAll();
    // Also has to precede the chained step, which puts its own routines and tokens in the same
    // members. Window handlers are left alone here, since the ones in SetupWheelCloseWindow manage
    // themselves.
    DropStepHandlers();
    // Moved out so that the next step can install its own context, yet kept alive, because the
    // handler that led here may still be using it. NextStep is read at this late point, which lets
    // a handler change it just before reporting.
    auto ended = std::move(_context);
    if (ended->NextStep != S::None && !SkipTutorialsFromDebug) Step(ended->NextStep, nullptr, ended->IsIgnoreWindowCheckOnNextStep);
    ended->Dispose();
    Retire(std::move(ended));
}

// The exit for a failed setup, a pause, an intruding window or vanished objects. The step stays
// unrecorded, so a later request can start it again. Unlike OnClickPerform it also drops the
// window handlers, as nothing should continue from an abandoned step.
void TutorialManager::ResetActiveState(TutorialStepContext* context) {
    if (!context || context != _context.get()) return;
    engine::log::Infof("Tutorial: step {} given up", engine::EnumName(context->Step));
    SetActive(context->PreviewObject, false);
    for (auto& e : context->ClickableElementList)
        if (auto* el = e.Get()) engine::Destroy(el);
    context->ClickableElementList.clear();
    HideShadowAndPointer();
    _currentActiveStep = S::None;
    DropStepHandlers();
    DropWindowHandlers();
    auto ended = std::move(_context);
    ended->Dispose();
    Retire(std::move(ended));
}

void TutorialManager::HideShadowAndPointer() {
    if (auto* b = _shadowButton.Get()) {
        b->onClick.Remove(_shadowClickToken);
        b->SetEnabled(false);
    }
    // Zero means that no listener is attached; ShadowTakesTaps reads the token in that sense.
    _shadowClickToken = 0;
    SetActive(_shadowCanvas, false);
    if (auto* pointer = _pointerController.Get()) pointer->HideAll();
}

void TutorialManager::Retire(std::unique_ptr<TutorialStepContext> context) {
    // The frame number is the start of the waiting time that Update checks before it frees the
    // context.
    _retired.push_back({std::move(context), int64_t(engine::Time::frameCount)});
}

// Undoes what one step set up: its delayed routines, the back key and the race input. Tokens are
// zeroed, so a second call finds nothing to remove.
void TutorialManager::DropStepHandlers() {
    for (auto& h : _stepRoutines) StopRoutine(h);
    _stepRoutines.clear();
    if (auto* ui = Interface(); ui && _backToken) ui->OnBackButtonPress.Remove(_backToken);
    _backToken = 0;
    if (_inputList && _inputSource.Get()) _inputList->Remove(_inputToken);
    _inputList = nullptr;
    _inputToken = 0;
}

void TutorialManager::DropWindowHandlers() {
    for (auto& h : _windowHandlers)
        if (h.source.Get()) h.list->Remove(h.token);
    _windowHandlers.clear();
}

// ---- lifting, the shadow, the bubbles ----------------------------------------------------------------

void TutorialManager::HighlightObject(engine::GameObject* object, TutorialStepContext* context) {
    if (!object || !context) return;
    // The lift is only scheduled here. The routine is kept in _stepRoutines, so a step that ends
    // before the frame does takes the pending lift with it.
    _stepRoutines.push_back(StartRoutine(DelayedHighlightObject(this, engine::Ref<engine::GameObject>(object), context)));
}

engine::Routine TutorialManager::DelayedHighlightObject(TutorialManager* self, engine::Ref<engine::GameObject> object, TutorialStepContext* context) {
    co_await engine::WaitForEndOfFrame{};
    auto* o = object.Get();
    // Both can change while the routine waits: the object may be destroyed, or the step may be
    // over. Adding an element then would leave an object lifted with no step to take it down.
    if (!o || self->_context.get() != context) co_return;
    auto* element = o->AddComponent<TutorialClickableElement>();
    element->Init(context);
    element->OnClick.Add([self](TutorialStepContext* c) { self->OnClickPerform(c); });
    // The list serves two readers: the end of the step destroys these elements, and Update watches
    // whether any of them is still visible.
    context->ClickableElementList.emplace_back(element);
}

// Used both to raise the shadow at the start and, with EnableShadow turned off, to take it down.
// The button is enabled at once but has no listener yet, so a tap in the first moments is absorbed
// without ending the step.
void TutorialManager::EnableClickableShadow(TutorialStepContext* context) {
    if (auto* b = _shadowButton.Get()) b->SetEnabled(context->EnableShadow && context->IsShadowInteractable);
    SetActive(_shadowCanvas, context->EnableShadow);
    if (!context->EnableShadow) {
        if (auto* b = _shadowButton.Get()) b->onClick.Remove(_shadowClickToken);
        _shadowClickToken = 0;
        return;
    }
    SetActive(_backgroundImage, context->EnableBackground);
    _stepRoutines.push_back(StartRoutine(DelayedShadowBackgroundLock(this, context)));
}

engine::Routine TutorialManager::DelayedShadowBackgroundLock(TutorialManager* self, TutorialStepContext* context) {
    // For a shadow that takes no taps the routine ends here, and neither the click listener nor
    // the back key is attached.
    if (!context->IsShadowInteractable) co_return;
    co_await engine::WaitForSeconds(SHADOW_ARM_DELAY);
    if (self->_context.get() != context) co_return;
    if (auto* b = self->_shadowButton.Get()) {
        // Removes an earlier listener first, so that one tap cannot be reported twice.
        b->onClick.Remove(self->_shadowClickToken);
        self->_shadowClickToken = b->onClick.Add([self, context] { self->OnShadowClickPerform(context); });
    }
    self->AddBackButtonHandle(context);
}

void TutorialManager::AddBackButtonHandle(TutorialStepContext* context) {
    auto* ui = Interface();
    if (!ui) return;
    // One back key handler exists at a time; a new one replaces the old.
    if (_backToken) ui->OnBackButtonPress.Remove(_backToken);
    _backToken = ui->OnBackButtonPress.Add([this, context] {
        if (auto* u = Interface()) u->OnBackButtonPress.Remove(_backToken);
        // The handler works once. The token is cleared before OnClickPerform, which may start
        // another step that installs a handler of its own.
        _backToken = 0;
        OnClickPerform(context);
    });
}

engine::Routine TutorialManager::CoroutineSetBublePosition(TutorialManager* self, engine::Ref<engine::GameObject> bubble,
                                                           engine::Ref<engine::ui::RectTransform> target, Vector2 offset) {
    co_await engine::WaitForEndOfFrame{};
    // Step has already activated the bubble, so it is hidden again while the target's layout
    // settles and comes back once it can be placed.
    if (auto* b = bubble.Get()) b->SetActive(false);
    co_await engine::WaitForSeconds(BUBBLE_DELAY);
    auto* b = bubble.Get();
    auto* t = target.Get();
    // If the bubble or its target disappeared during the wait, the bubble stays hidden.
    if (!b || !t) co_return;
    b->SetActive(true);
    // the offset from the middle of the target, scaled as the target is (whatever its pivot)
    const Vector2 at = t->TransformPoint(t->GetRect().Center() + offset);
    // The point is converted into the bubble's parent space before it is applied, because the
    // target may sit under a different parent.
    if (auto* rect = RectOf(b); rect && rect->Parent())
        if (auto local = rect->Parent()->ScreenToLocal(at)) rect->SetLocalPivotPosition(*local);
    (void)self;
}

bool TutorialManager::IsAvalibaleToExecute(TutorialStep step) const {
    return step != S::DeliveryComplete || IsStepComplete(S::DeliveryMoveCargoComplete);
}

void TutorialManager::SetCellMask(Vector2 screenPosition, Vector2 cells) {
    // Kept with the step's routines, so ending the step cancels a mask that has not been shown
    // yet.
    _stepRoutines.push_back(StartRoutine(DelayedCellMask(this, screenPosition, cells)));
}

engine::Routine TutorialManager::DelayedCellMask(TutorialManager* self, Vector2 screenPosition, Vector2 cells) {
    co_await engine::WaitForEndOfFrame{};
    auto* mask = self->_cellMask.Get();
    auto* rect = mask ? mask->GetRectTransform() : nullptr;
    if (!rect) co_return;
    mask->GetGameObject()->SetActive(true);
    mask->SetEnabled(true);
    if (auto* parent = rect->Parent())
        if (auto local = parent->ScreenToLocal(screenPosition)) rect->SetLocalPivotPosition(*local);
    // One grid cell is 140 units on each side, so 2 by 1 cells give a mask of 280 by 140.
    rect->SetSizeDelta({cells.x * MASK_CELL_SIZE, cells.y * MASK_CELL_SIZE});
    if (auto* background = RectOf(self->_backgroundImage.Get())) {
        const engine::Vector3 at = rect->GetTransform()->LocalPosition();
        // The background gets the mask's offset with the sign reversed: a mask at (100, -50) puts
        // it at (-100, 50).
        background->GetTransform()->SetLocalPosition({-at.x, -at.y, 0});
    }
}

bool TutorialManager::ShadowShown() const {
    auto* s = _shadowCanvas.Get();
    return s && s->ActiveSelf();
}

bool TutorialManager::ShadowTakesTaps() const { return ShadowShown() && _shadowClickToken != 0; }

// The result says whether the step restricts dropping, and the bounds say where. When the cells
// are not set, it returns true with bounds still marked empty, so callers need to look at both.
bool TutorialManager::IsNeedCellCheck(CellBounds& bounds) const {
    bounds = {};
    switch (_currentActiveStep) {
        case S::SetupWheel:
        case S::RebuildRoverMove: {
            auto* cell = (_currentActiveStep == S::SetupWheel ? _setupWheelCell : _rebuildRoverMoveCell).Get();
            if (cell) bounds = {cell->Position(), {1, 1}, false};
            return true;
        }
        case S::DeliveryMoveCargo:
            for (auto& ref : _deliveryMoveCargoCellList) {
                auto* cell = ref.Get();
                if (!cell) continue;
                const Vector2 p = cell->Position();
                if (bounds.empty) {
                    bounds = {p, {1, 1}, false};
                    continue;
                }
                // Grows the box by one cell centred on p, half a unit to each side. Cells at (2,
                // 3) and (4, 3) span x from 1.5 to 4.5 and y from 2.5 to 3.5, giving centre (3, 3)
                // and size (3, 1).
                const float x0 = std::min(bounds.center.x - bounds.size.x / 2, p.x - 0.5f), x1 = std::max(bounds.center.x + bounds.size.x / 2, p.x + 0.5f);
                const float y0 = std::min(bounds.center.y - bounds.size.y / 2, p.y - 0.5f), y1 = std::max(bounds.center.y + bounds.size.y / 2, p.y + 0.5f);
                bounds = {{(x0 + x1) / 2, (y0 + y1) / 2}, {x1 - x0, y1 - y0}, false};
            }
            return true;
        default:
            return false;
    }
}

// ---- each frame ----------------------------------------------------------------------------------

void TutorialManager::Update() {
    // contexts of ended steps are freed once their elements are surely gone
    const auto now = int64_t(engine::Time::frameCount);
    // Runs before the early returns, so ended contexts are freed even while no step is active. One
    // retired in frame 100 goes in frame 102 at the earliest.
    _retired.erase(std::remove_if(_retired.begin(), _retired.end(), [now](const Retired& r) { return now - r.frame >= 2; }), _retired.end());
    auto* c = _context.get();
    // Before the lifts happen, or in a step that lifts nothing, there is nothing to lose and the
    // timer stays at zero.
    if (!c || c->ClickableElementList.empty()) {
        _elementsLostFor = 0;
        return;
    }
    // Every lifted object hidden (its window or list closed, the screen left): the shadow would leave
    // nothing to use, so the step is given up, to run again at its next request.
    const bool anyShown = std::any_of(c->ClickableElementList.begin(), c->ClickableElementList.end(), [](const auto& e) {
        auto* el = e.Get();
        return el && el->GetGameObject()->ActiveInHierarchy();
    });
    if (anyShown) {
        _elementsLostFor = 0;
        return;
    }
    // Hidden time has to be continuous, as one visible frame resets it. With frames of 0.2 s the
    // sums are 0.2, 0.4 and 0.6, so the step is given up on the third.
    _elementsLostFor += float(engine::Time::unscaledDeltaTime);
    if (_elementsLostFor < LOST_ELEMENTS_TIMEOUT) return;
    engine::log::Infof("Tutorial: the objects of step {} are gone", engine::EnumName(c->Step));
    ResetActiveState(c);
}

void TutorialManager::OnDestroy() {
    DropStepHandlers();
    DropWindowHandlers();
    // This subscription outlives single steps, so neither of the two drop calls above removes it.
    if (auto* ui = dynamic_cast<UI::UIManager*>(_windowsSource.Get())) ui->WindowWasOpened.Remove(_windowOpenedToken);
    // Unsubscribes while the pause list still exists; the context's destructor then finds the work
    // done.
    if (_context) _context->Dispose();
    // The service goes back to the default only if it still points here, so a tutorial installed
    // later is not displaced.
    if (Flow::Services().tutorial == this) Flow::Services().tutorial = &Flow::StandInServices().tutorial;
}

// ---- install -------------------------------------------------------------------------------------------

void RegisterTutorialComponents() {
    engine::RegisterComponent<TutorialManager>("TutorialManager");
    engine::RegisterComponent<TutorialPointersController>("TutorialPointersController");
    engine::RegisterComponent<TutorialPreviewObjectAnimation>("TutorialPreviewObjectAnimation");
    engine::RegisterComponent<TutorialBoosterButton>("TutorialBoosterButton");
}

TutorialManager* InstallTutorial() {
    // The types have to be known by name before the layout that uses them is instantiated.
    RegisterTutorialComponents();
    auto* ui = Interface();
    auto* parent = ui ? ui->GetGameObject() : nullptr;
    if (!parent) {
        engine::log::Error("InstallTutorial: there is no interface to hold the tutorial");
        return nullptr;
    }
    auto* object = engine::InstantiateTemplate(TUTORIAL_LAYOUT_ADDRESS, parent);
    auto* manager = object ? object->GetComponent<TutorialManager>() : nullptr;
    if (!manager) {
        engine::log::Error("InstallTutorial: the tutorial layout cannot be built");
        return nullptr;
    }
    // The layout may come with these parts visible; they start hidden, and Step shows what the
    // running step needs.
    SetActive(manager->_shadowCanvas, false);
    SetActive(manager->_startRacePreviewObject, false);
    SetActive(manager->_wheelBasicUpgradePartTapPreviewObject, false);
    SetActive(manager->_wheelBasicUpgradePartButtonTapPreviewObject, false);
    if (auto* pointer = manager->_pointerController.Get()) pointer->HideAll();
    // Published last, so a failed install leaves the previous service in place.
    Flow::Services().tutorial = manager;
    return manager;
}

namespace {
// The flow's tutorial until a step is asked for.
class TutorialOnFirstStep final : public Flow::ITutorial {
public:
    engine::Ref<engine::GameObject> place;  // where the tutorial's object goes among the interface's

    // Does nothing on purpose: building is left to the first step that can run.
    void EnsureInstance() override {}
    void Step(TutorialStep step, bool ignoreWindowCheck) override {
        // Checked before Build, so a request for a refused step does not cost the construction of
        // the layout.
        if (!TutorialManager::IsEnabledStep(step)) return;  // refused by the manager too
        if (auto* manager = Build()) manager->Step(step, ignoreWindowCheck);
    }

private:
    TutorialManager* Build() {
        auto* here = place.Get();
        if (!here || here->IsDestroying()) return nullptr;
        // Cleared before the attempt, so building is tried once per placeholder. After a failure,
        // later steps find no place and return quietly.
        place.Reset();
        // Read before the placeholder is destroyed, so the manager's object can take the same
        // position among its siblings and keep its drawing order.
        const int index = here->SiblingIndex();
        engine::Destroy(here);
        auto* manager = InstallTutorial();  // also takes this one's place as the flow's tutorial
        if (!manager) {
            engine::log::Error("InstallTutorialOnFirstStep: the tutorial is not available (see the log)");
            return nullptr;
        }
        manager->GetGameObject()->SetSiblingIndex(index);
        return manager;
    }
};
}  // namespace

bool InstallTutorialOnFirstStep() {
    auto* ui = Interface();
    auto* parent = ui ? ui->GetGameObject() : nullptr;
    if (!parent) {
        engine::log::Error("InstallTutorial: there is no interface to hold the tutorial");
        return false;
    }
    // Static because the flow keeps a plain pointer to it after this function returns. It holds
    // one placeholder, so a repeated call replaces the old one.
    static TutorialOnFirstStep standIn;
    auto* place = engine::GameObject::Create("Tutorial (built at its first step)", parent);
    // The placeholder only reserves a position among the interface's children, so it stays
    // inactive.
    place->SetActive(false);
    if (auto* old = standIn.place.Get()) engine::Destroy(old);
    standIn.place = place;
    Flow::Services().tutorial = &standIn;
    return true;
}

}  // namespace Zelv::Tutorial
