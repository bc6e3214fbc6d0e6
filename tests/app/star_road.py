#!/usr/bin/env python3
"""The star road through rover_game --script, on a save whose first planet's five missions are
finished with three stars each: the top bar's star button opens the road; a reached stage is
claimed once (a double tap included) and credited once in the saved profile; the planet stage opens
the second planet, which the missions window then lists open; a stage not reached refuses; the star pass bought through the desktop payment
back-end opens the premium column and its button then starts no second payment. After every claim
the top bar shows the saved balances.

usage: star_road.py ROVER_GAME SHOT_DIR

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
PASS_KEY = "#key_Boolean__PayStarPass"

# Window points at 1280x720: the star button, the road's back button, the columns of its free and
# premium cells, the star-pass button, the offer's apply button and a point between the columns to
# tap the reward window on.
STAR_BUTTON = "150 45"
BACK = "52 45"
FREE_X, PREMIUM_X = 370, 910
CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content")
with open(os.path.join(CONTENT, "Config", "game_config.json")) as f:
    STAGES = [int(k) for k in json.load(f)["RewardsRoad"]]
with open(os.path.join(CONTENT, "UI", "StarRoad.json")) as f:
    LAYOUT = json.load(f)


def row_y(stage, leading):
    """The window y of a stage's row while the road is scrolled to show the first stage not fully
    claimed, `leading` stages in (the first stage lowest, the rows standing on the content's foot)."""
    rows = LAYOUT["rowHeight"]
    view = LAYOUT["viewportTop"] - LAYOUT["viewportBottom"]
    hidden = max(0, rows * len(STAGES) + rows / 2 - view)
    foot = 360 - LAYOUT["viewportBottom"]  # the viewport's lower edge, y down
    at = foot - rows * (STAGES.index(stage) + 0.5) + hidden * leading / (len(STAGES) - 1)
    return int(round(at))


PASS_BUTTON = "1050 120"
# The garage's map button, the missions window's second planet tab and its first mission card.
MAP_BUTTON = "66 182"
PLANET2_TAB = "170 282"
FIRST_CARD = "463 437"
APPLY = "730 510"
MIDDLE = "640 400"
# Through the reward window: the presentation's steps, each tapped past.
THROUGH_REWARDS = "wait 40\n" + f"tap {MIDDLE}\nwait 40\n" * 6


def fail(why):
    sys.exit(why)


def rows(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    out = dict(db.execute("select key, value from prefs").fetchall())
    db.close()
    return out


def profile(data):
    return json.loads(rows(data)[PROFILE_KEY])


def save_profile(data, p):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    db.execute("update prefs set value = ? where key = ?", (json.dumps(p), PROFILE_KEY))
    db.commit()
    db.close()


def seed(data):
    """A first start, then the first planet finished with three stars on every mission."""
    scripted_game.run(GAME, SHOTS, "first_start", "wait 90\ntap 640 500\nwait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800\nwait 60\nquit\n", data)
    p = profile(data)
    first = p["company_missions"][0]
    missions = []
    for i in range(1, 6):
        m = dict(first, ID=f"l1_m{i}", completed=True, stars=3, best_times=[60000])
        missions.append(m)
    p["company_missions"] = missions
    p["company_mission_selected"] = "l1_m5"
    save_profile(data, p)


def wallet(p):
    return {w["ID"].upper(): w["count"] for w in p["wallet"]}


def shown(log, shot):
    """The top bar's balances at a screenshot, as logged."""
    m = re.search(r"TopBar at \S*" + re.escape(shot) + r"\.png: ([^\n]*)", log)
    if not m:
        fail(f"no top bar logged at {shot}")
    return {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}


def expect_shown_saved(log, shot, data):
    bar, saved = shown(log, shot), wallet(profile(data))
    for name, value in bar.items():
        if saved.get(name) != value:
            fail(f"{shot}: the top bar shows {name}={value}, the saved profile holds {saved.get(name)}")


def cards(p, part):
    for c in p["part_cards"]:
        if c["ID"] == part:
            return c["count"]
    return 0


def run(name, script, data):
    log = scripted_game.run(GAME, SHOTS, name, script, data)
    for shot in re.findall(r"^shot (\S+)", script.format(shots=SHOTS), re.M):
        if not os.path.exists(shot):
            fail(f"{name}: the screenshot {shot} was not written")
    return log


def open_road():
    return f"wait-state IN_MAIN_MENU 1800\nwait 60\ntap {STAR_BUTTON}\nwait 60\n"


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="star-road-")
    try:
        seed(data)
        before = profile(data)

        # The road; the first stage claimed with a double tap.
        log = run("claim", open_road() + f"""shot {{shots}}/01_road.png
wait 2
tap {FREE_X} {row_y(3, 0)}
tap {FREE_X} {row_y(3, 0)}
wait 30
shot {{shots}}/02_claim.png
wait 2
""" + THROUGH_REWARDS + """wait 30
shot {shots}/03_claimed.png
wait 2
quit
""", data)
        p = profile(data)
        if p["opened_stars_rewards"] != [3]:
            fail(f"the first stage is not claimed once: {p['opened_stars_rewards']}")
        got = cards(p, "part_terra_wheel_basic") - cards(before, "part_terra_wheel_basic")
        if got != 5:
            fail(f"the first stage's 5 cards were credited as {got}")
        expect_shown_saved(log, "03_claimed", data)

        # The next stages, the planet among them, then a stage the stars do not reach.
        script = open_road()
        for stage in (6, 9, 10):
            script += f"tap {FREE_X} {row_y(stage, 1)}\n" + THROUGH_REWARDS
        script += f"""wait 30
shot {{shots}}/04_planet_claimed.png
wait 2
tap {BACK}
wait 60
tap {STAR_BUTTON}
wait 60
shot {{shots}}/05_road_again.png
wait 2
tap {FREE_X} {row_y(20, 4)}
wait 10
shot {{shots}}/06_not_enough_stars.png
wait 2
quit
"""
        log = run("planet", script, data)
        p = profile(data)
        if sorted(p["opened_stars_rewards"]) != [3, 6, 9, 10]:
            fail(f"the claimed stages are {p['opened_stars_rewards']}")
        if "l2_m1" not in [m["ID"] for m in p["company_missions"]]:
            fail("the planet stage did not open the second planet's first mission")
        expect_shown_saved(log, "05_road_again", data)

        # The missions window lists the second planet open; its first card goes there.
        log = run("missions", f"""wait-state IN_MAIN_MENU 1800
wait 60
tap {MAP_BUTTON}
wait 60
tap {PLANET2_TAB}
wait 40
shot {{shots}}/07_missions_planet2.png
wait 2
tap {FIRST_CARD}
wait-state TO_MAIN_MENU_FROM_MISSION_SELECT 300
wait-state IN_MAIN_MENU 900
wait 60
quit
""", data)
        if not re.search(r"MissionsWindow: planet l2 \((InProgress|Complete)", log):
            fail("the missions window does not list the second planet open")
        if profile(data)["company_mission_selected"] != "l2_m1":
            fail(f"the second planet's first card chose {profile(data)['company_mission_selected']}")

        # The second planet's first four missions finished too (27 stars): the next stages, the
        # third planet among them, then the part pack's stage, whose chest is caught mid-way.
        p = profile(data)
        first = p["company_missions"][0]
        p["company_missions"] += [dict(first, ID=f"l2_m{i}", completed=True, stars=3) for i in range(2, 5)]
        p["company_missions"] = [dict(m, completed=True, stars=3) if m["ID"] == "l2_m1" else m for m in p["company_missions"]]
        save_profile(data, p)
        cards_before = {c["ID"]: c["count"] for c in p["part_cards"]}
        script = open_road()
        for stage in (15, 20, 21):
            script += f"tap {FREE_X} {row_y(stage, 4)}\n" + THROUGH_REWARDS
        script += f"""tap {BACK}
wait 60
tap {STAR_BUTTON}
wait 60
tap {FREE_X} {row_y(25, 7)}
wait 12
shot {{shots}}/08_chest_drop.png
wait 2
wait 20
shot {{shots}}/09_chest_open.png
wait 2
""" + THROUGH_REWARDS + """wait 30
shot {shots}/10_chest_claimed.png
wait 2
quit
"""
        log = run("chest", script, data)
        p = profile(data)
        if sorted(p["opened_stars_rewards"]) != [3, 6, 9, 10, 15, 20, 21, 25]:
            fail(f"the claimed stages are {p['opened_stars_rewards']}")
        if "l3_m1" not in [m["ID"] for m in p["company_missions"]]:
            fail("the third planet's stage did not open its first mission")
        drawn = sum(c["count"] for c in p["part_cards"]) - sum(cards_before.values())
        if drawn <= 0:
            fail("the part pack's stage credited no cards")
        expect_shown_saved(log, "10_chest_claimed", data)

        # The star pass through the desktop payment back-end, apply tapped twice; then the bought
        # button again, and the premium column's first stage.
        saved = wallet(p)
        log = run("pass", open_road() + f"""tap {PASS_BUTTON}
wait 40
shot {{shots}}/11_star_pass_offer.png
wait 2
tap {APPLY}
tap {APPLY}
wait 40
shot {{shots}}/12_pass_bonus.png
wait 2
""" + THROUGH_REWARDS + f"""wait 60
shot {{shots}}/13_premium_open.png
wait 2
tap {PASS_BUTTON}
wait 40
tap {PREMIUM_X} {row_y(3, 0)}
""" + THROUGH_REWARDS + """wait 30
shot {shots}/14_premium_claimed.png
wait 2
quit
""", data)
        payments = log.count("payment of 68 requested for star_pass")
        if payments != 1:
            fail(f"{payments} payments of the star pass were started")
        if rows(data).get(PASS_KEY) != 1:
            fail("the star pass is not owned after its payment")
        p = profile(data)
        now = wallet(p)
        if now["COINS"] != saved["COINS"] + 5000 or now["CRYSTALS"] != saved["CRYSTALS"] + 300 + 30:
            fail(f"the pass's bonus and the premium stage were not credited once: {saved} -> {now}")
        if p["opened_stars_prem_rewards"] != [3]:
            fail(f"the premium stage is not claimed once: {p['opened_stars_prem_rewards']}")
        expect_shown_saved(log, "14_premium_claimed", data)
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
