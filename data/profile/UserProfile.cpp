/*
 * Passes device settings straight through to the engine's preferences without keeping a copy, so a
 * getter sees the latest stored value. Flags travel as integers through Flag and SetFlag, texts
 * through Text and SetText. The key strings are the stored format: changing one makes the value
 * already saved on a device unreachable.
 */
#include "data/profile/UserProfile.h"

#include "engine/services/Device.h"
#include "engine/services/Preferences.h"

namespace Zelv::Data {

namespace {

// The default goes through the same comparison as a stored value: a missing key with default true
// reads as 1 == 1, while a stored 2 reads false whatever the default.
bool Flag(std::string_view key, bool def) { return engine::Preferences::GetInt(key, def ? 1 : 0) == 1; }
void SetFlag(std::string_view key, bool v) { engine::Preferences::SetInt(key, v ? 1 : 0); }
std::string Text(std::string_view key) { return engine::Preferences::GetString(key, ""); }
void SetText(std::string_view key, std::string_view v) { engine::Preferences::SetString(key, v); }

}  // namespace

// Starts as a null pointer, not as an empty list, so readers must test it before use.
UserProfile::UserProfile() : RoverDataModel(RoverModel{}) {}

bool UserProfile::IsEffectsMute() const { return Flag("EffectsMute", false); }
void UserProfile::SetIsEffectsMute(bool v) { SetFlag("EffectsMute", v); }
bool UserProfile::IsMusicMute() const { return Flag("MusicMute", false); }
void UserProfile::SetIsMusicMute(bool v) { SetFlag("MusicMute", v); }
bool UserProfile::IsReplaysOn() const { return Flag("IsReplaysOn", true); }
void UserProfile::SetIsReplaysOn(bool v) { SetFlag("IsReplaysOn", v); }
bool UserProfile::IsVibrationActive() const { return Flag("IsVibrationActive", false); }
void UserProfile::SetIsVibrationActive(bool v) { SetFlag("IsVibrationActive", v); }
std::string UserProfile::LocalizationHash() const { return Text("LocalizationHash"); }
void UserProfile::SetLocalizationHash(std::string_view v) { SetText("LocalizationHash", v); }
std::string UserProfile::PrefLanguage() const { return Text("PrefLanguage"); }
void UserProfile::SetPrefLanguage(std::string_view v) { SetText("PrefLanguage", v); }
std::string UserProfile::GameConfigHash() const { return Text("GameConfigHash"); }
void UserProfile::SetGameConfigHash(std::string_view v) { SetText("GameConfigHash", v); }
// The key ends in "Json", unlike the method's name; getter and setter must keep the same spelling.
std::string UserProfile::GameConfigJSON() const { return Text("GameConfigJson"); }
void UserProfile::SetGameConfigJSON(std::string_view v) { SetText("GameConfigJson", v); }

// The engine keeps the one device id of the data folder; the profile reads it from there.
std::string UserProfile::DeviceID() const { return engine::device::DeviceId(); }

}  // namespace Zelv::Data
