// The agenda window's layout at 1280x720, placed by the values of the content resource
// UI/AgendaWindow: a light panel under the top bar; across its top the gift title, the medal
// count, the medal bar with its six chests and the countdown; below, the scrolling agenda rows;
// over everything the gift bubble with its full-screen close.
#include "core/toolkit/InGameText.h"
#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "progression/agendas/AgendaWindow.h"
#include "ui/widgets/Layouts.h"
#include "ui/widgets/SmallWidgets.h"

#include <nlohmann/json.hpp>

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;
using LayoutKit::Node;

namespace {

// Reads the layout values by group and key, each getter with its own fallback. A missing group, a
// missing key or a value of the wrong type makes nlohmann's at() or get() throw, and the catch
// turns that into the fallback, so one bad entry costs just that value. The same path serves a
// default Style, whose json is null.
struct Style {
    nlohmann::json j;
    // Takes a two-number array. Both elements are read before the vector is returned, so an array
    // with one number gives the whole fallback and not a mix of the two.
    Vector2 V(const char* a, const char* b, Vector2 fallback) const {
        try {
            auto& v = j.at(a).at(b);
            return {v.at(0).get<float>(), v.at(1).get<float>()};
        } catch (const std::exception&) {
            return fallback;
        }
    }
    float F(const char* a, const char* b, float fallback) const {
        try {
            return j.at(a).at(b).get<float>();
        } catch (const std::exception&) {
            return fallback;
        }
    }
    std::string S(const char* a, const char* b, const char* fallback) const {
        try {
            return j.at(a).at(b).get<std::string>();
        } catch (const std::exception&) {
            return fallback;
        }
    }
    // Colours are "#RRGGBBAA" texts, alpha last, unpacked from the top byte down: 0xEAF2FBFF gives
    // red 0xEA = 234 / 255, about 0.92, and alpha 1. A text of another length, such as "#RRGGBB"
    // with 7 characters, keeps the fallback. The shifts bind tighter than the &, so each byte is
    // moved down first and masked after.
    eui::ColorF C(const char* name, uint32_t fallback) const {
        uint32_t v = fallback;
        const std::string s = S("colors", name, "");
        if (s.size() == 9 && s[0] == '#') v = uint32_t(std::stoul(s.substr(1), nullptr, 16));
        return {float(v >> 24 & 255) / 255.f, float(v >> 16 & 255) / 255.f, float(v >> 8 & 255) / 255.f, float(v & 255) / 255.f};
    }
    static Style Load() {
        Style s;
        auto text = engine::content::LoadTextResource("UI/AgendaWindow");
        if (!text) {
            engine::log::Error("AgendaWindow: the layout UI/AgendaWindow is missing; the defaults are used");
            return s;
        }
        // The last argument turns parse exceptions off: broken JSON comes back as a discarded
        // value, which is logged and replaced by an empty object, so the getters then find no keys
        // and answer with their fallbacks.
        s.j = nlohmann::json::parse(*text, nullptr, false);
        if (s.j.is_discarded()) {
            engine::log::Error("AgendaWindow: the layout UI/AgendaWindow is not JSON; the defaults are used");
            s.j = nlohmann::json::object();
        }
        return s;
    }
};

eui::Image* Img(GameObject* o, const std::string& sprite, eui::ImageType type = eui::ImageType::Simple, bool raycast = false) {
    return LayoutKit::Img(o, sprite, type, raycast);
}

eui::Text* Label(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float fontSize,
                 eui::TextAnchor align = eui::TextAnchor::MiddleCenter, bool outline = true) {
    auto* t = LayoutKit::Label(Node(parent, name, pos, size), fontSize, align, outline);
    return t;
}

// A label that shows the text of `key` in the language loaded when it shows.
eui::Text* Caption(GameObject* parent, Vector2 pos, Vector2 size, float fontSize, Presets::InGameText key) {
    auto* t = Label(parent, "Text", pos, size, fontSize);
    auto* l = t->GetGameObject()->AddComponent<UITextLocalization>();
    l->_text = t;
    l->_textEnum = key;  // shown when it is enabled, in the language loaded by then
    return t;
}

// The image is made with raycast on because the button is hit through it, and it is also the
// graphic the button tints. The caption is inset to stay within the sliced border: a 170x64 button
// leaves it 154x54.
eui::Button* MakeButton(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, const std::string& sprite,
                        Presets::InGameText caption) {
    auto* o = Node(parent, name, pos, size);
    auto* image = Img(o, sprite, eui::ImageType::Sliced, true);
    auto* b = o->AddComponent<eui::Button>();
    b->targetGraphic = image;
    Caption(o, {0, 2}, {size.x - 16, size.y - 10}, 26, caption);
    return b;
}

// Builds the row that serves as AgendaViewPrefab. Its width is the list's width less the padding
// on both sides, 1160 - 2 * 8 = 1144. The list's size and padding are read again in Build with the
// same fallbacks; change them in both places, or rows and list disagree when the resource lacks
// them.
AgendaView* BuildRow(GameObject* parent, const Style& st) {
    const float h = st.F("row", "height", 96);
    const float w = st.V("list", "size", {1160, 404}).x - 2 * st.F("list", "padding", 8);
    auto* o = Node(parent, "AgendaView", {0, 0}, {w, h});
    auto* le = o->AddComponent<eui::LayoutElement>();
    // The list's layout group controls the height of its children, so the row's height has to come
    // from here. Minimum and preferred are equal, which keeps rows from being squeezed when many
    // are listed.
    le->preferredHeight = h, le->minHeight = h;
    Img(o, "UI/panel", eui::ImageType::Sliced)->color = st.C("row", 0xEAF2FBFF);
    auto* row = o->AddComponent<AgendaView>();
    const auto dark = st.C("rowText", 0x263238FF);
    const Vector2 title = st.V("row", "title", {-296, 18}), desc = st.V("row", "description", {-296, -20});
    row->_title = Label(o, "Title", title, {520, 36}, 26, eui::TextAnchor::MiddleLeft, false);
    row->_title->color = dark;
    row->_description = Label(o, "Description", desc, {520, 30}, 20, eui::TextAnchor::MiddleLeft, false);
    row->_description->color = {dark.r, dark.g, dark.b, 0.8f};
    const Vector2 reward = st.V("row", "reward", {150, 24}), medals = st.V("row", "medals", {150, -18});
    // The layout value places the reward group and the labels are offset from it: with reward at x
    // 150 the title sits at 220, and with medals at 150 the icon is there and its count at 206.
    row->_rewardTitle = Label(o, "RewardTitle", reward + Vector2{70, 0}, {280, 30}, 20, eui::TextAnchor::MiddleCenter, false);
    row->_rewardTitle->color = dark;
    Img(Node(o, "MedalIcon", medals, {40, 40}), st.S("sprites", "medal", "Agenda/medal"))->preserveAspect = true;
    row->_medals = Label(o, "Medals", medals + Vector2{56, 0}, {64, 34}, 24, eui::TextAnchor::MiddleLeft, false);
    row->_medals->color = dark;
    row->_currency = Label(o, "Currency", st.V("row", "currency", {290, -18}), {150, 34}, 24, eui::TextAnchor::MiddleLeft, false);
    row->_currency->color = dark;
    // Claim, Go, the locked tip and the check mark share this one spot. They overlap unless the
    // row's state leaves a single one active.
    const Vector2 at = st.V("row", "button", {480, 0}), size = st.V("row", "buttonSize", {170, 64});
    using Presets::InGameText;
    row->ButtonClaim = MakeButton(o, "Claim", at, size, "UI/button_green", InGameText::GET);
    auto* go = Node(o, "Go", at, size);
    // The group sits on a wrapper with the button inside it, so fading or hiding
    // ButtonGoCanvasGroup takes the button and its caption along. The field holds the wrapper
    // object, not the CanvasGroup component.
    go->AddComponent<eui::CanvasGroup>();
    row->ButtonGoCanvasGroup = go;
    row->ButtonGo = MakeButton(go, "Button", {0, 0}, size, "UI/button_blue", InGameText::GO);
    // Looks like a button but has no Button component, and its images take no raycasts.
    auto* tips = Node(o, "UnlockMissionTips", at, size);
    Img(tips, "UI/button_grey", eui::ImageType::Sliced)->material = eui::UiMaterial::Grey;
    Img(Node(tips, "Lock", {-54, 0}, {34, 40}), st.S("sprites", "lock", "GarageUI/lock"))->preserveAspect = true;
    Caption(tips, {16, 2}, {110, 40}, 22, InGameText::LOCKED);
    row->UnlockMissionTips = tips;
    auto* check = Node(o, "CheckMark", at, {64, 64});
    Img(check, st.S("sprites", "check", "UI/checkmark"))->preserveAspect = true;
    row->_checkMark = check;
    return row;
}

// Builds the chest that serves as GiftViewPrefab. Picture, glow, tip and check mark all add
// chestLift to their height, so that one value raises the chest as a whole while its root stays on
// the bar. Its fallback, 34, is repeated at each use and has to stay the same in all of them.
AgendaGiftView* BuildChest(GameObject* parent, const Style& st) {
    const Vector2 size = st.V("bar", "chestSize", {84, 84});
    auto* o = Node(parent, "AgendaGiftView", {0, 0}, size, {0, 0.5f});
    auto* gift = o->AddComponent<AgendaGiftView>();
    gift->_smallGift = st.S("sprites", "smallGift", "Chests/chest_silver");
    gift->_bigGift = st.S("sprites", "bigGift", "Chests/chest_gold");
    // Created before the gift picture, since later siblings draw over earlier ones: the glow has
    // to lie behind the chest.
    auto* glowNode = Node(o, "Glow", {0, st.F("bar", "chestLift", 34)}, {size.x, size.y});
    gift->Glow = glowNode;
    gift->_glow = Img(glowNode, st.S("sprites", "glow", "Fx/soft_dot"));
    auto* image = Node(o, "Gift", {0, st.F("bar", "chestLift", 34)}, size);
    gift->_giftImage = Img(image, gift->_smallGift, eui::ImageType::Simple, true);
    gift->_giftImage->preserveAspect = true;
    // The button is on the picture and not on the root, so the clickable area is lifted together
    // with the chest.
    gift->_button = image->AddComponent<eui::Button>();
    gift->_button->targetGraphic = gift->_giftImage.Get();
    auto* tip = Node(o, "TipsClaim", {0, st.F("bar", "chestLift", 34) + size.y * 0.62f}, {96, 30});
    Img(tip, "UI/button_red", eui::ImageType::Sliced);
    Caption(tip, {0, 1}, {92, 28}, 18, Presets::InGameText::GET);
    gift->TipsClaim = tip;
    auto* check = Node(o, "CheckMark", {size.x * 0.3f, st.F("bar", "chestLift", 34) - size.y * 0.25f}, {40, 40});
    Img(check, st.S("sprites", "check", "UI/checkmark"))->preserveAspect = true;
    gift->_checkMark = check;
    // An empty point half a chest height above the picture's middle: 34 + 84 * 0.5 = 76 with the
    // defaults.
    gift->TopNode = Node(o, "TopNode", {0, st.F("bar", "chestLift", 34) + size.y * 0.5f}, {1, 1});
    return gift;
}

// The root is a 1x1 point and the visible body hangs from it by the offset, so moving the root to
// a chest's position puts the body below that chest. BlockRaycast and BtnClose are not set here;
// Initialize takes them.
AgendaGiftRewardView* BuildBubble(GameObject* parent, const Style& st) {
    const Vector2 size = st.V("bubble", "size", {300, 150});
    auto* o = Node(parent, "AgendaGiftRewardView", {0, 0}, {1, 1});
    auto* bubble = o->AddComponent<AgendaGiftRewardView>();
    // below the chest: the chests sit just under the top bar
    auto* body = Node(o, "Body", {0, st.F("bubble", "offset", -170)}, size);
    Img(body, "UI/panel_dark", eui::ImageType::Sliced);
    auto* row = Node(body, "Currencies", {0, 0}, {size.x - 20, size.y - 20});
    auto* layout = row->AddComponent<eui::HorizontalLayoutGroup>();
    layout->childAlignment = eui::TextAnchor::MiddleCenter;
    layout->spacing = 10;
    // With expanding and size control both off, items keep their own 84x110 and are packed around
    // the middle. Three of them take 3 * 84 + 2 * 10 = 272 of the 280 available at the default
    // bubble size.
    layout->childForceExpandWidth = false, layout->childForceExpandHeight = false;
    layout->childControlWidth = false, layout->childControlHeight = false;
    bubble->_container = row;
    auto* proto = Node(row, "CurrencyView", {0, 0}, {84, 110});
    auto* cv = proto->AddComponent<CurrencyView>();
    auto* shine = Node(proto, "Shine", {0, 14}, {92, 92});
    cv->_shine = Img(shine, "Fx/soft_dot");
    cv->_shine->color.a = 0.6f;
    cv->_image = Img(Node(proto, "Icon", {0, 14}, {72, 72}), "Rewards/coins_pack");
    cv->_image->preserveAspect = true;
    cv->_count = Label(proto, "Count", {0, -38}, {84, 30}, 22);
    // The prototype stays inactive so that the layout group gives it no place in the row. A copy
    // starts inactive too and has to be switched on.
    proto->SetActive(false);
    bubble->CurrencyViewPrefab = cv;
    auto* skin = Node(row, "PilotSkin", {0, 0}, {84, 110});
    bubble->_pilotSkin = Img(Node(skin, "Image", {0, 8}, {80, 80}), "Rewards/skin");
    bubble->_pilotSkin->preserveAspect = true;
    bubble->_pilotSkinContainer = skin;
    return bubble;
}

}  // namespace

