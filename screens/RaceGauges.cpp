/*
 * Feeds the race gauges from the rover's observable values, mostly through subscriptions taken
 * when a view starts or is enabled. RoverBlackBox::Instance() is the shared source for distance,
 * cargo, energy and mileage, and views that find no rover skip that work. The distance pointer
 * instead decides in LateUpdate whether to fade in or out and where to stand. The health view
 * counts from the number on screen to the new one, while the speedometer is pushed by its caller.
 */
#include "screens/RaceGauges.h"

#include "core/flow/GameModeManager.h"
#include "core/toolkit/Presets.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/UserProgress.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "race/track/TrackController.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/UtilityParts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace Zelv::UI {

using engine::tween::Tweens;
using Physics::RoverBlackBox;
using Presets::InGameText;
using Presets::TextPresets;
using GS = GameModes::GameModeState;

// An installed override wins even when a camera exists, and its empty result is passed on without
// trying the camera.
std::optional<engine::Vector3> RaceView::WorldToViewport(engine::Vector3 world) {
    if (worldToViewport) return worldToViewport(world);
    if (auto* cam = engine::render::Camera::Main()) return cam->WorldToViewportPoint(world);
    return std::nullopt;
}

float RaceView::MissionLength() { return missionLength ? missionLength() : 0.f; }

// ---- speedometer

void SpeedometerUI::SetSpeed(float v) {
    // The sign of the speed is ignored and the scale ends at 1500. At 750 the target is 59 - 300 *
    // 0.5 = -91 degrees; from 0 the needle goes to -5, -10 and so on, reaching -91 on the 19th
    // call.
    float target = MIN_ARROW_DEGREE + (MAX_ARROW_DEGREE - MIN_ARROW_DEGREE) * std::min(std::fabs(v) / 1500.f, 1.f);
    if (std::fabs(target - _lastSpeedArrowDegree) > 5) target = _lastSpeedArrowDegree + (target > _lastSpeedArrowDegree ? 5.f : -5.f);
    _lastSpeedArrowDegree = target;
    for (auto* o : {_arrow.Get(), _arrowShadow.Get()})
        if (o) o->GetTransform()->SetLocalEulerAngles({0, 0, target});
}

// The arc fills between 0.15 and 0.85 whatever the input: an acceleration of 0.5 or -0.5 gives
// 0.15 + 0.7 * 0.5 = 0.5.
void SpeedometerUI::SetAcceleration(float a) {
    if (auto* i = _accelerationIndicator.Get())
        i->fillAmount = MIN_INDICATOR_FILLING + (MAX_INDICATOR_FILLING - MIN_INDICATOR_FILLING) * std::min(std::fabs(a), 1.f);
}

// ---- distance pointer

