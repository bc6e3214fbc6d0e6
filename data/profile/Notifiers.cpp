/*
 * Computes badge state on demand from the player's progress, so nothing here is cached or changed.
 * Composite notifiers combine the answers of their children, while the others compare progress
 * lists or look up one mission or part. A null child, mission or part counts as nothing to show.
 */
#include "data/profile/Notifiers.h"

#include "data/catalogue/RewardRoadManager.h"
#include "data/profile/UserProgress.h"
#include "engine/services/Preferences.h"

#include <algorithm>

namespace Zelv {

bool CompositeNotifier::HasNew() const {
    for (auto& d : _dependencies())
        if (d && d->HasNew()) return true;
    return false;
}

bool CompositeNotifier::HasFree() const {
    for (auto& d : _dependencies())
        if (d && d->HasFree()) return true;
    return false;
}

int32_t CompositeNotifier::TargetsCount() const {
    int32_t n = 0;
    for (auto& d : _dependencies())
        if (d) n += d->TargetsCount();
    return n;
}

int32_t HintsNotifier::TargetsCount() const {
    // Only list sizes are compared, not ids: 5 opened and 3 viewed give 2. Casting before
    // subtracting keeps the arithmetic signed, so a longer viewed list gives a negative number.
    return static_cast<int32_t>(_p.OpenedHints.Value().size()) - static_cast<int32_t>(_p.ViewedHints.Value().size());
}

bool MissionNotifier::HasNew() const {
    if (!_mission) return false;
    const std::string id = _mission->ID();
    if (id == MISSION_TO_SKIP_NEW || engine::Preferences::HasKey("MissionVisited" + id)) return false;
    // A mission absent from the progress map is not new.
    auto* m = _p.CompanyMissions.Value().Find(id);
    return m && !(*m)->HasProgress();
}

bool PartNotifier::HasNew() const {
    if (!_part) return false;
    const std::string id = _part->ID();
    auto& seen = _p.SeemedParts.Value();
    return _p.IsRoverPartOwn(id) && std::find(seen.begin(), seen.end(), id) == seen.end();
}

int32_t StarRoadNotifier::TargetsCount() const {
    const int32_t stars = _p.CollectedStarsCount();
    auto count = [&](const Data::OrderedMap<int32_t, CompositeResource>& road, const std::vector<int32_t>& claimed) {
        int32_t n = 0;
        // With 30 stars, thresholds 10, 20 and 40 and 10 already claimed, only 20 counts.
        for (auto& [threshold, reward] : road)
            if (threshold <= stars && std::find(claimed.begin(), claimed.end(), threshold) == claimed.end()) ++n;
        return n;
    };
    auto& manager = Data::RewardRoadManager::Instance();
    int32_t n = count(manager.StarRoadResources, _p.OpenedStarsRewards.Value());
    if (_p.HasStarPass()) n += count(manager.StarRoadResourcesPrem, _p.OpenedStarsPremRewards.Value());
    return n;
}

}  // namespace Zelv
