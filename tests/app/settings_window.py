#!/usr/bin/env python3
"""The settings window through rover_game --script: opened by the top bar's gear; the sound and
shadow-rover switches turned off reach the sound system and the preferences at once and are still
off after a restart; the language pop-up; withdrawing consent asks twice (the first NO only asks
again) and, once the consent is given again, starts a new profile.

usage: settings_window.py ROVER_GAME SHOT_DIR

Each step's screenshot lands in SHOT_DIR. Exits 1 with the reason when a step fails."""
import os
import shutil
import sys
import tempfile

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]
GEAR = "1225 45"
SOUND, REPLAYS = "526 246", "526 390"
LANGUAGE = "930 244"
WITHDRAW = "850 504"
CONSENT_NO = "780 480"
START = "wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800\nwait 120"


def run(name, script, data):
    return scripted_game.run_checked(GAME, SHOTS, name, script, data)


def expect(log, name, *lines):
    for line in lines:
        if line not in log:
            sys.exit(f"{name}: the log lacks {line!r} (log: {SHOTS}/{name}.log)")


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="settings-")
    try:
        log = run("switches", f"""wait 90
tap 640 500
{START}
tap {GEAR}
wait 60
shot {{shots}}/01_settings.png
wait 2
tap {SOUND}
wait 30
tap {REPLAYS}
wait 30
shot {{shots}}/02_switched_off.png
wait 2
tap {LANGUAGE}
wait 60
shot {{shots}}/03_language.png
wait 2
tap 640 360
wait 30
quit
""", data)
        expect(log, "switches", "SettingsWindow: opened (sound on, music on, shadow rover on)", "SettingsWindow: sound off",
               "SettingsWindow: shadow rover off", "SwitchLanguage: ChineseSimplified")
        p = scripted_game.prefs(data)
        if str(p.get("EffectsMute")) != "1" or str(p.get("IsReplaysOn")) != "0":
            sys.exit(f"switches: the preferences did not follow at once: EffectsMute={p.get('EffectsMute')} "
                     f"IsReplaysOn={p.get('IsReplaysOn')}")

        # A restart: the switches open where they were left; then consent withdrawn with two NOs.
        log = run("restart_and_withdraw", f"""{START}
tap {GEAR}
wait 60
tap {WITHDRAW}
wait 60
shot {{shots}}/04_withdraw_question.png
wait 2
tap {CONSENT_NO}
wait 30
shot {{shots}}/05_withdraw_confirm.png
wait 2
tap {CONSENT_NO}
wait-state RELOAD_GAME 300
wait 240
shot {{shots}}/06_consent_again.png
wait 2
key Return
{START}
shot {{shots}}/07_new_profile.png
wait 2
quit
""", data)
        expect(log, "restart_and_withdraw", "SettingsWindow: opened (sound off, music on, shadow rover off)",
               "WithdrawConsentWindow: asked to confirm the withdrawal", "WithdrawConsentWindow: consent withdrawn",
               "-= new gamestate <RELOAD_GAME> =-")
        asked = log.index("asked to confirm the withdrawal")
        if "new gamestate <RELOAD_GAME>" in log[:asked]:
            sys.exit("restart_and_withdraw: the first NO withdrew the consent")
        p = scripted_game.prefs(data)
        if "EffectsMute" in p or "IsReplaysOn" in p:
            sys.exit("restart_and_withdraw: the settings outlived the withdrawal")
        if str(p.get("GDPRAccepted")) != "1":
            sys.exit("restart_and_withdraw: the consent given again was not stored")
    finally:
        shutil.rmtree(data, ignore_errors=True)
    print("settings_window: ok")


if __name__ == "__main__":
    main()
