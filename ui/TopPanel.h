#pragma once
// The shared top bar's state record and the bar as far as the window manager and the game flow
// drive it: the state of the current window or screen, visibility and the buttons' activity. The
// currency row, title and buttons themselves are laid out in the bar's own content.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/Canvas.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

class TopPanel : public engine::Component {
public:
    struct State {
        bool ShowBackButton = false;
        bool ShowPilotSkinsButton = false;
        bool ShowStarRoadButton = false;
        bool ShowSettingsButton = false;
        // Currency type names to show; none: keycards, coins and crystals.
        std::optional<std::vector<std::string>> CurrenciesToShow;
        bool ShiftCurrencies = true;
        std::optional<std::string> WindowTitle;
        bool ShowBackground = true;
        bool ShowStarRoadProgressOnly = false;
        std::function<void()> OnBackButtonClicked;

        std::vector<std::string> Currencies() const {
            return CurrenciesToShow ? *CurrenciesToShow : std::vector<std::string>{"KEYCARDS", "COINS", "CRYSTALS"};
        }
        float CurrencyRowX() const { return ShiftCurrencies ? -135.f : -26.f; }
    };

    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
    // The settings window's group: it shows and hides together with the bar.
    engine::Ref<engine::ui::CanvasGroup> _settingsWindowCanvasGroup;
    engine::Ref<engine::GameObject> _background;
    engine::Ref<engine::GameObject> _buttons;

    static void DeclareFields(engine::Fields<TopPanel>& f);

    virtual void SetState(const State& state);
    const State& CurrentState() const { return _state; }
    int SetStateCount() const { return _setCount; }
    // Alpha 1 or 0 on the bar's group and the settings window's; nothing else changes.
    void SetVisible(bool visible);
    // The flow turns the bar's buttons off during races; a bar with a currency row turns its slots'
    // add buttons off too.
    virtual void SetButtonsActive(bool active);
    bool ButtonsActive() const { return _buttonsActive; }
    // Whether the bar shows a row of currency slots (reward flights and the race's coins end there).
    virtual bool HasCurrencyRow() const { return false; }

private:
    State _state;
    int _setCount = 0;
    bool _buttonsActive = true;
};

}  // namespace Zelv::UI
