#pragma once
// What the game flow uses of its neighbours: the interface (loading screen, curtain, windows and
// screens, consent window), the race world (track, sound, cameras, background), the garage grid
// and rover builder, the tutorial, the publisher SDK and its analytics facts, the player progress
// and the remote content download of the first scene.
//
// The flow reaches each of them only through the interfaces below. Services() holds the ones in
// use; until a subsystem installs its own, each slot holds a stand-in with the least behaviour
// that lets the flow run (most complete at once; the curtain waits out its fade; the consent
// window waits for AcceptConsent()). The stand-ins record what they were asked, for tests and for
// the headless log.
#include "core/flow/AgendasManager.h"
#include "core/flow/GameModeTypes.h"
#include "core/toolkit/HandlerList.h"
#include "data/profile/ServiceHooks.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Lifetime.h"
#include "engine/reactive/Disposable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Template;
class Transform;
}  // namespace engine

namespace Zelv::UI {
class BaseWindowConfig;
}  // namespace Zelv::UI

namespace Zelv::Flow {

class IAgendasManager;

// A loaded template, kept loaded while any handle to it lives.
using TemplateHandle = std::shared_ptr<const engine::Template>;

// ---- ids used by the flow --------------------------------------------------------------------

#define ZELV_FADER_TYPE(X) X(Default, 0) X(Black, 1) X(White, 2) X(Cloud, 3)
ROVER_NAMED_ENUM(FaderTypeEnum, int, ZELV_FADER_TYPE)

// Every window id of the interface (values are not contiguous; 39 and 42 to 44 name nothing).
#define ZELV_UI_WINDOWS(X)                                                                                        \
    X(Planets, 0) X(Shop, 1) X(PilotInfo, 2) X(PilotStats, 3) X(Pause, 4) X(Repair, 5) X(ContinueFromCheckPoint, 6)  \
    X(RaceStats, 7) X(Settings, 8) X(GDPR, 9) X(WithdrawConsent, 10) X(RewardApply, 11) X(ChestReward, 12)          \
    X(PreFinishWindow, 13) X(PartDoubling, 14) X(Missions, 15) X(StarRoad, 16) X(DailyActivities, 17)               \
    X(PartProgression, 18) X(PopUpNotEnoughResources, 19) X(PopUpSelectLanguage, 20) X(NoInternetWindow, 21)        \
    X(OfferProposal, 22) X(EventWindow, 23) X(PopUpApplyBuyCoins, 24) X(PopUpUpdateGameFromStore, 25)               \
    X(PopUpQuitGame, 26) X(PopUpBuyChest, 27) X(Info, 28) X(PlanetInfo, 29) X(SingleItemOffer, 30)                  \
    X(OffersProposal, 31) X(PopUpBuyChestSpecial, 32) X(PopUpStarterPack, 33) X(RestoreProfileWindow, 34)           \
    X(UpdateRewardWindow, 35) X(PopUpHint, 36) X(PopUpApplyBuyDaily, 37) X(PopUpApplyBuyWeekly, 38)                 \
    X(RewardWindow, 40) X(PopUpApplyBuyStarPass, 41) X(PopUpSporterPack, 45) X(PopUpExchange, 46)
ROVER_NAMED_ENUM(UiWindows, int, ZELV_UI_WINDOWS)

#define ZELV_UI_SCREENS(X) X(None, 0) X(Race, 1) X(Constructor, 2)
ROVER_NAMED_ENUM(UiScreens, int, ZELV_UI_SCREENS)

#define ZELV_TRACK_MODE(X) X(None, 0) X(Menu, 1) X(Level, 2) X(Infinity, 3) X(Hide, 4) X(Show, 5)
ROVER_NAMED_ENUM(TrackMode, int, ZELV_TRACK_MODE)

#define ZELV_GAME_CAMERAS(X) \
    X(None, 0) X(RoverConstructor, 1) X(RoverInventory, 2) X(Race, 3) X(RaceFinish, 4) X(Pilot, 5) X(Repair, 6)
ROVER_NAMED_ENUM(GameCameras, int, ZELV_GAME_CAMERAS)

#define ZELV_BACKGROUND_TYPE(X) X(None, 0) X(Menu, 1) X(Constructor, 2) X(Race, 3)
ROVER_NAMED_ENUM(BackgroundType, int, ZELV_BACKGROUND_TYPE)

#define ZELV_SNAPSHOT_TYPES(X) X(Default, 0) X(Pause, 1) X(RaceStatsScreen, 2)
ROVER_NAMED_ENUM(SnapshotTypes, int, ZELV_SNAPSHOT_TYPES)

// ---- interface (windows, screens, curtain, loading screen) -------------------------------------

class ILoadingScreen {
public:
    virtual ~ILoadingScreen() = default;
    // When the loading screen is shown, sets its caption.
    virtual void SetLoadingText(const std::string& text) = 0;
    // When shown, moves its slider to the value (0..1).
    virtual void SetLoadingProgress(float value) = 0;
};

class IFaderController {
public:
    virtual ~IFaderController() = default;
    // Covers the screen, then calls back (the curtain stays).
    virtual void FadeOut(std::function<void()> callback, FaderTypeEnum type) = 0;
    // Uncovers the screen, then calls back (the curtain is hidden).
    virtual void FadeIn(std::function<void()> callback, FaderTypeEnum type) = 0;
};

class IWindow {
public:
    virtual ~IWindow() = default;
    virtual UiWindows Id() const = 0;
    // The opening animation has finished (the race headline window is waited on for it).
    virtual bool IsOpenAnimationCompleted() const { return true; }
    // Closes this window (named apart from the interface toolkit's own Close of its window classes).
    virtual void CloseWindow() {}
};

// The consent window (UiWindows::GDPR). It offers no refusal.
class IConsentWindow : public IWindow {
public:
    UiWindows Id() const override { return UiWindows::GDPR; }
    // Raised when the player accepts; before it the window stores the engine time in
    // ShushuCache::StartLoadingTime, after it the window closes.
    CoreToolkit::HandlerList<> OnGDPRAccepted;
};

class IWindowManager {
public:
    virtual ~IWindowManager() = default;
    // Opens the prebuilt window of that id (the flow passes no configuration record).
    virtual IWindow* OpenWindow(UiWindows id) = 0;
    // Opens the prebuilt window of that id with a configuration record (the race's end windows
    // take the race result record). Without its own, a manager opens the window without it.
    virtual IWindow* OpenWindowWithConfig(UiWindows id, std::shared_ptr<UI::BaseWindowConfig> config) { return OpenWindow(id); }
    virtual void CloseAllWindows() = 0;
    // Nothing when that screen is current; otherwise closes the current base screen, opens the new one.
    virtual void SetScreen(UiScreens screen) = 0;
    virtual int OpenWindowsCount() const = 0;
    virtual int ProcessingWindowsCount() const = 0;
    // The shared top bar.
    virtual void SetTopPanelActive(bool active) = 0;
    virtual void SetTopPanelVisible(bool visible) = 0;
    virtual void SetTopPanelButtonsActive(bool active) = 0;
};

// ---- race world, garage, tutorial ----------------------------------------------------------------

// The rover hub's mileage while a hub exists (for the fail facts of the state machine).
struct RoverHubMileage {
    float MaxMileage = 0;
    float RealMileage = 0;
};

class IRaceWorld {
public:
    virtual ~IRaceWorld() = default;
    // InitTrackCommand's work: currency counters, gravity, menu mode, no checkpoint, lights.
    virtual void InitTrack() = 0;
    // InitAudioManagerCommand's work: mute states, source pools.
    virtual void InitAudioManager() = 0;
    // The track drops its spawned copy and keeps the template for its next spawn (none: none).
    // The handle keeps the template loaded for as long as the track holds it.
    virtual void SetTrackPrefab(TemplateHandle trackTemplate) = 0;
    virtual void SetTrackMode(TrackMode mode) = 0;
    virtual void ResetCheckpoint() = 0;
    virtual void SetBackgroundState(BackgroundType state) = 0;
    // ChangeBackgroundAudioCommand's work: garage or menu music and the clouds sound.
    virtual void ChangeBackgroundAudio(bool toConstructor) = 0;
    virtual void DisableBackgroundPitchEffect() = 0;
    // The music's failure effect (a failed run, an empty battery).
    virtual void EnableBackgroundPitchEffect() {}
    virtual void StopEngine(bool smooth) = 0;
    virtual void SetSnapshot(SnapshotTypes snapshot) = 0;
    virtual void SelectCamera(GameCameras camera) = 0;
    virtual void SetCameraTarget(GameCameras camera, engine::Transform* target) = 0;
    // The object the background templates are instantiated under; nullptr when there is none.
    virtual engine::GameObject* BackgroundParallax() = 0;
    virtual void SetupParallaxProperties(const std::vector<float>& layersSpeedCoeff,
                                         const std::vector<float>& layersAltitudeCoeff) = 0;
    virtual void ResetParallax() = 0;
    // The rover hub's mileage; none while no hub exists.
    virtual std::optional<RoverHubMileage> HubMileage() const = 0;
};

// The construction grid and the rover builder.
class IGarage {
public:
    virtual ~IGarage() = default;
    virtual void SetConstructorWorldPos(float x, float y) = 0;
    virtual void ShowConstructor() = 0;
    virtual void ClearPhysicsModel() = 0;
    // The grid's transform (the garage camera's target); nullptr when there is none.
    virtual engine::Transform* ConstructorTransform() = 0;
    // The built race rover's physics switched off (its bodies held where they are).
    virtual void DisablePhysics() {}
    // Builds the race rover from the saved construction at its spawn position; false: none built.
    virtual bool BuildRealRover() { return false; }
    // The rover hub's transform; nullptr while there is no hub.
    virtual engine::Transform* HubTransform() { return nullptr; }
    // Follows the hub's real mileage and altitude (each delivered at once, then on every change)
    // until disposed; an empty handle while there is no hub.
    virtual engine::rx::Disposable SubscribeHubTelemetry(std::function<void(float)> onMileage, std::function<void(float)> onAltitude) {
        return {};
    }
};

// The tutorial's steps; the profile keeps the completed ones by these numbers, so a value never
// changes meaning.
#define ZELV_TUTORIAL_STEP(X)                                                                                      \
    X(None, 0) X(SetupWheel, 1) X(SetupWheelComplete, 2) X(StartRace, 3) X(SecondLocationFail, 4)                  \
    X(ChangeConstructionRemind, 5) X(UpgradePartStep1, 6) X(UpgradePartStep2, 7) X(UpgradePartComplete, 8)         \
    X(RebuildRoverRotate, 9) X(RebuildRoverMove, 10) X(RebuildRoverComplete, 11) X(ThirdLocationStart, 12)          \
    X(DeliverySwitch, 13) X(DeliveryButtonAnimation, 14) X(DeliveryMoveCargo, 15) X(DeliveryMoveCargoComplete, 16) \
    X(DeliveryComplete, 17) X(FarmingSwitch, 18) X(FarmingButtonAnimation, 19) X(FarmingComplete, 20)             \
    X(UpgradePartCloseWindow, 21) X(CampaignSwitch, 22) X(CampaignButtonAnimation, 23) X(BoostButton, 24)          \
    X(ConstructionTip, 25) X(WheelBasicUpgradeStart, 26) X(WheelBasicUpgradePartTap, 27)                           \
    X(WheelBasicUpgradeButtonPartTap, 28) X(WheelBasicUpgradeCloseWindow, 29) X(WheelBasicUpgradeMoveToConstructor, 30)
ROVER_NAMED_ENUM(TutorialStep, int, ZELV_TUTORIAL_STEP)

class ITutorial {
public:
    virtual ~ITutorial() = default;
    // Makes sure the tutorial manager exists (its creation starts its own checks).
    virtual void EnsureInstance() = 0;
    // Runs a tutorial step (no parameter).
    virtual void Step(TutorialStep step, bool ignoreWindowCheck) {}
    // The step running now; None when no step runs.
    virtual TutorialStep CurrentActiveStep() const { return TutorialStep::None; }
    // Completed steps are kept in the player's profile.
    virtual bool IsStepComplete(TutorialStep step) const;
    virtual void MarkStepComplete(TutorialStep step);
};

// ---- publisher SDK and analytics facts --------------------------------------------------------

#define ZELV_ENTER_MISSION_SCENE(X) X(Main, 0) X(Again, 1)
ROVER_NAMED_ENUM(EnterMissionScene, int, ZELV_ENTER_MISSION_SCENE)

// The class-wide analytics facts of the run.
struct ShushuCache {
    static inline float StartLoadingTime = 0;
    static inline Flow::EnterMissionScene EnterMissionScene = Flow::EnterMissionScene::Main;
    static inline bool IsGuideLevel = false;
    static inline bool HasFailReason = false;
    static inline GameModes::RaceEndReason FailReason = GameModes::RaceEndReason::Finish;
    static inline bool IsWin = false;
    static inline float MissionStartTime = 0;
    static inline float MissionPercent = 0;
    static inline bool HasLogin = false;
    static inline bool DoEventFirstTouch = false;
    static void Reset();
};

class ISdk {
public:
    virtual ~ISdk() = default;
    virtual void InitSdk(std::function<void()> success, std::function<void()> fail) = 0;
    virtual void Login(std::function<void()> success, std::function<void()> fail) = 0;
    // A frame-stepped wait of that many seconds of scaled time, then the callback.
    virtual void WaitTo(float seconds, std::function<void()> callback) = 0;
    // Shows a toast; the toast id, -1 without a toast overlay.
    virtual int ShowToast(const std::string& text, bool blocksRaycasts, float duration) = 0;
    // One analytics event with one field (names are the enumeration member names).
    virtual void DotEvent(std::string_view eventName, std::string_view fieldName, float value) = 0;
    // Once per run: "player_first_touch".
    virtual void TryDoEventFirstTouch() = 0;
    // The guide-level start and end events (sent only while ShushuCache::IsGuideLevel).
    virtual void TryDoEventGuidLevelStart() = 0;
    virtual void TryDoEventGuidEnd() = 0;
};

// ---- player progress ----------------------------------------------------------------------------

class IPlayerProgress {
public:
    virtual ~IPlayerProgress() = default;
    virtual std::string ActiveCompanyMissionID() const = 0;
    // True while the player holds the first mission only.
    virtual bool HasFirstMissionOnly() const = 0;
    virtual bool IsNextMissionOnUnlockedLocation() const = 0;
    virtual std::string GetNextMission() const = 0;
    // Makes the mission current through the profile service; the callback comes when it is done.
    virtual void ChangeCompanyMission(const std::string& missionId, std::function<void()> callback) = 0;
    // Seconds added to the device clock by the profile's stored server time.
    virtual int64_t DeltaTime() const = 0;
};

// ---- remote content of the first scene ------------------------------------------------------------

// The value is the error code; each names the step of the download that failed.
#define ZELV_AA_DOWNLOADER_ERROR_TYPE(X) \
    X(InitializeAsync, 1001) X(GetDownloadSizeAsync, 1002) X(DownloadDependenciesAsync, 1003) X(LoadResourceLocationsAsync, 1004)
ROVER_NAMED_ENUM(AADownloaderErrorType, int, ZELV_AA_DOWNLOADER_ERROR_TYPE)

class IAADownloaderListener {
public:
    virtual ~IAADownloaderListener() = default;
    virtual void OnAADownloaderStart() = 0;
    virtual void OnAADownloadeSuccess() = 0;
    virtual void OnAADownloaderError(AADownloaderErrorType errorType) = 0;
    virtual void OnAADownloading(float progress) = 0;
};

class IContentDownloader {
public:
    virtual ~IContentDownloader() = default;
    virtual void SubscribeListener(IAADownloaderListener* listener) = 0;
    // Resets the state and starts: size query, then the download with progress; reports through
    // the listener in later frames.
    virtual void StartDownload() = 0;
    // Below 1024 bytes "{0} b", below 1 MiB kilobytes with one decimal and " kb", else " mb".
    virtual std::string DisplayDownloadSize() const = 0;
};

std::string FormatDownloadSize(uint64_t bytes);

// ---- the services in use -----------------------------------------------------------------------------

struct FlowServices {
    ILoadingScreen* loadingScreen = nullptr;
    IFaderController* fader = nullptr;
    IWindowManager* windows = nullptr;
    IRaceWorld* raceWorld = nullptr;
    IGarage* garage = nullptr;
    ITutorial* tutorial = nullptr;
    IAgendasManager* agendas = nullptr;
    ISdk* sdk = nullptr;
    // Makes the downloader of the first scene for the content labels (union merge).
    std::function<std::unique_ptr<IContentDownloader>(const std::vector<std::string>& labels)> makeDownloader;
    // The profile service's analytics (events and user properties of currency changes); null: none.
    Backend::IProfileAnalytics* profileAnalytics = nullptr;
    // Where the profile service draws packs and chests from; null: a generator seeded from the clock.
    Backend::IRandomSource* profileRandom = nullptr;
    // The consent window of the installed interface (Boot's AcceptConsent and friends); unset: the stand-in's.
    struct ConsentControl {
        std::function<bool()> isOpen;
        std::function<bool()> accept;
        std::function<void(bool)> setAutoAccept;
    } consent;
};

FlowServices& Services();

// The player progress of the run; nullptr before the progress step has run.
IPlayerProgress* PlayerProgress();
void SetPlayerProgress(std::unique_ptr<IPlayerProgress> progress);

// ---- stand-ins ----------------------------------------------------------------------------------------

class StandInLoadingScreen final : public ILoadingScreen {
public:
    void SetLoadingText(const std::string& text) override;
    void SetLoadingProgress(float value) override;
    std::vector<std::string> captions;  // every caption set, in order
    std::string caption;
    float progress = 0;
};

// Waits out the fade (0.2 s of real time; Cloud 1 s), then calls back.
class StandInFader final : public IFaderController {
public:
    void FadeOut(std::function<void()> callback, FaderTypeEnum type) override;
    void FadeIn(std::function<void()> callback, FaderTypeEnum type) override;
    std::vector<std::string> fades;  // "out White", "in Default", ...
    bool covered = false;

private:
    void Fade(bool in, std::function<void()> callback, FaderTypeEnum type);
    engine::LifeToken _life;
};

class StandInConsentWindow final : public IConsentWindow {
public:
    bool isOpen = false;
};

class StandInWindow final : public IWindow {
public:
    explicit StandInWindow(UiWindows id, std::function<void(StandInWindow&)> onClose = {}) : _id(id), _onClose(std::move(onClose)) {}
    UiWindows Id() const override { return _id; }
    bool IsOpenAnimationCompleted() const override { return openAnimationCompleted; }
    void CloseWindow() override {
        closed = true;
        if (_onClose) _onClose(*this);
    }
    bool openAnimationCompleted = true;
    bool closed = false;
    std::shared_ptr<UI::BaseWindowConfig> config;  // the record it was opened with

private:
    UiWindows _id;
    std::function<void(StandInWindow&)> _onClose;
};

class StandInWindows final : public IWindowManager {
public:
    IWindow* OpenWindow(UiWindows id) override;
    IWindow* OpenWindowWithConfig(UiWindows id, std::shared_ptr<UI::BaseWindowConfig> config) override;
    void CloseAllWindows() override;
    void SetScreen(UiScreens screen) override;
    int OpenWindowsCount() const override { return static_cast<int>(open.size()); }
    // The last window opened with that id; nullptr when none was.
    StandInWindow* LastOpened(UiWindows id) const;
    int ProcessingWindowsCount() const override { return 0; }
    void SetTopPanelActive(bool active) override { topPanelActive = active; }
    void SetTopPanelVisible(bool visible) override { topPanelVisible = visible; }
    void SetTopPanelButtonsActive(bool active) override { topPanelButtonsActive = active; }

