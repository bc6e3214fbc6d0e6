/*
 * Turns contacts, acid and broken joints into changes of a part's health, state and neighbour
 * tables. Initialize records the template masses, loads health and mass from the property source
 * and subscribes to the separate joints; the rest relies on that having run. Collisions, acid and
 * developer clicks meet in BringDamageToPart, which at 0 health opens the joints and hands over to
 * MakePartBroken. Opened joints are not removed at once: the physics layer breaks them later and
 * reports back through OnPartJointBreak, which clears the link from NearElements on both sides. A
 * link can therefore stand in either part's table, and code that cuts one has to look at both.
 */
#include "rover/race/RoverPhysicsElement.h"

#include "core/toolkit/Presets.h"
#include "engine/base/Log.h"
#include "engine/kernel/Routine.h"
#include "rover/race/Cockpits.h"
#include "rover/race/PilotController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPartBaseSpecialPhysics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zelv::Physics {

using Data::RoverPartCategories;
using Data::RoverPartProperties;
using Presets::LayerHelper;
using Presets::LayerPresets;
using Presets::PhysicPresets;

namespace {
// Both sources are shared by all parts and consulted at each call, so a replacement affects the
// next read only; health and mass already taken by SetupProperties stay as they are.
PartPropertySource g_propertySource;
PartModifierSource g_modifierSource;

// The function is taken by value so that the coroutine owns it across the wait; a reference could
// dangle by the time the delay has passed.
engine::Routine DelayedCall(float delay, std::function<void()> fn) {
    co_await engine::WaitForSeconds(delay);
    if (fn) fn();
}
}  // namespace

float GetPartProperty(std::string_view partId, RoverPartProperties property) {
    if (g_propertySource) return g_propertySource(partId, property);
    return Data::RoverPartsManager::Instance().GetCurrentPropertyValue(partId, property);
}

void SetPartPropertySource(PartPropertySource source) { g_propertySource = std::move(source); }

float GetPartModifier(std::string_view partId, RoverPartProperties property, RoverPartCategories& category) {
    // Reset before the source runs, so a source that leaves the category untouched yields None
    // instead of the caller's old value.
    category = RoverPartCategories::None;
    if (g_modifierSource) return g_modifierSource(partId, property, category);
    return Data::RoverPartsManager::Instance().GetCurrentPropertyMultiplierValue(partId, property, category);
}

void SetPartModifierSource(PartModifierSource source) { g_modifierSource = std::move(source); }

RoverPhysicsElement* RoverPartBaseSpecialPhysics::Element() const {
    return GetGameObject() ? GetGameObject()->GetComponentInParent<RoverPhysicsElement>(true) : nullptr;
}

RoverPhysicsElement* RoverPhysicsElement::ElementOf(engine::GameObject* object) {
    return object ? object->GetComponentInParent<RoverPhysicsElement>(true) : nullptr;
}

float RoverPhysicsElement::Mass() const {
    float sum = 0;
    for (const auto& [b, templateMass] : _allRigidbodies)
        if (b && b->Alive()) sum += b->Mass();
    return sum;
}

std::vector<BodyPtr> RoverPhysicsElement::AllBodies() const {
    std::vector<BodyPtr> out;
    std::vector<engine::GameObject*> seen;
    auto add = [&](const std::vector<BodyPtr>& list) {
        for (const BodyPtr& b : list) {
            // Bodies are compared by their object, not by handle, so two handles on one object
            // count once and the first one added is kept.
            if (!b || !b->Alive() || std::find(seen.begin(), seen.end(), b->Object()) != seen.end()) continue;
            seen.push_back(b->Object());
            out.push_back(b);
        }
    };
    add(bodies);
    add(brokenPieces);
    engine::GameObject* go = GetGameObject();
    if (auto* pilot = go->GetComponentInChildren<PilotController>(true)) add(pilot->rbList);
    // The pilot reached through a roofed cockpit may be the one already found among the children;
    // the check in add drops the repeats.
    for (auto* roofed : go->GetComponents<RoofedCockpit>()) {
        if (auto* pilot = roofed->_pilotController.Get()) add(pilot->rbList);
        if (auto* ice = dynamic_cast<RoverPartIceCockpitSpecialPhysics*>(roofed)) add(ice->brokenPieces);
    }
    return out;
}

