/*
 * Draws what happens to a rover part: a flash, smoke and sparks, a jitter, and an overlay of dirt,
 * acid and frost. The first three subscribe to their RoverPhysicsElement when enabled and drop the
 * subscription when disabled, so a disabled effect misses events instead of catching up on them.
 * The overlay has its own path: a fluid camera draws into one pooled texture, a blit after each of
 * its renders updates a second one, and the part's material reads both. Textures must exist before
 * that camera is enabled and are returned to the pool on disabling. Biome and acid hits reach the
 * same material as plain shader values.
 */
#include "rover/race/PartFX.h"

#include "core/toolkit/GraphicsExt.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Transform.h"
#include "engine/render/PartOverlay.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexturePool.h"
#include "rover/race/RoverPhysicsElement.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Zelv::Physics {

using engine::render::ParticleSystem;
using engine::render::RenderTextureFormat;
using engine::render::RenderTexturePool;

namespace {

// An element already set in the template wins; otherwise the first one found among the parents is
// kept for later calls.
RoverPhysicsElement* ElementFor(BasePartFX& fx) {
    if (!fx._rpe) fx._rpe = fx.GetGameObject()->GetComponentInParent<RoverPhysicsElement>(true);
    return fx._rpe.Get();
}

// Calls fn(self, rpe, damage) on each damage of e while subscribed; returns the unsubscriber.
template <typename Self>
std::function<void()> OnDamaged(RoverPhysicsElement* e, Self* self, void (Self::*fn)(RoverPhysicsElement*, int)) {
    // Without an element the caller still gets a callable unsubscriber that does nothing.
    if (!e) return [] {};
    // The handler holds a Ref and checks it on each call, so damage that arrives after the effect
    // is destroyed is ignored.
    engine::Ref<Self> ref(self);
    auto token = e->Damaged.Add([ref, fn](RoverPhysicsElement* rpe, int damage) {
        if (auto* s = ref.Get()) (s->*fn)(rpe, damage);
    });
    // The element may be destroyed before the effect, in which case its list is gone and nothing
    // is left to remove.
    return [el = engine::Ref<RoverPhysicsElement>(e), token] {
        if (auto* x = el.Get()) x->Damaged.Remove(token);
    };
}

// Separate from the race generator that the nitro leak draws from, so effects drawn here do not
// shift the race's random sequence.
std::mt19937& Random() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(Random()); }

// Maps each 0..255 channel to 0..1, so 128 becomes about 0.502.
engine::tween::ColorF Float(engine::Color c) { return {float(c.r) / 255.f, float(c.g) / 255.f, float(c.b) / 255.f, float(c.a) / 255.f}; }

}  // namespace

// ---- flash ------------------------------------------------------------------------------------

void PartDamageShineFX::OnEnable() {
    _unsubscribe = OnDamaged(ElementFor(*this), this, &PartDamageShineFX::OnPartDamaged);
}

void PartDamageShineFX::OnDisable() {
    // Calling an empty std::function throws, hence the check for a component that was never
    // subscribed.
    if (_unsubscribe) _unsubscribe();
    _unsubscribe = {};
    // The routine stops with the component; the next damage after reactivation flashes at once.
    _coShine = {};
    // A flash cut off halfway would otherwise leave the sprites lit, since the routine that turns
    // them back is gone.
    SetShine(0);
}

void PartDamageShineFX::OnPartDamaged(RoverPhysicsElement*, int damage) {
    // A hit that took no health (a broken part, a graze) does not flash.
    if (damage <= 0 || _coShine) return;
    ++_flashes;
    _coShine = StartRoutine(Shine(this));
}

// The handle stays set through the lockout as well as the flash, so hits during either are
// dropped, not queued. Clearing it last is what lets the next hit flash.
engine::Routine PartDamageShineFX::Shine(PartDamageShineFX* self) {
    self->SetShine(1);
    co_await engine::WaitForSeconds(ShineDuration);
    self->SetShine(0);
    co_await engine::WaitForSeconds(ShineLockout);
    self->_coShine = {};
}

void PartDamageShineFX::SetShine(float shine) {
    for (const auto& sprite : _spritesToShine)
        if (auto* r = sprite.Get()) r->GetMaterial().SetFloat("_DamageShine", shine);
}

