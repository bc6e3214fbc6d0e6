#!/usr/bin/env python3
"""Writes the planet art as SVG under content/Art/Planets/: a globe per biome (and one per shipped
location id, which the location catalogue names), the glow of its atmosphere, the pieces that drift
in front of a planet in the planet carousel, and the missions window's tab, card and star pieces.

Light comes from the upper left; globes are 320x320 (drawn at 160 at 1280x720)."""
import json
import math
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "Art", "Planets")

# sky top, sky bottom, far hills, near ground, ground edge, accent (the biome palettes)
PALETTES = {
    "terra": ("5DA9E9", "CDEBFF", "7FB77E", "5B8C3A", "3E5F2A", "F2C14E"),
    "sand": ("F6B26B", "FFE5B4", "E69B5A", "D98C3F", "A35F2A", "3AA6B9"),
    "ice": ("9CC9F5", "EAF6FF", "C9DDEE", "F4FAFF", "8DB3D1", "5BC0EB"),
    "cave": ("1E1A2E", "3B2F4A", "4A3B52", "6B4E3D", "3A2A22", "FFB347"),
    "acid": ("2B1F3A", "6BA368", "4C6B3C", "5E4B6B", "3B2D47", "B6FF3B"),
    "dev": ("6E7A86", "B9C3CC", "8D98A3", "76818C", "4B545C", "F2C14E"),
}
LOCATIONS = {"l1": "terra", "l2": "sand", "l3": "ice", "l4": "cave", "l5": "acid"}
S = 320
C = S / 2
R = 140


def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
            f'<defs>{defs}</defs>{body}</svg>\n')


def globe(biome):
    sky_top, sky_bottom, far, near, edge, accent = PALETTES[biome]
    defs = (f'<radialGradient id="body" cx="0.36" cy="0.32" r="0.75"><stop offset="0" stop-color="#{sky_bottom}"/>'
            f'<stop offset="0.55" stop-color="#{far}"/><stop offset="1" stop-color="#{edge}"/></radialGradient>'
            f'<radialGradient id="shade" cx="0.3" cy="0.28" r="0.85"><stop offset="0.55" stop-color="#000" stop-opacity="0"/>'
            f'<stop offset="1" stop-color="#000" stop-opacity="0.45"/></radialGradient>'
            f'<clipPath id="disc"><circle cx="{C}" cy="{C}" r="{R}"/></clipPath>')
    bands = []
    if biome == "terra":
        bands = [f'<path d="M20 150 Q90 110 150 150 T300 140 V210 Q220 240 150 205 T20 215 Z" fill="#{near}"/>',
                 f'<path d="M40 230 Q120 200 190 235 T320 230 V320 H0 V250 Z" fill="#{near}" opacity="0.8"/>',
                 '<path d="M190 70 Q240 60 260 95 Q225 105 195 90 Z" fill="#FFFFFF" opacity="0.7"/>']
    elif biome == "sand":
        bands = [f'<path d="M0 120 Q80 95 160 125 T320 115 V150 Q240 170 160 145 T0 155 Z" fill="#{near}"/>',
                 f'<path d="M0 190 Q90 165 170 195 T320 185 V225 Q230 245 160 220 T0 230 Z" fill="#{edge}" opacity="0.55"/>',
                 f'<circle cx="210" cy="230" r="18" fill="#{edge}" opacity="0.5"/><circle cx="110" cy="90" r="10" fill="#{edge}" opacity="0.4"/>']
    elif biome == "ice":
        bands = [f'<path d="M0 60 H320 V110 Q240 125 160 105 T0 115 Z" fill="#FFFFFF"/>',
                 f'<path d="M0 250 Q80 230 160 250 T320 245 V320 H0 Z" fill="#FFFFFF"/>',
                 f'<path d="M60 160 L120 150 L150 175 L95 190 Z" fill="#{accent}" opacity="0.45"/>',
                 f'<path d="M190 150 L250 140 L270 170 L215 178 Z" fill="#{edge}" opacity="0.5"/>']
    elif biome == "cave":
        bands = [f'<circle cx="110" cy="120" r="26" fill="#{edge}"/><circle cx="110" cy="120" r="18" fill="#{sky_top}"/>',
                 f'<circle cx="220" cy="190" r="32" fill="#{edge}"/><circle cx="220" cy="190" r="22" fill="#{sky_top}"/>',
                 f'<circle cx="140" cy="230" r="14" fill="#{edge}"/>',
                 f'<circle cx="200" cy="100" r="5" fill="#{accent}"/><circle cx="90" cy="200" r="4" fill="#{accent}"/>'
                 f'<circle cx="250" cy="130" r="4" fill="#{accent}"/>']
    elif biome == "acid":
        bands = [f'<path d="M0 130 Q80 110 160 135 T320 125 V165 Q230 185 160 160 T0 170 Z" fill="#{accent}" opacity="0.55"/>',
                 f'<path d="M0 210 Q90 190 170 215 T320 205 V235 Q240 255 160 230 T0 240 Z" fill="#{near}"/>',
                 f'<circle cx="120" cy="90" r="16" fill="#{accent}" opacity="0.5"/><circle cx="230" cy="250" r="12" fill="#{accent}" opacity="0.5"/>']
    else:  # a planet still being built: scaffold stripes
        bands = [f'<path d="M{x} 0 L{x + 40} 0 L{x - 60} 320 L{x - 100} 320 Z" fill="#{accent}" opacity="0.55"/>' for x in range(40, 420, 90)]
    body = (f'<circle cx="{C}" cy="{C}" r="{R + 5}" fill="#{edge}"/>'
            f'<g clip-path="url(#disc)"><circle cx="{C}" cy="{C}" r="{R}" fill="url(#body)"/>{"".join(bands)}'
            f'<circle cx="{C}" cy="{C}" r="{R}" fill="url(#shade)"/>'
            f'<ellipse cx="{C - 50}" cy="{C - 62}" rx="46" ry="26" fill="#FFFFFF" opacity="0.28" transform="rotate(-30 {C - 50} {C - 62})"/></g>')
    return svg(S, S, body, defs)


