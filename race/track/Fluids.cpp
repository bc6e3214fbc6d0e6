/*
 * Runs a pool of liquid: a three-row mesh with a moving top edge, its colliders, and the forces
 * and damage on what lies inside. Start builds the mesh and hooks Waves to the renderer, while
 * Update advances the splash clock and wave strength and marks the surface as due. Trigger events
 * set the inside flag and try to start splashes; FixedUpdate then queries the box and hands the
 * parts found to GoUnder and DamageParts. The query also fills the collider buffer and count that
 * GoUnder reads, so it has to run just before it.
 */
#include "race/track/Fluids.h"

#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Noise.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Effector2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "rover/race/PartFX.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>

namespace Zelv::GameObstacles {

using Physics::RoverPhysicsElement;

namespace {
constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;
constexpr int kSplashParticles = 12;
constexpr size_t kMaxColliders = 4096;  // a bound on the growing query buffer

// A null collider, or one that belongs to no rover part, gives null, and the callers test for
// that.
RoverPhysicsElement* PartOf(engine::Collider2D* c) {
    auto* go = c ? c->GetGameObject() : nullptr;
    return go ? go->GetComponentInParent<RoverPhysicsElement>(true) : nullptr;
}
}  // namespace

// Width 4 at resolution 2 gives 8 columns. Exact halves go to the even neighbour, so a product of
// 2.5 gives 2 and 3.5 gives 4. GenerateMesh raises a result of 0 to 1.
int FluidObject::Columns(float width, float resolution) {
    return int(std::nearbyint(width * resolution));  // the default rounding mode: halves to even
}

// GoUnder builds its drag up in the effector's flow magnitude, so that has to be cleared here, or
// the next run would begin with the old pull.
void FluidObject::SetDefaultState() {
    if (auto* e = _buoyancyEffector.Get()) e->SetFlowMagnitude(0);
    _timeLeftToDamage = _damageTimeout;
    BaseObst::SetDefaultState();
}

void FluidObject::Start() {
    // A second call must not get through, since it would start another Bubbles routine and double
    // the bubbles.
    if (_started) return;
    _started = true;
    if (auto* mr = _mr.Get()) {
        mr->SetSortingLayer("Ground");
        mr->sortingOrder = -10;
    }
    GenerateMesh();
    SetupCollider();
    // The surface is worked out only when it is drawn: a pool no camera sees costs nothing.
    if (auto* mr = _mr.Get()) {
        // The callback checks a reference on each draw instead of holding a bare this, because the
        // renderer may outlive the pool.
        engine::Ref<FluidObject> self(this);
        mr->beforeDraw.fn = [self] {
            if (auto* s = self.Get()) s->Waves();
        };
    }
    _currentAmplitude = _waveAmplitude;
    _currentNoiseStrength = _noiseStrength;
    // Elapsed time equal to the duration means that no splash is running. Starting from 0 would
    // open with a splash in progress, and EmitWave would turn new ones away until it ran out.
    _splashPrgs = _splashDuration;
    _currentFluidSpeed = _idleFluidSpeed;
    if (_bubblesParticles) StartRoutine(Bubbles());
}

engine::Routine FluidObject::Bubbles() {
    for (;;) {
        co_await engine::WaitForSeconds(1);
        auto* bubbles = _bubblesParticles.Get();
        if (!bubbles || _topVertIDS.empty()) continue;
        // The surface may not have been drawn lately, so it is brought up to date before a vertex
        // is read from it.
        Waves();
        const int pick = std::uniform_int_distribution<int>(0, int(_topVertIDS.size()) - 1)(_rng);
        const engine::Vector3 v = _newVerts[size_t(_topVertIDS[size_t(pick)])];
        const engine::Vector3 w = GetTransform()->TransformPoint(v);
        bubbles->EmitAt({w.x, w.y});
    }
}

// Lays out three rows of n + 1 vertices. Width 4, height 2 and resolution 2 give n = 8 and 27
// vertices, with x from 0 to 4 in steps of 0.5 and rows at y 0, 2 and 4. The top row, ids 18 to
// 26, is what Waves moves later, pulling it to around 1.5 times the height.
void FluidObject::GenerateMesh() {
    if (!_newVerts.empty()) return;
    auto* mr = _mr.Get();
    const int n = std::max(1, Columns(_width, _resolution));
    const int row = n + 1;
    _newVerts.resize(size_t(3 * row));
    std::vector<engine::Vector2> uv(size_t(3 * row));
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j <= n; ++j) {
            const size_t i = size_t(r * row + j);
            _newVerts[i] = {float(j) / _resolution, _height * float(r), 0};
            uv[i] = {float(j) / float(n), 0.5f * float(r)};
        }
    _topVertIDS.clear();
    for (int j = 0; j <= n; ++j) _topVertIDS.push_back(2 * row + j);
    std::vector<int> tris;
    tris.reserve(size_t(12 * n));
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < n; ++k) {
            // g is the lower right corner of the cell. With n = 8 the first cell has g = 1 and
            // gives the triangles 0, 9, 1 and 1, 9, 10. Two bands of n cells with 6 indices each
            // make the 12 * n reserved above.
            const int g = b * row + k + 1;
            tris.insert(tris.end(), {g - 1, g + n, g, g, g + n, g + n + 1});
        }
    if (!_mesh) _mesh = std::make_shared<engine::render::Mesh>();
    _mesh->vertices = _newVerts;
    _mesh->uv = std::move(uv);
    _mesh->indices = std::move(tris);
    if (mr) mr->mesh = _mesh;
}

