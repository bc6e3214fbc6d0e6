#!/usr/bin/env python3
"""The first session of a new player, then a restart, through rover_game --script.

usage: first_session.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import json
import os
import shutil
import sqlite3
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]


def run(name, script, data):
    return scripted_game.run(GAME, SHOTS, name, script, data)


def profile(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    row = db.execute("select value from prefs where key = '##qelto_key_service_profile'").fetchone()
    db.close()
    if not row:
        sys.exit("no saved profile")
    return json.loads(row[0])


def coins(p):
    for c in p.get("wallet", []):
        if c.get("ID") == "coins":
            return c.get("count")
    sys.exit("the saved wallet has no coins")


def expect_shot(name):
    if not os.path.exists(os.path.join(SHOTS, name + ".png")):
        sys.exit(f"the screenshot {name}.png was not written")


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="first-session-")
    try:
        # Consent (tapped), loading, the garage; the crate card onto the grid beside the cockpit,
        # play; the race with the gas held to the finish; the results; on to the next mission's garage.
        run("session", """
wait 90
shot {shots}/01_consent.png
wait 2
tap 640 500
wait 30
shot {shots}/02_loading.png
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
shot {shots}/03_garage.png
wait 2
drag 1120 172 715 310 20
wait 30
shot {shots}/04_garage_crate.png
wait 2
tap 1145 652
wait-state WAITING_RUN 600
wait 90
shot {shots}/05_race_start.png
key-down Right
wait 600
shot {shots}/06_race.png
wait-state FINISH 3600
key-up Right
wait 700
shot {shots}/07_results.png
wait 2
tap 910 675
wait-state IN_MAIN_MENU 900
wait 120
shot {shots}/08_garage_after.png
wait 2
quit
""", data)
        for s in ("01_consent", "02_loading", "03_garage", "04_garage_crate", "05_race_start", "06_race", "07_results", "08_garage_after"):
            expect_shot(s)
        before = coins(profile(data))
        print("coins after the session:", before)
        if before <= 500:
            sys.exit(f"the finished race credited nothing: the balance is {before}")
        # A new process on the same data: no consent again, the garage with the same balance.
        run("restart", """
wait-state IN_MAIN_MENU 1800
wait 90
shot {shots}/09_after_restart.png
wait 2
quit
""", data)
        expect_shot("09_after_restart")
        after = coins(profile(data))
        if after != before:
            sys.exit(f"the balance changed across the restart: {before} -> {after}")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
