#pragma once
// Small decorations of the shop's pop-ups and offer tiles: the exchange item's variant look, the
// four light lines running around a highlighted border, and the crate animations of a part-pack
// offer.
#include "engine/kernel/Component.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

#include <vector>

// The exchange item's background and shine in the look of one variant.
class ApplyActionItemAnimation : public engine::Component {
public:
    struct ShopItemUIStruct {
        engine::Vector3 MainBackgroundPos{0, 0, 0};
        engine::Vector2 MainBackground{0, 0};
        engine::ui::ColorF MainColor{1, 1, 1, 1};
        engine::Vector3 ShineBackgroundPos{0, 0, 0};
        engine::Vector2 ShineBackground{0, 0};
        engine::ui::ColorF ShineColor{1, 1, 1, 1};
        int ParticlesCount = 0;
    };

    engine::Ref<engine::ui::Image> _imageBackground;
    engine::Ref<engine::ui::Image> _imageShineBackground;
    std::vector<ShopItemUIStruct> _imageColorArray;
    int _index = 0;

    // Records the index; an index of a variant (0 up to the count, exclusive) applies its sizes and
    // colours, any other index (negative or beyond) changes nothing else.
    void SetBackground(int backgroundIndex);
    // Writes the images' current sizes and colours into the last variant (positions and particle
    // count kept).
    void FillLast();
};

namespace Zelv::UI::Animations {

// Four lines sweep around the element's border, endlessly, from a random point of the cycle.
class FourLineBorderAnimation : public engine::Component {
public:
    static constexpr float Cycle = 4.2f;
    engine::Ref<engine::ui::RectTransform> _upperLine, _rightLine, _downerLine, _leftLine;

    // One line's pose in the cycle: its position along its axis and its scale along it.
    struct LinePose {
        float position = 0;
        float scale = 0;
    };
    // The pose of a sweep (from, to over `time`, stretching to scaleTo in scaleToTime and shrinking
    // back over the rest) at `t` seconds after it starts; before and after it the line is a point.
    static LinePose AxeAnimation(float t, float from, float to, float time, float scaleTo, float scaleToTime);
    // The four poses (upper, right, lower, left) at a time of the cycle for a rect of w x h.
    static std::vector<LinePose> PosesAt(float cycleTime, float w, float h);

    void Start() override;
    void OnEnable() override;
    void Update() override;
    void Apply(float cycleTime);
    float CycleTime() const { return _time; }

private:
    float _time = 0;
    bool _started = false;
};

// The crate animations of a part-pack offer; each call builds a new, paused sequence.
class UIBuyOfferAnimation : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _crateImage;
    float _crateJumpDuration = 0.5f;
    engine::tween::AnimationCurve _crateJumpAlphaCurve, _crateJumpScaleXCurve, _crateJumpScaleYCurve;
    float _crateJumpHeight = 120;
    engine::tween::AnimationCurve _crateJumpHeightCurve;
    float _crateFallImpactDuration = 0.3f;
    engine::tween::AnimationCurve _crateFallImpactScaleXCurve, _crateFallImpactScaleYCurve;
    float _crateIdleDuration = 1.2f;
    engine::tween::AnimationCurve _crateIdleScaleXCurve, _crateIdleScaleYCurve;
    engine::Ref<engine::GameObject> _crateIdleParticleSystem;
    float _buttonDuration = 0.4f;
    engine::tween::AnimationCurve _buttonScaleCurve;
    engine::Ref<engine::Transform> _buttonTransform;

    engine::tween::Sequence GetCrateJumpSequence();
    engine::tween::Sequence GetCrateFallImpactSequence();
    engine::tween::Sequence GetCrateIdle();
    engine::tween::Sequence GetButtonSequence();

private:
    engine::tween::Sequence Progress(float duration, std::function<void(float)> apply);
};

}  // namespace Zelv::UI::Animations