// Scales from the recorded template mass, not the current one, so repeated calls do not compound.
// With a modifier of 5, w = 10 gives a body of template mass 1.5 a mass of 3. The bodies add up to
// w only if their template masses add up to the modifier.
void RoverPhysicsElement::SetMass(float w) {
    for (const auto& [b, templateMass] : _allRigidbodies)
        if (b && b->Alive()) b->SetMass(w / float(PhysicPresets::MASS_MODIFIER) * templateMass);
}

void RoverPhysicsElement::Initialize() {
    ElementState = ElementStates::Enabled;
    // The masses must be read before SetupProperties, whose SetMass overwrites them using this
    // very record. Running this again after that would take the scaled masses for template masses.
    _allRigidbodies.clear();
    for (const auto* list : {&bodies, &brokenPieces})
        for (const auto& b : *list)
            if (b && b->Alive()) _allRigidbodies.emplace_back(b, b->Mass());
    SetupProperties();
    // Earlier subscriptions go first, otherwise a joint would report the same break twice.
    for (auto& [joint, token] : _separateSubscriptions)
        if (joint) joint->OnJointBreak.Remove(token);
    _separateSubscriptions.clear();
    for (const auto& sj : separateJoints) {
        if (!sj) continue;
        // The handler holds a Ref instead of the bare pointer, so a joint that breaks after this
        // element is gone is ignored.
        engine::Ref<RoverPhysicsElement> self(this);
        auto token = sj->OnJointBreak.Add([self](const JointPtr& j) {
            if (self) self->OnPartJointBreak(j);
        });
        _separateSubscriptions.emplace_back(sj, token);
    }
    // Behaviours come last because they may read the health, mass and state set above.
    for (auto* behaviour : GetGameObject()->GetComponentsInChildren<RoverPartBaseSpecialPhysics>(true))
        behaviour->Initialize();
}

void RoverPhysicsElement::SetupProperties() {
    const std::string id = GetElementID();
    const float health = GetPartProperty(id, RoverPartProperties::Health);
    _durability = health * float(PhysicPresets::DURABILITY_MODIFIER);
    SetMass(GetPartProperty(id, RoverPartProperties::Mass));
    // The fraction is dropped: a property of 99.9 gives 99 whole points, while the durability
    // above keeps the full value. The maximum is stored before the health, so HPPercent already
    // divides by the new one when the health changes.
    _maxHealth = static_cast<int>(health);
    int start = _maxHealth;
    if (auto* cp = RaceServices().track->ActiveCheckpoint()) {
        // A checkpoint stores health under the element's name; a part it does not list starts at
        // full health.
        auto it = cp->PartsHealth.find(Name());
        if (it != cp->PartsHealth.end()) start = it->second;
    }
    _health.SetValue(start);
}

// The impact speed is the damage. The filters run before the event, so listeners hear only of
// contacts that count: a wheel rolling on terrain, track decor and contacts with other working
// parts cost nothing. A disabled part still takes damage, a broken one does not.
void RoverPhysicsElement::OnPartCollisionEnter(const PartContact& contact) {
    if (!RoverBlackBox::Instance() || IsIndestructible) return;
    const int layer = contact.otherLayer;
    if (LayerHelper::IsTrackDecorLayer(layer)) return;
    if (LayerHelper::IsTerrainLayer(layer) && Category() == RoverPartCategories::Wheel) return;
    if (LayerHelper::IsPhysicPartLayer(layer)) return;
    if (ElementState == ElementStates::Broken) return;
    OnCollisionEnterRPE.Invoke(contact);
    float m = contact.relativeVelocity.Magnitude();
    // Debris hits softly: an impact at speed 20 against a disabled or broken part counts as 3.
    if (LayerHelper::IsDisabledOrBrokenPartLayer(layer)) m *= 0.15f;
    // A hit of at least the current health skips this sound, since MakePartBroken plays the
    // breaking effect.
    if (m < float(_health.Value()))
        RaceServices().sounds->PlayPartHitEffect(SpecialAudioFX::PartGroundHit, layer, contact.relativeVelocity, contact.point);
    BringDamageToPart(m, contact.normal);
}

