/*
 * Runs the things placed on a track: pick-ups, loot groups, movable props, tooltip signs and the
 * ground mesh. A pick-up records its rest pose when it wakes, is collected through its trigger
 * while a run is under way, goes inert at once, and then plays a collect animation that ends by
 * hiding it. SetDefaultState puts a pick-up back, and does nothing before waking because the rest
 * pose is not known until then. ResetTrackObstacles makes that call over the track's obstacle
 * list, and RegisterTrackComponents makes the component types and their fields known to the
 * engine.
 */
#include "race/track/TrackObjects.h"

#include "race/track/BackgroundParallax.h"
#include "race/track/FallingHazards.h"
#include "race/track/Fluids.h"
#include "race/track/Geysers.h"
#include "race/track/IceWall.h"
#include "race/track/Lights.h"
#include "race/track/SplinePlacement.h"
#include "race/track/TrackController.h"
#include "race/track/CameraManager.h"
#include "race/track/TrackPointers.h"

#include "core/flow/FlowServices.h"
#include "core/toolkit/Presets.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/Wallet.h"
#include "engine/base/Time.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tweens.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverLights.h"
#include "engine/kernel/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderSystem.h"
#include "rover/race/RaceServices.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Zelv::Track {

namespace {

using engine::tween::Tweens;
namespace tw = engine::tween;

// Changes the world height alone and writes x and z back as read, so a bobbing visual keeps its
// place along the track.
void SetWorldY(engine::GameObject* go, float y) {
    auto p = go->GetTransform()->Position();
    p.y = y;
    go->GetTransform()->SetPosition(p);
}

}  // namespace

// ---- day and night ------------------------------------------------------------------------------

void LightableObst::ApplyLightMaterial(engine::render::SpriteRenderer* renderer) const {
    if (!renderer) return;
    // By day the unlit material is used, otherwise the lit one. An empty name leaves the renderer
    // with the material it already has, so an object may name just one of the two.
    const std::string& name = Physics::LightController::IsDay() ? spriteUnlitMaterial : spriteLitMaterial;
    if (!name.empty()) renderer->material = engine::render::MaterialRef(name);
}

void LightableObst::SwitchMainMaterialByLight() {
    for (const auto& r : _targetRenderers) ApplyLightMaterial(r.Get());
}

// ---- pick-ups -----------------------------------------------------------------------------------

engine::GameObject* LootObst::Visual() const {
    // Without a separate model the pick-up's own object is the visual, so hiding the view then
    // switches off the whole object, this component included.
    if (auto* v = VisualModel.Get()) return v;
    return GetGameObject();
}

void LootObst::Awake() {
    if (!_collider) _collider = GetGameObject()->GetComponent<engine::Collider2D>();
    // OnCreate has to run before _created is set: it records the rest position, and
    // SetDefaultState relies on _created to know that this position is valid.
    OnCreate();
    _created = true;
}

// A null kind keeps the ClassType already set, which lets a subclass choose its own before or
// after this call. The rest position is a world position without z, read from the visual.
void LootObst::LootCreate(const char* kind) {
    if (kind) ClassType = kind;
    DefaultModelPosition = engine::Vector2(Visual()->GetTransform()->Position());
}

void LootObst::OnCreate() { LootCreate(nullptr); }
void BoxLootObst::OnCreate() { LootCreate("BoxLootObst"); }
void SpaceFuelLootObst::OnCreate() { LootCreate("SpaceFuelLootObst"); }

// The idle sequence loops without end, so it stops only by being killed. The handle is replaced by
// an empty one so that no later call reaches the old sequence.
void LootObst::KillIdle() {
    IdleJumpSequence.Kill();
    IdleJumpSequence = {};
}

void LootObst::OnDisable() { KillIdle(); }

void LootObst::OnDestroy() {
    KillIdle();
    _animSequence.Kill();
}

void LootObst::SetDefaultState() {
    if (!_created) return;  // not woken yet: it stands as placed
    SetIsActive(true);
    // The idle bob writes the visual's height, so it is stopped before the visual is put back;
    // otherwise its next step would move the visual off the rest position.
    KillIdle();
    auto* visual = Visual();
    visual->GetTransform()->SetPosition({DefaultModelPosition.x, DefaultModelPosition.y, 0});
    visual->SetActive(true);
    if (auto* c = _collider.Get()) c->SetEnabled(true);
}

void LootObst::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other || !IsActive() || !Presets::LayerHelper::IsRoverAndHero(other->GetGameObject())) return;
    // Only a run under way collects: a rover waiting for its first input, paused or offered a
    // checkpoint leaves the pick-up where it is (the game mode would not credit it either).
    auto* states = Physics::RaceServices().states;
    if (!states || states->State() != Physics::GameModeState::GAME_RUNING) return;
    TryCollect(other->GetGameObject());
}

