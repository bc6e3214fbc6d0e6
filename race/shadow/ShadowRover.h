#pragma once
// The rover's side of the replays: the shadow items of the built rover (which the recorder samples)
// and the shadow rover, built from a replay record out of each part's shadow template.
#include "engine/kernel/GameObject.h"
#include "race/replay/ReplayStream.h"
#include "race/replay/ShadowItems.h"

#include <vector>

namespace Zelv::Physics {

class RoverBuilder;

// Every built part's shadow items in build order; a part without one gets a plain item. The
// cockpit's items are marked as the cockpit's.
std::vector<ReplaySystem::RoverShadowBaseItem*> GetRoverRealShadowItems(RoverBuilder& builder);

// Builds the shadow rover of a record under `parent` and places the parent at the recorded start.
// Parts the catalogue no longer knows, or that have no shadow template, are left out (logged).
// Empty when the builder is not active and enabled.
std::vector<ReplaySystem::RoverShadowBaseItem*> BuildShadowRover(RoverBuilder& builder, const ReplaySystem::ReplayStream& record,
                                                                 engine::GameObject& parent);

// Makes the replay controller build its shadow rovers with the scene's rover builder.
void InstallShadowRoverBuild();

}  // namespace Zelv::Physics
