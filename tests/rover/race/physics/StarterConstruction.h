#pragma once
// The hand-over records of the default profile's starter rover, as the garage grid gives them to
// the rover builder; shared by the rover and the race scenarios.
#include "rover/race/RoverBuilder.h"
#include "rover/race/StarterRover.h"

#include <string>
#include <vector>

namespace race_test {

using Record = Zelv::Physics::RoverBuilder::Record;

// The hand-over records of a construction: parts by cell centre, joined where their cells touch.
struct Construction {
    std::vector<Record> records;
    Record& Add(const std::string& id, const std::string& name, float x, float y) {
        Record r;
        r.ElementID = id;
        r.ElementName = name;
        r.Position = {x, y, 0};
        records.push_back(r);
        return records.back();
    }
    Record* Find(const std::string& name) {
        for (auto& r : records)
            if (r.ElementName == name) return &r;
        return nullptr;
    }
    // Both parts list each other at the world point w (as the grid records a join).
    void Link(const std::string& a, const std::string& b, float wx, float wy) {
        Record* ra = Find(a);
        Record* rb = Find(b);
        ra->_nearElementsNames.push_back(b);
        ra->_nearElementsJointPoints.push_back({wx - ra->Position.x, wy - ra->Position.y, 0});
        rb->_nearElementsNames.push_back(a);
        rb->_nearElementsJointPoints.push_back({wx - rb->Position.x, wy - rb->Position.y, 0});
    }
};

// The starter rover of the default profile: two wood frames with the cockpit over both, a basic
// wheel at each end, the battery on the left wheel beside the cockpit.
inline Construction Starter() { return Construction{Zelv::Physics::StarterRoverRecords()}; }

}  // namespace race_test