// The active check is repeated here so that a direct call cannot collect the same pick-up twice.
// The collector is stored before OnCollect, so it is already known when the OnCollected handler
// receives this object.
void LootObst::TryCollect(engine::GameObject* by) {
    if (!IsActive()) return;
    _collector = by;
    OnCollect(by);
    StartCollectAnimation();
}

void LootObst::OnCollect(engine::GameObject*) {
    KillIdle();
    if (OnCollected) OnCollected(*this);
    if (auto* sounds = Physics::RaceServices().sounds) sounds->PlayAudioEffect(Physics::Sounds::TypeSfx, CollectAudioEffect());
    // Inactive state and a disabled collider both end the collecting: further contacts, such as a
    // second collider of the rover, are ignored while the animation still shows the object.
    // SetDefaultState restores both.
    SetIsActive(false);
    if (auto* c = _collider.Get()) c->SetEnabled(false);
}

void LootObst::DisableView() { Visual()->SetActive(false); }

void LootObst::StartCollectAnimation() {
    // Pops up and to the left, doubling in size, and drops back before it goes out.
    auto* t = GetTransform();
    // The tweens hold a Ref rather than the bare pointer, so a step that runs after the transform
    // is gone reads a default value and writes nothing.
    engine::Ref<engine::Transform> ref = t;
    auto move = [ref](engine::Vector3 by, double time, tw::EaseType ease) {
        return Tweens::To<engine::Vector3>([ref] { return ref ? ref->LocalPosition() : engine::Vector3{}; },
                                           [ref](const engine::Vector3& v) { if (ref) ref->SetLocalPosition(v); }, by, time)
            .SetRelative()
            .SetEase(ease);
    };
    auto scale = [ref](float to, double time) {
        return Tweens::To<engine::Vector3>([ref] { return ref ? ref->LocalScale() : engine::Vector3{1, 1, 1}; },
                                           [ref](const engine::Vector3& v) { if (ref) ref->SetLocalScale(v); }, {to, to, to}, time);
    };
    _animSequence = Tweens::NewSequence();
    // The moves are relative and cancel out: (-3, 7) in 0.4 s, then (3, -7) in 0.3 s, so after 0.7
    // s the object is back where it was collected. The scale targets are absolute, 2 and then 1.
    _animSequence.Append(move({-3, 7, 0}, 0.4, tw::EaseType::OutSine))
        .Join(scale(2, 0.4))
        .Append(move({3, -7, 0}, 0.3, tw::EaseType::OutExpo))
        .Join(scale(1, 0.3));
    _animSequence.SetLink(*this).OnComplete([this] { DisableView(); });
}

engine::tween::Sequence LootObst::GetIdleAnimation() {
    engine::Ref<engine::GameObject> visual = Visual();
    const float rest = DefaultModelPosition.y, high = rest + IdleJumpHigh;
    auto to = [visual](float y, double time) {
        return Tweens::To<float>([visual] { return visual ? visual->GetTransform()->Position().y : 0.f; },
                                 [visual](const float& v) { if (visual) SetWorldY(visual.Get(), v); }, y, time);
    };
    auto seq = Tweens::NewSequence();
    // One loop goes from rest to high and back to rest, each half taking IdleJumpTime / 2. Ending
    // at the rest height lets the loop restart without a visible jump. With a rest height of 4 and
    // IdleJumpHigh of 1 the visual moves between 4 and 5.
    seq.Append(to(high, IdleJumpTime / 2)).Append(to(rest, IdleJumpTime / 2));
    seq.SetLoops(-1, tw::LoopType::Restart);
    return seq;
}

void LootObst::PlayIdleAnimation(float delay) {
    // Nothing is started on an object that is inactive in the hierarchy. A running bob is killed
    // first, so two sequences never write the same height.
    if (!GetGameObject()->ActiveInHierarchy()) return;
    KillIdle();
    IdleJumpSequence = GetIdleAnimation();
    IdleJumpSequence.SetDelay(delay).SetLink(*this);
}

// ---- coins --------------------------------------------------------------------------------------

int CoinLootObst::CurrencyOfCurrentMission() {
    // Falls back to coins when there is no player progress or no location holds the active
    // mission; only a location with the Xmas biome pays in bells.
    auto* progress = Flow::PlayerProgress();
    if (!progress) return int(GameCurrency::CurrencyTypes::COINS);
    auto location = Data::GameLocationsManager::Instance().GetLocationByMissionID(progress->ActiveCompanyMissionID());
    return int(location && location->Biome == Data::BiomeType::Xmas ? GameCurrency::CurrencyTypes::XMAS_BELL
                                                                       : GameCurrency::CurrencyTypes::COINS);
}