void RoverPhysicsElement::BringDamageToPart(float magnitude, std::optional<engine::Vector2>) {
    // NaN needs its own test because it compares false with 0 and would otherwise reach the
    // integer conversion.
    if (magnitude < 0 || std::isnan(magnitude)) {
        engine::log::Error("RoverPhysicsElement.BringDamageToPart: damage value is less than zero.");
        return;
    }
    // A part breaks once: later damage to a broken part deals nothing and breaks nothing again.
    if (ElementState == ElementStates::Broken) {
        Damaged.Invoke(this, 0);
        return;
    }
    const int health = _health.Value();
    // Capping before the conversion keeps health from going below 0 and huge magnitudes within the
    // range of int. Rounding up makes even a light touch cost a point: at 7 health, 2.1 deals 3
    // and leaves 4, while 50 deals 7 and leaves 0.
    const float capped = std::min(float(health), magnitude);
    const int dealt = static_cast<int>(std::ceil(capped));
    _health.SetValue(health - dealt);
    Damaged.Invoke(this, dealt);
    if (_health.Value() > 0) return;
    // The joints are opened first because MakePartBroken clears the NearElements this walks.
    // Listeners of PartWasBroken run in between, so they still see the neighbours, and
    // ElementState is not yet Broken.
    ReleaseAllNeighbourJoints();
    PartWasBroken.Invoke(this);
    if (_partRigidbody2D && _partRigidbody2D->Alive()) _partRigidbody2D->SetSimulated(false);
    MakePartBroken();
}

void RoverPhysicsElement::ReleaseAllNeighbourJoints() {
    for (const Near& near : NearElements) {
        if (RoverPhysicsElement* n = near.element.Get()) {
            // The neighbour may list joints to this part that are not in this part's own table, so
            // its entries pointing back are opened too. No entry is removed here; OnPartJointBreak
            // does that.
            for (const Near& back : n->NearElements) {
                if (back.element.Get() != this || !back.joint || !back.joint->Alive()) continue;
                back.joint->SetBreakForce(0);
                back.joint->SetBreakTorque(0);
            }
        }
        if (near.joint && near.joint->Alive()) {
            near.joint->SetBreakForce(0);
            near.joint->SetBreakTorque(0);
        }
    }
}

void RoverPhysicsElement::MakePartBroken() {
    LayerHelper::ChangeLayerRecursive(GetGameObject(), LayerPresets::BrokenRoverPhysicParts);
    RaceServices().sounds->PlayAudioEffect(Sounds::TypeSfx, OnPartBreakingAudioEffect);
    for (const Near& near : NearElements) {
        if (!near.joint || !near.joint->Alive()) continue;
        // Only joints whose connected end is this part, that is, those attached to it from the
        // other side.
        if (ElementOf(near.joint->ConnectedObject()) != this) continue;
        near.joint->SetBreakForce(0);
        near.joint->SetBreakTorque(0);
    }
    // Later breaks still tidy up, because OnPartJointBreak finds the neighbour through the joint
    // and not through this table.
    NearElements.clear();
    ElementState = ElementStates::Broken;
    for (const auto& sprite : _spritesToHideOnBroke)
        if (auto* r = sprite.Get()) r->SetEnabled(false);
    for (const auto& c : collidersToEnableOnBroke)
        if (c && c->Alive()) c->SetEnabled(true);
    if (brokenPartsParent) {
        if (PartMainCollider && PartMainCollider->Alive())
            PartMainCollider->SetEnabled(false);
        else
            engine::log::Warning("MakePartBroken: PartMainCollider is null!");
        if (disableAdditionalCollidersOnBreak) {
            for (const auto& c : PartAdditionalColliders)
                if (c && c->Alive()) c->SetEnabled(false);
        } else {
            // The additional colliders stay enabled but stop colliding with each other and the
            // main one; the null warning keeps missing ones silent.
            IgnoreAdditionalColliders(nullptr);
        }
        for (const auto& j : PartJoints) {
            if (j && j->Alive())
                j->SetEnabled(false);
            else
                engine::log::Warning("MakePartBroken: One of PartJoints is null!");
        }
        // The pieces wake only after the main collider is off, so they cannot collide with it.
        brokenPartsParent->SetActive(true);
        for (size_t i = 0; i < brokenPieces.size(); ++i) {
            ColliderPtr a = i < brokenPieceColliders.size() ? brokenPieceColliders[i] : nullptr;
            if (!a || !a->Alive()) {
                engine::log::Warning("MakePartBroken: One of BrokenPartColliders is null!");
                continue;
            }
            // Starting at i + 1 visits each pair once: three pieces give 0-1, 0-2 and 1-2. The
            // index checks allow for a collider list shorter than the piece list.
            for (size_t k = i + 1; k < brokenPieces.size(); ++k) {
                ColliderPtr b = k < brokenPieceColliders.size() ? brokenPieceColliders[k] : nullptr;
                if (b && b->Alive()) a->IgnoreCollision(*b, true);
            }
        }
        PushPieces();
    }
    if (Category() == RoverPartCategories::Package) MissingCargoOrPackage();
}

