#pragma once
// Default layouts of the race screens built by code (the HUD, the pause window, the race-end
// headline, the checkpoint proposal and repair mode): what the game, the screenshots and the
// benchmark use until the interface scene carries its own.
#include "engine/kernel/GameObject.h"
#include "screens/RaceScreen.h"
#include "screens/RaceWindows.h"

namespace Zelv::UI {

class UIManager;

struct RaceHudParts {
    RaceScreen* screen = nullptr;
    TouchInput* touch = nullptr;
    RaceScreenAnimation* animation = nullptr;
    BatteryViewUI* battery = nullptr;
    ProgressViewUI* progress = nullptr;
    CargoInfoUI* cargo = nullptr;
    RaceAgendaViews* agendas = nullptr;
};

// The HUD over its parent (a 1280x720 reference canvas), inactive until the race sets it.
RaceHudParts BuildRaceScreen(engine::GameObject* parent);
PauseWindow* BuildPauseWindow(engine::GameObject* parent);
PreFinishWindow* BuildPreFinishWindow(engine::GameObject* parent);
CheckpointProposalWindow* BuildCheckpointProposalWindow(engine::GameObject* parent);
RepairWindow* BuildRepairWindow(engine::GameObject* parent);

// Builds all of them under the manager's canvas and hands them to the manager (race screen, Pause,
// PreFinishWindow, ContinueFromCheckPoint, Repair). Slots the manager already fills are kept.
RaceHudParts InstallRaceScreens(UIManager& manager, engine::GameObject* canvas);
// The same in the installed interface: the HUD under its canvas below the windows, the windows
// with the others. Nothing (and a log line) without an interface.
RaceHudParts InstallRaceScreensInInterface();

}  // namespace Zelv::UI
