/*
 * Forwards typed reads and writes to engine::Preferences and builds reward flags and agenda
 * counters on top of them. A flag or counter has one key builder, called by both its reader and
 * its writer, so the two sides cannot disagree on the key text. Setters hand the value to the
 * store, and a flush is requested separately through Save, either directly or by passing true for
 * save.
 */
#include "core/toolkit/PlayerPrefs.h"

namespace Brantle {

bool PlayerPrefTools::GetBool(std::string_view key, bool defaultValue) {
    // Because of this write, the first default wins: a call with true on an absent key stores 1,
    // and a later call with false still answers true.
    if (!engine::Preferences::HasKey(key)) engine::Preferences::SetInt(key, defaultValue ? 1 : 0);
    // Only exactly 1 counts as true, so a key holding 2 reads as false.
    return engine::Preferences::GetInt(key, 0) == 1;
}

void PlayerPrefTools::SetBool(std::string_view key, bool value) { engine::Preferences::SetInt(key, value ? 1 : 0); }

int PlayerPrefTools::GetInt(std::string_view key, int defaultValue) { return engine::Preferences::GetInt(key, defaultValue); }

void PlayerPrefTools::SetInt(std::string_view key, int value) { engine::Preferences::SetInt(key, value); }

float PlayerPrefTools::GetFloat(std::string_view key, float defaultValue) {
    return engine::Preferences::GetFloat(key, defaultValue);
}

void PlayerPrefTools::SetFloat(std::string_view key, float value) { engine::Preferences::SetFloat(key, value); }

std::string PlayerPrefTools::GetString(std::string_view key, std::string_view defaultValue) {
    return engine::Preferences::GetString(key, defaultValue);
}

void PlayerPrefTools::SetString(std::string_view key, std::string_view value) {
    engine::Preferences::SetString(key, value);
}

void PlayerPrefTools::Save() { engine::Preferences::Save(); }

std::string PlayerPrefTools::Key_MissionFirstRewardGetDone(std::string_view missionId) {
    // The id follows with no separator, so mission "12" ends in "done12". Altering this text would
    // leave flags stored under the old key unread.
    return "##mission_first_reward_get_done" + std::string(missionId);
}

bool PlayerPrefTools::MissionFirstWinRewardGetDone(std::string_view missionId) {
    return GetBool(Key_MissionFirstRewardGetDone(missionId), false);
}

void PlayerPrefTools::SetMissionFirstWinRewardGetDone(std::string_view missionId, bool isTrue, bool save) {
    SetBool(Key_MissionFirstRewardGetDone(missionId), isTrue);
    if (save) Save();
}

std::string PlayerPrefTools::Key_MissionThreeStarRewardGetDone(std::string_view missionId) {
    return "##mission_three_star_reward_get_done" + std::string(missionId);
}

bool PlayerPrefTools::MissionThreeStarRewardGetDone(std::string_view missionId) {
    return GetBool(Key_MissionThreeStarRewardGetDone(missionId), false);
}

void PlayerPrefTools::SetMissionThreeStarRewardGetDone(std::string_view missionId, bool isTrue, bool save) {
    SetBool(Key_MissionThreeStarRewardGetDone(missionId), isTrue);
    if (save) Save();
}

std::string PlayerPrefTools::Key_AgendaComplete(int agendaId) { return "##agenda_complete_" + std::to_string(agendaId); }

int PlayerPrefTools::GetAgendaCompleteTimes(int agendaId) { return GetInt(Key_AgendaComplete(agendaId), 0); }

void PlayerPrefTools::CompleteAgenda(int agendaId, bool save) {
    // An absent counter reads as 0, so the first completion stores 1 and the next 2.
    SetInt(Key_AgendaComplete(agendaId), GetAgendaCompleteTimes(agendaId) + 1);
    if (save) Save();
}

}  // namespace Brantle
