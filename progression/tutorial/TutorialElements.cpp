/*
 * Lifts interface objects above the tutorial's shadow, reports when the player uses them, and
 * animates the speech bubbles. TutorialClickableElement::Init finds or adds a canvas and a
 * raycaster, then subscribes to one input of the object; that input leads to Use, which raises
 * OnClick with the step's context. OnDestroy reverses the lift, guided by flags that tell added
 * components from borrowed ones. When two steps in a row lift the same object, the new element
 * takes over the canvas, the raycaster and those flags from the one being destroyed.
 */
#include "progression/tutorial/TutorialElements.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "progression/tutorial/TutorialManager.h"
#include "ui/Buttons.h"
#include "ui/widgets/ElementAnimations.h"

#include <utility>

namespace Zelv::Tutorial {

using engine::tween::EaseType;
using engine::tween::Tweens;

// ---- the lifted element ------------------------------------------------------------------------

void TutorialClickableElement::ApplySorting() {
    auto* canvas = _overrideCanvas.Get();
    // OnEnable calls this as well and may come before Init has settled on a canvas.
    if (!canvas) return;
    canvas->overrideSorting = true;
    canvas->sortingOrder = TutorialManager::LIFTED_SORTING_ORDER;
}

void TutorialClickableElement::Init(TutorialStepContext* context) {
    _context = context;
    auto* object = GetGameObject();
    // The element of the step before, on its way out at the end of this frame, hands its lift over.
    for (auto* before : object->GetComponents<TutorialClickableElement>())
        if (before != this && before->IsDestroying() && before->_overrideCanvas.Get()) {
            // Both the references and the duty to clean up move here. Left with its flags, the old
            // element would destroy or reset the canvas at the end of the frame, while the new
            // step still needs it.
            _overrideCanvas = before->_overrideCanvas;
            _raycaster = before->_raycaster;
            _addedCanvas = std::exchange(before->_addedCanvas, false);
            _addedRaycaster = std::exchange(before->_addedRaycaster, false);
            // The sorting from before the first lift travels along. If the object's order was 3,
            // reading it afresh now would save LIFTED_SORTING_ORDER, and 3 would never come back.
            _savedSorting = std::exchange(before->_savedSorting, std::nullopt);
            before->_overrideCanvas = {};
            before->_raycaster = {};
        }
    // An object with a canvas of its own is lifted by that canvas, its sorting put back afterwards;
    // left at its own sorting it would stay under the shadow with nothing on it reachable.
    if (!_overrideCanvas.Get()) {
        if (auto* own = object->GetComponent<engine::ui::Canvas>()) {
            _overrideCanvas = own;
            // Has to be read before ApplySorting below overwrites both values.
            _savedSorting = SavedSorting{own->overrideSorting, own->sortingOrder};
        } else {
            _overrideCanvas = object->AddComponent<engine::ui::Canvas>();
            _addedCanvas = true;
        }
    }
    ApplySorting();
    if (!_raycaster.Get()) {
        if (auto* raycaster = object->GetComponent<engine::ui::GraphicRaycaster>()) {
            _raycaster = raycaster;
        } else {
            _raycaster = object->AddComponent<engine::ui::GraphicRaycaster>();
            _addedRaycaster = true;
        }
    }
    // A highlight-only object stays lifted but gets no listener and no pulse, so Listening()
    // remains false for it.
    if (context && context->InList(context->HighlightOnly, object)) return;

    engine::Ref<TutorialClickableElement> self(this);
    auto use = [self] {
        if (auto* s = self.Get()) s->Use();
    };
    // The first input found, in this order only.
    if (auto* spm = object->GetComponent<TutorialPartMoverInput>()) {
        _spm = spm;
        // The input interfaces are not engine components, so a raw pointer to one cannot tell when
        // its object is gone. The Ref to the same object seen as a Component can, and
        // RemoveAllListeners checks it before touching the pointer.
        _spmOwner = dynamic_cast<engine::Component*>(spm);
        _upToken = spm->OnPointerUpEVT.Add(use);
        // With OnPointerDownEnd the press reports a use as well as the release; otherwise
        // _downToken stays 0.
        if (context && context->OnPointerDownEnd) _downToken = spm->OnPointerDownEVT.Add(use);
    } else if (auto* rcb = object->GetComponent<TutorialControlButtonInput>()) {
        _rcb = rcb;
        _rcbOwner = dynamic_cast<engine::Component*>(rcb);
        _rcbToken = rcb->OnDownDelegate.Add([use](engine::ui::PointerEventData&) { use(); });
    } else if (auto* btn = object->GetComponent<engine::ui::Button>()) {
        _btn = btn;
        _btnToken = btn->onClick.Add(use);
    } else if (auto* cbtn = object->GetComponent<UI::CustomButton>()) {
        _cbtn = cbtn;
        _cbtnToken = cbtn->OnPointerDownEvt.Add([use](engine::ui::PointerEventData&) { use(); });
    }
    _listening = _spm || _rcb || _btn.Get() || _cbtn.Get();

    // (texts lay themselves out as they draw, so the lifted ones need no refresh)
    if (context && context->InList(context->EnableAnimationOnThisObjects, object)) StartPulse();
}

void TutorialClickableElement::StartPulse() {
    auto* object = GetGameObject();
    auto* anim = object->GetComponent<UI::ScaleAnimationUI>();
    // Remembered for OnDestroy: an animation the object already had is rewound and kept, while one
    // added here is killed and removed.
    _animationAllreadyHave = anim != nullptr;
    if (!anim) {
        anim = object->AddComponent<UI::ScaleAnimationUI>();
        anim->Setup(object->GetComponent<engine::ui::RectTransform>(), 0.35f, {1, 1}, {1.3f, 1.3f}, EaseType::OutSine);
    }
    _animationScaleUI = anim;
    auto seq = anim->GetAnimationSequence();
    if (!seq) return;
    _animationScaleUISequience = *seq;
    // The loop count of -1 means endless, and Yoyo runs each second pass backwards, so an added
    // animation swings between scale 1 and 1.3 until OnDestroy stops it.
    _animationScaleUISequience.SetLoops(-1, engine::tween::LoopType::Yoyo).SetDelay(0.25).Goto(0.25).Play();
}

void TutorialClickableElement::Use() {
    if (OnClick.Count()) OnClick.Invoke(_context);
    // The context is checked after OnClick because a handler may end the step and dispose of it.
    if (_context && !_context->Disposed() && _context->RemoveListenersOnClick) RemoveAllListeners();
}

// Reached from Use when the step wants a single report, and again from OnDestroy. It ends the
// listening only; the object stays lifted until the element is destroyed.
void TutorialClickableElement::RemoveAllListeners() {
    if (_spm && _spmOwner.Get()) {
        _spm->OnPointerUpEVT.Remove(_upToken);
        _spm->OnPointerDownEVT.Remove(_downToken);
    }
    if (_rcb && _rcbOwner.Get()) _rcb->OnDownDelegate.Remove(_rcbToken);
    if (auto* b = _btn.Get()) b->onClick.Remove(_btnToken);
    if (auto* b = _cbtn.Get()) b->OnPointerDownEvt.Remove(_cbtnToken);
    _upToken = _downToken = _rcbToken = _btnToken = _cbtnToken = 0;
    _listening = false;
}

void TutorialClickableElement::OnEnable() { ApplySorting(); }

void TutorialClickableElement::OnDestroy() {
    RemoveAllListeners();
    // Components that were found on the object, not added, are left in place.
    if (_addedRaycaster)
        if (auto* r = _raycaster.Get()) engine::Destroy(r);
    if (_animationScaleUI.Get() || _animationScaleUISequience) {
        if (!_animationAllreadyHave) {
            _animationScaleUISequience.Kill();
            if (auto* a = _animationScaleUI.Get()) engine::Destroy(a);
        } else {
            _animationScaleUISequience.Rewind();
        }
        // A killed pulse stops wherever it was, at 1.2 for instance, so the scale is put back to 1
        // by hand.
        GetGameObject()->GetTransform()->SetLocalScale({1, 1, 1});
    }
    // Empty when a following element has taken the canvas over, and then nothing is undone here.
    if (auto* canvas = _overrideCanvas.Get()) {
        if (_addedCanvas) {
            // Destruction takes effect only at the end of the frame, so the sorting is dropped
            // first and the object leaves its lifted place at once.
            canvas->sortingOrder = 0;
            canvas->overrideSorting = false;
            engine::Destroy(canvas);
        } else if (_savedSorting) {
            canvas->overrideSorting = _savedSorting->overrideSorting;
            canvas->sortingOrder = _savedSorting->sortingOrder;
        }
    }
}

// ---- bubbles -----------------------------------------------------------------------------------

namespace {
engine::tween::Tween ScaleTo(engine::GameObject* o, float to, engine::Component& owner) {
    // Starts from the current scale, so a bubble hidden while still growing, at 0.4 say, shrinks
    // from 0.4 with no jump. The duration is TIME whatever the distance.
    const float from = o->GetTransform()->LocalScale().x;
    // The tween's callback may run after the object is gone, so it holds a Ref and checks it at
    // each step.
    engine::Ref<engine::GameObject> ref(o);
    return Tweens::Value(from, to, TutorialPreviewObjectAnimation::TIME,
                         [ref](float s) {
                             if (auto* x = ref.Get()) x->GetTransform()->SetLocalScale({s, s, 1});
                         })
        .SetEase(EaseType::InOutQuint)
        .SetLink(owner);
}
}  // namespace

void TutorialPreviewObjectAnimation::OnEnable() {
    // A hide tween may still be running, and the two would write opposite scales to the same
    // object. The scale is then set to 0 before ScaleTo reads it as its start.
    _tween.Kill();
    GetGameObject()->GetTransform()->SetLocalScale({0, 0, 1});
    _tween = ScaleTo(GetGameObject(), 1, *this);
}

void TutorialPreviewObjectAnimation::OnDisable() {
    _tween.Kill();
    _tween = ScaleTo(GetGameObject(), 0, *this);
}

// ---- boost button --------------------------------------------------------------------------------

void TutorialBoosterButton::OnEnable() {
    // Nothing is requested while no tutorial service is set.
    if (auto* tutorial = Flow::Services().tutorial) tutorial->Step(TutorialStep::BoostButton, false);
}

}  // namespace Zelv::Tutorial
