"""The tyres' surface effects in a wheel part's race template: a holder with one particle system a
kind of ground (dirt clods, dust, sand, snow, grass, spray, swamp mud, acid) and the table that maps
the ground materials the tracks and fluids use to them, their speeds, counts and skid sound."""

# Skid sounds of the audio catalogue.
SKID_GROUND, SKID_LIQUID, SKID_SAND, SKID_SNOW, SKID_ACID = 500, 501, 502, 503, 504


# Each system plays from the start without emitting on its own, so that what the wheel emits moves and fades.
def _system(colors, sprite="Fx/square", size=(0.07, 0.14), life=(0.35, 0.65), gravity=1.0, arc=70, fade=True, grow=False, order=4):
    f = {"sprite": sprite, "sortingLayer": "Rover", "sortingOrder": order, "simulationSpace": "World",
         "looping": True, "playOnAwake": True, "emission": False, "rateOverTime": 0, "duration": 1,
         "startLifetime": list(life), "startSpeed": 4, "startSize": list(size), "startRotation": [0, 360],
         "startColor": {"min": colors[0], "max": colors[1]}, "gravityModifier": gravity, "maxParticles": 160,
         "shape": {"shape": "Circle", "radius": 0.08, "arc": arc}, "rotationOverLifetime": 360}
    if fade:
        f["colorOverLifetimeEnabled"] = True
        f["colorOverLifetime"] = {"colors": [[0, "#FFFFFF"], [1, "#FFFFFF"]], "alphas": [[0, 1], [0.6, 0.9], [1, 0]]}
    if grow:
        f["sizeOverLifetimeEnabled"] = True
        f["sizeOverLifetime"] = {"curve": [[0, 0.6, 1.2, 1.2], [1, 1.8, 1.2, 1.2]]}
    return f


# Kind of particles -> particle system settings, in the biome palettes.
SYSTEMS = {
    "Clods": _system(("#7A5230", "#4E3320")),
    "Dust": _system(("#C9B79C", "#8E8170"), sprite="Fx/soft_dot", size=(0.25, 0.4), life=(0.5, 0.9), gravity=-0.05, arc=50, grow=True),
    "Sand": _system(("#F2C98A", "#D98C3F"), size=(0.05, 0.1), gravity=0.8),
    "Snow": _system(("#FFFFFF", "#C9DDEE"), sprite="Fx/soft_dot", size=(0.12, 0.22), gravity=0.5, life=(0.5, 0.8)),
    "Grass": _system(("#7FB77E", "#3E5F2A"), size=(0.05, 0.11), gravity=0.9),
    "Spray": _system(("#EAF6FF", "#5BC0EB"), sprite="Fx/soft_dot", size=(0.12, 0.24), gravity=0.9, life=(0.4, 0.7), arc=80),
    "Swamp": _system(("#6B5E3A", "#4C6B3C"), sprite="Fx/soft_dot", size=(0.1, 0.2), gravity=1.0),
    "Acid": _system(("#B6FF3B", "#6BA368"), sprite="Fx/soft_dot", size=(0.1, 0.2), gravity=0.8),
}

# Ground material -> (sound, rim speed the particles start at, [(system, max speed, count a unit of speed, probability)]).
# The skid sound keeps playing while the wheel skids, or on liquids while it rolls.
SURFACES = {
    "Mud": (SKID_GROUND, 2.0, [("Clods", 9, 0.5, 0.7)]),
    "Stone": (SKID_GROUND, 4.0, [("Dust", 8, 0.15, 0.5)]),
    "Metal": (SKID_GROUND, 6.0, [("Dust", 8, 0.15, 0.3)]),
    "Grass": (SKID_GROUND, 3.0, [("Grass", 9, 0.35, 0.6), ("Clods", 9, 0.15, 0.4)]),
    "Sand": (SKID_SAND, 2.0, [("Sand", 10, 0.7, 0.8), ("Dust", 8, 0.2, 0.5)]),
    "Quicksand": (SKID_SAND, 1.0, [("Sand", 8, 0.6, 0.8)]),
    "Snow": (SKID_SNOW, 2.0, [("Snow", 10, 0.6, 0.8)]),
    "Ice": (SKID_SNOW, 5.0, [("Snow", 8, 0.2, 0.4)]),
    "Water": (SKID_LIQUID, 1.0, [("Spray", 10, 0.8, 0.9)]),
    "Swamp": (SKID_LIQUID, 1.0, [("Swamp", 8, 0.6, 0.8)]),
    "Acid": (SKID_ACID, 1.0, [("Acid", 8, 0.6, 0.8)]),
}
LIQUIDS = ("Water", "Swamp", "Acid", "Quicksand")
SKID_SPEED = 30.0  # rim speed at which even a gripping tyre screeches


def _row(root, material):
    sound, start, systems = SURFACES[material]
    return {"_targetMaterial": material, "_audioClipsEnum": sound, "_targetVelocity": start,
            "_audioFxTargetVelocity": 1.6 if material in LIQUIDS else SKID_SPEED, "_audioFxTargetSkidFactor": 1.0,
            "_targetParticleSystems": [{"_targetParticleSystem": name, "_targetEmitMaxVelocity": top,
                                        "_targetParticleCount": count, "_emitProbability": p} for name, top, count, p in systems]}


def add_wheel_fx(t, tyre, forward=None, back=None, chain=False):
    """Adds the holder and the wheel effect to template t; tyre, forward, back: paths of the wheel
    bodies below the root (the leading ones of a multi-wheel part when rolling forward and back)."""
    root = t["name"]
    t["children"] = [c for c in t.get("children", []) if c["name"] != "SurfaceFX"]
    t["components"] = [c for c in t["components"] if c["type"] not in ("BasicWheelFX", "ChainFX")]
    holder = {"type": "WheelParticleSystemHolder", "fields": {"WheelParticleFXValues": [_row(root, m) for m in SURFACES]}}
    t["children"].append({"name": "SurfaceFX", "components": [holder],
                          "children": [{"name": k, "components": [{"type": "ParticleSystem", "fields": v}]} for k, v in SYSTEMS.items()]})
    fields = {"_rpe": root + ":RoverPhysicsElement", "_rootObjTr": root, "_particleSystemHolder": root + "/SurfaceFX:WheelParticleSystemHolder",
              "_roverPartWheelComponentPhysics": "%s/%s:RoverPartWheelComponentPhysics" % (root, tyre)}
    if forward:
        fields["_roverPartWheelComponentPhysicsForward"] = "%s/%s:RoverPartWheelComponentPhysics" % (root, forward)
    if back:
        fields["_roverPartWheelComponentPhysicsBack"] = "%s/%s:RoverPartWheelComponentPhysics" % (root, back)
    if chain:
        fields["_chainParticlesVelocity"] = -10
    t["components"].append({"type": "ChainFX" if chain else "BasicWheelFX", "fields": fields})
    return t
