#pragma once
// The small modal pop-ups of the interface. Two bases: BasePopUpApply (an apply button and two
// ways back, the back button and the background) and BasePopUpSelect (apply and cancel). Their
// buttons are wired at every opening and unwired when the pop-up closes. On them: the quit
// confirmation, the store-update notice; beside them the notice that a currency is short.
#include "data/catalogue/Currency.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/Buttons.h"
#include "ui/ViewUI.h"

#include <memory>
#include <optional>
#include <string>

namespace Zelv::UI {

// Draws a window above the other windows of the interface's window layer (the last one opened is on
// top); a window outside that layer keeps its place.
void BringToFront(WindowUI& window);

class BasePopUpApply : public WindowUI {
public:
    engine::Ref<ApplyAnimatedButtonWithGrayscale> _uiButtonApply;
    engine::Ref<engine::ui::Button> _uiButtonBack;
    engine::Ref<engine::ui::Button> _uiButtonBackgroundBack;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextApply;

    static void DeclareFields(engine::Fields<BasePopUpApply>& f);

    // Shown above the windows already open.
    void Open(bool isForce) override;
    // While open: apply calls OnApplyClick, back and background close; then every button is enabled.
    void InitButtons() override;
    virtual void OnApplyClick() {}
    // The apply button (with its press animation) and both ways back together.
    virtual void SetInteractiveButton(bool isInteractive);
};

class BasePopUpSelect : public WindowUI {
public:
    engine::Ref<engine::ui::Button> _uiButtonApply;
    engine::Ref<engine::ui::Button> _uiButtonCancel;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextPropose;
    engine::Ref<engine::ui::Text> _uiTextApply;
    engine::Ref<engine::ui::Text> _uiTextCancel;

    static void DeclareFields(engine::Fields<BasePopUpSelect>& f);

    void Open(bool isForce) override;
    // While open: apply calls OnApplyClick, cancel calls OnCancelClick.
    void InitButtons() override;
    virtual void OnCancelClick() {}
    virtual void OnApplyClick() {}
};

// The quit confirmation (the back key in the garage): OK ends the application; cancel and the back
// key only close it.
class PopUpQuitGame : public BasePopUpSelect {
public:
    static void DeclareFields(engine::Fields<PopUpQuitGame>& f) { f.Include<BasePopUpSelect>(); }
    void InitTextFields() override;
    void OnApplyClick() override;
    void OnCancelClick() override { Close(); }
    void OnBackButton() override { OnCancelClick(); }
};

struct NotEnoughResourcesWindowConfig : BaseWindowConfig {
    GameCurrency::CurrencyItem NeededCurrency;
    NotEnoughResourcesWindowConfig() = default;
    explicit NotEnoughResourcesWindowConfig(GameCurrency::CurrencyItem needed) : NeededCurrency(needed) {}
};

// What the player lacks, in its own currency, with a way to the shop. A configuration serves the
// one opening it was given for: an opening without one names no amount.
class PopUpNotEnoughResources : public WindowUI {
public:
    engine::Ref<engine::ui::Button> _uiButtonBackClose;
    engine::Ref<engine::ui::Button> _uiButtonClose;
    engine::Ref<engine::ui::Button> _uiButtonToShop;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextPropose;
    engine::Ref<engine::ui::Text> _uiTextToShop;
    engine::Ref<engine::ui::Image> _uiImageCurrency;  // the short currency's icon; hidden without an amount
    std::shared_ptr<NotEnoughResourcesWindowConfig> _windowConfig;

    static void DeclareFields(engine::Fields<PopUpNotEnoughResources>& f);
    // The header and the proposal of a shortfall (none: the opening names no amount).
    static std::string HeaderText(const std::optional<GameCurrency::CurrencyItem>& needed);
    static std::string ProposeText(const std::optional<GameCurrency::CurrencyItem>& needed);

    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void Open(bool isForce) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Close() override;
};

// A notice that a newer version is in the store. The window manager holds no such window; its
// update button does nothing, and the back key asks whether to quit.
class PopUpUpdateGameFromStore : public BasePopUpApply {
public:
    engine::Ref<engine::ui::Text> _uiTextDescription;
    engine::Ref<engine::ui::Text> _uiTextButton;
    engine::Ref<engine::ui::Button> _uiButtonUpdate;

    static void DeclareFields(engine::Fields<PopUpUpdateGameFromStore>& f);
    void InitTextFields() override;
    void InitButtons() override;
    void OnUpdateClick() {}
    void OnBackButton() override;
};

// Registers the pop-up components with the template loader.
void RegisterPopUps();

inline constexpr const char* QUIT_POPUP_ADDRESS = "Assets/UI/PopUps/PopUpQuitGame.prefab";
inline constexpr const char* NOT_ENOUGH_POPUP_ADDRESS = "Assets/UI/PopUps/PopUpNotEnoughResources.prefab";
inline constexpr const char* UPDATE_POPUP_ADDRESS = "Assets/UI/PopUps/PopUpUpdateGameFromStore.prefab";

class UIManager;
// Builds the quit and the not-enough pop-ups from their layouts into the manager's window layer.
bool InstallPopUps(UIManager* manager);

}  // namespace Zelv::UI
