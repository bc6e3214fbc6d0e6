#pragma once
// Puts the results window, the reward windows and the flying-reward layer into the installed
// interface and registers the windows with the window manager (ids RaceStats, RewardWindow,
// SingleItemOffer and UpdateRewardWindow).
// Flights end at the top bar's slot of their currency.
namespace Zelv::UI {

class UIManager;

// Returns false (nothing changed) without a manager or its overlay canvas.
bool InstallResultWindows(UIManager* manager);

}  // namespace Zelv::UI
