#pragma once
// The rover a new player starts with, and the set-up that puts a rover from hand-over records into
// the world without the garage: what headless races, race pictures and benchmarks share.
#include "engine/kernel/Math.h"
#include "rover/race/RoverBuilder.h"

#include <vector>

namespace Zelv::Physics {

// The default profile's garage: two wood frames with the cockpit over both, a basic wheel at each
// end and the battery on the left wheel beside the cockpit; neighbours list each other at the
// points where their cells touch.
std::vector<RoverBuilder::Record> StarterRoverRecords();

// A "RoverBuilder" object with its "RoverContainer", the rover built from the records and the
// container moved to `position` (the spawn point).
RoverBuilder* BuildRoverAt(const std::vector<RoverBuilder::Record>& records, engine::Vector3 position);

}  // namespace Zelv::Physics