// Throws the pieces outwards from the part's origin with an impulse of fixed size 3, whatever
// their distance: an offset of (3, 4) gives (1.8, 2.4). A piece at the origin has no direction and
// gets no impulse. The upward force acts at the part's origin, so a piece lying to one side is
// also turned.
void RoverPhysicsElement::PushPieces() {
    const engine::Vector3 p3 = GetTransform()->Position();
    const engine::Vector2 origin{p3.x, p3.y};
    for (const auto& piece : brokenPieces) {
        if (!piece || !piece->Alive()) continue;
        const engine::Vector2 d = piece->Position() - origin;
        if (d.Magnitude() >= 0.00001f) piece->AddImpulse(d.Normalized() * 3.f);
        piece->AddForceAtPosition(engine::Vector2{0, 5}, origin);
    }
}

// A missing collider is reported once for itself and once for each live one before it: with three
// entries and the last missing, the warning appears three times.
void RoverPhysicsElement::IgnoreAdditionalColliders(const char* warning) {
    for (size_t i = 0; i < PartAdditionalColliders.size(); ++i) {
        const ColliderPtr& a = PartAdditionalColliders[i];
        if (!a || !a->Alive()) {
            if (warning) engine::log::Warning(warning);
            continue;
        }
        for (size_t k = i + 1; k < PartAdditionalColliders.size(); ++k) {
            const ColliderPtr& b = PartAdditionalColliders[k];
            if (!b || !b->Alive()) {
                if (warning) engine::log::Warning(warning);
                continue;
            }
            a->IgnoreCollision(*b, true);
        }
        if (PartMainCollider && PartMainCollider->Alive()) a->IgnoreCollision(*PartMainCollider, true);
    }
}

void RoverPhysicsElement::MakePartDisabled(bool withEffects) {
    if (withEffects) {
        auto& services = RaceServices();
        // The effect depends on the state before the cut, so it must be chosen before ElementState
        // is overwritten below. A part already disabled gets none.
        if (ElementState == ElementStates::Broken) {
            services.effects->Vibrate(Vibration::VibrationTypes::HeavyImpact);
            services.sounds->PlayAudioEffect(Sounds::TypeSfx, OnPartBreakingAudioEffect);
        } else if (ElementState == ElementStates::Enabled) {
            services.effects->Vibrate(Vibration::VibrationTypes::MediumImpact);
            services.sounds->PlayAudioEffect(Sounds::TypeSfx, OnJointBreakingAudioEffect);
        }
    }
    IgnoreAdditionalColliders("MakePartDisabled: One of PartAdditionalColliders is null!");
    for (const auto& c : collidersToEnableOnBroke)
        if (c && c->Alive()) c->SetEnabled(true);
    ElementState = ElementStates::Disabled;
    LayerHelper::ChangeLayerRecursive(GetGameObject(), LayerPresets::DisabledRoverPhysicParts);
    // Raised after the state and layer are set, so listeners see the part as Disabled.
    PartWasDisabled.Invoke(this);
    if (Category() == RoverPartCategories::Package) MissingCargoOrPackage();
}

void RoverPhysicsElement::MissingCargoOrPackage() {
    RaceServices().states->RequestFail(RaceEndReason::MissingCargoOrPackage);
}

