#pragma once
// The race rover over the physics layer: handles for bodies, colliders and joints, the binding of a
// built part to the physics components of its template, the contact relay, and the fixed joints
// the builder makes. InstallPhysicsBindings() puts them into the builder's hooks.
#include "rover/race/PartPhysics.h"

namespace engine {
class Rigidbody2D;
class Collider2D;
class Joint2D;
class GameObject;
}  // namespace engine

namespace Zelv::Physics {

class RoverPhysicsElement;

BodyPtr BodyHandle(engine::Rigidbody2D* body);
ColliderPtr ColliderHandle(engine::Collider2D* collider);
// One handle per joint, so that a joint reported broken compares equal to the one in a table.
JointPtr JointHandle(engine::Joint2D* joint);

void BindPartToPhysics(RoverPhysicsElement& element);
void InstallPhysicsBindings();

}  // namespace Zelv::Physics
