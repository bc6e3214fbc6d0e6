#!/usr/bin/env python3
"""Writes platform/devtools/ConsoleImages.inc: the developer console's built-in pictures (the SVGs
beside this script, rasterised with rsvg-convert) as Base64 PNG text."""
import base64, pathlib, subprocess, tempfile

HERE = pathlib.Path(__file__).resolve().parent
OUT = HERE.parent.parent / "platform" / "devtools" / "ConsoleImages.inc"
NAMES = [("kSquarePng", "square"), ("kSquare2Png", "square2"), ("kClosePng", "close"), ("kBinPng", "bin"),
         ("kLogoPng", "logo")]

lines = ["// Written by tools/console_art/make_images.py from the SVGs beside it; do not edit.", ""]
with tempfile.TemporaryDirectory() as tmp:
    for const, name in NAMES:
        png = pathlib.Path(tmp) / f"{name}.png"
        subprocess.run(["rsvg-convert", str(HERE / f"{name}.svg"), "-o", str(png)], check=True)
        text = base64.b64encode(png.read_bytes()).decode()
        lines.append(f'constexpr std::string_view {const} = "{text}";')
OUT.write_text("\n".join(lines) + "\n")
print(f"wrote {OUT}")
