#!/usr/bin/env python3
"""Track and background generator.

Makes, for every mission of content/data/AllMissions.json, the track template at the address the
mission names and the background of its biome, from a seed and the biome's style; the output is
kept as content (content/tracks/, content/catalogue/tracks.json). Run it again after a change of
the styles or the catalogue:

    tools/trackgen/trackgen.py [--content DIR] [--check]

--check generates nothing and reports every broken rule of the shipped tracks (exit status 1).
"""
import argparse
import json
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import hazards  # noqa: E402  (the hazards of the later missions)
import trackobj  # noqa: E402  (track objects: pick-up models, groups, signs, foreground, activation)
import tracklook  # noqa: E402  (track looks: backgrounds, scenery, lanterns)
from trackjson import obj  # noqa: E402  (the object records)

TRACKS_FOLDER = "Assets/GameData/AAResources/Tracks/"
BACKGROUNDS_FOLDER = "Assets/GameData/AAResources/Tracks/Backgrounds/"
EXT = ".prefab"

# Terrain layers and ground materials: grass 31, dirt 30, dust 11.
# palette: sky top, sky bottom, far hills, near ground, ground edge, accent
# climb: the steepest the ground may rise or fall, in degrees (the rover a player has on the
# biome's missions climbs it under the location's gravity and on its ground's friction).
STYLES = {
    "terra": dict(palette=["5DA9E9", "CDEBFF", "7FB77E", "5B8C3A", "3E5F2A", "F2C14E"], layer=31,
                  material=("Grass", 0.9), wave=(34.0, 1.0), rough=0.25, step=2.0, climb=14.0),
    "sand": dict(palette=["F6B26B", "FFE5B4", "E69B5A", "D98C3F", "A35F2A", "3AA6B9"], layer=11,
                 material=("Sand", 0.75), wave=(46.0, 1.4), rough=0.15, step=2.0, climb=14.0),
    "cave": dict(palette=["1E1A2E", "3B2F4A", "4A3B52", "6B4E3D", "3A2A22", "FFB347"], layer=30,
                 material=("Stone", 0.85), wave=(40.0, 1.1), rough=0.45, step=1.5, climb=14.0),
    "ice": dict(palette=["9CC9F5", "EAF6FF", "C9DDEE", "F4FAFF", "8DB3D1", "5BC0EB"], layer=30,
                material=("Snow", 0.6), wave=(40.0, 1.3), rough=0.2, step=2.0, climb=11.0),
    "acid": dict(palette=["2B1F3A", "6BA368", "4C6B3C", "5E4B6B", "3B2D47", "B6FF3B"], layer=30,
                 material=("Mud", 0.8), wave=(48.0, 1.5), rough=0.35, step=1.5, climb=13.0),
}
CLIMB_SLACK = 0.5  # degrees the check allows over a style's climb (heights are rounded to 0.01)

START_FLAT = 14.0      # flat ground from x = -10 to here: the garage grid and the start platform
CHUNK = 40.0           # terrain is cut into pieces of this length
CHECKPOINT_HALF = 1.5  # every checkpoint trigger has this half width
CHECKPOINT_WIDTH = 4.0  # the checkpoint platform's width
LEVEL_RAMP = 4.0       # the ground eases from a checkpoint platform's height back to the hills over this
FINISH_FLAT = 16.0     # flat ground either side of the finish


def hexcolor(h, alpha=None):
    return "#" + h.upper() + (alpha if alpha else "")


def biome_of(background):
    return background.split("_", 1)[1]


