#pragma once
// A player's progress that stands on one mission and changes nothing: what a track reads to know
// its mission (its location's gravity, its day or night).
#include "core/flow/FlowServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace tracktest {

class OnMission final : public Zelv::Flow::IPlayerProgress {
public:
    explicit OnMission(std::string id) : _id(std::move(id)) {}
    std::string ActiveCompanyMissionID() const override { return _id; }
    bool HasFirstMissionOnly() const override { return false; }
    bool IsNextMissionOnUnlockedLocation() const override { return false; }
    std::string GetNextMission() const override { return _id; }
    void ChangeCompanyMission(const std::string&, std::function<void()> callback) override { callback(); }
    int64_t DeltaTime() const override { return 0; }

private:
    std::string _id;
};

}  // namespace tracktest
