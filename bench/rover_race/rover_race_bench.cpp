// One fixed step of a built 20-part rover (four wheels, frames, battery, cockpit, package) driving
// on a bumpy 2 km terrain, through the game (builder, hub, part behaviours, physics layer), against
// a raw Box2D world holding copies of the same bodies, fixtures and joints, stepped by hand with
// the same motor torques.
#include "core/toolkit/Presets.h"
#include "data/catalogue/GameDataLoader.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/services/Preferences.h"
#include "rover/race/InputController.h"
#include "rover/race/RaceServices.h"
#include "rover/race/Register.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/physics/PhysicsBindings.h"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace Zelv::Physics;
using Record = RoverBuilder::Record;

// Builds a rover on bumpy ground and times its step in two ways, through the engine's loop and in
// a bare b2World. BuildGameRover resets the engine's shared state, assembles the scene and drives
// it for 100 frames, so both benchmarks start from a rolling rover. The raw one reaches the
// engine's world through a rover body, has CopyWorld duplicate it with its collision rules, reads
// the wheels' motor figures and then resets the loop. From there on the copy must stand without
// the engine's objects.
struct Cell {
    const char* id;
    float x, y;
};

std::vector<Record> TwentyParts() {
    const Cell cells[] = {
        {"part_terra_frame_wood", -2.5f, 0}, {"part_terra_frame_wood", -1.5f, 0}, {"part_terra_frame_wood", -0.5f, 0},
        {"part_terra_frame_wood", 0.5f, 0},  {"part_terra_frame_wood", 1.5f, 0},  {"part_terra_frame_wood", 2.5f, 0},
        {"part_terra_frame_wood", -2.5f, 1}, {"part_terra_frame_wood", -1.5f, 1}, {"part_terra_battery_small", -0.5f, 1},
        {"part_terra_cockpit_starter", 0.5f, 1}, {"part_terra_frame_wood", 1.5f, 1}, {"part_terra_frame_wood", 2.5f, 1},
        {"part_terra_frame_wood", -2.5f, 2}, {"pp_terra_crate", -1.5f, 2}, {"part_terra_frame_wood", 1.5f, 2},
        {"part_terra_frame_wood", 2.5f, 2},  {"part_terra_wheel_basic", -2.5f, -1}, {"part_terra_wheel_basic", -0.5f, -1},
        {"part_terra_wheel_basic", 0.5f, -1}, {"part_terra_wheel_basic", 2.5f, -1}};
    std::vector<Record> out;
    for (const Cell& c : cells) {
        Record r;
        r.ElementID = c.id;
        // The running index makes each name unique, as neighbours are listed by name: the first
        // frame ends in _0, the cockpit in _9.
        r.ElementName = std::string(c.id) + "_" + std::to_string(out.size());
        r.Position = {c.x, c.y, 0};
        out.push_back(r);
    }
    // Cells that share an edge are joined at its middle.
    for (auto& a : out)
        for (auto& b : out) {
            const float dx = b.Position.x - a.Position.x, dy = b.Position.y - a.Position.y;
            // Centres lie on a grid of one unit, so the two offsets add up to 1 for an edge
            // neighbour and to 2 across a corner. Battery (-0.5, 1) and cockpit (0.5, 1) give 1 +
            // 0: the battery's record gets the point (0.5, 0), measured from its own centre, and
            // the cockpit's gets (-0.5, 0) when the loops meet the pair the other way round.
            if (&a == &b || std::fabs(std::fabs(dx) + std::fabs(dy) - 1) > 1e-4f) continue;
            a._nearElementsNames.push_back(b.ElementName);
            a._nearElementsJointPoints.push_back({dx / 2, dy / 2, 0});
        }
    return out;
}

// A 2 km chain of gentle bumps, its top near y = -2.
void Terrain() {
    auto* ground = engine::GameObject::Create("Terrain");
    ground->SetLayer(Zelv::Presets::LayerPresets::TerrainGrass);
    std::vector<engine::Vector2> points;
    // 2001 points one unit apart, from x = -20 to 1980, with heights between -2.15 and -1.85 and a
    // bump about every 17 units.
    for (int i = 0; i <= 2000; ++i) points.push_back({-20.f + float(i), -2.f + 0.15f * std::sin(float(i) * 0.37f)});
    ground->AddComponent<engine::ChainCollider2D>()->SetPoints(points);
}