// ---- smoke, sparks, break ---------------------------------------------------------------------

void RoverPartBrokeFX::Awake() {
    if (auto* smoke = _smokeParticles.Get()) {
        _smokeMainModule = engine::render::ParticleMainModule(smoke);
        _smokeEmissionModule = engine::render::ParticleEmissionModule(smoke);
        const auto start = _smokeMainModule.StartColor();
        if (start.mode == engine::render::MinMaxGradient::Mode::Gradient) _smokeGradient = start.gradient;
        else _smokeGradient.SetKeys({{start.color, 0}, {start.color, 1}}, {{start.color.a, 0}, {start.color.a, 1}});
    }
}

void RoverPartBrokeFX::OnEnable() {
    RoverPhysicsElement* e = ElementFor(*this);
    if (!e) return;
    // Health may have changed while the effect was off. Forgetting the old share makes the next
    // value a new starting point, not a crossing.
    _previousShare.reset();
    engine::Ref<RoverPartBrokeFX> self(this);
    engine::Ref<RoverPhysicsElement> element(e);
    _healthSubscription = e->Health().Subscribe([self, element](const int&) {
        if (auto* s = self.Get(); s && element) s->OnHealthShare(element->HPPercent());
    });
    auto add = [&](CoreToolkit::HandlerList<RoverPhysicsElement*>& list, void (RoverPartBrokeFX::*fn)(RoverPhysicsElement*)) {
        auto token = list.Add([self, fn](RoverPhysicsElement* rpe) {
            if (auto* s = self.Get()) (s->*fn)(rpe);
        });
        // The remover refers to a list inside the element, so it must check that the element still
        // exists before touching it.
        _events.push_back([element, &list, token] {
            if (element) list.Remove(token);
        });
    };
    add(e->PartWasBroken, &RoverPartBrokeFX::OnPartWasBroken);
    add(e->PartWasDisabled, &RoverPartBrokeFX::OnPartWasDisabled);
    add(e->PartWasAcidEnter, &RoverPartBrokeFX::OnPartWasAcidEnter);
    add(e->PartWasAcidExit, &RoverPartBrokeFX::OnPartWasAcidExit);
}

// Called on a break and again on disabling; the second call finds the lists already empty.
void RoverPartBrokeFX::Unsubscribe() {
    _healthSubscription.Dispose();
    _healthSubscription = {};
    for (auto& remove : _events) remove();
    _events.clear();
}

void RoverPartBrokeFX::OnDisable() { Unsubscribe(); }

void RoverPartBrokeFX::OnHealthShare(float c) {
    // A crossing needs two values, so the first one after enabling is only stored. A part enabled
    // with low health therefore starts no smoke until its share crosses a threshold.
    if (!_previousShare) {
        _previousShare = c;
        return;
    }
    const float p = *_previousShare;
    _previousShare = c;
    SetParticlesActive(_smokeParticles.Get(), p, c, SmokeThreshold);
    SetParticlesActive(_lightingParticles.Get(), p, c, SparksThreshold);
    // The rate rises as health falls: a share of 0.25 gives three quarters of _smokeRate.
    _smokeEmissionModule.SetRateOverTime((1 - c) * _smokeRate);
    // The key's time is 1 minus this value, so it sits at 0.01 above the smoke threshold and at
    // 0.99 at or below it.
    SetSmokeGradientKey(c > SmokeThreshold ? 0.99f : 0.01f);
}

// Acts on crossings only, so particles are not restarted at each health change. For a threshold of
// 0.5, going from 0.6 to 0.4 plays, 0.4 to 0.3 does nothing, and 0.3 to 0.7 stops.
void RoverPartBrokeFX::SetParticlesActive(ParticleSystem* ps, float previous, float current, float threshold) {
    if (!ps) return;
    if (current <= threshold && threshold < previous) ps->Play();
    else if (previous < threshold && threshold <= current) ps->Stop();
}

