#!/usr/bin/env python3
"""Writes the missions window's layout to content/UI/Missions/missions_window.json (run after
changing it here).

Sizes are canvas units of the 1280x720 reference, y up from the bottom-left. The top bar (about
90 units) lies over the window's top edge."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "garage_layout"))
from make_layouts import BUTTON_COLORS, badge, image, node, rect, stretch, text  # noqa: E402

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "UI", "Missions")
W = "MissionsWindow"
TAB_H = 104
CARD = (156, 236)


def appear(path, start=(0, 40)):
    return {"type": "AnimationItemListAppear", "fields": {"_canvasGroup": f"{path}:CanvasGroup", "_durationTime": 0.25,
                                                          "_startAnchorValue": list(start), "_finalAnchorValue": [0, 0],
                                                          "_animationEase": "OutBack"}}


def bookmark():
    """One planet tab: biome icon, name, stars (or a lock), a check once every star is taken."""
    R = f"{W}/Planets/Viewport/Content/Bookmark"
    B = f"{R}/Body"
    return node(
        "Bookmark", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), size=(0, TAB_H)),
        {"type": "LayoutElement", "fields": {"preferredHeight": TAB_H}},
        {"type": "CustomButton", "fields": {"targetGraphic": f"{B}:Image", "colors": BUTTON_COLORS}},
        {"type": "PlanetBookmarkUI", "fields": {
            "_planetName": f"{B}/Name:Text", "_button": f"{R}:CustomButton",
            "_buttonOutlineImage": f"{B}/Outline:Image", "_buttonBackgroundImage": f"{B}:Image",
            "_planetBiomeSprite": f"{B}/Biome:Image", "_lockedStateParent": f"{B}/Locked",
            "_inProgressStateParent": f"{B}/InProgress", "_completeStateParent": f"{B}/Complete",
            "_uiImageCheck": f"{B}/Check:Image", "_missionNotificationMark": f"{B}/Badge:NotificationMark",
            "_progressStarCountText": f"{B}/Stars:Text", "_uiTooltipeRect": f"{B}/TipPoint:RectTransform",
            "_normalBackgroundColor": "#8FA3BFFF", "_selectedBackgroundColor": "#3D8BFFFF",
            "_normalOutlineColor": "#FFFFFF00", "_selectedOutlineColor": "#FFFFFFFF",
            "_planetNameNormalColor": "#DDE6F0FF", "_planetNameSelectedColor": "#FFFFFFFF",
            "_animationItemListAppear": f"{B}:AnimationItemListAppear"}},
        children=[node("Body", stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
                       image("Planets/tab", sliced=True, raycast=True), appear(B, (-60, 0)), children=[
            node("Outline", stretch((-3, -3, -3, -3)), image("Planets/tab_outline", sliced=True)),
            node("Biome", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(12, 0), size=(80, 80)), image(None, aspect=True)),
            node("Name", rect(amin=(0, 1), amax=(1, 1), pivot=(0, 1), pos=(104, -12), size=(-150, 40)), text("", 26, align="MiddleLeft")),
            node("InProgress", rect(amin=(0, 0), pivot=(0, 0), pos=(104, 14), size=(34, 34)), image("Planets/star_full", aspect=True)),
            node("Complete", rect(amin=(0, 0), pivot=(0, 0), pos=(104, 14), size=(34, 34)), image("Planets/star_full", aspect=True)),
            node("Stars", rect(amin=(0, 0), pivot=(0, 0), pos=(144, 12), size=(90, 38)), text("", 24, "#FFE27AFF", "MiddleLeft")),
            node("Locked", rect(amin=(0, 0), pivot=(0, 0), pos=(104, 10), size=(36, 40)), image("Planets/lock", aspect=True)),
            node("Check", rect(amin=(1, 0), pivot=(1, 0), pos=(-10, 10), size=(40, 40)), image("Planets/check", aspect=True)),
            badge(B, pos=(-10, -10)),
            node("TipPoint", rect(amin=(0.5, 1), pos=(0, 8), size=(8, 8))),
        ])])


def card():
    """One mission card: number on a top band tinted by the stars, three stars, difficulty, the go
    button over the whole card, a lock over a mission not reached yet."""
    R = f"{W}/Missions/Panel/Scroll/Viewport/Content/Card"
    C = f"{R}/Body"
    stars = [node(f"Star{i}", rect(pos=(-46 + 46 * i, -4 if i == 1 else -12), size=(42, 42)), image("Planets/star_empty", aspect=True))
             for i in range(3)]
    return node(
        "Card", rect(amin=(0, 1), pivot=(0, 1), size=CARD),
        {"type": "LayoutElement", "fields": {"preferredWidth": CARD[0], "preferredHeight": CARD[1]}},
        {"type": "AnimatedButtonWithGrayscale", "fields": {"targetGraphic": f"{C}:Image", "colors": BUTTON_COLORS,
                                                           "_uiImageButtonBackground": f"{C}:Image",
                                                           "_scalePressSize": 0.92, "_scaleUnPressSize": 1.05}},
        {"type": "PlanetMissionUI", "fields": {
            "_uiTextMissionNumber": f"{C}/Top/Number:Text", "_uiTextMissionDifficulty": f"{C}/Difficulty:Text",
            "_uiTextMissionLocked": f"{C}/LockedText:Text", "_uiImageLightBorder": f"{C}/Border:Image",
            "_uiImageBgTop": f"{C}/Top:Image", "_starSprite": "Planets/star_full", "_emptyStarSprite": "Planets/star_empty",
            "_starSpriteRenderers": [f"{C}/Stars/Star{i}:Image" for i in range(3)],
            "_goButton": f"{R}:AnimatedButtonWithGrayscale", "_lockedOverlay": f"{C}/Lock",
            "_tooltip": f"{C}/TipPoint:RectTransform", "_animationItemListAppear": f"{C}:AnimationItemListAppear",
            "_notificationMark": f"{C}/Badge:NotificationMark"}},
        children=[node("Body", stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
                       image("Planets/card", sliced=True, raycast=True), appear(C, (0, -50)), children=[
            node("Top", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -4), size=(-8, 112)),
                 image("Planets/card_top", sliced=True), children=[
                     node("Label", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -6), size=(140, 28)), text("任务", 20)),
                     node("Number", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 6), size=(140, 72)), text("", 60)),
                 ]),
            node("Stars", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -124), size=(150, 54)), children=stars),
            node("Difficulty", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 18), size=(150, 40)), text("", 26, outline=True)),
            node("Lock", stretch((3, 3, 3, 3)), image("Planets/card", "#0B1A2A99", sliced=True), children=[
                node("Icon", rect(pos=(0, 10), size=(58, 66)), image("Planets/lock", aspect=True)),
            ]),
            node("LockedText", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 20), size=(150, 36)), text("", 24, "#DDE6F0FF")),
            node("Border", stretch((-6, -6, -6, -6)), image("Planets/card_border", sliced=True), active=False),
            badge(C, pos=(-12, -12)),
            node("TipPoint", rect(amin=(0.5, 1), pos=(0, 20), size=(8, 8))),
        ])])


def title():
    T = f"{W}/Missions/Panel/Title"
    return node(
        "Title", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -14), size=(-28, 150)),
        {"type": "PlanetTitleUI", "fields": {
            "_planetName": f"{T}/Name:Text", "_planetProgressContainer": f"{T}/Progress",
            "_planetProgressText": f"{T}/Progress/Text:Text", "_planetSprite": f"{T}/Planet:Image",
            "_planetBiomeSprite": f"{T}/Biome:Image", "_planetBiomSpriteAlphaMain": 1, "_planetBiomSpriteAlphaNew": 0.45,
            "_rectTransform": f"{T}:RectTransform"}},
        children=[
            node("Planet", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(6, 0), size=(146, 146)), image(None, aspect=True)),
            node("Name", rect(amin=(0, 1), pivot=(0, 1), pos=(170, -20), size=(420, 56)), text("", 40, align="MiddleLeft")),
            node("Biome", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-10, 0), size=(84, 84)), image(None, aspect=True)),
            node("Progress", rect(amin=(0, 0), pivot=(0, 0), pos=(170, 22), size=(220, 50)),
                 image("UI/panel_dark", sliced=True), children=[
                     node("Star", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(8, 0), size=(38, 38)), image("Planets/star_full", aspect=True)),
                     node("Text", stretch((52, 2, 10, 2)), text("", 28, "#FFE27AFF", "MiddleLeft")),
                 ]),
        ])


def window():
    P = f"{W}/Planets"
    M = f"{W}/Missions/Panel"
    planets = node(
        "Planets", rect(amin=(0, 0), amax=(0, 1), pivot=(0, 0.5), pos=(20, -44), size=(300, -112)),
        image("UI/panel_dark", sliced=True, raycast=True),
        {"type": "ScrollRect", "fields": {"content": f"{P}/Viewport/Content:RectTransform", "viewport": f"{P}/Viewport:RectTransform",
                                          "horizontal": False, "vertical": True, "movementType": "Elastic", "inertia": True}},
        children=[node("Viewport", stretch((10, 10, 10, 10)), {"type": "RectMask", "fields": {}}, children=[
            node("Content", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), size=(0, 0)),
                 {"type": "VerticalLayoutGroup", "fields": {"padding": [6, 6, 6, 6], "spacing": 10, "childControlWidth": True,
                                                            "childControlHeight": True, "childForceExpandWidth": True,
                                                            "childForceExpandHeight": False}},
                 {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}},
                 children=[bookmark()])])])
    missions = node(
        "Missions", rect(amin=(0, 0), amax=(1, 1), pivot=(0.5, 0.5), pos=(170, -44), size=(-380, -112)), children=[
            node("Panel", stretch(), image("UI/panel", sliced=True, raycast=True), children=[
                title(),
                node("Divider", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -172), size=(-48, 4)), image(None, "#8897A655")),
                node("Scroll", rect(amin=(0, 0), amax=(1, 1), pivot=(0.5, 0), pos=(0, 0), size=(-24, -190)),
                     {"type": "ScrollRect", "fields": {"content": f"{M}/Scroll/Viewport/Content:RectTransform",
                                                       "viewport": f"{M}/Scroll/Viewport:RectTransform", "horizontal": True,
                                                       "vertical": False, "movementType": "Elastic", "inertia": True}},
                     {"type": "EmptyGraphic", "fields": {"raycastTarget": True}},
                     children=[node("Viewport", stretch((0, 0, 0, 0)), {"type": "RectMask", "fields": {}}, children=[
                         node("Content", rect(amin=(0, 0), amax=(0, 1), pivot=(0, 0.5), size=(0, 0)),
                              {"type": "HorizontalLayoutGroup", "fields": {"padding": [14, 14, 30, 40], "spacing": 12,
                                                                           "childAlignment": "UpperLeft",
                                                                           "childControlWidth": True, "childControlHeight": False,
                                                                           "childForceExpandWidth": False, "childForceExpandHeight": False}},
                              {"type": "ContentSizeFitter", "fields": {"horizontalFit": "PreferredSize"}},
                              children=[card()])])]),
                node("NotAvailable", rect(amin=(0, 0), amax=(1, 1), pivot=(0.5, 0.5), pos=(0, -90), size=(-80, -200)),
                     text("", 32, "#263238FF", outline=False)),
            ])])
    tooltip = node("Tooltip", rect(amin=(0, 0), pivot=(0.5, 0.5), pos=(640, 200), size=(460, 64)),
                   {"type": "TooltipUI", "fields": {"_uiTextTooltip": f"{W}/Tooltip/Text:Text", "_uiImageShadow": f"{W}/Tooltip:Image"}},
                   image("UI/panel_dark", color="#FFFFFFEE", sliced=True), children=[
                       node("Text", stretch((12, 6, 12, 6)), text("", 26, "#FFE27AFF")),
                   ], active=False)
    return node(
        W, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
        {"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": f"{W}/Missions", "WindowCanvas": f"{W}:CanvasGroup"}},
        {"type": "MissionsWindow", "fields": {
            "_planetsScrollRect": f"{P}:ScrollRect", "_missionsScrollRect": f"{M}/Scroll:ScrollRect",
            "_missionsListContent": f"{M}/Scroll/Viewport/Content:RectTransform",
            "_locationNotAvailableText": f"{M}/NotAvailable:Text", "_missionsPlanetTitle": f"{M}/Title:PlanetTitleUI",
            "_tooltipView": f"{W}/Tooltip:TooltipUI"}},
        children=[node("Background", stretch(), image(None, "#14213DFF", raycast=True)), planets, missions, tooltip])


# ---- the planet carousel: one scene template a biome, and the drag surface over it

PLANETS_OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "Planets")
BIOMES = ("terra", "sand", "ice", "cave", "acid", "dev")


def sprite(name, sprite_name, pos=(0, 0, 0), scale=1.0, order=0, color=None):
    fields = {"sprite": sprite_name, "sortingLayer": "MenuPlanetForeground", "sortingOrder": order}
    if color:
        fields["color"] = color
    return {"name": name, "transform": {"position": list(pos), "scale": [scale, scale, 1]},
            "components": [{"type": "SpriteRenderer", "fields": fields}]}


def carousel_layer(biome):
    """A planet with its atmosphere glow, and a moon, a rock and a cloud drifting in front of it.
    Sprites are 200 pixels a unit: the 320-pixel globe at scale 3.6 is about 5.8 units across."""
    L = f"Layer_{biome}"
    O = f"{L}/Objects"
    parallax = [sprite("Moon", f"Planets/moon_{biome}", (3.9, 2.3, 2), 1.6, 3),
                sprite("Rock", f"Planets/rock_{biome}", (-3.6, -2.2, 2), 2.2, 4),
                sprite("Cloud", "Planets/cloud", (3.0, -1.7, 2), 2.0, 5, "#FFFFFFCC")]
    children = [{"name": "Foreground", "transform": {"position": [0, -0.4, 0]}, "children": [
        sprite("Atmosphere", f"Planets/atmosphere_{biome}", (0, 0, 0), 3.8, 0),
        sprite("Planet", f"Planets/{biome}", (0, 0, 0), 3.6, 1)]}] + parallax
    renderers = ([f"{O}/Foreground/Atmosphere:SpriteRenderer", f"{O}/Foreground/Planet:SpriteRenderer"] +
                 [f"{O}/{p['name']}:SpriteRenderer" for p in parallax])
    fields = {"_foregroundObject": f"{O}/Foreground",
              "_foregroundAtmosphereRenderers": [f"{O}/Foreground/Atmosphere:SpriteRenderer"],
              "_parallaxObjects": [f"{O}/{p['name']}" for p in parallax],
              "_renderersList": renderers, "_objectsParent": O,
              "_moveObjectsParentCurve": {"keys": [[0, 0], [1, 1.2]]}}
    root = {"name": L, "components": [{"type": "VerticalParallaxLayer", "fields": fields}],
            "children": [{"name": "Objects", "children": children}]}
    if biome == "dev":
        children.append(sprite("Sign", "Planets/lock", (0, -0.4, 0), 3.0, 6))
        fields["_inDevelopText"] = f"{O}/Sign"
    return root


def carousel_surface():
    """The touch surface over the carousel: its canvas group blocks touches while scrolling is open."""
    S = "PlanetCarousel"
    return node(S, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
                {"type": "EmptyGraphic", "fields": {"raycastTarget": True}},
                {"type": "VerticalParallaxDragArea", "fields": {}})


def main():
    os.makedirs(OUT, exist_ok=True)
    os.makedirs(PLANETS_OUT, exist_ok=True)
    files = [(OUT, "missions_window", window()), (OUT, "planet_carousel", carousel_surface())]
    files += [(PLANETS_OUT, f"layer_{b}", carousel_layer(b)) for b in BIOMES]
    for folder, name, tree in files:
        with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
