/*
 * Turns star counts, claimed thresholds and reward bundles into what the road shows: the kind and
 * look of a cell, the slider and scroll positions, and the list of rewards. The functions work on
 * their arguments alone and share no state. Thresholds are expected in ascending order, since the
 * first one above the star count is taken as the next stage.
 */
#include "progression/starroad/StarRoadRules.h"

#include <algorithm>

namespace Zelv::UI {

// The first non-empty list decides, so a bundle with both coins and a part pack becomes a currency
// cell; an empty bundle gives no cell.
std::optional<StarRoadCellKind> StarRoadRules::FreeCellKind(const CompositeResource& b) {
    if (!b.CurrencyItems.empty()) return StarRoadCellKind::Currency;
    if (!b.Missions.empty()) return StarRoadCellKind::Location;
    if (!b.PartPacks.empty()) return StarRoadCellKind::PartPack;
    if (!b.RoverPartCards.empty()) return StarRoadCellKind::PartCards;
    if (!b.PilotSkins.empty()) return StarRoadCellKind::Skin;
    return std::nullopt;
}

// Missions are not looked at, so a bundle holding nothing else gets no cell, and part packs come
// last here.
std::optional<StarRoadCellKind> StarRoadRules::PremiumCellKind(const CompositeResource& b) {
    if (!b.CurrencyItems.empty()) return StarRoadCellKind::Currency;
    if (!b.RoverPartCards.empty()) return StarRoadCellKind::PartCards;
    if (!b.PilotSkins.empty()) return StarRoadCellKind::Skin;
    if (!b.PartPacks.empty()) return StarRoadCellKind::PartPack;
    return std::nullopt;
}

// Each stage takes an equal share of the bar, however far apart the thresholds are. With 5, 10, 20
// and 7 stars, one stage is reached and 2 of the next 5 stars are collected: 1/3 + 0.4/3, about
// 0.47.
float StarRoadRules::SliderValue(int stars, const std::vector<int>& thresholds) {
    const int n = int(thresholds.size());
    if (n == 0) return 0;
    int reached = 0, a = 0;
    for (int t : thresholds)
        if (t <= stars) ++reached, a = std::max(a, t);
    int b = thresholds.back();
    for (int t : thresholds)
        if (t > stars) {
            b = t;
            break;
        }
    float f = 0;
    if (a != b) f = std::clamp(float(stars - a) / float(b - a), 0.f, 1.f);
    if (reached == n) f = 0;
    return std::clamp(float(reached) / float(n) + f / float(n), 0.f, 1.f);
}

float StarRoadRules::ScrollPosition(int leadingClaimed, int stages) {
    if (stages <= 1) return 0;
    // Divided by the gaps between stages: 2 claimed of 5 gives 0.5, and all 5 would give 1.25,
    // hence the clamp.
    return std::clamp(float(leadingClaimed) / float(stages - 1), 0.f, 1.f);
}

int StarRoadRules::LeadingClaimed(int stars, const std::vector<int>& thresholds, const std::vector<int>& freeClaimed,
                                  const std::vector<int>& premiumClaimed, bool hasPass) {
    auto has = [](const std::vector<int>& list, int t) { return std::find(list.begin(), list.end(), t) != list.end(); };
    int k = 0;
    for (int t : thresholds) {
        // Counting stops at the first gap, so later claims do not matter; premium claims count
        // only with the pass.
        if (t > stars || !has(freeClaimed, t) || (hasPass && !has(premiumClaimed, t))) break;
        ++k;
    }
    return k;
}

StarRoadCellLook StarRoadRules::Look(bool given, bool enough, bool locked) {
    StarRoadCellLook l;
    l.live = enough && !given && !locked;
    l.readyBackground = l.shine = l.live;
    l.checkmark = given;
    // Follows the claim alone, so a locked cell or one short of stars keeps its button enabled
    // without being live.
    l.buttonEnabled = !given;
    l.frame = !given;
    return l;
}

std::vector<CompositeResource> StarRoadRules::ShownWithPacks(const std::vector<CompositeResource>& stageBundles,
                                                             const std::vector<CompositeResource>& packContents) {
    std::vector<CompositeResource> shown = packContents;
    for (auto& b : stageBundles) {
        // Packs are replaced by their contents, placed first; clearing the ids on a copy leaves
        // the stage's bundle intact.
        CompositeResource rest = b.Clone();
        rest.PartPacks.clear();
        if (!rest.IsEmpty()) shown.push_back(std::move(rest));
    }
    return shown;
}

std::vector<std::string> StarRoadRules::PackIds(const std::vector<CompositeResource>& bundles) {
    std::vector<std::string> ids;
    for (auto& b : bundles)
        for (auto& id : b.PartPacks) ids.push_back(id);
    return ids;
}

}  // namespace Zelv::UI
