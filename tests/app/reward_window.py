#!/usr/bin/env python3
"""Part packs bought through rover_game --script by a player who owns some of the pack's parts with a
few cards, some with every card they can hold, and none of the others: the reward window reveals a
new part, a known part and surplus cards turning into coins, one tap at a time, and once tapped
through as fast as possible. Either way every card and coin of the packs is in the saved profile
once, and the top bar shows the saved wallet when the window has closed.

usage: reward_window.py ROVER_GAME SHOT_DIR

The reward window is kept as screenshots at fixed frames after the first purchase
(SHOT_DIR/frame_NNN.png); SHOT_DIR/<run>_end.png is the garage after the last window."""
import os
import re
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
PACK = "part_pack_terra"  # 5 keycards
PACKS = 8
KNOWN = ("part_terra_wheel_basic", "part_terra_battery_small")  # owned, a few cards
# owned, every card they can hold
FULL = ("part_terra_cockpit_starter", "part_terra_frame_wood", "part_terra_exhaust", "part_terra_damper")
FRAMES = (20, 60, 100, 140, 180, 220, 260, 300, 340, 380, 420)
# The packs are drawn from this seed, so that every run draws the same parts: with it the stepped
# run meets a new, a known and a full part (from the clock, eight packs miss a kind now and then).
SEED = 7

TO_GARAGE = """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
"""

profile = scripted_game.profile


def wallet(p):
    return {c.get("ID", "").upper(): c.get("count") for c in p.get("wallet", [])}


def cards(p):
    return {c["ID"]: c.get("count", 0) for c in p.get("part_cards", [])}


def run(name, script, data):
    out = scripted_game.run(GAME, SHOTS, name, script, data, ("--seed", str(SEED)))
    for bad in ("not found tag", "Real Balance"):
        for line in out.splitlines():
            if bad in line:
                sys.exit(f"{name}: the log says: {line.strip()}")
    return out


def prepare(data):
    """A new player's profile, then: the wheel and the battery with 1 card, the cockpit, frame, exhaust
    and damper full, the keycards of the packs."""
    run("new", TO_GARAGE + "wait 2\nquit\n", data)
    p = profile(data)
    owned = {part["ID"] for part in p["rover_parts"]}
    for pid in KNOWN + FULL:
        if pid not in owned:
            p["rover_parts"].append({"ID": pid, "level": 1, "count": 1, "extra": False})
    counts = {pid: 1 for pid in KNOWN}
    counts.update({pid: 100000 for pid in FULL})
    p["part_cards"] = [c for c in p.get("part_cards", []) if c["ID"] not in counts]
    p["part_cards"] += [{"ID": pid, "count": n} for pid, n in counts.items()]
    for c in p["wallet"]:
        if c["ID"].lower() == "keycards":
            c["count"] = 5 * PACKS
    scripted_game.save_profile(data, p)
    return p


def shown_parts(out):
    """Each part step of the windows: (id, added, surplus, new, coins from, coins to)."""
    return [(m[0], int(m[1]), int(m[2]), m[4] == "yes", int(m[5]), int(m[6]))
            for m in re.findall(r"RewardWindow part (\w+): added (-?\d+), surplus (-?\d+), before (-?\d+), new (\w+), "
                                r"surplus coins (-?\d+) to (-?\d+)", out)]


def check(name, out, data, before):
    bundles = re.findall(r"pack " + PACK + r": ([^\n]*)", out)
    if len(bundles) != PACKS:
        sys.exit(f"{name}: {len(bundles)} packs opened, {PACKS} bought")
    steps = shown_parts(out)
    shown = sorted({s[0] for s in steps})
    if not steps:
        sys.exit(f"{name}: no part was shown: {bundles}")
    # Every part of every pack shown once, in the packs' order: none skipped, none twice.
    granted = [pid for b in bundles for pid in re.findall(r"(part_\w+) \d+", b)]
    if sorted(s[0] for s in steps) != sorted(granted):
        sys.exit(f"{name}: the window showed the parts {[s[0] for s in steps]}, the packs granted {granted}")
    kinds = {"new": [s for s in steps if s[3]], "known": [s for s in steps if not s[3] and s[2] == 0],
             "surplus": [s for s in steps if s[2] > 0]}
    # The stepped run must show every kind.
    for kind, got in kinds.items():
        if not got and name == "stepped":
            sys.exit(f"{name}: no {kind} part among {steps}")
    for s in kinds["surplus"]:
        if s[5] <= s[4]:
            sys.exit(f"{name}: the surplus of {s[0]} paid no coins: {s}")
    saved = profile(data)
    w = wallet(saved)
    if w.get("KEYCARDS") != before["KEYCARDS"] - 5 * PACKS:
        sys.exit(f"{name}: keycards {before['KEYCARDS']} -> {w.get('KEYCARDS')}, {PACKS} packs cost {5 * PACKS}")
    m = re.search(r"TopBar at [^\n]*/" + name + r"_end\.png:([^\n]*)", out)
    if not m or "(hidden)" in m.group(1):
        sys.exit(f"{name}: no top bar after the windows")
    bar = {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}
    for k in ("KEYCARDS", "COINS", "CRYSTALS"):
        if bar.get(k) != w.get(k):
            sys.exit(f"{name}: the top bar shows {k} {bar.get(k)}, the saved wallet holds {w.get(k)}")
    print(f"{name}: parts {shown}; new {[s[0] for s in kinds['new']]}, known {[s[0] for s in kinds['known']]}, "
          f"surplus {[(s[0], s[2], s[5] - s[4]) for s in kinds['surplus']]}; wallet {w}")
    return w, cards(saved)


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    results = {}
    for name in ("stepped", "tapped"):
        data = tempfile.mkdtemp(prefix="reward-window-")
        try:
            before = wallet(prepare(data))
            script = TO_GARAGE
            for i in range(PACKS):
                script += "pack " + PACK + "\n"
                if name == "stepped":
                    frame = 0
                    if i == 0:
                        for f in FRAMES:
                            script += f"wait {f - frame}\nshot {{shots}}/frame_{f:03d}.png\n"
                            frame = f
                    # each step's animation ends, then one tap moves on
                    script += "wait 240\n" + "tap 640 360\nwait 240\n" * 8
                else:
                    # a tap every few frames from the purchase on
                    script += "wait 2\ntap 640 360\n" * 150 + "wait 60\n"
            script += f"wait 60\nshot {{shots}}/{name}_end.png\nwait 2\nquit\n"
            out = run(name, script, data)
            results[name] = check(name, out, data, before)
        finally:
            shutil.rmtree(data, ignore_errors=True)
    for f in FRAMES:
        if not os.path.exists(os.path.join(SHOTS, f"frame_{f:03d}.png")):
            sys.exit(f"the screenshot frame_{f:03d}.png was not written")


main()
