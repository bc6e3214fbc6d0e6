// The star-pass pop-up's layout at 1280x720 (values from the content resource UI/StarRoad).
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "progression/starroad/PopUpApplyBuyStarPass.h"
#include "progression/starroad/StarRoadStyle.h"
#include "ui/Buttons.h"

namespace Zelv::UI {

using namespace StarRoadLayout;

// Assembles the pop-up's object tree and wires the parts into the fields that the component and
// its base class use. The root is made inactive before it gets its parts, so the pop-up stays
// hidden until something opens it.
PopUpApplyBuyStarPass* PopUpApplyBuyStarPass::Build(GameObject* parent) {
    const Style st = Style::Load();
    auto* o = GameObject::Create("PopUpApplyBuyStarPass", parent);
    o->SetActive(false);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* dim = GameObject::Create("Background", o);
    dim->AddComponent<eui::RectTransform>()->Stretch();
    auto* dimImage = Img(dim, "", eui::ImageType::Simple, true);
    dimImage->color = {0.03f, 0.05f, 0.12f, 0.75f};
    auto* dimButton = dim->AddComponent<eui::Button>();
    dimButton->targetGraphic = dimImage;

    // The positions below derive from this size, so a changed popUpSize moves the parts along with
    // the panel's edges. With the default 600 by 440 the header sits at y = 440 / 2 - 40 = 180 and
    // is 560 wide.
    const Vector2 size = st.V("popUpSize", {600, 440});
    auto* panel = Node(o, "Panel", {0, 0}, size);
    Img(panel, "UI/panel", eui::ImageType::Sliced, true);
    auto* header = Node(panel, "Header", {0, size.y / 2 - 40}, {size.x - 40, 64});
    Img(header, "StarRoad/cell_premium", eui::ImageType::Sliced, false);
    auto* w = o->AddComponent<PopUpApplyBuyStarPass>();
    w->_uiTextHeader = Text(header, "Text", {0, 0}, {size.x - 60, 56}, 34);
    Picture(panel, "Badge", {-size.x / 2 + 110, 40}, {130, 130}, "StarRoad/pass_badge");
    // The three text rows share x = 60 and a width of size.x - 220, which is 380 by default, and
    // so line up beside the badge.
    auto* includes = Text(panel, "Includes", {60, 96}, {size.x - 220, 36}, 24, eui::TextAnchor::MiddleLeft);
    includes->color = {0.15f, 0.2f, 0.25f, 1}, includes->outlineWidth = 0;
    w->TxtIncludes = includes;
    w->TxtExtraCoin = Text(panel, "Coins", {60, 50}, {size.x - 220, 40}, 32, eui::TextAnchor::MiddleLeft);
    w->TxtExtraCrystals = Text(panel, "Crystals", {60, 4}, {size.x - 220, 40}, 32, eui::TextAnchor::MiddleLeft);

    // Old price and apply button share the height -size.y / 2 + 70, by default -150, and so stand
    // in one row.
    auto* before = Node(panel, "BeforePrice", {-150, -size.y / 2 + 70}, {150, 44});
    w->TxtBeforePrice = Label(before, 30);
    w->TxtBeforePrice->color = st.C("popUpPriceColor", {1, 0.54f, 0.5f, 1});
    // The strike is a child of the old price's node and moves with it; the turn of -12 degrees
    // makes the line slant across the number.
    auto* strike = Img(Node(before, "Strike", {0, 0}, {110, 4}), "", eui::ImageType::Simple, false);
    strike->color = {0.9f, 0.25f, 0.2f, 1};
    strike->GetGameObject()->GetTransform()->SetLocalEulerAngles({0, 0, -12});

    auto* apply = Node(panel, "Apply", {90, -size.y / 2 + 70}, {240, 84});
    auto* applyImage = Img(apply, "UI/button_green", eui::ImageType::Sliced, true);
    auto* applyButton = apply->AddComponent<ApplyAnimatedButtonWithGrayscale>();
    applyButton->targetGraphic = applyImage;
    w->_uiButtonApply = applyButton;
    // This text is what TxtPrice() returns, so UpdateUI writes the current price straight onto the
    // apply button.
    w->_uiTextApply = Text(apply, "Price", {0, 0}, {230, 70}, 40);
    w->TxtOwned = Text(panel, "Owned", {90, -size.y / 2 + 20}, {300, 30}, 22);
    w->TxtOwned->color = {0.2f, 0.6f, 0.3f, 1}, w->TxtOwned->outlineWidth = 0;
    // Hidden at first; UpdateUI switches it on when the pass is owned.
    w->TxtOwned->GetGameObject()->SetActive(false);

    auto* close = Node(panel, "Close", {size.x / 2 - 14, size.y / 2 - 14}, {64, 64});
    auto* closeImage = Img(close, "TopBar/close", eui::ImageType::Simple, true);
    auto* closeButton = close->AddComponent<CustomButton>();
    closeButton->targetGraphic = closeImage;
    // The close button and the dimmed background fill the two separate back-button fields of the
    // base class.
    w->_uiButtonBack = closeButton;
    w->_uiButtonBackgroundBack = dimButton;
    return w;
}

}  // namespace Zelv::UI
