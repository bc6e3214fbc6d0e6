/*
 * Drives three track obstacles: a geyser that erupts in a timed cycle, an ice block that shows
 * what a camera of its own sees, and a bush bone that springs back after being pushed. The geyser
 * is a chain of states in which SetState does the entry work and starts one routine that leads to
 * the next state, until Restart or a disable cuts the chain. The ice block renders only after it
 * has been framed anew, and the bush is moved in fixed steps through its rigid body.
 */
#include "race/track/Geysers.h"

#include "race/audio/AudioManager.h"

#include "core/toolkit/GraphicsExt.h"
#include "engine/base/Time.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Effector2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Zelv::Track {

namespace tw = engine::tween;
using GS = GeyserObst::GeyserStates;

namespace {
constexpr float kPillarSleepY = -4.6f;
// Slightly longer than the one-second alpha clip tween started in Cooldown, which leaves it time
// to end before Sleep sets the value back to 1.
constexpr float kCooldownTime = 1.05f;

void Play(const engine::Ref<engine::render::ParticleSystem>& p) {
    if (auto* s = p.Get()) s->Play();
}
void Stop(const engine::Ref<engine::render::ParticleSystem>& p) {
    if (auto* s = p.Get()) s->Stop();
}
}  // namespace

// ---- geyser

void GeyserObst::KillTweens() {
    _pillarOvershootTween.Kill();
    pilliarTween.Kill();
    _alphaClipTween.Kill();
}

// Enters a state and schedules its successor: Sleep, Prepare, Overshoot, Active, Cooldown and
// Sleep again. A full round lasts the four timers plus 1.05 s, so timers of 2, 1, 1 and 3 give
// 8.05 s. A value outside these five is stored with nothing scheduled, which ends the cycle.
void GeyserObst::SetState(GeyserStates state) {
    auto* pillar = _pillarHolder.Get();
    auto* sr = _pillarSprite.Get();
    auto* collider = _collider.Get();
    float delay = 0;
    GeyserStates next = GS::Sleep;
    switch (state) {
        case GS::Sleep:
            if (pillar) {
                // The pillar is lowered and its collider taken out together, so nothing is pushed
                // while the geyser rests.
                auto p = pillar->LocalPosition();
                pillar->SetLocalPosition({p.x, kPillarSleepY, p.z});
            }
            if (sr) sr->GetMaterial().SetFloat("_AlphaClip", 1);
            if (collider) {
                collider->SetUsedByEffector(false);
                collider->SetEnabled(false);
            }
            Stop(_prepareParticles);
            next = GS::Prepare, delay = _timerSleep;
            break;
        case GS::Prepare:
            Play(_prepareParticles);
            Play(_foamParticleSystem);
            Play(_sprayTopParticleSystem);
            Play(_sprayBottomParticleSystem);
            next = GS::Overshoot, delay = _timerPrepare;
            break;
        case GS::Overshoot: {
            _pillarOvershootTween.Kill();
            if (pillar) {
                // The tween may still run after the pillar is gone, so it holds a checked
                // reference. It starts from the present height, normally -4.6, and brings the
                // pillar to 0 within a second.
                engine::Ref<engine::Transform> ref(pillar);
                _pillarOvershootTween = tw::Tweens::Value(pillar->LocalPosition().y, 0.f, 1.0,
                                                          [ref](float y) {
                                                              if (auto* t = ref.Get()) {
                                                                  auto p = t->LocalPosition();
                                                                  t->SetLocalPosition({p.x, y, p.z});
                                                              }
                                                          })
                                            .SetEase(tw::EaseType::OutQuint)
                                            .SetLink(*this);
            }
            // Fully opaque for the eruption (the alpha never goes past 1).
            if (sr) sr->color.a = 255;
            Play(_foamBottomParticleSystem);
            Stop(_prepareParticles);
            if (collider) {
                collider->SetEnabled(true);
                // Bodies resting in the jet are woken so that the trigger reports them to the kick.
                std::array<engine::Collider2D*, 16> inside{};
                // The collider is enabled before this query so that it can take part in it. At
                // most 16 colliders are returned, the size of the array.
                const int n = collider->Overlap(inside);
                for (int i = 0; i < n; ++i)
                    if (auto* body = inside[size_t(i)]->AttachedRigidbody()) body->WakeUp();
            }
            // With no audio manager around, the eruption goes on silently.
            if (auto* audio = Audio::AudioManager::Existing()) {
                Audio::AudioClipConfig config;
                config.GlobalPosition = GetTransform()->Position();
                audio->PlayAudioEffect(Audio::AudioClipTypes::Sfx3D, Audio::AudioClipsEnum::AcidGeyserFx, config);
            }
            next = GS::Active, delay = _timerOvershoot;
            break;
        }
        case GS::Active:
            Play(_foamBottomParticleSystem);
            // Only now does the effector act through the collider. During Overshoot the upward
            // push comes from the single impulse in Overshoot instead.
            if (collider) collider->SetUsedByEffector(true);
            next = GS::Cooldown, delay = _timerActive;
            break;
        case GS::Cooldown:
            Stop(_foamBottomParticleSystem);
            _alphaClipTween.Kill();
            if (sr) {
                engine::Ref<engine::render::SpriteRenderer> ref(sr);
                // Starts from the material's present value, with 1 as the fallback, so there is no
                // jump if it is not at 1.
                _alphaClipTween = tw::Tweens::Value(sr->GetMaterial().GetFloat("_AlphaClip", 1), 0.f, 1.0,
                                                    [ref](float v) {
                                                        if (auto* r = ref.Get()) r->GetMaterial().SetFloat("_AlphaClip", v);
                                                    })
                                      .SetEase(tw::EaseType::OutQuint)
                                      .SetLink(*this);
            }
            Stop(_foamParticleSystem);
            Stop(_sprayTopParticleSystem);
            Stop(_sprayBottomParticleSystem);
            next = GS::Sleep, delay = kCooldownTime;
            break;
        default:
            _state = state;
            return;
    }
    // Each state starts exactly one routine, so one chain is running. Starting a state from
    // elsewhere without stopping the pending routine would set a second chain going beside it.
    StartRoutine(ToStateDelay(next, delay));
    _state = state;
}

