#pragma once
// What the star road and the star-pass pop-up ask of the platform layer; the executable fills it in.
#include "ui/ViewUI.h"

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace Zelv::UI {

struct StarRoadHooks {
    // The interstitial advert on leaving the road (place star_back_main).
    static inline std::function<void()> showInterstitial;
};

struct StarPassHooks {
    // Starts the payment of the product.
    static inline std::function<void(int price, const std::string& productId, const std::string& productName,
                                      const std::string& productDesc)>
        pay;
    // The reward window's configuration from the payload of ActiveStarPassSuccess.
    static inline std::function<std::shared_ptr<BaseWindowConfig>(const std::any& message)> rewardConfigOf;
};

}  // namespace Zelv::UI
