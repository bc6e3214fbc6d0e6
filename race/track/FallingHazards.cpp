/*
 * Runs two kinds of falling hazard: bridge segments that shake and drop once the rover touches
 * them, and a zone that sheds stones in cycles while rover colliders are inside it. In both, a
 * trigger or contact starts a shake tween and coroutines, a coroutine later turns a static body
 * dynamic, and the next contact ends in CrackStone, which freezes and hides the piece and emits
 * the bursts. SetDefaultState undoes all this so the same objects serve the next run. The segments
 * of a bridge share one demolition sound through their parent, while the stone zone keeps its own
 * looping clip.
 */
#include "race/track/FallingHazards.h"

#include "race/audio/AudioManager.h"

#include "core/toolkit/Presets.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/Tweens.h"

#include <array>

namespace Zelv::Track {

using engine::RigidbodyType2D;
using GameModes::GameModeState;
using Presets::LayerHelper;
namespace tw = engine::tween;

namespace {
// The shake's reach on local x and y; z gets none, so the draw depth is left alone.
constexpr float kShakeStrength = 0.05f;
// Every shake of a run moves the same way, so runs of the same input end the same.
constexpr uint32_t kShakeSeed = 0x5EED;

// Whatever passes through here lands on the plane z = 0, including a segment that SetDefaultState
// puts back.
engine::Vector3 At(engine::Vector2 p) { return {p.x, p.y, 0}; }

void PlayParticles(const engine::Ref<engine::render::ParticleSystem>& p) {
    if (auto* s = p.Get()) s->Play();
}
void StopParticles(const engine::Ref<engine::render::ParticleSystem>& p) {
    if (auto* s = p.Get()) s->Stop();
}
// Moves a burst system to a world point and emits `count` particles.
void Burst(const engine::Ref<engine::render::ParticleSystem>& p, engine::Vector3 point, int count) {
    if (auto* s = p.Get()) {
        // The move comes before the emit, so that the burst starts at the contact point and not
        // where the last one was.
        s->GetTransform()->SetPosition(point);
        s->Emit(count);
    }
}
// May be null, so each caller tests the result; without a manager the hazards work the same but
// silently.
Audio::AudioManager* Audio() { return Audio::AudioManager::Existing(); }
}  // namespace

// The tween holds the transform through a Ref, so one destroyed in mid-shake reads as zero and is
// no longer written. Linking to `owner` ties the tween to that component. A null transform gives
// an empty handle.
tw::TweenHandle ShakeTransform(engine::Transform* transform, float duration, engine::Component& owner) {
    if (!transform) return {};
    engine::Ref<engine::Transform> ref(transform);
    const engine::Vector3 home = transform->LocalPosition();
    return tw::Tweens::Shake<tw::Vec3>(
               [ref] {
                   const auto* t = ref.Get();
                   const engine::Vector3 p = t ? t->LocalPosition() : engine::Vector3{};
                   return tw::Vec3{p.x, p.y, p.z};
               },
               [ref, home](const tw::Vec3& p) {
                   if (auto* t = ref.Get()) t->SetLocalPosition({p.x, p.y, home.z});
               },
               duration, tw::Vec3{kShakeStrength, kShakeStrength, 0}, 10, 90, false, kShakeSeed)
        .SetLink(owner);
}

// ---- the common part

void FallingBaseObst::SetDefaultState() {
    StopAudio();
    // A fall or a next cycle still waiting from the last run would otherwise go off after the
    // reset.
    StopAllRoutines();
    BaseObst::SetDefaultState();
}

bool FallingBaseObst::LeavesForTheMenu(GameModeState state) {
    return state == GameModeState::TO_MAIN_MENU_WITH_LEVEL_CHANGE_FROM_FINISH ||
           state == GameModeState::TO_MAIN_MENU_FROM_FAIL;
}

void FallingBaseObst::OnGameStateChanged(GameModeState state, const GameModes::ContextPtr&) {
    if (LeavesForTheMenu(state)) StopAudio();
}

// `clipId` is an AudioClipsEnum value carried as an int. No handle is kept, so these one-shot
// sounds play to their end, unlike the clips started with manual stop.
void FallingBaseObst::PlayAt(int clipId, engine::Vector2 point) {
    if (auto* audio = Audio()) {
        Audio::AudioClipConfig config;
        config.GlobalPosition = At(point);
        audio->PlayAudioEffect(Audio::AudioClipTypes::Sfx3D, static_cast<Audio::AudioClipsEnum>(clipId), config);
    }
}

void FallingBaseObst::OnEnable() {
    // A live subscription is kept, so a repeated enable does not add a second listener. OnDisable
    // clears it, which lets the next enable subscribe again.
    if (_subscription) return;
    // Only a manager that exists is listened to; none is made for it.
    auto managers = engine::FindObjectsOfType<GameModes::GameModeManager>();
    if (managers.empty()) return;
    // Remembered so that OnDisable removes the listener from the very manager it was added to.
    _manager = managers.front();
    engine::Ref<FallingBaseObst> self(this);
    _subscription = managers.front()->OnGameStateChangeAction.Add(
        [self](GameModeState state, const GameModes::ContextPtr& context) {
            if (auto* s = self.Get()) s->OnGameStateChanged(state, context);
        });
}

void FallingBaseObst::OnDisable() {
    StopAudio();
    // The manager may have been destroyed first; then there is nothing to remove from, and only
    // the local state is cleared.
    if (auto* manager = _manager.Get(); manager && _subscription) manager->OnGameStateChangeAction.Remove(*_subscription);
    _manager = nullptr;
    _subscription.reset();
}

void FallingBaseObst::OnDestroy() {
    StopAudio();
    StopAllRoutines();
}

// ---- bridge segment

engine::Transform* FallingBridgePartObst::ShakenLook() const {
    // A sprite on its own object can shake apart from the body. A sprite on the segment's own
    // object, or none, makes this return the body's transform, and callers compare with
    // GetTransform() to tell the two cases apart.
    auto* sr = _sr.Get();
    return sr && sr->GetGameObject() != GetGameObject() ? sr->GetTransform() : GetTransform();
}

void FallingBridgePartObst::Awake() {
    auto* t = GetTransform();
    const engine::Vector3 p = t->Position();
    _cachedPos = {p.x, p.y};
    _cachedRot = t->Rotation();
    _lookHome = ShakenLook()->LocalPosition();
    // EnableFalling overwrites the layer, so the one set in the scene is kept here for the reset.
    _standingLayer = GetGameObject()->Layer();
    // It stands until the rover drives onto it, whether or not a track reset comes first.
    if (auto* rb = _rb.Get()) rb->SetBodyType(RigidbodyType2D::Static);
}

void FallingBridgePartObst::OnCollisionEnter2D(const engine::Collision2D& collision) {
    auto* other = collision.GetGameObject();
    if (!other) return;
    // Only the first rover contact gets in here. Later ones, such as a second wheel, go on to the
    // test below, which ignores physics parts until the segment falls.
    if (!_isStarted && LayerHelper::IsRoverAndHero(other)) {
        _isStarted = true;
        // A look of its own shakes and the body under the rover stays put until it falls: a body
        // moved by its transform would knock the wheels rolling on it.
        _shake = ShakeTransform(ShakenLook(), _shakeTime, *this);
        StartRoutine(EnableFalling());
        if (auto* bridge = _parentBridge.Get()) bridge->PlayDemolitionSound();
        return;
    }
    // Terrain breaks the segment in any state, a physics part only once it is falling, so the
    // rover can stay on a shaking segment without cracking it.
    if (LayerHelper::IsTerrain(other) || (_isFalling && LayerHelper::IsPhysicPart(other))) {
        const engine::Vector2 p = collision.ContactCount() > 0 ? collision.GetContact(0).point : engine::Vector2{};
        PlayAt(LayerHelper::IsRoverAndHero(other) ? int(Audio::AudioClipsEnum::RockDamage) : int(Audio::AudioClipsEnum::RockFall), p);
        CrackStone(At(p));
    }
}

engine::Routine FallingBridgePartObst::EnableFalling() {
    co_await engine::WaitForSeconds(_shakeTime);
    _isFalling = true;
    StopParticles(_dustParticles);
    StopParticles(_stonesPartices);
    // The tween is ended before the look is put back, or its next step would move the look off
    // again. When the look is the body itself, it is left where the shake put it.
    _shake.Kill();
    if (ShakenLook() != GetTransform()) ShakenLook()->SetLocalPosition(_lookHome);
    // A standing segment may lie on the ground's layer, being road; a falling one is a rock that
    // lands on the ground and hits what is under it. The layer is set before the body wakes, so
    // that its new contacts are filtered by it.
    GetGameObject()->SetLayer(Presets::LayerPresets::Default);
    if (auto* rb = _rb.Get()) rb->SetBodyType(RigidbodyType2D::Dynamic);
    const engine::Vector3 p = GetTransform()->Position();
    PlayAt(int(Audio::AudioClipsEnum::RockWhoosh), {p.x, p.y});
}

// The object stays alive with its collider and sprite off, ready for SetDefaultState to switch
// them on. With the collider off, no further contact can crack it twice in a run.
void FallingBridgePartObst::CrackStone(engine::Vector3 point) {
    if (auto* rb = _rb.Get()) rb->SetBodyType(RigidbodyType2D::Static);
    if (auto* c = _collider.Get()) c->SetEnabled(false);
    if (auto* sr = _sr.Get()) sr->SetEnabled(false);
    Burst(_dustExplostionParticles, point, 14);
    Burst(_stoneExplostionParticles, point, 20);
    StopParticles(_fallingParticles);
}

void FallingBridgePartObst::SetDefaultState() {
    _isStarted = false;
    _isFalling = false;
    _shake.Kill();
    if (ShakenLook() != GetTransform()) ShakenLook()->SetLocalPosition(_lookHome);
    GetGameObject()->SetLayer(_standingLayer);
    if (auto* rb = _rb.Get()) {
        rb->SetBodyType(RigidbodyType2D::Static);
        rb->SetVelocity({});
        rb->SetAngularVelocity(0);
    }
    if (auto* sr = _sr.Get()) sr->SetEnabled(true);
    if (auto* c = _collider.Get()) c->SetEnabled(true);
    GetTransform()->SetPositionAndRotation(At(_cachedPos), _cachedRot);
    if (auto* rb = _rb.Get()) {
        // The body gets the same pose as the transform, so that physics does not carry on from
        // where the segment landed. Only the z angle matters in 2D.
        rb->SetPosition(_cachedPos);
        rb->SetRotation(_cachedRot.EulerAngles().z);
    }
    PlayParticles(_dustParticles);
    PlayParticles(_stonesPartices);
    PlayParticles(_fallingParticles);
    // This ends an EnableFalling still in its wait; without it, a segment reset while shaking
    // would drop shortly afterwards.
    FallingBaseObst::SetDefaultState();
}

// ---- bridge

void FallingBridgeObst::Awake() {
    _partsList.clear();
    for (auto* part : GetGameObject()->GetComponentsInChildren<FallingBridgePartObst>(true)) {
        // The back link lets a segment that is touched ask the bridge for the shared sound.
        part->_parentBridge = this;
        _partsList.emplace_back(part);
    }
}

engine::Vector3 FallingBridgeObst::PartsCenter() const {
    engine::Vector3 sum{};
    int n = 0;
    for (const auto& ref : _partsList)
        if (auto* part = ref.Get()) {
            sum = sum + part->GetTransform()->Position();
            ++n;
        }
    // A bridge without segments sounds from where it stands.
    if (n == 0) return GetTransform()->Position();
    // The mean of the segments that still exist: two of them at x = 10 and x = 14 put the sound at
    // x = 12.
    return sum * (1.f / float(n));
}

void FallingBridgeObst::SetDefaultState() {
    for (const auto& ref : _partsList)
        if (auto* part = ref.Get()) part->SetDefaultState();
    // Each run starts with its demolition sound still to come.
    StopDemolitionClip();
    _isDemolitionClipPlayed = false;
    BaseObst::SetDefaultState();
}

void FallingBridgeObst::PlayDemolitionSound() {
    if (_isDemolitionClipPlayed) return;
    // Set before the audio manager is looked up, so the first segment touched uses up the run's
    // sound even when nothing can play it.
    _isDemolitionClipPlayed = true;
    auto* audio = Audio();
    if (!audio) return;
    _demolitionClip = audio->PlayEffectWithManualStop(Audio::AudioClipTypes::Sfx3D, Audio::AudioClipsEnum::RockDemolition,
                                                      PartsCenter());
    if (!_demolitionClip) return;
    _demolitionClip->SetGlobalPosition(PartsCenter());
    _demolitionClip->Play();
    // The manager's own stop hook stays first: it forgets the handle.
    auto managerHook = std::move(_demolitionClip->OnStop);
    // The clip can outlive the bridge, so the hook holds a Ref and does nothing for a bridge that
    // is gone.
    engine::Ref<FallingBridgeObst> self(this);
    _demolitionClip->OnStop = [managerHook, self] {
        if (managerHook) managerHook();
        if (auto* s = self.Get()) s->OnDemolitionClipStop();
    };
}

void FallingBridgeObst::OnDemolitionClipStop() {
    _isDemolitionClipPlayed = false;
    _demolitionClip.reset();
}

void FallingBridgeObst::StopDemolitionClip() {
    // The local copy keeps the handle alive during Stop, whose hook resets `_demolitionClip`.
    if (auto clip = _demolitionClip) clip->Stop(false);
    _demolitionClip.reset();
}

void FallingBridgeObst::Update() {
    // A sound that has played out hands its handle back before its pooled source plays another
    // sound; the bridge stays quiet until the next reset.
    if (!_demolitionClip) return;
    auto* source = _demolitionClip->Source();
    if (source && source->IsPlaying()) return;
    StopDemolitionClip();
    // Must follow the stop, because the stop hook clears this flag and the next segment touched
    // would then start the sound again.
    _isDemolitionClipPlayed = true;
}

void FallingBridgeObst::OnDestroy() { StopDemolitionClip(); }

// ---- falling stones

void FallingStonesObst::Start() {
    if (auto* c = _fallingCollider.Get()) {
        // The stone's contacts are taken from its own collider, and only their Enter phase counts,
        // so a stone resting on something does not crack again and again.
        c->SubscribeCollisions(
            [this](const engine::Collision2D& collision) {
                if (collision.Phase() == engine::ContactPhase::Enter) OnStoneContact(collision);
            },
            this);
    }
}

void FallingStonesObst::OnDestroy() {
    for (auto& s : _shakes) s.Kill();
    _fade.Kill();
    FallingBaseObst::OnDestroy();
}

void FallingStonesObst::OnTriggerEnter2D(engine::Collider2D* other) {
    if (!other || !LayerHelper::IsRoverAndHero(other->GetGameObject())) return;
    // Counts colliders, not rovers: a body and two wheels raise it to 3, and only the first of
    // them starts a cycle.
    if (_rpeCount == 0) {
        _isLoopActive = true;
        StartCycle();
    }
    ++_rpeCount;
}

void FallingStonesObst::OnTriggerExit2D(engine::Collider2D* other) {
    if (!other || !LayerHelper::IsRoverAndHero(other->GetGameObject())) return;
    // An exit the count never saw enter (the zone was reset meanwhile) does not take it below zero.
    if (_rpeCount <= 0) {
        _rpeCount = 0;
        _isLoopActive = false;
        return;
    }
    // Compares the value before the decrement: counts 3 and 2 just go down, and 1 means the last
    // collider has left. The cycle under way still plays out, and StartCycle then declines to
    // begin another.
    if (_rpeCount-- == 1) _isLoopActive = false;
}

void FallingStonesObst::StartCycle() {
    if (!_isLoopActive) return;
    ++_cycles;
    StartShake();
    // The two routines run side by side from the same moment. With a shake of 2 s, a drop at 1.5 s
    // and a loop delay of 1 s, the stone falls at 1.5 s and the next cycle is due at 3 s.
    StartRoutine(DropStonePhase());
    StartRoutine(DelayBeforeNextCycle());
    if (auto* audio = Audio()) {
        if (auto clip = audio->PlayEffectWithManualStop(Audio::AudioClipTypes::Sfx3D, Audio::AudioClipsEnum::RockDemolition,
                                                        GetTransform()->Position())) {
            _loopClip = clip;
            _loopClip->SetLoop();
            _loopClip->Play();
        }
    }
}

void FallingStonesObst::StartShake() {
    // Old shakes end first, so that two tweens never drive the same part.
    for (auto& s : _shakes) s.Kill();
    _shakes.clear();
    for (const auto& ref : _topParts)
        if (auto* t = ref.Get()) _shakes.push_back(ShakeTransform(t, _shakeTime, *this));
}

engine::Routine FallingStonesObst::DropStonePhase() {
    PlayGroupParitcles();
    PrepareStone();
    // A routine of its own, because the dust stops after the shake time whether the stone drops
    // before or after that.
    StartRoutine(StopShakeParticles());
    co_await engine::WaitForSeconds(_dropPartAfterShakeStart);
    DropStone();
}

engine::Routine FallingStonesObst::StopShakeParticles() {
    co_await engine::WaitForSeconds(_shakeTime);
    StopGroupParticles();
}

engine::Routine FallingStonesObst::DelayBeforeNextCycle() {
    co_await engine::WaitForSeconds(_shakeTime + _delayBetweenLoop);
    // Comes before StartCycle, which overwrites `_loopClip`: the old looping sound would have no
    // handle left to stop it. It also silences the last cycle, when StartCycle returns at once.
    StopAudio();
    StartCycle();
}

void FallingStonesObst::PrepareStone() {
    // A fade still running would raise the alpha again after it is set to 0 below.
    _fade.Kill();
    if (auto* rb = _fallingPartRB.Get()) {
        rb->SetBodyType(RigidbodyType2D::Static);
        rb->SetVelocity({});
        rb->SetAngularVelocity(0);
        // Back to the parent's origin, with the body held static and then given the same world
        // position.
        rb->GetTransform()->SetLocalPosition({0, 0, 0});
        const engine::Vector3 p = rb->GetTransform()->Position();
        rb->SetPosition({p.x, p.y});
    }
    if (auto* sr = _fallingPartSR.Get()) {
        // The stone hangs fully transparent until DropStone fades it in.
        sr->color = engine::Color(255, 255, 255, 0);
        sr->SetEnabled(true);
    }
}

void FallingStonesObst::DropStone() {
    if (auto* rb = _fallingPartRB.Get()) rb->SetBodyType(RigidbodyType2D::Dynamic);
    if (auto* sr = _fallingPartSR.Get()) {
        engine::Ref<engine::render::SpriteRenderer> ref(sr);
        _fade = tw::Tweens::Value(0.f, 1.f, 0.2, [ref](float a) {
                    // Adding 0.5 rounds to the nearest step instead of cutting down: 0.5 becomes
                    // 128, and 1 becomes 255.
                    if (auto* r = ref.Get()) r->color.a = static_cast<uint8_t>(a * 255.f + 0.5f);
                }).SetLink(*this);
    }
    PlayParticles(_fallingPartFallPartices);
    // CrackStone switched the collider off in the previous cycle; without this the stone would
    // fall through everything.
    if (auto* c = _fallingCollider.Get()) c->SetEnabled(true);
    const engine::Vector3 p = GetTransform()->Position();
    PlayAt(int(Audio::AudioClipsEnum::RockWhoosh), {p.x, p.y});
}

void FallingStonesObst::OnStoneContact(const engine::Collision2D& collision) {
    // A contact without points is ignored, since there is no place for the sound and the bursts.
    if (collision.ContactCount() < 1) return;
    const engine::Vector2 p = collision.GetContact(0).point;
    auto* other = collision.GetGameObject();
    PlayAt(other && LayerHelper::IsRoverAndHero(other) ? int(Audio::AudioClipsEnum::RockDamage)
                                                       : int(Audio::AudioClipsEnum::RockFall),
           p);
    CrackStone(At(p));
}

void FallingStonesObst::CrackStone(engine::Vector3 point) {
    if (auto* rb = _fallingPartRB.Get()) rb->SetBodyType(RigidbodyType2D::Static);
    if (auto* c = _fallingCollider.Get()) c->SetEnabled(false);
    if (auto* sr = _fallingPartSR.Get()) sr->SetEnabled(false);
    Burst(_fallingPartExplosionPartices, point, 14);
    Burst(_fallingMicrostonesExplosionPartices, point, 20);
    StopParticles(_fallingPartFallPartices);
}

void FallingStonesObst::PlayGroupParitcles() { PlayParticles(_fallingStonesParticles); }
void FallingStonesObst::StopGroupParticles() { StopParticles(_fallingStonesParticles); }

void FallingStonesObst::StopAudio() {
    // The member is emptied before the stop, so a second call finds nothing to do.
    if (auto clip = std::exchange(_loopClip, nullptr)) clip->Stop(true);
}

void FallingStonesObst::OnGameStateChanged(GameModeState state, const GameModes::ContextPtr& context) {
    FallingBaseObst::OnGameStateChanged(state, context);
    // Beyond the silence the base class gives, leaving for the menu also ends the cycles and
    // shakes.
    if (LeavesForTheMenu(state)) SetDefaultState();
}

int FallingStonesObst::CountRoverCollidersInside() const {
    auto* zone = GetGameObject()->GetComponent<engine::Collider2D>();
    if (!zone || !zone->Enabled() || !GetGameObject()->ActiveInHierarchy()) return 0;
    // Room for 64 colliders of any kind; the rover's are picked out afterwards.
    std::array<engine::Collider2D*, 64> inside{};
    const int n = zone->Overlap(inside);
    int count = 0;
    for (int i = 0; i < n; ++i)
        if (inside[size_t(i)] && LayerHelper::IsRoverAndHero(inside[size_t(i)]->GetGameObject())) ++count;
    return count;
}

void FallingStonesObst::SetDefaultState() {
    _isLoopActive = false;
    for (auto& s : _shakes) s.Kill();
    _shakes.clear();
    // Must come before the recount and StartCycle: it stops all routines and the audio, and would
    // kill a cycle started earlier.
    FallingBaseObst::SetDefaultState();
    // The count is what stands in the zone now, so that later exits keep it right; a rover that
    // is inside keeps the ceiling going.
    _rpeCount = CountRoverCollidersInside();
    if (_rpeCount > 0) {
        _isLoopActive = true;
        StartCycle();
    }
}

// ---- registration

void RegisterFallingHazardComponents() {
    engine::RegisterComponent<FallingBridgePartObst>("FallingBridgePartObst", [](auto& f) {
        using P = FallingBridgePartObst;
        // The registered names are strings, odd spellings included, so renaming a member does not
        // rename its entry.
        f.Add("_rb", &P::_rb)
            .Add("_collider", &P::_collider)
            .Add("_sr", &P::_sr)
            .Add("_shakeTime", &P::_shakeTime)
            .Add("_dustParticles", &P::_dustParticles)
            .Add("_stonesPartices", &P::_stonesPartices)
            .Add("_fallingParticles", &P::_fallingParticles)
            .Add("_dustExplostionParticles", &P::_dustExplostionParticles)
            .Add("_stoneExplostionParticles", &P::_stoneExplostionParticles);
    });
    // No fields to register: Awake collects the segments from the children.
    engine::RegisterComponent<FallingBridgeObst>("FallingBridgeObst");
    engine::RegisterComponent<FallingStonesObst>("FallingStonesObst", [](auto& f) {
        using S = FallingStonesObst;
        f.Add("_dustParticles", &S::_dustParticles)
            .Add("_fallingStonesParticles", &S::_fallingStonesParticles)
            .Add("_fallingPartFallPartices", &S::_fallingPartFallPartices)
            .Add("_fallingPartExplosionPartices", &S::_fallingPartExplosionPartices)
            .Add("_fallingMicrostonesExplosionPartices", &S::_fallingMicrostonesExplosionPartices)
            .Add("_topParts", &S::_topParts)
            .Add("_fallingPartRB", &S::_fallingPartRB)
            .Add("_fallingPartSR", &S::_fallingPartSR)
            .Add("_fallingCollider", &S::_fallingCollider)
            .Add("_shakeTime", &S::_shakeTime)
            .Add("_dropPartAfterShakeStart", &S::_dropPartAfterShakeStart)
            .Add("_delayBetweenLoop", &S::_delayBetweenLoop);
    });
}

}  // namespace Zelv::Track
