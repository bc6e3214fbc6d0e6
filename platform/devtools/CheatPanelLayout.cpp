// The cheat panel's objects: a dark panel over the game with a keypad (password view) or the five
// pages (modify view), each child named as the components bind it.
#include "engine/kernel/GameObject.h"
#include "engine/ui/Layout.h"
#include "platform/devtools/CheatPanel.h"

namespace Zelv::Cheat {
namespace {

using engine::GameObject;
using engine::Vector2;
using engine::ui::ColorF;
namespace ui = engine::ui;

// Label falls back on kInk when given no colour; kMuted is used for titles and hints.
const ColorF kInk{0.93f, 0.95f, 1.0f, 1};
const ColorF kMuted{0.62f, 0.68f, 0.8f, 1};

// Both anchors sit on one point, so the rect does not stretch with its parent: size is the real
// size and pos the offset from that point. The default anchor is the parent's centre, which is why
// the coordinates in the builders below run to both sides of zero.
GameObject* Node(const char* name, GameObject* parent, Vector2 pos, Vector2 size, Vector2 anchor = {0.5f, 0.5f}) {
    auto* o = GameObject::Create(name, parent);
    auto* rt = o->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
    return o;
}

// Starts as a Node, then spreads the anchors to the parent's corners, after which sizeDelta is a
// difference from the parent's size and no longer a size. An inset of {20, 20} gives {-40, -40}:
// in the 1120 x 640 panel the child becomes 1080 x 600.
GameObject* Fill(const char* name, GameObject* parent, Vector2 inset = {0, 0}) {
    auto* o = Node(name, parent, {0, 0}, {-2 * inset.x, -2 * inset.y});
    auto* rt = o->GetComponent<ui::RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    return o;
}

// A null or empty sprite name gives a Simple image; a named one is Sliced, so that frames and
// buttons can stretch without distorting their borders. Pass raycast as false for decoration that
// should let presses through to what lies beneath.
ui::Image* Picture(GameObject* o, const char* sprite, ColorF color = {1, 1, 1, 1}, bool raycast = true) {
    auto* img = o->AddComponent<ui::Image>();
    img->sprite = sprite;
    img->type = sprite && *sprite ? ui::ImageType::Sliced : ui::ImageType::Simple;
    img->color = color;
    img->raycastTarget = raycast;
    return img;
}

// The text gets a child object of its own, filling the parent less 6 at each side and 2 above and
// below. It is no raycast target, so a press on a caption is met by the image behind it.
ui::Text* Label(GameObject* parent, const char* name, const std::string& text, float size, ColorF color = kInk,
                ui::TextAnchor align = ui::TextAnchor::MiddleCenter) {
    auto* o = Fill(name, parent, {6, 2});
    auto* t = o->AddComponent<ui::Text>();
    t->fontSize = size;
    t->alignment = align;
    t->color = color;
    t->raycastTarget = false;
    t->SetText(text);
    return t;
}

// The caption child is called Text whatever the key's own name; BuildPartPage finds it by that
// name. Callers that put a key under a layout group pass {0, 0} as pos, since the group places it.
GameObject* Key(const char* name, GameObject* parent, const std::string& text, Vector2 pos, Vector2 size, const char* look = "UI/button_blue",
                float fontSize = 26) {
    auto* o = Node(name, parent, pos, size);
    Picture(o, look);
    o->AddComponent<ui::Button>();
    Label(o, "Text", text, fontSize);
    return o;
}

// Size control and forced expansion are both off, so children keep the size they were made with
// and the group only lines them up around the middle.
GameObject* Row(const char* name, GameObject* parent, Vector2 pos, Vector2 size, float spacing) {
    auto* o = Node(name, parent, pos, size);
    auto* row = o->AddComponent<ui::HorizontalLayoutGroup>();
    row->spacing = spacing;
    row->childAlignment = ui::TextAnchor::MiddleCenter;
    row->childControlWidth = row->childControlHeight = false;
    row->childForceExpandWidth = row->childForceExpandHeight = false;
    return o;
}

// The title hangs from the top edge through its {0.5, 1} anchor, so it stays there for any section
// height; its width leaves 10 free on each side. The CanvasGroup lets the whole page be faded or
// blocked as one.
GameObject* Section(const char* name, GameObject* parent, Vector2 pos, Vector2 size, const char* title) {
    auto* o = Node(name, parent, pos, size);
    Picture(o, "UI/panel", {0.36f, 0.44f, 0.62f, 0.55f}, false);
    o->AddComponent<ui::CanvasGroup>();
    auto* head = Node("Title", o, {0, -22}, {size.x - 20, 36}, {0.5f, 1});
    Label(head, "Text", title, 22, kMuted);
    return o;
}

void BuildPad(GameObject* panel) {
    auto* pad = Fill("PasswordView", panel, {20, 20});
    pad->AddComponent<ui::CanvasGroup>();
    Label(Node("Heading", pad, {0, 262}, {800, 44}), "Text", "Tester access", 30, kMuted);

    auto* l1 = Node("Layout_1", pad, {0, 190}, {1000, 80});
    // Off centre to leave room for Btn_Clear: the box spans -410 to 230 and the button 245 to 415
    // within the row.
    auto* box = Node("Password", l1, {-90, 0}, {640, 72});
    Picture(box, "UI/panel_dark", {1, 1, 1, 1}, false);
    Label(box, "TxtPassword", "", 40, kInk);
    // The hint shares the box with TxtPassword but has a CanvasGroup of its own, so it can be
    // hidden without touching the typed text.
    auto* tips = Fill("PasswordTips", box);
    tips->AddComponent<ui::CanvasGroup>();
    Label(tips, "Text", "Type the tester password", 26, kMuted);
    Key("Btn_Clear", l1, "Clear", {330, 0}, {170, 72}, "UI/button_grey");

    // The key rows are 84 high and stand 94 apart (90, -4, -98, -192), which leaves gaps of 10.
    // The last one ends at -234, inside a view whose lower edge is at -300.
    auto* digits = Row("Layout_2", pad, {0, 90}, {1000, 84}, 12);
    Key("Btn_Char", digits, "0", {0, 0}, {80, 80});
    Row("Layout_3", pad, {0, -4}, {1000, 84}, 12);
    Row("Layout_4", pad, {0, -98}, {1000, 84}, 12);
    auto* l5 = Row("Layout_5", pad, {0, -192}, {1000, 84}, 12);
    Key("Btn_Submit", l5, "Enter", {0, 0}, {180, 80}, "UI/button_green", 28);
}

void BuildCurrencyPage(GameObject* pages) {
    auto* page = Section("CurrencyContent", pages, {-360, 0}, {330, 560}, "Currencies");
    auto* top = Node("Layout_Top_2", page, {0, 190}, {300, 80});
    auto* iconInfo = Node("IconInfo", top, {-105, 0}, {72, 72});
    auto* icon = Node("Icon", iconInfo, {0, 0}, {64, 64});
    auto* img = Picture(icon, "Currencies/coins", {1, 1, 1, 1}, false);
    // Picture made this Sliced because it has a sprite name; an icon has to be Simple for
    // preserveAspect to hold its shape.
    img->type = ui::ImageType::Simple;
    img->preserveAspect = true;
    auto* count = Node("CurrencyCountInfo", top, {40, 0}, {200, 64});
    Picture(count, "UI/panel_dark", {1, 1, 1, 1}, false);
    auto* count1 = Fill("CurrencyCountInfo_1", count);
    Label(count1, "TxtCount", "", 32, kInk, ui::TextAnchor::MiddleRight);

    auto* grid = Node("Layout_Middle", page, {0, -10}, {300, 290});
    auto* g = grid->AddComponent<ui::GridLayoutGroup>();
    // Three cells of 90 with two gaps of 12 take 294 of the grid's 300 width.
    g->cellSize = {90, 64};
    g->spacing = {12, 12};
    g->constraint = ui::GridConstraint::FixedColumnCount;
    g->constraintCount = 3;
    g->childAlignment = ui::TextAnchor::UpperCenter;
    // 0 comes last so that it follows 9, on a fourth row. The name string is a temporary that
    // lives only until the call to Key is over.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0}) Key(("Btn_Num_" + std::to_string(i)).c_str(), grid, std::to_string(i), {0, 0}, {90, 64});
    auto* bottom = Node("Layout_Middle_Bottom", page, {0, -180}, {300, 64});
    // The pair spans -148 to -4 and 4 to 148, together as wide as the 296 of the Set button below.
    Key("Btn_Next", bottom, "Next", {-76, 0}, {144, 60}, "UI/button_grey", 24);
    Key("Btn_BackSpace", bottom, "Delete", {76, 0}, {144, 60}, "UI/button_grey", 24);
    auto* bottom1 = Node("Layout_Middle_Bottom_1", page, {0, -246}, {300, 64});
    // The password view has a Btn_Submit as well, so the name is unique only within its own page.
    Key("Btn_Submit", bottom1, "Set", {0, 0}, {296, 60}, "UI/button_green", 26);
}

void BuildMissionPage(GameObject* pages) {
    auto* page = Section("MissionContent", pages, {20, 160}, {400, 240}, "Missions");
    Key("Btn_Unlock_All", page, "Unlock all missions", {0, 46}, {360, 60}, "UI/button_green", 24);
    auto* row = Node("Layout_Top_2", page, {0, -50}, {380, 64});
    // Keys stand 76 apart, centred on the row: k = 1 gives -152, k = 3 gives 0 and k = 5 gives
    // 152. At 68 wide they reach 186 to either side, within the row's 190, so a sixth key would
    // need a new start and pitch.
    for (int k = 1; k <= 5; ++k)
        Key(("Btn_Unlock_Chapter_" + std::to_string(k)).c_str(), row, "P" + std::to_string(k), {-152.f + (k - 1) * 76.f, 0}, {68, 60}, "UI/button_blue", 24);
}

// Builds in two places: the page under pages, and the chooser directly under panel so that it can
// cover more than its page. BuildCheatPanelObjects later finds the chooser by name and hands it to
// the page's component.
void BuildPartPage(GameObject* pages, GameObject* panel) {
    auto* page = Section("PartContent", pages, {20, -140}, {400, 340}, "Parts");
    auto* change = Key("BtnChangePart", page, "", {0, 60}, {370, 150}, "UI/panel_dark", 20);
    // Key makes a caption in any case; this button shows an icon and TxtName instead.
    change->GetTransform()->Find("Text")->GetGameObject()->SetActive(false);
    auto* iconContent = Node("IconContent", change, {-125, 0}, {104, 104});
    auto* icon = Node("Icon", iconContent, {0, 0}, {96, 96});
    auto* img = Picture(icon, "", {1, 1, 1, 1}, false);
    img->preserveAspect = true;
    auto* name = Node("NameContent", change, {60, 0}, {230, 140});
    Label(name, "TxtName", "", 18, kInk, ui::TextAnchor::MiddleLeft);
    Key("Btn_Unlock", page, "Unlock", {-94, -54}, {176, 56}, "UI/button_blue", 22);
    Key("Btn_Full", page, "Full cards", {94, -54}, {176, 56}, "UI/button_blue", 22);
    Key("Btn_Unlock_All_Full_Card", page, "Unlock all, full cards", {0, -122}, {364, 56}, "UI/button_green", 22);

    // The part chooser covers the whole panel while open.
    auto* chooser = Fill("SelectPartsWindow", panel, {12, 12});
    Picture(chooser, "UI/panel_dark", {1, 1, 1, 0.98f});
    chooser->AddComponent<ui::CanvasGroup>();
    Label(Node("Title", chooser, {0, -30}, {600, 40}, {0.5f, 1}), "Text", "Choose a part", 26, kMuted);
    auto* container = Fill("ItemContainer", chooser, {30, 40});
    // The inset alone would leave 40 above and below. Moving down by 20 makes that 60 above, clear
    // of the title that ends 50 below the top edge, and 20 beneath.
    container->GetComponent<ui::RectTransform>()->anchoredPosition = {0, -20};
    auto* grid = container->AddComponent<ui::GridLayoutGroup>();
    // The container is 1036 wide (1120 less 24 less 60), so five cells of 200 with gaps of 8 take
    // 1032 of it.
    grid->cellSize = {200, 44};
    grid->spacing = {8, 6};
    grid->childAlignment = ui::TextAnchor::UpperCenter;
    auto* prefab = Node("CheatPartItem", container, {0, 0}, {200, 44});
    Picture(prefab, "UI/panel", {0.5f, 0.58f, 0.78f, 0.8f});
    prefab->AddComponent<ui::Button>();
    auto* mark = Fill("StateSelect", prefab);
    Picture(mark, "UI/button_green", {1, 1, 1, 0.9f}, false);
    mark->AddComponent<ui::CanvasGroup>();
    auto* itemIcon = Node("Icon", prefab, {-78, 0}, {36, 36});
    Picture(itemIcon, "", {1, 1, 1, 1}, false)->preserveAspect = true;
    Label(prefab, "Name", "", 16, kInk);
    // Wired last, because the item keeps pointers to parts that have to exist first.
    auto* item = prefab->AddComponent<CheatPartItem>();
    item->StateSelect = mark->GetComponent<ui::CanvasGroup>();
    item->Icon = itemIcon->GetComponent<ui::Image>();
    item->BtnSelect = prefab->GetComponent<ui::Button>();
    auto* close = Key("BtnClose", chooser, "X", {-22, -22}, {56, 56}, "UI/button_red", 28);  // over the panel's own
    // Key anchors to the centre; with both anchors in the top right corner, pos counts from there.
    // Its -22 and the chooser's inset of 12 add up to -34, the offset of the panel's own BtnClose.
    auto* crt = close->GetComponent<ui::RectTransform>();
    crt->anchorMin = crt->anchorMax = {1, 1};
    auto* window = chooser->AddComponent<CheatSelectPartsWindow>();
    window->ViewControl = chooser->GetComponent<ui::CanvasGroup>();
    window->Prefab = item;
    window->ItemContainer = container->GetComponent<ui::RectTransform>();
    window->BtnClose = close->GetComponent<ui::Button>();
}

// The two sections share one column: the first runs from 280 down to -20, the second from -60 down
// to -280.
void BuildSalesAndSdk(GameObject* pages) {
    auto* sale = Section("SaleContent", pages, {360, 130}, {300, 300}, "Offers and agendas");
    Key("Btn_ResetDaily", sale, "Reset daily deals", {0, 60}, {260, 60}, "UI/button_blue", 22);
    Key("Btn_ResetAdSales", sale, "Reset ad offers", {0, -10}, {260, 60}, "UI/button_blue", 22);
    Key("Btn_ResetAgenda", sale, "Reset agendas", {0, -80}, {260, 60}, "UI/button_blue", 22);
    auto* sdk = Section("SdkContent", pages, {360, -170}, {300, 220}, "SDK log");
    Key("Btn_OpenDebug", sdk, "Log on", {0, 34}, {260, 60}, "UI/button_green", 22);
    Key("Btn_CloseDebug", sdk, "Log off", {0, -40}, {260, 60}, "UI/button_grey", 22);
}

}  // namespace

// Makes only the canvas and an empty CheatUI across it; the visible objects come from
// BuildCheatPanelObjects. The canvas stays inactive until its components are added and set, so
// none of them wakes half configured.
CheatUI* BuildCheatPanel() {
    auto* canvasObject = GameObject::Create("CheatCanvas");
    canvasObject->SetActive(false);
    canvasObject->AddComponent<ui::RectTransform>();
    auto* canvas = canvasObject->AddComponent<ui::Canvas>();
    canvas->sortingOrder = 30000;  // above every window of the game
    auto* scaler = canvasObject->AddComponent<ui::CanvasScaler>();
    scaler->referenceResolution = {1280, 720};
    // 1 scales by height alone: a window 1440 pixels high draws the 720-high layout at twice its
    // size, whatever its width.
    scaler->matchWidthOrHeight = 1;
    canvasObject->AddComponent<ui::GraphicRaycaster>();
    engine::DontDestroyOnLoad(canvasObject);
    auto* cheat = Fill("CheatUI", canvasObject)->AddComponent<CheatUI>();
    canvasObject->SetActive(true);
    return cheat;
}

// Creates the whole object tree first and adds the page components afterwards. Each Find must be
// given the very name its builder used, so a rename has to be made in both places.
void BuildCheatPanelObjects(GameObject* root) {
    auto* panel = Node("Panel", root, {0, 0}, {1120, 640});
    panel->SetActive(false);  // its components wake once every child is there
    panel->AddComponent<ui::CanvasGroup>();
    Picture(panel, "UI/panel_dark", {0.82f, 0.86f, 0.98f, 0.98f});
    BuildPad(panel);
    auto* pages = Fill("ModifyView", panel, {16, 16});
    pages->AddComponent<ui::CanvasGroup>();
    BuildCurrencyPage(pages);
    BuildMissionPage(pages);
    BuildPartPage(pages, panel);
    BuildSalesAndSdk(pages);
    auto* close = Key("BtnClose", panel, "X", {-34, -34}, {56, 56}, "UI/button_red", 28);
    // Measured from the corner, {-34, -34} puts the 56-wide button between 6 and 62 inside both
    // edges.
    auto* crt = close->GetComponent<ui::RectTransform>();
    crt->anchorMin = crt->anchorMax = {1, 1};

    panel->GetTransform()->Find("PasswordView")->GetGameObject()->AddComponent<CheatPasswordView>();
    pages->GetTransform()->Find("CurrencyContent")->GetGameObject()->AddComponent<CheatCurrencyContent>();
    pages->GetTransform()->Find("MissionContent")->GetGameObject()->AddComponent<CheatMissionContent>();
    auto* parts = pages->GetTransform()->Find("PartContent")->GetGameObject()->AddComponent<CheatPartContent>();
    // Set while the panel is still inactive, so the page has its chooser before it wakes.
    parts->SelectPartsWindow = panel->GetTransform()->Find("SelectPartsWindow")->GetGameObject()->GetComponent<CheatSelectPartsWindow>();
    pages->GetTransform()->Find("SaleContent")->GetGameObject()->AddComponent<CheatSaleContent>();
    pages->GetTransform()->Find("SdkContent")->GetGameObject()->AddComponent<CheatSdkContent>();
    pages->AddComponent<CheatModifyView>();
    panel->SetActive(true);
}

}  // namespace Zelv::Cheat