void CoinLootObst::OnCreate() {
    ClassType = "CoinLootObst";
    // The flight moves the coin under the camera, so its parent and its local position are kept
    // here. Being relative to the parent, the position stays right if the track itself stands
    // elsewhere.
    _startPosition = GetTransform()->LocalPosition();
    _parentTransform = GetTransform()->Parent();
    LootCreate(nullptr);
}

void CoinLootObst::OnBecameActive() {
    SwitchMainMaterialByLight();
    ApplyLightMaterial(_coinUnderlay.Get());
}

void CoinLootObst::SetDefaultState() {
    if (!_created) return;
    // A flight still under way ends first, so its coin reaches the top bar's count.
    if (_animSequence.IsActive() && !_flightCredited) _animSequence.Complete(true);
    // Killed after the completion above, so no flight step can move the coin once it is back in
    // place. Parent, local position and rotation are then restored before the base class puts the
    // visual at its rest position and enables the collider.
    _animSequence.Kill();
    auto* t = GetTransform();
    if (auto* parent = _parentTransform.Get(); parent && t->Parent() != parent) t->SetParent(parent, false);
    t->SetLocalPosition(_startPosition);
    if (auto* u = _coinUnderlay.Get()) u->color = _defaultUnderlayColor;
    t->SetLocalRotation(engine::Quaternion::Identity());
    Visual()->GetTransform()->SetLocalScale({_defaultScale, _defaultScale, _defaultScale});
    LootObst::SetDefaultState();
}

void CoinLootObst::OnCollect(engine::GameObject* go) {
    // The currency is fixed at the moment of collection and used until the flight ends, so a
    // change of mission during the flight cannot alter what is counted. Clearing _flightCredited
    // here is what allows FlightEnd to count this collection.
    _flightCurrency = CurrencyOfCurrentMission();
    _flightCredited = false;
    LootObst::OnCollect(go);
}

void CoinLootObst::OnDisable() {
    LootObst::OnDisable();
    // Gone out of the hierarchy mid-flight: the flight ends at once, its coin counted.
    if (_animSequence.IsActive() && !_flightCredited) _animSequence.Complete(true);
}

void CoinLootObst::FlightEnd(int currency) {
    // The end can be reached through the finished flight, a reset, a disable or a flight that
    // never started. The flag makes the first of them count the coin and turns later calls into
    // no-ops.
    if (_flightCredited) return;
    _flightCredited = true;
    GameCurrency::CurrencyManager::GetCurrency(GameCurrency::CurrencyTypes(currency)).IncrementVisualBalance(Quantity);
    DisableView();
    // Back under the track, hidden, so that it goes with its track.
    auto* t = GetTransform();
    if (auto* parent = _parentTransform.Get()) {
        if (t->Parent() != parent) t->SetParent(parent, false);
        t->SetLocalPosition(_startPosition);
        t->SetLocalRotation(engine::Quaternion::Identity());
    } else if (t->Parent() != nullptr && !IsDestroying()) {
        // The original parent is gone while the coin still hangs under another object, usually the
        // camera. No track is left to take it along, so the coin destroys itself, unless it is
        // already being destroyed.
        engine::Destroy(GetGameObject());
    }
}

