#!/usr/bin/env python3
"""Writes the layouts of the part card, the doubling window and the small pop-ups (quit, not enough,
store update, gift code) under content/UI/PartUpgrade/ and content/UI/PopUps/ (run after changing
them here). Sizes are canvas units of the 1280x720 reference, y up from the bottom-left."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "garage_layout"))
from make_layouts import button, image, node, rect, stretch, text  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "UI")
SLATE = "#263238FF"
DIM = "#0B1A2ACC"


def group(alpha=1):
    return {"type": "CanvasGroup", "fields": {"alpha": alpha}}


def particles(sprite="Fx/soft_dot", life=(0.5, 1.1), speed=(60, 220), size=(8, 22), radius=40, color="#FFFFFFFF", count=120):
    return {"type": "UIParticleSystem", "fields": {"sprite": sprite, "maxParticles": count, "startLifetime": list(life),
                                                  "startSpeed": list(speed), "startSize": list(size), "shapeRadius": radius,
                                                  "endSize": 0.3, "endAlpha": 0, "color": color, "raycastTarget": False}}


def window_shell(name, panel_size, kids, behaviour, dim=DIM, anim=True, pos=(0, 0), panel="UI/panel"):
    """A modal pop-up: a dimmed full-screen background that takes taps, a panel that scales in."""
    comps = [stretch(), group()]
    if anim:
        comps.append({"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": f"{name}/Panel", "WindowCanvas": f"{name}:CanvasGroup"}})
    comps.append(behaviour)
    return node(name, *comps, children=[
        node("Background", stretch(), image(None, dim, raycast=True), {"type": "CustomButton", "fields": {"transition": "None"}}),
        node("Panel", rect(pos=pos, size=panel_size), image(panel, sliced=True, raycast=True), children=kids),
    ], active=False)


def header(p, value="", y=-22, size=34, width=560):
    return node("Header", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(width, 48)), text(value, size, SLATE, outline=False))


def close_cross(p, pos=(-10, -10)):
    return button(p, "Close", rect(amin=(1, 1), pivot=(1, 1), pos=pos, size=(64, 64)), "UI/button_red", label="×", font=36)


# ---- pop-ups ---------------------------------------------------------------------------------------

def quit_popup():
    R = "PopUpQuitGame"
    P = f"{R}/Panel"
    return window_shell(R, (560, 300), [
        header(P),
        node("Propose", rect(pos=(0, 20), size=(480, 90)), text("", 26, SLATE, outline=False)),
        button(P, "Cancel", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(-120, 26), size=(210, 72)), "UI/button_blue", label=""),
        button(P, "Apply", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(120, 26), size=(210, 72)), "UI/button_red", label=""),
    ], {"type": "PopUpQuitGame", "fields": {
        "_uiButtonApply": f"{P}/Apply:CustomButton", "_uiButtonCancel": f"{P}/Cancel:CustomButton",
        "_uiTextHeader": f"{P}/Header:Text", "_uiTextPropose": f"{P}/Propose:Text",
        "_uiTextApply": f"{P}/Apply/Label:Text", "_uiTextCancel": f"{P}/Cancel/Label:Text"}})


def not_enough_popup():
    R = "PopUpNotEnoughResources"
    P = f"{R}/Panel"
    return window_shell(R, (600, 340), [
        header(P),
        node("Icon", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -78), size=(72, 72)), image("Currencies/coins", aspect=True)),
        node("Propose", rect(pos=(0, -4), size=(520, 80)), text("", 26, SLATE, outline=False)),
        close_cross(P),
        button(P, "ToShop", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 26), size=(260, 76)), "UI/button_green", label=""),
    ], {"type": "PopUpNotEnoughResources", "fields": {
        "_uiButtonBackClose": f"{R}/Background:CustomButton", "_uiButtonClose": f"{P}/Close:CustomButton",
        "_uiButtonToShop": f"{P}/ToShop:CustomButton", "_uiTextHeader": f"{P}/Header:Text",
        "_uiTextPropose": f"{P}/Propose:Text", "_uiTextToShop": f"{P}/ToShop/Label:Text", "_uiImageCurrency": f"{P}/Icon:Image"}})


def update_popup():
    R = "PopUpUpdateGameFromStore"
    P = f"{R}/Panel"
    return window_shell(R, (600, 320), [
        header(P),
        node("Description", rect(pos=(0, 14), size=(520, 90)), text("", 26, SLATE, outline=False)),
        button(P, "Update", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 26), size=(240, 72)), "UI/button_green", label=""),
    ], {"type": "PopUpUpdateGameFromStore", "fields": {
        "_uiTextHeader": f"{P}/Header:Text", "_uiTextDescription": f"{P}/Description:Text",
        "_uiTextButton": f"{P}/Update/Label:Text", "_uiButtonUpdate": f"{P}/Update:CustomButton"}})


def gift_popup():
    R = "PopUpExchange"
    P = f"{R}/Panel"
    rows = []
    widths = {"Num": 10, "QP": 10, "AL": 9, "ZM": 7}
    for i, (name, n) in enumerate(widths.items()):
        # The last row leaves room on its right for the backspace key.
        x = -64 if name == "ZM" else 0
        rows.append(node(f"Layout_{name}", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(x, -170 - i * 66), size=(n * 62, 58)),
                         {"type": "HorizontalLayoutGroup", "fields": {"spacing": 6, "childControlWidth": True, "childControlHeight": True,
                                                                      "childForceExpandWidth": True, "childForceExpandHeight": True}}))
    key = button(P, "Key", rect(size=(56, 58)), "UI/button_blue", label="", font=26)
    key["active"] = False
    # A key is narrower than the button art's two rounded ends: they are drawn smaller to meet cleanly.
    for c in key["components"]:
        if c["type"] == "Image":
            c["fields"]["pixelsPerUnitMultiplier"] = 1.6
    return window_shell(R, (720, 560), [
        header(P),
        node("Code", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -84), size=(520, 64)), image("UI/panel_dark", sliced=True),
             children=[node("Text", stretch((16, 4, 16, 4)), text("", 32, "#FFFFFFFF"))]),
        key, *rows,
        button(P, "Backspace", rect(amin=(1, 1), pivot=(1, 1), pos=(-44, -368), size=(110, 58)), "UI/button_red", label="删除", font=24),
        close_cross(P),
        node("Message", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 100), size=(660, 32)), text("", 22, "#C62828FF", outline=False)),
        button(P, "Submit", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 24), size=(260, 72)), "UI/button_green", label=""),
    ], {"type": "PopUpExchange", "fields": {
        "BtnKeycodePrefab": f"{P}/Key:CustomButton", "Layout_Num": f"{P}/Layout_Num:RectTransform",
        "Layout_QP": f"{P}/Layout_QP:RectTransform", "Layout_AL": f"{P}/Layout_AL:RectTransform",
        "Layout_ZM": f"{P}/Layout_ZM:RectTransform", "BtnBackspace": f"{P}/Backspace:CustomButton",
        "TxtCode": f"{P}/Code/Text:Text", "BtnSubmit": f"{P}/Submit:CustomButton", "BtnClose": f"{P}/Close:CustomButton",
        "_uiTextHeader": f"{P}/Header:Text", "_uiTextSubmit": f"{P}/Submit/Label:Text", "_uiTextMessage": f"{P}/Message:Text"}})


# ---- part card -------------------------------------------------------------------------------------

def property_row(path):
    """The row template, the first child of the rows' container at `path`."""
    R = f"{path}/PropertyRow"
    tip = button(f"{R}/Background", "Tip", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-6, 0), size=(36, 36)), "UI/button_blue", label="?", font=22)
    tip["components"].append({"type": "UITipAnchorComponent", "fields": {"_anchor": f"{R}/Background/Tip:RectTransform",
                                                                       "_isBlockingRaycast": True, "_isFullscreenTransparentButton": True}})
    return node("PropertyRow", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), size=(0, 40)), {"type": "LayoutElement", "fields": {"preferredHeight": 40}},
                {"type": "RoverPartPropertyUI", "fields": {
                    "_nameText": f"{R}/Background/Name:Text", "_currentValue": f"{R}/Background/Value:TextFieldAnimationUI",
                    "_addingValueText": f"{R}/Background/Gain:Text", "_propertyIcon": f"{R}/IconBackground/Icon:Image",
                    "_background": f"{R}/Background:Image", "_iconBackground": f"{R}/IconBackground:Image",
                    "_runningShine": f"{R}/Background/Shine:RunningShineAnimationUI", "_tipButton": f"{R}/Background/Tip:CustomButton",
                    "_tipAnchor": f"{R}/Background/Tip:UITipAnchorComponent",
                    "_iconDefaultColor": "#3D8BFFFF", "_iconUpgradeAvailableColor": "#4CC46BFF",
                    "_defaultBackgroundColor": "#FFFFFFFF", "_upgradeAvailableBackgroundColor": "#DDF6E2FF"}},
                children=[
                    node("Background", rect(amin=(0, 0.5), amax=(1, 0.5), pivot=(0.5, 0.5), pos=(12, 0), size=(-24, 38)),
                         image("UI/panel", "#FFFFFFFF", sliced=True), children=[
                             node("Shine", stretch(), {"type": "RunningShineAnimationUI", "fields": {
                                 "_uiContainerShine": f"{R}/Background/Shine/Band:RectTransform",
                                 "_uiContainerRunningArea": f"{R}/Background/Shine:RectTransform"}},
                                  children=[node("Band", rect(size=(25, 34)), image(None, "#FFFFFF88"))], active=False),
                             node("Name", stretch((40, 2, 150, 2)), text("", 20, SLATE, "MiddleLeft", outline=False)),
                             node("Value", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-104, 0), size=(90, 40)),
                                  text("", 24, SLATE, "MiddleRight", outline=False),
                                  {"type": "TextFieldAnimationUI", "fields": {"_uiTargetText": f"{R}/Background/Value:Text"}}),
                             node("Gain", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-50, 0), size=(52, 40)),
                                  text("", 22, "#2E9E4FFF", "MiddleLeft", outline=False)),
                             tip,
                         ]),
                    node("IconBackground", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(40, 40)), image("Cards/fill", "#3D8BFFFF"),
                         children=[node("Icon", stretch((7, 7, 7, 7)), image(None, aspect=True))]),
                ])


