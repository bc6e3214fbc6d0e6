/*
 * Forwards the flow's window calls to one UIManager and answers with IWindow pointers; without a
 * manager, opening gives nullptr and the counts give 0.
 */
#include "screens/ManagerWindows.h"

#include "ui/UIManager.h"

namespace Zelv::UI {

// One handle per id, made on first use and reused. Map nodes don't move, so returned pointers stay
// valid as long as this object; callers must not delete them.
Flow::IWindow* ManagerWindows::HandleOf(Flow::UiWindows id) {
    auto& h = _handles[int(id)];
    h.id = id;
    return &h;
}

Flow::IWindow* ManagerWindows::OpenWindow(Flow::UiWindows id) {
    if (!manager || !manager->OpenWindow(id)) return nullptr;
    return HandleOf(id);
}

Flow::IWindow* ManagerWindows::OpenWindowWithConfig(Flow::UiWindows id, std::shared_ptr<BaseWindowConfig> config) {
    auto* w = manager ? manager->OpenWindow(id, std::move(config)) : nullptr;
    if (!w) return nullptr;
    if (auto* own = dynamic_cast<Flow::IWindow*>(w)) return own;
    return HandleOf(id);
}

void ManagerWindows::CloseAllWindows() {
    if (manager) manager->CloseAllWindows();
}

void ManagerWindows::SetScreen(Flow::UiScreens screen) {
    if (manager) manager->SetScreen(screen);
}

int ManagerWindows::OpenWindowsCount() const { return manager ? manager->OpenWindowsCount() : 0; }
int ManagerWindows::ProcessingWindowsCount() const { return manager ? manager->ProcessingWindowsCount() : 0; }

}  // namespace Zelv::UI
