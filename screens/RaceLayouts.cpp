/*
 * Builds the race HUD and the pause, finish, checkpoint-proposal and repair windows as object
 * trees in code, with positions, sprites and colours written in place. Small helpers create the
 * nodes, and each builder then stores the widgets it made in the fields of the screen or window
 * component, which drives them later. Sibling order is draw and tap order, so the sequence of
 * creation calls inside a builder matters. Every builder leaves its root inactive, so something
 * else has to activate it. The two public install functions both go through Install, which builds
 * the HUD, fills the window slots of UIManager that are still empty and connects the tutorial and
 * first-input handling.
 */
#include "screens/RaceLayouts.h"

#include "core/flow/RaceScreen.h"
#include "engine/base/Log.h"
#include "engine/render/Material.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "progression/tutorial/TutorialManager.h"
#include "rover/race/InputController.h"
#include "ui/UIManager.h"
#include "ui/widgets/Layouts.h"

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;
using C = eui::ColorF;

namespace {
using LayoutKit::Img;
using LayoutKit::Label;
using LayoutKit::Node;
// Makes a child that covers its parent and follows its size. Callers that need a band or a strip
// instead change the anchors and size delta afterwards.
GameObject* Full(GameObject* parent, const std::string& name) {
    auto* o = GameObject::Create(name, parent);
    o->AddComponent<eui::RectTransform>()->Stretch();
    return o;
}
// Adds an image with a colour and no sprite. It leaves raycastTarget alone, so a caller that wants
// taps to pass through has to switch it off on the returned image.
eui::Image* Plain(GameObject* o, C c) {
    auto* i = o->AddComponent<eui::Image>();
    i->color = c;
    return i;
}
eui::Text* LabelNode(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float font, Vector2 anchor = {0.5f, 0.5f},
                     eui::TextAnchor align = eui::TextAnchor::MiddleCenter) {
    return Label(Node(parent, name, pos, size, anchor), font, align);
}
// Builds a slider that serves purely as a gauge: it isn't interactable and has no transition, so
// it moves just when code sets its value. The slider resizes the Fill object through fillRect,
// which is why the fill is a child of its own and not part of the track image.
eui::Slider* Bar(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, Vector2 anchor, C fill) {
    auto* o = Node(parent, name, pos, size, anchor);
    Img(o, "UI/bar_track", eui::ImageType::Sliced);
    auto* fo = Full(o, "Fill");
    auto* f = Img(fo, "UI/bar_fill", eui::ImageType::Sliced);
    f->color = fill;
    f->raycastTarget = false;
    auto* s = o->AddComponent<eui::Slider>();
    s->fillRect = eui::RectOf(fo);
    s->targetGraphic = f;
    s->interactable = false;
    s->transition = eui::Transition::None;
    return s;
}
// Puts the image and the button component on the same object and links them through targetGraphic,
// so B can be any button type that has that field. Callers add labels and icons as children of the
// returned button's object.
template <typename B>
B* ButtonNode(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, const std::string& sprite, Vector2 anchor = {0.5f, 0.5f},
              eui::ImageType type = eui::ImageType::Sliced) {
    auto* o = Node(parent, name, pos, size, anchor);
    auto* img = Img(o, sprite, type);
    auto* b = o->AddComponent<B>();
    b->targetGraphic = img;
    return b;
}
// Splits a pedal into a fixed touch area and a separate picture. The button sits on the outer
// object with the EmptyGraphic, while the picture is a child that may be scaled without changing
// where the finger is accepted.
RoverControlButton* Pedal(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, const std::string& sprite, Vector2 anchor) {
    auto* o = Node(parent, name, pos, size, anchor);
    o->AddComponent<eui::EmptyGraphic>();  // the whole pedal takes the finger, the squashed image too
    auto* imageObject = Full(o, "Image");
    auto* image = Img(imageObject, sprite);
    image->raycastTarget = false;
    // With the pivot on the bottom edge, squashing the picture lowers its top and keeps its foot
    // in place. BuildRaceScreen moves this pivot back to the centre for the boost button.
    eui::RectOf(imageObject)->SetPivot({0.5f, 0});
    auto* b = o->AddComponent<RoverControlButton>();
    b->_targetGraphic = image;
    return b;
}
// The component lives on a zero-size host that stays active, and the visible part is the Pointer
// child. Hiding the child therefore doesn't switch off the component that has to show it again.
DistancePointerUI* Pointer(GameObject* band, const std::string& name, const std::string& icon, float x) {
    auto* host = Node(band, name, {x, 0}, {0, 0}, {1, 0.5f});
    auto* p = host->AddComponent<DistancePointerUI>();
    auto* group = Node(host, "Pointer", {-80, 0}, {150, 64});
    auto* cg = group->AddComponent<eui::CanvasGroup>();
    cg->blocksRaycasts = false;
    Img(group, "RaceHud/pointer")->raycastTarget = false;
    Img(Node(group, "Icon", {-44, 0}, {40, 40}), icon)->raycastTarget = false;
    p->_uiTextDistance = LabelNode(group, "Distance", {14, 0}, {90, 40}, 24);
    p->_uiCanvasRefuelPointer = cg;
    // The band is shared by the three pointers and gives them the zone they move in, so it must
    // have its final anchors before anything measures it.
    p->_pointerMovingZone = band;
    // The group starts both transparent and inactive; both have to be undone before the pointer
    // can be seen.
    cg->alpha = 0;
    group->SetActive(false);
    return p;
}
// Used for the restart and the empty-fuel proposals, which therefore have the same size and the
// same place on screen. Shown together they would cover each other. The message and label texts
// are left for the view to fill.
RestartProposalUI* Proposal(GameObject* parent, const std::string& name) {
    // a line that says what happened and what the button does, over the button
    auto* o = Node(parent, name, {0, -80}, {520, 170});
    auto* view = o->AddComponent<RestartProposalUI>();
    Img(o, "UI/panel_dark", eui::ImageType::Sliced);
    view->_uiTextMessage = LabelNode(o, "Message", {0, 38}, {480, 70}, 26);
    view->_uiTextMessage->wordWrap = true;
    auto* b = ButtonNode<CustomButton>(o, "Button", {0, -40}, {320, 70}, "UI/button_green");
    view->_uiButtonRestart = b;
    view->_uiTextRestart = LabelNode(b->GetGameObject(), "Label", {0, 0}, {300, 60}, 28);
    o->SetActive(false);
    return view;
}
}  // namespace

