/*
 * Turns the state of rover parts into what the player sees: lamp strength, cockpit sprite, damage
 * numbers and snow shards, and also moves a rigidbody's centre of mass. The lamp, cockpit and
 * sprite watchers poll in LateUpdate and act only when the watched value differs from the one they
 * last stored. Damage numbers are pushed instead: the part's Damaged event feeds an accumulator,
 * which Publish empties into Show, either at once or after a short wait. Each event subscription
 * leaves a matching remover in _unsubscribe, which OnDestroy runs.
 */
#include "rover/race/PartLooks.h"

#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/RenderSystem.h"
#include "rover/race/Cockpits.h"
#include "rover/race/PilotSkinner.h"
#include "rover/race/RaceServices.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/UtilityParts.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Physics {

using engine::render::Light2D;
using engine::render::SpriteRenderer;

void PartLightLook::Start() {
    _baseIntensity.clear();
    // An empty entry still pushes 0, so _baseIntensity keeps the same indices as _lights.
    for (const auto& l : _lights) _baseIntensity.push_back(l ? l->intensity : 0.f);
    // The glow's template alpha is its full strength.
    if (auto* g = _glow.Get()) _baseAlpha = float(g->color.a) / 255.f;
    // LateUpdate does nothing until this is set; if it scaled the lights earlier, Start would read
    // the scaled values as their full strength.
    _started = true;
    LateUpdate();
}

void PartLightLook::LateUpdate() {
    if (!_started) return;
    float share = 0;
    if (auto* lamp = _lamp.Get())
        share = lamp->lightsEnabled ? std::clamp(lamp->lightIntensity, 0.f, 2.f) : 0.f;
    // A missing or switched-off lamp counts as share 0, so its lights and glow go dark. The lights
    // are written only when the share changes.
    if (share == _shown) return;
    _shown = share;
    // A light whose base is 0 is treated as having base 1, so it can still light up. A
    // lightIntensity of 3 is clamped to 2, and a light of base 0.8 then gets 1.6.
    for (size_t i = 0; i < _lights.size(); ++i)
        if (auto* l = _lights[i].Get()) l->intensity = (i < _baseIntensity.size() && _baseIntensity[i] > 0 ? _baseIntensity[i] : 1.f) * share;
    // The product is clamped before the cast because the share can reach 2: a base alpha of 0.6
    // would give 1.2, beyond what a byte holds, and becomes 255.
    if (auto* g = _glow.Get()) g->color.a = uint8_t(std::lround(std::clamp(_baseAlpha * share, 0.f, 1.f) * 255.f));
}

// _states and _stateSprites are parallel lists, read up to the shorter one, and the first match
// wins. The state is stored before the search, so one with no entry keeps the former sprite and
// isn't searched for again until the state changes.
void CockpitLook::LateUpdate() {
    auto* c = _cockpit.Get();
    auto* r = _renderer.Get();
    if (!c || !r || c->currentSprite == _shownState) return;
    _shownState = c->currentSprite;
    for (size_t i = 0; i < _states.size() && i < _stateSprites.size(); ++i)
        if (_states[i] == _shownState) {
            r->sprite = engine::render::SpriteRef(_stateSprites[i]);
            return;
        }
}

void CenterOfMassChanger::Awake() { cachedRb2D = GetComponent<engine::Rigidbody2D>(); }

void CenterOfMassChanger::Start() {
    if (setOnStart) UpdateCOM();
}

void CenterOfMassChanger::UpdateCenterOfMass(engine::Vector3 point) {
    // Covers a call that comes before Awake has filled the cache; with no body at all the call
    // does nothing.
    if (!cachedRb2D) cachedRb2D = GetComponent<engine::Rigidbody2D>();
    if (auto* rb = cachedRb2D.Get()) rb->SetCenterOfMass({point.x, point.y});
}


