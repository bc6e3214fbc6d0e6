"""Runs rover_game headless over an input script and a data folder; the script and the log are kept
beside the screenshots (SHOT_DIR/NAME.script, SHOT_DIR/NAME.log). "{shots}" in the script stands for
SHOT_DIR."""
import json
import os
import re
import sqlite3
import subprocess
import sys

# From the first garage of a new profile (or a save on the first mission): the crate put on the
# rover, the race started and driven at full gas to the finish, the results window shown.
FIRST_RACE_WON = """
drag 1120 172 715 310 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 90
key-down Right
wait-state FINISH 3600
key-up Right
wait 700"""


def run(game, shots, name, script, data, extra=()):
    """The run's log; exits 1 with the reason when rover_game fails (a script step included)."""
    path = os.path.join(shots, name + ".script")
    with open(path, "w") as f:
        f.write(script.format(shots=shots))
    r = subprocess.run([game, "--headless", "--script", path, "--data-dir", data, *extra], capture_output=True, text=True, timeout=900)
    log = os.path.join(shots, name + ".log")
    with open(log, "w") as f:
        f.write(r.stdout + r.stderr)
    if r.returncode != 0:
        sys.exit(f"{name}: rover_game exited with {r.returncode}: {r.stderr.strip()[-400:]} (log: {log})")
    return r.stdout + r.stderr


def profile(data):
    """The profile the game saved in the data folder; exits 1 when there is none."""
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    row = db.execute("select value from prefs where key = '##qelto_key_service_profile'").fetchone()
    db.close()
    if not row:
        sys.exit("no saved profile")
    return json.loads(row[0])
def run_checked(game, shots, name, script, data):
    """run, and exits 1 when a screenshot the script asks for was not written or a text of the
    interface had no localisation."""
    log = run(game, shots, name, script, data)
    for shot in re.findall(r"^shot (\S+)", script.format(shots=shots), re.M):
        if not os.path.exists(shot):
            sys.exit(f"{name}: the screenshot {shot} was not written")
    if "not found tag" in log:
        sys.exit(f"{name}: a text has no localisation (log: {shots}/{name}.log)")
    return log


def prefs(data):
    """Every preference of the data folder, key -> stored value."""
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    rows = dict(db.execute("select key, value from prefs").fetchall())
    db.close()
    return rows


# A new player: the consent tapped, the first garage, the crate onto the grid, play; the race waits.
TO_FIRST_RACE = """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
drag 1120 172 715 310 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 90"""


def save_profile(data, p):
    """Writes the profile back into the data folder, for the next run to load."""
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    db.execute("update prefs set value = ? where key = '##qelto_key_service_profile'", (json.dumps(p),))
    db.commit()
    db.close()


def back_after_first_mission(game, shots, data):
    """A new profile made by a first start, then rewritten as a player back in the garage after the
    first mission (two stars, replaying it), past the tutorial, every part seen and no hint opened.
    Returns the profile for the caller to adjust and save."""
    run(game, shots, "first_start", "wait 200\nquit\n", data, ["--accept-consent"])
    p = profile(data)
    first = p["company_missions"][0]
    first.update({"completed": True, "stars": 2, "best_times": [4000], "total_time": 4000})
    p["company_missions"] = [first, dict(first, ID="l1_m2", completed=False, stars=0, best_times=[], total_time=0)]
    p["company_mission_selected"] = first["ID"]
    p["tutorial_steps"] = list(range(40))
    p["opened_hints"] = []
    p["seemed_parts"] = [part["ID"] for part in p["rover_parts"]]
    return p


def logged_state(log, what, shot):
    """The key=value pairs of the "<what> at <shot>: ..." line the game logs with a screenshot."""
    m = re.search(what + r" at \S*" + re.escape(shot) + r": (.*)", log)
    if not m:
        sys.exit(f"no {what} state logged with {shot}")
    return dict(kv.split("=", 1) for kv in m.group(1).split())
