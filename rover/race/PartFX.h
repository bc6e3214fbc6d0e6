#pragma once
// What a rover part shows of the hits it takes and of the ground it goes through: the white flash of
// a hit, the jitter, smoke and sparks as its health drops, the energy burst when it breaks, the heavy
// smoke of a cut-off battery, acid fumes, and the stains, corrosion and frost over its sprite
// (RoverPartDirtFX). Each is a component on the part's object in its race template; they listen to
// the part element (RoverPhysicsElement) and run on the main thread.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Routine.h"
#include "engine/reactive/Disposable.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Gradient.h"
#include "data/catalogue/CatalogueEnums.h"
#include "rover/race/WheelFX.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Zelv::Physics {

class RoverPhysicsElement;

// The part lights up white for a moment when it is hit ("_DamageShine" on its sprites' materials).
class PartDamageShineFX : public BasePartFX {
public:
    static constexpr float ShineDuration = 0.1f;  // seconds the part stays lit
    static constexpr float ShineLockout = 0.4f;   // then no new flash for this long
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _spritesToShine;

    void OnPartDamaged(RoverPhysicsElement* rpe, int damage);
    void SetShine(float shine);
    bool Shining() const { return bool(_coShine); }
    int Flashes() const { return _flashes; }  // flashes started so far

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    static engine::Routine Shine(PartDamageShineFX* self);
    engine::RoutineHandle _coShine;
    std::function<void()> _unsubscribe;
    int _flashes = 0;
};

// Smoke and sparks as the part's health drops, the energy burst when it breaks, the heavy smoke of a
// cut-off battery and the fumes while the part is in acid.
class RoverPartBrokeFX : public BasePartFX {
public:
    engine::Ref<engine::render::ParticleSystem> _smokeParticles, _lightingParticles;
    engine::Ref<engine::render::ParticleSystem> _energyExplosionParticles, _energyExplosionParticles2;
    engine::Ref<engine::render::ParticleSystem> _bigSmokeParticles;
    engine::Ref<engine::render::ParticleSystem> _acidBigSmokeParticles;
    engine::Ref<engine::render::SpriteMask> spriteMask;

    // Smoke particles a second for each share of health lost (at 1 the rate is 1 - share).
    float _smokeRate = 1;
    static constexpr float SmokeThreshold = 0.75f;
    static constexpr float SparksThreshold = 0.5f;

    void OnPartWasBroken(RoverPhysicsElement* rpe);
    void OnPartWasDisabled(RoverPhysicsElement* rpe);
    void OnPartWasAcidEnter(RoverPhysicsElement* rpe);
    void OnPartWasAcidExit(RoverPhysicsElement* rpe);
    // Plays ps when the share falls to or below threshold from above it, stops it when it rises to or
    // above it from below.
    static void SetParticlesActive(engine::render::ParticleSystem* ps, float percentage_previous, float percentage_current, float threshold);
    // The second colour key of the smoke's start gradient goes to the time 1 - val.
    void SetSmokeGradientKey(float val);
    int Bursts() const { return _bursts; }  // break bursts played
    const engine::tween::Gradient& SmokeGradient() const { return _smokeGradient; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnHealthShare(float share);
    void Unsubscribe();
    // The smoke system's main and emission settings and its start colour, taken when created.
    engine::render::ParticleMainModule _smokeMainModule;
    engine::render::ParticleEmissionModule _smokeEmissionModule;
    engine::tween::Gradient _smokeGradient;
    engine::rx::Disposable _healthSubscription;
    std::vector<std::function<void()>> _events;
    std::optional<float> _previousShare;
    int _bursts = 0;
};

// The part shakes for a few physics steps when hit, less the weaker it is.
class BoundFX : public BasePartFX {
public:
    engine::Ref<engine::render::ParticleSystem> _hitFx;
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _sprites;

    void OnPartDamaged(RoverPhysicsElement* rpe, int damage);
    int Running() const { return _running; }  // jitters under way

protected:
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    static engine::Routine RandomShufflAnimation(BoundFX* self, int steps);
    engine::Vector3 _startPos{0, 0, 0};
    std::function<void()> _unsubscribe;
    int _running = 0;
    bool _started = false;
};

// Stains where liquid touched the part, acid corrosion round where it entered acid, and frost
// growing over the run on the Ice planet, drawn over the part's sprite by its Overlay material.
//
// While the part is in a fluid its fluid camera draws what it sees of the fluid over the part's area
// into _fluidRT (one channel, never cleared until the next ClearDirty), and the copy step turns that
// into _complexFluidRT (stain and rim) through _blitMaterial; the sprite's material reads both.
class RoverPartDirtFX : public BasePartFX {
public:
    engine::Ref<engine::render::Camera> _fluidCamera;
    engine::Ref<engine::render::SpriteRenderer> _mainSprite;
    float _texelHeight = 0.04f;
    std::shared_ptr<engine::render::RenderTexture> _fluidRT, _complexFluidRT;
    engine::render::MaterialRef _blitMaterial;
    engine::Color _swarmColor = engine::Color(64, 56, 24, 255), _swarmOutlineColor = engine::Color(40, 40, 15, 255);
    engine::Color _quicksandColor = engine::Color(67, 46, 8, 255), _quicksandOutlineColor = engine::Color(101, 66, 10, 255);
    engine::Color _acidColor = engine::Color(83, 123, 6, 255), _acidOutlineColor = engine::Color(41, 60, 0, 255);
    // The Ice planet's meltwater slush (a stain there would otherwise have no colour).
    engine::Color _iceColor = engine::Color(150, 178, 198, 255), _iceOutlineColor = engine::Color(228, 240, 250, 255);
    float _spawnTime = 0, _currTime = 0;
    bool _isFrozenActive = false;
    static inline engine::Ref<engine::render::Camera> _clearCamera;
    static constexpr float FullFrostSeconds = 180;

    // The shared clearing camera ("DirtyClearCamera"), made on first use, kept across scenes.
    static engine::render::Camera* ClearCamera();
    // The biome the effects dress for; empty: the current mission's planet (tests set it).
    static std::function<std::optional<Data::BiomeType>()>& BiomeSource();

    void UpdateSpriteUV(const engine::render::SpriteRef& sprite);
    void SetShaderStateByBiome();
    void ClearDirty();
    void Release();
    void SetRenderEnabled(bool isEnabled);
    bool RenderEnabled() const { return _renderEnabled; }
    // The copy step, after camera drew a frame.
    void OnEndCameraRendering(engine::render::Camera& camera);
    void AcidPart(engine::Vector2 position, float velocity);
    // The size the textures are taken at for the main sprite (at least 1 x 1).
    SDL_Point TextureSize() const;
    // The material the overlay is drawn with (the main sprite's own instance), or nullptr.
    engine::render::Material* OverlayMaterial() const;

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool _renderEnabled = false;
    bool _started = false;
};

// Gives a sprite using a part shader its atlas rectangle ("_SpriteUV") on its first frame.
class CustomShaderUVSetup : public engine::Component {
public:
    engine::Ref<engine::render::SpriteRenderer> _sr;

protected:
    void Start() override;
};

// The atlas rectangle of a sprite as (minimum u, maximum u, minimum v, maximum v), v from the bottom.
engine::Vector4 SpriteAtlasUV(const engine::render::Sprite& sprite);

void RegisterPartFXComponents();

}  // namespace Zelv::Physics
