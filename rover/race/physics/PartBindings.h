#pragma once
// Bindings of the wheel hub and of the rover-wide body constraints, beside the part bindings.
namespace Zelv::Physics {

class RoverPhysicsElement;

// Gives a wheel part's behaviour the hinge that holds its hub: the hinge on a body of the part
// whose connected body is one of its wheels.
void BindWheelHub(RoverPhysicsElement& element);
// Freezes (or frees) the x position of the element's main body; frees every constraint when false.
void FreezeElementX(RoverPhysicsElement& element, bool freeze);

}  // namespace Zelv::Physics
