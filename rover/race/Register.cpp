#include "rover/race/Register.h"

#include "engine/kernel/Fields.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/RenderSystem.h"
#include "rover/race/Cockpits.h"
#include "rover/race/GyroParts.h"
#include "rover/race/InputController.h"
#include "rover/race/NitroParts.h"
#include "rover/race/PartLooks.h"
#include "rover/race/PilotController.h"
#include "rover/race/Propeller.h"
#include "rover/race/RoverBlackBox.h"
#include "rover/race/RoverBuilder.h"
#include "rover/race/RoverPartWheelSpecialPhysics.h"
#include "rover/race/RoverPhysicsElement.h"
#include "rover/race/SpecialPartLooks.h"
#include "rover/race/Turbines.h"
#include "rover/race/UtilityParts.h"
#include "rover/race/WheelVariants.h"

namespace Zelv::Physics {

namespace {
// The template fields every wheel kind shares.
template <typename W>
void AddWheelFields(engine::Fields<W>& f) {
    using B = RoverPartWheelSpecialPhysics;
    f.Add("_roverPhysicsElement", &B::_roverPhysicsElement)
        .Add("mainWheel", &B::mainWheel)
        .Add("MaxWheelMotorTorque", &B::maxWheelMotorTorque)
        .Add("BreakingMotorTorque", &B::breakingMotorTorque)
        .Add("_maxWheelMotorSpeed", &B::maxWheelMotorSpeed)
        .Add("_maxWheelMotorBackSpeed", &B::maxWheelMotorBackSpeed)
        .Add("_motorForceCurve", &B::motorForceCurve)
        .Add("SpringForceCurve", &B::springForceCurve)
        .Add("SpringDampingCurve", &B::springDampingCurve)
        .Add("_autoBrakingCurve", &B::autoBrakingCurve)
        .Add("_UseSpring", &B::_UseSpring)
        .Add("_angle", &B::_angle)
        .Add("DisableExternalPropertes", &B::DisableExternalPropertes);
}
}  // namespace

void RegisterRaceComponents() {
    static const bool once = [] {
        using engine::Fields;
        engine::RegisterPhysicsComponents();  // the part templates are made of them
        RegisterPartLookComponents();          // and of sprites, lights and their looks
        engine::RegisterComponent<RoverPhysicsElement>("RoverPhysicsElement", [](Fields<RoverPhysicsElement>& f) {
            f.Add("ObstacleDamage", &RoverPhysicsElement::ObstacleDamage)
                .Add("disableAdditionalCollidersOnBreak", &RoverPhysicsElement::disableAdditionalCollidersOnBreak)
                .Add("brokenPartsParent", &RoverPhysicsElement::brokenPartsParent)
                .Add("spritesToHideOnBroke", &RoverPhysicsElement::spritesToHideOnBroke)
                .Add("SeparateJointBodies", &RoverPhysicsElement::SeparateJointBodies)
                .Add("separateJoints", &RoverPhysicsElement::separateJoints);
        });
        engine::RegisterComponent<RoverPhysicsElementAdditionalJoint>("RoverPhysicsElementAdditionalJoint");
        engine::RegisterComponent<RoverPartBatterySpecialPhysics>("RoverPartBatterySpecialPhysics", [](Fields<RoverPartBatterySpecialPhysics>& f) {
            f.Add("_roverPhysicsElement", &RoverPartBatterySpecialPhysics::_roverPhysicsElement)
                .Add("_objectsToDisableOnBroke", &RoverPartBatterySpecialPhysics::_objectsToDisableOnBroke);
        });
        engine::RegisterComponent<RoverPartSpeedPackBatterySpecialPhysics>(
            "RoverPartSpeedPackBatterySpecialPhysics", [](Fields<RoverPartSpeedPackBatterySpecialPhysics>& f) {
                f.Add("_roverPhysicsElement", &RoverPartSpeedPackBatterySpecialPhysics::_roverPhysicsElement)
                    .Add("_objectsToDisableOnBroke", &RoverPartSpeedPackBatterySpecialPhysics::_objectsToDisableOnBroke);
            });
        engine::RegisterComponent<RoverPartFrameSpecialPhysics>("RoverPartFrameSpecialPhysics", [](Fields<RoverPartFrameSpecialPhysics>& f) {
            f.Add("RoverPhysicsElement", &RoverPartFrameSpecialPhysics::RoverPhysicsElementRef);
        });
        engine::RegisterComponent<RoverPartRepairKitSpecialPhysics>("RoverPartRepairKitSpecialPhysics", [](Fields<RoverPartRepairKitSpecialPhysics>& f) {
            f.Add("RoverPhysicsElement", &RoverPartRepairKitSpecialPhysics::RoverPhysicsElementRef);
        });
        engine::RegisterComponent<RoverPartCargoBombSpecialPhysics>("RoverPartCargoBombSpecialPhysics", [](Fields<RoverPartCargoBombSpecialPhysics>& f) {
            f.Add("_rpe", &RoverPartCargoBombSpecialPhysics::_rpe);
        });
        engine::RegisterComponent<RoverPartLampSpecialPhysics>("RoverPartLampSpecialPhysics", [](Fields<RoverPartLampSpecialPhysics>& f) {
            f.Add("_roverPhysicsElement", &RoverPartLampSpecialPhysics::_roverPhysicsElement)
                .Add("minIntensity", &RoverPartLampSpecialPhysics::minIntensity)
                .Add("maxIntensity", &RoverPartLampSpecialPhysics::maxIntensity)
                .Add("smoothing", &RoverPartLampSpecialPhysics::smoothing)
                .Add("hitSmoothing", &RoverPartLampSpecialPhysics::hitSmoothing)
                .Add("hitDelay", &RoverPartLampSpecialPhysics::hitDelay);
        });
        engine::RegisterComponent<RoverPartWheelComponentPhysics>("RoverPartWheelComponentPhysics", [](Fields<RoverPartWheelComponentPhysics>& f) {
            f.Add("Driven", &RoverPartWheelComponentPhysics::Driven);
        });
        engine::RegisterComponent<RoverPartWheelSpecialPhysics>("RoverPartWheelSpecialPhysics", [](Fields<RoverPartWheelSpecialPhysics>& f) {
            using W = RoverPartWheelSpecialPhysics;
            f.Add("_roverPhysicsElement", &W::_roverPhysicsElement)
                .Add("mainWheel", &W::mainWheel)
                .Add("MaxWheelMotorTorque", &W::maxWheelMotorTorque)
                .Add("BreakingMotorTorque", &W::breakingMotorTorque)
                .Add("_maxWheelMotorSpeed", &W::maxWheelMotorSpeed)
                .Add("_maxWheelMotorBackSpeed", &W::maxWheelMotorBackSpeed)
                .Add("_motorForceCurve", &W::motorForceCurve)
                .Add("SpringForceCurve", &W::springForceCurve)
                .Add("SpringDampingCurve", &W::springDampingCurve)
                .Add("_autoBrakingCurve", &W::autoBrakingCurve)
                .Add("_UseSpring", &W::_UseSpring)
                .Add("_angle", &W::_angle)
                .Add("DisableExternalPropertes", &W::DisableExternalPropertes);
        });
        engine::RegisterComponent<RoverPartStickyWheelSpecialPhysics>("RoverPartStickyWheelSpecialPhysics", [](Fields<RoverPartStickyWheelSpecialPhysics>& f) {
            using W = RoverPartWheelSpecialPhysics;
            f.Add("_roverPhysicsElement", &W::_roverPhysicsElement)
                .Add("mainWheel", &W::mainWheel)
                .Add("MaxWheelMotorTorque", &W::maxWheelMotorTorque)
                .Add("BreakingMotorTorque", &W::breakingMotorTorque)
                .Add("_maxWheelMotorSpeed", &W::maxWheelMotorSpeed)
                .Add("_maxWheelMotorBackSpeed", &W::maxWheelMotorBackSpeed)
                .Add("_motorForceCurve", &W::motorForceCurve)
                .Add("SpringForceCurve", &W::springForceCurve)
                .Add("SpringDampingCurve", &W::springDampingCurve)
                .Add("_autoBrakingCurve", &W::autoBrakingCurve)
                .Add("_UseSpring", &W::_UseSpring)
                .Add("_angle", &W::_angle)
                .Add("DisableExternalPropertes", &W::DisableExternalPropertes);
        });
        engine::RegisterComponent<RoverPartChainSawSpecialPhysics>("RoverPartChainSawSpecialPhysics", [](Fields<RoverPartChainSawSpecialPhysics>& f) {
            using W = RoverPartWheelSpecialPhysics;
            f.Add("_chainRenderer", &RoverPartChainSawSpecialPhysics::_chainRenderer);
            f.Add("_roverPhysicsElement", &W::_roverPhysicsElement)
                .Add("mainWheel", &W::mainWheel)
                .Add("MaxWheelMotorTorque", &W::maxWheelMotorTorque)
                .Add("BreakingMotorTorque", &W::breakingMotorTorque)
                .Add("_maxWheelMotorSpeed", &W::maxWheelMotorSpeed)
                .Add("_maxWheelMotorBackSpeed", &W::maxWheelMotorBackSpeed)
                .Add("_motorForceCurve", &W::motorForceCurve)
                .Add("SpringForceCurve", &W::springForceCurve)
                .Add("SpringDampingCurve", &W::springDampingCurve)
                .Add("_autoBrakingCurve", &W::autoBrakingCurve)
                .Add("_UseSpring", &W::_UseSpring)
                .Add("_angle", &W::_angle)
                .Add("DisableExternalPropertes", &W::DisableExternalPropertes);
        });
        engine::render::RegisterRenderComponents();  // the special parts' looks are sprites, particles and lines
        engine::RegisterComponent<SpecialPartLook>("SpecialPartLook", [](Fields<SpecialPartLook>& f) {
            f.Add("_particles", &SpecialPartLook::_particles)
                .Add("particleRate", &SpecialPartLook::particleRate)
                .Add("_spin", &SpecialPartLook::_spin)
                .Add("spinSpeed", &SpecialPartLook::spinSpeed)
                .Add("squashBlade", &SpecialPartLook::squashBlade)
                .Add("_belt", &SpecialPartLook::_belt)
                .Add("_beltPoints", &SpecialPartLook::_beltPoints)
                .Add("beltScroll", &SpecialPartLook::beltScroll);
        });
        engine::RegisterComponent<ChainLine>("ChainLine");
        engine::RegisterComponent<ChainRenderer>("ChainRenderer");
        engine::RegisterComponent<TransformFollower>("TransformFollower");
        engine::RegisterComponent<RoverPartTrackWheelSpecialPhysics>("RoverPartTrackWheelSpecialPhysics", [](Fields<RoverPartTrackWheelSpecialPhysics>& f) {
            using T = RoverPartTrackWheelSpecialPhysics;
            AddWheelFields(f);
            f.Add("otherRollers", &T::otherRollers)
                .Add("_visualPoints", &T::_visualPoints)
                .Add("_trackLineRenderer", &T::_trackLineRenderer)
                .Add("_trackMaterialSpeedMultiply", &T::_trackMaterialSpeedMultiply)
                .Add("_syncWheelsRotationSpeed", &T::_syncWheelsRotationSpeed);
        });
        engine::RegisterComponent<RoverPartBigWheelSpecialPhysics>("RoverPartBigWheelSpecialPhysics", [](Fields<RoverPartBigWheelSpecialPhysics>& f) {
            using T = RoverPartBigWheelSpecialPhysics;
            AddWheelFields(f);
            f.Add("armForceCurve", &T::armForceCurve).Add("armDampingCurve", &T::armDampingCurve);
        });
        engine::RegisterComponent<RoverPartAcidWheelMultiSpecialPhysics>("RoverPartAcidWheelMultiSpecialPhysics", [](Fields<RoverPartAcidWheelMultiSpecialPhysics>& f) {
            AddWheelFields(f);
            f.Add("RollersObject", &RoverPartAcidWheelMultiSpecialPhysics::RollersObject);
        });
        engine::RegisterComponent<RoverPartDamperSpecialPhysics>("RoverPartDamperSpecialPhysics", [](Fields<RoverPartDamperSpecialPhysics>& f) {
            using T = RoverPartDamperSpecialPhysics;
            f.Add("_roverPhysicsElement", &T::_roverPhysicsElement)
                .Add("springForceMultiplier", &T::springForceMultiplier)
                .Add("SpringForceCurve", &T::springForceCurve)
                .Add("SpringDampingCurve", &T::springDampingCurve);
        });
        engine::RegisterComponent<RoverPartGyroplatformSpecialPhysics>("RoverPartGyroplatformSpecialPhysics", [](Fields<RoverPartGyroplatformSpecialPhysics>& f) {
            using T = RoverPartGyroplatformSpecialPhysics;
            f.Add("_roverPhysicsElement", &T::_roverPhysicsElement)
                .Add("_platformMuscle", &T::_platformMuscle)
                .Add("_stickMuscle", &T::_stickMuscle)
                .Add("massMultiplier", &T::massMultiplier);
        });
        engine::RegisterComponent<RoverPartExtraSpecialPhysics>("RoverPartExtraSpecialPhysics", [](Fields<RoverPartExtraSpecialPhysics>& f) {
            f.Add("_rpe", &RoverPartExtraSpecialPhysics::_rpe).Add("_enabledOnExtra", &RoverPartExtraSpecialPhysics::_enabledOnExtra);
        });
        engine::RegisterComponent<RoverPartNitroSpecialPhysics>("RoverPartNitroSpecialPhysics", [](Fields<RoverPartNitroSpecialPhysics>& f) {
            f.Add("_rpe", &RoverPartNitroSpecialPhysics::_rpe)
                .Add("_normalSprite", &RoverPartNitroSpecialPhysics::_normalSprite)
                .Add("_brokenSprite", &RoverPartNitroSpecialPhysics::_brokenSprite)
                .Add("_hasLeakParticles", &RoverPartNitroSpecialPhysics::_hasLeakParticles)
                .Add("_leakEmission", &RoverPartNitroSpecialPhysics::_leakEmission);
        });
        engine::RegisterComponent<RoverPartExhaustSpecialPhysics>("RoverPartExhaustSpecialPhysics", [](Fields<RoverPartExhaustSpecialPhysics>& f) {
            f.Add("_rpe", &RoverPartExhaustSpecialPhysics::_rpe)
                .Add("_psAccelerateStartEmission", &RoverPartExhaustSpecialPhysics::_psAccelerateStartEmission)
                .Add("_psNeutralStartEmission", &RoverPartExhaustSpecialPhysics::_psNeutralStartEmission);
        });
        engine::RegisterComponent<RoverPartTurboSpecialPhysics>("RoverPartTurboSpecialPhysics", [](Fields<RoverPartTurboSpecialPhysics>& f) {
            f.Add("_roverPhysicsElement", &RoverPartTurboSpecialPhysics::_roverPhysicsElement)
                .Add("_rotatedPart", &RoverPartTurboSpecialPhysics::_rotatedPart)
                .Add("_deadRotationTorque", &RoverPartTurboSpecialPhysics::_deadRotationTorque)
                .Add("_deadDelay", &RoverPartTurboSpecialPhysics::_deadDelay);
        });
        engine::RegisterComponent<RoverPartAutoTurboSpecialPhysics>("RoverPartAutoTurboSpecialPhysics", [](Fields<RoverPartAutoTurboSpecialPhysics>& f) {
            f.Add("_roverPhysicsElement", &RoverPartAutoTurboSpecialPhysics::_roverPhysicsElement)
                .Add("_selfDestructTime", &RoverPartAutoTurboSpecialPhysics::_selfDestructTime)
                .Add("_selfDestructForce", &RoverPartAutoTurboSpecialPhysics::_selfDestructForce);
        });
        engine::RegisterComponent<HingeJointMuscle>("HingeJointMuscle", [](Fields<HingeJointMuscle>& f) {
            f.Add("connectedParentTransform", &HingeJointMuscle::connectedParentTransform)
                .Add("_targetAngle", &HingeJointMuscle::_targetAngle)
                .Add("_force", &HingeJointMuscle::_force)
                .Add("useAdditionalVelocityChange", &HingeJointMuscle::useAdditionalVelocityChange)
                .Add("useForceChange", &HingeJointMuscle::useForceChange)
                .Add("additionalTorqueMultiplier", &HingeJointMuscle::additionalTorqueMultiplier);
        });
        engine::RegisterComponent<RoverPartGyroSpecialPhysics>("RoverPartGyroSpecialPhysics", [](Fields<RoverPartGyroSpecialPhysics>& f) {
            f.Add("_roverPhysicsElement", &RoverPartGyroSpecialPhysics::_roverPhysicsElement)
                .Add("_rotationIndicator", &RoverPartGyroSpecialPhysics::_rotationIndicator);
        });
        engine::RegisterComponent<RoverPartGravitySpecialPhysics>("RoverPartGravitySpecialPhysics", [](Fields<RoverPartGravitySpecialPhysics>& f) {
            f.Add("_rpe", &RoverPartGravitySpecialPhysics::_rpe)
                .Add("_point", &RoverPartGravitySpecialPhysics::_point)
                .Add("_gravityCompensationValue", &RoverPartGravitySpecialPhysics::_gravityCompensationValue)
                .Add("_lerpPositive", &RoverPartGravitySpecialPhysics::_lerpPositive)
                .Add("_lerpNegative", &RoverPartGravitySpecialPhysics::_lerpNegative);
        });
        engine::RegisterComponent<RoverPartPropellerSpecialPhysics>("RoverPartPropellerSpecialPhysics", [](Fields<RoverPartPropellerSpecialPhysics>& f) {
            using P = RoverPartPropellerSpecialPhysics;
            f.Add("_roverPhysicsElement", &P::_roverPhysicsElement)
                .Add("propellerInputToSpeedMultipler", &P::propellerInputToSpeedMultipler)
                .Add("propellerAcceleration", &P::propellerAcceleration)
                .Add("propellerDeceleration", &P::propellerDeceleration)
                .Add("propellerForce", &P::propellerForce);
        });
        engine::RegisterComponent<RoverPartTurboBroomSpecialPhysics>("RoverPartTurboBroomSpecialPhysics", [](Fields<RoverPartTurboBroomSpecialPhysics>& f) {
            f.Add("_BroomForce", &RoverPartTurboBroomSpecialPhysics::_BroomForce)
                .Add("_roverPhysicsElement", &RoverPartTurboBroomSpecialPhysics::_roverPhysicsElement)
                .Add("_broomMuscle", &RoverPartTurboBroomSpecialPhysics::_broomMuscle);
        });
        engine::RegisterComponent<PilotCollisionHelper>("PilotCollisionHelper");
        engine::RegisterComponent<PilotController>("PilotController", [](Fields<PilotController>& f) {
            f.Add("_head", &PilotController::_head)
                .Add("rudderInputSpeed", &PilotController::rudderInputSpeed)
                .Add("rudderGasSpeed", &PilotController::rudderGasSpeed)
                .Add("rudderTurboSpeed", &PilotController::rudderTurboSpeed)
                .Add("catapultDirection", &PilotController::catapultDirection)
                .Add("catapultForce", &PilotController::catapultForce)
                .Add("catapultTorque", &PilotController::catapultTorque)
                .Add("_headTorqueByHorizontalInput", &PilotController::_headTorqueByHorizontalInput);
        });
        engine::RegisterComponent<RoverPartStarterCockpitSpecialPhysics>(
            "RoverPartStarterCockpitSpecialPhysics", [](Fields<RoverPartStarterCockpitSpecialPhysics>& f) {
                f.Add("_roverPhysicsElement", &RoverPartStarterCockpitSpecialPhysics::_roverPhysicsElement)
                    .Add("lampAnimationTime", &RoverPartStarterCockpitSpecialPhysics::lampAnimationTime);
            });
        engine::RegisterComponent<RoverPartIceCockpitSpecialPhysics>("RoverPartIceCockpitSpecialPhysics", [](Fields<RoverPartIceCockpitSpecialPhysics>& f) {
            f.Add("_roverPhysicsElement", &RoverPartIceCockpitSpecialPhysics::_roverPhysicsElement)
                .Add("_pilotController", &RoverPartIceCockpitSpecialPhysics::_pilotController)
                .Add("_roofObject", &RoverPartIceCockpitSpecialPhysics::_roofObject)
                .Add("_brokenPartsParent", &RoverPartIceCockpitSpecialPhysics::_brokenPartsParent)
                .Add("additionalPartRoofJoints", &RoverPartIceCockpitSpecialPhysics::additionalPartRoofJoints)
                .Add("roofJointsDurability", &RoverPartIceCockpitSpecialPhysics::roofJointsDurability);
        });
        engine::RegisterComponent<RoverPartAcidCockpitSpecialPhysics>("RoverPartAcidCockpitSpecialPhysics", [](Fields<RoverPartAcidCockpitSpecialPhysics>& f) {
            f.Add("_roverPhysicsElement", &RoverPartAcidCockpitSpecialPhysics::_roverPhysicsElement)
                .Add("_pilotController", &RoverPartAcidCockpitSpecialPhysics::_pilotController)
                .Add("_roofObject", &RoverPartAcidCockpitSpecialPhysics::_roofObject)
                .Add("roofReboundStrength", &RoverPartAcidCockpitSpecialPhysics::roofReboundStrength)
                .Add("_hitDelay", &RoverPartAcidCockpitSpecialPhysics::_hitDelay);
        });
        engine::RegisterComponent<InputController>("InputController");
        engine::RegisterComponent<RoverBuilder>("RoverBuilder", [](Fields<RoverBuilder>& f) {
            f.Add("_roverPhysicModelContainer", &RoverBuilder::_roverPhysicModelContainer)
                .Add("_damageTextPrototype", &RoverBuilder::_damageTextPrototype);
        });
        return true;
    }();
    (void)once;
}

}  // namespace Zelv::Physics
