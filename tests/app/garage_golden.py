#!/usr/bin/env python3
"""Golden images of the garage through rover_game --script, at 1280x720 and at 2400x1080 with a
notch inset on the left: the main page of a returning player, the same page with the refused play's
tooltip and hand, and the part lists. Each screenshot is compared with its golden image in
tests/app/golden/ (ROVER_UPDATE_GOLDEN=1 writes them instead).

usage: garage_golden.py ROVER_GAME SHOT_DIR

Exits 1 with the reason when a run fails or a screenshot differs from its golden image."""
import os
import shutil
import subprocess
import sys
import tempfile

import pngdiff
import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
UPDATE = os.environ.get("ROVER_UPDATE_GOLDEN") == "1"

# Per screen: its size, the notch inset (left, bottom, right, top) and the window points of the play
# and parts buttons (the interface is scaled by the height, from 720 lines).
SCREENS = [
    ("1280x720", "0,0,0,0", (1145, 652), (135, 652)),
    ("2400x1080", "100,0,0,0", (2199, 981), (301, 981)),
]


def returning_player(data):
    """Back after the first mission with two stars, replaying it; every part seen, no hint opened."""
    scripted_game.save_profile(data, scripted_game.back_after_first_mission(GAME, SHOTS, data))


def run(name, size, inset, script, data):
    path = os.path.join(SHOTS, name + ".script")
    with open(path, "w") as f:
        f.write(script.format(shots=SHOTS))
    r = subprocess.run([GAME, "--headless", "--size", size, "--safe-area", inset, "--script", path, "--data-dir", data],
                       capture_output=True, text=True, timeout=600)
    with open(os.path.join(SHOTS, name + ".log"), "w") as f:
        f.write(r.stdout + r.stderr)
    if r.returncode != 0:
        sys.exit(f"{name}: rover_game exited with {r.returncode}: {r.stderr.strip()[-400:]}")


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    os.makedirs(GOLDEN, exist_ok=True)
    failures = []
    for size, inset, play, parts in SCREENS:
        data = tempfile.mkdtemp(prefix="garage-golden-")
        try:
            returning_player(data)
            tag = size if inset == "0,0,0,0" else size + "_notch"
            shots = [f"garage_{tag}_{state}" for state in ("main", "refused", "parts")]
            run(f"garage_{tag}", size, inset, f"""wait-state IN_MAIN_MENU 1800
wait 150
shot {{shots}}/{shots[0]}.png
wait 2
tap {play[0]} {play[1]}
wait 40
shot {{shots}}/{shots[1]}.png
wait 200
tap {parts[0]} {parts[1]}
wait 90
shot {{shots}}/{shots[2]}.png
wait 2
quit
""", data)
            for shot in shots:
                path = os.path.join(SHOTS, shot + ".png")
                if not os.path.exists(path):
                    sys.exit(f"the screenshot {shot}.png was not written")
                why = pngdiff.expect_golden(path, os.path.join(GOLDEN, shot + ".png"), UPDATE)
                if why:
                    failures.append(why)
        finally:
            shutil.rmtree(data, ignore_errors=True)
    if failures:
        sys.exit("\n".join(failures))
    print("garage golden images:", "written" if UPDATE else "ok")


if __name__ == "__main__":
    main()
