/*
 * Plays a looped or single hand gesture as one tween sequence on unscaled time. Both public move
 * calls stop the running gesture, build the shared part with BaseSequence, add their own ending
 * and keep the result in _sequence. Callbacks in that sequence swap the hand's sprite and start
 * short side tweens for the ring and the part picture, which are bound to the component as target
 * and not to the sequence. Stop therefore has to end both kinds, and it must run before a new
 * gesture is built.
 */
#include "progression/tutorial/TutorialPointersController.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

namespace Zelv::Tutorial {

using engine::Vector2;
using engine::tween::EaseType;
using engine::tween::Tweens;
using engine::tween::UpdateKind;

void TutorialPointersController::DeclareFields(engine::Fields<TutorialPointersController>& f) {
    f.Add("_pointerCanvas", &TutorialPointersController::_pointerCanvas)
        .Add("_pointer", &TutorialPointersController::_pointer)
        .Add("_circlePointer", &TutorialPointersController::_circlePointer)
        .Add("_rollerPart", &TutorialPointersController::_rollerPart)
        .Add("_openPointerSprite", &TutorialPointersController::_openPointerSprite)
        .Add("_tapPointerSprite", &TutorialPointersController::_tapPointerSprite);
}

namespace {
void SetScale(engine::ui::Image* image, float s) {
    if (image) image->GetTransform()->SetLocalScale({s, s, 1});
}
float ScaleOf(const engine::ui::Image* image) { return image ? image->GetTransform()->LocalScale().x : 0.f; }
}  // namespace

// Converts a screen point into the parent's local space before moving the image. Without an image,
// a parent or a convertible point, the image stays where it was.
void TutorialPointersController::PlaceAt(engine::ui::Image* image, Vector2 point) {
    if (!image) return;
    auto* rect = image->GetRectTransform();
    auto* parent = rect ? rect->Parent() : nullptr;
    if (!parent) return;
    if (auto local = parent->ScreenToLocal(point)) rect->SetLocalPivotPosition(*local);
}

Vector2 TutorialPointersController::PointerPosition() const {
    auto* hand = _pointer.Get();
    return hand ? hand->GetRectTransform()->Position() : Vector2{0, 0};
}

bool TutorialPointersController::IsShowing() const {
    auto* canvas = _pointerCanvas.Get();
    return canvas && canvas->ActiveSelf();
}

// Derived from the picture alone: BaseSequence sets the tap sprite 0.35 s into the gesture and the
// open one again at 1.7 s (0.35 + 0.35 + 1.0), before any time scale.
bool TutorialPointersController::IsTapping() const {
    auto* hand = _pointer.Get();
    return hand && hand->sprite == _tapPointerSprite;
}

void TutorialPointersController::Stop() {
    _sequence.Kill();
    // The ring and the part picture tween beside the gesture.
    Tweens::Kill(this);
}

engine::tween::Sequence TutorialPointersController::BaseSequence(Vector2 from, Vector2 to) {
    auto* hand = _pointer.Get();
    if (hand) {
        hand->GetGameObject()->SetActive(true);
        hand->SetSprite(_openPointerSprite);
    }
    PlaceAt(hand, from);
    PlaceAt(_rollerPart.Get(), from);
    engine::Ref<TutorialPointersController> self(this);
    auto seq = Tweens::NewSequence();
    seq.AppendInterval(TAP_WAIT);
    seq.AppendCallback([self] {
        auto* s = self.Get();
        if (!s) return;
        if (auto* h = s->_pointer.Get()) h->SetSprite(s->_tapPointerSprite);
        // An earlier pass ends with the picture at scale 0.9 and alpha 0, so the tap restores
        // both.
        if (auto* roller = s->_rollerPart.Get()) {
            SetScale(roller, 1);
            roller->SetAlpha(0.725f);
        }
        if (auto* ring = s->_circlePointer.Get()) {
            s->PlaceAt(ring, s->PointerPosition());
            SetScale(ring, 0);
            ring->SetAlpha(1);
            engine::Ref<engine::ui::Image> r(ring);
            // Runs beside the sequence for 0.5 s, longer than the 0.35 s wait that follows, so at
            // normal speed the ring is still spreading when the drag begins. SetTarget is what
            // lets Stop find it.
            Tweens::To<float>([r] { return ScaleOf(r.Get()); }, [r](const float& v) { SetScale(r.Get(), v); }, 2.f, 0.5)
                .SetTarget(s)
                .SetUpdate(UpdateKind::Unscaled);
            Tweens::To<float>([r] { return r.Get() ? r->color.a : 0.f; },
                              [r](const float& v) {
                                  if (auto* i = r.Get()) i->SetAlpha(v);
                              },
                              0.f, 0.5)
                .SetTarget(s)
                .SetUpdate(UpdateKind::Unscaled);
        }
    });
    seq.AppendInterval(TAP_WAIT);
    if (hand) {
        engine::Ref<engine::ui::Image> h(hand);
        engine::Ref<engine::ui::Image> roller(_rollerPart.Get());
        auto* rect = hand->GetRectTransform();
        // Both ends are converted once, at build time, in the space of the hand's parent. The part
        // picture is given the same local points, so its parent must share that space.
        const Vector2 start = rect->Parent() ? rect->Parent()->ScreenToLocal(from).value_or(Vector2{0, 0}) : Vector2{0, 0};
        const Vector2 end = rect->Parent() ? rect->Parent()->ScreenToLocal(to).value_or(Vector2{0, 0}) : Vector2{0, 0};
        // t arrives already eased: half a second in, OutCubic gives 0.875, so a drag from x 100 to
        // x 300 is at 275.
        seq.Append(Tweens::Value(0.f, 1.f, MOVE_TIME, [h, roller, start, end](float t) {
                       const Vector2 p = start + (end - start) * t;
                       if (auto* i = h.Get()) i->GetRectTransform()->SetLocalPivotPosition(p);
                       if (auto* i = roller.Get()) i->GetRectTransform()->SetLocalPivotPosition(p);
                   }).SetEase(EaseType::OutCubic));
    } else {
        seq.AppendInterval(MOVE_TIME);
    }
    seq.AppendCallback([self] {
        auto* s = self.Get();
        if (!s) return;
        if (auto* h = s->_pointer.Get()) h->SetSprite(s->_openPointerSprite);
        if (auto* roller = s->_rollerPart.Get()) {
            engine::Ref<engine::ui::Image> r(roller);
            Tweens::To<float>([r] { return ScaleOf(r.Get()); }, [r](const float& v) { SetScale(r.Get(), v); }, 0.9f, 0.15)
                .SetTarget(s)
                .SetUpdate(UpdateKind::Unscaled);
        }
    });
    seq.AppendInterval(RELEASE_WAIT);
    if (auto* roller = _rollerPart.Get()) {
        engine::Ref<engine::ui::Image> r(roller);
        seq.Append(Tweens::To<float>([r] { return r.Get() ? r->color.a : 0.f; },
                                     [r](const float& v) {
                                         if (auto* i = r.Get()) i->SetAlpha(v);
                                     },
                                     0.f, FADE_TIME));
    } else {
        seq.AppendInterval(FADE_TIME);
    }
    return seq;
}

// Adds a 0.2 s return to the shared gesture, making a pass 2.9 s, or 1.45 s at a timeScale of 2.
// The ring and release tweens lie outside the sequence and keep their own speed.
void TutorialPointersController::MovePointerFromTo(Vector2 from, Vector2 to, float timeScale, bool withRoller, bool isLoop) {
    if (auto* roller = _rollerPart.Get()) roller->GetGameObject()->SetActive(withRoller);
    // Stop ends a ring tween wherever it is, so a half-faded ring would otherwise stay visible
    // until the next tap.
    if (auto* ring = _circlePointer.Get()) ring->SetAlpha(0);
    if (auto* canvas = _pointerCanvas.Get()) canvas->SetActive(true);
    Stop();
    auto seq = BaseSequence(from, to);
    if (auto* hand = _pointer.Get()) {
        engine::Ref<engine::ui::Image> h(hand);
        auto* parent = hand->GetRectTransform()->Parent();
        const Vector2 back = parent ? parent->ScreenToLocal(from).value_or(Vector2{0, 0}) : Vector2{0, 0};
        const Vector2 to2 = parent ? parent->ScreenToLocal(to).value_or(Vector2{0, 0}) : Vector2{0, 0};
        seq.Append(Tweens::Value(0.f, 1.f, RETURN_TIME, [h, to2, back](float t) {
                       if (auto* i = h.Get()) i->GetRectTransform()->SetLocalPivotPosition(to2 + (back - to2) * t);
                   }).SetEase(EaseType::OutCubic));
    }
    seq.SetTimeScale(timeScale).SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    // The return tween has brought the hand back to its start, so restarting does not make it
    // jump.
    if (isLoop) seq.SetLoops(-1, engine::tween::LoopType::Restart);
    seq.Play();
    _sequence = seq;
}

// The canvas is shown and the hand placed at the start before the delay runs, so IsShowing is
// already true during the wait. The closing callback turns off the canvas but not the hand object.
void TutorialPointersController::MovePointerFromToOnce(Vector2 from, Vector2 to, float delay) {
    if (auto* ring = _circlePointer.Get()) ring->SetAlpha(0);
    if (auto* canvas = _pointerCanvas.Get()) canvas->SetActive(true);
    Stop();
    engine::Ref<TutorialPointersController> self(this);
    auto seq = BaseSequence(from, to);
    seq.AppendCallback([self] {
        if (auto* s = self.Get())
            if (auto* canvas = s->_pointerCanvas.Get()) canvas->SetActive(false);
    });
    seq.SetDelay(delay).SetUpdate(UpdateKind::Unscaled).SetLink(*this);
    seq.Play();
    _sequence = seq;
}

// Stopping first keeps pending callbacks from touching the images after they are hidden. The hand
// object switched off here is turned on again by BaseSequence.
void TutorialPointersController::HideAll() {
    Stop();
    if (auto* hand = _pointer.Get()) hand->GetGameObject()->SetActive(false);
    if (auto* canvas = _pointerCanvas.Get()) canvas->SetActive(false);
}

// The sequence is linked to the component, but the side tweens only carry it as their target, so
// they are ended here.
void TutorialPointersController::OnDestroy() { Stop(); }

}  // namespace Zelv::Tutorial
