#pragma once
// The vocabulary of the game's analytics (event, field and property names travel as the member
// names) and the facts of the running application that the advert and analytics rules read.
#include "engine/base/EnumNames.h"

namespace Qelto {

// Place of a rewarded video.
#define QELTO_VIDEO_SCENE(X) X(unknown, 0) X(keycard, 1) X(coin, 2) X(crystals, 3) X(doubleReward, 4)
ROVER_NAMED_ENUM(VideoScene, int, QELTO_VIDEO_SCENE)

// Place of an interstitial.
#define QELTO_INTERS_SCENE(X) X(unknown, 0) X(settle, 1) X(star_back_main, 2)
ROVER_NAMED_ENUM(IntersScene, int, QELTO_INTERS_SCENE)

#define QELTO_SHUSHU_EVENT_NAME(X)                                                                    \
    X(startAPP_loading, 0) X(payment, 1) X(resources_consume, 2) X(resources_get, 3) X(key_rewardad_req, 4) \
    X(key_interad_req, 5) X(gudie_Level_start, 6) X(gudie_Level_end, 7) X(player_first_touch, 8)
ROVER_NAMED_ENUM(ShushuEventName, int, QELTO_SHUSHU_EVENT_NAME)

#define QELTO_SHUSHU_FIELD_NAME(X)                                                                    \
    X(scene, 0) X(is_exception, 1) X(revive_num, 2) X(iswin, 3) X(duration, 4) X(progress, 5) X(reason, 6) \
    X(is_first_pay, 7) X(pay_amount, 8) X(payment_name, 9) X(act, 10) X(resources_type, 11)              \
    X(resources_change, 12) X(loading_time, 13)
ROVER_NAMED_ENUM(ShushuFieldName, int, QELTO_SHUSHU_FIELD_NAME)

#define QELTO_SHUSHU_PROPERTY_NAME(X)                                                                 \
    X(max_level_id, 0) X(total_pay_amount, 1) X(total_pay_time, 2) X(cur_player_level, 3)               \
    X(cur_player_diamond, 4) X(cur_player_coin, 5) X(total_reward_time, 6) X(cur_player_key, 7) X(is_passcard, 8)
ROVER_NAMED_ENUM(ShushuPropertyName, int, QELTO_SHUSHU_PROPERTY_NAME)

// Texts of the field `scene`.
struct ShuShuStrings {
    static constexpr const char* main = "main";
    static constexpr const char* again = "again";
    static constexpr const char* unknown = "unknown";
};

// How the current race was entered: from the garage, or by a restart that skips it.
#define QELTO_ENTER_MISSION_SCENE(X) X(Main, 0) X(Again, 1)
ROVER_NAMED_ENUM(EnterMissionScene, int, QELTO_ENTER_MISSION_SCENE)

// The race end reasons as the guide-level rule reads them (the game-state machine's RaceEndReason).
#define QELTO_RACE_END_REASON(X)                                                                      \
    X(Finish, 0) X(PilotDown, 1) X(FuelEmpty, 2) X(CriticalAltitudeUp, 3) X(CriticalAltitudeDown, 4)      \
    X(MissingCargoOrPackage, 5) X(RestartWithoutConstructor, 6) X(PilotGaveUp, 7)
ROVER_NAMED_ENUM(RaceEndReason, int, QELTO_RACE_END_REASON)

// Facts of the running application, written by the game root, the game-state machine, the
// start-up login and the consent window; reset only when the process starts (Reset: tests).
struct ShushuCache {
    static inline float StartLoadingTime = 0;  // engine time when loading began
    static inline ::Qelto::EnterMissionScene EnterMissionScene = ::Qelto::EnterMissionScene::Main;
    static inline bool IsGuideLevel = false;
    static inline bool HasFailReason = false;
    static inline ::Qelto::RaceEndReason FailReason = ::Qelto::RaceEndReason::Finish;
    static inline bool IsWin = false;
    static inline float MissionStartTime = 0;
    static inline float MissionPercent = 0;
    static inline bool HasLogin = false;
    static inline bool DoEventFirstTouch = false;

    static void Reset() {
        StartLoadingTime = 0;
        EnterMissionScene = ::Qelto::EnterMissionScene::Main;
        IsGuideLevel = false;
        HasFailReason = false;
        FailReason = ::Qelto::RaceEndReason::Finish;
        IsWin = false;
        MissionStartTime = 0;
        MissionPercent = 0;
        HasLogin = false;
        DoEventFirstTouch = false;
    }
};

}  // namespace Qelto