def part_card():
    R = "PartUpgradeWindow"
    P = f"{R}/Panel"
    L = f"{P}/Left"
    S = f"{L}/Shine"
    RT = f"{P}/Right"
    tip_body = {"type": "UITipAnchorComponent", "fields": {"_anchor": f"{L}/Info:RectTransform", "_isBlockingRaycast": True,
                                                           "_isFullscreenTransparentButton": True}}
    info = button(L, "Info", rect(amin=(1, 1), pivot=(1, 1), pos=(-14, -128), size=(48, 48)), "UI/button_blue", label="i", font=28)
    info["components"].append(tip_body)
    rows = node("Properties", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -14), size=(-20, 264)),
                {"type": "VerticalLayoutGroup", "fields": {"spacing": 4, "padding": [0, 0, 0, 0], "childControlWidth": True,
                                                           "childControlHeight": False, "childForceExpandWidth": True,
                                                           "childForceExpandHeight": False}},
                children=[property_row(f"{RT}/Properties")])
    shines = [node(f"RarityShine{i}", rect(size=(300 + 40 * i, 300 + 40 * i)), image("Rewards/rays", "#FFFFFF55")) for i in range(2)]
    downs = [node(f"DownShine{i}", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 6 + 8 * i), size=(300 - 60 * i, 40)), image("Fx/soft_dot", "#FFFFFF66"))
             for i in range(2)]
    upgrade = button(RT, "Upgrade", rect(amin=(1, 0), pivot=(1, 0), pos=(-16, 18), size=(250, 84)), "UI/button_green",
                     kind="ApplyAnimatedButtonWithGrayscale")
    upgrade["children"] = [node("Caption", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -6), size=(230, 36)), text("", 26)),
                           node("Price", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(230, 34)), text("", 24))]
    upgrade["components"][-1]["fields"].update({"_uiTextNeededCoins": f"{RT}/Upgrade/Price:Text", "_uiImageButtonBackground": f"{RT}/Upgrade:Image",
                                               "_textNormalCoinsColor": "#FFFFFFFF", "_textNotEnoughCoinsColor": "#FF6A5EFF"})
    buy = button(f"{RT}/Extra", "Buy", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-12, 0), size=(150, 58)), "UI/button_green",
                 kind="ApplyAnimatedButtonWithGrayscale")
    buy["children"] = [node("Price", stretch((6, 4, 6, 4)), text("", 22))]
    buy["components"][-1]["fields"].update({"_uiTextNeededCoins": f"{RT}/Extra/Buy/Price:Text", "_uiImageButtonBackground": f"{RT}/Extra/Buy:Image",
                                           "_textNormalCoinsColor": "#FFFFFFFF", "_textNotEnoughCoinsColor": "#FF6A5EFF"})
    fields = {
        "_backButton": f"{P}/Close:CustomButton", "_backgroundButton": f"{R}/Background:CustomButton",
        "_upgradeButton": f"{RT}/Upgrade:ApplyAnimatedButtonWithGrayscale", "_upgradeButtonText": f"{RT}/Upgrade/Caption:Text",
        "_infoButton": f"{L}/Info:CustomButton", "_extraDescriptionBubble": f"{L}/Info:UITipAnchorComponent",
        "_nameText": f"{L}/Name:Text", "_levelText": f"{L}/Level:Text", "_rarityText": f"{L}/Rarity:Text",
        "_categoryText": f"{L}/Category:Text", "_copiesBlock": f"{L}/Copies", "_countLabelText": f"{L}/Copies/Label:Text",
        "_countValueText": f"{L}/Copies/Value:Text", "_nextCountLevelText": f"{L}/NextCopy:Text", "_planetText": f"{L}/Planet:Text",
        "_levelShineGroup": f"{L}/Level/Shine:CanvasGroup", "_levelShineParticles": f"{L}/Level/Shine/Particles:UIParticleSystem",
        "_partImage": f"{S}/Part:Image", "_propertiesContainer": f"{RT}/Properties",
        "_uiTooltipNotEnoughCardsPosition": f"{RT}/Upgrade/TooltipPoint:RectTransform",
        "_extraBlock": f"{RT}/Extra", "_extraHeaderText": f"{RT}/Extra/Header:Text", "_extraText": f"{RT}/Extra/Text:Text",
        "_extraLevelRequirementText": f"{RT}/Extra/Requirement:Text", "_extraBuyButton": f"{RT}/Extra/Buy:ApplyAnimatedButtonWithGrayscale",
        "_extraAvailableMarker": f"{RT}/Extra/Owned", "_modifierBlock": f"{RT}/Modifier", "_modifierHeaderText": f"{RT}/Modifier/Header:Text",
        "_modifierNoteText": f"{RT}/Modifier/Note:Text", "_levelTextAnimation": f"{L}/Level:ScaleBumpAnimationUI",
        "_partCountValueAnimation": f"{L}/Copies/Value:ScaleBumpAnimationUI", "_partShineAnimation": f"{S}:PartShineAnimationUI",
        "_idleParticles": f"{S}/Idle:UIParticleSystem", "_mainShineImage": f"{S}/Shines/Main:Image",
        "_partRarityShineImages": [f"{S}/Shines/RarityShine{i}:Image" for i in range(2)],
        "_partRarityDownshineImages": [f"{S}/DownShine{i}:Image" for i in range(2)],
        "_partRarityShineImageColors": ["#7FB6FF66", "#D58BE266", "#FFB86B66", "#FFE27A88"],
        "_partRarityDownshineImageColors": ["#2576FD88", "#9821AB88", "#FF860088", "#F2C14EAA"],
        "_rarityTextGlow": f"{L}/Rarity/Glow:RectTransform", "_rarityTextGlowRestPosition": [0, 0],
    }
    left = node("Left", rect(amin=(0, 0), amax=(0, 1), pivot=(0, 0.5), pos=(16, 0), size=(380, -32)), image("UI/panel_dark", "#1F3B57FF", sliced=True),
                children=[
                    node("Name", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -14), size=(350, 44)), text("", 32)),
                    node("Rarity", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(-80, -60), size=(170, 30)), text("", 22, "#FFE27AFF"),
                         children=[node("Glow", rect(size=(150, 26)), image("Fx/soft_dot", "#FFFFFF22"))]),
                    node("Category", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(90, -60), size=(170, 30)), text("", 22, "#CFE3FFFF")),
                    node("Shine", rect(amin=(0.5, 0.5), pivot=(0.5, 0.5), pos=(0, 40), size=(300, 230)),
                         {"type": "PartShineAnimationUI", "fields": {
                             "_partImage": f"{S}/Part:Image", "_maskFadeShine": f"{S}/Part/FadeShine:Image",
                             "_maskScaleShine": f"{S}/Part/ScaleShine:Image", "_backgroundShinesContainer": f"{S}/Shines:RectTransform",
                             "_mainBackgroundShine": f"{S}/Shines/Main:Image", "_horizontalShineContainer": f"{S}/Shines/Horizontal:RectTransform",
                             "_upgradeShine": f"{S}/UpgradeShine:Image", "_flares": f"{S}/Flares:UIParticleSystem", "_stars": f"{S}/Stars:UIParticleSystem",
                             "_partScaleBackwardEase": [[0, 0, 0, 3.2], [0.6, 1.08, 0.6, 0.6], [1, 1, 0, 0]]}},
                         children=[
                             node("Shines", rect(size=(300, 300)), children=[
                                 *shines,
                                 node("Main", rect(size=(240, 240)), image("Fx/soft_dot", "#2576FDAA")),
                                 node("Horizontal", rect(size=(320, 70)), children=[node("Band", stretch(), image("Fx/soft_dot", "#FFFFFF55"))]),
                             ]),
                             *downs,
                             node("Idle", rect(size=(10, 10)), particles(life=(1.2, 2.2), speed=(10, 40), size=(6, 14), radius=110)),
                             node("UpgradeShine", rect(size=(60, 60)), image("Fx/soft_dot", "#FFFFFF00")),
                             node("Part", rect(size=(200, 200)), image(None, aspect=True), children=[
                                 node("FadeShine", stretch(), image(None, "#FFFFFF00", aspect=True)),
                                 node("ScaleShine", stretch(), image("Fx/soft_dot", "#FFFFFF00")),
                             ]),
                             node("Flares", rect(size=(10, 10)), particles(speed=(120, 320), size=(10, 26), radius=30)),
                             node("Stars", rect(size=(10, 10)), particles(sprite="Currencies/stars", speed=(80, 260), size=(14, 28), radius=50, color="#FFE27AFF")),
                         ]),
                    info,
                    node("Level", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 150), size=(220, 40)), text("", 30, "#FFFFFFFF"),
                         {"type": "ScaleBumpAnimationUI", "fields": {"_uiContainerToScale": f"{L}/Level:RectTransform", "_maxScale": 1.35,
                                                                      "_animationTime": 0.18}},
                         children=[node("Shine", rect(size=(260, 56)), group(0), children=[
                             node("Glow", stretch(), image("Fx/soft_dot", "#FFE27AAA")),
                             node("Particles", rect(size=(10, 10)), particles(size=(6, 14), radius=60, color="#FFE27AFF"))])]),
                    node("CardBar", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(10, 66), size=(290, 48))),
                    node("Copies", rect(amin=(0, 0), pivot=(0, 0), pos=(18, 16), size=(130, 40)), children=[
                        node("Label", rect(amin=(0, 0.5), pivot=(0, 0.5), size=(70, 36)), text("", 22, "#CFE3FFFF", "MiddleLeft")),
                        node("Value", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(72, 0), size=(50, 36)), text("", 26, "#FFFFFFFF", "MiddleLeft"),
                             {"type": "ScaleBumpAnimationUI", "fields": {"_uiContainerToScale": f"{L}/Copies/Value:RectTransform", "_maxScale": 1.5,
                                                                          "_animationTime": 0.2}})]),
                    node("NextCopy", rect(amin=(1, 0), pivot=(1, 0), pos=(-12, 16), size=(230, 40)), text("", 16, "#FFE27AFF", "MiddleRight")),
                    node("Planet", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -92), size=(350, 30)), text("", 20, "#FFE27AFF"), active=False),
                ])
    right = node("Right", rect(amin=(0, 0), amax=(1, 1), pivot=(0.5, 0.5), pos=(204, 0), size=(-424, -32)), children=[
        rows,
        node("Modifier", rect(amin=(0, 0), pivot=(0, 0), pos=(10, 18), size=(300, 84)), image("UI/panel", "#E3EEFFFF", sliced=True),
             children=[node("Header", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -8), size=(280, 40)), text("", 18, SLATE, outline=False)),
                       node("Note", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(280, 26)), text("", 16, "#50606BFF", outline=False))],
             active=False),
        node("Extra", rect(amin=(0, 0), amax=(1, 0), pivot=(0.5, 0), pos=(0, 112), size=(-20, 104)), image("UI/panel", "#FFF3D6FF", sliced=True),
             children=[node("Header", rect(amin=(0, 1), pivot=(0, 1), pos=(16, -8), size=(360, 30)), text("", 22, SLATE, "MiddleLeft", outline=False)),
                       node("Text", rect(amin=(0, 1), pivot=(0, 1), pos=(16, -38), size=(360, 40)), text("", 17, "#50606BFF", "UpperLeft", outline=False)),
                       node("Requirement", rect(amin=(0, 0), pivot=(0, 0), pos=(16, 8), size=(360, 22)), text("", 16, "#B0621AFF", "MiddleLeft", outline=False)),
                       buy,
                       node("Owned", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-40, 0), size=(44, 44)), image("UI/checkmark", aspect=True), active=False)],
             active=False),
        upgrade,
    ])
    right["children"][-1]["children"].append(node("TooltipPoint", rect(amin=(0.5, 1), pivot=(0.5, 0.5), pos=(0, 40), size=(8, 8))))
    return window_shell(R, (1000, 540), [
        left, right,
        button(P, "Close", rect(amin=(1, 1), pivot=(0.5, 0.5), pos=(-6, -6), size=(60, 60)), "UI/button_red", label="×", font=36),
    ], {"type": "PartUpgradeWindow", "fields": fields}, pos=(0, -36))


