#include "rover/race/WheelVariants.h"

namespace Zelv::Physics {

float RoverPartStickyWheelSpecialPhysics::BreakingMotorTorque() const {
    return MainWheel() ? MainWheel()->motorForceCurve().Evaluate(0) : 0.f;
}

void RoverPartStickyWheelSpecialPhysics::AccelerateWheels(float h, float target) {
    for (RoverPartWheelComponentPhysics* w : AdditionalWheel()) AccelerateWheel(w, h, target);
}

}  // namespace Zelv::Physics