void CoinLootObst::StartCollectAnimation() {
    const int currency = _flightCurrency;
    auto target = CurrencySlot ? CurrencySlot(currency) : std::nullopt;
    auto* manager = CameraManager::Instance();
    engine::render::Camera* camera = manager ? manager->MainCamera() : nullptr;
    // Both a slot on the screen and a main camera are needed, since the flight's goal is a screen
    // point converted through that camera.
    if (!target || !camera) {
        // Nowhere to fly: the count shows the coin at once and the coin goes out where it was.
        FlightEnd(currency);
        return;
    }
    auto* t = GetTransform();
    auto* camT = camera->GetTransform();
    // The coin becomes a child of the camera before _startPos is read, because start and finish
    // are both local to the camera. The flight thus follows the camera's movement instead of
    // trailing behind it.
    t->SetParent(camT, true);
    if (target->stopView) target->stopView();
    _targetScreenPoint = target->screenPoint;
    engine::Ref<engine::render::Camera> cam = camera;
    // Converts the slot's screen point to a world point and then into the camera's local space.
    // The coin keeps its own depth, taken from _startPos, so _startPos must be set before the
    // first call.
    auto aim = [this, cam] {
        if (!cam) return;
        auto world = cam->ScreenToWorldPoint({_targetScreenPoint.x, _targetScreenPoint.y, 0});
        auto local = cam->GetTransform()->InverseTransformPoint(world);
        if (!std::isfinite(local.x) || !std::isfinite(local.y)) return;  // a camera without a picture
        _finishPos = {local.x, local.y, _startPos.z};
    };
    _startPos = t->LocalPosition();
    // The finish starts out equal to the start, so if aim() cannot give a finite point the coin
    // stays where it is instead of flying to a stale goal.
    _finishPos = _startPos;
    aim();
    _moveTime = 0;

    engine::Ref<engine::GameObject> visual = Visual();
    auto scaleTo = [visual](float to, double time, tw::EaseType ease) {
        return Tweens::To<engine::Vector3>(
                   [visual] { return visual ? visual->GetTransform()->LocalScale() : engine::Vector3{1, 1, 1}; },
                   [visual](const engine::Vector3& v) { if (visual) visual->GetTransform()->SetLocalScale(v); }, {to, to, to}, time)
            .SetEase(ease);
    };
    auto seq = Tweens::NewSequence();
    // Shrinking begins once both the pop and the underlay's colouring are over. With a pop of 0.2
    // s and a colouring of 0.3 s it starts at 0.3 s; without an underlay it starts at 0.2 s.
    double popEnd = _onCollectScaleTime;
    if (auto* underlay = _coinUnderlay.Get()) {
        engine::Ref<engine::render::SpriteRenderer> u = underlay;
        const engine::Color from = underlay->color, to = _onCollectUnderlayColor;
        seq.Insert(0, Tweens::Value(0, 1, _underlayColoringTime, [u, from, to](float k) {
                          if (u) u->color = engine::Color::Lerp(from, to, k);
                      }).SetEase(_onCollectScaleEase));
        popEnd = std::max<double>(popEnd, _underlayColoringTime);
    }
    seq.Insert(0, scaleTo(_onCollectScale, _onCollectScaleTime, _onCollectScaleEase));
    seq.Insert(popEnd, scaleTo(_onCollectMinScale, _scaleDownTime, _scaleDownEase));
    // This tween does not move the coin; it only advances _moveTime from 0 to 1. The update
    // callback below turns that into a position, which lets the goal change during the flight.
    seq.Insert(0, Tweens::Value(0, 1, MovingTime, [this](float k) { _moveTime = k; }));
    // The coin flips over once about the world's vertical on its way up.
    engine::Ref<engine::Transform> self = t;
    const engine::Quaternion base = t->Rotation();
    seq.Join(Tweens::Value(0, 360, 0.75 * MovingTime, [self, base](float deg) {
                 if (self) self->SetRotation(engine::Quaternion::AngleAxis(deg, {0, 1, 0}) * base);
             }).SetEase(tw::EaseType::OutBack));
    seq.SetEase(MovingEaseCurve);
    seq.OnUpdate([this, aim, self] {
        if (!self) return;
        aim();  // the camera moves and zooms during the flight
        // The clamp keeps the coin between start and finish. At k = 0.25 it has covered a quarter
        // of the way to the goal as computed in this very step.
        const float k = std::clamp(_moveTime, 0.f, 1.f);
        self->SetLocalPosition(_startPos + (_finishPos - _startPos) * k);
    });
    seq.OnComplete([this, currency] { FlightEnd(currency); });
    seq.SetLink(*this);
    _animSequence = seq;
}

void HalloweenCandyLootObst::OnCreate() {
    // The coin's OnCreate writes its own ClassType, so the candy's must be set after this call or
    // it would be overwritten.
    CoinLootObst::OnCreate();
    // Counted and credited as a coin; the game mode hears its own kind.
    ClassType = "HalloweenCandyLootObst";
}

void HalloweenCandyLootObst::SetDefaultState() {
    if (!_created) return;
    // The distribution includes its upper bound, hence size - 1. With an empty list that
    // subtraction would wrap around to a huge index, so the check has to come first; the sprite
    // then stays as it is.
    if (!_visualVariants.empty()) {
        if (auto* r = _mainSpriteRenderer.Get()) {
            // The generator is seeded once per thread and shared by the candies, so each reset
            // draws the next number instead of seeding anew.
            thread_local std::mt19937 random{std::random_device{}()};
            std::uniform_int_distribution<size_t> pick(0, _visualVariants.size() - 1);
            r->sprite = engine::render::SpriteRef(_visualVariants[pick(random)]);
        }
    }
    Visual()->GetTransform()->SetLocalRotation(engine::Quaternion::AboutZ(60));
    CoinLootObst::SetDefaultState();
}

