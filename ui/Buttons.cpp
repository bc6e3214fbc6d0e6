/*
 * Turns pointer events and state changes into tints, sounds, sprites and scale animations for
 * buttons that build on one another. The base button tints its graphics on a state change and
 * plays a sound after the click handlers; derived ones add a grey look, a lock, a press animation
 * and a price label. SetInteractableState, SetLocked and SetIsEnoughCoinsState change the look,
 * not whether clicks are accepted.
 */
#include "ui/Buttons.h"

#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"

namespace Zelv::UI {

using engine::tween::Tweens;
using engine::ui::ColorF;
using engine::ui::SelectionState;

void CustomButton::DeclareFields(engine::Fields<CustomButton>& f) {
    f.Include<engine::ui::Selectable>()
        .Add("MultiGraphics", &CustomButton::MultiGraphics)
        .Add("OnClickAudioEffect", &CustomButton::OnClickAudioEffect);
}

// Replaces the base handler instead of extending it, so the check for enabled and interactable has
// to be made here.
void CustomButton::OnPointerClick(engine::ui::PointerEventData& /*eventData*/) {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
    InterfaceSounds::Play(InterfaceClip(OnClickAudioEffect));
}

void CustomButton::OnPointerDown(engine::ui::PointerEventData& eventData) {
    engine::ui::Button::OnPointerDown(eventData);
    if (OnPointerDownEvt.Count()) OnPointerDownEvt.Invoke(eventData);
}

void CustomButton::DoStateTransition(SelectionState state, bool instant) {
    ColorF c = state == SelectionState::Highlighted ? colors.highlightedColor
               : state == SelectionState::Pressed   ? colors.pressedColor
               : state == SelectionState::Disabled  ? colors.disabledColor
                                                    : colors.normalColor;  // Normal and Selected
    // An inactive button gets no tint, so a state reached while hidden has to be applied again
    // once it is shown.
    if (!GetGameObject()->ActiveInHierarchy() || transition != engine::ui::Transition::ColorTint) return;
    c = c * colors.colorMultiplier;
    float duration = instant ? 0.f : colors.fadeDuration;
    bool any = false;
    for (auto& g : MultiGraphics)
        if (auto* graphic = g.Get()) {
            graphic->CrossFadeColor(c, duration, true, true);
            any = true;
        }
    // targetGraphic is only the fallback: one live entry in MultiGraphics is enough to leave it
    // out of the tint.
    if (!any)
        if (auto* t = targetGraphic.Get()) t->CrossFadeColor(c, duration, true, true);
}

void CustomButtonWithGrayscale::DeclareFields(engine::Fields<CustomButtonWithGrayscale>& f) {
    f.Include<CustomButton>()
        .Add("_uiImageButtonBackground", &CustomButtonWithGrayscale::_uiImageButtonBackground)
        .Add("_uiImageButtonExtraGrayscale", &CustomButtonWithGrayscale::_uiImageButtonExtraGrayscale)
        .Add("_imageGrayscaleMaterial", &CustomButtonWithGrayscale::_imageGrayscaleMaterial)
        .Add("_tmpGrayscaleSpriteMaterial", &CustomButtonWithGrayscale::_tmpGrayscaleSpriteMaterial);
}

// The icon material is shared, so its switch greys or restores the icons of each text that uses
// it, not just this button's.
void CustomButtonWithGrayscale::SetInteractableState(bool isInteractable) {
    IsVisualActive = isInteractable;
    if (_tmpGrayscaleSpriteMaterial) _tmpGrayscaleSpriteMaterial->_IsGrayscale = isInteractable ? 0.f : 1.f;
    if (auto* bg = _uiImageButtonBackground.Get())
        bg->material = isInteractable ? engine::ui::UiMaterial::Default : _imageGrayscaleMaterial;
    if (auto* extra = _uiImageButtonExtraGrayscale.Get()) extra->GetGameObject()->SetActive(!isInteractable);
}

// Without this, a button destroyed while grey would leave the shared icon material grey for its
// other users.
void CustomButtonWithGrayscale::OnDestroy() {
    if (_tmpGrayscaleSpriteMaterial) _tmpGrayscaleSpriteMaterial->_IsGrayscale = 0;
}

void CustomButtonWithMainSpriteSwap::DeclareFields(engine::Fields<CustomButtonWithMainSpriteSwap>& f) {
    f.Include<CustomButton>()
        .Add("_defaultSprite", &CustomButtonWithMainSpriteSwap::_defaultSprite)
        .Add("_replacementSprite", &CustomButtonWithMainSpriteSwap::_replacementSprite);
}

// _isLocked must be set before the transition, because the override below reads it to force
// Disabled. A target graphic that is no Image keeps its sprite but is still tinted.
void CustomButtonWithMainSpriteSwap::SetLocked(bool isLocked) {
    _isLocked = isLocked;
    if (auto* image = dynamic_cast<engine::ui::Image*>(targetGraphic.Get()))
        image->SetSprite(isLocked ? _replacementSprite : _defaultSprite);
    DoStateTransition(isLocked ? SelectionState::Disabled : SelectionState::Normal, true);
    _isPrevLocked = isLocked;
}

void CustomButtonWithMainSpriteSwap::DoStateTransition(SelectionState state, bool instant) {
    // Pressed is let through, so a locked button still shows its press tint; the other states
    // become Disabled.
    if (_isLocked && state != SelectionState::Pressed) state = SelectionState::Disabled;
    CustomButton::DoStateTransition(state, instant);
}

void CustomButtonWithMainSpriteSwap::OnEnable() {
    CustomButton::OnEnable();
    // A SetLocked call made while the button was inactive swapped the sprite but got no tint, so
    // the remembered state is applied again.
    SetLocked(_isPrevLocked);
}

void AnimatedButtonWithGrayscale::DeclareFields(engine::Fields<AnimatedButtonWithGrayscale>& f) {
    f.Include<CustomButtonWithGrayscale>()
        .Add("_scaleDownEase", &AnimatedButtonWithGrayscale::_scaleDownEase)
        .Add("_scaleUpEase", &AnimatedButtonWithGrayscale::_scaleUpEase)
        .Add("_scaleToDefaultEase", &AnimatedButtonWithGrayscale::_scaleToDefaultEase)
        .Add("_scaleDownTime", &AnimatedButtonWithGrayscale::_scaleDownTime)
        .Add("_scaleUpTime", &AnimatedButtonWithGrayscale::_scaleUpTime)
        .Add("_scalePressSize", &AnimatedButtonWithGrayscale::_scalePressSize)
        .Add("_scaleUnPressSize", &AnimatedButtonWithGrayscale::_scaleUnPressSize)
        .Add("_scaleBaseSize", &AnimatedButtonWithGrayscale::_scaleBaseSize)
        .Add("_needAnimate", &AnimatedButtonWithGrayscale::_needAnimate)
        .Add("_isIndependentUpdate", &AnimatedButtonWithGrayscale::_isIndependentUpdate);
}

// Tweens the background's x scale to size and copies it to y, with z fixed at 1. The lambdas hold
// a Ref because the image may go away meanwhile; the getter then yields 1 and the setter does
// nothing.
engine::tween::Tween AnimatedButtonWithGrayscale::ScaleTo(float size, float duration, engine::tween::EaseType ease) {
    engine::Ref<engine::ui::Image> bg = _uiImageButtonBackground;
    return Tweens::To<float>([bg] { return bg.Get() ? bg->GetTransform()->LocalScale().x : 1.f; },
                             [bg](const float& s) {
                                 if (auto* i = bg.Get()) i->GetTransform()->SetLocalScale({s, s, 1});
                             },
                             size, duration)
        .SetEase(ease);
}

void AnimatedButtonWithGrayscale::OnPointerDown(engine::ui::PointerEventData& e) {
    // Both sequences write the same scale, so the release one is stopped before the press begins.
    _unPressAnimSequence.Kill(true);
    _pressAnimSequence = Tweens::NewSequence();
    if (_needAnimate && _uiImageButtonBackground.Get()) _pressAnimSequence.Append(ScaleTo(_scalePressSize, _scaleDownTime, _scaleDownEase));
    _pressAnimSequence.SetUpdate(_isIndependentUpdate ? engine::tween::UpdateKind::Unscaled : engine::tween::UpdateKind::Scaled)
        .SetLink(Life());
    CustomButton::OnPointerDown(e);
}

void AnimatedButtonWithGrayscale::OnPointerUp(engine::ui::PointerEventData& e) {
    _pressAnimSequence.Kill(false);
    _unPressAnimSequence = Tweens::NewSequence();
    if (_needAnimate && _uiImageButtonBackground.Get()) {
        // The release has two equal halves: with the defaults, 0.15 s to scale 1.2, then 0.15 s
        // back to the base size.
        _unPressAnimSequence.Append(ScaleTo(_scaleUnPressSize, _scaleUpTime * 0.5f, _scaleUpEase));
        engine::Ref<engine::ui::Image> bg = _uiImageButtonBackground;
        engine::Vector3 base = _scaleBaseSize;
        // Animates x alone and multiplies the whole base vector by t / base.x, which keeps its
        // proportions. With a base of (2, 1, 1), t = 1.5 gives (1.5, 0.75, 0.75) and t = 2 ends on
        // the base. The 1e-6 bound avoids dividing by a base x of 0.
        _unPressAnimSequence.Append(Tweens::To<float>([bg] { return bg.Get() ? bg->GetTransform()->LocalScale().x : 1.f; },
                                                      [bg, base](const float& t) {
                                                          if (auto* i = bg.Get()) i->GetTransform()->SetLocalScale(base * (t / std::max(base.x, 1e-6f)));
                                                      },
                                                      _scaleBaseSize.x, _scaleUpTime * 0.5f)
                                        .SetEase(_scaleToDefaultEase));
    }
    _unPressAnimSequence.SetUpdate(_isIndependentUpdate ? engine::tween::UpdateKind::Unscaled : engine::tween::UpdateKind::Scaled)
        .SetLink(Life());
    engine::ui::Button::OnPointerUp(e);
}

void AnimatedButtonWithGrayscale::SetInteractableState(bool isInteractable) {
    _needAnimate = isInteractable;
    CustomButtonWithGrayscale::SetInteractableState(isInteractable);
}

void AnimatedButtonWithGrayscale::OnEnable() {
    // A button disabled in mid-press would otherwise come back at the size it had reached.
    if (auto* bg = _uiImageButtonBackground.Get()) bg->GetTransform()->SetLocalScale(_scaleBaseSize);
    CustomButtonWithGrayscale::OnEnable();
}

void ApplyAnimatedButtonWithGrayscale::DeclareFields(engine::Fields<ApplyAnimatedButtonWithGrayscale>& f) {
    f.Include<AnimatedButtonWithGrayscale>()
        .Add("_uiTextNeededCoins", &ApplyAnimatedButtonWithGrayscale::_uiTextNeededCoins)
        .Add("_textNormalCoinsColor", &ApplyAnimatedButtonWithGrayscale::_textNormalCoinsColor)
        .Add("_textNotEnoughCoinsColor", &ApplyAnimatedButtonWithGrayscale::_textNotEnoughCoinsColor);
}

void ApplyAnimatedButtonWithGrayscale::TextNeededCoins(const std::string& text) {
    if (auto* t = _uiTextNeededCoins.Get()) t->SetText(text);
}

// Shares _needAnimate with SetInteractableState, so whichever is called last decides whether
// presses animate. The grey look is not changed here.
void ApplyAnimatedButtonWithGrayscale::SetIsEnoughCoinsState(bool isEnough) {
    _needAnimate = isEnough;
    if (auto* t = _uiTextNeededCoins.Get()) t->color = isEnough ? _textNormalCoinsColor : _textNotEnoughCoinsColor;
}

}  // namespace Zelv::UI
