#!/usr/bin/env python3
"""The first session of a new player, then a restart, through rover_game --script.

usage: first_session.py ROVER_GAME SHOT_DIR [--to-checkpoint]

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails. With each
screenshot the game logs what the top bar's counters show; they are compared with the saved wallet.
--to-checkpoint (for slow, instrumented builds) ends the session in the first race once the rover is
past the track's first checkpoint, halfway to the finish (160 of 320 m, about 900 frames of gas);
the restart, back into that unfinished race, still follows, and the runs after it are left out."""
import os
import re
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
TO_CHECKPOINT = "--to-checkpoint" in sys.argv[3:]

TO_FIRST_RACE = scripted_game.TO_FIRST_RACE


def run(name, script, data):
    out = scripted_game.run(GAME, SHOTS, name, script, data)
    log = os.path.join(SHOTS, name + ".log")
    # a clean run: every text found, and no counter ever ahead of the wallet
    for bad in ("not found tag", "Real Balance"):
        for line in out.splitlines():
            if bad in line:
                sys.exit(f"{name}: the log says: {line.strip()} (log: {log})")
    return out


def top_bar(out, shot):
    """The counters the top bar showed at a screenshot: {"COINS": 760, ...}."""
    m = re.search(r"TopBar at [^\n]*/" + re.escape(shot) + r"\.png:([^\n]*)", out)
    if not m:
        sys.exit(f"no top bar logged at {shot}")
    return {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}


def expect_top_bar(out, shots, p):
    """At each screenshot the top bar shows coins, crystals and keycards as saved."""
    saved = {c.get("ID", "").upper(): c.get("count") for c in p.get("wallet", [])}
    for shot in shots:
        if re.search(r"TopBar at [^\n]*/" + re.escape(shot) + r"\.png:[^\n]*\(hidden\)", out):
            sys.exit(f"{shot}: the top bar is hidden")
        shown = top_bar(out, shot)
        for k in ("KEYCARDS", "COINS", "CRYSTALS"):
            if shown.get(k) != saved.get(k):
                sys.exit(f"{shot}: the top bar shows {k} {shown.get(k)}, the saved wallet holds {saved.get(k)}")


profile = scripted_game.profile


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
        # A new player's garage, before anything is earned.
        out = run("new", """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
shot {shots}/00_garage_new.png
wait 2
quit
""", data)
        expect_top_bar(out, ["00_garage_new"], profile(data))
        out = run("session", """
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
""" + ("""wait 500
shot {shots}/06_race_checkpoint.png
key-up Right
wait 2
quit
""" if TO_CHECKPOINT else """wait 900
shot {shots}/06_race_coins.png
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
"""), data)
        if TO_CHECKPOINT:
            for s in ("01_consent", "02_loading", "03_garage", "04_garage_crate", "05_race_start", "06_race", "06_race_checkpoint"):
                expect_shot(s)
            before = coins(profile(data))
            out = run("restart", """
wait-state WAITING_RUN 1800
wait 90
shot {shots}/09_after_restart.png
wait 2
quit
""", data)
            expect_shot("09_after_restart")
            if coins(profile(data)) != before:
                sys.exit(f"the balance changed across the restart: {before} -> {coins(profile(data))}")
            return
        for s in ("01_consent", "02_loading", "03_garage", "04_garage_crate", "05_race_start", "06_race", "06_race_coins", "07_results",
                  "08_garage_after"):
            expect_shot(s)
        if top_bar(out, "06_race_coins")["COINS"] <= top_bar(out, "06_race")["COINS"]:
            sys.exit("the race's coin counter did not count the coins picked up")
        saved = profile(data)
        # the results (after the rows flew) and the next garage show the wallet the profile saved
        expect_top_bar(out, ["07_results", "08_garage_after"], saved)
        before = coins(saved)
        print("coins after the session:", before)
        if before <= 500:
            sys.exit(f"the finished race credited nothing: the balance is {before}")
        # A new process on the same data: no consent again, the garage with the same balance.
        out = run("restart", """
wait-state IN_MAIN_MENU 1800
wait 90
shot {shots}/09_after_restart.png
wait 2
quit
""", data)
        expect_shot("09_after_restart")
        expect_top_bar(out, ["09_after_restart"], profile(data))
        after = coins(profile(data))
        if after != before:
            sys.exit(f"the balance changed across the restart: {before} -> {after}")
        # The parts list, the new marker of its first card: its coins fly into the top bar, whose
        # label ends at the saved balance.
        out = run("new_part", """
wait-state IN_MAIN_MENU 1800
wait 90
tap 134 652
wait 60
shot {shots}/10_parts_new.png
tap 35 150
wait 10
shot {shots}/11_part_coins_flying.png
wait 150
shot {shots}/12_part_seen.png
wait 2
quit
""", data)
        seen = profile(data)
        expect_top_bar(out, ["12_part_seen"], seen)
        if coins(seen) <= after:
            sys.exit(f"seeing the new part credited nothing: {after} -> {coins(seen)}")
        if top_bar(out, "11_part_coins_flying")["COINS"] >= coins(seen):
            sys.exit("the coins of the new part were shown before they flew")
    finally:
        shutil.rmtree(data, ignore_errors=True)
    # The battery runs dry (rocking back and forth, then reversing off the start): the proposal
    # says what happened (its text is found: the log has no missing tag), and its button leads to
    # the results (tapped until it shows).
    data = tempfile.mkdtemp(prefix="first-session-")
    try:
        rocking = "key-down Left\nwait 200\nkey-up Left\nkey-down Right\nwait 150\nkey-up Right\n" * 8
        tapping = "wait 60\ntap 640 480\n" * 15
        run("fuel_empty", TO_FIRST_RACE + """
""" + rocking + """key-down Left
wait 900
shot {shots}/13_fuel_empty.png
""" + tapping + """wait-state FUEL_EMPTY 600
wait 300
shot {shots}/14_results_fuel_empty.png
wait 2
quit
""", data)
        expect_shot("13_fuel_empty")
        expect_shot("14_results_fuel_empty")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
