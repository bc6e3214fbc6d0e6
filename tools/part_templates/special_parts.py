#!/usr/bin/env python3
"""Writes the physics templates of the special parts (wheel variants, damper, broom, twin propeller,
gyro platforms, muscle arm, speed-pack turbine) into content/parts/physics/.

Run from the repository root: python3 tools/part_templates/special_parts.py
"""
import json
import os

OUT = os.path.join("content", "parts", "physics")
PART_LAYER, WHEEL_LAYER = 22, 23

SPRING_FORCE = [[0, 4, 0.08, 0.08], [100, 12, 0.08, 0.08]]
SPRING_DAMPING = [[0, 0.7, 0, 0], [100, 0.9, 0, 0]]
AUTO_BRAKING = [[0, 1, -1, -1], [1, 0, -1, -1]]


def body(mass, **extra):
    f = {"useAutoMass": False, "mass": mass}
    f.update(extra)
    return {"type": "Rigidbody2D", "fields": f}


def box(w, h, offset=None):
    f = {"size": [w, h]}
    if offset:
        f["offset"] = offset
    return {"type": "BoxCollider2D", "fields": f}


def tyre(name, radius, mass, pos=(0, 0), driven=False, extra_children=None):
    o = {"name": name, "layer": WHEEL_LAYER,
         "components": [body(mass, material={"name": "Rubber", "friction": 1.0, "bounciness": 0}),
                        {"type": "CircleCollider2D", "fields": {"radius": radius}},
                        {"type": "RoverPartWheelComponentPhysics", "fields": {"Driven": driven}}]}
    if pos != (0, 0):
        o["transform"] = {"position": [pos[0], pos[1], 0]}
    if extra_children:
        o["children"] = extra_children
    return o


def wheel_joint(target, anchor=(0, 0), frequency=6, damping=0.7):
    return {"type": "WheelJoint2D", "fields": {"connectedBody": target, "anchor": list(anchor),
                                               "suspension": {"frequency": frequency, "dampingRatio": damping, "angle": 90}}}


def wheel_fields(root, main, torque=300, braking=150, speed=44.444, back=-22.222):
    return {"_roverPhysicsElement": f"{root}:RoverPhysicsElement", "mainWheel": f"{root}/{main}:RoverPartWheelComponentPhysics",
            "MaxWheelMotorTorque": torque, "BreakingMotorTorque": braking, "_maxWheelMotorSpeed": speed,
            "_maxWheelMotorBackSpeed": back, "SpringForceCurve": SPRING_FORCE, "SpringDampingCurve": SPRING_DAMPING,
            "_autoBrakingCurve": AUTO_BRAKING}


def element(**fields):
    return {"type": "RoverPhysicsElement", "fields": fields} if fields else {"type": "RoverPhysicsElement"}


# Neighbours join a part with separate joint bodies at the body (carrying this) nearest to them.
JOINT_BODY = {"type": "RoverPhysicsElementAdditionalJoint"}


def at(pos):
    return {"position": [pos[0], pos[1], 0]}


def track_wheel():
    n = "part_sand_wheel_track"
    xs = [-1.4, 0.0, 1.4]
    r = 0.5
    rollers = [tyre(f"Roller{i}", r, 3, (x, -0.45)) for i, x in enumerate(xs)]
    # The belt: over the tops left to right, then under the bottoms right to left.
    followers = []
    order = [(0, [(-r, 0), (-0.35, 0.35), (0, r)]), (1, [(0, r)]), (2, [(0, r), (0.35, 0.35), (r, 0), (0.35, -0.35), (0, -r)]),
             (1, [(0, -r)]), (0, [(0, -r), (-0.35, -0.35)])]
    for k, (i, offs) in enumerate(order):
        followers.append({"name": f"Belt{k}", "components": [
            {"type": "TransformFollower", "fields": {"_targetRollerTransform": f"{n}/Roller{i}", "_childPoints": [f"{n}/Belt{k}/P{j}" for j in range(len(offs))]}}],
            "children": [{"name": f"P{j}", "transform": at(o)} for j, o in enumerate(offs)]})
    comps = [body(4), box(3.4, 0.5, [0, 0.25]), element(), ]
    comps += [wheel_joint(f"{n}/Roller{i}", (x, -0.45), 5, 0.7) for i, x in enumerate(xs)]
    f = wheel_fields(n, "Roller1", torque=400, braking=200)
    f.update({"otherRollers": [f"{n}/Roller0:RoverPartWheelComponentPhysics", f"{n}/Roller2:RoverPartWheelComponentPhysics"],
              "_visualPoints": [f"{n}/Belt{k}" for k in range(len(order))], "_trackLineRenderer": f"{n}/Belt:ChainLine",
              "_trackMaterialSpeedMultiply": 0.025, "_syncWheelsRotationSpeed": True, "_UseSpring": False})
    comps.append({"type": "RoverPartTrackWheelSpecialPhysics", "fields": f})
    return {"name": n, "layer": PART_LAYER, "components": comps,
            "children": rollers + followers + [{"name": "Belt", "components": [{"type": "ChainLine"}]}]}


