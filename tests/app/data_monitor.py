"""The data monitor through the real executable in the offscreen window: the console's "#data monitor"
before the login is only a wrong password and shows nothing; after the login it shows the monitor
with the live profile and the player progress, which stays up once the console is closed.

usage: data_monitor.py ROVER_GAME SHOT_DIR"""
import os
import sys
import tempfile

from developer_run import run_with_secret

GAME, SHOTS = sys.argv[1], sys.argv[2]
PASSWORD = "c0rrect-h0rse"
SCRIPT = """
wait 200
key F1
wait 10
text #data monitor
key Return
wait 10
text {password}
key Return
wait 10
text #data monitor
key Return
wait 10
key F1
wait 10
shot {shots}/data_monitor.png
quit
"""


def main():
    os.makedirs(SHOTS, exist_ok=True)
    with tempfile.TemporaryDirectory() as data:
        log, _ = run_with_secret(GAME, SHOTS, "data_monitor", SCRIPT.format(shots=SHOTS, password=PASSWORD), data, "password", PASSWORD)
        if not os.path.exists(os.path.join(SHOTS, "data_monitor.png")):
            sys.exit("the screenshot data_monitor.png was not written")
        if "DataMonitor: there is no player progress to copy" in log:
            sys.exit("the monitor found no player progress")
    print("the data monitor opened from the console after the login")


if __name__ == "__main__":
    main()
