#pragma once
// The window and screen manager of the interface scene: one current base screen, one prebuilt
// window per id, the pending list served at the end of every frame, the stack of shown windows,
// the top bar's state, the screen blocker and the device back key.
#include "core/flow/FlowServices.h"
#include "core/toolkit/Command.h"
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "engine/kernel/Fields.h"
#include "engine/reactive/Disposable.h"
#include "engine/ui/Canvas.h"
#include "ui/SpriteHelperUI.h"
#include "ui/TopPanel.h"
#include "ui/ViewUI.h"

#include <memory>
#include <vector>

namespace Zelv::UI {

using Flow::UiScreens;
using Flow::UiWindows;

// The manager field of each window id, in declaration order.
#define ZELV_UI_WINDOW_FIELDS(X)                                                                             \
    X(pilotInfoWindow, PilotInfo) X(_pilotStatsWindow, PilotStats) X(_shopWindow, Shop) X(_pauseWindow, Pause) \
    X(_chestWindow, ChestReward) X(_repairWindow, Repair) X(_checkpointProposalWindow, ContinueFromCheckPoint) \
    X(_finishWindow, RaceStats) X(_settingsWindow, Settings) X(_gdprWindow, GDPR)                              \
    X(_partUpgradeWindow, PartProgression) X(_partDoublingWindow, PartDoubling) X(_missionsWindow, Missions)   \
    X(_starRoadWindow, StarRoad) X(_updateRewardWindow, UpdateRewardWindow)                                    \
    X(_dailyActivitiesWindow, DailyActivities) X(_rewardWindow, RewardApply) X(_rewardWindowNew, RewardWindow) \
    X(_preFinishWindow, PreFinishWindow) X(_restoreProfileWindow, RestoreProfileWindow)                        \
    X(_popUpApplyNotEnoughResources, PopUpNotEnoughResources) X(_popUpSelectLanguage, PopUpSelectLanguage)     \
    X(_popUpApplyBuyCoins, PopUpApplyBuyCoins) X(_popUpQuitGame, PopUpQuitGame) X(_popUpBuyChest, PopUpBuyChest) \
    X(_singleItemOfferWindow, SingleItemOffer) X(_withdrawConsentWindow, WithdrawConsent) X(_popUpHint, PopUpHint) \
    X(_popUpApplyBuyDaily, PopUpApplyBuyDaily) X(_popUpWeeklyOffer, PopUpApplyBuyWeekly)                       \
    X(_popUpStarPass, PopUpApplyBuyStarPass) X(_popUpBuySportPack, PopUpSporterPack) X(_popUpExchange, PopUpExchange)

class UIManager : public CoreToolkit::MBSingleton<UIManager> {
public:
    CoreToolkit::HandlerList<WindowUI*> WindowWasOpened;
    CoreToolkit::HandlerList<> OnBackButtonPress;

    engine::Ref<engine::ui::Canvas> _parentCanvas;
    engine::Ref<engine::ui::GraphicRaycaster> _rootRaycaster;
    engine::Ref<ViewUI> _raceScreen;
    engine::Ref<ViewUI> _constructorScreen;
#define ZELV_UI_DECLARE_WINDOW_FIELD(field, id) engine::Ref<WindowUI> field;
    ZELV_UI_WINDOW_FIELDS(ZELV_UI_DECLARE_WINDOW_FIELD)
#undef ZELV_UI_DECLARE_WINDOW_FIELD
    engine::Ref<TopPanel> _topPanel;
    engine::Ref<engine::GameObject> _blockScreenIcon;

    static void DeclareFields(engine::Fields<UIManager>& f);

    // --- queries
    int OpenWindowsCount() const { return int(_openWindows.size()); }
    int ProcessingWindowsCount() const { return int(_processingWindows.size()); }
    bool IsScreenOpen(UiScreens screen) const;
    WindowUI* GetWindowByType(UiWindows id) const;
    WindowUI* CurrentWindow() const { return _currentWindow.Get(); }
    ViewUI* CurrentScreen() const { return _currentScreen.Get(); }
    engine::ui::Canvas* OverlayCanvas() const { return _parentCanvas.Get(); }
    ViewUI* RaceScreenController() const { return _raceScreen.Get(); }
    ViewUI* RoverConstructorScreen() const { return _constructorScreen.Get(); }
    WindowUI* FinishWindowController() const { return _finishWindow.Get(); }
    TopPanel* GetTopPanel() const { return _topPanel.Get(); }
    // The sprite catalogue of the content.
    const SpriteHelperUI& SpriteHelper() const { return SpriteHelperUI::Default(); }
    // The shown, stacked windows, bottom first.
    std::vector<WindowUI*> OpenWindows() const;
    std::vector<WindowUI*> PendingWindows() const;

    // --- operations
    WindowUI* OpenWindow(UiWindows id, std::shared_ptr<BaseWindowConfig> config = nullptr, bool ignoreHierarchy = false,
                         bool force = false);
    void SetScreen(UiScreens screen);
    void CloseAllWindows();
    // A blocker: taps are off and the busy icon shows until every blocker is disposed.
    engine::rx::Disposable BlockScreen();
    static int BlockCount();
    void ActiveRootRaycaster(bool isActive);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // Serves the pending list (the end-of-frame hook; forced from OpenWindow).
    void ProcessWindows(bool force);

private:
    void ShowWindow(WindowUI* w, bool force);
    void OnWindowCloseStarted(WindowUI* w);
    void ApplyTopPanel(const TopPanel::State& s);
    void ApplyBlockState();
    ViewUI* ViewBelow() const;

    std::vector<engine::Ref<WindowUI>> _processingWindows;
    std::vector<engine::Ref<WindowUI>> _openWindows;
    engine::Ref<WindowUI> _currentWindow;
    engine::Ref<ViewUI> _currentScreen;
    engine::rx::CompositeDisposable _viewMinimizeSub;
    struct Subscription {
        engine::Ref<WindowUI> window;
        CoreToolkit::HandlerList<>::Token token;
    };
    std::vector<Subscription> _closeSubscriptions;
    int _endOfFrameHook = 0;
    static inline int _blockCount = 0;
};

class CloseAllWindowsCommand : public CoreToolkit::Command::BaseCommand {
protected:
    void ExecInternal() override;
};

class SetScreenCommand : public CoreToolkit::Command::BaseCommand {
public:
    explicit SetScreenCommand(UiScreens screen) : _targetScreen(screen) {}

protected:
    void ExecInternal() override;

private:
    UiScreens _targetScreen;
};

}  // namespace Zelv::UI
