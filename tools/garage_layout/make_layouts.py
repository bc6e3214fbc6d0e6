#!/usr/bin/env python3
"""Writes the garage's interface layouts under content/UI/Garage/ (run after changing them here).

Sizes are canvas units of the 1280x720 reference, y up from the bottom-left."""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "UI", "Garage")
BUTTON_COLORS = {"normalColor": "#FFFFFFFF", "highlightedColor": "#F2F2F2FF", "pressedColor": "#C8C8C8FF",
                 "selectedColor": "#FFFFFFFF", "disabledColor": "#A0A0A0FF", "colorMultiplier": 1, "fadeDuration": 0.1}


def rect(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"type": "RectTransform", "fields": {"anchorMin": list(amin), "anchorMax": list(amax or amin),
                                                 "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def stretch(inset=(0, 0, 0, 0)):
    l, b, r, t = inset
    return {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
                                                 "anchoredPosition": [(l - r) / 2, (b - t) / 2], "sizeDelta": [-(l + r), -(b + t)]}}


def image(sprite=None, color="#FFFFFFFF", sliced=False, raycast=False, aspect=False):
    f = {"color": color, "raycastTarget": raycast}
    if sprite:
        f["sprite"] = sprite
    if sliced:
        f["type"] = "Sliced"
    if aspect:
        f["preserveAspect"] = True
    return {"type": "Image", "fields": f}


def text(value, size=24, color="#FFFFFFFF", align="MiddleCenter", outline=True):
    f = {"text": value, "fontSize": size, "color": color, "alignment": align, "wordWrap": True, "raycastTarget": False}
    if outline:
        f["outlineColor"] = "#00000066"
        f["outlineWidth"] = 2
    return {"type": "Text", "fields": f}


def node(name, *components, children=(), active=True):
    n = {"name": name, "components": list(components)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def button(path, name, rt, sprite, label=None, icon=None, icon_size=44, kind="CustomButton", font=26):
    kids = []
    if icon:
        kids.append(node("Icon", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(14, 2), size=(icon_size, icon_size)) if label else rect(size=(icon_size, icon_size)),
                         image(icon, aspect=True)))
    if label is not None:
        kids.append(node("Label", stretch((icon_size + 14 if icon else 8, 6, 8, 6)), text(label, font)))
    return node(name, rt, image(sprite, sliced=True, raycast=True),
                {"type": kind, "fields": {"targetGraphic": f"{path}/{name}:Image", "colors": BUTTON_COLORS}}, children=kids)


def badge(path, pos=(-6, -6)):
    """A news badge at a button's upper right corner: a red flag with a word or a counting circle."""
    b = f"{path}/Badge"
    return node("Badge", rect(amin=(1, 1), pivot=(0.5, 0.5), pos=pos, size=(30, 30)),
                {"type": "NotificationMark", "fields": {"_circle": f"{b}/Circle:Image", "_circleCounter": f"{b}/Circle/Count:Text",
                                                        "_flag": f"{b}/Flag:Image", "_flagText": f"{b}/Flag/Text:Text"}},
                children=[node("Circle", rect(size=(30, 30)), image("Badges/circle"), children=[node("Count", stretch(), text("", 18))],
                               active=False),
                          node("Flag", rect(pos=(-10, 0), size=(66, 28)), image("Badges/flag_red"),
                               children=[node("Text", stretch((2, 0, 6, 0)), text("", 16))], active=False)])


def tip_point(pos=(0, 8)):
    """Where a tip's arrow points: just above the middle of the button's top edge."""
    return node("TipPoint", rect(amin=(0.5, 1), pivot=(0.5, 0.5), pos=pos, size=(8, 8)))


def round_button(path, name, pos, icon, extra=()):
    b = button(path, name, rect(amin=(0, 1), pivot=(0, 1), pos=pos, size=(84, 84)), "UI/button_blue", icon=icon, icon_size=56)
    b["children"] = b.get("children", []) + [badge(f"{path}/{name}")] + list(extra)
    return b


def screen():
    R = "RoverConstructorScreen"
    sections = []
    heads = ["cockpits", "wheels", "battery", "utility", "frames"]
    for i, tag in enumerate(heads):
        p = f"{R}/Parts/ItemsPanel/Content/Section{i}"
        grid4 = {"type": "GridLayoutGroup", "fields": {"cellSize": [68, 68], "spacing": [6, 6], "constraint": "FixedColumnCount",
                                                       "constraintCount": 3, "padding": [4, 4, 4, 4]}}
        top = dict(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1))
        sections.append(node(
            f"Section{i}", rect(size=(0, 44), **top),
            {"type": "LayoutElement", "fields": {"preferredHeight": 44}},
            {"type": "PartsCategorySelectUI", "fields": {
                "_headerText": f"{p}/Header/Title:Text", "_header": f"{p}/Header:RectTransform",
                "_childPartsLayoutElement": f"{p}:LayoutElement",
                "_availableParentRect": f"{p}/Cards:RectTransform", "_unavailableTextRect": f"{p}/LockedHeading:RectTransform",
                "_unavailableParentRect": f"{p}/LockedCards:RectTransform",
                "_notificationMark": f"{p}/Header/Badge:NotificationMark", "_partsCountText": f"{p}/Header/CountBadge/Count:Text",
                "_upgradeArrow": f"{p}/Header/UpgradeArrow:UpgradeArrowAnimationUI",
                # The header's look: a dimmer body and its own rim while closed, lit with a gold rim while open.
                "_outlineImage": f"{p}/Header/Outline:Image", "_bodyImage": f"{p}/Header:Image",
                "_normalOutlineColor": "#1D4FA6FF", "_normalBodyColor": "#D5E1F5FF",
                "_selectedOutlineColor": "#FFD54AFF", "_selectedBodyColor": "#FFFFFFFF",
                "_itemsPanel": f"{R}/Parts/ItemsPanel:RectTransform",
                "_cardTemplate": "Assets/UI/Garage/PartCard.prefab", "_headerTag": tag}},
            children=[
                node("Header", rect(size=(0, 40), **top),
                     image("GarageUI/section_header", sliced=True, raycast=True), children=[
                         node("Outline", stretch(), image("GarageUI/section_outline", "#1D4FA6FF", sliced=True)),
                         node("Chevron", rect(amin=(0, 0.5), pivot=(0.5, 0.5), pos=(22, 0), size=(20, 20)), image("GarageUI/chevron")),
                         node("Title", stretch((40, 2, 70, 2)), text("", 20, align="MiddleLeft")),
                         # The arrow while an owned part of the list can be upgraded with its cards.
                         node("UpgradeArrow", rect(amin=(1, 0.5), pivot=(0.5, 0.5), pos=(-56, 0), size=(22, 28)),
                              image("Cards/arrow_up", aspect=True),
                              {"type": "UpgradeArrowAnimationUI", "fields": {
                                  "_uiImageUpgradeAvailableArrow": f"{p}/Header/UpgradeArrow:Image", "_arrowMovementY": 4}},
                              active=False),
                         # The copies left to place, when the list has no news.
                         node("CountBadge", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-10, 0), size=(30, 30)),
                              image("GarageUI/count_badge"), children=[node("Count", stretch(), text("", 16))], active=False),
                         # News: the flag over the header's upper right corner, as on the buttons.
                         badge(f"{p}/Header", pos=(-34, -2)),
                     ]),
                node("Cards", rect(pos=(0, -44), size=(0, 0), **top), grid4),
                node("LockedHeading", rect(pos=(0, -44), size=(0, 28), **top), children=[
                    node("Label", stretch((12, 0, 8, 0)), text("未解锁", 18, "#B0BEC5FF", "MiddleLeft"))], active=False),
                node("LockedCards", rect(pos=(0, -44), size=(0, 0), **top), grid4),
            ]))
    M = f"{R}/Main"
    # Bubbles take the taps on them, and a tap anywhere else closes them.
    TAP_AWAY = {"_isBlockingRaycast": True, "_isFullscreenTransparentButton": True}
    play = button(M, "Play", rect(amin=(1, 0), pivot=(1, 0), pos=(-24, 24), size=(220, 84)), "UI/button_green",
                  label="开始", icon="GarageUI/play")
    play["components"].append({"type": "UITipAnchorComponent", "fields": {"_anchor": f"{M}/Play/TipPoint:RectTransform",
                                                                         "_body": "tutorial_campaign_button_animation", **TAP_AWAY}})
    # The play tip's arrow at the button's right half, so its bubble stays right of the grid.
    play["children"].append(tip_point((50, 8)))
    parts_button = button(M, "PartsButton", rect(amin=(0, 0), pivot=(0, 0), pos=(24, 24), size=(220, 84)), "UI/button_blue", label="零件")
    parts_button["components"].append({"type": "UITipAnchorComponent", "fields": {"_anchor": f"{M}/PartsButton/TipPoint:RectTransform",
                                                                                 "_body": "tutorial_start_constructor_descr", **TAP_AWAY}})
    # The arrow over the parts button bounces while some owned part can be upgraded with its cards.
    upgrade_arrow = node("UpgradeArrow", rect(amin=(0, 1), pivot=(0.5, 0), pos=(30, -6), size=(30, 36)),
                         image("Cards/arrow_up", aspect=True),
                         {"type": "UpgradeArrowAnimationUI", "fields": {"_uiImageUpgradeAvailableArrow": f"{M}/PartsButton/UpgradeArrow:Image",
                                                                        "_arrowMovementY": 12}},
                         active=False)
    parts_button["children"] += [badge(f"{M}/PartsButton"), tip_point(), upgrade_arrow]
    hint = button(M, "Hint", rect(amin=(1, 0), pivot=(1, 0), pos=(-260, 24), size=(84, 84)), "UI/button_blue", icon="GarageUI/hint", icon_size=52)
    hint["children"].append(badge(f"{M}/Hint"))
    # The buttons keep clear of a notch: both pages fit the screen's safe area.
    safe = {"type": "SafeAreaContainerUI", "fields": {}}
    main = node("Main", stretch(), safe, children=[
        play, parts_button, hint,
        # The planet of the active mission with its biome.
        node("Planet", rect(amin=(0, 1), pivot=(0, 1), pos=(24, -86), size=(360, 44)), children=[
            node("BiomeIcon", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(2, 0), size=(40, 40)), image(None, aspect=True)),
            node("Name", stretch((50, 0, 0, 0)), text("", 30, align="MiddleLeft")),
        ]),
        # Beside the mission list's button: the mission's number and its stars.
        node("Mission", rect(amin=(0, 1), pivot=(0, 1), pos=(118, -142), size=(200, 80)),
             {"type": "MainMenuPlanetSelectUI", "fields": {
                 "_missionName": f"{M}/Mission/Name:Text", "_starSprite": "Planets/star_full", "_emptyStarSprite": "Planets/star_empty",
                 "_starsList": [f"{M}/Mission/Stars/Star{i}:Image" for i in range(3)]}},
             children=[
                 node("Name", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, 0), size=(0, 40)), text("", 26, align="MiddleLeft")),
                 node("Stars", rect(amin=(0, 0), pivot=(0, 0), pos=(0, 4), size=(110, 34)), children=[
                     node(f"Star{i}", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(36 * i, 0), size=(34, 34)),
                          image("Planets/star_empty", aspect=True)) for i in range(3)]),
             ]),
        # The left column: the mission list, the shop and the weekly agendas (shown once they open).
        round_button(M, "Missions", (24, -140), "GarageUI/missions"),
        round_button(M, "Shop", (24, -240), "GarageUI/shop"),
        round_button(M, "Agendas", (24, -340), "GarageUI/agendas"),
    ])
    parts = node("Parts", stretch(), safe, active=False, children=[
        # The lists scroll inside the panel; the content grows with the open list.
        node("ItemsPanel", rect(amin=(0, 0), amax=(0, 1), pivot=(0, 0.5), pos=(12, -36), size=(252, -96)),
             image("UI/panel_dark", sliced=True, raycast=True), {"type": "RectMask", "fields": {}},
             {"type": "ScrollRect", "fields": {"content": f"{R}/Parts/ItemsPanel/Content:RectTransform",
                                               "viewport": f"{R}/Parts/ItemsPanel:RectTransform", "horizontal": False,
                                               "vertical": True, "movementType": "Clamped", "inertia": True}},
             children=[node("Content", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), size=(0, 0)),
                            {"type": "VerticalLayoutGroup", "fields": {"padding": [8, 8, 8, 8], "spacing": 6, "childControlWidth": True,
                                                                       "childControlHeight": True, "childForceExpandWidth": True,
                                                                       "childForceExpandHeight": False}},
                            {"type": "ContentSizeFitter", "fields": {"verticalFit": "PreferredSize"}},
                            children=sections)]),
        button(f"{R}/Parts", "Done", rect(amin=(1, 0), pivot=(1, 0), pos=(-24, 24), size=(220, 84)), "UI/button_green", label="确认"),
        button(f"{R}/Parts", "Delete", rect(amin=(1, 0), pivot=(1, 0), pos=(-260, 24), size=(84, 84)), "UI/button_red", icon="GarageUI/trash", icon_size=52),
    ])
    task = node("TaskList", rect(amin=(1, 1), pivot=(1, 1), pos=(-16, -86), size=(196, 140)),
                image("UI/panel_dark", sliced=True, raycast=True),
                {"type": "TaskListContainerUI", "fields": {"_uiTextHeader": f"{R}/TaskList/Header:Text",
                                                           "_uiContainerPackages": f"{R}/TaskList/Packages:RectTransform",
                                                           "_itemTemplate": "Assets/UI/Garage/TaskItem.prefab"}},
                children=[
                    node("Header", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -6), size=(-16, 36)), text("", 24)),
                    node("Packages", rect(amin=(0, 1), amax=(1, 1), pivot=(0.5, 1), pos=(0, -44), size=(-12, 90)),
                         {"type": "GridLayoutGroup", "fields": {"cellSize": [84, 84], "spacing": [8, 8], "constraint": "FixedColumnCount",
                                                                "constraintCount": 2, "childAlignment": "UpperCenter"}}),
                ])
    tooltip = node("Tooltip", rect(amin=(0, 0), pivot=(0.5, 0.5), pos=(640, 200), size=(460, 64)),
                   {"type": "TooltipUI", "fields": {"_uiTextTooltip": f"{R}/Tooltip/Text:Text", "_uiImageShadow": f"{R}/Tooltip:Image"}},
                   image("UI/panel_dark", color="#FFFFFFEE", sliced=True), children=[
                       node("Text", stretch((12, 6, 12, 6)), text("", 26, "#FFE27AFF")),
                   ], active=True)
    root = node(R, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
                {"type": "RoverConstructorScreen", "fields": {
                    "_mainStateParent": f"{R}/Main", "_partsStateParent": f"{R}/Parts",
                    "_uiButtonPlay": f"{R}/Main/Play:CustomButton", "_playImage": f"{R}/Main/Play:Image",
                    "_uiButtonRoverDelete": f"{R}/Parts/Delete:CustomButton", "_uiButtonHint": f"{R}/Main/Hint:CustomButton",
                    "_partsButton": f"{R}/Main/PartsButton:CustomButton", "_doneButton": f"{R}/Parts/Done:CustomButton",
                    "_mainToPlanetSelect": f"{M}/Mission:MainMenuPlanetSelectUI",
                    "_planetNameText": f"{M}/Planet/Name:Text", "_planetBiomeIcon": f"{M}/Planet/BiomeIcon:Image",
                    "_uiTextStart": f"{R}/Main/Play/Label:Text",
                    "_itemsPanel": f"{R}/Parts/ItemsPanel:RectTransform", "_uiTooltipHelper": f"{R}/TooltipHelper:RectTransform",
                    "_tooltip": f"{R}/Tooltip:TooltipUI", "_uiContainerTasks": f"{R}/TaskList:TaskListContainerUI",
                    "_gridMover": f"{R}/GridFit/GridArea:GridPartMoverUI",
                    "_uiContainerPartsCategoryButtons": [f"{R}/Parts/ItemsPanel/Content/Section{i}:PartsCategorySelectUI" for i in range(5)],
                    "_uiButtonPlanetSelect": f"{M}/Missions:CustomButton", "_mainToShopButton": f"{M}/Shop:CustomButton",
                    "_agendasButton": f"{M}/Agendas:CustomButton",
                    "_partsNotificationMark": f"{M}/PartsButton/Badge:NotificationMark",
                    "_missionsNotificationMark": f"{M}/Missions/Badge:NotificationMark",
                    "_shopNotificationMark": f"{M}/Shop/Badge:NotificationMark",
                    "_agendaNoticationMark": f"{M}/Agendas/Badge:NotificationMark",
                    "_hintsNotificationMark": f"{M}/Hint/Badge:NotificationMark",
                    "_partsUpgradeAvailable": f"{M}/PartsButton/UpgradeArrow:UpgradeArrowAnimationUI",
                    "_playBubbleTip": f"{M}/Play:UITipAnchorComponent", "_partsBubbleTip": f"{M}/PartsButton:UITipAnchorComponent",
                    "_uiHandController": f"{R}/Hand:TutorialPointersController", "_uiImageGrid": f"{R}/GridFit/GridArea:RectTransform",
                    "_gridCanvasScalerOverrider": f"{R}/GridFit:CanvasScalerOverrider",
                    "_gridScaleOverrider": f"{R}/GridFit:CanvasScalerOverrider",
                    "_partsScroll": f"{R}/Parts/ItemsPanel:ScrollRect",
                    "_partsScrollContent": f"{R}/Parts/ItemsPanel/Content:RectTransform",
                    "_uiContainerScrollViewPort": f"{R}/Parts/ItemsPanel:RectTransform"}},
                children=[
                    # The grid picture: the 12 x 7 cells of 60 units at full scale; its scaler shrinks it
                    # on screens narrower than 16:9, down to a 1080-wide fit.
                    node("GridFit", rect(size=(1280, 720)),
                         {"type": "CanvasScalerOverrider", "fields": {
                             "_overrideReferenceSizeDelta": [1275, 720], "_rootCanvasReferenceSizeDelta": [1080, 720],
                             "_stretchByWidth": True, "_stretchByHeight": False, "_fitInParentRect": True}},
                         children=[
                             node("GridArea", rect(pos=(0, 0), size=(720, 420)), {"type": "EmptyGraphic", "fields": {"raycastTarget": True}},
                                  {"type": "GridPartMoverUI", "fields": {}}),
                         ]),
                    main, parts, task,
                    node("TooltipHelper", rect(amin=(0.5, 0), pivot=(0.5, 0.5), pos=(-50, 66), size=(10, 10))),
                    tooltip,
                    hand(R),
                ])
    return root


