/*
 * Scales a bubble view up from nothing when it opens and down to nothing when it closes, and runs
 * a shrink-and-regrow wobble from its button. Opening, closing and wobbling share one _sequence:
 * each kills the running one first, sets its starting scale, then builds and plays a new one, so
 * two animations do not write the scale at once. Destruction kills it too, since its steps hold a
 * bare pointer to the transform.
 */
#include "ui/widgets/SpeechBubble.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"

namespace Zelv::UI {

using engine::Vector3;
using engine::tween::EaseType;
using engine::tween::Tweens;

namespace {
// Only x is read as the starting scale, because the setter writes the same number to x, y and z.
engine::tween::TweenOf<float> Uniform(engine::Transform* t, float to, double d) {
    return Tweens::To<float>([t] { return t->LocalScale().x; }, [t](const float& s) { t->SetLocalScale({s, s, s}); }, to, d);
}
}  // namespace

void BubbleSpeechViewUI::DeclareFields(engine::Fields<BubbleSpeechViewUI>& f) {
    f.Include<ViewUI>();
    f.Add("_uiTextHeader", &BubbleSpeechViewUI::_uiTextHeader)
        .Add("_uiTextDescription", &BubbleSpeechViewUI::_uiTextDescription)
        .Add("_uiButtonClose", &BubbleSpeechViewUI::_uiButtonClose)
        .Add("_openPrependInterval", &BubbleSpeechViewUI::_openPrependInterval);
}

void BubbleSpeechViewUI::SetInfo(const std::string& header, const std::string& description) {
    if (auto* h = _uiTextHeader.Get()) h->SetText(header);
    if (auto* d = _uiTextDescription.Get()) d->SetText(description);
}

void BubbleSpeechViewUI::Kill() {
    if (_sequence.IsActive()) _sequence.Kill();
}

void BubbleSpeechViewUI::Open(bool isForce) {
    Kill();
    auto* t = GetTransform();
    t->SetLocalScale({0, 0, 0});
    _sequence = Tweens::NewSequence();
    // The wait runs at the zero scale set above, so the bubble stays unseen until it starts to
    // grow.
    _sequence.AppendInterval(_openPrependInterval);
    _sequence.Append(Uniform(t, 1, 0.3).SetEase(EaseType::OutBack));
    _sequence.SetLink(*this);
    _sequence.Play();
    ViewUI::Open(isForce);
}

void BubbleSpeechViewUI::Close() {
    Kill();
    auto* t = GetTransform();
    t->SetLocalScale({1, 1, 1});
    _sequence = Tweens::NewSequence();
    _sequence.Append(Uniform(t, 0, 0.3).SetEase(EaseType::InBack));
    _sequence.SetLink(*this);
    _sequence.Play();
    ViewUI::Close();
}

void BubbleSpeechViewUI::Wobble() {
    Kill();
    auto* t = GetTransform();
    t->SetLocalScale({1, 1, 1});
    _sequence = Tweens::NewSequence();
    _sequence.Append(Uniform(t, 0, 0.3).SetEase(EaseType::InBack));
    _sequence.Append(Uniform(t, 1, 0.3).SetEase(EaseType::OutBack));
    _sequence.SetLink(*this);
    _sequence.Play();
}

void BubbleSpeechViewUI::OnEnable() {
    if (auto* b = _uiButtonClose.Get()) b->onClick.Add([this] { Wobble(); });
}

void BubbleSpeechViewUI::OnDisable() {
    // OnEnable adds a handler on each enabling, so without this clearing a second enabling would
    // leave two on the button.
    if (auto* b = _uiButtonClose.Get()) b->onClick.Clear();
    ViewUI::OnDisable();
}

void BubbleSpeechViewUI::OnDestroy() {
    Kill();
    if (auto* b = _uiButtonClose.Get()) b->onClick.Clear();
    ViewUI::OnDestroy();
}

}  // namespace Zelv::UI
