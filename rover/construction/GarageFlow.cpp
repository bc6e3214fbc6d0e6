/*
 * Forwards the game flow's garage calls to the construction grid, looking it up anew on each call;
 * when none can be obtained, placing and showing do nothing and the transform is null.
 */
#include "rover/construction/GarageFlow.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "rover/construction/RoverConstructor.h"

namespace Zelv {

RoverConstructor* GarageFlow::Grid() {
    if (auto* grid = RoverConstructor::Instance()) return grid;
    engine::GameObject* holder = engine::GameObject::Find("RoverConstructor");
    engine::GameObject* made = engine::InstantiateTemplate(GRID_TEMPLATE, holder);
    return made ? made->GetComponent<RoverConstructor>() : nullptr;
}

void GarageFlow::SetConstructorWorldPos(float x, float y) {
    if (auto* grid = Grid()) grid->SetConstructorWorldPos({x, y});
}

void GarageFlow::ShowConstructor() {
    if (auto* grid = Grid()) grid->ShowConstructor();
}

engine::Transform* GarageFlow::ConstructorTransform() {
    auto* grid = Grid();
    return grid ? grid->GetTransform() : nullptr;
}

void InstallGarageInFlow() {
    // Static, so the address stored in the flow's services outlives this call; repeated calls
    // store the same object.
    static GarageFlow garage;
    Flow::Services().garage = &garage;
}

}  // namespace Zelv
