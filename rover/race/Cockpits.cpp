/*
 * Runs cockpits that react to damage: one with a fading lamp and a turning beam, and two, ice and
 * acid, whose roof can break off. They hear of their own part through OnOwnPart and keep the
 * functions it returns, which OnDestroy calls to unsubscribe. The roofed ones share StandRoof, run
 * on enable, and BreakRoof, reached through SetDisabledState, with _roofBroken recording the
 * outcome. An ice roof breaks at a joint and throws its pieces; an acid roof loses one health per
 * counted hit.
 */
#include "rover/race/Cockpits.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/Transform.h"
#include "rover/race/PartLooks.h"
#include "rover/race/PilotController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

namespace {
// Subscribes fn to the element's event for parts named as the behaviour's own object.
template <typename Event>
std::function<void()> OnOwnPart(RoverPhysicsElement* e, Event RoverPhysicsElement::*event, engine::Component* self,
                                std::function<void()> fn) {
    // With no element the caller still gets a callable, so the cleanup loops need no null test.
    if (!e) return [] {};
    engine::Ref<engine::Component> me(self);
    auto token = (e->*event).Add([me, fn](RoverPhysicsElement* reported) {
        // The test by name drops reports of other parts, and me goes empty once the behaviour is
        // gone.
        if (me && reported && reported->Name() == me->Name()) fn();
    });
    engine::Ref<RoverPhysicsElement> ref(e);
    return [ref, event, token] {
        if (auto* x = ref.Get()) (x->*event).Remove(token);
    };
}

// The reference is taken by value so that it lives in the routine through the wait; the pilot may
// be gone when it ends.
engine::Routine IEEnableHeadCollider(engine::Ref<PilotController> pilot) {
    co_await engine::WaitForSeconds(RoofedCockpit::HeadColliderDelay);
    if (pilot) pilot->SetPilotIgnoreCollisions(false);
}

// Slow at both ends: 0.25 gives 0.0625 and 0.75 gives 0.9375.
float InOutCubic(float t) { return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2; }
}  // namespace

// ---- starter ----------------------------------------------------------------------------------

void RoverPartStarterCockpitSpecialPhysics::OnCreated() {
    RoverPhysicsElement* e = _roverPhysicsElement.Get();
    _unsubscribe.push_back(OnOwnPart(e, &RoverPhysicsElement::PartWasBroken, this, [this] { SetDisabledState(); }));
    _unsubscribe.push_back(OnOwnPart(e, &RoverPhysicsElement::PartWasDisabled, this, [this] { SetDisabledState(); }));
    // The alpha and intensities found here are the base that ShowLamp scales, so they must be read
    // before its first call, which overwrites them.
    if (auto* glass = lampSprite.Get()) _spriteAlpha = float(glass->color.a) / 255.f;
    const engine::Ref<engine::render::Light2D>* lights[] = {&lampLightCenter, &lampLight, &lampLight2};
    for (size_t i = 0; i < 3; ++i)
        if (auto* l = lights[i]->Get()) _lightIntensity[i] = l->intensity;
    if (!LightController::IsDay()) {
        lampAnimating = true;
        lampAlpha = lampIntensity = 1;
        lampLightSequence = LampSequence{};
    }
    ShowLamp();
}

void RoverPartStarterCockpitSpecialPhysics::Update() {
    if (!lampLightSequence || lampAnimationTime <= 0) return;
    LampSequence& seq = *lampLightSequence;
    // Glass and lights fade to 0 and back, each way in lampAnimationTime.
    seq.phase = std::fmod(seq.phase + float(engine::Time::deltaTime) / lampAnimationTime, 2.f);
    // Phase 0 to 1 fades out and 1 to 2 fades back in: at 1.25, t is 0.75 and the lamp stands at 1
    // - 0.9375 = 0.0625.
    const float t = seq.phase <= 1 ? seq.phase : 2 - seq.phase;
    lampAlpha = lampIntensity = 1 - InOutCubic(t);
    // The beam waits half the lamp's time, then turns once every two, each turn eased and
    // continuing from the last.
    seq.running += float(engine::Time::deltaTime);
    // With a lamp time of 2 the beam waits 1 s and each turn takes 4 s; at 6 s turning is 5, so
    // one turn is done and u is 0.25.
    const float turning = seq.running - 0.5f * lampAnimationTime;
    if (turning > 0) {
        const float period = 2 * lampAnimationTime;
        const float turns = std::floor(turning / period);
        const float u = (turning - turns * period) / period;
        lampTurn = 360.f * (turns + float(engine::tween::Ease(lampEasing).Evaluate(u)));
    }
    ShowLamp();
}

