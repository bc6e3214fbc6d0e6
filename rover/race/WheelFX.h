#pragma once
// The tyres' surface effects: each wheel throws the particles of the ground it rolls on (dust,
// sand, snow, water, ...) from the point where it meets it, and keeps the rover's skid sound alive
// while it spins or slides. A wheel's surface table (WheelParticleSystemHolder) maps ground
// materials, by name, to its particle systems, speed thresholds, counts and a skid sound id.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/render/ParticleSystem.h"
#include "rover/race/RoverPartWheelComponentPhysics.h"

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;

// Common base of the visual effects of a rover part: the element it decorates.
class BasePartFX : public engine::Component {
public:
    engine::Ref<RoverPhysicsElement> _rpe;
};

// One particle system of a surface row.
struct WheelParticleFXValue {
    std::string _targetParticleSystem;  // the system's object, by path below the holder's object
    float _targetEmitMaxVelocity = 0;   // upper bound of the emission speed
    float _targetParticleCount = 0;     // particles per unit of emission speed
    float _emitProbability = 1;         // chance that a step emits

    float TargetEmitMaxVelocity() const { return _targetEmitMaxVelocity; }
    float TargetParticleCount() const { return _targetParticleCount; }
    float EmitProbability() const { return _emitProbability; }
};

// One row of a wheel's surface table.
struct WheelParticleFXValues {
    std::string _targetMaterial;         // the ground material's name ("Mud", "Snow", "Water", ...)
    int _audioClipsEnum = 500;           // skid sound of the surface
    float _targetVelocity = 0;           // rim speed above which particles fly (and their lowest speed)
    float _audioFxTargetVelocity = 1.6f; // rim speed above which the skid sound keeps playing
    float _audioFxTargetSkidFactor = 1;  // skid factor above which the skid sound keeps playing
    std::vector<WheelParticleFXValue> _targetParticleSystems;

    const std::string& TargetMaterial() const { return _targetMaterial; }
    int AudioClipsEnum() const { return _audioClipsEnum; }
    float TargetVelocity() const { return _targetVelocity; }
    float AudioFxTargetVelocity() const { return _audioFxTargetVelocity; }
    float AudioFxTargetSkidFactor() const { return _audioFxTargetSkidFactor; }
};

using WheelParticleFXRow = WheelParticleFXValues;

// The particle systems of a wheel and its surface table.
class WheelParticleSystemHolder : public engine::Component {
public:
    engine::Ref<engine::render::ParticleSystem> _fogEmit;  // fog puffs (EmitFog)
    std::vector<WheelParticleFXRow> WheelParticleFXValues;
    engine::Vector3 norm{0, 0, 0}, point{0, 0, 0};  // the chain's last contact
    // Every ground surface a wheel can report.
    std::vector<RoverPartWheelComponentPhysics::GroundSurface> _allSurfaces;

    // Particle systems by biome ground, with the systems below each (no wheel uses it).
    struct ParticleSystemBiomeHolder {
        engine::render::ParticleSystem* Dirt = nullptr;
        engine::render::ParticleSystem* Grass = nullptr;
        engine::render::ParticleSystem* Dust = nullptr;
        engine::render::ParticleSystem* Swamp = nullptr;
        std::map<engine::render::ParticleSystem*, std::vector<engine::render::ParticleSystem*>> ParticleChildSystem;
        // Maps each of the four that is set and not yet a key to the systems in its subtree.
        void Init();
    };

    // The systems of all rows, row by row (a system shared by rows once).
    std::vector<engine::render::ParticleSystem*> AllParticleSystems() const;
    // The row for a ground material; nullptr for none or no row.
    const WheelParticleFXRow* RowFor(const SurfaceMaterialPtr& material) const;

    void UpdateParticleSystemTransform(engine::Vector3 collisionPoint, engine::Vector3 collisionNormal, float velocity,
                                       const SurfaceMaterialPtr& physicsMaterial2D);
    void UpdateParticleSystemTransform(engine::render::ParticleSystem* system, engine::Vector3 point, engine::Vector3 normal, float velocity);
    void UpdateChainFxParticleSystemTransform(engine::Vector3 collisionPoint, engine::Vector3 collisionNormal, float velocity,
                                              const SurfaceMaterialPtr& physicsMaterial2D);
    void UpdateChainFxParticleSystemTransform(engine::render::ParticleSystem* system, engine::Vector3 point, engine::Vector3 normal, float velocity);
    void UpdateCollisionPointAndNormal(engine::Vector3 p, engine::Vector3 n) { point = p, norm = n; }
    // Keeps the row's skid sound alive and throws its particles (velocity: rim speed, signed).
    void Emit(const SurfaceMaterialPtr& physicsMaterial2D, float velocity, float skidfactor);
    void EmitFog(float startSpeed, int emitCount);
    // The draws of the emission speed and probability tests (tests seed it).
    void SetSeed(uint32_t seed) { _random.seed(seed); }

