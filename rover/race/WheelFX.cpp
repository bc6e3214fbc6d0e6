/*
 * Turns each wheel's contact with the ground or a fluid into placed particles and skid sound time.
 * Contact events set two flags on a state handler; on a physics step the effect picks a wheel body
 * by its direction of turn, reads a point and normal from it, and hands them to the holder. The
 * holder finds the surface row by material name, turns that row's particle systems to the contact,
 * then emits from them. Its lookup tables are filled in Awake and the handlers are made in Start,
 * so a step before either finds nothing to do. The readers at the end load the surface rows from
 * JSON.
 */
#include "rover/race/WheelFX.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/Transform.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Zelv::Physics {

using engine::render::ParticleSystem;
using engine::Vector3;

namespace {
constexpr float kRadToDeg = 180.f / std::numbers::pi_v<float>;

// Brings an angle into the range 0 to 360. std::fmod keeps the sign of its first argument, so -450
// gives -90 and then 270. A tiny negative remainder can round up to 360 itself.
float Positive(float deg) {
    const float r = std::fmod(deg, 360.f);
    return r < 0 ? r + 360.f : r;
}
}  // namespace

// ---- holder --------------------------------------------------------------------------------------

void WheelParticleSystemHolder::ParticleSystemBiomeHolder::Init() {
    // A system set in two slots is scanned once, and a second call leaves the entries already made
    // as they are.
    for (ParticleSystem* ps : {Dirt, Grass, Dust, Swamp}) {
        if (!ps || ParticleChildSystem.count(ps)) continue;
        ParticleChildSystem[ps] = ps->GetGameObject()->GetComponentsInChildren<ParticleSystem>(true);
    }
}

void WheelParticleSystemHolder::Awake() {
    using S = RoverPartWheelComponentPhysics::GroundSurface;
    _allSurfaces = {S::Normal, S::Swamp, S::Fender, S::Dirt, S::Grass, S::Dust};
    _wheelParticleFXDictionary.clear();
    // The dictionary keeps pointers into WheelParticleFXValues. Adding or removing rows after
    // Awake would leave them dangling, so the table must stay as it is from here on.
    for (const auto& row : WheelParticleFXValues) {
        _wheelParticleFXDictionary.emplace(row._targetMaterial, &row);  // the first row of a name wins
        for (const auto& v : row._targetParticleSystems) {
            // A path that found nothing is stored as null and counts as known too, so rows that
            // share it search the hierarchy once.
            if (_systems.count(v._targetParticleSystem)) continue;
            engine::Transform* t = GetTransform()->Find(v._targetParticleSystem);
            ParticleSystem* ps = t ? t->GetGameObject()->GetComponent<ParticleSystem>() : nullptr;
            _systems[v._targetParticleSystem] = ps;
        }
    }
}

// Returns the first problem found, or an empty string when there is none. Repeated materials are
// refused because Awake keeps one row per name, so the second would never be reached.
std::string WheelParticleSystemHolder::CheckFields(const WheelParticleSystemHolder& h) {
    std::vector<std::string> seen;
    for (const auto& row : h.WheelParticleFXValues) {
        if (row._targetMaterial.empty()) return "WheelParticleFXValues: a row names no material";
        if (std::find(seen.begin(), seen.end(), row._targetMaterial) != seen.end())
            return "WheelParticleFXValues: material \"" + row._targetMaterial + "\" has two rows";
        seen.push_back(row._targetMaterial);
    }
    return {};
}

// Null stands both for a path no row names and for one that led to no particle system in Awake;
// callers have to test for it.
ParticleSystem* WheelParticleSystemHolder::SystemOf(const std::string& path) const {
    auto it = _systems.find(path);
    return it == _systems.end() ? nullptr : it->second.Get();
}

// Repeats are dropped by pointer, not by path, so two paths that lead to one system yield it once.
// Before Awake the list is empty.
std::vector<ParticleSystem*> WheelParticleSystemHolder::AllParticleSystems() const {
    std::vector<ParticleSystem*> out;
    for (const auto& row : WheelParticleFXValues)
        for (const auto& v : row._targetParticleSystems)
            if (ParticleSystem* ps = SystemOf(v._targetParticleSystem); ps && std::find(out.begin(), out.end(), ps) == out.end())
                out.push_back(ps);
    return out;
}

const WheelParticleFXRow* WheelParticleSystemHolder::RowFor(const SurfaceMaterialPtr& material) const {
    if (!material) return nullptr;
    auto it = _wheelParticleFXDictionary.find(material->name);
    return it == _wheelParticleFXDictionary.end() ? nullptr : it->second;
}

