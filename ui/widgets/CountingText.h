#pragma once
// A text whose number counts from an old to a new value inside a formatted text, with a tick sound
// that follows the count; the scale bump that swells an element and snaps it back, and the bump
// that also tilts it and turns it back.
#include "core/toolkit/CompositeFormat.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <functional>
#include <memory>
#include <vector>

namespace Zelv::UI {

class TextFieldAnimationUI : public engine::Component {
public:
    static constexpr float minAudioTime = 0.06f;
    engine::Ref<engine::ui::Text> _uiTargetText;
    float TextAnimationTime = 0.25f;
    // Plays the score tick on the interface channel; set by the owner of the sound.
    static inline std::function<void()> PlayScoreTick;

    static void DeclareFields(engine::Fields<TextFieldAnimationUI>& f);

    void SetText(const std::string& text);
    // Counts params[0] (an integer) up or down by addingValue, truncated toward zero, showing
    // formattedString filled with params on every update. Unplayed.
    engine::tween::Tween AnimateText(const std::string& formattedString, float addingValue,
                                     std::shared_ptr<std::vector<CoreToolkit::FormatArg>> params);
    // Ticks for a count of that size over TextAnimationTime, at most one a frame. Unplayed.
    engine::tween::Sequence PlayAnimateTextAudio(int addingValue);
    // How many ticks a count of that size plays.
    int TickCount(int addingValue) const;
};

class ScaleBumpAnimationUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _uiContainerToScale;
    float _maxScale = 1.2f;
    float _animationTime = 0.15f;

    static void DeclareFields(engine::Fields<ScaleBumpAnimationUI>& f);
    float MaxScaleTime() const { return _animationTime; }

    engine::tween::Sequence DoSizeAnimation(engine::tween::EaseType first, engine::tween::EaseType second, int loops);
    void Play();
    void Kill();

private:
    engine::tween::Sequence _scaleAnim;
    bool _has = false;
};

// Swells the element, tilts it, turns it back and lets it settle: four steps one after another.
class ScaleAndRotateBumpAnimationUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _uiContainerToScale;
    float _scaleStart = 1.2f, _scaleEnd = 1.f;
    float _scaleAnimationTime = 0.15f;
    engine::Vector3 _rotateStart{0, 0, -45}, _rotateEnd{0, 0, 0};  // Euler angles
    float _rotateAnimationTime = 0.15f;

    static void DeclareFields(engine::Fields<ScaleAndRotateBumpAnimationUI>& f);
    float ScaleAnimationTime() const { return _scaleAnimationTime; }
    float RotateAnimationTime() const { return _rotateAnimationTime; }

    // Unplayed; kept as the last bump (the one before is left running).
    engine::tween::Sequence DoSizeAnimation(engine::tween::EaseType first, engine::tween::EaseType second);
    void Play();
    void Kill();

private:
    engine::tween::Sequence _scaleAnim;
    bool _has = false;
};

}  // namespace Zelv::UI
