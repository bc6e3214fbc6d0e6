#!/usr/bin/env python3
"""The shop through rover_game --script: opened from the garage, every tab with its tiles, then a
part pack bought with keycards (the apply tapped twice), a daily deal with coins, a deal the wallet
cannot pay (the not-enough pop-up), an ad offer (the desktop advert completes at once) and a crystal
pack through the desktop payment, each credited once in the saved profile and shown in the reward
window; then, a day later on the offers' clock, the deals and ad offers renewed.

usage: shop.py ROVER_GAME SHOT_DIR

Screenshots of every tab and of the purchase pop-ups land in SHOT_DIR."""
import json
import os
import re
import shutil
import sqlite3
import sys
import tempfile
import time

import scripted_game

GAME, SHOTS = sys.argv[1], sys.argv[2]

PROFILE = "##qelto_key_service_profile"
DAILY = "#key_String__daily_sales_save_data"
ADS = "#key_String__ad_sales_save_data"
ORDERS = "##qelto_paid_orders"

# The window at 1280x720: the tabs stack 324 px apart below the top bar, a drag moves them 1:1; a
# tab's tiles are 198 px apart around the middle, their buttons 273 px below the tab's top.
TAB = 324
TOP = 102


def button(index, count, tab_top=TOP):
    return 640 + int((index - (count - 1) / 2) * 198), tab_top + 273


APPLY = (640, 528)        # a purchase pop-up's apply button
SCROLL = "drag 640 650 640 326 20\nwait 10"  # one tab further
TAP_THROUGH = "\n".join(["wait 90", "tap 640 360", "wait 10", "tap 640 360"] * 4)


def run(name, script, data):
    out = scripted_game.run(GAME, SHOTS, name, script, data)
    log = os.path.join(SHOTS, name + ".log")
    for bad in ("not found tag", "Real Balance", "Sprites.Get: no sprite"):
        for line in out.splitlines():
            if bad in line:
                sys.exit(f"{name}: the log says: {line.strip()} (log: {log})")
    return out


def prefs(data):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    rows = dict(db.execute("select key, value from prefs").fetchall())
    db.close()
    return rows


def wallet(p):
    return {c["ID"]: c["count"] for c in json.loads(p[PROFILE]).get("wallet", [])}


def write_prefs(data, values):
    db = sqlite3.connect(os.path.join(data, "prefs.db"))
    for key, value in values.items():
        db.execute("insert or replace into prefs (key, type, value) values (?, 2, ?)", (key, value))
    db.commit()
    db.close()


def offers_now():
    """The offers' clock: whole seconds from 1970 in device-local time."""
    return int(time.time()) + time.localtime().tm_gmtoff


def expect(cond, what):
    if not cond:
        sys.exit(what)


