/*
 * Builds the shop's tiles and fills them with offers: ads, crystal packs, passes, daily deals,
 * part packs and exchanges. ShopTile::Build makes one generic tile with its optional marks hidden;
 * an item's Bind then takes the pieces it needs, and SetCom, SwitchOn or UpdateUI writes the
 * offer's data into them. Bind has to come first, because the later methods skip references that
 * are not set. Items keep the row id or state they were given, and their click handlers use it to
 * open a pop-up or start the ad or payment. Icon addresses, effect looks and pack colours come
 * from one ShopStyle, read on first use and shared by the tiles.
 */
#include "rewards/shop/ShopItems.h"

#include "rewards/PartIcon.h"
#include "rewards/shop/ShopDecorations.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIManager.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Layouts.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>

namespace Zelv::UI {

namespace eui = engine::ui;
using engine::GameObject;
using engine::Vector2;
using Presets::InGameText;
using Presets::TextPresets;

// ---- icon sets, highlight styles, the style resource ------------------------------------------

std::optional<std::pair<int32_t, int32_t>> CardBarOf(const std::string& partId) {
    // No value means there is no progress, the part is not owned or the catalogue does not know
    // it. Daily deals read that as a new part and hide the card bar.
    auto* progress = Data::UserProgress::Instance();
    auto owned = progress ? progress->GetRoverPartProgressByID(partId) : nullptr;
    if (!owned || !Data::RoverPartsManager::Instance().GetPartByID(partId)) return std::nullopt;
    // -1 stands for a part at its top level, which has no next price. Otherwise the maximum is the
    // price of the next level: a part at level 3 asks for the cards of level 4.
    int32_t max = -1;
    const auto& parts = Data::RoverPartsManager::Instance();
    if (parts.PartMaxLevel(partId) != owned->Level.Value()) max = parts.GetLevelPrice(partId, owned->Level.Value() + 1).Cards;
    return std::pair{Data::CardsManager::GetFreeCardsHas(partId), max};
}

const std::map<std::string, std::string>& SpritesData::Data() const {
    // The map is built on the first lookup and then kept, so entries added to Sprite afterwards
    // are not found.
    if (!_data) {
        _data.emplace();
        for (auto& [name, address] : Sprite) (*_data)[name] = address;  // a later one of the same name wins
    }
    return *_data;
}

// An unknown name gives no value, which callers can tell apart from a name with an empty address.
std::optional<std::string> SpritesData::Get(const std::string& name) const {
    auto it = Data().find(name);
    if (it == Data().end()) return std::nullopt;
    return it->second;
}

// An index outside Settings leaves the current look untouched, so a wrong number in a table row
// does no more than skip the effect.
void ShopItemEffect::ShowEffect(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Settings.size()) return;
    ApplyEffect(Settings[static_cast<size_t>(index)]);
}

void ShopItemEffect::ApplyEffect(const EffectSetting& style) {
    if (auto* bg = ImgBackgroud.Get()) {
        eui::RectOf(bg->GetGameObject())->sizeDelta = style.MainBackground;
        bg->color = style.MainColor;
    }
    if (auto* shine = ImgShine.Get()) {
        eui::RectOf(shine->GetGameObject())->sizeDelta = style.ShineBackground;
        shine->color = style.ShineColor;
    }
    // A count of zero or less keeps the earlier BurstCount and sparks; it does not switch them
    // off.
    if (style.ParticlesCount > 0) {
        BurstCount = style.ParticlesCount;
        if (auto* v = VFX.Get()) {
            int i = 0;
            // Switches on the first BurstCount children and the others off: with 3, sparks 0 to 2
            // show. A count above the number of children shows them all.
            for (auto* spark : v->Children()) spark->SetActive(i++ < BurstCount);
        }
    }
}

void ShopItemEffect::OnEnable() {
    // The parent of the sparks is switched here and not in ApplyEffect, which sets the single
    // sparks beneath it.
    if (auto* v = VFX.Get()) v->SetActive(BurstCount > 0);
}
void ShopItemEffect::OnDisable() {
    if (auto* v = VFX.Get()) v->SetActive(false);
}

// Ungraying sets plain white, the neutral tint, and not a remembered colour.
void ButtonGray::SetGray(bool gray) {
    if (auto* b = Button.Get())
        if (auto* g = b->GetGameObject()->GetComponent<eui::Image>()) g->color = gray ? GrayMat : eui::ColorF{1, 1, 1, 1};
}

namespace {
// The order is red, green, blue, alpha. A wrong length throws, which ShopStyle::Get turns into the
// fallback style.
eui::ColorF ColorOf(const nlohmann::json& j) {
    auto v = j.get<std::vector<float>>();
    if (v.size() != 4) throw std::runtime_error("a colour has four numbers");
    return {v[0], v[1], v[2], v[3]};
}
Vector2 SizeOf(const nlohmann::json& j) {
    auto v = j.get<std::vector<float>>();
    if (v.size() != 2) throw std::runtime_error("a size has two numbers");
    return {v[0], v[1]};
}
SpritesData SpritesOf(const nlohmann::json& j) {
    SpritesData d;
    for (auto& [name, address] : j.items()) d.Sprite.emplace_back(name, address.get<std::string>());
    return d;
}
}  // namespace

