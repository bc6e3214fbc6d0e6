#include "data/profile/UserProfile.h"

#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/services/Preferences.h"

#include <random>

namespace Zelv::Data {

namespace {

bool Flag(std::string_view key, bool def) { return engine::Preferences::GetInt(key, def ? 1 : 0) == 1; }
void SetFlag(std::string_view key, bool v) { engine::Preferences::SetInt(key, v ? 1 : 0); }
std::string Text(std::string_view key) { return engine::Preferences::GetString(key, ""); }
void SetText(std::string_view key, std::string_view v) { engine::Preferences::SetString(key, v); }

}  // namespace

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
std::string UserProfile::GameConfigJSON() const { return Text("GameConfigJson"); }
void UserProfile::SetGameConfigJSON(std::string_view v) { SetText("GameConfigJson", v); }

std::string UserProfile::DeviceID() const {
    static std::string cached;
    if (!cached.empty()) return cached;
    auto file = engine::paths::DataDir() / "device_id";
    if (auto text = engine::paths::ReadFile(file); text && text->size() == 32) return cached = *text;
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
    if (!engine::paths::WriteFileAtomic(file, id)) engine::log::Warning("UserProfile.DeviceID: the device id could not be stored");
    return cached = id;
}

}  // namespace Zelv::Data
