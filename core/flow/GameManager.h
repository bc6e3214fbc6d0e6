#pragma once
// The game root. It lives in the root scene ("_root") for the whole run: when it is created it sets
// 60 frames per second and a screen that never sleeps, starts the main-thread queue and runs the
// consent step; after consent it initialises and requests TO_MAIN_MENU_FROM_LOADER, whose handler
// (the main-menu mode) runs the menu-load queue that LoadMenu builds. It also pauses, sets the time
// scale, and answers the application's focus and pause notifications.
#include "core/flow/FlowServices.h"
#include "core/toolkit/Command.h"
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "engine/kernel/GameObject.h"
#include "engine/reactive/ReactiveProperty.h"

#include <functional>
#include <string>

namespace Zelv {

class GameManager : public CoreToolkit::MBSingletonDD<GameManager> {
public:
    static constexpr const char* GDPRAcceptedKey = "GDPRAccepted";
    static constexpr const char* IsFirstLaunchKey = "IsFirstLaunch";

    // The engine camera of the root scene (set in the scene).
    engine::Ref<engine::GameObject> MainCamera;
    // The transition curtain and the loading screen every flow uses.
    Flow::IFaderController* FaderController() const { return Flow::Services().fader; }
    Flow::ILoadingScreen* LoadingScreen() const { return Flow::Services().loadingScreen; }

    // True while the operating system has paused the application (class-wide).
    static engine::rx::ReactiveProperty<bool>& IsApplicationPause();
    // The preference "GDPRAccepted" exists, whatever its value.
    static bool IsGDPRAccepted();
    // The integer preference "IsFirstLaunch" is 1.
    static bool IsFirstLaunch();

    // The consent step: request NONE; with "GDPRAccepted" initialise at once, otherwise open the
    // consent window and initialise after its acceptance (every preference deleted first).
    void GDPR();
    // Writes "IsFirstLaunch" and requests TO_MAIN_MENU_FROM_LOADER.
    void Init();
    // Covers the screen with the default curtain, then Init.
    void InitSceneFade();

    // The menu-load queue, built and not executed. First load: network time, data, profile,
    // progress, login, timers, activity, audio, the loading and main scenes, the mission's track and
    // background, the track set-up; a return to the menu: the loading scene, unused assets
    // unloaded, the main scene, resources and track set-up. Its completion requests IN_MAIN_MENU.
    static CoreToolkit::Command::CommandPtr LoadMenu(bool isFirstLoad);
    // Unloads everything down to the root scene and runs the consent step again.
    void ReloadGame();
    // Swaps the track template (callback(false) after the unused assets are unloaded, callback(true)
    // at the end). No flow of the game calls it.
    static void LoadTrack(std::string trackID, std::function<void(bool)> callback, Flow::FaderTypeEnum faderType);

    // Time scale 0 when paused, 1 otherwise.
    static void SetPause(bool isPaused);
    // Sets the time scale and, when the scale is not 0, the fixed physics step to 0.02 s times it.
    static void SetTimeScale(float newTimeScale);
    // Requests PAUSE when the state is GAME_RUNING and isPause is false.
    void SetPauseState(bool isPause);

    // Tests: the class-wide pause value back to false without observers.
    static void ResetForTestsAll();

protected:
    void Awake() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

private:
    void OnConsentAccepted();
    void ReleaseConsentWindow();

    Flow::IConsentWindow* _consentWindow = nullptr;
    CoreToolkit::HandlerList<>::Token _consentToken = 0;
};

}  // namespace Zelv
