#include "engine/physics/PhysicsInternal.h"

namespace engine::detail {

void DestructionListener::SayGoodbye(b2Joint*) {}
void CheckJointBreaks(PhysicsWorld&) {}
void RegisterJointAndEffectorComponents() {}

}  // namespace engine::detail
