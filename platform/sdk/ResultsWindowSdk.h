#pragma once
// The results window's adverts and recording share through the SDK layer: the rewarded video that
// doubles the collected coins (place doubleReward), the interstitial when it opens (place settle)
// and the share of a screen recording, titled with the game's title. The executable passes them
// into the window's hooks.
#include <functional>

namespace Qelto {

struct ResultsWindowSdk {
    std::function<void(std::function<void()> success)> ShowRewardedVideo;
    std::function<void()> ShowInterstitial;
    std::function<bool()> CanShare;
    std::function<void(std::function<void()> success)> ShareRecord;
};

ResultsWindowSdk MakeResultsWindowSdk();

}  // namespace Qelto
