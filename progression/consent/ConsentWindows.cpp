/*
 * Runs two consent dialogs and connects the first one to the flow code outside the UI. GDPRWindow
 * ends in OnPolicyAgree, reached by the accept button, by auto-accept in Update or by
 * ConsentBridge::control; it stamps the loading start time, notifies listeners and closes.
 * WithdrawConsentWindow asks twice through the same pair of buttons, with _confirming deciding
 * both the labels and what the next NO does. Click handlers in both go through OnClick, which ties
 * each one to the view's active subscription.
 */
#include "progression/consent/ConsentWindows.h"

#include "core/flow/GameModeManager.h"
#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/services/Device.h"
#include "engine/services/Settings.h"
#include "ui/FlowBridge.h"

namespace Zelv::UI {

namespace {
// Button clicks that live while the view is open.
void OnClick(ViewUI& view, engine::ui::Button* button, std::function<void()> fn) {
    // A missing button is skipped, so a layout may leave it out. The token identifies this one
    // handler, and the Ref is checked again on disposal because the button may be gone by then.
    if (!button) return;
    auto token = button->onClick.Add(std::move(fn));
    engine::Ref<engine::ui::Button> ref(button);
    view.WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
        if (auto* b = ref.Get()) b->onClick.Remove(token);
    }));
}
}  // namespace

void GDPRWindow::DeclareFields(engine::Fields<GDPRWindow>& f) {
    f.Include<WindowUI>()
        .Add("_acceptButton", &GDPRWindow::_acceptButton)
        .Add("_privacyPolicyButton", &GDPRWindow::_privacyPolicyButton)
        .Add("_consentText", &GDPRWindow::_consentText);
}

void GDPRWindow::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<GDPRWindow> self(this);
    OnClick(*this, _acceptButton.Get(), [self] {
        if (auto* w = self.Get()) w->OnPolicyAgree();
    });
    OnClick(*this, _privacyPolicyButton.Get(), [] { engine::device::OpenUrl(engine::Settings::Instance().PrivacyPolicyUrl()); });
    // The policy button and the consent text are hidden after wiring, leaving the accept button as
    // the one shown by this method.
    if (auto* b = _privacyPolicyButton.Get()) b->GetGameObject()->SetActive(false);
    if (auto* t = _consentText.Get()) t->GetGameObject()->SetActive(false);
}

void GDPRWindow::OnPolicyAgree() {
    if (!_isActive) return;  // one acceptance per opening
    // Stamped before the event fires, so listeners that read StartLoadingTime already see the new
    // value.
    Flow::ShushuCache::StartLoadingTime = float(engine::Time::realtimeSinceStartup);
    if (OnGDPRAccepted.Count()) OnGDPRAccepted.Invoke();
    Close();
}

void GDPRWindow::OnEnable() { _openedFrame = engine::Time::frameCount; }

void GDPRWindow::Update() {
    // Waits for a later frame than the one that enabled the window: enabled on frame 120, it
    // accepts on 121 at the earliest.
    if (autoAccept && _isActive && engine::Time::frameCount > _openedFrame) OnPolicyAgree();
}

GDPRWindow* GDPRWindow::Open() {
    for (auto* w : engine::FindObjectsOfType<GDPRWindow>())
        if (w->IsActive()) return w;
    return nullptr;
}

void WithdrawConsentWindow::DeclareFields(engine::Fields<WithdrawConsentWindow>& f) {
    f.Include<WindowUI>()
        .Add("_yesButton", &WithdrawConsentWindow::_yesButton)
        .Add("_noButton", &WithdrawConsentWindow::_noButton)
        .Add("_yesText", &WithdrawConsentWindow::_yesText)
        .Add("_noText", &WithdrawConsentWindow::_noText)
        .Add("_consentText", &WithdrawConsentWindow::_consentText);
}

void WithdrawConsentWindow::InitTextFields() {
    WindowUI::InitTextFields();
    auto set = [](engine::ui::Text* t, const char* key) {
        if (t) t->SetText(Presets::TextPresets::GetLocalization(key));
    };
    // OnNo calls this method again after setting _confirming, so it must stay repeatable. The
    // buttons keep their roles; only the captions change.
    const bool confirming = _confirming;
    set(_noText.Get(), confirming ? "GDPR_WITHDRAW" : "NO");
    set(_yesText.Get(), confirming ? "GDPR_KEEP" : "YES");
    set(_consentText.Get(), confirming ? "GDPR_WITHDRAW_CONFIRM" : "GDPR_TEXT");
}

void WithdrawConsentWindow::OnNo() {
    if (!_confirming) {
        _confirming = true;
        InitTextFields();
        engine::log::Info("WithdrawConsentWindow: asked to confirm the withdrawal");
        return;
    }
    // Reset before the reload request, so the flag does not outlive this answer.
    _confirming = false;
    engine::log::Info("WithdrawConsentWindow: consent withdrawn");
    if (auto* modes = GameModes::GameModeManager::Instance()) modes->SetGameState(GameModes::GameModeState::RELOAD_GAME);
}

void WithdrawConsentWindow::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<WithdrawConsentWindow> self(this);
    OnClick(*this, _yesButton.Get(), [self] {
        if (auto* w = self.Get()) w->Close();
    });
    OnClick(*this, _noButton.Get(), [self] {
        if (auto* w = self.Get()) w->OnNo();
    });
}

void RegisterConsentWindows() {
    engine::RegisterComponent<GDPRWindow>("GDPRWindow");
    engine::RegisterComponent<WithdrawConsentWindow>("WithdrawConsentWindow");
    ConsentBridge::control.isOpen = [] { return GDPRWindow::Open() != nullptr; };
    ConsentBridge::control.accept = [] {
        auto* w = GDPRWindow::Open();
        // False tells the caller that no window was open and nothing was accepted.
        if (!w) return false;
        w->OnPolicyAgree();
        return true;
    };
    ConsentBridge::control.setAutoAccept = [](bool on) { GDPRWindow::autoAccept = on; };
}

}  // namespace Zelv::UI
