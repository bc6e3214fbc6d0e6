"""The hit, break and weathering effects in a part's race template: the white flash of a hit, the
jitter of its picture, smoke and sparks as its health drops, the energy burst when it breaks, the heavy
smoke of a cut-off battery, acid fumes, and (parts other than wheels) the stains, corrosion and frost
drawn over its picture through its fluid camera and the part overlay material."""

WATER_LAYER = 4          # what the fluid camera sees: the pools' surfaces
OVERLAY = "part_overlay"  # content/Render/materials.json
RIM = "fluid_rim"
FX_TYPES = ("PartDamageShineFX", "RoverPartBrokeFX", "RoverPartDirtFX", "BoundFX")


def _ps(**f):
    base = {"sortingLayer": "Effects", "sortingOrder": 5, "simulationSpace": "World", "looping": True, "playOnAwake": False,
            "duration": 1, "maxParticles": 200, "startRotation": [0, 360]}
    base.update(f)
    return base


FADE = {"colors": [[0, "#FFFFFF"], [1, "#FFFFFF"]], "alphas": [[0, 0], [0.15, 1], [1, 0]]}
POP = {"colors": [[0, "#FFFFFF"], [1, "#FFFFFF"]], "alphas": [[0, 1], [0.7, 0.8], [1, 0]]}

SYSTEMS = {
    # Grey smoke, thicker the weaker the part (the behaviour sets its rate), darkening over its life.
    "Smoke": _ps(sprite="Fx/smoke", startLifetime=[1.0, 1.7], startSpeed=[0.4, 0.9], startSize=[0.5, 0.85], gravityModifier=-0.08,
                 startColor={"colors": [[0, "#3C3C3C"], [0.99, "#8E8E8E"]], "alphas": [[0, 0.9], [1, 0.9]]},
                 shape={"shape": "Circle", "radius": 0.25}, rateOverTime=0, rotationOverLifetime=40, inheritVelocity=0.75,
                 colorOverLifetimeEnabled=True, colorOverLifetime=FADE, sizeOverLifetimeEnabled=True,
                 sizeOverLifetime={"curve": [[0, 0.5, 1, 1], [1, 1.8, 1, 1]]}),
    # Sparks of a badly damaged part.
    "Sparks": _ps(sprite="Fx/spark", startLifetime=[0.15, 0.35], startSpeed=[2, 4], startSize=[0.08, 0.16], gravityModifier=0.8,
                  startColor={"min": "#FFF4B0", "max": "#FFB347"}, shape={"shape": "Circle", "radius": 0.3}, rateOverTime=7,
                  bursts=[{"time": 0, "count": [3, 6], "cycles": 0, "interval": 0.45, "probability": 0.7}],
                  colorOverLifetimeEnabled=True, colorOverLifetime=POP, sortingOrder=6),
    # The break: an energy flash and a ring of embers, once.
    "EnergyBurst": _ps(sprite="Fx/soft_dot", looping=False, startLifetime=[0.3, 0.55], startSpeed=[3, 6.5], startSize=[0.25, 0.5],
                       startColor={"min": "#E8FBFF", "max": "#5BD8FF"}, shape={"shape": "Circle", "radius": 0.2}, rateOverTime=0,
                       bursts=[{"time": 0, "count": 36}], colorOverLifetimeEnabled=True, colorOverLifetime=POP,
                       sizeOverLifetimeEnabled=True, sizeOverLifetime={"curve": [[0, 1.4, -1, -1], [1, 0.2, -1, -1]]}, sortingOrder=8),
    "EnergyBurst2": _ps(sprite="Fx/spark", looping=False, startLifetime=[0.5, 0.9], startSpeed=[1.5, 3], startSize=[0.12, 0.22],
                        startColor={"min": "#FFE08A", "max": "#FF7A3D"}, gravityModifier=0.4,
                        shape={"shape": "Circle", "radius": 0.45, "radiusThickness": 0}, rateOverTime=0,
                        bursts=[{"time": 0, "count": 24}, {"time": 0.08, "count": 12}], colorOverLifetimeEnabled=True, colorOverLifetime=POP,
                        sortingOrder=7),
    # A cut-off battery keeps smoking heavily.
    "BigSmoke": _ps(sprite="Fx/smoke", startLifetime=[1.6, 2.6], startSpeed=[0.5, 1.0], startSize=[0.6, 1.0], gravityModifier=-0.1,
                    startColor={"min": "#2E2E2E", "max": "#5A5A5A"}, shape={"shape": "Circle", "radius": 0.3}, rateOverTime=18,
                    rotationOverLifetime=30, colorOverLifetimeEnabled=True, colorOverLifetime=FADE, sizeOverLifetimeEnabled=True,
                    sizeOverLifetime={"curve": [[0, 0.6, 1, 1], [1, 2.0, 1, 1]]}),
    # Acid eating at the part: green fumes.
    "AcidFumes": _ps(sprite="Fx/smoke", startLifetime=[0.8, 1.4], startSpeed=[0.4, 0.8], startSize=[0.3, 0.55], gravityModifier=-0.08,
                     startColor={"min": "#B6FF3B", "max": "#6BA368"}, shape={"shape": "Circle", "radius": 0.35}, rateOverTime=14,
                     colorOverLifetimeEnabled=True, colorOverLifetime=FADE),
    # A puff at each jitter step of a hit.
    "HitSparks": _ps(sprite="Fx/spark", emission=False, startLifetime=[0.12, 0.25], startSpeed=[1.5, 3],
                     startSize=[0.06, 0.12], startColor={"min": "#FFFFFF", "max": "#FFD25A"}, shape={"shape": "Circle", "radius": 0.3},
                     rateOverTime=0, colorOverLifetimeEnabled=True, colorOverLifetime=POP),
}