// Builds the HUD from back to front: a child created earlier lies under the later ones. The
// returned parts point at components inside the tree and don't keep it alive by themselves in any
// way shown here, so use them while the screen exists.
RaceHudParts BuildRaceScreen(GameObject* parent) {
    RaceHudParts parts;
    auto* root = Full(parent, "RaceScreen");
    root->AddComponent<eui::CanvasGroup>();
    auto* screen = root->AddComponent<RaceScreen>();
    auto* anim = root->AddComponent<RaceScreenAnimation>();
    // The group was added to the root above and has to be there before this lookup. The fade works
    // on the whole HUD because the group sits on its root.
    anim->WindowCanvas = root->GetComponent<eui::CanvasGroup>();
    anim->_useFadeAnimation = true;
    parts.screen = screen;
    parts.animation = anim;

    // explosion flash under everything that takes taps
    auto* flash = Full(root, "ExplosionFlash");
    auto* flashImage = Img(flash, "RaceHud/flash");
    flashImage->raycastTarget = false;
    flash->SetActive(false);
    screen->_explosionFlashOverlay = flashImage;

    // distance pointers along the right edge
    auto* band = Node(root, "PointerBand", {-10, 20}, {0, 440}, {1, 0.5f});
    // Replaces the fixed 440 height given to Node. With a zero size delta the band spans 20% to
    // 85% of the screen height, so a parent 1000 units tall gives a band of 650 units. Its width
    // is zero, as the pointers hang to the left of it.
    eui::RectOf(band)->SetAnchors({1, 0.2f}, {1, 0.85f});
    eui::RectOf(band)->SetSizeDelta({0, 0});
    screen->_refuelDistancePointer = Pointer(band, "RefuelPointer", "RaceHud/icon_energy", 0);
    screen->_checkpointDistancePointer = Pointer(band, "CheckpointPointer", "RaceHud/icon_checkpoint", 0);
    auto* finish = Pointer(band, "FinishPointer", "RaceHud/icon_flag", 0);
    // Set for the finish pointer alone; the refuel and checkpoint pointers keep the component's
    // default.
    finish->showNearStart = true;
    screen->_finishDistancePointer = finish;

    // top left: pause, energy, agenda
    screen->_uiButtonPause = ButtonNode<CustomButton>(root, "Pause", {60, -56}, {84, 84}, "RaceHud/pause", {0, 1}, eui::ImageType::Simple);
    auto* battery = Node(root, "Battery", {250, -56}, {200, 64}, {0, 1});
    Img(battery, "RaceHud/battery")->raycastTarget = false;
    auto* cells = Node(battery, "Cells", {-6, 0}, {170, 44});
    auto* gauge = battery->AddComponent<BatteryViewUI>();
    // Five cells, 34 apart and centred on the middle one: i = 0 gives -68, i = 2 gives 0 and i = 4
    // gives 68. At 28 wide they leave gaps of 6. Changing the count means changing the start
    // offset too, or the row is no longer centred in the battery.
    for (int i = 0; i < 5; ++i) {
        auto* cell = Node(cells, "Cell" + std::to_string(i), {-68.f + 34.f * float(i), 0}, {28, 42});
        Img(cell, "RaceHud/cell")->raycastTarget = false;
        // The leftmost cell gets the back-and-forth animation, the other four get a fade.
        if (i == 0) cell->AddComponent<PingPongAnimation>();
        else cell->AddComponent<FadeAnimation>();
    }
    auto* warning = Node(battery, "Warning", {0, 0}, {44, 44});
    Img(warning, "RaceHud/icon_energy")->raycastTarget = false;
    warning->SetActive(false);
    gauge->_warningImage = warning;
    // This is the battery's frame image, added by Img above. The cells and the warning icon aren't
    // in the list of graphics to paint.
    gauge->_graphicsToPaint.emplace_back(battery->GetComponent<eui::Image>());
    parts.battery = gauge;

    auto* agendas = Node(root, "Agendas", {24, -110}, {320, 200}, {0, 1});
    // A top-left pivot makes the position name the top-left corner, so a change of size extends
    // the block right and down and leaves its start in place. The title, the list and the task row
    // follow the same rule.
    eui::RectOf(agendas)->SetPivot({0, 1});
    auto* av = agendas->AddComponent<RaceAgendaViews>();
    av->_title = LabelNode(agendas, "Title", {0, -10}, {320, 32}, 24, {0, 1}, eui::TextAnchor::MiddleLeft);
    eui::RectOf(av->_title->GetGameObject())->SetPivot({0, 1});
    auto* list = Node(agendas, "List", {0, -44}, {320, 150}, {0, 1});
    eui::RectOf(list)->SetPivot({0, 1});
    auto* item = Node(list, "Task", {0, 0}, {320, 44}, {0, 1});
    eui::RectOf(item)->SetPivot({0, 1});
    Img(item, "UI/panel_dark", eui::ImageType::Sliced)->raycastTarget = false;
    auto* view = item->AddComponent<RaceAgendaView>();
    view->_shortDescription = LabelNode(item, "Text", {12, 0}, {220, 40}, 20, {0, 0.5f}, eui::TextAnchor::MiddleLeft);
    eui::RectOf(view->_shortDescription->GetGameObject())->SetPivot({0, 0.5f});
    view->_timer = LabelNode(item, "Timer", {-50, 0}, {90, 40}, 20, {1, 0.5f});
    auto* mark = Node(item, "Failed", {-20, 0}, {28, 28}, {1, 0.5f});
    Plain(mark, C::Hex(0xE8554E))->raycastTarget = false;
    view->_failedMark = mark;
    // This row is a template for the list and not a row to show. It stays hidden inside the
    // container, and the copies made from it have to be activated.
    item->SetActive(false);
    av->_container = list;
    av->_viewTemplate = view;
    parts.agendas = av;

    // top centre: mission progress and cargo
    auto* progress = Node(root, "Progress", {0, -40}, {460, 70}, {0.5f, 1});
    auto* pv = progress->AddComponent<ProgressViewUI>();
    pv->_missionName = LabelNode(progress, "Mission", {-150, 16}, {160, 34}, 24, {0.5f, 0.5f}, eui::TextAnchor::MiddleLeft);
    pv->_progressMileage = LabelNode(progress, "Mileage", {150, 16}, {160, 34}, 24, {0.5f, 0.5f}, eui::TextAnchor::MiddleRight);
    pv->_progressSlider = Bar(progress, "Bar", {0, -16}, {440, 22}, {0.5f, 0.5f}, C::Hex(0xF2C14E));
    parts.progress = pv;
    auto* cargo = Node(root, "Cargo", {0, -118}, {460, 40}, {0.5f, 1});
    auto* ci = cargo->AddComponent<CargoInfoUI>();
    auto* bomb = Node(cargo, "BombTimer", {200, 0}, {80, 36});
    Label(bomb, 24);
    // The field takes the object and not the text, so the whole timer can be switched on and off;
    // the label is a component on that same object.
    ci->_bombTimer = bomb;
    auto* packages = Node(cargo, "Packages", {-40, 0}, {360, 36});
    auto* packageBar = Node(packages, "PackageBar", {0, 0}, {120, 30});
    auto* health = packageBar->AddComponent<RPEHealthUI>();
    health->_healthBar = Bar(packageBar, "Bar", {0, -8}, {110, 12}, {0.5f, 0.5f}, C::Hex(0x4CC46B));
    health->_healthText = LabelNode(packageBar, "Value", {0, 8}, {110, 24}, 20);
    // Hidden by itself, while the cargo block and the bomb timer next to it stay active within the
    // HUD.
    packageBar->SetActive(false);
    ci->_packageBar = health;
    parts.cargo = ci;

    // checkpoint banner
    auto* tooltip = Node(root, "CheckpointTooltip", {0, 130}, {520, 86});
    auto* tt = tooltip->AddComponent<UiRaceTooltip>();
    // The background is a stretched child created before the header text, so the text is drawn
    // over it.
    auto* bannerBg = Full(tooltip, "Background");
    tt->_uiImageBackground = Img(bannerBg, "UI/button_blue", eui::ImageType::Sliced);
    tt->_uiImageBackground->raycastTarget = false;
    tt->_uiTextHeader = LabelNode(tooltip, "Header", {0, 0}, {500, 70}, 40);
    tooltip->SetActive(false);
    screen->_uiTooltipCheckpoint = tt;

    screen->_uiViewRestartProposal = Proposal(root, "RestartProposal");
    screen->_uiViewfuelEmptyProposal = Proposal(root, "FuelEmptyProposal");

    // bottom: speedometer, nitro and boost leave in repair mode; the repair hint comes in
    auto* lower = Node(root, "DriveGroup", {0, 0}, {700, 260}, {0.5f, 0});
    // With the pivot on the bottom edge and the anchor at the bottom centre, position zero rests
    // the group exactly on the lower edge of the screen.
    eui::RectOf(lower)->SetPivot({0.5f, 0});
    screen->_hideOnRepairKitGroup = lower;
    auto* dial = Node(lower, "Speedometer", {0, -32}, {180, 180});
    Img(dial, "RaceHud/dial")->raycastTarget = false;
    auto* sp = dial->AddComponent<SpeedometerUI>();
    // the needle art points along +x; turned so that the resting angle points at the first tick
    auto needleOn = [](GameObject* pivot, const std::string& sprite) {
        // The image is shifted by 40, close to half its 86 width, from a pivot object of zero
        // size. Turning the pivot thus swings the needle around one of its ends and not around its
        // middle.
        auto* image = Node(pivot, "Image", {-40.f, -0.7f}, {86, 16});
        image->GetTransform()->SetLocalEulerAngles({0, 0, 181});
        Img(image, sprite)->raycastTarget = false;
    };
    // The shadow is created before the needle so that it is drawn under it, offset by 3 right and
    // 4 down. The hub comes last and covers the point where the needle turns.
    auto* shadow = Node(dial, "NeedleShadow", {3, -4}, {0, 0});
    needleOn(shadow, "RaceHud/needle_shadow");
    auto* needle = Node(dial, "Needle", {0, 0}, {0, 0});
    needleOn(needle, "RaceHud/needle");
    Img(Node(dial, "Hub", {0, 0}, {26, 26}), "RaceHud/timer")->color = C::Hex(0xF2C14E);
    sp->_arrow = needle;
    sp->_arrowShadow = shadow;
    auto* accel = Node(dial, "Acceleration", {0, -40}, {76, 9});
    Plain(accel, C(0, 0, 0, 0.45f))->raycastTarget = false;
    auto* accelFill = Img(Full(accel, "Fill"), "");
    accelFill->color = C::Hex(0x5BC0EB);
    // A filled image shows part of itself through its fill amount, so the indicator can grow
    // without its rect being resized.
    accelFill->type = eui::ImageType::Filled;
    accelFill->raycastTarget = false;
    sp->_accelerationIndicator = accelFill;
    // Called after the needle, the shadow and the acceleration fill are assigned, so the dial has
    // its parts when it is put in the resting state. Moving it up would run it on a half-wired
    // component.
    sp->SetSpeed(0);
    screen->_speedometer = sp;

    auto* nitro = ButtonNode<RoverControlBoostButton>(lower, "Nitro", {200, 60}, {110, 110}, "", {0.5f, 0}, eui::ImageType::Simple);
    // The button's own image is fully transparent and serves as the tap area. What the player sees
    // are the Main and Other children, which are taken out of raycasts below so that taps land on
    // the button itself.
    nitro->GetGameObject()->GetComponent<eui::Image>()->color = C(1, 1, 1, 0);
    auto* nitroMain = Img(Full(nitro->GetGameObject(), "Main"), "RaceHud/nitro");
    auto* nitroOther = Img(Full(nitro->GetGameObject(), "Other"), "RaceHud/nitro_on");
    nitroMain->raycastTarget = nitroOther->raycastTarget = false;
    nitro->_mainGraphic = nitroMain;
    nitro->_otherGraphic = nitroOther;
    auto* nitroFill = Node(nitro->GetGameObject(), "Fill", {0, -62}, {90, 10});
    auto* nf = Plain(nitroFill, C::Hex(0xFF8A3D));
    nf->type = eui::ImageType::Filled;
    nf->raycastTarget = false;
    screen->_uiButtonNitro = nitro;
    screen->_uiButtonNitroFilledImage = nf;
    // The nitro button starts hidden inside the drive group. It needs its own activation in
    // addition to that of the group.
    nitro->GetGameObject()->SetActive(false);

    auto* repairHint = Node(root, "RepairGroup", {0, -120}, {640, 110}, {0.5f, 0});
    eui::RectOf(repairHint)->SetPivot({0.5f, 0});
    // Overrides the -120 passed to Node. The panel is 110 high with its pivot at the bottom, so at
    // y = -110 it spans -110 to 0 and sits just below the screen edge, from where it can slide in.
    // A change of its height needs the same change here.
    eui::RectOf(repairHint)->anchoredPosition = {0, -110};
    Img(repairHint, "UI/panel_dark", eui::ImageType::Sliced)->raycastTarget = false;
    // The text tells the player to tap a damaged part to repair it and to press a pedal to go on.
    // It is fixed here, whereas the other labels leave their builders without text.
    LabelNode(repairHint, "Hint", {0, 0}, {600, 90}, 30)->SetText("点击受损部件进行修理，踩踏板继续");
    screen->_showOnRepairKitGroup = repairHint;

    // repair kit on the left
    auto* kit = Node(root, "RepairKit", {70, 300}, {120, 150}, {0, 0});
    auto* repairButton = ButtonNode<CustomButton>(kit, "Button", {0, 20}, {100, 100}, "UI/button_blue");
    Img(Node(repairButton->GetGameObject(), "Icon", {0, 0}, {64, 64}), "RaceHud/icon_wrench")->raycastTarget = false;
    screen->_repairKitButton = repairButton;
    // The field is a list, so more labels can be registered to show the same repair points.
    screen->_repairKitPower.emplace_back(LabelNode(kit, "Points", {0, -48}, {110, 32}, 26));
    auto* kitBar = Node(kit, "Bar", {0, -72}, {100, 12});
    Img(kitBar, "UI/bar_track", eui::ImageType::Sliced)->raycastTarget = false;
    auto* kitFill = Img(Full(kitBar, "Fill"), "UI/bar_fill", eui::ImageType::Filled);
    kitFill->raycastTarget = false;
    // Built by hand and not with Bar, because the repair kit uses CustomSliderUI, which is given
    // the filled image itself and not a rect to resize.
    auto* kitSlider = kitBar->AddComponent<CustomSliderUI>();
    kitSlider->_fillRect = kitFill;
    screen->_repairKitSlider = kitSlider;
    screen->_repairKitContainer = kit;

    // pedals stay in repair mode: pressing one leaves it
    auto* touch = root->AddComponent<TouchInput>();
    auto* brake = Pedal(root, "Brake", {96, 104}, {128, 160}, "RaceHud/pedal_brake", {0, 0});
    auto* gas = Pedal(root, "Gas", {-96, 104}, {128, 160}, "RaceHud/pedal_gas", {1, 0});
    auto* boost = Pedal(root, "Boost", {-96, 270}, {100, 100}, "RaceHud/pedal_boost", {1, 0});
    // Pedal puts the pivot at the foot of the picture. Boost is a square button, so its picture is
    // scaled around the centre instead.
    eui::RectOf(boost->_targetGraphic->GetGameObject())->SetPivot({0.5f, 0.5f});
    touch->UiButtonThrottle = gas;
    touch->UiButtonBrake = brake;
    touch->UiButtonBoost = boost;
    // The same button is held by the touch input and by the screen: one reads the presses, the
    // other can show and hide it. It is hidden on the next line, after both have their reference.
    screen->_uiButtonBoost = boost;
    boost->GetGameObject()->SetActive(false);
    // The animation gets the picture objects and not the pedals' outer objects, so it can move or
    // scale them without touching the tap areas.
    anim->_throttleImage = gas->_targetGraphic->GetGameObject();
    anim->_brakeImage = brake->_targetGraphic->GetGameObject();
    anim->_boostImage = boost->_targetGraphic->GetGameObject();
    parts.touch = touch;

    // Needs the pause button, battery, progress block and dial to exist already, so it stays at
    // the end of the builder.
    screen->_transformsToShape = {screen->_uiButtonPause->GetGameObject(), battery, progress, dial};
    root->SetActive(false);
    return parts;
}