void RoverPartStarterCockpitSpecialPhysics::ShowLamp() {
    // Scales the stored base, not the current colour, so repeated calls do not dim it further.
    if (auto* glass = lampSprite.Get()) glass->color.a = uint8_t(std::lround(std::clamp(_spriteAlpha * lampAlpha, 0.f, 1.f) * 255.f));
    const engine::Ref<engine::render::Light2D>* lights[] = {&lampLightCenter, &lampLight, &lampLight2};
    for (size_t i = 0; i < 3; ++i)
        if (auto* l = lights[i]->Get()) l->intensity = _lightIntensity[i] * lampIntensity;
    if (auto* light = lampLight.Get(); light && light->GetTransform()->Parent() && lampTurn != _beamTurned) {
        engine::Transform* beam = light->GetTransform()->Parent();
        // Adds only the angle gained since the last call, which keeps the beam's starting
        // orientation: going from 90 to 100 turns it by 10.
        beam->SetLocalRotation(beam->LocalRotation() * engine::Quaternion::Euler(0, 0, lampTurn - _beamTurned));
        _beamTurned = lampTurn;
    }
}

// Serves the broken and disabled events and destruction alike; a repeat changes nothing. lampTurn
// is kept, so the beam does not swing back.
void RoverPartStarterCockpitSpecialPhysics::SetDisabledState() {
    lampAnimating = false;
    lampLightSequence.reset();  // stopped where it stands
    lampAlpha = lampIntensity = 0;
    ShowLamp();
}