// Creation order is drawing order here: dim, panel, the bubble's click blocker, then the bubble.
// Registration comes first because the row, chest and currency views made below are templates, and
// copies keep just the declared fields.
AgendaWindow* AgendaWindow::Build(GameObject* parent) {
    RegisterAgendaComponents();
    const Style st = Style::Load();
    auto* o = GameObject::Create("AgendaWindow", parent);
    // Switched off before components are added. Caption, for one, sets its text key after adding
    // the localization component, which would otherwise be enabled without it.
    o->SetActive(false);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* dim = GameObject::Create("Dim", o);
    dim->AddComponent<eui::RectTransform>()->Stretch();
    Img(dim, "", eui::ImageType::Simple, true)->color = {0.05f, 0.07f, 0.16f, 0.55f};

    auto* panel = Node(o, "Panel", st.V("panel", "pos", {0, -44}), st.V("panel", "size", {1200, 604}));
    Img(panel, "UI/panel", eui::ImageType::Sliced, true)->color = st.C("panel", 0xFFFFFFFF);
    // Same size as the panel and centred on it, so header positions and panel positions use the
    // same coordinates.
    const auto head = Node(panel, "Head", {0, 0}, st.V("panel", "size", {1200, 604}));
    Img(Node(head, "Band", {0, 220}, {st.V("panel", "size", {1200, 604}).x - 24, 150}), "UI/panel_dark", eui::ImageType::Sliced);

    // The window wakes at its first opening, with every reference below in place.
    auto* window = o->AddComponent<AgendaWindow>();
    window->_giftTitle = Label(head, "GiftTitle", st.V("header", "giftTitle", {-470, 246}), {220, 40}, 28);
    const Vector2 medals = st.V("header", "medals", {-470, 196});
    window->_medalsIcon = Img(Node(head, "MedalsIcon", medals + Vector2{-70, 0}, {52, 52}), st.S("sprites", "medal", "Agenda/medal"));
    window->_medalsIcon->preserveAspect = true;
    // The count is aligned right and the total left, so both stay close to the slash however many
    // digits they have. With medals at x -470 the icon is at -540, the count at -476, the slash at
    // -430 and the total at -384.
    window->_medalsCount = Label(head, "MedalsCount", medals + Vector2{-6, 0}, {70, 40}, 30, eui::TextAnchor::MiddleRight);
    Label(head, "Slash", medals + Vector2{40, 0}, {20, 40}, 30)->SetText("/");
    window->_totalMedals = Label(head, "TotalMedals", medals + Vector2{86, 0}, {70, 40}, 30, eui::TextAnchor::MiddleLeft);
    window->TxtCountTime = Label(head, "CountTime", st.V("header", "countdown", {380, 122}), {380, 32}, 22, eui::TextAnchor::MiddleRight);
    window->TxtCountTime->color = st.C("countdown", 0xFFE28AFF);

    const Vector2 barSize = st.V("bar", "size", {820, 26});
    auto* bar = Node(head, "GiftSlider", st.V("bar", "pos", {80, 196}), barSize);
    Img(bar, "UI/bar_track", eui::ImageType::Sliced)->color = st.C("barTrack", 0x2A3558FF);
    auto* fillNode = GameObject::Create("Fill", bar);
    auto* fillRect = fillNode->AddComponent<eui::RectTransform>();
    fillRect->Stretch();
    // The rect is stretched, so a negative sizeDelta shrinks it, by 4 on each side: an 820x26 bar
    // holds an 812x18 fill.
    fillRect->sizeDelta = {-8, -8};  // inside the track's border
    // a plain fill: the rounded bar sprite shows nothing in its first few percent
    auto* fill = Img(fillNode, "", eui::ImageType::Filled);
    fill->color = st.C("barFill", 0xF2C14EFF);
    fill->fillMethod = eui::FillMethod::Horizontal;
    auto* slider = bar->AddComponent<CustomSliderUI>();
    // Despite its name the field takes the filled image, not its RectTransform.
    slider->_fillRect = fill;
    window->_giftSlider = slider;
    auto* gifts = GameObject::Create("Gifts", bar);
    auto* giftsRect = gifts->AddComponent<eui::RectTransform>();
    // Anchors and pivot at the middle of the left edge make x = 0 the start of the bar and x =
    // barSize.x its end, which gives chests a plain distance along the bar. Created after the
    // fill, so chests draw over it.
    giftsRect->anchorMin = {0, 0.5f}, giftsRect->anchorMax = {0, 0.5f}, giftsRect->pivot = {0, 0.5f};
    giftsRect->sizeDelta = {barSize.x, barSize.y};
    window->_giftParent = gifts;
    auto* chest = BuildChest(gifts, st);
    window->GiftViewPrefab = chest;

    const Vector2 listSize = st.V("list", "size", {1160, 404});
    auto* viewport = Node(panel, "List", st.V("list", "pos", {0, -96}), listSize);
    // The mask takes its shape from this graphic, and the graphic also catches drags: row
    // backgrounds take no raycasts, so without it the list could not be dragged by them or by the
    // gaps between.
    Img(viewport, "", eui::ImageType::Simple, true)->color = {1, 1, 1, 0.01f};
    viewport->AddComponent<eui::Mask>()->showMaskGraphic = false;
    auto* scroll = viewport->AddComponent<eui::ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = eui::MovementType::Clamped;
    auto* content = GameObject::Create("Content", viewport);
    auto* cr = content->AddComponent<eui::RectTransform>();
    // Anchored across the top edge with the pivot at the top, so the content is as wide as the
    // viewport and grows downwards, with the first row staying in place. The height set next is a
    // starting value that the ContentSizeFitter replaces.
    cr->anchorMin = {0, 1}, cr->anchorMax = {1, 1}, cr->pivot = {0.5f, 1};
    cr->sizeDelta = {0, listSize.y};
    auto* layout = content->AddComponent<eui::VerticalLayoutGroup>();
    const int pad = int(st.F("list", "padding", 8));
    layout->padding.left = layout->padding.right = layout->padding.top = layout->padding.bottom = pad;
    layout->spacing = st.F("list", "spacing", 10);
    // Without this a short list would spread its rows over the spare height. The fitter then sums
    // real heights: five rows need 8 + 5 * 96 + 4 * 10 + 8 = 536, which is 132 more than the 404
    // of the viewport and is what can be scrolled.
    layout->childForceExpandHeight = false;
    layout->childControlHeight = true;
    content->AddComponent<eui::ContentSizeFitter>()->verticalFit = eui::FitMode::PreferredSize;
    scroll->content = cr;
    scroll->viewport = engine::ui::RectOf(viewport);
    window->_scrollRect = scroll;
    window->AgendaViewPrefab = BuildRow(content, st);

    // Covers the whole window, so a click beside the bubble lands on its close button and not on
    // the rows or chests beneath. It has to be created after the panel and before the bubble, or
    // it would lie under the one or over the other.
    auto* block = GameObject::Create("BubbleBlock", o);
    block->AddComponent<eui::RectTransform>()->Stretch();
    block->AddComponent<eui::EmptyGraphic>();
    auto* close = block->AddComponent<eui::Button>();
    window->BtnCloseAgendaGiftRewardViewCanvasGroup = block;
    window->BtnCloseAgendaGiftRewardView = close;
    window->_agendaGiftReward = BuildBubble(o, st);
    return window;
}

}  // namespace Zelv::UI
