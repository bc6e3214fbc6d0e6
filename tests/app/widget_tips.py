#!/usr/bin/env python3
"""A currency tip in the garage of a returning player through rover_game --script: a tap on the
coins slot of the top bar shows the coins tip, a tap on the parts button closes it and still opens
the part lists under it; then the slot's tip again, closed by a tap on an empty spot, which starts
nothing.

usage: widget_tips.py ROVER_GAME SHOT_DIR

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
COINS_SLOT = "tap 910 46\n"
PARTS = "tap 135 652\n"
EMPTY_SPOT = "tap 1160 450\n"
BACK = "tap 52 44\n"  # the top bar's back button on the part lists


def returning_player(data):
    """A player past the tutorial, back in the garage after the first mission."""
    scripted_game.save_profile(data, scripted_game.back_after_first_mission(GAME, SHOTS, data))


def line(log, what, shot):
    return scripted_game.logged_state(log, what, shot)


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="widget-tips-")
    try:
        returning_player(data)
        script = (OPEN_GARAGE + "shot {shots}/garage.png\n" + COINS_SLOT + "wait 40\nshot {shots}/coins_tip.png\n"
                  + PARTS + "wait 60\nshot {shots}/tip_tapped_away.png\n"
                  + BACK + "wait 60\n" + COINS_SLOT + "wait 40\nshot {shots}/coins_tip_again.png\n"
                  + EMPTY_SPOT + "wait 60\nshot {shots}/tip_gone.png\nwait 2\nquit\n")
        log = scripted_game.run_checked(GAME, SHOTS, "widget_tips", script, data)
        steps = [
            ("garage.png", "0", "Main", "the garage opens with a tip showing"),
            ("coins_tip.png", "1", "Main", "a tap on the coins slot shows no tip"),
            ("tip_tapped_away.png", "0", "Parts", "the tap on the parts button"),
            ("coins_tip_again.png", "1", "Main", "the coins slot's second tap shows no tip"),
            ("tip_gone.png", "0", "Main", "the tap on an empty spot"),
        ]
        for shot, opened, state, what in steps:
            tips, garage = line(log, "Tips", shot), line(log, "Garage", shot)
            if tips["opened"] != opened or tips["moving"] != "0":
                sys.exit(f"{shot}: {what}: tips opened={tips['opened']} moving={tips['moving']}, expected {opened} opened")
            if garage["state"] != state:
                sys.exit(f"{shot}: {what}: the garage is on {garage['state']}, expected {state}")
        if "TO_GAME_SCENE_FROM_CONSTRUCTOR" in log:
            sys.exit("tip_gone: the tap that closed the tip started the race")
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