    // Presses accept on the open consent window; false when none is open.
    bool AcceptConsent();

    bool autoAcceptConsent = false;  // accept a consent window one frame after it opens
    StandInConsentWindow consent;
    std::vector<UiWindows> open;
    std::vector<UiWindows> opened;  // every window opened, in order
    UiScreens screen = UiScreens::None;
    bool topPanelActive = false, topPanelVisible = false, topPanelButtonsActive = false;

private:
    std::vector<std::unique_ptr<StandInWindow>> _windows;
    engine::LifeToken _life;
};

class StandInRaceWorld final : public IRaceWorld {
public:
    void InitTrack() override;
    void InitAudioManager() override;
    void SetTrackPrefab(TemplateHandle trackTemplate) override;
    TemplateHandle trackTemplate;        // the template last handed over
    void SetTrackMode(TrackMode mode) override;
    void ResetCheckpoint() override;
    void SetBackgroundState(BackgroundType state) override;
    void ChangeBackgroundAudio(bool toConstructor) override;
    void DisableBackgroundPitchEffect() override;
    void EnableBackgroundPitchEffect() override;
    void StopEngine(bool smooth) override;
    void SetSnapshot(SnapshotTypes snapshot) override;
    void SelectCamera(GameCameras camera) override;
    void SetCameraTarget(GameCameras camera, engine::Transform* target) override;
    engine::GameObject* BackgroundParallax() override;
    void SetupParallaxProperties(const std::vector<float>& layersSpeedCoeff, const std::vector<float>& layersAltitudeCoeff) override;
    void ResetParallax() override;
    std::optional<RoverHubMileage> HubMileage() const override { return hubMileage; }

