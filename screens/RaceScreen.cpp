/*
 * Drives the race HUD: speedometer, nitro and repair buttons, distance pointers, restart and fuel
 * proposals, checkpoint banner, agenda list and pulsing pedals. RaceScreen::Open takes the current
 * RoverBlackBox and hooks the rover, camera, track and GameModeManager; Update and LateUpdate poll
 * what those hooks do not deliver. A run starts through a chain: the opening animation finishes,
 * ArmWatches raises the input flags, and the first input seen in Update leads to a RUN_GAME
 * request. The HUD asks GameModeManager for state changes and reacts to them in
 * OnGameStateChanged. Callbacks left on the camera and the track can outlive the screen, so they
 * test the shared _alive token before touching it.
 */
#include "screens/RaceScreen.h"

#include "core/flow/GameMode.h"
#include "core/flow/RaceScreen.h"
#include "core/flow/GameModeManager.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "race/audio/AudioManager.h"
#include "race/track/CameraManager.h"
#include "race/track/TrackController.h"
#include "rover/race/InputController.h"
#include "rover/race/NitroParts.h"
#include "rover/race/PilotController.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPartWheelComponentPhysics.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "screens/ButtonBinding.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace Zelv::UI {

using engine::tween::Tweens;
using engine::tween::UpdateKind;
using GameModes::GameModeManager;
using Physics::RoverBlackBox;
using Presets::InGameText;
using Presets::TextPresets;
using GS = GameModes::GameModeState;

namespace {
// Where the race modes read it on resume.
void RecordStateBeforePause(GS state) {
    // Both statics must get the same value, or the two holders would disagree about the state to
    // resume.
    GameModes::StandInRaceMode::StateBeforePause = state;
    Flow::RaceScreen::StateBeforePause = state;
}
// The change may be followed by another one requested from inside its handlers, which is why
// OnGameStateChanged compares its argument with State().
void Request(GS state, GameModes::ContextPtr context = nullptr) { GameModeManager::Instance()->SetGameState(state, std::move(context)); }
GS State() { return GameModeManager::Instance()->State(); }
engine::tween::TweenOf<engine::Vector3> ScaleTo(engine::GameObject* o, engine::Vector3 to, double duration) {
    auto* t = o->GetTransform();
    return Tweens::To<engine::Vector3>([t] { return t->LocalScale(); }, [t](const engine::Vector3& v) { t->SetLocalScale(v); }, to, duration);
}
// The horizontal position of an object's trigger offset: checkpoints are aimed at their platform's start.
}  // namespace

// ---- banner

void UiRaceTooltip::Instance() {
    // Despite its name this returns no object: it only refreshes the localized header, and
    // RaceScreen::InitTextFields calls it for that.
    if (auto* t = _uiTextHeader.Get()) t->SetText(TextPresets::GetLocalization(InGameText::CHECKPOINT));
}

// Plays in stages: the background widens from zero, then the header fades in over 0.5 s while its
// scale settles in 0.2 s. With autoClose the banner then holds for TooltipActiveTime and closes
// itself. If the background or the header is missing, nothing is shown.
void UiRaceTooltip::Show(bool autoClose) {
    // A closing animation still in progress has to go first, since it drives the same scale and
    // alphas and ends by deactivating the object.
    _openAnim.Kill();
    auto* bg = _uiImageBackground.Get();
    auto* header = _uiTextHeader.Get();
    if (!bg || !header) return;
    bg->GetGameObject()->GetTransform()->SetLocalScale({0, 1, 0});
    bg->color.a = 1;
    header->GetGameObject()->GetTransform()->SetLocalScale({_itemStartScale.x, _itemStartScale.y, 0});
    header->color.a = 0;
    GetGameObject()->SetActive(true);
    auto* bt = bg->GetGameObject()->GetTransform();
    auto* ht = header->GetGameObject()->GetTransform();
    auto seq = Tweens::NewSequence();
    seq.Append(Tweens::To<float>([bt] { return bt->LocalScale().x; }, [bt](const float& x) { auto s = bt->LocalScale(); s.x = x; bt->SetLocalScale(s); }, 1.f,
                                 _scaleAnimationTime));
    seq.Append(Tweens::To<float>(&header->color.a, 1.f, 0.5));
    seq.Join(Tweens::To<engine::Vector3>([ht] { return ht->LocalScale(); }, [ht](const engine::Vector3& v) { ht->SetLocalScale(v); },
                                          engine::Vector3{1, 1, 1}, 0.2));
    if (autoClose) {
        seq.AppendInterval(TooltipActiveTime);
        seq.AppendCallback([this] { Close(); });
    }
    // Links the sequence to this component, whose pointer the autoClose callback captures.
    seq.SetLink(*this);
    _openAnim = seq;
}

// Starts from the current width and alphas, so it can interrupt an opening halfway. The object
// stays active until the whole sequence completes; without the background or header there is
// nothing to animate and it is switched off at once.
void UiRaceTooltip::Close() {
    _openAnim.Kill();
    auto* bg = _uiImageBackground.Get();
    auto* header = _uiTextHeader.Get();
    if (!bg || !header) {
        GetGameObject()->SetActive(false);
        return;
    }
    auto* bt = bg->GetGameObject()->GetTransform();
    auto seq = Tweens::NewSequence();
    seq.Join(Tweens::To<float>([bt] { return bt->LocalScale().x; }, [bt](const float& x) { auto s = bt->LocalScale(); s.x = x; bt->SetLocalScale(s); }, 0.f,
                               _scaleAnimationTime));
    seq.Join(Tweens::To<float>(&header->color.a, 0.f, 0.15));
    seq.Join(Tweens::To<float>(&bg->color.a, 0.f, 0.3));
    seq.OnComplete([this] { GetGameObject()->SetActive(false); });
    seq.SetLink(*this);
    _openAnim = seq;
}

