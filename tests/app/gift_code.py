#!/usr/bin/env python3
"""The gift code through rover_game --script: the settings window's gift-code button opens the
pop-up; what cannot be a code (nothing typed, too long, control characters, letters of other
scripts, punctuation) is refused in the pop-up with its reason and the code typed so far is kept;
a valid code is redeemed once (the crystals land in the saved wallet and the reward window shows
them); the same code again, in the same run and after a restart, is refused and credits nothing.

usage: gift_code.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import json
import os
import re
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
GEAR = "1225 45"
GIFT = "954 432"
START = "wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800\nwait 120"
CODE, CRYSTALS = "welcome2027", 150
PROFILE = "##qelto_key_service_profile"

# (what, typed text or None for Return on an empty code, the reason the pop-up gives)
JUNK = [
    ("empty", None, "GIFT_CODE_EMPTY"),
    ("too long", "x" * 40, "GIFT_CODE_TOO_LONG"),
    ("control characters", "ab\x01\x02cd", "GIFT_CODE_BAD_CHARACTERS"),
    ("a tab inside", "ab\tcd", "GIFT_CODE_BAD_CHARACTERS"),
    ("Cyrillic", "подарок", "GIFT_CODE_BAD_CHARACTERS"),
    ("Arabic", "هدية", "GIFT_CODE_BAD_CHARACTERS"),
    ("Greek", "δώρο", "GIFT_CODE_BAD_CHARACTERS"),
    ("Devanagari", "उपहार", "GIFT_CODE_BAD_CHARACTERS"),
    ("Chinese", "礼包码", "GIFT_CODE_BAD_CHARACTERS"),
    ("an emoji", "\U0001F381", "GIFT_CODE_BAD_CHARACTERS"),
    ("punctuation", "gift-2027", "GIFT_CODE_BAD_CHARACTERS"),
]


def run(name, script, data):
    return scripted_game.run_checked(GAME, SHOTS, name, script, data)


def crystals(data):
    p = scripted_game.prefs(data)
    return {c["ID"]: c["count"] for c in json.loads(p[PROFILE]).get("wallet", [])}.get("crystals", 0)


def refusals(log):
    return re.findall(r"PopUpExchange: refused: (\w+)", log)


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="gift-code-")
    try:
        with open(os.path.join(data, "gift_codes.json"), "w") as f:
            json.dump({"giftCodes": {CODE: {"count": CRYSTALS, "propType": "diamonds", "message": "success"}}}, f)
        with open(os.path.join(data, "settings.json"), "w") as f:
            json.dump({"sdkScript": "gift_codes.json"}, f)

        steps = []
        for i, (what, typed, _) in enumerate(JUNK):
            steps.append("key Return" if typed is None else f"text {typed}")
            steps.append("wait 5")
            if what in ("empty", "too long", "Cyrillic"):
                steps.append(f"shot {{shots}}/{i + 2:02d}_refused_{what.replace(' ', '_')}.png\nwait 2")
        junk = "\n".join(steps)
        # Typed junk first: nothing of it stays, then the code typed over what the pop-up kept.
        log = run("redeem_once", f"""wait 90
tap 640 500
{START}
tap {GEAR}
wait 60
tap {GIFT}
wait 60
shot {{shots}}/01_gift_code.png
wait 2
{junk}
text WELCOME
text 2027
wait 5
shot {{shots}}/20_code_typed.png
wait 2
key Return
wait 120
shot {{shots}}/21_redeemed.png
wait 2
tap 640 360
wait 60
tap 640 360
wait 60
tap 640 360
wait 90
tap {GIFT}
wait 60
text {CODE}
key Return
wait 30
shot {{shots}}/22_second_use.png
wait 2
quit
""", data)
        want = [reason for _, _, reason in JUNK] + ["GIFT_CODE_ALREADY_REDEEMED"]
        if refusals(log) != want:
            sys.exit(f"redeem_once: the refusals were {refusals(log)}, not {want} (log: {SHOTS}/redeem_once.log)")
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "content", "Config", "profile.json")) as f:
            start = {c["ID"]: c["count"] for c in json.load(f)["wallet"]}["crystals"]
        got = crystals(data)
        if got != start + CRYSTALS:
            sys.exit(f"redeem_once: the saved wallet holds {got} crystals, not {start} + {CRYSTALS} once")
        p = scripted_game.prefs(data)
        if CODE in p.get("RedeemedGiftCodes", ""):
            sys.exit("redeem_once: the code itself was stored")

        # A restart: the code is still used; the wallet does not move.
        log = run("second_use_after_restart", f"""{START}
tap {GEAR}
wait 60
tap {GIFT}
wait 60
text {CODE}
key Return
wait 30
shot {{shots}}/23_after_restart.png
wait 2
quit
""", data)
        if refusals(log) != ["GIFT_CODE_ALREADY_REDEEMED"]:
            sys.exit(f"second_use_after_restart: the refusals were {refusals(log)}")
        if crystals(data) != got:
            sys.exit(f"second_use_after_restart: crystals moved from {got} to {crystals(data)}")
        print(f"gift_code: ok ({CRYSTALS} crystals credited once, {len(JUNK)} junk inputs refused)")
        return got
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
