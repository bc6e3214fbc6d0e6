#pragma once
// The two windows around the player's consent to data processing: the first-start consent
// (accept only; the back key does nothing) and the withdrawal opened from the settings.
#include "core/flow/FlowServices.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/Buttons.h"
#include "ui/ViewUI.h"

namespace Zelv::UI {

class GDPRWindow : public WindowUI, public Flow::IConsentWindow {
public:
    engine::Ref<engine::ui::Button> _acceptButton;
    engine::Ref<engine::ui::Button> _privacyPolicyButton;
    engine::Ref<engine::ui::Text> _consentText;

    static void DeclareFields(engine::Fields<GDPRWindow>& f);

    Flow::UiWindows Id() const override { return Flow::UiWindows::GDPR; }
    void InitButtons() override;
    void OnPolicyAgree();
    void OnBackButton() override {}
    void OnEnable() override;
    void Update() override;

    // Accept as soon as the window opens (headless runs, --accept-consent).
    static inline bool autoAccept = false;
    // The open consent window, if any.
    static GDPRWindow* Open();

private:
    int64_t _openedFrame = -1;
};

class WithdrawConsentWindow : public WindowUI {
public:
    engine::Ref<engine::ui::Button> _yesButton;
    engine::Ref<engine::ui::Button> _noButton;
    engine::Ref<engine::ui::Text> _yesText;
    engine::Ref<engine::ui::Text> _noText;
    engine::Ref<engine::ui::Text> _consentText;

    static void DeclareFields(engine::Fields<WithdrawConsentWindow>& f);
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override {
        _confirming = false;  // every opening starts at the first question
        WindowUI::Open(isForce);
    }
    // NO asks again, naming what will be lost; only the second NO withdraws. YES keeps consent.
    void OnNo();
    bool IsConfirming() const { return _confirming; }

private:
    bool _confirming = false;
};

// Registers both windows and the consent control of the flow (call before InstallInterface).
void RegisterConsentWindows();

}  // namespace Zelv::UI
