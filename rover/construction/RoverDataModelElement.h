#pragma once
// The hand-over record of one placed part (garage grid to rover builder) and its conversions from a
// grid part, from and to the saved record of the profile.
#include "data/profile/Profile.h"
#include "engine/kernel/Math.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Transform;
}

namespace Zelv::Data::DataItem {

class RoverModelElement;

struct RoverDataModelElement {
    std::string ElementID;
    std::string ElementName;
    engine::Vector3 Position;
    int Rotation = 0;
    // Mirrored: the part's own x axis reversed (local scale x -1), before its rotation.
    bool Flip = false;
    std::vector<std::string> _nearElementsNames;
    std::vector<engine::Vector3> _nearElementsJointPoints;

    const std::vector<std::string>& NearElementsNames() const { return _nearElementsNames; }
    const std::vector<engine::Vector3>& NearElementsJointPoints() const { return _nearElementsJointPoints; }

    // From a part on the grid: local position, whole degrees of its world turn, neighbours in node order.
    // A part mirrored along its own y axis is the same as one mirrored along x and turned half round;
    // it is handed over in that form.
    static RoverDataModelElement FromModelElement(RoverModelElement& element);
    // From a saved record (position from hundredths); no neighbours.
    static RoverDataModelElement FromSubclass(const Backend::SubclassRoverModelElement& saved);
    Backend::SubclassRoverModelElement ToSubclassRME() const;
};

// The text without any "(Clone)".
std::string WithoutClone(std::string_view name);

// Places a part's object mirrored (its own x axis reversed), when flip is set; and where the origin
// of its template lies, given the unmirrored place.
void ApplyFlip(engine::Transform& part, bool flip);
inline engine::Vector3 Flipped(engine::Vector3 local, bool flip) { return flip ? engine::Vector3{-local.x, local.y, local.z} : local; }

}  // namespace Zelv::Data::DataItem
