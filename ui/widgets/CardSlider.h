#pragma once
// The bar of part cards collected toward the next level: a card icon of the part's rarity, a
// progress text, and, once full, the full colour, a shine running across in a loop, a bouncing
// arrow and an "upgrade available" header.
#include "data/catalogue/CatalogueEnums.h"
#include "ui/widgets/Widgets.h"

namespace Zelv::UI {

// One pass of a light band across an area, growing then shrinking as it goes.
class RunningShineAnimationUI : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _uiContainerShine;
    engine::Ref<engine::ui::RectTransform> _uiContainerRunningArea;
    float _runningShineCycleTime = 1.5f;
    float _runningShineMinWidth = 25, _runningShineMaxWidth = 100;
    float _runningAreaWidth = 0;  // measured when a pass is built

    static void DeclareFields(engine::Fields<RunningShineAnimationUI>& f);
    engine::tween::Sequence GetRunningShineAnimation();
    void SetDefaultState();
};

// One bounce of the arrow above the bar.
class UpgradeArrowAnimationUI : public engine::Component {
public:
    engine::Ref<engine::ui::Image> _uiImageUpgradeAvailableArrow;
    float _arrowMovementY = 16, _arrowAnimCycleTime = 0.4f, _arrowCycleDelay = 0.3f;
    engine::Vector2 _arrowScaleOnTop{0.95f, 1.1f}, _arrowScaleOnDown{1, 1};
    EaseType _arrowScaleEase = EaseType::OutQuad;
    EaseType _arrowMoveUpEase = EaseType::InQuad;
    EaseType _arrowMoveDownEase = EaseType::OutBounce;  // the content may give a curve of its own

    static void DeclareFields(engine::Fields<UpgradeArrowAnimationUI>& f);
    engine::tween::Sequence GetArrowPointerAnimation();
};

class CardSliderAnimationUI : public AnimatedSliderWithText {
public:
    engine::Ref<engine::ui::Image> _uiImageSliderFill;
    engine::Ref<engine::ui::Image> _uiImageCard;
    engine::Ref<engine::ui::Text> _uiTextUpgradeAvailable;
    engine::Ref<RunningShineAnimationUI> _runningShineAnimation;
    engine::Ref<UpgradeArrowAnimationUI> _upgradeArrowAnimation;
    engine::ui::ColorF _sliderDefaultColor{0.24f, 0.55f, 1.f, 1};
    engine::ui::ColorF _sliderFullColor{0.30f, 0.77f, 0.42f, 1};
    engine::ui::ColorF _sliderMaxColor{0.97f, 0.73f, 0.f, 1};
    engine::ui::ColorF _sliderShineColor{0.30f, 0.77f, 0.42f, 1};  // the flash after a decrease
    engine::ui::ColorF _sliderHeaderUpgradeAvailableColor{0.30f, 0.77f, 0.42f, 1};
    engine::ui::ColorF _sliderHeaderDefaultColor{1, 1, 1, 1};
    bool _isShop = false;
    bool _showDefaultHeader = false;
    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
    // A decrease bumps the fill's parent to this scale and back, the whole bump taking this long.
    engine::Vector3 _onDecreaseFillImageMaxScale{1.1f, 1.2f, 1};
    float _decreaseScaleTime = 0.3f;

    static void DeclareFields(engine::Fields<CardSliderAnimationUI>& f);
    static std::string GetSpriteSliderCardRarity(Data::RarityType rarity);

    void SetValue(int current, int max, Data::RarityType rarity);
    void SetValue(int current, int max) override;
    // "current / max" and the maximum-level text.
    std::string FormattedProgressText() const override;
    std::string FormattedFullProgressText() const override;
    bool IsFull() const { return _full; }
    // Animates an addition (or a decrease) and ends in the state SetValue(current + adding, max)
    // gives. Unplayed.
    engine::tween::Sequence SetAnimatedValue(int current, int adding, int max) override;
    float AnimationTime = 0.5f;
    // The progress text (not the header) fading out, turning into `text`, and fading back in over
    // the whole duration. Unplayed; nothing without a progress text.
    engine::tween::Sequence GetTextAnimation(const std::string& text, float duration);
    void OnDisable() override;
    // The header fades out, takes the new text and fades back in, each fade that long.
    engine::tween::Sequence GetTextAnimation(float fadeDuration, const std::string& newText);
    // Sets the bar's alpha to start at once; the fade to finish. Unplayed.
    engine::tween::Sequence GetFade(float start, float finish, float duration);
    // When it starts, the bar moves up by start and shows; then its anchored y goes to finish.
    engine::tween::Sequence GetAnchorJumpYSequence(float start, float finish, float duration);

private:
    // The bar and the text moving from current by adding over the given time.
    engine::tween::Sequence Fill(int current, int adding, int max, double seconds);
    void SetIsFullState(bool full, bool atMaxLevel);
    void SwitchFullEffects(bool on);
    engine::tween::Sequence _runningShineAnim, _idleArrowMoveAnim;
    bool _shinePlaying = false, _arrowPlaying = false, _full = false;
};

}  // namespace Zelv::UI
