#!/usr/bin/env python3
"""Writes the tutorial's layout, content/UI/Tutorial/tutorial_canvas.json (run after changing it here).

Two canvases over the interface: the shadow (sorted 50, above the screens and windows, below the
objects a step lifts at 250 and the curtain at 300) with its tap catcher and darkened background,
and the bubbles with the hand (sorted 260, above the lifted objects, taking no taps). Sizes are
canvas units of the 1280x720 reference, y up from the bottom-left; the race bubbles sit beside the
race screen's pedals, speedometer, battery gauge and cargo line."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "garage_layout"))
from make_layouts import image, node, rect, stretch, text  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "UI", "Tutorial")
R = "Tutorial"
BODY = "#263238FF"  # dark slate on the light bubble
SHADOW = "#0B1A2AB3"
ARROWS = {  # where the arrow sits on the bubble and which way its tip points
    "up": {"anchor": (0.5, 1), "pos": (0, 28), "rotation": 0},
    "down": {"anchor": (0.5, 0), "pos": (0, -28), "rotation": 180},
    "left": {"anchor": (0, 0.5), "pos": (-28, 0), "rotation": 90},
    "right": {"anchor": (1, 0.5), "pos": (28, 0), "rotation": -90},
}


def canvas(order, raycaster):
    comps = [stretch(), {"type": "Canvas", "fields": {"renderMode": "ScreenSpaceOverlay", "sortingOrder": order}},
             {"type": "CanvasScaler", "fields": {"uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1280, 720],
                                                 "matchWidthOrHeight": 1}}]
    if raycaster:
        comps.append({"type": "GraphicRaycaster"})
    return comps


def bubble(name, rt, arrow, size=24):
    """A speech bubble: the tips' rounded panel with its arrow and one text."""
    a = ARROWS[arrow]
    arrow_node = node("Arrow", rect(amin=a["anchor"], pivot=(0.5, 1), pos=a["pos"], size=(47.6, 34)), image("Tips/arrow"))
    if a["rotation"]:
        arrow_node["transform"] = {"rotation": a["rotation"]}
    return node(name, rt, children=[
        node("Body", stretch(), image("Tips/bubble", sliced=True)),
        arrow_node,
        node("Text", stretch((22, 14, 22, 14)), text("", size, BODY, outline=False)),
    ])


def start_race():
    """The first race's bubbles, each beside the control it explains."""
    P = f"{R}/Over/StartRace"
    return node("StartRace", stretch(), {"type": "TutorialPreviewObjectAnimation"}, children=[
        bubble("Brake", rect(amin=(0, 0), pivot=(0, 0.5), pos=(192, 128), size=(300, 96)), "left"),
        bubble("Gas", rect(amin=(1, 0), pivot=(1, 0.5), pos=(-192, 128), size=(300, 96)), "right"),
        bubble("Speedometer", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 226), size=(280, 80)), "down"),
        bubble("Battery", rect(amin=(0, 1), pivot=(0.5, 1), pos=(250, -124), size=(340, 96)), "up"),
        bubble("Cargo", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -180), size=(300, 80)), "up"),
    ], active=False), {
        "_startRacePreviewObject": P,
        "_startRaceLeftDescriptionText": f"{P}/Brake/Text:Text",
        "_startRaceRightDescriptionText": f"{P}/Gas/Text:Text",
        "_startRaceSpeedometerText": f"{P}/Speedometer/Text:Text",
        "_batteryIndicatorText": f"{P}/Battery/Text:Text",
        "_cargoInfoText": f"{P}/Cargo/Text:Text",
    }


def hand():
    """The tutorial's hand pointer; its fingertip is the pivot."""
    H = f"{R}/Over/Hand/Pointer"
    return node("Hand", stretch(), {"type": "TutorialPointersController", "fields": {
        "_pointerCanvas": H, "_pointer": f"{H}/Hand:Image", "_circlePointer": f"{H}/Ring:Image", "_rollerPart": f"{H}/Part:Image",
        "_openPointerSprite": "GarageUI/hand_open", "_tapPointerSprite": "GarageUI/hand_tap"}},
        children=[node("Pointer", stretch(), children=[
            node("Part", rect(amin=(0, 0), size=(90, 90)), image(None, "#FFFFFF00", aspect=True), active=False),
            node("Ring", rect(amin=(0, 0), size=(64, 64)), image("GarageUI/hand_ring", "#FFFFFF00")),
            node("Hand", rect(amin=(0, 0), pivot=(0.37, 0.94), size=(72, 84)), image("GarageUI/hand_open")),
        ], active=False)])


def layout():
    race, race_fields = start_race()
    # the wheel-upgrade bubbles are placed by the steps beside what they point at
    part_tap = bubble("PartTap", rect(amin=(0, 0), pivot=(0, 0.5), size=(220, 76)), "left", 26)
    part_tap["components"].append({"type": "TutorialPreviewObjectAnimation"})
    part_tap["active"] = False
    button_tap = bubble("ButtonTap", rect(amin=(0, 0), pivot=(0.5, 0.5), size=(240, 76)), "down", 26)
    button_tap["components"].append({"type": "TutorialPreviewObjectAnimation"})
    button_tap["active"] = False
    fields = {
        "_shadowCanvas": f"{R}/Shadow", "_shadowButton": f"{R}/Shadow/Catcher:Button",
        "_backgroundImage": f"{R}/Shadow/Background", "_pointerController": f"{R}/Over/Hand:TutorialPointersController",
        "_wheelBasicUpgradePartTapPreviewObject": f"{R}/Over/PartTap", "_wheelBasicUpgradePartTapText": f"{R}/Over/PartTap/Text:Text",
        "_wheelBasicUpgradePartButtonTapPreviewObject": f"{R}/Over/ButtonTap",
        "_wheelBasicUpgradePartButtonTapText": f"{R}/Over/ButtonTap/Text:Text",
    }
    fields.update(race_fields)
    return node(R, {"type": "TutorialManager", "fields": fields}, children=[
        node("Shadow", *canvas(50, True), children=[
            # takes every tap that misses the lifted objects; a step that allows it ends on one
            node("Catcher", stretch(), image(None, "#00000000", raycast=True),
                 {"type": "Button", "fields": {"targetGraphic": f"{R}/Shadow/Catcher:Image", "transition": "None"}}),
            node("Background", stretch(), image(None, SHADOW)),
        ], active=False),
        node("Over", *canvas(260, False), children=[race, part_tap, button_tap, hand()]),
    ])


def main():
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "tutorial_canvas.json"), "w", encoding="utf-8") as f:
        json.dump(layout(), f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
