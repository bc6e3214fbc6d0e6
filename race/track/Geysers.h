#pragma once
// Small pieces of the track world: the geyser that throws the rover up, the see-through ice block
// and the bush that the rover pushes aside.
#include "race/track/BaseObst.h"

#include "engine/base/EnumNames.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/kernel/Routine.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/Tween.h"

#include <memory>

namespace engine {
class AreaEffector2D;
class BoxCollider2D;
class Collider2D;
class Rigidbody2D;
}  // namespace engine

namespace Zelv::Track {

class GeyserObst : public BaseObst {
public:
    enum class GeyserStates { Sleep = 0, Prepare = 1, Overshoot = 2, Active = 3, Cooldown = 4 };

    engine::Ref<engine::Transform> _pillarHolder;
    engine::Ref<engine::render::SpriteRenderer> _pillarSprite;
    engine::Ref<engine::render::ParticleSystem> _prepareParticles, _foamParticleSystem, _sprayTopParticleSystem,
        _sprayBottomParticleSystem, _foamBottomParticleSystem;
    engine::Ref<engine::BoxCollider2D> _collider;
    engine::Ref<engine::AreaEffector2D> _effector;
    engine::Ref<engine::Collider2D> _trigger;  // its entries are reported to the eruption kick
    float _overshootPower = 12;
    float _timerSleep = 2, _timerPrepare = 1, _timerOvershoot = 0.5f, _timerActive = 1.5f;
    GeyserStates _state = GeyserStates::Sleep;
    engine::tween::TweenHandle pilliarTween, _pillarOvershootTween;

    void SetState(GeyserStates state);
    void Overshoot(engine::Collider2D* coll);
    engine::Routine ToStateDelay(GeyserStates state, float delay);
    // A track reset starts the cycle over from Sleep, so every run sees the same eruptions.
    void SetDefaultState() override;

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnDestroy() override;

private:
    void Restart();
    void KillTweens();
    int _triggerSubscription = -1;
    engine::tween::TweenHandle _alphaClipTween;
};

// An ice block showing, through its own camera, what lies behind it. The camera draws into the
// block's texture when the block is set up and again only when its framing changes.
class IceBlockObstacle : public BaseObst {
public:
    engine::Ref<engine::render::Camera> _camera;
    engine::Ref<engine::render::SpriteRenderer> _sr;
    std::shared_ptr<engine::render::RenderTexture> _renderTexture;

    void Start() override;
    void LateUpdate() override;
    void SetDefaultState() override;
    // Frames drawn into the texture so far.
    int Renders() const { return _renders; }

private:
    void Frame();
    engine::Matrix4x4 _framed;
    bool _redraw = false;
    int _renders = 0;
};

// A bush handle: pushed by the rover it springs back, bending the bush's bone towards itself.
class BushesBoneController : public engine::Component {
public:
    engine::Ref<engine::Transform> _bone;
    engine::Ref<engine::Rigidbody2D> _rb;
    engine::Vector3 _startPosition;
    float _sqrDistance = 0;
    engine::Vector3 _targetPosition;

    void Start() override;
    void FixedUpdate() override;
};

void RegisterGeyserComponents();

}  // namespace Zelv::Track
