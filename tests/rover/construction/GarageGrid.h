#pragma once
// The garage grid from its template, for the construction tests, scenario and benchmark.
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "rover/construction/RoverConstructor.h"

namespace garage_test {

inline constexpr const char* kGridAddress = "Assets/GameData/AAResources/Garage/RoverConstructor.prefab";

// A new garage grid from its template, its construction placed at the world origin.
inline Zelv::RoverConstructor* OpenGrid() {
    auto* grid = engine::InstantiateTemplate(kGridAddress)->GetComponent<Zelv::RoverConstructor>();
    grid->SetConstructorWorldPos({0, 0});
    return grid;
}

}  // namespace garage_test
