// A 20-body jointed vehicle (motorised wheel joints, fixed joints with break limits) driving over a
// 2 km terrain chain for 3,000 fixed steps: through our physics layer, and the same world built and
// stepped with raw Box2D calls. Compare the two times (target: ours at most 1.15x raw).
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Joint2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Builds one vehicle and one road twice, through the engine's components and with plain Box2D
// calls, and times the same fixed steps on each. A single shared plan supplies the parts, joints
// and terrain. Layered and Raw both create bodies in the order of the plan's parts, so the indices
// stored in its joints pick the right body in either world. They offer the same Build, Step, X and
// Tear, which lets one template drive either; Build has to come first, because Step and X use what
// it creates. A further benchmark keeps both worlds alive and alternates between them.
constexpr int kSteps = 3000;
// 3,000 steps of 0.02 s make 60 s of simulated driving.
constexpr float kDt = 0.02f;
constexpr int kPartLayer = 22, kWheelLayer = 23, kTerrainLayer = 31;

// --- the one description both worlds are built from

struct PartPlan {
    // x and y are the centre, w and h full side lengths, so Raw halves them for SetAsBox. Both
    // builders test w > 0 to choose between box and circle.
    float x, y, w, h;  // boxes; w = 0: a wheel of radius h
    float mass;
};
struct WeldPlan {
    // Indices into VehiclePlan::parts; a carries the joint in the engine's version.
    int a, b;
    float ax, ay;  // world anchor
};
struct WheelPlan {
    // Also indices into parts. No anchor is stored, because the wheel's own centre serves as one.
    int chassis, wheel;
};

struct VehiclePlan {
    std::vector<PartPlan> parts;
    std::vector<WeldPlan> welds;
    std::vector<WheelPlan> wheels;
    std::vector<b2Vec2> terrain;  // left to right
};

const VehiclePlan& Plan() {
    // Made on the first call and kept, so every build of either world reads identical numbers.
    static const VehiclePlan plan = [] {
        VehiclePlan s;
        const float size = 0.5f, baseY = 4.5f;
        // A frame of 8 x 2 boxes welded to their left and lower neighbours, a cockpit and a battery
        // on top, and four wheels: 20 bodies.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 8; ++col) {
                // Boxes go in row by row, so a box has index row * 8 + col; that is why i - 1 is
                // its left neighbour and i - 8 the one below. Row 1, col 3 is box 11: it is welded
                // to box 10 at (1.25, 5.0) and to box 3 at (1.5, 4.75), the middles of the shared
                // edges.
                s.parts.push_back({col * size, baseY + row * size, size, size, 6});
                const int i = static_cast<int>(s.parts.size()) - 1;
                if (col > 0) s.welds.push_back({i - 1, i, (col - 0.5f) * size, baseY + row * size});
                if (row > 0) s.welds.push_back({i - 8, i, col * size, baseY + (row - 0.5f) * size});
            }
        s.parts.push_back({1.0f, baseY + 2 * size, size, size, 20});  // cockpit on box 10
        s.welds.push_back({10, 16, 1.0f, baseY + 1.5f * size});
        s.parts.push_back({2.5f, baseY + 2 * size, size, size, 8});  // battery on box 13
        s.welds.push_back({13, 17, 2.5f, baseY + 1.5f * size});
        const int chassis[4] = {0, 2, 5, 7};
        for (int c : chassis) {
            // The wheel centre is at y = 3.7 and its lowest point at 3.3. The terrain never rises
            // above 2.5, so the vehicle starts clear of the ground and drops onto it.
            s.parts.push_back({s.parts[c].x, baseY - 0.8f, 0, 0.4f, 10});
            s.wheels.push_back({c, static_cast<int>(s.parts.size()) - 1});
        }
        // 1,001 points 2 m apart, from x = -20 to x = 1980. The vehicle starts near x = 0, so
        // there is road behind it as well.
        for (int i = 0; i <= 1000; ++i) {
            float x = -20.f + 2.f * i;
            s.terrain.push_back({x, 2.f * std::sin(x / 40.f) + 0.5f * std::sin(x / 7.f)});
        }
        return s;
    }();
    return plan;
}

// -2000 degrees per second is 40 degrees per step, or about -34.9 rad/s. With a wheel radius of
// 0.4 that is a rolling speed of about 14 m/s, some 840 m in 60 s, so the road is long enough. The
// negative sign turns the wheels clockwise, which drives towards +x.
constexpr float kMotorSpeedDeg = -2000.f;  // below half of Box2D's turn cap: no sub-steps
constexpr float kMotorTorque = 150.f;
// Used only by Layered; Box2D's own joints have no break limit to set.
constexpr float kBreakForce = 1e6f, kBreakTorque = 1e6f;
constexpr float kSuspensionHz = 4.f, kSuspensionRatio = 0.7f;

// --- our layer

