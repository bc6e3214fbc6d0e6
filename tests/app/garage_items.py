#!/usr/bin/env python3
"""The garage of a returning player through rover_game --script: the planet's name and biome, the
mission's number and stars, the hint button before any hint was opened, the hand that a refused play
shows and a press on the package hides (the tap opens the package's card), the part lists' headers
with the news of an unseen part and the arrow of a part its cards can upgrade, and the back key in
the part lists (the quit pop-up, whose OK ends the game). Then a new player's play tip, tapped away,
and a returning player's new hint: the hint button's badge, the hints pop-up with the hint's sticker,
closed by a tap beside its panel, and the badge gone.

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
WHEEL, BATTERY = "part_terra_wheel_basic", "part_terra_battery_small"
# A new player's first garage: the crate onto the rover, which readies play and shows its tip.
CRATE_PLACED = """wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
drag 1120 172 715 310 20
wait 60
"""
AWAY = "tap 640 700\n"
HINT = "tap 978 654\nwait 40\n"
BESIDE_POPUP = "tap 120 360\nwait 40\n"


def garage_player(data):
    """A player back in the garage after the first mission with two stars, replaying it; no hint opened."""
    p = scripted_game.back_after_first_mission(GAME, SHOTS, data)
    # Every part seen but the battery; cards enough to upgrade the wheel.
    p["seemed_parts"] = [part["ID"] for part in p["rover_parts"] if part["ID"] != BATTERY]
    for card in p["part_cards"]:
        if card["ID"] == WHEEL:
            card["count"] = 40
    scripted_game.save_profile(data, p)


def hints_line(log, shot):
    m = re.search(r"Garage at \S*" + re.escape(shot) + r": hintbadge=(\S+) hintpopup=(\S+)", log)
    if not m:
        sys.exit(f"no hints state logged with {shot}")
    return m.group(1), m.group(2)


def garage_line(log, shot):
    return scripted_game.logged_state(log, "Garage", shot)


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
        # The lists in order: cockpits, wheels, batteries, the others, frames.
        lists = garage_line(log, "lists.png")["lists"].split(",")
        if len(lists) != 5 or "^" not in lists[1] or not lists[2].startswith("new"):
            sys.exit(f"lists: the headers show {lists}, not the wheels' arrow and the batteries' news")
        if any(l.startswith("new") for i, l in enumerate(lists) if i != 2):
            sys.exit(f"lists: news on a list of seen parts: {lists}")
        if not re.search(r"TopBar title at \S*lists.png: parts$", log, re.M):
            sys.exit("lists: the top bar is not titled with the parts tag")
        for shot in ("garage_main.png", "hand_shown.png", "hand_pressed.png", "lists.png", "lists_back_key.png"):
            if not os.path.exists(os.path.join(SHOTS, shot)):
                sys.exit(f"the screenshot {shot} was not written")
        if os.path.exists(os.path.join(SHOTS, "after_quit.png")):
            sys.exit("lists_back_key: OK in the quit pop-up did not end the game")
    finally:
        shutil.rmtree(data, ignore_errors=True)

    # A new player: the play tip once the rover is ready, and a tap beside it takes it away.
    data = tempfile.mkdtemp(prefix="garage-items-new-")
    try:
        log = scripted_game.run(GAME, SHOTS, "play_tip", CRATE_PLACED + "shot {shots}/play_tip.png\n" + AWAY
                                + "wait 30\nshot {shots}/play_tip_away.png\nwait 2\nquit\n", data, ["--accept-consent"])
        if garage_line(log, "play_tip.png")["tip"] != "on":
            sys.exit("play_tip: the ready rover of a first launch shows no play tip")
        if garage_line(log, "play_tip_away.png")["tip"] != "off":
            sys.exit("play_tip_away: a tap beside the play tip left it showing")
        if "TO_GAME_SCENE_FROM_CONSTRUCTOR" in log:
            sys.exit("play_tip_away: the tap beside the tip started the race")
    finally:
        shutil.rmtree(data, ignore_errors=True)

    # A returning player with a hint opened and not yet seen.
    data = tempfile.mkdtemp(prefix="garage-items-hint-")
    try:
        garage_player(data)
        p = scripted_game.profile(data)
        p["opened_hints"], p["viewed_hints"] = ["hint_box"], []
        scripted_game.save_profile(data, p)
        log = scripted_game.run(GAME, SHOTS, "hint", OPEN_GARAGE + "shot {shots}/hint_badge.png\n" + HINT + "shot {shots}/hint_popup.png\n"
                                + BESIDE_POPUP + "shot {shots}/hint_seen.png\nwait 2\nquit\n", data)
        if hints_line(log, "hint_badge.png") != ("on", "-"):
            sys.exit(f"hint_badge: a new hint shows {hints_line(log, 'hint_badge.png')}, not the badge alone")
        badge, popup = hints_line(log, "hint_popup.png")
        if not popup.endswith("1/1+sticker"):
            sys.exit(f"hint_popup: the pop-up shows {popup!r}, not the one hint with its sticker")
        if hints_line(log, "hint_seen.png") != ("off", "-"):
            sys.exit(f"hint_seen: after the hint was seen and a tap beside the panel: {hints_line(log, 'hint_seen.png')}")
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