void RoverPartBrokeFX::SetSmokeGradientKey(float val) {
    if (!_smokeMainModule) return;
    auto keys = _smokeGradient.ColorKeys();
    // With fewer than two colour keys there is none to move, and keys[1] would be out of range.
    if (keys.size() < 2) return;
    keys[1].time = 1 - val;
    _smokeGradient.SetKeys(keys, _smokeGradient.AlphaKeys());
    // The module has to be given the changed gradient again, since the edit was made on this
    // component's own copy.
    _smokeMainModule.SetStartColor(engine::render::MinMaxGradient::FromGradient(_smokeGradient));
}

// Runs inside the raising of PartWasBroken and ends by removing its own handler from that list, so
// the list has to tolerate removal during a raise.
void RoverPartBrokeFX::OnPartWasBroken(RoverPhysicsElement*) {
    ++_bursts;
    if (auto* burst = _energyExplosionParticles.Get()) burst->Play();
    if (auto* burst = _energyExplosionParticles2.Get()) burst->Play();
    if (auto* smoke = _smokeParticles.Get()) smoke->Stop();
    if (auto* sparks = _lightingParticles.Get()) sparks->Stop();
    if (auto* big = _bigSmokeParticles.Get()) {
        big->GetGameObject()->SetActive(false);
        big->Stop();
    }
    if (auto* mask = spriteMask.Get()) mask->SetEnabled(false);
    // A broken part shows nothing further from here.
    Unsubscribe();
}

void RoverPartBrokeFX::OnPartWasDisabled(RoverPhysicsElement* rpe) {
    // Only a battery that is cut off gives the big smoke; other categories show nothing here.
    if (!rpe || rpe->Category() != Data::RoverPartCategories::Battery) return;
    if (auto* big = _bigSmokeParticles.Get()) {
        big->GetGameObject()->SetActive(true);
        big->Play();
    }
}

void RoverPartBrokeFX::OnPartWasAcidEnter(RoverPhysicsElement*) {
    if (auto* fumes = _acidBigSmokeParticles.Get()) fumes->Play();
}

void RoverPartBrokeFX::OnPartWasAcidExit(RoverPhysicsElement*) {
    if (auto* fumes = _acidBigSmokeParticles.Get()) fumes->Stop();
}

// ---- jitter -----------------------------------------------------------------------------------

void BoundFX::Start() {
    _started = true;
    _sprites.clear();
    if (RoverPhysicsElement* e = ElementFor(*this))
        for (auto* r : e->GetGameObject()->GetComponentsInChildren<engine::render::SpriteRenderer>(true)) _sprites.emplace_back(r);
}

// The rest position is taken before the subscription, while no jitter has moved the picture yet.
// Both OnDisable and the routine return to it.
void BoundFX::OnEnable() {
    _startPos = GetTransform()->LocalPosition();
    _running = 0;
    _unsubscribe = OnDamaged(ElementFor(*this), this, &BoundFX::OnPartDamaged);
}

void BoundFX::OnDisable() {
    if (_unsubscribe) _unsubscribe();
    _unsubscribe = {};
    // Its routines stop with it: the picture goes back where it was.
    _running = 0;
    GetTransform()->SetLocalPosition(_startPos);
}

void BoundFX::OnPartDamaged(RoverPhysicsElement* rpe, int damage) {
    if (damage <= 0 || !rpe) return;
    // A healthier part shakes longer: a share of 0.75 gives 7 steps, and anything under 0.1 gives
    // none.
    const int steps = int(rpe->HPPercent() * 10);
    // Hits may overlap. Each starts its own routine on the same transform, and the first to finish
    // puts the picture back while the others go on moving it.
    StartRoutine(RandomShufflAnimation(this, steps));
}

engine::Routine BoundFX::RandomShufflAnimation(BoundFX* self, int steps) {
    ++self->_running;
    for (int i = 0; i < steps; ++i) {
        float x, y;
        // Rejects points outside the unit circle, so diagonal steps are not longer than straight
        // ones.
        do {
            x = Uniform(-1, 1), y = Uniform(-1, 1);
        } while (x * x + y * y > 1);
        // Limits a step to the fixed delta in local units, 0.02 at a delta of 0.02 s. The steps
        // add up as a random walk, because each starts from the current position.
        const float k = std::clamp(float(engine::Time::fixedDeltaTime), 0.f, 1.f);
        auto* t = self->GetTransform();
        const auto p = t->LocalPosition();
        t->SetLocalPosition({p.x + x * k, p.y + y * k, p.z});
        if (auto* hit = self->_hitFx.Get()) hit->Emit(1);
        co_await engine::WaitForFixedUpdate();
    }
    // Removes the drift the random steps have built up.
    self->GetTransform()->SetLocalPosition(self->_startPos);
    --self->_running;
}