    std::vector<std::string> calls;      // "SetTrackMode Menu", ...
    std::string trackTemplateAddress;   // of the template last handed over; empty for none
    std::vector<float> layersSpeedCoeff, layersAltitudeCoeff;
    std::optional<RoverHubMileage> hubMileage;
};

class StandInGarage final : public IGarage {
public:
    void SetConstructorWorldPos(float x, float y) override;
    void ShowConstructor() override;
    void ClearPhysicsModel() override;
    engine::Transform* ConstructorTransform() override { return nullptr; }
    void DisablePhysics() override { calls.push_back("DisablePhysics"); }
    bool BuildRealRover() override;
    engine::Transform* HubTransform() override { return hub; }
    engine::rx::Disposable SubscribeHubTelemetry(std::function<void(float)> onMileage, std::function<void(float)> onAltitude) override;
    std::vector<std::string> calls;
    engine::Transform* hub = nullptr;  // a hub once a rover is built (tests set it)
    std::function<void(float)> mileage, altitude;  // the telemetry followers while subscribed
};

class StandInTutorial final : public ITutorial {
public:
    void EnsureInstance() override { ++ensureCalls; }
    void Step(TutorialStep step, bool) override { steps.push_back(step); }
    int ensureCalls = 0;
    std::vector<TutorialStep> steps;
};

// The SDK switched off: initialisation and login succeed at once (after the given number of
// failures, for tests); waits run on the scheduler; toasts and analytics events are recorded.
class StandInSdk final : public ISdk {
public:
    void InitSdk(std::function<void()> success, std::function<void()> fail) override;
    void Login(std::function<void()> success, std::function<void()> fail) override;
    void WaitTo(float seconds, std::function<void()> callback) override;
    int ShowToast(const std::string& text, bool blocksRaycasts, float duration) override;
    void DotEvent(std::string_view eventName, std::string_view fieldName, float value) override;
    void TryDoEventFirstTouch() override;
    void TryDoEventGuidLevelStart() override;
    void TryDoEventGuidEnd() override;

