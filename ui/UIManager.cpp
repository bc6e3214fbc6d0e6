/*
 * Puts window requests on a pending list, which ProcessWindows serves at the end of a frame, or at
 * once when forced; ShowWindow then moves them onto a stack whose last entry is the current
 * window. A window's OnCloseStarted leads back to OnWindowCloseStarted, which takes it off the
 * stack and restores the top bar and the view underneath. A level is the stack depth when the
 * window was asked for, so levels drop when an entry leaves the stack. Screen blockers share one
 * static count, from which the raycaster and busy icon are set.
 */
#include "ui/UIManager.h"

#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/window/Input.h"

#include <algorithm>

namespace Zelv::UI {

void UIManager::DeclareFields(engine::Fields<UIManager>& f) {
    f.Add("_parentCanvas", &UIManager::_parentCanvas)
        .Add("_rootRaycaster", &UIManager::_rootRaycaster)
        .Add("_raceScreen", &UIManager::_raceScreen)
        .Add("_constructorScreen", &UIManager::_constructorScreen);
#define ZELV_UI_ADD_WINDOW_FIELD(field, id) f.Add(#field, &UIManager::field);
    ZELV_UI_WINDOW_FIELDS(ZELV_UI_ADD_WINDOW_FIELD)
#undef ZELV_UI_ADD_WINDOW_FIELD
    f.Add("_topPanel", &UIManager::_topPanel).Add("_blockScreenIcon", &UIManager::_blockScreenIcon);
}

namespace {
std::string IdName(UiWindows id) {
    auto name = engine::EnumName(id);
    return name.empty() ? std::to_string(int(id)) : std::string(name);
}
}  // namespace

// Gives the address of the id's member, so callers can read and replace the reference; an unlisted
// id gives nullptr. An id listed twice would not compile, as a duplicate case.
engine::Ref<WindowUI>* UIManager::WindowField(UiWindows id) {
    switch (id) {
#define ZELV_UI_WINDOW_CASE(field, name) \
    case UiWindows::name: return &field;
        ZELV_UI_WINDOW_FIELDS(ZELV_UI_WINDOW_CASE)
#undef ZELV_UI_WINDOW_CASE
        default: return nullptr;
    }
}

WindowUI* UIManager::GetWindowByType(UiWindows id) const {
    // Asking for a window is using it: one still waiting is built now (the manager's own state,
    // hence the const cast).
    auto* self = const_cast<UIManager*>(this);
    auto* field = self->WindowField(id);
    if (!field) return nullptr;
    if (WindowUI* w = field->Get()) return w;
    return self->BuildLazyWindow(id);
}

bool UIManager::IsWindowBuilt(UiWindows id) const {
    auto* field = const_cast<UIManager*>(this)->WindowField(id);
    return field && field->Get();
}

void UIManager::SetWindow(UiWindows id, WindowUI* window) {
    if (auto* field = WindowField(id)) *field = window;
}

engine::GameObject* UIManager::AddLazyWindow(UiWindows id, engine::GameObject* parent, WindowBuilder build) {
    if (!parent || !build || !WindowField(id)) return nullptr;
    auto* place = engine::GameObject::Create(IdName(id) + " (built when first opened)", parent);
    place->SetActive(false);
    // A second registration for an id replaces the first, so the earlier placeholder goes too;
    // nothing here would refer to it afterwards.
    if (auto old = _lazyWindows.find(id); old != _lazyWindows.end())
        if (auto* p = old->second.place.Get()) engine::Destroy(p);
    _lazyWindows[id] = LazyWindow{engine::Ref<engine::GameObject>(parent), engine::Ref<engine::GameObject>(place), std::move(build)};
    return place;
}

WindowUI* UIManager::BuildLazyWindow(UiWindows id) {
    auto it = _lazyWindows.find(id);
    if (it == _lazyWindows.end()) return nullptr;
    // Moved out and erased before the builder runs: a builder that asks for the same id finds no
    // entry and gets nullptr instead of starting a second build.
    LazyWindow lazy = std::move(it->second);
    _lazyWindows.erase(it);  // one attempt: a layout that cannot be built is reported once
    auto* parent = lazy.parent.Get();
    // Nothing is built into an interface being torn down.
    const bool closing = !parent || parent->IsDestroying() || GetGameObject()->IsDestroying();
    WindowUI* w = closing ? nullptr : lazy.build(parent);
    if (auto* place = lazy.place.Get()) {
        // The window takes over the placeholder's position among its siblings while the
        // placeholder still exists; one the builder put under another parent keeps its own
        // position.
        if (w && w->GetGameObject()->Parent() == parent) w->GetGameObject()->SetSiblingIndex(place->SiblingIndex());
        engine::Destroy(place);
    }
    if (w) SetWindow(id, w);
    return w;
}

bool UIManager::IsScreenOpen(UiScreens screen) const {
    ViewUI* target = screen == UiScreens::Race ? _raceScreen.Get() : screen == UiScreens::Constructor ? _constructorScreen.Get() : nullptr;
    // The null check matters when no screen is current: an id without a screen would otherwise
    // equal the empty current one and count as open.
    return target && _currentScreen.Get() == target;
}

std::vector<WindowUI*> UIManager::OpenWindows() const {
    std::vector<WindowUI*> out;
    for (auto& w : _openWindows)
        if (w.Get()) out.push_back(w.Get());
    return out;
}

std::vector<WindowUI*> UIManager::PendingWindows() const {
    std::vector<WindowUI*> out;
    for (auto& w : _processingWindows)
        if (w.Get()) out.push_back(w.Get());
    return out;
}

// Queues a window and returns it, shown or not; nullptr means no such window or one already on the
// stack. Asking again for a pending window keeps the config of the first request. Even with force
// it can stay pending, as ProcessWindows still checks level and parent.
WindowUI* UIManager::OpenWindow(UiWindows id, std::shared_ptr<BaseWindowConfig> config, bool ignoreHierarchy, bool force) {
    WindowUI* w = GetWindowByType(id);
    if (!w) {
        engine::log::Warning("WindowsService: Menu ID " + IdName(id) + " not found");
        return nullptr;
    }
    if (std::any_of(_openWindows.begin(), _openWindows.end(), [w](auto& r) { return r.Get() == w; })) {
        engine::log::Warning("WindowsService: Menu ID " + IdName(id) + " already open");
        return nullptr;
    }
    w->IgnoreHierarchy = ignoreHierarchy;
    if (!ignoreHierarchy) {
        WindowUI* current = _currentWindow.Get();
        // With one window open, at level 0, the new one gets level 1 and that window's name as
        // parent. Two unforced requests in one frame over an empty stack both get level 0, so the
        // second waits for the first to close.
        w->SetHierarchyProperty(int(_openWindows.size()), current ? std::optional<std::string>(current->Name()) : std::nullopt);
    }
    bool pending = std::any_of(_processingWindows.begin(), _processingWindows.end(), [w](auto& r) { return r.Get() == w; });
    if (!pending) {
        if (config) w->SetWindowConfig(config);
        _processingWindows.emplace_back(w);
    }
    if (force) ProcessWindows(true);
    return w;
}

void UIManager::ProcessWindows(bool force) {
    // drop windows destroyed while pending
    _processingWindows.erase(std::remove_if(_processingWindows.begin(), _processingWindows.end(), [](auto& r) { return !r.Get(); }),
                             _processingWindows.end());
    if (_processingWindows.empty()) return;
    // With no current window the first pending one is shown whatever its level or parent. If it
    // ignores the hierarchy it does not become current, and the loop below goes on from there.
    if (!_currentWindow.Get()) {
        ShowWindow(_processingWindows.front().Get(), force);
        if (_processingWindows.empty()) return;
    }
    bool shown = true;
    // ShowWindow shortens the list and may change the current window, so the scan starts again
    // from the front after each window shown and ends with a pass that shows none.
    while (shown) {
        shown = false;
        for (size_t i = 0; i < _processingWindows.size(); ++i) {
            WindowUI* w = _processingWindows[i].Get();
            if (!w) continue;
            if (w->GetGameObject()->ActiveSelf()) break;  // still closing: the rest waits
            if (w->IgnoreHierarchy) {
                ShowWindow(w, force);
                shown = true;
                break;
            }
            WindowUI* current = _currentWindow.Get();
            if (w == current) continue;
            bool parentOk = !w->HasParent || w->Parent.empty() || (current && w->Parent == current->Name()) || !current;
            int currentLevel = current ? current->Level : -1;
            // A window has to sit above the current one: with level 1 current, level 2 passes and
            // level 1 waits. A named parent has to be the current window too; otherwise the window
            // waits for it or for an empty stack.
            if (parentOk && (!current || w->Level > currentLevel)) {
                ShowWindow(w, force);
                shown = true;
                break;
            }
        }
    }
}

ViewUI* UIManager::ViewBelow() const {
    if (!_openWindows.empty()) return _openWindows.back().Get();
    return _currentScreen.Get();
}

void UIManager::ShowWindow(WindowUI* w, bool force) {
    if (ViewHooks::closeTips) ViewHooks::closeTips(false);
    auto removePending = [this, w] {
        _processingWindows.erase(std::remove_if(_processingWindows.begin(), _processingWindows.end(), [w](auto& r) { return r.Get() == w; }),
                                 _processingWindows.end());
    };
    // Windows outside the hierarchy open without touching the stack, the current window or the top
    // bar, and WindowWasOpened is not raised for them.
    if (w->IgnoreHierarchy) {
        removePending();
        w->Open(force);
        return;
    }
    // Has to come before the push, as ViewBelow would otherwise return the window itself.
    if (w->HideViewBelow)
        if (ViewUI* below = ViewBelow()) below->Minimize(false);
    _openWindows.emplace_back(w);
    _currentWindow = w;
    // The same window can be opened many times, so its handler is added once; a second one would
    // run OnWindowCloseStarted twice for a single close.
    bool subscribed = std::any_of(_closeSubscriptions.begin(), _closeSubscriptions.end(), [w](auto& s) { return s.window.Get() == w; });
    if (!subscribed) {
        engine::Ref<UIManager> self(this);
        engine::Ref<WindowUI> ref(w);
        auto token = w->OnCloseStarted.Add([self, ref] {
            if (self.Get() && ref.Get()) self->OnWindowCloseStarted(ref.Get());
        });
        _closeSubscriptions.push_back({ref, token});
    }
    w->Open(force);
    ApplyTopPanel(w->TopPanelState());
    WindowWasOpened.Invoke(w);
    removePending();
}

void UIManager::OnWindowCloseStarted(WindowUI* w) {
    auto onStack = std::find_if(_openWindows.begin(), _openWindows.end(), [w](auto& r) { return r.Get() == w; });
    if (onStack == _openWindows.end()) return;  // shown outside the stack, or already gone
    if (onStack + 1 != _openWindows.end()) {
        // A window below the top closed itself: only it leaves the stack; the top stays current.
        // Every window above it and every pending one moves one level down, as if it had never
        // been there, so a window asked for next still counts as above the current one.
        engine::log::Warning("WindowsService: " + w->Name() + " closed below the top window");
        for (auto it = onStack + 1; it != _openWindows.end(); ++it)
            if (WindowUI* above = it->Get()) above->DescLevel();
        for (auto& p : _processingWindows)
            if (WindowUI* pw = p.Get()) pw->DescLevel();
        _openWindows.erase(onStack);
        return;
    }
    WindowUI* current = _currentWindow.Get();
    _processingWindows.erase(std::remove_if(_processingWindows.begin(), _processingWindows.end(),
                                            [current](auto& r) { return r.Get() == current; }),
                             _processingWindows.end());
    _openWindows.pop_back();
    _currentWindow = _openWindows.empty() ? nullptr : _openWindows.back().Get();
    if (WindowUI* now = _currentWindow.Get()) ApplyTopPanel(now->TopPanelState());
    else if (ViewUI* screen = _currentScreen.Get()) ApplyTopPanel(screen->TopPanelState());
    else ApplyTopPanel(TopPanel::State{});
    if (WindowUI* now = _currentWindow.Get()) now->OnCloseHigherWindow();
    // Pending levels were counted with the closed window in place: over levels 0 and 1 a pending
    // window has level 2, and after level 1 closes it has to drop to 1.
    for (auto& p : _processingWindows)
        if (WindowUI* pw = p.Get()) pw->DescLevel();
    _viewMinimizeSub.Clear();
    ViewUI* restore = _currentWindow.Get() ? static_cast<ViewUI*>(_currentWindow.Get()) : _currentScreen.Get();
    if (restore && restore->IsMinimize) restore->Maximize(false);
}

void UIManager::CloseAllWindows() {
    // Works on a copy, since each Close comes back through OnWindowCloseStarted and shortens the
    // stack. Going from the top down avoids the branch for a window closed below the top. Pending
    // windows are not dropped.
    auto stack = OpenWindows();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) (*it)->Close();
}