// ---- restart proposal

void RestartProposalUI::SetProposalState(bool isFuelEmpty) {
    // Kept for Press, which picks the requested state from the same flag as the texts. Set the
    // state before opening the proposal, so that the message and the button's effect agree.
    _isFuelEmpty = isFuelEmpty;
    if (auto* t = _uiTextRestart.Get())
        t->SetText(TextPresets::GetLocalization(isFuelEmpty ? InGameText::OK : InGameText::RESTART_MISSION));
    if (auto* t = _uiTextMessage.Get()) t->SetText(TextPresets::GetLocalization(isFuelEmpty ? FUEL_EMPTY_MESSAGE : STUCK_MESSAGE));
}

// Adds the click handler together with a disposable that removes exactly that handler by its
// token, leaving other listeners of the button alone. The button is held by Ref because it may be
// gone when the disposable runs.
void RestartProposalUI::InitButtons() {
    auto* b = _uiButtonRestart.Get();
    if (!b) return;
    auto token = b->onClick.Add([this] { Press(); });
    engine::Ref<engine::ui::Button> ref = b;
    WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
        if (auto* button = ref.Get()) button->onClick.Remove(token);
    }));
}

// One class serves both proposals: an empty tank requests FUEL_EMPTY, while a stuck rover requests
// FAIL with PilotGaveUp as the reason.
void RestartProposalUI::Press() {
    if (_isFuelEmpty) Request(GS::FUEL_EMPTY);
    else Request(GS::FAIL, std::make_shared<GameModes::FailStateContext>(GameModes::RaceEndReason::PilotGaveUp, false));
}

// ---- agenda list

std::string TaskTypeName(TaskTypes t) {
    // These names become part of the localization tag built in RaceAgendaView::Init, so changing
    // one changes the text key. A value outside the enum falls through to "EnterGame".
    switch (t) {
        case TaskTypes::EnterGame: return "EnterGame";
        case TaskTypes::CompleteMission: return "CompleteMission";
        case TaskTypes::FullHealth: return "FullHealth";
        case TaskTypes::TimeMission: return "TimeMission";
    }
    return "EnterGame";
}

void RaceAgendaView::DeclareFields(engine::Fields<RaceAgendaView>& f) {
    f.Add("_failedMark", &RaceAgendaView::_failedMark).Add("_shortDescription", &RaceAgendaView::_shortDescription).Add("_timer", &RaceAgendaView::_timer);
}

// Rebinds the row to a tracker. Clearing the disposable first drops the subscriptions to the
// previous tracker, which would otherwise keep writing into the same texts. With a null tracker
// the row stays unbound and keeps its present look. The returned pointer refers to a member, so
// the row still owns it.
engine::rx::CompositeDisposable* RaceAgendaView::Init(std::shared_ptr<IRaceAgendaTracker> tracker) {
    _disposable.Clear();
    _tracker = tracker;
    if (!tracker) return &_disposable;
    _disposable.Add(tracker->Timer().Subscribe([this](const double& seconds) {
        if (auto* t = _timer.Get()) {
            // One second is taken off and the result is held at zero: 61.5 s gives 60.5 and is
            // formatted from 60500 ms, while 0.4 s gives 0.
            const auto left = std::max(0.0, seconds - 1.0);
            t->SetText(Utils::TextFormatter::FormatDateMillis((long long)std::llround(left * 1000)));
        }
    }));
    const std::string type = TaskTypeName(tracker->TaskType());
    _disposable.Add(tracker->Failed().Subscribe([this, type](const bool& failed) {
        if (auto* m = _failedMark.Get()) m->SetActive(failed);
        if (auto* d = _shortDescription.Get()) {
            std::string tag = failed ? KEY_FAILED : KEY;
            // Both KEY and KEY_FAILED must contain "{0}": without it find returns npos and replace
            // throws. The whole tag is lowercased afterwards, so CompleteMission enters the key as
            // "completemission".
            tag.replace(tag.find("{0}"), 3, type);
            std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return char(std::tolower(c)); });
            d->SetText(TextPresets::GetLocalization(tag));
        }
    }));
    // The timer is subscribed for every tracker, but its text is visible for TimeMission rows
    // only.
    if (auto* t = _timer.Get()) t->GetGameObject()->SetActive(tracker->TaskType() == TaskTypes::TimeMission);
    return &_disposable;
}

void RaceAgendaViews::Start() {
    // Remembered before Update slides the container to the origin; OnDisable puts it back here for
    // the next showing.
    if (auto* r = engine::ui::RectOf(_container.Get())) _containerStartPos = r->anchoredPosition;
    _started = true;
    Build();
}

void RaceAgendaViews::OnEnable() {
    // The first build belongs to Start. Without this check, an enable that comes before Start
    // would build the rows twice.
    if (_started) Build();
}

