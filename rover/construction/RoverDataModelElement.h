#pragma once
// The hand-over record of one placed part (garage grid to rover builder) and its conversions from a
// grid part, from and to the saved record of the profile.
#include "data/profile/Profile.h"
#include "engine/kernel/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Data::DataItem {

class RoverModelElement;

struct RoverDataModelElement {
    std::string ElementID;
    std::string ElementName;
    engine::Vector3 Position;
    int Rotation = 0;
    std::vector<std::string> _nearElementsNames;
    std::vector<engine::Vector3> _nearElementsJointPoints;

    const std::vector<std::string>& NearElementsNames() const { return _nearElementsNames; }
    const std::vector<engine::Vector3>& NearElementsJointPoints() const { return _nearElementsJointPoints; }

    // From a part on the grid: local position, whole degrees of its world turn, neighbours in node order.
    static RoverDataModelElement FromModelElement(RoverModelElement& element);
    // From a saved record (position from hundredths); no neighbours.
    static RoverDataModelElement FromSubclass(const Backend::SubclassRoverModelElement& saved);
    Backend::SubclassRoverModelElement ToSubclassRME() const;
};

// The text without any "(Clone)".
std::string WithoutClone(std::string_view name);

}  // namespace Zelv::Data::DataItem
