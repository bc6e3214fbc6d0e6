#pragma once
// One physical part of the race rover: its catalogue item, bodies, colliders and joints, its
// neighbours through the joints, its whole-number health and its state. Collisions become damage;
// at 0 health the part breaks; cut off from the cockpit it is disabled; a lost package fails the
// run. The rover hub and the part behaviours listen to its events.
#include "core/toolkit/HandlerList.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "rover/race/PartPhysics.h"

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {
class Collider2D;
}

namespace Zelv::Physics {

class RoverPhysicsElement;

// A part property as the race reads it: the owned level's value times the hub's multiplier.
// Tests and tools may replace the source (the default asks the part catalogue).
using PartPropertySource = std::function<float(std::string_view partId, Data::RoverPartProperties property)>;
float GetPartProperty(std::string_view partId, Data::RoverPartProperties property);
void SetPartPropertySource(PartPropertySource source);  // empty: the part catalogue
// A part's rover-wide modifier value and the category it applies to (0 and None without one).
using PartModifierSource =
    std::function<float(std::string_view partId, Data::RoverPartProperties property, Data::RoverPartCategories& category)>;
float GetPartModifier(std::string_view partId, Data::RoverPartProperties property, Data::RoverPartCategories& category);
void SetPartModifierSource(PartModifierSource source);  // empty: the part catalogue

// One contact as the part sees it when it begins.
struct PartContact {
    engine::GameObject* other = nullptr;
    int otherLayer = 0;
    engine::Vector2 relativeVelocity{0, 0};
    std::optional<engine::Vector2> point;  // of the first contact
    engine::Vector2 normal{0, 0};
};

// A body the part's neighbours attach to instead of the main body.
class RoverPhysicsElementAdditionalJoint : public engine::Component {
public:
    BodyPtr rb2d;
    engine::Ref<engine::GameObject> jointPivotTransform;  // where neighbours join; empty: its own object
    engine::Vector2 jointPivot{0, 0};  // that point in the world, taken when the part is bound
    JointPtr assignedJoint2D;
    CoreToolkit::HandlerList<const JointPtr&> OnJointBreak;
};

class RoverPhysicsElement : public engine::Component {
public:
    enum class ElementStates { Enabled = 0, Disabled = 1, Broken = 2 };

    // Developer switches; no operation of the game turns them on.
    static inline bool IsIndestructible = false;
    static inline bool DestructionMode = false;
    static inline bool DisconnectionMode = false;

    struct Near {
        JointPtr joint;
        engine::Ref<RoverPhysicsElement> element;
    };

    // ---- template and builder values
    Data::RoverPartPtr PartDataItem;
    ElementStates ElementState = ElementStates::Enabled;
    std::vector<Near> NearElements;  // one entry per joint to a neighbour, in the order made
    // The main body: the one on the element's own object, else the one on its main collider's.
    BodyPtr _partRigidbody2D;
    std::vector<BodyPtr> bodies;     // every body of the part but the pilot's and the broken pieces'
    ColliderPtr PartMainCollider;
    std::vector<ColliderPtr> PartAdditionalColliders;
    bool disableAdditionalCollidersOnBreak = false;
    std::vector<JointPtr> PartJoints;
    float _obstacleDamage = 0.1f;  // obstacles scale their damage on this part by it: a slow touch leaves an ice wall standing, a hard hit breaks it
    engine::Ref<engine::render::ParticleSystem> _chargingFXParticle;  // optional charging glow
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _spritesToHideOnBroke;  // disabled on break
    // Enabled when the part breaks or is cut off (template); the bindings hand them over as handles.
    std::vector<engine::Ref<engine::Collider2D>> _collidersToEnableOnBroke;
    std::vector<ColliderPtr> collidersToEnableOnBroke;
    engine::Ref<engine::GameObject> brokenPartsParent;
    std::vector<BodyPtr> brokenPieces;                 // the bodies under brokenPartsParent
    std::vector<ColliderPtr> brokenPieceColliders;     // parallel to brokenPieces (nullptr: none)
    std::function<void()> chargingFX;                  // without _chargingFXParticle: a glow of another kind
    // Sinking in a fluid: the upward force a fluid gives the part moves towards SinkFactorUp when it
    // moves fast and towards SinkFactorDown when it is slow; CurrentSinkFactor is the force now.
    bool UseSinkPhysics = false;
    float SinkFactorUp = 100;
    float SinkFactorDown = -100;
    float CurrentSinkFactor = 0;
    int OnPartBreakingAudioEffect = 530;
    int OnJointBreakingAudioEffect = 531;
    bool _separateJointBodies = false;
    std::vector<engine::Ref<RoverPhysicsElementAdditionalJoint>> separateJoints;

