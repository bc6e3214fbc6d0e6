#!/usr/bin/env python3
"""Writes the physics templates of the special parts (wheel variants, damper, broom, twin propeller,
gyro platforms, muscle arm, speed-pack turbine) into content/parts/physics/, and the looks (sprites,
particles, moving blades and belts) of every special part, those written by hand included.

Run from the repository root: python3 tools/part_templates/special_parts.py
"""
import json
import os

from part_fx import add_part_fx
from wheel_fx import add_wheel_fx

OUT = os.path.join("content", "parts", "physics")
PART_LAYER, WHEEL_LAYER = 22, 23

SPRING_FORCE = [[0, 4, 0.08, 0.08], [100, 12, 0.08, 0.08]]
SPRING_DAMPING = [[0, 0.7, 0, 0], [100, 0.9, 0, 0]]
AUTO_BRAKING = [[0, 1, -1, -1], [1, 0, -1, -1]]
# Race bodies at the garage scale: a 2 x 2 wheel's tyre fills its cells; the acid multi-wheel runs
# on two rollers reaching just below its disc and to its sides.
WHEEL_RADIUS = 1.0
MULTI_DISC, MULTI_ROLLER, MULTI_ROLLER_AT = 0.8, 0.42, (0.52, -0.52)
BIG_WHEEL_SCALE = 1.2  # the 3 x 3 big wheel's swing arm and tyre (radius 1.44), first drawn at 1.2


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
    k = BIG_WHEEL_SCALE
    v = lambda *xs: [round(x * k, 4) for x in xs]
    comps = [body(3), box(*v(0.6, 0.6), v(0.7, 0.4)), element(),
             {"type": "HingeJoint2D", "fields": {"connectedBody": f"{n}/Arm", "anchor": v(0.7, 0.4), "useLimits": True, "limits": {"min": -30, "max": 30}}},
             {"type": "SpringJoint2D", "fields": {"connectedBody": f"{n}/Arm", "anchor": v(-0.6, 0.6), "connectedAnchor": v(-0.6, 0.0),
                                                   "autoConfigureConnectedAnchor": False, "autoConfigureDistance": False, "distance": v(0.6)[0], "frequency": 4, "dampingRatio": 0.6}}]
    f = wheel_fields(n, "Arm/Tyre", torque=700, braking=350)
    f.update({"armForceCurve": [[0, 3, 0, 0], [1, 9, 0, 0]], "armDampingCurve": [[0, 0.5, 0, 0], [1, 0.9, 0, 0]]})
    comps.append({"type": "RoverPartBigWheelSpecialPhysics", "fields": f})
    arm = {"name": "Arm", "layer": PART_LAYER, "components": [body(1), box(*v(1.5, 0.25), v(0.0, 0.2)), wheel_joint(f"{n}/Arm/Tyre", (0, 0), 0, 1)],
           "children": [tyre("Tyre", v(1.2)[0], 8)]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [arm]}


def multi_wheel():
    n = "part_acid_wheel_multi"
    x, y = MULTI_ROLLER_AT
    comps = [body(1), box(0.3, 0.3), element(), wheel_joint(f"{n}/Tyre"),
             wheel_joint(f"{n}/Rollers/Roller0", (-x, y)), wheel_joint(f"{n}/Rollers/Roller1", (x, y))]
    f = wheel_fields(n, "Tyre", torque=320, braking=160)
    f["RollersObject"] = f"{n}/Rollers"
    comps.append({"type": "RoverPartAcidWheelMultiSpecialPhysics", "fields": f})
    rollers = {"name": "Rollers", "children": [tyre("Roller0", MULTI_ROLLER, 1.5, (-x, y), True), tyre("Roller1", MULTI_ROLLER, 1.5, (x, y), True)]}
    return {"name": n, "layer": PART_LAYER, "components": comps, "children": [tyre("Tyre", MULTI_DISC, 5), rollers]}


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

# ---- looks: sprites, particles and moving pieces -----------------------------------------------------
# Art is drawn at 1 world unit a cell; a look is scaled to the physics size of what carries it.

