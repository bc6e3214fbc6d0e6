#pragma once
// A small animator: parameters (float, int, bool, trigger), states that play clips, and transitions
// on conditions. A clip sets sprite frames (on the object's SpriteRenderer) and property curves on
// the object or a child by path:
//   "position.x" "position.y" "rotation" "scale" "scale.x" "scale.y" (local transform)
//   "color.r" "color.g" "color.b" "color.a" (SpriteRenderer colour, 0..1)
//   "active" (object active when > 0.5)   "material.<name>" (a float of the renderer's own material)
// Controllers are content: content/Render/animators/<name>.json
//   { "parameters": { "_direction": {"type": "Int", "default": 0}, "Impulse": {"type": "Trigger"} },
//     "defaultState": "Idle",
//     "states": { "Idle": {"clip": "idle", "speed": 1} },
//     "clips": { "idle": { "length": 1, "loop": true, "frameRate": 12, "frames": ["Sheet/a", "Sheet/b"],
//                          "tracks": [ {"path": "Blades", "property": "rotation", "curve": [[0, 0], [1, 360]]} ] } },
//     "transitions": [ { "from": "Any", "to": "Shake", "exitTime": 0.9,
//                        "conditions": [ {"parameter": "Impulse", "mode": "If"} ] } ] }
// Condition modes: If, IfNot (bools, triggers), Greater, Less, Equals, NotEqual (numbers, with "threshold").
// A transition from "Any" never re-enters the state the animator is in.
// A transition without conditions needs an exitTime. Transitions are checked in listed order once
// a frame; the first that holds is taken (a trigger it used is reset). Changes are cuts.
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/render/Sprite.h"
#include "engine/tween/AnimationCurve.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

#define ROVER_RENDER_ANIMATOR_PARAMETER(X) X(Float, 0) X(Int, 1) X(Bool, 2) X(Trigger, 3)
ROVER_NAMED_ENUM(AnimatorParameterType, int, ROVER_RENDER_ANIMATOR_PARAMETER)
#define ROVER_RENDER_CONDITION_MODE(X) X(If, 0) X(IfNot, 1) X(Greater, 2) X(Less, 3) X(Equals, 4) X(NotEqual, 5)
ROVER_NAMED_ENUM(AnimatorConditionMode, int, ROVER_RENDER_CONDITION_MODE)

struct AnimationTrack {
    std::string path;      // child path from the animator's object ("" for itself)
    std::string property;  // see above
    tween::AnimationCurve curve;
};

struct AnimationClip {
    std::string name;
    float length = 1;  // seconds
    bool loop = true;
    float frameRate = 12;
    std::vector<std::shared_ptr<const Sprite>> frames;
    std::vector<AnimationTrack> tracks;
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0;
};

struct AnimatorTransition {
    std::string from;  // a state, or "Any"
    std::string to;
    std::optional<float> exitTime;  // normalised time of the current state the transition waits for
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorState {
    std::string name;
    const AnimationClip* clip = nullptr;
    float speed = 1;
};

class AnimatorController {
public:
    struct Parameter {
        AnimatorParameterType type = AnimatorParameterType::Float;
        float value = 0;
    };
    // Loads content/Render/animators/<name>.json once; nullptr (logged) when missing or malformed.
    static std::shared_ptr<const AnimatorController> Get(std::string_view name);
    // From a document; nullptr with *error naming the fault.
    static std::shared_ptr<AnimatorController> FromText(std::string name, std::string_view json, std::string* error);

    std::string name;
    std::map<std::string, Parameter, std::less<>> parameters;
    std::map<std::string, AnimationClip, std::less<>> clips;
    std::map<std::string, AnimatorState, std::less<>> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;
};

class Animator : public Component {
public:
    std::string controller;  // name of the controller in content
    float speed = 1;

    void SetController(std::shared_ptr<const AnimatorController> c);
    const AnimatorController* Controller() const { return _controller.get(); }

    // Parameters: setting an unknown name or one of another type logs and changes nothing.
    void SetFloat(std::string_view name, float v);
    void SetInt(std::string_view name, int v);
    void SetBool(std::string_view name, bool v);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const;
    bool GetBool(std::string_view name) const;

    // Plays a state from a normalised time at once (layer 0 is the only layer).
    void Play(std::string_view state, int layer = 0, float normalizedTime = 0);
    const std::string& CurrentState() const { return _state; }
    // Time in the current state over its clip length (grows past 1 for looping clips).
    float NormalizedTime() const;
    // Advances by dt seconds (Update does it with the frame's delta).
    void Advance(float dt);

    static void DeclareFields(Fields<Animator>& f);
    void Awake() override;
    void Update() override;

private:
    AnimatorController::Parameter* Find(std::string_view name, AnimatorParameterType type, const char* what);
    void Apply();
    void Enter(const std::string& state, float normalizedTime);

    std::shared_ptr<const AnimatorController> _controller;
    std::map<std::string, AnimatorController::Parameter, std::less<>> _values;
    std::string _state;
    float _time = 0;
};

}  // namespace engine::render
