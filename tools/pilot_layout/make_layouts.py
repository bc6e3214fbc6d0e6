#!/usr/bin/env python3
"""Writes the pilot's wardrobe layout to content/UI/Pilot/pilot_info_window.json (run after changing
it here).

Sizes are canvas units of the 1280x720 reference, y up from the bottom-left. The top bar (about
90 units) lies over the window's top edge. The interface pilot stands in the same pose as the race
pilot: each body image sits where the race figure's renderer does, scaled up."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "garage_layout"))
from make_layouts import BUTTON_COLORS, image, node, rect, stretch, text  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "UI", "Pilot")
W = "PilotInfoWindow"
G = f"{W}/Panel/Group"
ROW = f"{G}/Scroll/Viewport/Content/RowTemplate"

# Body elements back to front: (element, position of the race figure in units, svg size, rotation)
BODY = [
    ("BackFoot", (0.3375, -0.0875), (8.5, 5.0), 0), ("BackArm", (-0.0125, 0.30), (5.5, 11.0), 20),
    ("BackForearm", (0.125, 0.1875), (10.0, 5.0), 0), ("BackLeg", (0.1125, -0.0125), (15.0, 6.5), 0),
    ("Neck", (0.0125, 0.5625), (6.0, 4.0), 0), ("Torso", (0.0, 0.30), (17.0, 20.0), 0), ("Ass", (-0.025, -0.025), (15.0, 8.0), 0),
    ("Belly", (0.025, 0.075), (14.0, 7.0), 0), ("Head", (0.0, 0.6875), (19.0, 19.0), 0), ("Leg", (0.15, -0.05), (15.0, 6.5), 0),
    ("Foot", (0.375, -0.125), (8.5, 5.0), 0), ("Arm", (0.0625, 0.275), (5.5, 11.0), 20), ("ForeArm", (0.1875, 0.15), (10.0, 5.0), 0),
]
FIELD = {"Arm": "_armSR", "Ass": "_assSR", "BackArm": "_backArmSR", "BackFoot": "_backFootSR", "BackForearm": "_backForearmSR",
         "BackLeg": "_backLegSR", "Belly": "_bellySR", "Foot": "_footSR", "ForeArm": "_foreArmSR", "Head": "_headSR",
         "Leg": "_legSR", "Neck": "_neckSR", "Torso": "_torsoSR"}
SPRITE = {"Arm": "Arm", "Ass": "Ass", "BackArm": "BackArm", "BackFoot": "BackFoot", "BackForearm": "BackForearm", "BackLeg": "BackLeg",
          "Belly": "Belly", "Foot": "Foot", "ForeArm": "ForeArm", "Head": "Head", "Leg": "Leg", "Neck": "Neck", "Torso": "Torso"}


def pilot(path, name, pos, units, custom):
    """units: canvas units a world unit (the race sprites are 64 pixels a unit, drawn at 1.25)."""
    P = f"{path}/{name}"
    px = units / 64 * 1.25
    kids = []
    for el, (x, y), (w, h), rot in BODY:
        rt = rect(pos=(x * units, y * units - 0.3 * units), size=(w * px, h * px))
        kids.append(node(el, rt, image(f"Pilot/rookie_{SPRITE[el]}", aspect=True)))
    fields = {FIELD[el]: f"{P}/{el}:Image" for el, *_ in BODY}
    fields.update({"CustomSkinUpdate": custom, "_showSkinDetails": True})
    return node(name, rect(amin=(0.5, 0.5), pos=pos, size=(0.6 * units, 1.2 * units)), {"type": "PilotSkinnerUI", "fields": fields},
                children=kids)


def appear(path, start, duration):
    """A list item's appear on the node at `path`: it fades in while sliding up from `start`. The
    item's own layout place is its parent's; only this inner node moves."""
    return ({"type": "CanvasGroup", "fields": {"alpha": 1}},
            {"type": "AnimationItemListAppear", "fields": {"_canvasGroup": f"{path}:CanvasGroup", "_durationTime": duration,
                                                           "_startFadeValue": 0, "_finalFadeValue": 1,
                                                           "_startAnchorValue": list(start), "_finalAnchorValue": [0, 0],
                                                           "_animationEase": "OutBack"}})


def selector(name, label):
    S = f"{ROW}/Body/{name}"
    return node(name, rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, 0), size=(132, 112)),
                {"type": "LayoutElement", "fields": {"preferredHeight": 112, "preferredWidth": 132}},
                image("UI/panel", "#FFFFFF00", sliced=True, raycast=True),
                {"type": "CustomButton", "fields": {"targetGraphic": f"{S}/Body/Inner:Image", "colors": BUTTON_COLORS}},
                {"type": "SkinPartSelectorUI", "fields": {"_selectButton": f"{S}:CustomButton", "_lockMarker": f"{S}/Body/Lock",
                                                          "_selectionMarker": f"{S}/Body/Selected", "_icon": f"{S}/Body/Icon:Image",
                                                          "_appearAnimation": f"{S}/Body:AnimationItemListAppear"}},
                children=[node("Body", stretch(), *appear(f"{S}/Body", (0, -30), 0.18), children=[
                    node("Selected", stretch((-5, -5, -5, -5)), image("UI/button_green", "#FFFFFFFF", sliced=True), active=False),
                    node("Inner", stretch((6, 6, 6, 6)), image("UI/panel", sliced=True)),
                    node("Icon", rect(pos=(0, 8), size=(84, 72)), image(None, aspect=True)),
                    node("Label", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(120, 26)), text(label, 18, "#263238FF", outline=False)),
                    node("Lock", stretch((6, 6, 6, 6)), image("UI/panel_dark", "#0B1A2ACC", sliced=True), active=False),
                ])], active=False)


def row_template():
    B = f"{ROW}/Body"
    return node("RowTemplate", rect(amin=(0, 1), pivot=(0, 1), size=(150, 400)),
                {"type": "LayoutElement", "fields": {"preferredWidth": 150, "preferredHeight": 400}},
                {"type": "SkinVariantUI", "fields": {"_helmetSelector": f"{B}/Helm:SkinPartSelectorUI",
                                                     "_chestSelector": f"{B}/Chest:SkinPartSelectorUI",
                                                     "_pantsSelector": f"{B}/Pants:SkinPartSelectorUI",
                                                     "_uiTextSkinName": f"{B}/Title:Text",
                                                     "_appearAnimation": f"{B}:AnimationItemListAppear"}},
                children=[node("Body", stretch(), image("UI/panel_dark", sliced=True), *appear(B, (0, -60), 0.25),
                               {"type": "VerticalLayoutGroup", "fields": {"padding": [8, 8, 40, 8], "spacing": 10, "childAlignment": "UpperCenter",
                                                                          "childControlWidth": False, "childControlHeight": False,
                                                                          "childForceExpandWidth": False, "childForceExpandHeight": False}},
                               children=[node("Title", rect(amin=(0.5, 1), pivot=(0.5, 1), size=(140, 28)),
                                              {"type": "LayoutElement", "fields": {"ignoreLayout": True}}, text("", 18)),
                                         selector("Helm", "头盔"), selector("Chest", "上衣"), selector("Pants", "裤子")])],
                active=False)


def window():
    P = f"{W}/Panel"
    scroll = node("Scroll", rect(amin=(0, 0), amax=(1, 1), pivot=(0.5, 0.5), pos=(170, 0), size=(-360, -20)),
                  {"type": "ScrollRect", "fields": {"content": f"{G}/Scroll/Viewport/Content:RectTransform",
                                                    "viewport": f"{G}/Scroll/Viewport:RectTransform", "horizontal": True,
                                                    "vertical": False, "movementType": "Elastic", "inertia": True}},
                  {"type": "EmptyGraphic", "fields": {"raycastTarget": True}},
                  children=[node("Viewport", stretch(), {"type": "RectMask", "fields": {}}, children=[
                      node("Content", rect(amin=(0, 0), amax=(0, 1), pivot=(0, 0.5), size=(0, 0)),
                           {"type": "HorizontalLayoutGroup", "fields": {"padding": [10, 10, 14, 14], "spacing": 12,
                                                                        "childAlignment": "MiddleLeft",
                                                                        "childControlWidth": True, "childControlHeight": False,
                                                                        "childForceExpandWidth": False, "childForceExpandHeight": False}},
                           {"type": "ContentSizeFitter", "fields": {"horizontalFit": "PreferredSize"}},
                           children=[row_template()])])])
    group = node("Group", stretch(),
                 {"type": "PilotSkinWindowGroup", "fields": {
                     "_randomButton": f"{P}/Random:CustomButton", "SkinVariantUIPrefab": f"{ROW}:SkinVariantUI",
                     "_rowsParent": f"{G}/Scroll/Viewport/Content", "_mainPilotSkinner": f"{P}/Stage/Pilot:PilotSkinnerUI",
                     "_scrollRect": f"{G}/Scroll:ScrollRect"}},
                 children=[scroll])
    stage = node("Stage", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(24, 30), size=(320, 440)), image("UI/panel_dark", sliced=True),
                 children=[node("Title", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -12), size=(280, 44)), text("", 30)),
                           node("Glow", rect(pos=(0, -20), size=(260, 260)), image("Fx/soft_dot", "#5DA9E966")),
                           pilot(f"{P}/Stage", "Pilot", (-30, -20), 330, True)])
    panel = node("Panel", rect(amin=(0, 0), amax=(1, 1), pos=(0, -44), size=(-40, -112)), image("UI/panel", sliced=True, raycast=True),
                 children=[group, stage,
                           node("Random", rect(amin=(0, 0), pivot=(0, 0), pos=(24, 18), size=(150, 60)), image("UI/button_blue", sliced=True, raycast=True),
                                {"type": "CustomButton", "fields": {"targetGraphic": f"{P}/Random:Image", "colors": BUTTON_COLORS}},
                                children=[node("Label", stretch((8, 4, 8, 4)), text("随机", 26))]),
                           node("Apply", rect(amin=(0, 0), pivot=(0, 0), pos=(194, 18), size=(150, 60)), image("UI/button_green", sliced=True, raycast=True),
                                {"type": "CustomButton", "fields": {"targetGraphic": f"{P}/Apply:Image", "colors": BUTTON_COLORS}},
                                children=[node("Label", stretch((8, 4, 8, 4)), text("", 26))])])
    return node(
        W, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
        {"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": P, "WindowCanvas": f"{W}:CanvasGroup"}},
        {"type": "PilotInfoWindow", "fields": {"_applyButton": f"{P}/Apply:CustomButton", "_applyText": f"{P}/Apply/Label:Text",
                                               "_pilotTitle": f"{P}/Stage/Title:Text", "_clothesWindowGroup": f"{G}:PilotSkinWindowGroup"}},
        children=[node("Background", stretch(), image(None, "#14213DFF", raycast=True)), panel], active=False)


SW = "PilotStatsWindow"
SP = f"{SW}/Panel"


def stats_window():
    def row(name, y):
        return node(name, rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, y), size=(-60, 50)), children=[
            node("Label", rect(amin=(0, 0.5), pivot=(0, 0.5), size=(300, 44)), text("", 28, "#263238FF", "MiddleLeft", outline=False)),
            node("Value", rect(amin=(1, 0.5), pivot=(1, 0.5), size=(220, 44)), text("", 30, "#263238FF", "MiddleRight", outline=False))])
    return node(
        SW, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
        {"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": SP, "WindowCanvas": f"{SW}:CanvasGroup"}},
        {"type": "PilotStatsWindow", "fields": {
            "_closeButton": f"{SP}/Close:CustomButton", "_backgroundCloseButton": f"{SW}/Dim:CustomButton",
            "_nameField": f"{SP}/Name:InputField", "_header": f"{SP}/Header:Text", "_statisticsHeader": f"{SP}/Statistics:Text",
            "_distanceLabel": f"{SP}/Distance/Label:Text", "_distanceValue": f"{SP}/Distance/Value:Text",
            "_partsLabel": f"{SP}/Parts/Label:Text", "_partsValue": f"{SP}/Parts/Value:Text"}},
        children=[node("Dim", stretch(), image(None, "#0B1A2AAA", raycast=True),
                       {"type": "CustomButton", "fields": {"targetGraphic": f"{SW}/Dim:Image", "colors": BUTTON_COLORS}}),
                  node("Panel", rect(pos=(0, -30), size=(640, 440)), image("UI/panel", sliced=True, raycast=True), children=[
                      node("Header", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -16), size=(500, 60)), text("", 38)),
                      node("Avatar", rect(amin=(0, 1), pivot=(0, 1), pos=(30, -90), size=(110, 110)), image("UI/panel_dark", sliced=True),
                           children=[node("Head", rect(size=(80, 80)), image("Pilot/rookie_Head", aspect=True))]),
                      node("Name", rect(amin=(0, 1), amax=(1, 1), pivot=(0, 1), pos=(160, -118), size=(-190, 56)),
                           image("UI/panel_dark", sliced=True, raycast=True),
                           {"type": "InputField", "fields": {"targetGraphic": f"{SP}/Name:Image", "colors": BUTTON_COLORS,
                                                             "textComponent": f"{SP}/Name/Text:Text", "characterLimit": 16}},
                           children=[node("Text", stretch((14, 4, 54, 4)), text("", 30, align="MiddleLeft")),
                                     node("Pen", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-12, 0), size=(32, 32)),
                                          image("UI/icon_edit", "#FFFFFFCC", aspect=True))]),
                      node("Statistics", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -220), size=(500, 44)), text("", 30)),
                      row("Distance", -270), row("Parts", -326),
                      node("Close", rect(amin=(1, 1), pivot=(0.5, 0.5), pos=(-10, -10), size=(64, 64)), image("UI/button_red", sliced=True, raycast=True),
                           {"type": "CustomButton", "fields": {"targetGraphic": f"{SP}/Close:Image", "colors": BUTTON_COLORS}},
                           children=[node("Icon", rect(size=(36, 36)), image("TopBar/close", aspect=True))]),
                  ])], active=False)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, tree in (("pilot_info_window", window()), ("pilot_stats_window", stats_window())):
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