void FluidObject::SetupCollider() {
    // The box runs from local y 0 to 1.5 times the height, the resting level used in Waves. A
    // height of 2 gives a box 3 tall centred at 1.5. The effector's surface level below has to
    // match it, or things would float above or below the drawn surface.
    const engine::Vector2 size{_width, 1.5f * _height}, offset{_width / 2, 0.75f * _height};
    for (auto* box : {_collider.Get(), _deathCollider.Get(), _additionalCollider.Get()})
        if (box) {
            box->SetSize(size);
            box->SetOffset(offset);
        }
    if (auto* e = _buoyancyEffector.Get()) e->SetSurfaceLevel(1.5f * _height);
}

void FluidObject::Update() {
    // Game time: the surface stands still while the race is paused.
    if (engine::Time::deltaTime > 0) {
        _splashPrgs += float(engine::Time::deltaTime);
        HandleAmplitudeAndNoise();
        _wavesDue = true;
    }
    // This may run during a pause, as a zero time step adds nothing to the offset. An idle speed
    // of 0 or less leaves the texture still.
    if (_idleFluidSpeed > 0) Fluid();
}

void FluidObject::HandleAmplitudeAndNoise() {
    // Wave and noise strength rise while something is counted inside and sink back otherwise. At a
    // rate of 0.2 per second the amplitude goes from 0.03 to 0.08 in a quarter of a second.
    const float d = float(engine::Time::deltaTime) * _fillChangeTime * (_objectsInsideCount > 0 ? 1.f : -1.f);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    _currentAmplitude = std::clamp(_currentAmplitude + d, _waveAmplitude, std::max(_waveAmplitude, _waveFilledAmplitude));
    _currentNoiseStrength = std::clamp(_currentNoiseStrength + d, _noiseStrength, std::max(_noiseStrength, _noiseFilledStrength));
}

