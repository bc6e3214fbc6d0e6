#!/usr/bin/env python3
"""Writes the race (physics) and shadow templates of the ordinary rover parts.

Physics template: the part's bodies, colliders, joints, behaviours and broken pieces, with its look
(the garage sprite of content/Art/Parts, scaled to the collider) on the "Rover" sorting layer.
Shadow template: the same look, translucent, on the shadow layer, with the shadow item the replay
player moves. Catalogue entries go to content/catalogue/rover_templates.json.

The templates of the five parts the starter rover is made of were written by hand; for them only
the look (and the wheel's hub, the cockpit's lamp) is added again, so their physics stays as tuned.
Run it again after changing a part's art or shape.
"""
import copy
import json
import math
import os
import re

from part_fx import add_part_fx
from wheel_fx import add_wheel_fx

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
ART = os.path.join(CONTENT, "Art", "Parts")
PHYSICS_ADDR = "Assets/GameData/AAResources/Parts/Physics/{}.prefab"
SHADOW_ADDR = "Assets/GameData/AAResources/Parts/Shadow/{}.prefab"

PART_LAYER, WHEEL_LAYER, PIECE_LAYER, SHADOW_LAYER, HERO_LAYER = 22, 23, 26, 27, 29
SHADOW_TINT = "#8CBFFF73"  # light blue at 45 %

# Kept as they are (hand-tuned physics); only their looks are (re)added.
TUNED = ["part_terra_frame_wood", "part_terra_battery_small", "part_terra_cockpit_starter", "part_terra_wheel_basic",
         "pp_terra_crate"]

# Race bodies at the garage scale: a part races as big as the cells its garage outline covers.
WHEEL_RADIUS = 1.0  # the tyre of a 2 x 2 wheel fills its cells
# A 2 x 2 cockpit: the hull fills the lower half up to just over the part's origin (where a tap
# on the part is looked for), the cabin above is open round the pilot (a roofed cockpit closes it
# with its roof).
COCKPIT_CELLS = (2.0, 2.0)
COCKPIT_HULL, COCKPIT_HULL_OFFSET = (1.92, 1.06), (0, -0.47)
COCKPIT_ROOF, COCKPIT_ROOF_AT = (1.1, 0.16), (0.1, 0.88)
# The pilot sits in the cabin, as big as the garage figure: its root on the seat and the ragdoll
# grown from the size it was first drawn at (head radius 0.17).
PILOT_SEAT = (-0.12, -0.05)
PILOT_DRAWN_HEAD, PILOT_SCALE = 0.17, 1.25
# A package's body sits inside its cell, lowest 0.15 above the cell's floor, so that one slung under
# the frame between the wheels rides clear of the ground on the sprung wheels; it looks as big as in
# the garage.
PACKAGE_BODY, PACKAGE_LOOK = (0.8, 0.7), (0.92, 0.92)


def sprite_units(part_id):
    """The size in world units the sprite is drawn at (50 px a unit at 1x)."""
    with open(os.path.join(ART, part_id + ".svg")) as f:
        head = f.read(300)
    w = float(re.search(r'width="([0-9.]+)"', head).group(1))
    h = float(re.search(r'height="([0-9.]+)"', head).group(1))
    return w / 50.0, h / 50.0


def rgba(r, g, b, a=1.0):
    """A colour as the templates write it: "#RRGGBBAA" from components in 0..1."""
    return "#" + "".join("%02X" % int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))


def comp(type_, **fields):
    c = {"type": type_}
    if fields:
        c["fields"] = fields
    return c


def body(mass, material=None):
    f = {"useAutoMass": False, "mass": mass}
    if material:
        f["material"] = material
    return comp("Rigidbody2D", **f)


def look(sprite, scale, order=0, name="Look", color=None, layer=None):
    f = {"sprite": sprite, "sortingLayer": "Rover", "sortingOrder": order}
    if color:
        f["color"] = color
    o = {"name": name, "transform": {"scale": [round(scale[0], 4), round(scale[1], 4), 1]},
         "components": [comp("SpriteRenderer", **f)]}
    if layer is not None:
        o["layer"] = layer
    return o


def part_look(part_id, extent, order=0):
    """The part's garage sprite scaled to cover extent (w, h) in units."""
    sw, sh = sprite_units(part_id)
    return look("Parts/" + part_id, (extent[0] / sw * 1.04, extent[1] / sh * 1.04), order)


def pieces(root, w, h, n=2, mass=2, offset=(0, 0)):
    """Broken pieces: n strips side by side across the width, hidden until the part breaks."""
    out = []
    for i in range(n):
        x = (i + 0.5) / n * w - w / 2 + offset[0]
        out.append({"name": "Piece%d" % i, "layer": PIECE_LAYER, "transform": {"position": [round(x, 4), offset[1], 0]},
                    "components": [body(mass), comp("BoxCollider2D", size=[round(w / n * 0.9, 4), round(h * 0.9, 4)])],
                    "children": [look("Fx/square", (w / n * 0.9 * 12, h * 0.9 * 12), 0)]})
    return {"name": "BrokenPieces", "active": False, "children": out}