void UIManager::SetScreen(UiScreens screen) {
    // An id other than these two gives no target: the old screen closes and none is current. Race
    // or Constructor with no screen assigned leaves everything as it is.
    ViewUI* target = screen == UiScreens::Constructor ? _constructorScreen.Get() : screen == UiScreens::Race ? _raceScreen.Get() : nullptr;
    if (target == _currentScreen.Get()) return;
    if ((screen == UiScreens::Race || screen == UiScreens::Constructor) && !target) return;
    if (ViewUI* old = _currentScreen.Get()) old->Close();
    _currentScreen = target;
    if (target) target->Open(false);
    if (!_currentWindow.Get() && target) ApplyTopPanel(target->TopPanelState());
}

void UIManager::ApplyTopPanel(const TopPanel::State& s) {
    if (auto* p = _topPanel.Get()) p->SetState(s);
}

// Counted even without a manager, so that the matching Dispose keeps the count balanced. Two
// blockers make 2; disposing one leaves 1 and taps stay off, disposing the other brings 0 and
// turns them on.
UIManager::ScreenBlockerDisposable::ScreenBlockerDisposable(UIManager* manager) : _manager(manager) {
    ++_blockCount;
    if (manager) manager->ApplyBlockState();
}

// Disposing twice counts once: the counter never drops below the blockers alive.
void UIManager::ScreenBlockerDisposable::Dispose() {
    if (_disposed) return;
    _disposed = true;
    --_blockCount;
    if (auto* m = _manager.Get()) m->ApplyBlockState();
}