def surface(style, length, difficulty, rng):
    """Heights along x from -10 to length + 30: flat at the start and the finish, hills between."""
    wl, amp = style["wave"]
    amp *= 0.5 + 0.5 * difficulty
    phase = rng.uniform(0, 2 * math.pi)
    phase2 = rng.uniform(0, 2 * math.pi)
    pts = []
    x = -10.0
    end = length + 30.0
    while x <= end + 1e-6:
        h = 0.0
        if START_FLAT < x < length - FINISH_FLAT:
            ramp = min(1.0, (x - START_FLAT) / 20.0, (length - FINISH_FLAT - x) / 20.0)
            h = amp * (math.sin(2 * math.pi * x / wl + phase) + 0.5 * math.sin(2 * math.pi * x / (wl * 0.47) + phase2))
            h += style["rough"] * difficulty * rng.uniform(-1, 1) * 0.3
            h *= max(0.0, ramp)
        pts.append([round(x, 2), round(h, 2)])
        x += style["step"]
    # smooth the roughness so that no step is steep for the rover
    for _ in range(2):
        pts = [pts[0]] + [[p[0], round((a[1] + 2 * p[1] + b[1]) / 4, 2)] for a, p, b in zip(pts, pts[1:], pts[2:])] + [pts[-1]]
    return ease(pts, style["climb"], ((-10.0, START_FLAT, 0.0), (length - FINISH_FLAT, end, 0.0)))


def limit_climb(pts, degrees, level=()):
    """The heights held within `degrees` of level from one point to the next. `level` lists
    stretches (x0, x1, y) that stay at their height y: every other point is first brought within
    reach of each of them, then each point within reach of the one before (a flattened hill
    follows the wave again as soon as the wave comes back within reach)."""
    rise = math.tan(math.radians(degrees))
    # rounded down to the hundredth, so that the rounding never makes a step steeper
    reach = lambda dx: math.floor(rise * dx * 100) / 100
    out = []
    for x, h in pts:
        for x0, x1, y in level:
            if x0 <= x <= x1:
                h = y
                break
            r = reach(x0 - x if x < x0 else x - x1)
            h = min(max(h, y - r), y + r)
        if out:
            px, ph = out[-1]
            d = reach(x - px)
            h = min(max(h, ph - d), ph + d)
        out.append([x, round(h, 2)])
    return out


def ease(pts, degrees, level=(), rounds=3):
    """The ground held within its climb and its crests and dips rounded off: a sharp crest
    throws a fast rover into the air. The level stretches keep their height."""
    for _ in range(rounds):
        pts = limit_climb(pts, degrees, level)
        pts = [pts[0]] + [[p[0], (a[1] + 2 * p[1] + b[1]) / 4] for a, p, b in zip(pts, pts[1:], pts[2:])] + [pts[-1]]
    return limit_climb(pts, degrees, level)


def steepest(pts):
    """The steepest rise or fall between neighbouring points of a ground line, in degrees."""
    pts = sorted(pts)
    return max((abs(math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))) for a, b in zip(pts, pts[1:]) if b[0] > a[0]),
               default=0.0)


def height_at(pts, x):
    for a, b in zip(pts, pts[1:]):
        if a[0] <= x <= b[0]:
            t = (x - a[0]) / (b[0] - a[0]) if b[0] != a[0] else 0
            return a[1] + (b[1] - a[1]) * t
    return pts[-1][1]


def level_under(pts, x, y, half, ramp=LEVEL_RAMP):
    """The ground at height y under a platform of half width `half` at x, eased back to the hills
    over `ramp` metres either side: no step at the platform's edges for a wheel to hit."""
    out = []
    for px, h in pts:
        d = abs(px - x) - half
        if d <= 0:
            h = y
        elif d < ramp:
            h = y + (h - y) * (d / ramp)
        out.append([px, round(h, 2)])
    return out


def sprite(name, layer="Track", order=0, color=None):
    f = {"sprite": "Track/" + name, "sortingLayer": layer, "sortingOrder": order}
    if color:
        f["color"] = color
    return {"type": "SpriteRenderer", "fields": f}


def slab(width, height, fill, edge, order=1):
    return {"type": "TerrainMesh", "fields": {"points": [[-width / 2, 0], [width / 2, 0]], "depth": height,
                                               "edgeWidth": 0.15, "fillColor": fill, "edgeColor": edge,
                                               "sortingLayer": "Track", "sortingOrder": order}}


