#!/usr/bin/env python3
"""The week's agenda board through rover_game --script, for a player past the mission that opens
it: the garage's agendas button and badge, the window with 15 tasks and six gifts, a race whose task
the HUD lists, the finished task claimed once (a double tap included) and credited once in the saved
profile, the board replaced once its week is over while the window is open, and a damaged stored
board rebuilt without touching the rest of the profile.

usage: agenda_week.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import json
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import time

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
PROFILE = "##qelto_key_service_profile"
BOARD = "#key_String__agenda_save_data"
WEEK = 604800
AGENDAS = (66, 382)  # the garage's agendas button
FIRST_CLAIM = (1120, 352)  # the claim button of the window's first row
FIRST_CHEST = (442, 175)  # the first gift on the medal bar (50 medals, out of reach)
# From the start of the game to the open agenda window.
OPEN_WINDOW = f"""
wait-state IN_MAIN_MENU 1800
wait 120
tap {AGENDAS[0]} {AGENDAS[1]}
wait 60"""


def run(name, script, data):
    out = scripted_game.run(GAME, SHOTS, name, script, data)
    for line in out.splitlines():
        if "not found tag" in line or "cannot be shown" in line:
            sys.exit(f"{name}: the log says: {line.strip()}")
    for shot in re.findall(r"^shot (\S+)", script.format(shots=SHOTS), re.M):
        if not os.path.exists(shot):
            sys.exit(f"{name}: the screenshot {shot} was not written")
    return out


def read(data, key):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    row = db.execute("select value from prefs where key = ?", (key,)).fetchone()
    db.close()
    return json.loads(row[0]) if row else None


def write(data, key, value):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    if value is None:
        db.execute("delete from prefs where key = ?", (key,))
    else:
        db.execute("insert or replace into prefs (key, type, value) values (?, 2, ?)", (key, value))
    db.commit()
    db.close()


def coins(p):
    return next(c["count"] for c in p["wallet"] if c["ID"] == "coins")


def progressed(data):
    """The first three planets done with three stars, the fourth begun; no agenda board yet."""
    p = read(data, PROFILE)
    first = p["company_missions"][0]
    missions = []
    for location, count, done in (("l1", 5, 5), ("l2", 5, 5), ("l3", 5, 5), ("l4", 1, 0)):
        for i in range(1, count + 1):
            m = dict(first, ID=f"{location}_m{i}", completed=i <= done, stars=3 if i <= done else 0)
            missions.append(m)
    p["company_missions"] = missions
    p["company_mission_selected"] = "l1_m1"
    write(data, PROFILE, json.dumps(p))
    write(data, BOARD, None)


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="agenda-week-")
    try:
        run("new", """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 30
quit
""", data)
        progressed(data)

        # The garage shows the agendas button with its NEW badge; the window opens on the board.
        run("board", """
wait-state IN_MAIN_MENU 1800
wait 120
shot {shots}/01_garage_badge.png
wait 2""" + OPEN_WINDOW + """
shot {shots}/02_agenda_window.png
wait 2
key Escape
wait 30
quit
""", data)
        board = read(data, BOARD)
        if not board or len(board["Agendas"]) != 15 or len(set(board["Agendas"])) != 15:
            sys.exit(f"the board does not hold 15 tasks: {board}")
        if board["AdgendaRewardID"] not in (1, 2):
            sys.exit(f"the board's gift set is not a shipped one: {board}")
        # The race below is the first mission: its entry task goes on the board, and the mission's
        # other tasks (finish, full health, time) give their places to tasks of other planets, so
        # that the race completes exactly one task.
        first_mission_others = {21, 22, 23}
        spare = [i for i in range(33, 81) if i not in board["Agendas"]]
        agendas = [spare.pop(0) if i in first_mission_others else i for i in board["Agendas"]]
        if 1 not in agendas:
            agendas[-1] = 1
        if agendas != board["Agendas"]:
            board["Agendas"] = agendas
            write(data, BOARD, json.dumps(board, separators=(",", ":")))

        # The first mission with its task on the HUD, finished: the task is done and claimable.
        run("race", """
wait-state IN_MAIN_MENU 1800
wait 120
drag 1120 172 715 310 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 45
shot {shots}/03_hud_agendas.png
wait 2
key-down Right
wait-state FINISH 3600
key-up Right
wait 700
tap 910 675
wait-state IN_MAIN_MENU 900
wait 120
shot {shots}/04_garage_claimable.png
wait 2
quit
""", data)
        board = read(data, BOARD)
        if board["Complete"] != [1] or board["TaskClaims"]:
            sys.exit(f"the finished race did not complete its task alone: {board}")
        before = coins(read(data, PROFILE))

        # Claimed with a double tap: paid once, saved once.
        run("claim", OPEN_WINDOW + f"""
shot {{shots}}/05_claimable_first.png
wait 2
tap {FIRST_CLAIM[0]} {FIRST_CLAIM[1]}
tap {FIRST_CLAIM[0]} {FIRST_CLAIM[1]}
wait 60
shot {{shots}}/06_reward.png
wait 2
tap 640 360
wait 40
tap 640 360
wait 40
tap 640 360
wait 90
shot {{shots}}/07_claimed.png
wait 2
tap {FIRST_CHEST[0]} {FIRST_CHEST[1]}
wait 30
shot {{shots}}/07_gift_bubble.png
wait 2
quit
""", data)
        board = read(data, BOARD)
        gained = coins(read(data, PROFILE)) - before
        if board["TaskClaims"] != [1] or gained != 100:
            sys.exit(f"the claim was not paid exactly once: {gained} coins, {board}")

        # Three seconds of the week left while the window is open: the board is replaced.
        board["StartTimeStamp"] = int(time.time()) - WEEK + 3
        write(data, BOARD, json.dumps(board, separators=(",", ":")))
        run("week_over", OPEN_WINDOW + """
wait 340
shot {shots}/08_new_week.png
wait 2
quit
""", data)
        week = read(data, BOARD)
        if week["StartTimeStamp"] <= board["StartTimeStamp"] or week["Complete"] or week["TaskClaims"] or len(week["Agendas"]) != 15:
            sys.exit(f"the board was not replaced at the end of its week: {week}")

        # A damaged stored board: dropped with a log line and rebuilt; the profile stays as it was.
        profile = read(data, PROFILE)
        write(data, BOARD, '{"StartTimeStamp":')
        out = run("damaged", OPEN_WINDOW + """
shot {shots}/09_rebuilt.png
wait 2
quit
""", data)
        if "the stored agenda board is dropped and rebuilt" not in out:
            sys.exit("no log line for the damaged board")
        rebuilt, after = read(data, BOARD), read(data, PROFILE)
        if len(rebuilt["Agendas"]) != 15:
            sys.exit(f"the damaged board was not rebuilt: {rebuilt}")
        for key in ("wallet", "company_missions", "garage_1", "rover_parts", "part_cards", "available_pilot_skins"):
            if after.get(key) != profile.get(key):
                sys.exit(f"the profile's {key} changed with the damaged board")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
