#pragma once
// The pieces the tutorial puts on interface objects: the element that lifts an object above the
// shadow for one step and reports its use, the scale-in of a speech bubble, and the boost button's
// request of its step.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"

#include <optional>

namespace Zelv::UI {
class CustomButton;
class ScaleAnimationUI;
}  // namespace Zelv::UI

namespace Zelv::Tutorial {

class TutorialStepContext;

// The presses and releases of a garage part card, as the tutorial listens to them (the garage's
// list cards carry it). OnPointerUpEVT is raised by the release of a tap.
class TutorialPartMoverInput {
public:
    virtual ~TutorialPartMoverInput() = default;
    CoreToolkit::HandlerList<> OnPointerUpEVT;
    CoreToolkit::HandlerList<> OnPointerDownEVT;
};

// The press of a race control button, as the tutorial listens to it (the race pedals carry it).
class TutorialControlButtonInput {
public:
    virtual ~TutorialControlButtonInput() = default;
    CoreToolkit::HandlerList<engine::ui::PointerEventData&> OnDownDelegate;
};

// Added to a lifted object for the length of a step: draws it and takes its input above the shadow,
// listens to the object's own input and reports its use; destroying it undoes all of that.
class TutorialClickableElement : public engine::Component {
public:
    CoreToolkit::HandlerList<TutorialStepContext*> OnClick;

    // Lifts the object and attaches the listener.
    void Init(TutorialStepContext* context);
    void RemoveAllListeners();

    // The canvas it lifts the object with: its own, or the object's own canvas it borrowed.
    engine::ui::Canvas* LiftCanvas() const { return _overrideCanvas.Get(); }
    bool AddedCanvas() const { return _addedCanvas; }
    bool Listening() const { return _listening; }

    void OnEnable() override;
    void OnDestroy() override;

private:
    void Use();
    void ApplySorting();
    void StartPulse();

    engine::Ref<engine::ui::Canvas> _overrideCanvas;
    engine::Ref<engine::ui::GraphicRaycaster> _raycaster;
    TutorialPartMoverInput* _spm = nullptr;
    TutorialControlButtonInput* _rcb = nullptr;
    engine::Ref<engine::ui::Button> _btn;
    engine::Ref<UI::CustomButton> _cbtn;
    TutorialStepContext* _context = nullptr;
    engine::Ref<UI::ScaleAnimationUI> _animationScaleUI;
    engine::tween::Sequence _animationScaleUISequience;
    bool _animationAllreadyHave = false;

    bool _addedCanvas = false;
    bool _addedRaycaster = false;
    // The sorting of an object's own canvas before it was lifted.
    struct SavedSorting {
        bool overrideSorting = false;
        int sortingOrder = 0;
    };
    std::optional<SavedSorting> _savedSorting;
    bool _listening = false;
    engine::Ref<engine::Component> _spmOwner, _rcbOwner;
    uint64_t _upToken = 0, _downToken = 0, _rcbToken = 0, _btnToken = 0, _cbtnToken = 0;
};

// Scales a speech bubble in when it shows and out when it hides.
class TutorialPreviewObjectAnimation : public engine::Component {
public:
    static constexpr float TIME = 0.25f;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { _tween.Kill(); }

private:
    engine::tween::Tween _tween;
};

// Asks for the boost-button step whenever its object is enabled (the manager refuses that step).
class TutorialBoosterButton : public engine::Component {
public:
    void OnEnable() override;
};

}  // namespace Zelv::Tutorial
