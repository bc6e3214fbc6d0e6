"""Track looks: the four-layer backgrounds of the biomes, the scenery laid along the ground (rows of
props set on a path through the terrain), the lanterns of the dark planets and the floating stones,
and the sprites they are drawn with (content/Art/Track/, rasterised by the atlas step).

Called by trackgen.py: write_art(content) once, decorations(...) for every track,
build_background(...) for every background.
"""
import json
import math
import os

# The biomes lit by a night light (their tracks get lanterns along the way).
NIGHT_BIOMES = {"cave"}
# Floating stones drift over these biomes.
STONE_BIOMES = {"cave", "acid"}

DECOR_LAYER = 25  # track decoration: never touches the rover

# The props of each biome and the part of the sprite that stands on the ground.
PROPS = {
    "terra": ["bush", "flower"],
    "sand": ["cactus", "rock_sand"],
    "ice": ["crystal_ice", "rock_ice"],
    "cave": ["crystal_cave", "mushroom_cave"],
    "acid": ["mushroom_acid", "rock_acid"],
}


def _mix(a, b, t):
    ca = [int(a[i:i + 2], 16) for i in (0, 2, 4)]
    cb = [int(b[i:i + 2], 16) for i in (0, 2, 4)]
    return "".join("%02X" % round(x + (y - x) * t) for x, y in zip(ca, cb))


def _shade(c, k):
    """k < 0 darkens, k > 0 lightens."""
    return _mix(c, "000000" if k < 0 else "FFFFFF", abs(k))


def _grad(gid, top, bottom):
    return ('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#%s"/>'
            '<stop offset="1" stop-color="#%s"/></linearGradient>' % (gid, top, bottom))


def _svg(w, h, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
            '<defs>%s</defs>\n%s\n</svg>\n' % (w, h, w, h, defs, body))


