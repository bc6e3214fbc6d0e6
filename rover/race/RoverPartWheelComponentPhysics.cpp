/*
 * Turns the physics layer's contact and trigger notifications into one ground surface and material
 * for the wheel, and converts the body's motion to and from RPM. Solid contacts and surface
 * triggers are remembered separately as they arrive; FixedUpdate then publishes one of the two,
 * triggers first. Listeners hear of events at once, before the next publication. With a missing or
 * dead body the readings are 0 and the setters do nothing.
 */
#include "rover/race/RoverPartWheelComponentPhysics.h"

#include "core/toolkit/Presets.h"

#include <cmath>

namespace Zelv::Physics {

using Presets::LayerHelper;
using Presets::LayerPresets;

RoverPartWheelComponentPhysics::GroundSurface RoverPartWheelComponentPhysics::GetSurfaceByLayer(int layer) {
    switch (layer) {
        case LayerPresets::Water: return GroundSurface::Swamp;
        case LayerPresets::TerrainDust: return GroundSurface::Dust;
        case LayerPresets::RoverPhysicFender: return GroundSurface::Fender;
        case LayerPresets::TerrainDirt: return GroundSurface::Dirt;
        case LayerPresets::TerrainGrass: return GroundSurface::Grass;
        default: return GroundSurface::Normal;
    }
}

void RoverPartWheelComponentPhysics::Awake() {
    // Takes effect only if the body is already bound when Awake runs.
    if (WheelRigidbody && WheelRigidbody->Alive()) WheelRigidbody->SetNeverSleep();
}

float RoverPartWheelComponentPhysics::RealRPM() const {
    return WheelRigidbody && WheelRigidbody->Alive() ? WheelRigidbody->AngularVelocity() / -RPMToAngVel : 0.f;
}

void RoverPartWheelComponentPhysics::SetRealRPM(float rpm) {
    if (WheelRigidbody && WheelRigidbody->Alive()) WheelRigidbody->SetAngularVelocity(rpm * -RPMToAngVel);
}

// Keeps the sign of the body's spin: -900 degrees per second gives -15.705, rounded to -16.
float RoverPartWheelComponentPhysics::RadianAngularVelocity() const {
    if (!WheelRigidbody || !WheelRigidbody->Alive()) return 0;
    return std::nearbyint(WheelRigidbody->AngularVelocity() * 0.01745f);
}

float RoverPartWheelComponentPhysics::CenterVelocity() const {
    if (!WheelRigidbody || !WheelRigidbody->Alive()) return 0;
    return std::nearbyint(WheelRigidbody->Velocity().Magnitude());
}

float RoverPartWheelComponentPhysics::Friction() const {
    return WheelRigidbody && WheelRigidbody->Alive() ? WheelRigidbody->Friction() : 0.f;
}

// Friction() does not multiply by 5 again, so the two are not inverses: setting 5 hands the body
// 1.
void RoverPartWheelComponentPhysics::SetFriction(float value) {
    if (WheelRigidbody && WheelRigidbody->Alive()) WheelRigidbody->SetFriction(value / 5.f);
}

float RoverPartWheelComponentPhysics::RootRotation() const {
    const float z = GetTransform()->EulerAngles().z;
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 below.
    const float r = std::fmod(z, 360.f);
    return r < 0 ? r + 360.f : r;
}

void RoverPartWheelComponentPhysics::TakeContact(const WheelContact& contact) {
    HasCollision = true;
    _hardSurface = GetSurfaceByLayer(contact.otherLayer);
    _hardSurfacePhysicMaterial = contact.otherMaterial;
    CollisionPoint = {contact.point.x, contact.point.y, 0};
    CollisionNormal = {contact.normal.x, contact.normal.y, 0};
}

void RoverPartWheelComponentPhysics::OnContactStart(const WheelContact& contact) {
    // Another wheel is not ground, so it leaves the surface and contact point alone, yet listeners
    // are still told of it.
    if (contact.otherLayer != LayerPresets::RoverPhysicWheels) TakeContact(contact);
    ContactStarted.Invoke(contact);
}

void RoverPartWheelComponentPhysics::OnContactStay(const WheelContact& contact) {
    if (contact.otherLayer != LayerPresets::RoverPhysicWheels) TakeContact(contact);
    ContactStayed.Invoke(contact);
}

// Clears the ground state whichever contact ended; one that is still held fills it again at its
// next stay.
void RoverPartWheelComponentPhysics::OnContactEnd() {
    HasCollision = false;
    CollisionPoint = {0, 0, 0};
    CollisionNormal = {0, 0, 0};
    _hardSurface = GroundSurface::Normal;
    _hardSurfacePhysicMaterial = nullptr;
    ContactEnded.Invoke();
}

// The most recently entered trigger that still exists decides the surface. Both lists must lose
// the same index, or surfaces would be paired with the wrong triggers; walking backwards keeps the
// remaining indices valid while erasing.
void RoverPartWheelComponentPhysics::TakeLastTrigger() {
    // Triggers destroyed since they were entered no longer count.
    for (size_t i = _surfaceTriggers.size(); i-- > 0;)
        if (!_surfaceTriggers[i]) {
            _surfaceTriggers.erase(_surfaceTriggers.begin() + long(i));
            _triggerInfo.erase(_triggerInfo.begin() + long(i));
        }
    if (_surfaceTriggers.empty()) {
        _triggerSurface = GroundSurface::Normal;
        _triggerSurfacePhysicMaterial = nullptr;
    } else {
        _triggerSurface = _triggerInfo.back().surface;
        _triggerSurfacePhysicMaterial = _triggerInfo.back().material;
    }
}

void RoverPartWheelComponentPhysics::OnSurfaceTriggerEnter(engine::GameObject* trigger, SurfaceMaterialPtr material) {
    if (trigger) TriggerEntered.Invoke(trigger);
    if (!trigger || !LayerHelper::IsTerrainOrFluid(trigger)) return;
    // A trigger already listed keeps its place in the order and its first material.
    for (const auto& t : _surfaceTriggers)
        if (t.Get() == trigger) return;
    _surfaceTriggers.emplace_back(trigger);
    _triggerInfo.push_back({GetSurfaceByLayer(trigger->Layer()), std::move(material)});
    TakeLastTrigger();
}

void RoverPartWheelComponentPhysics::OnSurfaceTriggerExit(engine::GameObject* trigger) {
    if (trigger) TriggerExited.Invoke(trigger);
    for (size_t i = 0; i < _surfaceTriggers.size(); ++i)
        if (_surfaceTriggers[i].Get() == trigger) {
            _surfaceTriggers.erase(_surfaceTriggers.begin() + long(i));
            _triggerInfo.erase(_triggerInfo.begin() + long(i));
            break;
        }
    // The surface falls back to the trigger entered before: after entering A then B, leaving B
    // brings A's surface back.
    TakeLastTrigger();
}

void RoverPartWheelComponentPhysics::FixedUpdate() {
    // Repeated here because a trigger can be destroyed without an exit being reported.
    TakeLastTrigger();
    // Triggers win over solid contact: a wheel standing on dirt inside water publishes Swamp.
    if (!_surfaceTriggers.empty()) {
        CollisionSurface.SetValue(_triggerSurface);
        CollisionSurfacePhysicsMaterial.SetValue(_triggerSurfacePhysicMaterial);
    } else {
        CollisionSurface.SetValue(_hardSurface);
        CollisionSurfacePhysicsMaterial.SetValue(_hardSurfacePhysicMaterial);
    }
}

}  // namespace Zelv::Physics
