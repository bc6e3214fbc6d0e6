#!/usr/bin/env python3
"""Writes the widget layouts of content/UI (top bar, currency slot, tip bubble, tooltip).

Run from the repository root: python3 tools/widget_layouts/make_layouts.py
"""
import json
def rect(pos=(0,0), size=(100,100), anchor=(0.5,0.5), pivot=(0.5,0.5), amin=None, amax=None):
    return {"type":"RectTransform","fields":{"anchorMin":list(amin or anchor),"anchorMax":list(amax or anchor),"pivot":list(pivot),"anchoredPosition":list(pos),"sizeDelta":list(size)}}
def img(sprite, sliced=False, raycast=True):
    f={"sprite":sprite}
    if sliced: f["type"]="Sliced"
    if not raycast: f["raycastTarget"]=False
    return {"type":"Image","fields":f}
def label(size, outline):
    f={"fontSize":size,"alignment":"MiddleCenter","wordWrap":False,"monospaceDigits":True,"raycastTarget":False}
    if outline: f["outlineColor"]="#0D122EFF"; f["outlineWidth"]=2
    return {"type":"Text","fields":f}
def node(name, comps, children=None, active=None, rotation=None):
    o={"name":name,"components":comps}
    if active is not None: o["active"]=active
    if rotation is not None: o["transform"]={"rotation":rotation}
    if children: o["children"]=children
    return o
def slot(name, root, pos=(0,0), anchor=(0.5,0.5), add_active=True, star_bar=False):
    p=root+"/"+name if root else name
    kind="CurrencySlotStarAnimationUI" if star_bar else "CurrencySlotCoinsAnimationUI"
    anim={"_icon":p+"/Icon:RectTransform"}
    children=[node("Icon",[rect((-78,0),(64,64)), img("Currencies/coins")])]
    if star_bar:
        # The number sits higher to make room for the stage bar under it; the bright segment
        # over the bar marks the stars just gained and shrinks away.
        anim.update({"_customSlider":p+"/Bar:CustomSliderUI","_customSliderShine":p+"/Bar/Fill/Shine:RectTransform",
                     "_customSliderShineDuration":0.6,"_customSliderShineEase":"OutCubic"})
        children.append(node("Label",[rect((6,8),(120,34)), label(26,False)]))
        children.append(node("Bar",[rect((6,-15),(116,12)), img("TopBar/star_bar_track",True,False),
                {"type":"CustomSliderUI","fields":{"_fillRect":p+"/Bar/Fill:Image","m_WholeNumbers":True}}],
            [node("Fill",[rect((0,0),(-4,-4),amin=(0,0),amax=(1,1)),
                {"type":"Image","fields":{"sprite":"TopBar/star_bar_fill","type":"Filled","fillMethod":"Horizontal","raycastTarget":False}}],
                [node("Shine",[rect((0,0),(0,4),(1,0.5),(1,0.5),amin=(1,0),amax=(1,1)), img("TopBar/star_bar_shine",True,False)])])]))
    else:
        children.append(node("Label",[rect((6,0),(120,50)), label(30,False)]))
    children+=[node("Add",[rect((80,0),(44,44)), img("TopBar/plus"), {"type":"Button"}], active=None if add_active else False),
         node("TipAnchor",[rect((0,-34),(10,10)), {"type":"UITipAnchorComponent","fields":{"_anchor":p+"/TipAnchor:RectTransform",
             # the bubble takes the taps on it, and a tap anywhere else closes it
             "_isBlockingRaycast":True,"_isFullscreenTransparentButton":True}}])]
    return node(name,[rect(pos,(200,60),anchor), img("TopBar/slot",True),
        {"type":"CurrencySlot","fields":{"_currencyIcon":p+"/Icon:Image","_currencyLabel":p+"/Label:Text",
          "_uiButtonAddCurrency":p+"/Add:Button","_currencySlotAnimation":p+":"+kind,"_tipAnchor":p+"/TipAnchor:UITipAnchorComponent"}},
        {"type":kind,"fields":anim}], children)

json.dump(slot("CurrencySlot",""), open("content/UI/currency_slot.json","w"), indent=1, ensure_ascii=False)