def block(name, size, mass, behaviours, extra_children=(), element_fields=None, offset=None, look_extent=None):
    fields = {"brokenPartsParent": name + "/BrokenPieces"}
    fields.update(element_fields or {})
    look_obj = part_look(name, look_extent or size)
    box = comp("BoxCollider2D", size=list(size), **({"offset": list(offset)} if offset else {}))
    return {
        "name": name, "layer": PART_LAYER,
        "components": [body(mass), box, comp("RoverPhysicsElement", **fields)] + behaviours,
        "children": [look_obj] + list(extra_children) + [pieces(name, size[0], size[1], offset=offset or (0, 0))],
    }


def frame(name, size, mass):
    return block(name, size, mass, [comp("RoverPartFrameSpecialPhysics", RoverPhysicsElement=name + ":RoverPhysicsElement")])


def battery(name, size, mass, kind="RoverPartBatterySpecialPhysics"):
    t = block(name, size, mass, [comp(kind, _roverPhysicsElement=name + ":RoverPhysicsElement")])
    battery_gauge(t, name)
    return t


CELL_GREEN = "#4CC46B"


def battery_gauge(t, name):
    """The charge gauge over the battery art's window: a dark backing and one cell over each green cell
    the art prints, emptying one after another with the rover's energy (idempotent). The gauge goes
    when the battery is lost."""
    with open(os.path.join(ART, name + ".svg")) as f:
        svg = f.read()
    vb = [float(v) for v in re.search(r'viewBox="([^"]+)"', svg).group(1).split()]
    rects = [dict(re.findall(r'(\w+)="([^"]*)"', r)) for r in re.findall(r"<rect[^>]*>", svg)]
    cells = [r for r in rects if r.get("fill") == CELL_GREEN]
    # The dark backing lies just under the printed cells (the art's rounded window stays as drawn).
    x0, y0 = min(float(r["x"]) for r in cells), min(float(r["y"]) for r in cells)
    x1 = max(float(r["x"]) + float(r["width"]) for r in cells)
    y1 = max(float(r["y"]) + float(r["height"]) for r in cells)
    window = {"x": x0, "y": y0, "width": x1 - x0, "height": y1 - y0}
    look_obj = next(c for c in t["children"] if c["name"] == "Look")
    sx, sy = look_obj["transform"]["scale"][:2]
    sw, sh = sprite_units(name)
    unit = 8 / 50.0  # Fx/square's side

    def place(r):
        x, y, w, h = (float(r[k]) for k in ("x", "y", "width", "height"))
        cx, cy = ((x + w / 2) / vb[2] - 0.5) * sw * sx, (0.5 - (y + h / 2) / vb[3]) * sh * sy
        return [round(cx, 4), round(cy, 4)], [round(w / vb[2] * sw * sx / unit, 4), round(h / vb[3] * sh * sy / unit, 4)]

    (wx, wy), wscale = place(window)
    cell_objs = []
    for i, r in enumerate(cells):
        (x, y), scale = place(r)
        cell_objs.append({"name": "Cell%d" % i, "transform": {"position": [round(x - wx, 4), round(y - wy, 4), 0], "scale": scale + [1]},
                          "components": [comp("SpriteRenderer", sprite="Fx/square", sortingLayer="Rover", sortingOrder=3, color=CELL_GREEN),
                                         comp("PingPongAnimation")]})
    window_obj = {"name": "Window", "transform": {"scale": wscale + [1]},
                  "components": [comp("SpriteRenderer", sprite="Fx/square", sortingLayer="Rover", sortingOrder=2, color="#20242C")]}
    gauge = {"name": "Gauge", "transform": {"position": [wx, wy, 0]}, "components": [comp("BatteryViewRover")],
             "children": [window_obj, {"name": "Cells", "children": cell_objs}]}
    t["children"] = [c for c in t["children"] if c["name"] != "Gauge"]
    t["children"].insert(t["children"].index(look_obj) + 1, gauge)
    for c in t["components"]:
        if c["type"] in ("RoverPartBatterySpecialPhysics", "RoverPartSpeedPackBatterySpecialPhysics"):
            c.setdefault("fields", {})["_objectsToDisableOnBroke"] = [name + "/Gauge"]


def package(name, size, mass, behaviours=()):
    return block(name, size, mass, list(behaviours), look_extent=PACKAGE_LOOK)


def lamp(name):
    t = block(name, (0.9, 0.9), 6, [comp("RoverPartLampSpecialPhysics", _roverPhysicsElement=name + ":RoverPhysicsElement",
                                           minIntensity=0.4, maxIntensity=1.2), comp("PartLightLook", _lamp=name + ":RoverPartLampSpecialPhysics",
                                                                                   _lights=[name + "/Light:Light2D"], _glow=name + "/Halo:SpriteRenderer")])
    t["children"].insert(1, {"name": "Light", "transform": {"position": [0, 0.1, 0]},
                             "components": [comp("Light2D", type="Point", color=rgba(1.0, 0.85, 0.55, 1), intensity=1,
                                                 innerRadius=0.5, outerRadius=4)]})
    t["children"].insert(2, {"name": "Halo", "transform": {"position": [0, 0.1, 0], "scale": [6, 6, 1]},
                             "components": [comp("SpriteRenderer", sprite="Fx/soft_dot", sortingLayer="Rover", sortingOrder=1,
                                                 color=rgba(1.0, 0.85, 0.5, 0.35))]})
    return t


