/*
 * Fills the results window's hooks with lambdas that look up the SDK when called, not when the
 * hooks are made. They can therefore be built before the SDK exists.
 */
#include "platform/sdk/ResultsWindowSdk.h"

#include "platform/sdk/QeltoSdk.h"
#include "platform/sdk/QeltoSdkExtension.h"

namespace Qelto {

namespace {
// Checks first, so that asking never creates the SDK; without one, CanShare is false and
// ShareRecord does nothing.
QeltoSdk* Sdk() { return QeltoSdk::HasInstance() ? QeltoSdk::Instance() : nullptr; }
constexpr const char* kShareTitle = "Rover Delivery";
}  // namespace

ResultsWindowSdk MakeResultsWindowSdk() {
    ResultsWindowSdk h;
    h.ShowRewardedVideo = [](std::function<void()> success) {
        QeltoSdkExtension::TryShowVideo(nullptr, VideoScene::doubleReward, std::move(success));
    };
    h.ShowInterstitial = [] { QeltoSdkExtension::TryShowInters(nullptr, IntersScene::settle); };
    h.CanShare = [] {
        auto* sdk = Sdk();
        return sdk && sdk->CanRecord() && sdk->CanShareRecord();
    };
    h.ShareRecord = [](std::function<void()> success) {
        auto* sdk = Sdk();
        if (!sdk || !sdk->CanShareRecord()) return;
        sdk->ShareRecord(
            [success] {
                success();
                // The recording is cleared only after a successful share, and the SDK is looked up
                // again because it may be gone when the answer arrives.
                if (auto* s = Sdk()) s->ClearRecord();
            },
            {}, {}, kShareTitle, {kShareTitle});
    };
    return h;
}

}  // namespace Qelto
