#!/usr/bin/env python3
"""A new player's first win through rover_game --script, then the star road's first stage claimed:
the reward window shows every reward of the stage's bundle, one step each, and when it has closed
the top bar shows the saved wallet. Played once stepped (each step's animation ends, then a tap) and
once tapped through as fast as possible: either way the stage is claimed once and its cards are in
the saved profile once.

usage: first_win_reward.py ROVER_GAME SHOT_DIR

The reward window is kept as screenshots at fixed frames after the claim (SHOT_DIR/win_NNN.png);
SHOT_DIR/<run>_end.png is the road after the window."""
import json
import os
import re
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
with open(os.path.join(CONTENT, "Config", "game_config.json")) as f:
    ROAD_REWARDS = json.load(f)["RewardsRoad"]
STAGES = [int(k) for k in ROAD_REWARDS]
with open(os.path.join(CONTENT, "UI", "StarRoad.json")) as f:
    ROAD = json.load(f)
STAGE = STAGES[0]
# The stage's bundle: part cards "c_<part> N" and currencies "r_<currency> N".
BUNDLE = [e.split() for e in ROAD_REWARDS[str(STAGE)].split(";") if e]
PARTS = {"part_" + e[0][2:]: int(e[1]) for e in BUNDLE if e[0].startswith("c_")}
CURRENCIES = {e[0][2:].upper(): int(e[1]) for e in BUNDLE if e[0].startswith("r_")}
FRAMES = (4, 12, 20, 28, 36, 48, 60, 90)

# Window points at 1280x720: the results' next-mission button, the top bar's star button, the road's
# free column, a point to tap the reward window on.
NEXT_MISSION = "910 675"
STAR_BUTTON = "150 45"
FREE_X = 370
MIDDLE = "640 400"


def row_y(stage):
    """The window y of a stage's row on a road with nothing claimed (its first stage lowest)."""
    foot = 360 - ROAD["viewportBottom"]
    return int(round(foot - ROAD["rowHeight"] * (STAGES.index(stage) + 0.5)))


def wallet(p):
    return {w["ID"].upper(): w["count"] for w in p["wallet"]}


def cards(p):
    return {c["ID"]: c.get("count", 0) for c in p.get("part_cards", [])}


def run(name, script, data):
    log = scripted_game.run_checked(GAME, SHOTS, name, script, data)
    if "Real Balance" in log:
        sys.exit(f"{name}: the log says the balances disagree (log: {SHOTS}/{name}.log)")
    return log


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    if not PARTS and not CURRENCIES:
        sys.exit(f"the stage {STAGE} grants nothing this scenario knows: {ROAD_REWARDS[str(STAGE)]}")
    for name in ("stepped", "tapped"):
        data = tempfile.mkdtemp(prefix="first-win-reward-")
        try:
            run(name + "_race", "wait 90\ntap 640 500\nwait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800\nwait 120\n"
                + scripted_game.FIRST_RACE_WON + f"\nshot {{shots}}/{name}_results.png\nwait 2\ntap {NEXT_MISSION}\n"
                "wait-state IN_MAIN_MENU 900\nwait 60\nquit\n", data)
            before = scripted_game.profile(data)
            won = sum(m["stars"] for m in before["company_missions"])
            if won < STAGE:
                sys.exit(f"{name}: the first win brought {won} stars, the stage needs {STAGE}")
            script = f"wait-state IN_MAIN_MENU 1800\nwait 60\ntap {STAR_BUTTON}\nwait 60\ntap {FREE_X} {row_y(STAGE)}\n"
            if name == "stepped":
                frame = 0
                for f in FRAMES:
                    script += f"wait {f - frame}\nshot {{shots}}/win_{f:03d}.png\n"
                    frame = f
                script += "wait 240\n" + f"tap {MIDDLE}\nwait 240\n" * 4
            else:
                script += f"wait 2\ntap {MIDDLE}\n" * 60 + "wait 60\n"
            script += f"wait 30\nshot {{shots}}/{name}_end.png\nwait 2\nquit\n"
            log = run(name, script, data)
            after = scripted_game.profile(data)
            if after["opened_stars_rewards"] != [STAGE]:
                sys.exit(f"{name}: the stage is not claimed once: {after['opened_stars_rewards']}")
            steps = re.findall(r"RewardWindow: (currency \w+|part \w+|skin \w*|summary \d+)", log)
            want = sorted([f"part {p}" for p in PARTS] + [f"currency {c}" for c in CURRENCIES])
            if sorted(s for s in steps if not s.startswith("summary")) != want:
                sys.exit(f"{name}: the reward window showed {steps}, the stage grants {want}")
            got = {p: cards(after).get(p, 0) - cards(before).get(p, 0) for p in PARTS}
            if got != PARTS:
                sys.exit(f"{name}: the stage's cards were credited as {got}, it grants {PARTS}")
            for c, n in CURRENCIES.items():
                if wallet(after).get(c, 0) - wallet(before).get(c, 0) != n:
                    sys.exit(f"{name}: {c} {wallet(before).get(c)} -> {wallet(after).get(c)}, the stage grants {n}")
            m = re.search(r"TopBar at \S*/" + name + r"_end\.png:([^\n]*)", log)
            if not m or "(hidden)" in m.group(1):
                sys.exit(f"{name}: no top bar after the reward window")
            bar = {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}
            for k in ("KEYCARDS", "COINS", "CRYSTALS"):
                if bar.get(k) != wallet(after).get(k):
                    sys.exit(f"{name}: the top bar shows {k} {bar.get(k)}, the saved wallet holds {wallet(after).get(k)}")
            print(f"{name}: {won} stars; the window showed {steps}; wallet {wallet(after)}")
        finally:
            shutil.rmtree(data, ignore_errors=True)
    for f in FRAMES:
        if not os.path.exists(os.path.join(SHOTS, f"win_{f:03d}.png")):
            sys.exit(f"the screenshot win_{f:03d}.png was not written")


main()