void PartDamageSpawnerFX::Start() {
    _element = GetComponent<RoverPhysicsElement>();
    auto* e = _element.Get();
    if (!e) return;
    // The handler keeps a Ref and checks it on each call, so an event raised after this component
    // is gone does nothing.
    engine::Ref<PartDamageSpawnerFX> self(this);
    const auto token = e->Damaged.Add([self](RoverPhysicsElement* rpe, int value) {
        if (auto* s = self.Get()) s->OnDamaged(rpe, value);
    });
    // The part may be destroyed before this component, so the remover also goes through a Ref.
    engine::Ref<RoverPhysicsElement> element(e);
    _unsubscribe.push_back([element, token] {
        if (auto* el = element.Get()) el->Damaged.Remove(token);
    });
}

void PartDamageSpawnerFX::OnDestroy() {
    for (auto& u : _unsubscribe) u();
    _unsubscribe.clear();
    // Numbers still floating go with their spawner.
    for (auto& text : _spawnedTexts)
        if (auto* go = text.Get()) engine::Destroy(go);
    _spawnedTexts.clear();
}

void PartDamageSpawnerFX::OnDamaged(RoverPhysicsElement*, int value) {
    // A hit that took no health shows nothing and starts no gathering.
    if (value <= 0) return;
    _damageAccomulator += value;
    // Small hits are gathered and a total of 10 or more is shown at once. Hits of 4 and 3 wait as
    // 7; a further 5 makes 12, which stops the wait and shows "-12". Were the wait left running,
    // it would cut short the gathering of the next hits.
    if (_damageAccomulator > 9) {
        if (_coCombine) StopRoutine(_coCombine);
        _coCombine = {};
        Publish();
    } else if (!_coCombine) {
        _coCombine = StartRoutine(CoCombine(this));
    }
}

// The wait runs from the first hit gathered and later hits don't extend it. The handle is cleared
// on waking so that the next hit can start a new wait.
engine::Routine PartDamageSpawnerFX::CoCombine(PartDamageSpawnerFX* self) {
    co_await engine::WaitForSeconds(kCombineTime);
    self->_coCombine = {};
    self->Publish();
}

void PartDamageSpawnerFX::Publish() {
    const int amount = _damageAccomulator;
    // Reset before Show, so damage arriving while the number is made counts towards the next one.
    _damageAccomulator = 0;
    Show(amount);
}

void PartDamageSpawnerFX::Show(int amount) {
    if (amount <= 0) return;
    ++_spawned;
    // A set factory takes the whole job: even if it returns nothing, the template below isn't
    // used.
    if (const DamageNumberFactory& make = RaceServices().damageNumbers) {
        DamageNumberRequest r;
        r.spawner = this;
        r.position = GetTransform()->Position();
        r.direction = NumbersDirection();
        r.value = amount;
        r.healthShare = _element ? _element->HPPercent() : 1.f;
        r.color = TextColor();
        // Numbers that have already destroyed themselves leave empty Refs; dropping them here
        // keeps the list from growing with each hit.
        std::erase_if(_spawnedTexts, [](const auto& t) { return !t; });
        if (engine::GameObject* made = make(r)) _spawnedTexts.emplace_back(made);
        return;
    }
    const engine::Template* t = Prototype.Get();
    if (!t) return;  // no number template set: counted only
    const auto p = GetTransform()->Position();
    engine::GameObject* go = engine::Instantiate(t, engine::Vector3{p.x, p.y + 0.6f, p.z}, engine::Quaternion::Identity());
    if (!go) return;
    std::erase_if(_spawnedTexts, [](const auto& t) { return !t; });
    _spawnedTexts.emplace_back(go);
    const std::string text = "-" + std::to_string(amount);
    go->SetName(text);
    auto* n = go->GetComponent<FloatingDamageNumber>();
    if (!n) n = go->AddComponent<FloatingDamageNumber>();
    n->rise = Rise();
    n->color = TextColor();
    // One sprite a character, centred on the spawn point.
    const float advance = 0.2f;
    // Offsets are taken from the middle of the text: the three characters of "-12" sit at -0.2, 0
    // and 0.2.
    for (size_t i = 0; i < text.size(); ++i) {
        auto* d = engine::GameObject::Create(std::string(1, text[i]), go);
        d->GetTransform()->SetLocalPosition({(float(i) - float(text.size() - 1) / 2) * advance, 0, 0});
        auto* r = d->AddComponent<SpriteRenderer>();
        r->sprite = engine::render::SpriteRef(text[i] == '-' ? std::string("Fx/digit_minus") : "Fx/digit_" + std::string(1, text[i]));
        r->SetSortingLayer("Effects");
        r->color = n->color;
    }
}

