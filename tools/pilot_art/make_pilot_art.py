#!/usr/bin/env python3
"""Writes the pilot suits: one SVG a body slot for every suit (content/Art/Pilot/<suit>_<slot>.svg),
and points the catalogue's skins at them. The figure is seated and faces right; every suit shares
the same cut (rounded pieces, a dark outline, a soft top light) and differs by its colours and trim."""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CONTENT = os.path.join(ROOT, "content")
ART = os.path.join(CONTENT, "Art", "Pilot")
SKINS = os.path.join(CONTENT, "data", "AllPilotSkins.json")
PX = 50  # px per world unit at 1280x720

# suit: (main, shade, outline, trim, helmet, visor)
SUITS = {
    "rookie": ("#3D8BFF", "#306CC7", "#224C8C", "#F4F4F8", "#F4F4F8", "#263238"),
    "desert": ("#D9A55B", "#B07F3C", "#6E4B1E", "#8C5A2B", "#E8CFA0", "#E0762C"),
    "frost": ("#8FD3F0", "#5FA9CC", "#2C6A88", "#FFFFFF", "#FFFFFF", "#2F6FD6"),
    "hazmat": ("#F2C230", "#C99A16", "#6B520A", "#262626", "#F2C230", "#3FBF5A"),
    "astro": ("#F4F4F8", "#C4C4CC", "#6E6E78", "#FF7A2F", "#F4F4F8", "#E7B73A"),
}

# slot: (width, height in world units, shape)
SLOTS = {
    "Head": (0.38, 0.38, "helmet"), "Neck": (0.12, 0.08, "ring"), "Torso": (0.34, 0.40, "torso"),
    "Belly": (0.28, 0.14, "belt"), "Ass": (0.30, 0.16, "pill"), "Arm": (0.11, 0.22, "limb"),
    "ForeArm": (0.20, 0.10, "glove"), "Leg": (0.30, 0.13, "limb"), "Foot": (0.17, 0.10, "boot"),
    "Visor": (0.22, 0.16, "visor"), "Tank": (0.14, 0.30, "tank"),
}
BACK = {"BackArm": "Arm", "BackForearm": "ForeArm", "BackLeg": "Leg", "BackFoot": "Foot"}


def svg(w, h, body):
    pw, ph = round(w * PX, 2), round(h * PX, 2)
    vw, vh = round(w * 400), round(h * 400)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{pw}" height="{ph}" viewBox="0 0 {vw} {vh}">\n'
            f'{body}\n</svg>\n'), vw, vh