engine::tween::Sequence HalloweenCandyLootObst::GetIdleAnimation() {
    engine::Ref<engine::GameObject> visual = Visual();
    const float rest = DefaultModelPosition.y, high = rest + IdleJumpHigh;
    const double step = IdleJumpTime / 2;
    auto seq = Tweens::NewSequence();
    // Eight steps make four hops: even steps rise, odd steps fall. Meanwhile the tilt goes from 60
    // degrees down to 30 at the fourth step and back to 60 at the eighth. Height and tilt both end
    // where they began, so the loop of 4 x IdleJumpTime restarts smoothly. SetDefaultState sets
    // the initial 60.
    const float angles[] = {52.5f, 45, 37.5f, 30, 37.5f, 45, 52.5f, 60};
    for (int i = 0; i < 8; ++i) {
        const float y = i % 2 == 0 ? high : rest;
        seq.Append(Tweens::To<float>([visual] { return visual ? visual->GetTransform()->Position().y : 0.f; },
                                     [visual](const float& v) { if (visual) SetWorldY(visual.Get(), v); }, y, step));
        seq.Join(Tweens::ToAngle<float>(
            [visual] { return visual ? visual->GetTransform()->EulerAngles().z : 0.f; },
            [visual](const float& deg) { if (visual) visual->GetTransform()->SetEulerAngles({0, 0, deg}); }, angles[i], step));
    }
    seq.SetLoops(-1, tw::LoopType::Restart);
    return seq;
}

// ---- energy cells -------------------------------------------------------------------------------

void BoundToRoverLootObst::OnCreate() {
    LootCreate(nullptr);
    auto* vt = Visual()->GetTransform();
    // Rotation is kept in world terms and scale in local terms; the reset of the energy cell
    // writes them back in the same terms, so the two places must change together.
    DefaultModelRotation = vt->Rotation();
    DefaultModelScale = {vt->LocalScale().x, vt->LocalScale().y};
}

void EnergyLootObst::OnCreate() {
    ClassType = "EnergyLootObst";
    BoundToRoverLootObst::OnCreate();
}

void EnergyLootObst::SetDefaultState() {
    if (!_created) return;
    // The rest position is read anew from the pick-up's own transform, and this must come before
    // the base call, which places the visual there.
    DefaultModelPosition = engine::Vector2(GetTransform()->Position());
    TargetTransform = nullptr;
    OnMoveFinishScaleAnim.Kill();
    auto* vt = Visual()->GetTransform();
    vt->SetRotation(DefaultModelRotation);
    vt->SetLocalScale({DefaultModelScale.x, DefaultModelScale.y, 1});
    LootObst::SetDefaultState();
}

engine::Vector2 BoundToRoverLootObst::LerpPosition() const {
    auto* target = TargetTransform.Get();
    const engine::Vector2 at = target ? engine::Vector2(target->Position()) : engine::Vector2{};
    // A travel time of zero or less counts as already arrived, which also avoids the division by
    // zero.
    const float k = MoveToTargetTime > 0 ? CurrentAnimationTime / MoveToTargetTime : 1.f;
    // The curve gives the share of the way already covered; the rest of the original offset is
    // added to the target's present position. With an offset of (-4, 2) and a curve value of 0.75
    // the cell is at the target plus (-1, 0.5), so it closes in even on a moving rover.
    const float left = 1 - std::clamp(MoveToTargetTimeCurve.Evaluate(k), 0.f, 1.f);
    return {at.x + OffsetFromRover.x * left, at.y + OffsetFromRover.y * left};
}

void BoundToRoverLootObst::StartCollectAnimation() {
    // The RoverTarget hook takes precedence; the rover's black box serves when the hook is unset
    // or returns null. With neither, the cell is simply hidden.
    engine::Transform* target = RoverTarget ? RoverTarget() : nullptr;
    if (!target)
        if (auto* hub = Physics::RoverBlackBox::Instance()) target = hub->GetTransform();
    if (!target) {
        DisableView();
        return;
    }
    TargetTransform = target;
    engine::Ref<engine::GameObject> visual = Visual();
    Tweens::To<engine::Vector3>([visual] { return visual ? visual->GetTransform()->LocalScale() : engine::Vector3{1, 1, 1}; },
                                [visual](const engine::Vector3& v) { if (visual) visual->GetTransform()->SetLocalScale(v); },
                                {OnCollectSize, OnCollectSize, 1}, SizeBlimpTime)
        .SetLink(*this);
    CurrentAnimationTime = 0;
    _isAttachToTarget = false;
    // The offset is taken in world space at the moment of collection, so the first step of
    // LerpPosition starts where the visual already is and the cell does not jump.
    OffsetFromRover = visual->GetTransform()->Position() - target->Position();
    _hadTarget = true;
}

