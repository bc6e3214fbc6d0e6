/*
 * Drives a card's progress bar: its count, fill, header text and the looping shine and arrow that
 * mark a full bar. A value arrives at once through SetValue, or through SetAnimatedValue, which
 * builds a sequence that counts with Fill and ends by calling SetValue, so both roads land in the
 * same state. SetIsFullState and SwitchFullEffects turn that state into colours, texts and loops,
 * with two flags remembering which loops run so that repeated calls do not stack them. The
 * animation builders return their sequence without playing it; only the two endless loops are
 * started here.
 */
#include "ui/widgets/CardSlider.h"

#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"

#include <algorithm>

namespace Zelv::UI {

using engine::tween::EaseType;
using engine::tween::Tweens;
namespace eui = engine::ui;

void RunningShineAnimationUI::DeclareFields(engine::Fields<RunningShineAnimationUI>& f) {
    f.Add("_uiContainerShine", &RunningShineAnimationUI::_uiContainerShine)
        .Add("_uiContainerRunningArea", &RunningShineAnimationUI::_uiContainerRunningArea)
        .Add("_runningShineCycleTime", &RunningShineAnimationUI::_runningShineCycleTime)
        .Add("_runningShineMinWidth", &RunningShineAnimationUI::_runningShineMinWidth)
        .Add("_runningShineMaxWidth", &RunningShineAnimationUI::_runningShineMaxWidth);
}

// Puts the shine at its start: half the area's width to the left of its anchor, at minimum width.
// An area 200 wide gives x = -100. The height and y are kept. With either object absent nothing
// changes.
void RunningShineAnimationUI::SetDefaultState() {
    auto* shine = _uiContainerShine.Get();
    auto* area = _uiContainerRunningArea.Get();
    if (!shine || !area) return;
    const float w = _runningAreaWidth = area->GetRect().width;
    shine->SetAnchoredPosition({-w / 2, shine->anchoredPosition.y});
    shine->SetSizeDelta({_runningShineMinWidth, shine->sizeDelta.y});
}

// Builds one pass of the shine; SwitchFullEffects does the looping. The slide ends one minimum
// width beyond the half width, so with an area of 200 and a minimum of 20 it runs from -100 to
// 120. That end point is fixed when the sequence is built.
engine::tween::Sequence RunningShineAnimationUI::GetRunningShineAnimation() {
    auto seq = Tweens::NewSequence();
    auto* shine = _uiContainerShine.Get();
    auto* area = _uiContainerRunningArea.Get();
    // Without its objects the pass is just a wait of one cycle, so the caller still gets a
    // sequence with a length that it can loop.
    if (!shine || !area) return seq.AppendInterval(_runningShineCycleTime), seq;
    const float w = _runningAreaWidth = area->GetRect().width;
    const float half = _runningShineCycleTime / 2;
    // The reset comes first so that a pass begins from the left edge at minimum width, not from
    // where the last one ended.
    seq.AppendCallback([this] { SetDefaultState(); });
    seq.Append(Tweens::To<float>([shine] { return shine->anchoredPosition.x; },
                                 [shine](const float& x) { shine->SetAnchoredPosition({x, shine->anchoredPosition.y}); },
                                 w / 2 + _runningShineMinWidth, _runningShineCycleTime)
                   .SetEase(EaseType::Linear));
    auto width = [shine](float to, double d) {
        return Tweens::To<float>([shine] { return shine->sizeDelta.x; },
                                 [shine](const float& v) { shine->SetSizeDelta({v, shine->sizeDelta.y}); }, to, d);
    };
    seq.Join(width(_runningShineMaxWidth, half));
    // Insert places the shrink at an absolute time, beside the slide. With a cycle of 2 seconds
    // the shine widens from 0 to 1 and narrows from 1 to 2, ending together with the slide.
    seq.Insert(half, width(_runningShineMinWidth, half));
    // The tweens capture plain pointers to the shine, so the sequence is linked to this component
    // instead of running on by itself.
    seq.SetLink(*this);
    return seq;
}

void UpgradeArrowAnimationUI::DeclareFields(engine::Fields<UpgradeArrowAnimationUI>& f) {
    f.Add("_uiImageUpgradeAvailableArrow", &UpgradeArrowAnimationUI::_uiImageUpgradeAvailableArrow)
        .Add("_arrowMovementY", &UpgradeArrowAnimationUI::_arrowMovementY)
        .Add("_arrowAnimCycleTime", &UpgradeArrowAnimationUI::_arrowAnimCycleTime)
        .Add("_arrowCycleDelay", &UpgradeArrowAnimationUI::_arrowCycleDelay)
        .Add("_arrowScaleOnTop", &UpgradeArrowAnimationUI::_arrowScaleOnTop)
        .Add("_arrowScaleOnDown", &UpgradeArrowAnimationUI::_arrowScaleOnDown)
        .Add("_arrowScaleEase", &UpgradeArrowAnimationUI::_arrowScaleEase)
        .Add("_arrowMoveUpEase", &UpgradeArrowAnimationUI::_arrowMoveUpEase)
        .Add("_arrowMoveDownEase", &UpgradeArrowAnimationUI::_arrowMoveDownEase);
}

// Builds one bounce of the arrow. The cycle time is the length of one leg, not of the whole
// bounce: with 0.5 and a delay of 1, a round lasts 0.5 up, 0.5 down and 1 at rest, 2 seconds in
// all.
engine::tween::Sequence UpgradeArrowAnimationUI::GetArrowPointerAnimation() {
    auto seq = Tweens::NewSequence();
    auto* img = _uiImageUpgradeAvailableArrow.Get();
    if (!img) return seq.AppendInterval(_arrowAnimCycleTime), seq;
    auto* r = img->GetRectTransform();
    // The resting height is read once, here. Build the sequence while the arrow is at rest, since
    // a height taken in mid-bounce would become the new base.
    const float baseY = r->anchoredPosition.y;
    auto y = [r](float to, double d) {
        return Tweens::To<float>([r] { return r->anchoredPosition.y; },
                                 [r](const float& v) { r->SetAnchoredPosition({r->anchoredPosition.x, v}); }, to, d);
    };
    engine::Transform* t = r->GetTransform();
    auto scale = [t](engine::Vector2 to, double d) {
        return Tweens::To<engine::Vector2>([t] { return engine::Vector2{t->LocalScale().x, t->LocalScale().y}; },
                                           [t](const engine::Vector2& v) { t->SetLocalScale({v.x, v.y, 0}); }, to, d);
    };
    // Up as it stretches, down as it settles, then a rest.
    seq.Append(y(baseY + _arrowMovementY, _arrowAnimCycleTime).SetEase(_arrowMoveUpEase));
    seq.Join(scale(_arrowScaleOnTop, _arrowAnimCycleTime).SetEase(_arrowScaleEase));
    seq.Append(y(baseY, _arrowAnimCycleTime).SetEase(_arrowMoveDownEase));
    seq.Join(scale(_arrowScaleOnDown, _arrowAnimCycleTime).SetEase(_arrowScaleEase));
    seq.AppendInterval(_arrowCycleDelay);
    seq.SetLink(*this);
    return seq;
}

void CardSliderAnimationUI::DeclareFields(engine::Fields<CardSliderAnimationUI>& f) {
    f.Include<AnimatedSliderWithText>()
        .Add("_uiImageSliderFill", &CardSliderAnimationUI::_uiImageSliderFill)
        .Add("_uiImageCard", &CardSliderAnimationUI::_uiImageCard)
        .Add("_uiTextUpgradeAvailable", &CardSliderAnimationUI::_uiTextUpgradeAvailable)
        .Add("_runningShineAnimation", &CardSliderAnimationUI::_runningShineAnimation)
        .Add("_upgradeArrowAnimation", &CardSliderAnimationUI::_upgradeArrowAnimation)
        .Add("_isShop", &CardSliderAnimationUI::_isShop)
        .Add("_showDefaultHeader", &CardSliderAnimationUI::_showDefaultHeader)
        .Add("_sliderShineColor", &CardSliderAnimationUI::_sliderShineColor)
        .Add("_canvasGroup", &CardSliderAnimationUI::_canvasGroup)
        .Add("_onDecreaseFillImageMaxScale", &CardSliderAnimationUI::_onDecreaseFillImageMaxScale)
        .Add("_decreaseScaleTime", &CardSliderAnimationUI::_decreaseScaleTime);
}

std::string CardSliderAnimationUI::GetSpriteSliderCardRarity(Data::RarityType rarity) {
    switch (rarity) {
    case Data::RarityType::Rare: return "Cards/card_rare";
    case Data::RarityType::Epic: return "Cards/card_epic";
    default: return "Cards/card_common";  // legendary parts use the common card
    }
}

std::string CardSliderAnimationUI::FormattedProgressText() const {
    return Presets::TextPresets::GetLocalization(Presets::InGameText::PROGRESS_FORMAT);
}
std::string CardSliderAnimationUI::FormattedFullProgressText() const {
    return Presets::TextPresets::GetLocalization(Presets::InGameText::MAX);
}

void CardSliderAnimationUI::SetValue(int current, int max, Data::RarityType rarity) {
    SetValue(current, max);
    if (auto* card = _uiImageCard.Get()) card->SetSprite(GetSpriteSliderCardRarity(rarity));
}

// The maximum carries the state too. 10 of 10 is full; a maximum of -1 means the top level, which
// is not "full" and gets its own fill colour; a maximum of 0 is neither. The arrow's visibility
// depends on the shop flag alone, not on fullness.
void CardSliderAnimationUI::SetValue(int current, int max) {
    BaseSliderWithText::SetValue(current, max);
    SetIsFullState(max > 0 && current >= max, max == -1);
    if (auto* arrow = _upgradeArrowAnimation.Get()) arrow->GetGameObject()->SetActive(!_isShop);
}

// Counts from current to current + adding by tweening the added amount, and touches only the text
// and the bar. The Ref is resolved again at each step, so a bar that has gone away is skipped.
// Effects and colours are left to the sequence around it.
engine::tween::Sequence CardSliderAnimationUI::Fill(int current, int adding, int max, double seconds) {
    auto seq = Tweens::NewSequence();
    engine::Ref<CardSliderAnimationUI> self(this);
    seq.Append(Tweens::Value(0.f, float(adding), seconds, [self, current, max](float v) {
                   auto* bar = self.Get();
                   if (!bar) return;
                   // The cast drops the fraction toward zero, in both directions: from 5, an
                   // amount of 2.7 shows 7 and an amount of -2.7 shows 3.
                   const int shown = current + int(v);
                   // Only the bar is capped. At 12 of 10 the text receives 12 while the bar is
                   // drawn as 10 of 10.
                   const int cap = max > 0 ? std::min(shown, max) : shown;
                   // The text and bar without the state change, which the sequence applies itself.
                   std::string text = max <= 0 ? bar->FormattedFullProgressText() : bar->FormattedProgressText();
                   std::vector<CoreToolkit::FormatArg> args{shown, max};
                   // If the localized format cannot be filled in, the raw format string is shown
                   // instead.
                   if (auto* t = bar->_uiTextUserProgress.Get()) t->SetText(CoreToolkit::TryFormatComposite(text, args).value_or(text));
                   if (auto* s = bar->_uiTargetSlider.Get())
                       s->SetValue(max > 0 ? s->minValue + (s->maxValue - s->minValue) * float(cap) / float(max) : s->maxValue);
               }).SetEase(EaseType::Linear));
    return seq;
}

// Picks one of four roads from the arguments, not from what the bar shows now: no change, already
// full, decrease, or increase. The choice is made when the sequence is built, the effects happen
// when it plays. Each road ends in finish, which sets the exact value and the final state.
engine::tween::Sequence CardSliderAnimationUI::SetAnimatedValue(int current, int adding, int max) {
    auto seq = Tweens::NewSequence();
    engine::Ref<CardSliderAnimationUI> self(this);
    const int end = current + adding;
    auto finish = [self, end, max] {
        if (auto* bar = self.Get()) bar->SetValue(end, max);
    };
    if (adding == 0) {
        // Nothing to count: the bar shows its value, no effects start.
        seq.AppendCallback(finish);
        return seq;
    }
    // A full bar stays on the full road, a decrease from above the maximum too.
    if (max <= 0 || current >= max) {
        // The full look holds while the count runs, and finish then decides anew. Going from 12 to
        // 7 of 10 counts down with the effects on, and SetValue(7, 10) switches them off at the
        // end.
        seq.AppendCallback([self] {
            if (auto* bar = self.Get()) bar->SwitchFullEffects(true);
        });
        seq.Append(Fill(current, adding, max, AnimationTime));
        seq.AppendCallback(finish);
        return seq;
    }
    if (adding < 0) {
        // A decrease: the full look goes, the fill flashes white while its parent bumps, counts down and flashes.
        seq.AppendCallback([self] {
            if (auto* bar = self.Get()) bar->SwitchFullEffects(false);
        });
        if (auto* fill = _uiImageSliderFill.Get()) {
            auto color = [fill](eui::ColorF to, double d) {
                return Tweens::To<eui::ColorF>([fill] { return fill->color; }, [fill](const eui::ColorF& c) { fill->color = c; }, to, d);
            };
            // The flash to white and back takes one half each. The bump below starts at time 0 and
            // also takes two halves, so it spans exactly the same stretch and the count starts
            // after both.
            const double half = _decreaseScaleTime / 2;
            seq.Append(color({1, 1, 1, 1}, half));
            seq.Append(color(_sliderDefaultColor, half));
            if (auto* parent = fill->GetRectTransform()->Parent()) {
                engine::Transform* t = parent->GetTransform();
                const engine::Vector3 top = _onDecreaseFillImageMaxScale;
                // One number from 0 to 1 and back drives the three axes toward the bump's scale.
                seq.Insert(0, Tweens::To<float>([] { return 0.f; },
                                                [t, top](const float& k) {
                                                    // With a top of 1.2, k = 0.5 gives 1.1. At k = 0 the
                                                    // scale is exactly 1, so the parent's resting scale
                                                    // is taken to be 1.
                                                    t->SetLocalScale({1 + (top.x - 1) * k, 1 + (top.y - 1) * k, 1 + (top.z - 1) * k});
                                                },
                                                1.f, half)
                                  .SetLoops(2, engine::tween::LoopType::Yoyo));
            }
            seq.Append(Fill(current, adding, max, AnimationTime));
            seq.Append(color(_sliderShineColor, 0.125));
            seq.Append(color(_sliderDefaultColor, 0.125));
        } else {
            seq.Append(Fill(current, adding, max, AnimationTime));
        }
        seq.AppendCallback(finish);
        return seq;
    }
    // Splits the gain at the maximum. From 7, adding 5 with a maximum of 10 gives toMax = 3 and
    // rest = 2, which get 3/5 and 2/5 of the time. Here adding is above 0 and current below max,
    // so the division holds and toMax is at least 1.
    const int toMax = std::min(adding, max - current), rest = adding - toMax;
    // The two fills share the time in proportion to their amounts.
    seq.Append(Fill(current, toMax, max, AnimationTime * double(toMax) / double(adding)));
    // Skipped when the gain stops short: from 2, adding 3 of 10 ends at 5. When the maximum is
    // reached, a short pulse of 0.05 seconds each way comes on top of AnimationTime, then the full
    // look starts, and what is left counts on past the maximum.
    if (current + toMax == max) {
        if (auto* r = eui::RectOf(GetGameObject())) {
            engine::Transform* t = r->GetTransform();
            seq.Append(Tweens::To<float>([t] { return t->LocalScale().x; }, [t](const float& v) { t->SetLocalScale({v, v, 1}); },
                                         1.05f, 0.05)
                           .SetLoops(2, engine::tween::LoopType::Yoyo));
        }
        seq.AppendCallback([self] {
            if (auto* bar = self.Get()) bar->SwitchFullEffects(true);
        });
        if (rest > 0) seq.Append(Fill(max, rest, max, AnimationTime * double(rest) / double(adding)));
    }
    seq.AppendCallback(finish);
    return seq;
}

// The order matters. SwitchFullEffects(false) leaves the fill's colour alone, so the default is
// restored here, and the top-level colour goes last to win over it. In the shop the card picture
// is hidden while the bar is full.
void CardSliderAnimationUI::SetIsFullState(bool full, bool atMaxLevel) {
    _full = full;
    if (auto* card = _uiImageCard.Get(); card && _isShop) card->GetGameObject()->SetActive(!full);
    SwitchFullEffects(full);
    if (!full)
        if (auto* fill = _uiImageSliderFill.Get()) fill->color = _sliderDefaultColor;
    if (atMaxLevel)
        if (auto* fill = _uiImageSliderFill.Get()) fill->color = _sliderMaxColor;
}

// May be called again with the same value. SetAnimatedValue switches the effects on during the
// count and its final SetValue does so once more; the playing flags keep the second call from
// starting another pair of loops.
void CardSliderAnimationUI::SwitchFullEffects(bool on) {
    auto* shine = _runningShineAnimation.Get();
    auto* arrow = _upgradeArrowAnimation.Get();
    auto* header = _uiTextUpgradeAvailable.Get();
    if (on) {
        if (auto* fill = _uiImageSliderFill.Get()) fill->color = _sliderFullColor;
        if (shine) {
            shine->GetGameObject()->SetActive(true);
            if (!_shinePlaying) {
                _runningShineAnim = shine->GetRunningShineAnimation();
                // The large loop count stands for endless; the loop ends when it is killed here or
                // in OnDisable.
                _runningShineAnim.SetLoops(99999, engine::tween::LoopType::Restart).Play();
                _shinePlaying = true;
            }
        }
        if (arrow && !_arrowPlaying) {
            _idleArrowMoveAnim = arrow->GetArrowPointerAnimation();
            _idleArrowMoveAnim.SetLoops(99999, engine::tween::LoopType::Restart).Play();
            _arrowPlaying = true;
        }
        if (header) {
            header->GetGameObject()->SetActive(true);
            header->color = _sliderHeaderUpgradeAvailableColor;
            header->SetText(Presets::TextPresets::GetLocalization(Presets::InGameText::REWARD_UPGRADE_AVAILABLE));
        }
    } else {
        // The flags guard the kills, so a sequence that was not started is left alone, and
        // clearing them lets the next switch-on build fresh ones.
        if (_shinePlaying) _runningShineAnim.Kill(true);
        if (_arrowPlaying) _idleArrowMoveAnim.Kill(true);
        _shinePlaying = _arrowPlaying = false;
        if (shine) shine->GetGameObject()->SetActive(false);
        if (header) {
            // The default header text is written even when the header is hidden. The arrow's
            // object is not hidden here, since SetValue governs its visibility.
            header->GetGameObject()->SetActive(_showDefaultHeader);
            header->color = _sliderHeaderDefaultColor;
            header->SetText(Presets::TextPresets::GetLocalization(
                Presets::InGameText::REWARD_YOUR_CURRENCY,
                {Presets::TextPresets::GetLocalization(Presets::InGameText::PARTS)}));
        }
    }
}

// Changes the header text while it is invisible: fade out, swap, fade in. Each fade takes the full
// fadeDuration, so the whole takes twice that. The overload with the text first works on the
// progress text instead.
engine::tween::Sequence CardSliderAnimationUI::GetTextAnimation(float fadeDuration, const std::string& newText) {
    auto seq = Tweens::NewSequence();
    engine::Ref<eui::Text> header = _uiTextUpgradeAvailable;
    auto alpha = [header](float to, double d) {
        return Tweens::To<float>([header] { return header.Get() ? header.Get()->color.a : 0.f; },
                                 [header](const float& a) {
                                     if (auto* h = header.Get()) h->color.a = a;
                                 },
                                 to, d);
    };
    seq.Append(alpha(0, fadeDuration));
    seq.AppendCallback([header, newText] {
        if (auto* h = header.Get()) h->SetText(newText);
    });
    seq.Append(alpha(1, fadeDuration));
    seq.SetLink(*this);
    return seq;
}

engine::tween::Sequence CardSliderAnimationUI::GetFade(float start, float finish, float duration) {
    auto seq = Tweens::NewSequence();
    engine::Ref<eui::CanvasGroup> group = _canvasGroup;
    // The starting alpha is applied as soon as the sequence is built, not when it plays, so a fade
    // from 0 hides the group at once.
    if (auto* g = group.Get()) g->alpha = start;
    seq.Append(Tweens::To<float>([group] { return group.Get() ? group.Get()->alpha : 0.f; },
                                 [group](const float& a) {
                                     if (auto* g = group.Get()) g->alpha = a;
                                 },
                                 finish, duration));
    seq.SetLink(*this);
    return seq;
}

// The two heights are of different kinds: start is an offset from the current y, finish is an
// absolute anchored y. At y = 50, a start of -30 and a finish of 50 drop the bar to 20 and then
// raise it to 50.
engine::tween::Sequence CardSliderAnimationUI::GetAnchorJumpYSequence(float start, float finish, float duration) {
    auto seq = Tweens::NewSequence();
    engine::Ref<eui::RectTransform> rect = eui::RectOf(GetGameObject());
    seq.AppendCallback([rect, start] {
        if (auto* r = rect.Get()) {
            r->SetAnchoredPosition({r->anchoredPosition.x, r->anchoredPosition.y + start});
            // Shown after the jump, so that a hidden bar appears at its shifted place and not at
            // the old one.
            r->GetGameObject()->SetActive(true);
        }
    });
    seq.Append(Tweens::To<float>([rect] { return rect.Get() ? rect.Get()->anchoredPosition.y : 0.f; },
                                 [rect](const float& y) {
                                     if (auto* r = rect.Get()) r->SetAnchoredPosition({r->anchoredPosition.x, y});
                                 },
                                 finish, duration));
    return seq;
}

// Stops both loops and clears their flags. Enabling the object again does not restart them; that
// takes another call that switches the full effects on, such as SetValue with a full count.
void CardSliderAnimationUI::OnDisable() {
    if (_shinePlaying) _runningShineAnim.Kill(true);
    if (_arrowPlaying) _idleArrowMoveAnim.Kill(true);
    _shinePlaying = _arrowPlaying = false;
}

// The progress text's version of the fade and swap. Here duration covers the whole change, half
// for each fade. Without the text object the sequence is empty. It is not linked to the component;
// the Ref checks make its steps harmless once the text is gone.
engine::tween::Sequence CardSliderAnimationUI::GetTextAnimation(const std::string& text, float duration) {
    auto s = Tweens::NewSequence();
    auto* t = _uiTextUserProgress.Get();
    if (!t) return s;
    engine::Ref<eui::Text> ref(t);
    auto fade = [ref](float to, float d) {
        return Tweens::To<float>([ref] { return ref.Get() ? ref->color.a : 0.f; },
                                 [ref](const float& a) {
                                     if (auto* x = ref.Get()) x->SetAlpha(a);
                                 },
                                 to, d);
    };
    s.Append(fade(0, duration / 2));
    s.AppendCallback([ref, text] {
        if (auto* x = ref.Get()) x->text = text;
    });
    s.Append(fade(1, duration / 2));
    return s;
}

}  // namespace Zelv::UI
