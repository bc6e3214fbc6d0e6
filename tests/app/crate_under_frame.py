#!/usr/bin/env python3
"""A new player slings the first mission's crate under the frame between the wheels and races,
through rover_game --script: the rover drives off, at least past the checkpoint (the offer to go on
from it comes only once the rover has passed it; a crate under the frame may be knocked off on a
crest later).

usage: crate_under_frame.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

GAME, SHOTS = sys.argv[1], sys.argv[2]

# The garage grid's cells are 60 px, its origin (between the two frames) at (640, 360): the cell
# under the right frame, between the wheels, is centred at (670, 420).
SCRIPT = """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
drag 1120 172 670 420 20
wait 30
shot {shots}/01_garage_crate_under_frame.png
wait 2
tap 1145 652
wait-state WAITING_RUN 600
wait 60
shot {shots}/02_race_start.png
key-down Right
wait 300
shot {shots}/03_race_moving.png
wait-state WAITING_CHECKPOINT|FINISH 3600
key-up Right
wait 30
shot {shots}/04_past_the_checkpoint.png
quit
"""


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="crate-under-frame-")
    try:
        path = os.path.join(SHOTS, "session.script")
        with open(path, "w") as f:
            f.write(SCRIPT.format(shots=SHOTS))
        r = subprocess.run([GAME, "--headless", "--script", path, "--data-dir", data], capture_output=True, text=True, timeout=900)
        log = os.path.join(SHOTS, "session.log")
        with open(log, "w") as f:
            f.write(r.stdout + r.stderr)
        if r.returncode != 0:
            sys.exit(f"rover_game exited with {r.returncode}: {r.stderr.strip()[-400:]} (log: {log})")
        for s in ("01_garage_crate_under_frame", "02_race_start", "03_race_moving", "04_past_the_checkpoint"):
            if not os.path.exists(os.path.join(SHOTS, s + ".png")):
                sys.exit(f"the screenshot {s}.png was not written")
        db = sqlite3.connect(os.path.join(data, "prefs.db"))
        row = db.execute("select value from prefs where key = '##qelto_key_service_profile'").fetchone()
        db.close()
        if not row:
            sys.exit("no saved profile")
        profile = json.loads(row[0])
        garage = {p["ID"]: p["position"] for p in profile.get("garage_1", [])}
        if garage.get("pp_terra_crate") != {"x": 50, "y": -100}:
            sys.exit(f"the crate is not under the right frame in the saved garage: {garage.get('pp_terra_crate')}")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
