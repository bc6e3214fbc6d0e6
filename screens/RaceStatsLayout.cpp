// The results window's layout at 1280x720: a dimmed screen, one panel with the headline (or the
// fail reason), three stars, the mission line, three reward cards and the tip, and the exit
// buttons below the panel.
#include "engine/kernel/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "screens/RaceStatsWindow.h"
#include "ui/widgets/Layouts.h"
#include "ui/widgets/MaterialComponents.h"

#include <algorithm>

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;

namespace {
constexpr engine::ui::ColorF kSlate{0.149f, 0.196f, 0.22f, 1};
constexpr engine::ui::ColorF kOutline{0.05f, 0.07f, 0.18f, 1};

using LayoutKit::Node;
// Pictures of this window let taps through unless made buttons.
eui::Image* Img(GameObject* o, const std::string& sprite, eui::ImageType type = eui::ImageType::Simple) {
    return LayoutKit::Img(o, sprite, type, false);
}
// Labels don't take part in taps, so a caption can't swallow the tap of the button under it. A
// heading keeps the Text component's default fill colour and gets a dark outline; a plain label
// gets the slate colour and no outline.
eui::Text* Label(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float fontSize, bool heading) {
    auto* t = Node(parent, name, pos, size)->AddComponent<eui::Text>();
    t->fontSize = fontSize;
    t->alignment = eui::TextAnchor::MiddleCenter;
    t->monospaceDigits = true;
    t->raycastTarget = false;
    if (heading) t->outlineColor = kOutline, t->outlineWidth = 2.5f;
    else t->color = kSlate;
    return t;
}
// A graphic whose own material's "_FlashAmount" shows as the alpha of a white overlay picture.
UIMaterialPropertyHandler* FlashOverlay(GameObject* o, const std::string& overlaySprite, Vector2 size, float maxAlpha) {
    // The float written to the handler reaches the screen through MaterialFloatOverlay, which
    // multiplies it by maxAlpha: a flash of 0.5 with maxAlpha 0.95 gives the child picture an
    // alpha of 0.475. The overlay is a child of o, so it moves and scales with it, and it starts
    // at alpha 0 so that nothing shows before the first flash.
    o->AddComponent<UIGraphicMaterial>()->_materialName = "part_flash";
    o->AddComponent<UIMaterialCloner>();
    auto* handler = o->AddComponent<UIMaterialPropertyHandler>();
    handler->_materialProperty = "_FlashAmount";
    auto* overlay = Img(Node(o, "Flash", {0, 0}, size), overlaySprite);
    overlay->SetAlpha(0);
    auto* follow = o->AddComponent<MaterialFloatOverlay>();
    follow->_source = handler;
    follow->_overlay = overlay;
    follow->_maxAlpha = maxAlpha;
    return handler;
}
eui::Button* MakeButton(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, const std::string& sprite,
                        eui::Text** label) {
    auto* o = Node(parent, name, pos, size);
    auto* bg = Img(o, sprite, eui::ImageType::Sliced);
    // Img has just switched taps off for this picture. The button needs its background to receive
    // them, so this line must come after the Img call.
    bg->raycastTarget = true;
    auto* b = o->AddComponent<eui::Button>();
    *label = Label(o, "Label", {0, 2}, {size.x - 20, size.y - 8}, 28, true);
    return b;
}
}  // namespace

