/*
 * Puts the game's rules in front of the facade: it checks stored preferences and advert readiness,
 * turns enum values into the text the channel receives, and forwards the call. Enumerator names
 * are that text, so renaming one renames the event, field or property sent. The guide-level and
 * first-touch events draw on the static ShushuCache, which must be filled in before they are
 * called. Totals and the furthest mission live in the preference store and are written there
 * before they are sent.
 */
#include "platform/sdk/QeltoSdkExtension.h"

#include "core/toolkit/PlayerPrefs.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameLocations.h"
#include "engine/base/Time.h"
#include "engine/services/Preferences.h"
#include "platform/sdk/QeltoSdk.h"

namespace Qelto {

using Brantle::BoolPlayerPref;
using Brantle::BoolPrefKey;
using Brantle::IntPlayerPref;
using Brantle::IntPrefKey;
using Brantle::StringPlayerPref;
using Brantle::StringPrefKey;

// A null facade resolves to QeltoSdk::Instance(), so a call with nullptr can be the one that
// creates it.
QeltoSdk* QeltoSdkExtension::Sdk(QeltoSdk* sdk) { return sdk ? sdk : QeltoSdk::Instance(); }

void QeltoSdkExtension::TryShowVideo(QeltoSdk* sdk, VideoScene scene, std::function<void()> success,
                                     std::function<void()> fail) {
    sdk = Sdk(sdk);
    // Neither success nor fail runs on this path, so a caller must not wait for either of them to
    // leave a waiting state.
    if (!sdk->HasVideo()) {
        sdk->ShowToast(ToastNoVideo, false, 1);
        return;
    }
    const std::string place = engine::EnumToString(scene);
    DotEvent(sdk, ShushuEventName::key_rewardad_req, ShushuFieldName::reason, std::string_view(place));
    sdk->ShowVideo(place, [success = std::move(success)] {
        // The count is read when the video completes, not when it is requested, so a change made
        // in between is kept.
        IntPlayerPref::Set(IntPrefKey::total_reward_time, IntPlayerPref::Get(IntPrefKey::total_reward_time) + 1, true);
        if (success) success();
    }, std::move(fail));
}

void QeltoSdkExtension::TryShowInters(QeltoSdk* sdk, IntersScene scene) {
    // Tested before the facade is resolved, so a paid player's call does not create it.
    if (BoolPlayerPref::Get(BoolPrefKey::HasPay)) return;
    sdk = Sdk(sdk);
    if (!sdk->HasInters()) return;
    const std::string place = engine::EnumToString(scene);
    DotEvent(sdk, ShushuEventName::key_interad_req, ShushuFieldName::reason, std::string_view(place));
    sdk->ShowInters(place, nullptr);
}

void QeltoSdkExtension::DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field, std::string_view value) {
    Sdk(sdk)->DotEvent(engine::EnumToString(eventName), engine::EnumToString(field), value);
}
void QeltoSdkExtension::DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field, int value) {
    Sdk(sdk)->DotEvent(engine::EnumToString(eventName), engine::EnumToString(field), value);
}
void QeltoSdkExtension::DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field, float value) {
    Sdk(sdk)->DotEvent(engine::EnumToString(eventName), engine::EnumToString(field), value);
}
// The empty text makes the facade send 1, so an empty value given to the text overload looks the
// same on arrival.
void QeltoSdkExtension::DotEvent(QeltoSdk* sdk, ShushuEventName eventName, ShushuFieldName field) {
    Sdk(sdk)->DotEvent(engine::EnumToString(eventName), engine::EnumToString(field), std::string_view());
}
void QeltoSdkExtension::DoEventMultiple(QeltoSdk* sdk, ShushuEventName eventName, const SdkValues& keyValues) {
    Sdk(sdk)->DoEventMultiple(engine::EnumToString(eventName), keyValues);
}

const char* QeltoSdkExtension::SceneText() {
    switch (ShushuCache::EnterMissionScene) {
        case EnterMissionScene::Main: return ShuShuStrings::main;
        case EnterMissionScene::Again: return ShuShuStrings::again;
    }
    // Reached for a value other than Main and Again.
    return ShuShuStrings::unknown;
}

void QeltoSdkExtension::TryDoEventGuidLevelStart(QeltoSdk* sdk) {
    if (!ShushuCache::IsGuideLevel) return;
    DotEvent(sdk, ShushuEventName::gudie_Level_start, ShushuFieldName::scene, std::string_view(SceneText()));
}

