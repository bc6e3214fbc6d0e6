#pragma once
// The window and screen manager of the interface scene: one current base screen, one prebuilt
// window per id, the pending list served at the end of every frame, the stack of shown windows,
// the top bar's state, the screen blocker and the device back key.
#include "core/flow/FlowServices.h"
#include "core/toolkit/Command.h"
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "engine/base/Log.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/reactive/Disposable.h"
#include "engine/ui/Canvas.h"
#include "ui/SpriteHelperUI.h"
#include "ui/TopPanel.h"
#include "ui/ViewUI.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

namespace Fx {
class UIFxConfigStorage;
}

using Flow::UiScreens;
using Flow::UiWindows;

// The tips and the floating tooltip are widgets over this manager; it reaches them by these names.
class TipManager;
class TooltipUI;
class UITipEntity;
struct TipOptions;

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
    // The tip manager and the floating tooltip; unset, the tip manager made last and no tooltip.
    engine::Ref<TipManager> _tipManager;
    engine::Ref<TooltipUI> _tooltipUI;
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
    // The sprite catalogue: the content's unless one is set.
    const SpriteHelperUI* _spriteHelperUI = nullptr;
    const SpriteHelperUI& SpriteHelper() const { return _spriteHelperUI ? *_spriteHelperUI : SpriteHelperUI::Default(); }
    // The presets of the interface's flying rewards (the flight layer hands in its own when it is
    // made); none until then.
    const Fx::UIFxConfigStorage* _uiFxConfigStorage = nullptr;
    const Fx::UIFxConfigStorage* UIFxConfigStorage() const { return _uiFxConfigStorage; }
    // The shown, stacked windows, bottom first.
    std::vector<WindowUI*> OpenWindows() const;
    std::vector<WindowUI*> PendingWindows() const;

    // --- windows built on first use
    // Makes the window of id (its object under parent, inactive) and returns it; nullptr when it
    // cannot be built (the builder logs why).
    using WindowBuilder = std::function<WindowUI*(engine::GameObject* parent)>;
    // The window of id is built the first time it is asked for (GetWindowByType, OpenWindow), not
    // now. Until then an empty, inactive object holds its place among parent's children, so the
    // window draws above and below the same windows as one built at once; a window set or built
    // for id before that wins over the builder.
    // Returns that object (nullptr when nothing was added: no parent, builder or such id).
    engine::GameObject* AddLazyWindow(UiWindows id, engine::GameObject* parent, WindowBuilder build);
    // Whether the window of id exists (false for one still waiting to be built).
    bool IsWindowBuilt(UiWindows id) const;
    // Sets the window of id, as the install functions do.
    void SetWindow(UiWindows id, WindowUI* window);

    // --- operations
    WindowUI* OpenWindow(UiWindows id, std::shared_ptr<BaseWindowConfig> config = nullptr, bool ignoreHierarchy = false,
                         bool force = false);
    void SetScreen(UiScreens screen);
    void CloseAllWindows();
    // A blocker: taps are off and the busy icon shows until every blocker is disposed.
    class ScreenBlockerDisposable;
    engine::rx::Disposable BlockScreen();
    static int BlockCount();
    void ActiveRootRaycaster(bool isActive);

    // --- tooltip and tips (defined with the widgets, ui/widgets/WindowManagerTips.cpp)
    // The tooltip's text at the screen point, or at the tooltip's home.
    void ShowTooltip(const std::string& text, std::optional<engine::Vector2> position = std::nullopt);
    void CloseTooltip();
    // Opens a tip whose arrow points at targetPosition (written into the options' Position);
    // nullptr when there is no tip manager.
    std::shared_ptr<UITipEntity> ShowTip(engine::Vector2 targetPosition, TipOptions options);
    // Closes every tip (force: at once, without their animations).
    void CloseTips(bool force);
    TipManager* GetTipManager() const;
    TooltipUI* GetTooltipUI() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;

    // Serves the pending list (the end-of-frame hook; forced from OpenWindow).
    void ProcessWindows(bool force);

private:
    engine::Ref<WindowUI>* WindowField(UiWindows id);
    WindowUI* BuildLazyWindow(UiWindows id);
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
    struct LazyWindow {
        engine::Ref<engine::GameObject> parent;
        engine::Ref<engine::GameObject> place;  // the empty object holding the window's place
        WindowBuilder build;
    };
    std::map<UiWindows, LazyWindow> _lazyWindows;
};

// One hold on the screen: counted while it lives, released once by its first dispose.
class UIManager::ScreenBlockerDisposable : public engine::rx::IDisposable {
public:
    // The holds alive, shared by every blocker.
    static inline int _blockCount = 0;
    explicit ScreenBlockerDisposable(UIManager* manager);
    void Dispose() override;
    bool IsDisposed() const override { return _disposed; }

private:
    engine::Ref<UIManager> _manager;
    bool _disposed = false;
};

// A builder of the window that is the component W of the layout at address's root, made inactive;
// when the layout cannot be built, "<who>: the layout <address> cannot be built" is logged.
template <class W>
UIManager::WindowBuilder LayoutWindowBuilder(std::string address, std::string who) {
    return [address = std::move(address), who = std::move(who)](engine::GameObject* parent) -> WindowUI* {
        auto* o = engine::InstantiateTemplate(address, parent);
        auto* window = o ? o->GetComponent<W>() : nullptr;
        if (!window) {
            engine::log::Error(who + ": the layout " + address + " cannot be built");
            if (o) engine::Destroy(o);
            return nullptr;
        }
        o->SetActive(false);
        return window;
    };
}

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