void BoundToRoverLootObst::Update() {
    if (!_hadTarget) return;
    if (!TargetTransform) {
        // The rover went while the cell was on its way.
        _hadTarget = false;
        if (!_isAttachToTarget) DisableView();
        return;
    }
    CurrentAnimationTime += float(engine::Time::deltaTime);
    const auto p = LerpPosition();
    Visual()->GetTransform()->SetPosition({p.x, p.y, 0});
    // The flag lets the closing animation start only once. The position is still updated
    // afterwards, so the cell stays on the rover while it shrinks or grows to ClosingScale.
    if (!_isAttachToTarget && CurrentAnimationTime > MoveToTargetTime) {
        _isAttachToTarget = true;
        MoveToTargetFinish();
    }
}

void BoundToRoverLootObst::MoveToTargetFinish() {
    engine::Ref<engine::GameObject> visual = Visual();
    OnMoveFinishScaleAnim = Tweens::To<engine::Vector3>(
                                [visual] { return visual ? visual->GetTransform()->LocalScale() : engine::Vector3{1, 1, 1}; },
                                [visual](const engine::Vector3& v) { if (visual) visual->GetTransform()->SetLocalScale(v); },
                                {ClosingScale, ClosingScale, 1}, SizeBlimpTime)
                                .SetLink(*this)
                                .OnComplete([this] { OnCollectFinish(); });
}

// Clearing both the target and _hadTarget stops Update from moving the visual any further; the
// view goes out last.
void BoundToRoverLootObst::OnCollectFinish() {
    TargetTransform = nullptr;
    _hadTarget = false;
    DisableView();
}

// ---- groups, props, signs -----------------------------------------------------------------------

void LootObstGroup::Awake() {
    // The order of the list sets the idle delays, so reversing it makes the wave of coins run from
    // the other end.
    if (_reverseEnable) std::reverse(_lootObstacles.begin(), _lootObstacles.end());
}

void LootObstGroup::SetDefaultState() {
    SetIsActive(true);
    // The group itself is marked active even when its object is not in the active hierarchy; its
    // members are then left alone.
    if (!GetGameObject()->ActiveInHierarchy()) return;
    auto* track = TrackController::Instance();
    const size_t n = _lootObstacles.size();
    for (size_t i = 0; i < n; ++i) {
        auto* loot = _lootObstacles[i].Get();
        // Members the track controller lists as activated in this run, or as kept out of
        // activation, are not reset here. Without a controller every member still present is
        // reset.
        if (!loot || (track && track->AlreadyCullingObjects().count(loot->GetGameObject()))) continue;
        loot->SetDefaultState();
        // The delays spread over one second and make a wave: four coins start at 0, 0.25, 0.5 and
        // 0.75 s. A skipped member keeps its slot, leaving a gap in the wave. The cast also
        // accepts candies, which derive from the coin.
        if (dynamic_cast<CoinLootObst*>(loot)) loot->PlayIdleAnimation(float(i) / float(n));
    }
}

void MoveableObst::Awake() {
    // World position and rotation at waking are what each reset returns the prop to.
    _cachedPosition = GetTransform()->Position();
    _cachedRotation = GetTransform()->Rotation();
}

void MoveableObst::SetDefaultState() {
    GetTransform()->SetPositionAndRotation(_cachedPosition, _cachedRotation);
    // A prop pushed in the last run stands still again.
    if (auto* body = GetGameObject()->GetComponent<engine::Rigidbody2D>()) {
        body->SetPosition(engine::Vector2(_cachedPosition));
        body->SetRotation(_cachedRotation.EulerAngles().z);
        body->SetVelocity({0, 0});
        body->SetAngularVelocity(0);
    }
    SetIsActive(true);
}

// Only the sign object is switched, not the tooltip's own object, so the component can show it
// again later.
void TooltipObst::Hide() {
    if (auto* s = _signObj.Get()) s->SetActive(false);
}
void TooltipObst::Show() {
    if (auto* s = _signObj.Get()) s->SetActive(true);
}
void TooltipObst::SetDefaultState() {
    // A reset shows the sign again, so a Hide has to be repeated after it for a sign that should
    // stay hidden.
    Show();
    SetIsActive(true);
}

void TrackObjectsController::Bake(std::vector<engine::Ref<engine::GameObject>> objects, std::vector<float> positions,
                                  std::vector<engine::Ref<engine::GameObject>> foregroundObjects,
                                  std::vector<engine::Vector2> foregroundPositions) {
    // Replaces all four lists; the same members are also registered as fields below, so they can
    // be filled from there instead.
    _gameObjects = std::move(objects);
    _positions = std::move(positions);
    _foregroundObjects = std::move(foregroundObjects);
    _foregroundPositions = std::move(foregroundPositions);
}

void TrackObjectsController::Start() {
    // With a track controller, objects are activated step by step as the rover approaches. Without
    // one nobody would do that, so everything is switched on at once.
    if (TrackController::Instance()) return;
    for (const auto& ref : _gameObjects)
        if (auto* go = ref.Get()) go->SetActive(true);
}

