"""The developer console through the real executable in the offscreen window: F1 opens it, a command
before the login is taken as a (wrong) password, the right password logs in, "#open cheat" turns cheat
mode on and is saved, F1 closes it. The password is a salted hash in the data folder's settings.

usage: dev_console.py ROVER_GAME SHOT_DIR"""
import os
import sqlite3
import sys
import tempfile

from developer_run import run_with_secret

GAME, SHOTS = sys.argv[1], sys.argv[2]
PASSWORD = "Tr0ub4dor&3"
SCRIPT = """
wait 200
key F1
wait 20
shot {shots}/console_prompt.png
text #open cheat
key Return
wait 10
text {password}
key Return
wait 10
text #open cheat
key Return
wait 10
shot {shots}/console_logged_in.png
wait 2
key F1
wait 10
shot {shots}/console_closed.png
quit
"""


def main():
    os.makedirs(SHOTS, exist_ok=True)
    with tempfile.TemporaryDirectory() as data:
        _, digest = run_with_secret(GAME, SHOTS, "dev_console", SCRIPT.format(shots=SHOTS, password=PASSWORD), data, "password", PASSWORD)
        db = sqlite3.connect(os.path.join(data, "prefs.db"))
        prefs = dict(db.execute("select key, value from prefs").fetchall())
        db.close()
        cheat = prefs.get("#key_Boolean__CheatMode")  # the typed bool preference CheatMode
        if cheat not in (1, "1"):
            sys.exit(f"cheat mode was not saved on (CheatMode = {cheat!r})")
        remembered = prefs.get("KEY_CONSOLE_PASSWORD ")
        if not remembered or PASSWORD in remembered or digest in remembered:
            sys.exit(f"the remembered login is missing or holds the secret: {remembered!r}")
        for shot in ("console_prompt", "console_logged_in", "console_closed"):
            if not os.path.exists(os.path.join(SHOTS, shot + ".png")):
                sys.exit(f"the screenshot {shot}.png was not written")
    print("the console logged in once and turned cheat mode on")


if __name__ == "__main__":
    main()