struct Layered {
    std::vector<engine::Rigidbody2D*> bodies;
    void Build() {
        using namespace engine;
        Loop::Reset();
        Physics2D::ResetSettings();
        // Covers all four ordered pairs, so parts and wheels pass through one another and touch
        // only the terrain. Without it, overlapping or adjoining parts would make contacts that
        // Raw filters out.
        for (int l : {kPartLayer, kWheelLayer})
            for (int m : {kPartLayer, kWheelLayer}) Physics2D::IgnoreLayerCollision(l, m);
        const auto& s = Plan();
        auto* terrain = GameObject::Create("Terrain");
        terrain->SetLayer(kTerrainLayer);
        std::vector<Vector2> points;
        for (auto& p : s.terrain) points.push_back({p.x, p.y});
        terrain->AddComponent<ChainCollider2D>()->SetPoints(points);
        auto* root = GameObject::Create("Rover");
        for (const auto& p : s.parts) {
            auto* go = GameObject::Create("Part", root);
            go->SetLayer(p.w > 0 ? kPartLayer : kWheelLayer);
            go->GetTransform()->SetPosition({p.x, p.y, 0});
            auto* rb = go->AddComponent<Rigidbody2D>();
            if (p.w > 0) go->AddComponent<BoxCollider2D>()->SetSize({p.w, p.h});
            else go->AddComponent<CircleCollider2D>()->SetRadius(p.h);
            rb->SetMass(p.mass);
            // Kept in plan order, because the joints below look bodies up by index.
            bodies.push_back(rb);
        }
        for (const auto& w : s.welds) {
            auto* j = bodies[w.a]->GetGameObject()->AddComponent<FixedJoint2D>();
            j->SetConnectedBody(bodies[w.b]);
            // The plan holds world points while the joint wants one relative to its own body,
            // hence the conversion. For the cockpit weld, (1.0, 5.25) seen from box 10 at (1.0,
            // 5.0) is (0, 0.25), the middle of its top edge.
            j->SetAnchor(bodies[w.a]->GetPoint({w.ax, w.ay}));
            j->SetBreakForce(kBreakForce);
            j->SetBreakTorque(kBreakTorque);
        }
        for (const auto& w : s.wheels) {
            auto* j = bodies[w.chassis]->GetGameObject()->AddComponent<WheelJoint2D>();
            j->SetConnectedBody(bodies[w.wheel]);
            j->SetAnchor(bodies[w.chassis]->GetPoint(bodies[w.wheel]->Position()));
            // The 90 degrees point the suspension straight up, matching the (0, 1) axis in Raw.
            j->SetSuspension({kSuspensionRatio, kSuspensionHz, 90});
            j->SetUseMotor(true);
            j->SetMotor({kMotorSpeedDeg, kMotorTorque});
        }
        // Done as part of Build so that the first timed step does not carry this work.
        Physics2D::SyncTransforms();  // makes the joints
    }
    void Step() { engine::Physics2D::Simulate(kDt); }
    float X() const { return bodies[0]->Position().x; }
    void Tear() {
        bodies.clear();
        engine::Loop::Reset();
    }
};

// --- raw Box2D

