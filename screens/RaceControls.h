#pragma once
// The on-screen race controls: gas, brake and boost pedals (each only reports whether a finger is
// on it and squashes its image while pressed), the pedal holder the race input model reads, and the
// nitro button that switches between two looks. Every pointer counts on its own: the mouse and
// several fingers can hold different pedals at once, and a pedal stays pressed until the last
// pointer on it lets go.
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "progression/tutorial/TutorialElements.h"
#include "rover/race/RaceServices.h"
#include "ui/Buttons.h"

#include <set>

namespace Zelv::UI {

// OnDownDelegate (the tutorial's too) hears every press.
class RoverControlButton : public engine::Component,
                           public engine::ui::IPointerDownHandler,
                           public engine::ui::IPointerUpHandler,
                           public Tutorial::TutorialControlButtonInput {
public:
    engine::Ref<engine::ui::Graphic> _targetGraphic;
    engine::Vector2 _onPressedScale{1, 0.8f};
    float _onPressedTime = 0.15f;

    CoreToolkit::HandlerList<engine::ui::PointerEventData&> OnUpDelegate;
    bool IsPressed = false;


    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    virtual void SetColor(const engine::ui::ColorF& c);
    void OnDisable() override;
    void OnDestroy() override { _tween.Kill(); }

    int PointersHolding() const { return int(_pointers.size()); }

private:
    void ScaleTo(engine::Vector3 target);
    engine::tween::Tween _tween;
    std::set<int> _pointers;
};

class RoverControlBoostButton : public AnimatedButtonWithGrayscale {
public:
    engine::Ref<engine::ui::Graphic> _mainGraphic, _otherGraphic;
    void SwitchButtonToMain(bool isActiveMain);
    void OnDisable() override;
};

// The scene's holder of the three pedals; while it exists the race input model reads them (the
// keyboard keeps working beside them).
class TouchInput : public engine::Component, public Physics::ITouchPedals {
public:
    engine::Ref<RoverControlButton> UiButtonThrottle, UiButtonBrake, UiButtonBoost;

    static TouchInput* Instance();

    bool GasPressed() const override { return Held(UiButtonThrottle); }
    bool BrakePressed() const override { return Held(UiButtonBrake); }
    bool BoostPressed() const override { return Held(UiButtonBoost); }

    void Awake() override;
    void OnDestroy() override;

private:
    static bool Held(const engine::Ref<RoverControlButton>& b) {
        auto* p = b.Get();
        return p && p->IsPressed && p->GetGameObject()->ActiveInHierarchy();
    }
    Physics::ITouchPedals* _previous = nullptr;
};

}  // namespace Zelv::UI
