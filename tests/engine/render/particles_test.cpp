// Particle emission and simulation, without drawing.
#include "RenderTestSupport.h"

#include "engine/render/ParticleSystem.h"

#include <nlohmann/json.hpp>

namespace rt {
namespace {

// Gives each test an emitter that emits nothing on its own and a fixed-step clock, so the counts a
// test sees come from what it switched on itself.
class Particles : public RenderTest {
protected:
    // A lifetime of 10 s outlasts the longest run here, 2 s, so particles do not expire in the
    // middle of a count unless a test shortens it. The fixed seed keeps random values the same
    // from run to run.
    ParticleSystem* Make(Vector2 at = {0, 0}) {
        auto* go = GameObject::Create("Particles");
        go->GetTransform()->SetPosition({at.x, at.y, 0});
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->Stop(true);
        ps->startLifetime = 10;
        ps->rateOverTime = 0;
        ps->SetSeed(7);
        return ps;
    }
    static void Run(ParticleSystem* ps, float seconds, float step = 0.02f) {
        // Adding 0.02 repeatedly drifts in float, and a sum landing just under the target would
        // run one step too many. The 1e-4 margin prevents that: 0.5 s is 25 steps.
        for (float t = 0; t < seconds - 1e-4f; t += step) ps->Simulate(step);
    }
};

// Each row changes a fresh emitter through its setup, then runs for its own time; the expected
// count is the number of living particles at the end.
TEST_F(Particles, EmissionCountsOverTimeDistanceBurstsAndTheCap) {
    struct Case {
        const char* what;
        void (*setup)(ParticleSystem&);
        float seconds;
        float move;  // emitter moves this far a second along x
        int expected;
    } cases[] = {
        {"10 a second for 1 s", [](ParticleSystem& p) { p.rateOverTime = 10; }, 1.0f, 0, 10},
        {"rate from a curve, 0 to 20 over the 2 s cycle", [](ParticleSystem& p) {
             // A slope of 20 at both keys makes the curve a straight line. It averages 10 a
             // second, which over 2 s gives 20.
             p.duration = 2, p.rateOverTime = MinMaxCurve::FromCurve(tween::AnimationCurve({{0, 0, 20, 20}, {1, 20, 20, 20}}));
         }, 2.0f, 0, 20},
        {"2 per unit moved", [](ParticleSystem& p) { p.rateOverTime = 0, p.rateOverDistance = 2; }, 1.0f, 3, 6},
        {"no distance emission while still", [](ParticleSystem& p) { p.rateOverTime = 0, p.rateOverDistance = 2; }, 1.0f, 0, 0},
        {"a burst of 30 and three of 5", [](ParticleSystem& p) {
             p.rateOverTime = 0;
             // 30 at 0.1 s, then 5 each at 0.5, 0.6 and 0.7 s: 30 + 15 = 45.
             p.bursts = {Burst{0.1f, 30}, Burst{0.5f, 5, 3, 0.1f}};
         }, 1.0f, 0, 45},
        {"bursts come back each loop", [](ParticleSystem& p) {
             // Cycles of 0.5 s start at 0, 0.5 and 1.0 within the 1.2 s, so the burst of 4 fires
             // three times.
             p.rateOverTime = 0, p.duration = 0.5f, p.bursts = {Burst{0, 4}};
         }, 1.2f, 0, 12},
        {"not looping: emission ends with the cycle", [](ParticleSystem& p) {
             // 10 a second for the 0.5 s cycle is 5; the remaining 1.5 s must add none.
             p.rateOverTime = 10, p.duration = 0.5f, p.looping = false;
         }, 2.0f, 0, 5},
        {"a start delay", [](ParticleSystem& p) { p.rateOverTime = 10, p.startDelay = 0.5f; }, 1.0f, 0, 5},
        {"max particles caps everything", [](ParticleSystem& p) { p.rateOverTime = 1000, p.maxParticles = 25; }, 1.0f, 0, 25},
        {"a rate past any integer", [](ParticleSystem& p) { p.rateOverTime = 1e30f, p.maxParticles = 25; }, 0.1f, 0, 25},
        {"a burst past any integer", [](ParticleSystem& p) { p.rateOverTime = 0, p.maxParticles = 25, p.bursts = {Burst{0, 3e38f}}; }, 0.1f, 0, 25},
    };
    for (auto& c : cases) {
        auto* ps = Make();
        c.setup(*ps);
        ps->Play();
        // Run cannot be used here because the emitter has to move between steps.
        for (float t = 0; t < c.seconds - 1e-4f; t += 0.02f) {
            auto* tr = ps->GetTransform();
            // The move comes before the step so that the step sees the distance. At 3 units a
            // second that is 0.06 a step, 3 units in 50 steps, and 6 particles at 2 a unit.
            tr->SetPosition(tr->Position() + Vector3{c.move * 0.02f, 0, 0});
            ps->Simulate(0.02f);
        }
        // One particle of slack, because an emission due right at the end may fall on either side
        // of the last step.
        EXPECT_NEAR(ps->ParticleCount(), c.expected, 1) << c.what;
        DestroyImmediate(ps->GetGameObject());
    }
}

TEST_F(Particles, TheSameSeedGivesTheSameParticles) {
    // Speed and colour are ranges, so the seed has something to decide. It replaces the one from
    // Make before Play, ahead of the first emission.
    auto snapshot = [&](uint32_t seed) {
        auto* ps = Make();
        ps->rateOverTime = 20;
        ps->startSpeed = MinMaxCurve::Between(1, 4);
        ps->startColor = MinMaxGradient::Between({1, 0, 0, 1}, {0, 0, 1, 1});
        ps->SetSeed(seed);
        ps->Play();
        Run(ps, 0.5f);
        std::vector<float> out;
        // Red alone is enough to show the colour choice, since it changes along the whole way from
        // red to blue.
        for (auto& p : ps->Particles()) out.insert(out.end(), {p.position.x, p.position.y, p.color.r});
        return out;
    };
    auto a = snapshot(99), b = snapshot(99), c = snapshot(100);
    // Two empty snapshots would compare equal, so the next check means something only if particles
    // were emitted.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(Particles, LifetimeGravityAndOverLifetimeModules) {
    auto* ps = Make();
    ps->startLifetime = 1;
    ps->startSpeed = 0;
    ps->gravityModifier = 1;
    ps->sizeOverLifetimeEnabled = true;
    // Flat tangents at both ends give an S-shaped fall from 1 to 0, which by symmetry still passes
    // 0.5 halfway through the lifetime.
    ps->sizeOverLifetime = MinMaxCurve::FromCurve(tween::AnimationCurve({{0, 1, 0, 0}, {1, 0, 0, 0}}));
    ps->colorOverLifetimeEnabled = true;
    // One white colour key, and alpha keys of 1 at the start and 0 at the end, so alpha is 0.5 at
    // half the lifetime.
    ps->colorOverLifetime = MinMaxGradient::FromGradient(tween::Gradient({{{1, 1, 1, 1}, 0}}, {{1, 0}, {0, 1}}));
    ps->Play();
    ps->Emit(1);
    Run(ps, 0.5f);
    ASSERT_EQ(ps->ParticleCount(), 1);
    const Particle& p = ps->Particles()[0];
    // The exact fall is about 1.23 units. Steps of 0.02 s can shift it by roughly g * t * dt / 2,
    // or 0.05, which the tolerance covers.
    EXPECT_NEAR(p.position.y, -0.5f * 9.81f * 0.25f, 0.1f) << "falls as 1/2 g t^2";
    EXPECT_NEAR(p.size, 0.5f, 0.05f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.05f);
    // Brings the total to 1.02 s, just past the lifetime of 1 s.
    Run(ps, 0.52f);
    EXPECT_EQ(ps->ParticleCount(), 0) << "gone after its lifetime";
}

TEST_F(Particles, LocalParticlesFollowTheEmitterWorldParticlesStayBehind) {
    for (auto space : {SimulationSpace::Local, SimulationSpace::World}) {
        auto* ps = Make();
        ps->startSpeed = 0;
        ps->simulationSpace = space;
        ps->shape.enabled = false;  // born at the emitter's centre
        ps->Play();
        ps->Emit(1);
        // Moving after the birth is what separates the two spaces: a world particle stays near x =
        // 0 while the emitter stands at 5.
        ps->GetTransform()->SetPosition({5, 0, 0});
        Run(ps, 0.1f);
        Bounds2D b = ps->GetBounds();
        float x = (b.min.x + b.max.x) / 2;
        if (space == SimulationSpace::Local) EXPECT_NEAR(b.max.x - b.min.x, 0.75f * 2, 0.01f) << "drawn at the emitter";
        else EXPECT_LT(b.min.x, 1.f) << "left behind at the start, x " << x;
        DestroyImmediate(ps->GetGameObject());
    }
    // Inherited velocity: half the emitter's 10 units a second.
    auto* ps = Make();
    ps->startSpeed = 0;
    ps->simulationSpace = SimulationSpace::World;
    ps->inheritVelocity = 0.5f;
    ps->Play();
    for (int i = 0; i < 5; ++i) {
        // No velocity is set anywhere; it has to come from the change of position between steps,
        // 0.2 units in 0.02 s, or 10 a second. So the moves must precede Emit.
        ps->GetTransform()->SetPosition(ps->GetTransform()->Position() + Vector3{0.2f, 0, 0});
        ps->Simulate(0.02f);
    }
    ps->Emit(1);
    EXPECT_NEAR(ps->Particles().back().velocity.x, 5, 0.01f);
}

TEST_F(Particles, PlayStopClearAndEmitAtAPosition) {
    // Placed away from the origin, so that EmitAt below would miss its point if it added the
    // emitter's position.
    auto* ps = Make({2, 1});
    ps->rateOverTime = 50;
    ps->Play();
    Run(ps, 0.2f);
    EXPECT_TRUE(ps->IsPlaying());
    int n = ps->ParticleCount();
    EXPECT_GT(n, 5);
    ps->Stop();
    Run(ps, 0.2f);
    EXPECT_EQ(ps->ParticleCount(), n) << "stopped: no new ones, the old ones live on";
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_FALSE(ps->IsEmitting());
    ps->Clear();
    EXPECT_EQ(ps->ParticleCount(), 0);
    // A stopped system counts as alive while particles remain, as checked above; with those
    // cleared, it no longer does.
    EXPECT_FALSE(ps->IsAlive());

    ps->EmitAt({-3, 4}, Vector2{0, 0}, 0.5f, 2.f);
    ASSERT_EQ(ps->ParticleCount(), 1);
    Bounds2D b = ps->GetBounds();
    EXPECT_TRUE(b.Contains({-3, 4})) << "emitted where asked, in world space";
    // The lifetime passed to EmitAt wins over the 10 s set by Make.
    EXPECT_FLOAT_EQ(ps->Particles()[0].lifetime, 2);
}

TEST_F(Particles, ContentValuesReadInEveryForm) {
    // Covers a plain number, a pair, a curve and a min/max object, plus nested structs and enum
    // names. The JSON library makes a braced list an object only when each element is a pair
    // starting with a string, so {0.1, 0.4} is an array.
    nlohmann::json j = {{"startSpeed", 3},
                        {"startSize", {0.1, 0.4}},
                        {"startLifetime", {{"curve", {{0, 1}, {1, 3}}}}},
                        {"startColor", {{"min", "#FF0000"}, {"max", "#0000FF80"}}},
                        {"bursts", {{{"time", 0.5}, {"count", 12}, {"cycles", 2}, {"interval", 0.25}}}},
                        {"shape", {{"shape", "Box"}, {"boxSize", {2, 1}}}},
                        {"simulationSpace", "World"}};
    auto* ps = Make();
    FieldReader reader;
    for (auto& [k, v] : j.items()) {
        const FieldBase* f = ps->Type().FindField(k);
        ASSERT_NE(f, nullptr) << k;
        EXPECT_TRUE(f->Read(*ps, v, reader)) << k << ": " << reader.error;
    }
    EXPECT_EQ(ps->startSize.mode, MinMaxCurve::Mode::TwoConstants);
    EXPECT_FLOAT_EQ(ps->startLifetime.Evaluate(1), 3);
    // The second argument picks the place between min and max. At 1 it gives the max colour, whose
    // alpha 0x80 is 128/255, about 0.5; the min colour is opaque.
    EXPECT_NEAR(ps->startColor.Evaluate(0, 1).a, 0.5f, 0.01f);
    EXPECT_EQ(ps->bursts[0].cycles, 2);
    EXPECT_EQ(ps->shape.shape, ParticleShape::Box);
    EXPECT_EQ(ps->simulationSpace, SimulationSpace::World);
    FieldReader bad;
    // A separate reader keeps this expected error apart from the reads above.
    EXPECT_FALSE(ps->Type().FindField("shape")->Read(*ps, nlohmann::json{{"shape", "Star"}}, bad));
    EXPECT_NE(bad.error.find("Star"), std::string::npos);
    EXPECT_EQ(ps->Type().CheckFields(*ps), "");
    // Assigning the member directly bypasses the reader, so the range has to be caught by
    // CheckFields.
    ps->maxParticles = 2147483647;
    EXPECT_EQ(ps->Type().CheckFields(*ps), "maxParticles must be from 0 to 100000");
}

}  // namespace
}  // namespace rt
