// The window manager's pass-throughs to the tips and the floating tooltip. They sit with the
// widgets they reach, since the manager's own folder lies below them.
#include "ui/UIManager.h"
#include "ui/widgets/Tips.h"
#include "ui/widgets/Tooltip.h"

namespace Zelv::UI {

TipManager* UIManager::GetTipManager() const {
    if (auto* m = _tipManager.Get()) return m;
    return TipManager::Current();
}

TooltipUI* UIManager::GetTooltipUI() const { return _tooltipUI.Get(); }

void UIManager::ShowTooltip(const std::string& text, std::optional<engine::Vector2> position) {
    if (auto* t = GetTooltipUI()) t->Show(text, position);
}

void UIManager::CloseTooltip() {
    if (auto* t = GetTooltipUI()) t->Close();
}

std::shared_ptr<UITipEntity> UIManager::ShowTip(engine::Vector2 targetPosition, TipOptions options) {
    TipManager* manager = GetTipManager();
    if (!manager) return nullptr;
    options.Position = targetPosition;
    return manager->OpenTip(std::move(options));
}

void UIManager::CloseTips(bool force) {
    if (auto* manager = GetTipManager()) manager->CloseTips(force);
}

}  // namespace Zelv::UI
