"""Hazards on the later missions of each planet: pools of water on the green planet, geysers in the
desert, an ice wall and then geysers on the ice planet, loose stones and rock
bridges in the caves, acid pools on the acid planet. The first mission of a planet has none; each
later one has one more.

Every hazard shapes the ground it stands on (a level stretch, a basin, a hollow under a bridge)
through level stretches that the generator's easing keeps within the biome's climb, so the rover a
player has at that point still drives through: a wall breaks from a hit at cruising speed, a pool
is shallow enough for the wheels to reach its floor, a fallen bridge leaves a hollow the rover
climbs out of.
"""
import math

from trackjson import obj as _node

# The hazards of each biome, in the order the later missions of a planet add them (checked with
# build/tools/rover_progression_drive: a second wall on the ice planet's later missions, met downhill,
# knocked the packages off the rover the player has there).
KINDS = {
    "terra": ("water", "water", "water", "water"),
    "sand": ("geyser", "geyser", "geyser", "geyser"),
    "ice": ("wall", "geyser", "geyser", "geyser"),
    "cave": ("stones", "bridge", "stones", "bridge"),
    "acid": ("acid", "acid", "acid", "acid"),
}
KEEP_CLEAR = 24.0   # metres between a hazard and a checkpoint, the start or the finish
POOL_DEPTH = 0.9    # a pool's floor under its rims
POOL_FLOOR = 2.0    # half the width of a pool's floor
HOLLOW_DEPTH = 1.4  # the hollow under a bridge
HOLLOW_FLOOR = 1.5
RIM = 2.5           # level ground either side of a basin
SEGMENT = 1.0       # a bridge segment's width
PLANK = [[-0.49, -0.16], [0.49, -0.16], [0.49, 0.1], [0.43, 0.16], [-0.43, 0.16], [-0.49, 0.1]]  # its outline


def mission_number(mission):
    """The mission's place on its planet (l3_m4 -> 4); 1 for an id of another form."""
    try:
        return int(mission["_id"].rsplit("_m", 1)[1])
    except (IndexError, ValueError):
        return 1


def plan(mission, biome, length, checkpoints, rng):
    """Where the mission's hazards stand: (kind, x) in track order."""
    count = max(0, mission_number(mission) - 1)
    kinds = KINDS.get(biome, ())[:count]
    if not kinds:
        return []
    out = []
    lo, hi = KEEP_CLEAR + 40.0, length - KEEP_CLEAR - 20.0
    for i, kind in enumerate(kinds):
        x = lo + (hi - lo) * (i + 0.5) / len(kinds) + rng.uniform(-8, 8)
        # away from the checkpoints: moved past the nearest one
        for cp in checkpoints:
            if abs(x - cp) < KEEP_CLEAR:
                x = cp + KEEP_CLEAR if x >= cp else cp - KEEP_CLEAR
        out.append((kind, round(x, 1)))
    return out


def _basin(x, y, depth, floor, climb):
    """Level stretches of a basin at x: rims at y, its floor depth below; the sides within climb."""
    side = depth / math.tan(math.radians(climb)) * 1.2
    a = floor + side
    return a, [(x - a - RIM, x - a, y), (x - floor, x + floor, y - depth), (x + a, x + a + RIM, y)]


def level_stretches(hazards, pts, climb, height_at):
    """The level stretches every hazard needs, and for each hazard the height it stands at and its
    half width (rim to rim for basins)."""
    level, spots = [], []
    for kind, x in hazards:
        y = round(height_at(pts, x), 2)
        if kind in ("water", "acid"):
            a, s = _basin(x, y, POOL_DEPTH, POOL_FLOOR, climb)
        elif kind == "bridge":
            a, s = _basin(x, y, HOLLOW_DEPTH, HOLLOW_FLOOR, climb)
            a = math.ceil(a / SEGMENT) * SEGMENT  # whole segments reach from rim to rim
            s = [(x - a - RIM, x - a, y), s[1], (x + a, x + a + RIM, y)]
        elif kind == "stones":
            a, s = 4.0, [(x - 4.0, x + 4.0, y)]
        elif kind == "wall":
            a, s = 3.0, [(x - 8.0, x + 3.0, y)]
        else:  # geyser
            a, s = 3.0, [(x - 3.0, x + 3.0, y)]
        level += s
        spots.append((kind, x, y, a))
    return level, spots


def _sprite(name, layer="Track", order=0, material=None, color=None):
    f = {"sprite": "Track/" + name, "sortingLayer": layer, "sortingOrder": order}
    if material:
        f["material"] = material
    if color:
        f["color"] = color
    return {"type": "SpriteRenderer", "fields": f}


def _ps(sprite, **f):
    base = {"sprite": "Track/" + sprite, "sortingLayer": "Effects", "sortingOrder": 2, "simulationSpace": "World",
            "looping": False, "playOnAwake": False, "duration": 1, "maxParticles": 120, "startRotation": [0, 360],
            "rateOverTime": 0, "colorOverLifetimeEnabled": True,
            "colorOverLifetime": {"colors": [[0, "#FFFFFF"], [1, "#FFFFFF"]], "alphas": [[0, 1], [0.7, 0.9], [1, 0]]}}
    base.update(f)
    return {"type": "ParticleSystem", "fields": base}