def pilot(cockpit):
    """The pilot ragdoll of a cockpit (the starter's, which the race is tuned with)."""
    with open(os.path.join(CONTENT, "parts", "physics", "part_terra_cockpit_starter.json")) as f:
        starter = json.load(f)
    p = copy.deepcopy(next(c for c in starter["children"] if c["name"] == "Pilot"))
    text = json.dumps(p).replace("part_terra_cockpit_starter/", cockpit + "/").replace('"part_terra_cockpit_starter"', '"%s"' % cockpit)
    return dress_pilot(seat_pilot(json.loads(text)))


def scale_geometry(o, k):
    """Grows an object's children, their colliders, joint anchors and looks by k about its origin."""
    for c in o.get("components", []):
        f = c.get("fields", {})
        for key in ("size", "offset", "anchor", "connectedAnchor"):
            if key in f:
                f[key] = [round(v * k, 4) for v in f[key]]
        for key in ("radius", "distance"):
            if key in f:
                f[key] = round(f[key] * k, 4)
    for child in o.get("children", []):
        t = child.setdefault("transform", {})
        if "position" in t:
            t["position"] = [round(v * k, 4) for v in t["position"][:2]] + t["position"][2:]
        if "scale" in t:
            t["scale"] = [round(v * k, 4) for v in t["scale"][:2]] + t["scale"][2:]
        scale_geometry(child, k)
        if not t:
            del child["transform"]


def seat_pilot(p):
    """The ragdoll at the garage figure's size, on the cabin's seat (idempotent)."""
    head = next(c for c in p["children"] if c["name"] == "Head")
    r = next(c for c in head["components"] if c["type"] == "CircleCollider2D")["fields"]["radius"]
    k = PILOT_DRAWN_HEAD * PILOT_SCALE / r
    if abs(k - 1) > 1e-6:
        scale_geometry(p, k)
    p.setdefault("transform", {})["position"] = [PILOT_SEAT[0], PILOT_SEAT[1], 0]
    return p


# Glassy green flakes knocked off the acid roof by a hit.
ROOF_SHARDS = {"sprite": "Fx/square", "sortingLayer": "Rover", "sortingOrder": 12, "simulationSpace": "World",
               "looping": False, "playOnAwake": False, "emission": False, "rateOverTime": 0, "duration": 1,
               "startLifetime": [0.35, 0.6], "startSpeed": [2, 4.5], "startSize": [0.05, 0.11], "startRotation": [0, 360],
               "startColor": {"min": "#B6FF3B", "max": "#6BA368"}, "gravityModifier": 0.8, "maxParticles": 60,
               "shape": {"shape": "Circle", "radius": 0.1}, "rotationOverLifetime": 540,
               "colorOverLifetimeEnabled": True, "colorOverLifetime": {"colors": [[0, "#FFFFFF"], [1, "#FFFFFF"]], "alphas": [[0, 1], [1, 0]]}}


def cockpit(name, roof=None):
    behaviours, extra = [], []
    if roof == "ice":
        behaviours.append(comp("RoverPartIceCockpitSpecialPhysics", _roverPhysicsElement=name + ":RoverPhysicsElement",
                               _pilotController=name + "/Pilot:PilotController", _roofObject=name + "/Roof",
                               _brokenPartsParent=name + "/RoofPieces", roofJointsDurability=1.5,
                               _mainPartSpriteRenderer=name + "/Look:SpriteRenderer", _activeSprite="Parts/" + name,
                               _brokenSprite="Parts/part_ice_cockpit_broken"))
    elif roof == "acid":
        # The acid roof shows its own damage, hands it to the dirt overlay and throws shards where it is hit.
        behaviours.append(comp("RoverPartAcidCockpitSpecialPhysics", _roverPhysicsElement=name + ":RoverPhysicsElement",
                               _pilotController=name + "/Pilot:PilotController", _roofObject=name + "/Roof",
                               _mainPartSpriteRenderer=name + "/Look:SpriteRenderer", _activeSprite="Parts/" + name,
                               _damagedSprite1="Parts/part_acid_cockpit_damaged1", _damagedSprite2="Parts/part_acid_cockpit_damaged2",
                               _damagedSprite3="Parts/part_acid_cockpit_damaged3", _damageParticleSystem=name + "/Shards:SnowImpactParticleSystem",
                               _roverPartDirtFX=name + ":RoverPartDirtFX"))
        extra.append({"name": "Shards", "components": [comp("ParticleSystem", **ROOF_SHARDS), comp("SnowImpactParticleSystem")]})
    if roof:
        behaviours.append(comp("FixedJoint2D", connectedBody=name + "/Roof"))
        extra.append({"name": "Roof", "layer": PART_LAYER, "transform": {"position": [COCKPIT_ROOF_AT[0], COCKPIT_ROOF_AT[1], 0]},
                      "components": [body(1), comp("BoxCollider2D", size=list(COCKPIT_ROOF))]})
        if roof == "ice":
            shards = []
            for i, x in enumerate((-0.4, 0.1, 0.6)):
                shards.append({"name": "Shard%d" % i, "layer": PIECE_LAYER, "transform": {"position": [x, COCKPIT_ROOF_AT[1], 0]},
                               "components": [body(0.3), comp("BoxCollider2D", size=[0.25, 0.15])],
                               "children": [look("Fx/square", (3, 1.8), 2, color=rgba(0.75, 0.9, 1.0, 0.8))]})
            extra.append({"name": "RoofPieces", "active": False, "children": shards})
    t = block(name, COCKPIT_HULL, 10, behaviours, extra, offset=COCKPIT_HULL_OFFSET, look_extent=COCKPIT_CELLS)
    t["children"].insert(1, pilot(name))
    return t


