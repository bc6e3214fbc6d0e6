#include "ui/FlowBridge.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/tween/LoopInstall.h"
#include "engine/ui/UiSystem.h"
#include "ui/Buttons.h"
#include "ui/Fader.h"
#include "ui/PopUps.h"
#include "ui/ScreenFitting.h"
#include "ui/TopPanel.h"
#include "ui/UIManager.h"
#include "ui/ViewUI.h"

#include <map>
#include <memory>

namespace Zelv::UI {

// The strings are the names the template loader knows these classes by, so they must stay in step
// with the names used in the layouts. InstallInterface calls this before it loads its template.
void RegisterComponents() {
    engine::ui::UiSystem::RegisterComponents();
    engine::RegisterComponent<ViewUI>("ViewUI");
    engine::RegisterComponent<WindowUI>("WindowUI");
    engine::RegisterComponent<BaseWindowGroup>("BaseWindowGroup");
    engine::RegisterComponent<UiViewAnimation>("UiViewAnimation");
    engine::RegisterComponent<UiDefaultWindowAnimation>("UiDefaultWindowAnimation");
    engine::RegisterComponent<UiInitializeFreeAnimation>("UiInitializeFreeAnimation");
    engine::RegisterComponent<UiSettingWindowAnimation>("UiSettingWindowAnimation");
    engine::RegisterComponent<UIBubbleWindowAnimation>("UIBubbleWindowAnimation");
    engine::RegisterComponent<UIManager>("UIManager");
    engine::RegisterComponent<TopPanel>("TopPanel");
    engine::RegisterComponent<FaderController>("FaderController");
    engine::RegisterComponent<LoadingScreen>("LoadingScreen");
    engine::RegisterComponent<ResolutionChangeChecker>("ResolutionChangeChecker");
    engine::RegisterComponent<SafeAreaContainerUI>("SafeAreaContainerUI");
    engine::RegisterComponent<RectWithOutsideSafeAreaUI>("RectWithOutsideSafeAreaUI");
    engine::RegisterComponent<CanvasScalerOverrider>("CanvasScalerOverrider");
    engine::RegisterComponent<NonDrawingGraphicUI>("NonDrawingGraphicUI");
    engine::RegisterComponent<CustomButton>("CustomButton");
    engine::RegisterComponent<CustomButtonWithGrayscale>("CustomButtonWithGrayscale");
    engine::RegisterComponent<CustomButtonWithMainSpriteSwap>("CustomButtonWithMainSpriteSwap");
    engine::RegisterComponent<AnimatedButtonWithGrayscale>("AnimatedButtonWithGrayscale");
    engine::RegisterComponent<ApplyAnimatedButtonWithGrayscale>("ApplyAnimatedButtonWithGrayscale");
    // The pop-ups keep their own list in ui/PopUps.cpp; a new pop-up class is added there.
    RegisterPopUps();
}

namespace {

// A window of the manager as the flow's window handle (the flow keeps it only while it is open).
class WindowHandle final : public Flow::IWindow {
public:
    explicit WindowHandle(Flow::UiWindows id) : _id(id) {}
    Flow::UiWindows Id() const override { return _id; }
    // the flow closes the windows it opened (the race headline before the results)
    void CloseWindow() override {
        // Get gives null once the window object is gone, so closing through a handle that outlived
        // its window does nothing.
        if (auto* w = window.Get()) w->Close();
    }
    engine::Ref<WindowUI> window;

private:
    Flow::UiWindows _id;
};

// One object stands behind all three flow interfaces, which lets a fade and a window opening share
// bootCover. It refers to the interface through Refs and does not own it; what it owns are the
// window handles.
class Bridge final : public Flow::ILoadingScreen, public Flow::IFaderController, public Flow::IWindowManager {
public:
    engine::Ref<engine::GameObject> root;
    // The loading picture is up from start-up until the flow first fades or asks for consent.
    bool bootCover = false;