namespace {
// Gives a window its full-screen root and the CanvasGroup that WithAnimation looks up. The dim
// layer is the first child, so content added later is drawn over it, and unlike the decorative
// images it isn't taken out of raycasts.
GameObject* WindowRoot(GameObject* parent, const std::string& name, bool dim) {
    auto* root = Full(parent, name);
    root->AddComponent<eui::CanvasGroup>();
    if (dim) Plain(Full(root, "Dim"), C(0.03f, 0.05f, 0.12f, 0.55f));
    return root;
}
// Adds the opening and closing animation to a root that already has a CanvasGroup, so it must come
// after WindowRoot. A null panel leaves the container to animate empty. The window pointer is
// handed back unchanged.
template <typename W>
W* WithAnimation(GameObject* root, W* w, GameObject* panel) {
    auto* a = root->AddComponent<UiDefaultWindowAnimation>();
    a->WindowCanvas = root->GetComponent<eui::CanvasGroup>();
    a->ContainerToAnimate = panel ? eui::RectOf(panel) : nullptr;
    return w;
}
// Stacks an Off and an On image of the same size and lets SwitcherUI choose between them and move
// the knob. It sets no starting state here, so both images exist and are active until the
// component decides.
SwitcherUI* Switch(GameObject* parent, const std::string& name, Vector2 pos) {
    auto* o = Node(parent, name, pos, {120, 52});
    auto* s = o->AddComponent<SwitcherUI>();
    auto* off = Img(Full(o, "Off"), "UI/button_grey", eui::ImageType::Sliced);
    auto* on = Img(Full(o, "On"), "UI/button_green", eui::ImageType::Sliced);
    off->raycastTarget = on->raycastTarget = false;
    // Anchor and pivot are both on the left edge, so the knob's x is its distance from the left
    // end. The track is 120 wide and the knob 52, so x runs from 0 to 68.
    auto* knob = Node(o, "Knob", {0, 0}, {52, 52}, {0, 0.5f});
    eui::RectOf(knob)->SetPivot({0, 0.5f});
    Img(knob, "UI/panel", eui::ImageType::Sliced)->raycastTarget = false;
    // The images above ignore raycasts, so this invisible graphic is what receives the tap for the
    // button. Without it the button would have nothing of its own to be hit on.
    o->AddComponent<eui::EmptyGraphic>();
    auto* b = o->AddComponent<eui::Button>();
    b->transition = eui::Transition::None;
    s->_uiRect = eui::RectOf(o);
    s->_uiContainerSwitcher = eui::RectOf(knob);
    s->_uiButtonChangeStatus = b;
    s->_uiImageSwitcherEnable = on;
    s->_uiImageSwitcherDisable = off;
    s->_uiTextOn = LabelNode(o, "OnText", {-18, 0}, {60, 40}, 20);
    s->_uiTextOff = LabelNode(o, "OffText", {18, 0}, {60, 40}, 20);
    return s;
}
}  // namespace

