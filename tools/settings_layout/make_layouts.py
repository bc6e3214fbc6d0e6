#!/usr/bin/env python3
"""Writes the settings window's and the language pop-up's layouts to content/UI/Settings/ (run after
changing them here).

Sizes are canvas units of the 1280x720 reference, y up from the bottom-left. The top bar (about
90 units) lies over the window's top edge."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "garage_layout"))
from make_layouts import BUTTON_COLORS, image, node, rect, stretch, text  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "UI", "Settings")
W = "SettingsWindow"
P = f"{W}/Panel"
SLATE = "#263238FF"


def button(path, name, rt, sprite, label, font=24):
    return node(name, rt, image(sprite, sliced=True, raycast=True),
                {"type": "CustomButton", "fields": {"targetGraphic": f"{path}/{name}:Image", "colors": BUTTON_COLORS}},
                children=[node("Label", stretch((10, 4, 10, 4)), text(label, font))])


def switch(path, name, pos):
    """An on/off switch: green track when on, grey when off, a white knob sliding along it."""
    S = f"{path}/{name}"
    return node(name, rect(amin=(0, 1), pivot=(0, 1), pos=pos, size=(132, 52)),
                {"type": "CustomButton", "fields": {"targetGraphic": f"{S}/On:Image", "colors": BUTTON_COLORS}},
                {"type": "SwitcherUI", "fields": {
                    "_uiTextOn": f"{S}/TextOn:Text", "_uiTextOff": f"{S}/TextOff:Text", "_uiRect": f"{S}:RectTransform",
                    "_uiContainerSwitcher": f"{S}/Knob:RectTransform", "_uiButtonChangeStatus": f"{S}:CustomButton",
                    "_uiImageSwitcherEnable": f"{S}/On:Image", "_uiImageSwitcherDisable": f"{S}/Off:Image",
                    "_switchAnimTime": 0.2}},
                children=[
                    node("Off", stretch(), image("UI/button_grey", sliced=True, raycast=True)),
                    node("On", stretch(), image("UI/button_green", sliced=True, raycast=True)),
                    node("TextOn", stretch((12, 2, 60, 2)), text("开", 24)),
                    node("TextOff", stretch((60, 2, 12, 2)), text("关", 24)),
                    node("Knob", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(56, 52)),
                         children=[node("Face", stretch((4, 4, 4, 4)), image("UI/panel", sliced=True))]),
                ])


def label(name, rt, size=26, color=SLATE, align="MiddleLeft"):
    return node(name, rt, text("", size, color, align, outline=False))


def switch_row(path, name, y, header):
    R = f"{path}/{name}"
    return node(name, rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, y), size=(0, 60)), children=[
        node("Header", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(220, 50)),
             text("分享录像" if header == "SHARE" else "", 26, SLATE, "MiddleLeft", outline=False)),
        switch(R, "Switch", (230, -4)),
    ])


def window():
    L = f"{P}/Left"
    R = f"{P}/Right"
    left = node("Left", rect(amin=(0, 1), pivot=(0, 1), pos=(40, -96), size=(380, 300)), children=[
        switch_row(L, "Sound", 0, "SOUND"),
        switch_row(L, "Music", -72, "MUSIC"),
        switch_row(L, "Replays", -144, "REPLAYS_SWITCH_HEADER"),
        switch_row(L, "Share", -216, "SHARE"),
    ])
    right = node("Right", rect(amin=(1, 1), pivot=(1, 1), pos=(-40, -96), size=(400, 320)), children=[
        label("LanguageHeader", rect(amin=(0, 1), pivot=(0, 1), pos=(0, 0), size=(150, 56))),
        button(R, "Language", rect(amin=(0, 1), pivot=(0, 1), pos=(160, 0), size=(240, 56)), "UI/button_blue", ""),
        label("SocialHeader", rect(amin=(0, 1), pivot=(0, 1), pos=(0, -72), size=(400, 40))),
        button(R, "Chat", rect(amin=(0, 1), pivot=(0, 1), pos=(0, -116), size=(192, 56)), "UI/button_blue", "玩家群"),
        button(R, "Forum", rect(amin=(0, 1), pivot=(0, 1), pos=(208, -116), size=(192, 56)), "UI/button_blue", "论坛"),
        button(R, "Help", rect(amin=(0, 1), pivot=(0, 1), pos=(0, -188), size=(192, 56)), "UI/button_blue", ""),
        button(R, "Exchange", rect(amin=(0, 1), pivot=(0, 1), pos=(208, -188), size=(192, 56)), "UI/button_green", "兑换码"),
        button(R, "Withdraw", rect(amin=(0, 1), pivot=(0, 1), pos=(0, -260), size=(400, 56)), "UI/button_red", ""),
        button(R, "ManualLogin", rect(amin=(0, 1), pivot=(0, 1), pos=(0, -330), size=(400, 56)), "UI/button_blue", "登录"),
    ])
    bottom = node("Bottom", rect(amin=(0, 0), amax=(1, 0), pivot=(0.5, 0), pos=(0, 24), size=(-80, 84)), children=[
        node("Version", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(420, 84)),
             {"type": "EmptyGraphic", "fields": {"raycastTarget": True}},
             {"type": "CustomButton", "fields": {"targetGraphic": f"{P}/Bottom/Version/Text:Text", "colors": BUTTON_COLORS}},
             children=[label("Text", stretch(), 18, "#5C6B73FF")]),
        label("UserID", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-136, 0), size=(440, 40)), 18, "#5C6B73FF", "MiddleRight"),
        button(f"{P}/Bottom", "Copy", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(0, 0), size=(124, 48)), "UI/button_blue", "复制", 22),
    ])
    panel = node("Panel", rect(pos=(0, -40), size=(900, 560)), image("UI/panel", sliced=True, raycast=True), children=[
        node("Title", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(400, 60)), text("设置", 40)),
        node("Divider", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -84), size=(-60, 4)), image(None, "#8897A655")),
        left, right, bottom])
    return node(
        W, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
        {"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": P, "WindowCanvas": f"{W}:CanvasGroup"}},
        {"type": "SettingsWindow", "fields": {
            "_soundHeader": f"{L}/Sound/Header:Text", "_musicHeader": f"{L}/Music/Header:Text",
            "_replaysHeader": f"{L}/Replays/Header:Text", "_socialHeader": f"{R}/SocialHeader:Text",
            "_languageHeader": f"{R}/LanguageHeader:Text", "_selectedLanguageText": f"{R}/Language/Label:Text",
            "_helpText": f"{R}/Help/Label:Text", "_consentLabel": f"{R}/Withdraw/Label:Text",
            "_versionText": f"{P}/Bottom/Version/Text:Text", "_versionButton": f"{P}/Bottom/Version:CustomButton",
            "_backgroundBackButton": f"{W}/Dim:CustomButton", "_communityChatButton": f"{R}/Chat:CustomButton",
            "_communityForumButton": f"{R}/Forum:CustomButton", "_languageButton": f"{R}/Language:CustomButton",
            "_helpButton": f"{R}/Help:CustomButton", "_withdrawConsentButton": f"{R}/Withdraw:CustomButton",
            "_manualLoginButton": f"{R}/ManualLogin:CustomButton", "BtnExchange": f"{R}/Exchange:CustomButton",
            "BtnCopyUserID": f"{P}/Bottom/Copy:CustomButton", "TxtUserID": f"{P}/Bottom/UserID:Text",
            "_soundSwitcher": f"{L}/Sound/Switch:SwitcherUI", "_musicSwitcher": f"{L}/Music/Switch:SwitcherUI",
            "_replaysSwitcher": f"{L}/Replays/Switch:SwitcherUI", "_shareSwitcher": f"{L}/Share/Switch:SwitcherUI",
            "ReplayPart": f"{L}/Replays", "SharePart": f"{L}/Share"}},
        children=[node("Dim", stretch(), image(None, "#0B1A2AAA", raycast=True),
                       {"type": "CustomButton", "fields": {"targetGraphic": f"{W}/Dim:Image", "colors": BUTTON_COLORS}}),
                  panel], active=False)


LW = "PopUpSelectLanguage"
LP = f"{LW}/Panel"
LANGUAGES = [("ChineseSimplified", "简体中文")]


def language_entry(i, language, name):
    E = f"{LP}/List/Entry{i}"
    return node(f"Entry{i}", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -70 * i), size=(360, 60)),
                image("UI/button_blue", sliced=True, raycast=True),
                {"type": "CustomButton", "fields": {"targetGraphic": f"{E}:Image", "colors": BUTTON_COLORS}},
                {"type": "LanguageCollectionItemUI", "fields": {"_background": f"{E}:Image", "_defaultSprite": "UI/button_blue",
                                                                 "_selectedSprite": "UI/button_green", "language": language,
                                                                 "_button": f"{E}:CustomButton"}},
                children=[node("Label", stretch((10, 4, 10, 4)), text(name, 28))])


def language_popup():
    entries = [language_entry(i, lang, name) for i, (lang, name) in enumerate(LANGUAGES)]
    return node(
        LW, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
        {"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": LP, "WindowCanvas": f"{LW}:CanvasGroup"}},
        {"type": "PopUpSelectLanguage", "fields": {
            "_backButton": f"{LP}/Back:CustomButton", "_backgroundBackButton": f"{LW}/Dim:CustomButton",
            "_headerText": f"{LP}/Header:Text",
            "_uiButtons": [f"{LP}/List/Entry{i}:LanguageCollectionItemUI" for i in range(len(LANGUAGES))]}},
        children=[node("Dim", stretch(), image(None, "#0B1A2AAA", raycast=True),
                       {"type": "CustomButton", "fields": {"targetGraphic": f"{LW}/Dim:Image", "colors": BUTTON_COLORS}}),
                  node("Panel", rect(pos=(0, -30), size=(460, 140 + 70 * len(LANGUAGES) + 90)),
                       image("UI/panel", sliced=True, raycast=True), children=[
                           node("Header", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -16), size=(400, 56)), text("", 36)),
                           node("List", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -90), size=(0, 70 * len(LANGUAGES))),
                                children=entries),
                           button(LP, "Back", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 24), size=(200, 60)), "UI/button_grey", "返回", 28),
                       ])], active=False)


RW = "RestoreProfileWindow"
RP = f"{RW}/Panel"


def stat(path, name, y, icon):
    return node(name, rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, y), size=(-60, 50)), children=[
        node("Icon", rect(amin=(0, 0.5), pivot=(0, 0.5), size=(44, 44)), image(icon, aspect=True)),
        label("Label", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(56, 0), size=(300, 44))),
        node("Value", rect(amin=(1, 0.5), pivot=(1, 0.5), size=(160, 44)), text("", 30, SLATE, "MiddleRight", outline=False)),
    ])


def confirm_panel(name, text_field):
    C = f"{RP}/{name}"
    return node(name, stretch(), image("UI/panel", sliced=True, raycast=True), children=[
        node("Text", rect(amin=(0.5, 0.5), pos=(0, 40), size=(560, 140)), text("", 30, SLATE, outline=False)),
        button(C, "Confirm", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(110, 30), size=(190, 64)), "UI/button_green", "", 28),
        button(C, "Back", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(-110, 30), size=(190, 64)), "UI/button_grey", "返回", 28),
    ], active=False)


def restore_window():
    I = f"{RP}/Information"
    slots = [node(f"Slot{i}", rect(size=(200, 60)), {"type": "LayoutElement", "fields": {"preferredWidth": 200, "preferredHeight": 60}},
                  {"type": "CurrencySlot", "fields": {"_currencyIcon": f"{I}/Wallet/Slot{i}/Icon:Image",
                                                      "_currencyLabel": f"{I}/Wallet/Slot{i}/Count:Text",
                                                      "_uiButtonAddCurrency": f"{I}/Wallet/Slot{i}/Add:Button"}},
                  image("UI/panel_dark", sliced=True), children=[
                      node("Icon", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(6, 0), size=(48, 48)), image(None, aspect=True)),
                      node("Count", stretch((60, 4, 10, 4)), text("", 28, align="MiddleRight")),
                      node("Add", rect(amin=(1, 0.5), size=(1, 1)), {"type": "Button"}, active=False)])
             for i in range(3)]
    info = node("Information", stretch(), children=[
        label("Name", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -84), size=(560, 44)), 26, "#5C6B73FF", "MiddleCenter"),
        node("Stars", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -138), size=(560, 44)), children=[
            node("Icon", rect(amin=(0, 0.5), pivot=(0, 0.5), size=(44, 44)), image("Currencies/stars", aspect=True)),
            node("Track", rect(amin=(0, 0.5), amax=(1, 0.5), pivot=(0.5, 0.5), pos=(6, 0), size=(-170, 24)), image("UI/bar_track", sliced=True),
                 {"type": "CustomSliderUI", "fields": {"_fillRect": f"{I}/Stars/Track/Fill:Image"}},
                 children=[node("Fill", stretch((3, 3, 3, 3)), {"type": "Image", "fields": {"color": "#F2C14EFF", "type": "Filled", "fillMethod": "Horizontal", "fillAmount": 0, "raycastTarget": False}})]),
            node("Value", rect(amin=(1, 0.5), pivot=(1, 0.5), size=(100, 44)), text("", 30, SLATE, "MiddleRight", outline=False)),
        ]),
        stat(I, "Missions", -196, "Planets/star_full"), stat(I, "Parts", -254, "RichIcons/part"),
        node("Wallet", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -318), size=(640, 64)),
             {"type": "HorizontalLayoutGroup", "fields": {"spacing": 16, "childAlignment": "MiddleCenter", "childControlWidth": False,
                                                          "childControlHeight": False, "childForceExpandWidth": False,
                                                          "childForceExpandHeight": False}}, children=slots),
        button(I, "Switch", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(110, 28), size=(200, 64)), "UI/button_green", "", 26),
        button(I, "Close", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(-110, 28), size=(200, 64)), "UI/button_grey", "保留当前", 26),
    ])
    fields = {"_informationPanel": I, "_switchPanel": f"{RP}/SwitchConfirm", "_keepPanel": f"{RP}/KeepConfirm",
              "_starSlider": f"{I}/Stars/Track:CustomSliderUI", "_currencyContainer": f"{I}/Wallet",
              "_header": f"{RP}/Header:Text", "_nameText": f"{I}/Name:Text", "_starsText": f"{I}/Stars/Value:Text",
              "_missionsLabel": f"{I}/Missions/Label:Text", "_missionsText": f"{I}/Missions/Value:Text",
              "_partsLabel": f"{I}/Parts/Label:Text", "_partsText": f"{I}/Parts/Value:Text",
              "_switchLabel": f"{I}/Switch/Label:Text", "_switchText": f"{RP}/SwitchConfirm/Text:Text",
              "_keepText": f"{RP}/KeepConfirm/Text:Text", "_confirmSwitchText": f"{RP}/SwitchConfirm/Confirm/Label:Text",
              "_confirmKeepText": f"{RP}/KeepConfirm/Confirm/Label:Text", "_switchButton": f"{I}/Switch:CustomButton",
              "_closeButton": f"{I}/Close:CustomButton", "_confirmSwitchButton": f"{RP}/SwitchConfirm/Confirm:CustomButton",
              "_backFromSwitchButton": f"{RP}/SwitchConfirm/Back:CustomButton",
              "_confirmKeepButton": f"{RP}/KeepConfirm/Confirm:CustomButton",
              "_backFromKeepButton": f"{RP}/KeepConfirm/Back:CustomButton"}
    return node(
        RW, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
        {"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": RP, "WindowCanvas": f"{RW}:CanvasGroup"}},
        {"type": "RestoreProfileWindow", "fields": fields},
        children=[node("Dim", stretch(), image(None, "#0B1A2AAA", raycast=True)),
                  node("Panel", rect(pos=(0, -30), size=(720, 520)), image("UI/panel", sliced=True, raycast=True), children=[
                      node("Header", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -16), size=(600, 60)), text("", 38)),
                      info, confirm_panel("SwitchConfirm", "_switchText"), confirm_panel("KeepConfirm", "_keepText")])],
        active=False)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, tree in (("settings_window", window()), ("pop_up_select_language", language_popup()),
                       ("restore_profile_window", restore_window())):
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
