#pragma once
// What a special part shows of its behaviour's state: flames, smoke, wind, sparks and glow through
// a particle system, a turning or squashing blade, and the belt of a track wheel drawn as a line.
// The behaviours keep plain state; this turns it into particles and transforms once a frame, so a
// headless race never needs it.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"

namespace Zelv::Physics {

class ChainLine;

class SpecialPartLook : public engine::Component {
public:
    engine::Ref<engine::render::ParticleSystem> _particles;  // flame, smoke, wind, sparks or glow
    float particleRate = 40;                                  // per second at full effect
    engine::Ref<engine::GameObject> _spin;                    // a blade, fan or rotor
    float spinSpeed = 900;                                    // degrees per second at full effect
    bool squashBlade = false;  // the blade turns about its own x axis: drawn as a squash of its height
    // A belt or chain drawn as a line. The line takes the points' positions when they have any (a
    // track wheel's belt), else keeps its own (a chain around a fixed bar); its texture scrolls by
    // the points' "_MainTexOffsetX", or by their "_Speed" (a chain's travel) x beltScroll repeats.
    engine::Ref<engine::render::LineRenderer> _belt;
    engine::Ref<ChainLine> _beltPoints;
    float beltScroll = 1;

    // What was shown last frame, for tests: the share of the effect (0..1) and the particle rate.
    float Shown() const { return _shown; }
    float ShownRate() const { return _rate; }

    // One frame of dt seconds.
    void Show(float dt);

protected:
    void LateUpdate() override;

private:
    float Effect(float dt);
    int _lastCount = -1;
    float _hold = 0;
    float _shown = 0, _rate = 0, _angle = 0;
};

}  // namespace Zelv::Physics
