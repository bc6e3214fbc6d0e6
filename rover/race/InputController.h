#pragma once
// The race input model: the gas, brake and boost buttons become a pedal axis (-1..1), the
// direction it heads for (-1, 0, 1) and a boost axis (0..1), sampled once a frame while the track
// is in its level mode. On the desktop the keyboard presses the same buttons: Right or D is gas,
// Left or A is brake, Space is boost (N, the nitro key, is read by the nitro control).
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Singleton.h"
#include "engine/reactive/ReactiveProperty.h"

namespace Zelv::Physics {

struct PedalButtons {
    bool gas = false, brake = false, boost = false;
};

class InputController : public CoreToolkit::MBSingleton<InputController> {
public:
    float _pedalsAxisSensitivity = 0.8f;
    float _pedalsAxisGravity = 2.f;
    float _boostAxisSensitivity = 15.f;
    float _boostAxisGravity = 15.f;

    // Raised on every sample with a pedal held, and by the boost from its second held sample on.
    static inline CoreToolkit::HandlerList<> OnInputPressed;

    engine::rx::ReactiveProperty<float> HorizontalForce{0};
    engine::rx::ReactiveProperty<float> HorizontalForceTarget{0};
    engine::rx::ReactiveProperty<float> BoostForce{0};

    // One sampling step each, with the frame's scaled delta.
    float GetHorizontalForce(const PedalButtons& buttons, float dt);
    float GetBoostForce(const PedalButtons& buttons, float dt);
    // The buttons as held now: the race screen's pedals, or the keyboard.
    static PedalButtons ReadButtons();
    // The nitro key went down this frame.
    static bool NitroKeyDown();

    float PedalAxis() const { return _xForce; }
    float BoostAxis() const { return _boostForce; }
    bool GasPressed() const { return _gasPressed; }
    bool BrakePressed() const { return _brakePressed; }
    bool BoostPressed() const { return _boostPressed; }

    // Tests: the axes and button states back to rest (the singleton lives with its scene).
    void ResetAxes();

protected:
    void Update() override;

private:
    float _xForce = 0;
    float _boostForce = 0;
    bool _gasPressed = false, _brakePressed = false, _boostPressed = false;
};

}  // namespace Zelv::Physics
