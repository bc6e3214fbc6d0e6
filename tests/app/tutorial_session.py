#!/usr/bin/env python3
"""A new player's tutorial through rover_game --script, over restarts of the process.

usage: tutorial_session.py ROVER_GAME SHOT_DIR

The first race shows its bubbles over the lifted pedals and waits for the first press; a restart
before that press shows them again, one after it does not. A player whose starter wheel can be
upgraded is shown the parts button, then the wheel's card in the lists; the steps done are saved,
so a restart in the middle of the wheel upgrade starts it again from its first step, the steps of
its arc being replayed until the arc is finished; the upgrade button of the part window is lifted
next, and the wait for the upgrade's end finishes when the window closes. Each step's screenshot lands in SHOT_DIR; exits 1
with the reason when a step fails."""
import copy
import json
import os
import shutil
import sqlite3
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
PROFILE_KEY = "##qelto_key_service_profile"

# window pixels (y down) of the 1280x720 screen
PLAY = "1145 652"
GAS = "1184 616"
PAUSE = "60 56"
PAUSE_RESTART = "640 440"
RESULTS_GARAGE = "490 676"
PARTS = "134 652"
WHEEL_CARD = "58 226"
UPGRADE = "990 588"
CLOSE_PART_WINDOW = "1133 130"

# From a garage with the wheel upgradable: a run given up, the results, back into the garage, which
# asks for the wheel upgrade's first step as it opens again.
BACK_INTO_GARAGE = f"""
wait-state IN_MAIN_MENU 1800
wait 120
tap {PLAY}
wait-state WAITING_RUN 900
wait 60
tap {PAUSE}
wait 60
tap {PAUSE_RESTART}
wait-state FAIL 900
wait 150
tap {RESULTS_GARAGE}
wait-state IN_MAIN_MENU 1800
wait 120"""


def run(name, script, data):
    return scripted_game.run(GAME, SHOTS, name, script, data)


def save(data, p):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    db.execute("update prefs set value = ? where key = ?", (json.dumps(p), PROFILE_KEY))
    db.commit()
    db.close()


def expect_steps(data, want, when):
    got = scripted_game.profile(data).get("tutorial_steps")
    if got != want:
        sys.exit(f"{when}: the saved tutorial steps are {got}, not {want}")


def expect_log(out, line, present, when):
    if (line in out) != present:
        sys.exit(f"{when}: the log {'lacks' if present else 'has'} '{line}'")


def expect_shot(name):
    if not os.path.exists(os.path.join(SHOTS, name + ".png")):
        sys.exit(f"the screenshot {name}.png was not written")


def upgradable_wheel(data):
    """The first mission won, the second current, cards and coins for the starter wheel's next level."""
    p = scripted_game.profile(data)
    first = p["company_missions"][0]
    first.update(completed=True, stars=2)
    second = copy.deepcopy(first)
    second.update(ID="l1_m2", completed=False, stars=0)
    p["company_missions"].append(second)
    p["company_mission_selected"] = "l1_m2"
    for card in p["part_cards"]:
        if card["ID"] == "part_terra_wheel_basic":
            card["count"] = 40
    for w in p["wallet"]:
        if w["ID"] == "coins":
            w["count"] = 5000
    save(data, p)


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="tutorial-session-")
    try:
        # A new player: the crate onto the grid, play; the first race explains its controls and waits.
        out = run("first_race", scripted_game.TO_FIRST_RACE + """
shot {shots}/01_first_race.png
wait 2
quit
""", data)
        expect_shot("01_first_race")
        expect_log(out, "Tutorial: step StartRace starts", True, "the first race")
        expect_log(out, "new gamestate <RUN_GAME>", False, "the first race before any input")
        expect_steps(data, [], "the first race left before its first press")

        # Started again, straight into the race: the bubbles again; the gas pedal's press ends them.
        out = run("first_race_again", f"""
wait-state WAITING_RUN 1800
wait 60
down {GAS}
wait 40
shot {{shots}}/02_first_race_driving.png
wait 2
up {GAS}
wait 10
quit
""", data)
        expect_log(out, "Tutorial: step StartRace starts", True, "the first race after a restart")
        expect_log(out, "Tutorial: step StartRace done", True, "the first press")
        expect_steps(data, [3], "after the first press")

        # Once more: the first race's step is over for good.
        out = run("first_race_third", """
wait-state WAITING_RUN 1800
wait 30
quit
""", data)
        expect_log(out, "Tutorial: step StartRace starts", False, "a later first race")

        # The wheel can be upgraded: the parts button, lifted with its tip, then the wheel's card.
        upgradable_wheel(data)
        out = run("wheel_upgrade", BACK_INTO_GARAGE + f"""
shot {{shots}}/03_wheel_parts_button.png
wait 2
tap {PARTS}
wait 60
shot {{shots}}/04_wheel_card.png
wait 2
quit
""", data)
        for s in ("03_wheel_parts_button", "04_wheel_card"):
            expect_shot(s)
        expect_log(out, "Tutorial: step WheelBasicUpgradeStart done", True, "the parts button")
        expect_log(out, "Tutorial: step WheelBasicUpgradePartTap starts", True, "the lists")
        expect_steps(data, [3, 26], "the lists open, the card not tapped")

        # Started again in the middle of the upgrade: its first step comes back with the garage; the
        # wheel's card opens its part window with the upgrade button lifted, the upgrade is paid, and
        # as the first level adds no copy the guidance ends when the window is closed.
        out = run("wheel_upgrade_again", BACK_INTO_GARAGE + f"""
shot {{shots}}/05_wheel_parts_button_again.png
wait 2
tap {PARTS}
wait 60
tap {WHEEL_CARD}
wait 60
shot {{shots}}/06_wheel_upgrade_button.png
wait 2
tap {UPGRADE}
wait 120
shot {{shots}}/07_wheel_upgraded.png
wait 2
tap {CLOSE_PART_WINDOW}
wait 90
shot {{shots}}/08_back_in_the_lists.png
wait 2
quit
""", data)
        for s in ("05_wheel_parts_button_again", "06_wheel_upgrade_button", "07_wheel_upgraded", "08_back_in_the_lists"):
            expect_shot(s)
        expect_log(out, "Tutorial: step WheelBasicUpgradeStart starts", True, "the garage after a restart")
        for step in ("WheelBasicUpgradePartTap", "WheelBasicUpgradeButtonPartTap", "WheelBasicUpgradeCloseWindow"):
            expect_log(out, f"Tutorial: step {step} done", True, "the wheel upgrade")
        expect_log(out, "Tutorial: step WheelBasicUpgradeMoveToConstructor starts", False, "an upgrade without a new copy")
        expect_steps(data, [3, 26, 27, 28, 29], "after the wheel upgrade")
        p = scripted_game.profile(data)
        wheel = next(x for x in p["rover_parts"] if x["ID"] == "part_terra_wheel_basic")
        if wheel["level"] != 1:
            sys.exit(f"the wheel's saved level is {wheel['level']}, not 1")
    finally:
        shutil.rmtree(data, ignore_errors=True)
    print("tutorial session: ok")


if __name__ == "__main__":
    main()
