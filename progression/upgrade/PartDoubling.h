/*
 * Declares the widgets, tuning values and sequences behind two tween-driven effects.
 * PartDoublingWindow keeps its main sequence in _mainAnim and reaches the icon through
 * _partDoublingAnim, an element whose methods hand out sequences. PartShineAnimationUI stands
 * apart from that pair: it keeps its idle sequences private and returns the blink to its caller,
 * so the part card can append the blink to its own upgrade sequence and decide when it plays.
 */
#pragma once
// The celebration of an extra copy of a part (the doubling window, its icon animation) and the
// shine around the part icon on the part card: its idle float and pulse, and the upgrade blink.
#include "engine/kernel/Fields.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"
#include "ui/widgets/ElementAnimations.h"
#include "ui/widgets/Particles.h"

#include <memory>
#include <optional>
#include <string>

namespace Zelv::Upgrade {

// A forward declaration is enough here, because a shared_ptr member may hold an incomplete type;
// the full config is needed only where it is created or read.
struct ConstructorPartWindowConfig;

class PartDoublingAnimationUI : public UI::BaseWindowElementAnimationUI {
public:
    engine::Ref<engine::ui::Image> _partImage;
    engine::Ref<engine::ui::Image> _maskShineImage;
    engine::Ref<UI::UIParticleSystem> _lightingParticles;
    float _partScaleTime = 0.25f;
    float _partFadeTime = 0.2f;
    float _idleAnimCycleTime = 2.f;
    float _idleAnimDeltaY = 25;
    float _iconSizeMultiplier = 1.25f;
    engine::tween::AnimationCurve _partScaleEase;

    static void DeclareFields(engine::Fields<PartDoublingAnimationUI>& f);
    void Awake() override;
    void SetIcon(const std::string& sprite);
    void SetInitialValues() override;
    // The result may be empty, so a caller has to test it before joining it to a timeline.
    // GetIdleAnimationSequence gives its sequence without that option.
    std::optional<engine::tween::Sequence> GetAnimationSequence() override;
    engine::tween::Sequence GetIdleAnimationSequence();
};

class PartDoublingWindow : public UI::WindowUI {
public:
    engine::Ref<engine::ui::Button> _continueButton;
    engine::Ref<engine::ui::CanvasGroup> _continueButtonCanvas;
    engine::Ref<engine::ui::Text> _headerText;
    engine::Ref<engine::ui::Text> _partNameText;
    engine::Ref<engine::ui::Text> _extraCopyText;
    float _doublingAnimDelay = 0.3f;
    engine::Ref<UI::FadeScaleAnimationUI> _headerAnimation;
    engine::Ref<PartDoublingAnimationUI> _partDoublingAnim;
    engine::Ref<engine::GameObject> _backgroundShine;
    engine::Ref<UI::UIParticleSystem> _stars;

    static void DeclareFields(engine::Fields<PartDoublingWindow>& f);
    void SetWindowConfig(std::shared_ptr<UI::BaseWindowConfig> config) override;
    void InitTextFields() override;
    void InitButtons() override;
    void Open(bool isForce) override;
    void Close() override;
    // Returns a reference into the window: it dies with the window and follows any reassignment of
    // _mainAnim, so copy the sequence if it must be kept longer.
    const engine::tween::Sequence& MainAnimation() const { return _mainAnim; }

private:
    void PlayPartDoublingAnim();
    std::shared_ptr<ConstructorPartWindowConfig> _partConfig;
    engine::tween::Sequence _mainAnim;
};

class PartShineAnimationUI : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _partImage;
    engine::Ref<engine::ui::Image> _maskFadeShine;
    engine::Ref<engine::ui::Image> _maskScaleShine;
    engine::Ref<engine::ui::RectTransform> _backgroundShinesContainer;
    engine::Ref<engine::ui::Image> _mainBackgroundShine;
    engine::Ref<engine::ui::RectTransform> _horizontalShineContainer;
    engine::Ref<engine::ui::Image> _upgradeShine;
    engine::Ref<UI::UIParticleSystem> _flares;
    engine::Ref<UI::UIParticleSystem> _stars;
    float _partIdleMovementCycleTime = 1.5f;
    float _partIdleImageMovementY = 5;
    float _partScaleTimeForward = 0.25f;
    float _partScaleTimeBackward = 0.45f;
    engine::tween::EaseType _partScaleForwardEase = engine::tween::EaseType::Linear;
    // A free curve with no shape set here, while the forward half uses a named ease that starts as
    // Linear.
    engine::tween::AnimationCurve _partScaleBackwardEase;
    float _shineIdleCycleTime = 2.f;
    engine::Vector2 _mainBackgroundShineMaxScale{1.15f, 1.15f};
    // Grows 15 percent across but 5 percent in height, whereas the main shine grows 15 percent
    // both ways.
    engine::Vector2 _horizontalBackgroundShineMaxScale{1.15f, 1.05f};
    float _idleShinesUpgradeMaxScale = 1.2f;
    float _idleShinesScaleTime = 0.3f;
    float _upgradeShineEnableDelay = 0.05f;
    float _upgradeShineEnableTime = 0.2f;
    float _upgradeShineMaxScale = 7.5f;
    float _upgradeShineScaleTime = 0.6f;
    float _maskShineEnableDelay = 0.5f;
    float _maskShineScaleTime = 0.3f;
    float _maskShineFadeToZeroTime = 0.4f;
    engine::tween::EaseType _maskShineFadeEase = engine::tween::EaseType::Linear;
    // The particle bursts of the blink.
    int _flareBurst = 24, _starBurst = 16;

    static void DeclareFields(engine::Fields<PartShineAnimationUI>& f);
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    engine::tween::Sequence GetUpgradeBlinkAnimation();
    engine::tween::Sequence GetUpgradeShineAnimation();
    void StartUpgradeParticles();
    bool IdleShinePlaying() const { return _idleShine.IsPlaying(); }

private:
    void BuildIdle();
    // Two handles, so the part's movement and the shine can be played or stopped apart;
    // IdleShinePlaying answers for the second alone.
    engine::tween::Sequence _idlePart, _idleShine;
    bool _built = false;
};

}  // namespace Zelv::Upgrade
