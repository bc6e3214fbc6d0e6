/*
 * Builds the star road and the star-pass pop-up under one parent on the overlay canvas and hands
 * both to the manager; without a manager or canvas it returns false and builds nothing.
 */
#include "progression/starroad/StarRoadInstall.h"

#include "engine/ui/Canvas.h"
#include "progression/starroad/PopUpApplyBuyStarPass.h"
#include "progression/starroad/StarRoadWindow.h"
#include "ui/UIManager.h"

namespace Zelv::UI {

using engine::GameObject;

bool InstallStarRoadWindows(UIManager* manager) {
    if (!manager || !manager->OverlayCanvas()) return false;
    GameObject* canvas = manager->OverlayCanvas()->GetGameObject();
    // The canvas itself is the parent when no child is called Windows.
    GameObject* windows = canvas;
    for (auto* child : canvas->Children())
        if (child->Name() == "Windows") windows = child;
    manager->_starRoadWindow = StarRoadWindow::Build(windows);
    manager->_popUpStarPass = PopUpApplyBuyStarPass::Build(windows);
    return true;
}

}  // namespace Zelv::UI