// Lays out two label-and-switch rows and two buttons from top to bottom. The panel reaches from
// 220 to -220 and the lower button, centred at -170 and 76 high, ends at -208, so another row
// needs a taller panel.
PauseWindow* BuildPauseWindow(GameObject* parent) {
    auto* root = WindowRoot(parent, "PauseWindow", true);
    auto* w = root->AddComponent<PauseWindow>();
    auto* panel = Node(root, "Panel", {0, 0}, {560, 440});
    Img(panel, "UI/panel", eui::ImageType::Sliced);
    w->_uiTextHeader = LabelNode(panel, "Header", {0, 170}, {500, 64}, 44);
    w->_uiTextEffectsSwitcher = LabelNode(panel, "SoundLabel", {-90, 80}, {220, 50}, 30, {0.5f, 0.5f}, eui::TextAnchor::MiddleLeft);
    w->_uiSwitcherEffectsVolume = Switch(panel, "SoundSwitch", {140, 80});
    w->_uiTextMusicSwitcher = LabelNode(panel, "MusicLabel", {-90, 10}, {220, 50}, 30, {0.5f, 0.5f}, eui::TextAnchor::MiddleLeft);
    w->_uiSwitcherMusicVolume = Switch(panel, "MusicSwitch", {140, 10});
    auto* toMenu = ButtonNode<AnimatedButtonWithGrayscale>(panel, "GiveUp", {0, -80}, {420, 76}, "UI/button_red");
    w->_uiButtonToMenu = toMenu;
    w->_uiTextToMenu = LabelNode(toMenu->GetGameObject(), "Label", {0, 0}, {400, 60}, 30);
    auto* cont = ButtonNode<AnimatedButtonWithGrayscale>(panel, "Continue", {0, -170}, {420, 76}, "UI/button_green");
    w->_uiButtonContinue = cont;
    w->_uiTextContinue = LabelNode(cont->GetGameObject(), "Label", {0, 0}, {400, 60}, 30);
    w->HideViewBelow = false;
    // Runs after the panel exists: the group fades the whole window, dim layer included, while the
    // panel is the container that gets animated.
    WithAnimation(root, w, panel);
    root->SetActive(false);
    return w;
}