void FluidObject::Waves() {
    // Once a frame at most, and only in a frame whose game time moved on.
    if (!_wavesDue) return;
    _wavesDue = false;
    const float t = float(engine::Time::time);
    const float sinT = std::sin(t), k = kTwoPi / _waveLength, shift = _waveSpeed * t;
    // A splash adds nothing once its time is over (its weight 1 - tau is 0 from then on).
    const bool splashing = _splashDuration > 0 && _splashPrgs < _splashDuration;
    for (int id : _topVertIDS) {
        auto& v = _newVerts[size_t(id)];
        // y is still the height from the previous update and picks the noise sample, so each new
        // height depends partly on the last one.
        const float x = v.x, y = v.y;
        v.y = 1.5f * _height + _currentAmplitude * std::sin(k * (x - shift)) +
              (splashing ? SplashWave(_splashPos, x, _splashPrgs) : 0.f) +
              engine::PerlinNoise(x + 1.3f, y + sinT) * _currentNoiseStrength;
    }
    // _newVerts is the working copy and the mesh holds its own, so the new heights are copied
    // over. The size test guards the indexing in case the mesh has been given other vertices.
    if (_mesh && _mesh->vertices.size() == _newVerts.size())
        for (int id : _topVertIDS) _mesh->vertices[size_t(id)].y = _newVerts[size_t(id)].y;
}

// Gives the height a splash adds at x. tau is the share of the splash time used up and w the
// distance in splash widths: 0.75 s into a 1.5 s splash, 1 unit away with width 2, both are 0.5. A
// zero duration gives tau = 1 and so no height; a zero width gives w = 1 instead of a division by
// zero.
float FluidObject::SplashWave(float start, float x, float time) const {
    const float d = start - x;
    const float phase = (d > 0 ? 170.f : 0.f) + 2 * (_waveSpeed * time * 8 - std::abs(d));
    const float tau = _splashDuration > 0 ? std::clamp(time / _splashDuration, 0.f, 1.f) : 1.f;
    const float w = _splashWidth != 0 ? std::abs(d) / _splashWidth : 1.f;
    return (1 - tau) * _splashStrength * _splashDir * std::sin(phase) * _splashDecayByTime.Evaluate(tau) *
           _splashDecayByDistance.Evaluate(w);
}

// The speed here is really a period, in seconds per unit of texture offset, so a smaller value
// scrolls faster. It eases from the value set by EmitWave back to the idle one while keeping its
// sign. For -2 with an idle speed of 8, the texture moves back half a unit per second at first and
// an eighth once the splash is over.
void FluidObject::Fluid() {
    const float tau = _splashDuration > 0 ? std::clamp(_splashPrgs / _splashDuration, 0.f, 1.f) : 1.f;
    const float s = _currentFluidSpeed < 0 ? -1.f : 1.f;
    const float period = _currentFluidSpeed + (_idleFluidSpeed * s - _currentFluidSpeed) * tau;
    if (period != 0) _fluidUVOffset += float(engine::Time::deltaTime) / period;
    if (auto* mr = _mr.Get()) mr->GetMaterial().SetTextureOffset("_MainTex", {_fluidUVOffset, 0});
}

void FluidObject::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other) return;
    // This flag opens FixedUpdate, and it stays set until an exit finds the pool empty.
    _isSmthInside = true;
    EmitWave(other);
    if (!_isAcid) return;
    // The corrosion starts where and as fast as the part came in.
    const engine::Vector2 entry = GetBottomColliderPoint(other);
    auto* body = other->AttachedRigidbody();
    const float speed = body ? body->Velocity().Magnitude() : 0.f;
    // Dirt effects may sit on the collider's object or on any parent above it, so the whole chain
    // is walked.
    for (engine::GameObject* go = other->GetGameObject(); go; go = go->Parent())
        for (auto* dirt : go->GetComponents<Physics::RoverPartDirtFX>()) dirt->AcidPart(entry, speed);
    if (auto* part = PartOf(other)) part->OnAcidEnter();
    if (_enableDamage) PlayAcidParticles();
}

void FluidObject::OnTriggerExit2D(engine::Collider2D* other) {
    if (!other) return;
    // What is inside now decides, not what the last physics step saw.
    UpdateOverlapedPartColliders();
    auto* effector = _buoyancyEffector.Get();
    if (_objectsInsideCount != 0) {
        // With something still inside the drag is halved, not dropped, so GoUnder builds on from
        // there: a magnitude of 2 becomes 1.
        if (effector) effector->SetFlowMagnitude(effector->FlowMagnitude() / 2);
    } else {
        if (effector) effector->SetFlowMagnitude(0);
        _isSmthInside = false;
        // A rover coming back starts a full damage interval.
        _timeLeftToDamage = _damageTimeout;
    }
    if (auto* part = PartOf(other)) part->OnAcidExit();
    if (_enableDamage) StopAcidParticles();
    EmitWave(other);
}