def wheel(name, torque, brake, speed, back, spring_lo, spring_hi, tyre_mass=5, friction=1.0):
    with open(os.path.join(CONTENT, "parts", "physics", "part_terra_wheel_basic.json")) as f:
        t = json.load(f)
    t = json.loads(json.dumps(t).replace("part_terra_wheel_basic", name))
    w = next(c for c in t["components"] if c["type"] == "RoverPartWheelSpecialPhysics")
    w["fields"].update({"MaxWheelMotorTorque": torque, "BreakingMotorTorque": brake, "_maxWheelMotorSpeed": speed,
                        "_maxWheelMotorBackSpeed": back})
    w["fields"]["SpringForceCurve"][0][1], w["fields"]["SpringForceCurve"][1][1] = spring_lo, spring_hi
    tyre = next(c for c in t["children"] if c["name"] == "Tyre")
    rb = next(c for c in tyre["components"] if c["type"] == "Rigidbody2D")
    rb["fields"]["mass"] = tyre_mass
    rb["fields"]["material"]["friction"] = friction
    return fit_wheel(t)


def fit_wheel(t):
    """The tyre at the garage wheel's size."""
    tyre = next(c for c in t["children"] if c["name"] == "Tyre")
    next(c for c in tyre["components"] if c["type"] == "CircleCollider2D")["fields"]["radius"] = WHEEL_RADIUS
    return t


def add_wheel_looks(t, name):
    tyre = next(c for c in t["children"] if c["name"] == "Tyre")
    r = next(c for c in tyre["components"] if c["type"] == "CircleCollider2D")["fields"]["radius"]
    sw, _ = sprite_units(name)
    # The garage sprite's tyre fills 95 % of its width.
    tyre["children"] = [c for c in tyre.get("children", []) if c["name"] != "Look"]
    tyre["children"].insert(0, look("Parts/" + name, (2 * r / (sw * 0.95),) * 2, 0))
    # The hub: a cap on its own hinge at the tyre's centre, turning with the tyre (limits closed);
    # its connected anchor shows a bent hub.
    t["children"] = [c for c in t["children"] if c["name"] != "Hub"]
    # Its small disc collides with nothing (shadow layer) but gives the body a shape's mass and inertia.
    t["children"].append({"name": "Hub", "layer": SHADOW_LAYER, "components": [
        body(0.1), comp("CircleCollider2D", radius=round(r * 0.35, 4)),
        comp("HingeJoint2D", connectedBody=name + "/Tyre", anchor=[0, 0], connectedAnchor=[0, 0],
                        autoConfigureConnectedAnchor=False, useLimits=True, limits={"min": 0, "max": 0})],
        "children": [look("Parts/wheel_hub_cap", (r * 0.7,) * 2, 2)]})
    # The axle block stays unseen behind the tyre.
    add_wheel_fx(t, "Tyre")


def with_look(t, name):
    """Adds the look of a hand-made template again (idempotent)."""
    t["children"] = [c for c in t.get("children", []) if c["name"] not in ("Look", "Lamp")]
    if name == "part_terra_wheel_basic":
        add_wheel_looks(fit_wheel(t), name)
        return t
    box = next(c for c in t["components"] if c["type"] == "BoxCollider2D")["fields"]
    if name == "pp_terra_crate":
        box["size"] = list(PACKAGE_BODY)
    if name == "part_terra_cockpit_starter":
        box["size"], box["offset"] = list(COCKPIT_HULL), list(COCKPIT_HULL_OFFSET)
        at = next(i for i, c in enumerate(t["children"]) if c["name"] == "BrokenPieces")
        t["children"][at] = pieces(name, COCKPIT_HULL[0], COCKPIT_HULL[1], offset=COCKPIT_HULL_OFFSET)
        seat_pilot(next(c for c in t["children"] if c["name"] == "Pilot"))
    extent = {"part_terra_cockpit_starter": COCKPIT_CELLS, "pp_terra_crate": PACKAGE_LOOK}.get(name, box["size"])
    t["children"].insert(0, part_look(name, extent))
    if name == "part_terra_battery_small":
        battery_gauge(t, name)
    for p in next((c for c in t["children"] if c["name"] == "BrokenPieces"), {"children": []})["children"]:
        size = next(c for c in p["components"] if c["type"] == "BoxCollider2D")["fields"]["size"]
        p["children"] = [look("Fx/square", (size[0] * 12, size[1] * 12), 0, color=rgba(0.45, 0.33, 0.22, 1))]
    if name == "part_terra_cockpit_starter":
        dress_pilot(next(c for c in t["children"] if c["name"] == "Pilot"))
        t["components"] = [c for c in t["components"] if c["type"] not in ("RoverPartStarterCockpitSpecialPhysics", "PartLightLook")]
        # The warning lamp animates its glow and light itself (unseen by day).
        t["components"].append(comp("RoverPartStarterCockpitSpecialPhysics", _roverPhysicsElement=name + ":RoverPhysicsElement",
                                    lampAnimationTime=1.0, lampSprite=name + "/Lamp:SpriteRenderer",
                                    lampLight=name + "/Lamp/Light:Light2D"))
        t["children"].insert(1, {"name": "Lamp", "transform": {"position": [0.3, 0.9, 0], "scale": [4, 4, 1]},
                                 "components": [comp("SpriteRenderer", sprite="Fx/soft_dot", sortingLayer="Rover", sortingOrder=3,
                                                     color=rgba(1.0, 0.55, 0.2, 0.85))],
                                 "children": [{"name": "Light", "components": [
                                     comp("Light2D", type="Point", color=rgba(1.0, 0.6, 0.25, 1), intensity=0, innerRadius=0.3, outerRadius=3)]}]})
    return t


