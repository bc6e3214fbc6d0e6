/*
 * Builds the result and reward windows under the overlay canvas, stores them in the manager, and
 * gives the effects manager a way to find a currency's icon in the top panel. The overlay canvas
 * must exist first; without it, or without a manager, nothing is built and the result is false.
 */
#include "screens/ResultWindows.h"

#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindow.h"
#include "rewards/SingleRewardWindow.h"
#include "rewards/UIFx.h"
#include "screens/RaceStatsWindow.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

namespace Zelv::UI {

bool InstallResultWindows(UIManager* manager) {
    if (!manager || !manager->OverlayCanvas()) return false;
    engine::GameObject* canvas = manager->OverlayCanvas()->GetGameObject();
    engine::GameObject* windows = canvas;
    // The canvas itself serves as parent if no child is named "Windows"; with several, the last
    // one wins.
    for (auto* child : canvas->Children())
        if (child->Name() == "Windows") windows = child;
    manager->_finishWindow = RaceStatsWindow::Build(windows);
    manager->_rewardWindowNew = Windows::UIRewardWindow::Build(windows);
    manager->_singleItemOfferWindow = UISingleRewardWindow::Build(windows);
    manager->_updateRewardWindow = UpdateRewardWindow::Build(windows);
    auto* fx = Fx::UIFxManager::Build(canvas);
    // The lambda outlives this call, so it holds a Ref and checks it on each use instead of
    // capturing the raw pointer.
    engine::Ref<UIManager> ref(manager);
    fx->SlotOf = [ref](GameCurrency::CurrencyTypes type) -> std::optional<Fx::FxTarget> {
        auto* m = ref.Get();
        auto* bar = m ? dynamic_cast<CurrencyTopPanel*>(m->GetTopPanel()) : nullptr;
        auto* slot = bar ? bar->GetCurrencySlotPosition(type) : nullptr;
        auto* icon = slot ? slot->_currencyIcon.Get() : nullptr;
        // An icon that is missing or hidden, even through an inactive parent, gives no target.
        if (!icon || !icon->GetGameObject()->ActiveInHierarchy()) return std::nullopt;
        const engine::Vector3 at = slot->CurrencyIconPosition(), size = slot->CurrencyIconSize();
        return Fx::FxTarget{{at.x, at.y}, {size.x, size.y}};
    };
    return true;
}

}  // namespace Zelv::UI