// ---- dirt, acid and frost ---------------------------------------------------------------------

engine::Vector4 SpriteAtlasUV(const engine::render::Sprite& sprite) {
    const engine::Vector4 uv = sprite.UV();  // xMin, yMin, xMax, yMax from the top left
    // The vertical axis is flipped to count from the bottom, so a yMin of 0.25 becomes 0.75. The
    // corners run clockwise from the top left, and GetAtlasedUV receives them in that order.
    const engine::Vector2 corners[4] = {{uv.x, 1 - uv.y}, {uv.z, 1 - uv.y}, {uv.z, 1 - uv.w}, {uv.x, 1 - uv.w}};
    return Utils::GraphicsExt::GetAtlasedUV(corners);
}

// Returned by reference so that a caller can install its own source. While it is empty, the biome
// comes from the current mission.
std::function<std::optional<Data::BiomeType>()>& RoverPartDirtFX::BiomeSource() {
    static std::function<std::optional<Data::BiomeType>()> source;
    return source;
}

// Made on first use, and again if its object has gone. It stays inactive and disabled, so it draws
// only when Render is called on it.
engine::render::Camera* RoverPartDirtFX::ClearCamera() {
    engine::Ref<engine::render::Camera>& camera = _clearCamera;
    if (!camera) {
        auto* go = engine::GameObject::Create("DirtyClearCamera");
        go->SetActive(false);
        engine::DontDestroyOnLoad(go);
        auto* c = go->AddComponent<engine::render::Camera>();
        c->SetEnabled(false);
        // With no layers to draw, a render does nothing but fill the target with the background
        // colour.
        c->cullingMask = 0;
        c->clearFlags = engine::render::CameraClear::SolidColor;
        c->background = engine::Color(0, 0, 0, 255);
        camera = c;
    }
    return camera.Get();
}

engine::render::Material* RoverPartDirtFX::OverlayMaterial() const {
    auto* sprite = _mainSprite.Get();
    return sprite ? &sprite->GetMaterial() : nullptr;
}

void RoverPartDirtFX::UpdateSpriteUV(const engine::render::SpriteRef& sprite) {
    const engine::render::Sprite* s = sprite.Get();
    auto* m = OverlayMaterial();
    if (!s || !m) return;
    m->SetVector("_SpriteUV", SpriteAtlasUV(*s));
}

void RoverPartDirtFX::Start() {
    _started = true;
    // Both times start equal, so frost begins at 0. From here Update adds frame deltas to
    // _currTime instead of reading the clock again.
    _spawnTime = _currTime = float(engine::Time::realtimeSinceStartup);
    if (auto* sprite = _mainSprite.Get()) {
        sprite->GetMaterial().SetFloat("_TexelHeight", _texelHeight);
        UpdateSpriteUV(sprite->sprite);
        SetShaderStateByBiome();
    }
}

