#pragma once
// The game's own rules over the SDK facade: when a rewarded video or an interstitial may be shown,
// what the player sees when none is ready, the count of watched videos, and every analytics event
// and user property the game sends. All operations take the facade first (nullptr: the instance).
//
//   rewarded video   not ready: the toast "广告尚未准备好" and nothing else; otherwise the event
//                    key_rewardad_req {reason: place}, then the video; a completed video adds 1 to
//                    total_reward_time (stored only) before the caller's success runs
//   interstitial     never for a player who has paid (HasPay); otherwise, when one is ready,
//                    key_interad_req {reason: place} and the interstitial
//   guide level      gudie_Level_start / gudie_Level_end, only while ShushuCache::IsGuideLevel
//   first touch      player_first_touch {act: 1}, once per process
//   max_level_id     sent when the selected mission lies beyond the furthest one selected so far
//   payment totals   total_pay_amount and total_pay_time, stored and sent after each payment
#include "platform/sdk/SdkValue.h"
#include "platform/sdk/ShushuTypes.h"

#include <functional>
#include <string_view>

namespace Brantle::Excel2Json::Export {
struct TableIapProduct;
}

namespace Qelto {

class QeltoSdk;

class QeltoSdkExtension {
public:
    static constexpr const char* ToastNoVideo = "广告尚未准备好";

    static void TryShowVideo(QeltoSdk* sdk, VideoScene scene, std::function<void()> success,
                             std::function<void()> fail = {});
    static void TryShowInters(QeltoSdk* sdk, IntersScene scene);

    static void DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field, std::string_view value);
    static void DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field, int value);
    static void DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field, float value);
    // No value: the field arrives as the integer 1.
    static void DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field);
    // Alternating keys (ShushuFieldName values) and values.
    static void DoEventMultiple(QeltoSdk* sdk, ShushuEventName eventName, const SdkValues& keyValues);

    static void TryDoEventGuidLevelStart(QeltoSdk* sdk);
    static void TryDoEventGuidEnd(QeltoSdk* sdk);
    static void TryDoEventFirstTouch(QeltoSdk* sdk);

    static void SetUserProperty(QeltoSdk* sdk, ShushuPropertyName key, const SdkValue& value);
    static void TrySetUserProperty_max_level_id(QeltoSdk* sdk, std::string_view missionId);
    static void TrySetUserPropertyAfterPay(QeltoSdk* sdk, const Brantle::Excel2Json::Export::TableIapProduct& product);

    // Chapter: the biome of the mission's location when it is one of the six planets (1..6), else
    // 0. Mission: the index among the location's campaign missions, -1 when not there. An empty or
    // unknown id gives chapter 0 and mission -1.
    static void CalculateMissionNumChapterNum(std::string_view missionId, int& chapterNum, int& missionNum);

private:
    static QeltoSdk* Sdk(QeltoSdk* sdk);
    static const char* SceneText();
};

}  // namespace Qelto