namespace {
// Shared by the finish and checkpoint-proposal windows. It stretches across the parent's width, so
// the 1280 given to Node is replaced by a zero size delta; the height stays 150.
HeaderWithLinesAnimationUI* Header(GameObject* parent, Vector2 pos) {
    auto* o = Node(parent, "Header", pos, {1280, 150});
    eui::RectOf(o)->SetAnchors({0, 0.5f}, {1, 0.5f});
    eui::RectOf(o)->SetSizeDelta({0, 150});
    auto* h = o->AddComponent<HeaderWithLinesAnimationUI>();
    auto* lowerO = Node(o, "LowerLine", {0, -46}, {0, 18});
    eui::RectOf(lowerO)->SetAnchors({0, 0}, {1, 1});
    // The line is anchored to the full height of the header, so its height is 150 - 132 = 18. The
    // final offset is 56 below the centre, and the upper line mirrors it at 56 above; these values
    // replace the ones passed to Node.
    eui::RectOf(lowerO)->SetSizeDelta({0, -132});
    eui::RectOf(lowerO)->SetAnchoredPosition({0, -56});
    auto* upperO = Node(o, "UpperLine", {0, 46}, {0, 18});
    eui::RectOf(upperO)->SetAnchors({0, 0}, {1, 1});
    eui::RectOf(upperO)->SetSizeDelta({0, -132});
    eui::RectOf(upperO)->SetAnchoredPosition({0, 56});
    h->_uiImageBackgroundLower = Plain(lowerO, C(1, 1, 1, 1));
    h->_uiImageBackgroundUpper = Plain(upperO, C(1, 1, 1, 1));
    auto* container = Node(o, "Container", {0, 0}, {1000, 100});
    auto* glow = Node(container, "Glow", {0, 0}, {760, 90});
    h->_uiImageTextExtraGlow = Img(glow, "UI/panel_dark", eui::ImageType::Sliced);
    h->_uiTextHeader = LabelNode(container, "Text", {0, 0}, {1000, 90}, 60);
    // A soft halo in the kind's glow colour (the text material's) instead of a hard outline.
    h->_textMeshHeaderMaterial = engine::render::Materials::Default()->Clone();
    h->_uiTextHeader->fontMaterial = h->_textMeshHeaderMaterial;
    h->_uiTextHeader->outlineWidth = 0;
    h->_uiTextHeader->glowSize = 14;
    h->_uiTextHeader->glowStrength = 2.5f;
    auto* star = Node(container, "Star", {0, 0}, {60, 60});
    // White with zero alpha: the star is invisible until something raises its alpha or gives it
    // another colour.
    h->_starImage = Plain(star, C(1, 1, 1, 0));
    h->_uiContainerHeader = container;
    // The two lines and the glow are wide, and left as raycast targets they could take taps meant
    // for what lies beneath the header.
    for (auto* g : std::initializer_list<eui::Graphic*>{h->_uiImageBackgroundLower.Get(), h->_uiImageBackgroundUpper.Get(), h->_uiImageTextExtraGlow.Get(),
                                                         h->_starImage.Get()})
        g->raycastTarget = false;
    return h;
}
}  // namespace

