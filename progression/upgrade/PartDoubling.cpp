/*
 * Builds the tween sequences for a window that announces an extra copy of a part, and for the
 * shine around a part being upgraded. On Open the window fills in the name and plays one main
 * sequence, into which it nests the sequences handed out by the part and header animations; Close
 * rewinds and kills it. The element methods return their sequences and leave playing to the
 * caller. The shine class works separately: it owns two idle loops that run while it is enabled,
 * and its blink pauses one of them and resumes it at the end.
 */
#include "progression/upgrade/PartDoubling.h"

#include "core/toolkit/TextPresets.h"
#include "engine/kernel/GameObject.h"
#include "engine/render/Sprite.h"
#include "progression/upgrade/PartWindowConfig.h"
#include "progression/upgrade/Tweening.h"
#include "ui/ButtonBinding.h"
#include "ui/PopUps.h"
#include "ui/InterfaceSounds.h"

#include <algorithm>

namespace Zelv::Upgrade {

using engine::tween::Ease;
using engine::tween::EaseType;
using engine::tween::LoopType;
using engine::tween::Sequence;
using engine::tween::Tweens;
using Presets::TextPresets;
namespace T = Tweening;

namespace {
// A content curve, or the named ease when the content gives none.
Ease CurveOr(const engine::tween::AnimationCurve& curve, EaseType fallback) {
    return curve.Length() > 0 ? Ease::Curve(curve) : Ease(fallback);
}
engine::Transform* Tr(engine::Component* c) { return c->GetGameObject()->GetTransform(); }
// Replaces the whole colour with white at the given alpha, so a tint set on the graphic does not
// survive the call.
void SetAlpha(engine::ui::Graphic* g, float a) {
    if (g) g->color = {1, 1, 1, a};
}
// Particles started again from nothing.
void Burst(UI::UIParticleSystem* p, int count) {
    if (!p) return;
    // Activation comes before emitting because the lighting and the window's stars are kept
    // switched off until their burst.
    p->GetGameObject()->SetActive(true);
    p->Stop(true);
    p->Emit(count);
}
}  // namespace

// ---- doubling animation -----------------------------------------------------------------------------

void PartDoublingAnimationUI::DeclareFields(engine::Fields<PartDoublingAnimationUI>& f) {
    f.Add("_partImage", &PartDoublingAnimationUI::_partImage)
        .Add("_maskShineImage", &PartDoublingAnimationUI::_maskShineImage)
        .Add("_lightingParticles", &PartDoublingAnimationUI::_lightingParticles)
        .Add("_partScaleTime", &PartDoublingAnimationUI::_partScaleTime)
        .Add("_partFadeTime", &PartDoublingAnimationUI::_partFadeTime)
        .Add("_idleAnimCycleTime", &PartDoublingAnimationUI::_idleAnimCycleTime)
        .Add("_idleAnimDeltaY", &PartDoublingAnimationUI::_idleAnimDeltaY)
        .Add("_iconSizeMultiplier", &PartDoublingAnimationUI::_iconSizeMultiplier)
        .Add("_partScaleEase", &PartDoublingAnimationUI::_partScaleEase);
}

void PartDoublingAnimationUI::Awake() {
    if (auto* p = _lightingParticles.Get()) p->GetGameObject()->SetActive(false);
}

// Sizes this object's own rect, not the image's, from the sprite just set, so the sprite must come
// first. A 200 by 120 sprite with a multiplier of 0.5 gives 100 by 60, and the particle radius
// becomes half the shorter side, 30.
void PartDoublingAnimationUI::SetIcon(const std::string& sprite) {
    auto* image = _partImage.Get();
    if (!image) return;
    image->SetSprite(sprite);
    const engine::Vector2 size = image->NativeSize() * _iconSizeMultiplier;
    if (auto* rect = GetGameObject()->GetComponent<engine::ui::RectTransform>()) rect->SetSizeDelta(size);
    if (auto* p = _lightingParticles.Get()) p->shapeRadius = std::min(size.x, size.y) / 2;
}

// The look the animation starts from: the part is shrunk to nothing and transparent, while the
// shine is opaque but flattened to zero height, so it can open vertically as it fades.
void PartDoublingAnimationUI::SetInitialValues() {
    if (auto* i = _partImage.Get()) {
        Tr(i)->SetLocalScale({0, 0, 1});
        SetAlpha(i, 0);
    }
    if (auto* m = _maskShineImage.Get()) {
        Tr(m)->SetLocalScale({1, 0, 1});
        SetAlpha(m, 1);
    }
    BaseWindowElementAnimationUI::SetInitialValues();
}

// The part scales and fades in together, the particles burst once the longer of the two is done,
// and then the shine opens and fades. With a scale time of 0.4 and a fade time of 0.2 the burst
// comes at 0.4 s and the end at 0.7 s.
std::optional<Sequence> PartDoublingAnimationUI::GetAnimationSequence() {
    EnsureInit();
    auto seq = Tweens::NewSequence();
    if (auto* i = _partImage.Get()) {
        seq.Append(T::ScaleTo(Tr(i), {1, 1}, _partScaleTime).SetEase(CurveOr(_partScaleEase, EaseType::OutBack)));
        seq.Join(T::AlphaTo(i, 1, _partFadeTime));
    }
    engine::Ref<UI::UIParticleSystem> lighting = _lightingParticles;
    seq.AppendCallback([lighting] { Burst(lighting.Get(), 30); });
    if (auto* m = _maskShineImage.Get()) {
        seq.Append(T::ScaleTo(Tr(m), {1, 1}, 0.3));
        seq.Join(T::AlphaTo(m, 0, 0.3).SetEase(EaseType::InQuad));
    }
    seq.SetLink(*this);
    return seq;
}

// Both moves are relative. With a delta of 20 and a cycle of 2 s, the rect sinks 10 in 1 s and
// then rises 20 in 2 s, ending 10 above where it began.
Sequence PartDoublingAnimationUI::GetIdleAnimationSequence() {
    auto seq = Tweens::NewSequence();
    if (auto* rect = GetGameObject()->GetComponent<engine::ui::RectTransform>()) {
        seq.Append(T::MoveYBy(rect, -_idleAnimDeltaY / 2, _idleAnimCycleTime / 2));
        // Its endless back and forth runs once inside the sequence.
        seq.Append(T::MoveYBy(rect, _idleAnimDeltaY, _idleAnimCycleTime).SetEase(EaseType::InOutSine).SetLoops(1, LoopType::Yoyo));
    }
    seq.SetLink(*this);
    return seq;
}

// ---- doubling window --------------------------------------------------------------------------------

void PartDoublingWindow::DeclareFields(engine::Fields<PartDoublingWindow>& f) {
    f.Include<UI::WindowUI>()
        .Add("_continueButton", &PartDoublingWindow::_continueButton)
        .Add("_continueButtonCanvas", &PartDoublingWindow::_continueButtonCanvas)
        .Add("_headerText", &PartDoublingWindow::_headerText)
        .Add("_partNameText", &PartDoublingWindow::_partNameText)
        .Add("_extraCopyText", &PartDoublingWindow::_extraCopyText)
        .Add("_doublingAnimDelay", &PartDoublingWindow::_doublingAnimDelay)
        .Add("_headerAnimation", &PartDoublingWindow::_headerAnimation)
        .Add("_partDoublingAnim", &PartDoublingWindow::_partDoublingAnim)
        .Add("_backgroundShine", &PartDoublingWindow::_backgroundShine)
        .Add("_stars", &PartDoublingWindow::_stars);
}

// A config of another type leaves _partConfig null; Open then shows an empty name and the
// animation keeps its current icon.
void PartDoublingWindow::SetWindowConfig(std::shared_ptr<UI::BaseWindowConfig> config) {
    UI::WindowUI::SetWindowConfig(config);
    _partConfig = std::dynamic_pointer_cast<ConstructorPartWindowConfig>(config);
}

void PartDoublingWindow::InitTextFields() {
    UI::WindowUI::InitTextFields();
    if (auto* t = _headerText.Get()) t->SetText(TextPresets::GetLocalization(Presets::InGameText::RECEIVE_EXTRA_PART));
    if (auto* t = _extraCopyText.Get()) t->SetText(TextPresets::GetLocalization("extra_copy_received"));
}

void PartDoublingWindow::InitButtons() {
    UI::WindowUI::InitButtons();
    engine::Ref<PartDoublingWindow> self(this);
    UI::BindClickWhileOpen(WindowActiveSubscriber, _continueButton.Get(), [self] {
        if (auto* w = self.Get()) w->Close();
    });
}

// The animation starts last because it hides the texts and the button that the base Open and the
// lines before it have set up.
void PartDoublingWindow::Open(bool isForce) {
    UI::BringToFront(*this);
    UI::WindowUI::Open(isForce);
    if (auto* s = _stars.Get()) s->GetGameObject()->SetActive(false);
    auto part = _partConfig ? _partConfig->PartDataItem() : nullptr;
    if (auto* t = _partNameText.Get()) t->SetText(part ? TextPresets::GetLocalization(part->LocalizationName()) : std::string());
    PlayPartDoublingAnim();
}

// Puts the elements into their hidden state by hand, then builds and plays a fresh main sequence.
// The earlier sequence is killed first so that two never drive the same elements.
void PartDoublingWindow::PlayPartDoublingAnim() {
    _mainAnim.Kill();
    if (auto* b = _continueButton.Get()) b->GetGameObject()->SetActive(false);
    auto* anim = _partDoublingAnim.Get();
    if (anim && _partConfig) anim->SetIcon("Parts/" + _partConfig->PartID);
    SetAlpha(_extraCopyText.Get(), 0);
    SetAlpha(_partNameText.Get(), 0);
    if (auto* s = _stars.Get()) s->GetGameObject()->SetActive(false);
    if (auto* t = _partNameText.Get()) t->GetGameObject()->SetActive(false);
    if (auto* c = _continueButtonCanvas.Get()) c->alpha = 0;

    auto seq = Tweens::NewSequence();
    seq.AppendInterval(_doublingAnimDelay);
    seq.AppendCallback([] { UI::InterfaceSounds::Play(UI::InterfaceClip::PartUpgradeFlash); });
    // t0 follows the end of the appended steps so that later tweens can be inserted relative to
    // it; a new step appended before the button callback must add its length here too. A delay of
    // 0.3, a part animation of 0.7 and a header of 0.5 give 0.3 + 0.05 + 0.7 + 0.5 = 1.55.
    double t0 = _doublingAnimDelay;
    if (anim)
        if (auto part = anim->GetAnimationSequence()) {
            part->SetDelay(0.05);
            seq.Append(*part);
            // The 0.05 is added by hand because Duration is taken to leave the delay out.
            t0 += 0.05 + part->Duration();
        }
    if (auto* header = _headerAnimation.Get())
        if (auto h = header->GetAnimationSequence()) {
            seq.Append(*h);
            t0 += h->Duration();
        }
    engine::Ref<PartDoublingWindow> self(this);
    // Appended, so it runs at t0. The button object becomes active here, but its canvas group
    // stays at alpha 0 until the fade at t0 + 1.4.
    seq.AppendCallback([self] {
        if (auto* w = self.Get(); w && w->_continueButton.Get()) w->_continueButton->GetGameObject()->SetActive(true);
    });
    seq.AppendInterval(0.15);
    if (anim) {
        auto idle = anim->GetIdleAnimationSequence();
        // The name object is switched on as the idle movement starts, 0.1 s before its alpha
        // begins to rise.
        idle.OnStart([self] {
            auto* w = self.Get();
            if (!w) return;
            if (auto* t = w->_partNameText.Get()) t->GetGameObject()->SetActive(true);
            Burst(w->_stars.Get(), 40);
        });
        // Inserted and not appended, so the idle movement overlaps the 0.15 s interval and the
        // text fades instead of holding them back.
        seq.Insert(t0, idle);
    }
    // With t0 at 1.55 the name fades in from 1.65 to 1.85, the extra copy text from 1.75 to 1.95
    // and the button from 2.95 to 3.25.
    if (auto* t = _partNameText.Get()) seq.Insert(t0 + 0.1, T::AlphaTo(t, 1, 0.2));
    if (auto* t = _extraCopyText.Get()) seq.Insert(t0 + 0.2, T::AlphaTo(t, 1, 0.2));
    if (auto* c = _continueButtonCanvas.Get()) seq.Insert(t0 + 1.4, T::GroupAlphaTo(c, 1, 0.3));
    // Close rewinds this sequence, usually after it has finished, so it must not be discarded on
    // completion.
    seq.SetAutoKill(false).SetLink(*this);
    _mainAnim = seq;
    _mainAnim.Play();
}

void PartDoublingWindow::Close() {
    // Every element goes back to its starting look for the next opening.
    if (_mainAnim) {
        // Rewinding has to come before killing, since a killed sequence can no longer restore the
        // values it tweened.
        _mainAnim.Rewind();
        _mainAnim.Kill();
    }
    UI::WindowUI::Close();
}

// ---- shine ------------------------------------------------------------------------------------------

void PartShineAnimationUI::DeclareFields(engine::Fields<PartShineAnimationUI>& f) {
    f.Add("_partImage", &PartShineAnimationUI::_partImage)
        .Add("_maskFadeShine", &PartShineAnimationUI::_maskFadeShine)
        .Add("_maskScaleShine", &PartShineAnimationUI::_maskScaleShine)
        .Add("_backgroundShinesContainer", &PartShineAnimationUI::_backgroundShinesContainer)
        .Add("_mainBackgroundShine", &PartShineAnimationUI::_mainBackgroundShine)
        .Add("_horizontalShineContainer", &PartShineAnimationUI::_horizontalShineContainer)
        .Add("_upgradeShine", &PartShineAnimationUI::_upgradeShine)
        .Add("_flares", &PartShineAnimationUI::_flares)
        .Add("_stars", &PartShineAnimationUI::_stars)
        .Add("_partIdleMovementCycleTime", &PartShineAnimationUI::_partIdleMovementCycleTime)
        .Add("_partIdleImageMovementY", &PartShineAnimationUI::_partIdleImageMovementY)
        .Add("_partScaleTimeForward", &PartShineAnimationUI::_partScaleTimeForward)
        .Add("_partScaleTimeBackward", &PartShineAnimationUI::_partScaleTimeBackward)
        .Add("_partScaleForwardEase", &PartShineAnimationUI::_partScaleForwardEase)
        .Add("_partScaleBackwardEase", &PartShineAnimationUI::_partScaleBackwardEase)
        .Add("_shineIdleCycleTime", &PartShineAnimationUI::_shineIdleCycleTime)
        .Add("_mainBackgroundShineMaxScale", &PartShineAnimationUI::_mainBackgroundShineMaxScale)
        .Add("_horizontalBackgroundShineMaxScale", &PartShineAnimationUI::_horizontalBackgroundShineMaxScale)
        .Add("_idleShinesUpgradeMaxScale", &PartShineAnimationUI::_idleShinesUpgradeMaxScale)
        .Add("_idleShinesScaleTime", &PartShineAnimationUI::_idleShinesScaleTime)
        .Add("_upgradeShineEnableDelay", &PartShineAnimationUI::_upgradeShineEnableDelay)
        .Add("_upgradeShineEnableTime", &PartShineAnimationUI::_upgradeShineEnableTime)
        .Add("_upgradeShineMaxScale", &PartShineAnimationUI::_upgradeShineMaxScale)
        .Add("_upgradeShineScaleTime", &PartShineAnimationUI::_upgradeShineScaleTime)
        .Add("_maskShineEnableDelay", &PartShineAnimationUI::_maskShineEnableDelay)
        .Add("_maskShineScaleTime", &PartShineAnimationUI::_maskShineScaleTime)
        .Add("_maskShineFadeToZeroTime", &PartShineAnimationUI::_maskShineFadeToZeroTime)
        .Add("_maskShineFadeEase", &PartShineAnimationUI::_maskShineFadeEase)
        .Add("_flareBurst", &PartShineAnimationUI::_flareBurst)
        .Add("_starBurst", &PartShineAnimationUI::_starBurst);
}

// Runs its body once, whether OnEnable or the blink asks first. Building again would take the
// part's current height, possibly in mid-swing, as the new base and let the movement drift.
void PartShineAnimationUI::BuildIdle() {
    if (_built) return;
    _built = true;
    // An even number of yoyo passes ends on the starting value.
    constexpr int kLoops = 99998;
    _idlePart = Tweens::NewSequence();
    if (auto* i = _partImage.Get()) {
        auto* rect = i->GetRectTransform();
        // The target is absolute, taken from the height at build time: from 40 with a movement of
        // 12 the part swings between 40 and 52.
        _idlePart.Append(T::MoveYTo(rect, rect->anchoredPosition.y + _partIdleImageMovementY, _partIdleMovementCycleTime));
    }
    _idlePart.SetLoops(kLoops, LoopType::Yoyo).SetAutoKill(false).SetLink(*this);
    _idleShine = Tweens::NewSequence();
    if (auto* m = _mainBackgroundShine.Get()) _idleShine.Append(T::ScaleTo(Tr(m), _mainBackgroundShineMaxScale, _shineIdleCycleTime));
    if (auto* h = _horizontalShineContainer.Get())
        _idleShine.Join(T::ScaleTo(h->GetGameObject()->GetTransform(), _horizontalBackgroundShineMaxScale, _shineIdleCycleTime));
    _idleShine.SetLoops(kLoops, LoopType::Yoyo).SetAutoKill(false).SetLink(*this);
}

// Restart begins both loops from their starting pose each time the object is enabled, which works
// because they are built without auto-kill.
void PartShineAnimationUI::OnEnable() {
    BuildIdle();
    _idlePart.Restart();
    _idleShine.Restart();
}

// Pausing keeps the loops alive for the next OnEnable; only OnDestroy ends them for good.
void PartShineAnimationUI::OnDisable() {
    _idlePart.Pause();
    _idleShine.Pause();
}

void PartShineAnimationUI::OnDestroy() {
    _idlePart.Kill();
    _idleShine.Kill();
}

void PartShineAnimationUI::StartUpgradeParticles() {
    Burst(_flares.Get(), _flareBurst);
    Burst(_stars.Get(), _starBurst);
}

// The shine brightens, then fades for the rest of its growth, so scale and fade end together. With
// an enable time of 0.2 and a scale time of 0.6 it brightens until 0.2 s and fades until 0.6 s.
// The scale time must be the longer one, as their difference is the fade's length. Without a shine
// image the sequence is empty and no particles start.
Sequence PartShineAnimationUI::GetUpgradeShineAnimation() {
    auto seq = Tweens::NewSequence();
    auto* shine = _upgradeShine.Get();
    if (!shine) return seq;
    const float s = _upgradeShineMaxScale;
    seq.Append(T::AlphaTo(shine, 1, _upgradeShineEnableTime).SetEase(EaseType::Linear));
    seq.Join(T::ScaleTo(Tr(shine), {s, s}, _upgradeShineScaleTime));
    engine::Ref<PartShineAnimationUI> self(this);
    // Starting the particles with the fade-out ties their burst to the moment the shine is
    // brightest.
    seq.Join(T::AlphaTo(shine, 0, _upgradeShineScaleTime - _upgradeShineEnableTime).SetDelay(_upgradeShineEnableTime).OnStart([self] {
        if (auto* p = self.Get()) p->StartUpgradeParticles();
    }));
    return seq;
}

// Returns the whole blink for the caller to play. BuildIdle comes first because the callbacks
// pause and resume _idleShine, which must exist even if the object has not been enabled yet.
Sequence PartShineAnimationUI::GetUpgradeBlinkAnimation() {
    BuildIdle();
    auto seq = Tweens::NewSequence();
    engine::Ref<PartShineAnimationUI> self(this);
    // Resets the shines when the blink starts playing, not when it is built, so the idle loop
    // keeps running until then. The part's own idle movement is left alone, since the blink
    // changes its scale and alpha but not its position.
    seq.AppendCallback([self] {
        auto* p = self.Get();
        if (!p) return;
        p->_idleShine.Pause();
        if (auto* u = p->_upgradeShine.Get()) {
            Tr(u)->SetLocalScale({1, 1, 1});
            SetAlpha(u, 0);
        }
        if (auto* m = p->_maskScaleShine.Get()) {
            Tr(m)->SetLocalScale({1, 0, 1});
            SetAlpha(m, 1);
        }
        SetAlpha(p->_maskFadeShine.Get(), 0);
    });
    auto* part = _partImage.Get();
    // Join places this beside the reset callback at time 0, as it does the other joined tweens
    // below.
    if (part) seq.Join(T::ScaleTo(Tr(part), {1.2f, 1.2f}, _partScaleTimeForward).SetEase(_partScaleForwardEase));
    if (auto* c = _backgroundShinesContainer.Get()) {
        const float m = _idleShinesUpgradeMaxScale;
        // Two yoyo passes grow the container and bring it back, so the step lasts twice the scale
        // time: 0.25 gives 0.5 s.
        seq.Join(T::ScaleTo(c->GetGameObject()->GetTransform(), {m, m}, _idleShinesScaleTime).SetLoops(2, LoopType::Yoyo));
    }
    if (part) seq.Join(T::AlphaTo(part, 0.85f, _partScaleTimeForward));
    if (auto* f = _maskFadeShine.Get()) seq.Join(T::AlphaTo(f, 0.85f, _partScaleTimeForward));
    seq.Insert(_upgradeShineEnableDelay, GetUpgradeShineAnimation());
    if (part) {
        // Starts exactly when the forward scaling ends. With 0.2 forward and 0.3 backward the part
        // peaks at 1.2 at 0.2 s and is back to normal size at 0.5 s.
        seq.Insert(_partScaleTimeForward,
                   T::ScaleTo(Tr(part), {1, 1}, _partScaleTimeBackward).SetEase(CurveOr(_partScaleBackwardEase, EaseType::OutBack)));
        seq.Insert(_partScaleTimeForward, T::AlphaTo(part, 1, _partScaleTimeBackward));
    }
    if (auto* f = _maskFadeShine.Get()) seq.Insert(_partScaleTimeForward, T::AlphaTo(f, 0, _maskShineFadeToZeroTime));
    if (auto* m = _maskScaleShine.Get()) {
        // Opens the flattened mask to full height while the next tween fades it over the same
        // time, so it is gone once fully open.
        seq.Insert(_maskShineEnableDelay, T::ScaleTo(Tr(m), {1, 1}, _maskShineScaleTime));
        seq.Insert(_maskShineEnableDelay, T::AlphaTo(m, 0, _maskShineScaleTime).SetEase(_maskShineFadeEase));
    }
    // Appended after the inserts, so the idle shine resumes only when the longest of the blink's
    // tweens has ended.
    seq.AppendCallback([self] {
        if (auto* p = self.Get()) p->_idleShine.Play();
    });
    seq.SetLink(*this);
    return seq;
}

}  // namespace Zelv::Upgrade
