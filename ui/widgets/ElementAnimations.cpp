/*
 * Builds the sequences that move, fade and scale the inner elements of a window. In most
 * components GetAnimationSequence first applies the start state once through EnsureInit and
 * SetInitialValues, then returns a new sequence towards the configured end values. A later call
 * does not apply the start state again, so a replay from the start needs SetInitialValues called
 * beforehand. The letterbox leaves that step to its caller, and the position slide sets its offset
 * when the sequence runs. The list item stands apart: it stores its own sequence, and replaces it
 * on every Appear.
 */
#include "ui/widgets/ElementAnimations.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"

namespace Zelv::UI {

namespace eui = engine::ui;
using engine::Vector2;
using engine::tween::Sequence;
using engine::tween::Tweens;

namespace {

// Wraps a setter that takes its vector by value in the by-reference form given to Tweens::To, so
// the callers below can pass short lambdas.
engine::tween::TweenOf<Vector2> Vec(std::function<Vector2()> get, std::function<void(Vector2)> set, Vector2 to, double d) {
    return Tweens::To<Vector2>(std::move(get), [set](const Vector2& v) { set(v); }, to, d);
}
// Dereferences the group on every update, so callers check for null before they build the tween.
engine::tween::TweenOf<float> Alpha(eui::CanvasGroup* g, float to, double d) {
    return Tweens::To<float>([g] { return g->alpha; }, [g](const float& a) { g->alpha = a; }, to, d);
}
engine::tween::TweenOf<Vector2> Scale2(engine::Transform* t, Vector2 to, double d) {
    // The 2D scales are applied with z 0, as the content expects.
    return Vec([t] { return Vector2{t->LocalScale().x, t->LocalScale().y}; },
               [t](Vector2 v) { t->SetLocalScale({v.x, v.y, 0}); }, to, d);
}

}  // namespace

// The start state is applied even though there is nothing to play. Callers must tell this missing
// sequence apart from the empty one that the derived components return when their element is not
// set.
std::optional<Sequence> BaseWindowElementAnimationUI::GetAnimationSequence() {
    EnsureInit();
    return std::nullopt;
}

// ---------------------------------------------------------------- anchors

void AnchorScaleAnimationUI::DeclareFields(engine::Fields<AnchorScaleAnimationUI>& f) {
    f.Add("_uiContainerMain", &AnchorScaleAnimationUI::_uiContainerMain)
        .Add("_scaleTime", &AnchorScaleAnimationUI::_scaleTime)
        .Add("_scaleEase", &AnchorScaleAnimationUI::_scaleEase)
        .Add("_startAnchorMin", &AnchorScaleAnimationUI::_startAnchorMin)
        .Add("_startAnchorMax", &AnchorScaleAnimationUI::_startAnchorMax)
        .Add("_finalAnchorMin", &AnchorScaleAnimationUI::_finalAnchorMin)
        .Add("_finalAnchorMax", &AnchorScaleAnimationUI::_finalAnchorMax);
}

void AnchorScaleAnimationUI::SetInitialValues() {
    // The comma joins both assignments into one statement, so both depend on the null check.
    if (auto* r = _uiContainerMain.Get()) r->anchorMin = _startAnchorMin, r->anchorMax = _startAnchorMax;
    // Set even when no container was found, so a container assigned later does not get the start
    // anchors through EnsureInit.
    _wasInit = true;
}

std::optional<Sequence> AnchorScaleAnimationUI::GetAnimationSequence() {
    // The start anchors take effect here, when the sequence is built, and so are already visible
    // before it is played.
    EnsureInit();
    auto seq = Tweens::NewSequence();
    if (auto* r = _uiContainerMain.Get()) {
        seq.Append(Vec([r] { return r->anchorMin; }, [r](Vector2 v) { r->anchorMin = v; }, _finalAnchorMin, _scaleTime).SetEase(_scaleEase));
        // Joined, so both anchors move together and the whole sequence lasts _scaleTime, not twice
        // that.
        seq.Join(Vec([r] { return r->anchorMax; }, [r](Vector2 v) { r->anchorMax = v; }, _finalAnchorMax, _scaleTime).SetEase(_scaleEase));
    }
    return seq;
}

// ---------------------------------------------------------------- fade from a position

void FadeFromPositionAnimationUI::DeclareFields(engine::Fields<FadeFromPositionAnimationUI>& f) {
    f.Add("_animationContainer", &FadeFromPositionAnimationUI::_animationContainer)
        .Add("_containerCanvas", &FadeFromPositionAnimationUI::_containerCanvas)
        .Add("_animationTime", &FadeFromPositionAnimationUI::_animationTime)
        .Add("_relativeStartPosition", &FadeFromPositionAnimationUI::_relativeStartPosition);
}

void FadeFromPositionAnimationUI::SetInitialValues() {
    // Only the fade is prepared here. The offset waits for the sequence, because the element's own
    // place is recorded at that moment.
    if (auto* g = _containerCanvas.Get()) g->alpha = 0;
    _wasInit = true;
}

std::optional<Sequence> FadeFromPositionAnimationUI::GetAnimationSequence() {
    EnsureInit();
    auto seq = Tweens::NewSequence();
    auto* r = _animationContainer.Get();
    // Without a container the sequence stays empty, and the fade is left out too.
    if (!r) return seq;
    // Runs when the sequence is played, not when it is built, so a layout change in between is
    // still picked up as the element's place.
    seq.AppendCallback([this, r] {
        // A slide cut short left the element displaced: its place is the one recorded then.
        if (!_displaced) _startPosition = r->anchoredPosition;
        // Stays set until the slide completes. If a slide with its place at y 10 and an offset of
        // 80 is killed at y 50, the next one still starts from 90, not from 130.
        _displaced = true;
        r->SetAnchoredPosition({_startPosition.x + _relativeStartPosition.x, _startPosition.y + _relativeStartPosition.y});
    });
    // Only the vertical position goes back: a horizontal offset stays applied.
    seq.Append(Tweens::Value(0, 1, _animationTime, [this, r](float t) {
        // With a place at y 10 and an offset of 80 the slide starts at 90, passes 50 at t 0.5 and
        // ends at 10.
        const float from = _startPosition.y + _relativeStartPosition.y;
        // The current x is read on each update, so a horizontal move made by other code during the
        // slide is kept.
        r->SetAnchoredPosition({r->anchoredPosition.x, from + (_startPosition.y - from) * t});
    }));
    if (auto* g = _containerCanvas.Get()) seq.Join(Alpha(g, 1, _animationTime));
    // Only a completed slide clears the flag; after that, the next slide records the element's
    // place afresh.
    seq.OnComplete([this] { _displaced = false; });
    return seq;
}

// ---------------------------------------------------------------- fade and scale

void FadeScaleAnimationUI::DeclareFields(engine::Fields<FadeScaleAnimationUI>& f) {
    f.Add("_uiContainerMain", &FadeScaleAnimationUI::_uiContainerMain)
        .Add("_containerCanvas", &FadeScaleAnimationUI::_containerCanvas)
        .Add("_animationTime", &FadeScaleAnimationUI::_animationTime)
        .Add("_fadeEase", &FadeScaleAnimationUI::_fadeEase)
        .Add("_startFadeValue", &FadeScaleAnimationUI::_startFadeValue)
        .Add("_finishFadeValue", &FadeScaleAnimationUI::_finishFadeValue)
        .Add("_scaleEase", &FadeScaleAnimationUI::_scaleEase)
        .Add("_startScale", &FadeScaleAnimationUI::_startScale)
        .Add("_endScale", &FadeScaleAnimationUI::_endScale);
}

void FadeScaleAnimationUI::SetInitialValues() {
    if (auto* r = _uiContainerMain.Get()) r->GetTransform()->SetLocalScale({_startScale.x, _startScale.y, 0});
    if (auto* g = _containerCanvas.Get()) g->alpha = _startFadeValue;
    _wasInit = true;
}

std::optional<Sequence> FadeScaleAnimationUI::GetAnimationSequence() {
    EnsureInit();
    auto seq = Tweens::NewSequence();
    // With the default OutBack ease the scale rises a little above _endScale before it settles.
    if (auto* r = _uiContainerMain.Get()) seq.Append(Scale2(r->GetTransform(), _endScale, _animationTime).SetEase(_scaleEase));
    // The fade has its own ease but shares the duration, so scale and alpha finish together.
    if (auto* g = _containerCanvas.Get()) seq.Join(Alpha(g, _finishFadeValue, _animationTime).SetEase(_fadeEase));
    return seq;
}

// ---------------------------------------------------------------- letterbox

void LetterboxingAnimationUI::DeclareFields(engine::Fields<LetterboxingAnimationUI>& f) {
    f.Add("_uiImageUp", &LetterboxingAnimationUI::_uiImageUp)
        .Add("_uiImageDown", &LetterboxingAnimationUI::_uiImageDown)
        .Add("_height", &LetterboxingAnimationUI::_height)
        .Add("_animationTime", &LetterboxingAnimationUI::_animationTime);
}

// Collapses both bars to height 0. GetAnimationSequence does not call this, so a caller that wants
// the bars to open from nothing must call it first. It leaves _wasInit alone, which nothing in
// this component's own methods reads.
void LetterboxingAnimationUI::SetInitialValues() {
    for (auto* i : {_uiImageUp.Get(), _uiImageDown.Get()})
        if (i) i->GetRectTransform()->sizeDelta.y = 0;
}

std::optional<Sequence> LetterboxingAnimationUI::GetAnimationSequence() {
    auto seq = Tweens::NewSequence();
    bool first = true;
    for (auto* i : {_uiImageUp.Get(), _uiImageDown.Get()}) {
        if (!i) continue;
        auto* r = i->GetRectTransform();
        // Grows from the height the bar has, so a bar already at 60 goes from 60 to _height.
        auto t = Tweens::To<float>([r] { return r->sizeDelta.y; }, [r](const float& h) { r->sizeDelta.y = h; }, _height,
                                   _animationTime);
        // The first bar that exists is appended and the other one joins it. If the upper bar is
        // missing, the lower one takes the first place and the sequence still works.
        if (first) seq.Append(t);
        else seq.Join(t);
        first = false;
    }
    return seq;
}

// ---------------------------------------------------------------- scale

void ScaleAnimationUI::DeclareFields(engine::Fields<ScaleAnimationUI>& f) {
    f.Add("_uiContainerScale", &ScaleAnimationUI::_uiContainerScale)
        .Add("_scaleTime", &ScaleAnimationUI::_scaleTime)
        .Add("_delayTime", &ScaleAnimationUI::_delayTime)
        .Add("_scaleEase", &ScaleAnimationUI::_scaleEase)
        .Add("_loops", &ScaleAnimationUI::_loops)
        .Add("_loopType", &ScaleAnimationUI::_loopType)
        .Add("_startScale", &ScaleAnimationUI::_startScale)
        .Add("_finalScale", &ScaleAnimationUI::_finalScale);
}

// Sets the target and the scaling values but leaves the delay and loop settings as they were. It
// neither applies the start scale nor resets _wasInit, so call it before the first
// GetAnimationSequence; after that, a new start scale needs SetInitialValues.
void ScaleAnimationUI::Setup(eui::RectTransform* target, float time, Vector2 from, Vector2 to, EaseType ease) {
    _uiContainerScale = target;
    _scaleTime = time;
    _startScale = from, _finalScale = to;
    _scaleEase = ease;
}

void ScaleAnimationUI::SetInitialValues() {
    if (auto* r = _uiContainerScale.Get()) r->GetTransform()->SetLocalScale({_startScale.x, _startScale.y, 0});
    _wasInit = true;
}

std::optional<Sequence> ScaleAnimationUI::GetAnimationSequence() {
    EnsureInit();
    auto seq = Tweens::NewSequence();
    // The delay is part of the sequence, so it is repeated in each loop: 3 loops with a delay of
    // 0.5 and a scale time of 0.4 last 2.7 s. The start scale is already applied while the first
    // delay runs.
    seq.AppendInterval(_delayTime);
    if (auto* r = _uiContainerScale.Get()) seq.Append(Scale2(r->GetTransform(), _finalScale, _scaleTime).SetEase(_scaleEase));
    // 0 plays once; a negative count loops without end.
    if (_loops != 0) seq.SetLoops(_loops < 0 ? -1 : _loops, _loopType);
    return seq;
}

// ---------------------------------------------------------------- list item appear

void AnimationItemListAppear::DeclareFields(engine::Fields<AnimationItemListAppear>& f) {
    f.Add("_canvasGroup", &AnimationItemListAppear::_canvasGroup)
        .Add("_durationTime", &AnimationItemListAppear::_durationTime)
        .Add("_startFadeValue", &AnimationItemListAppear::_startFadeValue)
        .Add("_finalFadeValue", &AnimationItemListAppear::_finalFadeValue)
        .Add("_startAnchorValue", &AnimationItemListAppear::_startAnchorValue)
        .Add("_finalAnchorValue", &AnimationItemListAppear::_finalAnchorValue)
        .Add("_animationEase", &AnimationItemListAppear::_animationEase);
}

Sequence AnimationItemListAppear::Appear() {
    // Two appears running at once would both write the alpha and position, so the old one is
    // stopped first.
    if (_appearTween.IsActive()) _appearTween.Kill();
    _appearTween = Tweens::NewSequence();
    auto* g = _canvasGroup.Get();
    // The rect that moves is this object's own, while the group that fades is a configured
    // reference. Either may be missing, and the other still animates.
    auto* r = eui::RectOf(GetGameObject());
    // Explicit start values: the item jumps to them when the appear begins, whatever it showed.
    _appearTween.AppendCallback([this, g, r] {
        if (g) g->alpha = _startFadeValue;
        if (r) r->SetAnchoredPosition(_startAnchorValue);
    });
    if (g) _appearTween.Append(Alpha(g, _finalFadeValue, _durationTime));
    if (r) {
        auto move = Vec([r] { return r->anchoredPosition; }, [r](Vector2 v) { r->SetAnchoredPosition(v); }, _finalAnchorValue,
                        _durationTime);
        // With the default OutBack ease, a move from y 50 to 0 dips slightly below 0 before it
        // comes to rest.
        move.SetEase(_animationEase);
        // The move runs alongside the fade when there is one; otherwise it becomes its own step
        // after the jump to the start values.
        if (g) _appearTween.Join(move);
        else _appearTween.Append(move);
    }
    _appearTween.SetLink(*this);
    // The caller gets the same sequence the component keeps, so a later Appear or the component's
    // destruction kills it for the caller as well.
    return _appearTween;
}

void AnimationItemListAppear::OnDestroy() {
    // The start callback reads fields through this, so the sequence must not outlive the
    // component.
    if (_appearTween.IsActive()) _appearTween.Kill();
}

void RegisterElementAnimations() {
    engine::RegisterComponent<AnchorScaleAnimationUI>("AnchorScaleAnimationUI");
    engine::RegisterComponent<FadeFromPositionAnimationUI>("FadeFromPositionAnimationUI");
    engine::RegisterComponent<FadeScaleAnimationUI>("FadeScaleAnimationUI");
    engine::RegisterComponent<LetterboxingAnimationUI>("LetterboxingAnimationUI");
    engine::RegisterComponent<ScaleAnimationUI>("ScaleAnimationUI");
    // Registered although it adds nothing to the base: its GetAnimationSequence returns no
    // sequence.
    engine::RegisterComponent<CurrencySlotAnimationUI>("CurrencySlotAnimationUI");
    engine::RegisterComponent<AnimationItemListAppear>("AnimationItemListAppear");
}

}  // namespace Zelv::UI