engine::Vector2 WheelPartDamageSpawnerFX::NumbersDirection() const {
    const engine::Vector3 up = GetTransform()->Up();
    return {up.x, up.y};
}

void DefaultPartDamageSpawnerFX::Start() {
    // The base Start has to run first, as it finds the part that Element() is then asked for. The
    // remover added below joins the same _unsubscribe list, so the base OnDestroy handles it too.
    PartDamageSpawnerFX::Start();
    RoverPhysicsElement* e = Element();
    if (!e) return;
    engine::Ref<DefaultPartDamageSpawnerFX> self(this);
    const auto token = e->OnCollisionEnterRPE.Add([self](const PartContact& c) {
        if (auto* s = self.Get()) s->_lastCollisionNormal = c.normal;
    });
    engine::Ref<RoverPhysicsElement> element(e);
    _unsubscribe.push_back([element, token] {
        if (auto* el = element.Get()) el->OnCollisionEnterRPE.Remove(token);
    });
}

// Over its life the number climbs by rise in total and fades linearly: with life 2 and age 0.5 the
// alpha is 0.75 * 255, rounded to 191. The fade replaces whatever alpha color had. As life is a
// divisor, it must be above zero.
void FloatingDamageNumber::Update() {
    const float dt = float(engine::Time::deltaTime);
    age += dt;
    auto* t = GetTransform();
    const auto p = t->Position();
    t->SetPosition({p.x, p.y + rise * dt / life, p.z});
    for (auto* r : GetGameObject()->GetComponentsInChildren<SpriteRenderer>(true)) {
        r->color = color;
        r->color.a = uint8_t(std::lround(std::clamp(1 - age / life, 0.f, 1.f) * 255.f));
    }
    if (age >= life) engine::Destroy(GetGameObject());
}

void SnowImpactParticleSystem::PlayCenterShards(engine::Vector2 point) {
    ++_played;
    auto* ps = _particles ? _particles.Get() : GetComponent<engine::render::ParticleSystem>();
    if (!ps) return;
    // Only x and y follow the hit; the system keeps its own z, and with it its depth.
    ps->GetTransform()->SetPosition({point.x, point.y, ps->GetTransform()->Position().z});
    ps->Emit(shardCount);
}

void SnowImpactParticleSystem::PlayUpperShards(const Contact& contactPoint) {
    auto* shards = _upperShards.Get();
    if (!shards) return;
    const float v = contactPoint.relativeVelocity.Magnitude();
    // Only startSpeed is limited to 10; speedModifier takes its own Draw() and has no upper limit.
    shards->startSpeed = std::clamp(v * _upperShardsCoef * Draw(), 0.f, 10.f);
    shards->speedModifier = v * _upperShardsCoef * Draw();
    shards->Play();
}

void SnowImpactParticleSystem::PlayCenterShards(const Contact& contactPoint) {
    auto* shards = _centerShards.Get();
    if (!shards) return;
    const float s = contactPoint.relativeVelocity.Magnitude() * _centerShardsCoef * Draw();
    // The threshold applies to the scaled speed, not the raw impact speed, and an impact below it
    // isn't counted in _played.
    if (s < _impactMinimalSpeed) return;
    ++_played;
    // The shape's position is relative to the emitter, so the world contact point is converted
    // first.
    const engine::Vector3 local =
        shards->GetTransform()->InverseTransformPoint({contactPoint.point.x, contactPoint.point.y, 0});
    shards->shape.position = {local.x, local.y};
    shards->startSpeed = s;
    shards->Play();
}

