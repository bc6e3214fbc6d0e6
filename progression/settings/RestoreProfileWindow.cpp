/*
 * Shows the summary of another account and leads the player between three panels: the information,
 * a confirmation for switching and one for keeping. SetWindowConfig stores the summary,
 * InitTextFields writes it into the texts and the star slider, and Open turns its wallet into
 * currency entries for the slots. The summary therefore has to be set before those two run; one
 * set later shows only when they run again. Without a summary the counts are zero and no currency
 * slot is shown.
 */
#include "progression/settings/RestoreProfileWindow.h"

#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/RewardRoadManager.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "ui/ButtonBinding.h"

namespace Zelv::UI {

namespace {
using Presets::TextPresets;
// A reference left unassigned in the layout is skipped, so the remaining texts are still filled.
void SetText(engine::ui::Text* t, const std::string& s) {
    if (t) t->SetText(s);
}
std::string Number(int n) { return Utils::TextFormatter::FormatNumber(n); }
}  // namespace

void RestoreProfileWindow::DeclareFields(engine::Fields<RestoreProfileWindow>& f) {
    f.Include<WindowUI>()
        .Add("_informationPanel", &RestoreProfileWindow::_informationPanel)
        .Add("_switchPanel", &RestoreProfileWindow::_switchPanel)
        .Add("_keepPanel", &RestoreProfileWindow::_keepPanel)
        .Add("_starSlider", &RestoreProfileWindow::_starSlider)
        .Add("_currencyContainer", &RestoreProfileWindow::_currencyContainer)
        .Add("_header", &RestoreProfileWindow::_header)
        .Add("_nameText", &RestoreProfileWindow::_nameText)
        .Add("_starsText", &RestoreProfileWindow::_starsText)
        .Add("_missionsLabel", &RestoreProfileWindow::_missionsLabel)
        .Add("_missionsText", &RestoreProfileWindow::_missionsText)
        .Add("_partsLabel", &RestoreProfileWindow::_partsLabel)
        .Add("_partsText", &RestoreProfileWindow::_partsText)
        .Add("_switchLabel", &RestoreProfileWindow::_switchLabel)
        .Add("_switchText", &RestoreProfileWindow::_switchText)
        .Add("_keepText", &RestoreProfileWindow::_keepText)
        .Add("_confirmSwitchText", &RestoreProfileWindow::_confirmSwitchText)
        .Add("_confirmKeepText", &RestoreProfileWindow::_confirmKeepText)
        .Add("_switchButton", &RestoreProfileWindow::_switchButton)
        .Add("_closeButton", &RestoreProfileWindow::_closeButton)
        .Add("_confirmSwitchButton", &RestoreProfileWindow::_confirmSwitchButton)
        .Add("_backFromSwitchButton", &RestoreProfileWindow::_backFromSwitchButton)
        .Add("_confirmKeepButton", &RestoreProfileWindow::_confirmKeepButton)
        .Add("_backFromKeepButton", &RestoreProfileWindow::_backFromKeepButton);
}

void RestoreProfileWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    // The cast gives null for a null config or one of another type, and then the summary stored
    // before stays in place.
    if (auto c = std::dynamic_pointer_cast<RestoreProfileWindowConfig>(config)) _restoreConfig = c;
}

void RestoreProfileWindow::InitTextFields() {
    WindowUI::InitTextFields();
    // Stands in when no config was set, so that the lines below read an empty id and zero counts
    // instead of following a null pointer.
    const RestoreProfileWindowConfig empty;
    const auto& c = _restoreConfig ? *_restoreConfig : empty;
    SetText(_header.Get(), TextPresets::GetLocalization("WINDOW_ANOTHER_ACCOUNT_HADER"));
    SetText(_missionsLabel.Get(), TextPresets::GetLocalization("MISSION_ANOTHER_ACCOUNT_PROGRESS"));
    SetText(_partsLabel.Get(), TextPresets::GetLocalization("DISCOVERY_PARTS_ANOTHER_ACCOUNT_PROGRESS"));
    SetText(_switchLabel.Get(), TextPresets::GetLocalization("UPLOAD_ACCOUNT"));
    SetText(_nameText.Get(), c.ID);
    SetText(_starsText.Get(), Number(c.ttl_stars));
    SetText(_missionsText.Get(), Number(c.ttl_mission_count));
    SetText(_partsText.Get(), Number(c.ttl_rover_parts_count));
    if (auto* s = _starSlider.Get()) {
        const int max = Data::RewardRoadManager::Instance().MaxStars();
        // The slider takes the stars as a share of the reward road's maximum: 50 stars of 200 give
        // 0.25. Without the float casts the integer division would give 0 there. A maximum of zero
        // or less sets the slider to 0 and avoids dividing by it.
        s->SetNormalizedValue(max > 0 ? float(c.ttl_stars) / float(max) : 0.f);
    }
    SetText(_switchText.Get(), TextPresets::GetLocalization("UPLOAD_ACCOUNT_INFORMATIONS"));
    SetText(_keepText.Get(), TextPresets::GetLocalization("NOT_UPLOAD_ACCOUNT_INFORMATIONS"));
    SetText(_confirmSwitchText.Get(), TextPresets::GetLocalization("OK"));
    SetText(_confirmKeepText.Get(), TextPresets::GetLocalization("OK"));
}