// Moves the emitting shape to the contact and turns it to face along the surface. The point goes
// through the system's own transform because the shape is placed relative to it. The rotation is
// likewise the difference between the wanted world angle and the one the x axis already has: with
// an unturned system, a normal straight up (90) and theta -90, it is 0.
void WheelParticleSystemHolder::Orient(ParticleSystem* system, Vector3 p, Vector3 n, float theta) {
    if (!system) return;
    engine::Transform* t = system->GetTransform();
    const Vector3 local = t->InverseTransformPoint(p);
    system->shape.position = {local.x, local.y};
    // The shape's x axis onto the normal turned by theta.
    const Vector3 f = t->Rotation() * Vector3{1, 0, 0};
    const float from = std::atan2(f.y, f.x) * kRadToDeg;
    const float to = std::atan2(n.y, n.x) * kRadToDeg + theta;
    system->shape.rotation = Positive(to - from);
}

void WheelParticleSystemHolder::UpdateParticleSystemTransform(ParticleSystem* system, Vector3 p, Vector3 n, float velocity) {
    if (!system) return;
    // The two offsets mirror each other about the normal. With the normal at 90 and an arc of 60,
    // counted counterclockwise, a wheel turning with velocity 0 or more covers 0 to 60 and one
    // turning the other way 120 to 180. Subtracting the arc is needed because the rotation sets
    // where the arc begins, not its middle.
    Orient(system, p, n, velocity >= 0 ? -90.f : 90.f - system->shape.arc);
}

void WheelParticleSystemHolder::UpdateParticleSystemTransform(Vector3 p, Vector3 n, float velocity, const SurfaceMaterialPtr& material) {
    const auto* row = RowFor(material);
    if (!row) return;
    for (const auto& v : row->_targetParticleSystems) UpdateParticleSystemTransform(SystemOf(v._targetParticleSystem), p, n, velocity);
}

// The velocity is ignored: a chain throws to one side, the one a wheel uses for negative velocity,
// whichever way it runs.
void WheelParticleSystemHolder::UpdateChainFxParticleSystemTransform(ParticleSystem* system, Vector3 p, Vector3 n, float) {
    if (system) Orient(system, p, n, 90.f - system->shape.arc);
}

void WheelParticleSystemHolder::UpdateChainFxParticleSystemTransform(Vector3 p, Vector3 n, float velocity, const SurfaceMaterialPtr& material) {
    // Stored before the row lookup, so the last contact is kept even on ground that has no row.
    point = p, norm = n;
    const auto* row = RowFor(material);
    if (!row) return;
    for (const auto& v : row->_targetParticleSystems) UpdateChainFxParticleSystemTransform(SystemOf(v._targetParticleSystem), p, n, velocity);
}

float WheelParticleSystemHolder::Uniform(float lo, float hi) {
    // The distribution excludes its upper bound; moving that bound up by one float step lets hi
    // itself be drawn. lo must not exceed hi.
    return std::uniform_real_distribution<float>(lo, std::nextafter(hi, hi + 1))(_random);
}

// Two independent thresholds apply. The sound needs a high skid factor or a high speed, the
// particles need speed alone, so a wheel can be heard sliding while it throws nothing. The tests
// are strict: a speed equal to its threshold does not pass.
void WheelParticleSystemHolder::Emit(const SurfaceMaterialPtr& material, float velocity, float skidfactor) {
    const auto* row = RowFor(material);
    if (!row) return;
    const float u = std::fabs(velocity);
    // A NaN factor fails the test.
    if (std::fabs(skidfactor) > std::fabs(row->_audioFxTargetSkidFactor) || u > std::fabs(row->_audioFxTargetVelocity))
        if (IRoverSounds* s = RaceServices().sounds) s->AddWheelSkidTime(row->_audioClipsEnum);
    // Written as a negated test so that a NaN speed leaves here as well instead of reaching the
    // clamp.
    if (!(u > std::fabs(row->_targetVelocity))) return;
    for (const auto& v : row->_targetParticleSystems) {
        ParticleSystem* ps = SystemOf(v._targetParticleSystem);
        // hi is raised to lo when the system's maximum is below the row's threshold, because
        // std::clamp needs lo <= hi. Such a system always gets lo as its base speed.
        const float lo = row->_targetVelocity, hi = std::max(v._targetEmitMaxVelocity, lo);
        // The spread is applied after the clamp, so the result can pass hi by a tenth: with lo 2,
        // hi 6 and a rim speed of 10 the base is 6 and the speed falls between 5.4 and 6.6.
        const float speed = Uniform(0.9f, 1.1f) * std::clamp(u, lo, hi);
        // Both random draws come before the null test, so a given seed yields the same sequence
        // whether or not a system was found. A probability of 0 never emits, since no draw is
        // below 0.
        const bool emits = v._emitProbability > Uniform(0, 1);
        if (!ps) continue;
        // Set even when the draw forbids emission, so the start speed follows the wheel on each
        // step that gets this far.
        ps->startSpeed = std::fabs(speed);
        // The count grows with speed and loses its fraction: 5 per unit at speed 6 gives 30, while
        // 0.5 per unit at speed 1.9 gives 0.95 and so no particle.
        if (emits) ps->Emit(int(v._targetParticleCount * speed));
    }
}

