/*
 * Links a mission to its catalogue entries, and raises an owned part's level and copy count using
 * the part's amount table.
 */
#include "data/profile/ProfileItems.h"

#include <cmath>

namespace Zelv::Data::ProfileItems {

UserMission::UserMission(std::string id) : ID(std::move(id)) {
    Location = GameLocationsManager::Instance().GetLocationByMissionID(ID);
    DataItem = GameMissionsManager::Instance().GetGameItemByID(ID);
}

UserPart::UserPart(RoverPartPtr rpdi, int32_t level, int32_t count, bool extra)
    : RPDI(std::move(rpdi)), Level(level), Count(count), Extra(extra) {}

int32_t UserPart::NextLevelToIncrementCount() const {
    if (!RPDI) return -1;
    auto item = RoverPartsManager::Instance().GetPartByID(RPDI->ID());
    if (!item) return -1;
    const auto& table = item->Amount.Entries;
    const int32_t entries = static_cast<int32_t>(table.size());
    // Zero entries are skipped: from level 2, with 0 at level 3 and 1 at level 4, the result is 4.
    for (int32_t n = Level.Value() + 1; n < entries; ++n) {
        const int32_t* v = table.Find(LevelKey(n));
        if (v && *v > 0) return n;
    }
    return -1;
}

void UserPart::IncCount() {
    if (NextLevelToIncrementCount() >= 0) {
        float add = RoverPartsManager::Instance().GetPropertyValue(RPDI->ID(), RoverPartProperties::Amount, Level.Value() + 1);
        Count.SetValue(Count.Value() + static_cast<int32_t>(std::trunc(add)));
    } else if (Count.Value() <= 0) {
        // With no later increase in the table, a count of 0 becomes 1 and a positive count stays.
        Count.SetValue(Count.Value() + 1);
    }
}

void UserPart::UpLevel() {
    // Must run before the level rises, because IncCount reads the amount for Level + 1.
    if (NextLevelToIncrementCount() >= 0) IncCount();
    Level.SetValue(Level.Value() + 1);
}

}  // namespace Zelv::Data::ProfileItems