// Clones one row per tracker from the template, then leaves the container at zero width for Update
// to unfold. Old rows are not removed here: OnDisable does that, so a rebuild has to come after a
// disable. With no trackers the title and container are hidden and the phase stays Idle.
void RaceAgendaViews::Build() {
    auto trackers = RaceAgendas::currentMissionAgendas ? RaceAgendas::currentMissionAgendas()
                                                        : std::vector<std::shared_ptr<IRaceAgendaTracker>>{};
    const bool any = !trackers.empty();
    if (auto* t = _title.Get()) t->GetGameObject()->SetActive(any);
    if (auto* c = _container.Get()) c->SetActive(any);
    _phase = Phase::Idle;
    if (!any) return;
    if (auto* t = _title.Get()) t->SetText(TextPresets::GetLocalization(InGameText::AGENDA));
    auto* proto = _viewTemplate.Get();
    // The template only serves as a source for copies; it stays hidden while each copy is
    // activated separately.
    if (proto) proto->GetGameObject()->SetActive(false);
    for (auto& tracker : trackers) {
        if (!proto) break;
        auto* copy = engine::Instantiate(proto->GetGameObject(), proto->GetGameObject()->Parent());
        auto* view = copy->GetComponent<RaceAgendaView>();
        copy->SetActive(true);
        view->Init(tracker);
        _views.emplace_back(view);
    }
    if (auto* c = _container.Get()) c->GetTransform()->SetLocalScale({0, 1, 1});
    _phase = Phase::Grow;
    _wait = 0.4f;
}

// A small state machine stepped once per frame: Grow waits and unfolds the list, WaitRun holds
// until the race is running, WaitHide counts down and slides the list away, and Done does nothing
// until the next build.
void RaceAgendaViews::Update() {
    const float dt = float(engine::Time::deltaTime);
    switch (_phase) {
        case Phase::Grow:
            // The step is subtracted before the test, so the phase moves on in the frame where the
            // wait reaches zero or less. With 0.15 s frames, 0.4 goes to 0.25, 0.1 and -0.05, and
            // the list unfolds on the third frame.
            if ((_wait -= dt) > 0) return;
            if (auto* c = _container.Get()) {
                auto* t = c->GetTransform();
                Tweens::To<float>([t] { return t->LocalScale().x; }, [t](const float& x) { auto s = t->LocalScale(); s.x = x; t->SetLocalScale(s); }, 1.f, 0.4)
                    .SetEase(engine::tween::EaseType::OutBack)
                    .SetLink(*this);
            }
            _phase = Phase::WaitRun;
            // The race may already be running, so the state is checked in this same frame.
            [[fallthrough]];
        case Phase::WaitRun:
            if (State() != GS::GAME_RUNING) return;
            _phase = Phase::WaitHide;
            _wait = SECONDS_TO_WAIT_BEFORE_HIDE;
            return;
        case Phase::WaitHide:
            if ((_wait -= dt) > 0) return;
            // Only the title is switched off; the rows stay visible and move to the container's
            // zero anchored position.
            if (auto* t = _title.Get()) t->GetGameObject()->SetActive(false);
            if (auto* r = engine::ui::RectOf(_container.Get()))
                _containerTween = Tweens::To<engine::Vector2>([r] { return r->anchoredPosition; }, [r](const engine::Vector2& p) { r->SetAnchoredPosition(p); },
                                                               engine::Vector2{0, 0}, 0.5)
                                      .SetEase(engine::tween::EaseType::InOutBack)
                                      .SetLink(*this);
            _phase = Phase::Done;
            return;
        default: return;
    }
}

void RaceAgendaViews::OnDisable() {
    // Before its first start the list has no start position to go back to: a HUD switched off
    // before its first race keeps the list where the layout put it, below the title.
    if (auto* r = _started ? engine::ui::RectOf(_container.Get()) : nullptr) {
        r->SetAnchoredPosition(_containerStartPos);
        r->GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
    }
    _containerTween.Kill();
    for (auto& v : _views)
        if (auto* view = v.Get()) engine::Destroy(view->GetGameObject());
    // Emptied together with the destroyed rows, so the next Build starts with a list of its own.
    _views.clear();
    _phase = Phase::Idle;
}

// ---- HUD animation

RoverControlButton* RaceScreenAnimation::ThrottleButton() const {
    // Looked up on each call instead of being cached, so the HUD follows whichever TouchInput is
    // current; without one the result is null and Recolour skips the button.
    auto* t = TouchInput::Instance();
    return t ? t->UiButtonThrottle.Get() : nullptr;
}
RoverControlButton* RaceScreenAnimation::BrakeButton() const {
    auto* t = TouchInput::Instance();
    return t ? t->UiButtonBrake.Get() : nullptr;
}

void RaceScreenAnimation::Recolour() {
    for (auto* b : {ThrottleButton(), BrakeButton()})
        if (b) b->SetColor(_pedalsNormalColor);
}

// Registers a one-shot handler for the end of the opening animation: it removes itself, starts the
// pulse and then runs the callback. A second call before that moment replaces the first handler,
// so only the latest callback is run. The pedals get their normal colour right away, without
// waiting.
void RaceScreenAnimation::AwakeIdleAnimation(std::function<void()> onShowedCallback) {
    if (_awaitToken) OnFinishOpen.Remove(_awaitToken);
    auto alive = std::make_shared<bool>(true);
    _awaitToken = OnFinishOpen.Add([this, cb = std::move(onShowedCallback)] {
        OnFinishOpen.Remove(_awaitToken);
        _awaitToken = 0;
        StartIdleAnimation();
        if (cb) cb();
    });
    Recolour();
}

