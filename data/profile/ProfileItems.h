#pragma once
// One mission's progress and one owned part, as the player progress mirrors them.
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/kernel/Math.h"
#include "engine/reactive/ReactiveProperty.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelv::Data::ProfileItems {

struct UserMission {
    std::string ID;
    int32_t Stars = 0;
    bool IsCompleted = false;
    float TotalMileage = 0;  // world units
    int32_t TotalTime = 0;   // hundredths of a second
    int32_t TotalCoins = 0;
    engine::Vector2 BestMileagePosition{};
    std::vector<engine::Vector3> LastMileagePositions;
    std::vector<int32_t> BestTimes;  // hundredths of a second; the last is the current best
    int64_t Seed = 0;                // not filled by the player progress
    MissionPtr DataItem;
    LocationPtr Location;  // the location that holds the mission, or null

    // Looks the mission and its location up in the catalogues (the mission must exist).
    explicit UserMission(std::string id);

    // More than one recorded run, more than one best time, or stars above 0.
    bool HasProgress() const {
        return LastMileagePositions.size() > 1 || BestTimes.size() > 1 || Stars > 0;
    }
};

class UserPart {
public:
    UserPart(RoverPartPtr rpdi, int32_t level, int32_t count, bool extra);
    UserPart(const UserPart&) = delete;
    UserPart& operator=(const UserPart&) = delete;

    RoverPartPtr RPDI;
    engine::rx::ReactiveProperty<int32_t> Level;
    engine::rx::ReactiveProperty<int32_t> Count;  // copies the player may place at once
    engine::rx::ReactiveProperty<bool> Extra;

    // The next level above the current one whose amount-table entry is above 0; -1 when none.
    int32_t NextLevelToIncrementCount() const;
    bool PartCountCanBeIncreased() const { return NextLevelToIncrementCount() >= 0; }
    void IncCount();
    void UpLevel();
    void UnlockExtra() { Extra.SetValue(true); }
};

}  // namespace Zelv::Data::ProfileItems
