/*
 * Gives tests of special parts a rover that can run: SetUp makes the cockpit and its battery,
 * AddWheel and AddPart hang more parts on the cockpit, and Build puts the hub over them and starts
 * the race state. The parts vector links these steps, with the cockpit first and the rest in the
 * order added. A part added after Build is not in the hub, since the hub is built from the vector
 * as it stands then.
 */
#pragma once
// A small rover for the special parts: a cockpit, a battery of 100 and a wheel (motor RPM range
// 44.4 / -10 before properties), plus whatever parts a test adds before Build().
#include "RaceTestSupport.h"

#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/UtilityParts.h"

#include <functional>

namespace racetest {

class SpecialPartTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        cockpit = MakePart("Cockpit", "part_cockpit", RoverPartCategories::Cockpit, 50);
        auto* bat = MakePart("Bat", "part_bat", RoverPartCategories::Battery);
        SetValue("part_bat", RoverPartProperties::Capacity, 100);
        // The object is off while the behaviour is added, so that its fields are set before it
        // wakes. AddWheel and AddPart do the same.
        bat->GetGameObject()->SetActive(false);
        bat->GetGameObject()->AddComponent<RoverPartBatterySpecialPhysics>()->_roverPhysicsElement = bat;
        bat->GetGameObject()->SetActive(true);
        Join(cockpit, bat);
        parts = {cockpit, bat};
    }

    RoverPartWheelSpecialPhysics* AddWheel(const std::string& name) {
        auto* part = MakePart(name, "part_wheel", RoverPartCategories::Wheel, 10);
        SetValue("part_wheel", RoverPartProperties::MaxSpeed, 160);
        SetValue("part_wheel", RoverPartProperties::Power, 12);
        auto* go = part->GetGameObject();
        go->SetActive(false);
        // The tyre is a child object with a body and collider of its own, apart from those
        // MakePart gave the wheel part.
        auto* bodyObject = engine::GameObject::Create(name + "Tyre", go);
        auto body = std::make_shared<FakeBody>();
        body->object = bodyObject;
        auto circle = std::make_shared<FakeCollider>();
        circle->radius = 0.5f;
        auto* tyre = bodyObject->AddComponent<RoverPartWheelComponentPhysics>();
        tyre->WheelRigidbody = body;
        tyre->WheelCollider = circle;
        auto* wheel = go->AddComponent<RoverPartWheelSpecialPhysics>();
        wheel->_roverPhysicsElement = part;
        wheel->_wheel = std::make_shared<RoverPartWheelSpecialPhysics::Wheel>();
        wheel->_wheel->WheelComponent = tyre;
        // 160 / 3.6 = 44.4, from the same 160 that the MaxSpeed property holds.
        wheel->_wheel->_maxWheelMotorSpeed = 160.f / 3.6f;
        wheel->_wheel->_maxWheelMotorBackSpeed = -10;
        go->SetActive(true);
        Join(cockpit, part);
        parts.push_back(part);
        return wheel;
    }

    // A part of the given behaviour, joined to the cockpit; set its template fields in `setup`.
    template <typename T>
    T* AddPart(const std::string& name, const std::string& id, RoverPartCategories category, float health,
               const std::function<void(T&, RoverPhysicsElement&)>& setup = {}) {
        auto* part = MakePart(name, id, category, health);
        part->GetGameObject()->SetActive(false);
        T* b = part->GetGameObject()->AddComponent<T>();
        // Runs while the object is still off, so fields set here are in place when the behaviour
        // wakes. Without a setup the template's defaults stand.
        if (setup) setup(*b, *part);
        part->GetGameObject()->SetActive(true);
        Join(cockpit, part);
        parts.push_back(part);
        return b;
    }

    // The cast holds because MakePart gives its parts a FakeBody.
    FakeBody& BodyOf(RoverPhysicsElement* e) { return static_cast<FakeBody&>(*e->_partRigidbody2D); }

    RoverBlackBox* Build() {
        hub = BuildHub(cockpit, parts);
        // Set after the hub is complete, so its setup runs before the race state is on.
        States().state = GameModeState::GAME_RUNING;
        return hub;
    }

    RoverPhysicsElement* cockpit = nullptr;
    std::vector<RoverPhysicsElement*> parts;
    RoverBlackBox* hub = nullptr;
};

}  // namespace racetest
