#!/usr/bin/env python3
"""The results window through rover_game --script after a new player's first win and after a loss
on the first mission: screenshots at fixed frames while its presentation plays (kept in SHOT_DIR),
and the end state of each compared with its golden image in tests/app/golden/
(ROVER_UPDATE_GOLDEN=1 writes them instead); a win tapped through must end on the same picture.

usage: results_golden.py ROVER_GAME SHOT_DIR

Exits 1 with the reason when a run fails, the window does not animate, or an end state differs from
its golden image."""
import os
import re
import shutil
import sys
import tempfile

import pngdiff
import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")
UPDATE = os.environ.get("ROVER_UPDATE_GOLDEN") == "1"

# To the end of the first race, from a new player's garage: the crate set beside the cockpit and
# the gas held to the finish, or the crate dropped apart from the rover, which fails at the start.
WIN = """drag 1120 172 715 310 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 90
key-down Right
wait-state FINISH 3600
key-up Right
"""
LOSS = """drag 1120 172 790 238 20
wait 30
tap 1145 652
wait-state FAIL 900
"""

# Per run: the race, the frames after its end at which it is shot (the last is the end state), the
# frames of the full-screen taps, and the golden image of its end state. A win's window opens after
# the race's own headline: its stars light up one by one, the header lands with its sparks and the
# glint runs along the rail, the mission line and the reward rows pop in and the rewards fly. A
# loss's window opens at once. The tapped win cuts the stars and the reward stages short and must
# end as the untapped one does, every flight landed once.
RUNS = {
    "win": (WIN, [170, 215, 245, 275, 320, 340, 360, 440, 500, 540, 700], [], "results_win"),
    "loss": (LOSS, [100, 106, 112, 120, 130, 145, 400], [], "results_loss"),
    "win_tapped": (WIN, [260, 460, 700], [230, 450], "results_win"),
}
# The loss's tip is drawn at random from its list: its line is left out of the comparison.
TIP_LINE = (260, 545, 1020, 595)


def shots_script(name, frames, taps):
    lines, at = [], 0
    for frame, kind in sorted([(f, "shot") for f in frames] + [(t, "tap") for t in taps]):
        lines.append(f"wait {frame - at}")
        lines.append(f"shot {{shots}}/{name}_{frame:03d}.png" if kind == "shot" else "tap 1200 300")
        at = frame
    return "\n".join(lines) + "\nwait 2\nquit\n"


def top_bar_differs(log, shot, profile):
    """Why the top bar at the screenshot does not show the saved wallet; None when it does."""
    m = re.search(r"TopBar at [^\n]*/" + re.escape(shot) + r"\.png:([^\n]*)", log)
    if not m:
        return f"{shot}: no top bar logged"
    shown = {k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}
    saved = {c.get("ID", "").upper(): c.get("count") for c in profile.get("wallet", [])}
    for k in ("KEYCARDS", "COINS", "CRYSTALS"):
        if shown.get(k) != saved.get(k):
            return f"{shot}: the top bar shows {k} {shown.get(k)}, the saved wallet holds {saved.get(k)}"
    return None


def differing_share_outside(a_path, b_path, box, tolerance=24):
    """The share of pixels that differ outside box (x0, y0, x1, y1); 1.0 when the sizes differ."""
    aw, ah, a = pngdiff.read(a_path)
    bw, bh, b = pngdiff.read(b_path)
    if (aw, ah) != (bw, bh):
        return 1.0
    x0, y0, x1, y1 = box
    differing = 0
    for y, (ra, rb) in enumerate(zip(a, b)):
        for x in range(aw):
            if y0 <= y < y1 and x0 <= x < x1:
                continue
            k = 3 * x
            if max(abs(ra[k + i] - rb[k + i]) for i in range(3)) > tolerance:
                differing += 1
    return differing / float(aw * ah)


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    os.makedirs(GOLDEN, exist_ok=True)
    failures = []
    for name, (race, frames, taps, golden_name) in RUNS.items():
        data = tempfile.mkdtemp(prefix="results-golden-")
        try:
            log = scripted_game.run_checked(GAME, SHOTS, name, """wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
""" + race + shots_script(name, frames, taps), data)
            why = top_bar_differs(log, f"{name}_{frames[-1]:03d}", scripted_game.profile(data))
            if why:
                failures.append(why)
        finally:
            shutil.rmtree(data, ignore_errors=True)
        end = os.path.join(SHOTS, f"{name}_{frames[-1]:03d}.png")
        # The window builds itself up: early frames differ from the end state.
        early = os.path.join(SHOTS, f"{name}_{frames[1]:03d}.png")
        if not taps and pngdiff.differing_share(early, end) < 0.02:
            failures.append(f"{name}: the results window shows no presentation ({early} is its end state)")
        golden = os.path.join(GOLDEN, golden_name + ".png")
        if name == "loss" and not UPDATE:
            share = differing_share_outside(end, golden, TIP_LINE)
            why = f"{end} differs from {golden} in {share:.2%} of its pixels (at most 1%)" if share > 0.01 else None
        elif taps:
            why = pngdiff.expect_golden(end, golden, False)
        else:
            why = pngdiff.expect_golden(end, golden, UPDATE)
        if why:
            failures.append(why)
    if failures:
        sys.exit("\n".join(failures))
    print("results golden images:", "written" if UPDATE else "ok")


if __name__ == "__main__":
    main()
