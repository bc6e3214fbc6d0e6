#!/usr/bin/env python3
"""Start-up of the whole process, headless, to the main menu.

usage: startup.py ROVER_GAME [--runs N] [--target-ms N]

A returning player: one run with consent accepted makes the saved data (that run also counts the
frames the first load takes to reach the main menu); then each measured run starts the executable
headless on that data for exactly those frames, so that it ends in the main menu. Prints the median,
minimum and maximum wall time and the median processor time of a run (loading the executable and
its libraries, the content, the frames of the first load and the exit), and the same for `--help`
(start and exit only); exits 1 when the median wall time is over the target."""
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The main menu passes on at once to the first mission until that is done: either ends the wait.
TO_MENU = """
wait-state IN_MAIN_MENU|TO_GAME_SCENE_ON_FIRST_MISSION 1800
quit
"""


def arg(name, default):
    return type(default)(sys.argv[sys.argv.index(name) + 1]) if name in sys.argv else default


def timed(cmd, env):
    """Wall and processor seconds of one run of cmd (its output is dropped)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    code = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env).returncode
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if code != 0:
        sys.exit(f"{' '.join(cmd)} exited with {code}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def report(name, runs, extra=""):
    walls = sorted(w for w, _ in runs)
    cpu = statistics.median(c for _, c in runs)
    print(f"{name:<28} median_ms={1000 * statistics.median(walls):.1f} min_ms={1000 * walls[0]:.1f} "
          f"max_ms={1000 * walls[-1]:.1f} cpu_ms={1000 * cpu:.1f} runs={len(runs)}{extra}")
    return statistics.median(walls)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    game = sys.argv[1]
    count = arg("--runs", 15)
    target = arg("--target-ms", 50.0)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    work = tempfile.mkdtemp(prefix="startup-bench-")
    try:
        data = os.path.join(work, "data")
        script = os.path.join(work, "menu.script")
        with open(script, "w") as f:
            f.write(TO_MENU)
        first = subprocess.run([game, "--headless", "--accept-consent", "--data-dir", data, "--script", script],
                               capture_output=True, text=True, env=env)
        if first.returncode != 0:
            sys.exit(f"the first run exited with {first.returncode}:\n{(first.stdout + first.stderr)[-1500:]}")
        # The returning player's first load, counted in frames.
        probe = subprocess.run([game, "--headless", "--data-dir", data, "--script", script],
                               capture_output=True, text=True, env=env)
        frames = re.search(r"stopped after (\d+) frames", probe.stdout + probe.stderr)
        if probe.returncode != 0 or not frames:
            sys.exit(f"the frames to the main menu are unknown:\n{(probe.stdout + probe.stderr)[-1500:]}")
        frames = frames.group(1)
        to_menu = [game, "--headless", "--data-dir", data, "--frames", frames]
        warm = subprocess.run(to_menu, capture_output=True, text=True, env=env)  # also warms the file cache
        if warm.returncode != 0 or "new gamestate <IN_MAIN_MENU>" not in warm.stdout + warm.stderr:
            sys.exit(f"{frames} frames do not reach the main menu:\n{(warm.stdout + warm.stderr)[-1500:]}")
        menu = report("BM_StartupToMainMenu", [timed(to_menu, env) for _ in range(count)],
                      f" frames={frames} target_ms={target:.0f}")
        report("BM_StartupHelpOnly", [timed([game, "--help"], env) for _ in range(count)])
        if 1000 * menu > target:
            sys.exit(f"the median start-up to the main menu, {1000 * menu:.1f} ms, is over the target of {target:.0f} ms")
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