struct GameRover {
    RoverBuilder* builder = nullptr;
    RoverBlackBox* hub = nullptr;
};

GameRover BuildGameRover() {
    // Loads once a process; all that follows runs again on each call, since every repetition
    // builds its own rover.
    static bool loaded = [] {
        engine::log::SetConsoleEnabled(false);
        engine::Preferences::OpenInMemory();
        Zelv::Data::GameDataLoader::LoadAll();
        return true;
    }();
    (void)loaded;
    engine::Loop::Reset();
    ResetRaceServices();
    InputController::OnInputPressed.Clear();
    engine::Physics2D::ResetSettings();
    engine::Physics2D::LoadLayerSettingsFromContent();
    engine::Physics2D::InstallInLoop();
    RegisterRaceComponents();
    InstallPhysicsBindings();
    SetPartPropertySource([](std::string_view id, Zelv::Data::RoverPartProperties p) {
        return Zelv::Data::RoverPartsManager::Instance().GetPropertyValue(id, p, 0);
    });
    Terrain();
    InputController::Instance();
    auto* go = engine::GameObject::Create("RoverBuilder");
    GameRover r;
    r.builder = go->AddComponent<RoverBuilder>();
    auto* container = engine::GameObject::Create("RoverContainer", go);
    r.builder->_roverPhysicModelContainer = container;
    r.builder->BuildRealRover(TwentyParts());
    container->GetTransform()->SetPosition({0, 0.1f, 0});
    r.hub = r.builder->Hub();
    RaceStandIns().states.state = GameModeState::GAME_RUNING;
    RaceStandIns().pedals.gas = true;
    RoverBlackBox::EndlessFuel = true;  // the battery would run dry within the measured minute
    for (int i = 0; i < 100; ++i) engine::Loop::Frame(0.02);  // settled and rolling
    if (std::getenv("ROVER_BENCH_TRACE"))
        std::fprintf(stderr, "rover at x %.2f, %.1f km/h, energy %.1f, %zu live parts\n", r.hub->CockpitPosition.Value().x,
                     r.hub->RealSpeedGlobal.Value(), r.hub->RealEnergy.Value(), r.hub->GetRoverPhysicsModel().size());
    return r;
}

// The game's collision rules for the copies: the layer matrix and the ignored collider pairs,
// looked up as the physics layer does (a mask test and a hash-set probe).
struct RawFilter final : b2ContactFilter {
    // What the filter knows of a copied fixture. The collider pointer serves as an identity and is
    // compared, not followed, which lets the filter work on after the engine's loop has been
    // reset.
    struct Info {
        int layer;
        const engine::Collider2D* original;
    };
    std::unordered_map<const b2Fixture*, Info> info;
    uint32_t masks[32] = {};
    struct PairHash {
        size_t operator()(const std::pair<const void*, const void*>& p) const noexcept {
            // The two halves weigh differently, so (a, b) and (b, a) generally hash apart; pairs
            // are therefore stored and looked up with the lower address first.
            return std::hash<const void*>()(p.first) * 31 ^ std::hash<const void*>()(p.second);
        }
    };
    std::unordered_set<std::pair<const void*, const void*>, PairHash> ignored;
    // Replaces Box2D's own filter, so the fixtures' category and mask bits play no part here. For
    // layers 4 and 8 it tests bit 8 of masks[4]; a cleared bit rejects the pair before the set is
    // searched. CopyWorld has to enter each fixture in info, as a lookup of an unknown one would
    // add an entry with layer 0 and no collider.
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
        const Info& ia = info[a];
        const Info& ib = info[b];
        if (!(masks[ia.layer] & (1u << ib.layer))) return false;
        const void* x = ia.original;
        const void* y = ib.original;
        if (x > y) std::swap(x, y);
        return !ignored.count({x, y});
    }
};

// The same bodies, fixtures and joints in a world of their own.
struct RawWorld {
    // Declared before the world so that it is destroyed after it: b2World keeps a bare pointer to
    // the filter. Held on the heap, it also keeps its address when a RawWorld is moved.
    std::unique_ptr<RawFilter> filter = std::make_unique<RawFilter>();
    std::unique_ptr<b2World> world;
    std::vector<b2Body*> wheels;
    float torque = 0;
};