    int initFailures = 0;   // InitSdk fails this many more times
    int loginFailures = 0;  // Login fails this many more times
    int initCalls = 0, loginCalls = 0;
    std::vector<std::string> toasts;
    std::vector<std::string> events;
};

// The remote content groups of the engine's content service (local when no server is set).
class LocalContentDownloader final : public IContentDownloader {
public:
    explicit LocalContentDownloader(std::vector<std::string> labels);
    ~LocalContentDownloader() override;
    void SubscribeListener(IAADownloaderListener* listener) override { _listener = listener; }
    void StartDownload() override;
    std::string DisplayDownloadSize() const override { return FormatDownloadSize(_size); }

private:
    struct State;
    std::vector<std::string> _labels;
    IAADownloaderListener* _listener = nullptr;
    uint64_t _size = 0;
    std::shared_ptr<State> _state;
};

struct StandIns {
    StandInLoadingScreen loadingScreen;
    StandInFader fader;
    StandInWindows windows;
    StandInRaceWorld raceWorld;
    StandInGarage garage;
    StandInTutorial tutorial;
    StandInAgendasManager agendas;
    StandInSdk sdk;
};

// The stand-ins (fresh after ResetServices()).
StandIns& StandInServices();
// Fresh stand-ins in every slot, no player progress, analytics facts cleared (start-up and tests).
void ResetServices();

}  // namespace Zelv::Flow