def _art():
    """name -> (svg text, pivot). Sizes are pixels at 100 per unit (drawn at half, rasterised at 2x)."""
    art = {}
    # a lantern post: the glass lit from inside, the light comes from its Light2D
    art["lantern"] = (_svg(40, 180, """
  <rect x="17" y="40" width="6" height="140" rx="2" fill="url(#post)" stroke="#2A2620" stroke-width="2"/>
  <rect x="6" y="34" width="28" height="8" rx="3" fill="#3B3630" stroke="#2A2620" stroke-width="2"/>
  <path d="M9 12 h22 l-3 22 h-16 z" fill="url(#glass)" stroke="#2A2620" stroke-width="2"/>
  <rect x="7" y="5" width="26" height="8" rx="3" fill="#3B3630" stroke="#2A2620" stroke-width="2"/>
  <circle cx="20" cy="22" r="5" fill="#FFF4D6"/>""",
                            _grad("post", "6A625A", "3B3630") + _grad("glass", "FFD37A", "FF9F2E")), (0.5, 0.0))
    # checkpoint lamps: the post with its bulb dark, and the bulb lit (laid over it)
    post = """
  <rect x="20" y="30" width="8" height="130" rx="3" fill="url(#post)" stroke="#2F353C" stroke-width="2"/>
  <rect x="8" y="6" width="32" height="28" rx="8" fill="#3B424A" stroke="#23282D" stroke-width="2"/>"""
    art["lamp_off"] = (_svg(48, 160, post + """
  <circle cx="24" cy="20" r="9" fill="#6B6F73" stroke="#44484C" stroke-width="2"/>""", _grad("post", "7A8590", "4A525B")), (0.5, 0.0))
    art["lamp_on"] = (_svg(48, 160, """
  <circle cx="24" cy="20" r="14" fill="#FFE9A8" opacity="0.45"/>
  <circle cx="24" cy="20" r="9" fill="#FFD36B" stroke="#C9952E" stroke-width="2"/>
  <circle cx="21" cy="17" r="3" fill="#FFFFFF" opacity="0.85"/>"""), (0.5, 0.0))
    # floating stones: a rock with a glowing vein in the biome's accent
    for name, rock, vein in (("stone_cave", "5A4A62", "FFB347"), ("stone_acid", "5E4B6B", "B6FF3B")):
        art[name] = (_svg(120, 90, """
  <path d="M10 38 L30 12 L78 6 L110 30 L102 60 L60 84 L22 70 Z" fill="url(#rock)" stroke="#%s" stroke-width="3"/>
  <path d="M30 14 L78 8 L106 30 L70 26 Z" fill="#FFFFFF" opacity="0.18"/>
  <path d="M34 40 L56 48 L70 40 L88 50" fill="none" stroke="#%s" stroke-width="5" stroke-linecap="round"/>
  <circle cx="56" cy="48" r="4" fill="#FFFFFF" opacity="0.8"/>""" % (_shade(rock, -0.45), vein),
                             _grad("rock", _shade(rock, 0.15), _shade(rock, -0.3))), (0.5, 0.5))
    # props, standing on their bottom edge
    art["bush"] = (_svg(120, 70, """
  <path d="M6 68 C0 40 26 30 36 36 C40 10 78 8 84 30 C100 22 122 40 112 68 Z" fill="url(#g)" stroke="#3E5F2A" stroke-width="3"/>
  <path d="M30 40 C38 26 56 20 70 28" fill="none" stroke="#A9D98C" stroke-width="4" stroke-linecap="round" opacity="0.7"/>""",
                          _grad("g", "8CC66A", "4E7E32")), (0.5, 0.0))
    art["flower"] = (_svg(50, 90, """
  <path d="M25 90 C24 70 26 50 25 36" stroke="#3E5F2A" stroke-width="5" fill="none"/>
  <path d="M25 66 C12 58 8 64 6 70 C14 72 20 70 25 66 Z" fill="#5B8C3A"/>
  <g stroke="#B8862A" stroke-width="2"><circle cx="25" cy="14" r="9" fill="#F2C14E"/><circle cx="13" cy="24" r="9" fill="#F2C14E"/>
  <circle cx="37" cy="24" r="9" fill="#F2C14E"/><circle cx="18" cy="36" r="9" fill="#F2C14E"/><circle cx="32" cy="36" r="9" fill="#F2C14E"/></g>
  <circle cx="25" cy="26" r="7" fill="#D9573B" stroke="#8C3322" stroke-width="2"/>""", ""), (0.5, 0.0))
    art["cactus"] = (_svg(80, 130, """
  <path d="M32 130 V20 a8 8 0 0 1 16 0 V130 Z" fill="url(#c)" stroke="#2E6E4A" stroke-width="3"/>
  <path d="M32 78 H18 a8 8 0 0 1 -8 -8 V44 a6 6 0 0 1 12 0 V66 H32" fill="url(#c)" stroke="#2E6E4A" stroke-width="3"/>
  <path d="M48 64 H60 a8 8 0 0 0 8 -8 V36 a6 6 0 0 0 -12 0 V52 H48" fill="url(#c)" stroke="#2E6E4A" stroke-width="3"/>
  <path d="M37 24 V124" stroke="#8FD4A4" stroke-width="3" opacity="0.6"/>""", _grad("c", "5FB87A", "3A8A58")), (0.5, 0.0))
    for name, col in (("rock_sand", "C9874A"), ("rock_ice", "A9C6DE"), ("rock_acid", "6E5A7E")):
        art[name] = (_svg(110, 60, """
  <path d="M4 60 L14 26 L40 8 L76 12 L102 34 L108 60 Z" fill="url(#r)" stroke="#%s" stroke-width="3"/>
  <path d="M16 26 L40 10 L76 14 L60 24 Z" fill="#FFFFFF" opacity="0.25"/>""" % _shade(col, -0.45),
                          _grad("r", _shade(col, 0.15), _shade(col, -0.25))), (0.5, 0.0))
    for name, col, edge in (("crystal_ice", "BFE9FF", "5BA4CF"), ("crystal_cave", "FFC877", "B86A1C")):
        art[name] = (_svg(90, 120, """
  <path d="M20 120 L10 56 L24 30 L36 60 L34 120 Z" fill="url(#k)" stroke="#%s" stroke-width="3"/>
  <path d="M34 120 L36 40 L48 6 L62 40 L60 120 Z" fill="url(#k)" stroke="#%s" stroke-width="3"/>
  <path d="M60 120 L62 70 L76 50 L84 80 L76 120 Z" fill="url(#k)" stroke="#%s" stroke-width="3"/>
  <path d="M48 10 L52 40 L50 112" stroke="#FFFFFF" stroke-width="3" opacity="0.6" fill="none"/>""" % (edge, edge, edge),
                            _grad("k", _shade(col, 0.4), col)), (0.5, 0.0))
    for name, cap, dots in (("mushroom_cave", "9C6BD3", "FFE2A8"), ("mushroom_acid", "7BC043", "E4FF9E")):
        art[name] = (_svg(90, 100, """
  <path d="M36 100 C34 80 36 60 38 48 H52 C54 60 56 80 54 100 Z" fill="#E9DCC8" stroke="#8E7E68" stroke-width="3"/>
  <path d="M4 52 C4 18 86 18 86 52 Z" fill="url(#m)" stroke="#%s" stroke-width="3"/>
  <circle cx="28" cy="36" r="6" fill="#%s"/><circle cx="52" cy="30" r="5" fill="#%s"/><circle cx="68" cy="42" r="4" fill="#%s"/>""" %
                              (_shade(cap, -0.45), dots, dots, dots), _grad("m", _shade(cap, 0.2), _shade(cap, -0.2))), (0.5, 0.0))
    return art


