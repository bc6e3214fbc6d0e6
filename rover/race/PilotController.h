#pragma once
// The pilot riding in the cockpit: a ragdoll whose guarded body parts end the run when they hit
// something (PilotDown) and whose head ends it in a fluid or a deadly zone (CriticalAltitudeUp or
// CriticalAltitudeDown). While the run goes on the head and the rudder hinge move with the pedals
// and the boost; when the cockpit is destroyed the hub catapults the pilot out.
#include "core/flow/GameModeTypes.h"
#include "core/toolkit/HandlerList.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"
#include "engine/render/ParticleSystem.h"
#include "rover/race/PartPhysics.h"

#include <functional>
#include <vector>

namespace Zelv::Physics {

// Forwards the contacts of one pilot body part.
class PilotCollisionHelper : public engine::Component {
public:
    CoreToolkit::HandlerList<int> CollisionAction;      // the other object's layer
    CoreToolkit::HandlerList<int> CollisionStayAction;
    CoreToolkit::HandlerList<engine::GameObject*> TriggerAction;

    // The physics layer's notifications.
    void OnPilotCollisionEnter(int otherLayer) { CollisionAction.Invoke(otherLayer); }
    void OnPilotCollisionStay(int otherLayer) { CollisionStayAction.Invoke(otherLayer); }
    void OnPilotTriggerEnter(engine::GameObject* other) { TriggerAction.Invoke(other); }
};

class PilotSkinner;

class PilotController : public engine::Component {
public:
    engine::Ref<PilotSkinner> pilotSkinner;  // empty: the skinner on the pilot's own object
    std::vector<JointPtr> _jointForBroken;
    std::vector<JointPtr> _jointForCatapult;
    std::vector<HingeMotorPtr> _skeletalMotorJoints;
    std::vector<ColliderPtr> _colliders;
    engine::Ref<engine::GameObject> _heroBody;  // followed by the pilot camera
    HingeMotorPtr rudderJoint;
    float rudderInputSpeed = 1.5f;
    float rudderGasSpeed = 100;
    float rudderTurboSpeed = 1000;
    engine::Vector2 catapultDirection{0, 0};
    float catapultForce = 1000;
    float catapultTorque = 1;
    float catapultDelay = 0.5f;       // game seconds before the head-bang stars get their speed back
    float headBangStarsDelay = 0.5f;  // further game seconds before they speed up and vanish
    float slowMoCoefficeint = 0.3f;   // divisor of the stars' speed at the end
    engine::Ref<engine::render::ParticleSystem> HeadbangStarsParticles;  // stars round the head after a hit
    engine::Ref<engine::GameObject> HeadbangHitTextParticles;           // the hit text shown after a hit
    BodyPtr _headRB;
    engine::Ref<engine::GameObject> _head;  // the head object (the pilot's tilt points to it)
    float _headTorqueByHorizontalInput = 300;
    std::vector<BodyPtr> rbList;
    // Uniform draws in [-1, 1] for the catapult's spin; replaceable for tests.
    std::function<float()> random;

    bool PilotDown() const { return _pilotDown; }
    bool PilotIgnoreCollisions() const { return pilotIgnoreCollisions; }
    void SetPilotIgnoreCollisions(bool ignore) { pilotIgnoreCollisions = ignore; }
    float Angle() const { return _angle; }
    const std::vector<ColliderPtr>& GetBodyPartColliders() const { return _colliders; }

    // The one way the pilot ends a run (once).
    void MakeHit(GameModes::RaceEndReason reason);
    void CatapultPilot();
    void BreakJoints();
    // Hooks up every PilotCollisionHelper under the pilot (done before the first frame).
    void EnableHeadCollisions();

    // Signed degrees from up to the vector v (0 when |u||v| < 1e-15).
    static float SignedAngle(engine::Vector2 up, engine::Vector2 v);

protected:
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

private:
    void ReleaseRudder();
    void RunRudder(float speed);
    engine::Routine HeadBang(float starsSpeed);

    bool _pilotDown = false;
    bool pilotIgnoreCollisions = false;
    bool _wired = false;
    float _angle = 0;
    float horizontalForce = 0, boostForce = 0;
    std::vector<std::function<void()>> _unsubscribe;
};

}  // namespace Zelv::Physics
