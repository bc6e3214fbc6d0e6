/*
 * Makes the garage grid's component types known to the engine under their string names, after
 * asking the render components to register themselves.
 */
#include "engine/kernel/Fields.h"
#include "engine/render/RenderSystem.h"
#include "rover/construction/ModelParts.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/construction/RoverModelElement.h"
#include "rover/construction/TrackPoints.h"

namespace Zelv {

void RegisterConstructionComponents() {
    engine::render::RegisterRenderComponents();
    // The initialiser of a function-local static runs a single time, so repeated calls do not
    // register these types again. The render registration above stands outside this guard and is
    // called every time.
    static const bool once = [] {
        engine::RegisterComponent<Construction::ModelOutline>("ModelOutline");
        engine::RegisterComponent<Construction::ConnectionCircle>("ConnectionCircle");
        engine::RegisterComponent<Construction::ParticleBurst>("ParticleBurst");
        engine::RegisterComponent<Data::DataItem::RoverModelElement>("RoverModelElement");
        engine::RegisterComponent<RoverConstructor>("RoverConstructor");
        engine::RegisterComponent<Physics::ChainRenderer>("ChainRenderer");
        engine::RegisterComponent<Physics::TransformFollower>("TransformFollower");
        engine::RegisterComponent<Physics::TransformGroundCaster>("TransformGroundCaster");
        return true;
    }();
    (void)once;
}

}  // namespace Zelv
