#pragma once
// The week's agenda board in the game: the race flow's tracking, the race HUD's agenda list, the
// agenda window in the window manager and the reward window after a claim.
namespace Zelv::UI {
class UIManager;
}

namespace Zelv::RaceFlow {

// Call once the interface is in (after InstallResultWindows, which builds the reward window). The
// board itself is made on first use, once the profile is loaded.
void InstallAgendaBoard(UI::UIManager* manager);

}  // namespace Zelv::RaceFlow