void WheelParticleSystemHolder::EmitFog(float startSpeed, int emitCount) {
    if (ParticleSystem* fog = _fogEmit.Get()) {
        fog->startSpeed = startSpeed;
        fog->Emit(emitCount);
    }
}

// ---- wheel effect --------------------------------------------------------------------------------

int BasicWheelFX::_countWheels = 0;

// Keeps the two flags current from the wheel's events. The callbacks hold this handler's address,
// which is why it can't be copied and must unsubscribe before it goes.
BasicWheelFX::BasicWheelFXStateHandler::BasicWheelFXStateHandler(RoverPartWheelComponentPhysics* physics) : _physics(physics) {
    if (!physics) return;
    auto ground = [this](const WheelContact&) { OnGround = true; };
    auto a = physics->ContactStarted.Add(ground);
    // The stay event sets the flag again too, so when one of several contacts ends and clears it,
    // a contact that remains restores it.
    auto b = physics->ContactStayed.Add(ground);
    auto c = physics->ContactEnded.Add([this] { OnGround = false; });
    auto d = physics->TriggerEntered.Add([this](engine::GameObject* t) {
        if (Presets::LayerHelper::IsFluid(t)) InFluid = true;
    });
    auto e = physics->TriggerExited.Add([this](engine::GameObject* t) {
        if (Presets::LayerHelper::IsFluid(t)) InFluid = false;
    });
    // The ids are captured by value, and the wheel is looked up when the function runs because it
    // may be gone before the handler.
    _unsubscribe.push_back([this, a, b, c, d, e] {
        if (auto* p = _physics.Get()) {
            p->ContactStarted.Remove(a);
            p->ContactStayed.Remove(b);
            p->ContactEnded.Remove(c);
            p->TriggerEntered.Remove(d);
            p->TriggerExited.Remove(e);
        }
    });
}

BasicWheelFX::BasicWheelFXStateHandler::~BasicWheelFXStateHandler() {
    // Runs while the members still exist, which the stored functions rely on to reach the wheel.
    for (auto& u : _unsubscribe) u();
}

void BasicWheelFX::OnEnable() {
    // Counted once while active; a reactivated effect keeps the index it took first.
    if (_counted) return;
    _counted = true;
    // Reads the count before this effect is added to it, so the first effect gets 0 and the second
    // 1.
    if (_currentWheelIndex < 0) _currentWheelIndex = _countWheels;
    ++_countWheels;
}

void BasicWheelFX::OnDisable() {
    // Pairs each decrement with an earlier increment, so disabling twice can't lower the count
    // twice. The index is kept.
    if (!_counted) return;
    _counted = false;
    --_countWheels;
}

void BasicWheelFX::Start() {
    if (_started) return;
    _started = true;
    for (auto* c : {_roverPartWheelComponentPhysics.Get(), _roverPartWheelComponentPhysicsForward.Get(), _roverPartWheelComponentPhysicsBack.Get()})
        if (c && !wheelStateHandlers.count(c)) wheelStateHandlers.emplace(c, std::make_unique<BasicWheelFXStateHandler>(c));
    // Works only on systems the holder has already resolved, and needs the index that OnEnable
    // assigns.
    SetParticleFXSortingOrder();
}

float BasicWheelFX::RootRotation() const {
    engine::Transform* t = _rootObjTr.Get();
    return t ? Positive(t->EulerAngles().z) : 0.f;
}

void BasicWheelFX::SetParticleFXSortingOrder() {
    // An effect that never took an index, such as a chain, still has -1 and sorts at 0.
    if (auto* h = _particleSystemHolder.Get())
        for (ParticleSystem* ps : h->AllParticleSystems()) ps->sortingOrder = std::max(_currentWheelIndex, 0);
}

