/*
 * Gives each physics test an empty world and a text log to check it against. The fixture resets
 * the loop, the physics settings and the log around each test, and its static helpers build
 * objects that Step then advances by hand. Probes on those objects write into the one shared log,
 * so its order is the order of the callbacks across objects.
 */
#pragma once
// Shared fixture of the physics tests: a clean world, objects with bodies and colliders, and a
// probe that records the physics callbacks it gets.
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pt {

// A function-local static in an inline function is one vector for the whole test program, so tests
// in different sources share it and must start by clearing it.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Notes "<id>.<Callback>:<other object>" for every physics callback.
class ContactProbe : public engine::Component {
public:
    explicit ContactProbe(std::string i = "probe") : id(std::move(i)) {}
    std::string id;
    engine::Vector2 lastRelativeVelocity;
    std::vector<engine::ContactPoint2D> lastContacts;
    engine::PhysicsMaterialPtr lastOtherMaterial;
    // A null collider is logged as "null" instead of being dereferenced.
    void Note(const char* what, engine::Collider2D* other) {
        Log().push_back(id + "." + what + ":" + (other ? other->GetGameObject()->Name() : "null"));
    }
    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        lastRelativeVelocity = c.RelativeVelocity();
        lastContacts = c.Contacts();
        lastOtherMaterial = c.GetOtherCollider()->Material();
        Note("Enter", c.GetOtherCollider());
    }
    // Refreshes the contacts but not the velocity, so lastRelativeVelocity still holds the value
    // of the latest Enter.
    void OnCollisionStay2D(const engine::Collision2D& c) override {
        lastContacts = c.Contacts();
        Note("Stay", c.GetOtherCollider());
    }
    void OnCollisionExit2D(const engine::Collision2D& c) override { Note("Exit", c.GetOtherCollider()); }
    void OnTriggerEnter2D(engine::Collider2D* o) override { Note("TriggerEnter", o); }
    void OnTriggerStay2D(engine::Collider2D* o) override { Note("TriggerStay", o); }
    void OnTriggerExit2D(engine::Collider2D* o) override { Note("TriggerExit", o); }
    void OnJointBreak2D(engine::Joint2D*) override { Log().push_back(id + ".JointBreak"); }
};

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Loop::Reset();
        engine::Physics2D::ResetSettings();
        Log().clear();
    }
    // Runs after a failed assertion too, so an aborted test leaves no objects or settings to the
    // next one.
    void TearDown() override {
        engine::Loop::Reset();
        engine::Physics2D::ResetSettings();
        Log().clear();
    }

    // Bypasses the loop: 50 steps are exactly one second, and no Update runs.
    static void Step(int n = 1) {
        for (int i = 0; i < n; ++i) engine::Physics2D::Simulate(0.02f);
    }

    static engine::GameObject* Make(const std::string& name, engine::Vector2 pos, engine::GameObject* parent = nullptr) {
        auto* go = engine::GameObject::Create(name, parent);
        go->GetTransform()->SetPosition({pos.x, pos.y, 0});
        return go;
    }
    // A static box collider (no body).
    static engine::BoxCollider2D* Ground(engine::Vector2 pos = {0, -0.5f}, engine::Vector2 size = {20, 1}, int layer = 0) {
        auto* go = Make("Ground", pos);
        go->SetLayer(layer);
        auto* box = go->AddComponent<engine::BoxCollider2D>();
        box->SetSize(size);
        return box;
    }
    // The body is dynamic unless the test changes it, and at density 1 its mass equals the area of
    // the box.
    static engine::Rigidbody2D* Box(const std::string& name, engine::Vector2 pos, engine::Vector2 size = {1, 1}, int layer = 0) {
        auto* go = Make(name, pos);
        go->SetLayer(layer);
        auto* rb = go->AddComponent<engine::Rigidbody2D>();
        go->AddComponent<engine::BoxCollider2D>()->SetSize(size);
        return rb;
    }
};

}  // namespace pt
