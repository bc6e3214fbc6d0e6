#!/usr/bin/env python3
"""Writes the garage art and model templates of every part in content/data/AllParts.json.

For each part: content/Art/Parts/<id>.svg (flat shapes, soft vertical gradients, a darker outline,
light from the upper left), content/parts/model/<id>.json (outline, connection circles, sprite) and
its catalogue entry in content/catalogue/parts.json. Run it again after changing a part's shape.
"""
import json
import math
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
CELL = 100  # SVG units a cell (drawn at 50 px a cell at 1280x720, rasterised at twice that)

ACCENT = {"Terra": "#F2C14E", "Sand": "#3AA6B9", "Ice": "#5BC0EB", "Cave": "#FFB347", "Acid": "#B6FF3B",
          "Speed": "#4CC46B", "Xmas": "#E8554E"}
RARITY = {"Rare": "#9821AB", "Epic": "#FF8600"}  # the presets' rarity shadows; Common and Legendary show none


def clamp(v):
    return max(0, min(255, int(round(v))))


def shade(hex_colour, f):
    """f > 0 lightens towards white, f < 0 darkens towards black."""
    h = hex_colour.lstrip("#")
    r, g, b = int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16)
    if f >= 0:
        r, g, b = r + (255 - r) * f, g + (255 - g) * f, b + (255 - b) * f
    else:
        r, g, b = r * (1 + f), g * (1 + f), b * (1 + f)
    return "#%02X%02X%02X" % (clamp(r), clamp(g), clamp(b))


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w * CELL, h * CELL
        self.defs, self.body, self.n = [], [], 0
        self.sw = max(4.0, 0.03 * self.h)

    def grad(self, colour, light=0.28, dark=-0.22):
        self.n += 1
        gid = "g%d" % self.n
        self.defs.append('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                         '<stop offset="0.55" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
                         % (gid, shade(colour, light), colour, shade(colour, dark)))
        return "url(#%s)" % gid

    def radial(self, inner, outer):
        self.n += 1
        gid = "g%d" % self.n
        self.defs.append('<radialGradient id="%s" cx="0.38" cy="0.32" r="0.7"><stop offset="0" stop-color="%s"/>'
                         '<stop offset="1" stop-color="%s"/></radialGradient>' % (gid, inner, outer))
        return "url(#%s)" % gid

    def add(self, s):
        self.body.append(s)

    def shape(self, tag, colour, attrs, outline=True, flat=False, sw=None):
        fill = colour if flat else self.grad(colour)
        stroke = ' stroke="%s" stroke-width="%.1f" stroke-linejoin="round"' % (shade(colour, -0.45), sw or self.sw) if outline else ""
        self.add('<%s %s fill="%s"%s/>' % (tag, attrs, fill, stroke))

    def rect(self, x, y, w, h, colour, r=6, **k):
        self.shape("rect", colour, 'x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="%.1f"' % (x, y, w, h, r), **k)
        # light band on the top edge, shadow band at the bottom
        if k.get("outline", True) and h > 24 and not k.get("flat", False):
            self.add('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="%.1f" fill="#FFFFFF" opacity="0.22"/>'
                     % (x + 5, y + 4, max(0, w - 10), max(3, h * 0.1), min(r, 4)))

    def circle(self, cx, cy, r, colour, **k):
        self.shape("circle", colour, 'cx="%.1f" cy="%.1f" r="%.1f"' % (cx, cy, r), **k)

    def ellipse(self, cx, cy, rx, ry, colour, **k):
        self.shape("ellipse", colour, 'cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f"' % (cx, cy, rx, ry), **k)

    def poly(self, points, colour, **k):
        self.shape("polygon", colour, 'points="%s"' % " ".join("%.1f,%.1f" % p for p in points), **k)

    def path(self, d, colour, **k):
        self.shape("path", colour, 'd="%s"' % d, **k)

    def line(self, x1, y1, x2, y2, colour, width, cap="round", opacity=1):
        self.add('<line x1="%.1f" y1="%.1f" x2="%.1f" y2="%.1f" stroke="%s" stroke-width="%.1f" stroke-linecap="%s" opacity="%.2f"/>'
                 % (x1, y1, x2, y2, colour, width, cap, opacity))

    def bolt(self, x, y, r=5, colour="#B8BCC8"):
        self.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="%s" stroke="%s" stroke-width="2"/>' % (x, y, r, colour, shade(colour, -0.5)))
        self.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFFFFF" opacity="0.6"/>' % (x - r * 0.3, y - r * 0.3, r * 0.35))

    def gem(self, x, y, colour, r=7):
        self.poly([(x, y - r), (x + r, y), (x, y + r), (x - r, y)], colour)

    def text(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n<defs>%s</defs>\n%s\n</svg>\n'
                % (self.w // 2, self.h // 2, self.w, self.h, "".join(self.defs), "\n".join(self.body)))


# ---- the looks ---------------------------------------------------------------------------------

def wheel(s, cx, cy, r, tyre="#2E2E3A", rim="#B8BCC8", hub="#F2C14E", treads=14, spokes=5, stud=None):
    s.circle(cx, cy, r, tyre)
    for i in range(treads):
        a = 2 * math.pi * i / treads
        x, y = cx + math.cos(a) * (r - 3), cy + math.sin(a) * (r - 3)
        s.add('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="2" fill="%s" transform="rotate(%.1f %.1f %.1f)"/>'
              % (x - r * 0.09, y - r * 0.06, r * 0.18, r * 0.12, stud or shade(tyre, 0.25), math.degrees(a) + 90, x, y))
    s.circle(cx, cy, r * 0.62, rim)
    for i in range(spokes):
        a = 2 * math.pi * i / spokes - math.pi / 2
        s.line(cx, cy, cx + math.cos(a) * r * 0.55, cy + math.sin(a) * r * 0.55, shade(rim, -0.4), max(4, r * 0.1))
    s.circle(cx, cy, r * 0.22, hub)
    s.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#FFFFFF" opacity="0.5"/>' % (cx - r * 0.07, cy - r * 0.07, r * 0.07))


def draw_wheel(s, p, kind):
    W, H = s.w, s.h
    acc = ACCENT[p["biome"]]
    if kind == "big":
        wheel(s, W / 2, H / 2, W / 2 - 6, tyre="#2A2A33", rim="#9EA4B2", hub=acc, treads=18, spokes=6)
    elif kind == "sticky":
        wheel(s, W / 2, H / 2, W / 2 - 5, tyre="#3C5A78", rim="#EAF6FF", hub=acc, treads=16, stud="#BFE6FF")
    elif kind == "multi":
        s.circle(W / 2, H / 2, W / 2 - 5, "#3B2D47")
        for i in range(3):
            a = 2 * math.pi * i / 3 - math.pi / 2
            wheel(s, W / 2 + math.cos(a) * 46, H / 2 + math.sin(a) * 46, 40, tyre="#2B1F3A", rim="#8C7A9E", hub=acc, treads=8, spokes=3)
        s.circle(W / 2, H / 2, 16, acc)
    elif kind == "speed":
        wheel(s, W / 2, H / 2, W / 2 - 5, tyre="#1E1E24", rim="#4CC46B", hub="#FFFFFF", treads=0, spokes=3)
        s.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="none" stroke="#4CC46B" stroke-width="5" opacity="0.8"/>' % (W / 2, H / 2, W / 2 - 16))
    elif kind == "xmas":
        wheel(s, W / 2, H / 2, W / 2 - 5, tyre="#2E2E3A", rim="#E8554E", hub="#FFFFFF", treads=14, spokes=5, stud="#FFFFFF")
        s.path("M %.1f %.1f q 40 -24 80 0 q 20 12 40 2 l -6 14 q -60 -10 -114 -4 z" % (W / 2 - 60, H / 2 - 74), "#FFFFFF", sw=3)
    else:
        wheel(s, W / 2, H / 2, W / 2 - 5, hub=acc)


def draw_track(s, p):
    W, H = s.w, s.h
    s.rect(6, 14, W - 12, H - 28, "#2E2E3A", r=(H - 28) / 2)
    for i in range(16):
        x = 26 + i * (W - 52) / 15
        s.line(x, 17, x, 27, "#55556A", 6)
        s.line(x, H - 27, x, H - 17, "#55556A", 6)
    for i, x in enumerate([62, W / 2, W - 62]):
        wheel(s, x, H / 2, 46 if i != 1 else 40, tyre="#44444F", rim="#D98C3F", hub=ACCENT["Sand"], treads=0, spokes=4)


def draw_chainsaw(s, p):
    W, H = s.w, s.h
    acc = ACCENT["Cave"]
    s.rect(100, 64, W - 112, 72, "#8A8F9C", r=36)
    for i in range(12):
        x = 112 + i * (W - 136) / 11
        s.poly([(x, 64), (x + 9, 50), (x + 18, 64)], "#D8DCE4", sw=2)
        s.poly([(x, 136), (x + 9, 150), (x + 18, 136)], "#D8DCE4", sw=2)
    s.rect(8, 30, 112, 140, "#C0392B", r=18)
    s.rect(20, 44, 40, 22, acc, r=4)
    wheel(s, 72, 120, 34, tyre="#2E2E3A", rim="#9EA4B2", hub=acc, treads=8, spokes=3)


def draw_cockpit(s, p, body, trim, glass="#9CD8F5"):
    W, H = s.w, s.h
    acc = ACCENT[p["biome"]]
    s.rect(8, 104, W - 16, 88, body, r=16)  # hull
    s.path("M 24 110 L 40 34 Q 46 14 70 14 L 150 14 Q 176 14 180 40 L 184 110 Z", trim)  # cabin frame
    s.path("M 44 106 L 56 42 Q 60 30 76 30 L 146 30 Q 162 30 164 46 L 168 106 Z", glass, outline=False)  # window
    s.rect(66, 56, 30, 52, "#3B3F4C", r=8, outline=False)  # seat back
    s.rect(66, 94, 56, 14, "#3B3F4C", r=5, outline=False)  # seat cushion
    s.add('<path d="M 60 44 L 74 36 L 62 100 L 52 100 Z" fill="#FFFFFF" opacity="0.35"/>')  # glare
    s.rect(8, 140, W - 16, 14, acc, r=4, flat=True, outline=False)  # accent stripe
    for x in (28, W - 28):
        s.bolt(x, 172)


def draw_pilot(s):
    W, H = s.w, s.h
    s.rect(14, 48, W - 28, 34, "#3D8BFF", r=14)  # shoulders
    s.circle(W / 2, 34, 27, "#F4F4F8")  # helmet
    s.path("M %.1f 30 Q %.1f 18 %.1f 30 L %.1f 44 Q %.1f 50 %.1f 44 Z" % (W / 2 - 4, W / 2 + 12, W / 2 + 26, W / 2 + 24, W / 2 + 10, W / 2 - 2), "#263238", sw=2)


def draw_frame(s, p, kind):
    W, H = s.w, s.h
    if kind == "wood":
        s.rect(4, 4, W - 8, H - 8, "#B7793E", r=6)
        for y in (30, 52, 74):
            s.line(14, y, W - 14, y + 3, shade("#B7793E", -0.3), 3)
        for x, y in ((18, 18), (W - 18, 18), (18, H - 18), (W - 18, H - 18)):
            s.bolt(x, y, 6)
    elif kind == "steel":
        s.rect(4, 4, W - 8, H - 8, "#8E96A6", r=4)
        s.line(14, 14, W - 14, H - 14, shade("#8E96A6", -0.35), 8)
        s.line(W - 14, 14, 14, H - 14, shade("#8E96A6", -0.35), 8)
        s.rect(4, 4, W - 8, 14, "#A9B0BE", r=3, outline=False)
        for x, y in ((14, 14), (W - 14, 14), (14, H - 14), (W - 14, H - 14)):
            s.bolt(x, y, 6)
        s.gem(W / 2, H / 2, ACCENT["Sand"], 9)
    else:  # plate
        s.rect(4, 8, W - 8, H - 16, "#6E5A7E", r=8)
        s.rect(4, 44, W - 8, 12, ACCENT["Acid"], r=3, flat=True, outline=False)
        for i in range(5):
            s.bolt(22 + i * (W - 44) / 4, 24, 5)
            s.bolt(22 + i * (W - 44) / 4, H - 24, 5)


def draw_damper(s, p):
    W, H = s.w, s.h
    s.rect(20, 4, W - 40, 30, "#8E96A6", r=6)
    s.rect(20, H - 34, W - 40, 30, "#8E96A6", r=6)
    s.rect(42, 30, W - 84, H - 60, "#5A6070", r=4)
    pts = []
    for i in range(9):
        pts.append((18 if i % 2 else W - 18, 38 + i * (H - 76) / 8))
    s.add('<polyline points="%s" fill="none" stroke="%s" stroke-width="10" stroke-linejoin="round" stroke-linecap="round"/>'
          % (" ".join("%.1f,%.1f" % q for q in pts), shade(ACCENT["Terra"], -0.45)))
    s.add('<polyline points="%s" fill="none" stroke="%s" stroke-width="6" stroke-linejoin="round" stroke-linecap="round"/>'
          % (" ".join("%.1f,%.1f" % q for q in pts), ACCENT["Terra"]))


def draw_battery(s, p, body, kind):
    W, H = s.w, s.h
    acc = ACCENT[p["biome"]]
    s.rect(W / 2 - 14 - (20 if W > 100 else 0), 6, 22, 14, "#C9CED8", r=3)  # terminal +
    s.rect(W / 2 + 4 + (20 if W > 100 else 0), 8, 18, 12, "#6B707C", r=3)  # terminal -
    s.rect(6, 18, W - 12, H - 24, body, r=10)
    s.rect(16, 40, W - 32, 20, "#20242C", r=5, outline=False)  # charge window
    bars = 3 if W <= 100 else 7
    for i in range(bars):
        s.rect(20 + i * (W - 40) / bars, 43, (W - 40) / bars - 4, 14, "#4CC46B", r=2, flat=True, outline=False)
    if kind == "cold":
        for x in (26, W - 26):
            s.add('<path d="M %.1f 72 l 0 16 M %.1f 80 l 16 0 M %.1f 74 l 11 12 M %.1f 74 l -11 12" stroke="#FFFFFF" stroke-width="3" stroke-linecap="round"/>'
                  % (x, x - 8, x - 6, x + 6))
    elif kind == "speed":
        s.poly([(W / 2 + 6, 64), (W / 2 - 10, 82), (W / 2, 82), (W / 2 - 6, 96), (W / 2 + 12, 76), (W / 2 + 2, 76)], "#FFF176", sw=2)
    else:
        s.rect(6, 70, W - 12, 8, acc, r=2, flat=True, outline=False)


def draw_exhaust(s, p, twin=False, colour="#9EA4B2"):
    W, H = s.w, s.h
    rows = [H / 4, 3 * H / 4] if twin else [H / 2]
    for y in rows:
        s.rect(60, y - 14, W - 60, 28, colour, r=6)  # mount pipe
        s.path("M 70 %.1f Q 40 %.1f 30 %.1f L 14 %.1f L 14 %.1f L 30 %.1f Q 48 %.1f 70 %.1f Z"
               % (y - 14, y - 14, y - 24, y - 24, y + 24, y + 24, y + 14, y + 14), colour)  # flared nozzle
        s.ellipse(16, y, 7, 20, "#2B2B33", sw=2)
        s.rect(44, y - 10, 8, 20, ACCENT[p["biome"]], r=2, flat=True, outline=False)


def draw_nitro(s, p):
    W, H = s.w, s.h
    s.rect(40, 14, W - 60, H - 28, "#3D8BFF", r=(H - 28) / 2)
    s.rect(W - 26, 36, 22, 28, "#9EA4B2", r=4)
    s.path("M 42 36 L 10 26 L 10 74 L 42 64 Z", "#9EA4B2")
    s.rect(70, 40, 60, 20, "#FFFFFF", r=10, flat=True, outline=False)
    s.path("M 88 42 Q 96 50 92 58 Q 104 54 100 44 Q 98 50 94 48 Q 94 44 88 42 Z", ACCENT["Sand"], sw=2)


def draw_turbine(s, p, colour, kind):
    W, H = s.w, s.h
    acc = ACCENT[p["biome"]]
    s.path("M 30 22 L %.1f 10 Q %.1f 10 %.1f 24 L %.1f 76 Q %.1f 90 %.1f 90 L 30 78 Z" % (W - 40, W - 8, W - 8, W - 8, W - 8, W - 40), colour)
    s.path("M 30 28 L 6 36 L 6 64 L 30 72 Z", shade(colour, -0.35))  # nozzle
    s.ellipse(W - 30, 50, 16, 36, "#2B2B33", sw=3)  # intake
    for i in range(6):
        y = 22 + i * 11.5
        s.line(W - 36, y, W - 24, y + 6, "#C9CED8", 4)
    s.rect(60, 34, 60, 10, acc, r=3, flat=True, outline=False)
    if kind == "auto":
        s.circle(90, 66, 9, "#4CC46B", sw=2)
    if kind == "broom":
        for i in range(7):
            s.line(6, 36 + i * 5, -2 + 0, 30 + i * 7, "#D9B26A", 4)
        s.rect(0, 30, 14, 40, "#C9A25A", r=3, sw=2)


def draw_propeller(s, p, twin=False):
    W, H = s.w, s.h
    acc = ACCENT[p["biome"]]
    centres = [H / 4, 3 * H / 4] if twin else [H / 2]
    blade = 42 if twin else 86
    for cy in centres:
        s.rect(20, cy - 8, W - 24, 16, "#8E96A6", r=4)  # shaft to the mount on the left
        s.path("M 56 %.1f Q 80 %.1f 64 %.1f Q 50 %.1f 56 %.1f Z" % (cy, cy - blade * 0.6, cy - blade, cy - blade * 0.6, cy), "#D9D2C3", sw=3)
        s.path("M 56 %.1f Q 32 %.1f 48 %.1f Q 62 %.1f 56 %.1f Z" % (cy, cy + blade * 0.6, cy + blade, cy + blade * 0.6, cy), "#D9D2C3", sw=3)
        s.circle(56, cy, 13, acc)
    s.rect(4, 18 if not twin else 6, 22, H - (36 if not twin else 12), "#6B707C", r=6)


def draw_gyro(s, p, kind):
    W, H = s.w, s.h
    acc = ACCENT[p["biome"]]
    if kind in ("platform", "speedplatform"):
        s.rect(6, 62, W - 12, 32, "#8E96A6" if kind == "platform" else "#2E3B33", r=8)
        cx, cy, r = W / 2, 38, 30
        s.rect(cx - 6, 50, 12, 16, "#6B707C", r=2)
    else:
        cx, cy, r = W / 2, H / 2, 40
        s.rect(10, H - 18, W - 20, 12, "#6B707C", r=4)
    if kind == "gravity":
        s.circle(cx, cy, r * 0.62, s.radial("#E6FFB3", "#4C6B3C") and "#7FBF3F")
        s.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="none" stroke="%s" stroke-width="5" stroke-dasharray="10 8"/>' % (cx, cy, r - 2, acc))
        s.poly([(cx, cy + 22), (cx - 12, cy + 6), (cx - 5, cy + 6), (cx - 5, cy - 16), (cx + 5, cy - 16), (cx + 5, cy + 6), (cx + 12, cy + 6)], "#FFFFFF", sw=2)
        return
    ring = "#C9A25A" if kind == "gyro" else "#C9CED8"
    s.add('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="none" stroke="%s" stroke-width="7"/>' % (cx, cy, r, r * 0.38, shade(ring, -0.4)))
    s.add('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="none" stroke="%s" stroke-width="4"/>' % (cx, cy, r, r * 0.38, ring))
    s.add('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="none" stroke="%s" stroke-width="7"/>' % (cx, cy, r * 0.38, r, shade(ring, -0.4)))
    s.add('<ellipse cx="%.1f" cy="%.1f" rx="%.1f" ry="%.1f" fill="none" stroke="%s" stroke-width="4"/>' % (cx, cy, r * 0.38, r, ring))
    s.circle(cx, cy, r * 0.3, acc)


def draw_cargo_box(s, p):
    W, H = s.w, s.h
    s.rect(8, 40, W - 16, H - 48, "#8C6A43", r=8)
    for x in range(30, int(W) - 20, 34):
        s.line(x, 50, x, H - 16, shade("#8C6A43", -0.35), 4)
    s.rect(2, 28, W - 4, 20, "#6B707C", r=5)  # rim
    for x in (20, W - 20):
        s.bolt(x, 38, 6)
    s.rect(W / 2 - 22, H - 60, 44, 22, ACCENT["Terra"], r=4)


def draw_package(s, p, kind):
    W, H = s.w, s.h
    if kind == "crate":
        s.rect(8, 8, W - 16, H - 16, "#C8913F", r=4)
        s.line(16, 16, W - 16, H - 16, shade("#C8913F", -0.35), 9)
        s.line(W - 16, 16, 16, H - 16, shade("#C8913F", -0.35), 9)
        s.rect(8, 8, W - 16, 14, "#DBA85A", r=3)
        s.rect(8, H - 22, W - 16, 14, "#B07C33", r=3)
    elif kind == "barrel":
        s.path("M 24 8 Q 10 50 24 92 L 76 92 Q 90 50 76 8 Z", "#9C5B2E")
        for y in (24, 76):
            s.line(18, y, 82, y, "#6B707C", 8, cap="butt")
        s.ellipse(50, 10, 26, 6, "#B5713D", sw=3)
    elif kind == "bomb":
        s.circle(48, 58, 36, "#2E2E3A")
        s.rect(38, 14, 20, 14, "#6B707C", r=3)
        s.add('<path d="M 56 16 Q 66 4 78 10" fill="none" stroke="#C9A25A" stroke-width="4" stroke-linecap="round"/>')
        s.poly([(80, 2), (84, 9), (92, 8), (86, 13), (90, 20), (82, 16), (76, 22), (77, 13), (70, 9), (78, 8)], "#FFB347", sw=2)
        s.add('<circle cx="36" cy="46" r="8" fill="#FFFFFF" opacity="0.35"/>')
    elif kind == "vase":
        s.path("M 38 8 L 62 8 L 58 20 Q 86 34 80 62 Q 74 90 50 94 Q 26 90 20 62 Q 14 34 42 20 Z", "#D9734A")
        s.add('<path d="M 24 54 Q 50 62 76 54" fill="none" stroke="%s" stroke-width="6"/>' % ACCENT["Sand"])
        s.add('<path d="M 26 68 Q 50 76 74 68" fill="none" stroke="#263238" stroke-width="3" stroke-dasharray="6 5"/>')
    elif kind == "ore":
        s.poly([(14, 70), (22, 30), (50, 12), (80, 26), (90, 64), (70, 90), (30, 90)], "#6B5A4E")
        for x, y, r in ((40, 44, 10), (64, 60, 8), (36, 72, 6), (66, 34, 5)):
            s.poly([(x, y - r), (x + r, y), (x, y + r), (x - r, y)], ACCENT["Cave"], sw=2)
    elif kind == "crystal":
        s.poly([(50, 4), (68, 30), (60, 94), (40, 94), (32, 30)], "#8FD8FF")
        s.poly([(24, 40), (36, 54), (34, 94), (18, 94), (12, 56)], "#5BC0EB")
        s.poly([(78, 36), (90, 56), (84, 94), (66, 94), (66, 52)], "#5BC0EB")
        s.add('<path d="M 46 20 L 42 80" stroke="#FFFFFF" stroke-width="4" opacity="0.6"/>')
    else:  # canister
        s.rect(14, 18, W - 28, H - 24, "#4C8C3A", r=10)
        s.rect(22, 6, 28, 16, "#3E5F2A", r=4)
        s.rect(56, 8, 22, 12, "#6B707C", r=3)
        s.poly([(50, 36), (72, 74), (28, 74)], ACCENT["Acid"], sw=3)
        s.add('<text x="50" y="70" font-family="sans-serif" font-size="26" font-weight="bold" text-anchor="middle" fill="#263238">!</text>')


def draw_repair_kit(s, p):
    W, H = s.w, s.h
    s.rect(22, 6, W - 44, 16, "#6B707C", r=6)
    s.rect(6, 18, W - 12, H - 24, "#F4F4F8", r=10)
    s.rect(40, 34, 20, 52, "#E8554E", r=3, outline=False, flat=True)
    s.rect(24, 50, 52, 20, "#E8554E", r=3, outline=False, flat=True)


def draw_lamp(s, p):
    W, H = s.w, s.h
    s.add('<circle cx="50" cy="48" r="46" fill="%s" opacity="0.25"/>' % ACCENT["Cave"])
    s.rect(30, 6, 40, 14, "#5A6070", r=5)
    s.path("M 28 20 L 72 20 L 78 78 L 22 78 Z", "#FFE6A8")
    s.circle(50, 48, 16, "#FFF6D5", sw=3)
    for x in (36, 50, 64):
        s.line(x, 20, x + (x - 50) * 0.15, 78, "#5A6070", 4)
    s.rect(16, 76, 68, 18, "#5A6070", r=5)


def draw_muscle(s, p):
    W, H = s.w, s.h
    s.rect(8, 24, 110, 52, "#8A3B4A", r=24)  # muscle belly
    for x in (36, 60, 84):
        s.add('<path d="M %.1f 30 Q %.1f 50 %.1f 70" fill="none" stroke="%s" stroke-width="4"/>' % (x, x + 10, x, shade("#8A3B4A", -0.35)))
    s.rect(110, 38, W - 122, 24, "#C9CED8", r=8)  # rod
    s.circle(W - 16, 50, 14, "#8E96A6")
    s.circle(20, 50, 12, ACCENT["Cave"])


LOOKS = {
    "part_terra_cockpit_starter": ((2, 2), lambda s, p: draw_cockpit(s, p, "#D94A3A", "#F2C14E")),
    "part_ice_cockpit": ((2, 2), lambda s, p: draw_cockpit(s, p, "#D8ECF8", "#8DB3D1", "#BFEFFF")),
    "part_acid_cockpit": ((2, 2), lambda s, p: draw_cockpit(s, p, "#5E4B6B", "#3B2D47", "#C4F58A")),
    "part_speedpack_cockpit": ((2, 2), lambda s, p: draw_cockpit(s, p, "#263238", "#4CC46B")),
    "part_terra_wheel_basic": ((2, 2), lambda s, p: draw_wheel(s, p, "basic")),
    "part_terra_wheel_big": ((3, 3), lambda s, p: draw_wheel(s, p, "big")),
    "part_ice_wheel_sticky": ((2, 2), lambda s, p: draw_wheel(s, p, "sticky")),
    "part_acid_wheel_multi": ((2, 2), lambda s, p: draw_wheel(s, p, "multi")),
    "part_speedpack_wheel": ((2, 2), lambda s, p: draw_wheel(s, p, "speed")),
    "part_xmas_wheel": ((2, 2), lambda s, p: draw_wheel(s, p, "xmas")),
    "part_sand_wheel_track": ((4, 2), draw_track),
    "part_cave_chain_saw": ((3, 2), draw_chainsaw),
    "part_terra_frame_wood": ((1, 1), lambda s, p: draw_frame(s, p, "wood")),
    "part_sand_frame_steel": ((1, 1), lambda s, p: draw_frame(s, p, "steel")),
    "part_acid_frame_plate": ((2, 1), lambda s, p: draw_frame(s, p, "plate")),
    "part_terra_damper": ((1, 2), draw_damper),
    "part_terra_repair_kit": ((1, 1), draw_repair_kit),
    "part_cave_lamp": ((1, 1), draw_lamp),
    "part_cave_muscle_arm": ((2, 1), draw_muscle),
    "part_terra_battery_small": ((1, 1), lambda s, p: draw_battery(s, p, "#E0A030", "plain")),
    "part_sand_battery_large": ((2, 1), lambda s, p: draw_battery(s, p, "#D98C3F", "plain")),
    "part_ice_battery_cold": ((2, 1), lambda s, p: draw_battery(s, p, "#9CC9F5", "cold")),
    "part_speedpack_battery": ((1, 1), lambda s, p: draw_battery(s, p, "#2E3B33", "speed")),
    "part_terra_exhaust": ((1, 1), lambda s, p: draw_exhaust(s, p)),
    "part_acid_exhaust_twin": ((1, 2), lambda s, p: draw_exhaust(s, p, twin=True, colour="#8C7A9E")),
    "part_sand_nitro": ((2, 1), draw_nitro),
    "part_terra_turbo": ((2, 1), lambda s, p: draw_turbine(s, p, "#B8BCC8", "turbo")),
    "part_sand_auto_turbo": ((2, 1), lambda s, p: draw_turbine(s, p, "#D98C3F", "auto")),
    "part_sand_broom": ((2, 1), lambda s, p: draw_turbine(s, p, "#A35F2A", "broom")),
    "part_speedpack_turbine": ((2, 1), lambda s, p: draw_turbine(s, p, "#263238", "turbo")),
    "part_terra_propeller": ((1, 2), lambda s, p: draw_propeller(s, p)),
    "part_cave_propeller_twin": ((1, 2), lambda s, p: draw_propeller(s, p, twin=True)),
    "part_terra_gyroscope": ((1, 1), lambda s, p: draw_gyro(s, p, "gyro")),
    "part_ice_gyro_platform": ((2, 1), lambda s, p: draw_gyro(s, p, "platform")),
    "part_acid_gravity": ((1, 1), lambda s, p: draw_gyro(s, p, "gravity")),
    "part_speedpack_platform": ((2, 1), lambda s, p: draw_gyro(s, p, "speedplatform")),
    "part_terra_cargo_box": ((2, 2), draw_cargo_box),
    "pp_terra_crate": ((1, 1), lambda s, p: draw_package(s, p, "crate")),
    "pp_terra_barrel": ((1, 1), lambda s, p: draw_package(s, p, "barrel")),
    "pp_sand_bomb": ((1, 1), lambda s, p: draw_package(s, p, "bomb")),
    "pp_sand_vase": ((1, 1), lambda s, p: draw_package(s, p, "vase")),
    "pp_cave_ore": ((1, 1), lambda s, p: draw_package(s, p, "ore")),
    "pp_ice_crystal": ((1, 1), lambda s, p: draw_package(s, p, "crystal")),
    "pp_acid_canister": ((1, 1), lambda s, p: draw_package(s, p, "canister")),
}

# Where a part takes connections (sides of its outline: Top, Bottom, Left, Right).
MOUNTS = {
    "wheel": "TLR", "track": "TLR", "saw": "TL", "damper": "TB", "muscle": "LR", "exhaust": "R", "nitro": "R",
    "turbine": "T1", "propeller": "L",
}


def mount_of(pid):
    if "wheel" in pid and "track" not in pid:
        return MOUNTS["wheel"]
    for key, sides in (("track", "track"), ("chain_saw", "saw"), ("damper", "damper"), ("muscle", "muscle"),
                       ("exhaust", "exhaust"), ("nitro", "nitro"), ("turbo", "turbine"), ("turbine", "turbine"),
                       ("broom", "turbine"), ("propeller", "propeller")):
        if key in pid:
            return MOUNTS[sides]
    return "TBLR"


def circles(w, h, sides):
    out = []
    for i in range(w):
        x = -w / 2 + i + 0.5
        if "T" in sides:
            out.append((x, h / 2))
        if "B" in sides:
            out.append((x, -h / 2))
    for j in range(h):
        y = -h / 2 + j + 0.5
        if "L" in sides:
            out.append((-w / 2, y))
        if "R" in sides:
            out.append((w / 2, y))
    if sides == "T1":  # one mount, on top of the front cell
        out = [(w / 2 - 0.5, h / 2)]
    return out


def outline(pid, w, h):
    inset = 0.04
    if ("wheel" in pid and "track" not in pid) or pid in ("pp_sand_bomb",):
        r = w / 2 - inset
        return [[round(math.cos(math.pi * k / 4 + math.pi / 8) * r / math.cos(math.pi / 8), 4),
                 round(math.sin(math.pi * k / 4 + math.pi / 8) * r / math.cos(math.pi / 8), 4)] for k in range(8)]
    x, y = w / 2 - inset, h / 2 - inset
    return [[-x, -y], [x, -y], [x, y], [-x, y]]


def template(pid, w, h, cockpit):
    n = pid
    children = [
        {"name": "Model", "children": [{"name": "Sprite", "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": "Parts/" + pid, "sortingLayer": "Constructor", "sortingOrder": 0}}]}]},
        {"name": "Polygon", "layer": 21, "components": [{"type": "ModelOutline", "fields": {"Points": outline(pid, w, h)}}]},
        {"name": "ConnectionPoints", "children": [
            {"name": "Point_%d" % i, "transform": {"position": [x, y, 0]}, "components": [{"type": "ConnectionCircle", "fields": {"Radius": 0.2}}]}
            for i, (x, y) in enumerate(circles(w, h, mount_of(pid)))]},
    ]
    fields = {
        "PartDataItem": pid,
        "CenterOfElement": [0, 0, 0],
        "RotationCenterOfElement": [0, 0, 0],
        "PartPolygon": n + "/Polygon:ModelOutline",
        "ModelSprites": [n + "/Model/Sprite:SpriteRenderer"],
        "ModelContainer": n + "/Model",
    }
    if cockpit:
        children[0]["children"].append({"name": "Pilot", "transform": {"position": [-0.12, 0.42, 0]}, "components": [
            {"type": "SpriteRenderer", "fields": {"sprite": "Parts/pilot", "sortingLayer": "Constructor", "sortingOrder": 1}}]})
        fields["PilotContainer"] = n + "/Model/Pilot"
        fields["ModelSprites"].append(n + "/Model/Pilot:SpriteRenderer")
    return {"name": n, "layer": 21, "components": [
        {"type": "SortingGroup", "fields": {"sortingLayer": "Constructor", "sortingOrder": 0}},
        {"type": "RoverModelElement", "fields": fields}], "children": children}