PreFinishWindow* BuildPreFinishWindow(GameObject* parent) {
    auto* root = WindowRoot(parent, "PreFinishWindow", true);
    auto* w = root->AddComponent<PreFinishWindow>();
    // cinema bars from the top and bottom edges, for the end of a planet
    auto* box = root->AddComponent<LetterboxingAnimationUI>();
    box->_animationTime = 0.35f;
    // The first pass makes the top bar, with anchor and pivot y at 1, and the second the bottom
    // bar, with both at 0. The bars start with zero height, and as the pivot is on the screen
    // edge, a growing height extends them inwards. The last line of the loop stores each image in
    // its matching field.
    for (bool up : {true, false}) {
        auto* bar = Node(root, up ? "LetterboxUp" : "LetterboxDown", {0, 0}, {0, 0});
        auto* r = eui::RectOf(bar);
        r->SetAnchors({0, up ? 1.f : 0.f}, {1, up ? 1.f : 0.f});
        r->pivot = {0.5f, up ? 1.f : 0.f};
        r->SetSizeDelta({0, 0});
        auto* img = Plain(bar, C(0.02f, 0.03f, 0.08f, 0.92f));
        img->raycastTarget = false;
        (up ? box->_uiImageUp : box->_uiImageDown) = img;
    }
    w->_letterboxingAnimator = box;
    // a light band that opens behind the header before the planet's headline
    auto* maskO = Node(root, "HeaderMask", {0, 40}, {0, 190});
    eui::RectOf(maskO)->SetAnchors({0, 0.5f}, {1, 0.5f});
    eui::RectOf(maskO)->SetSizeDelta({0, 190});
    Plain(maskO, C(0.55f, 0.78f, 1.f, 0.22f))->raycastTarget = false;
    auto* mask = maskO->AddComponent<FadeScaleAnimationUI>();
    mask->_uiContainerMain = eui::RectOf(maskO);
    mask->_containerCanvas = maskO->AddComponent<eui::CanvasGroup>();
    // Zero width and full height at the start, so the band opens sideways from its centre.
    mask->_startScale = {0, 1};
    mask->_scaleEase = engine::tween::EaseType::OutCubic;
    w->_headerMaskAnimation = mask;
    w->_headerAnimator = Header(root, {0, 40});
    // Creates one emitter and sets its look without starting it. The emitters are made before the
    // Tap layer and ignore raycasts, so they can't swallow the tap that continues.
    auto particles = [&](const char* name, const char* sprite, C colour, Vector2 pos, float speed, float life, float size,
                         float radius, Vector2 gravity) {
        auto* o = Node(root, name, pos, {10, 10});
        auto* p = o->AddComponent<UIParticleSystem>();
        p->sprite = sprite;
        p->color = colour;
        p->startSpeed = speed;
        p->startLifetime = life;
        p->startSize = size;
        p->shapeRadius = radius;
        p->gravity = gravity;
        p->endSize = 0.4f;
        p->raycastTarget = false;
        return p;
    };
    // Slow, long-lived dots spread over a radius of 560, with a positive y gravity that lets them
    // drift up. The two bursts after it start fast near the centre and are pulled down by a
    // negative gravity.
    w->_uiParticleOnFinishIdle = particles("IdleParticles", "Fx/soft_dot", C(1.f, 0.86f, 0.45f, 0.8f), {0, 40}, 40, 2.4f, 14, 560, {0, 30});
    w->_uiParticleOnFinish = particles("FinishParticles", "Fx/spark", C(1.f, 0.93f, 0.6f, 1), {0, 40}, 520, 1.1f, 26, 40, {0, -420});
    w->_uiParticleOnFinishFarmingNewRecord =
        particles("FarmingRecordParticles", "Fx/spark", C(0.6f, 1.f, 0.75f, 1), {0, 40}, 420, 0.9f, 22, 10, {0, -300});
    // Covers the whole window and is created after the bars, header and particles, so it lies
    // above them and a tap on any of those places counts as continue.
    auto* tap = Full(root, "Tap");
    tap->AddComponent<eui::EmptyGraphic>();
    w->_uiButtonTapToContinue = tap->AddComponent<eui::Button>();
    w->_uiTextTapToContinue = LabelNode(root, "TapText", {0, -220}, {600, 50}, 30);
    w->IgnoreHierarchy = true;
    root->SetActive(false);
    return w;
}