engine::Routine GeyserObst::ToStateDelay(GeyserStates state, float delay) {
    co_await engine::WaitForSeconds(delay);
    SetState(state);
}

// Kicks a body upward as it enters the jet during the Overshoot state. The layer must be in the
// effector's mask: layer 8 is tested as bit 256, and without an effector every layer passes. The
// impulse is scaled by mass, so a power of 6 gives a mass of 2 an impulse of 12 and a speed gain
// of 6, the same as for any other mass.
void GeyserObst::Overshoot(engine::Collider2D* coll) {
    if (_state != GS::Overshoot || !coll) return;
    auto* effector = _effector.Get();
    const uint32_t mask = effector ? effector->ColliderMask() : 0xFFFFFFFFu;
    if ((mask & (1u << coll->GetGameObject()->Layer())) == 0) return;
    auto* body = coll->AttachedRigidbody();
    if (!body) return;
    body->AddForce({0, _overshootPower * body->Mass()}, engine::ForceMode2D::Impulse);
}

// The pending state change and the tweens go first; otherwise they would overwrite what Sleep sets
// up.
void GeyserObst::Restart() {
    StopAllRoutines();
    KillTweens();
    SetState(GS::Sleep);
}

void GeyserObst::OnEnable() { Restart(); }

// The cycle is not resumed later: OnEnable begins again from Sleep.
void GeyserObst::OnDisable() {
    StopAllRoutines();
    _pillarOvershootTween.Kill();
}

void GeyserObst::Start() {
    // Enter events alone are passed on, so a body that stays in the jet is not kicked again at
    // each step. Without a trigger the cycle still runs, but the kick is missing.
    if (auto* trigger = _trigger.Get()) {
        _triggerSubscription = trigger->SubscribeTriggers(
            [this](engine::ContactPhase phase, engine::Collider2D* other) {
                if (phase == engine::ContactPhase::Enter) Overshoot(other);
            },
            this);
    }
}

void GeyserObst::OnDestroy() { KillTweens(); }

void GeyserObst::SetDefaultState() {
    BaseObst::SetDefaultState();
    // An inactive geyser is left alone, since OnEnable restarts it when it comes back.
    if (GetGameObject()->ActiveInHierarchy() && Enabled()) Restart();
}

// ---- ice block

void IceBlockObstacle::Start() {
    auto* sr = _sr.Get();
    auto* camera = _camera.Get();
    // Leaving here keeps _renderTexture empty, which LateUpdate and SetDefaultState take as the
    // sign to do nothing.
    if (!sr || !camera) return;
    _renderTexture = engine::render::RenderTexture::Create(512, 512);
    camera->targetTexture = _renderTexture;
    auto& m = sr->GetMaterial();
    m.SetTexture("_CameraTex", _renderTexture->AsSprite());
    if (const auto* sprite = sr->GetSprite()) {
        const engine::Vector4 uv = sprite->UV();
        // The sprite's UV holds two opposite corners, (x, y) and (z, w), and the four corners are
        // put together from them.
        const std::array<engine::Vector2, 4> corners{{{uv.x, uv.y}, {uv.z, uv.y}, {uv.x, uv.w}, {uv.z, uv.w}}};
        m.SetVector("_SpriteUV", Utils::GraphicsExt::GetAtlasedUV(corners));
    }
    const engine::Vector3 scale = sr->GetTransform()->LocalScale();
    // Dividing by the scale makes the offset times the scale come to 0.05 at any size: a scale of
    // 2 gives 0.025. A zero scale gets no offset instead of a division by zero.
    m.SetFloat("_VerticalOffset", scale.y != 0 ? 0.05f / scale.y : 0);
    m.SetVector("_Flip2", {sr->flipX ? 1.f : 0.f, sr->flipY ? 1.f : 0.f, 0, 0});
    Frame();
}