void RestoreProfileWindow::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<RestoreProfileWindow> self(this);
    // The click handler copies the Ref and the member pointer, because it outlives this function.
    // It looks the window up again on each click and does nothing once the Ref no longer yields
    // it.
    auto bind = [&](engine::ui::Button* b, void (RestoreProfileWindow::*fn)()) {
        BindClickWhileOpen(WindowActiveSubscriber, b, [self, fn] {
            if (auto* w = self.Get()) (w->*fn)();
        });
    };
    bind(_switchButton.Get(), &RestoreProfileWindow::TrySwitchAccount);
    bind(_closeButton.Get(), &RestoreProfileWindow::TryNotSwitchAccount);
    bind(_confirmSwitchButton.Get(), &RestoreProfileWindow::SwitchAccount);
    bind(_backFromSwitchButton.Get(), &RestoreProfileWindow::CloseSwitchAccount);
    bind(_confirmKeepButton.Get(), &RestoreProfileWindow::NotSwitchAccount);
    bind(_backFromKeepButton.Get(), &RestoreProfileWindow::CloseNotSwitchAccount);
}

// Takes 0 for the information, 1 for the switch confirmation and 2 for the keep confirmation. Each
// call sets all three panels, so the one shown before is hidden without having to be remembered.
void RestoreProfileWindow::ShowPanel(int which) {
    if (auto* o = _informationPanel.Get()) o->SetActive(which == 0);
    if (auto* o = _switchPanel.Get()) o->SetActive(which == 1);
    if (auto* o = _keepPanel.Get()) o->SetActive(which == 2);
}

void RestoreProfileWindow::TrySwitchAccount() { ShowPanel(1); }
// The close button leads here, so it first asks for confirmation; the window closes from the
// panel's own button, through NotSwitchAccount.
void RestoreProfileWindow::TryNotSwitchAccount() { ShowPanel(2); }
void RestoreProfileWindow::CloseSwitchAccount() { ShowPanel(0); }
void RestoreProfileWindow::CloseNotSwitchAccount() { ShowPanel(0); }

void RestoreProfileWindow::NotSwitchAccount() {
    engine::log::Warning("RestoreProfileWindow: switching accounts does not work from this window");
    Close();
}

std::vector<std::shared_ptr<GameCurrency::Currency>> RestoreProfileWindow::GetAnotherAccountCurrency(
    const std::vector<Backend::SubclassCurrency>& wallet) {
    using GameCurrency::CurrencyTypes;
    std::vector<std::shared_ptr<GameCurrency::Currency>> out;
    for (const auto& entry : wallet) {
        // An absent id becomes an empty string, so that the lookup and the warning below have text
        // to work with.
        const std::string id = entry.ID.value_or("");
        auto type = engine::TableOf<CurrencyTypes>().ParseIgnoreCase(id);
        if (!type) {
            engine::log::Warningf("RestoreProfileWindow: no currency \"{}\"; left out", id);
            continue;
        }
        // A known currency outside these three is dropped without a warning, unlike an unknown id.
        // A wallet of coins, an unknown id and keycards gives two entries, coins first.
        if (*type != CurrencyTypes::COINS && *type != CurrencyTypes::CRYSTALS && *type != CurrencyTypes::KEYCARDS) continue;
        auto c = std::make_shared<GameCurrency::Currency>(*type);
        c->SetBalance(entry.count, true);
        out.push_back(std::move(c));
    }
    return out;
}

void RestoreProfileWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    // Each opening starts at the information, even if the window was last closed from a
    // confirmation panel.
    ShowPanel(0);
    // Rebuilt on each opening, so that no entry of an earlier summary is left over.
    _otherProfileWalletState = GetAnotherAccountCurrency(_restoreConfig ? _restoreConfig->wallet : std::vector<Backend::SubclassCurrency>{});
    auto* container = _currencyContainer.Get();
    if (!container) return;
    const auto& slots = container->Children();
    // Slots and entries are paired by position. With two entries and three slots the first two
    // slots are filled and the third is hidden; entries beyond the last slot are not displayed.
    for (size_t i = 0; i < slots.size(); ++i) {
        auto* slot = slots[i]->GetComponent<CurrencySlot>();
        const bool used = i < _otherProfileWalletState.size();
        slots[i]->SetActive(used);
        // Tested after SetActive, so that an unused slot is hidden first. A child without a
        // CurrencySlot still takes up a position, and the entry at that position is not displayed.
        if (!used || !slot) continue;
        slot->Setup(*_otherProfileWalletState[i]);
        slot->SetButtonsState(false);
        slot->SetFormattedCount(_otherProfileWalletState[i]->RealBalance());
    }
}

void RestoreProfileWindow::Close() {
    // The hook may be unset, hence the test. Tips are closed before the base class closes the
    // window.
    if (ViewHooks::closeTips) ViewHooks::closeTips(true);
    WindowUI::Close();
}

}  // namespace Zelv::UI