void RoverPartDirtFX::SetShaderStateByBiome() {
    auto* m = OverlayMaterial();
    if (!m) return;
    std::optional<Data::BiomeType> biome;
    if (BiomeSource()) {
        biome = BiomeSource()();
    } else if (auto* progress = Data::UserProgress::Instance()) {
        if (auto mission = progress->CurrentMission(); mission && mission->Location) biome = mission->Location->Biome;
    }
    // With no biome known the material keeps the values it came with.
    if (!biome) return;
    auto colours = [&](engine::Color fill, engine::Color rim) {
        m->SetColor("_FluidColor", Float(fill));
        m->SetColor("_FluidColorOutline", Float(rim));
    };
    // Three random angles for each part, so that equal parts do not show the same pattern.
    auto rotations = [&] { m->SetVector("_AcidRotations", {Uniform(0, 360), Uniform(0, 360), Uniform(0, 360), 0}); };
    switch (*biome) {
        case Data::BiomeType::Terra:
            colours(_swarmColor, _swarmOutlineColor);
            m->SetFloat("_FrozenPower", 0);
            rotations();
            break;
        case Data::BiomeType::Sand:
            colours(_quicksandColor, _quicksandOutlineColor);
            m->SetFloat("_FrozenPower", 0);
            rotations();
            break;
        // The other biomes set _FrozenPower to 0; here Update writes it on each frame instead.
        case Data::BiomeType::Ice:
            // Frost grows; a dip in meltwater stains in its own colours.
            _isFrozenActive = true;
            colours(_iceColor, _iceOutlineColor);
            rotations();
            break;
        case Data::BiomeType::Acid:
            colours(_acidColor, _acidOutlineColor);
            m->SetFloat("_FrozenPower", 0);
            rotations();
            break;
        default: break;
    }
}

void RoverPartDirtFX::Update() {
    if (!_started) return;
    _currTime += float(engine::Time::deltaTime);
    // Frost grows linearly and stops at 1: after half of FullFrostSeconds the power is 0.5.
    if (_isFrozenActive)
        if (auto* m = OverlayMaterial()) m->SetFloat("_FrozenPower", std::clamp((_currTime - _spawnTime) / FullFrostSeconds, 0.f, 1.f));
}

SDL_Point RoverPartDirtFX::TextureSize() const {
    const auto* r = _mainSprite.Get();
    const engine::render::Sprite* s = r ? r->GetSprite() : nullptr;
    // The smallest size that can be made, for callers that have no sprite to measure.
    if (!s) return {1, 1};
    float w = float(s->Rect().w), h = float(s->Rect().h);
    // A sliced sprite is drawn at its own size, so the rectangle is multiplied by it.
    if (r->drawMode == engine::render::SpriteDrawMode::Sliced) w *= r->size.x, h *= r->size.y;
    // The picture's own stretch goes into the width, so the texture's texels stay square in the world.
    const engine::Vector3 scale = r->GetTransform()->LossyScale();
    // Only the ratio of the scales counts: 100 x 50 at scale (2, 1) gives 200 x 50, while at (2,
    // 2) it stays 100 x 50. Absolute values handle mirrored parts, and a height scale near 0 is
    // skipped to avoid the division.
    if (std::abs(scale.y) > 1e-6f) w *= std::abs(scale.x) / std::abs(scale.y);
    // A tiny or zero-sized picture still gets a texture (a size of 0 cannot be made).
    return {std::max(1, int(w)), std::max(1, int(h))};
}

// Builds a blank pair of textures and aims the fluid camera, but leaves that camera disabled;
// SetRenderEnabled starts the drawing. The release comes first so that a repeated call returns the
// old pair to the pool instead of losing it.
void RoverPartDirtFX::ClearDirty() {
    Release();
    auto* cam = _fluidCamera.Get();
    if (!cam) return;
    cam->SetEnabled(false);
    auto* sprite = _mainSprite.Get();
    const engine::render::Sprite* s = sprite ? sprite->GetSprite() : nullptr;
    // Leaving here means no textures exist, and SetRenderEnabled then refuses to turn the camera
    // on.
    if (!s || !RenderTexturePool::SupportsFormat(RenderTextureFormat::R8)) return;
    const SDL_Point size = TextureSize();
    _fluidRT = RenderTexturePool::GetTemporary(size.x, size.y, RenderTextureFormat::R8);
    _complexFluidRT = RenderTexturePool::GetTemporary(size.x, size.y, RenderTextureFormat::R8);
    auto* clear = ClearCamera();
    // A pooled texture can still hold what its last user drew, so both are filled before the
    // material sees them.
    for (auto& rt : {_complexFluidRT, _fluidRT}) {
        clear->targetTexture = rt;
        clear->Render();
    }
    // The clearing camera serves later calls too and must not keep a texture that will go back to
    // the pool.
    clear->targetTexture = nullptr;
    // The fluid camera looks at the picture's area, turned with it, and keeps what it drew before.
    float worldHeight = (sprite->drawMode == engine::render::SpriteDrawMode::Sliced ? sprite->size.y : s->Size().y) *
                        std::abs(sprite->GetTransform()->LossyScale().y);
    cam->clearFlags = engine::render::CameraClear::DepthOnly;
    // The orthographic size is half the visible height: a sprite 2 high at scale 1.5 covers 3
    // units and gives 1.5. The lower limit keeps a flat picture from producing a size of 0.
    cam->orthographicSize = std::max(1e-3f, worldHeight / 2);
    cam->targetTexture = _fluidRT;
    const engine::Vector2 centre = sprite->GetBounds().Center();
    // Only x and y follow the picture; the camera keeps its own depth.
    cam->GetTransform()->SetPosition({centre.x, centre.y, cam->GetTransform()->Position().z});
    cam->GetTransform()->SetRotation(sprite->GetTransform()->Rotation());
    cam->GetGameObject()->SetActive(true);
    auto& m = sprite->GetMaterial();
    m.SetRenderTexture("_FluidTex", _fluidRT);
    m.SetRenderTexture("_ComplexFluidTex", _complexFluidRT);
}