// All or nothing: at() throws on a missing key and get() on a wrong type, so a bad entry anywhere
// gives up the whole style and no half-filled one gets out.
ShopStyle ShopStyle::Parse(const std::string& json) {
    auto j = nlohmann::json::parse(json);
    ShopStyle s;
    for (auto& e : j.at("effects")) {
        ShopItemEffect::EffectSetting st;
        st.MainBackground = SizeOf(e.at("mainBackground"));
        st.MainColor = ColorOf(e.at("mainColor"));
        st.ShineBackground = SizeOf(e.at("shineBackground"));
        st.ShineColor = ColorOf(e.at("shineColor"));
        st.ParticlesCount = e.at("particlesCount").get<int32_t>();
        s.Effects.push_back(st);
    }
    s.CrystalIcons = SpritesOf(j.at("crystalIcons"));
    s.ExchangeIcons = SpritesOf(j.at("exchangeIcons"));
    for (auto& b : j.at("packBindings")) {
        PackItemUIBinding pb;
        pb.Name = b.at("name").get<std::string>();
        pb.Bg = b.at("bg").get<std::string>();
        pb.Chest = b.at("chest").get<std::string>();
        pb.ColorBottom = ColorOf(b.at("colorBottom"));
        pb.ColorGlow = ColorOf(b.at("colorGlow"));
        s.PackBindings.push_back(pb);
    }
    s.StarPassIcon = j.at("starPassIcon").get<std::string>();
    s.SportPackIcon = j.at("sportPackIcon").get<std::string>();
    return s;
}

const ShopStyle& ShopStyle::Get() {
    // The static runs the loader once, on the first call. A failed read is kept as well: it is
    // logged once and not tried again while the program runs.
    static const ShopStyle style = [] {
        auto text = engine::content::LoadTextResource("UI/Shop");
        if (text) {
            try {
                return Parse(*text);
            } catch (const std::exception& e) {
                engine::log::Errorf("ShopStyle: UI/Shop cannot be read ({}); the plain look is used", e.what());
            }
        } else {
            engine::log::Error("ShopStyle: UI/Shop is missing; the plain look is used");
        }
        return ShopStyle{};
    }();
    return style;
}

// ---- the tile frame ---------------------------------------------------------------------------

namespace {
// Also the size of the dimming layers in the done and locked marks, and the base of the border's
// size; change them together.
constexpr Vector2 kTileSize{184, 236};

eui::Text* TileLabel(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, float font) {
    auto* t = LayoutKit::Label(LayoutKit::Node(parent, name, pos, size), font);
    return t;
}
// Marks start hidden and the items switch them on. With an empty sprite the node is a bare
// container for children.
GameObject* Mark(GameObject* parent, const std::string& name, Vector2 pos, Vector2 size, const std::string& sprite) {
    auto* o = LayoutKit::Node(parent, name, pos, size);
    if (!sprite.empty()) LayoutKit::Img(o, sprite, eui::ImageType::Sliced, false);
    o->SetActive(false);
    return o;
}
// An empty reference is ignored, so items can call this for marks that their tile does not have.
void Show(const engine::Ref<GameObject>& o, bool on) {
    if (auto* g = o.Get()) g->SetActive(on);
}
std::string Price(const CurrencyItem& item) { return GameCurrency::GetFormattedValue(item, false, 100); }
// The whole text has to be a number that fits: "12" gives 12, while "", "12a", " 12", "+12" and an
// overflowing value give nothing.
std::optional<int32_t> ParseInt(const std::string& text) {
    int32_t v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || p != text.data() + text.size()) return std::nullopt;
    return v;
}
// Without a UI manager the request is dropped and null comes back.
WindowUI* Open(UiWindows id, std::shared_ptr<BaseWindowConfig> config = nullptr) {
    auto* m = UIManager::Instance();
    if (!m) return nullptr;
    return m->OpenWindow(id, std::move(config));
}
}  // namespace