def atmosphere(biome):
    sky_top, sky_bottom, *_ = PALETTES[biome]
    defs = (f'<radialGradient id="a" cx="0.5" cy="0.5" r="0.5"><stop offset="0.72" stop-color="#{sky_bottom}" stop-opacity="0"/>'
            f'<stop offset="0.8" stop-color="#{sky_bottom}" stop-opacity="0.75"/><stop offset="1" stop-color="#{sky_top}" stop-opacity="0"/></radialGradient>')
    return svg(400, 400, '<circle cx="200" cy="200" r="200" fill="url(#a)"/>', defs)


def moon(biome):
    *_, edge, accent = PALETTES[biome]
    return svg(96, 96, f'<circle cx="48" cy="48" r="44" fill="#{edge}"/><circle cx="48" cy="48" r="40" fill="#B9C3CC"/>'
                       f'<circle cx="36" cy="36" r="9" fill="#8D98A3"/><circle cx="62" cy="58" r="6" fill="#8D98A3"/>'
                       f'<circle cx="58" cy="30" r="4" fill="#{accent}" opacity="0.6"/>')


def rock(biome):
    _, _, far, near, edge, accent = PALETTES[biome]
    return svg(120, 80, f'<path d="M6 70 L20 24 L52 8 L96 18 L114 56 L90 76 Z" fill="#{near}" stroke="#{edge}" stroke-width="4"/>'
                        f'<path d="M24 30 L52 14 L86 22 L60 34 Z" fill="#{far}" opacity="0.9"/>'
                        f'<circle cx="70" cy="52" r="5" fill="#{accent}" opacity="0.7"/>')


def cloud():
    return svg(160, 70, '<path d="M20 60 Q4 60 6 46 Q8 32 26 34 Q30 12 56 14 Q72 0 94 12 Q124 6 130 30 Q154 30 154 48 Q154 62 136 62 Z" '
                        'fill="#FFFFFF" opacity="0.85"/>')