def shadow_item(name, physics):
    """The part's shadow item, of the kind the recorder gives the race part (race/shadow): wheels and
    tracks turn their tyres or rollers, propellers their blade, boosters show their flame while
    boosting."""
    names = [c["name"] for c in physics.get("children", [])]
    rollers = [n for n in names if re.fullmatch(r"Roller\d+", n)]
    if "Tyre" in names:
        if "Hub" in names:
            return comp("RoverShadowWheelWithHubItem", _wheels=[name + "/Tyre"], _hub=name + "/Hub")
        return comp("RoverShadowSimpleWheelItem", _wheels=[name + "/Tyre"])
    if rollers:
        return comp("RoverShadowSimpleWheelItem", _wheels=[name + "/" + r for r in rollers])
    if "Blade" in names:
        return comp("RoverShadowPropellerItem", _propeller=name + "/Blade/BladeLook")
    if "Flame" in names:
        return comp("RoverShadowToggleItem", _stateOn=name + "/Flame")
    return comp("RoverShadowBaseItem")


def shadow(name, physics):
    """The shadow template: the physics template's looks, translucent, with the shadow item."""
    def strip(o):
        out = {"name": o["name"], "layer": SHADOW_LAYER}
        if "transform" in o:
            out["transform"] = o["transform"]
        comps = []
        for c in o.get("components", []):
            if c["type"] == "SpriteRenderer" and not c["fields"].get("sprite", "").startswith("Fx/"):
                f = dict(c["fields"])
                f.pop("material", None)
                f["color"] = SHADOW_TINT
                f["sortingOrder"] = f.get("sortingOrder", 0) - 50
                comps.append(comp("SpriteRenderer", **f))
        if comps:
            out["components"] = comps
        kids = [strip(k) for k in o.get("children", []) if k["name"] not in ("BrokenPieces", "RoofPieces", "Pilot", "Roof", "Dirt", "FX", "FluidCamera")]
        kids = [k for k in kids if "components" in k or "children" in k]
        if kids:
            out["children"] = kids
        return out

    s = strip(physics)
    s["components"] = [shadow_item(name, physics)] + s.get("components", [])
    by_name = {k["name"]: k for k in physics.get("children", [])}
    kids = s.setdefault("children", [])
    if "BeltLine" in by_name:
        # The caterpillar track: its belt line laid through points standing where the physics part's
        # belt followers put them (round its rollers), its tread scrolled by the first roller's turn.
        points = []
        for k in physics["children"]:
            follower = next((c for c in k.get("components", []) if c["type"] == "TransformFollower"), None)
            if not follower:
                continue
            roller = by_name[follower["fields"]["_targetRollerTransform"].split("/")[-1]]
            kids.append({"name": k["name"], "layer": SHADOW_LAYER, "transform": {"position": roller["transform"]["position"]},
                         "children": [{"name": p["name"], "layer": SHADOW_LAYER, "transform": p["transform"]} for p in k.get("children", [])]})
            points += ["%s/%s/%s" % (name, k["name"], p["name"]) for p in k.get("children", [])]
        line = dict(next(c for c in by_name["BeltLine"]["components"] if c["type"] == "LineRenderer")["fields"])
        line["sortingOrder"] = line.get("sortingOrder", 0) - 50
        line["color"] = SHADOW_TINT
        kids.append({"name": "BeltLine", "layer": SHADOW_LAYER, "components": [comp("LineRenderer", **line)]})
        s["components"].append(comp("RoverShadowTrackItem", trackLineRenderer=name + "/BeltLine:LineRenderer",
                                    wheel=name + "/Roller0", trackPoints=points, rotationMultiplier=0.25))
    if "Chain" in by_name:
        # The saw's chain runs from the shadow's start.
        line = dict(next(c for c in by_name["Chain"]["components"] if c["type"] == "LineRenderer")["fields"])
        line["sortingOrder"] = line.get("sortingOrder", 0) - 50
        line["color"] = SHADOW_TINT
        kids.append({"name": "Chain", "layer": SHADOW_LAYER, "components": [comp("LineRenderer", **line)]})
        s["components"].append(comp("RoverShadowChainItem", lineRenderer=name + "/Chain:LineRenderer", speed=-8))
    if "Flame" in by_name:
        # The boost flame, shown while the recorded run boosted.
        flame = by_name["Flame"]
        kids.append({"name": "Flame", "layer": SHADOW_LAYER, "active": False, "transform": flame.get("transform", {}),
                     "children": [{"name": "Glow", "layer": SHADOW_LAYER, "transform": {"position": [0, 0.35, 0], "scale": [2.2, 5, 1]},
                                   "components": [comp("SpriteRenderer", sprite="Fx/soft_dot", sortingLayer="Rover", sortingOrder=-52,
                                                       color="#FFB36BA0")]}]})
    if not kids:
        del s["children"]
    # The shadow pilot: the race pilot's seated figure without the ragdoll's bodies, with its skinner,
    # so that the replay dresses it in the recorded outfit.
    race_pilot = next((c for c in physics.get("children", []) if c["name"] == "Pilot"), None)
    if race_pilot:
        figure = strip(race_pilot)
        figure["components"] = [comp("PilotSkinner", **c["fields"]) for c in race_pilot.get("components", []) if c["type"] == "PilotSkinner"]
        s.setdefault("children", []).append(figure)
    return s


