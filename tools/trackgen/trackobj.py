"""Track objects: pick-ups with their drawn models, coin groups, signs, the foreground, the
activation list, and the two ground markers of every biome.

dress(track, ...) is run on each generated track: coins in a row become a group that bobs as a
wave, every pick-up draws a model of its own, signs stand by the way, decoration passes in front,
and every track object sleeps until the rover comes within `LOOKAHEAD` of it (the objects are
placed inactive and listed in `_gameObjects` with the x beyond which each wakes).
markers(palettes) gives the templates of the best-run and last-fail markers."""
import math
from trackjson import obj as _obj

# Kinds of track objects that the track wakes one by one; platforms and terrain always stand.
WOKEN = {"CoinLootObst", "HalloweenCandyLootObst", "EnergyLootObst", "BoxLootObst", "SpaceFuelLootObst",
         "LootObstGroup", "TooltipObst", "MoveableObst", "RoverTrackObstacle", "FallingBridgeObst",
         "FallingStonesObst", "GeyserObst", "IceBlockObstacle", "BushesBoneController"}
PICKUPS = {"CoinLootObst", "HalloweenCandyLootObst", "EnergyLootObst", "BoxLootObst", "SpaceFuelLootObst"}
ROW_GAP = 1.5        # coins closer than this form one group
WAKE_MARGIN = 1.0    # an object wakes this far before its left edge comes within the look-ahead
SIGN_BEFORE_CP = 9.0  # a sign stands this far before each checkpoint
FOREGROUND_STEP = (26.0, 44.0)

BIOMES = ("terra", "sand", "ice", "cave", "acid", "halloween", "xmas")


def _kinds(o):
    return {c["type"] for c in o.get("components", [])}


def _x(o):
    return o["transform"]["position"][0]


def _visual(o):
    """Moves the object's sprite onto a child model and points the pick-up at it."""
    comps = o.get("components", [])
    sprites = [c for c in comps if c["type"] == "SpriteRenderer"]
    if not sprites:
        return
    for c in sprites:
        comps.remove(c)
    o.setdefault("children", []).append({"name": o["name"] + "_Visual", "transform": {"position": [0, 0, 0]},
                                         "components": sprites})


def _link(o, path):
    for c in o["components"]:
        if c["type"] in PICKUPS:
            c.setdefault("fields", {})["VisualModel"] = path + "/" + o["name"] + "_Visual"
            c["fields"]["_mainSpriteRenderer"] = path + "/" + o["name"] + "_Visual"


def _left(o):
    """The left edge of what an object draws or touches, roughly: its x less its widest half."""
    half = 0.5
    for c in o.get("components", []):
        f = c.get("fields", {})
        if "radius" in f:
            half = max(half, f["radius"])
        if "size" in f and isinstance(f["size"], list):
            half = max(half, f["size"][0] / 2)
        if "width" in f and isinstance(f["width"], (int, float)):
            half = max(half, f["width"] / 2)
    kids = [_x(k) for k in o.get("children", []) if "transform" in k]
    return _x(o) + min([0.0] + kids) - half


def _sprite(name, layer="Track", order=0, color=None):
    f = {"sprite": "Track/" + name, "sortingLayer": layer, "sortingOrder": order}
    if color:
        f["color"] = color
    return {"type": "SpriteRenderer", "fields": f}


def dress(track, ground_at, checkpoints_x, length, biome, rng):
    root = track["name"]
    fields = track["components"][0]["fields"]
    children = track["children"]

    # coins in a row become a group; the group holds them in track order
    coins = [o for o in children if _kinds(o) & {"CoinLootObst", "HalloweenCandyLootObst"}]
    rows, row = [], []
    for c in coins:
        if row and _x(c) - _x(row[-1]) > ROW_GAP:
            rows.append(row)
            row = []
        row.append(c)
    if row:
        rows.append(row)
    coin_paths = []
    for gi, row in enumerate(rows):
        gx, gy = row[0]["transform"]["position"][:2]
        name = "CoinGroup_%02d" % gi
        path = root + "/" + name
        for c in row:
            children.remove(c)
            p = c["transform"]["position"]
            c["transform"]["position"] = [round(p[0] - gx, 2), round(p[1] - gy, 2), 0]
            _visual(c)
            _link(c, path + "/" + c["name"])
        group = _obj(name, (gx, gy), [{"type": "LootObstGroup", "fields": {
            "_lootObstacles": [path + "/" + c["name"] for c in row], "_reverseEnable": gi % 3 == 2}}], row)
        children.append(group)
        coin_paths += [path + "/" + c["name"] for c in row]
    fields["CoinsList"] = coin_paths

    for o in children:
        if _kinds(o) & {"EnergyLootObst", "BoxLootObst", "SpaceFuelLootObst"}:
            _visual(o)
            _link(o, root + "/" + o["name"])

    # a sign before every checkpoint: the flag ahead
    tips = []
    for i, cx in enumerate(checkpoints_x):
        x = cx - SIGN_BEFORE_CP
        name = "Tooltip_%d" % i
        sign = _obj(name + "_Sign", (0, 0), [_sprite("sign_checkpoint", order=1)])
        children.append(_obj(name, (x, ground_at(x) + 0.05), [
            {"type": "TooltipObst", "fields": {"_signObj": root + "/" + name + "/" + name + "_Sign"}}], [sign]))
        tips.append(root + "/" + name)
    fields["TooltipsList"] = tips

    # foreground: rocks and tufts below the ground line, in front of everything
    fg, fg_pos = [], []
    x = rng.uniform(*FOREGROUND_STEP)
    k = 0
    while x < length + 20:
        art = ("fg_rock_%s" if k % 2 == 0 else "fg_tuft_%s") % biome
        y = ground_at(x) - 1.1 - rng.uniform(0, 0.4)
        name = "Foreground_%02d" % k
        children.append(_obj(name, (x, y), [_sprite(art, layer="Foreground", order=k % 3)]))
        fg.append(root + "/" + name)
        fg_pos.append([round(x, 2), round(y, 2)])
        x += rng.uniform(*FOREGROUND_STEP)
        k += 1
    fields["_foregroundObjects"] = fg
    fields["_foregroundPositions"] = fg_pos

    # every track object sleeps until the rover's look-ahead passes its left edge
    woken = sorted((o for o in children if _kinds(o) & WOKEN), key=_left)
    for o in woken:
        o["active"] = False
    fields["_gameObjects"] = [root + "/" + o["name"] for o in woken]
    fields["_positions"] = [round(_left(o) - WAKE_MARGIN, 2) for o in woken]


