#!/usr/bin/env python3
"""A new player's road from the first planet to the second through rover_game --script, played as a
player would: the consent, the first planet's five missions each raced to the finish (the mission's
packages put on the rover from the garage's cargo panel, the gas held down, the results' next-mission
button), the agendas opened by the fifth mission with a board of 15 tasks and six gifts, the star
road's planet stage claimed (a double tap included) and shown in the single-reward window, whose
close leaves the top bar at the saved balances, then the missions window's second planet and its
first mission started and raced. Nothing of the save is written by the script.

usage: first_planet_road.py ROVER_GAME SHOT_DIR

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
BOARD = "#key_String__agenda_save_data"
CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
with open(os.path.join(CONTENT, "Config", "game_config.json")) as f:
    CONFIG = json.load(f)
STAGES = [int(k) for k in CONFIG["RewardsRoad"]]
with open(os.path.join(CONTENT, "UI", "StarRoad.json")) as f:
    ROAD = json.load(f)
with open(os.path.join(CONTENT, "TableTool", "allInOne.json")) as f:
    GIFT_SETS = {row["Id"] for row in json.load(f)["adgendaReward"]["Data"]}

# Window points at 1280x720: the garage's cargo panel slots and the grid cells beside the cockpit
# they go to, its play, map, agendas and star buttons; the results' next-mission button; the
# road's free column and back button; the missions window's second planet and its first card.
CARGO = ["1120 172", "1212 172"]
BESIDE_COCKPIT = ["715 310", "775 310"]
PLAY = "1145 652"
MAP_BUTTON = "66 182"
AGENDAS = "66 382"
STAR_BUTTON = "150 45"
NEXT_MISSION = "910 675"
FREE_X = 370
BACK = "52 45"
PLANET2_TAB = "170 282"
FIRST_CARD = "463 437"
MIDDLE = "640 400"


def row_y(stage):
    """The window y of a stage's row on a road opened with nothing claimed (its first stage at the
    bottom of the viewport)."""
    rows = ROAD["rowHeight"]
    foot = 360 - ROAD["viewportBottom"]
    return int(round(foot - rows * (STAGES.index(stage) + 0.5)))


def fail(why):
    sys.exit(why)


def run(name, script, data):
    log = scripted_game.run(GAME, SHOTS, name, script, data)
    for shot in re.findall(r"^shot (\S+)", script.format(shots=SHOTS), re.M):
        if not os.path.exists(shot):
            fail(f"{name}: the screenshot {shot} was not written")
    for bad in ("not found tag", "Real Balance", "Menu ID Missions not found"):
        for line in log.splitlines():
            if bad in line:
                fail(f"{name}: the log says: {line.strip()} (log: {SHOTS}/{name}.log)")
    return log


def prefs(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    rows = dict(db.execute("select key, value from prefs").fetchall())
    db.close()
    return rows


def wallet(p):
    return {w["ID"].upper(): w["count"] for w in p["wallet"]}


def stars(p):
    return sum(m["stars"] for m in p["company_missions"])


def expect_top_bar(log, shot, p):
    """The coins, crystals and keycards the top bar showed at a screenshot are the saved ones, and
    so are the stars where it shows them."""
    m = re.search(r"TopBar at \S*/" + re.escape(shot) + r"\.png:([^\n]*)", log)
    if not m:
        fail(f"no top bar logged at {shot}")
    shown = {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}
    saved = dict(wallet(p), STARS=stars(p))
    for k in ("KEYCARDS", "COINS", "CRYSTALS") + (("STARS",) if "STARS" in shown else ()):
        if shown.get(k) != saved.get(k):
            fail(f"{shot}: the top bar shows {k} {shown.get(k)}, the saved wallet holds {saved.get(k)}")


def packages(mission):
    return [p for p in CONFIG["Missions"][mission]["Partpackages"].split(";") if p]


def race(mission, n):
    """From the mission's garage: its packages onto the rover, play, the gas held to the finish,
    the results, the next-mission button, the next garage."""
    script = f"shot {{shots}}/{n:02d}_{mission}_garage.png\nwait 2\n"
    for slot in range(len(packages(mission))):
        script += f"drag {CARGO[slot]} {BESIDE_COCKPIT[slot]} 20\nwait 30\n"
    return script + f"""tap {PLAY}
