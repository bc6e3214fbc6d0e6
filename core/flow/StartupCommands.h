#pragma once
// The steps of the first menu load that prepare the clock, the data and the player before any
// scene is loaded, and the commands of the returns to the menu that change the current mission.
// Each reports its end exactly once; the network-time and login steps retry every 3 seconds of
// scaled time, without limit, and never report an end while they fail. A data step that cannot
// succeed (an item list that cannot be read, a game config that does not parse) logs why and does
// not complete: the loading screen stays up with its caption.
// Captions go to the game root's loading screen.
#include "core/toolkit/Command.h"
#include "engine/content/Assets.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zelv {

using CoreToolkit::Command::BaseCommand;

// Shows a caption on the loading screen.
void SetLoadingCaption(const std::string& text);

class NtpSyncCommand : public BaseCommand {
public:
    static constexpr const char* CaptionConnecting = "连接服务器...";
    static constexpr const char* CaptionRetry = "连接失败...3秒后重试";
    static constexpr float RetryDelay = 3.0f;
    int Attempts() const { return _attempts; }

protected:
    void ExecInternal() override;

private:
    void Try();
    int _attempts = 0;
};

// Empties the catalogues, so that a later first load (a language change) fills them afresh.
class ClearDataCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

class AfterLoadCommand : public BaseCommand {
protected:
    void ExecInternal() override { NotifyComplete(); }
};

// The config tables, the event bus and the profile service.
class LoadLocalServiceCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

// The player progress, made from a copy of the service's profile.
class LoadProgressCommand : public BaseCommand {
public:
    static constexpr const char* Caption = "加载存档";

protected:
    void ExecInternal() override;
};

// SDK initialisation and login, each retried every 3 s with a toast.
class LoginCommand : public BaseCommand {
public:
    static constexpr const char* Caption = "登录...";
    static constexpr const char* ToastInitFailed = "初始化失败，3秒后重试...";
    static constexpr const char* ToastLoginFailed = "登录失败，3秒后重试...";
    static constexpr float RetryDelay = 3.0f;

protected:
    void ExecInternal() override;

private:
    void InitSdk();
    void Login();
};

// The exchanged-device list and the remote switch table; neither has a source, so both are done
// at once and the command completes within its execution.
class LoadCloudControlCommand : public BaseCommand {
public:
    static constexpr const char* Caption = "加载服务器数据...";
    // The result handlers, for a source that delivers.
    void Analysis(const std::string& exchangedUsers);
    void ApplyConfig(const std::map<std::string, std::string>& switches);

protected:
    void ExecInternal() override;

private:
    void MarkDone();
    bool _exchangedUserLoadDone = false;
    bool _configLoadDone = false;
};

// Starts the clock's once-a-second tick.
class GenerateTimersCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

// Sets the state machine's activity to Campaign.
class ChooseGameStateCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

// Makes a mission the current campaign mission; completes when the player progress has done so.
class SetCompanyMissionCommand : public BaseCommand {
public:
    explicit SetCompanyMissionCommand(std::string targetMissionID) : _targetMissionID(std::move(targetMissionID)) {}

protected:
    void ExecInternal() override;

private:
    std::string _targetMissionID;
};

namespace Data {

// Loads the five item lists (asynchronously, in any order), then the localisation and the game
// config, and applies the config to the catalogues, once, after the last list.
class LoadDataCommand : public BaseCommand {
public:
    static constexpr const char* PATH_PARTS = "Assets/GameData/AAResources/DataStorage/AllParts.asset";
    static constexpr const char* PATH_LOCATIONS = "Assets/GameData/AAResources/DataStorage/AllLocations.asset";
    static constexpr const char* PATH_MISSIONS = "Assets/GameData/AAResources/DataStorage/AllMissions.asset";
    static constexpr const char* PATH_PILOT_SKINS = "Assets/GameData/AAResources/DataStorage/AllPilotSkins.asset";
    static constexpr const char* PATH_HINTS = "Assets/GameData/AAResources/DataStorage/AllConstructorHints.asset";
    static constexpr const char* LocalizationPath = "Config/ChineseSimplified";
    static constexpr const char* GameConfigPath = "Config/game_config";

    // How many times the configuration phase ran (tests).
    int ConfigurationRuns() const { return _configurationRuns; }

protected:
    void ExecInternal() override;

private:
    void MarkDateItemComplete(const std::string& address);
    void Configure();

    std::map<std::string, bool> _dataItemLoadTasks;
    std::map<std::string, std::string> _texts;
    std::vector<engine::content::AssetHandle<engine::content::TextAsset>> _loads;
    bool localizationLoaded = false;
    bool gameConfigLoaded = false;
    int _configurationRuns = 0;
};

// Loads one item list (kept loaded for the rest of the run) and hands its text on.
struct AssetLoader {
    using Complete = std::function<void(const engine::content::AssetHandle<engine::content::TextAsset>&)>;
    static engine::content::AssetHandle<engine::content::TextAsset> LoadDataItemAssets(const std::string& path, Complete complete);
    static void AssetLoadingComplete() {}
};

}  // namespace Data

}  // namespace Zelv
