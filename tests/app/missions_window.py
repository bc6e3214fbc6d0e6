#!/usr/bin/env python3
"""The missions window through rover_game --script: opened from the garage's map button and from
the results window's mission exit, a tab switch to a closed planet, a mission card that starts its
mission's garage, and a save whose second planet is open (its first mission credited, as the star
road's planet stage does) listing that planet's missions and starting the first one.

usage: missions_window.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import json
import os
import re
import shutil
import sqlite3
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
PROFILE_KEY = "##qelto_key_service_profile"
MAP_BUTTON = "66 182"
TAB = {"l1": "170 168", "l2": "170 282"}
CARD = ["463 437", "632 437", "800 437", "968 437", "1136 437"]
NEW_GAME = """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120"""


def run(name, script, data):
    log = scripted_game.run(GAME, SHOTS, name, script, data)
    for shot in re.findall(r"^shot (\S+)", script.format(shots=SHOTS), re.M):
        if not os.path.exists(shot):
            sys.exit(f"{name}: the screenshot {shot} was not written")
    for bad in ("not found tag", "Menu ID Missions not found"):
        if bad in log:
            sys.exit(f"{name}: the log says {bad!r} (log: {SHOTS}/{name}.log)")
    return log


def expect(log, name, *lines):
    for line in lines:
        if line not in log:
            sys.exit(f"{name}: the log lacks {line!r} (log: {SHOTS}/{name}.log)")


def profile(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    row = db.execute("select value from prefs where key = ?", (PROFILE_KEY,)).fetchone()
    db.close()
    if not row:
        sys.exit("no saved profile")
    return json.loads(row[0])


def seed(data):
    """The first planet's five missions at three stars each, and the second planet opened."""
    p = profile(data)

    def entry(mission, stars, done):
        return {"ID": mission, "completed": done, "stars": stars, "total_time": 0, "total_mileage": 0, "total_coins": 0,
                "last_positions": [], "record_position": {"x": 0, "y": 0}, "best_times": [], "seed": 0}
    p["company_missions"] = [entry(f"l1_m{i}", 3, True) for i in range(1, 6)] + [entry("l2_m1", 0, False)]
    p["company_mission_selected"] = "l1_m5"
    p["ttl_stars"] = 15
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    db.execute("update prefs set value = ? where key = ?", (json.dumps(p), PROFILE_KEY))
    db.commit()
    db.close()


def pick(card):
    """A card tapped: the menu reloads on its mission."""
    return f"""tap {card}
wait-state TO_MAIN_MENU_FROM_MISSION_SELECT 300
wait-state IN_MAIN_MENU 900
wait 120"""


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    new, seeded = tempfile.mkdtemp(prefix="missions-new-"), tempfile.mkdtemp(prefix="missions-seeded-")
    try:
        # A new player: the map button opens the window on the first planet; the second planet's
        # tab shows why it is closed; the current mission's card only closes the window.
        log = run("map_button", NEW_GAME + f"""
tap {MAP_BUTTON}
wait 60
shot {{shots}}/01_missions.png
wait 2
tap {TAB["l2"]}
wait 40
shot {{shots}}/02_planet2_closed.png
wait 2
tap {TAB["l1"]}
wait 40
tap {CARD[0]}
wait 40
shot {{shots}}/03_closed_again.png
wait 2
quit
""", new)
        expect(log, "map_button", "MissionsWindow: planet l1 (InProgress, 5 missions)", "MissionsWindow: planet l2 (Locked, closed)")
        if "TO_MAIN_MENU_FROM_MISSION_SELECT" in log:
            sys.exit("map_button: the current mission's card reloaded the menu")

        # The first race won: the results window's mission exit opens the window.
        log = run("results_exit", """
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
wait 120""" + scripted_game.FIRST_RACE_WON + """
shot {shots}/04_results.png
wait 2
tap 640 676
wait 150
shot {shots}/05_missions_from_results.png
wait 2
quit
""", new)
        expect(log, "results_exit", "-= new gamestate <TO_MAIN_MENU_FROM_FAIL> =-", "MissionsWindow: planet l1 (InProgress, 5 missions)")

        # Planet two opened: a first-planet card starts its garage; the second planet's tab lists
        # its missions and its first card starts the first mission, which races.
        run("seed", NEW_GAME + "\nquit\n", seeded)
        seed(seeded)
        log = run("planet2", f"""
wait-state IN_MAIN_MENU 1800
wait 120
tap {MAP_BUTTON}
wait 60
shot {{shots}}/06_seeded_missions.png
wait 2
{pick(CARD[2])}
shot {{shots}}/07_garage_l1_m3.png
wait 2
tap {MAP_BUTTON}
wait 60
tap {TAB["l2"]}
wait 40
shot {{shots}}/08_planet2_open.png
wait 2
{pick(CARD[0])}
shot {{shots}}/09_garage_l2_m1.png
wait 2
drag 1120 172 715 250 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 60
shot {{shots}}/10_race_l2_m1.png
wait 2
quit
""", seeded)
        expect(log, "planet2", "(To Missions: l1_m3)", "MissionsWindow: planet l2 (InProgress, 5 missions)", "(To Missions: l2_m1)",
               "-= new gamestate <WAITING_RUN> =-")
        if profile(seeded).get("company_mission_selected") != "l2_m1":
            sys.exit("planet2: the saved current mission is not the second planet's first")
    finally:
        shutil.rmtree(new, ignore_errors=True)
        shutil.rmtree(seeded, ignore_errors=True)
    print("missions_window: ok")


if __name__ == "__main__":
    main()