namespace {
// Tests the Boost bit of the rover's controller flags. Without a rover the answer is false and the
// boost image is left out of both animations.
bool NeedsBoost() {
    auto* hub = RoverBlackBox::Instance();
    return hub && (hub->GuiRoverControllers.Value() & int32_t(RoverBlackBox::GUI_ROVER_CONTROLLERS::Boost));
}
}  // namespace

// Pulses the pedals between scale 1 and 1.15, one second each way, so a full beat lasts two
// seconds. It loops until killed and runs on unscaled time. The previous tween is killed first,
// because two tweens writing the same scales would fight.
void RaceScreenAnimation::StartIdleAnimation() {
    _pedalsTweener.Kill();
    auto seq = Tweens::NewSequence();
    for (auto* o : {_throttleImage.Get(), _brakeImage.Get()})
        if (o) seq.Join(ScaleTo(o, {1.15f, 1.15f, 1.15f}, 1).From(engine::Vector3{1, 1, 1}));
    if (auto* o = _boostImage.Get(); o && NeedsBoost()) seq.Join(ScaleTo(o, {1.15f, 1.15f, 1.15f}, 1));
    seq.SetLoops(-1, engine::tween::LoopType::Yoyo).SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    _pedalsTweener = seq;
    Recolour();
}

// Replaces the endless pulse with a half-second return to scale 1 from wherever the pulse had got
// to, so the images do not jump.
void RaceScreenAnimation::StopIdleAnimation() {
    _pedalsTweener.Kill();
    auto seq = Tweens::NewSequence();
    for (auto* o : {_throttleImage.Get(), _brakeImage.Get()})
        if (o) seq.Join(ScaleTo(o, {1, 1, 1}, 0.5));
    if (auto* o = _boostImage.Get(); o && NeedsBoost()) seq.Join(ScaleTo(o, {1, 1, 1}, 0.5));
    seq.SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    _pedalsTweener = seq;
    Recolour();
}

void RaceScreenAnimation::OnDisable() {
    // Stopping creates a new tween, which is avoided while the application is quitting.
    if (!_isApplicationQuitting) StopIdleAnimation();
}

void RaceScreenAnimation::OnDestroy() {
    _pedalsTweener.Kill();
    UiDefaultWindowAnimation::OnDestroy();
}

// ---- HUD

RaceScreen::RaceScreen() {
    _topPanelState.ShowBackground = false;
    _topPanelState.ShiftCurrencies = false;
    _topPanelState.CurrenciesToShow = std::vector<std::string>{"COINS"};
}

