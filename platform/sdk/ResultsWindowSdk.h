#pragma once
// The results window's adverts and recording share through the SDK layer: the rewarded video that
// doubles the collected coins (place doubleReward), the interstitial when it opens (place settle)
// and the share of a screen recording, titled with the game's title.
namespace Qelto {

void InstallResultsWindowSdk();

}  // namespace Qelto
