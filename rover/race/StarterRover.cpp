/*
 * Makes the records of a small fixed rover from a table of parts and a list of touching pairs, and
 * builds a rover from given records at a given position. The links name parts by their index in
 * the table, so reordering the table means renumbering the links. The builder function takes its
 * records as an argument and does not depend on the fixed rover.
 */
#include "rover/race/StarterRover.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "rover/race/RoverPhysicsElement.h"

namespace Zelv::Physics {

std::vector<RoverBuilder::Record> StarterRoverRecords() {
    struct P {
        const char* id;
        const char* name;
        float x, y;
    };
    // As the default profile's garage holds them (cell centres of the garage grid).
    const P parts[] = {{"part_terra_frame_wood", "part_terra_frame_wood_0", -0.5f, 0},
                       {"part_terra_frame_wood", "part_terra_frame_wood_1", 0.5f, 0},
                       {"part_terra_cockpit_starter", "part_terra_cockpit_starter_0", 0, 1.5f},
                       {"part_terra_battery_small", "part_terra_battery_small_0", -1.5f, 1},
                       {"part_terra_wheel_basic", "part_terra_wheel_basic_0", -2, -0.5f},
                       {"part_terra_wheel_basic", "part_terra_wheel_basic_1", 2, -0.5f}};
    std::vector<RoverBuilder::Record> out;
    for (const P& p : parts) {
        RoverBuilder::Record r;
        r.ElementID = p.id;
        r.ElementName = p.name;
        r.Position = {p.x, p.y, 0};
        out.push_back(r);
    }
    // Stores one contact in both records, as an offset from each part's own position. For link(0,
    // 2, -0.5, 0.5), part 0 at (-0.5, 0) gets (0, 0.5) and part 2 at (0, 1.5) gets (-0.5, -1).
    // Names and points are pushed together, so equal indexes belong to the same neighbour.
    auto link = [&](int a, int b, float wx, float wy) {
        out[a]._nearElementsNames.push_back(out[b].ElementName);
        out[a]._nearElementsJointPoints.push_back({wx - out[a].Position.x, wy - out[a].Position.y, 0});
        out[b]._nearElementsNames.push_back(out[a].ElementName);
        out[b]._nearElementsJointPoints.push_back({wx - out[b].Position.x, wy - out[b].Position.y, 0});
    };
    link(0, 1, 0, 0);
    link(0, 2, -0.5f, 0.5f);
    link(1, 2, 0.5f, 0.5f);
    link(2, 3, -1, 1);
    link(4, 0, -1, 0);
    link(5, 1, 1, 0);
    link(3, 4, -1.5f, 0.5f);
    return out;
}

RoverBuilder* BuildRoverAt(const std::vector<RoverBuilder::Record>& records, engine::Vector3 position) {
    auto* go = engine::GameObject::Create("RoverBuilder");
    auto* builder = go->AddComponent<RoverBuilder>();
    auto* container = engine::GameObject::Create("RoverContainer", go);
    builder->_roverPhysicModelContainer = container;
    builder->BuildRealRover(records);
    // The move comes after the build, so the records' positions stay relative to the container.
    container->GetTransform()->SetPosition(position);
    return builder;
}

}  // namespace Zelv::Physics
