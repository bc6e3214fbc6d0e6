/*
 * Simulates and draws small sprite particles and steers bursts of them to a target. Update ages
 * and moves the particles, and Populate turns the survivors into quads. The accrual controller
 * feeds two such systems: CustomEmit works out the target and seeds, a routine emits the burst
 * over time, and after a delay LateUpdate overrides the motion so that particles arrive as their
 * lives end. Both stages share the particle list, and the override depends on running after the
 * simulation step.
 */
#include "ui/widgets/Particles.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprites.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Zelv::UI {

namespace eui = engine::ui;
using engine::Vector2;

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundToEven(float v) { return int(std::nearbyint(v)); }

// ---------------------------------------------------------------- particle system

void UIParticleSystem::DeclareFields(engine::Fields<UIParticleSystem>& f) {
    f.Include<eui::Graphic>();
    f.Add("sprite", &UIParticleSystem::sprite)
        .Add("maxParticles", &UIParticleSystem::maxParticles)
        .Add("startLifetime", &UIParticleSystem::startLifetime)
        .Add("startSpeed", &UIParticleSystem::startSpeed)
        .Add("startSize", &UIParticleSystem::startSize)
        .Add("shapeRadius", &UIParticleSystem::shapeRadius)
        .Add("gravity", &UIParticleSystem::gravity)
        .Add("endSize", &UIParticleSystem::endSize)
        .Add("endAlpha", &UIParticleSystem::endAlpha)
        .Add("useUnscaledTime", &UIParticleSystem::useUnscaledTime);
}

// The state must not be zero, as xorshift maps zero to itself. Each call advances it, so adding or
// removing a draw changes everything that follows for a given seed.
float UIParticleSystem::Random() {
    // xorshift32: cheap and reproducible from a seed.
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to 1.
    return float(_state >> 8) / float(1u << 24);
}

void UIParticleSystem::Spawn(Vector2 pos, Vector2 velocity, std::optional<float> lifetime) {
    // A full system drops the new particle silently, before drawing any random numbers for it.
    if (int(_particles.size()) >= std::max(0, maxParticles)) return;
    Particle p;
    p.position = pos;
    p.velocity = velocity;
    p.random = Random();
    // The floor keeps the division by lifetime in Simulate valid. A given lifetime also skips one
    // random draw.
    p.lifetime = std::max(1e-3f, lifetime ? *lifetime : startLifetime.Evaluate(0, Random()));
    p.startSize = p.size = startSize.Evaluate(0, Random());
    p.startColor = p.color = {1, 1, 1, 1};
    p.rotation = Random() * 360.f;
    _particles.push_back(p);
}

void UIParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) {
        const float angle = Random() * 2 * float(M_PI);
        // The square root spreads particles evenly over the disc: the inner half of the radius
        // holds a quarter of the area, and a draw of 0.25 lands exactly at half the radius.
        const float r = shapeRadius * std::sqrt(Random());
        const Vector2 dir{std::cos(angle), std::sin(angle)};
        // Speed is drawn separately for x and y, so a particle can leave at an angle to its
        // radius. Braced lists evaluate left to right, which keeps the draws in a fixed order for
        // a seed.
        Spawn({dir.x * r, dir.y * r}, {dir.x * startSpeed.Evaluate(0, Random()), dir.y * startSpeed.Evaluate(0, Random())},
              std::nullopt);
    }
}

void UIParticleSystem::EmitAt(Vector2 local, std::optional<float> lifetime) { Spawn(local, {0, 0}, lifetime); }

// Nothing here emits by itself, so without clear the live particles simply play out.
void UIParticleSystem::Stop(bool clear) {
    if (clear) _particles.clear();
}

void UIParticleSystem::SetParticles(std::vector<Particle> particles) {
    // Particles beyond the cap are cut from the end of the list.
    if (int(particles.size()) > maxParticles) particles.resize(size_t(std::max(0, maxParticles)));
    _particles = std::move(particles);
}

void UIParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    for (Particle& p : _particles) {
        p.age += dt;
        // Velocity changes before position, so gravity already acts within the same step.
        p.velocity.x += gravity.x * dt, p.velocity.y += gravity.y * dt;
        p.position.x += p.velocity.x * dt, p.position.y += p.velocity.y * dt;
        const float t = std::clamp(p.age / p.lifetime, 0.f, 1.f);
        // Worked out from the start values each time, so the change does not compound. With
        // endSize 0.6, a particle of 30 is at factor 0.8 halfway through its life and measures 24.
        p.size = p.startSize * (1 + (endSize - 1) * t);
        p.color = p.startColor;
        p.color.a *= 1 + (endAlpha - 1) * t;
    }
    // Removed after the loop, so erasing does not disturb the iteration and expired particles are
    // not drawn.
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

void UIParticleSystem::Update() {
    Simulate(float(useUnscaledTime ? engine::Time::unscaledDeltaTime : engine::Time::deltaTime));
}

void UIParticleSystem::Populate(eui::MeshSink& sink, const eui::Rect&, const eui::Affine& world, const eui::ColorF& tint) {
    using eui::operator*;
    if (_particles.empty()) return;
    // With no sprite name, or one that is not found, the texture stays null and the particles are
    // plain coloured quads.
    const eui::Sprite* s = sprite.empty() ? nullptr : eui::Sprites::Find(sprite);
    SDL_Texture* tex = s && s->texture ? s->texture->Sdl() : nullptr;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (s && s->texture) {
        const float tw = float(s->texture->Width()), th = float(s->texture->Height());
        u0 = float(s->region.x) / tw, u1 = float(s->region.x + s->region.w) / tw;
        v0 = float(s->region.y) / th, v1 = float(s->region.y + s->region.h) / th;
    }
    // Corners start at the lower left and go up. Local y points up while image rows run down,
    // hence v1 for the lower corners.
    const Vector2 uv[4] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    const eui::ColorF base = color * tint;
    for (const Particle& p : _particles) {
        const eui::ColorF c = base * p.color;
        if (c.a <= 0.002f || p.size <= 0) continue;
        const float h = p.size / 2;
        const Vector2 q[4] = {world.Apply({p.position.x - h, p.position.y - h}), world.Apply({p.position.x - h, p.position.y + h}),
                              world.Apply({p.position.x + h, p.position.y + h}), world.Apply({p.position.x + h, p.position.y - h})};
        sink.Quad(tex, q, uv, eui::ToColor(c));
    }
}

// ---------------------------------------------------------------- accrual

void AccrualParticlesControllerUI::DeclareFields(engine::Fields<AccrualParticlesControllerUI>& f) {
    f.Add("ParticleSystemTarget", &AccrualParticlesControllerUI::ParticleSystemTarget)
        .Add("ParticleSystemUnderlay", &AccrualParticlesControllerUI::ParticleSystemUnderlay)
        .Add("RandomSeed", &AccrualParticlesControllerUI::RandomSeed)
        .Add("ParticlesEmitDuration", &AccrualParticlesControllerUI::ParticlesEmitDuration)
        .Add("MoveUnderlayParticles", &AccrualParticlesControllerUI::MoveUnderlayParticles)
        .Add("TargetTransform", &AccrualParticlesControllerUI::TargetTransform)
        .Add("ParticlesMoveOverrideDelay", &AccrualParticlesControllerUI::ParticlesMoveOverrideDelay)
        .Add("DebugEmitCount", &AccrualParticlesControllerUI::DebugEmitCount);
}

void AccrualParticlesControllerUI::Awake() {
    // Room for a full system up front, so the copy made in each frame of the flight need not
    // reallocate.
    if (auto* main = ParticleSystemTarget.Get()) ParticlesArray.reserve(size_t(std::max(0, main->maxParticles)));
}

void AccrualParticlesControllerUI::Emit(float, int count) {
    if (auto* main = ParticleSystemTarget.Get()) main->Emit(count);
    if (auto* under = ParticleSystemUnderlay.Get()) under->Emit(count);
}

void AccrualParticlesControllerUI::StopAnimation() {
    _isMoveOverride = false;
    for (auto* s : {ParticleSystemTarget.Get(), ParticleSystemUnderlay.Get()})
        if (s) s->Stop(true);
    // A routine left running would turn the override on in the middle of the next burst.
    if (_routine) StopRoutine(_routine);
    _routine = {};
}