def write_art(content):
    """The sprites of the track looks and their pivots, into the Track sheet."""
    folder = os.path.join(content, "Art", "Track")
    os.makedirs(folder, exist_ok=True)
    meta_path = os.path.join(folder, "sprites.json")
    meta = json.load(open(meta_path)) if os.path.exists(meta_path) else {}
    sprites = meta.setdefault("sprites", {})
    for name, (svg, pivot) in sorted(_art().items()):
        with open(os.path.join(folder, name + ".svg"), "w") as f:
            f.write(svg)
        sprites[name] = {"pivot": list(pivot)}
    with open(meta_path, "w") as f:
        json.dump(meta, f, indent=1, sort_keys=True)
        f.write("\n")


def _ref(root, path, kind):
    return "%s/%s:%s" % (root, path, kind)


def _neutral_slab(points, depth, edge_w, order, layer="Track"):
    """A platform piece drawn white (the location's colour tints it through its renderer)."""
    return [{"type": "MeshRenderer"},
            {"type": "TerrainMesh", "fields": {"points": points, "depth": depth, "edgeWidth": edge_w, "fillColor": "#FFFFFF",
                                               "fillBottomColor": "#9A9A9A", "edgeColor": "#E6E6E6",
                                               "sortingLayer": layer, "sortingOrder": order}}]