// One broken joint separates the two parts completely: if two joints hold them together, the other
// is destroyed as well. The neighbour's table is cleaned and its event raised first, then this
// part's.
void RoverPhysicsElement::OnPartJointBreak(const JointPtr& joint) {
    if (!joint) return;
    // The neighbour is the element on the connected body's object or its nearest ancestor, whether
    // or not either part attaches through separate joint bodies.
    RoverPhysicsElement* other = ElementOf(joint->ConnectedObject());
    if (!other || other == this) {
        // Nothing to tell, but the broken joint must not stay in the table.
        std::erase_if(NearElements, [&](const Near& n) { return n.joint == joint; });
        return;
    }
    // Joints are gathered while the entries are erased and destroyed only afterwards, so nothing
    // that Destroy sets off can change the table during the walk, and it finds the links already
    // gone.
    std::vector<JointPtr> theirs;
    std::erase_if(other->NearElements, [&](const Near& n) {
        if (n.element.Get() != this) return false;
        theirs.push_back(n.joint);
        return true;
    });
    for (auto& j : theirs)
        if (j && j->Alive()) j->Destroy();
    // Listeners may destroy either part, so both are held as Refs and checked again after the
    // call.
    engine::Ref<RoverPhysicsElement> self(this), otherRef(other);
    other->OnJointBreak.Invoke(other);
    if (!self) return;
    std::vector<JointPtr> mine;
    std::erase_if(NearElements, [&](const Near& n) {
        // If the neighbour has gone meanwhile, otherRef yields null and entries whose element is
        // gone match as well; the broken joint itself goes in either case.
        if (n.element.Get() != otherRef.Get() && n.joint != joint) return false;
        mine.push_back(n.joint);
        return true;
    });
    for (auto& j : mine)
        if (j && j->Alive()) j->Destroy();
    OnJointBreak.Invoke(this);
}

void RoverPhysicsElement::BringAcidDamage(float damage, engine::Vector2) {
    if (ElementState != ElementStates::Enabled) return;
    BringDamageToPart(damage);
    // Taken after the damage: 150 points left of 200 report 0.75, and a part that has just broken
    // reports 0.
    const float fraction = _maxHealth > 0 ? std::clamp(float(_health.Value()) / float(_maxHealth), 0.f, 1.f) : 0.f;
    PartWasAcidHitted.Invoke(this, fraction);
}

int RoverPhysicsElement::Heal(int value) {
    if (value <= 0) {
        engine::log::Error("RoverPhysicsElement.Heal: heal value is less or equal zero.");
        return 0;
    }
    // Limited to the missing health: at 90 of 100, a value of 25 heals 10. The lower bound of 0
    // matters when the health is above the maximum, where the difference is negative.
    const int healed = std::max(0, std::min(_maxHealth - _health.Value(), value));
    _health.SetValue(_health.Value() + healed);
    return healed;
}

void RoverPhysicsElement::PlayChargingFX(float delay) {
    if (!IsActiveAndEnabled()) return;
    if (_chargingFXParticle) {
        engine::Ref<engine::render::ParticleSystem> glow = _chargingFXParticle;
        // The routine captures a Ref to the glow, so nothing plays if it disappears during the
        // delay.
        StartRoutine(DelayedCall(delay, [glow] {
            if (auto* ps = glow.Get()) ps->Play();
        }));
    } else if (chargingFX) {
        StartRoutine(DelayedCall(delay, chargingFX));
    }
}

void RoverPhysicsElement::OnPartClicked() {
    if (!DeveloperBuild) return;
    if (DisconnectionMode) {
        MakePartDisabled(true);
        // Disabling leaves NearElements untouched, so the joints can still be found and opened
        // here.
        ReleaseAllNeighbourJoints();
    }
    if (DestructionMode) BringDamageToPart(9999);
}

// Compares against pivots taken in the world when the part was bound, so the position must belong
// to the rover's layout at that moment, not to where it has since moved. On a tie the earlier
// joint wins; without separate joints the result is null.
RoverPhysicsElementAdditionalJoint* RoverPhysicsElement::NearestSeparateJoint(engine::Vector2 position) const {
    RoverPhysicsElementAdditionalJoint* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& sj : separateJoints) {
        if (!sj) continue;
        const float d = engine::Vector2::Distance(sj->jointPivot, position);
        if (d < bestDistance) {
            bestDistance = d;
            best = sj.Get();
        }
    }
    return best;
}

void RoverPhysicsElement::OnDestroy() {
    // The separate joints may outlive this element, so its handlers are taken off them here.
    for (auto& [joint, token] : _separateSubscriptions)
        if (joint) joint->OnJointBreak.Remove(token);
    _separateSubscriptions.clear();
}

}  // namespace Zelv::Physics