// Chooses the body that leads in the direction of turn: the forward one for negative velocity, the
// back one for positive. At 0, or when that body is unset or has no handler, the main one is used.
// Null is possible, for instance before Start.
BasicWheelFX::BasicWheelFXStateHandler* BasicWheelFX::GetWheelPartForVelocity(float velocity) {
    auto handlerOf = [this](RoverPartWheelComponentPhysics* c) -> BasicWheelFXStateHandler* {
        auto it = c ? wheelStateHandlers.find(c) : wheelStateHandlers.end();
        return it == wheelStateHandlers.end() ? nullptr : it->second.get();
    };
    if (velocity < 0)
        if (auto* h = handlerOf(_roverPartWheelComponentPhysicsForward.Get())) return h;
    if (velocity > 0)
        if (auto* h = handlerOf(_roverPartWheelComponentPhysicsBack.Get())) return h;
    return handlerOf(_roverPartWheelComponentPhysics.Get());
}

// Finds where particles should leave. The main body is required even when another one leads,
// because its spin makes the choice. On false the point and normal are untouched, though the
// handler may have been set.
bool BasicWheelFX::Contact(BasicWheelFXStateHandler*& h, Vector3& p, Vector3& n) {
    auto* main = _roverPartWheelComponentPhysics.Get();
    if (!main) return false;
    h = GetWheelPartForVelocity(main->RadianAngularVelocity());
    RoverPartWheelComponentPhysics* c = h ? h->PhysicsComponent() : nullptr;
    if (!c) return false;
    // Ground wins over fluid, so a wheel on the bottom of a pool uses its real contact point.
    if (h->OnGround) {
        p = c->CollisionPoint, n = c->CollisionNormal;
    } else if (h->InFluid) {
        const Vector3 at = c->WheelCollider && c->WheelCollider->Object() ? c->WheelCollider->Object()->GetTransform()->Position()
                                                                         : c->GetTransform()->Position();
        // A fluid reports no contact point, so the lowest point of the tyre stands in: a centre at
        // height 2 with radius 0.5 gives 1.5, with the normal straight up.
        p = {at.x, at.y - c->Radius(), at.z}, n = {0, 1, 0};
    } else {
        return false;
    }
    return true;
}

void BasicWheelFX::FixedUpdate() {
    if (_started) Step(false);
}

void BasicWheelFX::Step(bool chain) {
    BasicWheelFXStateHandler* h = nullptr;
    Vector3 p, n;
    if (!Contact(h, p, n)) return;
    RoverPartWheelComponentPhysics* c = h->PhysicsComponent();
    // Placement comes before emission, so new particles start at this step's contact and not at
    // the previous one.
    if (auto* holder = _particleSystemHolder.Get()) {
        const float w = c->RadianAngularVelocity();
        const SurfaceMaterialPtr& m = c->CollisionSurfacePhysicsMaterial.Value();
        if (chain)
            holder->UpdateChainFxParticleSystemTransform(p, n, w, m);
        else
            holder->UpdateParticleSystemTransform(p, n, w, m);
    }
    // Called without a holder too, which keeps SkidFactor current on a wheel that has no
    // particles. The call is virtual, so a chain feeds its systems its own way.
    EmitFx(c);
}

float BasicWheelFX::SkidFactorOf(float rimSpeed, float centerVelocity) {
    // The divisor is at least 1, so slow travel does not inflate the factor: rim 6 at travel 4
    // gives 0.5, while rim 3 at travel 0.5 gives 2.5 and not 5.
    return (std::fabs(rimSpeed) - std::fabs(centerVelocity)) / std::max(std::fabs(centerVelocity), 1.f);
}

void BasicWheelFX::EmitFx(RoverPartWheelComponentPhysics* c) {
    if (!c) return;
    const float rim = c->RadianAngularVelocity() * c->Radius();
    SkidFactor = SkidFactorOf(rim, c->CenterVelocity());
    if (auto* holder = _particleSystemHolder.Get()) holder->Emit(c->CollisionSurfacePhysicsMaterial.Value(), rim, SkidFactor);
}

