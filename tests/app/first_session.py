#!/usr/bin/env python3
"""The first session of a new player, then a restart, through rover_game --script.

usage: first_session.py ROVER_GAME SHOT_DIR [--to-checkpoint]

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails.
--to-checkpoint ends the session in the first race once the rover is past the track's first
checkpoint (for slow, instrumented builds); the restart still follows."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

GAME, SHOTS = sys.argv[1], sys.argv[2]
TO_CHECKPOINT = "--to-checkpoint" in sys.argv[3:]

# The session up to the first race under way: consent (tapped), loading, the garage; the crate card
# onto the grid beside the cockpit, play; the race start with the gas held.
TO_RACE = """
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
"""
# The whole race: the gas held to the finish; the results; on to the next mission's garage.
TO_NEXT_GARAGE = """wait 600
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
"""
# Or the race until the rover has passed the first checkpoint, halfway to the finish (160 of 320 m,
# about 900 frames of gas), then the end of the process mid-race.
PAST_CHECKPOINT = """wait 1100
shot {shots}/06_race.png
key-up Right
wait 2
quit
"""


def run(name, script, data):
    path = os.path.join(SHOTS, name + ".script")
    with open(path, "w") as f:
        f.write(script.format(shots=SHOTS))
    r = subprocess.run([GAME, "--headless", "--script", path, "--data-dir", data], capture_output=True, text=True, timeout=900)
    log = os.path.join(SHOTS, name + ".log")
    with open(log, "w") as f:
        f.write(r.stdout + r.stderr)
    if r.returncode != 0:
        sys.exit(f"{name}: rover_game exited with {r.returncode}: {r.stderr.strip()[-400:]} (log: {log})")
    return r.stdout + r.stderr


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
        run("session", TO_RACE + (PAST_CHECKPOINT if TO_CHECKPOINT else TO_NEXT_GARAGE), data)
        shots = ["01_consent", "02_loading", "03_garage", "04_garage_crate", "05_race_start", "06_race"]
        if not TO_CHECKPOINT:
            shots += ["07_results", "08_garage_after"]
        for s in shots:
            expect_shot(s)
        before = coins(profile(data))
        print("coins after the session:", before)
        if not TO_CHECKPOINT and before <= 500:
            sys.exit(f"the finished race credited nothing: the balance is {before}")
        # A new process on the same data: no consent again, the garage with the same balance (or, the
        # first race unfinished, that race again).
        until = "WAITING_RUN" if TO_CHECKPOINT else "IN_MAIN_MENU"
        run("restart", f"""
wait-state {until} 1800
wait 90
shot {{shots}}/09_after_restart.png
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