# the missions window's pieces: planet tab (normal and selected), mission card, stars, lock
def tab():
    return svg(120, 120, '<rect x="3" y="3" width="114" height="114" rx="24" fill="#2E3F66" stroke="#111A33" stroke-width="4"/>'
                         '<rect x="7" y="7" width="106" height="20" rx="12" fill="#FFFFFF" opacity="0.10"/>')


def tab_outline():
    return svg(120, 120, '<rect x="4" y="4" width="112" height="112" rx="24" fill="none" stroke="#FFFFFF" stroke-width="6"/>')


def card():
    return svg(200, 240, '<rect x="3" y="3" width="194" height="234" rx="24" fill="#F4F7FA" stroke="#8897A6" stroke-width="4"/>'
                         '<rect x="3" y="200" width="194" height="37" rx="18" fill="#000000" opacity="0.06"/>')


def card_top():
    return svg(200, 120, '<path d="M3 27 Q3 3 27 3 H173 Q197 3 197 27 V117 H3 Z" fill="#FFFFFF"/>'
                         '<rect x="10" y="8" width="180" height="18" rx="9" fill="#FFFFFF" opacity="0.25"/>')


def card_border():
    return svg(200, 240, '<rect x="4" y="4" width="192" height="232" rx="24" fill="none" stroke="#F2C14E" stroke-width="8"/>')


def star(full):
    fill, stroke = ("#FFD54A", "#B8860B") if full else ("#5A6673", "#333D47")
    pts = " ".join(f"{40 + (36 if i % 2 == 0 else 15) * math.sin(math.pi * i / 5):.1f},"
                   f"{42 - (36 if i % 2 == 0 else 15) * math.cos(math.pi * i / 5):.1f}" for i in range(10))
    hi = '<path d="M28 30 L40 10 L46 24 Z" fill="#FFFFFF" opacity="0.45"/>' if full else ""
    return svg(80, 80, f'<polygon points="{pts}" fill="{fill}" stroke="{stroke}" stroke-width="4" stroke-linejoin="round"/>{hi}')


def lock():
    return svg(64, 72, '<path d="M18 32 V22 Q18 6 32 6 Q46 6 46 22 V32" fill="none" stroke="#37474F" stroke-width="7"/>'
                       '<rect x="8" y="30" width="48" height="38" rx="8" fill="#F2C14E" stroke="#8A6A10" stroke-width="4"/>'
                       '<circle cx="32" cy="46" r="5" fill="#8A6A10"/><rect x="30" y="48" width="4" height="10" fill="#8A6A10"/>')


def check():
    return svg(56, 56, '<circle cx="28" cy="28" r="25" fill="#4CC46B" stroke="#1E6B33" stroke-width="4"/>'
                       '<path d="M16 28 L25 37 L41 19" fill="none" stroke="#FFFFFF" stroke-width="6" stroke-linecap="round" stroke-linejoin="round"/>')


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {}
    for biome in PALETTES:
        files[f"{biome}.svg"] = globe(biome)
        files[f"atmosphere_{biome}.svg"] = atmosphere(biome)
        files[f"moon_{biome}.svg"] = moon(biome)
        files[f"rock_{biome}.svg"] = rock(biome)
    for loc, biome in LOCATIONS.items():
        files[f"{loc}.svg"] = globe(biome)
    files.update({"cloud.svg": cloud(), "tab.svg": tab(), "tab_outline.svg": tab_outline(), "card.svg": card(),
                  "card_top.svg": card_top(), "card_border.svg": card_border(), "star_full.svg": star(True),
                  "star_empty.svg": star(False), "lock.svg": lock(), "check.svg": check()})
    for name, text in files.items():
        with open(os.path.join(OUT, name), "w") as f:
            f.write(text)
    borders = {"tab": [52, 52, 52, 52], "tab_outline": [52, 52, 52, 52], "card": [52, 52, 52, 52],
               "card_border": [52, 52, 52, 52], "card_top": [52, 8, 52, 52]}
    with open(os.path.join(OUT, "sprites.json"), "w") as f:
        json.dump({"pixelsPerUnit": 200, "sprites": {k: {"border": v} for k, v in borders.items()}}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