def dress_platforms(track, accent):
    """The platforms' looks: their pieces drawn white for the location's colours (platform, edge,
    fence, flag), and the checkpoint lamps with an off look, an on look and a light."""
    root = track["name"]
    for o in track.get("children", []):
        kinds = [c["type"] for c in o.get("components", [])]
        kind = next((k for k in ("StartObstacle", "CheckpointObst", "FinishObst") if k in kinds), None)
        if not kind:
            continue
        name = o["name"]
        comps = o["components"]
        slab = next(c for c in comps if c["type"] == "TerrainMesh")
        width = slab["fields"]["points"][1][0] - slab["fields"]["points"][0][0]
        half = width / 2
        i = comps.index(slab)
        comps[i:i + 1] = _neutral_slab([[-half, 0], [half, 0]], slab["fields"]["depth"], 0.05, 1)
        edge_name = name + "_Edge"
        o.setdefault("children", []).append({"name": edge_name, "layer": o.get("layer"), "transform": {"position": [0, 0, 0]},
                                             "components": _neutral_slab([[-half, 0], [half, 0]], 0.12, 0.02, 2)})
        fields = comps[kinds.index(kind)].setdefault("fields", {})
        platform = [_ref(root, name, "MeshRenderer")]
        edge = [_ref(root, name + "/" + edge_name, "MeshRenderer")]
        if kind == "StartObstacle":
            fields["_plaform"] = platform + edge
        elif kind == "FinishObst":
            fields["_platformItems"] = platform + edge
            fields["_otherItems"] = [_ref(root, name + "/" + c["name"], "SpriteRenderer") for c in o["children"]
                                     if any(k["type"] == "SpriteRenderer" for k in c.get("components", []))]
        else:
            lamps = [c for c in o["children"] if c["name"].startswith("Lamp_")]
            xs = sorted(c["transform"]["position"][0] for c in lamps)
            fence_name = name + "_Fence"
            o["children"].append({"name": fence_name, "layer": DECOR_LAYER, "transform": {"position": [0, 0, 0]},
                                  "components": _neutral_slab([[xs[0], 1.05], [xs[-1], 1.05]], 0.09, 0.02, 1)})
            for lamp in lamps:
                ln = lamp["name"]
                lp = name + "/" + ln
                lamp["components"] = [{"type": "CheckpointLamp", "fields": {
                    "_disableLampRenderer": _ref(root, lp + "/" + ln + "_Off", "SpriteRenderer"),
                    "_enableLampRenderer": _ref(root, lp + "/" + ln + "_On", "SpriteRenderer"),
                    "_pointLight": _ref(root, lp + "/" + ln + "_Light", "Light2D"),
                    "_enableLightIntensity": 1.4}}]
                lamp["layer"] = DECOR_LAYER
                lamp["children"] = [
                    _decor(ln + "_Off", (0, 0), _sprite("lamp_off", 2)),
                    _decor(ln + "_On", (0, 0), _sprite("lamp_on", 3)),
                    dict(_decor(ln + "_Light", (0, 1.4), [{"type": "Light2D", "fields": {
                        "type": "Point", "color": "#" + accent, "intensity": 0, "innerRadius": 0.3, "outerRadius": 3.5}}]),
                         active=False)]
            fields["_lamps"] = [_ref(root, name + "/" + c["name"], "CheckpointLamp") for c in lamps]
            fields["_plaform"] = platform
            fields["_platformEdges"] = edge
            fields["_fence"] = [_ref(root, name + "/" + fence_name, "MeshRenderer")]


def _decor(name, pos, components, children=(), z=0.0):
    o = {"name": name, "layer": DECOR_LAYER,
         "transform": {"position": [round(pos[0], 2), round(pos[1], 2), z]}}
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def _sprite(name, order, lit_switch=True):
    comps = [{"type": "SpriteRenderer", "fields": {"sprite": "Track/" + name, "sortingLayer": "Track", "sortingOrder": order}}]
    return comps


def _selector(path):
    # lit by the night light and the lamps on dark planets; drawn as they are by day
    return {"type": "LightMaterialSelector", "fields": {"spriteLitMaterial": "Sprite-Lit", "spriteUnlitMaterial": "Sprite-Unlit",
                                                         "targetRender": path + ":SpriteRenderer"}}


def _free(x, keep_clear):
    return all(abs(x - c) > r for c, r in keep_clear)