def hand(R):
    """The garage's hand pointer over everything else; its fingertip is the pivot."""
    H = f"{R}/Hand/Pointer"
    return node("Hand", stretch(), {"type": "TutorialPointersController", "fields": {
        "_pointerCanvas": H, "_pointer": f"{H}/Hand:Image", "_circlePointer": f"{H}/Ring:Image", "_rollerPart": f"{H}/Part:Image",
        "_openPointerSprite": "GarageUI/hand_open", "_tapPointerSprite": "GarageUI/hand_tap"}},
                children=[node("Pointer", stretch(), active=False, children=[
                    node("Part", rect(amin=(0, 0), size=(64, 64)), image(None, "#FFFFFFB9", aspect=True), active=False),
                    node("Ring", rect(amin=(0, 0), size=(64, 64)), image("GarageUI/hand_ring", "#FFFFFF00")),
                    node("Hand", rect(amin=(0, 0), pivot=(0.37, 0.94), size=(72, 84)), image("GarageUI/hand_open")),
                ])])


def card():
    R = "PartCard"
    return node(R, rect(size=(68, 68)), image("GarageUI/card", sliced=True, raycast=True), {"type": "CanvasGroup", "fields": {"alpha": 1}},
                {"type": "ScrollPartMoverUI", "fields": {
                    "UiImagePart": f"{R}/Icon:Image", "_background": f"{R}:Image", "_group": f"{R}:CanvasGroup",
                    "_uiTextPartLevel": f"{R}/Level:Text", "_uiTextPartCount": f"{R}/CountMarker/Count:Text",
                    "_parentPartCount": f"{R}/CountMarker", "_newButton": f"{R}/NewMarker", "_lockMarker": f"{R}/Lock",
                    "_shine": f"{R}/Shine:Image", "_imageCanUpgrade": f"{R}/Upgrade:Image",
                    "_upgradeArrowAnimator": f"{R}/Upgrade:UpgradeArrowAnimationUI"}},
                children=[
                    node("Shine", rect(amin=(0, 0), amax=(1, 0), pivot=(0.5, 0), pos=(0, 3), size=(-10, 4)), image(None, "#2576FDFF")),
                    node("Icon", stretch((8, 14, 8, 6)), image(None, aspect=True)),
                    node("Level", rect(amin=(0, 0), amax=(1, 0), pivot=(0.5, 0), pos=(0, 2), size=(-8, 18)),
                         text("", 14, "#263238FF", "MiddleCenter", outline=False)),
                    node("CountMarker", rect(amin=(1, 1), pivot=(0.5, 0.5), pos=(-8, -8), size=(26, 26)), image("GarageUI/count_badge"),
                         children=[node("Count", stretch(), text("0", 16))]),
                    node("NewMarker", rect(amin=(0, 1), pivot=(0.5, 0.5), pos=(10, -10), size=(30, 30)),
                         image("GarageUI/new_badge", raycast=True)),
                    node("Lock", rect(pos=(18, 18), size=(24, 24)), image("GarageUI/lock")),
                    node("Upgrade", rect(amin=(0, 0), pivot=(0.5, 0.5), pos=(12, 16), size=(20, 24)), image("Cards/arrow_up", aspect=True),
                         {"type": "UpgradeArrowAnimationUI", "fields": {"_uiImageUpgradeAvailableArrow": f"{R}/Upgrade:Image",
                                                                        "_arrowMovementY": 4}},
                         active=False),
                ])


