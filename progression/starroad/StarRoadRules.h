#pragma once
// The star road's rules, apart from its views: which cell shows a stage's reward, where the progress
// bar and the scroll stand for a number of stars, how a cell looks in each of its states, and what
// the reward window shows after a claim.
#include "data/catalogue/CompositeResource.h"

#include <optional>
#include <vector>

namespace Zelv::UI {

enum class StarRoadCellKind { Currency, Location, PartPack, PartCards, Skin };

struct StarRoadCellLook {
    bool readyBackground = false;  // the claimable background
    bool shine = false;            // the claimable shine
    bool checkmark = false;
    bool buttonEnabled = false;
    bool frame = false;            // the frame with its running light
    bool live = false;             // claimable: reached, not given, not locked
    bool operator==(const StarRoadCellLook&) const = default;
};

class StarRoadRules {
public:
    // The free cell of a bundle: currencies, then a planet, then a part pack, then part cards, then
    // a pilot skin. None for a bundle of nothing the road shows.
    static std::optional<StarRoadCellKind> FreeCellKind(const CompositeResource& bundle);
    // The premium cell: currencies, then part cards, then a pilot skin, then a part pack.
    static std::optional<StarRoadCellKind> PremiumCellKind(const CompositeResource& bundle);

    // The progress bar (0..1) over stages at `thresholds` (road order, rising): the stages reached
    // plus the part of the way to the next one, over the number of stages.
    static float SliderValue(int stars, const std::vector<int>& thresholds);
    // The scroll's normalised position that shows the first stage not fully claimed, k stages in.
    // A road of one stage (or none) stays at its start.
    static float ScrollPosition(int leadingClaimed, int stages);
    // The leading stages, in road order, that are reached and claimed (on the premium track too
    // while the pass is owned).
    static int LeadingClaimed(int stars, const std::vector<int>& thresholds, const std::vector<int>& freeClaimed,
                              const std::vector<int>& premiumClaimed, bool hasPass);

    static StarRoadCellLook Look(bool given, bool enough, bool locked);

    // What the reward window shows after a claim that opened part packs: the packs' contents, then
    // what else the stage's bundles held (their packs left out), so nothing credited goes unseen.
    static std::vector<CompositeResource> ShownWithPacks(const std::vector<CompositeResource>& stageBundles,
                                                         const std::vector<CompositeResource>& packContents);
    // The part-pack ids of the bundles, in order.
    static std::vector<std::string> PackIds(const std::vector<CompositeResource>& bundles);
};

}  // namespace Zelv::UI