engine::Routine AccrualParticlesControllerUI::EmitRoutine(int count) {
    // Needs a count of at least 1, which CustomEmit ensures.
    const double interval = ParticlesEmitDuration / double(count);
    int left = count;
    while (left > 0) {
        // Catches up when the interval is shorter than a frame: 100 particles over 0.5 s give
        // 0.005 s, so a frame of 0.0167 s emits 3 at once. The small floor avoids dividing by zero
        // when the duration is 0.
        const int n = std::max(1, int(engine::Time::deltaTime / std::max(interval, 1e-9)));
        Emit(0, n);
        left -= n;
        if (left > 0) co_await engine::WaitForSeconds(interval);
    }
    co_await engine::WaitForSeconds(ParticlesMoveOverrideDelay);
    _isMoveOverride = true;
}

void AccrualParticlesControllerUI::CustomEmit(int count, bool oneToOne) {
    if (count < 1) return;
    // The running burst and its particles go even if one of the later checks returns without
    // starting a new one.
    StopAnimation();
    auto* main = ParticleSystemTarget.Get();
    auto* target = TargetTransform.Get();
    if (main && target) {
        auto* from = eui::RectOf(main->GetGameObject());
        auto* to = eui::RectOf(target->GetGameObject());
        if (from && to) {
            // The target is converted to the main system's local space once per burst, so a target
            // that moves during the flight is not followed. If the matrix gives no inverse, the
            // previous value stays.
            if (auto inverse = from->WorldMatrix().Inverse()) _localTarget = inverse->Apply(to->Position());
        }
    }
    if (RandomSeed) {
        static std::mt19937 seeds{std::random_device{}()};
        // One seed for both systems makes them draw the same angles and radii, so the underlay's
        // particles start beneath the main ones.
        const auto seed = uint32_t(std::uniform_int_distribution<int>(0, 2147483646)(seeds));
        if (main) main->SetSeed(seed);
        if (auto* under = ParticleSystemUnderlay.Get()) under->SetSeed(seed);
    }
    if (!oneToOne && EmitCountConverterCurve) count = RoundToEven(EmitCountConverterCurve->Evaluate(float(count)));
    // Checked again because the curve can round to zero, for instance 0.5 to 0.
    if (count < 1) return;
    if (!IsActiveAndEnabled()) return;
    _routine = StartRoutine(EmitRoutine(count));
}

void AccrualParticlesControllerUI::ParticlesMoveOverride(float dt) {
    auto* main = ParticleSystemTarget.Get();
    if (!main) return;
    ParticlesArray.assign(main->Particles().begin(), main->Particles().end());
    for (Particle& p : ParticlesArray) {
        const Vector2 d{_localTarget.x - p.position.x, _localTarget.y - p.position.y};
        const float dist = std::sqrt(d.x * d.x + d.y * d.y);
        const float remaining = p.lifetime - p.age;
        if (dist <= 1e-6f) continue;
        // The speed is chosen anew each frame to arrive at the end of life: 300 away with 0.5 s
        // left and a frame of 0.02 s gives a step of 12. Once the frame is as long as the
        // remaining life, the step covers the whole distance and the particle snaps to the target.
        const float step = remaining > 1e-6f ? dist / remaining * dt : dist;
        if (step >= dist) {
            p.position = _localTarget;
        } else {
            p.position.x += d.x / dist * step, p.position.y += d.y / dist * step;
        }
        // Otherwise Simulate would keep adding the launch velocity and gathered gravity to the
        // steered path.
        p.velocity = {0, 0};
    }
    main->SetParticles(ParticlesArray);
    // The underlay's own particles are replaced by exact copies, sizes and colours included.
    if (MoveUnderlayParticles)
        if (auto* under = ParticleSystemUnderlay.Get()) under->SetParticles(ParticlesArray);
}

// Runs after Update, so ages and positions are those of the current frame when the remaining life
// is measured.
void AccrualParticlesControllerUI::LateUpdate() {
    if (_isMoveOverride) ParticlesMoveOverride(float(engine::Time::deltaTime));
}

void AccrualParticlesControllerUI::OnDisable() { _isMoveOverride = false; }

void RegisterParticleComponents() {
    engine::RegisterComponent<UIParticleSystem>("UIParticleSystem");
    engine::RegisterComponent<AccrualParticlesControllerUI>("AccrualParticlesControllerUI");
}

}  // namespace Zelv::UI
