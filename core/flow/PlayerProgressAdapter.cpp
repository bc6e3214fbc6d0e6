/*
 * Gives the flow its reads and mission changes on the player progress through a thin view. The
 * view stores no pointer: each call asks for the current instance again, so a later Install needs
 * no new view. MakePlayerProgressFromService sets the campaign hook, installs the progress and
 * then returns the view.
 */
#include "core/flow/PlayerProgressAdapter.h"

#include "core/flow/GameModeManager.h"
#include "data/profile/UserProgress.h"

namespace Zelv::Flow {

namespace {
// With no progress installed the getters answer neutrally: an empty string, false or 0.
class UserProgressView final : public IPlayerProgress {
public:
    std::string ActiveCompanyMissionID() const override {
        auto* p = Data::UserProgress::Instance();
        return p ? p->ActiveCompanyMissionID.Value() : std::string();
    }
    bool HasFirstMissionOnly() const override {
        auto* p = Data::UserProgress::Instance();
        return p && p->HasFirstMissionOnly();
    }
    bool IsNextMissionOnUnlockedLocation() const override {
        auto* p = Data::UserProgress::Instance();
        return p && p->IsNextMissionOnUnlockedLocation();
    }
    std::string GetNextMission() const override {
        auto* p = Data::UserProgress::Instance();
        return p ? p->GetNextMission() : std::string();
    }
    void ChangeCompanyMission(const std::string& missionId, std::function<void()> callback) override {
        if (auto* p = Data::UserProgress::Instance()) p->ChangeCompanyMission(missionId, callback);
    }
    int64_t DeltaTime() const override {
        auto* p = Data::UserProgress::Instance();
        return p ? p->DeltaTime : 0;
    }
};
}  // namespace

std::unique_ptr<IPlayerProgress> MakePlayerProgressFromService() {
    auto& hooks = Data::UserProgress::Hooks();
    // Without a mode manager the answer is true, so the game then counts as being in the campaign.
    hooks.isCampaign = [] {
        auto* machine = GameModes::GameModeManager::Instance();
        return !machine || machine->CurrentUserActivityState() == GameModes::UserActivityGameState::Campaign;
    };
    Data::UserProgress::Install(Data::UserProgress::CreateFromService());
    return std::make_unique<UserProgressView>();
}

}  // namespace Zelv::Flow
