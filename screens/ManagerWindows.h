#pragma once
// The flow's window calls served by one interface manager: for a race whose screens stand on a
// canvas of their own, without the game's interface (the race demo, its pictures and benchmark,
// tests). Windows that are no flow window themselves are handed out behind a handle by id; the top
// bar calls do nothing.
#include "core/flow/FlowServices.h"

#include <map>
#include <memory>

namespace Zelv::UI {

class UIManager;

class ManagerWindows final : public Flow::IWindowManager {
public:
    explicit ManagerWindows(UIManager* served = nullptr) : manager(served) {}

    Flow::IWindow* OpenWindow(Flow::UiWindows id) override;
    Flow::IWindow* OpenWindowWithConfig(Flow::UiWindows id, std::shared_ptr<BaseWindowConfig> config) override;
    void CloseAllWindows() override;
    void SetScreen(Flow::UiScreens screen) override;
    int OpenWindowsCount() const override;
    int ProcessingWindowsCount() const override;
    void SetTopPanelActive(bool) override {}
    void SetTopPanelVisible(bool) override {}
    void SetTopPanelButtonsActive(bool) override {}

    UIManager* manager = nullptr;

private:
    struct Handle final : Flow::IWindow {
        Flow::UiWindows id{};
        Flow::UiWindows Id() const override { return id; }
    };
    Flow::IWindow* HandleOf(Flow::UiWindows id);
    std::map<int, Handle> _handles;
};

}  // namespace Zelv::UI