def big_wheel():
    n = "part_terra_wheel_big"
    comps = [body(3), box(0.6, 0.6, [0.7, 0.4]), element(),
             {"type": "HingeJoint2D", "fields": {"connectedBody": f"{n}/Arm", "anchor": [0.7, 0.4], "useLimits": True, "limits": {"min": -30, "max": 30}}},
             {"type": "SpringJoint2D", "fields": {"connectedBody": f"{n}/Arm", "anchor": [-0.6, 0.6], "connectedAnchor": [-0.6, 0.0],
                                                   "autoConfigureConnectedAnchor": False, "autoConfigureDistance": False, "distance": 0.6, "frequency": 4, "dampingRatio": 0.6}}]
    f = wheel_fields(n, "Arm/Tyre", torque=700, braking=350)
    f.update({"armForceCurve": [[0, 3, 0, 0], [1, 9, 0, 0]], "armDampingCurve": [[0, 0.5, 0, 0], [1, 0.9, 0, 0]]})
    comps.append({"type": "RoverPartBigWheelSpecialPhysics", "fields": f})
    arm = {"name": "Arm", "layer": PART_LAYER, "components": [body(1), box(1.5, 0.25, [0.0, 0.2]), wheel_joint(f"{n}/Arm/Tyre", (0, 0), 0, 1)],
           "children": [tyre("Tyre", 1.2, 8)]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [arm]}


def multi_wheel():
    n = "part_acid_wheel_multi"
    comps = [body(1), box(0.3, 0.3), element(), wheel_joint(f"{n}/Tyre"),
             wheel_joint(f"{n}/Rollers/Roller0", (-0.45, -0.25)), wheel_joint(f"{n}/Rollers/Roller1", (0.45, -0.25))]
    f = wheel_fields(n, "Tyre", torque=320, braking=160)
    f["RollersObject"] = f"{n}/Rollers"
    comps.append({"type": "RoverPartAcidWheelMultiSpecialPhysics", "fields": f})
    rollers = {"name": "Rollers", "children": [tyre("Roller0", 0.3, 1.5, (-0.45, -0.25), True), tyre("Roller1", 0.3, 1.5, (0.45, -0.25), True)]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [tyre("Tyre", 0.5, 5), rollers]}


def damper():
    n = "part_terra_damper"
    comps = [body(2), box(0.8, 0.8, [0, -0.5]), JOINT_BODY,
             element(SeparateJointBodies=True, separateJoints=[f"{n}:RoverPhysicsElementAdditionalJoint",
                                                                f"{n}/Top:RoverPhysicsElementAdditionalJoint"]),
             {"type": "SliderJoint2D", "fields": {"connectedBody": f"{n}/Top", "anchor": [0, 0.5], "angle": 90, "useLimits": True,
                                                   "limits": {"min": -0.15, "max": 0.15}}},
             wheel_joint(f"{n}/Top", (0, 0.5), 4, 0.6),
             {"type": "RoverPartDamperSpecialPhysics", "fields": {"_roverPhysicsElement": f"{n}:RoverPhysicsElement", "springForceMultiplier": 10,
                                                                  "SpringForceCurve": [[0, 0.3, 0, 0], [100, 1.2, 0, 0]],
                                                                  "SpringDampingCurve": [[0, 0.5, 0, 0], [100, 0.9, 0, 0]]}}]
    top = {"name": "Top", "layer": PART_LAYER, "transform": at((0, 0.5)), "components": [body(2), box(0.8, 0.8), JOINT_BODY]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [top]}


def broom():
    n = "part_sand_broom"
    comps = [body(2), box(1.2, 0.25, [0.3, 0]), element(),
             {"type": "HingeJoint2D", "fields": {"connectedBody": f"{n}/Bristles", "anchor": [-0.3, 0], "useLimits": True, "limits": {"min": -20, "max": 20}}},
             {"type": "RoverPartTurboBroomSpecialPhysics", "fields": {"_BroomForce": 300, "_roverPhysicsElement": f"{n}:RoverPhysicsElement",
                                                                      "_broomMuscle": f"{n}/Bristles:HingeJointMuscle"}}]
    bristles = {"name": "Bristles", "layer": PART_LAYER, "transform": at((-0.6, 0)),
                "components": [body(1), box(0.7, 0.6),
                               {"type": "HingeJointMuscle", "fields": {"connectedParentTransform": n, "_targetAngle": 0, "_force": 10}}]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [bristles]}