    static std::string CheckFields(const WheelParticleSystemHolder& h);

protected:
    void Awake() override;

private:
    void Orient(engine::render::ParticleSystem* system, engine::Vector3 point, engine::Vector3 normal, float theta);
    engine::render::ParticleSystem* SystemOf(const std::string& path) const;
    float Uniform(float lo, float hi);

    std::map<std::string, const WheelParticleFXRow*> _wheelParticleFXDictionary;
    std::map<std::string, engine::Ref<engine::render::ParticleSystem>> _systems;  // by path
    std::mt19937 _random{std::random_device{}()};
};

// The surface effect of a wheel part: each physics step, the leading wheel body's contact (or the
// bottom of its tyre while it is in a fluid) places and feeds the particles of the ground under it.
class BasicWheelFX : public BasePartFX {
public:
    class BasicWheelFXStateHandler {
    public:
        explicit BasicWheelFXStateHandler(RoverPartWheelComponentPhysics* physics);
        ~BasicWheelFXStateHandler();
        BasicWheelFXStateHandler(const BasicWheelFXStateHandler&) = delete;
        BasicWheelFXStateHandler& operator=(const BasicWheelFXStateHandler&) = delete;
        bool OnGround = false;
        bool InFluid = false;
        RoverPartWheelComponentPhysics* PhysicsComponent() const { return _physics.Get(); }

    private:
        engine::Ref<RoverPartWheelComponentPhysics> _physics;
        std::vector<std::function<void()>> _unsubscribe;
    };

    float SkidFactor = 0;
    float AngularVelocity = 0, CenterVelocity = 0;
    engine::Ref<engine::Transform> _rootObjTr;
    engine::Ref<WheelParticleSystemHolder> _particleSystemHolder;
    engine::Ref<RoverPartWheelComponentPhysics> _roverPartWheelComponentPhysics;
    engine::Ref<RoverPartWheelComponentPhysics> _roverPartWheelComponentPhysicsForward;
    engine::Ref<RoverPartWheelComponentPhysics> _roverPartWheelComponentPhysicsBack;
    std::map<RoverPartWheelComponentPhysics*, std::unique_ptr<BasicWheelFXStateHandler>> wheelStateHandlers;

    // Wheel effects active now; each takes the next sorting index the first time it is active.
    static int CountWheels() { return _countWheels; }
    int CurrentWheelIndex() const { return _currentWheelIndex; }
    float RootRotation() const;
    void SetParticleFXSortingOrder();
    BasicWheelFXStateHandler* GetWheelPartForVelocity(float velocity);
    virtual void EmitFx(RoverPartWheelComponentPhysics* wheelPhysics);
    // How much faster the rim turns than the wheel travels, (|ωr| - v) / v: 0 while the tyre grips
    // either way, above 0 while it spins, -1 for a locked wheel sliding. A wheel turning on the spot
    // (v = 0) counts v as 1, so it skids by its rim speed.
    static float SkidFactorOf(float rimSpeed, float centerVelocity);

    static void DeclareFields(engine::Fields<BasicWheelFX>& f);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void FixedUpdate() override;
    // Steps 1-2 of a physics step: the handler and the point and normal; false: nothing this step.
    bool Contact(BasicWheelFXStateHandler*& handler, engine::Vector3& point, engine::Vector3& normal);
    // One physics step: place the systems of the ground under the leading wheel and feed them.
    void Step(bool chain);

    static int _countWheels;
    int _currentWheelIndex = -1;

private:
    bool _counted = false;
    bool _started = false;
};

// Track and chain wheels: while the decorated part is intact and the chain touches something, its
// particles fly at a fixed speed; it takes no sorting index.
class ChainFX : public BasicWheelFX {
public:
    float _chainParticlesVelocity = -10;
    void EmitFx(RoverPartWheelComponentPhysics* wheelPhysics) override;

protected:
    void OnEnable() override {}
    void OnDisable() override {}
    void FixedUpdate() override;
};

// Collects a particle system's trigger hits; it does nothing with them.
class WheelDirtTriggerHandlerFX : public engine::Component {
public:
    engine::Ref<engine::render::ParticleSystem> _ps;
    std::vector<engine::render::Particle> _particles;
    WheelDirtTriggerHandlerFX() { _particles.reserve(10); }
    void OnParticleTrigger() {}
};

void RegisterWheelFXComponents();

}  // namespace Zelv::Physics

namespace engine {
template <>
struct FieldCodec<Zelv::Physics::WheelParticleFXValue> {
    static bool Read(Zelv::Physics::WheelParticleFXValue& v, const nlohmann::json& j, FieldReader& r);
    static void Copy(const Zelv::Physics::WheelParticleFXValue& s, Zelv::Physics::WheelParticleFXValue& d, const FieldRemap&) { d = s; }
};
template <>
struct FieldCodec<Zelv::Physics::WheelParticleFXValues> {
    static bool Read(Zelv::Physics::WheelParticleFXValues& v, const nlohmann::json& j, FieldReader& r);
    static void Copy(const Zelv::Physics::WheelParticleFXValues& s, Zelv::Physics::WheelParticleFXValues& d, const FieldRemap&) { d = s; }
};
}  // namespace engine