def doubling_window():
    R = "PartDoublingWindow"
    P = f"{R}/Panel"
    E = f"{P}/Doubling"
    cont = button(P, "Continue", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 26), size=(260, 76)), "UI/button_green", label="继续")
    cont["components"].append(group(0))
    return window_shell(R, (640, 560), [
        node("Rays", rect(pos=(0, 30), size=(520, 520)), image("Rewards/rays", "#FFE27A66")),
        node("Header", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -24), size=(560, 52)), text("", 38), group(0),
             {"type": "FadeScaleAnimationUI", "fields": {"_uiContainerMain": f"{P}/Header:RectTransform", "_containerCanvas": f"{P}/Header:CanvasGroup",
                                                          "_startScale": [0.6, 0.6], "_endScale": [1, 1], "_animationTime": 0.3}}),
        node("Doubling", rect(pos=(0, 40), size=(200, 200)),
             {"type": "PartDoublingAnimationUI", "fields": {"_partImage": f"{E}/Part:Image", "_maskShineImage": f"{E}/MaskShine:Image",
                                                             "_lightingParticles": f"{E}/Lighting:UIParticleSystem",
                                                             "_partScaleEase": [[0, 0, 0, 3.5], [0.7, 1.1, 0.5, 0.5], [1, 1, 0, 0]]}},
             children=[node("Glow", rect(size=(320, 320)), image("Fx/soft_dot", "#FFE27A99")),
                       node("Part", stretch(), image(None, aspect=True)),
                       node("MaskShine", stretch(), image("Fx/soft_dot", "#FFFFFFFF")),
                       node("Lighting", rect(size=(10, 10)), particles(speed=(40, 160), size=(8, 20), radius=90, color="#FFF3B0FF"))]),
        node("Stars", rect(pos=(0, 40), size=(10, 10)), particles(sprite="Currencies/stars", life=(0.8, 1.6), speed=(60, 200), size=(14, 30), radius=120,
                                                                    color="#FFE27AFF")),
        node("Name", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 164), size=(560, 44)), text("", 32)),
        node("ExtraCopy", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 120), size=(560, 36)), text("", 24)),
        cont,
    ], {"type": "PartDoublingWindow", "fields": {
        "_continueButton": f"{P}/Continue:CustomButton", "_continueButtonCanvas": f"{P}/Continue:CanvasGroup",
        "_headerText": f"{P}/Header:Text", "_partNameText": f"{P}/Name:Text", "_extraCopyText": f"{P}/ExtraCopy:Text",
        "_headerAnimation": f"{P}/Header:FadeScaleAnimationUI", "_partDoublingAnim": f"{E}:PartDoublingAnimationUI",
        "_backgroundShine": f"{P}/Rays", "_stars": f"{P}/Stars:UIParticleSystem"}}, panel="UI/panel_dark")


def main():
    outputs = {
        "PopUps": (("pop_up_quit_game", quit_popup()), ("pop_up_not_enough_resources", not_enough_popup()),
                   ("pop_up_update_game_from_store", update_popup()), ("pop_up_exchange", gift_popup())),
        "PartUpgrade": (("part_upgrade_window", part_card()), ("part_doubling_window", doubling_window())),
    }
    for folder, files in outputs.items():
        os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
        for name, tree in files:
            with open(os.path.join(ROOT, folder, name + ".json"), "w", encoding="utf-8") as f:
                json.dump(tree, f, ensure_ascii=False, indent=1)
                f.write("\n")


if __name__ == "__main__":
    main()