void TrackObjectsController::ResetTrackObstacles() {
    // Destroyed objects and objects without an obstacle component are passed over. Each type
    // resets itself in its own way through the shared SetDefaultState call.
    for (const auto& ref : ObstaclesList)
        if (auto* go = ref.Get())
            if (auto* obstacle = go->GetComponent<BaseObst>()) obstacle->SetDefaultState();
}

void TerrainMesh::Awake() {
    // A single point has no neighbour to form a surface with, so fewer than two points produce no
    // mesh and no renderer.
    if (points.size() < 2) return;
    // A renderer the template brings (so that others can name it) is used, else one is added.
    auto* renderer = GetGameObject()->GetComponent<engine::render::MeshRenderer>();
    if (!renderer) renderer = GetGameObject()->AddComponent<engine::render::MeshRenderer>();
    renderer->SetSortingLayer(sortingLayer);
    renderer->sortingOrder = sortingOrder;
    auto& mesh = *renderer->mesh;
    mesh.Clear();
    float low = points.front().y;
    for (const auto& p : points) low = std::min(low, p.y);
    // The bottom is flat and lies depth below the lowest point, so the body reaches down
    // everywhere. Heights of 2, 5 and 3 with a depth of 10 give a bottom at -8.
    const float bottom = low - depth;
    // Two strips over the same columns: the body from the bottom to under the edge, then the edge.
    auto strip = [&](auto lowerOf, auto upperOf, engine::Color lowerColor, engine::Color upperColor) {
        // Indices count from the vertices already in the mesh, so the second strip refers to its
        // own columns and not to those of the first.
        const int base = static_cast<int>(mesh.vertices.size());
        for (const auto& p : points) {
            mesh.vertices.push_back({p.x, lowerOf(p), 0});
            mesh.vertices.push_back({p.x, upperOf(p), 0});
            mesh.colors.push_back(lowerColor);
            mesh.colors.push_back(upperColor);
            mesh.uv.push_back({0, 0});
            mesh.uv.push_back({0, 1});
        }
        for (int i = 0; i + 1 < static_cast<int>(points.size()); ++i) {
            // Each point adds a lower and then an upper vertex, so column i starts at base + 2i.
            // In the second strip of a three-point ground base is 6; for i = 1 the triangles are
            // 8, 10, 9 and 9, 10, 11.
            const int a = base + 2 * i;
            mesh.indices.insert(mesh.indices.end(), {a, a + 2, a + 1, a + 1, a + 2, a + 3});
        }
    };
    // A bottom colour with zero alpha counts as not set; the fill colour darkened by 35 percent is
    // used instead, so a channel of 0.8 becomes 0.52.
    const engine::Color deep =
        fillBottomColor.a == 0 ? engine::Color::Lerp(fillColor, engine::Color(0, 0, 0), 0.35f) : fillBottomColor;
    // The body stops at edgeWidth below the points and the edge strip begins at that same height,
    // so the two meet without a gap or an overlap.
    strip([&](const engine::Vector2&) { return bottom; }, [&](const engine::Vector2& p) { return p.y - edgeWidth; }, deep,
          fillColor);
    strip([&](const engine::Vector2& p) { return p.y - edgeWidth; }, [&](const engine::Vector2& p) { return p.y; }, edgeColor,
          edgeColor);
}

namespace {

template <typename T>
void LightableFields(engine::Fields<T>& f) {
    // The quoted strings are the names the engine knows these fields by. They do not follow a
    // renamed C++ member, so changing one changes what outside data must say. The helpers below
    // build on each other: loot adds to lightable, coin and bound loot add to loot.
    f.Add("spriteLitMaterial", &T::spriteLitMaterial)
        .Add("spriteUnlitMaterial", &T::spriteUnlitMaterial)
        .Add("_targetRenderers", &T::_targetRenderers);
}
template <typename T>
void LootFields(engine::Fields<T>& f) {
    LightableFields(f);
    f.Add("_collider", &T::_collider)
        .Add("VisualModel", &T::VisualModel)
        .Add("Quantity", &T::Quantity)
        .Add("_mainSpriteRenderer", &T::_mainSpriteRenderer)
        .Add("IdleJumpHigh", &T::IdleJumpHigh)
        .Add("IdleJumpTime", &T::IdleJumpTime);
}
template <typename T>
void CoinFields(engine::Fields<T>& f) {
    LootFields(f);
    f.Add("_coinUnderlay", &T::_coinUnderlay)
        .Add("_defaultUnderlayColor", &T::_defaultUnderlayColor)
        .Add("_onCollectUnderlayColor", &T::_onCollectUnderlayColor)
        .Add("_underlayColoringTime", &T::_underlayColoringTime)
        .Add("MovingTime", &T::MovingTime)
        .Add("_onCollectScale", &T::_onCollectScale)
        .Add("_onCollectMinScale", &T::_onCollectMinScale)
        .Add("_defaultScale", &T::_defaultScale)
        .Add("_onCollectScaleTime", &T::_onCollectScaleTime)
        .Add("_scaleDownTime", &T::_scaleDownTime)
        .Add("_collectAudioEffect", &T::_collectAudioEffect);
}
template <typename T>
void BoundFields(engine::Fields<T>& f) {
    LootFields(f);
    f.Add("MoveToTargetTime", &T::MoveToTargetTime).Add("SizeBlimpTime", &T::SizeBlimpTime).Add("OnCollectSize", &T::OnCollectSize);
}

}  // namespace

