#pragma once
// The agenda board's race tracking as the race flow uses it. The executable installs the real board
// (progression/agendas, through InstallAgendaBoard); until then, and in tests, a stand-in records
// the calls.
#include <string>
#include <vector>

namespace Zelv::Flow {

class IAgendasManager {
public:
    virtual ~IAgendasManager() = default;
    // Empties the tracked list, then tracks every open agenda that names this mission.
    virtual void StartTrackAgendas(const std::string& missionId) = 0;
    // Ends the tracking: with missionCompleted every tracker that has not failed completes its
    // agenda; the list is emptied either way.
    virtual void TerminateTracking(bool missionCompleted) = 0;
};

class StandInAgendasManager final : public IAgendasManager {
public:
    void StartTrackAgendas(const std::string& missionId) override { calls.push_back("StartTrackAgendas " + missionId); }
    void TerminateTracking(bool missionCompleted) override {
        calls.push_back(missionCompleted ? "TerminateTracking completed" : "TerminateTracking");
    }
    std::vector<std::string> calls;
};

}  // namespace Zelv::Flow