void QeltoSdkExtension::TryDoEventGuidEnd(QeltoSdk* sdk) {
    if (!ShushuCache::IsGuideLevel) return;
    // FailReason counts only when HasFailReason is set, and a win overrides it: a lost race with
    // PilotGaveUp gives is_exception 1, a won one gives 0 whatever reason is still stored.
    const bool gaveUp = !ShushuCache::IsWin && ShushuCache::HasFailReason &&
                        ShushuCache::FailReason == RaceEndReason::PilotGaveUp;
    const float duration = static_cast<float>(engine::Time::time) - ShushuCache::MissionStartTime;
    DoEventMultiple(sdk, ShushuEventName::gudie_Level_end,
                    {ShushuFieldName::scene, SceneText(), ShushuFieldName::revive_num, 0, ShushuFieldName::is_exception,
                     gaveUp ? 1 : 0, ShushuFieldName::iswin, ShushuCache::IsWin ? 1 : 0, ShushuFieldName::duration,
                     duration, ShushuFieldName::progress, ShushuCache::MissionPercent});
}

void QeltoSdkExtension::TryDoEventFirstTouch(QeltoSdk* sdk) {
    if (ShushuCache::DoEventFirstTouch) return;
    // Set before the send, so a send that throws is not tried again.
    ShushuCache::DoEventFirstTouch = true;
    DotEvent(sdk, ShushuEventName::player_first_touch, ShushuFieldName::act);
}

void QeltoSdkExtension::SetUserProperty(QeltoSdk* sdk, ShushuPropertyName key, const SdkValue& value) {
    Sdk(sdk)->SetUserProperty({key, value});
}

void QeltoSdkExtension::CalculateMissionNumChapterNum(std::string_view missionId, int& chapterNum, int& missionNum) {
    // The defaults are set first, so each early return below leaves chapter 0 and mission -1.
    chapterNum = 0;
    missionNum = -1;
    if (missionId.empty()) return;
    Zelv::Data::LocationPtr location;
    try {
        if (!Zelv::Data::GameMissionsManager::Instance().GetGameItemByID(missionId)) return;
        location = Zelv::Data::GameLocationsManager::Instance().GetLocationByMissionID(missionId);
    } catch (const std::exception&) {
        return;  // not in the catalogue
    }
    if (!location) return;
    const auto& list = location->CompanyMissions;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] && list[i]->ID() == missionId) {
            missionNum = static_cast<int>(i);
            break;
        }
    }
    // The mission index is kept even when the biome is out of range: the third mission of a
    // location with biome 7 gives chapter 0 and mission 2.
    const int biome = static_cast<int>(location->Biome);
    chapterNum = biome >= 1 && biome <= 6 ? biome : 0;
}

void QeltoSdkExtension::TrySetUserProperty_max_level_id(QeltoSdk* sdk, std::string_view missionId) {
    const std::string saved = StringPlayerPref::Get(StringPrefKey::max_changed_mission_id);
    int savedChapter = 0, savedMission = -1, newChapter = 0, newMission = -1;
    CalculateMissionNumChapterNum(saved, savedChapter, savedMission);
    CalculateMissionNumChapterNum(missionId, newChapter, newMission);
    // The chapter decides first, the mission index only within the same chapter. With chapter 2,
    // mission 5 saved, chapter 3, mission 0 is stored, while chapter 2, mission 5 is not. An
    // unknown id gives 0 and -1, which never exceeds the saved pair, so it is never stored.
    if (newChapter < savedChapter) return;
    if (newChapter == savedChapter && savedMission >= newMission) return;
    StringPlayerPref::Set(StringPrefKey::max_changed_mission_id, std::string(missionId), true);
    SetUserProperty(sdk, ShushuPropertyName::max_level_id, std::string_view(missionId));
}

void QeltoSdkExtension::TrySetUserPropertyAfterPay(QeltoSdk* sdk, const Brantle::Excel2Json::Export::TableIapProduct& product) {
    // Both new totals are worked out once, then stored and sent: with 30 stored over 4 payments, a
    // Price of 6 gives 36 and 5.
    const int amount = IntPlayerPref::Get(IntPrefKey::total_pay_amount) + product.Price;
    const int times = IntPlayerPref::Get(IntPrefKey::total_pay_time) + 1;
    IntPlayerPref::Set(IntPrefKey::total_pay_amount, amount, true);
    IntPlayerPref::Set(IntPrefKey::total_pay_time, times, true);
    SetUserProperty(sdk, ShushuPropertyName::total_pay_amount, amount);
    SetUserProperty(sdk, ShushuPropertyName::total_pay_time, times);
}

}  // namespace Qelto
