"""The cheat panel through the real executable in the offscreen window: eight taps in the top-left
corner open the keypad; a wrong password is refused and a quick second try waits; the right one
opens the pages; coins set to 12,345 show on the top bar and are saved; unlocking every part with
full cards owns them all, and the garage's part list shows them. The password is a salted hash in the data folder's settings.

usage: cheat_panel.py ROVER_GAME SHOT_DIR"""
import json
import os
import re
import sqlite3
import sys
import tempfile

from developer_run import run_with_secret

GAME, SHOTS = sys.argv[1], sys.argv[2]
PASSWORD = "QA42"
# Window pixels at 1280x720 (the panel is laid out on a 1280x720 canvas): keypad keys 92 apart from
# x 226 on the digit (y 270) and Q (y 364) rows, x 272 on the A row (y 458); Clear at (969, 170),
# Enter at (962, 552). Currency page digits 1 2 3 / 4 5 6 at x 178 280 382, y 257 / 333; Set at
# (280, 606). Parts: "Unlock all, full cards" at (660, 622). The panel's close button at (1165, 73),
# the garage's parts button at (133, 653).
SCRIPT = """
wait 200
""" + "tap 20 20\n" * 8 + """
wait 20
shot {shots}/pad.png
tap 226 364
tap 962 552
wait 5
tap 962 552
wait 5
shot {shots}/wrong.png
wait 150
tap 969 170
tap 226 364
tap 272 458
tap 502 270
tap 318 270
wait 2
shot {shots}/typed.png
tap 962 552
wait 30
shot {shots}/pages.png
tap 178 257
tap 280 257
tap 382 257
tap 178 333
tap 280 333
tap 280 606
wait 90
shot {shots}/coins.png
tap 660 622
wait 30
shot {shots}/parts.png
tap 1165 73
wait 20
tap 133 653
wait 40
shot {shots}/garage_parts.png
quit
"""


def main():
    os.makedirs(SHOTS, exist_ok=True)
    with tempfile.TemporaryDirectory() as data:
        log, _ = run_with_secret(GAME, SHOTS, "cheat_panel", SCRIPT.format(shots=SHOTS), data, "password_admin", PASSWORD)
        toasts = re.findall(r"QeltoSdkToast: (.*)", log)
        expected = ["password not correct !", "please wait 2 s", "password  correct !", "success ", "unlock all part and card max"]
        if [t.rstrip("\r") for t in toasts] != expected:
            sys.exit(f"toasts {toasts!r}, expected {expected!r}")
        if "TopBar at " + os.path.join(SHOTS, "coins.png") + ": KEYCARDS=5 COINS=12345" not in log:
            sys.exit("the top bar does not show the 12,345 coins set")
        db = sqlite3.connect(os.path.join(data, "prefs.db"))
        profile = json.loads(db.execute("select value from prefs where key = '##qelto_key_service_profile'").fetchone()[0])
        db.close()
        coins = next(w["count"] for w in profile["wallet"] if w["ID"] == "coins")
        if coins != 12345:
            sys.exit(f"the saved coins are {coins}, not 12345")
        with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content", "data", "AllParts.json")) as f:
            catalogue = re.findall(r'"_id":\s*"([^"]+)"', f.read())
        parts = {p for p in catalogue if p.startswith("part_")}
        owned = {p["ID"] for p in profile["rover_parts"]}
        if not parts or not parts <= owned:
            sys.exit(f"parts left locked: {sorted(parts - owned)}")
    print("the panel opened, refused and then took the password, and set coins and parts")


if __name__ == "__main__":
    main()