wait-state WAITING_RUN 600
wait 90
key-down Right
wait 600
shot {{shots}}/{n + 1:02d}_{mission}_race.png
wait-state FINISH 3600
key-up Right
wait 700
shot {{shots}}/{n + 2:02d}_{mission}_results.png
wait 2
tap {NEXT_MISSION}
wait-state IN_MAIN_MENU 900
wait 120
"""


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="first-planet-road-")
    try:
        # The first planet, from the consent on.
        script = "wait 90\ntap 640 500\nwait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800\nwait 120\n"
        missions = [f"l1_m{i}" for i in range(1, 6)]
        for i, mission in enumerate(missions):
            script += race(mission, 1 + 3 * i)
        script += f"""shot {{shots}}/16_garage_agendas.png
wait 2
tap {AGENDAS}
wait 60
shot {{shots}}/17_agenda_window.png
wait 2
key Escape
wait 30
quit
"""
        log = run("first_planet", script, data)
        saved = prefs(data)
        p = json.loads(saved["##qelto_key_service_profile"])
        won = {m["ID"]: m["stars"] for m in p["company_missions"] if m["completed"]}
        if won != {m: 3 for m in missions}:
            fail(f"the first planet's missions were not all won with three stars: {won}")
        if stars(p) != 15:
            fail(f"the first planet brought {stars(p)} stars")
        if any(m["ID"].startswith("l2_") for m in p["company_missions"]):
            fail("the second planet opened before its star-road stage")
        for shot in ("15_l1_m5_results", "16_garage_agendas"):
            expect_top_bar(log, shot, p)
        board = json.loads(saved.get(BOARD, "null") or "null")
        if not board or len(set(board["Agendas"])) != 15 or board["AdgendaRewardID"] not in GIFT_SETS:
            fail(f"the week's board past the opening mission is not 15 tasks and a gift set: {board}")
        if "cannot be shown" in log:
            fail("a task of the agenda window cannot be shown")
        print("first planet:", wallet(p), "stars", stars(p))

        # The star road's planet stage, tapped twice: claimed once, shown as the planet.
        before = wallet(p)
        log = run("planet_stage", f"""wait-state IN_MAIN_MENU 1800
wait 60
tap {STAR_BUTTON}
wait 60
shot {{shots}}/18_star_road.png
wait 2
tap {FREE_X} {row_y(9)}
tap {FREE_X} {row_y(9)}
wait 12
shot {{shots}}/19_planet_revealing.png
wait 60
shot {{shots}}/20_planet_card.png
wait 2
tap {MIDDLE}
wait 40
shot {{shots}}/21_road_planet_claimed.png
wait 2
tap {BACK}
wait 60
quit
""", data)
        p = scripted_game.profile(data)
        if p["opened_stars_rewards"] != [9]:
            fail(f"the planet stage is not claimed once: {p['opened_stars_rewards']}")
        opened = [m["ID"] for m in p["company_missions"] if m["ID"].startswith("l2_")]
        if opened != ["l2_m1"]:
            fail(f"the planet stage opened {opened}")
        if log.count("SingleRewardWindow: the planet l2") != 1:
            fail("the single-reward window did not show the second planet once")
        if wallet(p) != before:
            fail(f"the planet stage changed the wallet: {before} -> {wallet(p)}")
        expect_top_bar(log, "21_road_planet_claimed", p)

        # The missions window: the second planet's tab, its first card; the mission's garage, raced.
        log = run("second_planet", f"""wait-state IN_MAIN_MENU 1800
wait 60
tap {MAP_BUTTON}
wait 60
tap {PLANET2_TAB}
wait 40
shot {{shots}}/22_missions_planet2.png
wait 2
tap {FIRST_CARD}
wait-state TO_MAIN_MENU_FROM_MISSION_SELECT 300
wait-state IN_MAIN_MENU 900
wait 120
""" + race("l2_m1", 23) + """quit
""", data)
        if not re.search(r"MissionsWindow: planet l2 \(InProgress", log):
            fail("the missions window does not list the second planet open")
        if "(To Missions: l2_m1)" not in log:
            fail("the second planet's first card did not choose its mission")
        p = scripted_game.profile(data)
        m1 = next(m for m in p["company_missions"] if m["ID"] == "l2_m1")
        if not m1["completed"]:
            fail("the second planet's first mission was not finished")
        expect_top_bar(log, "25_l2_m1_results", p)
        print("second planet's first mission:", wallet(p), "stars", stars(p))
    finally:
        shutil.rmtree(data, ignore_errors=True)
    print("first_planet_road: ok")


if __name__ == "__main__":
    main()
