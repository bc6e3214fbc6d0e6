#!/usr/bin/env python3
"""A new player's rover that cannot run the first mission, through rover_game --script: the way
back to the garage after the loss, the same save started again, and the mended rover racing.

usage: first_mission_way_back.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import os
import re
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]


def states(name, script, data):
    """Runs one process over the data folder; the game states it went through, in order."""
    log = scripted_game.run(GAME, SHOTS, name, script, data)
    for shot in re.findall(r"^shot (\S+)", script.format(shots=SHOTS), re.M):
        if not os.path.exists(shot):
            sys.exit(f"{name}: the screenshot {shot} was not written")
    return re.findall(r"-= new gamestate <(\w+)> =-", log)


def after(seq, state):
    """What followed the last entry into state."""
    if state not in seq:
        sys.exit(f"never reached {state}: {seq}")
    return seq[len(seq) - seq[::-1].index(state):]


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="first-mission-way-back-")
    try:
        # The crate dropped one cell right of the cockpit, joined to nothing: the race rover
        # leaves it behind and the race fails on the start line. The results window's garage
        # button (left of the fast restart) leads back to the garage, which stays.
        seq = states("loss", """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
drag 1120 172 790 238 20
wait 30
shot {shots}/01_crate_apart.png
wait 2
tap 1145 652
wait-state FAIL 900
wait 400
shot {shots}/02_results.png
wait 2
tap 490 676
wait-state IN_MAIN_MENU 900
wait 240
shot {shots}/03_garage.png
wait 2
quit
""", data)
        if "TO_MAIN_MENU_FROM_FAIL" not in after(seq, "FAIL"):
            sys.exit(f"the loss did not lead back to the garage: {seq}")
        if after(seq, "IN_MAIN_MENU"):
            sys.exit(f"the garage did not stay: {after(seq, 'IN_MAIN_MENU')}")
        # The same save started again: the garage, not the race that would fail again.
        seq = states("relaunch", """
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
wait 240
shot {shots}/04_relaunch.png
wait 2
quit
""", data)
        if "TO_GAME_SCENE_FROM_CONSTRUCTOR" in seq:
            sys.exit(f"the relaunch went into the race: {seq}")
        # The crate joined to the cockpit: the race waits for the first input and does not fail.
        seq = states("mended", """
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
wait 240
drag 790 238 730 298 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 120
shot {shots}/05_race.png
wait 2
quit
""", data)
        if after(seq, "WAITING_RUN"):
            sys.exit(f"the mended rover's race did not wait for the start: {seq}")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