void IceBlockObstacle::Frame() {
    auto* sr = _sr.Get();
    auto* camera = _camera.Get();
    if (!sr || !camera) return;
    const engine::Vector3 c = sr->GetTransform()->Position();
    camera->GetTransform()->SetPosition({c.x, c.y, -5});
    if (const auto* sprite = sr->GetSprite()) {
        const SDL_Rect r = sprite->Rect();
        const engine::Vector3 s = sr->GetTransform()->LocalScale();
        // Works out pixels per unit from the sprite itself, with 100 as the fallback. The camera
        // size is half the visible height: 200 pixels over 2 units is 100 per unit, and a vertical
        // scale of 1.5 gives 1.5, half of the 3 units the block covers.
        const float ppu = sprite->Size().y > 0 ? float(r.h) / sprite->Size().y : 100.f;
        camera->orthographicSize = float(r.h) * s.y / (2 * ppu);
    }
    // The matrix is kept so that LateUpdate can tell when the block has moved, turned or been
    // scaled since.
    _framed = sr->GetTransform()->LocalToWorldMatrix();
    _redraw = true;
    camera->SetEnabled(true);
}

// After Frame the first pass clears _redraw and leaves the camera on for that frame; the next
// pass, if nothing has changed, switches it off. A block that keeps moving is framed again each
// time and its camera stays on. The comparison is bit by bit, so the smallest change counts.
void IceBlockObstacle::LateUpdate() {
    auto* sr = _sr.Get();
    auto* camera = _camera.Get();
    if (!sr || !camera || !_renderTexture) return;
    if (std::memcmp(_framed.m, sr->GetTransform()->LocalToWorldMatrix().m, sizeof _framed.m) != 0) Frame();
    // The camera draws this frame when asked to and rests afterwards.
    if (_redraw) {
        _redraw = false;
        ++_renders;
    } else if (camera->Enabled()) {
        camera->SetEnabled(false);
    }
}

void IceBlockObstacle::SetDefaultState() {
    BaseObst::SetDefaultState();
    if (_renderTexture) Frame();
}

// ---- bush

void BushesBoneController::Start() {
    if (auto* rb = _rb.Get()) _startPosition = rb->GetTransform()->Position();
}

// Pulls the body back towards its starting place. Within 2 units (squared distance below 4) it
// covers a share of the gap equal to the time step: at 0.02 s and 1 unit away, 0.02 units. The
// pull therefore weakens as it gets closer. Further out the target is the starting place itself,
// reached in one move.
void BushesBoneController::FixedUpdate() {
    auto* rb = _rb.Get();
    if (!rb) return;
    const engine::Vector2 p = rb->Position();
    const engine::Vector2 start{_startPosition.x, _startPosition.y};
    _sqrDistance = (start - p).SqrMagnitude();
    engine::Vector2 target = start;
    if (_sqrDistance < 4) {
        const float k = std::clamp(float(engine::Time::fixedDeltaTime), 0.f, 1.f);
        target = p + (start - p) * k;
        _targetPosition = {target.x, target.y, 0};
    }
    rb->MovePosition(target);
    if (auto* bone = _bone.Get()) {
        const engine::Vector3 b = bone->Position();
        // The bone's right axis is aimed from the bone at the body, using the position read before
        // this step's move.
        bone->SetRight({p.x - b.x, p.y - b.y, 0});
    }
}

void RegisterGeyserComponents() {
    engine::RegisterComponent<GeyserObst>("GeyserObst", [](auto& f) {
        using G = GeyserObst;
        f.Add("_pillarHolder", &G::_pillarHolder)
            .Add("_pillarSprite", &G::_pillarSprite)
            .Add("_prepareParticles", &G::_prepareParticles)
            .Add("_foamParticleSystem", &G::_foamParticleSystem)
            .Add("_sprayTopParticleSystem", &G::_sprayTopParticleSystem)
            .Add("_sprayBottomParticleSystem", &G::_sprayBottomParticleSystem)
            .Add("_foamBottomParticleSystem", &G::_foamBottomParticleSystem)
            .Add("_collider", &G::_collider)
            .Add("_effector", &G::_effector)
            .Add("_trigger", &G::_trigger)
            .Add("_overshootPower", &G::_overshootPower)
            .Add("_timerSleep", &G::_timerSleep)
            .Add("_timerPrepare", &G::_timerPrepare)
            .Add("_timerOvershoot", &G::_timerOvershoot)
            .Add("_timerActive", &G::_timerActive);
    });
    engine::RegisterComponent<IceBlockObstacle>("IceBlockObstacle", [](auto& f) {
        f.Add("_camera", &IceBlockObstacle::_camera).Add("_sr", &IceBlockObstacle::_sr);
    });
    // The starting place is not listed, because Start reads it from the body.
    engine::RegisterComponent<BushesBoneController>("BushesBoneController", [](auto& f) {
        f.Add("_bone", &BushesBoneController::_bone).Add("_rb", &BushesBoneController::_rb);
    });
}

}  // namespace Zelv::Track