def sprite(name, sprite_id, scale, order=0, pos=(0, 0), rotation=0, color=None):
    f = {"sprite": sprite_id, "sortingLayer": "Rover", "sortingOrder": order}
    if color:
        f["color"] = color
    t = {"scale": [scale[0], scale[1], 1]}
    if pos != (0, 0):
        t["position"] = [pos[0], pos[1], 0]
    if rotation:
        t["rotation"] = rotation
    return {"name": name, "transform": t, "components": [{"type": "SpriteRenderer", "fields": f}]}


FADE = {"colors": [[0, "#FFFFFF"], [1, "#FFFFFF"]], "alphas": [[0, 1], [0.6, 0.7], [1, 0]]}
PARTICLES = {
    # A hot jet: white-yellow core to orange, short and fast.
    "flame": {"sprite": "Fx/soft_dot", "startLifetime": [0.18, 0.3], "startSpeed": [4, 6], "startSize": [0.22, 0.34],
              "startColor": {"min": "#FFE08A", "max": "#FF8A3D"}, "maxParticles": 120,
              "shape": {"shape": "Cone", "radius": 0.06, "angle": 9},
              "sizeOverLifetimeEnabled": True, "sizeOverLifetime": {"curve": [[0, 1, 0, 0], [1, 0.35, 0, 0]]},
              "colorOverLifetimeEnabled": True, "colorOverLifetime": {"colors": [[0, "#FFFFFF"], [1, "#FF5A2A"]], "alphas": [[0, 1], [1, 0]]}},
    # Grey puffs that rise and grow.
    "smoke": {"sprite": "Fx/smoke", "startLifetime": [0.7, 1.1], "startSpeed": [0.6, 1.1], "startSize": [0.22, 0.32],
              "startColor": {"min": "#9AA3A9", "max": "#6F787E"}, "maxParticles": 80, "gravityModifier": -0.05,
              "shape": {"shape": "Cone", "radius": 0.05, "angle": 20},
              "sizeOverLifetimeEnabled": True, "sizeOverLifetime": {"curve": [[0, 0.6, 0, 0], [1, 2.2, 0, 0]]},
              "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
    # Pale streaks of air blown back by a blade.
    "wind": {"sprite": "Fx/spark", "startLifetime": [0.25, 0.4], "startSpeed": [3, 4.5], "startSize": [0.3, 0.45],
             "startColor": "#FFFFFF70", "maxParticles": 60,
             "shape": {"shape": "Edge", "radius": 0.35},
             "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
    # A soft green glow falling towards the ground.
    "glow": {"sprite": "Fx/soft_dot", "startLifetime": [0.4, 0.6], "startSpeed": [0.8, 1.4], "startSize": [0.15, 0.25],
             "startColor": {"min": "#B6FF3B", "max": "#6BA368"}, "maxParticles": 60,
             "shape": {"shape": "Edge", "radius": 0.18},
             "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
    # Thin grey wisps idling out of a turbine.
    "wisp": {"sprite": "Fx/smoke", "startLifetime": [0.6, 0.9], "startSpeed": [0.3, 0.6], "startSize": [0.12, 0.2],
             "startColor": {"min": "#C2C8CC", "max": "#8E979D"}, "maxParticles": 40, "gravityModifier": -0.04,
             "shape": {"shape": "Cone", "radius": 0.04, "angle": 15},
             "sizeOverLifetimeEnabled": True, "sizeOverLifetime": {"curve": [[0, 0.6, 0, 0], [1, 1.8, 0, 0]]},
             "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
    # Dark, fast puffs of an exhaust under throttle.
    "soot": {"sprite": "Fx/smoke", "startLifetime": [0.45, 0.7], "startSpeed": [1.4, 2.2], "startSize": [0.24, 0.34],
             "startColor": {"min": "#5F666B", "max": "#3E4448"}, "maxParticles": 90, "gravityModifier": -0.08,
             "shape": {"shape": "Cone", "radius": 0.05, "angle": 14},
             "sizeOverLifetimeEnabled": True, "sizeOverLifetime": {"curve": [[0, 0.5, 0, 0], [1, 2.4, 0, 0]]},
             "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
    # Pale gas hissing out of a damaged bottle.
    "leak": {"sprite": "Fx/smoke", "startLifetime": [0.35, 0.55], "startSpeed": [2.5, 3.5], "startSize": [0.1, 0.18],
             "startColor": {"min": "#F4FAFFD0", "max": "#CDEBFFB0"}, "maxParticles": 60,
             "shape": {"shape": "Cone", "radius": 0.02, "angle": 12},
             "sizeOverLifetimeEnabled": True, "sizeOverLifetime": {"curve": [[0, 0.5, 0, 0], [1, 2.6, 0, 0]]},
             "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
    # Little stars thrown out of the broom's bristles.
    "stars": {"sprite": "Fx/star", "startLifetime": [0.3, 0.5], "startSpeed": [1.5, 3], "startSize": [0.1, 0.16],
              "startRotation": [0, 360], "maxParticles": 40, "rotationOverLifetime": 360,
              "shape": {"shape": "Cone", "radius": 0.1, "angle": 35},
              "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
    # Bright sparks thrown off the chain.
    "sparks": {"sprite": "Fx/spark", "startLifetime": [0.15, 0.3], "startSpeed": [3, 6], "startSize": [0.12, 0.22],
               "startColor": {"min": "#FFF4D6", "max": "#FFB347"}, "maxParticles": 80, "gravityModifier": 0.6,
               "shape": {"shape": "Cone", "radius": 0.05, "angle": 40},
               "colorOverLifetimeEnabled": True, "colorOverLifetime": FADE},
}


def emitter(name, kind, pos, rotation, order=-1, rate=None):
    """A particle system; with a rate it emits that many a second by itself, else only what its
    behaviour or look asks for."""
    f = dict(PARTICLES[kind])
    f.update({"sortingLayer": "Rover", "sortingOrder": order, "simulationSpace": "World", "emission": rate is not None,
              "rateOverTime": rate or 0, "looping": True, "duration": 1, "inheritVelocity": 0.3})
    return {"name": name, "transform": {"position": [pos[0], pos[1], 0], "rotation": rotation},
            "components": [{"type": "ParticleSystem", "fields": f}]}


def behaviour_fields(t, kind, **fields):
    """Sets template fields of the part's behaviour of that kind."""
    for c in t["components"]:
        if c["type"] == kind:
            c.setdefault("fields", {}).update(fields)


def look(root, particles=None, rate=40, spin=None, spin_speed=900, squash=False, belt=None, belt_scroll=None):
    f = {"particleRate": rate, "spinSpeed": spin_speed, "squashBlade": squash}
    if belt_scroll is not None:
        f["beltScroll"] = round(belt_scroll, 4)
    if particles:
        f["_particles"] = f"{root}/{particles}:ParticleSystem"
    if spin:
        f["_spin"] = f"{root}/{spin}"
    if belt:
        f["_belt"] = f"{root}/{belt[0]}:LineRenderer"
        f["_beltPoints"] = f"{root}/{belt[1]}:ChainLine"
    return {"type": "SpecialPartLook", "fields": f}


def child(t, path):
    o = t
    for name in path.split("/"):
        o = next(c for c in o.get("children", []) if c["name"] == name)
    return o


def radius(o):
    """The fields of an object's circle collider."""
    return next(c for c in o["components"] if c["type"] == "CircleCollider2D")["fields"]


def add_children(o, items):
    names = {i["name"] for i in items}
    o["children"] = [c for c in o.get("children", []) if c["name"] not in names] + items


def set_look(t, component):
    t["components"] = [c for c in t["components"] if c["type"] != "SpecialPartLook"] + ([component] if component else [])


# The saw's chain: a line along the top of the bar out of the motor, round its tip and back under it,
# clockwise so the texture's top (the cutters) faces out. The bar's tip is a half circle about
# (0.31, 0.05) in the part's space; the chain runs on its edge.
SAW_CHAIN_RADIUS, SAW_CHAIN_WIDTH = 0.19, 0.1
SAW_CHAIN_TILE = SAW_CHAIN_WIDTH * 2  # the link art is twice as long as it is wide


def saw_chain(root):
    import math
    cx, cy, r, start = 0.31, 0.05, SAW_CHAIN_RADIUS, -0.22
    pts = [[start, cy + r, 0]]
    for i in range(9):
        a = math.pi / 2 - math.pi * i / 8
        pts.append([round(cx + r * math.cos(a), 4), round(cy + r * math.sin(a), 4), 0])
    pts.append([start, cy - r, 0])
    return {"name": "Chain", "components": [
        {"type": "ChainLine"},
        {"type": "ChainRenderer", "fields": {"_trackLineRenderer": f"{root}/Chain:ChainLine"}},
        {"type": "LineRenderer", "fields": {"sortingLayer": "Rover", "sortingOrder": 2, "useWorldSpace": False, "positions": pts,
                                            "widthMultiplier": SAW_CHAIN_WIDTH, "textureMode": "Tile", "texture": "Fx/saw_chain",
                                            "numCornerVertices": 1}}]}


# Emitters point along their +y: a rotation of 90 sends them backwards (-x), 180 down.
def dress(t):
    n = t["name"]
    s = lambda w, h: (w, h)
    if n in ("part_terra_turbo", "part_speedpack_turbine"):
        # The turbo emits its flame itself, a puff each physics step it pushes; it idles a wisp of smoke.
        w = 0.8 if n != "part_speedpack_turbine" else 1.6
        add_children(t, [sprite("Look", f"Parts/{n}", s(w / 2, w / 2)),
                         sprite("Fan", "Parts/fx_fan", s(0.32, 0.32), 1, (w * 0.18, 0)),
                         emitter("Flame", "flame", (-w / 2, 0), 90),
                         emitter("Smoke", "wisp", (-w / 2, 0.05), 80, -2, rate=6)])
        behaviour_fields(t, "RoverPartTurboSpecialPhysics", _boostParticles=f"{n}/Flame:ParticleSystem",
                         _turbineSmokeParticles=f"{n}/Smoke:ParticleSystem")
        set_look(t, look(n, None, 0, "Fan", 1400))
    elif n == "part_sand_auto_turbo":
        w = 0.8
        add_children(t, [sprite("Look", f"Parts/{n}", s(w / 2, w / 2)),
                         sprite("Fan", "Parts/fx_fan", s(0.32, 0.32), 1, (w * 0.18, 0)),
                         emitter("Flame", "flame", (-w / 2, 0), 90)])
        set_look(t, look(n, "Flame", 70, "Fan", 1400))
    elif n == "part_sand_broom":
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.75, 0.75), 0, (-0.1, 0)), emitter("Flame", "flame", (-0.95, 0), 90),
                         emitter("Stars", "stars", (-0.85, 0), 90, 1),
                         dict(sprite("BoostLight", "Fx/soft_dot", s(1.6, 1.1), -3, (-0.9, 0), color="#FFB34780"), active=False)])
        behaviour_fields(t, "RoverPartTurboBroomSpecialPhysics", _boostParticles=f"{n}/Flame:ParticleSystem",
                         _starsParticles=f"{n}/Stars:ParticleSystem", _boostLight=f"{n}/BoostLight")
        set_look(t, None)
    elif n == "part_sand_nitro":
        # Below half health the bottle looks dented and gas hisses out of its pipe.
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.4, 0.4)),
                         dict(sprite("BrokenLook", f"Parts/{n}", s(0.4, 0.37), 0, (0, -0.01), color="#B9A89A"), active=False),
                         emitter("Flame", "flame", (-0.42, 0), 90), emitter("Leak", "leak", (-0.38, 0.04), 90, 1, rate=30)])
        behaviour_fields(t, "RoverPartNitroSpecialPhysics", _ps=f"{n}/Leak:ParticleSystem", _normalSprite=f"{n}/Look",
                         _brokenSprite=f"{n}/BrokenLook")
        set_look(t, look(n, "Flame", 90))
    elif n in ("part_terra_exhaust", "part_acid_exhaust_twin"):
        tall = n == "part_acid_exhaust_twin"
        top = (-0.1, 0.5 if tall else 0.25)
        fields = next(c["fields"] for c in t["components"] if c["type"] == "RoverPartExhaustSpecialPhysics")
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.5, 0.5)),
                         emitter("Smoke", "smoke", top, 30, rate=fields["_psNeutralStartEmission"]),
                         emitter("Soot", "soot", top, 30, rate=fields["_psAccelerateStartEmission"])])
        behaviour_fields(t, "RoverPartExhaustSpecialPhysics", _pipe=f"{n}/Look", _psNeutral=f"{n}/Smoke:ParticleSystem",
                         _psAccelerate=f"{n}/Soot:ParticleSystem")
        set_look(t, None)
    elif n in ("part_terra_propeller", "part_cave_propeller_twin"):
        blades = ["Blade"] + (["Blade1"] if n == "part_cave_propeller_twin" else [])
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.45, 0.45), -1), emitter("Wind", "wind", (-0.3, 0), 90, -2)])
        for b in blades:
            o = child(t, b)
            add_children(o, [sprite("BladeLook", "Parts/fx_blade", s(0.45, 0.45 if n == "part_cave_propeller_twin" else 0.8), 1, (0.25, 0))])
        # Each blade's look squashes by the spin; one look component a blade.
        set_look(t, look(n, "Wind", 50, f"{blades[0]}/BladeLook", squash=True))
        for b in blades[1:]:
            o = child(t, b)
            o["components"] = [c for c in o.get("components", []) if c["type"] != "SpecialPartLook"] + [
                look(n, None, 0, f"{b}/BladeLook", squash=True)]
    elif n == "part_terra_gyroscope":
        # The indicator, a dial with an up arrow, keeps its world angle while the part is on.
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.6, 0.6)), sprite("Ring", "Parts/fx_gyro_ring", s(0.55, 0.55), 1),
                         sprite("Indicator", "Parts/fx_gyro_indicator", s(0.26, 0.26), 2)])
        for c in t["components"]:
            if c["type"] == "RoverPartGyroSpecialPhysics":
                c["fields"]["_rotationIndicator"] = f"{n}/Indicator"
        set_look(t, look(n, None, 0, "Ring", 600))
    elif n in ("part_ice_gyro_platform", "part_speedpack_platform"):
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.9, 0.4), 0, (0, -0.2))])
        add_children(child(t, "Platform"), [sprite("Top", "Fx/square", s(1.8, 0.2), 1, color="#8DB3D1")])
        add_children(child(t, "Stick"), [sprite("StickLook", "Fx/square", s(0.18, 0.5), 1, color="#5E6A73")])
    elif n == "part_acid_gravity":
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.6, 0.6)), emitter("Glow", "glow", (0, -0.3), 180)])
        set_look(t, look(n, "Glow", 30))
    elif n in ("part_ice_wheel_sticky", "part_acid_wheel_multi", "part_terra_wheel_big"):
        tyre = "Arm/Tyre" if n == "part_terra_wheel_big" else "Tyre"
        if n == "part_ice_wheel_sticky":
            radius(child(t, tyre))["radius"] = WHEEL_RADIUS
        r = radius(child(t, tyre))["radius"]
        art = 3.0 if n == "part_terra_wheel_big" else 2.0
        add_children(child(t, tyre), [sprite("Look", f"Parts/{n}", s(2 * r / (art * 0.96), 2 * r / (art * 0.96)))])
        if n == "part_acid_wheel_multi":
            for i in range(2):
                d = 2 * radius(child(t, f"Rollers/Roller{i}"))["radius"]
                add_children(child(t, f"Rollers/Roller{i}"), [sprite("Look", "Parts/fx_roller", s(d, d), 1)])
        if n == "part_terra_wheel_big":
            k = BIG_WHEEL_SCALE
            add_children(child(t, "Arm"), [sprite("ArmLook", "Fx/square", s(1.5 * k, 0.22 * k), -1, (0, 0.2 * k), color="#6B7780")])
    elif n == "part_cave_chain_saw":
        add_children(t, [emitter("Sparks", "sparks", (0.5, -0.1), -60, 2), sprite("Look", f"Parts/{n}", s(0.5, 0.5), 1, (-0.2, 0.05)),
                         saw_chain(n)])
        add_children(child(t, "Tyre"), [sprite("Look", "Parts/fx_fan", s(1.05, 1.05), 0, color="#C9D2D8")])
        for c in t["components"]:
            if c["type"] == "RoverPartChainSawSpecialPhysics":
                c["fields"]["_chainRenderer"] = f"{n}/Chain:ChainRenderer"
        set_look(t, look(n, "Sparks", 90, belt=("Chain", "Chain"), belt_scroll=SAW_CHAIN_RADIUS / SAW_CHAIN_TILE))
    elif n == "part_sand_wheel_track":
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.9, 0.6), -1, (0, 0.1)),
                         {"name": "BeltLine", "components": [{"type": "LineRenderer", "fields": {
                             "sortingLayer": "Rover", "sortingOrder": 2, "loop": True, "widthMultiplier": 0.16, "textureMode": "Tile",
                             "texture": "Fx/belt_tread", "numCornerVertices": 2}}]}])
        for i in range(3):
            add_children(child(t, f"Roller{i}"), [sprite("Look", "Parts/fx_roller", s(0.96, 0.96), 1)])
        set_look(t, look(n, belt=("BeltLine", "Belt")))
    elif n == "part_terra_damper":
        add_children(t, [sprite("Look", "Fx/square", s(0.8, 0.8), 0, (0, -0.5), color="#7D8A94")])
        add_children(child(t, "Top"), [sprite("Look", f"Parts/{n}", s(0.8, 0.45), 1)])
    elif n == "part_cave_muscle_arm":
        add_children(t, [sprite("Look", f"Parts/{n}", s(0.45, 0.8), 0, (-0.5, 0))])
        add_children(child(t, "Arm"), [sprite("Look", f"Parts/{n}", s(0.45, 0.8), 0, color="#FFD8A0")])
    else:
        return False
    return True


