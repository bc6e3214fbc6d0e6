#!/usr/bin/env python3
"""Damaged files in the data folder never stop rover_game.

usage: damaged_files.py ROVER_GAME WORK_DIR

A saved profile and the player's settings file each nested 200,000 levels deep: the game starts,
the profile is kept aside and a new one started, the settings are not used (with a log line). Input
scripts with numbers out of range are refused at load, naming the line. Exits 1 with the reason on a fault."""
import json
import os
import shutil
import sqlite3
import subprocess
import sys

GAME, WORK = sys.argv[1], sys.argv[2]
PROFILE_KEY = "##qelto_key_service_profile"
DEEP = 200000


def run(args, data):
    r = subprocess.run([GAME, "--headless", "--data-dir", data] + args, capture_output=True, text=True, timeout=600)
    return r.returncode, r.stdout + r.stderr


def fail(why, log=""):
    sys.exit(why + ("\n--- log (end) ---\n" + log[-3000:] if log else ""))


def deep(prefix):
    return prefix + "[" * DEEP + "]" * DEEP + "}"


def saved_rows(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    rows = dict(db.execute("select key, value from prefs").fetchall())
    db.close()
    return rows


def damaged_data_folder():
    data = os.path.join(WORK, "data")
    code, log = run(["--frames", "300", "--accept-consent"], data)
    if code != 0:
        fail(f"the first start exited with {code}", log)
    if PROFILE_KEY not in saved_rows(data):
        fail("the first start saved no profile", log)

    profile = deep('{"tutorial_steps": ')
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    db.execute("update prefs set value = ? where key = ?", (profile, PROFILE_KEY))
    db.commit()
    db.close()
    settings = deep('{"forumUrl": ')
    with open(os.path.join(data, "settings.json"), "w") as f:
        f.write(settings)

    code, log = run(["--frames", "300", "--accept-consent"], data)
    if code != 0:
        fail(f"the start with damaged files exited with {code}", log)
    for line in ("LocalService.Load: the saved profile cannot be read (not valid JSON: nested deeper than 256 levels)",
                 "settings.json is not valid JSON (nested deeper than 256 levels)"):
        if line not in log:
            fail(f"no log line with '{line}'", log)
    rows = saved_rows(data)
    kept = [k for k in rows if k.startswith(PROFILE_KEY + "_corrupt_")]
    if len(kept) != 1 or rows[kept[0]] != profile:
        fail(f"the damaged profile is not kept aside as it was (kept: {kept})", log)
    fresh = json.loads(rows[PROFILE_KEY])
    if not isinstance(fresh, dict) or not fresh.get("wallet"):
        fail("no new profile was started", log)
    if not os.path.exists(os.path.join(data, "settings.json")):
        fail("the player's settings file was deleted", log)
    return data


def refused_scripts():
    cases = [
        ("wait -2147483648", "outside 0..100000000"),
        ("wait 99999999999999999999", "outside 0..100000000"),
        ("drag 0 0 2147483647 10", "outside -100000..100000"),
        ("tap 10 -2147483648", "outside -100000..100000"),
        ("drag 0 0 10 10 0", "outside 1..10000"),
        ("wait-state WAITING_RUN many", "'many' is not a whole number"),
    ]
    data = os.path.join(WORK, "scripts")
    os.makedirs(data, exist_ok=True)
    for step, message in cases:
        path = os.path.join(data, "bad.script")
        with open(path, "w") as f:
            f.write("wait 1\n" + step + "\nquit\n")
        code, log = run(["--script", path], data)
        expected = f"{path}:2: "
        if code != 2 or expected not in log or message not in log:
            fail(f"'{step}': expected exit 2 and '{expected}...{message}', got exit {code}", log)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    damaged_data_folder()
    refused_scripts()
    shutil.rmtree(WORK, ignore_errors=True)


main()
