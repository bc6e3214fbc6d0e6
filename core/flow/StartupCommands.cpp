/*
 * Runs the start-up steps up to a playable state: network time, game data, the local service,
 * player progress, login and the smaller settings. Each step is a command that calls
 * NotifyComplete when its work is done, which lets the next one begin. Network time and login
 * retry after a delay, whereas a data step that throws logs the reason and does not complete.
 * Later steps rely on earlier results: the progress is built from the profile the local service
 * loaded, and the mission change needs that progress.
 */
#include "core/flow/StartupCommands.h"

#include "core/flow/FlowServices.h"
#include "core/flow/GameModeManager.h"
#include "core/flow/NTP.h"
#include "core/flow/PlayerProgressAdapter.h"
#include "core/flow/TimeManager.h"
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/GameConfig.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/GameSetting.h"
#include "data/profile/LocalService.h"
#include "data/profile/ServiceDataCatalogue.h"
#include "data/profile/UserProfile.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/content/TextResources.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"

#include <algorithm>
#include <cctype>
#include <exception>

namespace Zelv {

// Does nothing when there is no loading screen, so the steps can also run without one.
void SetLoadingCaption(const std::string& text) {
    if (auto* screen = Flow::Services().loadingScreen) screen->SetLoadingText(text);
}

namespace {
// A step that must not fail has failed: say why and stay on the loading screen.
void StepFailed(const char* step, const std::exception& e) {
    engine::log::Error(std::string(step) + ": " + e.what() + " (the start-up cannot go on)");
}
}  // namespace

// ---- network time -------------------------------------------------------------------------------

void NtpSyncCommand::ExecInternal() {
    // The count covers one execution; retries go through Try and keep adding to it.
    _attempts = 0;
    Try();
}

// Makes one attempt. Success completes the command; failure shows the retry caption and waits
// RetryDelay before calling Try again, with no limit on the number of attempts.
void NtpSyncCommand::Try() {
    ++_attempts;
    SetLoadingCaption(CaptionConnecting);
    auto keep = KeepAlive();
    NTP::Instance()->SynchronizationTime(
        [this, keep] { NotifyComplete(); },
        [this, keep] {
            SetLoadingCaption(CaptionRetry);
            Flow::Services().sdk->WaitTo(RetryDelay, [this, keep] {
                // A command terminated during the wait makes no further attempt. The captured keep
                // makes it valid to ask even if the queue has let go of the command.
                if (!Terminate()) Try();
            });
        },
        false);
}

// ---- data ---------------------------------------------------------------------------------------

void ClearDataCommand::ExecInternal() {
    Zelv::Data::GameDataLoader::ResetCatalogues();
    NotifyComplete();
}

namespace Data {

engine::content::AssetHandle<engine::content::TextAsset> AssetLoader::LoadDataItemAssets(const std::string& path, Complete complete) {
    return engine::content::LoadAssetAsync<engine::content::TextAsset>(path, std::move(complete));
}

// Starts the item list loads and returns; the last completion leads to Configure. The state of an
// earlier run is cleared first, because a leftover true flag or old text would let the
// configuration begin with stale data.
void LoadDataCommand::ExecInternal() {
    SetLoadingCaption("加载游戏数据");
    _dataItemLoadTasks.clear();
    _texts.clear();
    for (auto& load : _loads) load.Release();
    _loads.clear();
    localizationLoaded = gameConfigLoaded = false;

    const char* addresses[] = {PATH_PARTS, PATH_LOCATIONS, PATH_MISSIONS, PATH_PILOT_SKINS, PATH_HINTS};
    // Every list is registered before any load begins, so that no completion can start the
    // configuration phase early.
    for (const char* address : addresses) _dataItemLoadTasks[address] = false;
    auto keep = KeepAlive();
    for (const char* address : addresses) {
        std::string path = address;
        _loads.push_back(AssetLoader::LoadDataItemAssets(path, [this, keep, path](const auto& done) {
            if (const auto* asset = done.Result()) {
                // The text is copied before the list is marked, since marking the last list runs
                // Configure at once and it reads all five texts.
                _texts[path] = asset->text;
                MarkDateItemComplete(path);
            } else {
                // The list stays unmarked, so Configure is not reached and the command does not
                // complete.
                engine::log::Error("LoadDataCommand: the item list " + path + " cannot be loaded (" + done.Error() +
                                   "); the start-up cannot go on");
            }
        }));
    }
}

// Works as a gate: with four of the five lists marked it returns, and the fifth mark runs
// Configure. The order in which the lists arrive does not matter.
void LoadDataCommand::MarkDateItemComplete(const std::string& address) {
    _dataItemLoadTasks[address] = true;
    for (auto& [path, done] : _dataItemLoadTasks)
        if (!done) return;
    Configure();
}

// Turns the loaded texts into catalogues, then applies the language and the game configuration.
// The two flags are set only after their parts succeed, and an exception from any part ends the
// step without completing it.
void LoadDataCommand::Configure() {
    ++_configurationRuns;
    try {
        Zelv::Data::GameDataLoader::ItemListTexts texts;
        texts.parts = _texts[PATH_PARTS];
        texts.locations = _texts[PATH_LOCATIONS];
        texts.missions = _texts[PATH_MISSIONS];
        texts.pilotSkins = _texts[PATH_PILOT_SKINS];
        texts.constructorHints = _texts[PATH_HINTS];
        Zelv::Data::GameDataLoader::AddItemLists(texts);

        // Starts from a default server configuration, so no values from an earlier run carry over
        // into this one.
        Zelv::Data::CoreData::BasicServerConfig() = Zelv::Data::ServerConfig{};
        Zelv::Data::UserProfile profile;

        SetLoadingCaption("加载配置");
        engine::log::Info("Loading config");

        SetLoadingCaption("获取本地化语言");
        auto localization = engine::content::LoadTextResource(LocalizationPath);
        // The shipped texts are required even when the player chose another language, because they
        // are the fallback.
        if (!localization) throw std::runtime_error(std::string("the text ") + LocalizationPath + " is missing");
        {
            // The language the player chose in the settings, over the shipped one; a name that is
            // not plain letters, or has no localisation, leaves the shipped one.
            const std::string chosen = engine::Preferences::GetString("Language", "");
            std::optional<std::string> chosenTexts;
            // The name becomes part of a resource path, so a slash, dot or digit rules it out. The
            // cast matters because isalpha is undefined for negative char values.
            if (!chosen.empty() && std::all_of(chosen.begin(), chosen.end(), [](char c) { return std::isalpha((unsigned char)c); }))
                chosenTexts = engine::content::LoadTextResource("Config/" + chosen);
            Presets::TextPresets::ApplyLocalization(chosenTexts ? chosenTexts : localization, localization);
        }
        localizationLoaded = true;

        SetLoadingCaption("加载游戏配置");
        auto configText = engine::content::LoadTextResource(GameConfigPath);
        if (!configText) throw std::runtime_error(std::string("the text ") + GameConfigPath + " is missing");
        profile.SetGameConfigJSON(*configText);
        // Parsed from the profile's copy of the text, then shared as const so that its holders
        // cannot change it.
        auto config = std::make_shared<const Zelv::Backend::SubGameConfig>(Zelv::Backend::SubGameConfig::Parse(profile.GameConfigJSON()));

        SetLoadingCaption("更新配置");
        Zelv::Data::GameDataLoader::ApplyGameConfig(config);
        gameConfigLoaded = true;
    } catch (const std::exception& e) {
        StepFailed("LoadDataCommand", e);
        return;
    }
    for (auto& load : _loads) load = {};  // the lists stay cached for the rest of the run
    if (localizationLoaded && gameConfigLoaded) NotifyComplete();
}

}  // namespace Data

// Builds the tables and the event centre, then sets up and loads the local service. A message key
// in the result is shown as a localised toast, so the localisation must have been applied by
// LoadDataCommand before this.
void LoadLocalServiceCommand::ExecInternal() {
    try {
        Brantle::Excel2Json::Export::TableHelper::Build();
        Brantle::Event::EventCenter::Instance().Build();
        // Static because the setup passes its address to the service, which goes on after this
        // function returns.
        static Backend::CatalogueServiceData serviceData;
        Backend::LocalServiceSetup setup;
        setup.data = &serviceData;
        setup.analytics = Flow::Services().profileAnalytics;
        setup.random = Flow::Services().profileRandom;
        Backend::LocalService::Setup(setup);
        auto result = Backend::LocalService::Load();
        if (!result.playerMessageKey.empty())
            Flow::Services().sdk->ShowToast(Presets::TextPresets::GetLocalization(result.playerMessageKey), false, 3.0f);
    } catch (const std::exception& e) {
        StepFailed("LoadLocalServiceCommand", e);
        return;
    }
    NotifyComplete();
}

// Must follow LoadLocalServiceCommand, whose loaded profile is the source. The view stored here is
// what Flow::PlayerProgress gives to later commands such as SetCompanyMissionCommand.
void LoadProgressCommand::ExecInternal() {
    SetLoadingCaption(Caption);
    try {
        Flow::SetPlayerProgress(Flow::MakePlayerProgressFromService());
    } catch (const std::exception& e) {
        StepFailed("LoadProgressCommand", e);
        return;
    }
    NotifyComplete();
}

// ---- login --------------------------------------------------------------------------------------

void LoginCommand::ExecInternal() {
    SetLoadingCaption(Caption);
    engine::log::Info("登录");
    // Reports the seconds since loading began: a start at 2.0 and a clock of 12.5 give 10.5.
    Flow::Services().sdk->DotEvent("startAPP_loading", "loading_time",
                                   static_cast<float>(engine::Time::realtimeSinceStartup) - Flow::ShushuCache::StartLoadingTime);
    InitSdk();
}

// Initialises the SDK and goes on to Login on success. A failure shows a toast and repeats only
// this stage after RetryDelay, unless the command has been terminated.
void LoginCommand::InitSdk() {
    auto keep = KeepAlive();
    auto* sdk = Flow::Services().sdk;
    sdk->InitSdk([this, keep] { Login(); },
                 [this, keep, sdk] {
                     sdk->ShowToast(ToastInitFailed, false, 1.0f);
                     sdk->WaitTo(RetryDelay, [this, keep] {
                         if (!Terminate()) InitSdk();
                     });
                 });
}

// A failed login repeats the login alone; the SDK stays initialised from the stage before.
void LoginCommand::Login() {
    auto keep = KeepAlive();
    auto* sdk = Flow::Services().sdk;
    sdk->Login(
        [this, keep] {
            // Set before completing, so the step that follows already sees the player as logged
            // in.
            Flow::ShushuCache::HasLogin = true;
            NotifyComplete();
        },
        [this, keep, sdk] {
            sdk->ShowToast(ToastLoginFailed, false, 1.0f);
            sdk->WaitTo(RetryDelay, [this, keep] {
                if (!Terminate()) Login();
            });
        });
}

// ---- cloud control, timers, activity, mission -----------------------------------------------------

void LoadCloudControlCommand::ExecInternal() {
    SetLoadingCaption(Caption);
    _exchangedUserLoadDone = false;
    _configLoadDone = false;
    // Neither sub-load has a source in this game: both are done at once.
    _exchangedUserLoadDone = true;
    // Has no effect yet, as the configuration flag is still false; the second call completes the
    // command.
    MarkDone();
    _configLoadDone = true;
    MarkDone();
}

// Completes once both flags are set. The Complete() check keeps a later Analysis or ApplyConfig
// call from completing the command twice.
void LoadCloudControlCommand::MarkDone() {
    if (_exchangedUserLoadDone && _configLoadDone && !Complete()) NotifyComplete();
}

// Looks for this device's ID in a list separated by "\r\n". For "A1\r\nB2" the first pass reads
// "A1" and moves start from 0 to 4; the second reads "B2", finds no separator and ends. A match
// sets the flag, and no match leaves it as it was.
void LoadCloudControlCommand::Analysis(const std::string& exchangedUsers) {
    if (!exchangedUsers.empty()) {
        const std::string device = engine::device::DeviceId();
        size_t start = 0;
        while (start <= exchangedUsers.size()) {
            size_t end = exchangedUsers.find("\r\n", start);
            std::string line = exchangedUsers.substr(start, end == std::string::npos ? std::string::npos : end - start);
            // An empty device ID must not match a blank line, such as the one after a trailing
            // separator.
            if (!device.empty() && line == device) Zelv::Data::GameSetting::IsExchangedIOSUser() = true;
            if (end == std::string::npos) break;
            start = end + 2;
        }
    }
    _exchangedUserLoadDone = true;
    MarkDone();
}

// Reads only the "iap" switch. Without it the setting is unchanged; "true", "True" and "1" turn it
// on, and another value turns it off.
void LoadCloudControlCommand::ApplyConfig(const std::map<std::string, std::string>& switches) {
    if (!switches.empty()) {
        if (auto it = switches.find("iap"); it != switches.end())
            Zelv::Data::GameSetting::SetIAPIsOn(it->second == "true" || it->second == "True" || it->second == "1");
    }
    _configLoadDone = true;
    MarkDone();
}

void GenerateTimersCommand::ExecInternal() {
    engine::log::Info("GenerateTimersCommand");
    // Without a time manager no timers are made, but the start-up still goes on.
    if (auto* clock = TimeManager::Instance()) clock->GenerateMissionsResetTimers();
    NotifyComplete();
}

void ChooseGameStateCommand::ExecInternal() {
    engine::log::Info("ChooseGameStateCommand");
    // Matches the progress hook, which also counts a missing mode manager as campaign.
    if (auto* machine = GameModes::GameModeManager::Instance())
        machine->SetUserActivityState(GameModes::UserActivityGameState::Campaign);
    NotifyComplete();
}

void SetCompanyMissionCommand::ExecInternal() {
    auto* progress = Flow::PlayerProgress();
    if (!progress) {
        // Nothing to change: the return goes on with what is loaded.
        engine::log::Error("SetCompanyMissionCommand: there is no player progress");
        NotifyComplete();
        return;
    }
    auto keep = KeepAlive();
    try {
        progress->ChangeCompanyMission(_targetMissionID, [this, keep] {
            // The change may answer before it throws or after the catch below has completed the
            // command, so both places check Complete() first.
            if (!Complete()) NotifyComplete();
        });
    } catch (const std::exception& e) {
        // A mission the data lacks: the current mission stays and the return goes on with it.
        engine::log::Error("SetCompanyMissionCommand: " + std::string(e.what()));
        if (!Complete()) NotifyComplete();
    }
}

}  // namespace Zelv