// Children are created from back to front: effect, icon, texts, button, marks, border, slider. A
// later sibling is drawn over an earlier one, so moving a block changes what covers what.
ShopTile* ShopTile::Build(GameObject* parent, const std::string& name) {
    auto* o = LayoutKit::Node(parent, name, {0, 0}, kTileSize);
    auto* tile = o->AddComponent<ShopTile>();
    tile->Frame = LayoutKit::Img(o, "Shop/tile_frame", eui::ImageType::Sliced, false);

    auto* fx = LayoutKit::Node(o, "Effect", {0, 18}, {170, 150});
    auto* effect = fx->AddComponent<ShopItemEffect>();
    effect->ImgBackgroud = LayoutKit::Img(LayoutKit::Node(fx, "Background", {0, 0}, {150, 130}), "Shop/tile_glow", eui::ImageType::Simple, false);
    // Fully transparent until an effect style or a pack binding gives it a colour.
    effect->ImgBackgroud->color = {1, 1, 1, 0};
    effect->ImgShine = LayoutKit::Img(LayoutKit::Node(fx, "Shine", {0, 0}, {120, 120}), "Fx/soft_dot", eui::ImageType::Simple, false);
    effect->ImgShine->color = {1, 1, 1, 0.35f};
    auto* vfx = LayoutKit::Node(fx, "Sparkles", {0, 0}, {160, 140});
    // The order matters: ApplyEffect shows the first ones in this list, so a low count should
    // still look spread out.
    const Vector2 sparks[] = {{-62, 46}, {58, 52}, {-48, -40}, {66, -30}, {0, 62}, {-70, 4}, {72, 10}, {20, -56}};
    int i = 0;
    for (auto p : sparks) {
        auto* s = LayoutKit::Node(vfx, "Spark" + std::to_string(i++), p, {18, 18});
        LayoutKit::Img(s, "Fx/spark", eui::ImageType::Simple, false)->color = {1, 0.95f, 0.7f, 0.9f};
    }
    // ShopItemEffect::OnEnable decides later whether the sparkles show.
    vfx->SetActive(false);
    effect->VFX = vfx;
    tile->TileEffect = effect;

    tile->TileIcon = LayoutKit::Img(LayoutKit::Node(o, "Icon", {0, 18}, {112, 112}), "", eui::ImageType::Simple, false);
    tile->TileIcon->preserveAspect = true;
    tile->TxtTitle = TileLabel(o, "Title", {0, 96}, {172, 30}, 19);
    tile->TxtAmount = TileLabel(o, "Amount", {0, -46}, {172, 34}, 26);
    tile->TxtAmount->color = {1, 0.9f, 0.45f, 1};

    auto* button = LayoutKit::Node(o, "Button", {0, -92}, {160, 46});
    LayoutKit::Img(button, "UI/button_green", eui::ImageType::Sliced, true);
    tile->TileButton = button->AddComponent<eui::Button>();
    tile->TxtButton = TileLabel(button, "Text", {0, 1}, {150, 40}, 22);

    tile->MarkDone = Mark(o, "Done", {0, 18}, {180, 150}, "");
    LayoutKit::Img(LayoutKit::Node(tile->MarkDone.Get(), "Dim", {0, -26}, {184, 236}), "Shop/tile_frame", eui::ImageType::Sliced, false)->color = {0.05f, 0.07f, 0.16f, 0.55f};
    LayoutKit::Img(LayoutKit::Node(tile->MarkDone.Get(), "Check", {0, 0}, {84, 84}), "UI/checkmark", eui::ImageType::Simple, false);
    tile->MarkLocked = Mark(o, "Locked", {0, 18}, {180, 150}, "");
    LayoutKit::Img(LayoutKit::Node(tile->MarkLocked.Get(), "Dim", {0, -26}, {184, 236}), "Shop/tile_frame", eui::ImageType::Sliced, false)->color = {0.05f, 0.07f, 0.16f, 0.6f};
    LayoutKit::Img(LayoutKit::Node(tile->MarkLocked.Get(), "Lock", {0, 0}, {64, 76}), "GarageUI/lock", eui::ImageType::Simple, false);
    tile->MarkFull = Mark(o, "Full", {0, -10}, {150, 34}, "UI/panel_dark");
    TileLabel(tile->MarkFull.Get(), "Text", {0, 0}, {150, 30}, 20)->text = "MAX";
    tile->MarkNewPart = Mark(o, "NewPart", {-56, 62}, {64, 30}, "UI/button_red");
    TileLabel(tile->MarkNewPart.Get(), "Text", {0, 1}, {62, 26}, 16)->text = TextPresets::NEW;
    tile->Badge = Mark(o, "Badge", {80, 106}, {40, 40}, "GarageUI/count_badge");
    tile->TxtBadge = TileLabel(tile->Badge.Get(), "Count", {0, 1}, {40, 30}, 20);
    tile->Ribbon = Mark(o, "Ribbon", {-58, 124}, {74, 28}, "UI/button_red");
    tile->TxtRibbon = TileLabel(tile->Ribbon.Get(), "Text", {0, 1}, {72, 24}, 15);
    tile->Progress = Mark(o, "Progress", {0, -46}, {172, 34}, "UI/panel_dark");
    tile->TxtProgress = TileLabel(tile->Progress.Get(), "Text", {0, 0}, {170, 30}, 18);

    // Eight units smaller than the tile, so 176 x 228. The border animation reads this size and
    // runs the upper line at y = 114.
    auto* border = LayoutKit::Node(o, "Border", {0, 0}, {kTileSize.x - 8, kTileSize.y - 8});
    auto* lines = border->AddComponent<Animations::FourLineBorderAnimation>();
    // The lines are short seeds that the animation stretches: a width of 6 at the peak scale of 15
    // is 90 units, while the thickness stays 3.
    auto line = [&](const char* name, engine::Vector2 size) {
        auto* l = LayoutKit::Node(border, name, {0, 0}, size);
        LayoutKit::Img(l, "", eui::ImageType::Simple, false)->color = {1, 0.93f, 0.7f, 0.85f};
        return eui::RectOf(l);
    };
    lines->_upperLine = line("Upper", {6, 3});
    lines->_rightLine = line("Right", {3, 6});
    lines->_downerLine = line("Lower", {6, 3});
    lines->_leftLine = line("Left", {3, 6});
    border->SetActive(false);
    tile->Border = border;

    auto* slider = BuildCardSlider(o);
    eui::RectOf(slider->GetGameObject())->anchoredPosition = {0, -70};
    // The card slider is a shared widget with its own larger layout, so it is scaled down as a
    // whole instead of being resized.
    slider->GetGameObject()->GetTransform()->SetLocalScale({0.4f, 0.4f, 1});
    slider->GetGameObject()->SetActive(false);
    tile->Slider = slider;
    return tile;
}