struct Raw {
    std::unique_ptr<b2World> world;
    // Owned by the world; these pointers are dead once the world is reset.
    std::vector<b2Body*> bodies;
    void Build() {
        const auto& s = Plan();
        world = std::make_unique<b2World>(b2Vec2(0, -9.81f));
        const uint16 part = 1, wheel = 2, ground = 4;
        {
            b2BodyDef bd;
            b2Body* t = world->CreateBody(&bd);
            std::vector<b2Vec2> pts(s.terrain.rbegin(), s.terrain.rend());  // Box2D collides on the right side
            b2ChainShape chain;
            // The last two arguments are ghost vertices that continue the line past each end, so
            // that contacts at the end segments behave as on a longer road. In the reversed list
            // the front is x = 1980 and its ghost x = 1982; the other ghost is at x = -22.
            chain.CreateChain(pts.data(), static_cast<int32>(pts.size()), pts.front() + (pts.front() - pts[1]),
                              pts.back() + (pts.back() - pts[pts.size() - 2]));
            b2FixtureDef fd;
            fd.shape = &chain;
            fd.friction = 0.4f;
            fd.filter.categoryBits = ground;
            fd.filter.maskBits = part | wheel;
            // Box2D clones the shape here, so the chain may be a local that ends with this block.
            t->CreateFixture(&fd);
        }
        for (const auto& p : s.parts) {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            bd.position.Set(p.x, p.y);
            b2Body* b = world->CreateBody(&bd);
            b2FixtureDef fd;
            b2PolygonShape box;
            b2CircleShape circle;
            if (p.w > 0) {
                box.SetAsBox(p.w / 2, p.h / 2);
                fd.shape = &box;
                fd.filter.categoryBits = part;
            } else {
                circle.m_radius = p.h;
                fd.shape = &circle;
                fd.filter.categoryBits = wheel;
            }
            // Two fixtures collide only if each one's mask accepts the other's category, so naming
            // just the ground keeps parts and wheels from touching each other.
            fd.filter.maskBits = ground;
            // Any positive density would do: it gives a non-zero mass and inertia, which are then
            // scaled to the planned mass.
            fd.density = 1;
            fd.friction = 0.4f;
            b->CreateFixture(&fd);
            b2MassData md;
            b->GetMassData(&md);
            const float scale = p.mass / md.mass;
            // Inertia is stored about the body origin, so it is moved to the centre of mass,
            // scaled, and moved back with the new mass; this line must run before md.mass changes.
            // A 0.5 by 0.5 box has mass 0.25, so a planned mass of 6 gives scale 24 and takes the
            // inertia from about 0.0104 to 0.25.
            md.I = (md.I - md.mass * b2Dot(md.center, md.center)) * scale;
            md.mass = p.mass;
            md.I += md.mass * b2Dot(md.center, md.center);
            b->SetMassData(&md);
            b->SetAngularDamping(0.05f);
            bodies.push_back(b);
        }
        for (const auto& w : s.welds) {
            b2WeldJointDef d;
            // Takes the world anchor and the bodies' present poses as the rest state, so the
            // bodies must already be in place.
            d.Initialize(bodies[w.a], bodies[w.b], b2Vec2(w.ax, w.ay));
            world->CreateJoint(&d);
        }
        for (const auto& w : s.wheels) {
            b2WheelJointDef d;
            d.Initialize(bodies[w.chassis], bodies[w.wheel], bodies[w.wheel]->GetPosition(), b2Vec2(0, 1));
            // Turns a frequency and damping ratio into spring constants using both bodies' masses,
            // so it must follow SetMassData. For a box of 6 and a wheel of 10 the effective mass
            // is 3.75, giving a stiffness of about 2,369 and a damping of about 132.
            b2LinearStiffness(d.stiffness, d.damping, kSuspensionHz, kSuspensionRatio, bodies[w.chassis], bodies[w.wheel]);
            d.enableMotor = true;
            d.motorSpeed = kMotorSpeedDeg * b2_pi / 180.f;
            d.maxMotorTorque = kMotorTorque;
            world->CreateJoint(&d);
        }
    }
    // 8 velocity and 3 position iterations per step.
    void Step() { world->Step(kDt, 8, 3); }
    float X() const { return bodies[0]->GetPosition().x; }
    void Tear() {
        bodies.clear();
        world.reset();
    }
};

template <typename W>
void Drive(benchmark::State& state) {
    float travelled = 0;
    for (auto _ : state) {
        // Building and tearing down stay outside the timing, so only the kSteps steps count.
        state.PauseTiming();
        W w;
        w.Build();
        const float start = w.X();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) w.Step();
        state.PauseTiming();
        // Overwritten on each iteration; the counter shows the last run.
        travelled = w.X() - start;
        w.Tear();
        state.ResumeTiming();
    }
    // Both worlds should drive the same road (a sanity check on the comparison).
    state.counters["metres"] = travelled;
    // The value is the total number of steps over all iterations. The flags divide it by the
    // elapsed time and invert the result, which gives time per step.
    state.counters["step_us"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VehicleOnTerrain_RawBox2D(benchmark::State& state) { Drive<Raw>(state); }
void BM_VehicleOnTerrain_OurLayer(benchmark::State& state) { Drive<Layered>(state); }

// Both worlds side by side, stepped in alternating runs of 100 steps so that both see the same load
// on a shared machine; the counters give each one's time per step and ours over raw.
void BM_VehicleOnTerrain_Interleaved(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    // Summed over every iteration. Build and Tear fall outside these sums, though the benchmark's
    // own reported time includes them.
    double rawSeconds = 0, ourSeconds = 0;
    for (auto _ : state) {
        Raw raw;
        Layered ours;
        raw.Build();
        ours.Build();
        // 30 rounds of 100 steps for each world.
        for (int done = 0; done < kSteps; done += 100) {
            auto t0 = Clock::now();
            for (int i = 0; i < 100; ++i) raw.Step();
            auto t1 = Clock::now();
            for (int i = 0; i < 100; ++i) ours.Step();
            auto t2 = Clock::now();
            rawSeconds += std::chrono::duration<double>(t1 - t0).count();
            ourSeconds += std::chrono::duration<double>(t2 - t1).count();
        }
        benchmark::DoNotOptimize(raw.X() + ours.X());
        raw.Tear();
        ours.Tear();
    }
    const double steps = static_cast<double>(kSteps) * static_cast<double>(state.iterations());
    state.counters["raw_us"] = rawSeconds / steps * 1e6;
    state.counters["ours_us"] = ourSeconds / steps * 1e6;
    state.counters["ratio"] = ourSeconds / rawSeconds;
}

BENCHMARK(BM_VehicleOnTerrain_Interleaved)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_VehicleOnTerrain_RawBox2D)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_VehicleOnTerrain_OurLayer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