// The window opens in two stages. The proposal box has its own CanvasGroup and animation and is
// inactive separately from the root, so activating the window shows the dim layer and the header,
// and the offer follows when its container is activated.
CheckpointProposalWindow* BuildCheckpointProposalWindow(GameObject* parent) {
    auto* root = WindowRoot(parent, "CheckpointProposalWindow", true);
    auto* w = root->AddComponent<CheckpointProposalWindow>();
    w->_headerAnimator = Header(root, {0, 150});
    auto* container = Node(root, "Proposal", {0, -60}, {600, 340});
    container->AddComponent<eui::CanvasGroup>();
    Img(container, "UI/panel", eui::ImageType::Sliced);
    // Wired by hand because WithAnimation works on the window root, while here the fade and the
    // movement must affect the box alone and leave the header as it is.
    auto* pa = container->AddComponent<UiDefaultWindowAnimation>();
    pa->WindowCanvas = container->GetComponent<eui::CanvasGroup>();
    pa->ContainerToAnimate = eui::RectOf(container);
    w->_proposalAnimator = pa;
    w->_proposalContainer = container;
    w->_uiTextProposalText = LabelNode(container, "Offer", {0, 120}, {560, 56}, 34);
    auto* timer = Node(container, "Countdown", {0, 30}, {100, 100});
    Img(timer, "RaceHud/timer_ring")->raycastTarget = false;
    auto* fill = Img(Node(timer, "Fill", {0, 0}, {84, 84}), "RaceHud/timer");
    fill->type = eui::ImageType::Filled;
    // The disc fills and empties along its height. At 84 units it leaves the edge of the 100-unit
    // ring visible, and the seconds are created later so that they stay readable on top.
    fill->fillMethod = eui::FillMethod::Vertical;
    fill->raycastTarget = false;
    auto* cd = timer->AddComponent<CountdownTimerUI>();
    cd->_uiImageTimer = fill;
    cd->_uiTextTime = LabelNode(timer, "Seconds", {0, 0}, {90, 80}, 52);
    w->_countdownTimer = cd;
    auto* crystal = ButtonNode<CustomButtonWithGrayscale>(container, "RespawnForCrystals", {-140, -90}, {250, 80}, "UI/button_green");
    // This button type needs its background as a separate reference. It is the same image
    // ButtonNode has already set as targetGraphic.
    crystal->_uiImageButtonBackground = crystal->GetGameObject()->GetComponent<eui::Image>();
    w->_uiButtonRespawnForCrystal = crystal;
    w->_uiTextButtonRespawnForCrystal = LabelNode(crystal->GetGameObject(), "Label", {0, 0}, {230, 60}, 30);
    auto* ad = ButtonNode<CustomButton>(container, "RespawnForAd", {140, -90}, {250, 80}, "UI/button_blue");
    w->_uiButtonRespawnForAd = ad;
    w->_uiTextButtonRespawnForAd = LabelNode(ad->GetGameObject(), "Label", {0, 0}, {230, 60}, 30);
    container->SetActive(false);
    root->SetActive(false);
    return w;
}

// Built without a dim layer, so the rover stays fully visible and nothing from WindowRoot lies
// over the pedals.
RepairWindow* BuildRepairWindow(GameObject* parent) {
    auto* root = WindowRoot(parent, "RepairWindow", false);
    // taps above the pedal strip reach the window; the pedals below stay free to end repair mode
    auto* tapArea = Full(root, "TapArea");
    eui::RectOf(tapArea)->SetAnchors({0, 0}, {1, 1});
    // Cuts 320 units off the bottom: with a parent 720 high the area is 400 high, and the shift of
    // 160 puts it between 320 and 720. The strip matches the pedals in BuildRaceScreen, where the
    // boost button, centred at 270 and 100 high, ends at exactly 320. Raising a pedal means
    // raising this value and keeping the shift at half of it.
    eui::RectOf(tapArea)->SetSizeDelta({0, -320});
    eui::RectOf(tapArea)->SetAnchoredPosition({0, 160});
    tapArea->AddComponent<eui::EmptyGraphic>();
    auto* badges = Full(root, "Badges");
    auto* proto = Node(badges, "Badge", {0, 0}, {110, 40});
    // a badge sits over its part: a tap on it goes through to the part below
    proto->AddComponent<eui::CanvasGroup>()->blocksRaycasts = false;
    Img(proto, "UI/panel_dark", eui::ImageType::Sliced)->raycastTarget = false;
    auto* health = proto->AddComponent<RPEHealthUI>();
    health->_healthText = LabelNode(proto, "Value", {0, 8}, {100, 24}, 20);
    health->_healthBar = Bar(proto, "Bar", {0, -10}, {96, 10}, {0.5f, 0.5f}, C::Hex(0x4CC46B));
    health->_maxValueAsText = true;
    // The prototype stays hidden in the container that its copies go into; a copy has to be
    // activated and placed over its part.
    proto->SetActive(false);
    auto* bubble = Node(root, "RepairBubble", {0, 0}, {220, 150});
    Img(bubble, "UI/panel", eui::ImageType::Sliced);
    auto* req = bubble->AddComponent<RPERepairRequestUI>();
    auto* hpText = LabelNode(bubble, "Current", {0, 44}, {200, 40}, 28);
    hpText->color = C::Hex(0x263238);
    hpText->outlineWidth = 0;
    req->_currentHp = hpText;
    auto* repair = ButtonNode<CustomButton>(bubble, "Repair", {0, -24}, {190, 72}, "UI/button_green");
    Img(Node(repair->GetGameObject(), "Icon", {-56, 0}, {44, 44}), "RaceHud/icon_wrench")->raycastTarget = false;
    req->_hpToRepair = LabelNode(repair->GetGameObject(), "Amount", {20, 0}, {110, 56}, 30);
    req->_buttonRepair = repair;
    auto* cancel = Full(root, "Cancel");
    // Cancel is created last but moved to index 1, giving the order TapArea, Cancel, Badges,
    // RepairBubble. It thus covers the tap area while the bubble with its repair button stays
    // above it. Left at the end it would take the bubble's taps as soon as it blocks raycasts.
    cancel->SetSiblingIndex(1);
    auto* cancelGroup = cancel->AddComponent<eui::CanvasGroup>();
    cancelGroup->alpha = 0;
    // The layer stays active but is transparent and lets taps through. It is turned on through
    // this group, and as it spans the whole window it then also covers the strip left free for the
    // pedals.
    cancelGroup->blocksRaycasts = false;
    Plain(cancel, C(0, 0, 0, 0.25f));
    auto* cancelButton = cancel->AddComponent<eui::Button>();
    cancelButton->transition = eui::Transition::None;
    auto* w = root->AddComponent<RepairWindow>();
    w->_healthsContainer = badges;
    w->_healthUIPrototype = health;
    w->_repairRequest = req;
    w->BtnCancel = cancelButton;
    w->CancelView = cancelGroup;
    // The request and the window share the same cancel group and button, so both must exist by
    // now. A change to either object affects both components.
    req->Initialize(cancelGroup, cancelButton);
    bubble->SetActive(false);
    root->SetActive(false);
    return w;
}

