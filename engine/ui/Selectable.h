#pragma once
// Interactive controls: the selectable base with colour-tint transitions, buttons, toggles and
// sliders.
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

#include "engine/ui/Signal.h"

namespace engine::ui {

struct ColorBlock {
    ColorF normalColor{1, 1, 1, 1};
    ColorF highlightedColor{0.96f, 0.96f, 0.96f, 1};
    ColorF pressedColor{0.78f, 0.78f, 0.78f, 1};
    ColorF selectedColor{0.96f, 0.96f, 0.96f, 1};
    ColorF disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};
void from_json(const nlohmann::json& j, ColorBlock& b);

#define ROVER_UI_TRANSITION(X) X(None, 0) X(ColorTint, 1) X(SpriteSwap, 2) X(Animation, 3)
ROVER_NAMED_ENUM(Transition, int, ROVER_UI_TRANSITION)
#define ROVER_UI_SELECTION_STATE(X) X(Normal, 0) X(Highlighted, 1) X(Pressed, 2) X(Selected, 3) X(Disabled, 4)
ROVER_NAMED_ENUM(SelectionState, int, ROVER_UI_SELECTION_STATE)

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    Ref<Graphic> targetGraphic;

    static void DeclareFields(Fields<Selectable>& f);

    // Interactable itself and allowed by the canvas groups above it.
    bool IsInteractable() const;
    void SetInteractable(bool v);
    SelectionState CurrentState() const;
    bool IsPressed() const { return _pointerDown && _pointerInside; }
    bool IsHighlighted() const { return _pointerInside && !_pointerDown; }

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

protected:
    // Shows the state: the colour tint of the target graphic (instant: no fade).
    virtual void DoStateTransition(SelectionState state, bool instant);
    void Refresh(bool instant);
    bool _pointerDown = false, _pointerInside = false, _selected = false;

private:
    SelectionState _shown = SelectionState::Normal;
    bool _groupsAllow = true;
};

class Button : public Selectable, public IPointerClickHandler {
public:
    Signal<> onClick;
    static void DeclareFields(Fields<Button>& f) { f.template Include<Selectable>(); }
    // Runs the click handlers when interactable.
    void OnPointerClick(PointerEventData& e) override;
    void Press();
};

// On and off; shows `graphic` while on.
class ToggleGroup;

// On or off; in a group, at most one of the group's active toggles is on (see ToggleGroup).
class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn = false;
    Ref<Graphic> graphic;
    Ref<ToggleGroup> group;
    Signal<bool> onValueChanged;

    static void DeclareFields(Fields<Toggle>& f);
    // In a group: turning one on turns the others off; the last one on of a group that does not
    // allow switching off stays on.
    void SetIsOn(bool on, bool notify = true);
    // Moves it to another group (nullptr: none), as SetIsOn(isOn) would see it there.
    void SetGroup(ToggleGroup* g);
    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class ToggleGroup;
    void Apply(bool on, bool notify);  // the value without asking the group
    ToggleGroup* _registered = nullptr;
};

// A set of toggles of which at most one is on. With allowSwitchOff false, one of its active
// toggles is always on once it has started (the first, when none was).
class ToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    static void DeclareFields(Fields<ToggleGroup>& f);
    bool AnyTogglesOn() const;
    // The active toggles that are on (one, but more while content set several and it has not started).
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* FirstActiveToggle() const;
    const std::vector<Toggle*>& Toggles() const { return _toggles; }
    // Every toggle off, even when switching off is not allowed.
    void SetAllTogglesOff(bool notify = true);
    // Turns every toggle but `on` off.
    void NotifyToggleOn(Toggle& on, bool notify = true);
    // At most one on, and one when switching off is not allowed.
    void EnsureValidState();
    void Start() override { EnsureValidState(); }
    void OnDestroy() override;

private:
    friend class Toggle;
    std::vector<Toggle*> _toggles;
};

#define ROVER_UI_SLIDER_DIRECTION(X) X(LeftToRight, 0) X(RightToLeft, 1) X(BottomToTop, 2) X(TopToBottom, 3)
ROVER_NAMED_ENUM(SliderDirection, int, ROVER_UI_SLIDER_DIRECTION)

// A value between min and max shown by the fill rect's anchors (and the handle's); dragging over
// the slider sets it.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    SliderDirection direction = SliderDirection::LeftToRight;
    float minValue = 0, maxValue = 1;
    bool wholeNumbers = false;
    Signal<float> onValueChanged;

    static void DeclareFields(Fields<Slider>& f);
    float Value() const { return _value; }
    void SetValue(float v, bool notify = true);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);
    // Tweens the value (the loading screen's progress).
    tween::Tween DoValue(float target, float duration, bool ignoreTimeScale = false);

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnEnable() override;

private:
    void UpdateVisuals();
    void SetFromPointer(Vector2 screen);
    float _value = 0;
};

}  // namespace engine::ui