    // ---- events (each starts empty)
    CoreToolkit::HandlerList<RoverPhysicsElement*> PartWasBroken;
    CoreToolkit::HandlerList<RoverPhysicsElement*> PartWasDisabled;
    CoreToolkit::HandlerList<RoverPhysicsElement*, float> PartWasAcidHitted;
    CoreToolkit::HandlerList<RoverPhysicsElement*> PartWasAcidEnter;
    CoreToolkit::HandlerList<RoverPhysicsElement*> PartWasAcidExit;
    CoreToolkit::HandlerList<RoverPhysicsElement*> OnJointBreak;
    CoreToolkit::HandlerList<const PartContact&> OnCollisionEnterRPE;
    CoreToolkit::HandlerList<engine::GameObject*> OnTriggerEnterRPE;
    CoreToolkit::HandlerList<engine::GameObject*> OnTriggerExitRPE;
    CoreToolkit::HandlerList<RoverPhysicsElement*, int> Damaged;

    // ---- properties
    const engine::rx::ReactiveProperty<int>& Health() const { return _health; }
    int MaxHealth() const { return _maxHealth; }
    float HPPercent() const { return _maxHealth > 0 ? float(_health.Value()) / float(_maxHealth) : 0.f; }
    float Durability() const { return _durability; }
    void SetDurability(float d) { _durability = d; }
    float ObstacleDamage() const { return _obstacleDamage; }
    void SetObstacleDamage(float d) { _obstacleDamage = d; }
    bool SeparateJointBodies() const { return _separateJointBodies; }
    const BodyPtr& PartRigidbody2D() const { return _partRigidbody2D; }
    // Sum of the masses of the part's bodies, its broken pieces included (not the pilot's); setting
    // w gives each of them w / 5 times its template mass.
    float Mass() const;
    void SetMass(float w);
    // Every body the part brings into the world: its own, its broken pieces and, on a cockpit, the
    // pilot's and the roof's pieces; each once.
    std::vector<BodyPtr> AllBodies() const;
    std::string GetElementID() const { return PartDataItem ? PartDataItem->ID() : std::string(); }
    Data::RoverPartCategories Category() const {
        return PartDataItem ? PartDataItem->PartCategory : Data::RoverPartCategories::None;
    }
    int32_t NeededGuiController() const { return PartDataItem ? PartDataItem->NeededGuiController : 0; }

    // The physics engine's body on the part's own object, else the nearest one above it (what a
    // fluid pushes); looked up once.
    engine::Rigidbody2D* PartEngineBody() {
        if (!_partEngineBody)
            if (auto* go = GetGameObject()) _partEngineBody = go->GetComponentInParent<engine::Rigidbody2D>(true);
        return _partEngineBody.Get();
    }

    // ---- operations
    // Once, after every element of the rover exists.
    void Initialize();
    void SetupProperties();
    // The one damage path; negative damage is refused.
    void BringDamageToPart(float magnitude, std::optional<engine::Vector2> direction = {});
    void BringAcidDamage(float damage, engine::Vector2 contactPosition);
    void OnAcidEnter() { PartWasAcidEnter.Invoke(this); }
    void OnAcidExit() { PartWasAcidExit.Invoke(this); }
    // The health healed (0 for a value of 0 or less, refused).
    int Heal(int value);
    virtual void MakePartDisabled(bool withEffects);
    void MissingCargoOrPackage();
    virtual void PlayChargingFX(float delay);
    RoverPhysicsElementAdditionalJoint* NearestSeparateJoint(engine::Vector2 position) const;

    // The engine's notifications (the physics bindings call these).
    void OnPartCollisionEnter(const PartContact& contact);
    void OnPartTriggerEnter(engine::GameObject* other) { OnTriggerEnterRPE.Invoke(other); }
    void OnPartTriggerExit(engine::GameObject* other) { OnTriggerExitRPE.Invoke(other); }
    // A joint on the part's object broke (or a separate joint reported one).
    void OnPartJointBreak(const JointPtr& joint);
    // A click on the part: in a developer build, cuts it off (DisconnectionMode) or destroys it
    // (DestructionMode); nothing otherwise.
    void OnPartClicked();
    static constexpr bool DeveloperBuild =
#ifdef NDEBUG
        false;
#else
        true;
#endif

    // The element whose object is `object` or its nearest ancestor.
    static RoverPhysicsElement* ElementOf(engine::GameObject* object);
    // Gives break force and torque 0 to every joint between this part and its neighbours, on both
    // sides; the physics layer breaks them on its next step.
    void ReleaseAllNeighbourJoints();

protected:
    void OnDestroy() override;

private:
    engine::Ref<engine::Rigidbody2D> _partEngineBody;
    void MakePartBroken();
    void IgnoreAdditionalColliders(const char* warning);
    void PushPieces();

    engine::rx::ReactiveProperty<int> _health{0};
    int _maxHealth = 0;
    float _durability = 0;
    std::vector<std::pair<BodyPtr, float>> _allRigidbodies;  // the part's bodies with their template masses
    std::vector<std::pair<engine::Ref<RoverPhysicsElementAdditionalJoint>, CoreToolkit::HandlerList<const JointPtr&>::Token>> _separateSubscriptions;
};

}  // namespace Zelv::Physics