void ShopTile::SetIcon(const std::string& sprite) {
    if (auto* i = TileIcon.Get()) i->SetSprite(sprite);
}

// ---- ad offers --------------------------------------------------------------------------------

void AdItemUI::Bind(ShopTile* t) {
    // The tile has to come from ShopTile::Build: the icon, marks and texts are taken over as they
    // are, and the slider is used below without a test.
    Icon = t->TileIcon;
    TxtCount = t->TxtAmount;
    TxtTitle = t->TxtTitle;
    BtnWatch = t->TileButton;
    TipsComplete = t->MarkDone;
    StateLocked = t->MarkLocked;
    ProgressInfo = t->Progress;
    TxtProgress = t->TxtProgress;
    Slider = t->Slider;
    if (auto* e = t->TileEffect.Get()) {
        Particle = e->VFX;
        BackLight = e->ImgShine;
    }
    engine::ui::RectOf(Slider->GetGameObject())->anchoredPosition = {0, -74};
}

void AdItemUI::SetCom(const AdSaleState& state) {
    // Kept before the checks because OnBtnClick hands this state to the ad manager.
    _state = state;
    auto* row = state.GetTable();
    auto reward = state.TryGetReward();
    if (!row || !reward) {
        // A row that gives nothing is not offered (the draw leaves it out; an old set may hold it).
        engine::log::Warningf("AdItemUI: ad offer {} has no reward", state.ID);
        GetGameObject()->SetActive(false);
        return;
    }
    const auto& helper = SpriteHelperUI::Default();
    if (auto* i = Icon.Get()) i->SetSprite(helper.GetCurrencySpriteMiniPack(reward->CurrencyType));
    // Key cards take their colour from this item, other currencies from the shared helper.
    const eui::ColorF color = reward->CurrencyType == CurrencyTypes::KEYCARDS ? _KeycardColor : helper.GetCurrencyColor(reward->CurrencyType);
    // The alpha is replaced so that the glow stays soft; the sparks below take the colour as it
    // is.
    if (auto* b = BackLight.Get()) b->color = {color.r, color.g, color.b, 0.55f};
    if (auto* p = Particle.Get())
        for (auto* spark : p->Children())
            if (auto* img = spark->GetComponent<eui::Image>()) img->color = color;
    if (auto* t = TxtTitle.Get()) t->text = TextPresets::GetLocalization("AD_OFFER_NAME_" + row->Name);
    if (auto* t = TxtCount.Get()) t->text = std::to_string(reward->Price);
    // Complete wins over locked, so the two marks do not cover each other.
    const bool complete = state.IsComplete(), canWatch = state.CanWatch();
    Show(TipsComplete, complete);
    Show(StateLocked, state.IsLocked() && !complete);
    bool progress = row->ProgressAd;
    if (progress) {
        const int32_t total = AdSalesManager::Instance()->GetTotalWatchTimes();
        // Capped at the goal: 12 watched of 10 needed reads "10/10".
        if (auto* t = TxtProgress.Get()) t->text = fmt::format("{}/{}", std::min(total, row->ProgressNeed), row->ProgressNeed);
        if (auto* s = Slider.Get()) s->SetValue(std::min(total, row->ProgressNeed), row->ProgressNeed);
    }
    // Progress matters while the offer can still be unlocked; once it is complete or ready to
    // watch, the reward count returns.
    if (complete || canWatch) progress = false;
    Show(ProgressInfo, progress);
    if (auto* s = Slider.Get()) s->GetGameObject()->SetActive(false);
    // The count and the progress panel sit at the same place on the tile, so one has to hide when
    // the other shows.
    if (auto* t = TxtCount.Get()) t->GetGameObject()->SetActive(!progress);
    if (auto* b = BtnWatch.Get()) b->GetGameObject()->SetActive(canWatch);
    // Finds the label as the button's first child, which is how ShopTile::Build lays it out.
    // Another child put before it would leave the label unset.
    if (auto* b = BtnWatch.Get())
        if (auto* label = b->GetGameObject()->Children().empty() ? nullptr : b->GetGameObject()->Children().front()->GetComponent<eui::Text>())
            label->text = TextPresets::GetLocalization(InGameText::WATCH_ADS);
}

