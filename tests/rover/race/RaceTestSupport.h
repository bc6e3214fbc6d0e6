/*
 * Lets race code run without a physics engine. The fakes implement the collider, body and joint
 * interfaces by storing what they are told in public fields, which tests set beforehand or read
 * afterwards; nothing moves or collides by itself. RaceTest ties them to part objects and feeds
 * part values from a table. Through MakePart, Join and BuildHub, called in that order, a test gets
 * a working hub on a cockpit.
 */
#pragma once
// Fakes of the physics handles, a part table, and a fixture that resets the world and the race
// services for every test.
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverPhysicsElement.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace racetest {

using namespace Zelv::Physics;
using Zelv::Data::RoverPartCategories;
using Zelv::Data::RoverPartProperties;

// Records instead of colliding: a test reads from it whether it was switched off and which
// colliders it was told to ignore.
struct FakeCollider final : IPartCollider {
    bool alive = true, enabled = true;
    float radius = 0;
    engine::GameObject* object = nullptr;
    std::vector<IPartCollider*> ignored;
    bool Alive() const override { return alive; }
    engine::GameObject* Object() const override { return object; }
    void SetEnabled(bool e) override { enabled = e; }
    // Only requests to ignore are noted; a call with false leaves the list unchanged.
    void IgnoreCollision(IPartCollider& other, bool ignore) override { if (ignore) ignored.push_back(&other); }
    float Radius() const override { return radius; }
};

// Holds a body's state without simulating it. A velocity doesn't change the position, and an
// impulse or force doesn't change the velocity, so tests that need movement set the fields
// themselves.
struct FakeBody final : IPartBody {
    bool alive = true, simulated = true, frozen = false, neverSleep = false;
    float mass = 1, angularVelocity = 0, friction = 0.4f, torque = 0, angularImpulse = 0;
    engine::Vector2 position{0, 0}, velocity{0, 0}, impulse{0, 0}, force{0, 0};
    engine::GameObject* object = nullptr;
    bool Alive() const override { return alive; }
    engine::GameObject* Object() const override { return object; }
    float Mass() const override { return mass; }
    void SetMass(float m) override { mass = m; }
    bool Simulated() const override { return simulated; }
    void SetSimulated(bool s) override { simulated = s; }
    engine::Vector2 Position() const override { return position; }
    engine::Vector2 Velocity() const override { return velocity; }
    void SetVelocity(engine::Vector2 v) override { velocity = v; }
    float AngularVelocity() const override { return angularVelocity; }
    void SetAngularVelocity(float w) override { angularVelocity = w; }
    // Torque, impulses and forces add up over calls and are not cleared by a frame, so after
    // several steps a test reads their sum.
    void AddTorque(float t) override { torque += t; }
    void AddImpulse(engine::Vector2 i) override { impulse = impulse + i; }
    void AddAngularImpulse(float i) override { angularImpulse += i; }
    // The point of application is dropped; just the total force is kept.
    void AddForceAtPosition(engine::Vector2 f, engine::Vector2) override { force = force + f; }
    void SetFreezeRotation(bool f) override { frozen = f; }
    void SetNeverSleep() override { neverSleep = true; }
    void SetFriction(float f) override { friction = f; }
    float Friction() const override { return friction; }
    float rotation = 0;
    float Rotation() const override { return rotation; }
    // Takes the given angle at once, not over the next physics step.
    void MoveRotation(float d) override { rotation = d; }
};

// Breaks only when a test says so: the break force and torque are stored and not compared with any
// load.
struct FakeJoint final : IPartJoint {
    bool alive = true, enabled = true;
    // So large that the joint counts as unbreakable until code sets a real strength.
    float breakForce = 1e30f, breakTorque = 1e30f;
    engine::GameObject* holder = nullptr;
    engine::GameObject* connected = nullptr;
    bool Alive() const override { return alive; }
    engine::GameObject* HolderObject() const override { return holder; }
    engine::GameObject* ConnectedObject() const override { return connected; }
    float BreakForce() const override { return breakForce; }
    void SetBreakForce(float f) override { breakForce = f; }
    void SetBreakTorque(float t) override { breakTorque = t; }
    void SetEnabled(bool e) override { enabled = e; }
    // The fake stays in memory and merely reports that it is gone, so pointers held by a test
    // remain usable.
    void Destroy() override { alive = false; }
};

// The part values the tests read, by part id.
struct PartTable {
    std::map<std::string, std::map<RoverPartProperties, float>> values;
    // The category stored beside the values is handed back to the caller together with the
    // modifier.
    std::map<std::string, std::pair<RoverPartCategories, std::map<RoverPartProperties, float>>> modifiers;
};

class RaceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A part object with its element (inactive until Activate, so templates' fields can be set).
    RoverPhysicsElement* MakePart(const std::string& name, const std::string& partId, RoverPartCategories category,
                                  float health = 10, int32_t controls = 0);
    // Two joints (one carried by each part) between a and b, as the builder makes them.
    void Join(RoverPhysicsElement* a, RoverPhysicsElement* b);
    // Looks among the joints the holder carries, so swapping the arguments gives the other joint
    // of the pair. Null when the two aren't neighbours.
    std::shared_ptr<FakeJoint> JointBetween(RoverPhysicsElement* holder, RoverPhysicsElement* other) const;
    // A hub on the cockpit, set up over the given parts in the builder's order.
    RoverBlackBox* BuildHub(RoverPhysicsElement* cockpit, const std::vector<RoverPhysicsElement*>& parts);
    // The lookup reads the table at each call, so a value changed later is seen by the next read,
    // though not by code that has already copied the old one.
    void SetValue(const std::string& partId, RoverPartProperties p, float v) { table.values[partId][p] = v; }

    StandInGameStates& States() { return RaceStandIns().states; }
    StandInRoverSounds& Sounds() { return RaceStandIns().sounds; }
    StandInRoverEffects& Effects() { return RaceStandIns().effects; }
    StandInTrack& Track() { return RaceStandIns().track; }

    // Read by the functions installed in SetUp for as long as the test runs.
    PartTable table;
    engine::LogCapture log;
    // Keeps the joints in the order they were made. Join(a, b) adds a's joint and then b's.
    std::vector<std::shared_ptr<FakeJoint>> joints;
};

}  // namespace racetest
