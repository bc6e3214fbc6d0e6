/*
 * Parses the star thresholds and reward texts of the game config into two tracks and works out
 * where the player stands on them. ApplyGameConfig fills the tracks; the queries then join them
 * with the progress from CoreData, where an absent player counts as zero stars and nothing opened.
 * CurrentRoadStage looks at stars alone, while BarStage also asks what was claimed. Both walk the
 * free track from the front, so its thresholds must be in ascending order.
 */
#include "data/catalogue/RewardRoadManager.h"

#include "data/catalogue/CoreData.h"
#include "data/catalogue/GameConfig.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace Zelv::Data {

RewardRoadManager& RewardRoadManager::Instance() {
    static RewardRoadManager instance;
    return instance;
}

void RewardRoadManager::Reset() {
    StarRoadResources.clear();
    StarRoadResourcesPrem.clear();
    ExtraBonusStarPass.SetValue(false);
}

void RewardRoadManager::ApplyGameConfig(const Backend::SubGameConfig& config) {
    // A threshold already in the track keeps its reward, so a later config only adds new
    // thresholds unless Reset has emptied the tracks first.
    auto fill = [](OrderedMap<int32_t, CompositeResource>& track, const OrderedMap<int32_t, std::string>& texts) {
        for (auto& [threshold, text] : texts)
            if (!track.Contains(threshold)) track.Insert(threshold, CompositeResource::Parse(text));
    };
    fill(StarRoadResources, config.RewardsRoad);
    fill(StarRoadResourcesPrem, config.RewardsRoadPrem);
    // The offer flag starts anew; subscribers keep the same observable.
    ExtraBonusStarPass.SetValue(false);
}

int32_t RewardRoadManager::MaxStars() const {
    int32_t best = 0;
    for (auto& [threshold, r] : StarRoadResources) best = std::max(best, threshold);
    return best;
}

RoadStage RewardRoadManager::CurrentRoadStage() const {
    if (StarRoadResources.empty()) return {};
    auto* player = CoreData::BasicUserProgress();
    int32_t stars = player ? player->CollectedStars() : 0;
    // In ascending order the number of thresholds reached is also the index of the next one. With
    // 10, 20, 30 and 25 stars, a is 2 and the result is {20, 30}; with 40 stars the index is held
    // at 2 and both fields are 30.
    size_t a = 0;
    for (auto& [t, r] : StarRoadResources)
        if (t <= stars) ++a;
    if (a == 0) return {0, StarRoadResources.front().first};
    size_t count = StarRoadResources.size();
    return {StarRoadResources.at_index(a - 1).first, StarRoadResources.at_index(std::min(a, count - 1)).first};
}

BarStageInfo RewardRoadManager::BarStage() const {
    if (StarRoadResources.empty()) return {0, 0, -1, 0};
    auto* player = CoreData::BasicUserProgress();
    int32_t stars = player ? player->CollectedStars() : 0;
    bool pass = player && player->HasStarPass();
    auto opened = player ? player->OpenedStarsRewards() : std::vector<int32_t>{};
    auto openedPrem = player ? player->OpenedStarsPremRewards() : std::vector<int32_t>{};
    auto has = [](const std::vector<int32_t>& v, int32_t t) { return std::find(v.begin(), v.end(), t) != v.end(); };

    int32_t stage = 0, previous = 0;
    std::optional<int32_t> failed;
    for (auto& [t, r] : StarRoadResources) {
        // The walk stops at the first stage not reached or not fully claimed, so later claims
        // don't count. With 10, 20, 30, 25 stars, no pass and only 10 claimed, the result is {10,
        // 20, 0, 1}.
        if (stars >= t && has(opened, t) && (!pass || has(openedPrem, t))) {
            ++stage;
            previous = t;
        } else {
            failed = t;
            break;
        }
    }
    int32_t next = failed ? *failed : StarRoadResources.front().first;
    return {previous, next, stage - 1, stage};
}

bool RewardRoadManager::IsAnyRoverPartClaimed() const {
    auto* player = CoreData::BasicUserProgress();
    if (!player) return false;
    for (int32_t t : player->OpenedStarsRewards()) {
        auto* r = StarRoadResources.Find(t);
        if (!r) {
            // A claim of a stage the current road no longer has (the config changed since).
            engine::log::Warning("RewardRoadManager.IsAnyRoverPartClaimed: no free reward at " + std::to_string(t) + " stars");
            continue;
        }
        if (!r->RoverPartCards.empty()) return true;
    }
    return false;
}

StarPassOffer RewardRoadManager::OfferInfo() {
    int64_t now = DataHooks::RealUtcTime();
    auto* player = CoreData::BasicUserProgress();
    auto shown = player ? player->OfferShownTime(PREM_EXTRA_STRING) : std::nullopt;
    StarPassOffer offer;
    bool runs = true;
    if (shown) {
        // The end itself is already outside the offer: shown at 1000, it ends at 173800, and from
        // that second on the base offer is returned with no end time.
        if (now - *shown < OFFER_SECONDS) {
            offer = {std::string(PREM_EXTRA_STRING), *shown + OFFER_SECONDS};
        } else {
            offer = {std::string(PREM_BASE_STRING), 0};
            runs = false;
        }
    } else {
        // Nothing is recorded here, so until the progress holds a shown time each call moves the
        // end forward.
        offer = {std::string(PREM_EXTRA_STRING), now + OFFER_SECONDS};
    }
    ExtraBonusStarPass.SetValue(runs);
    return offer;
}

}  // namespace Zelv::Data