def propeller_twin():
    n = "part_cave_propeller_twin"
    comps = [body(3), box(0.4, 1.8), element(),
             {"type": "RoverPartPropellerSpecialPhysics", "fields": {"_roverPhysicsElement": f"{n}:RoverPhysicsElement", "propellerInputToSpeedMultipler": 100,
                                                                     "propellerAcceleration": 1, "propellerDeceleration": 0.5, "propellerForce": 40}}]
    return {"name": n, "layer": PART_LAYER, "components": comps,
            "children": [{"name": "Blade", "transform": at((0, 0.5))}, {"name": "Blade1", "transform": at((0, -0.5))}]}


def gyro_platform(n):
    comps = [body(2), box(1.8, 0.3, [0, -0.3]), JOINT_BODY,
             element(SeparateJointBodies=True, separateJoints=[f"{n}/Platform:RoverPhysicsElementAdditionalJoint", f"{n}:RoverPhysicsElementAdditionalJoint"]),
             {"type": "HingeJoint2D", "fields": {"connectedBody": f"{n}/Stick", "anchor": [0, -0.2]}},
             {"type": "RoverPartGyroplatformSpecialPhysics", "fields": {"_roverPhysicsElement": f"{n}:RoverPhysicsElement",
                                                                        "_platformMuscle": f"{n}/Platform:HingeJointMuscle",
                                                                        "_stickMuscle": f"{n}/Stick:HingeJointMuscle", "massMultiplier": 20}}]
    stick = {"name": "Stick", "layer": PART_LAYER, "transform": at((0, 0.05)),
             "components": [body(0.5), box(0.2, 0.5),
                            {"type": "HingeJoint2D", "fields": {"connectedBody": f"{n}/Platform", "anchor": [0, 0.2]}},
                            {"type": "HingeJointMuscle", "fields": {"connectedParentTransform": n, "_force": 12}}]}
    platform = {"name": "Platform", "layer": PART_LAYER, "transform": at((0, 0.35)),
                "components": [body(1), box(1.8, 0.2), {"type": "HingeJointMuscle", "fields": {"_force": 12}}, JOINT_BODY]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [stick, platform]}


def muscle_arm():
    n = "part_cave_muscle_arm"
    comps = [body(2), box(0.9, 0.4, [-0.5, 0]), JOINT_BODY,
             element(SeparateJointBodies=True, separateJoints=[f"{n}:RoverPhysicsElementAdditionalJoint", f"{n}/Arm:RoverPhysicsElementAdditionalJoint"]),
             {"type": "HingeJoint2D", "fields": {"connectedBody": f"{n}/Arm", "anchor": [0, 0]}},
             {"type": "RoverPartFrameSpecialPhysics", "fields": {"RoverPhysicsElement": f"{n}:RoverPhysicsElement"}}]
    arm = {"name": "Arm", "layer": PART_LAYER, "transform": at((0.5, 0)),
           "components": [body(2), box(0.9, 0.4), {"type": "HingeJointMuscle", "fields": {"connectedParentTransform": n, "_force": 40,
                                                                                 "useAdditionalVelocityChange": True, "additionalTorqueMultiplier": 20}}, JOINT_BODY]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [arm]}


def speedpack_turbine():
    n = "part_speedpack_turbine"
    return {"name": n, "layer": PART_LAYER, "components": [
        body(2), box(1.6, 0.5), element(),
        {"type": "RoverPartTurboSpecialPhysics", "fields": {"_roverPhysicsElement": f"{n}:RoverPhysicsElement", "_deadRotationTorque": 500, "_deadDelay": 3}}]}


TEMPLATES = [track_wheel(), big_wheel(), multi_wheel(), damper(), broom(), propeller_twin(), gyro_platform("part_ice_gyro_platform"),
             gyro_platform("part_speedpack_platform"), muscle_arm(), speedpack_turbine()]

if __name__ == "__main__":
    for t in TEMPLATES:
        with open(os.path.join(OUT, t["name"] + ".json"), "w") as f:
            json.dump(t, f, indent=1)
            f.write("\n")
        print("wrote", t["name"])