def main():
    parts = json.load(open(os.path.join(CONTENT, "data", "AllParts.json")))["Items"]
    config = json.load(open(os.path.join(CONTENT, "Config", "game_config.json")))["PartsConfig"]
    art = os.path.join(CONTENT, "Art", "Parts")
    models = os.path.join(CONTENT, "parts", "model")
    os.makedirs(art, exist_ok=True)
    os.makedirs(models, exist_ok=True)
    entries = {}
    missing = [p["_id"] for p in parts if p["_id"] not in LOOKS]
    if missing:
        sys.exit("no look for: " + ", ".join(missing))
    for item in parts:
        pid = item["_id"]
        (w, h), draw = LOOKS[pid]
        info = {"biome": item.get("_biome", "Terra"), "rarity": item.get("_rarity", "Common")}
        s = Svg(w, h)
        draw(s, info)
        if info["rarity"] in RARITY:
            s.gem(s.w - 12, 12, RARITY[info["rarity"]], 8)
        open(os.path.join(art, pid + ".svg"), "w").write(s.text())
        cockpit = config.get(pid, {}).get("Category") == "Cockpit"
        with open(os.path.join(models, pid + ".json"), "w") as f:
            json.dump(template(pid, w, h, cockpit), f, indent=1)
            f.write("\n")
        address = item["_roverPartModelEl"]
        entries[address] = "parts/model/%s.json" % pid
    pilot = Svg(1, 1)
    pilot.w = pilot.h = 80
    draw_pilot(pilot)
    open(os.path.join(art, "pilot.svg"), "w").write(pilot.text())
    mark = Svg(1, 1)
    mark.w = mark.h = 40
    mark.add('<circle cx="20" cy="20" r="15" fill="#FFFFFF" stroke="#263238" stroke-width="4"/>')
    mark.add('<circle cx="20" cy="20" r="6" fill="#3D8BFF"/>')
    open(os.path.join(art, "connection_mark.svg"), "w").write(mark.text())
    with open(os.path.join(CONTENT, "catalogue", "parts.json"), "w") as f:
        json.dump({"entries": entries}, f, indent=2)
        f.write("\n")
    print("wrote %d parts" % len(parts))


if __name__ == "__main__":
    main()