    UIManager* Manager() const { return Find(_manager); }
    FaderController* Fader() const { return Find(_fader); }
    LoadingScreen* Loading() const { return Find(_loading); }
    // A new interface, or none: the components found in the old one are forgotten.
    void SetRoot(engine::GameObject* r) {
        // The caches must be reset together with the root. UninstallInterface leaves the old
        // interface object alive, so a kept reference would still resolve and calls would go on
        // reaching the old components.
        root = r;
        _manager.Reset();
        _fader.Reset();
        _loading.Reset();
    }

    void SetLoadingText(const std::string& text) override {
        if (auto* l = Loading()) l->SetLoadingText(text);
        // Logged only when the caption changes, because callers may repeat the same text every
        // frame: "A", "A", "B" gives two log lines. The caption is remembered even when there is
        // no loading screen to show it.
        if (text != _caption) engine::log::Info("LoadingScreen: " + text);
        _caption = text;
    }
    void SetLoadingProgress(float value) override {
        if (auto* l = Loading()) l->SetLoadingProgress(value);
    }
    void FadeOut(std::function<void()> callback, Flow::FaderTypeEnum type) override {
        if (bootCover && type == Flow::FaderTypeEnum::Default) {
            // already covered since start-up: done at once, without fading the picture away first
            bootCover = false;
            // The callback runs inside this call, before FadeOut returns, and the curtain stays up
            // as after a normal fade out. The flag is cleared first, so a fade started from the
            // callback takes the ordinary path.
            if (callback) callback();
            return;
        }
        // A fade of another type ends the start-up cover too; a later Default fade out then runs
        // in full.
        bootCover = false;
        // The callback is moved only in the branch that has a fader, so the other branch still
        // holds it and can call it. A flow waiting for the fade therefore continues without a
        // curtain.
        if (auto* f = Fader()) f->FadeOut(std::move(callback), type);
        else if (callback) callback();
    }
    void FadeIn(std::function<void()> callback, Flow::FaderTypeEnum type) override {
        bootCover = false;
        if (auto* f = Fader()) f->FadeIn(std::move(callback), type);
        else if (callback) callback();
    }
    Flow::IWindow* OpenWindow(Flow::UiWindows id) override { return OpenWindowWithConfig(id, nullptr); }
    Flow::IWindow* OpenWindowWithConfig(Flow::UiWindows id, std::shared_ptr<BaseWindowConfig> config) override {
        if (bootCover && id == Flow::UiWindows::GDPR) {
            // the first-start consent is asked on the uncovered screen
            bootCover = false;
            // Only the Default curtain is taken down, as it is the one InstallInterface raised.
            if (auto* f = Fader()) f->SetActiveFader(Flow::FaderTypeEnum::Default, false);
        }
        auto* m = Manager();
        WindowUI* w = m ? m->OpenWindow(id, std::move(config)) : nullptr;
        if (!w) return nullptr;
        // A window class that implements the flow's interface itself is returned directly; other
        // windows are wrapped in a handle.
        if (auto* own = dynamic_cast<Flow::IWindow*>(w)) return own;
        // There is one handle per window id and it is reused. Opening the same id twice returns
        // the same pointer, now aimed at the window of the latest opening, so a pointer kept from
        // the first opening follows along.
        auto& h = _handles[int(id)];
        if (!h) h = std::make_unique<WindowHandle>(id);
        h->window = w;
        return h.get();
    }
    void CloseAllWindows() override {
        if (auto* m = Manager()) m->CloseAllWindows();
    }
    void SetScreen(Flow::UiScreens screen) override {
        if (auto* m = Manager()) m->SetScreen(screen);
    }
    // Without a manager both counts are zero, so nothing counts as open or in progress.
    int OpenWindowsCount() const override { return Manager() ? Manager()->OpenWindowsCount() : 0; }
    int ProcessingWindowsCount() const override { return Manager() ? Manager()->ProcessingWindowsCount() : 0; }
    void SetTopPanelActive(bool active) override {
        if (auto* t = TopBar()) t->GetGameObject()->SetActive(active);
    }
    void SetTopPanelVisible(bool visible) override {
        if (auto* t = TopBar()) t->SetVisible(visible);
    }
    void SetTopPanelButtonsActive(bool active) override {
        if (auto* t = TopBar()) t->SetButtonsActive(active);
    }

private:
    // The panel is asked of the manager on each call and not cached here; null means no manager or
    // no panel, and the callers then do nothing.
    TopPanel* TopBar() const { return Manager() ? Manager()->GetTopPanel() : nullptr; }
    // The interface's component of type T, looked up once (the loading captions ask every frame of
    // the first load) and again only once the one found is gone.
    template <class T>
    T* Find(engine::Ref<T>& cache) const {
        // A failed search stores null, so the next call searches the tree again; only a success
        // saves the walk. Without a root no search is made.
        if (T* found = cache.Get()) return found;
        T* found = root.Get() ? root->GetComponentInChildren<T>(true) : nullptr;
        cache = found;
        return found;
    }
    // Mutable because the const accessors fill these on first use.
    mutable engine::Ref<UIManager> _manager;
    mutable engine::Ref<FaderController> _fader;
    mutable engine::Ref<LoadingScreen> _loading;
    // Keyed by the window id as an integer. The map owns the handles and no entry is erased, so
    // pointers given to the flow stay valid as long as the bridge exists.
    std::map<int, std::unique_ptr<WindowHandle>> _handles;
    std::string _caption;
};

// Created on first use and kept until the program ends, so the services can hold its plain address
// and UninstallInterface can recognise it by comparing pointers.
Bridge& TheBridge() {
    static Bridge b;
    return b;
}

}  // namespace

void EnsureTweensInLoop() {
    engine::tween::InstallInLoop();
}

engine::GameObject* InstallInterface(const std::string& address) {
    RegisterComponents();
    std::string error;
    const engine::Template* t = engine::Templates::Load(address, &error);
    if (!t) {
        // Failure here or at instantiation returns before the bridge or the services are touched,
        // so whatever was installed before stays in use.
        engine::log::Error("InstallInterface: " + error);
        return nullptr;
    }
    engine::GameObject* root = engine::Instantiate(t);
    if (!root) return nullptr;
    root->SetName("Interface");
    engine::DontDestroyOnLoad(root);
    auto& b = TheBridge();
    // The root has to be set before Fader is asked for, since the lookup searches under it.
    b.SetRoot(root);
    if (auto* f = b.Fader()) {
        f->SetActiveFader(Flow::FaderTypeEnum::Default, true);
        // Full alpha is written directly, so the picture is there at once and not faded in.
        // bootCover is set only when a fader was found; otherwise the first FadeOut finds no fader
        // and simply calls back.
        if (auto* curtain = f->_loadingScreen.Get()) curtain->alpha = 1;
        b.bootCover = true;
    }
    auto& s = Flow::Services();
    s.loadingScreen = &b;
    s.fader = &b;
    s.windows = &b;
    // Copied only if a consent window has registered its control by now; otherwise the services
    // keep the control they had.
    if (ConsentBridge::control.isOpen) s.consent = ConsentBridge::control;
    return root;
}

void UninstallInterface() {
    auto& s = Flow::Services();
    auto& b = TheBridge();
    // One service still pointing at the bridge is enough to restore all three and clear the
    // consent control. If none does, someone else has replaced them and their choice is left
    // alone.
    if (s.loadingScreen == &b || s.fader == &b || s.windows == &b) {
        auto& standIns = Flow::StandInServices();
        s.loadingScreen = &standIns.loadingScreen;
        s.fader = &standIns.fader;
        s.windows = &standIns.windows;
        s.consent = {};
    }
    // Done whatever the services held, so the bridge stops reaching the old interface. The object
    // itself is not destroyed.
    b.SetRoot(nullptr);
    b.bootCover = false;
}

}  // namespace Zelv::UI
