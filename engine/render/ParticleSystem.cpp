/*
 * Simulates and draws particles on the CPU. Update feeds scaled frame time to Simulate, which
 * measures the emitter's motion, ages and moves the living particles, then works out what is due
 * from the rates and bursts and hands the counts to Spawn. Spawn picks a place and direction from
 * the shape, and SpawnOne rolls the start values and stores the particle in simulation space; the
 * drawing Emit turns the stored particles into sprites. Random values come from one stream per
 * system, so the order of the draws is part of what a seed reproduces. Play must start emission,
 * but particles already alive, or added by hand, move without it.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/base/Numbers.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/SpriteRenderer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace engine::render {
namespace {

constexpr float kGravity = 9.81f;
// Moved on by Play for a system without a seed, so that systems started one after another get
// different random streams.
uint32_t g_seedCounter = 0x9e3779b9u;

tween::ColorF MulColor(tween::ColorF a, tween::ColorF b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
tween::ColorF LerpColor(tween::ColorF a, tween::ColorF b, float t) { return a + (b - a) * t; }

tween::ColorF ReadColor(const nlohmann::json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            unsigned v = 0;
            std::istringstream in(s.substr(1));
            in >> std::hex >> v;
            if (!in.fail()) {
                // Six digits get an opaque alpha appended: "#FF8000" becomes 0xFF8000FF, read as
                // 1, 0.502, 0, 1.
                if (s.size() == 7) v = (v << 8) | 0xff;
                return {float(v >> 24) / 255.f, float((v >> 16) & 255) / 255.f, float((v >> 8) & 255) / 255.f, float(v & 255) / 255.f};
            }
        }
        throw std::invalid_argument("colour \"" + s + "\" is not #RRGGBB or #RRGGBBAA");
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Starts at 1 so that a list of three numbers is opaque.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) c[i] = numbers::FloatOrThrow(j[i]);
        return {c[0], c[1], c[2], c[3]};
    }
    throw std::invalid_argument("expected a colour");
}

tween::AnimationCurve ReadCurve(const nlohmann::json& j) {
    if (!j.is_array()) throw std::invalid_argument("a curve is a list of [t, v, inTangent, outTangent]");
    std::vector<tween::Keyframe> keys;
    for (auto& k : j) {
        if (!k.is_array() || k.size() < 2) throw std::invalid_argument("a curve key is [t, v, inTangent, outTangent]");
        // Tangents left out are 0, so the curve runs flat through that key.
        keys.push_back({numbers::FloatOrThrow(k[0]), numbers::FloatOrThrow(k[1]), k.size() > 2 ? numbers::FloatOrThrow(k[2]) : 0.f, k.size() > 3 ? numbers::FloatOrThrow(k[3]) : 0.f});
    }
    return tween::AnimationCurve(std::move(keys));
}

}  // namespace

MinMaxCurve MinMaxCurve::Between(float a, float b) {
    MinMaxCurve c;
    c.mode = Mode::TwoConstants, c.constantMin = a, c.constantMax = b;
    return c;
}

MinMaxCurve MinMaxCurve::FromCurve(tween::AnimationCurve curve, float multiplier) {
    MinMaxCurve c;
    c.mode = Mode::Curve, c.curve = std::move(curve), c.multiplier = multiplier;
    return c;
}

// t is the place in the cycle or in a life, 0..1, and random picks the point between the two
// bounds. Passing the same random through a particle's life keeps it at one place between them; a
// fresh one each call would make it jitter. The multiplier applies to the curve modes alone.
float MinMaxCurve::Evaluate(float t, float random) const {
    switch (mode) {
        case Mode::Constant: return constant;
        case Mode::TwoConstants: return constantMin + (constantMax - constantMin) * random;
        case Mode::Curve: return curve.Evaluate(t) * multiplier;
        case Mode::TwoCurves: {
            float a = curveMin.Evaluate(t), b = curveMax.Evaluate(t);
            return (a + (b - a) * random) * multiplier;
        }
    }
    return constant;
}

MinMaxGradient MinMaxGradient::Between(tween::ColorF a, tween::ColorF b) {
    MinMaxGradient g;
    g.mode = Mode::TwoColors, g.colorMin = a, g.colorMax = b;
    return g;
}

MinMaxGradient MinMaxGradient::FromGradient(tween::Gradient gradient) {
    MinMaxGradient g;
    g.mode = Mode::Gradient, g.gradient = std::move(gradient);
    return g;
}

tween::ColorF MinMaxGradient::Evaluate(float t, float random) const {
    switch (mode) {
        case Mode::Color: return color;
        case Mode::TwoColors: return LerpColor(colorMin, colorMax, random);
        case Mode::Gradient: return gradient.Evaluate(t);
        case Mode::TwoGradients: return LerpColor(gradientMin.Evaluate(t), gradientMax.Evaluate(t), random);
    }
    return color;
}

// Accepts 5, [1, 3], {"curve": ...} or {"min": ..., "max": ...}. The target is reset first, so
// nothing from an earlier value shows through.
void from_json(const nlohmann::json& j, MinMaxCurve& c) {
    c = MinMaxCurve();
    if (j.is_number()) {
        c.constant = numbers::FloatOrThrow(j);
    } else if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
        c = MinMaxCurve::Between(numbers::FloatOrThrow(j[0]), numbers::FloatOrThrow(j[1]));
    } else if (j.is_object() && j.contains("curve")) {
        c = MinMaxCurve::FromCurve(ReadCurve(j["curve"]), (j.contains("multiplier") ? numbers::FloatOrThrow(j["multiplier"]) : 1.f));
    } else if (j.is_object() && j.contains("min") && j.contains("max")) {
        // The type of "min" decides for both ends: a number there makes "max" a number too, and a
        // multiplier is then not read.
        if (j["min"].is_number()) {
            c = MinMaxCurve::Between(numbers::FloatOrThrow(j["min"]), numbers::FloatOrThrow(j["max"]));
        } else {
            c.mode = MinMaxCurve::Mode::TwoCurves;
            c.curveMin = ReadCurve(j["min"]), c.curveMax = ReadCurve(j["max"]);
            c.multiplier = (j.contains("multiplier") ? numbers::FloatOrThrow(j["multiplier"]) : 1.f);
        }
    } else {
        throw std::invalid_argument("expected a number, [min, max], {\"curve\": ...} or {\"min\": ..., \"max\": ...}");
    }
}

void from_json(const nlohmann::json& j, MinMaxGradient& g) {
    g = MinMaxGradient();
    if (j.is_object() && j.contains("min") && j.contains("max")) {
        g = MinMaxGradient::Between(ReadColor(j["min"]), ReadColor(j["max"]));
    } else if (j.is_object() && (j.contains("colors") || j.contains("alphas"))) {
        std::vector<tween::GradientColorKey> ck;
        std::vector<tween::GradientAlphaKey> ak;
        // Content writes a key as [time, value] while the key structs take the value first, hence
        // the swapped indexes.
        for (auto& k : j.value("colors", nlohmann::json::array())) ck.push_back({ReadColor(k.at(1)), numbers::FloatOrThrow(k.at(0))});
        for (auto& k : j.value("alphas", nlohmann::json::array())) ak.push_back({numbers::FloatOrThrow(k.at(1)), numbers::FloatOrThrow(k.at(0))});
        g = MinMaxGradient::FromGradient(tween::Gradient(std::move(ck), std::move(ak)));
    } else {
        g = MinMaxGradient(ReadColor(j));
    }
}

void from_json(const nlohmann::json& j, Burst& b) {
    b = Burst();
    if (!j.is_object()) throw std::invalid_argument("a burst is {\"time\", \"count\", \"cycles\", \"interval\", \"probability\"}");
    b.time = (j.contains("time") ? numbers::FloatOrThrow(j["time"]) : 0.f);
    if (j.contains("count")) from_json(j["count"], b.count);
    if (j.contains("cycles")) {
        // 0 is allowed and means no limit: Simulate goes on firing at each interval until the
        // cycle ends.
        const auto cycles = numbers::IntegerOfJson<int>(j["cycles"]);
        if (!cycles || *cycles < 0) throw std::invalid_argument("a burst's cycles are a whole number of 0 or more");
        b.cycles = *cycles;
    }
    // The floor keeps repeated firings apart in time; at 0 an unlimited burst would be due again
    // at the same instant without end.
    b.interval = std::max(0.001f, (j.contains("interval") ? numbers::FloatOrThrow(j["interval"]) : 0.01f));
    b.probability = (j.contains("probability") ? numbers::FloatOrThrow(j["probability"]) : 1.f);
}

void from_json(const nlohmann::json& j, ParticleShapeModule& s) {
    s = ParticleShapeModule();
    if (!j.is_object()) throw std::invalid_argument("a shape is an object");
    // Giving a shape switches it on unless it says otherwise.
    s.enabled = j.value("enabled", true);
    if (j.contains("shape")) {
        auto parsed = EnumParse<ParticleShape>(j["shape"].get<std::string>());
        if (!parsed) throw std::invalid_argument("unknown shape " + j["shape"].dump());
        s.shape = *parsed;
    }
    s.radius = j.value("radius", s.radius);
    s.radiusThickness = j.value("radiusThickness", s.radiusThickness);
    s.angle = j.value("angle", s.angle);
    s.arc = j.value("arc", s.arc);
    if (j.contains("boxSize")) s.boxSize = {numbers::FloatOrThrow(j["boxSize"][0]), numbers::FloatOrThrow(j["boxSize"][1])};
    if (j.contains("position")) s.position = {numbers::FloatOrThrow(j["position"][0]), numbers::FloatOrThrow(j["position"][1])};
    s.rotation = (j.contains("rotation") ? numbers::FloatOrThrow(j["rotation"]) : 0.f);
}

// Answers 0 up to but not including 1. The top 24 bits are used because a float holds them
// exactly, so the division cannot round up to 1. The state must not be 0, from which the shifts
// would give 0 for ever.
float ParticleSystem::Random() {
    // xorshift32
    uint32_t x = _state;
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    _state = x;
    return float(x >> 8) / float(1u << 24);
}

void ParticleSystem::SetSeed(uint32_t seed) {
    randomSeed = seed;
    // 0 means no fixed seed: the state becomes 1, which Play takes as the sign to pick a fresh
    // one.
    _state = seed ? seed : 1;
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    // Resuming from a pause keeps the time, the accumulators and the bursts already fired; a
    // restart below resets them.
    if (_paused) {
        _paused = false;
        return;
    }
    // A system still emitting is left alone. One that was stopped starts again, and its remaining
    // particles live on beside the new ones.
    if (_playing && !_stopped) return;
    _playing = true, _stopped = false;
    _time = 0, _delay = startDelay, _emitAccumulator = 0, _distanceAccumulator = 0;
    _burstDone.assign(bursts.size(), 0);
    // Forgets the old position, so a move made between two plays is not counted as speed or as
    // distance to emit over.
    _lastPosition.reset();
    // A fixed seed restarts the same sequence at each restart. Without one, a state of 1 is
    // replaced once and later plays carry on the stream; the final "| 1u" keeps the state from
    // being 0.
    if (randomSeed) _state = randomSeed;
    else if (_state == 1) _state = (g_seedCounter += 0x6d2b79f5u) | 1u;
    // Runs one whole cycle at once in steps of 1/30 s, about 150 for a duration of 5, so a looping
    // effect appears already filled. It goes through Simulate, so a start delay uses up part of
    // it.
    if (prewarm && looping && duration > 0) {
        const float step = 1.f / 30.f;
        for (float t = 0; t < duration; t += step) Simulate(step);
    }
}

void ParticleSystem::Stop(bool clear) {
    // Ends emission while _playing stays set; living particles go on until their lifetime runs out
    // unless clear is given. The pause is lifted so that they can.
    _stopped = true;
    _paused = false;
    if (clear) Clear();
}

void ParticleSystem::Pause() {
    if (_playing) _paused = true;
}

void ParticleSystem::Clear() { _particles.clear(); }

void ParticleSystem::SetParticles(std::vector<Particle> particles) {
    _particles = std::move(particles);
    // Drops the entries past the limit; a negative limit counts as 0.
    if (int(_particles.size()) > maxParticles) _particles.resize(size_t(std::max(0, maxParticles)));
}

Vector2 ParticleSystem::EmitterPosition() const {
    Vector3 p = GetTransform()->Position();
    return {p.x, p.y};
}

Vector2 ParticleSystem::ToSimulation(Vector2 world) const {
    if (simulationSpace == SimulationSpace::World) return world;
    Vector3 l = GetTransform()->InverseTransformPoint({world.x, world.y, 0});
    return {l.x, l.y};
}

// Adds one particle, or does nothing when the system is full. pos and vel are in the emitter's
// local space unless positionIsWorld; in that case a locally simulated system converts the
// position here but expects a velocity that is already local, as EmitAt prepares it.
void ParticleSystem::SpawnOne(Vector2 pos, Vector2 vel, bool positionIsWorld) {
    if (int(_particles.size()) >= maxParticles) return;
    const float t = duration > 0 ? std::clamp(_time / duration, 0.f, 1.f) : 0;
    Particle p;
    // Kept for the particle's life and passed to the over-lifetime curves. The start values below
    // take a draw each, so size and speed, say, do not rise together.
    p.random = Random();
    // The floor keeps Simulate's division of age by lifetime away from zero.
    p.lifetime = std::max(1e-3f, startLifetime.Evaluate(t, Random()));
    p.startSize = p.size = startSize.Evaluate(t, Random());
    p.rotation = startRotation.Evaluate(t, Random());
    p.startColor = p.color = startColor.Evaluate(t, Random());
    if (simulationSpace == SimulationSpace::World) {
        if (!positionIsWorld) {
            Vector3 w = GetTransform()->TransformPoint({pos.x, pos.y, 0});
            pos = {w.x, w.y};
            // As a vector, the velocity takes the emitter's rotation and scale but not its
            // position.
            Vector3 v = GetTransform()->TransformVector({vel.x, vel.y, 0});
            vel = {v.x, v.y};
        }
        // Inherited motion is added in world space alone; locally simulated particles already move
        // along with their emitter.
        vel = vel + _emitterVelocity * inheritVelocity;
    } else if (positionIsWorld) {
        pos = ToSimulation(pos);
    }
    p.position = pos;
    p.velocity = vel;
    _particles.push_back(p);
}

void ParticleSystem::Spawn(int count) {
    const float t = duration > 0 ? std::clamp(_time / duration, 0.f, 1.f) : 0;
    for (int i = 0; i < count && int(_particles.size()) < maxParticles; ++i) {
        // Straight up from the origin is the start for a disabled shape, and the edge and box
        // shapes keep this direction.
        Vector2 pos{0, 0}, dir{0, 1};
        if (shape.enabled) {
            const float arc = std::clamp(shape.arc, 0.f, 360.f) * math::Deg2Rad;
            switch (shape.shape) {
                case ParticleShape::Point: {
                    float a = Random() * 2 * math::Pi;
                    dir = {std::cos(a), std::sin(a)};
                    break;
                }
                case ParticleShape::Circle: {
                    float a = Random() * arc;
                    float inner = 1 - std::clamp(shape.radiusThickness, 0.f, 1.f);
                    // The square root spreads particles evenly over the area instead of crowding
                    // the centre. With radius 2 and thickness 0.5, inner is 0.5 and a draw of 0.5
                    // gives 2 * sqrt(0.25 + 0.375) = 1.58; thickness 0 puts them on the rim
                    // itself.
                    float r = shape.radius * std::sqrt(inner * inner + (1 - inner * inner) * Random());
                    dir = {std::cos(a), std::sin(a)};
                    pos = dir * r;
                    break;
                }
                case ParticleShape::Cone: {
                    float u = (Random() * 2 - 1) * shape.radius * std::clamp(shape.radiusThickness, 0.f, 1.f);
                    pos = {u, 0};
                    float spread = std::clamp(shape.angle, 0.f, 90.f) * math::Deg2Rad;
                    // Directions fan out with the distance from the centre, as from the cone's apex.
                    float k = shape.radius > 0 ? u / shape.radius : (Random() * 2 - 1);
                    float a = k * spread;
                    // The angle is measured from straight up, hence sine for x. With radius 1 and
                    // angle 30, a start at 0.5 leans 15 degrees.
                    dir = {std::sin(a), std::cos(a)};
                    break;
                }
                case ParticleShape::Edge: pos = {(Random() * 2 - 1) * shape.radius, 0}; break;
                case ParticleShape::Box: pos = {(Random() - 0.5f) * shape.boxSize.x, (Random() - 0.5f) * shape.boxSize.y}; break;
            }
            // Rotation turns place and direction about the shape's own origin; the shape's
            // position is added afterwards and so is not turned.
            if (shape.rotation != 0) {
                float a = shape.rotation * math::Deg2Rad, c = std::cos(a), s = std::sin(a);
                pos = {pos.x * c - pos.y * s, pos.x * s + pos.y * c};
                dir = {dir.x * c - dir.y * s, dir.x * s + dir.y * c};
            }
            pos = pos + shape.position;
        }
        float speed = startSpeed.Evaluate(t, Random());
        SpawnOne(pos, dir * speed, false);
    }
}

// Adds particles at once whether or not the system is playing, up to the particle limit; the start
// curves are read at the current place in the cycle.
void ParticleSystem::Emit(int count) {
    if (count > 0) Spawn(count);
}

void ParticleSystem::EmitAt(Vector2 worldPosition, std::optional<Vector2> velocity, std::optional<float> size,
                            std::optional<float> lifetime, std::optional<tween::ColorF> color) {
    const float t = duration > 0 ? std::clamp(_time / duration, 0.f, 1.f) : 0;
    // The argument of value_or is evaluated even when a velocity is given, so both cases take the
    // same number of draws from the stream.
    Vector2 vel = velocity.value_or(Vector2{0, 1} * startSpeed.Evaluate(t, Random()));
    size_t before = _particles.size();
    // The velocity is given in world space: into local space for local simulation.
    if (simulationSpace == SimulationSpace::Local && velocity) {
        Vector3 v = GetTransform()->InverseTransformVector({vel.x, vel.y, 0});
        vel = {v.x, v.y};
    }
    SpawnOne(worldPosition, vel, true);
    // When the system was full nothing was added, and back() would be an older particle whose
    // values the overrides below would change.
    if (_particles.size() == before) return;
    Particle& p = _particles.back();
    if (size) p.startSize = p.size = *size;
    if (lifetime) p.lifetime = std::max(1e-3f, *lifetime);
    if (color) p.startColor = p.color = *color;
}

// Advances by dt seconds. Motion of the emitter is measured first because new particles inherit
// it, and living particles move before new ones are added, so a particle is not aged in the step
// that creates it.
void ParticleSystem::Simulate(float dt) {
    if (dt <= 0 || _paused) return;
    // An idle system (not emitting, nothing alive) has nothing to move; its emitter's motion is
    // measured again from its next frame of play.
    if ((!_playing || _stopped) && _particles.empty()) {
        _lastPosition.reset();
        _emitterVelocity = {0, 0};
        return;
    }
    // Emitter motion: distance emission and inherited velocity.
    Vector2 here = EmitterPosition();
    float moved = 0;
    // The first step after a reset has no earlier position to compare with, so it counts no
    // movement.
    if (_lastPosition) {
        Vector2 d = here - *_lastPosition;
        moved = d.Magnitude();
        _emitterVelocity = d * (1 / dt);
    }
    _lastPosition = here;

    // Age and move the living particles.
    const Vector2 gravity{0, -kGravity * gravityModifier};
    Vector2 gravityLocal = gravity;
    // Gravity points down in the world; turned into local space it still pulls down there when the
    // emitter is rotated.
    if (simulationSpace == SimulationSpace::Local && gravityModifier != 0) {
        Vector3 g = GetTransform()->InverseTransformVector({gravity.x, gravity.y, 0});
        gravityLocal = {g.x, g.y};
    }
    // Survivors are moved forward over the dead ones in place. w cannot pass i, so no unread
    // particle is overwritten, and the order of spawning is kept.
    size_t w = 0;
    for (size_t i = 0; i < _particles.size(); ++i) {
        Particle p = _particles[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        const float life = p.age / p.lifetime;
        p.velocity = p.velocity + gravityLocal * dt;
        // The velocity over lifetime goes into a copy and is evaluated anew each step; stored back
        // into p.velocity it would add up from step to step.
        Vector2 v = p.velocity;
        if (velocityOverLifetimeEnabled) {
            v = v + Vector2{velocityX.Evaluate(life, p.random), velocityY.Evaluate(life, p.random)};
            v = v * speedModifier.Evaluate(life, p.random);
        }
        p.position = p.position + v * dt;
        p.rotation += (p.angularVelocity + rotationOverLifetime.Evaluate(life, p.random)) * dt;
        // Size and colour are worked out from the start values, not from those of the last step,
        // so the factors do not compound.
        p.size = p.startSize * (sizeOverLifetimeEnabled ? sizeOverLifetime.Evaluate(life, p.random) : 1.f);
        p.color = colorOverLifetimeEnabled ? MulColor(p.startColor, colorOverLifetime.Evaluate(life, p.random)) : p.startColor;
        _particles[w++] = p;
    }
    _particles.resize(w);

    // A stopped system leaves here, after its remaining particles have been moved.
    if (!_playing || _stopped) return;
    // Entries added get a count of 0, and those already there keep what they have fired.
    if (_burstDone.size() != bursts.size()) _burstDone.resize(bursts.size(), 0);  // bursts changed while playing
    if (_delay > 0) {
        _delay -= dt;
        if (_delay > 0) return;
        // What is left of the step after the delay goes to emission: a delay of 0.1 in a step of
        // 0.25 leaves 0.15.
        dt = -_delay;
        _delay = 0;
    }
    // Emission, cycle by cycle (a long step may cross the end of a looping cycle).
    float remaining = dt;
    while (remaining > 0) {
        // Cuts the step at the cycle's end: with duration 1, time 0.9 and 0.3 to go, it runs 0.1,
        // wraps, then runs 0.2. Without a duration the whole step is taken at once.
        float step = duration > 0 ? std::min(remaining, duration - _time) : remaining;
        // The time can lie past the end when duration was shortened during play; a step of 0 then
        // ends the cycle instead of running time backwards.
        if (step <= 0 && duration > 0) step = 0;
        float t0 = _time, t1 = _time + step;
        if (emission) {
            float tn = duration > 0 ? std::clamp(t0 / duration, 0.f, 1.f) : 0;
            // Fractions carry over between steps. A rate of 10 in steps of 0.016 adds 0.16 each
            // time, so the seventh reaches 1.12: one particle is spawned and 0.12 stays.
            _emitAccumulator += std::max(0.f, rateOverTime.Evaluate(tn, Random())) * step;
            _distanceAccumulator += std::max(0.f, rateOverDistance.Evaluate(tn, Random())) * moved * (dt > 0 ? step / dt : 0);
            // Limited before the conversion to int, which is undefined for a float too large for
            // it.
            _emitAccumulator = DueCount(_emitAccumulator), _distanceAccumulator = DueCount(_distanceAccumulator);
            int n = int(_emitAccumulator) + int(_distanceAccumulator);
            _emitAccumulator -= float(int(_emitAccumulator));
            _distanceAccumulator -= float(int(_distanceAccumulator));
            if (n > 0) Spawn(n);
            // A firing exactly at the end of the cycle has to happen now, as the counts are reset
            // on wrapping; elsewhere a firing exactly at t1 waits for the next step.
            const bool cycleEnds = duration > 0 && t1 >= duration - 1e-6f;
            for (size_t b = 0; b < bursts.size(); ++b) {
                const Burst& burst = bursts[b];
                // Every firing due before the end of this step (at the end itself too when the cycle ends).
                for (int guard = 0; guard < 1000 && (burst.cycles == 0 || _burstDone[b] < burst.cycles); ++guard) {
                    // Time 0 with interval 0.1 and 3 cycles fires at 0, 0.1 and 0.2, measured from
                    // the start of the cycle.
                    float at = burst.time + float(_burstDone[b]) * burst.interval;
                    if (at > t1 || (at == t1 && !cycleEnds)) break;
                    // Counted before the probability is rolled, so a firing that fails its roll is
                    // used up and not tried again.
                    ++_burstDone[b];
                    if (Random() <= burst.probability)
                        Spawn(int(DueCount(std::round(burst.count.Evaluate(tn, Random())))));
                }
            }
        }
        _time = t1;
        remaining -= step;
        if (duration > 0 && _time >= duration) {
            if (!looping) {
                // A system that does not loop ends like Stop without clear: its living particles
                // finish.
                _stopped = true;
                break;
            }
            _time = 0;
            // Arms the bursts again for the new cycle.
            _burstDone.assign(bursts.size(), 0);
        }
        if (duration <= 0) break;
    }
}

// At a simulation speed of 0 the step is 0 and Simulate returns at once, which freezes the
// particles.
void ParticleSystem::Update() { Simulate(float(engine::Time::deltaTime) * simulationSpeed); }

Bounds2D ParticleSystem::GetBounds() const {
    Vector2 c = EmitterPosition();
    // Starts from the emitter's position, so an empty system still answers a point there and the
    // emitter stays inside the box.
    Bounds2D b{c, c};
    const bool local = simulationSpace == SimulationSpace::Local;
    for (const Particle& p : _particles) {
        Vector2 pos = p.position;
        if (local) {
            Vector3 w = GetTransform()->TransformPoint({pos.x, pos.y, 0});
            pos = {w.x, w.y};
        }
        // 0.75 is a little over half the diagonal of a unit square (0.707), which leaves room for
        // rotation.
        float r = p.size * 0.75f;
        b.Encapsulate({pos.x - r, pos.y - r});
        b.Encapsulate({pos.x + r, pos.y + r});
    }
    return b;
}

// Emits one sprite for each particle in the order of spawning, oldest first. It changes no
// particle, so drawing for several cameras does not advance the simulation.
void ParticleSystem::Emit(const CameraView& view, const SortKey& key, DrawList& out) {
    if (_particles.empty()) return;
    const Sprite* s = sprite.Get();
    // Shared by the particle systems that have no sprite of their own, and fetched again once its
    // texture is gone.
    static std::shared_ptr<const Sprite> fallback;
    if (!s) {
        if (!fallback || fallback->GetTexture().get() == nullptr) fallback = Sprites::Get("Fx/soft_dot");
        s = fallback.get();
    }
    if (!s) return;
    const Material& mat = DrawMaterial();
    DrawCommand cmd = MakeCommand(key, nullptr);
    const bool local = simulationSpace == SimulationSpace::Local;
    const Matrix4x4& toWorld = GetTransform()->LocalToWorldMatrix();
    const Vector2 spriteSize = s->Size();
    const float aspect = spriteSize.y > 0 ? spriteSize.x / spriteSize.y : 1;
    // Locally simulated particles turn with their emitter; in world space they keep their own
    // rotation alone.
    const float emitterRotation = local ? GetTransform()->EulerAngles().z : 0;
    for (const Particle& p : _particles) {
        Vector2 pos = p.position;
        float scale = 1;
        if (local) {
            Vector3 w = toWorld.MultiplyPoint({pos.x, pos.y, 0});
            pos = {w.x, w.y};
            // The emitter's x scale stands for both axes, so particles keep their proportions; abs
            // keeps a mirrored emitter from giving a negative size.
            scale = std::abs(GetTransform()->LossyScale().x);
        }
        // The sprite scaled so that its height is the particle's size.
        float h = p.size * scale, wdt = h * aspect;
        Matrix4x4 m = Matrix4x4::TRS({pos.x, pos.y, 0}, Quaternion::AboutZ(p.rotation + emitterRotation),
                                     {spriteSize.x > 0 ? wdt / spriteSize.x : 1, spriteSize.y > 0 ? h / spriteSize.y : 1, 1});
        Color c = Color::Float(p.color.r, p.color.g, p.color.b, p.color.a);
        EmitSprite(*s, m, view, cmd, c, false, false, SpriteDrawMode::Simple, {}, mat, out);
    }
}

float ParticleSystem::DueCount(float count) const {
    // No more than the system can hold is due at once, so counts stay integers (NaN: none).
    return count >= 0 ? std::min(count, float(std::max(0, maxParticles))) : 0.f;
}

// Answers an empty string when the fields are acceptable, otherwise the message to report.
std::string ParticleSystem::CheckFields(const ParticleSystem& p) {
    if (p.maxParticles < 0 || p.maxParticles > kMaxParticles) return "maxParticles must be from 0 to " + std::to_string(kMaxParticles);
    return {};
}

void ParticleSystem::DeclareFields(Fields<ParticleSystem>& f) {
    // Takes in the fields declared by Drawable, then adds this class's own; a new member is not
    // declared until it gets a line here.
    f.Include<Drawable>()
        .Add("duration", &ParticleSystem::duration)
        .Add("looping", &ParticleSystem::looping)
        .Add("playOnAwake", &ParticleSystem::playOnAwake)
        .Add("startDelay", &ParticleSystem::startDelay)
        .Add("prewarm", &ParticleSystem::prewarm)
        .Add("startLifetime", &ParticleSystem::startLifetime)
        .Add("startSpeed", &ParticleSystem::startSpeed)
        .Add("startSize", &ParticleSystem::startSize)
        .Add("startRotation", &ParticleSystem::startRotation)
        .Add("startColor", &ParticleSystem::startColor)
        .Add("gravityModifier", &ParticleSystem::gravityModifier)
        .Add("simulationSpace", &ParticleSystem::simulationSpace)
        .Add("simulationSpeed", &ParticleSystem::simulationSpeed)
        .Add("maxParticles", &ParticleSystem::maxParticles)
        .Add("randomSeed", &ParticleSystem::randomSeed)
        .Add("emission", &ParticleSystem::emission)
        .Add("rateOverTime", &ParticleSystem::rateOverTime)
        .Add("rateOverDistance", &ParticleSystem::rateOverDistance)
        .Add("bursts", &ParticleSystem::bursts)
        .Add("shape", &ParticleSystem::shape)
        .Add("inheritVelocity", &ParticleSystem::inheritVelocity)
        .Add("sizeOverLifetimeEnabled", &ParticleSystem::sizeOverLifetimeEnabled)
        .Add("sizeOverLifetime", &ParticleSystem::sizeOverLifetime)
        .Add("colorOverLifetimeEnabled", &ParticleSystem::colorOverLifetimeEnabled)
        .Add("colorOverLifetime", &ParticleSystem::colorOverLifetime)
        .Add("velocityOverLifetimeEnabled", &ParticleSystem::velocityOverLifetimeEnabled)
        .Add("velocityX", &ParticleSystem::velocityX)
        .Add("velocityY", &ParticleSystem::velocityY)
        .Add("speedModifier", &ParticleSystem::speedModifier)
        .Add("rotationOverLifetime", &ParticleSystem::rotationOverLifetime)
        .Add("sprite", &ParticleSystem::sprite);
}

}  // namespace engine::render