def check(mission, track):
    """Broken rules of the activation and foreground lists."""
    problems = []
    where = mission["_id"]
    fields = track["components"][0]["fields"]
    objs = {}

    def walk(o, path):
        p = (path + "/" if path else "") + o["name"]
        objs[p] = o
        for c in o.get("children", []):
            walk(c, p)
    walk(track, "")
    objects, positions = fields.get("_gameObjects", []), fields.get("_positions", [])
    if len(objects) != len(positions):
        problems.append("%s: %d objects to wake but %d positions" % (where, len(objects), len(positions)))
    for path, x in zip(objects, positions):
        o = objs.get(path)
        if o is None:
            problems.append("%s: the object to wake %s is not on the track" % (where, path))
        elif o.get("active", True):
            problems.append("%s: %s is woken by the track but placed awake" % (where, path))
        elif x > _x(o):
            problems.append("%s: %s wakes at x %.1f, past its own x %.1f" % (where, path, x, _x(o)))
    listed = set(objects)
    for o in track.get("children", []):
        if _kinds(o) & WOKEN and track["name"] + "/" + o["name"] not in listed:
            problems.append("%s: %s is a track object the track never wakes" % (where, o["name"]))
    if len(fields.get("_foregroundObjects", [])) != len(fields.get("_foregroundPositions", [])):
        problems.append("%s: the foreground lists differ in length" % where)
    for path in fields.get("TooltipsList", []):
        if "TooltipObst" not in _kinds(objs.get(path, {})):
            problems.append("%s: TooltipsList entry %s has no TooltipObst" % (where, path))
    return problems


# ---- the two markers ------------------------------------------------------------------------------

TITLE = "RECORD"


def _marker(name, kind, palettes):
    """A post with a pennant in each biome's colours; the best-run one carries the star, the
    distance and the record title."""
    visuals, refs = [], {}
    for b in BIOMES:
        pal = palettes.get(b, palettes["terra"])
        vname = "Visual_" + b
        visuals.append(_obj(vname, (0, 0), [_sprite("marker_post", order=5, color="#" + pal[4])],
                            [_obj(vname + "_Pennant", (0.32, 1.25),
                                  [_sprite("marker_pennant_" + kind, order=6, color="#" + pal[5])])], active=False))
        refs["_%sVisual" % b] = name + "/" + vname
    comps = [{"type": "GroundedTrackPointer", "fields": dict(refs)},
             {"type": "BoxCollider2D", "fields": {"isTrigger": True, "size": [0.6, 8], "offset": [0, 2]}}]
    children = visuals
    if kind == "best":
        letters = [_obj("Letter_%d" % i, (-0.55 * (len(TITLE) - 1) / 2 + 0.55 * i, 3.45),
                        [_sprite("title_" + ch.lower(), order=9)]) for i, ch in enumerate(TITLE)]
        children = visuals + [
            _obj("Arrow", (0, 2.25), [_sprite("marker_arrow", order=7)]),
            _obj("WhiteStar", (0, 2.75), [_sprite("marker_star_white", order=7)]),
            _obj("Star", (0, 2.75), [_sprite("marker_star", order=8)]),
            _obj("Mileage", (0, 2.05)),
            _obj("Title", (0, 0), children=letters)]
        comps.append({"type": "BestMileageAnimation", "fields": {
            "_groundedTrackPointer": name,
            "_starObject": name + "/Star", "_whiteStarObject": name + "/WhiteStar", "_arrowObject": name + "/Arrow",
            "_milageText": name + "/Mileage",
            "_recordTitleList": [name + "/Title/Letter_%d" % i for i in range(len(TITLE))]}})
    return {"name": name, "layer": 2, "active": False, "components": comps, "children": children}


# The holiday looks, which no generated track uses yet: (post, pennant) at the palette's places.
HOLIDAYS = {"halloween": ["", "", "", "", "3B2147", "FF8C1A"], "xmas": ["", "", "", "", "1F6B3A", "E63946"]}


def markers(palettes):
    palettes = dict(HOLIDAYS, **palettes)
    return {"BestMileagePointer": _marker("BestMileagePointer", "best", palettes),
            "LastFailPointer": _marker("LastFailPointer", "fail", palettes)}