void FluidObject::EmitWave(engine::Collider2D* c, float) {
    // One splash runs at a time. Contacts that come during it change neither the wave nor the
    // flow, so a rover with many colliders does not restart the splash over and over.
    if (_splashPrgs < _splashDuration) return;
    auto* body = c->AttachedRigidbody();
    const engine::Vector2 p = GetBottomPoint(c);
    const float px = GetTransform()->InverseTransformPoint({p.x, p.y, 0}).x;
    if (px > 0 && px <= _width) CreateSplash(px, 1, body && body->AngularVelocity() < 0 ? -1.f : 1.f);
    const float vx = body ? body->Velocity().x : 0;
    const float k = vx >= 0 ? -1.f : 1.f;
    // A horizontal speed of 2 with an idle speed of 8 gives -(8 - 6) = -2, which Fluid then eases
    // towards -8.
    _currentFluidSpeed = k * (_idleFluidSpeed - std::abs(3 * vx));
}

void FluidObject::CreateSplash(float pos, float splashDir, float splashVelocity) {
    // Zeroing the clock is what starts the wave, as Waves, Fluid and EmitWave all read it.
    _splashPrgs = 0;
    _splashPos = pos;
    _splashDir = splashDir;
    if (auto* splash = _splashParticles.Get()) splash->GetTransform()->SetLocalPosition({pos, _height + 2, 0});
    StartRoutine(DelayedSplashParticlesEmit(splashVelocity));
}

engine::Routine FluidObject::DelayedSplashParticlesEmit(float splashDir) {
    if (auto* splash = _splashParticles.Get())
        splash->GetTransform()->SetLocalRotation(engine::Quaternion::Euler({0, 0, splashDir >= 0 ? 45.f : -45.f}));
    co_await engine::WaitForSeconds(0.3);
    // The emitter is looked up again because it may have gone during the wait.
    if (auto* splash = _splashParticles.Get()) splash->Emit(kSplashParticles);
}

// Takes the point ten units below the collider's position and clamps it into the bounds, which
// lands on the bottom edge unless the bounds reach further down. At y 5 with bounds from 4 to 6,
// the result is 4.
engine::Vector2 FluidObject::GetBottomPoint(engine::Collider2D* c) const {
    const auto b = c->Bounds();
    const engine::Vector3 p = c->GetTransform()->Position();
    return {std::clamp(p.x, b.Min().x, b.Max().x), std::clamp(p.y - 10, b.Min().y, b.Max().y)};
}

// Turns the four corners of the bounds about their centre by the collider's rotation and keeps the
// lowest. Half extents of 2 by 1 turned by 90 degrees put it 2 below the centre. On a tie the
// earlier corner stays.
engine::Vector2 FluidObject::GetBottomColliderPoint(engine::Collider2D* c) const {
    const auto b = c->Bounds();
    const engine::Vector2 centre = b.center, e = b.extents;
    const engine::Quaternion q = c->GetTransform()->Rotation();
    const std::array<engine::Vector2, 4> corners{{{e.x, e.y}, {e.x, -e.y}, {-e.x, e.y}, {-e.x, -e.y}}};
    engine::Vector2 best{};
    bool first = true;
    for (const auto& k : corners) {
        const engine::Vector3 r = q * engine::Vector3{k.x, k.y, 0};
        const engine::Vector2 p{centre.x + r.x, centre.y + r.y};
        if (first || p.y < best.y) best = p, first = false;
    }
    return best;
}