def piece(shape, w, h, main, shade, line, trim, helmet, visor):
    vw, vh = round(w * 400), round(h * 400)
    s = 6  # outline width in view units
    grad = (f'<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{main}"/>'
            f'<stop offset="0.6" stop-color="{main}"/><stop offset="1" stop-color="{shade}"/></linearGradient></defs>')
    r = min(vw, vh) / 2 - s
    box = f'x="{s}" y="{s}" width="{vw - 2 * s}" height="{vh - 2 * s}"'
    stroke = f'stroke="{line}" stroke-width="{s}" stroke-linejoin="round"'
    shine = f'<rect x="{vw * 0.2:.0f}" y="{s * 2}" width="{vw * 0.6:.0f}" height="{max(4, vh * 0.08):.0f}" rx="3" fill="#FFFFFF" opacity="0.3"/>'
    if shape == "helmet":
        g = grad.replace(main, helmet, 2)
        return (g + f'<circle cx="{vw / 2}" cy="{vh / 2}" r="{r}" fill="url(#g)" {stroke}/>'
                f'<path d="M {vw * 0.45:.0f} {vh * 0.42:.0f} Q {vw * 0.7:.0f} {vh * 0.24:.0f} {vw * 0.94:.0f} {vh * 0.42:.0f} '
                f'L {vw * 0.9:.0f} {vh * 0.66:.0f} Q {vw * 0.68:.0f} {vh * 0.76:.0f} {vw * 0.47:.0f} {vh * 0.66:.0f} Z" fill="{visor}" {stroke}/>'
                f'<ellipse cx="{vw * 0.33:.0f}" cy="{vh * 0.26:.0f}" rx="{vw * 0.13:.0f}" ry="{vh * 0.08:.0f}" fill="#FFFFFF" opacity="0.5"/>'
                f'<rect x="{vw * 0.12:.0f}" y="{vh * 0.7:.0f}" width="{vw * 0.3:.0f}" height="{vh * 0.08:.0f}" rx="4" fill="{trim}" opacity="0.9"/>')
    if shape == "visor":
        return (f'<path d="M {s} {vh * 0.5:.0f} Q {vw * 0.5:.0f} {s} {vw - s} {vh * 0.45:.0f} L {vw - s} {vh * 0.7:.0f} '
                f'Q {vw * 0.5:.0f} {vh - s} {s} {vh * 0.75:.0f} Z" fill="{visor}" {stroke}/>'
                f'<path d="M {vw * 0.25:.0f} {vh * 0.42:.0f} Q {vw * 0.5:.0f} {vh * 0.25:.0f} {vw * 0.75:.0f} {vh * 0.38:.0f}" '
                f'stroke="#FFFFFF" stroke-width="5" fill="none" opacity="0.6" stroke-linecap="round"/>')
    if shape == "tank":
        return (grad + f'<rect {box} rx="{vw * 0.4:.0f}" fill="url(#g)" {stroke}/>'
                f'<rect x="{vw * 0.3:.0f}" y="{vh * 0.1:.0f}" width="{vw * 0.4:.0f}" height="{vh * 0.8:.0f}" rx="6" fill="{trim}" opacity="0.85"/>' + shine)
    if shape == "ring":
        return f'<rect {box} rx="{r:.0f}" fill="{trim}" {stroke}/>'
    if shape == "belt":
        return (grad + f'<rect {box} rx="{r:.0f}" fill="url(#g)" {stroke}/>'
                f'<rect x="{s}" y="{vh * 0.38:.0f}" width="{vw - 2 * s}" height="{vh * 0.26:.0f}" fill="{trim}"/>'
                f'<rect x="{vw * 0.42:.0f}" y="{vh * 0.3:.0f}" width="{vw * 0.16:.0f}" height="{vh * 0.42:.0f}" rx="3" fill="{line}"/>')
    if shape == "torso":
        return (grad + f'<rect {box} rx="{vw * 0.3:.0f}" fill="url(#g)" {stroke}/>'
                f'<path d="M {vw * 0.6:.0f} {s} L {vw * 0.6:.0f} {vh - s}" stroke="{trim}" stroke-width="10"/>'
                f'<circle cx="{vw * 0.3:.0f}" cy="{vh * 0.35:.0f}" r="{vw * 0.09:.0f}" fill="{trim}" {stroke}/>' + shine)
    if shape == "glove":
        return (grad + f'<rect {box} rx="{r:.0f}" fill="url(#g)" {stroke}/>'
                f'<rect x="{vw * 0.66:.0f}" y="{s}" width="{vw * 0.3:.0f}" height="{vh - 2 * s}" rx="{r * 0.8:.0f}" fill="{trim}" {stroke}/>')
    if shape == "boot":
        return (f'<path d="M {s} {s} L {vw * 0.5:.0f} {s} Q {vw - s} {vh * 0.35:.0f} {vw - s} {vh - s} L {s} {vh - s} Z" fill="{trim}" {stroke}/>'
                f'<rect x="{s}" y="{vh * 0.72:.0f}" width="{vw - 2 * s}" height="{vh * 0.2:.0f}" fill="{line}"/>')
    # pill and limb: rounded pieces of the suit
    return grad + f'<rect {box} rx="{r:.0f}" fill="url(#g)" {stroke}/>' + shine


def darker(colour, f=0.72):
    c = colour.lstrip("#")
    return "#" + "".join(f"{int(int(c[i:i + 2], 16) * f):02X}" for i in (0, 2, 4))


def write_art():
    os.makedirs(ART, exist_ok=True)
    for suit, colours in SUITS.items():
        for slot, (w, h, shape) in list(SLOTS.items()) + [(b, SLOTS[f]) for b, f in BACK.items()]:
            c = colours if slot not in BACK else tuple(darker(x) for x in colours)
            text, _, _ = svg(w, h, piece(shape, w, h, *c))
            with open(os.path.join(ART, f"{suit}_{slot}.svg"), "w") as f:
                f.write(text)


def point_skins():
    with open(SKINS) as f:
        data = json.load(f)
    for item in data["Items"]:
        for key in ("_parts", "_details"):
            for part in item.get(key) or []:
                model = part["Model"]
                if model.endswith(".png"):
                    suit, slot = model[:-4].split("/")[-2:]
                    part["Model"] = f"Pilot/{suit}_{slot}"
    with open(SKINS, "w") as f:
        json.dump(data, f, indent=2, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    write_art()
    point_skins()