// The camera and the material let go of the textures before they return to the pool, where another
// user could be given them. The pointers are reset at the end, so calling this twice, as on
// disabling and then destroying, releases nothing twice.
void RoverPartDirtFX::Release() {
    if (auto* cam = _fluidCamera.Get()) {
        cam->SetEnabled(false);
        cam->targetTexture = nullptr;
        cam->onPostRender = {};
    }
    _renderEnabled = false;
    if (auto* sprite = _mainSprite.Get()) {
        auto& m = sprite->GetMaterial();
        m.SetRenderTexture("_FluidTex", nullptr);
        m.SetRenderTexture("_ComplexFluidTex", nullptr);
    }
    if (_fluidRT) RenderTexturePool::ReleaseTemporary(_fluidRT);
    if (_complexFluidRT) RenderTexturePool::ReleaseTemporary(_complexFluidRT);
    _fluidRT.reset();
    _complexFluidRT.reset();
}

void RoverPartDirtFX::SetRenderEnabled(bool isEnabled) {
    auto* cam = _fluidCamera.Get();
    if (!cam || !RenderTexturePool::SupportsFormat(RenderTextureFormat::R8)) return;
    // Without its texture the camera would draw onto the screen.
    if (isEnabled && !_fluidRT) return;
    _renderEnabled = isEnabled;
    if (isEnabled) {
        engine::Ref<RoverPartDirtFX> self(this);
        // The callback is stored in the camera, which may outlive this component, so it goes
        // through a Ref.
        cam->onPostRender = [self](engine::render::Camera& c) {
            if (auto* s = self.Get()) s->OnEndCameraRendering(c);
        };
        cam->SetEnabled(true);
    } else {
        cam->onPostRender = {};
        cam->SetEnabled(false);
    }
}

// After each fluid render the new picture is passed through the blit material into the second
// texture. Two textures are needed because a pass should not read the one it is writing.
void RoverPartDirtFX::OnEndCameraRendering(engine::render::Camera& camera) {
    if (&camera != _fluidCamera.Get()) return;
    const auto& material = _blitMaterial.Get();
    if (!material || !_fluidRT || !_complexFluidRT) return;
    engine::render::Blit(*_fluidRT, *_complexFluidRT, material.get());
}

void RoverPartDirtFX::AcidPart(engine::Vector2 position, float velocity) {
    auto* sprite = _mainSprite.Get();
    if (!sprite) return;
    auto& m = sprite->GetMaterial();
    // A material without both properties is left entirely unchanged, so no hit is half applied.
    if (!m.HasProperty("_AcidPower") || !m.HasProperty("_HitPos")) return;
    // Exposure adds up over hits: a velocity of 3 adds 0.2, and five such hits reach the limit of
    // 1.
    m.SetFloat("_AcidPower", std::clamp(m.GetFloat("_AcidPower") + velocity / 15.f, 0.f, 1.f));
    // The hit position is stored in this component's own space, while the picture coordinates
    // below use the sprite's space; the two transforms may differ.
    const engine::Vector3 local = GetTransform()->InverseTransformPoint({position.x, position.y, 0});
    m.SetVector("_HitPos", {local.x, local.y, local.z, 0});
    // Where that is on the picture, for the corrosion drawn round it.
    if (const engine::render::Sprite* s = sprite->GetSprite()) {
        const engine::Vector3 p = sprite->GetTransform()->InverseTransformPoint({position.x, position.y, 0});
        // Dividing by the size and adding the pivot turns a local point into a share of the
        // picture: x = 0.5 on a width of 2 with a pivot of 0.5 gives 0.75. Hits outside the
        // picture are clamped to its edge.
        const engine::Vector2 size = sprite->LocalSize(), pivot = s->Pivot();
        if (size.x > 0 && size.y > 0)
            m.SetVector("_HitUV", {std::clamp(p.x / size.x + pivot.x, 0.f, 1.f), std::clamp(p.y / size.y + pivot.y, 0.f, 1.f), 0, 0});
    }
}

