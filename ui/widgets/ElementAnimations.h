#pragma once
// Small movements of a window's inner elements: each component knows one kind, puts its element
// into the start state of it and builds it as a sequence the window plays, joins, delays or kills.
// Returned sequences are not played.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <functional>
#include <optional>

namespace Zelv::UI {

using engine::tween::EaseType;
using engine::tween::LoopType;

class BaseWindowElementAnimationUI : public engine::Component {
public:
    bool _wasInit = false;
    static void DeclareFields(engine::Fields<BaseWindowElementAnimationUI>&) {}

    // Puts the element into its start state once, then builds a new sequence (none for the base).
    virtual std::optional<engine::tween::Sequence> GetAnimationSequence();
    virtual void SetInitialValues() { _wasInit = true; }

protected:
    void EnsureInit() {
        if (!_wasInit) SetInitialValues();
    }
};

class AnchorScaleAnimationUI : public BaseWindowElementAnimationUI {
public:
    engine::Ref<engine::ui::RectTransform> _uiContainerMain;
    float _scaleTime = 0.3f;
    EaseType _scaleEase = EaseType::Linear;
    engine::Vector2 _startAnchorMin{0, 0}, _startAnchorMax{0, 0}, _finalAnchorMin{0, 0}, _finalAnchorMax{0, 0};
    static void DeclareFields(engine::Fields<AnchorScaleAnimationUI>& f);
    std::optional<engine::tween::Sequence> GetAnimationSequence() override;
    void SetInitialValues() override;
};

// Slides back to its place while it fades in. Its place is taken when the slide starts; a slide
// cut short keeps the place it had, so restarting never drifts the element.
class FadeFromPositionAnimationUI : public BaseWindowElementAnimationUI {
public:
    engine::Ref<engine::ui::RectTransform> _animationContainer;
    engine::Ref<engine::ui::CanvasGroup> _containerCanvas;
    float _animationTime = 0.3f;
    engine::Vector2 _relativeStartPosition{0, 80};
    engine::Vector2 _startPosition{0, 0};
    static void DeclareFields(engine::Fields<FadeFromPositionAnimationUI>& f);
    std::optional<engine::tween::Sequence> GetAnimationSequence() override;
    void SetInitialValues() override;

private:
    bool _displaced = false;
};

class FadeScaleAnimationUI : public BaseWindowElementAnimationUI {
public:
    engine::Ref<engine::ui::RectTransform> _uiContainerMain;
    engine::Ref<engine::ui::CanvasGroup> _containerCanvas;
    float _animationTime = 0.3f;
    EaseType _fadeEase = EaseType::Linear;
    float _startFadeValue = 0, _finishFadeValue = 1;
    EaseType _scaleEase = EaseType::OutBack;
    engine::Vector2 _startScale{0, 0}, _endScale{1, 1};
    static void DeclareFields(engine::Fields<FadeScaleAnimationUI>& f);
    std::optional<engine::tween::Sequence> GetAnimationSequence() override;
    void SetInitialValues() override;
};

class LetterboxingAnimationUI : public BaseWindowElementAnimationUI {
public:
    engine::Ref<engine::ui::Image> _uiImageUp, _uiImageDown;
    float _height = 126;
    float _animationTime = 0;
    static void DeclareFields(engine::Fields<LetterboxingAnimationUI>& f);
    // Animates from the bars' current heights: the start state is never applied by itself.
    std::optional<engine::tween::Sequence> GetAnimationSequence() override;
    void SetInitialValues() override;
};

class ScaleAnimationUI : public BaseWindowElementAnimationUI {
public:
    engine::Ref<engine::ui::RectTransform> _uiContainerScale;
    float _scaleTime = 0.4f, _delayTime = 0;
    EaseType _scaleEase = EaseType::Linear;
    int _loops = 0;  // 0 once, -1 without end
    LoopType _loopType = LoopType::Restart;
    engine::Vector2 _startScale{0, 0}, _finalScale{1, 1};
    static void DeclareFields(engine::Fields<ScaleAnimationUI>& f);
    void Setup(engine::ui::RectTransform* target, float time, engine::Vector2 from, engine::Vector2 to, EaseType ease);
    std::optional<engine::tween::Sequence> GetAnimationSequence() override;
    void SetInitialValues() override;
};

class CurrencySlotAnimationUI : public BaseWindowElementAnimationUI {
public:
    static void DeclareFields(engine::Fields<CurrencySlotAnimationUI>&) {}
};

// The appear of one list item: fades in while it moves from a start to a final anchored position.
class AnimationItemListAppear : public engine::Component {
public:
    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
    float _durationTime = 0.15f;
    float _startFadeValue = 0, _finalFadeValue = 1;
    engine::Vector2 _startAnchorValue{0, 50}, _finalAnchorValue{0, 0};
    EaseType _animationEase = EaseType::OutBack;
    static void DeclareFields(engine::Fields<AnimationItemListAppear>& f);

    // Kills the previous appear (not completed) and returns the new one, unplayed.
    engine::tween::Sequence Appear();
    void OnDestroy() override;

private:
    engine::tween::Sequence _appearTween;
};

// One configured tween step: a callback putting the start value, then the tween to the end value.
template <typename T>
struct SequenceData {
    T StartValue{};
    T EndValue{};
    float Duration = 0;
    EaseType Ease = EaseType::Unset;

    template <typename Tween>
    engine::tween::Sequence GetSequence(std::function<void(T)> starter, std::function<Tween(T, float)> tweener) const {
        auto seq = engine::tween::Tweens::NewSequence();
        if (starter) {
            T start = StartValue;
            seq.AppendCallback([starter, start] { starter(start); });
        }
        Tween t = tweener(EndValue, Duration);
        if (Ease != EaseType::Unset) t.SetEase(Ease);
        seq.Append(t);
        return seq;
    }
    template <typename Tween, typename Arg>
    engine::tween::Sequence GetSequence(std::function<void(T)> starter, std::function<Tween(T, float, Arg)> tweener,
                                        Arg argValue) const {
        return GetSequence<Tween>(starter, std::function<Tween(T, float)>([tweener, argValue](T end, float d) {
                                      return tweener(end, d, argValue);
                                  }));
    }
};

void RegisterElementAnimations();

}  // namespace Zelv::UI