void RoverPartStarterCockpitSpecialPhysics::OnDestroy() {
    SetDisabledState();
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

// ---- roofed cockpits -----------------------------------------------------------------------------

void RoofedCockpit::ShowSprite(const engine::render::SpriteRef& sprite) {
    if (auto* r = _mainPartSpriteRenderer.Get(); r && !sprite.Address().empty()) r->sprite = sprite;
}

void RoofedCockpit::StandRoof(const std::string& state, const engine::render::SpriteRef& sprite) {
    currentSprite = state;
    ShowSprite(sprite);
    if (auto* p = _pilotController.Get()) p->SetPilotIgnoreCollisions(true);
    // Cleared before the checkpoint is read, because SetDisabledState sets it again; in the other
    // order a roof restored as broken would count as standing.
    _roofBroken = false;
    const CheckpointSaveData* cp = RaceServices().track->ActiveCheckpoint();
    if (cp && cp->IceCockpitRoofBroken) SetDisabledState();
}

void RoofedCockpit::BreakRoof(const std::string& state, const engine::render::SpriteRef& sprite) {
    _roofBroken = true;
    for (const auto& j : roofJoints)
        if (j && j->Alive()) j->SetEnabled(false);
    currentSprite = state;
    ShowSprite(sprite);
    // The pilot's collisions return only after the delay. On an inactive object the routine is not
    // started, and the ignore set by StandRoof stays.
    if (IsActiveAndEnabled()) StartRoutine(IEEnableHeadCollider(_pilotController));
    if (_roofCollider && _roofCollider->Alive()) _roofCollider->SetEnabled(false);
}

void RoofedCockpit::OnDestroy() {
    for (auto& f : _unsubscribe) f();
    _unsubscribe.clear();
}

// ---- ice ---------------------------------------------------------------------------------------

void RoverPartIceCockpitSpecialPhysics::OnCreated() {
    _unsubscribe.push_back(OnOwnPart(_roverPhysicsElement.Get(), &RoverPhysicsElement::PartWasBroken, this, [this] {
        if (_roofBroken) return;
        SetDisabledState();
        ExplodeBrokenParts();
    }));
}

void RoverPartIceCockpitSpecialPhysics::Start() {
    const float durability = _roverPhysicsElement ? _roverPhysicsElement->Durability() : 0.f;
    // The break force grows with the part's durability: a factor of 2 and a durability of 50 give
    // 100.
    for (const auto& j : roofJoints)
        if (j && j->Alive()) j->SetBreakForce(roofJointsDurability * durability);
}

void RoverPartIceCockpitSpecialPhysics::OnEnable() {
    // A roof that a checkpoint restores as broken goes through SetDisabledState alone, without
    // ExplodeBrokenParts, so its pieces stay hidden.
    if (_brokenPartsParent) _brokenPartsParent->SetActive(false);
    StandRoof("active", _activeSprite);
}

void RoverPartIceCockpitSpecialPhysics::OnCockpitJointBreak(const JointPtr& joint) {
    // Joints outside roofJoints are ignored, and once the roof is broken the flag stops further
    // reports.
    if (_roofBroken || std::find(roofJoints.begin(), roofJoints.end(), joint) == roofJoints.end()) return;
    SetDisabledState();
    ExplodeBrokenParts();
}

void RoverPartIceCockpitSpecialPhysics::SetDisabledState() {
    // Reports the extra joints as broken, so their listeners act even though no force tore them.
    for (const auto& extra : additionalPartRoofJoints)
        if (extra && extra->assignedJoint2D) extra->OnJointBreak.Invoke(extra->assignedJoint2D);
    BreakRoof("broken", _brokenSprite);
}

void RoverPartIceCockpitSpecialPhysics::ExplodeBrokenParts() {
    if (_brokenPartsParent) _brokenPartsParent->SetActive(true);
    const engine::Vector3 c3 = GetTransform()->Position();
    const engine::Vector2 center{c3.x, c3.y};
    RoverBlackBox* hub = RoverBlackBox::Instance();
    for (size_t i = 0; i < brokenPieces.size(); ++i) {
        const BodyPtr& piece = brokenPieces[i];
        if (!piece || !piece->Alive()) {
            engine::log::Warning("MakePartBroken: parent rbs is null!");
            continue;
        }
        const engine::Vector2 d = piece->Position() - center;
        // The push is 3 whatever the distance; a piece lying on the centre has no direction and
        // gets none.
        piece->AddImpulse(d.Magnitude() < 0.00001f ? engine::Vector2{0, 0} : d.Normalized() * 3.f);
        piece->AddForceAtPosition({0, 5}, center);
        const ColliderPtr collider = i < brokenPieceColliders.size() ? brokenPieceColliders[i] : nullptr;
        if (!collider || !collider->Alive()) break;  // as the template is laid out: pieces with colliders first
        if (_headCollider && _headCollider->Alive()) collider->IgnoreCollision(*_headCollider, true);
        if (!hub) continue;
        for (RoverPhysicsElement* part : hub->GetRoverPhysicsModel()) {
            if (part->PartMainCollider && part->PartMainCollider->Alive()) collider->IgnoreCollision(*part->PartMainCollider, true);
            for (const auto& extra : part->PartAdditionalColliders)
                if (extra && extra->Alive()) collider->IgnoreCollision(*extra, true);
        }
    }
}

// ---- acid --------------------------------------------------------------------------------------

void RoverPartAcidCockpitSpecialPhysics::OnCreated() {
    // Keyed by remaining health. The sound index is 3 minus the health, so dropping from 3 to 2
    // plays sound 1.
    RoofHealthDict = {{3, {_activeSprite, _changedSpriteSfx[0]}},
                      {2, {_damagedSprite1, _changedSpriteSfx[1]}},
                      {1, {_damagedSprite2, _changedSpriteSfx[2]}},
                      {0, {_damagedSprite3, _changedSpriteSfx[3]}}};
    _unsubscribe.push_back(OnOwnPart(_roverPhysicsElement.Get(), &RoverPhysicsElement::PartWasBroken, this, [this] {
        if (!_roofBroken) SetDisabledState();
    }));
}

void RoverPartAcidCockpitSpecialPhysics::OnEnable() {
    rbb = RoverBlackBox::Instance();
    // sprites is indexed by health, so 3 is the undamaged roof.
    StandRoof(sprites[3], _activeSprite);
}

void RoverPartAcidCockpitSpecialPhysics::ShowSprite(const engine::render::SpriteRef& sprite) {
    RoofedCockpit::ShowSprite(sprite);
    if (auto* dirt = _roverPartDirtFX.Get(); dirt && !sprite.Address().empty()) dirt->UpdateSpriteUV(sprite);
}

void RoverPartAcidCockpitSpecialPhysics::Update() {
    if (_hitCooldown > 0) _hitCooldown -= float(engine::Time::deltaTime);
}

void RoverPartAcidCockpitSpecialPhysics::ProcessRoofCollision(const RoofContact& contact) {
    // Contacts during the cooldown are dropped, so one impact with several contacts costs a single
    // health.
    if (_roofHealth <= 0 || Presets::LayerHelper::IsPhysicPartLayer(contact.otherLayer) || _hitCooldown > 0) return;
    if (auto* shards = _damageParticleSystem.Get()) shards->PlayCenterShards(contact.point);
    if (contact.otherBody && contact.otherBody->Alive() && !contact.otherKinematic) {
        const engine::Vector2 v = contact.otherBody->Velocity();
        const engine::Vector2 n = contact.normal;
        const float dot = v.x * n.x + v.y * n.y;
        // Mirrors the velocity about the contact normal, then scales it: (0, -10) on normal (0, 1)
        // at strength 0.5 becomes (0, 5). The normal must have unit length.
        contact.otherBody->SetVelocity((v - n * (2 * dot)) * roofReboundStrength);
    }
    _hitCooldown = _hitDelay;
    _roofHealth -= 1;
    // The clamp keeps both h and 3 - h within 0 to 3, the indexes used below.
    const int h = std::clamp(_roofHealth, 0, 3);
    currentSprite = sprites[size_t(h)];
    const auto& [sprite, sound] = RoofHealthDict.count(h) ? RoofHealthDict.at(h) : std::pair<engine::render::SpriteRef, int>{{}, _changedSpriteSfx[size_t(3 - h)]};
    ShowSprite(sprite);
    auto& s = RaceServices();
    s.effects->ExplosionCamera();
    s.sounds->PlayAudioEffect(Sounds::TypeSfx, sound);
    if (_roofHealth == 0) SetDisabledState();
}

// Ends in the state and sprite of health 0, so a roof broken by the part's event or a checkpoint
// looks like one worn down by hits, but without the sound and camera effect.
void RoverPartAcidCockpitSpecialPhysics::SetDisabledState() { BreakRoof(sprites[0], _damagedSprite3); }

}  // namespace Zelv::Physics
