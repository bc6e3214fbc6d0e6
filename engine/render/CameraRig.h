#pragma once
// The virtual-camera rig. Virtual cameras describe where a camera would like to be; the brain on the
// real Camera's object follows the live one (highest priority among the enabled; the most recently
// enabled wins a tie) and blends when the live one changes.
//   follow        the target kept at screenPosition (0..1 of the view, 0.5 centred), approached with
//                 damping (seconds to close most of the gap; 0: at once, per axis);
//   lookAhead     seconds of the target's velocity to lead by (smoothed over lookAheadSmoothing seconds);
//   confiner      a polygon (world points) the view is kept inside: its bounding box bounds the view
//                 (a view larger than the box is centred on it); points may change at run time;
//   orthographicSize, and a noise channel for shake: amplitude (world units) x amplitudeGain,
//                 frequency (Hz) x frequencyGain, smooth noise on x, y and roll.
// The brain blends position and size from the outgoing camera's last state to the incoming one with
// the default blend (Cut, or EaseInOut / Linear over seconds), on scaled time unless ignoreTimeScale.
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Transform.h"

#include <vector>

namespace engine::render {

class Camera;

#define ROVER_RENDER_BLEND_STYLE(X) X(Cut, 0) X(EaseInOut, 1) X(Linear, 2)
ROVER_NAMED_ENUM(CameraBlendStyle, int, ROVER_RENDER_BLEND_STYLE)

struct CameraBlend {
    CameraBlendStyle style = CameraBlendStyle::EaseInOut;
    float time = 2;
};

struct CameraNoise {
    float amplitude = 0;  // world units
    float frequency = 1;  // Hz
    float amplitudeGain = 1;
    float frequencyGain = 1;
    float roll = 0;  // degrees at full amplitude
};

class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<Transform> follow;
    Vector2 damping{1, 1};
    Vector2 screenPosition{0.5f, 0.5f};
    float lookAhead = 0;
    float lookAheadSmoothing = 0.3f;
    float orthographicSize = 5;
    std::vector<Vector2> confiner;  // polygon; empty: none
    CameraNoise noise;

    // The pose this camera asks for now (after its last update).
    Vector2 Position() const { return _position; }
    float Roll() const { return _roll; }
    // Places it at once (no damping).
    void ForceCameraPosition(Vector2 p);
    // The follow target jumped by delta: move along without damping.
    void OnTargetObjectWarped(Vector2 delta);
    bool IsLive() const;
    // Advances its pose by dt for a view of the given aspect.
    void UpdatePose(float dt, float aspect);

    static const std::vector<VirtualCamera*>& All();  // enabled, in the order enabled
    static void DeclareFields(Fields<VirtualCamera>& f);
    void OnEnable() override;
    void OnDisable() override;

private:
    Vector2 _position{0, 0}, _lead{0, 0}, _lastTarget{0, 0};
    float _roll = 0, _noiseTime = 0;
    bool _placed = false, _hasTarget = false;
};

class CameraBrain : public Component {
public:
    CameraBlend defaultBlend;
    bool ignoreTimeScale = false;

    VirtualCamera* ActiveCamera() const { return _active.Get(); }
    bool IsBlending() const { return _blendTime > 0 && _blendElapsed < _blendTime; }
    // Picks the live camera, blends and moves this object's transform and Camera (LateUpdate does it).
    void Step(float dt);

    static void DeclareFields(Fields<CameraBrain>& f);
    void LateUpdate() override;

private:
    Ref<VirtualCamera> _active;
    Vector2 _fromPosition{0, 0};
    float _fromSize = 5, _fromRoll = 0;
    float _blendTime = 0, _blendElapsed = 0;
    CameraBlendStyle _blendStyle = CameraBlendStyle::Cut;
};

}  // namespace engine::render

#include <nlohmann/json_fwd.hpp>
namespace engine::render {
void from_json(const nlohmann::json& j, CameraBlend& b);
void from_json(const nlohmann::json& j, CameraNoise& n);
}  // namespace engine::render