def parts():
    t = {}
    t["part_sand_frame_steel"] = frame("part_sand_frame_steel", (1.0, 1.0), 14)
    t["part_acid_frame_plate"] = frame("part_acid_frame_plate", (1.9, 0.9), 16)
    t["part_terra_repair_kit"] = block("part_terra_repair_kit", (0.9, 0.9), 8,
                                       [comp("RoverPartRepairKitSpecialPhysics", RoverPhysicsElement="part_terra_repair_kit:RoverPhysicsElement")])
    t["part_cave_lamp"] = lamp("part_cave_lamp")
    t["part_sand_battery_large"] = battery("part_sand_battery_large", (1.9, 0.9), 16)
    t["part_ice_battery_cold"] = battery("part_ice_battery_cold", (1.9, 0.9), 16)
    t["part_speedpack_battery"] = battery("part_speedpack_battery", (0.9, 0.9), 10, "RoverPartSpeedPackBatterySpecialPhysics")
    t["part_terra_cargo_box"] = package("part_terra_cargo_box", (1.9, 1.9), 20)
    for pid, mass in (("pp_terra_barrel", 10), ("pp_sand_vase", 8), ("pp_cave_ore", 14), ("pp_ice_crystal", 9), ("pp_acid_canister", 10)):
        t[pid] = package(pid, PACKAGE_BODY, mass)
    t["pp_sand_bomb"] = package("pp_sand_bomb", PACKAGE_BODY, 10, [comp("RoverPartCargoBombSpecialPhysics", _rpe="pp_sand_bomb:RoverPhysicsElement")])
    t["part_ice_cockpit"] = cockpit("part_ice_cockpit", "ice")
    t["part_acid_cockpit"] = cockpit("part_acid_cockpit", "acid")
    t["part_speedpack_cockpit"] = cockpit("part_speedpack_cockpit")
    t["part_speedpack_wheel"] = wheel("part_speedpack_wheel", 360, 180, 52.0, -24.0, 5, 14, friction=1.1)
    t["part_xmas_wheel"] = wheel("part_xmas_wheel", 320, 160, 46.0, -23.0, 4, 12, friction=1.2)
    for k in ("part_speedpack_wheel", "part_xmas_wheel"):
        add_wheel_looks(t[k], k)
    return t


CRACKS = [
    "M 70 40 L 86 60 L 80 78 L 98 96",
    "M 150 34 L 134 52 L 142 70 L 124 90",
    "M 110 30 L 104 50 L 116 64 L 108 84 M 104 50 L 88 46",
]


def variant(base, out, extra, drop_glass=False):
    """A copy of a part's art with extra shapes laid over it (and its glass taken out)."""
    with open(os.path.join(ART, base + ".svg")) as f:
        text = f.read()
    if drop_glass:
        text = re.sub(r'<path d="M 44 106[^>]*/>', '<path d="M 44 106 L 56 42 Q 60 30 76 30 L 146 30 Q 162 30 164 46 L 168 106 Z" fill="#2B3440"/>', text)
        text = re.sub(r'<path d="M 60 44[^>]*/>', "", text)
    text = text.replace("</svg>", extra + "</svg>")
    with open(os.path.join(ART, out + ".svg"), "w") as f:
        f.write(text)


def crack(d):
    return ('<path d="%s" fill="none" stroke="#1E2416" stroke-width="5" stroke-linecap="round" stroke-linejoin="round"/>'
            '<path d="%s" fill="none" stroke="#FFFFFF" stroke-width="1.6" opacity="0.55" stroke-linecap="round"/>\n') % (d, d)


