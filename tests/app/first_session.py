#!/usr/bin/env python3
"""The first session of a new player, then a restart, through rover_game --script.

usage: first_session.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

GAME, SHOTS = sys.argv[1], sys.argv[2]


def run(name, script, data):
    path = os.path.join(SHOTS, name + ".script")
    with open(path, "w") as f:
        f.write(script.format(shots=SHOTS))
    r = subprocess.run([GAME, "--headless", "--script", path, "--data-dir", data], capture_output=True, text=True, timeout=240)
    log = os.path.join(SHOTS, name + ".log")
    with open(log, "w") as f:
        f.write(r.stdout + r.stderr)
    if r.returncode != 0:
        sys.exit(f"{name}: rover_game exited with {r.returncode}: {r.stderr.strip()[-400:]} (log: {log})")
    return r.stdout + r.stderr


def profile(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    row = db.execute("select value from prefs where key = '##qelto_key_service_profile'").fetchone()
    db.close()
    if not row:
        sys.exit("no saved profile")
    return json.loads(row[0])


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
        # Consent (tapped), loading, the first mission's race.
        run("session", """
wait 90
shot {shots}/01_consent.png
wait 2
tap 640 500
wait 30
shot {shots}/02_loading.png
wait-state WAITING_RUN|RUN_GAME|FAIL 1800
wait 90
shot {shots}/03_race_start.png
wait 2
quit
""", data)
        for s in ("01_consent", "02_loading", "03_race_start"):
            expect_shot(s)
        before = coins(profile(data))
        print("coins after the session:", before)
        # A new process on the same data: no consent again, the same profile and balance.
        run("restart", """
wait-state WAITING_RUN|RUN_GAME|FAIL 1800
wait 90
shot {shots}/09_after_restart.png
wait 2
quit
""", data)
        expect_shot("09_after_restart")
        after = coins(profile(data))
        if after != before:
            sys.exit(f"the balance changed across the restart: {before} -> {after}")
    finally:
        shutil.rmtree(data, ignore_errors=True)


main()
