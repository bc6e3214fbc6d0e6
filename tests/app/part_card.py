#!/usr/bin/env python3
"""A returning player's part cards through rover_game --script: a card opened from the garage's
part lists, upgraded with a double tap (the wallet and the saved profile change once), a level that
adds a copy (the doubling window), shortfalls in coins and in crystals (the notice names the short
currency), and Escape in the garage (the quit pop-up: cancel keeps the game, OK ends it).

usage: part_card.py ROVER_GAME SHOT_DIR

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
FOLDERS = []  # the data folders made, removed at the end

# Window pixels (y down) of the garage and the card at 1280x720.
OPEN_GARAGE = "wait-state IN_MAIN_MENU 1800\nwait 150\n"
PARTS = "tap 135 652\nwait 60\n"
WHEELS = "tap 170 342\nwait 40\n"  # the wheels header under the open cockpits and their locked ones
WHEEL_CARD = "tap 58 222\nwait 60\n"
COCKPIT_CARD = "tap 58 172\nwait 60\n"
UPGRADE = "tap 990 590\n"
EXTRA_BUY = "tap 1027 486\n"


def fail(why):
    sys.exit(why)


def profile(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    p = json.loads(dict(db.execute("select key, value from prefs"))[PROFILE_KEY])
    db.close()
    return p


def save(data, p):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    db.execute("update prefs set value = ? where key = ?", (json.dumps(p), PROFILE_KEY))
    db.commit()
    db.close()


def returning_player(name, coins, crystals, wheel_level, wheel_cards, cockpit_level=0, legendary=False):
    """A data folder of a player past the first mission, every tutorial step done."""
    data = tempfile.mkdtemp(prefix=f"part-card-{name}-")
    FOLDERS.append(data)
    scripted_game.run(GAME, SHOTS, name + "_first_start", "wait 200\nquit\n", data, ["--accept-consent"])
    p = profile(data)
    first = p["company_missions"][0]
    first.update({"completed": True, "stars": 2, "best_times": [4000], "total_time": 4000})
    second = dict(first, ID="l1_m2", completed=False, stars=0, best_times=[], total_time=0)
    p["company_missions"] = [first, second]
    p["company_mission_selected"] = "l1_m2"
    p["tutorial_steps"] = list(range(40))
    p["wallet"] = [{"ID": "coins", "count": coins}, {"ID": "crystals", "count": crystals}, {"ID": "keycards", "count": 5}]
    for part in p["rover_parts"]:
        if part["ID"] == "part_terra_wheel_basic":
            part["level"] = wheel_level
        if part["ID"] == "part_terra_cockpit_starter":
            part["level"] = cockpit_level
    for cards in p["part_cards"]:
        if cards["ID"] == "part_terra_wheel_basic":
            cards["count"] = wheel_cards
    if legendary:
        p["rover_parts"].append({"ID": "part_speedpack_cockpit", "level": 3, "count": 1, "extra": False})
        p["part_cards"].append({"ID": "part_speedpack_cockpit", "count": 9})
    p["seemed_parts"] = [part["ID"] for part in p["rover_parts"]]
    save(data, p)
    return data


def play(name, script, data):
    log = scripted_game.run(GAME, SHOTS, name, script, data)
    for shot in re.findall(r"^shot (\S+)", script.format(shots=SHOTS), re.M):
        if not os.path.exists(shot):
            fail(f"{name}: the screenshot {shot} was not written")
    return log


def part(p, pid):
    return next(r for r in p["rover_parts"] if r["ID"] == pid)


def coins(p):
    return next(w["count"] for w in p["wallet"] if w["ID"] == "coins")


def upgrade_once_with_a_double_tap():
    # Cards and coins for two levels (100 and 250 coins): an unguarded second tap would buy the next.
    data = returning_player("upgrade", coins=1000, crystals=10, wheel_level=0, wheel_cards=16, legendary=True)
    log = play("upgrade", OPEN_GARAGE + PARTS + WHEELS + WHEEL_CARD + "shot {shots}/card_common.png\n" + UPGRADE
               + "wait 6\n" + UPGRADE + "wait 50\nshot {shots}/card_upgrading.png\nwait 300\nshot {shots}/card_upgraded.png\n"
               + "tap 1133 131\nwait 40\ntap 170 112\nwait 40\ntap 132 172\nwait 60\nshot {shots}/card_legendary.png\nwait 2\nquit\n", data)
    p = profile(data)
    wheel = part(p, "part_terra_wheel_basic")
    if wheel["level"] != 1 or coins(p) != 900:
        fail(f"upgrade: one tap's worth expected (level 1, 900 coins), saved level {wheel['level']}, coins {coins(p)}")
    cards = next(c["count"] for c in p["part_cards"] if c["ID"] == "part_terra_wheel_basic")
    if cards != 16:
        fail(f"upgrade: the cards are kept by an upgrade, saved {cards}")
    bars = re.findall(r"TopBar at \S+card_upgraded.png: .*COINS=(\d+)", log)
    if bars != ["900"]:
        fail(f"upgrade: the top bar shows {bars} coins after the upgrade")


def level_with_a_copy():
    # Level 3 of the basic wheel adds a copy: the doubling window, then the copies count.
    data = returning_player("doubling", coins=1000, crystals=10, wheel_level=2, wheel_cards=36)
    play("doubling", OPEN_GARAGE + PARTS + WHEELS + WHEEL_CARD + UPGRADE + "wait 100\nshot {shots}/doubling_opening.png\n"
         + "wait 120\nshot {shots}/doubling.png\ntap 640 576\nwait 200\nshot {shots}/card_after_doubling.png\nwait 2\nquit\n", data)
    wheel = part(profile(data), "part_terra_wheel_basic")
    if wheel["level"] != 3 or wheel["count"] != 3:
        fail(f"doubling: level 3 with 3 copies expected, saved {wheel}")


def shortfalls():
    # 50 coins for a 250-coin level; a cockpit at its top level whose extra costs 40 crystals, with 10.
    data = returning_player("shortfall", coins=50, crystals=10, wheel_level=1, wheel_cards=16, cockpit_level=9)
    log = play("shortfall", OPEN_GARAGE + PARTS + WHEELS + WHEEL_CARD + UPGRADE + "wait 40\nshot {shots}/short_of_coins.png\n"
               + "tap 640 690\nwait 30\ntap 1133 131\nwait 40\ntap 170 112\nwait 40\n" + COCKPIT_CARD + "shot {shots}/card_top_level.png\n"
               + EXTRA_BUY + "wait 40\nshot {shots}/short_of_crystals.png\nwait 2\nquit\n", data)
    short = re.findall(r"PopUpNotEnoughResources: short of (.*)", log)
    if short != ["COINS 200", "CRYSTALS 30"]:
        fail(f"shortfall: the notices named {short}, expected COINS 200 then CRYSTALS 30")
    p = profile(data)
    if coins(p) != 50 or part(p, "part_terra_wheel_basic")["level"] != 1 or part(p, "part_terra_cockpit_starter")["extra"]:
        fail("shortfall: a refused purchase changed the saved profile")


def quit_from_the_garage():
    data = returning_player("quit", coins=1000, crystals=10, wheel_level=0, wheel_cards=1)
    log = scripted_game.run(GAME, SHOTS, "quit", OPEN_GARAGE + "key Escape\nwait 40\nshot {shots}/quit.png\ntap 520 448\nwait 40\nshot {shots}/quit_cancelled.png\n"
               + "key Escape\nwait 40\ntap 760 448\nwait 40\nshot {shots}/after_quit.png\nwait 2\nquit\n", data)
    for shot in ("quit.png", "quit_cancelled.png"):
        if not os.path.exists(os.path.join(SHOTS, shot)):
            fail(f"quit: the screenshot {shot} was not written")
    if os.path.exists(os.path.join(SHOTS, "after_quit.png")):
        fail("quit: the game went on after OK in the quit pop-up")
    frames = re.findall(r"stopped after (\d+) frames", log)
    if not frames:
        fail("quit: the game did not stop")


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    try:
        upgrade_once_with_a_double_tap()
        level_with_a_copy()
        shortfalls()
        quit_from_the_garage()
    finally:
        for folder in FOLDERS:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