// Refreshes _colliders and _objectsInsideCount and returns the rover parts. The count is of
// colliders, so a part with three of them counts three times but is in the set once. Without a
// main collider the count is 0.
std::set<RoverPhysicsElement*> FluidObject::UpdateOverlapedPartColliders() {
    std::set<RoverPhysicsElement*> parts;
    _objectsInsideCount = 0;
    auto* box = _collider.Get();
    if (!box) return parts;
    const auto bounds = box->Bounds();
    engine::QueryFilter2D filter;
    if (auto* e = _buoyancyEffector.Get(); e && e->UseColliderMask()) filter.layerMask = e->ColliderMask();
    // Every collider inside is seen: the buffer grows when a query fills it.
    int n = 0;
    for (;;) {
        n = engine::Physics2D::OverlapBox(bounds.center, bounds.Size(), 0, _colliders, filter);
        // A completely full buffer may have cut the result short, so it is doubled and the query
        // repeated. From 60 it can grow through 3840 to 7680, where the bound stops it.
        if (size_t(n) < _colliders.size() || _colliders.size() >= kMaxColliders) break;
        _colliders.resize(_colliders.size() * 2);
    }
    for (int i = 0; i < n; ++i) {
        auto* c = _colliders[size_t(i)];
        if (!c || c == box || c == _additionalCollider.Get() || c == _deathCollider.Get()) continue;
        ++_objectsInsideCount;
        if (auto* part = PartOf(c)) parts.insert(part);
    }
    return parts;
}

void FluidObject::FixedUpdate() {
    if (!_isSmthInside) return;
    // Each branch makes its own query, so either switch works without the other.
    if (_enableGoUnder) {
        auto parts = UpdateOverlapedPartColliders();
        if (_objectsInsideCount > 0) GoUnder(parts);
    }
    if (_enableDamage) {
        auto parts = UpdateOverlapedPartColliders();
        if (_objectsInsideCount > 0) DamageParts(parts);
    }
}

void FluidObject::GoUnder(const std::set<RoverPhysicsElement*>& parts) {
    const float dt = float(engine::Time::fixedDeltaTime);
    float S = 0, M = 0;
    int N = 0;
    auto* box = _collider.Get();
    // The buffer keeps old pointers past the end of the latest query. Stopping at the count, with
    // the same skips as the query used, keeps the loop from reaching them.
    for (size_t i = 0; i < _colliders.size() && N < _objectsInsideCount; ++i) {
        auto* c = _colliders[i];
        if (!c || c == box || c == _additionalCollider.Get() || c == _deathCollider.Get()) continue;
        ++N;
        // A collider without a body adds neither speed nor mass.
        if (auto* body = c->AttachedRigidbody()) {
            S += std::abs(body->Velocity().x);
            M += body->Mass();
        }
    }
    for (auto* part : parts) {
        if (!part->UseSinkPhysics) continue;
        auto* body = part->PartEngineBody();
        if (!body) continue;
        const engine::Vector2 v = body->Velocity();
        float s = std::abs(v.x);
        // Vertical speed counts only when the part also moves sideways, so one that just bobs or
        // drops is treated as still.
        if (std::abs(v.x) > 0.01f) s += std::abs(v.y);
        const float t = _sinkSpeed != 0 ? std::clamp(s / _sinkSpeed, 0.f, 1.f) : 0.f;
        const float target = part->SinkFactorDown + (part->SinkFactorUp - part->SinkFactorDown) * t;
        // Moves a fraction of the way to the target each step. With a step of 0.02 s and a damping
        // of 3 that is 6 percent; the clamp prevents overshooting at large values.
        part->CurrentSinkFactor += (target - part->CurrentSinkFactor) * std::clamp(dt * _sinkDamping, 0.f, 1.f);
        body->AddForce({0, part->CurrentSinkFactor});
    }
    auto* effector = _buoyancyEffector.Get();
    if (!effector || N == 0 || M <= 0) return;  // nothing with mass inside: the flow stays as it is
    const float meanSpeed = (S / float(N)) * _goUnderVelocityAffector;
    // At rest (no horizontal speed) the drag is at its strongest at once.
    const float grown = meanSpeed > 1e-6f ? effector->FlowMagnitude() + dt * ((M / float(N)) * _goUnderSpeed) / meanSpeed
                                          : _goUnderMax;
    effector->SetFlowMagnitude(std::min(_goUnderMax, grown));
}