// Builds the whole object tree in code and fills the window's references, which the methods in
// RaceStatsWindow.cpp then read. The window comes back switched off; it needs a result through
// SetWindowConfig before Open, which throws without one.
RaceStatsWindow* RaceStatsWindow::Build(GameObject* parent) {
    auto* o = GameObject::Create("RaceStatsWindow", parent);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* w = o->AddComponent<RaceStatsWindow>();

    auto* dim = GameObject::Create("Dim", o);
    dim->AddComponent<eui::RectTransform>()->Stretch();
    Img(dim, "")->color = {0.06f, 0.08f, 0.16f, 0.62f};

    auto* panel = Node(o, "Panel", {0, -22}, {780, 460});
    Img(panel, "UI/panel", eui::ImageType::Sliced);

    // Headline: on a win the result text on its ribbon with a glint running along it (the ribbon is
    // the win's own: a failing headline grows in over nothing), on a loss the reason with its icon.
    auto* success = Node(panel, "Success", {0, 0}, {780, 460});
    // Success and Fail both have the panel's size and no offset, so positions inside them read as
    // panel positions. Open shows one of the two, and a loss scales the whole Fail group when its
    // headline lands.
    w->_successGroup = success;
    auto* ribbon = Node(success, "Ribbon", {0, 226}, {640, 96});
    Img(ribbon, "UI/button_blue", eui::ImageType::Sliced);
    auto* shine = Node(ribbon, "HeaderShine", {0, 0}, {66, 80});
    w->_headerShine = Img(shine, "UI/header_glint");
    // Not a point but two x positions on the ribbon, the start and the end of the glint's run. The
    // glint is 66 wide, so at 262 its edge reaches 262 + 33 = 295 and stays inside the ribbon's
    // half width of 320.
    w->_headerShineAnchorXRail = {-262, 262};
    w->_headerText = Label(ribbon, "Header", {0, 2}, {620, 90}, 48, true);
    // Sparks thrown off the headline as it lands.
    for (int side = 0; side < 2; ++side) {
        auto* p = Node(ribbon, side ? "SparksRight" : "SparksLeft", {side ? 250.f : -250.f, 0}, {120, 90});
        auto* sparks = p->AddComponent<UIParticleSystem>();
        sparks->sprite = side ? "Fx/spark" : "Fx/star";
        sparks->color = {1, 0.95f, 0.7f, 1};
        sparks->raycastTarget = false;
        sparks->startLifetime = MinMaxCurve::Between(0.5f, 0.9f);
        sparks->startSpeed = MinMaxCurve::Between(120, 260);
        sparks->startSize = MinMaxCurve::Between(10, 22);
        sparks->shapeRadius = 30;
        sparks->gravity = {0, -260};
        sparks->endSize = 0.3f;
        // The two emitters share their ranges for lifetime, speed and size; different seeds keep
        // the left and right bursts from drawing the same random values.
        sparks->SetSeed(side ? 71 : 29);
        w->_headerParticles.push_back(sparks);
    }

    auto* stars = Node(success, "Stars", {0, 0}, {400, 140});
    w->_starsContainer = stars;
    // Index order runs from left to right and is also the order of earning: a count of 2 lights
    // the left and the middle star. The middle star is larger and sits 16 higher than its
    // neighbours.
    const float starX[3] = {-112, 0, 112}, starY[3] = {112, 128, 112}, starSize[3] = {92, 112, 92};
    // Glows behind the stars and sparkles over them, each layer breathing on its own.
    auto* glows = Node(stars, "Shines", {0, 0}, {400, 140});
    auto* starLayer = Node(stars, "Stars", {0, 0}, {400, 140});
    auto* sparkles = Node(stars, "FrontLights", {0, 0}, {400, 140});
    // The bump scales a whole layer, while the win animation scales the single pictures in it, so
    // the two effects multiply and don't overwrite each other. Nothing starts here;
    // StartScaleBumps does that at the end of the win headline.
    auto bump = [w](GameObject* layer, float maxScale, float time) {
        auto* b = layer->AddComponent<ScaleBumpAnimationUI>();
        b->_uiContainerToScale = eui::RectOf(layer);
        b->_maxScale = maxScale;
        b->_animationTime = time;
        return b;
    };
    w->_shineScaleAnimation = bump(glows, 1.06f, 0.9f);
    w->_frontLightScaleAnimation = bump(sparkles, 1.04f, 0.6f);
    for (int i = 0; i < 3; ++i) {
        // One pass adds four pictures for the same star, and their lists must keep the same index
        // because the window pairs them by it. For the middle star, size 112 gives a glow of 162.4
        // and a sparkle of 39.2 placed at (-20.16, 150.4).
        const Vector2 pos{starX[i], starY[i]}, size{starSize[i], starSize[i]};
        auto* glow = Node(glows, "Shine" + std::to_string(i), pos, size * 1.45f);
        Img(glow, "Fx/soft_dot")->color = {1, 0.85f, 0.3f, 0.55f};
        w->_shineStars.push_back(glow);
        auto* faded = Node(starLayer, "Faded" + std::to_string(i), pos, size);
        Img(faded, "Currencies/stars")->color = {0.2f, 0.24f, 0.36f, 0.55f};
        w->_fadedStars.push_back(faded);
        auto* earned = Node(starLayer, "Earned" + std::to_string(i), pos, size);
        Img(earned, "Currencies/stars");
        // The returned handler isn't stored: StarsAnimationWinSequence finds it again on the star
        // with GetComponent and runs it from 1 to 0.
        FlashOverlay(earned, "UI/star_flash", size * 0.9f, 0.95f);
        w->_earnedStars.push_back(earned);
        auto* front = Node(sparkles, "Front" + std::to_string(i), pos + Vector2{-size.x * 0.18f, size.y * 0.2f}, size * 0.35f);
        Img(front, "Fx/spark")->color = {1, 1, 1, 0.9f};
        w->_frontLightStars.push_back(front);
    }
    for (int side = 0; side < 2; ++side) {
        auto* p = Node(success, side ? "SparkRight" : "SparkLeft", {side ? 215.f : -215.f, 138}, {34, 34});
        Img(p, "Currencies/stars")->color = {1, 1, 1, 0.85f};
        // The sides mirror each other, so the tilt changes sign too. The smaller star is a child
        // and takes over the tilt, and the window needs to list just the parent to show or hide
        // the pair.
        p->GetTransform()->SetLocalEulerAngles({0, 0, side ? -18.f : 18.f});
        auto* q = Node(p, "Small", {side ? 30.f : -30.f, -30}, {20, 20});
        Img(q, "Currencies/stars")->color = {1, 1, 1, 0.7f};
        w->_textParticles.push_back(p);
    }

    auto* fail = Node(panel, "Fail", {0, 0}, {780, 460});
    w->_failGroup = fail;
    auto* failBadge = Node(fail, "FailBadge", {0, 226}, {640, 96});
    Img(failBadge, "UI/button_red", eui::ImageType::Sliced);
    w->_failReasonText = Label(failBadge, "Reason", {0, 2}, {620, 90}, 48, true);
    auto* failIcon = Node(fail, "FailIcon", {0, 118}, {116, 116});
    // This picture is a starting value; SetFailIcon replaces it by the end reason on each opening.
    w->_failIcon = Img(failIcon, "UI/fail_pilot_down");

    // Mission line.
    w->_planetNameText = Label(panel, "Mission", {-180, 40}, {300, 40}, 30, false);
    w->_raceTimeText = Label(panel, "RaceTime", {180, 40}, {300, 40}, 30, false);
    w->_cargoDamageText = Label(panel, "CargoDamage", {0, 40}, {240, 34}, 22, false);
    w->_cargoDamageText->color = {0.85f, 0.33f, 0.31f, 1};

    // Reward cards.
    w->_rewardHeaderText = Label(panel, "RewardHeader", {0, 2}, {400, 32}, 24, false);
    // Cards 220 wide at a step of 240 leave gaps of 20 and span -350 to 350, inside the panel's
    // half width of 390.
    const float rowX[3] = {-240, 0, 240};
    for (int i = 0; i < 3; ++i) {
        auto* row = Node(panel, "Row" + std::to_string(i), {rowX[i], -78}, {220, 128});
        auto* c = row->AddComponent<RewardContainer>();
        c->_canvasGroup = row->AddComponent<eui::CanvasGroup>();
        Img(row, "UI/panel_dark", eui::ImageType::Sliced);
        c->_uiTextHeader = Label(row, "Header", {0, 40}, {200, 34}, 22, true);
        c->_uiIconItem = Img(Node(row, "Icon", {-42, -16}, {60, 60}), "Currencies/coins");
        // The flash sits on the icon's own object, so it grows and shrinks with the icon while
        // RewardContainer::SetFill drives it.
        c->_fillHandler = FlashOverlay(c->_uiIconItem->GetGameObject(), "Fx/soft_dot", {84, 84}, 0.9f);
        c->_uiTextReward = Label(row, "Reward", {38, -16}, {110, 50}, 30, true);
        c->_uiIconCheckmark = Img(Node(row, "Check", {92, 50}, {46, 46}), "UI/checkmark");
        w->_rewardRows.push_back(c);
    }
    // These three names must follow the order of RaceStatsRules::RewardRows, because
    // SetRaceProperties pairs them with its rows by index.
    w->_collectedCoinsRow = w->_rewardRows[0];
    w->_firstWinRow = w->_rewardRows[1];
    w->_threeStarsRow = w->_rewardRows[2];

    // Tip strip (a loss) and the advert offer.
    w->_hintHeaderText = Label(panel, "HintHeader", {-320, -188}, {110, 40}, 24, false);
    w->_hintHeaderText->GetGameObject()->SetActive(false);
    // The tip spans -360 to 160 and the advert button 162 to 362, so both can stand on the same
    // strip after a loss.
    w->_extraHeaderText = Label(panel, "Tip", {-100, -186}, {520, 64}, 24, false);
    w->_extraHeaderText->wordWrap = true;
    auto* ad = Node(panel, "Advert", {0, -186}, {780, 70});
    w->_adContainer = ad;
    eui::Text* adLabel = nullptr;
    w->_finishAdButton = MakeButton(ad, "AdButton", {262, 0}, {200, 64}, "UI/button_green", &adLabel);
    // Moves the caption to the right, away from the play picture at the button's left side.
    eui::RectOf(adLabel->GetGameObject())->anchoredPosition = {24, 2};
    w->_adValueText = adLabel;
    auto* play = Node(w->_finishAdButton->GetGameObject(), "Play", {-68, 0}, {40, 40});
    Img(play, "UI/advert");
    auto* coin = Node(w->_finishAdButton->GetGameObject(), "Coin", {66, 22}, {34, 34});
    w->_finishAdCoinIcon = Img(coin, "Currencies/coins");

    // Exits below the panel.
    struct B {
        FinishButton id;
        const char* name;
        Vector2 pos, size;
        const char* sprite;
    } const buttons[] = {
        {FinishButton::RestartWithConstructorWin, "RestartWin", {-270, -316}, {230, 72}, "UI/button_blue"},
        {FinishButton::SelectMission, "SelectMission", {0, -316}, {250, 72}, "UI/button_blue"},
        {FinishButton::Continue, "Continue", {270, -316}, {230, 72}, "UI/button_green"},
        {FinishButton::RestartWithConstructorLoss, "RestartLoss", {-150, -316}, {250, 72}, "UI/button_blue"},
        {FinishButton::FastRestart, "FastRestart", {150, -316}, {250, 72}, "UI/button_green"},
        {FinishButton::Share, "Share", {460, -316}, {140, 72}, "UI/button_blue"},
    };
    for (const auto& b : buttons) {
        eui::Text* label = nullptr;
        // The exits hang on the window and not on the panel, and start hidden; Open switches on
        // those that fit the outcome.
        w->_buttons[b.id] = MakeButton(o, b.name, b.pos, b.size, b.sprite, &label);
        w->_buttonTexts[b.id] = label;
        w->_buttons[b.id]->GetGameObject()->SetActive(false);
    }
    // The same label under a second name: Open writes the coin amount through it.
    w->_shareCoinText = w->_buttonTexts[FinishButton::Share];

    // Taps anywhere complete the running stage of the presentation.
    auto* full = GameObject::Create("FullscreenButton", o);
    full->AddComponent<eui::RectTransform>()->Stretch();
    full->AddComponent<eui::EmptyGraphic>();
    w->_fullscreenButton = full->AddComponent<eui::Button>();
    // The win and lose routines switch this button on when they start and off after the exits have
    // appeared.
    full->SetActive(false);

    o->SetActive(false);
    return w;
}

}  // namespace Zelv::UI
