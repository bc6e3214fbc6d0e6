#!/usr/bin/env python3
"""The garage of a returning player through rover_game --script: the planet's name and biome, the
mission's number and stars, the hint button before any hint was opened, the hand that a refused play
shows and a press on the package hides (the tap opens the package's card), and the back key in the part lists (the quit pop-up, whose
OK ends the game).

usage: garage_items.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import os
import re
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]

# Window pixels (y down) at 1280x720.
OPEN_GARAGE = "wait-state IN_MAIN_MENU 1800\nwait 150\n"
PLAY = "tap 1145 652\n"
PACKAGE = (1120, 172)
PARTS = "tap 135 652\nwait 60\n"
QUIT_OK = "tap 760 448\n"
CLOSE_CARD = "tap 1133 131\nwait 40\n"


def garage_player(data):
    """A player back in the garage after the first mission with two stars, replaying it; no hint opened."""
    scripted_game.run(GAME, SHOTS, "first_start", "wait 200\nquit\n", data, ["--accept-consent"])
    p = scripted_game.profile(data)
    first = p["company_missions"][0]
    first.update({"completed": True, "stars": 2, "best_times": [4000], "total_time": 4000})
    p["company_missions"] = [first, dict(first, ID="l1_m2", completed=False, stars=0, best_times=[], total_time=0)]
    p["company_mission_selected"] = first["ID"]
    p["tutorial_steps"] = list(range(40))
    p["opened_hints"] = []
    p["seemed_parts"] = [part["ID"] for part in p["rover_parts"]]
    scripted_game.save_profile(data, p)


def garage_line(log, shot):
    m = re.search(r"Garage at \S*" + re.escape(shot) + r": (.*)", log)
    if not m:
        sys.exit(f"no garage state logged with {shot}")
    return dict(kv.split("=", 1) for kv in m.group(1).split())


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="garage-items-")
    try:
        garage_player(data)
        x, y = PACKAGE
        script = (OPEN_GARAGE + "shot {shots}/garage_main.png\n" + PLAY + "wait 40\nshot {shots}/hand_shown.png\n"
                  + f"down {x} {y}\nwait 2\nshot {{shots}}/hand_pressed.png\nup {x} {y}\nwait 30\n"
                  # The press was a tap: the package's card opened.
                  + "shot {shots}/package_card.png\n" + CLOSE_CARD + PARTS + "shot {shots}/lists.png\nkey Escape\nwait 40\nshot {shots}/lists_back_key.png\n"
                  + QUIT_OK + "wait 40\nshot {shots}/after_quit.png\nwait 2\nquit\n")
        log = scripted_game.run(GAME, SHOTS, "garage_items", script, data)
        main_state = garage_line(log, "garage_main.png")
        expected = {"state": "Main", "planet": "绿野星", "mission": "任务_1", "stars": "**-", "hint": "on", "hand": "off"}
        for key, value in expected.items():
            if main_state.get(key) != value:
                sys.exit(f"garage_main: {key} is {main_state.get(key)!r}, expected {value!r}")
        if not main_state.get("biome"):
            sys.exit("garage_main: the biome icon has no picture")
        if garage_line(log, "hand_shown.png")["hand"] != "on":
            sys.exit("hand_shown: a refused play shows no hand")
        if garage_line(log, "hand_pressed.png")["hand"] != "off":
            sys.exit("hand_pressed: pressing the package left the hand showing")
        if garage_line(log, "lists_back_key.png")["state"] != "Parts":
            sys.exit("lists_back_key: the back key left the part lists")
        if not re.search(r"TopBar title at \S*lists.png: parts$", log, re.M):
            sys.exit("lists: the top bar is not titled with the parts tag")
        for shot in ("garage_main.png", "hand_shown.png", "hand_pressed.png", "lists.png", "lists_back_key.png"):
            if not os.path.exists(os.path.join(SHOTS, shot)):
                sys.exit(f"the screenshot {shot} was not written")
        if os.path.exists(os.path.join(SHOTS, "after_quit.png")):
            sys.exit("lists_back_key: OK in the quit pop-up did not end the game")
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