void SnowImpactParticleSystem::RemoveParticles() {
    if (auto* p = _upperShards.Get()) p->Clear();
    if (auto* p = _centerShards.Get()) p->Clear();
}

void SpriteChangeEvt::LateUpdate() {
    auto* r = _renderer ? _renderer.Get() : GetComponent<engine::render::SpriteRenderer>();
    if (!r) return;
    const std::string& now = r->sprite.Address();
    if (now == _shown) return;
    // Stored before the listeners run, so if one of them swaps the sprite again, the next
    // LateUpdate sees that as a new change.
    _shown = now;
    OnSpriteImageChanged.Invoke(r->sprite);
}

void RegisterPartLookComponents() {
    // The static's initialiser runs on the first call only, so calling this again registers
    // nothing twice.
    static const bool once = [] {
        using engine::Fields;
        engine::render::RegisterRenderComponents();
        RegisterPilotSkinnerComponents();
        RegisterPartFXComponents();
        engine::RegisterComponent<PartLightLook>("PartLightLook", [](Fields<PartLightLook>& f) {
            f.Add("_lamp", &PartLightLook::_lamp)
                .Add("_lights", &PartLightLook::_lights)
                .Add("_glow", &PartLightLook::_glow);
        });
        engine::RegisterComponent<CockpitLook>("CockpitLook", [](Fields<CockpitLook>& f) {
            f.Add("_cockpit", &CockpitLook::_cockpit)
                .Add("_renderer", &CockpitLook::_renderer)
                .Add("_states", &CockpitLook::_states)
                .Add("_stateSprites", &CockpitLook::_stateSprites);
        });
        engine::RegisterComponent<CenterOfMassChanger>("CenterOfMassChanger", [](Fields<CenterOfMassChanger>& f) {
            f.Add("CenterOfMassPosition", &CenterOfMassChanger::CenterOfMassPosition).Add("setOnStart", &CenterOfMassChanger::setOnStart);
        });
        // Only life comes from the template; Show sets rise and color on each number it makes.
        engine::RegisterComponent<FloatingDamageNumber>("FloatingDamageNumber", [](Fields<FloatingDamageNumber>& f) {
            f.Add("life", &FloatingDamageNumber::life);
        });
        // Prototype belongs to the base class, which isn't registered here itself, so both spawner
        // types list it.
        engine::RegisterComponent<WheelPartDamageSpawnerFX>("WheelPartDamageSpawnerFX", [](Fields<WheelPartDamageSpawnerFX>& f) {
            f.Add("Prototype", &PartDamageSpawnerFX::Prototype);
        });
        engine::RegisterComponent<DefaultPartDamageSpawnerFX>("DefaultPartDamageSpawnerFX", [](Fields<DefaultPartDamageSpawnerFX>& f) {
            f.Add("Prototype", &PartDamageSpawnerFX::Prototype);
        });
        engine::RegisterComponent<SnowImpactParticleSystem>("SnowImpactParticleSystem", [](Fields<SnowImpactParticleSystem>& f) {
            using S = SnowImpactParticleSystem;
            f.Add("_upperShardsCoef", &S::_upperShardsCoef)
                .Add("_upperShards", &S::_upperShards)
                .Add("_centerShardsCoef", &S::_centerShardsCoef)
                .Add("_centerShards", &S::_centerShards)
                .Add("_impactMinimalSpeed", &S::_impactMinimalSpeed)
                .Add("_particles", &S::_particles)
                .Add("shardCount", &S::shardCount);
        });
        engine::RegisterComponent<SpriteChangeEvt>("SpriteChangeEvt", [](Fields<SpriteChangeEvt>& f) { f.Add("_renderer", &SpriteChangeEvt::_renderer); });
        return true;
    }();
    (void)once;
}

}  // namespace Zelv::Physics