// Registers the component types this track code uses, along with those of the neighbouring
// modules, so it has to run before a track containing them is built. A new component type needs
// its entry here.
void RegisterTrackComponents() {
    engine::render::RegisterRenderComponents();
    RegisterBackgroundComponents();
    RegisterLightComponents();
    Physics::RegisterRoverLightComponents();  // the track's lanterns light as the rover's lamps do
    RegisterSplineComponents();
    RegisterIceWallComponents();
    RegisterFallingHazardComponents();
    RegisterGeyserComponents();
    GameObstacles::RegisterFluidComponents();
    engine::RegisterComponent<CoinLootObst>("CoinLootObst", CoinFields<CoinLootObst>);
    engine::RegisterComponent<HalloweenCandyLootObst>("HalloweenCandyLootObst", [](engine::Fields<HalloweenCandyLootObst>& f) {
        CoinFields(f);
        f.Add("_visualVariants", &HalloweenCandyLootObst::_visualVariants);
    });
    engine::RegisterComponent<EnergyLootObst>("EnergyLootObst", BoundFields<EnergyLootObst>);
    engine::RegisterComponent<BoxLootObst>("BoxLootObst", LootFields<BoxLootObst>);
    engine::RegisterComponent<SpaceFuelLootObst>("SpaceFuelLootObst", LootFields<SpaceFuelLootObst>);
    engine::RegisterComponent<LootObstGroup>("LootObstGroup", [](engine::Fields<LootObstGroup>& f) {
        f.Add("_lootObstacles", &LootObstGroup::_lootObstacles).Add("_reverseEnable", &LootObstGroup::_reverseEnable);
    });
    // Registered without fields: the prop takes its rest pose from its transform when it wakes, so
    // there is nothing to configure.
    engine::RegisterComponent<MoveableObst>("MoveableObst");
    engine::RegisterComponent<TooltipObst>("TooltipObst", [](engine::Fields<TooltipObst>& f) {
        LightableFields(f);
        f.Add("_signObj", &TooltipObst::_signObj);
    });
    RegisterTrackPointerComponents();
    RegisterPlatformComponents();
    engine::RegisterComponent<TrackController>("TrackController");
    engine::RegisterComponent<TrackObjectsController>("TrackObjectsController", [](engine::Fields<TrackObjectsController>& f) {
        f.Add("CheckpointsList", &TrackObjectsController::CheckpointsList)
            .Add("LootEnergyList", &TrackObjectsController::LootEnergyList)
            .Add("CoinsList", &TrackObjectsController::CoinsList)
            .Add("Finish", &TrackObjectsController::Finish)
            .Add("ChunkLength", &TrackObjectsController::ChunkLength)
            .Add("_foregroundObjects", &TrackObjectsController::_foregroundObjects)
            .Add("_foregroundPositions", &TrackObjectsController::_foregroundPositions)
            .Add("_gameObjects", &TrackObjectsController::_gameObjects)
            .Add("_positions", &TrackObjectsController::_positions)
            .Add("ObstaclesList", &TrackObjectsController::ObstaclesList)
            .Add("TooltipsList", &TrackObjectsController::TooltipsList)
            .Add("GeneratorStartChunk", &TrackObjectsController::GeneratorStartChunk);
    });
    engine::RegisterComponent<TerrainMesh>("TerrainMesh", [](engine::Fields<TerrainMesh>& f) {
        f.Add("points", &TerrainMesh::points)
            .Add("depth", &TerrainMesh::depth)
            .Add("edgeWidth", &TerrainMesh::edgeWidth)
            .Add("fillColor", &TerrainMesh::fillColor)
            .Add("edgeColor", &TerrainMesh::edgeColor)
            .Add("fillBottomColor", &TerrainMesh::fillBottomColor)
            .Add("sortingLayer", &TerrainMesh::sortingLayer)
            .Add("sortingOrder", &TerrainMesh::sortingOrder);
    });
}

}  // namespace Zelv::Track
