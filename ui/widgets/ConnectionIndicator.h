#pragma once
// The connection-problem mark: told that the connection is in trouble, it waits out the cooldown
// (short drops never show it), then shows its icon beeping: the icon's alpha follows the beep
// curve over each beep duration, again and again, until StopTimer hides it. Real time drives it
// (a paused race still shows the mark).
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/Graphic.h"

namespace Zelv::UI {

class UIConnectionProblemController : public engine::Component {
public:
    engine::Ref<engine::ui::Graphic> _icon;
    float _cooldown = 1.5f;
    float _beepDuration = 0.8f;
    // Alpha over one beep, time 0..1.
    engine::tween::AnimationCurve _beepAlphaCurve{{0, 1}, {0.5f, 0.25f}, {1, 1}};

    static void DeclareFields(engine::Fields<UIConnectionProblemController>& f);

    // The connection is in trouble: the wait starts (a second call while waiting or showing changes nothing).
    void Show();
    // The connection is back: the wait and the beeping stop, the icon is hidden.
    void StopTimer();
    bool Waiting() const { return _waiting; }
    bool Showing() const { return _showing; }

    void Awake() override;
    void Update() override;
    void OnDisable() override { StopTimer(); }
    // One step of real time (Update passes the frame's unscaled delta).
    void Advance(float dt);

private:
    void SetIcon(bool visible, float alpha);
    bool _waiting = false, _showing = false;
    float _t = 0;
};

}  // namespace Zelv::UI
