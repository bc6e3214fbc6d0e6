#pragma once
// The star road: a free and a premium track of rewards, each bound to a star threshold.
#include "data/catalogue/CompositeResource.h"
#include "data/catalogue/DataItems.h"
#include "engine/reactive/ReactiveProperty.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace Zelv::Data {

struct RoadStage {
    int32_t Previous = 0;
    int32_t Next = 0;
    bool operator==(const RoadStage&) const = default;
};
struct BarStageInfo {
    int32_t Previous = 0;
    int32_t Next = 0;
    int32_t StageMinusOne = 0;
    int32_t Stage = 0;
    bool operator==(const BarStageInfo&) const = default;
};
struct StarPassOffer {
    std::string OfferId;
    int64_t EndTime = 0;  // whole seconds since 1970-01-01 (UTC)
    bool operator==(const StarPassOffer&) const = default;
};

class RewardRoadManager : public IConfigurableByServer {
public:
    static constexpr std::string_view PREM_PREFIX = "prem_starroad_";
    static constexpr std::string_view PREM_BASE_STRING = "prem_starroad_1";
    static constexpr std::string_view PREM_EXTRA_STRING = "prem_starroad_2";
    static constexpr int64_t OFFER_SECONDS = 48 * 3600;

    static RewardRoadManager& Instance();
    void Reset();

    OrderedMap<int32_t, CompositeResource> StarRoadResources;      // free track, config order
    OrderedMap<int32_t, CompositeResource> StarRoadResourcesPrem;  // premium track
    // True while the time-limited star-pass offer runs. The same observable for the whole run.
    engine::rx::ReactiveProperty<bool> ExtraBonusStarPass;

    void ApplyGameConfig(const Backend::SubGameConfig& config) override;

    int32_t MaxStars() const;
    RoadStage CurrentRoadStage() const;
    BarStageInfo BarStage() const;
    bool IsAnyRoverPartClaimed() const;
    StarPassOffer OfferInfo();
};

}  // namespace Zelv::Data