void AdItemUI::OnBtnClick() { AdSalesManager::Instance()->WatchAD(_state); }

// ---- crystal packs ----------------------------------------------------------------------------

void CrystalsIAPItem::Bind(ShopTile* t) {
    BtnBuy = t->TileButton;
    TxtBtnBuy = t->TxtButton;
    TxtDesc = t->TxtAmount;
    TxtTitle = t->TxtTitle;
    Icon = t->TileIcon;
    Lab = t->Ribbon;
    TxtLab = t->TxtRibbon;
    Border = t->Border;
    Effect = t->TileEffect;
    Icons = ShopStyle::Get().CrystalIcons;
}

void CrystalsIAPItem::SetCom(const Tables::TableIapProduct& row) {
    // The id is kept instead of the row; OnBtnClick looks the row up again.
    _tableId = row.Id;
    if (auto* t = TxtBtnBuy.Get()) t->text = fmt::format("￥{0}", row.Price);
    if (auto* t = TxtDesc.Get()) t->text = row.Arg;
    if (auto* t = TxtTitle.Get()) t->text = row.ProductName;
    // The ribbon and the running border both hang on the label text: an empty Lab turns the two of
    // them off.
    Show(Lab, !row.Lab.empty());
    Show(Border, !row.Lab.empty());
    if (auto* t = TxtLab.Get()) t->text = row.Lab;
    // Arg2 is the name of an icon in the style's set. An unknown name is logged and the tile keeps
    // the picture it had.
    if (auto icon = Icons.Get(row.Arg2)) {
        if (auto* i = Icon.Get()) i->SetSprite(*icon);
    } else {
        engine::log::Warningf("CrystalsIAPItem: no icon named '{}' (row {})", row.Arg2, row.Name);
    }
    if (auto* e = Effect.Get()) {
        e->Settings = ShopStyle::Get().Effects;
        // Arg3 is an index into the effects: "2" shows Effects[2]. Text that is not a number
        // leaves the effect as it was.
        if (auto n = ParseInt(row.Arg3)) e->ShowEffect(*n);
    }
}

void CrystalsIAPItem::OnBtnClick() {
    const auto& tables = Tables::TableHelper::AllTables();
    // A product that has left the table makes the click do nothing.
    if (!tables.iapProduct.Has("id", _tableId)) return;
    const auto& row = tables.iapProduct.GetValue("id", _tableId);
    engine::log::Info("调用内购接口购买：" + row.ProductId);
    // The handler may be unset, and then the click ends after the log line. Nothing is credited
    // here; that is left to the handler.
    if (auto& pay = ShopServices::Get().pay) pay(row);
}

// ---- star pass and speed pack -----------------------------------------------------------------

void StarPassIAPItem::Bind(ShopTile* t) {
    TxtPrice = t->TxtButton;
    BtnBuy = t->TileButton;
    TxtTitle = t->TxtTitle;
    t->SetIcon(ShopStyle::Get().StarPassIcon);
    // Created anew by this call, so a second Bind on the same tile would stack another label over
    // the first.
    auto* before = LayoutKit::Label(LayoutKit::Node(t->GetGameObject(), "PriceBefore", {0, -54}, {160, 30}), 20);
    before->color = {0.7f, 0.72f, 0.8f, 1};
    // A child of the old price's label, so it moves and hides together with it.
    LayoutKit::Img(LayoutKit::Node(before->GetGameObject(), "Strike", {0, 0}, {90, 3}), "", eui::ImageType::Simple, false)->color = {0.95f, 0.3f, 0.3f, 1};
    TxtPriceBefore = before;
}

void StarPassIAPItem::SwitchOn() {
    // Shown first and hidden again in the catch, so a failed product lookup ends with no tile
    // instead of one with stale texts.
    GetGameObject()->SetActive(true);
    try {
        const auto& row = Tables::AllTableExtension::GetStartPassProduct(Tables::TableHelper::AllTables());
        if (auto* t = TxtPrice.Get()) t->text = "￥" + std::to_string(row.Price);
        if (auto* t = TxtPriceBefore.Get()) t->text = "￥" + std::to_string(row.Price * 2);
        if (auto* t = TxtTitle.Get()) t->text = row.ProductName;
    } catch (const std::exception& e) {
        engine::log::Errorf("StarPassIAPItem: no star-pass product: {}", e.what());
        GetGameObject()->SetActive(false);
    }
}

void StarPassIAPItem::SwitchOff() { GetGameObject()->SetActive(false); }
void StarPassIAPItem::OnBtnBuyClick() { Open(UiWindows::PopUpApplyBuyStarPass, std::make_shared<BaseWindowConfig>()); }

void SportPackIAPItem::Bind(ShopTile* t) {
    TxtPrice = t->TxtButton;
    BtnBuy = t->TileButton;
    TxtTitle = t->TxtTitle;
    t->SetIcon(ShopStyle::Get().SportPackIcon);
}

