#include "engine/physics/PhysicsInternal.h"

namespace engine::detail {

void ApplyEffectors(PhysicsWorld&) {}

}  // namespace engine::detail