def opened(out):
    m = re.findall(r"Shop opened:([^\n]*)", out)
    expect(m, "the shop did not open")
    return [{k: int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", line)} for line in m]


def main():
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    data = tempfile.mkdtemp(prefix="shop-")
    try:
        # A new player's garage, then the shop's tabs one after another.
        run("new", """
wait 90
tap 640 500
wait-state TO_GAME_SCENE_ON_FIRST_MISSION 1800
wait 60
quit
""", data)
        # Known deals: free coins, 5 keycards for 1500 coins, 20 crystals for 1500 coins; 2000 coins.
        p = prefs(data)
        profile = json.loads(p[PROFILE])
        for c in profile["wallet"]:
            if c["ID"] == "coins":
                c["count"] = 2000
        deals = {"StartTimeStamp": offers_now(), "SaleItems": [
            {"ID": i, "PartId": None, "PartCount": 0, "CostId": cost, "BuyCount": 0, "IsBuy": False}
            for i, cost in ((1, 1), (2, 2), (3, 2))]}
        write_prefs(data, {PROFILE: json.dumps(profile, ensure_ascii=False), DAILY: json.dumps(deals)})
        before = wallet(prefs(data))

        tabs = "\n".join(f"{SCROLL}\nshot {{shots}}/tabs_{i}.png" for i in range(1, 6))
        out = run("tabs", f"""
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
wait 60
tap 65 280
wait 40
shot {{shots}}/tabs_0.png
{tabs}
wait 2
quit
""", data)
        counts = opened(out)[0]
        for tab, n in {"SpecialOffers": 2, "PartPacks": 1, "DailyDeals": 3, "AdOffers": 4, "Keycards": 3, "Crystals": 6, "Coins": 3}.items():
            expect(counts.get(tab) == n, f"the {tab} tab shows {counts.get(tab)} tiles, not {n}")

        pack = button(0, 1, TOP + TAB)
        deal, short = button(1, 3), button(2, 3)
        ad = button(0, 4)
        crystals = button(0, 6)
        out = run("buy", f"""
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
wait 60
tap 65 280
wait 40
# the part pack (5 keycards), the apply tapped twice
tap {pack[0]} {pack[1] - 6}
wait 30
shot {{shots}}/popup_pack.png
tap {APPLY[0]} {APPLY[1]}
tap {APPLY[0]} {APPLY[1]}
wait 40
shot {{shots}}/reward_pack.png
{TAP_THROUGH}
wait 30
# the daily deals: 5 keycards for 1500 coins, then 20 crystals the coins left cannot pay
{SCROLL}
{SCROLL}
tap {deal[0]} {deal[1]}
wait 30
shot {{shots}}/popup_daily.png
tap {APPLY[0]} {APPLY[1]}
tap {APPLY[0]} {APPLY[1]}
wait 40
{TAP_THROUGH}
wait 30
shot {{shots}}/daily_bought.png
tap {short[0]} {short[1]}
wait 30
tap {APPLY[0]} {APPLY[1]}
wait 20
shot {{shots}}/popup_short.png
wait 2
quit
""", data)
        out2 = run("buy_more", f"""
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
wait 60
tap 65 280
wait 40
# an ad offer: the desktop advert completes at once
{SCROLL}
{SCROLL}
{SCROLL}
tap {ad[0]} {ad[1]}
wait 40
shot {{shots}}/reward_ad.png
{TAP_THROUGH}
wait 30
# 60 crystals through the desktop payment
{SCROLL}
{SCROLL}
tap {crystals[0]} {crystals[1]}
wait 60
shot {{shots}}/reward_crystals.png
{TAP_THROUGH}
wait 30
shot {{shots}}/after.png
wait 2
quit
""", data)
        p = prefs(data)
        after = wallet(p)
        expect(after["keycards"] == before["keycards"] - 5 + 5, f"keycards {before['keycards']} -> {after['keycards']}: one pack paid, 5 bought")
        expect(after["coins"] == before["coins"] - 1500 + 300, f"coins {before['coins']} -> {after['coins']}: one deal paid, one advert")
        expect(after["crystals"] == before["crystals"] + 60, f"crystals {before['crystals']} -> {after['crystals']}: one pack of 60")
        history = json.loads(p[PROFILE]).get("opened_pack_history", [])
        expect(len(history) == 1, f"{len(history)} packs opened, not 1")
        bought = {i["ID"]: i["IsBuy"] for i in json.loads(p[DAILY])["SaleItems"]}
        expect(bought == {1: False, 2: True, 3: False}, f"the deals bought: {bought}")
        expect(json.loads(p[ADS])["WatchTimes"][0] == 1, "the advert was not counted once")
        expect(len(json.loads(p[ORDERS])) == 1, "the paid order is not in the ledger once")
        expect("Shop: 1000 COINS missing" in out, "the shortfall was not reported")
        expect("PopUpNotEnoughResources" in out, "the not-enough pop-up was not asked for")
        # the reward window's counters end at the saved wallet
        m = re.search(r"TopBar at [^\n]*/after\.png:([^\n]*)", out2)
        expect(m, "no top bar logged at the end")
        shown = {k.lower(): int(v) for k, v in re.findall(r"(\w+)=(-?\d+)", m.group(1))}
        expect(all(shown.get(k) == after[k] for k in ("coins", "crystals", "keycards")), f"the top bar shows {shown}, the profile {after}")
        for s in ["tabs_%d" % i for i in range(6)] + ["popup_pack", "popup_daily", "popup_short", "reward_pack", "reward_ad", "reward_crystals"]:
            expect(os.path.exists(os.path.join(SHOTS, s + ".png")), f"the screenshot {s}.png was not written")

        expect(out2.count("Shop: a completed payment is shown in the reward window") == 1, "the paid crystals were not shown once")

        # A payment approved on screen after the shop was closed: credited once, shown over the garage.
        settings = os.path.join(data, "settings.json")
        with open(settings, "w") as f:
            json.dump({"payConfirmOnScreen": True}, f)
        out = run("pay_closed", f"""
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
wait 60
tap 65 280
wait 40
{chr(10).join([SCROLL] * 5)}
tap {crystals[0]} {crystals[1]}
wait 30
tap 55 45
wait 30
shot {{shots}}/pay_closed_garage.png
key Return
wait 60
shot {{shots}}/pay_closed_reward.png
wait 2
quit
""", data)
        os.remove(settings)
        p = prefs(data)
        expect(wallet(p)["crystals"] == after["crystals"] + 60, f"crystals {after['crystals']} -> {wallet(p)['crystals']} for a pack of 60")
        expect(out.count("Shop: a completed payment is shown in the reward window") == 1, "the payment completed after the shop closed was not shown once")
        expect(len(json.loads(p[ORDERS])) == 2, "the second paid order is not in the ledger")
        after = wallet(p)

        # A day later on the offers' clock: new deals and fresh ad offers, saved.
        start = json.loads(p[DAILY])["StartTimeStamp"]
        out = run("next_day", """
wait-state TO_GAME_SCENE_ON_FIRST_MISSION|IN_MAIN_MENU 1800
clock 86400
wait 60
tap 65 280
wait 40
shot {shots}/next_day.png
wait 2
quit
""", data)
        p = prefs(data)
        expect(json.loads(p[DAILY])["StartTimeStamp"] >= start + 86400, "the daily deals were not renewed")
        expect(not any(i["IsBuy"] for i in json.loads(p[DAILY])["SaleItems"]), "a renewed deal is marked bought")
        expect(sum(json.loads(p[ADS])["WatchTimes"]) == 0, "the ad offers were not renewed")
        expect(wallet(p) == after, "the renewal changed the wallet")
        print("shop:", before, "->", after)
    finally:
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