void BasicWheelFX::DeclareFields(engine::Fields<BasicWheelFX>& f) {
    f.Add("_rpe", &BasicWheelFX::_rpe);
    f.Add("_rootObjTr", &BasicWheelFX::_rootObjTr);
    f.Add("_particleSystemHolder", &BasicWheelFX::_particleSystemHolder);
    f.Add("_roverPartWheelComponentPhysics", &BasicWheelFX::_roverPartWheelComponentPhysics);
    f.Add("_roverPartWheelComponentPhysicsForward", &BasicWheelFX::_roverPartWheelComponentPhysicsForward);
    f.Add("_roverPartWheelComponentPhysicsBack", &BasicWheelFX::_roverPartWheelComponentPhysicsBack);
}

// ---- chain ---------------------------------------------------------------------------------------

void ChainFX::FixedUpdate() {
    auto* e = _rpe.Get();
    // No test for Start is needed here: until it has run there are no handlers, and Contact
    // returns false.
    if (e && e->ElementState == RoverPhysicsElement::ElementStates::Enabled) Step(true);
}

// Ignores the chain's real speed. The NaN factor rules out the skid test, so the sound depends on
// the fixed speed alone: the default -10 counts as 10 and passes a row's default threshold of 1.6.
// SkidFactor is left unchanged.
void ChainFX::EmitFx(RoverPartWheelComponentPhysics* c) {
    if (!c) return;
    if (auto* holder = _particleSystemHolder.Get())
        holder->Emit(c->CollisionSurfacePhysicsMaterial.Value(), _chainParticlesVelocity, std::nanf(""));
}

void RegisterWheelFXComponents() {
    engine::RegisterComponent<WheelParticleSystemHolder>("WheelParticleSystemHolder", [](engine::Fields<WheelParticleSystemHolder>& f) {
        f.Add("_fogEmit", &WheelParticleSystemHolder::_fogEmit);
        f.Add("WheelParticleFXValues", &WheelParticleSystemHolder::WheelParticleFXValues);
    });
    engine::RegisterComponent<BasicWheelFX>("BasicWheelFX");
    engine::RegisterComponent<WheelDirtTriggerHandlerFX>("WheelDirtTriggerHandlerFX",
                                                         [](engine::Fields<WheelDirtTriggerHandlerFX>& f) { f.Add("_ps", &WheelDirtTriggerHandlerFX::_ps); });
    engine::RegisterComponent<ChainFX>("ChainFX", [](engine::Fields<ChainFX>& f) {
        // Brings in the wheel references and the holder declared by the base; without it a chain
        // could load only its own speed.
        f.Include<BasicWheelFX>();
        f.Add("_chainParticlesVelocity", &ChainFX::_chainParticlesVelocity);
    });
}

}  // namespace Zelv::Physics

namespace engine {

namespace {
// Reads one optional key. A missing key is a success and leaves the default in place; a failed
// read puts the key's name before the error so the message shows where it happened.
template <typename T>
bool ReadKey(const nlohmann::json& j, const char* key, T& out, FieldReader& r) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!FieldCodec<T>::Read(out, *it, r)) {
        r.error = std::string(key) + ": " + r.error;
        return false;
    }
    return true;
}
}  // namespace

bool FieldCodec<Zelv::Physics::WheelParticleFXValue>::Read(Zelv::Physics::WheelParticleFXValue& v, const nlohmann::json& j, FieldReader& r) {
    if (!j.is_object()) return r.Fail("expected particle system record, " + r.Got(j)), false;
    // Reading stops at the first bad key, and the keys before it have already been written to v,
    // so a failed record must not be used.
    return ReadKey(j, "_targetParticleSystem", v._targetParticleSystem, r) && ReadKey(j, "_targetEmitMaxVelocity", v._targetEmitMaxVelocity, r) &&
           ReadKey(j, "_targetParticleCount", v._targetParticleCount, r) && ReadKey(j, "_emitProbability", v._emitProbability, r);
}

bool FieldCodec<Zelv::Physics::WheelParticleFXValues>::Read(Zelv::Physics::WheelParticleFXValues& v, const nlohmann::json& j, FieldReader& r) {
    // The comma records the error first and then returns false.
    if (!j.is_object()) return r.Fail("expected surface row, " + r.Got(j)), false;
    return ReadKey(j, "_targetMaterial", v._targetMaterial, r) && ReadKey(j, "_audioClipsEnum", v._audioClipsEnum, r) &&
           ReadKey(j, "_targetVelocity", v._targetVelocity, r) && ReadKey(j, "_audioFxTargetVelocity", v._audioFxTargetVelocity, r) &&
           ReadKey(j, "_audioFxTargetSkidFactor", v._audioFxTargetSkidFactor, r) &&
           ReadKey(j, "_targetParticleSystems", v._targetParticleSystems, r);
}

}  // namespace engine
