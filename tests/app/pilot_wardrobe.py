#!/usr/bin/env python3
"""The pilot's wardrobe through rover_game --script: opened by the top bar's pilot button; Random
with only the starting suit owned; on a save that owns a second suit, its chest picked and applied
is saved and worn by the pilot in the next race; back from the top bar saves nothing.

usage: pilot_wardrobe.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import json
import os
import shutil
import sqlite3
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
PROFILE_KEY = "##qelto_key_service_profile"
PILOT, RANDOM, APPLY, BACK = "54 46", "119 660", "289 660", "54 46"
ROW2_CHEST = "617 420"
START = "wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800\nwait 120"
DESERT = ["pilot_desert_helm", "pilot_desert_chest", "pilot_desert_pants"]


def run(name, script, data):
    return scripted_game.run_checked(GAME, SHOTS, name, script, data)


def profile(data, change=None):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    row = db.execute("select value from prefs where key = ?", (PROFILE_KEY,)).fetchone()
    if not row:
        sys.exit("no saved profile")
    p = json.loads(row[0])
    if change:
        change(p)
        db.execute("update prefs set value = ? where key = ?", (json.dumps(p), PROFILE_KEY))
        db.commit()
    db.close()
    return p


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="wardrobe-")
    try:
        # A new player: the starting suit only; Random twice, then Apply, keeps it.
        log = run("one_suit", f"""wait 90
tap 640 500
{START}
tap {PILOT}
wait 60
shot {{shots}}/01_wardrobe.png
wait 2
tap {RANDOM}
wait 10
tap {RANDOM}
wait 10
tap {APPLY}
wait 60
quit
""", data)
        worn = profile(data)["active_pilot_skin"]
        if worn != ["pilot_rookie_helm", "pilot_rookie_chest", "pilot_rookie_pants"]:
            sys.exit(f"one_suit: Random with one suit changed what is worn: {worn}")

        # A second suit owned: its chest tapped then back: nothing saved; tapped and applied: saved
        # and worn in the race.
        profile(data, lambda p: p["available_pilot_skins"].extend(DESERT))
        log = run("second_suit", f"""{START}
tap {PILOT}
wait 60
tap {ROW2_CHEST}
wait 20
tap {BACK}
wait 60
tap {PILOT}
wait 14
shot {{shots}}/02_rows_coming_in.png
wait 46
tap {ROW2_CHEST}
wait 20
shot {{shots}}/03_desert_chest_picked.png
wait 2
tap {APPLY}
wait 60
drag 1120 172 715 310 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 60
shot {{shots}}/04_race_in_desert_chest.png
wait 2
quit
""", data)
        applied = [line for line in log.splitlines() if "PilotInfoWindow: applied" in line]
        if len(applied) != 1 or "pilot_rookie_helm pilot_desert_chest pilot_rookie_pants" not in applied[0]:
            sys.exit(f"second_suit: expected one Apply of the desert chest, got {applied}")
        worn = profile(data)["active_pilot_skin"]
        if "pilot_desert_chest" not in worn or "pilot_rookie_helm" not in worn:
            sys.exit(f"second_suit: the applied chest was not saved: {worn}")
    finally:
        shutil.rmtree(data, ignore_errors=True)
    print("pilot_wardrobe: ok")


if __name__ == "__main__":
    main()
