#!/usr/bin/env python3
"""Writes the shop's art sheet content/Art/Shop/ (SVG sources and sprites.json): the tile and
pop-up panels (9-slice), the part-pack tile backgrounds by rarity, the tab band, the window
background, and the pack pictures of the exchange and crystal tiles (small to large piles).

Flat shapes with soft vertical gradients, light from the upper left, a darker outline of the same
hue; rarity hues from the colour presets (common blue, rare purple, epic orange).

  tools/shop_art/make_art.py          write the sheet
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "content", "Art", "Shop")

SHADOW = '<filter id="sh" x="-30%" y="-30%" width="160%" height="160%"><feGaussianBlur stdDeviation="{s}"/></filter>'


def svg(w, h, defs, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'  <defs>{defs}</defs>\n{body}\n</svg>\n')


def grad(gid, top, bottom):
    return f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>'


def panel(w, h, r, top, bottom, border, band):
    """A rounded panel with a drop shadow, a darker border and a light band along its top."""
    defs = grad("g", top, bottom) + SHADOW.format(s=2)
    body = (f'  <rect x="3" y="5" width="{w-6}" height="{h-7}" rx="{r}" fill="#050A18" opacity="0.45" filter="url(#sh)"/>\n'
            f'  <rect x="3" y="2" width="{w-6}" height="{h-6}" rx="{r}" fill="{border}"/>\n'
            f'  <rect x="5" y="4" width="{w-10}" height="{h-10}" rx="{r-2}" fill="url(#g)"/>\n'
            f'  <rect x="9" y="7" width="{w-18}" height="5" rx="2.5" fill="{band}" opacity="0.55"/>')
    return svg(w, h, defs, body)


def coin(x, y, s):
    return (f'<g transform="translate({x},{y}) scale({s})">'
            '<ellipse cx="0" cy="6" rx="30" ry="12" fill="#8A5200"/>'
            '<ellipse cx="0" cy="0" rx="30" ry="12" fill="#B26F00"/>'
            '<ellipse cx="0" cy="-2" rx="27" ry="10" fill="url(#cg)"/>'
            '<ellipse cx="0" cy="-2" rx="16" ry="5.5" fill="none" stroke="#C98300" stroke-width="3"/>'
            '<path d="M-20 -7 A26 9 0 0 1 18 -9" fill="none" stroke="#FFFFFF" stroke-opacity="0.5" stroke-width="2.5" stroke-linecap="round"/></g>')


def gem(x, y, s):
    return (f'<g transform="translate({x},{y}) scale({s})">'
            '<path d="M0 -34 L26 -10 L14 30 L-14 30 L-26 -10 Z" fill="#8E2A78"/>'
            '<path d="M0 -30 L22 -9 L11 26 L-11 26 L-22 -9 Z" fill="url(#kg)"/>'
            '<path d="M0 -30 L-22 -9 L0 -4 Z" fill="#FFFFFF" opacity="0.55"/>'
            '<path d="M0 -4 L11 26 L-11 26 Z" fill="#8E2A78" opacity="0.35"/></g>')


def card(x, y, s, angle):
    return (f'<g transform="translate({x},{y}) rotate({angle}) scale({s})">'
            '<rect x="-24" y="-32" width="48" height="64" rx="7" fill="#0F6E66"/>'
            '<rect x="-21" y="-29" width="42" height="58" rx="5" fill="url(#yg)"/>'
            '<rect x="-14" y="-20" width="28" height="8" rx="3" fill="#0F6E66" opacity="0.8"/>'
            '<circle cx="0" cy="8" r="9" fill="none" stroke="#0F6E66" stroke-width="4"/>'
            '<rect x="-17" y="-26" width="34" height="3" rx="1.5" fill="#FFFFFF" opacity="0.6"/></g>')


def pile(kind, count):
    """A pile of `count` coins, gems or keycards on a soft shadow, 160x140."""
    defs = (grad("cg", "#FFE07A", "#FFAA00") + grad("kg", "#F08AD8", "#DB56BE") + grad("yg", "#B8FFF6", "#45D6C8")
            + SHADOW.format(s=4))
    spots = {
        1: [(80, 78)],
        2: [(62, 84), (98, 76)],
        3: [(56, 88), (104, 88), (80, 66)],
        4: [(52, 92), (84, 94), (112, 84), (78, 66)],
        5: [(46, 94), (78, 98), (110, 92), (64, 70), (98, 66)],
        6: [(42, 96), (74, 100), (106, 98), (130, 88), (60, 72), (96, 66)],
    }[count]
    parts = []
    for i, (x, y) in enumerate(spots):
        if kind == "coins":
            parts.append(coin(x, y, 0.9))
        elif kind == "crystals":
            parts.append(gem(x, y, 0.85))
        else:
            parts.append(card(x, y, 0.9, (i - len(spots) / 2) * 9))
    body = f'  <ellipse cx="80" cy="124" rx="{28 + 8 * count}" ry="9" fill="#000" opacity="0.25" filter="url(#sh)"/>\n  ' + "\n  ".join(parts)
    return svg(160, 140, defs, body)


def star_pass():
    defs = grad("sg", "#FFE27A", "#FF9F1C") + grad("rg", "#FF7A70", "#C9302C") + SHADOW.format(s=4)
    star = "M80 14 L96 50 L136 54 L106 80 L115 120 L80 99 L45 120 L54 80 L24 54 L64 50 Z"
    body = ('  <ellipse cx="80" cy="130" rx="50" ry="8" fill="#000" opacity="0.25" filter="url(#sh)"/>\n'
            '  <path d="M50 92 L36 136 L56 126 L66 144 L76 100 Z" fill="url(#rg)" stroke="#8E1F1B" stroke-width="3" stroke-linejoin="round"/>\n'
            '  <path d="M110 92 L124 136 L104 126 L94 144 L84 100 Z" fill="url(#rg)" stroke="#8E1F1B" stroke-width="3" stroke-linejoin="round"/>\n'
            f'  <path d="{star}" fill="url(#sg)" stroke="#B86A00" stroke-width="4" stroke-linejoin="round"/>\n'
            '  <path d="M80 26 L92 52 L74 56 Z" fill="#FFFFFF" opacity="0.5"/>')
    return svg(160, 150, defs, body)


def speed_pack():
    defs = grad("bg", "#8FB3D9", "#4E6F94") + grad("lg", "#FFF27A", "#FFB300") + SHADOW.format(s=4)
    body = ('  <ellipse cx="80" cy="128" rx="56" ry="9" fill="#000" opacity="0.25" filter="url(#sh)"/>\n'
            '  <rect x="26" y="46" width="108" height="78" rx="10" fill="#2E4766"/>\n'
            '  <rect x="30" y="50" width="100" height="70" rx="8" fill="url(#bg)"/>\n'
            '  <rect x="30" y="50" width="100" height="12" rx="6" fill="#FFFFFF" opacity="0.3"/>\n'
            '  <path d="M92 18 L58 80 L80 80 L68 132 L108 62 L86 62 Z" fill="url(#lg)" stroke="#A86A00" stroke-width="4" stroke-linejoin="round"/>')
    return svg(160, 150, defs, body)


def glow():
    defs = '<radialGradient id="r"><stop offset="0" stop-color="#FFFFFF" stop-opacity="0.9"/><stop offset="0.6" stop-color="#FFFFFF" stop-opacity="0.35"/><stop offset="1" stop-color="#FFFFFF" stop-opacity="0"/></radialGradient>'
    return svg(128, 128, defs, '  <circle cx="64" cy="64" r="64" fill="url(#r)"/>')


def background():
    defs = grad("sky", "#2C3E6B", "#121A33") + grad("haze", "#F2C14E", "#F2C14E")
    body = ('  <rect width="1280" height="720" fill="url(#sky)"/>\n'
            '  <path d="M0 560 L160 520 L320 548 L500 500 L700 540 L880 508 L1060 536 L1280 498 L1280 720 L0 720 Z" fill="#1A2547" opacity="0.8"/>\n'
            '  <path d="M0 620 L220 596 L460 612 L720 586 L980 608 L1280 590 L1280 720 L0 720 Z" fill="#141D3A"/>\n'
            '  <rect y="0" width="1280" height="3" fill="url(#haze)" opacity="0.0"/>')
    return svg(1280, 720, defs, body)


def band():
    defs = grad("g", "#2E4A80", "#22365F")
    body = ('  <rect x="1" y="2" width="62" height="44" rx="10" fill="#16264A"/>\n'
            '  <rect x="3" y="3" width="58" height="41" rx="9" fill="url(#g)" opacity="0.92"/>\n'
            '  <rect x="3" y="3" width="8" height="41" rx="4" fill="#F2C14E"/>')
    return svg(64, 48, defs, body)


def main():
    os.makedirs(OUT, exist_ok=True)
    files = {
        "tile_frame": panel(64, 64, 12, "#34507F", "#1D2D52", "#111D3A", "#7FA6E0"),
        "popup_panel": panel(96, 96, 14, "#3A5A8E", "#1F3159", "#0F1A36", "#8FB5EE"),
        "pack_bg_common": panel(64, 64, 12, "#3C7BD6", "#1F4A94", "#13316A", "#9CC7FF"),
        "pack_bg_rare": panel(64, 64, 12, "#8A58D6", "#522E94", "#35196A", "#D1B4FF"),
        "pack_bg_epic": panel(64, 64, 12, "#E58A33", "#A4511A", "#6E3210", "#FFD19C"),
        "tab_band": band(),
        "tile_glow": glow(),
        "background": background(),
        "star_pass": star_pass(),
        "speed_pack": speed_pack(),
    }
    for kind in ("coins", "keycards"):
        for size, count in (("small", 2), ("medium", 4), ("large", 6)):
            files[f"{kind}_{size}"] = pile(kind, count)
    for n in range(1, 7):
        files[f"crystals_{n}"] = pile("crystals", n)
    for name, text in files.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(text)
    sprites = {"pixelsPerUnit": 200, "sprites": {
        "tile_frame": {"border": [24, 24, 24, 24]},
        "popup_panel": {"border": [32, 32, 32, 32]},
        "pack_bg_common": {"border": [24, 24, 24, 24]},
        "pack_bg_rare": {"border": [24, 24, 24, 24]},
        "pack_bg_epic": {"border": [24, 24, 24, 24]},
        "tab_band": {"border": [20, 20, 20, 20]},
    }}
    with open(os.path.join(OUT, "sprites.json"), "w") as f:
        json.dump(sprites, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
