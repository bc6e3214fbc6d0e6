#!/usr/bin/env python3
"""Writes the garage hints' three-frame pictures (320x160 at 1280x720) and their round stickers (72x72) as SVG
under content/Art/Hints/."""
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "Art", "Hints")
W, H = 320, 160


def frame(body):
    cells = "".join(f'<rect x="{40 + 40 * i}" y="{30 + 40 * j}" width="36" height="36" rx="6" fill="#FFFFFF" opacity="0.12"/>'
                    for i in range(6) for j in range(3))
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">'
            '<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2E3F66"/>'
            '<stop offset="1" stop-color="#1B2747"/></linearGradient></defs>'
            f'<rect x="2" y="2" width="{W - 4}" height="{H - 4}" rx="14" fill="url(#bg)" stroke="#111A33" stroke-width="3"/>'
            f'{cells}{body}</svg>\n')


def wheel(x, y, r=18, tread="#263238", rim="#B0BEC5"):
    return (f'<circle cx="{x}" cy="{y}" r="{r}" fill="{tread}" stroke="#111" stroke-width="2"/>'
            f'<circle cx="{x}" cy="{y}" r="{r * 0.55}" fill="{rim}"/><circle cx="{x}" cy="{y}" r="{r * 0.2}" fill="#F2C14E"/>')


def frame_part(x, y, w=36, h=36):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="4" fill="#A8713A" stroke="#6B4420" stroke-width="2"/>'
            f'<circle cx="{x + 6}" cy="{y + 6}" r="2" fill="#6B4420"/><circle cx="{x + w - 6}" cy="{y + h - 6}" r="2" fill="#6B4420"/>')


def battery(x, y, charge=3):
    bars = "".join(f'<rect x="{x + 6 + 9 * i}" y="{y + 10}" width="7" height="14" rx="2" fill="#6BE36B"/>' for i in range(charge))
    return (f'<rect x="{x}" y="{y}" width="36" height="34" rx="5" fill="#F2C14E" stroke="#8A6A10" stroke-width="2"/>'
            f'<rect x="{x + 12}" y="{y - 5}" width="12" height="6" rx="2" fill="#8A6A10"/>{bars}')


def cockpit(x, y):
    return (f'<rect x="{x}" y="{y + 16}" width="76" height="40" rx="8" fill="#E04B3A" stroke="#8E2A25" stroke-width="2"/>'
            f'<path d="M{x + 10} {y + 16} L{x + 18} {y - 4} L{x + 60} {y - 4} L{x + 68} {y + 16} Z" fill="#F2C14E" stroke="#8A6A10" stroke-width="2"/>'
            f'<path d="M{x + 22} {y + 13} L{x + 25} {y + 1} L{x + 55} {y + 1} L{x + 58} {y + 13} Z" fill="#9CD6F5"/>'
            f'<circle cx="{x + 40}" cy="{y + 7}" r="6" fill="#FFFFFF" stroke="#263238" stroke-width="2"/>')


def crate(x, y):
    return (f'<rect x="{x}" y="{y}" width="36" height="36" rx="3" fill="#C98B45" stroke="#6B4420" stroke-width="2"/>'
            f'<path d="M{x + 4} {y + 4} L{x + 32} {y + 32} M{x + 32} {y + 4} L{x + 4} {y + 32}" stroke="#6B4420" stroke-width="3"/>')


def arrow(x1, y, x2):
    return (f'<path d="M{x1} {y} L{x2} {y}" stroke="#FFFFFF" stroke-width="4" stroke-dasharray="6 5" stroke-linecap="round" opacity="0.8"/>'
            f'<path d="M{x2 - 8} {y - 7} L{x2} {y} L{x2 - 8} {y + 7}" fill="none" stroke="#FFFFFF" stroke-width="4" stroke-linecap="round"/>')


def check(x, y):
    return (f'<circle cx="{x}" cy="{y}" r="14" fill="#4CC46B" stroke="#1E6B33" stroke-width="2"/>'
            f'<path d="M{x - 6} {y} L{x - 1} {y + 5} L{x + 7} {y - 5}" fill="none" stroke="#FFFFFF" stroke-width="3" stroke-linecap="round"/>')