R="TopPanel"
bar=node("TopPanel",[
  {"type":"RectTransform","fields":{"anchorMin":[0,1],"anchorMax":[1,1],"pivot":[0.5,1],"anchoredPosition":[0,0],"sizeDelta":[0,84]}},
  {"type":"CanvasGroup"},
  {"type":"CurrencyTopPanel","fields":{
    "_canvasGroup":R+":CanvasGroup","_background":R+"/Background",
    "_containerBackButton":R+"/BackContainer","_backButton":R+"/BackContainer:Button",
    "_containerPilotSkinsButton":R+"/PilotContainer","_pilotSkinsButton":R+"/PilotContainer:Button",
    "_containerStarRoadButton":R+"/StarRoadContainer","_starRoadButton":R+"/StarRoadContainer:Button",
    "_starRoadNewShine":R+"/StarRoadContainer/Shine","_starRoadBackgroundImage":R+"/StarRoadContainer:Image",
    "_starsCurrencySlot":R+"/StarsSlot:CurrencySlot","starRoadMark":R+"/StarRoadContainer/Badge:NotificationMark",
    "_windowNameLabel":R+"/Title:Text","_settingsButton":R+"/Settings","_uiCerrentSettingsImg":R+"/Settings/Icon:Image",
    "_uiCurrencyContainer":R+"/Currencies:RectTransform","_panelBackgroundRectTransform":R+"/Background:RectTransform"}}],
  [node("Background",[rect((0,0),(0,0),amin=(0,0),amax=(1,1)), img("TopBar/bar",True)]),
   node("BackContainer",[rect((54,-4),(76,76),(0,0.5)), img("UI/button_blue",True), {"type":"Button"}],
        [node("Arrow",[rect((-2,0),(34,40)), img("Tips/arrow")], rotation=90)]),
   # The pilot's wardrobe: the pilot's own helmet on a blue button, where the back button goes.
   node("PilotContainer",[rect((54,-4),(76,76),(0,0.5)), img("UI/button_blue",True), {"type":"Button"}],
        [node("Head",[rect((0,0),(56,56)), img("Pilot/rookie_Head")])]),
   node("StarRoadContainer",[rect((150,-4),(84,84),(0,0.5)), img("TopBar/star_road_default"), {"type":"Button"}],
        [node("Shine",[rect((0,0),(128,128)), img("TopBar/shine")]),
         node("Star",[rect((0,2),(56,56)), img("Currencies/stars")]),
         node("Badge",[rect((30,30),(30,30)), {"type":"NotificationMark","fields":{
              "_circle":R+"/StarRoadContainer/Badge/Circle:Image","_circleCounter":R+"/StarRoadContainer/Badge/Circle/Count:Text",
              "_flag":R+"/StarRoadContainer/Badge/Flag:Image","_flagText":R+"/StarRoadContainer/Badge/Flag/Text:Text"}}],
              [node("Circle",[rect((0,0),(30,30)), img("Badges/circle")],[node("Count",[rect((0,0),(30,30)), label(18,False)])], active=False),
               node("Flag",[rect((0,0),(66,28)), img("Badges/flag_red")],[node("Text",[rect((-3,0),(60,28)), label(16,False)])], active=False)])]),
   slot("StarsSlot", R, (300,-4), (0,0.5), add_active=False, star_bar=True),
   # The title starts after the back button and ends before the currency row (which takes the
   # right half of a 16:9 screen when it shows three slots).
   node("Title",[rect((104,-4),(400,60),(0,0.5),(0,0.5)), dict(label(34,True), fields=dict(label(34,True)["fields"], alignment="MiddleLeft"))]),
   node("Settings",[rect((-54,-4),(76,76),(1,0.5)), img("UI/button_grey",True), {"type":"Button"}],
        [node("Icon",[rect((0,0),(52,52)), img("TopBar/settings")])]),
   node("Currencies",[rect((-135,-4),(660,64),(1,0.5),(1,0.5)),
        {"type":"HorizontalLayoutGroup","fields":{"spacing":14,"childAlignment":"MiddleRight","childControlWidth":False,"childControlHeight":False,"childForceExpandWidth":False,"childForceExpandHeight":False}}],
        [slot("Slot", R+"/Currencies")])])
json.dump(bar, open("content/UI/top_bar.json","w"), indent=1, ensure_ascii=False)

# ---- tip bubble
R="TipBubble"
a, edge = 34, 56
spots=[((0,1),(edge,0),0),((0.5,1),(0,0),0),((1,1),(-edge,0),0),((1,0.8),(0,0),-90),((1,0.5),(0,0),-90),((1,0.2),(0,0),-90),
       ((1,0),(-edge,0),180),((0.5,0),(0,0),180),((0,0),(edge,0),180),((0,0.2),(0,0),90),((0,0.5),(0,0),90),((0,0.8),(0,0),90)]
arrows=[]
for i,(anc,off,r) in enumerate(spots):
    d={0:(0,1),180:(0,-1),-90:(1,0),90:(-1,0)}[r]
    pos=(off[0]+d[0]*(a-6), off[1]+d[1]*(a-6))
    arrows.append(node("Arrow%d"%i,[rect(pos,(a*1.4,a),anc,(0.5,1)), img("Tips/arrow")], active=False, rotation=r if r else None))
tip=node(R,[rect((0,0),(450,150)), {"type":"CanvasGroup"},
    {"type":"UITip","fields":{"_canvasGroup":R+":CanvasGroup","_animation":R+":UIBubbleWindowAnimation",
        "_bodyText":R+"/BodyText:Text","_layoutElement":R+"/BodyText:LayoutElement",
        "_arrowImages":[R+"/Arrow%d:Image"%i for i in range(12)]}},
    {"type":"UIBubbleWindowAnimation","fields":{"ContainerToAnimate":R+":RectTransform","WindowCanvas":R+":CanvasGroup"}}],
    [node("Body",[rect((0,0),(0,0),amin=(0,0),amax=(1,1)), img("Tips/bubble",True)])]+arrows+
    [node("BodyText",[rect((0,0),(-40,-36),amin=(0,0),amax=(1,1)),
        {"type":"Text","fields":{"fontSize":26,"alignment":"MiddleCenter","color":[0.16,0.2,0.3,1]}}, {"type":"LayoutElement"}])])
json.dump(tip, open("content/UI/tip_bubble.json","w"), indent=1, ensure_ascii=False)

# ---- floating tooltip: a dark rounded shadow with a white outlined text, rising from the centre
R="Tooltip"
tt=node(R,[rect((0,-120),(520,64)), {"type":"TooltipUI","fields":{"_uiTextTooltip":R+"/Text:Text","_uiImageShadow":R+"/Shadow:Image"}}],
    [node("Shadow",[rect((0,0),(0,0),amin=(0,0),amax=(1,1)), {"type":"Image","fields":{"sprite":"UI/panel_dark","type":"Sliced","color":"#FFFFFFD9","raycastTarget":False}}]),
     node("Text",[rect((0,0),(-24,-8),amin=(0,0),amax=(1,1)),
        {"type":"Text","fields":{"fontSize":28,"alignment":"MiddleCenter","wordWrap":False,"raycastTarget":False,"outlineColor":"#0D122EFF","outlineWidth":2}}])], active=False)
json.dump(tt, open("content/UI/tooltip.json","w"), indent=1, ensure_ascii=False)
