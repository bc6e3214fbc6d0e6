#pragma once
// The star road's and the star-pass pop-up's ways into the SDK layer: the payment, the reward
// window of a paid pass, the interstitial on leaving the road.
namespace rover_app {
void InstallStarRoadSdk();
}