engine::rx::Disposable UIManager::BlockScreen() {
    return engine::rx::Disposable(std::make_shared<ScreenBlockerDisposable>(this));
}

int UIManager::BlockCount() { return ScreenBlockerDisposable::_blockCount; }

void UIManager::ApplyBlockState() {
    const int count = ScreenBlockerDisposable::_blockCount;
    ActiveRootRaycaster(count == 0);
    if (auto* icon = _blockScreenIcon.Get()) icon->SetActive(count > 0);
}

void UIManager::ActiveRootRaycaster(bool isActive) {
    if (auto* r = _rootRaycaster.Get()) r->SetEnabled(isActive);
}

void UIManager::OnEnable() {
    if (!_endOfFrameHook) {
        engine::Ref<UIManager> self(this);
        _endOfFrameHook = engine::Loop::AddStageHook(engine::LoopStage::EndOfFrame, [self] {
            if (auto* m = self.Get(); m && m->IsActiveAndEnabled()) m->ProcessWindows(false);
        });
    }
}

void UIManager::OnDisable() {
    if (_endOfFrameHook) engine::Loop::RemoveStageHook(_endOfFrameHook);
    _endOfFrameHook = 0;
}

void UIManager::OnDestroy() {
    for (auto& s : _closeSubscriptions)
        if (auto* w = s.window.Get()) w->OnCloseStarted.Remove(s.token);
    _closeSubscriptions.clear();
}

void UIManager::Update() {
    // One view gets the key: the current window, or the screen when none is open.
    // OnBackButtonPress is raised afterwards even if the view ignored the key.
    if (engine::Input::BackKeyPressed()) {
        if (WindowUI* w = _currentWindow.Get()) w->OnBackButton();
        else if (ViewUI* s = _currentScreen.Get()) s->OnBackButton();
        if (OnBackButtonPress.Count()) OnBackButtonPress.Invoke();
    }
    if (auto* icon = _blockScreenIcon.Get()) {
        // 240 degrees a second of game time, clockwise (about -z)
        auto* t = icon->GetTransform();
        auto e = t->LocalEulerAngles();
        e.z -= float(240.0 * engine::Time::deltaTime);
        t->SetLocalEulerAngles(e);
    }
}

// Completion is reported once closing has started, not when close animations end, and also when
// there is no manager.
void CloseAllWindowsCommand::ExecInternal() {
    if (auto* m = UIManager::Instance()) m->CloseAllWindows();
    NotifyComplete();
}

void SetScreenCommand::ExecInternal() {
    if (auto* m = UIManager::Instance()) m->SetScreen(_targetScreen);
    NotifyComplete();
}

}  // namespace Zelv::UI