// Has to be called again when the pack's state or cost changes; nothing in this class watches
// them. Once all is cleared, the button carries the full text in place of a price.
void SportPackIAPItem::UpdateUI() {
    auto* t = TxtPrice.Get();
    if (!t) return;
    if (Data::GameSetting::SportPackAllClear()) t->text = TextPresets::FULL;
    else t->text = Price(Data::GameSetting::SportPackCost());
}

void SportPackIAPItem::OnBtnClick() { Open(UiWindows::PopUpSporterPack); }

// ---- daily deals ------------------------------------------------------------------------------

void DailySaleItemUI::Bind(ShopTile* t) {
    CurrencyIcon = t->TileIcon;
    CurrencyIconCanvasGroup = t->TileIcon->GetGameObject();
    // A second picture with the place and size of the currency icon; SwitchToCurrency shows one of
    // the two.
    auto* part = LayoutKit::Node(t->GetGameObject(), "PartIcon", {0, 18}, {112, 112});
    PartIcon = LayoutKit::Img(part, "", eui::ImageType::Simple, false);
    PartIcon->preserveAspect = true;
    PartIconCanvasGroup = part;
    // Drawn where the currency picture is: under the tile's marks.
    int at = 0;
    // Ends one past the icon's index. In a built tile the effect is child 0 and the icon child 1,
    // so the part picture goes to index 2, before the title.
    for (auto* c : t->GetGameObject()->Children()) {
        ++at;
        if (c == t->TileIcon->GetGameObject()) break;
    }
    part->SetSiblingIndex(at);
    if (auto* e = t->TileEffect.Get()) ImgShine = e->ImgShine;
    TxtCount = t->TxtAmount;
    TipsCostInfo = t->TxtAmount->GetGameObject();
    TxtPrice = t->TxtButton;
    TxtTitle = t->TxtTitle;
    TipsComplete = t->MarkDone;
    TipsLocked = t->MarkLocked;
    TipsFull = t->MarkFull;
    TipsNewPart = t->MarkNewPart;
    BtnBuy = t->TileButton;
    CardSliderAnimation = t->Slider;
}

// Sets the coarse state for the kind of deal. For a part it turns on the slider and both the new
// and full marks, which SetCom then corrects one by one, so SetCom has to call this first.
void DailySaleItemUI::SwitchToCurrency(bool isCurrency) {
    Show(PartIconCanvasGroup, !isCurrency);
    if (auto* s = CardSliderAnimation.Get()) s->GetGameObject()->SetActive(!isCurrency);
    Show(TipsNewPart, !isCurrency);
    Show(TipsFull, !isCurrency);
    Show(CurrencyIconCanvasGroup, isCurrency);
    Show(TipsCostInfo, true);
}

// Reward types are 1 coins, 2 key cards, 3 crystals and 4 a rover part, coloured by its rarity.
// Another type, or a part the catalogue lacks, gives an empty sprite and white.
std::pair<std::string, eui::ColorF> DailySaleItemUI::GetProductSpriteAndColor(const DailySaleItemState& state) {
    const auto& helper = SpriteHelperUI::Default();
    switch (state.GetRewardType()) {
        case 1: return {helper.GetCurrencySpriteMiniPack(CurrencyTypes::COINS), helper.GetCurrencyColor(CurrencyTypes::COINS)};
        case 2: return {helper.GetCurrencySpriteMiniPack(CurrencyTypes::KEYCARDS), helper.GetCurrencyColor(CurrencyTypes::KEYCARDS)};
        case 3: return {helper.GetCurrencySpriteMiniPack(CurrencyTypes::CRYSTALS), helper.GetCurrencyColor(CurrencyTypes::CRYSTALS)};
        case 4:
            if (auto part = Data::RoverPartsManager::Instance().GetPartByID(state.PartId))
                return {PartIconSprite(*part), helper.GetRarityColor(part->Rarity)};
            return {"", {1, 1, 1, 1}};
        default: return {"", {1, 1, 1, 1}};
    }
}

