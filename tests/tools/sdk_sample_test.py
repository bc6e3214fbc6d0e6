"""Runs the SDK sample screen (rover_sdk_sample) against the desktop channel client, one case a run:
payments count coins and confirm their order only when paid, gift codes add golds only, an empty
gift code sends nothing, adverts show their placeholders, the other functions log their answers, and
a button off screen or unknown is refused; on the offscreen window the screen is drawn to a PNG.

usage: sdk_sample_test.py ROVER_SDK_SAMPLE SHOT_DIR"""
import json
import os
import subprocess
import sys

TOOL, SHOTS = sys.argv[1], sys.argv[2]
SHOT = os.path.join(SHOTS, "pay_panel.png")
GIFTS = json.dumps({"giftCodes": {"GOLD10": {"count": 10, "propType": "golds", "message": "success"},
                                  "GEMS10": {"count": 10, "propType": "diamonds", "message": "success"},
                                  "SPENT": {"count": 10, "propType": "golds", "message": "used"}}})

# name, steps, exit status, texts the output must hold, texts it must not hold
CASES = [
    ("login", [], 0, ["Login successful, enter the game...", "logged in: yes"], []),
    ("pay five", ["press:PayButton", "press:PayCoin5"], 0,
     ["Payment successful", "CoinCount: 5 (label \"5\")", "confirmed orders: 1 of 1 paid"], ["Payment failed"]),
    ("pay one twice then reset", ["press:PayButton", "press:PayCoin1", "press:PayCoin1", "press:ResertButton", "press:PayCoin5"], 0,
     ["CoinCount: 5", "confirmed orders: 3 of 3 paid"], []),
    ("failed payment", ["channel:{\"payFailures\": 1}", "press:PayButton", "press:PayCoin5"], 0,
     ["Payment failed", "CoinCount: 0", "confirmed orders: 0 of 0 paid"], ["Payment successful"]),
    ("gift of golds", ["channel:" + GIFTS, "press:PayButton", "type:GOLD10", "press:ExchangeButton"], 0,
     ["道具下放成功", "CoinCount: 10", "gift codes sent: 1"], []),
    ("gift of another prop", ["channel:" + GIFTS, "press:PayButton", "type:GEMS10", "press:ExchangeButton"], 0,
     ["道具下放成功", "CoinCount: 0"], []),
    ("gift refused", ["channel:" + GIFTS, "press:PayButton", "type:SPENT", "press:ExchangeButton"], 0,
     ["道具下放失败", "CoinCount: 0"], ["道具下放成功"]),
    ("empty gift code", ["press:PayButton", "press:ExchangeButton"], 0, ["gift codes sent: 0"], ["道具下放"]),
    ("adverts", ["press:AdsButton", "press:ShowBannerAD", "press:ShowRewardAD", "press:GetInterFlag", "press:ShowInterAD"], 0,
     ["激励视频播放成功", "adverts shown: banner video\n"], []),
    ("banner hidden again", ["press:AdsButton", "press:ShowBannerAD", "press:HideBannerAD"], 0, ["adverts shown:\n"], []),
    ("failed video", ["channel:{\"videoResults\": [\"0\"]}", "press:AdsButton", "press:ShowRewardAD"], 0, ["激励视频播放失败"], []),
    ("other functions", ["press:OtherMethodsButton", "press:getQueryGameDateURL", "press:setGameArchive", "press:getGameArchive",
                         "press:getBlockedWords", "press:UmCustomEvents", "press:selectmutualPush", "press:requestChannelValue"], 0,
     ["URL address:：http://127.0.0.1/game-data/1.0.1", "archived data存档的游戏数据/Game data to be archived",
      "Query results：True      Include sensitive words：False"], []),
    ("a button off screen", ["press:PayCoin5"], 1, ["the button PayCoin5 is not on screen"], ["Payment successful"]),
    ("an unknown button", ["press:PayCoin7"], 1, ["there is no button \"PayCoin7\""], []),
    ("on the window", ["--shot", SHOT, "press:AdsButton", "press:ShowBannerAD", "press:ShowRewardAD", "press:PayButton",
                       "press:PayCoin5", "type:GOLD10"], 0, ["Screenshot saved: " + SHOT, "CoinCount: 5"], []),
]


def main():
    os.makedirs(SHOTS, exist_ok=True)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy")
    failures = []
    for name, steps, status, present, absent in CASES:
        r = subprocess.run([TOOL] + steps, capture_output=True, text=True, timeout=120, env=env)
        out = r.stdout + r.stderr
        problems = [f"exit status {r.returncode}, wanted {status}"] if r.returncode != status else []
        problems += [f"missing {t!r}" for t in present if t not in out]
        problems += [f"unexpected {t!r}" for t in absent if t in out]
        if problems:
            failures.append(f"{name}: " + "; ".join(problems) + "\n" + out[-1500:])
    if failures:
        sys.exit("\n\n".join(failures))
    print(f"{len(CASES)} sample-screen runs as expected")


if __name__ == "__main__":
    main()