namespace {
engine::ui::ColorF F(engine::Color c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
// The hub must not be null; callers check it first.
float HubX(RoverBlackBox* hub) { return hub->GetGameObject()->GetTransform()->Position().x; }
}  // namespace

void DistancePointerUI::Awake() { DefaultState(); }

void DistancePointerUI::OnEnable() {
    auto* gm = GameModes::GameModeManager::Instance();
    // The manager is remembered because the token is meaningful only to the one that issued it.
    _stateOwner = gm;
    _stateToken = gm->OnGameStateChangeAction.Add([this](GS s, const GameModes::ContextPtr&) {
        if (s != GS::WAITING_RUN) return;
        if (auto* hub = RoverBlackBox::Instance()) startRoverOffset = HubX(hub);
    });
}

void DistancePointerUI::OnDisable() {
    // the manager the handler went to (asking for one here could make a new one while the scene goes)
    if (auto* m = _stateOwner.Get(); m && _stateToken) m->OnGameStateChangeAction.Remove(_stateToken);
    _stateToken = 0;
}

void DistancePointerUI::OnDestroy() { _fadeAnimTween.Kill(); }

// Also moves the start mark to the rover's present position, so the near-start stretch is measured
// from here until the next WAITING_RUN resets it.
void DistancePointerUI::SetTarget(engine::Vector2 target) {
    if (auto* hub = RoverBlackBox::Instance()) startRoverOffset = HubX(hub);
    if (!(target == _currentTarget)) _currentTarget = target;
}

// Clearing the shown flag makes the next LateUpdate decide afresh and run Show() again if the
// pointer is needed.
void DistancePointerUI::EnablePointer() {
    IsActive = true;
    _isTargetNear = false;
}

// Goes dark at once, without the fade that Hide() plays. IsActive is cleared as well, so
// LateUpdate returns early until EnablePointer() is called.
void DistancePointerUI::DisablePointer() {
    IsActive = false;
    _currentTarget = {0, 0};
    DefaultState();
}

void DistancePointerUI::DefaultState() {
    _isTargetNear = false;
    _startDisable = false;
    _fadeAnimTween.Kill();
    if (auto* g = _uiCanvasRefuelPointer.Get()) {
        g->alpha = 0;
        g->GetGameObject()->SetActive(false);
    }
}

// The target must lie ahead, within maxDistance of the cockpit, and outside the screen
// horizontally. With the rover at 100, the cockpit at 101, a target at 125 and a limit of 31, the
// distance 24 passes; a viewport x of 1.3 then needs the pointer, while 0.9 doesn't because the
// target itself is in view.
bool DistancePointerUI::NeedVisiblePointer(engine::Vector2 target, float maxDistance) const {
    auto* hub = RoverBlackBox::Instance();
    if (!hub) return false;
    const float xr = HubX(hub);
    bool near = target.x > xr && target.x - hub->CockpitPosition.Value().x <= maxDistance;
    if (near) {
        auto vp = RaceView::WorldToViewport({target.x, target.y, 0});
        // Without a projection the target counts as off screen, so the distance alone decides.
        near = !vp || vp->x < 0 || vp->x > 1;
    }
    // Near the start the target's position doesn't matter: with a start at 100 and a stretch of
    // 10, the pointer is wanted up to x = 110.
    if (showNearStart) return xr <= startRoverOffset + showNearStartMaxDistance || near;
    return near;
}

void DistancePointerUI::Show() {
    _startDisable = false;
    // No real distance equals INT_MIN, so the next LateUpdate that shows the pointer rewrites the
    // text.
    _showedDistance = INT_MIN;
    auto* g = _uiCanvasRefuelPointer.Get();
    if (!g) return;
    g->GetGameObject()->SetActive(true);
    // A fade-out still running would keep pulling alpha to 0 and then switch the object off, so it
    // must end before the fade-in begins.
    _fadeAnimTween.Kill();
    _fadeAnimTween = Tweens::To<float>(&g->alpha, 1.f, PointerFadeTime).SetLink(*this);
}

void DistancePointerUI::Hide() {
    // Marks the fade-out as in progress; the completion callback clears it and deactivates the
    // object once alpha has reached 0.
    _startDisable = true;
    _showedDistance = INT_MIN;
    auto* g = _uiCanvasRefuelPointer.Get();
    if (!g) return;
    _fadeAnimTween.Kill();
    _fadeAnimTween = Tweens::To<float>(&g->alpha, 0.f, PointerFadeTime).SetLink(*this).OnComplete([this, g] {
        _startDisable = false;
        g->GetGameObject()->SetActive(false);
    });
}

void DistancePointerUI::PlacePointer() {
    auto* g = _uiCanvasRefuelPointer.Get();
    auto* band = engine::ui::RectOf(_pointerMovingZone.Get());
    auto* pointer = g ? engine::ui::RectOf(g->GetGameObject()) : nullptr;
    auto vp = RaceView::WorldToViewport({_currentTarget.x, _currentTarget.y, 0});
    if (!band || !pointer || !vp) return;
    const engine::ui::Rect b = band->WorldBounds();
    // Converts the band's local units to those of its world bounds. For a band 400 high covering
    // 100 to 900 the scale is 2, and a pointer 50 high takes 100, so its centre may move between
    // 150 and 850. A band of zero height falls back to 1 to avoid dividing by zero.
    const float scale = band->Size().y > 0 ? b.height / band->Size().y : 1.f;
    const float hp = pointer->Size().y * scale;
    const float top = b.yMax() - hp * 0.5f, bottom = b.yMin() + hp * 0.5f;
    // If the pointer is taller than the band, top falls below bottom; min and max keep the limits
    // in the order std::clamp requires.
    float y = std::clamp(vp->y * float(engine::ui::Screen::Height()), std::min(bottom, top), std::max(bottom, top));
    if (showNearStart && RaceView::MissionLength() >= 200) y = top;
    // the pointer sits in the band: its anchored y is the distance from the band's centre
    pointer->SetAnchoredPosition({pointer->anchoredPosition.x, (y - (b.yMin() + b.height * 0.5f)) / scale});
}

// _isTargetNear holds whether the pointer is currently shown, so Show() and Hide() run on changes
// rather than on each frame. A pointer being hidden is no longer moved and its text stays as it
// was.
void DistancePointerUI::LateUpdate() {
    if (!IsActive && !_startDisable) return;
    const bool shown = _isTargetNear;
    if (!shown) {
        if (IsActive && NeedVisiblePointer(_currentTarget, float(MaxDistance))) {
            Show();
            _isTargetNear = true;
        }
    } else if (!IsActive || !NeedVisiblePointer(_currentTarget, float(MaxDistance))) {
        Hide();
        _isTargetNear = false;
    }
    if (!_isTargetNear) return;
    PlacePointer();
    auto* hub = RoverBlackBox::Instance();
    if (!hub) return;
    const int distance = int(_currentTarget.x - HubX(hub));
    // The text is rebuilt only when the whole number changes, not for movement within one unit.
    if (distance != _showedDistance) {
        if (auto* t = _uiTextDistance.Get()) t->SetText(TextPresets::GetLocalization(InGameText::MILEAGE_FORMAT, distance));
        _showedDistance = distance;
    }
}

// ---- part health

void RPEHealthUI::DeclareFields(engine::Fields<RPEHealthUI>& f) {
    f.Add("_healthText", &RPEHealthUI::_healthText)
        .Add("_healthBar", &RPEHealthUI::_healthBar)
        .Add("_maxValueAsText", &RPEHealthUI::_maxValueAsText)
        .Add("_normalTextColor", &RPEHealthUI::_normalTextColor)
        .Add("_normalBarColor", &RPEHealthUI::_normalBarColor);
}

// The part is stored before Init(), because ShowCount() reads the maximum through _rpe. The old
// subscription is dropped before the new one is made, so two parts never drive the same view.
void RPEHealthUI::SetRoverPhysicsElement(Physics::RoverPhysicsElement* rpe) {
    _rpe = rpe;
    if (!_initialised) {
        _initialised = true;
        Init(rpe);
    }
    _subscription.Dispose();
    if (!rpe) return;
    // The flag is shared because the callback outlives this call. It is true only while
    // Subscribe() runs, which swallows the immediate report without starting a count.
    auto first = std::make_shared<bool>(true);
    _subscription = rpe->Health().Subscribe([this, first](const int& hp) {
        if (*first) return;  // the current value: Init has shown it
        OnHealth(hp);
    });
    *first = false;
}

Physics::RoverPhysicsElement* RPEHealthUI::Element() const { return _rpe.Get(); }

void RPEHealthUI::Init(Physics::RoverPhysicsElement* rpe) {
    if (!rpe) return;
    ShowCount(rpe->Health().Value());
    auto* bar = _healthBar.Get();
    if (!bar) return;
    // the bar's watch reports 1 first, then its current value, then every change
    Colour(1);
    bar->SetNormalizedValue(rpe->MaxHealth() > 0 ? float(rpe->Health().Value()) / float(rpe->MaxHealth()) : 0.f);
    Colour(bar->NormalizedValue());
    // The token keeps a repeated Init() from adding a second handler to the bar.
    if (!_barToken) _barToken = bar->onValueChanged.Add([this](float) {
        if (auto* b = _healthBar.Get()) Colour(b->NormalizedValue());
    });
}

// The text has three colours and the bar two: at 3 of 10 the share is 0.3, so the text takes the
// middle colour while the bar stays normal. The limits 0.2 and 0.4 belong to the lower band.
void RPEHealthUI::Colour(float v) {
    if (auto* t = _healthText.Get())
        t->color = v <= 0.2f ? F(Presets::ColorPresets::PART_HEALTH_CRITICAL_COLOR)
                   : v <= 0.4f ? F(Presets::ColorPresets::PART_HEALTH_MIDDLE_COLOR)
                               : _normalTextColor;
    if (auto* b = _healthBar.Get())
        if (auto* g = b->targetGraphic.Get()) g->color = v <= 0.2f ? F(Presets::ColorPresets::PART_HEALTH_CRITICAL_COLOR) : _normalBarColor;
}

void RPEHealthUI::ShowCount(int n) {
    auto* rpe = _rpe.Get();
    const int max = rpe ? rpe->MaxHealth() : 0;
    if (auto* t = _healthText.Get())
        t->SetText(max > 0 && n >= max && _maxValueAsText ? TextPresets::GetLocalization(InGameText::MAXIM) : std::to_string(n));
}

// Counts from the number on screen, so a hit during a running count continues from what the player
// sees. From 10 to 7 there are 3 steps: the count takes 0.6 and the text pulses three times.
void RPEHealthUI::OnHealth(int hp) {
    auto* rpe = _rpe.Get();
    if (!rpe) return;
    int shown = rpe->MaxHealth();
    if (auto* t = _healthText.Get()) {
        try {
            size_t used = 0;
            int v = std::stoi(t->text, &used);
            // Only text that is a number throughout is accepted. The word shown for a full part
            // makes stoi throw, and shown then keeps the maximum.
            if (used == t->text.size()) shown = v;
        } catch (...) {
        }
    }
    if (hp == shown) return;
    _animation.Kill();
    _pulse.Kill();
    const int steps = std::abs(shown - hp);
    const int max = rpe->MaxHealth();
    _animation = Tweens::Value(float(shown), float(hp), steps * 0.2, [this, max](float v) {
                     const int n = int(std::lround(v));
                     if (auto* b = _healthBar.Get(); b && max > 0) b->SetNormalizedValue(float(n) / float(max));
                     ShowCount(n);
                 })
                     .SetEase(engine::tween::EaseType::Linear)
                     .SetUpdate(engine::tween::UpdateKind::Unscaled)
                     .SetLink(*this);
    if (auto* t = _healthText.Get()) {
        auto* tr = t->GetGameObject()->GetTransform();
        // A killed pulse may leave the text enlarged, and the new pulse starts from the current
        // scale, so it is reset first.
        tr->SetLocalScale({1, 1, 1});
        // One step is two legs of 0.1, out to 1.5 and back. The even number of legs ends at normal
        // size and lasts as long as the count.
        _pulse = Tweens::To<engine::Vector3>([tr] { return tr->LocalScale(); }, [tr](const engine::Vector3& s) { tr->SetLocalScale(s); },
                                             engine::Vector3{1.5f, 1.5f, 1.5f}, 0.1)
                     .SetLoops(2 * steps, engine::tween::LoopType::Yoyo)
                     .SetUpdate(engine::tween::UpdateKind::Unscaled)
                     .SetLink(*this);
    }
}

void RPEHealthUI::OnDestroy() {
    _subscription.Dispose();
    _animation.Kill();
    _pulse.Kill();
}

// ---- cargo

void CargoInfoUI::OnEnable() {
    auto* hub = RoverBlackBox::Instance();
    if (!hub) return;
    auto bombs = hub->CargoBombs();
    if (auto* b = _bombTimer.Get()) {
        b->SetActive(!bombs.empty());
        if (!bombs.empty()) {
            auto* text = b->GetComponentInChildren<engine::ui::Text>(true);
            _bombSubscription.Dispose();
            // Only the first bomb's timer is shown, however many are aboard.
            _bombSubscription = bombs.front()->Timer().Subscribe([text](const int& seconds) {
                if (text) text->SetText(TextPresets::GetLocalization(InGameText::FORMAT_SECONDS, std::to_string(seconds)));
            });
        }
    }
    auto* proto = _packageBar.Get();
    if (!proto) return;
    auto* parent = proto->GetGameObject()->Parent();
    for (auto* p : hub->Packages()) {
        auto* copy = engine::Instantiate(proto->GetGameObject(), parent);
        auto* view = copy->GetComponent<RPEHealthUI>();
        view->SetRoverPhysicsElement(p);
        _healths.emplace_back(view);
        copy->SetActive(true);
        // Each copy moves to the front, so the bars stand in reverse order of Packages().
        copy->SetSiblingIndex(0);
    }
}

// The copies are made anew on the next enable, so leaving them here would double the bars.
void CargoInfoUI::OnDisable() {
    for (auto& h : _healths)
        if (auto* v = h.Get()) engine::Destroy(v->GetGameObject());
    _healths.clear();
}

// ---- energy

void BatteryViewUI::Start() {
    BatteryView<engine::ui::Graphic>::Start();
    _started = true;
    Watch();
}

// An enable before Start() does nothing; Start() then subscribes once the base class is ready.
// Later enables renew what OnDisable() cleared.
void BatteryViewUI::OnEnable() {
    if (_started) Watch();
}

void BatteryViewUI::Watch() {
    _watch.Clear();
    auto* hub = RoverBlackBox::Instance();
    if (!hub) return;
    // Both subscriptions share this callback, since the gauge depends on both values. It therefore
    // ignores its argument and reads the pair from the hub.
    auto push = [this, hub](const float&) {
        const float energy = hub->RealEnergy.Value();
        for (auto& g : _graphicsToPaint)
            if (auto* p = g.Get()) p->color = energy <= 0 ? _noFuelColor : _originalColor;
        if (auto* w = _warningImage.Get()) w->SetActive(energy <= 0);
        UpdatePercents({energy, hub->MaxEnergy.Value()});
    };
    _watch.Add(hub->RealEnergy.Subscribe(push));
    _watch.Add(hub->MaxEnergy.Subscribe(push));
}

// ---- progress

int ProgressViewUI::CurrentPositionInLocation() {
    if (positionInLocation) return positionInLocation();
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return 0;
    // outside the campaign there is no current mission and the label shows no number
    auto mission = progress->CurrentMission();
    return mission ? Data::GameLocationsManager::Instance().GetPositionInLocation(mission->ID) : 0;
}

void ProgressViewUI::Start() {
    _started = true;
    Watch();
}

void ProgressViewUI::OnEnable() {
    if (_started) Watch();
}

void ProgressViewUI::Watch() {
    _watch.Clear();
    // The finish is read once and captured by value, so a track set up later has no effect until
    // the next Watch(). With a finish at 500, a mileage of 125 fills 0.25 of the bar, and 600 is
    // held at 1.
    float finish = 0;
    if (auto* track = Track::TrackController::Instance())
        if (auto* objects = track->Objects())
            if (auto* f = objects->Finish.Get()) finish = f->GetTransform()->Position().x;
    if (auto* name = _missionName.Get()) {
        const int pos = CurrentPositionInLocation();
        name->SetText(TextPresets::GetLocalization(InGameText::MISSION_LABEL) + (pos > 0 ? " " + std::to_string(pos) : std::string()));
    }
    // Empties the bar before looking for the rover, so a missing one doesn't leave the previous
    // progress on display.
    if (auto* s = _progressSlider.Get()) s->SetNormalizedValue(0);
    auto* hub = RoverBlackBox::Instance();
    if (!hub) return;
    _watch.Add(hub->RealMileage.Subscribe([this, finish](const float& mileage) {
        // a track without a finish leaves the bar empty rather than dividing by zero
        if (auto* s = _progressSlider.Get()) s->SetNormalizedValue(finish > 0 ? std::clamp(mileage / finish, 0.f, 1.f) : 0.f);
        if (auto* t = _progressMileage.Get()) t->SetText(TextPresets::GetLocalization(InGameText::MILEAGE_FORMAT, int(mileage)));
    }));
}

}  // namespace Zelv::UI