namespace {
// The race screen as the tutorial's race: the three pedals and the input model's presses.
class RaceTutorialHost final : public Tutorial::ITutorialRace {
public:
    // Gives the buttons in the order brake, throttle, boost and leaves out those that aren't set.
    // Without a TouchInput instance the list is empty. The boost button is included even while it
    // is hidden, since its active state isn't checked.
    std::vector<GameObject*> RoverControlButtons() override {
        std::vector<GameObject*> out;
        if (auto* touch = TouchInput::Instance())
            for (auto* b : {touch->UiButtonBrake.Get(), touch->UiButtonThrottle.Get(), touch->UiButtonBoost.Get()})
                if (b) out.push_back(b->GetGameObject());
        return out;
    }
    // Points at the input controller's own static list, so handlers added through it hear the real
    // presses, and the caller must not delete it.
    CoreToolkit::HandlerList<>* RaceInput() override { return &Physics::InputController::OnInputPressed; }
};

RaceHudParts Install(UIManager& manager, GameObject* hudParent, GameObject* windowsParent) {
    // Static because the tutorial keeps a plain pointer to it after this function returns. Later
    // calls reuse the same object, which holds no state of its own.
    static RaceTutorialHost tutorialHost;
    Tutorial::TutorialHosts::race = &tutorialHost;
    RegisterScreenComponents();  // the badges and agenda rows are copied from their templates
    // The HUD is built on each call, before the windows, so that with a common parent the windows
    // come later and lie above it. A window, by contrast, is built just when its slot in the
    // manager is empty.
    RaceHudParts parts = BuildRaceScreen(hudParent);
    Flow::RaceScreen::HandlesFirstInput = true;  // the HUD asks for the run on the first pedal input
    // An existing entry is kept. In that case the returned parts belong to the HUD built just now
    // and not to the one the manager holds.
    if (!manager._raceScreen.Get()) manager._raceScreen = parts.screen;
    if (!manager._pauseWindow.Get()) manager._pauseWindow = BuildPauseWindow(windowsParent);
    if (!manager._preFinishWindow.Get()) manager._preFinishWindow = BuildPreFinishWindow(windowsParent);
    if (!manager._checkpointProposalWindow.Get()) manager._checkpointProposalWindow = BuildCheckpointProposalWindow(windowsParent);
    if (!manager._repairWindow.Get()) manager._repairWindow = BuildRepairWindow(windowsParent);
    return parts;
}
}  // namespace

// For a canvas without a separate layer for windows: the HUD and the windows become siblings, and
// creation order alone keeps the windows on top.
RaceHudParts InstallRaceScreens(UIManager& manager, GameObject* canvas) { return Install(manager, canvas, canvas); }

// Installs into the running interface. If there is no UIManager or it has no overlay canvas, it
// logs an error and returns default parts, so callers should check the screen before using the
// result.
RaceHudParts InstallRaceScreensInInterface() {
    auto* manager = UIManager::Instance();
    auto* canvas = manager && manager->OverlayCanvas() ? manager->OverlayCanvas()->GetGameObject() : nullptr;
    if (!canvas) {
        engine::log::Error("InstallRaceScreensInInterface: there is no interface to put the race screens in");
        return {};
    }
    // Without a child of this name the windows go straight onto the canvas and creation order
    // decides. With it, the new HUD is at first the last child and is then moved to the index of
    // Windows: with Windows at 3, the HUD takes 3 and Windows shifts to 4, which keeps it on top.
    GameObject* windows = canvas->FindChild("Windows");
    RaceHudParts parts = Install(*manager, canvas, windows ? windows : canvas);
    // the HUD lies under the windows (and the top bar, which sits before them)
    if (windows) parts.screen->GetGameObject()->SetSiblingIndex(windows->SiblingIndex());
    // the HUD's pedals start the run on the first input (the race flow no longer does)
    if (parts.screen) Flow::RaceScreen::HandlesFirstInput = true;
    return parts;
}

}  // namespace Zelv::UI
