/*
 * Runs the modal pop-ups: each raises itself in the window layer on opening, fills its texts and
 * binds its buttons for as long as it is open. Click handlers hold a Ref to their window and test
 * it, so a click after the window is gone does nothing. The shortage notice also takes a
 * configuration, which must be in place when its texts are filled and is dropped on closing.
 * InstallPopUps hands the manager builders for the quit and shortage pop-ups, while RegisterPopUps
 * makes the classes known to the template loader.
 */
#include "ui/PopUps.h"

#include "core/toolkit/TextPresets.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "ui/ButtonBinding.h"
#include "ui/InterfaceSounds.h"
#include "ui/SpriteHelperUI.h"
#include "ui/UIManager.h"

namespace Zelv::UI {

// The index passed is the child count, one past the last: with four children it is 4 while the
// last one sits at 3, which asks for the end of the list. The layer is recognised by the object
// name "Windows", the same name InstallPopUps looks for, so renaming it in the layout stops the
// reordering.
void BringToFront(WindowUI& window) {
    auto* o = window.GetGameObject();
    if (auto* layer = o->Parent(); layer && layer->Name() == "Windows") o->SetSiblingIndex(int(layer->Children().size()));
}

// ---- apply ------------------------------------------------------------------------------------------

void BasePopUpApply::Open(bool isForce) {
    BringToFront(*this);
    WindowUI::Open(isForce);
}

void BasePopUpApply::DeclareFields(engine::Fields<BasePopUpApply>& f) {
    // Include brings in the fields of the base window, so a layout can set those and the ones
    // below on the same component. The strings are the names used by the layout and need not
    // follow a renamed member.
    f.Include<WindowUI>()
        .Add("_uiButtonApply", &BasePopUpApply::_uiButtonApply)
        .Add("_uiButtonBack", &BasePopUpApply::_uiButtonBack)
        .Add("_uiButtonBackgroundBack", &BasePopUpApply::_uiButtonBackgroundBack)
        .Add("_uiTextHeader", &BasePopUpApply::_uiTextHeader)
        .Add("_uiTextApply", &BasePopUpApply::_uiTextApply);
}

void BasePopUpApply::InitButtons() {
    WindowUI::InitButtons();
    // The handlers capture this Ref and not the bare pointer, which would dangle if the window
    // were destroyed before a click arrived.
    engine::Ref<BasePopUpApply> self(this);
    // Apply only calls the hook and does not close the window; a derived class that wants it
    // closed calls Close itself.
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonApply.Get(), [self] {
        if (auto* w = self.Get()) w->OnApplyClick();
    });
    // One closure serves both ways back. Close is virtual, so a derived class's own closing steps
    // run too.
    auto close = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonBack.Get(), close);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonBackgroundBack.Get(), close);
    // Buttons that a derived class disabled during an earlier opening become usable again at the
    // next one.
    SetInteractiveButton(true);
}

// A button the layout leaves unset is skipped. The apply button's animation follows its state, so
// it does not react to presses while disabled.
void BasePopUpApply::SetInteractiveButton(bool isInteractive) {
    if (auto* b = _uiButtonApply.Get()) {
        b->SetInteractable(isInteractive);
        b->SetAnimate(isInteractive);
    }
    if (auto* b = _uiButtonBack.Get()) b->SetInteractable(isInteractive);
    if (auto* b = _uiButtonBackgroundBack.Get()) b->SetInteractable(isInteractive);
}

// ---- select -----------------------------------------------------------------------------------------

void BasePopUpSelect::DeclareFields(engine::Fields<BasePopUpSelect>& f) {
    f.Include<WindowUI>()
        .Add("_uiButtonApply", &BasePopUpSelect::_uiButtonApply)
        .Add("_uiButtonCancel", &BasePopUpSelect::_uiButtonCancel)
        .Add("_uiTextHeader", &BasePopUpSelect::_uiTextHeader)
        .Add("_uiTextPropose", &BasePopUpSelect::_uiTextPropose)
        .Add("_uiTextApply", &BasePopUpSelect::_uiTextApply)
        .Add("_uiTextCancel", &BasePopUpSelect::_uiTextCancel);
}

void BasePopUpSelect::Open(bool isForce) {
    BringToFront(*this);
    WindowUI::Open(isForce);
}

void BasePopUpSelect::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<BasePopUpSelect> self(this);
    // Neither handler closes the window. The hooks are empty in this base, so a derived class has
    // to call Close where it wants that, as PopUpQuitGame does for cancel.
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonApply.Get(), [self] {
        if (auto* w = self.Get()) w->OnApplyClick();
    });
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonCancel.Get(), [self] {
        if (auto* w = self.Get()) w->OnCancelClick();
    });
}

