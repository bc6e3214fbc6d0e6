#pragma once
// Puts the star road and the star-pass pop-up into the interface's windows.
namespace Zelv::UI {
class UIManager;
// Builds both windows under the interface's "Windows" container and hands them to the manager.
bool InstallStarRoadWindows(UIManager* manager);
}  // namespace Zelv::UI
