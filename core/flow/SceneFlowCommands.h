#pragma once
// Scene, fade and resource commands of the menu loads, and the one-step commands of the interface
// and the race world that the flows put in their queues.
//
// The scenes: "_root" (the game root, never unloaded), "loading" (the loading screen between the
// others) and "uber" (the main scene: track, cameras, sound, garage).
#include "core/flow/FlowServices.h"
#include "core/toolkit/Command.h"
#include "core/toolkit/SceneCommands.h"
#include "core/toolkit/Singleton.h"
#include "engine/content/Assets.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Template;
}
namespace Zelv::Data::DataItem {
class GameMissionDataItem;
}

namespace Zelv::SceneManagment {

using CoreToolkit::Command::BaseCommand;

// Loads "loading" additively, then unloads every scene that was loaded when the command executed
// except "_root", "loading" and "game", then waits 0.5 s.
class LoadLoadingCommand : public BaseCommand {
public:
    LoadLoadingCommand() : _sceneName("loading") {}

protected:
    void ExecInternal() override;

private:
    std::string _sceneName;
};

// Loads "uber" additively with its progress on the loading screen, makes it the active scene,
// unloads "loading", then waits 0.5 s.
class LoadUberSceneCommand : public BaseCommand {
public:
    static constexpr const char* Caption = "加载游戏场景";
    LoadUberSceneCommand() : _sceneName("uber") {}

protected:
    void ExecInternal() override;

private:
    std::string _sceneName;
};

// Covers (fade out) or uncovers (fade in) the screen with the game root's curtain.
class SceneFadeCommand : public BaseCommand {
public:
    SceneFadeCommand(bool isFadeIn, Flow::FaderTypeEnum faderType) : _isFadeIn(isFadeIn), _faderType(faderType) {}

protected:
    void ExecInternal() override;

private:
    bool _isFadeIn;
    Flow::FaderTypeEnum _faderType;
};

// Gives the background parallax the layer coefficients of the mission's location.
class InitParallaxParamsCommand : public BaseCommand {
public:
    explicit InitParallaxParamsCommand(std::shared_ptr<const Data::DataItem::GameMissionDataItem> config)
        : _config(std::move(config)) {}

protected:
    void ExecInternal() override;

private:
    std::shared_ptr<const Data::DataItem::GameMissionDataItem> _config;
};

}  // namespace Zelv::SceneManagment

namespace Zelv::ResourcesManagment {

using CoreToolkit::Command::BaseCommand;

// Holds the loaded track and background templates: at most one of each kind after a load, every
// new load of a kind letting go of the previous ones first. A template is handed out as a handle;
// it stays loaded while any handle to it lives (the track keeps the one it spawns from), and is
// released when the last one is dropped.
class ResourcesManager : public CoreToolkit::MBSingletonDD<ResourcesManager> {
public:
    using TemplateCallback = std::function<void(const Flow::TemplateHandle&)>;

    static constexpr const char* TracksFolder = "Assets/GameData/AAResources/Tracks/";
    static constexpr const char* BackgroundsFolder = "Assets/GameData/AAResources/Tracks/Backgrounds/";
    static constexpr const char* TemplateExtension = ".prefab";
    static std::string TrackAddress(const std::string& trackName);
    static std::string BackgroundAddress(const std::string& backgroundName);

    // The callback gets the loaded template in a later frame (nullptr when the load failed, or
    // when the load is released by a newer one before it finished).
    void LoadTrackAsync(const std::string& trackName, TemplateCallback callback);
    void LoadBackgroundAsync(const std::string& backgroundName, TemplateCallback callback);
    // Drops every cached asset nothing references; the callback comes in a later frame.
    void UnloadUnused(std::function<void()> callback);

    size_t TrackHandleCount() const { return _trackHandles.size(); }
    size_t BackgroundHandleCount() const { return _backgroundHandles.size(); }

protected:
    void OnDestroy() override;

private:
    struct Load;
    void LoadAsync(std::vector<std::shared_ptr<Load>>& handles, const std::string& address, TemplateCallback callback);
    static void ReleaseAll(std::vector<std::shared_ptr<Load>>& handles);
    // The one live handle of the template at address (made when there is none).
    static Flow::TemplateHandle Hold(const std::string& address, const engine::Template* loaded);

    std::vector<std::shared_ptr<Load>> _trackHandles;
    std::vector<std::shared_ptr<Load>> _backgroundHandles;
};

// The current mission's track and background (in parallel), then the parallax coefficients.
class LoadResourcesCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

class LoadTrackResourcesCommand : public BaseCommand {
public:
    explicit LoadTrackResourcesCommand(std::string trackName) : _trackName(std::move(trackName)) {}

protected:
    void ExecInternal() override;

private:
    std::string _trackName;
};

// Instantiates the background template under the background parallax. A template that cannot be
// loaded (or no parallax) is logged and the step completes without a background.
class LoadBackgroundResourcesCommand : public BaseCommand {
public:
    explicit LoadBackgroundResourcesCommand(std::string backgroundName) : _backgroundName(std::move(backgroundName)) {}

protected:
    void ExecInternal() override;

private:
    std::string _backgroundName;
};

class UnloadUnusedCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

}  // namespace Zelv::ResourcesManagment

namespace Zelv::Flow {

using CoreToolkit::Command::BaseCommand;

// Closes all windows and completes at once.
class CloseAllWindowsCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

// Sets the base screen and completes at once.
class SetScreenCommand : public BaseCommand {
public:
    explicit SetScreenCommand(UiScreens screen) : _screen(screen) {}

protected:
    void ExecInternal() override;

private:
    UiScreens _screen;
};

// Initialises the track and completes at once.
class InitTrackCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

// Initialises the sound manager and completes at once.
class InitAudioManagerCommand : public BaseCommand {
protected:
    void ExecInternal() override;
};

// Garage (toConstructor) or menu music and the clouds sound; completes at once.
class ChangeBackgroundAudioCommand : public BaseCommand {
public:
    explicit ChangeBackgroundAudioCommand(bool toConstructor) : _toConstructor(toConstructor) {}

protected:
    void ExecInternal() override;

private:
    bool _toConstructor;
};

}  // namespace Zelv::Flow