namespace {
using Presets::TextPresets;
using Presets::InGameText;

// Accepts null, so a layout may leave out a text field without every caller testing for it.
void SetText(engine::ui::Text* t, const std::string& s) {
    if (t) t->SetText(s);
}
}  // namespace

// ---- quit -------------------------------------------------------------------------------------------

void PopUpQuitGame::InitTextFields() {
    BasePopUpSelect::InitTextFields();
    SetText(_uiTextApply.Get(), TextPresets::GetLocalization(InGameText::OK));
    SetText(_uiTextCancel.Get(), TextPresets::GetLocalization(InGameText::CANCEL));
    SetText(_uiTextHeader.Get(), TextPresets::GetLocalization(InGameText::WINDOW_QUIT_HEADER));
    SetText(_uiTextPropose.Get(), TextPresets::GetLocalization(InGameText::WINDOW_QUIT_DESCR));
}

// This asks the main loop to quit and does not close the pop-up.
void PopUpQuitGame::OnApplyClick() { engine::Loop::RequestQuit(); }

// ---- not enough -------------------------------------------------------------------------------------

void PopUpNotEnoughResources::DeclareFields(engine::Fields<PopUpNotEnoughResources>& f) {
    f.Include<WindowUI>()
        .Add("_uiButtonBackClose", &PopUpNotEnoughResources::_uiButtonBackClose)
        .Add("_uiButtonClose", &PopUpNotEnoughResources::_uiButtonClose)
        .Add("_uiButtonToShop", &PopUpNotEnoughResources::_uiButtonToShop)
        .Add("_uiTextHeader", &PopUpNotEnoughResources::_uiTextHeader)
        .Add("_uiTextPropose", &PopUpNotEnoughResources::_uiTextPropose)
        .Add("_uiTextToShop", &PopUpNotEnoughResources::_uiTextToShop)
        .Add("_uiImageCurrency", &PopUpNotEnoughResources::_uiImageCurrency);
}

// Crystals and keycards have their own headers; any other currency, and an opening without an
// amount, falls through to the money header.
std::string PopUpNotEnoughResources::HeaderText(const std::optional<GameCurrency::CurrencyItem>& needed) {
    // The header names the currency that is short.
    using GameCurrency::CurrencyTypes;
    if (needed && needed->CurrencyType == CurrencyTypes::CRYSTALS) return TextPresets::GetLocalization(InGameText::NOT_ENOUGH_CRYSTALS);
    if (needed && needed->CurrencyType == CurrencyTypes::KEYCARDS) return TextPresets::GetLocalization(InGameText::NOT_ENOUGH_KEYCARDS);
    return TextPresets::GetLocalization(InGameText::NOT_ENOUGH_MONEY);
}

// Without an amount a plain sentence is used; with one, the formatted value is passed to a text
// that has a place for it.
std::string PopUpNotEnoughResources::ProposeText(const std::optional<GameCurrency::CurrencyItem>& needed) {
    if (!needed) return TextPresets::GetLocalization("not_enough_go_to_shop");
    return TextPresets::GetLocalization(InGameText::NOT_ENOUGH_MONEY_X_GO_TO_SHOP,
                                        GameCurrency::GetFormattedValue(*needed, false, 100));
}

void PopUpNotEnoughResources::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    // A null configuration or one of another type casts to null and is treated as no amount. The
    // assignment is unconditional, so an earlier amount cannot survive a new call.
    _windowConfig = std::dynamic_pointer_cast<NotEnoughResourcesWindowConfig>(config);
}

void PopUpNotEnoughResources::Open(bool isForce) {
    BringToFront(*this);
    WindowUI::Open(isForce);
    // The configuration is still held at this point, as Close is what drops it; without one the
    // log says that no amount was given.
    engine::log::Infof("PopUpNotEnoughResources: short of {}", _windowConfig ? _windowConfig->NeededCurrency.ToString() : "an amount not given");
    InterfaceSounds::Play(InterfaceClip::IncorrectAction);
}

