#pragma once
// Particle systems: emission over time and distance, bursts, start values (constant, random
// between two, curves), over-lifetime modules, gravity, emitter shapes, local or world simulation,
// inherited velocity, simulation speed, a particle cap and a seedable random source.
//
// A system advances in Update by the frame's scaled delta times simulationSpeed (Simulate for
// explicit steps). Each particle is the sprite (default "Fx/soft_dot") drawn startSize world units
// across, turned by its rotation, in its colour. Content values:
//   curve:    5 | [min, max] | {"curve": [[t, v, inTangent, outTangent], ...], "multiplier": m}
//             | {"min": <curve>, "max": <curve>}        (t is the normalised time: of the system for
//             start values and rates, of the particle's life for the over-lifetime modules)
//   gradient: "#RRGGBB[AA]" | [r, g, b, a] (0..1) | {"min": c, "max": c}
//             | {"colors": [[t, "#RRGGBB"], ...], "alphas": [[t, a], ...]}
#include "engine/base/EnumNames.h"
#include "engine/render/Drawable.h"
#include "engine/render/Sprite.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/tween/Gradient.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine::render {

// A number: constant, random between two constants, a curve, or random between two curves.
struct MinMaxCurve {
    enum class Mode { Constant, TwoConstants, Curve, TwoCurves };
    Mode mode = Mode::Constant;
    float constant = 0, constantMin = 0, constantMax = 0;
    tween::AnimationCurve curve, curveMin, curveMax;
    float multiplier = 1;

    MinMaxCurve() = default;
    MinMaxCurve(float c) : constant(c) {}  // NOLINT
    static MinMaxCurve Between(float a, float b);
    static MinMaxCurve FromCurve(tween::AnimationCurve c, float multiplier = 1);
    // t: normalised time; random: 0..1, picks between the two.
    float Evaluate(float t, float random = 0) const;
};

// A colour: constant, random between two colours, a gradient, or random between two gradients.
struct MinMaxGradient {
    enum class Mode { Color, TwoColors, Gradient, TwoGradients };
    Mode mode = Mode::Color;
    tween::ColorF color{1, 1, 1, 1}, colorMin{1, 1, 1, 1}, colorMax{1, 1, 1, 1};
    tween::Gradient gradient, gradientMin, gradientMax;

    MinMaxGradient() = default;
    MinMaxGradient(tween::ColorF c) : color(c) {}  // NOLINT
    static MinMaxGradient Between(tween::ColorF a, tween::ColorF b);
    static MinMaxGradient FromGradient(tween::Gradient g);
    tween::ColorF Evaluate(float t, float random = 0) const;
};

struct Burst {
    float time = 0;  // seconds into the cycle
    MinMaxCurve count = 30;
    int cycles = 1;  // 0: every interval, forever
    float interval = 0.01f;
    float probability = 1;
};

#define ROVER_RENDER_PARTICLE_SHAPE(X) X(Point, 0) X(Circle, 1) X(Cone, 2) X(Edge, 3) X(Box, 4)
ROVER_NAMED_ENUM(ParticleShape, int, ROVER_RENDER_PARTICLE_SHAPE)
#define ROVER_RENDER_SIMULATION_SPACE(X) X(Local, 0) X(World, 1)
ROVER_NAMED_ENUM(SimulationSpace, int, ROVER_RENDER_SIMULATION_SPACE)

// Where particles start and which way they fly (in the emitter's space, +y is "up").
//   Point: at the centre, in a random direction;  Circle: inside radius (on its rim when
//   radiusThickness is 0), outwards;  Cone: from a disc of radius, upwards spread by angle (degrees);
//   Edge: along a line of length 2 * radius on x, upwards;  Box: inside boxSize, upwards.
struct ParticleShapeModule {
    bool enabled = true;
    ParticleShape shape = ParticleShape::Cone;
    float radius = 1;
    float radiusThickness = 1;  // 0: on the rim only, 1: the whole area
    float angle = 25;
    float arc = 360;  // degrees of the circle used (Circle, Cone's disc)
    Vector2 boxSize{1, 1};
    Vector2 position{0, 0};
    float rotation = 0;  // degrees
};

struct Particle {
    Vector2 position{0, 0};  // in the simulation space
    Vector2 velocity{0, 0};
    float rotation = 0;  // degrees
    float angularVelocity = 0;
    float startSize = 1, size = 1;
    tween::ColorF startColor{1, 1, 1, 1}, color{1, 1, 1, 1};
    float lifetime = 1, age = 0;
    float random = 0;  // 0..1, fixed per particle (the over-lifetime modules pick with it)
};

