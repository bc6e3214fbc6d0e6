/*
 * Keeps the bar's latest state and passes the background flag, visibility and button activity on
 * to the objects it refers to, skipping any reference that is empty.
 */
#include "ui/TopPanel.h"

#include "engine/kernel/GameObject.h"

namespace Zelv::UI {

void TopPanel::DeclareFields(engine::Fields<TopPanel>& f) {
    f.Add("_canvasGroup", &TopPanel::_canvasGroup)
        .Add("_settingsWindowCanvasGroup", &TopPanel::_settingsWindowCanvasGroup)
        .Add("_background", &TopPanel::_background).Add("_buttons", &TopPanel::_buttons);
}

// Applies just the background flag; the rest is kept for CurrentState().
void TopPanel::SetState(const State& state) {
    _state = state;
    ++_setCount;
    if (auto* bg = _background.Get()) bg->SetActive(state.ShowBackground);
}

void TopPanel::SetVisible(bool visible) {
    for (auto* g : {_canvasGroup.Get(), _settingsWindowCanvasGroup.Get()})
        if (g) g->alpha = visible ? 1.f : 0.f;
}

void TopPanel::SetButtonsActive(bool active) {
    _buttonsActive = active;
    if (auto* b = _buttons.Get()) b->SetActive(active);
}

}  // namespace Zelv::UI
