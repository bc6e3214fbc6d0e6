#pragma once
// The game flow's garage slot filled by the construction grid: the game modes place, show and
// aim the camera at the grid through it. The grid is made from its template under the main
// scene's "RoverConstructor" object the first time the flow asks for it.
#include "core/flow/FlowServices.h"

namespace Zelv {

class RoverConstructor;

class GarageFlow final : public Flow::IGarage {
public:
    static constexpr const char* GRID_TEMPLATE = "Assets/GameData/AAResources/Garage/RoverConstructor.prefab";
    void SetConstructorWorldPos(float x, float y) override;
    void ShowConstructor() override;
    // The built rover belongs to the rover builder; nothing to clear on the grid.
    void ClearPhysicsModel() override {}
    engine::Transform* ConstructorTransform() override;
    // The scene's grid, made when there is none; nullptr when the template cannot be loaded.
    RoverConstructor* Grid();
};

// Puts the grid into the flow's garage slot.
void InstallGarageInFlow();

}  // namespace Zelv
