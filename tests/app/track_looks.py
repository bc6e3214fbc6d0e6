#!/usr/bin/env python3
"""The first mission of each planet raced a few seconds through rover_game, one screenshot mid-race
each: the planet's track, backdrop and scenery, the best-run and last-fail markers of a save that
reached 27 m and failed at 23 m, and the light of the planet. The cave planet is raced at night (the
picture clearly darker than every day planet's, the rover's lamps lit); the others by day.

usage: track_looks.py ROVER_GAME SHOT_DIR

The screenshots land in SHOT_DIR (race_<mission>.png). Exits 1 with the reason when a step fails."""
import os
import shutil
import sys
import tempfile

import pngdiff
import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
# (mission, raced at night)
MISSIONS = [("l1_m1", False), ("l2_m1", False), ("l3_m1", False), ("l4_m1", True), ("l5_m1", False)]
NEW_GAME = """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
quit
"""
RACE = """
wait-state IN_MAIN_MENU|TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
drag 1120 172 715 250 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 60
key-down Right
wait 150
shot {shots}/race_%s.png
wait 2
quit
"""


def seed(data, mission):
    """Every mission before `mission` won; `mission` current, its best run at 27 m, its last run failed at 23 m
    (positions are kept in hundredths)."""
    p = scripted_game.profile(data)
    order = [f"l{planet}_m{m}" for planet in range(1, 6) for m in range(1, 6)]

    def entry(m, done):
        return {"ID": m, "completed": done, "stars": 3 if done else 0, "total_time": 0, "total_mileage": 0, "total_coins": 0,
                "last_positions": [] if done else [{"x": 2300, "y": 0}], "record_position": {"x": 0 if done else 2700, "y": 0},
                "best_times": [], "seed": 0}
    before = order[:order.index(mission)]
    p["company_missions"] = [entry(m, True) for m in before] + [entry(mission, False)]
    p["company_mission_selected"] = mission
    p["ttl_stars"] = 3 * len(before)
    scripted_game.save_profile(data, p)


def brightness(path):
    """The mean of every pixel's channels, 0..255."""
    w, h, rows = pngdiff.read(path)
    return sum(sum(r) for r in rows) / (w * h * 3)


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    base = tempfile.mkdtemp(prefix="track-looks-")
    try:
        scripted_game.run(GAME, SHOTS, "new_game", NEW_GAME, os.path.join(base, "new"))
        light = {}
        for mission, night in MISSIONS:
            data = os.path.join(base, mission)
            shutil.copytree(os.path.join(base, "new"), data)
            seed(data, mission)
            log = scripted_game.run_checked(GAME, SHOTS, mission, RACE % mission, data)
            if "-= new gamestate <GAME_RUNING> =-" not in log:
                sys.exit(f"{mission}: the race never ran (log: {SHOTS}/{mission}.log)")
            light[mission] = brightness(os.path.join(SHOTS, f"race_{mission}.png"))
            print(f"{mission}: mean brightness {light[mission]:.0f}")
        darkest_day = min(v for (m, night), v in zip(MISSIONS, light.values()) if not night)
        for mission, night in MISSIONS:
            if night and not light[mission] < 0.7 * darkest_day:
                sys.exit(f"{mission}: a night race is not darker than the day races ({light[mission]:.0f} vs {darkest_day:.0f})")
    finally:
        shutil.rmtree(base, ignore_errors=True)
    print("track_looks: ok")


if __name__ == "__main__":
    main()
