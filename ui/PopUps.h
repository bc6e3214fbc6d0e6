#pragma once
// The small modal pop-ups of the interface. Two bases: BasePopUpApply (an apply button and two
// ways back, the back button and the background) and BasePopUpSelect (apply and cancel). Their
// buttons are wired at every opening and unwired when the pop-up closes.
#include "engine/kernel/Fields.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/Buttons.h"
#include "ui/ViewUI.h"

namespace Zelv::UI {

class BasePopUpApply : public WindowUI {
public:
    engine::Ref<ApplyAnimatedButtonWithGrayscale> _uiButtonApply;
    engine::Ref<engine::ui::Button> _uiButtonBack;
    engine::Ref<engine::ui::Button> _uiButtonBackgroundBack;
    engine::Ref<engine::ui::Text> _uiTextHeader;
    engine::Ref<engine::ui::Text> _uiTextApply;

    static void DeclareFields(engine::Fields<BasePopUpApply>& f);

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

    // While open: apply calls OnApplyClick, cancel calls OnCancelClick.
    void InitButtons() override;
    virtual void OnCancelClick() {}
    virtual void OnApplyClick() {}
};

// Registers the pop-up components with the template loader.
void RegisterPopUps();

}  // namespace Zelv::UI