void PopUpNotEnoughResources::InitTextFields() {
    WindowUI::InitTextFields();
    // Copied into an optional so that the header, the proposal and the icon all decide by the same
    // value.
    std::optional<GameCurrency::CurrencyItem> needed;
    if (_windowConfig) needed = _windowConfig->NeededCurrency;
    SetText(_uiTextHeader.Get(), HeaderText(needed));
    SetText(_uiTextPropose.Get(), ProposeText(needed));
    SetText(_uiTextToShop.Get(), TextPresets::GetLocalization(InGameText::TO_SHOP));
    if (auto* icon = _uiImageCurrency.Get()) {
        // Set both ways because the same window may be opened again: an opening without an amount
        // hides the icon and a later one with an amount must show it. The sprite is touched only
        // when there is a currency to look up.
        icon->GetGameObject()->SetActive(needed.has_value());
        if (needed) icon->SetSprite(SpriteHelperUI::Default().GetDefaultSprite(needed->CurrencyType));
    }
}

void PopUpNotEnoughResources::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<PopUpNotEnoughResources> self(this);
    auto close = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonClose.Get(), close);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonBackClose.Get(), close);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonToShop.Get(), [self] {
        auto* w = self.Get();
        if (!w) return;
        // The notice closes first, so the shop opens with it already told to go. If there is no
        // manager, the button still closes the notice.
        w->Close();
        if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::Shop);
    });
}

void PopUpNotEnoughResources::Close() {
    // The amount was for this opening; the next one brings its own or names none.
    _windowConfig.reset();
    // The button handlers and the flow's window handle both call Close virtually, so they pass
    // through this override and the amount is dropped either way.
    WindowUI::Close();
}

// ---- store update -----------------------------------------------------------------------------------

void PopUpUpdateGameFromStore::DeclareFields(engine::Fields<PopUpUpdateGameFromStore>& f) {
    f.Include<BasePopUpApply>()
        .Add("_uiTextDescription", &PopUpUpdateGameFromStore::_uiTextDescription)
        .Add("_uiTextButton", &PopUpUpdateGameFromStore::_uiTextButton)
        .Add("_uiButtonUpdate", &PopUpUpdateGameFromStore::_uiButtonUpdate);
}

void PopUpUpdateGameFromStore::InitTextFields() {
    // These are fixed English strings, not localization lookups like those of the other pop-ups.
    SetText(_uiTextHeader.Get(), "Update is available!");
    SetText(_uiTextDescription.Get(), "Good news! A new version of the game is available.");
    SetText(_uiTextButton.Get(), "Update");
}

void PopUpUpdateGameFromStore::InitButtons() {
    engine::Ref<PopUpUpdateGameFromStore> self(this);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonUpdate.Get(), [self] {
        if (auto* w = self.Get()) w->OnUpdateClick();
    });
}

void PopUpUpdateGameFromStore::OnBackButton() {
    // The back key puts the quit question up and does not close this notice.
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::PopUpQuitGame);
}

// ---- set-up -----------------------------------------------------------------------------------------

void RegisterPopUps() {
    // The two bases are registered as well as the finished pop-ups, so a layout can name them
    // directly.
    engine::RegisterComponent<BasePopUpApply>("BasePopUpApply");
    engine::RegisterComponent<BasePopUpSelect>("BasePopUpSelect");
    engine::RegisterComponent<PopUpQuitGame>("PopUpQuitGame");
    engine::RegisterComponent<PopUpNotEnoughResources>("PopUpNotEnoughResources");
    engine::RegisterComponent<PopUpUpdateGameFromStore>("PopUpUpdateGameFromStore");
}

bool InstallPopUps(UIManager* manager) {
    // A null manager and a manager without an overlay canvas are handled alike: an error is
    // logged, false is returned and no window is added.
    auto* canvas = manager ? manager->OverlayCanvas() : nullptr;
    if (!canvas) {
        engine::log::Error("InstallPopUps: there is no interface to hold the pop-ups");
        return false;
    }
    engine::GameObject* windows = canvas->GetGameObject()->FindChild("Windows");
    // The "Windows" child is preferred because BringToFront reorders only inside it. Under the
    // canvas itself the pop-ups still have a parent but normally keep their place among its
    // children.
    engine::GameObject* parent = windows ? windows : canvas->GetGameObject();
    // Each is built when it is first opened.
    manager->AddLazyWindow(UiWindows::PopUpQuitGame, parent, LayoutWindowBuilder<PopUpQuitGame>(QUIT_POPUP_ADDRESS, "InstallPopUps"));
    manager->AddLazyWindow(UiWindows::PopUpNotEnoughResources, parent,
                           LayoutWindowBuilder<PopUpNotEnoughResources>(NOT_ENOUGH_POPUP_ADDRESS, "InstallPopUps"));
    // True means that the builders were handed over; it does not say that the layouts load, as
    // that is tried at the first opening.
    return true;
}

}  // namespace Zelv::UI
