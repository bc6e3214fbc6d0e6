#pragma once
// The game's buttons: a click sound, a pointer-down event, colour tints over several graphics, a
// grey look, a locked look with a swapped sprite, a press-and-release scale animation and a price
// label coloured by whether the player can pay.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/InterfaceSounds.h"

#include <vector>

namespace Zelv::UI {

// The material of rich-text icons with its "_IsGrayscale" switch (shared by name, see Text).
using UiMaterialParams = engine::ui::IconMaterial;

class CustomButton : public engine::ui::Button {
public:
    // A handler of every pointer-down on the button.
    using OnPointerDownDelegate = CoreToolkit::HandlerList<engine::ui::PointerEventData&>;
    OnPointerDownDelegate OnPointerDownEvt;
    std::vector<engine::Ref<engine::ui::Graphic>> MultiGraphics;
    int OnClickAudioEffect = int(InterfaceClip::BaseClick);

    static void DeclareFields(engine::Fields<CustomButton>& f);
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;

protected:
    void DoStateTransition(engine::ui::SelectionState state, bool instant) override;
};

class CustomButtonWithGrayscale : public CustomButton {
public:
    engine::Ref<engine::ui::Image> _uiImageButtonBackground;
    engine::Ref<engine::ui::Image> _uiImageButtonExtraGrayscale;
    engine::ui::UiMaterial _imageGrayscaleMaterial = engine::ui::UiMaterial::Grey;
    // The rich-text icon material of the button's texts (shared by all its users); none by default.
    UiMaterialParams* _tmpGrayscaleSpriteMaterial = nullptr;
    bool IsVisualActive = true;

    static void DeclareFields(engine::Fields<CustomButtonWithGrayscale>& f);
    virtual void SetInteractableState(bool isInteractable);
    void OnDestroy() override;
};

class CustomButtonWithMainSpriteSwap : public CustomButton {
public:
    std::string _defaultSprite;
    std::string _replacementSprite;
    bool _isLocked = false;
    bool _isPrevLocked = false;

    static void DeclareFields(engine::Fields<CustomButtonWithMainSpriteSwap>& f);
    void SetLocked(bool isLocked);
    void OnEnable() override;

protected:
    void DoStateTransition(engine::ui::SelectionState state, bool instant) override;
};

class AnimatedButtonWithGrayscale : public CustomButtonWithGrayscale {
public:
    engine::tween::EaseType _scaleDownEase = engine::tween::EaseType::OutQuad;
    engine::tween::EaseType _scaleUpEase = engine::tween::EaseType::OutQuad;
    engine::tween::EaseType _scaleToDefaultEase = engine::tween::EaseType::InQuad;
    float _scaleDownTime = 0.25f;
    float _scaleUpTime = 0.3f;
    float _scalePressSize = 0.8f;
    float _scaleUnPressSize = 1.2f;
    engine::Vector3 _scaleBaseSize{1, 1, 1};
    bool _needAnimate = true;
    bool _isIndependentUpdate = false;

    static void DeclareFields(engine::Fields<AnimatedButtonWithGrayscale>& f);
    void SetAnimate(bool isAnimate) { _needAnimate = isAnimate; }
    void SetIndependentUpdate(bool isUpdate) { _isIndependentUpdate = isUpdate; }
    void SetInteractableState(bool isInteractable) override;
    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnEnable() override;

private:
    engine::tween::Tween ScaleTo(float size, float duration, engine::tween::EaseType ease);
    engine::tween::Sequence _pressAnimSequence, _unPressAnimSequence;
};

class ApplyAnimatedButtonWithGrayscale : public AnimatedButtonWithGrayscale {
public:
    engine::Ref<engine::ui::Text> _uiTextNeededCoins;
    engine::ui::ColorF _textNormalCoinsColor{1, 1, 1, 1};
    engine::ui::ColorF _textNotEnoughCoinsColor{1, 0, 0, 1};

    static void DeclareFields(engine::Fields<ApplyAnimatedButtonWithGrayscale>& f);
    // The price label's text.
    void TextNeededCoins(const std::string& text);
    void SetIsEnoughCoinsState(bool isEnough);
};

}  // namespace Zelv::UI