DRESSED = ["part_terra_turbo", "part_sand_auto_turbo", "part_sand_nitro", "part_terra_exhaust", "part_acid_exhaust_twin",
           "part_terra_gyroscope", "part_acid_gravity", "part_terra_propeller", "part_ice_wheel_sticky", "part_cave_chain_saw"]


# Wheel parts -> (main wheel body, the one leading forward, the one leading back, a chain).
WHEEL_FX = {"part_terra_wheel_big": ("Arm/Tyre", None, None, False),
            "part_acid_wheel_multi": ("Tyre", "Rollers/Roller1", "Rollers/Roller0", False),
            "part_ice_wheel_sticky": ("Tyre", None, None, False),
            "part_sand_wheel_track": ("Roller1", "Roller2", "Roller0", True)}


def dress_wheel_fx(t):
    if t["name"] in WHEEL_FX:
        tyre, forward, back, chain = WHEEL_FX[t["name"]]
        add_wheel_fx(t, tyre, forward, back, chain)


def write_all():
    for t in TEMPLATES:
        dress(t)
        dress_wheel_fx(t)
        add_part_fx(t)
        with open(os.path.join(OUT, t["name"] + ".json"), "w") as f:
            json.dump(t, f, indent=1)
            f.write("\n")
        print("wrote", t["name"])
    # The special parts whose physics templates were written by hand: their looks are added in place.
    for n in DRESSED:
        path = os.path.join(OUT, n + ".json")
        with open(path) as f:
            t = json.load(f)
        dress(t)
        dress_wheel_fx(t)
        add_part_fx(t)
        with open(path, "w") as f:
            json.dump(t, f, indent=1)
            f.write("\n")
        print("dressed", n)


if __name__ == "__main__":
    write_all()