// Enabling starts from blank textures, so stains from before do not return.
void RoverPartDirtFX::OnEnable() { ClearDirty(); }

void RoverPartDirtFX::OnDisable() {
    if (auto* cam = _fluidCamera.Get()) cam->GetGameObject()->SetActive(false);
    Release();
}

void RoverPartDirtFX::OnDestroy() { Release(); }

// Gives the material the sprite's place in its atlas once. A sprite swapped in later does not
// update it.
void CustomShaderUVSetup::Start() {
    auto* r = _sr.Get();
    if (!r || !r->GetSprite()) return;
    r->GetMaterial().SetVector("_SpriteUV", SpriteAtlasUV(*r->GetSprite()));
}

void RegisterPartFXComponents() {
    // A function-local static runs its initialiser once, so later calls register nothing again.
    static const bool once = [] {
        using engine::Fields;
        engine::RegisterComponent<PartDamageShineFX>("PartDamageShineFX", [](Fields<PartDamageShineFX>& f) {
            f.Add("_rpe", &PartDamageShineFX::_rpe).Add("_spritesToShine", &PartDamageShineFX::_spritesToShine);
        });
        engine::RegisterComponent<RoverPartBrokeFX>("RoverPartBrokeFX", [](Fields<RoverPartBrokeFX>& f) {
            // The names are separate strings: renaming a member does not change the name it is
            // registered under.
            f.Add("_rpe", &RoverPartBrokeFX::_rpe)
                .Add("_smokeParticles", &RoverPartBrokeFX::_smokeParticles)
                .Add("_lightingParticles", &RoverPartBrokeFX::_lightingParticles)
                .Add("_energyExplosionParticles", &RoverPartBrokeFX::_energyExplosionParticles)
                .Add("_energyExplosionParticles2", &RoverPartBrokeFX::_energyExplosionParticles2)
                .Add("_bigSmokeParticles", &RoverPartBrokeFX::_bigSmokeParticles)
                .Add("_acidBigSmokeParticles", &RoverPartBrokeFX::_acidBigSmokeParticles)
                .Add("spriteMask", &RoverPartBrokeFX::spriteMask)
                .Add("_smokeRate", &RoverPartBrokeFX::_smokeRate);
        });
        engine::RegisterComponent<BoundFX>("BoundFX", [](Fields<BoundFX>& f) { f.Add("_rpe", &BoundFX::_rpe).Add("_hitFx", &BoundFX::_hitFx); });
        engine::RegisterComponent<RoverPartDirtFX>("RoverPartDirtFX", [](Fields<RoverPartDirtFX>& f) {
            f.Add("_rpe", &RoverPartDirtFX::_rpe)
                .Add("_fluidCamera", &RoverPartDirtFX::_fluidCamera)
                .Add("_mainSprite", &RoverPartDirtFX::_mainSprite)
                .Add("_texelHeight", &RoverPartDirtFX::_texelHeight)
                .Add("_blitMaterial", &RoverPartDirtFX::_blitMaterial);
        });
        engine::RegisterComponent<CustomShaderUVSetup>("CustomShaderUVSetup", [](Fields<CustomShaderUVSetup>& f) { f.Add("_sr", &CustomShaderUVSetup::_sr); });
        return true;
    }();
    (void)once;
}

}  // namespace Zelv::Physics