def task_item():
    R = "TaskItem"
    return node(R, rect(size=(84, 84)), image("GarageUI/task_slot", sliced=True, raycast=True),
                {"type": "TaskPartMoverUI", "fields": {"UiImagePart": f"{R}/Icon:Image", "_background": f"{R}:Image"}},
                {"type": "PackageTaskItemUI", "fields": {"_partMover": f"{R}:TaskPartMoverUI"}},
                children=[node("Icon", stretch((10, 10, 10, 10)), image(None, aspect=True))])


def hint_popup():
    R = "PopUpHint"
    P = f"{R}/Panel"
    dim = {"type": "CustomButton", "fields": {"transition": "None"}}
    return node(R, stretch(), {"type": "CanvasGroup", "fields": {"alpha": 1}},
                {"type": "UiDefaultWindowAnimation", "fields": {"ContainerToAnimate": P, "WindowCanvas": f"{R}:CanvasGroup"}},
                {"type": "PopUpHint", "fields": {"_uiButtonEmptyBack": f"{R}/EmptyBack:CustomButton", "_uiButtonBack": f"{P}/Back:CustomButton",
                                                 "_uiButtonPrev": f"{P}/Prev:CustomButton", "_uiButtonNext": f"{P}/Next:CustomButton",
                                                 "_uiTextHeader": f"{P}/Header:Text", "_uiTextInfo": f"{P}/Body:Text",
                                                 "_uiImageInfo": f"{P}/Picture:Image", "_sticker": f"{P}/Sticker/Image:Image"}},
                children=[
                    # The dimmed area around the panel: a tap there closes the window.
                    node("EmptyBack", stretch(), image(None, "#0B1A2A99", raycast=True), dim),
                    node("Panel", rect(size=(640, 440)), image("UI/panel", sliced=True, raycast=True), children=[
                        node("Header", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -18), size=(560, 48)), text("", 34, "#263238FF", outline=False)),
                        node("Picture", rect(amin=(0.5, 1), pivot=(0.5, 1), pos=(0, -74), size=(320, 160)), image(None, aspect=True)),
                        # The hint's sticker sits on the picture's upper right corner, tilted like a label.
                        node("Sticker", rect(amin=(0.5, 1), pivot=(0.5, 0.5), pos=(160, -82), size=(72, 72)), children=[
                            node("Image", rect(size=(72, 72)), image(None, aspect=True))], active=False),
                        node("Body", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 104), size=(560, 110)), text("", 24, "#263238FF", outline=False)),
                        button(P, "Prev", rect(amin=(0, 0.5), pivot=(0, 0.5), pos=(16, 40), size=(64, 64)), "UI/button_blue", label="<", font=30),
                        button(P, "Next", rect(amin=(1, 0.5), pivot=(1, 0.5), pos=(-16, 40), size=(64, 64)), "UI/button_blue", label=">", font=30),
                        button(P, "Back", rect(amin=(0.5, 0), pivot=(0.5, 0), pos=(0, 24), size=(220, 68)), "UI/button_green", label="确认"),
                    ]),
                ], active=False)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, tree in (("rover_constructor_screen", screen()), ("part_card", card()), ("task_item", task_item()),
                       ("pop_up_hint", hint_popup())):
        with open(os.path.join(OUT, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(tree, f, ensure_ascii=False, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main()
