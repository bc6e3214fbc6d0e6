#pragma once
// Wheel kinds that change one aspect of the wheel: the sticky wheel drives every wheel body on its
// own and takes no spring damage; the chain saw's wheel power is ten times its catalogue Power.
#include "rover/race/RoverPartWheelSpecialPhysics.h"

namespace Zelv::Physics {

class RoverPartStickyWheelSpecialPhysics : public RoverPartWheelSpecialPhysics {
public:
    // The scaled motor curve at rest.
    float BreakingMotorTorque() const override;
    void AccelerateWheels(float h, float newTargetRPM) override;
    void MakeWheelDamage() override {}
};

class RoverPartChainSawSpecialPhysics : public RoverPartWheelSpecialPhysics {
public:
    // Writing p: damage p × 15 / 1000 per physics step of contact with an obstacle, wheel power p × 10.
    float Power() const override { return _wheelPower; }
    void SetPower(float p) override {
        _damagePower = p * 15.f / 1000.f;
        _wheelPower = p * 10.f;
    }
    float DamagePower() const { return _damagePower; }

private:
    float _damagePower = 0, _wheelPower = 0;
};

}  // namespace Zelv::Physics