RawWorld CopyWorld(b2World* from) {
    RawWorld raw;
    raw.world = std::make_unique<b2World>(from->GetGravity());
    raw.world->SetContactFilter(raw.filter.get());
    for (int l = 0; l < 32; ++l) raw.filter->masks[l] = engine::Physics2D::GetLayerCollisionMask(l);
    std::vector<const engine::Collider2D*> colliders;
    std::unordered_map<const b2Body*, b2Body*> map;
    for (const b2Body* b = from->GetBodyList(); b; b = b->GetNext()) {
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.fixedRotation = b->IsFixedRotation();
        def.enabled = b->IsEnabled();
        def.allowSleep = b->IsSleepingAllowed();
        def.bullet = b->IsBullet();
        def.gravityScale = b->GetGravityScale();
        b2Body* copy = raw.world->CreateBody(&def);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            b2FixtureDef fd;
            // CreateFixture clones the shape, so the copy does not lean on the engine's world.
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            b2Fixture* made = copy->CreateFixture(&fd);
            auto* original = reinterpret_cast<const engine::Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
            const int layer = original && original->GetGameObject() ? original->GetGameObject()->Layer() : 0;
            // Entering the fixture after it is made is early enough, because Box2D asks the filter
            // during Step and not in CreateFixture.
            raw.filter->info[made] = {layer, original};
            colliders.push_back(original);
        }
        b2MassData md;
        b->GetMassData(&md);
        // Set after the fixtures, because each fixture with a density makes Box2D recompute the
        // body's mass, and the original's mass need not follow from its densities.
        if (def.type == b2_dynamicBody) copy->SetMassData(&md);
        map[b] = copy;
        // A wheel is told by its shape: a dynamic body whose first listed fixture is a circle.
        if (b->GetFixtureList() && b->GetFixtureList()->GetShape()->GetType() == b2Shape::e_circle && def.type == b2_dynamicBody)
            raw.wheels.push_back(copy);
    }
    for (size_t i = 0; i < colliders.size(); ++i)
        for (size_t k = i + 1; k < colliders.size(); ++k) {
            const engine::Collider2D* a = colliders[i];
            const engine::Collider2D* b = colliders[k];
            if (!a || !b || !engine::Physics2D::GetIgnoreCollision(a, b)) continue;
            const void* x = a;
            const void* y = b;
            if (x > y) std::swap(x, y);
            raw.filter->ignored.insert({x, y});
        }
    for (b2Joint* j = from->GetJointList(); j; j = j->GetNext()) {
        b2Body* a = map[j->GetBodyA()];
        b2Body* b = map[j->GetBodyB()];
        switch (j->GetType()) {
            case e_weldJoint: {
                auto* w = static_cast<b2WeldJoint*>(j);
                b2WeldJointDef d;
                d.bodyA = a, d.bodyB = b;
                d.localAnchorA = w->GetLocalAnchorA(), d.localAnchorB = w->GetLocalAnchorB();
                // The rest angle is taken from the joint, not measured from the bodies, which may
                // be flexed at this moment; measuring would make the bent pose the new rest.
                d.referenceAngle = w->GetReferenceAngle();
                d.stiffness = w->GetStiffness(), d.damping = w->GetDamping();
                d.collideConnected = j->GetCollideConnected();
                raw.world->CreateJoint(&d);
                break;
            }
            case e_wheelJoint: {
                auto* w = static_cast<b2WheelJoint*>(j);
                b2WheelJointDef d;
                d.bodyA = a, d.bodyB = b;
                d.localAnchorA = w->GetLocalAnchorA(), d.localAnchorB = w->GetLocalAnchorB();
                d.localAxisA = w->GetLocalAxisA();
                // The motor fields stay at their default, off: the benchmark turns the copied
                // wheels with ApplyTorque instead.
                d.stiffness = w->GetStiffness(), d.damping = w->GetDamping();
                d.enableLimit = w->IsLimitEnabled();
                d.lowerTranslation = w->GetLowerLimit(), d.upperTranslation = w->GetUpperLimit();
                d.collideConnected = j->GetCollideConnected();
                raw.world->CreateJoint(&d);
                break;
            }
            case e_revoluteJoint: {
                auto* r = static_cast<b2RevoluteJoint*>(j);
                b2RevoluteJointDef d;
                d.bodyA = a, d.bodyB = b;
                d.localAnchorA = r->GetLocalAnchorA(), d.localAnchorB = r->GetLocalAnchorB();
                d.referenceAngle = r->GetReferenceAngle();
                d.enableLimit = r->IsLimitEnabled();
                d.lowerAngle = r->GetLowerLimit(), d.upperAngle = r->GetUpperLimit();
                d.enableMotor = r->IsMotorEnabled();
                d.maxMotorTorque = r->GetMaxMotorTorque();
                d.motorSpeed = r->GetMotorSpeed();
                raw.world->CreateJoint(&d);
                break;
            }
            // Other joint kinds are not carried over; the joints counter shows how many were.
            default: break;
        }
    }
    return raw;
}

