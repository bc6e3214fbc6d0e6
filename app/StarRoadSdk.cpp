/*
 * Fills the hooks of the star road and star pass with calls into the SDK layer, looking the SDK up
 * at the time of the call, so installing them needs no SDK instance.
 */
#include "StarRoadSdk.h"

#include "engine/base/Log.h"
#include "platform/sdk/QeltoSdk.h"
#include "platform/sdk/QeltoSdkExtension.h"
#include "platform/sdk/QeltoSdkResults.h"
#include "progression/starroad/StarRoadHooks.h"
#include "rewards/RewardWindowConfig.h"

namespace rover_app {

void InstallStarRoadSdk() {
    using namespace Zelv::UI;
    StarPassHooks::pay = [](int price, const std::string& productId, const std::string& productName, const std::string& productDesc) {
        // The payment is skipped while there is no SDK instance.
        if (auto* sdk = Qelto::QeltoSdk::Instance()) sdk->Pay(price, productId, productName, productDesc);
    };
    StarPassHooks::rewardConfigOf = [](const std::any& message) -> std::shared_ptr<BaseWindowConfig> {
        // The pointer form of any_cast gives null for another type instead of throwing, so a
        // different message ends as a logged error and a null configuration.
        auto* m = std::any_cast<Qelto::ActiveStarPassSuccessMessage>(&message);
        if (!m) {
            engine::log::Error("StarPassHooks: the star-pass answer carries no reward configuration");
            return nullptr;
        }
        auto config = std::make_shared<ChestsRewardWindowConfig>();
        config->SetChestsData(m->RewardConfig.bundles, static_cast<ChestType>(m->RewardConfig.chestType), m->RewardConfig.showStarPass);
        return config;
    };
    StarRoadHooks::showInterstitial = [] {
        Qelto::QeltoSdkExtension::TryShowInters(Qelto::QeltoSdk::Instance(), Qelto::IntersScene::star_back_main);
    };
}

}  // namespace rover_app
