#!/usr/bin/env python3
"""Peak resident memory of a windowed race.

usage: race_memory.py ROVER_GAME [--target-mb N]

Runs the game in its window (SDL's offscreen video driver where there is no display, no sound
device) through a new player's first race: consent, loading, the garage, the race with the gas
held to the finish, the results and back to the garage. Prints the peak resident set of the
process, the frames drawn and the mean frame time; exits 1 when the peak is over the target."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SCRIPT = """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 120
drag 1120 172 715 310 20
wait 30
tap 1145 652
wait-state WAITING_RUN 600
wait 90
key-down Right
wait-state FINISH 3600
key-up Right
wait 700
tap 910 675
wait-state IN_MAIN_MENU 900
wait 120
quit
"""


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    game = sys.argv[1]
    target = float(sys.argv[sys.argv.index("--target-mb") + 1]) if "--target-mb" in sys.argv else 150.0
    work = tempfile.mkdtemp(prefix="race-memory-")
    try:
        script = os.path.join(work, "race.script")
        with open(script, "w") as f:
            f.write(SCRIPT)
        data = os.path.join(work, "data")
        os.makedirs(data)
        env = dict(os.environ, SDL_AUDIODRIVER="dummy")
        if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            env["SDL_VIDEODRIVER"] = "offscreen"
        log = open(os.path.join(work, "game.log"), "w+")
        start = time.monotonic()
        proc = subprocess.Popen([game, "--script", script, "--data-dir", data], stdout=log, stderr=subprocess.STDOUT, env=env)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.monotonic() - start
        log.seek(0)
        text = log.read()
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"rover_game exited with {code}:\n{text[-1500:]}")
        frames = re.search(r"stopped after (\d+) frames", text)
        frames = int(frames.group(1)) if frames else 0
        renderer = re.search(r"Display: (.*backend, renderer .*)", text)
        peak_mb = usage.ru_maxrss / 1024.0  # kilobytes on Linux
        print(f"renderer: {renderer.group(1) if renderer else '?'}")
        print(f"BM_WindowedRace  peak_rss_mb={peak_mb:.1f} target_mb={target:.0f} frames={frames} "
              f"frame_ms={1000.0 * seconds / max(frames, 1):.2f} wall_s={seconds:.1f}")
        if peak_mb > target:
            sys.exit(f"peak resident memory {peak_mb:.1f} MB is over the target of {target:.0f} MB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