b2World* NativeWorldOf(const GameRover& r) {
    // The first part with a live native body yields the world. Without one the result is null,
    // which CopyWorld cannot take, as it reads the gravity straight away.
    for (auto* e : r.builder->GetPhysicsElements())
        if (auto* rb = e->GetGameObject()->GetComponent<engine::Rigidbody2D>())
            if (rb->NativeBody()) return rb->NativeBody()->GetWorld();
    return nullptr;
}

void BM_GameRoverFixedStep(benchmark::State& state) {
    GameRover r = BuildGameRover();
    int parts = 0, bodies = engine::Physics2D::BodyCount();
    for (auto* e : r.builder->GetPhysicsElements()) parts += e->ElementState == RoverPhysicsElement::ElementStates::Enabled;
    int substeps = 0;
    for (auto _ : state) {
        engine::Loop::Frame(0.02);  // one fixed step and the frame around it
        substeps += engine::Physics2D::LastSubSteps();
    }
    state.counters["substeps"] = double(substeps) / double(state.iterations());
    state.counters["parts"] = parts;
    state.counters["bodies"] = bodies;
    state.counters["km/h"] = r.hub->RealSpeedGlobal.Value();
    engine::Loop::Reset();
}
// The count is fixed because the rover travels: 3000 steps of 0.02 s are a minute, and on average
// it must stay below about 32 units a second to remain on the terrain, which ends at x = 1980.
BENCHMARK(BM_GameRoverFixedStep)->Unit(benchmark::kMicrosecond)->Iterations(3000)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RawBox2DSameWorld(benchmark::State& state) {
    GameRover r = BuildGameRover();
    // Everything wanted from the engine, the copy and the wheel figures, has to be taken before
    // the reset further down.
    RawWorld raw = CopyWorld(NativeWorldOf(r));
    // The torque the game's wheels apply at this speed, held.
    float torque = 0, maxRpm = 0;
    for (auto* w : r.hub->Wheels()) {
        torque = std::max(torque, w->MainWheel()->motorForceCurve().Evaluate(0));
        // The last wheel's limit wins, which makes no difference here: TwentyParts gives all four
        // wheels the same id.
        maxRpm = w->MainWheel()->MaxWheelRPM();
    }
    const int bodies = raw.world->GetBodyCount(), joints = raw.world->GetJointCount();
    engine::Loop::Reset();
    // Rolling towards +x is clockwise, so negative in Box2D: at -20 rad/s the test works out 191
    // RPM and, if that is under the limit, adds more negative torque. Step clears applied torque
    // when it ends, so it is given afresh each time.
    for (auto _ : state) {
        // Drive up to the wheels' top speed, as the game's motors do (RPM = -deg/s / 6).
        for (b2Body* w : raw.wheels)
            if (-w->GetAngularVelocity() * 57.29578f / 6.f < maxRpm) w->ApplyTorque(-torque, true);
        raw.world->Step(0.02f, 8, 3);
    }
    state.counters["bodies"] = bodies;
    state.counters["joints"] = joints;
    const b2Body* probe = raw.wheels.empty() ? nullptr : raw.wheels.front();
    state.counters["km/h"] = probe ? probe->GetLinearVelocity().Length() * 3.6f : 0.f;
}
BENCHMARK(BM_RawBox2DSameWorld)->Unit(benchmark::kMicrosecond)->Iterations(3000)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
