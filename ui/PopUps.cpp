#include "ui/PopUps.h"

#include "ui/ButtonBinding.h"

namespace Zelv::UI {

// ---- apply ------------------------------------------------------------------------------------------

void BasePopUpApply::DeclareFields(engine::Fields<BasePopUpApply>& f) {
    f.Include<WindowUI>()
        .Add("_uiButtonApply", &BasePopUpApply::_uiButtonApply)
        .Add("_uiButtonBack", &BasePopUpApply::_uiButtonBack)
        .Add("_uiButtonBackgroundBack", &BasePopUpApply::_uiButtonBackgroundBack)
        .Add("_uiTextHeader", &BasePopUpApply::_uiTextHeader)
        .Add("_uiTextApply", &BasePopUpApply::_uiTextApply);
}

void BasePopUpApply::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<BasePopUpApply> self(this);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonApply.Get(), [self] {
        if (auto* w = self.Get()) w->OnApplyClick();
    });
    auto close = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonBack.Get(), close);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonBackgroundBack.Get(), close);
    SetInteractiveButton(true);
}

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

void BasePopUpSelect::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<BasePopUpSelect> self(this);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonApply.Get(), [self] {
        if (auto* w = self.Get()) w->OnApplyClick();
    });
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonCancel.Get(), [self] {
        if (auto* w = self.Get()) w->OnCancelClick();
    });
}

void RegisterPopUps() {
    engine::RegisterComponent<BasePopUpApply>("BasePopUpApply");
    engine::RegisterComponent<BasePopUpSelect>("BasePopUpSelect");
}

}  // namespace Zelv::UI