def keycard(x, y, tilt=0):
    return (f'<g transform="rotate({tilt} {x + 22} {y + 14})"><rect x="{x}" y="{y}" width="44" height="28" rx="5" fill="#B0FFF3" stroke="#2A8C7E" stroke-width="2"/>'
            f'<rect x="{x}" y="{y + 5}" width="44" height="5" fill="#2A8C7E"/>'
            f'<circle cx="{x + 12}" cy="{y + 19}" r="4" fill="none" stroke="#2A8C7E" stroke-width="2"/>'
            f'<path d="M{x + 16} {y + 19} L{x + 34} {y + 19} M{x + 30} {y + 19} L{x + 30} {y + 23}" stroke="#2A8C7E" stroke-width="2" stroke-linecap="round"/></g>')


def shop(x, y):
    stripes = "".join(f'<rect x="{x + 14 * k}" y="{y}" width="14" height="16" fill="{("#E8554E", "#FFFFFF")[k % 2]}"/>' for k in range(6))
    return (f'<rect x="{x + 4}" y="{y + 14}" width="76" height="58" rx="3" fill="#5C6BC0" stroke="#283593" stroke-width="2"/>{stripes}'
            f'<path d="M{x} {y + 16} Q{x + 7} {y + 24} {x + 14} {y + 16} Q{x + 21} {y + 24} {x + 28} {y + 16} Q{x + 35} {y + 24} {x + 42} {y + 16}'
            f' Q{x + 49} {y + 24} {x + 56} {y + 16} Q{x + 63} {y + 24} {x + 70} {y + 16} Q{x + 77} {y + 24} {x + 84} {y + 16}" fill="#E8554E"/>'
            f'<rect x="{x + 14}" y="{y + 32}" width="26" height="40" rx="2" fill="#283593"/>'
            f'<rect x="{x + 48}" y="{y + 32}" width="24" height="20" rx="2" fill="#9CD6F5"/>')


def chest(x, y, open_=False):
    lid = (f'<path d="M{x - 4} {y + 4} L{x + 8} {y - 22} L{x + 52} {y - 22} L{x + 56} {y + 4} Z" fill="#8E5A2B" stroke="#5A3614" stroke-width="2"/>'
           if open_ else f'<rect x="{x - 2}" y="{y - 10}" width="52" height="16" rx="4" fill="#8E5A2B" stroke="#5A3614" stroke-width="2"/>')
    return (f'<rect x="{x}" y="{y}" width="48" height="34" rx="3" fill="#C98B45" stroke="#6B4420" stroke-width="2"/>'
            f'<rect x="{x + 20}" y="{y - 2}" width="8" height="12" rx="2" fill="#F2C14E" stroke="#8A6A10" stroke-width="1.5"/>{lid}')


def sparkle(x, y, r=8):
    return f'<path d="M{x} {y - r} L{x + r * 0.3} {y - r * 0.3} L{x + r} {y} L{x + r * 0.3} {y + r * 0.3} L{x} {y + r} L{x - r * 0.3} {y + r * 0.3} L{x - r} {y} L{x - r * 0.3} {y - r * 0.3} Z" fill="#FFE27A"/>'


def sticker(icon):
    """A round label: a yellow ring round the hint's main thing, drawn at 72x72."""
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="72" height="72" viewBox="0 0 72 72">'
            '<circle cx="36" cy="36" r="33" fill="#FFF6D8" stroke="#F2A93B" stroke-width="5"/>'
            f'{icon}</svg>\n')


def rover(extra=""):
    return frame_part(120, 70) + frame_part(160, 70) + cockpit(120, 14) + extra