def _walk(o, path):
    yield o, path
    for c in o.get("children", []):
        yield from _walk(c, path + "/" + c["name"])


def _renderer(o):
    return next((c for c in o.get("components", []) if c["type"] == "SpriteRenderer"), None)


def _part_sprites(t):
    """Every picture of the part itself (its garage art), with its path."""
    out = []
    for o, path in _walk(t, t["name"]):
        if o["name"] in ("BrokenPieces", "RoofPieces", "Pilot", "Dirt") or "/BrokenPieces" in path or "/Pilot" in path:
            continue
        r = _renderer(o)
        if r and r.get("fields", {}).get("sprite", "").startswith("Parts/"):
            out.append((o, path))
    return out


def _is_wheel(t):
    return any(c["type"] in ("RoverPartWheelSpecialPhysics", "BasicWheelFX", "ChainFX") for c in t["components"]) or \
        any(o["name"] == "Tyre" for o in t.get("children", []))


def add_part_fx(t):
    """Adds the effects to race template t (idempotent)."""
    root = t["name"]
    t["components"] = [c for c in t["components"] if c["type"] not in FX_TYPES]
    t["children"] = [c for c in t.get("children", []) if c["name"] not in ("FX", "Dirt", "FluidCamera")]
    for o, _ in _walk(t, root):
        o["components"] = [c for c in o.get("components", []) if c["type"] != "BoundFX"]
        if not o["components"]:
            del o["components"]
    sprites = _part_sprites(t)
    if not sprites:
        return t
    for o, _ in sprites:
        _renderer(o).setdefault("fields", {})["material"] = OVERLAY
    rpe = root + ":RoverPhysicsElement"
    fx = lambda name: "%s/FX/%s:ParticleSystem" % (root, name)
    children = []
    for name, fields in SYSTEMS.items():
        o = {"name": name, "components": [{"type": "ParticleSystem", "fields": fields}]}
        if name == "BigSmoke":
            o["active"] = False
        children.append(o)
    t["children"].append({"name": "FX", "children": children})
    t["components"].append({"type": "PartDamageShineFX", "fields": {"_rpe": rpe, "_spritesToShine": [p + ":SpriteRenderer" for _, p in sprites]}})
    t["components"].append({"type": "RoverPartBrokeFX", "fields": {
        "_rpe": rpe, "_smokeParticles": fx("Smoke"), "_lightingParticles": fx("Sparks"), "_energyExplosionParticles": fx("EnergyBurst"),
        "_energyExplosionParticles2": fx("EnergyBurst2"), "_bigSmokeParticles": fx("BigSmoke"), "_acidBigSmokeParticles": fx("AcidFumes"),
        "_smokeRate": 26}})
    main, main_path = sprites[0]
    main.setdefault("components", []).append({"type": "BoundFX", "fields": {"_rpe": rpe, "_hitFx": fx("HitSparks")}})
    if not _is_wheel(t):
        t["children"].append({"name": "FluidCamera", "active": False, "components": [
            {"type": "Camera", "fields": {"cullingMask": 1 << WATER_LAYER, "clearFlags": "DepthOnly", "depth": -50}, "enabled": False}]})
        t["components"].append({"type": "RoverPartDirtFX", "fields": {
            "_rpe": rpe, "_fluidCamera": root + "/FluidCamera:Camera", "_mainSprite": main_path + ":SpriteRenderer", "_blitMaterial": RIM}})
    return t