def ice_wall(root, name, x, y):
    p = "%s/%s" % (root, name)
    shards = _node(name + "_Shards", (0, 0), [{"type": "SnowImpactParticleSystem", "fields": {
        "_upperShards": p + "/" + name + "_Shards/" + name + "_Upper:ParticleSystem", "_centerShards": p + "/" + name + "_Shards/" + name + "_Center:ParticleSystem",
        "_upperShardsCoef": 0.6, "_centerShardsCoef": 0.5, "_impactMinimalSpeed": 0.5}}], [
        _node(name + "_Upper", (0, 1.2), [_ps("snow_shard", startLifetime=[0.6, 1.1], startSpeed=[2, 4], startSize=[0.12, 0.26],
                                      gravityModifier=1.0, shape={"shape": "Edge", "radius": 0.35},
                                      bursts=[{"time": 0, "count": [18, 26]}])]),
        _node(name + "_Center", (0, 0), [_ps("snow_shard", startLifetime=[0.4, 0.8], startSpeed=[1.5, 3], startSize=[0.08, 0.18],
                                     gravityModifier=0.8, shape={"shape": "Circle", "radius": 0.25},
                                     bursts=[{"time": 0, "count": [6, 10]}])])])
    return _node(name, (x, y + 1.3), [
        {"type": "BoxCollider2D", "fields": {"size": [0.62, 2.6], "material": {"name": "Ice", "friction": 0.1}}},
        _sprite("ice_wall", order=3),
        {"type": "RoverTrackObstacle", "fields": {"_collider": p + ":BoxCollider2D", "_spriteRenderer": p + ":SpriteRenderer",
                                                  "_destroyParticleSystem": p + "/" + name + "_Shards:SnowImpactParticleSystem"}}], [shards])


def geyser(root, name, x, y):
    p = "%s/%s" % (root, name)
    spray = _ps("bubble", looping=True, duration=1, startLifetime=[0.5, 0.9], startSpeed=[3, 5.5], startSize=[0.12, 0.3],
                gravityModifier=0.9, shape={"shape": "Cone", "radius": 0.3, "angle": 18}, rateOverTime=30,
                startColor={"min": "#FFFFFF", "max": "#BFE8FF"})
    foam = _ps("bubble", looping=True, duration=1, startLifetime=[0.4, 0.8], startSpeed=[0.4, 1.2], startSize=[0.1, 0.22],
               gravityModifier=0.2, shape={"shape": "Edge", "radius": 0.5}, rateOverTime=12)
    return _node(name, (x, y), [
        {"type": "GeyserObst", "fields": {
            "_pillarHolder": p + "/" + name + "_Pillar", "_pillarSprite": p + "/" + name + "_Pillar/" + name + "_Jet:SpriteRenderer",
            "_prepareParticles": p + "/" + name + "_Foam:ParticleSystem", "_sprayTopParticleSystem": p + "/" + name + "_Pillar/" + name + "_Spray:ParticleSystem",
            "_collider": p + "/" + name + "_Column:BoxCollider2D", "_effector": p + "/" + name + "_Column:AreaEffector2D", "_trigger": p + "/" + name + "_Column:BoxCollider2D",
            "_overshootPower": 7, "_timerSleep": 2.5, "_timerPrepare": 1, "_timerOvershoot": 0.5, "_timerActive": 1.5}}], [
        _node(name + "_Pillar", (0, -4.6), children=[
            _node(name + "_Jet", (0, 2.3), [_sprite("geyser_pillar", layer="Ground", order=-5, material="geyser")]),
            _node(name + "_Spray", (0, 4.4), [spray])]),
        _node(name + "_Vent", (0, 0.2), [_sprite("geyser_vent", order=2)]),
        _node(name + "_Foam", (0, 0.3), [foam]),
        _node(name + "_Column", (0, 2), [{"type": "BoxCollider2D", "fields": {"size": [1.4, 4], "isTrigger": True}},
                                 {"type": "AreaEffector2D", "fields": {"forceAngle": 90, "forceMagnitude": 5}}])])


