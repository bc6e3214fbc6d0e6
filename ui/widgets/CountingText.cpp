/*
 * Builds tween sequences for a counting number, its tick sounds, and two bump effects on a UI
 * element. The building methods hand back sequences that are not yet playing; the Play methods of
 * the bumps build one and start it. The count and its ticks are separate tweens that both run for
 * TextAnimationTime, so the caller starts them together to keep them in step. Each bump stores its
 * latest sequence with a flag saying that one was stored, and Play goes through Kill first so that
 * two bumps do not write the same transform.
 */
#include "ui/widgets/CountingText.h"

#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"

#include <cmath>
#include <memory>
#include <string>

namespace Zelv::UI {

using engine::tween::Tweens;

void TextFieldAnimationUI::DeclareFields(engine::Fields<TextFieldAnimationUI>& f) {
    f.Add("_uiTargetText", &TextFieldAnimationUI::_uiTargetText).Add("TextAnimationTime", &TextFieldAnimationUI::TextAnimationTime);
}

void TextFieldAnimationUI::SetText(const std::string& text) {
    if (auto* t = _uiTargetText.Get()) t->SetText(text);
}

engine::tween::Tween TextFieldAnimationUI::AnimateText(const std::string& formattedString, float addingValue,
                                                       std::shared_ptr<std::vector<CoreToolkit::FormatArg>> params) {
    long long start = 0;
    if (params && !params->empty()) {
        try {
            // Text that does not start with a number, or is out of range for long long, makes
            // stoll throw, and the count then starts from 0.
            start = std::stoll((*params)[0].ToString());
        } catch (...) {
            start = 0;
        }
    }
    engine::Ref<engine::ui::Text> text = _uiTargetText;
    // Every update computes from the fixed start, not from the number shown last, so truncation
    // errors do not add up. With start 100 and addingValue -25, a tween value of -12.7 truncates
    // to -12 and shows 88. The vector is shared with the caller, whose first param therefore
    // changes along with the display.
    auto show = [text, formattedString, params, start](float v) {
        if (!params || params->empty()) return;
        (*params)[0] = CoreToolkit::FormatArg(start + static_cast<long long>(std::trunc(v)));
        // The text is looked up again on each update and skipped when it is gone. If formatting
        // fails, the raw format string is shown instead.
        if (auto* t = text.Get())
            t->SetText(CoreToolkit::TryFormatComposite(formattedString, *params).value_or(formattedString));
    };
    // Shows the start number at once, before the returned tween is played.
    show(0);
    return Tweens::Value(0.f, addingValue, TextAnimationTime, show).SetEase(engine::tween::EaseType::Linear).SetLink(*this);
}

int TextFieldAnimationUI::TickCount(int addingValue) const {
    // Limits the ticks both by the size of the change and by minAudioTime. At the default 0.25 s,
    // 0.25 / 0.06 gives 4, so a change of 3 ticks three times and a change of -10 four times. The
    // small addend keeps a quotient that rounding left just under a whole number from losing a
    // tick.
    return std::min(std::abs(addingValue), static_cast<int>(std::floor(TextAnimationTime / minAudioTime + 1e-6f)));
}

engine::tween::Sequence TextFieldAnimationUI::PlayAnimateTextAudio(int addingValue) {
    auto seq = Tweens::NewSequence();
    const int n = TickCount(addingValue);
    // The interval gives the sequence its length; the ticks themselves come from the update
    // callback.
    seq.AppendInterval(TextAnimationTime);
    // A change of 0 still returns a silent sequence of full length, and the division below never
    // sees n = 0.
    if (n <= 0) return seq;
    const double interval = double(TextAnimationTime) / n;
    // The first tick falls one interval in, not at time 0. With 4 ticks in 0.25 s they are due at
    // 0.0625, 0.125, 0.1875 and 0.25. Both counters live behind shared pointers so the callback
    // can change them between updates.
    auto next = std::make_shared<double>(interval);
    auto played = std::make_shared<int>(0);
    engine::tween::Sequence handle = seq;
    // The ticks follow the count's own clock, so a count shown while the game is paused ticks too.
    seq.OnUpdate([handle, next, played, interval, n] {
        // One tick at most per update, so ticks missed in a long frame follow one by one. The
        // tolerance lets the last tick, due right at the end, fire despite rounding.
        if (*played < n && handle.Elapsed(false) + 1e-9 >= *next) {
            ++*played;
            *next += interval;
            if (PlayScoreTick) PlayScoreTick();
        }
    });
    seq.SetLink(*this);
    return seq;
}

void ScaleBumpAnimationUI::DeclareFields(engine::Fields<ScaleBumpAnimationUI>& f) {
    f.Add("_uiContainerToScale", &ScaleBumpAnimationUI::_uiContainerToScale)
        .Add("_maxScale", &ScaleBumpAnimationUI::_maxScale)
        .Add("_animationTime", &ScaleBumpAnimationUI::_animationTime);
}

// Replaces the stored handle without stopping the sequence it held, so callers that restart a bump
// should call Kill first, as Play does. One loop at the default times lasts 0.3 s: 0.15 up and
// 0.15 back. Without a container the sequence is empty.
engine::tween::Sequence ScaleBumpAnimationUI::DoSizeAnimation(engine::tween::EaseType first, engine::tween::EaseType second,
                                                              int loops) {
    auto seq = Tweens::NewSequence();
    if (auto* r = _uiContainerToScale.Get()) {
        engine::Transform* t = r->GetTransform();
        auto scale = [t](float to, double d) {
            // The scale is read from x alone and written to x and y, so an uneven scale becomes
            // uniform on the first update.
            return Tweens::To<float>([t] { return t->LocalScale().x; }, [t](const float& s) { t->SetLocalScale({s, s, 1}); },
                                     to, d);
        };
        seq.Append(scale(_maxScale, _animationTime).SetEase(first));
        // Settles at 1, whatever scale the element had before the bump.
        seq.Append(scale(1.f, _animationTime).SetEase(second));
    }
    seq.SetLoops(loops, engine::tween::LoopType::Restart).SetLink(*this);
    _scaleAnim = seq;
    _has = true;
    return seq;
}

void ScaleBumpAnimationUI::Play() {
    Kill();
    DoSizeAnimation(engine::tween::EaseType::InQuad, engine::tween::EaseType::OutBack, 1).Play();
}

void ScaleBumpAnimationUI::Kill() {
    // The flag keeps Kill away from a handle that was never assigned.
    if (_has) _scaleAnim.Kill();
    _has = false;
}

// ---------------------------------------------------------------- scale and rotate bump

void ScaleAndRotateBumpAnimationUI::DeclareFields(engine::Fields<ScaleAndRotateBumpAnimationUI>& f) {
    f.Add("_uiContainerToScale", &ScaleAndRotateBumpAnimationUI::_uiContainerToScale)
        .Add("_scaleStart", &ScaleAndRotateBumpAnimationUI::_scaleStart)
        .Add("_scaleEnd", &ScaleAndRotateBumpAnimationUI::_scaleEnd)
        .Add("_scaleAnimationTime", &ScaleAndRotateBumpAnimationUI::_scaleAnimationTime)
        .Add("_rotateStart", &ScaleAndRotateBumpAnimationUI::_rotateStart)
        .Add("_rotateEnd", &ScaleAndRotateBumpAnimationUI::_rotateEnd)
        .Add("_rotateAnimationTime", &ScaleAndRotateBumpAnimationUI::_rotateAnimationTime);
}

engine::tween::Sequence ScaleAndRotateBumpAnimationUI::DoSizeAnimation(engine::tween::EaseType first,
                                                                       engine::tween::EaseType second) {
    auto seq = Tweens::NewSequence();
    if (auto* r = _uiContainerToScale.Get()) {
        engine::Transform* t = r->GetTransform();
        auto scale = [t](float to, double d) {
            return Tweens::To<float>([t] { return t->LocalScale().x; }, [t](const float& s) { t->SetLocalScale({s, s, 1}); },
                                     to, d);
        };
        // Each turn starts from the angles the element has when it begins and takes the shortest way.
        auto rotate = [t](engine::Vector3 to, double d) {
            // These are filled when the turn starts and read on every update. Reading the angles
            // at build time would give the second turn the angles from before the first one.
            auto from = std::make_shared<engine::Vector3>();
            auto turn = std::make_shared<engine::Vector3>();
            auto shortest = [](float a) {
                // Maps a difference into the range from -180 up to, but not including, 180. Going
                // from 315 to 0 gives -315, which becomes 45, so the element turns 45 degrees
                // forward and not 315 back. An exact half turn comes out as -180.
                a = std::fmod(a + 180.f, 360.f);
                if (a < 0) a += 360.f;
                return a - 180.f;
            };
            // The tween runs a plain factor from 0 to 1, and the setter applies it to all three
            // angles, so they move together.
            return Tweens::To<float>([] { return 0.f; },
                                     [t, from, turn](const float& k) {
                                         // An ease such as OutBack takes k above 1 for a while,
                                         // which swings the element past its target before it
                                         // settles.
                                         t->SetLocalEulerAngles({from->x + turn->x * k, from->y + turn->y * k, from->z + turn->z * k});
                                     },
                                     1.f, d)
                .OnStart([t, from, turn, to, shortest] {
                    *from = t->LocalEulerAngles();
                    *turn = {shortest(to.x - from->x), shortest(to.y - from->y), shortest(to.z - from->z)};
                });
        };
        seq.Append(scale(_scaleStart, _scaleAnimationTime).SetEase(first));
        seq.Append(rotate(_rotateStart, _rotateAnimationTime).SetEase(first));
        // Starts from wherever the first turn ended, since its angles are taken at its own start.
        seq.Append(rotate(_rotateEnd, _rotateAnimationTime).SetEase(second));
        seq.Append(scale(_scaleEnd, _scaleAnimationTime).SetEase(second));
    }
    seq.SetLink(*this);
    _scaleAnim = seq;
    _has = true;
    return seq;
}

void ScaleAndRotateBumpAnimationUI::Play() {
    Kill();
    DoSizeAnimation(engine::tween::EaseType::InQuad, engine::tween::EaseType::OutBack).Play();
}

void ScaleAndRotateBumpAnimationUI::Kill() {
    if (_has) _scaleAnim.Kill();
    _has = false;
}

}  // namespace Zelv::UI
