#pragma once
// The chest box: a body and a lid with a shadow, glows, a trail and particle systems. It builds one
// tween sequence per phase of its animation (drop, impact, lid blink, prewarm, lid flash, the lid
// thrown off, and the pop and glow of a reward card leaving it) and never plays anything itself:
// the caller strings the phases into its own sequence. Each phase is one progress tween from 0 to
// 1 (the tween engine's default ease) whose updates evaluate the box's curves.
#include "engine/kernel/Component.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardAdapters.h"

#include <string>
#include <vector>

namespace Zelv::UI {
class UIParticleSystem;
class ScaleBumpAnimationUI;
}  // namespace Zelv::UI

class UIChestComponent : public engine::Component {
public:
    using Curve = engine::tween::AnimationCurve;
    using Vector2 = engine::Vector2;
    using Vector3 = engine::Vector3;

    // shared
    engine::Ref<engine::ui::RectTransform> _cardPosition;
    // jump
    float _jumpDuration = 0.65f;
    Vector3 _jumpStartScaleFromRaceStat{0.65f, 0.65f, 0.65f};
    float _jumpHeight = 0;
    engine::Ref<engine::ui::CanvasGroup> _chestShadow;
    Vector3 targetScale{1, 1, 1};
    Curve _jumpCurvePosition, _jumpCurveJumpX, _jumpCurveJumpY, _jumpScaleCurveX, _jumpScaleCurveY, _jumpShadowAlphaCurve;
    // impact
    float _impactDuration = 0.2f;
    engine::Ref<Zelv::UI::UIParticleSystem> _chestImpactParticles;
    Curve _impactScaleCurveX, _impactScaleCurveY;
    // lid light blink
    float _blinkDuration = 0.33f;
    std::vector<engine::Ref<engine::ui::Image>> _lidBlinks;
    Curve _lidBlinkCurve;
    // prewarm
    float _prewarmDuration = 0.33f;
    engine::Ref<engine::ui::RectTransform> _bodyTransform, _lidTransform;
    engine::Ref<Zelv::UI::UIParticleSystem> _lidParticles;
    Curve _bodyScaleCurve, _lidScaleCurve, _lidJumpCurve;
    float _lidJumpHeight = 0;
    float _lidParticlesEmitTime = 0.5f;
    // lid flash
    float _lidFlashDuration = 0.33f;
    engine::Ref<engine::ui::CanvasGroup> _lidFlashGroup;
    Curve _lidScaleCurveLidFlash, _bodyScaleXCurveLidFlash, _bodyScaleYCurveLidFlash;
    float _lidFlashGroupDuration = 0.1f;
    Curve _lidFlashGroupAlphaCurve;
    float _lidFlashGroupInitZRotation = 0;
    Curve _lidFlashGroupRotateCurve, _lidFlashGroupScaleCurve;
    // lid final jump
    float _lidJumpDuration = 0.17f;
    engine::Ref<engine::ui::CanvasGroup> _lidTrailGroup;
    engine::Ref<Zelv::UI::UIParticleSystem> _bodyTrailParticleSystem;
    engine::Ref<Zelv::UI::ScaleBumpAnimationUI> _bodyInternalGlowAnimation;
    Curve _lidFinalJumpCurve, _bodyFinalJumpScaleX, _bodyFinalJumpScaleY;
    Vector2 _lidTrailSize{0, 0};  // the trail's height at curve value 0 and at 1
    Curve _lidTrailSizeCurve;
    // item pop
    Curve _bodyItemPopScaleX, _bodyItemPopScaleY;
    // item jump glow
    engine::Ref<engine::ui::CanvasGroup> _bodyItemJumpGlowGroup, _bodyItemJumpInternalGlowGroup;
    Curve _bodyItemJumpGlowAlphaCurve, _bodyItemJumpGlowScaleCurve, _bodyItemJumpInternalGlowAlphaCurve,
        _bodyItemJumpInternalScaleCurve;

    // Where reward cards start (world rect).
    engine::ui::Rect CardPosition() const;

    // Body and lid back to anchored position (0, 0) and scale one.
    void ResetChest();

    // Each builds a new, unstarted sequence.
    engine::tween::Sequence GetJumpSequence(Vector3 finishPosition, bool openFirstFromRaceStats);
    engine::tween::Sequence GetImpactSequence();
    engine::tween::Sequence GetLidLightBlink();
    engine::tween::Sequence GetPrewarm();
    engine::tween::Sequence GetLidFlash();
    engine::tween::Sequence GetLidFinalJump();
    engine::tween::Sequence GetItemPop(float duration);
    engine::tween::Sequence GetItemJumpGlow(float duration);

    // The box's timings and curves from a content resource: an object whose keys are the fields'
    // names (without the underscore); an unknown key or a value of the wrong kind is an error.
    void ApplyData(const std::string& json);

    // A box of the look of `type` under parent, with the timings and curves of the content
    // resource UI/ChestBox (the defaults, logged, when it is missing or malformed). Inactive.
    static UIChestComponent* Build(engine::GameObject* parent, Zelv::UI::ChestType type);

    // The world position of a rect's pivot, and moving it there.
    static Vector3 WorldPosition(const engine::ui::RectTransform* r);
    static void SetWorldPosition(engine::ui::RectTransform* r, Vector3 world);

private:
    engine::ui::RectTransform* BoxRect() const;
};

// The whole opening of a box, phase after phase: drop onto finishPosition, impact, lid blink,
// prewarm, lid flash and the lid thrown off.
engine::tween::Sequence ChestOpenPhases(UIChestComponent& chest, engine::Vector3 finishPosition, bool openFirstFromRaceStats);