def falling_stones(root, name, x, y):
    p = "%s/%s" % (root, name)
    dust = _ps("bubble", looping=True, duration=1, startLifetime=[0.6, 1.0], startSpeed=[0.2, 0.6], startSize=[0.08, 0.16],
               gravityModifier=0.6, shape={"shape": "Edge", "radius": 0.6}, rateOverTime=16,
               startColor={"min": "#8C7E72", "max": "#B8A58F"})
    burst = _ps("stone", startLifetime=[0.5, 0.9], startSpeed=[1.5, 3.5], startSize=[0.1, 0.22], gravityModifier=1.2,
                shape={"shape": "Circle", "radius": 0.2}, bursts=[{"time": 0, "count": [8, 12]}])
    return _node(name, (x, y + 4.9), [
        # The zone under the arch: a rover at cruising speed is through before the stone lets go;
        # one that stops under it is hit.
        {"type": "BoxCollider2D", "fields": {"size": [4, 5], "offset": [0, -2.5], "isTrigger": True}},
        {"type": "FallingStonesObst", "fields": {
            "_fallingPartRB": p + "/" + name + "_Stone:Rigidbody2D", "_fallingCollider": p + "/" + name + "_Stone:BoxCollider2D",
            "_fallingPartSR": p + "/" + name + "_Stone:SpriteRenderer", "_topParts": [p + "/" + name + "_Arch"],
            "_dustParticles": p + "/" + name + "_Dust:ParticleSystem", "_fallingPartExplosionPartices": p + "/" + name + "_Stone/" + name + "_Burst:ParticleSystem",
            "_shakeTime": 2, "_dropPartAfterShakeStart": 1.8, "_delayBetweenLoop": 3}}], [
        _node(name + "_Arch", (0, -2.1), [_sprite("rock_arch", order=-4)]),
        _node(name + "_Dust", (0, -0.7), [dust]),
        _node(name + "_Stone", (0, -0.85), [{"type": "Rigidbody2D", "fields": {"bodyType": "Static"}},
                                {"type": "BoxCollider2D", "enabled": False, "fields": {"size": [0.6, 0.5]}},
                                _sprite("stone", order=4)], [_node(name + "_Burst", (0, 0), [burst])])])


def bridge(root, name, x, y, half, ground_layer):
    """A bridge of planks; the standing planks lie on the ground's layer, being road the wheels roll
    on like the ground (a plank that falls moves to the default layer by itself)."""
    n = int(round(2 * half / SEGMENT))
    segments = []
    for i in range(n):
        seg = "%s_Seg%02d" % (name, i)
        p = "%s/%s/%s" % (root, name, seg)
        # The plank's look is a child of its own, so that it shakes while the body stays put.
        segments.append(_node(seg, (x - half + SEGMENT * (i + 0.5), y - 0.16), [
            {"type": "Rigidbody2D"},
            # Planks nearly meet, their top corners cut, so that a wheel rolls from one to the next
            # without catching on a corner.
            {"type": "PolygonCollider2D", "fields": {"paths": [PLANK], "material": {"name": "Stone", "friction": 0.85}}},
            {"type": "FallingBridgePartObst", "fields": {"_rb": p + ":Rigidbody2D", "_collider": p + ":PolygonCollider2D",
                                                         "_sr": p + "/" + seg + "_Look:SpriteRenderer", "_shakeTime": 0.6}}],
            [_node(seg + "_Look", (0, 0), [_sprite("bridge_segment", order=3)])], layer=ground_layer))
    return _node(name, (0, 0), [{"type": "FallingBridgeObst"}], segments)


def pool(root, name, x, y, half, acid):
    p = "%s/%s" % (root, name)
    height = (POOL_DEPTH - 0.08) / 1.5  # the surface just under the rims
    fields = {"_collider": p + ":BoxCollider2D", "_mr": p + ":MeshRenderer", "_buoyancyEffector": p + ":BuoyancyEffector2D",
              "_bubblesParticles": p + "/" + name + "_Bubbles:ParticleSystem", "_width": round(2 * half, 2), "_height": round(height, 3),
              "_resolution": 2, "_enableGoUnder": True, "_goUnderSpeed": 1, "_goUnderMax": 0.6}
    if acid:
        fields.update({"_enableDamage": True, "_isAcid": True, "_damageValue": 1, "_damageTimeout": 0.5})
    bubbles = _ps("bubble", startLifetime=[0.6, 1.0], startSpeed=[0.3, 0.6], startSize=[0.12, 0.24], gravityModifier=-0.2,
                  shape={"shape": "Point"}, maxParticles=20,
                  startColor={"min": "#F2FFB8", "max": "#B6FF3B"} if acid else {"min": "#FFFFFF", "max": "#CDEBFF"})
    return _node(name, (x - half, y - POOL_DEPTH), [
        {"type": "BoxCollider2D", "fields": {"isTrigger": True, "usedByEffector": True}},
        {"type": "BuoyancyEffector2D", "fields": {"density": 1.1, "linearDrag": 1.5, "angularDrag": 1, "flowAngle": 270}},
        {"type": "MeshRenderer", "fields": {"texture": "Track/" + ("acid" if acid else "water")}},
        {"type": "FluidObject", "fields": fields}], [_node(name + "_Bubbles", (0, 0), [bubbles])], layer=4)


def objects(root, spots, ground_layer):
    """The hazards' objects under the track's root; ground_layer is the layer of the track's ground."""
    out = []
    for i, (kind, x, y, half) in enumerate(spots):
        if kind == "wall":
            out.append(ice_wall(root, "IceWall_%d" % i, x, y))
        elif kind == "geyser":
            out.append(geyser(root, "Geyser_%d" % i, x, y))
        elif kind == "stones":
            out.append(falling_stones(root, "FallingStones_%d" % i, x, y))
        elif kind == "bridge":
            out.append(bridge(root, "Bridge_%d" % i, x, y, half, ground_layer))
        else:
            out.append(pool(root, ("AcidPool_%d" if kind == "acid" else "WaterPool_%d") % i, x, y, half, kind == "acid"))
    return out
