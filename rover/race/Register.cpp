/*
 * Builds the table that ties component classes to the names and fields content uses for them.
 * RegisterRaceComponents first runs the registrations of the neighbouring modules, then one KIND
 * row per class; a row expands to a Kind call, which hands the class, its name and its Field
 * entries to the engine. The whole table sits in the initialiser of a static, so it runs on the
 * first call only. The strings are the contract with content, so a renamed class or member can
 * change what content has to say.
 */
#include "rover/race/Register.h"

#include "engine/kernel/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "rover/race/BatteryGauges.h"
#include "rover/race/Cockpits.h"
#include "rover/race/GyroParts.h"
#include "rover/race/InputController.h"
#include "rover/race/NitroParts.h"
#include "rover/race/PartLooks.h"
#include "rover/race/PilotController.h"
#include "rover/race/PilotSkinner.h"
#include "rover/race/Propeller.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverLights.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/SpecialPartLooks.h"
#include "rover/race/Turbines.h"
#include "rover/race/UtilityParts.h"
#include "rover/race/WheelFX.h"
#include "rover/race/WheelVariants.h"

namespace Zelv::Physics {

namespace {
// A template field: the name content gives it and the member (of the kind or of a base) it sets.
template <typename M, typename C>
struct Field {
    // Only the pointer is kept, so the text must outlive the registration; the macros pass string
    // literals, which do.
    const char* name;
    // C is deduced on its own because &K::member of an inherited member has the base's type, not
    // K's.
    M C::*member;
};

// One kind of component under its content name, with its template fields in order; a kind without
// fields declares its own (DeclareFields), if it has any.
template <typename T, typename... F>
void Kind(const char* name, F... fields) {
    // The choice is made at compile time, so a kind without fields never instantiates the field
    // callback. The comma fold adds the fields from left to right, which keeps the order of the
    // row. The callback refers to Kind's own parameters, so it has to run before Kind returns.
    if constexpr (sizeof...(F) == 0)
        engine::RegisterComponent<T>(name);
    else
        engine::RegisterComponent<T>(name, [&](engine::Fields<T>& f) { (f.Add(fields.name, fields.member), ...); });
}
}  // namespace

// The table's rows: KIND(class, fields...) registers the class under its own name; FIELD(member)
// is a field named as its member, FIELD_AS(name, member) one named otherwise.
#define KIND(T, ...) [] { using K = T; Kind<K>(#T __VA_OPT__(, ) __VA_ARGS__); }()
// The content name is the member's spelling, so renaming the member renames the field in content
// too; FIELD_AS keeps the old name. K is the alias that KIND declares, so both macros work only
// inside a KIND row.
#define FIELD(member) Field{#member, &K::member}
// For example, FIELD_AS("MaxWheelMotorTorque", maxWheelMotorTorque) lets content say
// MaxWheelMotorTorque while the value lands in maxWheelMotorTorque.
#define FIELD_AS(name, member) Field{name, &K::member}
// The template fields every wheel kind shares.
#define WHEEL_FIELDS                                                                                                        \
    FIELD(_roverPhysicsElement), FIELD(mainWheel), FIELD_AS("MaxWheelMotorTorque", maxWheelMotorTorque),                    \
        FIELD_AS("BreakingMotorTorque", breakingMotorTorque), FIELD_AS("_maxWheelMotorSpeed", maxWheelMotorSpeed),          \
        FIELD_AS("_maxWheelMotorBackSpeed", maxWheelMotorBackSpeed), FIELD_AS("_motorForceCurve", motorForceCurve),         \
        FIELD_AS("SpringForceCurve", springForceCurve), FIELD_AS("SpringDampingCurve", springDampingCurve),                 \
        FIELD_AS("_autoBrakingCurve", autoBrakingCurve), FIELD(_UseSpring), FIELD(_angle), FIELD(DisableExternalPropertes)

void RegisterRaceComponents() {
    // A local static is initialised once, even when several threads arrive together, and later
    // calls skip the lambda. Nothing called in it may call RegisterRaceComponents again, since
    // re-entering an initialiser that is still running is undefined.
    static const bool once = [] {
        engine::RegisterPhysicsComponents();  // the part templates are made of them
        RegisterPartLookComponents();          // and of sprites, lights and their looks
        RegisterBatteryGaugeComponents();      // a battery shows its charge
        RegisterWheelFXComponents();           // the tyres throw what they roll on
        RegisterRoverLightComponents();        // lamps lit on night planets
        // Leading underscores and capitals differ between content name and member in both
        // directions here, so each string has to be kept as it is spelled.
        KIND(RoverPhysicsElement, FIELD_AS("ObstacleDamage", _obstacleDamage), FIELD(disableAdditionalCollidersOnBreak),
             FIELD(_chargingFXParticle), FIELD(_spritesToHideOnBroke), FIELD(_collidersToEnableOnBroke), FIELD(brokenPartsParent),
             FIELD_AS("SeparateJointBodies", _separateJointBodies), FIELD(separateJoints), FIELD_AS("_useSinkPhysics", UseSinkPhysics),
             FIELD_AS("sinkFactorUp", SinkFactorUp), FIELD_AS("_sinkFactorDown", SinkFactorDown));
        KIND(RoverPhysicsElementAdditionalJoint, FIELD(jointPivotTransform));
        KIND(RoverPartBatterySpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_objectsToDisableOnBroke));
        KIND(RoverPartSpeedPackBatterySpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_objectsToDisableOnBroke),
             FIELD(_batteryGreenEnergyAnimator));
        // The string is the name of a field here, although it equals the name of the component
        // registered above; the member behind it is RoverPhysicsElementRef.
        KIND(RoverPartFrameSpecialPhysics, FIELD_AS("RoverPhysicsElement", RoverPhysicsElementRef));
        KIND(RoverPartRepairKitSpecialPhysics, FIELD_AS("RoverPhysicsElement", RoverPhysicsElementRef));
        // The reference to the element is called _rpe in some kinds and _roverPhysicsElement in
        // others, and content must use the name of the kind at hand.
        KIND(RoverPartCargoBombSpecialPhysics, FIELD(_rpe));
        KIND(RoverPartLampSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(roverLight), FIELD(bgLight), FIELD(minIntensity), FIELD(maxIntensity), FIELD(smoothing),
             FIELD(hitSmoothing), FIELD(hitDelay));
        KIND(RoverPartWheelComponentPhysics, FIELD(Driven));
        // WHEEL_FIELDS expands inside the row, so its &K::member entries are resolved against this
        // row's class; a class can use it only if it has or inherits all of those members.
        KIND(RoverPartWheelSpecialPhysics, WHEEL_FIELDS);
        KIND(RoverPartStickyWheelSpecialPhysics, WHEEL_FIELDS);
        // The chain saw's own field comes before the shared ones, so it is also added first.
        KIND(RoverPartChainSawSpecialPhysics, FIELD(_chainRenderer), WHEEL_FIELDS);
        engine::render::RegisterRenderComponents();  // the special parts' looks are sprites, particles and lines
        KIND(SpecialPartLook, FIELD(_particles), FIELD(particleRate), FIELD(_spin), FIELD(spinSpeed), FIELD(squashBlade), FIELD(_belt),
             FIELD(_beltPoints), FIELD(beltScroll));
        // With no fields __VA_OPT__ drops the comma, so the row becomes Kind<K>("ChainLine") and
        // takes the branch without a callback.
        KIND(ChainLine);
        KIND(ChainRenderer);
        KIND(TransformFollower);
        KIND(RoverPartTrackWheelSpecialPhysics, WHEEL_FIELDS, FIELD(otherRollers), FIELD(_visualPoints), FIELD(_visualSubPoints), FIELD(_trackLineRenderer),
             FIELD(_trackMaterialSpeedMultiply), FIELD(_syncWheelsRotationSpeed));
        KIND(RoverPartBigWheelSpecialPhysics, WHEEL_FIELDS, FIELD(armForceCurve), FIELD(armDampingCurve));
        KIND(RoverPartAcidWheelMultiSpecialPhysics, WHEEL_FIELDS, FIELD(RollersObject));
        // The two curves carry the same content names as those of the wheels but set the damper's
        // own members; the rest of WHEEL_FIELDS is not offered here.
        KIND(RoverPartDamperSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(springForceMultiplier),
             FIELD_AS("SpringForceCurve", springForceCurve), FIELD_AS("SpringDampingCurve", springDampingCurve));
        KIND(RoverPartGyroplatformSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_platformMuscle), FIELD(_stickMuscle),
             FIELD(massMultiplier));
        KIND(RoverPartExtraSpecialPhysics, FIELD(_rpe), FIELD(_enabledOnExtra));
        KIND(PhysicsSelfIgnorableColliders, FIELD(selfIgnorableColliders));
        KIND(RoverPartNitroSpecialPhysics, FIELD(_rpe), FIELD(_ps), FIELD(_normalSprite), FIELD(_brokenSprite), FIELD(_hasLeakParticles),
             FIELD(_leakEmission));
        KIND(RoverPartExhaustSpecialPhysics, FIELD(_rpe), FIELD(_pipe), FIELD(_psAccelerate), FIELD(_psNeutral),
             FIELD(_psAccelerateStartEmission), FIELD(_psNeutralStartEmission));
        KIND(RoverPartTurboSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_boostParticles), FIELD(_rotatedPart),
             FIELD(_subPartAnimator), FIELD(_turbineSmokeParticles), FIELD(_deadRotationTorque), FIELD(_deadDelay),
             FIELD(_spriteChangeEvt), FIELD(_roverPartDirtFX));
        KIND(RoverPartAutoTurboSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_animator), FIELD(_selfDestructTime),
             FIELD(_selfDestructForce));
        KIND(HingeJointMuscle, FIELD(connectedParentTransform), FIELD(_targetAngle), FIELD(_force), FIELD(useAdditionalVelocityChange),
             FIELD(useForceChange), FIELD(additionalTorqueMultiplier));
        KIND(RoverPartGyroSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_rotationIndicator));
        KIND(RoverPartGravitySpecialPhysics, FIELD(_rpe), FIELD(_point), FIELD(_gravityCompensationValue), FIELD(_lerpPositive),
             FIELD(_lerpNegative));
        // The two curves are not in the row, so they start from the linear defaults in the header.
        // The body is not a field either: SetupProperties takes it from the element.
        KIND(RoverPartPropellerSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(propellerInputToSpeedMultipler),
             FIELD(propellerAcceleration), FIELD(propellerDeceleration), FIELD(propellerForce));
        KIND(RoverPartTurboBroomSpecialPhysics, FIELD(_BroomForce), FIELD(_boostParticles), FIELD(_starsParticles), FIELD(_boostLight),
             FIELD(_roverPhysicsElement), FIELD(_broomMuscle));
        KIND(PilotCollisionHelper);
        // The spelling of slowMoCoefficeint is part of the content name, so changing the member
        // alone would leave content naming a field that no longer exists.
        KIND(PilotController, FIELD(pilotSkinner), FIELD(_heroBody), FIELD(_head), FIELD(rudderInputSpeed), FIELD(rudderGasSpeed),
             FIELD(rudderTurboSpeed), FIELD(catapultDirection), FIELD(catapultForce), FIELD(catapultTorque), FIELD(catapultDelay),
             FIELD(headBangStarsDelay), FIELD(slowMoCoefficeint), FIELD(HeadbangStarsParticles), FIELD(HeadbangHitTextParticles),
             FIELD(_headTorqueByHorizontalInput));
        KIND(RoverPartStarterCockpitSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(lampSprite), FIELD(lampLightCenter), FIELD(lampLight),
             FIELD(lampLight2), FIELD(lampAnimationTime), FIELD(lampEasing));
        KIND(RoverPartIceCockpitSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_pilotController), FIELD(_roofObject),
             FIELD(_brokenPartsParent), FIELD(additionalPartRoofJoints), FIELD(roofJointsDurability), FIELD(_mainPartSpriteRenderer),
             FIELD(_activeSprite), FIELD(_brokenSprite));
        KIND(RoverPartAcidCockpitSpecialPhysics, FIELD(_roverPhysicsElement), FIELD(_pilotController), FIELD(_roofObject),
             FIELD(roofReboundStrength), FIELD(_mainPartSpriteRenderer), FIELD(_activeSprite), FIELD(_damagedSprite1),
             FIELD(_damagedSprite2), FIELD(_damagedSprite3), FIELD(_damageParticleSystem),
             FIELD(_roverPartDirtFX), FIELD(_hitDelay));
        KIND(InputController);
        KIND(RoverBuilder, FIELD(_roverPhysicModelContainer), FIELD(_damageTextPrototype));
        // The value has no meaning of its own; it only gives the static something to be
        // initialised with.
        return true;
    }();
    (void)once;
}

#undef WHEEL_FIELDS
#undef FIELD_AS
#undef FIELD
#undef KIND

}  // namespace Zelv::Physics