class ParticleSystem : public Drawable {
public:
    // --- main
    float duration = 5;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;
    bool prewarm = false;  // a looping system starts as if it had run one whole cycle
    MinMaxCurve startLifetime = 5, startSpeed = 5, startSize = 1, startRotation = 0;
    MinMaxGradient startColor;
    float gravityModifier = 0;  // times 9.81 units/s^2 downwards
    SimulationSpace simulationSpace = SimulationSpace::Local;
    float simulationSpeed = 1;
    int maxParticles = 1000;  // 0..kMaxParticles from content
    uint32_t randomSeed = 0;  // 0: a new seed each play
    // --- emission
    bool emission = true;
    MinMaxCurve rateOverTime = 10, rateOverDistance = 0;
    std::vector<Burst> bursts;
    ParticleShapeModule shape;
    float inheritVelocity = 0;  // share of the emitter's own velocity particles start with (world space)
    // --- over lifetime
    bool sizeOverLifetimeEnabled = false;
    MinMaxCurve sizeOverLifetime = 1;  // multiplies startSize
    bool colorOverLifetimeEnabled = false;
    MinMaxGradient colorOverLifetime;  // multiplies startColor
    bool velocityOverLifetimeEnabled = false;
    MinMaxCurve velocityX = 0, velocityY = 0;  // added, in the simulation space
    MinMaxCurve speedModifier = 1;
    MinMaxCurve rotationOverLifetime = 0;  // degrees per second
    // --- look
    SpriteRef sprite;

    static constexpr int kMaxParticles = 100000;
    // maxParticles within 0..kMaxParticles.
    static std::string CheckFields(const ParticleSystem& p);

    // --- control
    void Play();
    // Stops emitting; with clear, also removes the living particles.
    void Stop(bool clear = false);
    void Pause();
    void Clear();
    // Emits count particles now through the shape.
    void Emit(int count);
    // Emits one particle at a world position (the shape is not used; velocity from the shape's direction
    // unless given), with optional start overrides.
    void EmitAt(Vector2 worldPosition, std::optional<Vector2> velocity = std::nullopt, std::optional<float> size = std::nullopt,
                std::optional<float> lifetime = std::nullopt, std::optional<tween::ColorF> color = std::nullopt);
    // Seeds the random source (and keeps that seed for later plays).
    void SetSeed(uint32_t seed);
    // Advances by dt seconds of simulation time (already scaled by simulationSpeed).
    void Simulate(float dt);

    bool IsPlaying() const { return _playing && !_paused; }
    bool IsPaused() const { return _paused; }
    bool IsEmitting() const { return _playing && !_stopped; }
    // Playing, or with living particles.
    bool IsAlive() const { return IsEmitting() || !_particles.empty(); }
    int ParticleCount() const { return int(_particles.size()); }
    float SystemTime() const { return _time; }  // seconds into the current cycle
    const std::vector<Particle>& Particles() const { return _particles; }
    void SetParticles(std::vector<Particle> particles);

    Bounds2D GetBounds() const override;
    void Emit(const CameraView& view, const SortKey& key, DrawList& out) override;
    static void DeclareFields(Fields<ParticleSystem>& f);
    void Awake() override;
    void Update() override;

private:
    float Random();
    void Spawn(int count);
    float DueCount(float count) const;
    void SpawnOne(Vector2 pos, Vector2 vel, bool positionIsWorld);
    Vector2 EmitterPosition() const;
    Vector2 ToSimulation(Vector2 world) const;

    std::vector<Particle> _particles;
    uint32_t _state = 1;
    bool _playing = false, _paused = false, _stopped = false;
    float _time = 0, _delay = 0, _emitAccumulator = 0, _distanceAccumulator = 0;
    std::vector<int> _burstDone;
    std::optional<Vector2> _lastPosition;
    Vector2 _emitterVelocity{0, 0};
};

// Views of one group of a system's settings, for components that keep them and adjust the system
// later; a view of a destroyed system does nothing and reads the defaults.
class ParticleMainModule {
public:
    ParticleMainModule() = default;
    explicit ParticleMainModule(ParticleSystem* system) : _system(system) {}
    explicit operator bool() const { return _system.Get() != nullptr; }
    MinMaxGradient StartColor() const { auto* s = _system.Get(); return s ? s->startColor : MinMaxGradient{}; }
    void SetStartColor(const MinMaxGradient& c) const { if (auto* s = _system.Get()) s->startColor = c; }

private:
    Ref<ParticleSystem> _system;
};

class ParticleEmissionModule {
public:
    ParticleEmissionModule() = default;
    explicit ParticleEmissionModule(ParticleSystem* system) : _system(system) {}
    explicit operator bool() const { return _system.Get() != nullptr; }
    MinMaxCurve RateOverTime() const { auto* s = _system.Get(); return s ? s->rateOverTime : MinMaxCurve{}; }
    void SetRateOverTime(const MinMaxCurve& r) const { if (auto* s = _system.Get()) s->rateOverTime = r; }

private:
    Ref<ParticleSystem> _system;
};

}  // namespace engine::render

#include <nlohmann/json_fwd.hpp>
namespace engine::render {
void from_json(const nlohmann::json& j, MinMaxCurve& c);
void from_json(const nlohmann::json& j, MinMaxGradient& g);
void from_json(const nlohmann::json& j, Burst& b);
void from_json(const nlohmann::json& j, ParticleShapeModule& s);
}  // namespace engine::render