def decorations(root, biome, length, height_at, checkpoints, rng):
    """The scenery of one track: rows of props set along the ground by a path, lanterns on the dark
    planets, floating stones where the biome has them. `height_at(x)` is the ground's height;
    `checkpoints` the x of the checkpoint platforms (kept clear, like the start and the finish)."""
    keep_clear = [(0.0, 9.0), (length, 10.0)] + [(x, 5.0) for x in checkpoints]
    out = []
    props = PROPS[biome]
    # rows of props: a path through the ground under a stretch of 8 to 14 m, the props spread
    # evenly along it, standing on it
    x = 22.0
    row = 0
    while x < length - 24:
        span = rng.uniform(8, 14)
        if _free(x, keep_clear) and _free(x + span, keep_clear) and rng.random() < 0.7:
            name = "PropRow_%02d" % row
            path = root + "/" + name
            pts = [[round(px - x, 2), round(height_at(px), 2)] for px in [x + span * i / 4 for i in range(5)]]
            count = rng.randint(2, 4)
            kids = []
            for k in range(count):
                art = props[rng.randrange(len(props))]
                kid = _decor("%s_%d" % (name, k), (pts[0][0], pts[0][1]), _sprite(art, -1 - k % 2))
                kid["components"].append(_selector(path + "/%s_%d" % (name, k)))
                # a little smaller or larger, never two alike in step
                s = round(rng.uniform(0.8, 1.15), 2)
                kid["transform"]["scale"] = [s * rng.choice((-1, 1)), s, 1]
                kids.append(kid)
            out.append(_decor(name, (x, 0), [
                {"type": "SplinePath2D", "fields": {"points": pts, "autoUpdate": True}},
                {"type": "ObjectInSplineSetter", "fields": {
                    "_objectsAllocationType": "Uniform",
                    "_objectForMoving": [path + "/%s_%d" % (name, k) for k in range(count)],
                    "_spline": path + ":SplinePath2D"}}], kids))
            row += 1
        x += span + rng.uniform(16, 34)

    if biome in NIGHT_BIOMES:
        # lanterns along the way, one every 18 to 26 m, each a warm point light
        x = 12.0
        n = 0
        while x < length - 4:
            if _free(x, [(c, 3.5) for c in checkpoints] + [(length, 4.0)]):
                name = "Lantern_%02d" % n
                path = root + "/" + name
                out.append(_decor(name, (x, height_at(x) - 0.05), _sprite("lantern", -3), [
                    _decor(name + "_Light", (0, 1.58), [
                        {"type": "Light2D", "fields": {"type": "Point", "color": "#FFC06A", "intensity": 1.25,
                                                       "innerRadius": 0.6, "outerRadius": 6.5}},
                        {"type": "RoverLightObjectFX", "fields": {"_light": path + "/" + name + "_Light:Light2D"}}])]))
                n += 1
            x += rng.uniform(18, 26)

    if biome in STONE_BIOMES:
        # floating stones drift high over the track, out of the rover's way
        x = 40.0
        n = 0
        while x < length - 20:
            y = height_at(x) + rng.uniform(5.5, 8.5)
            s = round(rng.uniform(0.7, 1.3), 2)
            stone = _decor("Stone_%02d" % n, (x, y), _sprite("stone_" + biome, -4) + [
                {"type": "LevitationStoneTweenController", "fields": {"_duration": round(rng.uniform(1.6, 2.6), 2),
                                                                      "_distance": round(rng.uniform(0.3, 0.6), 2)}}])
            stone["transform"]["scale"] = [s, s, 1]
            if biome in NIGHT_BIOMES:
                # the vein glows a little in the dark
                stone["children"] = [_decor(stone["name"] + "_Glow", (0, 0), [{"type": "Light2D", "fields": {
                    "type": "Point", "color": "#FFB347", "intensity": 0.5, "innerRadius": 0.2, "outerRadius": 2.2}}])]
            stone["components"].append(_selector(root + "/" + stone["name"]))
            out.append(stone)
            n += 1
            x += rng.uniform(45, 90)
    return out


# ---- backgrounds -------------------------------------------------------------------------------

def _profile(biome, layer, x, phase, waves):
    """Height of a background layer's ridge at x (the tile spans -20 .. 20 and repeats every 40)."""
    u = 2 * math.pi * waves * (x + 20) / 40 + phase
    if biome == "sand":
        # mesas: flat tops cut from the waves, dunes in front
        h = math.sin(u) + 0.35 * math.sin(2 * u + 1.3)
        return min(h, 0.55) if layer < 2 else h * 0.6
    if biome == "ice":
        # sharp peaks
        return 1.0 - 2.2 * abs(((u / (2 * math.pi)) % 1.0) - 0.5) + 0.15 * math.sin(3 * u)
    if biome == "cave":
        # stalagmites: narrow spires over a low floor
        t = ((u / (2 * math.pi)) % 1.0) - 0.5
        return 1.2 * max(0.0, 1 - 5 * abs(t)) ** 1.6 + 0.15 * math.sin(2 * u)
    if biome == "acid":
        # bulging mounds
        return abs(math.sin(u * 0.5)) * 0.9 + 0.1 * math.sin(3 * u)
    return math.sin(u) + 0.4 * math.sin(2 * u + 0.7)