void DailySaleItemUI::SetCom(const DailySaleItemState& state) {
    _state = state;
    const int32_t type = state.GetRewardType();
    auto* row = state.GetTable();
    // Types outside 1 to 4 have no layout here, so the tile is hidden before any of its pieces are
    // changed.
    if (!row || type < 1 || type > 4) {
        engine::log::Warningf("DailySaleItemUI: 未处理的类型:{} (deal {})", type, state.ID);
        GetGameObject()->SetActive(false);
        return;
    }
    SwitchToCurrency(type != 4);
    auto [sprite, color] = GetProductSpriteAndColor(state);
    if (auto* s = ImgShine.Get()) s->color = {color.r, color.g, color.b, 0.6f};
    if (type == 4) {
        if (auto* i = PartIcon.Get()) i->SetSprite(sprite);
        auto part = Data::RoverPartsManager::Instance().GetPartByID(state.PartId);
        if (auto* t = TxtTitle.Get()) t->text = part ? TextPresets::GetLocalization(part->LocalizationName()) : state.PartId;
        // Zero cards on a deal not yet bought means there is nothing to give: the count hides and
        // the MAX mark shows. A bought deal keeps its count, since the done mark explains it.
        const int32_t cards = state.GetCardCount();
        if (auto* t = TxtCount.Get()) t->text = fmt::format("x{0}", cards);
        Show(TipsCostInfo, state.IsBuy || cards > 0);
        Show(TipsFull, !state.IsBuy && cards <= 0);
        if (auto bar = CardBarOf(state.PartId)) {
            // part can be used without a test here because CardBarOf gives a value only for a part
            // the catalogue knows. The second number is -1 at the top level.
            if (auto* s = CardSliderAnimation.Get()) s->SetValue(bar->first, bar->second, part->Rarity);
            Show(TipsNewPart, false);
        } else {
            if (auto* s = CardSliderAnimation.Get()) s->GetGameObject()->SetActive(false);
            Show(TipsNewPart, true);
        }
    } else {
        if (auto* i = CurrencyIcon.Get()) i->SetSprite(sprite);
        if (auto* t = TxtTitle.Get())
            t->text = TextPresets::GetLocalization(type == 1 ? InGameText::COINS : type == 2 ? InGameText::KEYCARDS : InGameText::CRYSTALS);
        // An Arg1 that is not a whole number shows as "x0" and does not stop the tile.
        if (auto* t = TxtCount.Get()) t->text = fmt::format("x{0}", ParseInt(row->Arg1).value_or(0));
    }
    Show(TipsComplete, state.IsBuy);
    // A bought deal shows the done mark alone, even if it also counts as locked.
    Show(TipsLocked, !state.IsBuy && state.IsLockedBuy());
    CurrencyItem price;
    bool free = false;
    try {
        // One call does both: it tells whether the deal is free and fills in the price. It may
        // throw, and the deal is then treated as not free.
        free = state.IsFree(&price);
    } catch (const std::exception& e) {
        engine::log::Warningf("DailySaleItemUI: deal {} has no price: {}", state.ID, e.what());
    }
    // A deal that cannot be bought shows no price (it would read as free).
    if (auto* b = BtnBuy.Get()) b->GetGameObject()->SetActive(!state.IsLockedBuy());
    if (auto* t = TxtPrice.Get()) t->text = free ? TextPresets::GetLocalization(InGameText::FREE) : Price(price);
}

void DailySaleItemUI::OnBtnClick() {
    // Repeats the test that hides the button, so a click that still arrives on a locked deal opens
    // nothing.
    if (_state.IsLockedBuy()) return;
    auto config = std::make_shared<PopUpApplyBuyDailyConfig>();
    config->State = _state;
    Open(UiWindows::PopUpApplyBuyDaily, config);
}

// ---- part packs -------------------------------------------------------------------------------

void PartPackSaleItemUI::Bind(ShopTile* t) {
    Bindings = ShopStyle::Get().PackBindings;
    TxtHeader = t->TxtTitle;
    IconChest = t->TileIcon;
    ImgBg = t->Frame;
    TxtPrice = t->TxtButton;
    BtnBuy = t->TileButton;
    RedTips = t->Badge;
    TxtCount = t->TxtBadge;
    TxtBoxes = t->TxtAmount;
    if (auto* e = t->TileEffect.Get()) {
        // The binding's glow and bottom colours go to the effect's two images. Packs do not call
        // ShowEffect, so the sizes stay as the tile was built.
        Glow = e->ImgShine;
        Bottom = e->ImgBackgroud;
    }
    Shine = t->Frame;
}

// Looks the row up on each call, so PartPackId is the one thing to keep; null means that the id is
// not in the table.
const Tables::TablePartPack* PartPackSaleItemUI::GetTable() const {
    const auto& tables = Tables::TableHelper::AllTables();
    if (!tables.partPack.Has("id", PartPackId)) return nullptr;
    return &tables.partPack.GetValue("id", PartPackId);
}

void PartPackSaleItemUI::SetCom(int32_t rowId) {
    // Stored first, because UpdateUI finds its row through this id.
    PartPackId = rowId;
    UpdateUI();
}

void PartPackSaleItemUI::UpdateUI() {
    auto* row = GetTable();
    if (!row) return;
    SwitchToBinding(row->Binding);
    if (auto* t = TxtHeader.Get()) t->text = TextPresets::GetLocalization(row->DisplayName);
    // The price is for the whole pack: a cost of 50 with 3 boxes shows 150 key cards.
    if (auto* t = TxtPrice.Get()) t->text = Price(CurrencyItem(row->Cost * row->BoxCount, CurrencyTypes::KEYCARDS));
    if (auto* t = TxtBoxes.Get()) t->text = row->BoxCount > 1 ? TextPresets::GetLocalization(InGameText::BUY_ITEM_N, row->BoxCount) : "";
    UpdateBuyCount();
}

// The first binding with the name wins. With no match the tile keeps its present look and the
// caller gets false.
bool PartPackSaleItemUI::SwitchToBinding(const std::string& name) {
    for (auto& b : Bindings)
        if (b.Name == name) {
            SwitchBinding(b);
            return true;
        }
    engine::log::Warningf("PartPackSaleItemUI: 找不到匹配项:{} (pack {})", name, PartPackId);
    return false;
}