// The timer runs down only in steps where something is inside, then one hit goes to each part in
// the set. The hit point is at the part's x on the top of the pool.
void FluidObject::DamageParts(const std::set<RoverPhysicsElement*>& parts) {
    _timeLeftToDamage -= float(engine::Time::fixedDeltaTime);
    if (_timeLeftToDamage > 0) return;
    const float top = _collider ? _collider.Get()->Bounds().Max().y : GetTransform()->Position().y;
    for (auto* part : parts) {
        const engine::Vector3 p = part->GetTransform()->Position();
        part->BringAcidDamage(_damageValue, {p.x, top});
    }
    _timeLeftToDamage = _damageTimeout;
}

void FluidObject::PlayAcidParticles() {
    if (auto* p = _acidBubblesParticles.Get()) p->Play();
    if (auto* p = _acidGlowParticles.Get()) p->Play();
    if (auto* p = _regularBubblesParticle.Get()) p->Stop();
}

void FluidObject::StopAcidParticles() {
    if (auto* p = _acidBubblesParticles.Get()) p->Stop();
    if (auto* p = _acidGlowParticles.Get()) p->Stop();
    if (auto* p = _regularBubblesParticle.Get()) p->Play();
}

// The references and tuning values are listed here, while the runtime state is left out because
// the pool sets it itself.
void RegisterFluidComponents() {
    engine::RegisterComponent<FluidObject>("FluidObject", [](auto& f) {
        using F = FluidObject;
        f.Add("_mf", &F::_mf).Add("_mr", &F::_mr)
            .Add("_collider", &F::_collider).Add("_additionalCollider", &F::_additionalCollider)
            .Add("_deathCollider", &F::_deathCollider).Add("_buoyancyEffector", &F::_buoyancyEffector)
            .Add("_splashParticles", &F::_splashParticles).Add("_bubblesParticles", &F::_bubblesParticles)
            .Add("_regularBubblesParticle", &F::_regularBubblesParticle)
            .Add("_acidBubblesParticles", &F::_acidBubblesParticles).Add("_acidGlowParticles", &F::_acidGlowParticles)
            .Add("_enableGoUnder", &F::_enableGoUnder).Add("_goUnderSpeed", &F::_goUnderSpeed)
            .Add("_goUnderMax", &F::_goUnderMax).Add("_goUnderVelocityAffector", &F::_goUnderVelocityAffector)
            .Add("_enableDamage", &F::_enableDamage).Add("_damageValue", &F::_damageValue)
            .Add("_damageTimeout", &F::_damageTimeout).Add("_isAcid", &F::_isAcid)
            .Add("_width", &F::_width).Add("_height", &F::_height).Add("_resolution", &F::_resolution)
            .Add("_waveLength", &F::_waveLength).Add("_waveAmplitude", &F::_waveAmplitude)
            .Add("_waveFilledAmplitude", &F::_waveFilledAmplitude).Add("_waveSpeed", &F::_waveSpeed)
            .Add("_noiseStrength", &F::_noiseStrength).Add("_noiseFilledStrength", &F::_noiseFilledStrength)
            .Add("_fillChangeTime", &F::_fillChangeTime).Add("_splashStrength", &F::_splashStrength)
            .Add("_splashWidth", &F::_splashWidth).Add("_splashDuration", &F::_splashDuration)
            .Add("_splashDecayByDistance", &F::_splashDecayByDistance).Add("_splashDecayByTime", &F::_splashDecayByTime)
            .Add("_idleFluidSpeed", &F::_idleFluidSpeed).Add("_sinkSpeed", &F::_sinkSpeed).Add("_sinkDamping", &F::_sinkDamping);
    });
}

}  // namespace Zelv::GameObstacles
