#!/usr/bin/env python3
"""One input script raced three ways through rover_game: headless, headless with screenshots, and in
the window (SDL's offscreen driver). Each run must end in the same game state at the same frame with
the same saved run.

usage: same_race.py ROVER_GAME SHOT_DIR

The screenshots land in SHOT_DIR. Exits 1 with the difference when the runs disagree."""
import concurrent.futures
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

GAME, SHOTS = sys.argv[1], sys.argv[2]

# A new player's first mission: consent, the crate onto the grid, the gas held until the run ends,
# then quit at once (the frame count then tells the frame the run ended in). {shot:NAME} marks a
# screenshot in the run that takes them.
SCRIPT = """
wait 90
{shot:consent}
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
drag 1120 172 715 310 20
wait 30
{shot:garage}
tap 1145 652
wait-state WAITING_RUN 600
wait 90
key-down Right
wait 240
{shot:race}
wait 7
{shot:race_later}
wait-state FINISH|FAIL|FUEL_EMPTY 3600
key-up Right
quit
"""
RUNS = {"headless": (["--headless"], False), "headless_shots": (["--headless"], True), "window": ([], False)}


def end_state(name, args, shots, work):
    data = os.path.join(work, name)
    script = os.path.join(work, name + ".script")
    with open(script, "w") as f:
        f.write(re.sub(r"\{shot:(\w+)\}", lambda m: f"shot {SHOTS}/{name}_{m.group(1)}.png" if shots else "", SCRIPT))
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    r = subprocess.run([GAME, *args, "--script", script, "--data-dir", data], capture_output=True, text=True, env=env, timeout=900)
    log = r.stdout + r.stderr
    with open(os.path.join(SHOTS, name + ".log"), "w") as f:
        f.write(log)
    if r.returncode != 0:
        sys.exit(f"{name}: rover_game exited with {r.returncode}: {r.stderr.strip()[-400:]}")
    ends = re.findall(r"new gamestate <(FINISH|FAIL|FUEL_EMPTY)>", log)
    frames = re.findall(r"stopped after (\d+) frames", log)
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    row = db.execute("select value from prefs where key = '##qelto_key_service_profile'").fetchone()
    db.close()
    if not ends or not frames or not row:
        sys.exit(f"{name}: the run did not end in a saved result (log: {SHOTS}/{name}.log)")
    profile = json.loads(row[0])
    mission = next((m for m in profile.get("company_missions", []) if m.get("ID") == "l1_m1"), None)
    return {"end": ends[0], "frames": int(frames[-1]), "mission": mission, "wallet": profile.get("wallet")}


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    work = tempfile.mkdtemp(prefix="same-race-")
    try:
        with concurrent.futures.ThreadPoolExecutor(len(RUNS)) as pool:
            futures = {name: pool.submit(end_state, name, args, shots, work) for name, (args, shots) in RUNS.items()}
            states = {name: f.result() for name, f in futures.items()}
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for shot in ("consent", "garage", "race", "race_later"):
        if not os.path.exists(os.path.join(SHOTS, f"headless_shots_{shot}.png")):
            sys.exit(f"the screenshot headless_shots_{shot}.png was not written")
    first = states["headless"]
    print(f"headless: {first['end']} after {first['frames']} frames, run {json.dumps(first['mission'])}")
    for name, state in states.items():
        if state != first:
            sys.exit(f"{name} ends differently from headless:\n  {json.dumps(state)}\n  {json.dumps(first)}")


main()
