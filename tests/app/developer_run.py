"""Runs rover_game in the offscreen window over an input script, with a data folder whose settings
hold one developer secret (a salted hash of the password given), for the developer tools' scenarios.
The script and the log are kept beside the screenshots (SHOT_DIR/NAME.script, SHOT_DIR/NAME.log)."""
import hashlib
import json
import os
import subprocess
import sys


def run_with_secret(game, shots, name, script, data, secret, password):
    """The run's log and the stored hash; exits 1 with the reason when rover_game fails (a script step included)."""
    salt, rounds = name + "-salt", 1000
    digest = hashlib.pbkdf2_hmac("sha256", password.encode(), salt.encode(), rounds).hex()
    with open(os.path.join(data, "settings.json"), "w") as f:
        json.dump({"developerConsoleSecrets": {secret: {"salt": salt, "iterations": rounds, "pbkdf2_sha256": digest}}}, f)
    path = os.path.join(shots, name + ".script")
    with open(path, "w") as f:
        f.write(script)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    r = subprocess.run([game, "--accept-consent", "--script", path, "--data-dir", data], capture_output=True, text=True, env=env,
                       timeout=600)
    log = r.stdout + r.stderr
    with open(os.path.join(shots, name + ".log"), "w") as f:
        f.write(log)
    if r.returncode != 0:
        sys.exit(f"{name}: rover_game exited with {r.returncode}: {r.stderr.strip()[-400:]}")
    return log, digest
