#!/usr/bin/env python3
"""A part pack bought by a new player through rover_game --script: the reward window drops the pack's
chest, which lands, flashes and throws its lid, then every part of the pack arrives; closing it, the
top bar shows the saved wallet. Played once with a tap per step and once tapped through as fast as
possible: the same parts, each once, and the pack paid once.

usage: reward_chest.py ROVER_GAME SHOT_DIR

The chest's opening is kept as screenshots at fixed frames after the purchase (SHOT_DIR/chest_NNN.png)."""
import os
import re
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
PACK = "part_pack_terra"  # 5 keycards: what a new player holds

TO_GARAGE = """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
"""
OPENING_FRAMES = (6, 24, 38, 46, 60, 80, 96, 104, 110, 116, 124, 140)


profile = scripted_game.profile


def wallet(p):
    return {c.get("ID", "").upper(): c.get("count") for c in p.get("wallet", [])}


def run(name, script, data):
    out = scripted_game.run(GAME, SHOTS, name, script, data)
    for bad in ("not found tag", "Real Balance"):
        for line in out.splitlines():
            if bad in line:
                sys.exit(f"{name}: the log says: {line.strip()}")
    return out


def check(name, out, data, before):
    """The window showed the pack's box and each of its parts once, then closed onto the saved wallet."""
    bundle = re.findall(r"pack " + PACK + r": ([^\n]*)", out)
    if len(bundle) != 1:
        sys.exit(f"{name}: the pack was opened {len(bundle)} times")
    parts = re.findall(r"(part_\w+) \d+", bundle[0])
    if not parts:
        sys.exit(f"{name}: the pack gave no part: {bundle[0]}")
    steps = re.findall(r"RewardWindow: ([^\n]*)", out)
    if not steps or not steps[0].startswith("box "):
        sys.exit(f"{name}: the reward window did not open with the box: {steps}")
    shown = sorted(s.split()[1] for s in steps if s.startswith("part "))
    if shown != sorted(set(parts)):
        sys.exit(f"{name}: the window showed parts {shown}, the pack gave {sorted(set(parts))}")
    saved = wallet(profile(data))
    if saved.get("KEYCARDS") != before["KEYCARDS"] - 5:
        sys.exit(f"{name}: keycards {before['KEYCARDS']} -> {saved.get('KEYCARDS')}, the pack costs 5")
    m = re.search(r"TopBar at [^\n]*/" + name + r"_end\.png:([^\n]*)", out)
    if not m or "(hidden)" in m.group(1):
        sys.exit(f"{name}: no top bar after the window")
    bar = {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}
    for k in ("KEYCARDS", "COINS", "CRYSTALS"):
        if bar.get(k) != saved.get(k):
            sys.exit(f"{name}: the top bar shows {k} {bar.get(k)}, the saved wallet holds {saved.get(k)}")
    if not os.path.exists(os.path.join(SHOTS, name + "_end.png")):
        sys.exit(f"{name}: no end screenshot")
    print(f"{name}: box, parts {shown}, wallet {saved}")


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    for name in ("stepped", "tapped"):
        data = tempfile.mkdtemp(prefix="reward-chest-")
        try:
            run("new", TO_GARAGE + "wait 2\nquit\n", data)
            before = wallet(profile(data))
            script = TO_GARAGE + "pack " + PACK + "\n"
            if name == "stepped":
                frame = 0
                for f in OPENING_FRAMES:
                    script += f"wait {f - frame}\nshot {{shots}}/chest_{f:03d}.png\n"
                    frame = f
                # each step's animation ends, then one tap moves on
                script += "wait 200\nshot {shots}/stepped_first_item.png\n" + "tap 640 360\nwait 200\n" * 6
            else:
                # taps from the purchase on, every few frames: the box plays through, each step is
                # completed by one tap and left by the next
                script += "wait 2\ntap 640 360\n" * 150 + "wait 60\n"
            script += f"shot {{shots}}/{name}_end.png\nwait 2\nquit\n"
            out = run(name, script, data)
            check(name, out, data, before)
        finally:
            shutil.rmtree(data, ignore_errors=True)
    for f in OPENING_FRAMES:
        if not os.path.exists(os.path.join(SHOTS, f"chest_{f:03d}.png")):
            sys.exit(f"the screenshot chest_{f:03d}.png was not written")


main()
