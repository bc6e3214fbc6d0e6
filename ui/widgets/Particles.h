#pragma once
// Particles drawn by the interface: a particle system that lives in its graphic's rect (local
// space, canvas units, y up) and draws in the canvas order, and the accrual effect that sprays
// particles from a source and homes them onto a target.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

using engine::render::MinMaxCurve;
using engine::render::Particle;

class UIParticleSystem : public engine::ui::Graphic {
public:
    std::string sprite = "Fx/soft_dot";
    int maxParticles = 200;
    MinMaxCurve startLifetime = 1;  // seconds
    MinMaxCurve startSpeed = 0;     // canvas units a second, away from the centre
    MinMaxCurve startSize = 16;     // canvas units across
    float shapeRadius = 0;          // particles start inside this circle about the centre
    engine::Vector2 gravity{0, 0};  // canvas units a second squared
    float endSize = 1;              // size multiplier at the end of a life (linear from 1)
    float endAlpha = 0;             // alpha multiplier at the end of a life (linear from 1)
    bool useUnscaledTime = true;

    static void DeclareFields(engine::Fields<UIParticleSystem>& f);

    // Emits count particles through the shape (fewer when the cap is reached).
    void Emit(int count);
    // Emits one particle at a local position, with an optional lifetime.
    void EmitAt(engine::Vector2 local, std::optional<float> lifetime = std::nullopt);
    void SetSeed(uint32_t seed) { _state = seed ? seed : 1; }
    void Stop(bool clear = true);
    void Clear() { _particles.clear(); }
    int ParticleCount() const { return int(_particles.size()); }
    const std::vector<Particle>& Particles() const { return _particles; }
    // Replaces the living particles (at most the cap are kept).
    void SetParticles(std::vector<Particle> particles);
    void Simulate(float dt);

    void Update() override;
    void Populate(engine::ui::MeshSink& sink, const engine::ui::Rect& rect, const engine::ui::Affine& world,
                  const engine::ui::ColorF& tint) override;
    bool HitTest(const engine::ui::Rect&, engine::Vector2) const override { return false; }

private:
    float Random();
    void Spawn(engine::Vector2 pos, engine::Vector2 velocity, std::optional<float> lifetime);
    std::vector<Particle> _particles;
    uint32_t _state = 2463534242u;
};

// Sprays particles from its systems and, a moment after the last of them, flies them to a target.
class AccrualParticlesControllerUI : public engine::Component {
public:
    engine::Ref<UIParticleSystem> ParticleSystemTarget;
    engine::Ref<UIParticleSystem> ParticleSystemUnderlay;
    bool RandomSeed = false;
    // Requested amount -> particle count (evaluated at the amount). Unset: the amount itself.
    std::optional<MinMaxCurve> EmitCountConverterCurve;
    float ParticlesEmitDuration = 0.225f;
    bool MoveUnderlayParticles = false;
    engine::Ref<engine::Transform> TargetTransform;
    float ParticlesMoveOverrideDelay = 0.85f;
    int DebugEmitCount = 200;

    static void DeclareFields(engine::Fields<AccrualParticlesControllerUI>& f);

    void CustomEmit(int count, bool oneToOne);
    void StopAnimation();
    void Emit(float playbackTime, int count);
    bool IsMoveOverride() const { return _isMoveOverride; }
    bool Emitting() const { return static_cast<bool>(_routine); }
    engine::Vector2 LocalTargetPosition() const { return _localTarget; }
    // One homing step over dt: every particle moves toward the target by at most its distance over
    // its remaining life times dt (the end-of-frame hook runs it while homing is on).
    void ParticlesMoveOverride(float dt);

    void Awake() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    engine::Routine EmitRoutine(int count);
    bool _isMoveOverride = false;
    engine::Vector2 _localTarget{0, 0};
    std::vector<Particle> ParticlesArray;
    engine::RoutineHandle _routine;
};

// Nearest integer, a half going to the even neighbour.
int RoundToEven(float v);

void RegisterParticleComponents();

}  // namespace Zelv::UI