// Shows a binding by its place in the list, without a table row; an index out of range changes
// nothing.
void PartPackSaleItemUI::Preview(int index) {
    if (index < 0 || static_cast<size_t>(index) >= Bindings.size()) return;
    SwitchBinding(Bindings[static_cast<size_t>(index)]);
}

void PartPackSaleItemUI::SwitchBinding(const PackItemUIBinding& binding) {
    if (auto* i = IconChest.Get()) i->SetSprite(binding.Chest);
    if (auto* i = ImgBg.Get()) i->SetSprite(binding.Bg);
    if (auto* g = Glow.Get()) g->color = binding.ColorGlow;
    if (auto* b = Bottom.Get()) b->color = binding.ColorBottom;
}

// Split from UpdateUI so that the badge can be refreshed alone when the key card balance changes.
void PartPackSaleItemUI::UpdateBuyCount() {
    auto* row = GetTable();
    if (!row) return;
    const int32_t total = row->Cost * row->BoxCount;
    const int32_t balance = GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS).RealBalance();
    // Whole packs the balance covers: 320 key cards at 150 a pack give 2. The test on total avoids
    // a division by zero for a free pack, which then shows no badge.
    const int32_t affordable = total > 0 ? balance / total : 0;
    Show(RedTips, affordable > 0);
    if (auto* t = TxtCount.Get()) t->text = std::to_string(affordable);
}

void PartPackSaleItemUI::OnBtnClick() {
    auto* row = GetTable();
    if (!row) return;
    auto config = std::make_shared<PopUpBuyPackConfig>();
    config->Header = row->DisplayName;
    config->Price = CurrencyItem(row->Cost, CurrencyTypes::KEYCARDS);
    config->PartPackID = row->Id;
    Open(UiWindows::PopUpBuyChest, config);
}

// ---- exchanges --------------------------------------------------------------------------------

void ExchangeItem::Bind(ShopTile* t) {
    Icon = t->TileIcon;
    TxtHeader = t->TxtTitle;
    TxtCount = t->TxtAmount;
    TxtCost = t->TxtButton;
    Effect = t->TileEffect;
    BtnBuy = t->TileButton;
    IconData = ShopStyle::Get().ExchangeIcons;
}

void ExchangeItem::SetCom(const Tables::TableExchangeProduct& row) {
    TableId = row.Id;
    // Kind has to be set before SetCom: it picks the bought currency, the question in the pop-up,
    // the heading and whether an effect shows. Payment is in crystals either way.
    const bool coins = Kind == Tables::EnumExchangeType::Coin;
    const CurrencyTypes bought = coins ? CurrencyTypes::COINS : CurrencyTypes::KEYCARDS;
    auto icon = IconData.Get(row.Icon);
    if (!icon) engine::log::Warningf("ExchangeItem: no icon named '{}' (row {})", row.Icon, row.Name);
    // Cleared first so that nothing from an earlier row stays in the item that the pop-up
    // receives.
    _dataItem = {};
    _dataItem.ID = row.Name;
    _dataItem.BuyCurrency = CurrencyItem(row.Cost, CurrencyTypes::CRYSTALS);
    _dataItem.GameCurrency = CurrencyItem(row.Count, bought);
    _dataItem.Icon = icon.value_or("");
    // The pattern is chosen at run time, so fmt::runtime is needed to get past the compile-time
    // format check. A coin row with a count of 500 asks "购买500金币？".
    _dataItem.Title = fmt::format(fmt::runtime(coins ? "购买{0}金币？" : "购买{0}钥匙卡？"), row.Count);
    _dataItem.SortPosition = static_cast<float>(row.Effect);
    if (auto* i = Icon.Get()) i->SetSprite(_dataItem.Icon);
    if (auto* t = TxtCost.Get()) t->text = GameCurrency::GetFormattedValue(_dataItem.BuyCurrency, true, 100);
    if (auto* t = TxtCount.Get()) t->text = std::to_string(row.Count);
    // Coin tiles share one fixed heading; other kinds take the text key from their row.
    if (auto* t = TxtHeader.Get()) t->text = coins ? TextPresets::GetLocalization(InGameText::COINS) : TextPresets::GetLocalization(row.Header);
    if (auto* e = Effect.Get()) {
        e->Settings = ShopStyle::Get().Effects;
        // Key card tiles get the settings too but keep the look they were built with.
        if (coins) e->ShowEffect(row.Effect);
    }
}

void ExchangeItem::OnBtnClick() {
    auto config = std::make_shared<PopUpApplyBuyCoinsConfig>();
    config->CurrencyDataItem = _dataItem;
    // Tells the pop-up where the tile is: the centre of its world bounds, raised by 40. Without a
    // rect the config keeps its default position.
    if (auto* r = eui::RectOf(GetGameObject())) {
        auto c = r->WorldBounds().Center();
        config->CurrencyUiElementPos = {c.x, c.y + 40};
    }
    Open(UiWindows::PopUpApplyBuyCoins, config);
}

}  // namespace Zelv::UI