def hints():
    out = {}
    for i, x in enumerate((40, 68, 96)):
        out[f"hint_place_wheels_{i}"] = frame(rover(wheel(220, 128)) + wheel(x + 18, 128) + (check(280, 40) if i == 2 else arrow(40, 128 - 30, 100)))
        out[f"hint_connect_battery_{i}"] = frame(rover() + battery((20, 60, 82)[i], 72) + (check(280, 40) if i == 2 else ""))
        out[f"hint_carry_package_{i}"] = frame(rover() + crate((230, 210, 200)[i], (20, 60, 106)[i] if i < 2 else 106) + (check(280, 40) if i == 2 else ""))
        out[f"hint_energy_control_{i}"] = frame(battery(142, 62, 3 - i) + (f'<text x="160" y="140" font-family="sans-serif" font-size="22" fill="#E8554E" text-anchor="middle">!</text>' if i == 2 else ""))
        flame = 10 + 14 * i
        out[f"hint_use_turbo_{i}"] = frame(rover(f'<rect x="200" y="76" width="40" height="24" rx="6" fill="#90A4AE" stroke="#37474F" stroke-width="2"/>'
                                                 f'<path d="M200 80 L{200 - flame} 88 L200 96 Z" fill="#FF8A3D"/>'))
        beam = 40 + 40 * i
        out[f"hint_light_the_way_{i}"] = frame(f'<rect x="0" y="0" width="{W}" height="{H}" rx="14" fill="#000" opacity="0.35"/>' + rover(
            f'<path d="M206 40 L{206 + beam} {28 - i * 6} L{206 + beam} {60 + i * 6} Z" fill="#FFE27A" opacity="0.7"/>'
            '<rect x="196" y="36" width="14" height="14" rx="3" fill="#FFB347" stroke="#8A6A10" stroke-width="2"/>'))
        out[f"hint_ice_grip_{i}"] = frame(f'<rect x="20" y="140" width="280" height="10" rx="5" fill="#EAF6FF"/>' + rover(wheel(120, 128, tread="#5BC0EB") + wheel(200, 128, tread="#5BC0EB"))
                                          + "".join(f'<circle cx="{40 + 50 * k + 8 * i}" cy="{24 + 30 * (k % 3) + 6 * i}" r="3" fill="#FFFFFF"/>' for k in range(6)))
    # Enough keycards: take them to the shop and open a box of parts.
    out["hint_box_0"] = frame(keycard(30, 64, -12) + keycard(40, 72, -4) + keycard(50, 80, 6) + arrow(110, 96, 186) + shop(206, 52))
    out["hint_box_1"] = frame(shop(206, 52) + chest(104, 96) + keycard(106, 40, 0)
                              + '<path d="M128 70 L128 86" stroke="#FFFFFF" stroke-width="4" stroke-linecap="round"/>'
                              '<path d="M121 80 L128 88 L135 80" fill="none" stroke="#FFFFFF" stroke-width="4" stroke-linecap="round"/>')
    out["hint_box_2"] = frame(shop(206, 52) + chest(104, 96, open_=True) + wheel(106, 58, r=14) + battery(136, 38)
                              + sparkle(96, 34) + sparkle(170, 30, 6) + check(280, 32))
    return out


def stickers():
    def at(svg, x, y, k):
        return f'<g transform="translate({x} {y}) scale({k})">{svg}</g>'
    return {
        "hint_place_wheels_sticker": sticker(wheel(36, 36, r=20)),
        "hint_connect_battery_sticker": sticker(at(battery(0, 0), 18, 20, 1)),
        "hint_carry_package_sticker": sticker(at(crate(0, 0), 16, 16, 1.1)),
        "hint_energy_control_sticker": sticker(at(battery(0, 0, 1), 18, 20, 1)),
        "hint_use_turbo_sticker": sticker('<path d="M20 36 Q36 10 52 36 Q46 56 36 58 Q26 56 20 36 Z" fill="#FF8A3D"/>'
                                          '<path d="M28 40 Q36 24 44 40 Q40 52 36 52 Q32 52 28 40 Z" fill="#FFE27A"/>'),
        "hint_light_the_way_sticker": sticker('<path d="M30 30 L58 18 L58 54 L30 42 Z" fill="#FFE27A" opacity="0.8"/>'
                                              '<rect x="14" y="28" width="18" height="16" rx="3" fill="#FFB347" stroke="#8A6A10" stroke-width="2"/>'),
        "hint_ice_grip_sticker": sticker('<path d="M36 14 L36 58 M17 25 L55 47 M17 47 L55 25" stroke="#5BC0EB" stroke-width="5" stroke-linecap="round"/>'),
        "hint_box_sticker": sticker(at(keycard(0, 0), 14, 22, 1)),
    }


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, svg in {**hints(), **stickers()}.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(svg)
    with open(os.path.join(OUT, "sprites.json"), "w") as f:
        f.write('{\n  "pixelsPerUnit": 200\n}\n')


if __name__ == "__main__":
    main()
