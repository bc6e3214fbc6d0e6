/*
 * Registers the render component types under the names given here, all in one call.
 */
#include "engine/kernel/Fields.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraRig.h"
#include "engine/render/Light2D.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

namespace engine::render {

// Each name matches its class name, and a new component type needs its own line here. Drawable has
// none: its GetBounds and Emit are pure virtual, so it cannot be created itself.
void RegisterRenderComponents() {
    RegisterComponent<SpriteRenderer>("SpriteRenderer");
    RegisterComponent<SpriteMask>("SpriteMask");
    RegisterComponent<SortingGroup>("SortingGroup");
    RegisterComponent<Camera>("Camera");
    RegisterComponent<Light2D>("Light2D");
    RegisterComponent<LineRenderer>("LineRenderer");
    RegisterComponent<MeshRenderer>("MeshRenderer");
    RegisterComponent<ParticleSystem>("ParticleSystem");
    RegisterComponent<Animator>("Animator");
    RegisterComponent<VirtualCamera>("VirtualCamera");
    RegisterComponent<CameraBrain>("CameraBrain");
}

}  // namespace engine::render
