// Sticky wheel and chain saw.
#include "SpecialTestSupport.h"

#include "rover/race/WheelVariants.h"

namespace racetest {
namespace {

class WheelVariantTest : public SpecialPartTest {
protected:
    template <typename T>
    T* AddWheelOf(const std::string& name, float power, std::vector<std::shared_ptr<FakeBody>>& bodies, int bodyCount) {
        auto* part = MakePart(name, "part_" + name, RoverPartCategories::Wheel, 10);
        SetValue("part_" + name, RoverPartProperties::MaxSpeed, 160);
        SetValue("part_" + name, RoverPartProperties::Power, power);
        auto* go = part->GetGameObject();
        go->SetActive(false);
        RoverPartWheelComponentPhysics* first = nullptr;
        for (int i = 0; i < bodyCount; ++i) {
            auto* o = engine::GameObject::Create(name + "Tyre" + std::to_string(i), go);
            auto body = std::make_shared<FakeBody>();
            auto circle = std::make_shared<FakeCollider>();
            circle->radius = 0.5f;
            auto* tyre = o->AddComponent<RoverPartWheelComponentPhysics>();
            tyre->WheelRigidbody = body;
            tyre->WheelCollider = circle;
            bodies.push_back(body);
            if (!first) first = tyre;
        }
        auto* w = go->AddComponent<T>();
        w->_roverPhysicsElement = part;
        w->_wheel = std::make_shared<RoverPartWheelSpecialPhysics::Wheel>();
        w->_wheel->WheelComponent = first;
        w->_wheel->_maxWheelMotorSpeed = 160.f / 3.6f;
        w->_wheel->_maxWheelMotorBackSpeed = -10;
        go->SetActive(true);
        Join(cockpit, part);
        parts.push_back(part);
        return w;
    }
};

TEST_F(WheelVariantTest, StickyWheelDrivesEveryBodyOnItsOwn) {
    std::vector<std::shared_ptr<FakeBody>> bodies;
    auto* sticky = AddWheelOf<RoverPartStickyWheelSpecialPhysics>("sticky", 12, bodies, 2);
    Build();
    const auto& curve = sticky->MainWheel()->motorForceCurve();
    EXPECT_FLOAT_EQ(sticky->BreakingMotorTorque(), curve.Evaluate(0));
    const float max = sticky->MainWheel()->MaxWheelRPM();
    bodies[0]->angularVelocity = 10 * -6;          // slow: gets torque
    bodies[1]->angularVelocity = max * -6;         // at the limit: held at the target
    sticky->Accelerate(0.5f);
    EXPECT_NEAR(bodies[0]->torque, -curve.Evaluate(10), 1e-2);
    EXPECT_EQ(bodies[1]->torque, 0.f);
    EXPECT_NEAR(bodies[1]->angularVelocity, max * 0.5f * -6, 1e-2);  // not copied from the first body
    // No spring damage, whatever the spring.
    const int health = sticky->RPE()->Health().Value();
    sticky->MakeWheelDamage();
    EXPECT_EQ(sticky->RPE()->Health().Value(), health);
}

TEST_F(WheelVariantTest, ChainSawPowerScales) {
    std::vector<std::shared_ptr<FakeBody>> a, b;
    auto* saw = AddWheelOf<RoverPartChainSawSpecialPhysics>("saw", 2, a, 1);
    auto* plain = AddWheelOf<RoverPartWheelSpecialPhysics>("plain", 20, b, 1);
    Build();
    EXPECT_FLOAT_EQ(saw->DamagePower(), 0.03f);
    EXPECT_FLOAT_EQ(saw->Power(), 20);
    EXPECT_NEAR(saw->MainWheel()->motorForceCurve().Evaluate(0), plain->MainWheel()->motorForceCurve().Evaluate(0), 1e-3);
}

}  // namespace
}  // namespace racetest
