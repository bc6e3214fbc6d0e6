#pragma once
// The rover's side of the replays: the shadow items of the built rover (which the recorder samples)
// and the shadow rover, built from a replay record out of each part's shadow template.
#include "engine/kernel/GameObject.h"
#include "race/replay/ReplayStream.h"
#include "race/replay/ShadowItems.h"

#include <map>
#include <string>
#include <vector>

namespace Zelv::Physics {

class RoverBuilder;

// Every built part's shadow items in build order. A part without one gets the kind its shadow
// plays back: a wheel item turning its "Tyre" (with its "Hub"), or its rollers ("Roller0", ...); a
// propeller item turning "Blade/BladeLook"; a toggle item when it has a "Flame"; else a plain item.
// The cockpit's items are marked as the cockpit's.
std::vector<ReplaySystem::RoverShadowBaseItem*> GetRoverRealShadowItems(RoverBuilder& builder);

// Builds the shadow rover of a record under `parent` and places the parent at the recorded start.
// Parts the catalogue no longer knows, or that have no shadow template, are left out (logged).
// Empty when the builder is not active and enabled.
std::vector<ReplaySystem::RoverShadowBaseItem*> BuildShadowRover(RoverBuilder& builder, const ReplaySystem::ReplayStream& record,
                                                                 engine::GameObject& parent);

// Dresses every pilot under a shadow rover in a recorded outfit; from then on it no longer follows
// the player's own outfit.
void DressShadowPilot(engine::GameObject& root, const std::map<Data::SkinPartClothes, std::string>& skins);

// Where the built race rover was placed: its container's world position.
engine::Vector3 RaceRoverStart(RoverBuilder& builder);

// Makes the replay controller build its shadow rovers with the scene's rover builder and record the
// start of a run where the race rover was placed.
void InstallShadowRoverBuild();

}  // namespace Zelv::Physics