def write_art():
    # The acid roof: one more crack with every hit, the last one with the glass gone.
    for n in (1, 2):
        variant("part_acid_cockpit", "part_acid_cockpit_damaged%d" % n, "".join(crack(c) for c in CRACKS[:n]))
    variant("part_acid_cockpit", "part_acid_cockpit_damaged3",
            '<path d="M 44 106 L 50 80 L 62 90 L 58 62 L 76 72 L 80 40 L 96 58 L 112 34 L 124 60 L 146 38 L 150 70 L 166 62 L 168 106 Z" fill="#2B2438" opacity="0.85"/>\n', False)
    # The ice roof once broken: the frame with jagged shards left in it.
    variant("part_ice_cockpit", "part_ice_cockpit_broken",
            '<path d="M 44 106 L 52 70 L 62 84 L 58 48 L 72 62 L 76 34 Z" fill="#BFEFFF" opacity="0.9" stroke="#6E8CA3" stroke-width="2"/>'
            '<path d="M 168 106 L 162 64 L 150 80 L 148 40 L 136 56 L 140 32 L 164 46 Z" fill="#BFEFFF" opacity="0.9" stroke="#6E8CA3" stroke-width="2"/>\n', True)
    # The wheels' hub cap: a gold cap with five bolts, lit from the upper left.
    bolts = "".join('<circle cx="%.1f" cy="%.1f" r="5" fill="#8F6B1E"/>' % (50 + 26 * math.cos(math.radians(90 + 72 * i)),
                                                                           50 - 26 * math.sin(math.radians(90 + 72 * i))) for i in range(5))
    with open(os.path.join(ART, "wheel_hub_cap.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="50" height="50" viewBox="0 0 100 100">\n'
                '<defs><linearGradient id="g1" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#F6D280"/>'
                '<stop offset="0.55" stop-color="#F2C14E"/><stop offset="1" stop-color="#BD973D"/></linearGradient></defs>\n'
                '<circle cx="50" cy="50" r="44" fill="url(#g1)" stroke="#7A5A12" stroke-width="6"/>\n' + bolts +
                '\n<circle cx="50" cy="50" r="12" fill="#D9A93A" stroke="#7A5A12" stroke-width="3"/>'
                '<ellipse cx="36" cy="32" rx="14" ry="8" fill="#FFFFFF" opacity="0.35"/>\n</svg>\n')


SEGMENTS = {"a": (9, 8, 31, 8), "b": (31, 8, 31, 30), "c": (31, 30, 31, 52), "d": (9, 52, 31, 52),
            "e": (9, 30, 9, 52), "f": (9, 8, 9, 30), "g": (9, 30, 31, 30)}
DIGITS = {"0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc", "5": "afgcd", "6": "afgedc", "7": "abc",
          "8": "abcdefg", "9": "abcdfg", "minus": "g"}


def write_digits():
    """White segment digits with a dark rim for the floating damage numbers (tinted when drawn)."""
    fx = os.path.join(CONTENT, "Art", "Fx")
    for name, segs in DIGITS.items():
        lines = [SEGMENTS[c] for c in segs]
        rim = "".join('<line x1="%d" y1="%d" x2="%d" y2="%d"/>' % l for l in lines)
        with open(os.path.join(fx, "digit_%s.svg" % name), "w") as f:
            f.write('<svg xmlns="http://www.w3.org/2000/svg" width="12" height="18" viewBox="0 0 40 60">\n'
                    '<g stroke="#2A1A14" stroke-width="12" stroke-linecap="round">' + rim + '</g>\n'
                    '<g stroke="#FFFFFF" stroke-width="6" stroke-linecap="round">' + rim + '</g>\n</svg>\n')


PILOT_DEFS = ('<defs><linearGradient id="g1" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#73ABFF"/>'
              '<stop offset="0.55" stop-color="#3D8BFF"/><stop offset="1" stop-color="#306CC7"/></linearGradient>'
              '<linearGradient id="g2" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#F7F7FA"/>'
              '<stop offset="0.55" stop-color="#F4F4F8"/><stop offset="1" stop-color="#BEBEC1"/></linearGradient>'
              '<linearGradient id="g3" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#636B70"/>'
              '<stop offset="0.55" stop-color="#263238"/><stop offset="1" stop-color="#1E272C"/></linearGradient></defs>')


def write_pilot_art():
    """The race pilot's helmet and suit, cut from the garage figure so both look the same."""
    with open(os.path.join(ART, "pilot_head.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="30" height="30" viewBox="0 0 60 60">\n' + PILOT_DEFS + '\n'
                '<circle cx="30" cy="30" r="27" fill="url(#g2)" stroke="#868688" stroke-width="4" stroke-linejoin="round"/>\n'
                '<path d="M 26 26 Q 42 14 56 26 L 54 40 Q 40 46 28 40 Z" fill="url(#g3)" stroke="#151C1F" stroke-width="2" stroke-linejoin="round"/>\n'
                '<ellipse cx="20" cy="16" rx="8" ry="5" fill="#FFFFFF" opacity="0.5"/>\n</svg>\n')
    with open(os.path.join(ART, "pilot_torso.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="28" height="20" viewBox="0 0 56 40">\n' + PILOT_DEFS + '\n'
                '<rect x="2" y="2" width="52" height="36" rx="14" fill="url(#g1)" stroke="#224C8C" stroke-width="4" stroke-linejoin="round"/>\n'
                '<rect x="7" y="6" width="42" height="3.4" rx="2" fill="#FFFFFF" opacity="0.22"/>\n</svg>\n')


# The seated figure's slots: (slot, skinner field, body it rides on, position on that body, angle, order).
# Back limbs are drawn behind the cockpit's pilot, front limbs over the torso.
PILOT_SLOTS = (
    ("Torso", "_torsoSR", "Body", (0, 0.04), 0, 3), ("Belly", "_bellySR", "Body", (0.02, -0.14), 0, 4),
    ("Ass", "_assSR", "Body", (-0.02, -0.22), 0, 3), ("Neck", "_neckSR", "Body", (0.01, 0.25), 0, 2),
    ("Arm", "_armSR", "Body", (0.05, 0.02), 20, 6), ("ForeArm", "_foreArmSR", "Body", (0.15, -0.08), 0, 6),
    ("BackArm", "_backArmSR", "Body", (-0.01, 0.04), 20, 1), ("BackForearm", "_backForearmSR", "Body", (0.1, -0.05), 0, 1),
    ("Leg", "_legSR", "Body", (0.12, -0.24), 0, 5), ("BackLeg", "_backLegSR", "Body", (0.09, -0.21), 0, 1),
    ("Foot", "_footSR", "Body", (0.3, -0.3), 0, 5), ("BackFoot", "_backFootSR", "Body", (0.27, -0.27), 0, 0),
    ("Head", "_headSR", "Head", (0, 0), 0, 4),
)
PILOT_SUIT = "rookie"  # the suit the figure wears before the player's skins are applied


def dress_pilot(p):
    """Every slot of the figure on the body it rides on, dressed in the first suit (idempotent); the
    slots were placed for the ragdoll as first drawn and grow with it."""
    root = p["components"][0]["fields"]["_head"].split("/Pilot/")[0]
    names = {slot for slot, *_ in PILOT_SLOTS} | {"Look"}
    for part in ("Body", "Head"):
        o = next(c for c in p["children"] if c["name"] == part)
        o["children"] = [c for c in o.get("children", []) if c["name"] not in names]
    fields = {}
    for slot, field, part, (x, y), angle, order in reversed(PILOT_SLOTS):
        o = next(c for c in p["children"] if c["name"] == part)
        name = "Look" if slot in ("Torso", "Head") else slot
        child = look("Pilot/%s_%s" % (PILOT_SUIT, slot), (PILOT_SCALE, PILOT_SCALE), order, name=name)
        child["transform"]["position"] = [round(x * PILOT_SCALE, 4), round(y * PILOT_SCALE, 4), 0]
        if angle:
            child["transform"]["rotation"] = angle
        o["children"].insert(0, child)
        fields[field] = "%s/Pilot/%s/%s:SpriteRenderer" % (root, part, name)
    p["components"] = [c for c in p["components"] if c["type"] != "PilotSkinner"]
    p["components"].append(comp("PilotSkinner", **dict(sorted(fields.items()))))
    head_bang(p, root)
    return p


# After a knock the pilot sees stars: they twinkle round the helmet while a hit burst pops above it.
HEADBANG_STARS = {"sprite": "Fx/star", "sortingLayer": "Rover", "sortingOrder": 20, "simulationSpace": "Local",
                  "looping": True, "duration": 1, "startLifetime": [0.5, 0.8], "startSpeed": [0.2, 0.4],
                  "startSize": [0.26, 0.36], "startRotation": [0, 360], "maxParticles": 40, "rateOverTime": 16,
                  "shape": {"shape": "Circle", "radius": 0.34, "radiusThickness": 0},
                  "rotationOverLifetime": 240, "sizeOverLifetimeEnabled": True,
                  "sizeOverLifetime": {"curve": [[0, 0, 4, 4], [0.35, 1, 0, 0], [1, 0, -2, -2]]}}


def head_bang(p, root):
    """The head-bang stars and hit burst on the pilot's head, shown by a knock (idempotent)."""
    head = next(c for c in p["children"] if c["name"] == "Head")
    head["children"] = [c for c in head.get("children", []) if c["name"] not in ("HeadbangStars", "HitText")]
    head["children"].append({"name": "HeadbangStars", "active": False, "transform": {"position": [0, 0.12, 0]},
                             "components": [comp("ParticleSystem", **HEADBANG_STARS)]})
    burst = look("Fx/hit_burst", (0.7, 0.7), 21, name="HitText")
    burst["active"] = False
    burst["transform"]["position"] = [0.42, 0.5, 0]
    head["children"].append(burst)
    f = p["components"][0]["fields"]
    f.update({"_heroBody": root + "/Pilot/Body", "pilotSkinner": root + "/Pilot:PilotSkinner",
              "HeadbangStarsParticles": root + "/Pilot/Head/HeadbangStars:ParticleSystem",
              "HeadbangHitTextParticles": root + "/Pilot/Head/HitText"})


def write(path, obj):
    with open(path, "w") as f:
        json.dump(obj, f, indent=1)
        f.write("\n")


def main():
    write_art()
    write_digits()
    write_pilot_art()
    phys_dir = os.path.join(CONTENT, "parts", "physics")
    shadow_dir = os.path.join(CONTENT, "parts", "shadow")
    os.makedirs(shadow_dir, exist_ok=True)
    templates = parts()
    for pid in TUNED:
        with open(os.path.join(phys_dir, pid + ".json")) as f:
            templates[pid] = with_look(json.load(f), pid)
    entries = {}
    for pid in sorted(templates):
        add_part_fx(templates[pid])
        write(os.path.join(phys_dir, pid + ".json"), templates[pid])
        write(os.path.join(shadow_dir, pid + ".json"), shadow(pid, templates[pid]))
        if pid not in TUNED:
            entries[PHYSICS_ADDR.format(pid)] = "parts/physics/%s.json" % pid
        entries[SHADOW_ADDR.format(pid)] = "parts/shadow/%s.json" % pid
    # The special parts' race templates are written apart (special_parts.py); their shadows are made here.
    for fname in sorted(os.listdir(phys_dir)):
        pid = fname[:-len(".json")]
        if not fname.endswith(".json") or pid in templates:
            continue
        with open(os.path.join(phys_dir, fname)) as f:
            write(os.path.join(shadow_dir, fname), shadow(pid, json.load(f)))
        entries[SHADOW_ADDR.format(pid)] = "parts/shadow/%s.json" % pid
    entries["Assets/GameData/AAResources/Fx/DamageNumber.prefab"] = "parts/fx/damage_number.json"
    write(os.path.join(CONTENT, "catalogue", "rover_templates.json"), {"entries": entries})


if __name__ == "__main__":
    main()
