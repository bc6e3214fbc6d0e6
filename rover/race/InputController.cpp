/*
 * Buttons become smoothed axes that other code reads through reactive properties. Update takes one
 * button snapshot and hands it, with the frame's delta, to the two force methods. Each keeps its
 * running value in a member, so its result depends on the samples before it and it must be called
 * once per frame.
 */
#include "rover/race/InputController.h"

#include "engine/base/Time.h"
#include "engine/window/Input.h"
#include "rover/race/RaceServices.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

namespace {
// Lands exactly on b once it is within s, so the axis cannot overshoot and swing around its
// target.
float MoveTowards(float a, float b, float s) {
    if (std::fabs(b - a) <= s) return b;
    return a + s * (b > a ? 1.f : -1.f);
}
}  // namespace

PedalButtons InputController::ReadButtons() {
    PedalButtons b;
    if (auto* pedals = RaceServices().pedals) {
        b.gas = pedals->GasPressed();
        b.brake = pedals->BrakePressed();
        b.boost = pedals->BoostPressed();
    }
    // Keys are added to the on-screen pedals, not used instead of them, and work alone when there
    // are none.
    b.gas = b.gas || engine::Input::GetKey(SDLK_RIGHT) || engine::Input::GetKey(SDLK_d);
    b.brake = b.brake || engine::Input::GetKey(SDLK_LEFT) || engine::Input::GetKey(SDLK_a);
    b.boost = b.boost || engine::Input::GetKey(SDLK_SPACE);
    return b;
}

bool InputController::NitroKeyDown() { return engine::Input::GetKeyDown(SDLK_n); }

void InputController::Update() {
    if (RaceServices().track->CurrentTrackMode() != TrackModeValue::Level) return;
    const PedalButtons buttons = ReadButtons();
    const float dt = static_cast<float>(engine::Time::deltaTime);
    HorizontalForce.SetValue(GetHorizontalForce(buttons, dt));
    BoostForce.SetValue(GetBoostForce(buttons, dt));
}

float InputController::GetHorizontalForce(const PedalButtons& buttons, float dt) {
    _gasPressed = buttons.gas;
    _brakePressed = buttons.brake;
    if (_gasPressed || _brakePressed) OnInputPressed.Invoke();
    if (_brakePressed && !_gasPressed) {
        // Changing direction drops the opposite force at once: braking from 0.6 with dt 0.02 gives
        // 0 - 0.8 * 0.02 = -0.016.
        if (_xForce > 0) _xForce = 0;
        HorizontalForceTarget.SetValue(-1);
        _xForce = std::min(_xForce, MoveTowards(_xForce, -1, _pedalsAxisSensitivity * dt));
    } else if (_gasPressed && !_brakePressed) {
        if (_xForce < 0) _xForce = 0;
        HorizontalForceTarget.SetValue(1);
        _xForce = std::max(_xForce, MoveTowards(_xForce, 1, _pedalsAxisSensitivity * dt));
    } else {
        // Both pedals together count as none. At a gravity of 2 a full axis takes half a second to
        // return to 0.
        HorizontalForceTarget.SetValue(0);
        _xForce = MoveTowards(_xForce, 0, _pedalsAxisGravity * dt);
    }
    return _xForce;
}

float InputController::GetBoostForce(const PedalButtons& buttons, float dt) {
    if (_boostPressed) OnInputPressed.Invoke();
    _boostPressed = buttons.boost;
    if (_boostPressed)
        _boostForce = std::max(_boostForce, MoveTowards(_boostForce, 1, _boostAxisSensitivity * dt));
    else
        _boostForce = MoveTowards(_boostForce, 0, _boostAxisGravity * dt);
    return _boostForce;
}

void InputController::ResetAxes() {
    _xForce = _boostForce = 0;
    _gasPressed = _brakePressed = _boostPressed = false;
    HorizontalForce.SetValue(0);
    HorizontalForceTarget.SetValue(0);
    BoostForce.SetValue(0);
}

}  // namespace Zelv::Physics