# per layer (farthest first): ridge height, waves per tile, base y, how far towards the near colour
LAYERS = [(3.2, 2, -2.2, 0.0), (2.4, 3, -3.2, 0.35), (1.8, 4, -4.1, 0.65), (1.2, 5, -4.9, 1.0)]


def build_background(name, biome, pal, rng):
    """A backdrop gradient under four layers of ridges that lose contrast with depth; two tiles a
    layer, 40 m wide, meeting without a step."""
    sky_top, sky_bottom, far, near, edge = pal[0], pal[1], pal[2], pal[3], pal[4]
    night = biome in NIGHT_BIOMES

    def mesh(points, depth, fill, bottom, edgec, layer, order, edge_w=0.01):
        f = {"points": points, "depth": depth, "edgeWidth": edge_w, "fillColor": "#" + fill,
             "edgeColor": "#" + edgec, "sortingLayer": layer, "sortingOrder": order}
        if bottom:
            f["fillBottomColor"] = "#" + bottom
        return {"type": "TerrainMesh", "fields": f}

    above = _decor("SkyAbove", (0, 0), [mesh([[-60, 40], [60, 40]], 28.01, sky_top, sky_top, sky_top, "Background", 0)])
    sky = _decor("Backdrop", (0, -6), [mesh([[-60, 12], [60, 12]], 14, sky_top, sky_bottom, sky_top, "Background", 0)],
                 [above])
    extras = []
    if night:
        # a few faint glints in the dark rock overhead
        glints = []
        for i in range(14):
            gx, gy = rng.uniform(-9, 9), rng.uniform(3.5, 5.6)
            r = rng.uniform(0.03, 0.07)
            glints.append(_decor("Glint_%d" % i, (gx, gy), [mesh([[-r, r], [r, r]], 2 * r, _mix(sky_top, pal[5], 0.55), None,
                                                                 _mix(sky_top, pal[5], 0.55), "Background", 1)]))
        sky["children"] += glints
    for li, (height, waves, base_y, t) in enumerate(LAYERS):
        # far layers fade into the sky colour; the nearest keeps the near ground's hue, darkened
        fill = _mix(_mix(sky_bottom, far, 0.55), _shade(near, -0.15), t) if not night else \
            _mix(_mix(sky_bottom, far, 0.4), _shade(near, -0.35), t)
        bottom = _shade(fill, -0.25)
        rim = _mix(fill, "FFFFFF" if biome in ("ice", "sand") else edge, 0.5 if biome == "ice" else 0.35)
        phase = rng.uniform(0, 2 * math.pi)
        tiles = []
        for ti in range(2):
            swell, sign = rng.choice((1, 2, 3)), rng.choice((-1, 1))
            pts = []
            for i in range(-40, 41):
                x = i * 0.5
                h = height * (0.55 + 0.35 * _profile(biome, li, x, phase, waves)
                              + sign * 0.08 * math.sin(2 * math.pi * swell * (x + 20) / 40))
                pts.append([round(x, 2), round(h, 2)])
            tiles.append(_decor("Tile_%d" % ti, (0, 0), [mesh(pts, 7 + li, fill, bottom, rim, "Parallax", li,
                                                               edge_w=0.12 + 0.05 * li)]))
        layer = _decor("Layer_%d" % li, (0, base_y), [], tiles)
        extras.append(layer)
    for o in [sky] + extras:
        _strip_layer(o)
    return {"name": name,
            "components": [{"type": "BackgroundContainer", "fields": {
                "_bgTransform": name + "/Backdrop",
                "_layersTransform": [name + "/" + l["name"] for l in extras],
                "_boundsSize": 20}}],
            "children": [sky] + extras}


def _strip_layer(o):
    """Background objects keep the default layer (the parallax puts them on its own)."""
    o.pop("layer", None)
    for c in o.get("children", []):
        _strip_layer(c)