// Returns the median of 2 * pi * radius * rpm over the enabled wheels that turn forward, so one
// wheel spinning in the air does not set the reading. Stopped and reversing wheels are left out,
// and zero is returned if none remain. With an even count the upper middle value is taken: of 10,
// 20, 30 and 40 it is 30.
float RaceScreen::WheelSpeedOf(const std::vector<WheelSample>& wheels) {
    std::vector<float> values;
    for (const auto& w : wheels)
        if (w.enabled && w.rpm > 0) values.push_back(2.f * w.rpm * w.radius * std::numbers::pi_v<float>);
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

float RaceScreen::WheelSpeed(const RoverBlackBox& hub) {
    std::vector<WheelSample> samples;
    for (auto* w : hub.Wheels()) {
        auto* e = w->RPE();
        auto* wheel = w->MainWheel();
        auto* main = wheel ? wheel->WheelComponent.Get() : nullptr;
        if (!main) continue;
        // A wheel without a physics element counts as enabled; one without a main wheel component
        // was skipped above, as it has no speed or radius to read.
        samples.push_back({!e || e->ElementState == Physics::RoverPhysicsElement::ElementStates::Enabled, main->RealRPM(), main->Radius()});
    }
    return WheelSpeedOf(samples);
}

void RaceScreen::Open(bool isForce) {
    // Taken first, because the Init calls below read the rover from _hub; a null rover is allowed
    // and they skip what depends on it.
    _hub = RoverBlackBox::Instance();
    if (auto* hub = _hub.Get(); hub && _speedometer.Get()) {
        engine::Ref<SpeedometerUI> sp = _speedometer;
        WindowActiveSubscriber.Add(hub->RealAccelerate.Subscribe([sp](const float& a) {
            if (auto* s = sp.Get()) s->SetAcceleration(a);
        }));
    }
    // Registered before ViewUI::Open, so that the handler is in place if the opening animation
    // finishes.
    SubscribeToRoverStart();
    InitSpecialControlledButtons();
    InitFinishDistancePointer();
    InitProposalView();
    InitCheckpointReachedPointer();
    // An explosion that shakes the race camera flashes this screen while it lives.
    if (auto* cam = Zelv::Track::CameraManager::Instance()) {
        std::weak_ptr<bool> alive = _alive;
        cam->onExplosion = [this, alive] {
            if (auto a = alive.lock(); a && *a) FlashExplosion();
        };
    }
    // Angles from an earlier race would otherwise be compared with the new pilot's first angle and
    // could shake the HUD at once.
    _angles.clear();
    _lastState = State();
    // A non-zero token means the handler is still attached, so opening again without a Close does
    // not add a second one. The manager is remembered in order to remove the handler from the same
    // object later.
    if (!_stateToken) {
        auto* gm = GameModeManager::Instance();
        _stateOwner = gm;
        _stateToken = gm->OnGameStateChangeAction.Add([this](GS s, const GameModes::ContextPtr&) { OnGameStateChanged(s); });
    }
    ViewUI::Open(isForce);
}

void RaceScreen::InitTextFields() {
    if (auto* t = _uiTooltipCheckpoint.Get()) t->Instance();
    _repairCount.Kill();
    auto* hub = _hub.Get();
    if (!hub || !hub->IsRepairAvailable()) return;
    for (auto& t : _repairKitPower)
        if (auto* text = t.Get()) text->SetText(std::to_string(hub->RepairPoints.Value()));
    // Animates the repair counter down to the new value at 0.05 s per point: from 20 to 12 takes
    // 0.4 s. The starting number is read back from the first label, so a count interrupted halfway
    // continues from what the player sees.
    WindowActiveSubscriber.Add(hub->RepairPoints.Subscribe([this, hub](const int& points) {
        int shown = points;
        if (!_repairKitPower.empty())
            if (auto* first = _repairKitPower.front().Get()) {
                // stoi throws on empty or non-numeric text and accepts trailing characters, hence
                // both the catch and the check of the used length. In either case shown stays
                // equal to points and the value appears without a count.
                try {
                    size_t used = 0;
                    const int v = std::stoi(first->text, &used);
                    if (used == first->text.size()) shown = v;
                } catch (...) {
                }
            }
        if (auto* s = _repairKitSlider.Get()) s->SetMaxValue(float(hub->MaxRepairPoints));
        _repairCount.Kill();
        auto apply = [this](float v) {
            // The tween yields fractions; rounding once keeps the labels and the slider on the
            // same whole number.
            const int n = int(std::lround(v));
            for (auto& t : _repairKitPower)
                if (auto* text = t.Get()) text->SetText(std::to_string(n));
            if (auto* s = _repairKitSlider.Get()) s->SetValue(float(n));
        };
        // points that rise (a refill) have no count to run backwards: they show at once
        const double duration = std::max(0, shown - points) * 0.05;
        if (duration <= 0) {
            apply(float(points));
            return;
        }
        _repairCount = Tweens::Value(float(shown), float(points), duration, apply).SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    }));
}

void RaceScreen::InitButtons() {
    auto bind = [this](engine::ui::Button* b, std::function<void()> f) { BindClickWhileOpen(WindowActiveSubscriber, b, std::move(f)); };
    bind(_uiButtonPause.Get(), [this] { PauseRace(); });
    bind(_repairKitButton.Get(), [this] {
        auto* hub = _hub.Get();
        if (hub && hub->IsRepairAvailable()) Request(GS::REPAIRING);
        else engine::log::Error("RaceScreen._uiButtonRepair: RoverBlackBox hasn't repair kit part");
    });
    if (auto* n = _uiButtonNitro.Get()) {
        // All earlier click handlers are dropped, so reopening the HUD cannot stack a second
        // activation.
        n->onClick.Clear();
        n->onClick.Add([this] { OnNitroClick(); });
    }
}

void RaceScreen::OnNitroClick() {
    auto* hub = _hub.Get();
    if (!hub || hub->Nitros().empty()) {
        engine::log::Error("RaceScreen._uiButtonNitro: RoverBlackBox hasn't nitro part");
        return;
    }
    auto* button = _uiButtonNitro.Get();
    button->onClick.Clear();  // once until the HUD opens again
    hub->ActivateNitros();
    button->SwitchButtonToMain(true);
    // Update takes the fill and the hiding of the button from these parts. They are held as Ref so
    // that a part destroyed during the burn simply drops out.
    _nitroTimers.clear();
    for (auto* n : hub->AvailablesNitro()) _nitroTimers.emplace_back(n);
    _nitroWatch = true;
}

// Resets the nitro and repair controls for the rover now in _hub. The nitro button starts hidden
// and Update decides when to show it.
void RaceScreen::InitSpecialControlledButtons() {
    auto* hub = _hub.Get();
    if (auto* n = _uiButtonNitro.Get()) {
        n->SwitchButtonToMain(false);
        n->GetGameObject()->SetActive(false);
    }
    _nitroWatch = false;
    _nitroTimers.clear();
    // -1 equals neither 0 nor 1, so the first Update always registers a change and applies the
    // real visibility.
    _nitroShow = (hub && !hub->AvailablesNitro().empty()) ? -1 : -2;  // -2: no nitro this race
    const bool repair = hub && hub->IsRepairAvailable();
    if (auto* c = _repairKitContainer.Get()) c->SetActive(repair);
    _repairWatch = repair;
    if (hub && _uiButtonBoost.Get()) {
        engine::Ref<RoverControlButton> boost = _uiButtonBoost;
        WindowActiveSubscriber.Add(hub->GuiRoverControllers.Subscribe([boost](const int32_t& flags) {
            if (auto* b = boost.Get()) b->GetGameObject()->SetActive(flags & int32_t(RoverBlackBox::GUI_ROVER_CONTROLLERS::Boost));
        }));
    }
}

void RaceScreen::InitFinishDistancePointer() {
    auto* p = _finishDistancePointer.Get();
    auto* track = Track::TrackController::Instance();
    if (!p || !track || !track->Objects()) return;
    if (auto* f = track->Objects()->Finish.Get()) {
        auto pos = f->GetTransform()->Position();
        const auto offset = Track::CheckpointObst::TriggerOffset;
        // Aimed at the object's position less the trigger offset, the same correction LateUpdate
        // uses for checkpoints.
        p->SetTarget({pos.x - offset.x, pos.y - offset.y});
        p->EnablePointer();
    }
}

// Closes both proposals and attaches fresh rover handlers. The fuel proposal has priority: a stuck
// report is ignored while it is open, and an empty tank closes the restart proposal before opening
// its own, so the two do not overlap.
void RaceScreen::InitProposalView() {
    for (auto* p : {_uiViewRestartProposal.Get(), _uiViewfuelEmptyProposal.Get()})
        if (p) p->ForceClose();
    // Handlers from an earlier opening must go first, or each event would be handled twice.
    DropHubHandlers();
    auto* hub = _hub.Get();
    if (!hub) return;
    _stuckToken = hub->OnRoverStuck.Add([this](bool stuck) {
        auto* restart = _uiViewRestartProposal.Get();
        auto* fuel = _uiViewfuelEmptyProposal.Get();
        if (!restart) return;
        if (stuck) {
            if (fuel && fuel->IsActive()) return;
            restart->SetProposalState(false);
            restart->Open(false);
        } else if (restart->IsActive()) {
            restart->Close();
        }
    });
    _fuelToken = hub->OnFuelEmpty.Add([this](bool empty) {
        auto* restart = _uiViewRestartProposal.Get();
        auto* fuel = _uiViewfuelEmptyProposal.Get();
        if (empty) {
            if (restart && restart->IsActive()) restart->Close();
            if (fuel) {
                fuel->SetProposalState(true);
                fuel->Open(false);
            }
        } else if (fuel && fuel->IsActive()) {
            fuel->Close();
        }
    });
}

void RaceScreen::DropHubHandlers() {
    // Call this while _hub still points to the rover the handlers were added to, as the tokens
    // belong to its events. Zeroing them makes a repeated call harmless, which Close followed by
    // OnDestroy relies on.
    if (auto* hub = _hub.Get()) {
        if (_stuckToken) hub->OnRoverStuck.Remove(_stuckToken);
        if (_fuelToken) hub->OnFuelEmpty.Remove(_fuelToken);
    }
    _stuckToken = _fuelToken = 0;
}

void RaceScreen::InitCheckpointReachedPointer() {
    auto* track = Track::TrackController::Instance();
    // Hooked once per screen. Hooking again on a later opening would wrap the screen's own handler
    // and play the sound twice for one checkpoint.
    if (!track || _checkpointHooked) return;
    _checkpointHooked = true;
    _previousCheckpointHandler = track->OnCheckpointReached;
    std::weak_ptr<bool> alive = _alive;
    auto previous = _previousCheckpointHandler;
    track->OnCheckpointReached = [this, alive, previous] {
        // The earlier handler is called before the _alive test, so the chain keeps working after
        // this screen is destroyed.
        if (previous) previous();
        if (alive.expired()) return;
        Audio::PlayInterfaceSound(Audio::AudioClipsEnum::CheckpointCollect);
        if (auto* t = _uiTooltipCheckpoint.Get()) t->Show(true);
    };
}

// Disarms the input watches and arms them again once the opening animation ends, so input given
// during the opening does not start the run. Without a RaceScreenAnimation nothing is armed.
void RaceScreen::SubscribeToRoverStart() {
    _startMovingSubscriber.Clear();
    _watchHorizontal = _watchBoost = false;
    auto* anim = dynamic_cast<RaceScreenAnimation*>(UiAnimation());
    if (!anim) return;
    std::weak_ptr<bool> alive = _alive;
    anim->AwakeIdleAnimation([this, alive] {
        if (alive.expired()) return;
        ArmWatches();
    });
}

void RaceScreen::ArmWatches() {
    _watchHorizontal = true;
    auto* boost = _uiButtonBoost.Get();
    // Boost counts as a first input only if its button is active at the moment of arming.
    _watchBoost = boost && boost->GetGameObject()->ActiveSelf();
    std::weak_ptr<bool> alive = _alive;
    // Ties the flags to the subscriber: clearing it, as Minimize and Close do, also disarms the
    // watches.
    _startMovingSubscriber.Add(engine::rx::Disposable::Create([this, alive] {
        if (alive.expired()) return;
        _watchHorizontal = _watchBoost = false;
    }));
}

void RaceScreen::ArmFirstInput() {
    auto* anim = dynamic_cast<RaceScreenAnimation*>(UiAnimation());
    if (!anim) return;
    // Cleared before arming, since the old disposable resets the very flags ArmWatches is about to
    // raise.
    _startMovingSubscriber.Clear();
    anim->StartIdleAnimation();
    ArmWatches();
}

void RaceScreen::DisableWaitingRoom() {
    if (auto* anim = dynamic_cast<RaceScreenAnimation*>(UiAnimation())) anim->StopIdleAnimation();
    Request(GS::RUN_GAME);
}

void RaceScreen::PauseRace() {
    StateBeforePause = State();
    RecordStateBeforePause(StateBeforePause);
    Request(GS::PAUSE);
}

void RaceScreen::FlashExplosion() {
    // A second explosion during the 0.18 s fade is ignored instead of restarting the flash.
    if (_flashExplosionLerp.IsActive()) return;
    auto* overlay = _explosionFlashOverlay.Get();
    if (!overlay) return;
    overlay->GetGameObject()->SetActive(true);
    engine::Ref<engine::ui::Image> ref = overlay;
    _flashExplosionLerp = Tweens::Value(1, 0, 0.18, [ref](float a) {
                              if (auto* o = ref.Get()) o->color.a = a;
                          })
                              .SetEase(engine::tween::EaseType::Linear)
                              .OnComplete([ref] {
                                  if (auto* o = ref.Get()) o->GetGameObject()->SetActive(false);
                              })
                              .SetLink(*this);
}

void RaceScreen::Maximize(bool) {
    // While the race still waits for its start, minimizing has disarmed the watches, so they are
    // requested again before the base class maximizes the window.
    if (State() == GS::WAITING_RUN) SubscribeToRoverStart();
    ViewUI::Maximize(true);
}

void RaceScreen::Minimize(bool) {
    _startMovingSubscriber.Clear();
    ViewUI::Minimize(true);
}

void RaceScreen::Close() {
    if (auto* m = _stateOwner.Get(); m && _stateToken) m->OnGameStateChangeAction.Remove(_stateToken);
    _stateToken = 0;
    _shapeSequence.Kill();
    for (auto* p : {_refuelDistancePointer.Get(), _checkpointDistancePointer.Get(), _finishDistancePointer.Get()})
        if (p) p->DisablePointer();
    DropHubHandlers();
    _startMovingSubscriber.Clear();
    // Update must not go on driving the nitro and repair buttons of a closed HUD.
    _nitroWatch = _repairWatch = false;
    ViewUI::Close();
}

void RaceScreen::OnDestroy() {
    *_alive = false;
    // From here on weak copies expire, so the camera and track callbacks no longer reach this
    // object, and disposing _startMovingSubscriber below leaves the watch flags alone.
    _alive.reset();
    if (auto* m = _stateOwner.Get(); m && _stateToken) m->OnGameStateChangeAction.Remove(_stateToken);
    _stateToken = 0;
    DropHubHandlers();
    _shapeSequence.Kill();
    _startMovingSubscriber.Dispose();
    ViewUI::OnDestroy();
}

void RaceScreen::OnGameStateChanged(GS state) {
    // A pause the HUD did not ask for (the window regaining focus) still records where it came from.
    // (a change already replaced by one requested from inside it is not the state the game is in)
    if (state == State()) {
        // Pausing from WAITING_RUN records WAITING_RUN. A pause entered from REPAIRING is not
        // recorded, so the state saved earlier is kept.
        if (state == GS::PAUSE && _lastState != GS::PAUSE && _lastState != GS::REPAIRING) {
            StateBeforePause = _lastState;
            RecordStateBeforePause(_lastState);
        }
        _lastState = state;
    }
    // Back to waiting while the HUD stays up (a respawn at a checkpoint): the first input is watched
    // again, or the run could never start.
    if (state == GS::WAITING_RUN && _isActive && !IsMinimize && !WaitingForFirstInput()) ArmFirstInput();
    auto* hide = engine::ui::RectOf(_hideOnRepairKitGroup.Get());
    auto* show = engine::ui::RectOf(_showOnRepairKitGroup.Get());
    if (!hide || !show) return;
    auto move = [](engine::ui::RectTransform* r, float y) {
        return Tweens::To<float>([r] { return r->anchoredPosition.y; }, [r](const float& v) { r->SetAnchoredPosition({r->anchoredPosition.x, v}); }, y, 0.2);
    };
    // Swaps the two bottom groups: the outgoing one drops by its own height in the first 0.2 s,
    // then the incoming one rises to zero. A group 120 high goes to y = -120. Every state except
    // REPAIRING brings back the normal group.
    auto seq = Tweens::NewSequence();
    if (state == GS::REPAIRING) {
        seq.Insert(0, move(hide, -hide->sizeDelta.y));
        seq.Insert(0.2, move(show, 0));
    } else {
        seq.Insert(0, move(show, -show->sizeDelta.y));
        seq.Insert(0.2, move(hide, 0));
    }
    seq.SetUpdate(UpdateKind::Unscaled).SetLink(*this);
}

// Shakes the listed HUD parts when the pilot's angle changes quickly. The window keeps the last
// four distinct readings, and swing is the oldest minus the newest: 0, 1, 3, 5 gives -5, which
// passes the threshold of 4 and shakes with a strength of -20. A shake in progress is not
// restarted.
void RaceScreen::StepHeadSwing(float angle) {
    if (!_angles.empty() && _angles.back() == angle) return;  // reported on change only
    _angles.push_back(angle);
    if (_angles.size() >= 5) _angles.pop_front();
    const float swing = _angles.front() - _angles.back();
    if (std::fabs(swing) < 4 || _shapeSequence.IsActive()) return;
    auto seq = Tweens::NewSequence();
    for (auto& ref : _transformsToShape)
        if (auto* o = ref.Get()) {
            auto* t = o->GetTransform();
            seq.Insert(0, Tweens::Shake<engine::Vector3>([t] { return t->LocalPosition(); }, [t](const engine::Vector3& p) { t->SetLocalPosition(p); },
                                                         0.5, engine::tween::Vec3{4 * swing, 4 * swing, 4 * swing}, 50, 90, true));
        }
    seq.SetLink(*this);
    _shapeSequence = seq;
}

void RaceScreen::Update() {
    if (!_isActive) return;
    auto* hub = _hub.Get();
    if (auto* s = _speedometer.Get()) s->SetSpeed(hub ? WheelSpeed(*hub) : 0);
    const GS state = State();
    // first input
    if (_watchHorizontal || _watchBoost) {
        auto* input = Physics::InputController::Instance();
        bool fire = false;
        // Each watch clears itself as it fires, so holding the input down does not repeat the
        // request every frame.
        if (_watchHorizontal && input && input->HorizontalForce.Value() != 0) fire = true, _watchHorizontal = false;
        if (_watchBoost && input && input->BoostForce.Value() != 0) fire = true, _watchBoost = false;
        if (fire) DisableWaitingRoom();
    }
    // The start of the run is handled above this check because it needs only the input controller;
    // everything below reads the rover.
    if (!hub) return;
    // nitro button
    if (_nitroShow != -2 && _uiButtonNitro.Get()) {
        const bool show = (state == GS::WAITING_RUN || state == GS::GAME_RUNING) && !hub->AvailablesNitro().empty() && hub->CanUseNitro();
        if (int(show) != _nitroShow) {
            _nitroShow = int(show);
            // Outside the waiting and running states a hidden result is remembered but not
            // applied, so a pause does not make the button vanish.
            if (show || state == GS::GAME_RUNING || state == GS::WAITING_RUN) _uiButtonNitro->GetGameObject()->SetActive(show);
        }
    }
    if (_nitroWatch) {
        float least = 0;
        bool any = false;
        // The shortest timer decides: with 7 and 4 left the fill is 4 / 10 = 0.4, and the button
        // goes away when the first of them runs out.
        for (auto& n : _nitroTimers)
            if (auto* p = n.Get()) least = any ? std::min(least, p->Timer().Value()) : p->Timer().Value(), any = true;
        // no nitro left to time (all were lost) counts as run out
        if (auto* fill = _uiButtonNitroFilledImage.Get()) fill->fillAmount = std::clamp(least / 10.f, 0.f, 1.f);
        if (least <= 0) {
            if (auto* b = _uiButtonNitro.Get()) b->GetGameObject()->SetActive(false);
            _nitroWatch = false;
        }
    }
    // Repair can be entered only from a running race, at a speed below 10 in either direction and
    // with points left. In REPAIRING the button stays usable regardless of points and speed.
    if (_repairWatch)
        if (auto* b = _repairKitButton.Get())
            b->SetInteractable(state == GS::REPAIRING ||
                               (state == GS::GAME_RUNING && std::fabs(hub->RealSpeedGlobal.Value()) < 10 && hub->RepairPoints.Value() > 0));
    if (auto* pilot = hub->Pilot()) StepHeadSwing(pilot->Angle());
}

// Picks the active object with the smallest x strictly greater than the given x, so objects level
// with or behind the rover are ignored. With x = 50 and objects at 40, 70 and 60 it returns the
// one at 60; null means nothing lies ahead.
engine::GameObject* RaceScreen::GetNearestObject(const std::vector<engine::Ref<engine::GameObject>>& list, float x) {
    engine::GameObject* best = nullptr;
    float bestX = 0;
    for (auto& ref : list) {
        auto* o = ref.Get();
        if (!o || !o->ActiveInHierarchy()) continue;
        const float ox = o->GetTransform()->Position().x;
        if (ox <= x) continue;
        if (!best || ox < bestX) best = o, bestX = ox;
    }
    return best;
}

// Moves the pointer to the next object ahead of the rover and switches it off when none is left.
// Enabling and disabling happen on a change only, while the target is refreshed on each call.
void RaceScreen::FindNearPointer(DistancePointerUI* pointer, const std::vector<engine::Ref<engine::GameObject>>& list, engine::Vector2 offset) {
    auto* hub = _hub.Get();
    if (!pointer || !hub) return;
    if (auto* best = GetNearestObject(list, hub->GetGameObject()->GetTransform()->Position().x)) {
        if (!pointer->IsActive) pointer->EnablePointer();
        auto p = best->GetTransform()->Position();
        pointer->SetTarget({p.x - offset.x, p.y - offset.y});
    } else if (pointer->IsActive) {
        pointer->DisablePointer();
    }
}

void RaceScreen::LateUpdate() {
    if (!_isActive) return;
    auto* track = Track::TrackController::Instance();
    auto* objects = track ? track->Objects() : nullptr;
    if (!objects) return;
    if (!objects->LootEnergyList.empty()) FindNearPointer(_refuelDistancePointer.Get(), objects->LootEnergyList, {0, 0});
    if (!objects->CheckpointsList.empty()) FindNearPointer(_checkpointDistancePointer.Get(), objects->CheckpointsList, Track::CheckpointObst::TriggerOffset);
}

void RegisterScreenComponents() {
    engine::RegisterComponent<RPEHealthUI>("RPEHealthUI");
    engine::RegisterComponent<RaceAgendaView>("RaceAgendaView");
}

}  // namespace Zelv::UI
