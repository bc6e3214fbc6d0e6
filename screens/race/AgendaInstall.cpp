#include "screens/race/AgendaInstall.h"

#include "core/flow/FlowServices.h"
#include "engine/base/Log.h"
#include "progression/agendas/AgendaBoard.h"
#include "progression/agendas/AgendaWindow.h"
#include "rewards/RewardWindowConfig.h"
#include "screens/RaceScreen.h"
#include "ui/UIManager.h"

namespace Zelv::RaceFlow {

namespace {

using Agenda::AgendasManager;
using Agenda::RaceAgendaTracker;

// The race flow's tracking, passed to the board when it is asked for (the board is made only once
// the profile it reads is loaded).
class BoardTracking final : public Flow::IAgendasManager {
public:
    void StartTrackAgendas(const std::string& missionId) override { AgendasManager::Instance()->StartTrackAgendas(missionId); }
    void TerminateTracking(bool missionCompleted) override { AgendasManager::Instance()->TerminateTracking(missionCompleted); }
};

// One tracker of the board as the race HUD lists it.
class HudTracker final : public UI::IRaceAgendaTracker {
public:
    explicit HudTracker(std::shared_ptr<RaceAgendaTracker> t) : _t(std::move(t)) {}
    engine::rx::ReactiveProperty<double>& Timer() override { return _t->Timer; }
    engine::rx::ReactiveProperty<bool>& Failed() override { return _t->Failed; }
    UI::TaskTypes TaskType() const override { return UI::TaskTypes(int(_t->TaskType())); }

private:
    std::shared_ptr<RaceAgendaTracker> _t;
};

}  // namespace

void InstallAgendaBoard(UI::UIManager* manager) {
    static BoardTracking tracking;
    Flow::Services().agendas = &tracking;
    UI::RaceAgendas::currentMissionAgendas = [] {
        std::vector<std::shared_ptr<UI::IRaceAgendaTracker>> out;
        if (!AgendasManager::HasInstance()) return out;
        for (auto& t : AgendasManager::Instance()->CurrentMissionAgendas) out.push_back(std::make_shared<HudTracker>(t));
        return out;
    };
    AgendasManager::Hooks.showReward = [](const std::vector<CompositeResource>& bundles, bool gift) {
        auto* m = UI::UIManager::Instance();
        if (!m) return;
        std::shared_ptr<UI::RewardWindowConfig> config =
            gift ? std::make_shared<UI::RewardWindowConfig>() : std::make_shared<UI::ChestsRewardWindowConfig>();
        config->SetChestsData(bundles, UI::ChestType::AsIs, false);
        m->OpenWindow(UI::UiWindows::RewardWindow, config, false, true);
    };
    if (!manager || !manager->OverlayCanvas()) {
        engine::log::Error("InstallAgendaBoard: no interface; the agenda window is not built");
        return;
    }
    engine::GameObject* canvas = manager->OverlayCanvas()->GetGameObject();
    engine::GameObject* windows = canvas;
    for (auto* child : canvas->Children())
        if (child->Name() == "Windows") windows = child;
    auto* window = UI::AgendaWindow::Build(windows);
    manager->_dailyActivitiesWindow = window;
    // Windows draw in their order under the canvas: the reward window a claim opens goes above it.
    if (auto* reward = manager->_rewardWindowNew.Get(); reward && reward->GetGameObject()->Parent() == windows)
        window->GetTransform()->SetSiblingIndex(reward->GetTransform()->GetSiblingIndex());
}

}  // namespace Zelv::RaceFlow