def platform(name, kind, x, y, width, pal, extra=()):
    fill, edge = hexcolor(pal[4]), hexcolor(pal[5])
    comps = [{"type": kind},
             {"type": "BoxCollider2D", "fields": {"size": [width, 0.5], "offset": [0, -0.25],
                                                    "material": {"name": "Metal", "friction": 0.8}}},
             slab(width, 0.5, fill, edge)]
    return obj(name, (x, y), comps, extra, layer=30)


def trigger(half):
    return {"type": "BoxCollider2D", "fields": {"isTrigger": True, "size": [half * 2, 6], "offset": [0, 3]}}


def build_track(mission, index, count, rng):
    bg = mission["_backgroundPrefabName"]
    style = STYLES[biome_of(bg)]
    pal = style["palette"]
    length = float(mission["_length"])
    difficulty = index / max(1, count - 1)
    pts = surface(style, length, difficulty, rng)
    mat_name, friction = style["material"]

    # the checkpoints stand on level ground (the loot keeps the heights of the hills)
    n_cp = 1 + int(length // 400)
    cp_at = [round(length * (i + 1) / (n_cp + 1)) for i in range(n_cp)]
    ground = pts
    level = [(-10.0, START_FLAT, 0.0), (length - FINISH_FLAT, length + 30.0, 0.0)]
    for x in cp_at:
        half = CHECKPOINT_WIDTH / 2 + 0.5
        ground = level_under(ground, x, height_at(pts, x), half)
        # one point more either side, so that the ground meets the platform's edges level
        level.append((x - half - style["step"], x + half + style["step"], height_at(pts, x)))
    placed = hazards.plan(mission, biome_of(bg), length, cp_at, random.Random("hazards:" + mission["_id"]))
    stretches, spots = hazards.level_stretches(placed, pts, style["climb"], height_at)
    level += stretches
    ground = ease(ground, style["climb"], level)

    children = []
    # terrain pieces, each overlapping the next by one point so that no seam opens
    start = 0
    n = 0
    while start < len(pts) - 1:
        end = start
        while end < len(pts) - 1 and pts[end + 1][0] - pts[start][0] <= CHUNK:
            end += 1
        piece = ground[start:end + 1]
        children.append(obj("Terrain_%02d" % n, (0, 0), [
            {"type": "EdgeCollider2D", "fields": {"points": piece, "material": {"name": mat_name, "friction": friction}}},
            {"type": "TerrainMesh", "fields": {"points": piece, "depth": 10, "edgeWidth": 0.45,
                                               "fillColor": hexcolor(pal[3]), "edgeColor": hexcolor(pal[4]),
                                               "sortingLayer": "Ground"}}], layer=style["layer"]))
        start = end
        n += 1

    children.append(platform("StartPlatform", "StartObstacle", 0, 0.01, 8, pal))

    checkpoints = []
    for i, x in enumerate(cp_at):
        y = height_at(pts, x)
        name = "Checkpoint_%d" % i
        lamps = [obj("Lamp_%d_%d" % (i, k), (dx, 0), [sprite("lamp", order=2)]) for k, dx in enumerate((-1.6, 1.6))]
        cp = platform(name, "CheckpointObst", x, y + 0.01, CHECKPOINT_WIDTH, pal, lamps)
        cp["components"].append(trigger(CHECKPOINT_HALF))
        children.append(cp)
        checkpoints.append(name)

    fy = height_at(pts, length)
    finish = platform("Finish", "FinishObst", length, fy + 0.01, 6, pal,
                      [obj("Flag", (2.2, 0.96), [sprite("flag", order=3)])])
    finish["components"].append(trigger(2.0))
    children.append(finish)

    coins, energy = [], []
    loot = []
    x = 12.0
    k = 0
    candy = biome_of(bg) == "acid"
    while x < length - 6:
        # a short row of coins every so often, an energy cell now and then
        if rng.random() < 0.55:
            for j in range(rng.randint(3, 6)):
                cx = x + j * 1.2
                if cx >= length - 6:
                    break
                name = "Coin_%03d" % k
                k += 1
                kind = "HalloweenCandyLootObst" if candy and j % 3 == 1 else "CoinLootObst"
                art = "candy" if kind == "HalloweenCandyLootObst" else "coin"
                loot.append(obj(name, (cx, height_at(pts, cx) + 1.4), [
                    {"type": kind, "fields": {"Quantity": 1}},
                    {"type": "CircleCollider2D", "fields": {"isTrigger": True, "radius": 0.35}},
                    sprite(art, order=4)], layer=2))
                coins.append(name)
        elif rng.random() < 0.3:
            name = "Energy_%02d" % len(energy)
            loot.append(obj(name, (x, height_at(pts, x) + 1.6), [
                {"type": "EnergyLootObst", "fields": {"Quantity": 1}},
                {"type": "CircleCollider2D", "fields": {"isTrigger": True, "radius": 0.45}},
                sprite("energy", order=4)], layer=2))
            energy.append(name)
        x += rng.uniform(14, 26)
    children.extend(loot)
    children.extend(hazards.objects(mission["_prefabName"], spots, style["layer"]))

    root = mission["_prefabName"]
    children.extend(tracklook.decorations(root, biome_of(bg), length, lambda x: height_at(ground, x), cp_at, rng))
    track = {
        "name": root,
        "components": [{"type": "TrackObjectsController", "fields": {
            "CheckpointsList": [root + "/" + c for c in checkpoints],
            "LootEnergyList": [root + "/" + e for e in energy],
            "CoinsList": [root + "/" + c for c in coins],
            "Finish": root + "/Finish",
            "ChunkLength": length}}],
        "children": children,
    }
    tracklook.dress_platforms(track, pal[5])
    trackobj.dress(track, lambda at: height_at(ground, at), cp_at, length, biome_of(bg), rng)
    return track


def build_background(name, rng):
    return tracklook.build_background(name, biome_of(name), STYLES[biome_of(name)]["palette"], rng)


def all_objects(o, path=""):
    p = (path + "/" if path else "") + o["name"]
    yield p, o
    for c in o.get("children", []):
        yield from all_objects(c, p)


def check_track(mission, track):
    """Broken rules of one track: the finish near the mission length, unique names, list entries
    that carry the right component, terrain on the terrain layers with a named material."""
    problems = []
    where = mission["_id"]
    objs = dict()
    for p, o in all_objects(track):
        if p in objs:
            problems.append("%s: the name %s is used twice" % (where, p))
        objs[p] = o
    names = [o["name"] for _, o in all_objects(track)]
    if len(names) != len(set(names)):
        problems.append("%s: object names are not unique" % where)
    comp = track["components"][0]["fields"]

    def kinds(path):
        o = objs.get(path)
        return {c["type"] for c in o.get("components", [])} if o else None

    fin = objs.get(comp["Finish"])
    if not fin or "FinishObst" not in kinds(comp["Finish"]):
        problems.append("%s: the finish is missing" % where)
    elif abs(fin["transform"]["position"][0] - mission["_length"]) > 5:
        problems.append("%s: the finish x %.1f is far from the length %d" % (where, fin["transform"]["position"][0], mission["_length"]))
    for key, need in (("CheckpointsList", {"CheckpointObst"}), ("LootEnergyList", {"EnergyLootObst"}),
                      ("CoinsList", {"CoinLootObst", "HalloweenCandyLootObst"})):
        for entry in comp[key]:
            k = kinds(entry)
            if k is None or not (k & need):
                problems.append("%s: %s entry %s lacks %s" % (where, key, entry, "/".join(sorted(need))))
    if not comp["CoinsList"]:
        problems.append("%s: no coins" % where)
    if not any("StartObstacle" in (kinds(p) or ()) for p in objs):
        problems.append("%s: no start platform" % where)
    # a wheel must roll onto a checkpoint platform: no step between its edges and the ground
    ground = [pt for o in objs.values() for c in o.get("components", [])
              if c["type"] == "EdgeCollider2D" for pt in c["fields"]["points"]]
    ground.sort()
    for entry in comp["CheckpointsList"]:
        cp = objs.get(entry)
        if not cp or not ground:
            continue
        x, top = cp["transform"]["position"][:2]
        for edge in (x - CHECKPOINT_WIDTH / 2, x + CHECKPOINT_WIDTH / 2):
            step = top - height_at(ground, edge)
            if step > 0.05:
                problems.append("%s: %s stands %.2f above the ground at x %.1f" % (where, entry, step, edge))
    style = STYLES.get(biome_of(mission["_backgroundPrefabName"]))
    for p, o in objs.items():
        for c in o.get("components", []):
            if c["type"] == "EdgeCollider2D":
                slope = steepest(c["fields"]["points"])
                if style and slope > style["climb"] + CLIMB_SLACK:
                    problems.append("%s: terrain %s climbs %.1f degrees (at most %.1f on %s ground)"
                                    % (where, p, slope, style["climb"], biome_of(mission["_backgroundPrefabName"])))
                if o.get("layer") not in (31, 30, 11):
                    problems.append("%s: terrain %s is not on a terrain layer" % (where, p))
                ground = c["fields"].get("material", {}).get("name")
                if not ground:
                    problems.append("%s: terrain %s has no ground material" % (where, p))
                if ground and style and ground != style["material"][0]:
                    problems.append("%s: terrain %s is %s under the %s background (its ground is %s)"
                                    % (where, p, ground, mission["_backgroundPrefabName"], style["material"][0]))
    problems += trackobj.check(mission, track)
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--content", default=os.path.join(os.path.dirname(__file__), "..", "..", "content"))
    ap.add_argument("--seed", type=int, default=1804)
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    content = os.path.abspath(a.content)
    missions = json.load(open(os.path.join(content, "data", "AllMissions.json")))["Items"]
    if a.check:
        catalogue = json.load(open(os.path.join(content, "catalogue", "tracks.json")))["entries"]
        problems = []
        for m in missions:
            addr = TRACKS_FOLDER + m["_prefabName"] + EXT
            if addr not in catalogue:
                problems.append("%s: no track at %s" % (m["_id"], addr))
                continue
            problems += check_track(m, json.load(open(os.path.join(content, catalogue[addr]))))
            if BACKGROUNDS_FOLDER + m["_backgroundPrefabName"] + EXT not in catalogue:
                problems.append("%s: no background %s" % (m["_id"], m["_backgroundPrefabName"]))
        for p in problems:
            print(p)
        return 1 if problems else 0

    os.makedirs(os.path.join(content, "tracks", "backgrounds"), exist_ok=True)
    tracklook.write_art(content)
    entries = {}
    for i, m in enumerate(missions):
        rng = random.Random("%d:%s" % (a.seed, m["_id"]))
        track = build_track(m, i, len(missions), rng)
        problems = check_track(m, track)
        if problems:
            sys.exit("\n".join(problems))
        rel = "tracks/%s.json" % m["_prefabName"]
        with open(os.path.join(content, rel), "w") as f:
            json.dump(track, f, indent=1)
            f.write("\n")
        entries[TRACKS_FOLDER + m["_prefabName"] + EXT] = rel
    for bg in sorted({m["_backgroundPrefabName"] for m in missions}):
        rng = random.Random("%d:%s" % (a.seed, bg))
        rel = "tracks/backgrounds/%s.json" % bg
        with open(os.path.join(content, rel), "w") as f:
            json.dump(build_background(bg, rng), f, indent=1)
            f.write("\n")
        entries[BACKGROUNDS_FOLDER + bg + EXT] = rel
    os.makedirs(os.path.join(content, "tracks", "markers"), exist_ok=True)
    for name, marker in trackobj.markers({b: s["palette"] for b, s in STYLES.items()}).items():
        rel = "tracks/markers/%s.json" % name
        with open(os.path.join(content, rel), "w") as f:
            json.dump(marker, f, indent=1)
            f.write("\n")
        entries[TRACKS_FOLDER + "Markers/" + name + EXT] = rel
    with open(os.path.join(content, "catalogue", "tracks.json"), "w") as f:
        json.dump({"entries": entries}, f, indent=2)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
