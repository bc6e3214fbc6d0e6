// The star road's layout at 1280x720: sizes, places, colours and sprites come from the content
// resource UI/StarRoad (defaults when a value is absent).
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "progression/starroad/StarRoadStyle.h"
#include "progression/starroad/StarRoadWindow.h"
#include "ui/Buttons.h"
#include "ui/UIManager.h"
#include "ui/widgets/Layouts.h"

namespace Zelv::UI {

using namespace StarRoadLayout;

namespace {

constexpr eui::ColorF kGold{1, 0.86f, 0.4f, 1};

// The common frame of a cell: background (the claim button), running light on its frame, shine,
// check mark, and on the premium track the lock.
template <typename Cell>
Cell* CellFrame(GameObject* parent, const Style& st, bool premium) {
    // The builders leave the cell inactive, so whoever takes it has to switch it on. Offsets below
    // are measured from the cell's centre and follow its size.
    const Vector2 size = st.V("cellSize", {330, 124});
    auto* o = Node(parent, premium ? "PremiumCell" : "FreeCell", {0, 0}, size);
    o->SetActive(false);
    auto* bg = Img(o, premium ? st.S("premiumCellSprite", "StarRoad/cell_premium") : st.S("freeCellSprite", "StarRoad/cell"),
                   eui::ImageType::Sliced, true);
    auto* button = o->AddComponent<CustomButtonWithMainSpriteSwap>();
    button->targetGraphic = bg;
    auto* cell = o->AddComponent<Cell>();
    cell->_button = button;
    cell->_uiImageBackground = bg;
    // Read back from the image, so each track keeps its own main background, while the ready
    // background is one sprite for both tracks.
    cell->_spriteBackgroundMain = bg->sprite;
    cell->_spriteBackgroundClaimedReady = st.S("readyCellSprite", "StarRoad/cell_ready");
    // Same x as iconX in BuildCell, -103 for a cell 330 wide, which centres the rays on the
    // reward's icon; change the two together.
    auto* shine = Picture(o, "Shine", {-size.x / 2 + 62, 0}, {150, 150}, "Rewards/rays");
    shine->color = {1, 0.95f, 0.7f, 0.6f};
    cell->_OpenReadyShineAnimation = shine->GetGameObject();
    // 14 smaller than the cell on both axes, 316 by 110 at the default size, so the frame runs 7
    // inside each edge.
    auto* frame = Node(o, "Frame", {0, 0}, size - Vector2{14, 14});
    auto* light = Node(frame, "Light", {0, 0}, {10, 8});
    Img(light, "StarRoad/border_light", eui::ImageType::Simple, false);
    cell->_border = eui::RectOf(light);
    auto* check = Picture(o, "Check", {size.x / 2 - 26, size.y / 2 - 24}, {48, 48}, "UI/checkmark");
    cell->_checkmark = check;
    // Free cells get no lock at all and their _lockedIcon stays unset, so code shared by both
    // tracks has to check it.
    if (premium) {
        auto* lock = Picture(o, "Lock", {size.x / 2 - 30, -size.y / 2 + 34}, {48, 56}, "StarRoad/lock");
        cell->_lockedIcon = lock;
        lock->GetGameObject()->SetActive(false);
    }
    return cell;
}

// Makes the cell class that belongs to the kind and wires its fields. Build casts the returned
// base pointer straight to that class, so a case and its cast must change together.
BaseStarRoadRewardUI* BuildCell(StarRoadCellKind kind, bool premium, GameObject* parent, const Style& st) {
    const Vector2 size = st.V("cellSize", {330, 124});
    // With the default width of 330 the icon is centred at -103 and the text is 190 wide around
    // 50, from -45 to 145, which leaves 20 before the right edge.
    const float iconX = -size.x / 2 + 62, textX = 50, textW = size.x - 140;
    switch (kind) {
    case StarRoadCellKind::Currency: {
        auto* c = CellFrame<StarRoadCurrencyUI>(parent, st, premium);
        auto* o = c->GetGameObject();
        c->_beamImage = Picture(o, "Beam", {iconX, 0}, {130, 130}, "StarRoad/beam");
        // As large as the cell and centred on it, so offsets worked out for the cell also hold for
        // the children of this box.
        auto* box = Node(o, "Currency", {0, 0}, size);
        auto* cc = box->AddComponent<Windows::BaseCurrencyContainerUI>();
        cc->_uiImageCurrency = Picture(box, "Icon", {iconX, 2}, {96, 96}, "Currencies/coins");
        cc->_uiTextCurrencyQuantity = Text(box, "Quantity", {textX, 0}, {textW, 48}, 38);
        cc->_uiTextCurrencyQuantity->color = kGold;
        c->_currencyContainer = cc;
        c->_rewardIcon = Picture(o, "Badge", {-size.x / 2 + 22, size.y / 2 - 22}, {34, 34}, "");
        c->_rewardIcon->GetGameObject()->SetActive(false);
        return c;
    }
    case StarRoadCellKind::PartCards: {
        auto* c = CellFrame<StarRoadPartRewardUI>(parent, st, premium);
        auto* o = c->GetGameObject();
        c->_shineSprite = Picture(o, "PartShine", {iconX, 0}, {130, 130}, "StarRoad/beam");
        c->_partSprite = Picture(o, "Part", {iconX, 0}, {92, 92}, "");
        c->_name = Text(o, "Name", {textX, 24}, {textW, 30}, 20);
        c->_count = Text(o, "Count", {textX, -20}, {textW, 40}, 30);
        c->_count->color = kGold;
        return c;
    }
    case StarRoadCellKind::Skin: {
        auto* c = CellFrame<StarRoadSkinRewardUI>(parent, st, premium);
        auto* o = c->GetGameObject();
        c->_shineSprite = Picture(o, "SkinShine", {iconX, 0}, {130, 130}, "StarRoad/beam");
        c->_skinSprite = Picture(o, "Skin", {iconX, 0}, {92, 92}, "Rewards/skin");
        c->_name = Text(o, "Name", {textX, 0}, {textW, 60}, 22);
        return c;
    }
    case StarRoadCellKind::PartPack: {
        auto* c = CellFrame<PartPackUI>(parent, st, premium);
        auto* o = c->GetGameObject();
        c->_rectTransform = eui::RectOf(o);
        c->_uiImagePack = Picture(o, "Pack", {iconX, 0}, {100, 100}, "Chests/chest_wood");
        c->_name = Text(o, "Name", {textX, 0}, {textW, 60}, 22);
        return c;
    }
    case StarRoadCellKind::Location: {
        auto* c = CellFrame<StarRoadPlanetRewardUI>(parent, st, premium);
        // The title lives on its own box instead of the cell's object; Build takes this title, not
        // the cell, as the planet prototype.
        auto* box = Node(c->GetGameObject(), "PlanetTitle", {0, 0}, size);
        auto* title = box->AddComponent<PlanetTitleUI>();
        title->_rectTransform = eui::RectOf(box);
        title->_planetSprite = Picture(box, "Planet", {iconX, 0}, {104, 104}, "");
        title->_planetBiomeSprite = Picture(box, "Biome", {iconX + 38, -32}, {44, 44}, "Biomes/terra");
        title->_planetName = Text(box, "Name", {textX, 0}, {textW, 60}, 26);
        title->_planetProgressContainer = Node(box, "Progress", {textX, -36}, {textW, 26});
        title->_planetProgressText = Text(title->_planetProgressContainer.Get(), "Text", {0, 0}, {textW, 26}, 20);
        // The progress line is built and wired for PlanetTitleUI's fields, then switched off
        // because the road shows a planet without its star progress.
        title->_planetProgressContainer->SetActive(false);
        title->_planetBiomSpriteAlphaMain = st.F("planetBiomeAlphaMain", 0.55f);
        title->_planetBiomSpriteAlphaNew = st.F("planetBiomeAlphaNew", 1);
        c->_planetTitle = title;
        return c;
    }
    }
    // Reached only for a kind that has no case above.
    return nullptr;
}

StarRoadStageView* BuildStage(GameObject* parent, const Style& st) {
    // Same key and default as RowHeight in Build; if the two defaults differ, rows and window
    // disagree whenever the content resource lacks the value.
    const float rowH = st.F("rowHeight", 150);
    auto* o = Node(parent, "Stage", {0, 0}, {st.F("roadWidth", 1040), rowH}, {0.5f, 0});
    auto* view = o->AddComponent<StarRoadStageView>();
    // The containers are small points marking the column centres. By default a free cell 330 wide
    // centred at -270 spans -435 to -105, clear of the marker in the middle, which reaches 33 to
    // either side.
    view->_defaultRewardContainer = eui::RectOf(Node(o, "Free", {st.F("freeColumnX", -270), 0}, {10, 10}));
    view->_premRewardContainer = eui::RectOf(Node(o, "Premium", {st.F("premiumColumnX", 270), 0}, {10, 10}));
    return view;
}

StarRoadMarkerUI* BuildMarker(GameObject* parent, const Style& st) {
    const float s = st.F("markerSize", 66);
    auto* o = Node(parent, "Marker", {0, 0}, {s, s});
    auto* m = o->AddComponent<StarRoadMarkerUI>();
    // Both sprite names stay on the marker because its state can differ from stage to stage; until
    // Init is called it shows the locked one.
    m->_uiImageBackgroundOpen = st.S("markerOpenSprite", "StarRoad/marker_open");
    m->_uiImageBackgroundLock = st.S("markerLockSprite", "StarRoad/marker_lock");
    m->_uiImageMarker = Img(o, m->_uiImageBackgroundLock, eui::ImageType::Simple, false);
    Picture(o, "Star", {0, 10}, {30, 30}, "Currencies/stars");
    m->_starCountText = Text(o, "Count", {0, -12}, {s, 30}, 24);
    m->_layoutElement = o->AddComponent<eui::LayoutElement>();
    return m;
}

// Returns the tooltip switched off, with its text area 10 narrower than the panel on the left and
// right.
TooltipUI* MakeTooltip(GameObject* parent) {
    auto* o = Node(parent, "Tooltip", {0, 0}, {420, 56});
    auto* tip = o->AddComponent<TooltipUI>();
    tip->_uiImageShadow = Img(o, "UI/panel_dark", eui::ImageType::Sliced, false);
    tip->_uiImageShadow->color = {1, 1, 1, 0.9f};
    tip->_uiTextTooltip = Text(o, "Text", {0, 0}, {400, 48}, 26);
    o->SetActive(false);
    return tip;
}

}  // namespace

// Puts the window together while it is inactive and returns it still inactive. The headers come
// first, then the road with its bar, the tooltip, the prototypes and the factories; the scroll is
// initialised at the very end, when all the fields set here are in place.
StarRoadWindow* StarRoadWindow::Build(GameObject* parent) {
    const Style st = Style::Load();
    auto* o = GameObject::Create("StarRoad", parent);
    o->SetActive(false);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* dim = GameObject::Create("Dim", o);
    dim->AddComponent<eui::RectTransform>()->Stretch();
    // The default alpha is 1, so despite its name this layer is opaque unless the content resource
    // says otherwise.
    Img(dim, "", eui::ImageType::Simple, true)->color = st.C("dimColor", {0.078f, 0.1f, 0.235f, 1});

    auto* w = o->AddComponent<StarRoadWindow>();
    w->RowHeight = st.F("rowHeight", 150);
    // The field's own initial value serves as the default, so a missing key leaves the colour
    // declared in the class.
    w->_uiColorStarPass = st.C("starPassColor", w->_uiColorStarPass);
    w->_uiColorStarPassIsActive = st.C("starPassActiveColor", w->_uiColorStarPassIsActive);

    // Column headers.
    const float headerY = st.F("headerY", 240);
    const Vector2 headerSize = st.V("headerSize", {440, 64});
    // Uses the same column keys as BuildStage, which keeps each header above its cells when a
    // column is moved in the content resource.
    auto* freeHeader = Node(o, "FreeHeader", {st.F("freeColumnX", -270), headerY}, headerSize);
    Img(freeHeader, "StarRoad/header", eui::ImageType::Sliced, false);
    w->_freeText = Text(freeHeader, "Text", {0, 0}, headerSize, 32);

    auto* passHeader = Node(o, "StarPassHeader", {st.F("premiumColumnX", 270), headerY}, headerSize);
    Img(passHeader, "StarRoad/header", eui::ImageType::Sliced, false);
    // 30 larger than the header on every side, so the rays show around its edges.
    auto* particles = Picture(passHeader, "Particles", {0, 0}, headerSize + Vector2{60, 60}, "Rewards/rays");
    particles->color = {0.8f, 0.6f, 1, 0.5f};
    w->_starPassParticles = particles->GetGameObject();
    auto* info = Node(passHeader, "Info", {-70, 0}, {280, 56});
    auto* layout = info->AddComponent<eui::HorizontalLayoutGroup>();
    layout->childAlignment = eui::TextAnchor::MiddleCenter;
    // While the group is disabled, the badge and the text keep the places given below; enabling it
    // lets the layout position them instead.
    layout->SetEnabled(false);
    w->_uiLayoutHorizontalStarPassInfo = layout;
    Picture(info, "Badge", {-110, 0}, {48, 48}, "StarRoad/pass_badge");
    w->_starPassText = Text(info, "Text", {20, 0}, {220, 50}, 30);
    // Spans 67 to 217 from the header's centre, just inside the right edge at 220; a wider button
    // needs a wider header.
    auto* buy = Node(passHeader, "Activate", {142, 0}, {150, 52});
    auto* buyImage = Img(buy, "UI/button_green", eui::ImageType::Sliced, true);
    auto* buyButton = buy->AddComponent<CustomButton>();
    buyButton->targetGraphic = buyImage;
    w->_activateStarPassButton = buyButton;
    w->_uiImageStarPassButton = buyImage;
    auto* lightLine = Picture(buy, "LightLine", {0, 16}, {130, 10}, "Fx/soft_dot");
    lightLine->color = {1, 1, 1, 0.45f};
    w->_uiLightLineStarPassButton = lightLine->GetGameObject();
    w->_starPassStateText = Text(buy, "Text", {0, 0}, {146, 48}, 26);

    // The road: a masked viewport, the content growing upwards from the first stage.
    const float top = st.F("viewportTop", 196), bottom = st.F("viewportBottom", -352);
    const float roadWidth = st.F("roadWidth", 1040);
    // The defaults 196 and -352 give a height of 548 centred at -78. The top stays 12 below the
    // headers, whose lower edge is at 208, and the width leaves 20 on each side of the road.
    auto* viewport = Node(o, "Viewport", {0, (top + bottom) / 2}, {roadWidth + 40, top - bottom});
    // Practically invisible, but it gives the viewport a graphic of its own, so a drag that starts
    // between the cells still has something to land on.
    Img(viewport, "", eui::ImageType::Simple, true)->color = {0, 0, 0, 0.001f};
    viewport->AddComponent<eui::RectMask>();
    // Laid out from the top as scrolling expects; the rows stand on the content's bottom edge.
    auto* content = Node(viewport, "Content", {0, 0}, {roadWidth, w->RowHeight}, {0.5f, 1});
    // With anchor and pivot on the top edge, a change of height moves only the bottom edge. The
    // content is one row high for now, since no stages are known here.
    eui::RectOf(content)->pivot = {0.5f, 1};
    auto* scroll = viewport->AddComponent<eui::ScrollRect>();
    scroll->content = eui::RectOf(content);
    scroll->horizontal = false;
    scroll->movementType = eui::MovementType::Clamped;
    w->_scroll = scroll;

    // The bar of collected stars along the road, its handle carrying the count.
    const float barW = st.F("barWidth", 26);
    // Anchored and pivoted at the bottom, unlike the content, so a taller bar grows upwards from
    // the first stage as the rows do.
    auto* bar = Node(content, "StarBar", {0, 0}, {barW, w->RowHeight}, {0.5f, 0});
    eui::RectOf(bar)->pivot = {0.5f, 0};
    Img(bar, "StarRoad/road_track", eui::ImageType::Sliced, false);
    // The slider sizes the fill within its parent, so this area covers the whole bar and a value
    // of 1 reaches the top.
    auto* fillArea = GameObject::Create("FillArea", bar);
    fillArea->AddComponent<eui::RectTransform>()->Stretch();
    auto* fill = GameObject::Create("Fill", fillArea);
    fill->AddComponent<eui::RectTransform>()->Stretch();
    Img(fill, "StarRoad/road_fill", eui::ImageType::Sliced, false);
    // A child of the bar that is not handed to the slider, so its 40 units at the bottom do not
    // change with the value.
    auto* fictive = Node(bar, "FictiveFill", {0, 0}, {barW, 40}, {0.5f, 0});
    eui::RectOf(fictive)->pivot = {0.5f, 0};
    Img(fictive, "StarRoad/road_fill", eui::ImageType::Sliced, false);
    // The handle's area lies over the bar in the road's content, above the rows' markers.
    auto* handleArea = Node(content, "HandleArea", {0, 0}, {barW, w->RowHeight}, {0.5f, 0});
    // The slider moves the handle inside this area, not inside the bar. Whoever resizes the bar
    // must give this area the same height, or the handle drifts away from the end of the fill.
    eui::RectOf(handleArea)->pivot = {0.5f, 0};
    auto* handle = Node(handleArea, "Handle", {0, 0}, {86, 44});
    Img(handle, "UI/button_blue", eui::ImageType::Sliced, false);
    Picture(handle, "Star", {-22, 0}, {30, 30}, "Currencies/stars");
    w->_starsCount = Text(handle, "Count", {14, 0}, {50, 36}, 24);
    auto* slider = bar->AddComponent<eui::Slider>();
    slider->direction = eui::SliderDirection::BottomToTop;
    slider->fillRect = eui::RectOf(fill);
    slider->handleRect = eui::RectOf(handle);
    // The bar only displays progress; the player must not be able to drag it to another value.
    slider->SetInteractable(false);
    w->_starRoadMarkersSlider = slider;
    w->_fictiveFill = fictive;

    // Both tooltip objects are children of the window and not of the viewport, so its mask cannot
    // cut them off.
    w->_tooltip = eui::RectOf(Node(o, "TooltipAnchor", {0, 0}, {10, 10}));
    w->_tooltipView = MakeTooltip(o);

    // Prototypes of the pieces (kept inactive); the road's pieces are made like them.
    auto* prototypes = GameObject::Create("Prototypes", o);
    prototypes->AddComponent<eui::RectTransform>();
    // BuildStage and BuildMarker do not switch their objects off as CellFrame does; this inactive
    // parent is what keeps those prototypes hidden.
    prototypes->SetActive(false);
    w->_stageContainerPrototype = BuildStage(prototypes, st);
    w->_starRoadMarkerPrototype = BuildMarker(prototypes, st);
    w->_currencyDefaultPrototype = static_cast<StarRoadCurrencyUI*>(BuildCell(StarRoadCellKind::Currency, false, prototypes, st));
    // There is no premium counterpart, because PremiumCellKind never answers Location.
    w->_planetDefaultRewardPrototype =
        static_cast<StarRoadPlanetRewardUI*>(BuildCell(StarRoadCellKind::Location, false, prototypes, st))->_planetTitle;
    w->_partPackDefaultPrototype = static_cast<PartPackUI*>(BuildCell(StarRoadCellKind::PartPack, false, prototypes, st));
    w->_partDefaultRewardPrototype = static_cast<StarRoadPartRewardUI*>(BuildCell(StarRoadCellKind::PartCards, false, prototypes, st));
    w->_skinDefaultRewardPrototype = static_cast<StarRoadSkinRewardUI*>(BuildCell(StarRoadCellKind::Skin, false, prototypes, st));
    w->_currencyPremiumPrototype = static_cast<StarRoadCurrencyUI*>(BuildCell(StarRoadCellKind::Currency, true, prototypes, st));
    w->_partPremiumRewardPrototype = static_cast<StarRoadPartRewardUI*>(BuildCell(StarRoadCellKind::PartCards, true, prototypes, st));
    w->_skinPremiumRewardPrototype = static_cast<StarRoadSkinRewardUI*>(BuildCell(StarRoadCellKind::Skin, true, prototypes, st));
    w->_partPackPremiumPrototype = static_cast<PartPackUI*>(BuildCell(StarRoadCellKind::PartPack, true, prototypes, st));
    // The style is captured by value since these factories outlive this call. They run the same
    // builders as the prototypes, so both come out with the same sizes and sprites.
    w->MakeStage = [st](GameObject* p) { return BuildStage(p, st); };
    w->MakeMarker = [st](GameObject* p) { return BuildMarker(p, st); };
    w->MakeCell = [st](StarRoadCellKind k, bool prem, GameObject* p) { return BuildCell(k, prem, p, st); };
    w->InitStarRoadScroll();
    return w;
}

}  // namespace Zelv::UI
