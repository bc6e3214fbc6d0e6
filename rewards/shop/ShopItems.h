#pragma once
// The shop's tiles: each fills itself from one table row or one offer state, shows its price,
// amount and marks, and on a tap opens its purchase pop-up, starts a rewarded video or a payment.
// Their looks come from the shop style (content UI/Shop): highlight styles, icon sets and the
// part-pack bindings.
#include "data/catalogue/ConfigTables.h"
#include "data/catalogue/DataItems.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "rewards/shop/ShopOffers.h"
#include "ui/ViewUI.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Zelv::UI {

class CardSliderAnimationUI;

// The card bar of an owned part: the free cards held against the next level's cards (-1 at the
// part's last level); nullopt when the player does not own the part.
std::optional<std::pair<int32_t, int32_t>> CardBarOf(const std::string& partId);

// A named set of icons: sprite name -> sprite address.
struct SpritesData {
    std::vector<std::string> Folders;  // where the icons were gathered from (bookkeeping)
    std::vector<std::pair<std::string, std::string>> Sprite;  // name, address

    const std::map<std::string, std::string>& Data() const;
    // The address of the icon of that name; nullopt when the set does not hold it.
    std::optional<std::string> Get(const std::string& name) const;
    void Load() {}

private:
    mutable std::optional<std::map<std::string, std::string>> _data;
};

// One highlight style of a tile.
class ShopItemEffect : public engine::Component {
public:
    struct EffectSetting {
        engine::Vector2 MainBackground{0, 0};
        engine::ui::ColorF MainColor{1, 1, 1, 1};
        engine::Vector2 ShineBackground{0, 0};
        engine::ui::ColorF ShineColor{1, 1, 1, 1};
        int32_t ParticlesCount = 0;
    };

    engine::Ref<engine::ui::Image> ImgBackgroud;
    engine::Ref<engine::ui::Image> ImgShine;
    engine::Ref<engine::GameObject> VFX;  // sparkles shown with a style that has particles
    std::vector<EffectSetting> Settings;
    int32_t BurstCount = 0;  // the sparkles of the style in use

    // A style index at or beyond the styles (or below 0) changes nothing.
    void ShowEffect(int index);
    void ApplyEffect(const EffectSetting& style);
    void OnEnable() override;
    void OnDisable() override;
};

// The grey look of a button.
class ButtonGray : public engine::Component {
public:
    engine::Ref<engine::ui::Button> Button;
    engine::ui::ColorF GrayMat{0.55f, 0.55f, 0.55f, 1};
    void SetGray(bool gray);
};

// The shop's look from content: the tiles' styles, icon sets and part-pack bindings.
struct PackItemUIBinding {
    std::string Name;
    std::string Bg;
    std::string Chest;
    engine::ui::ColorF ColorBottom{1, 1, 1, 1};
    engine::ui::ColorF ColorGlow{1, 1, 1, 1};
};
struct ShopStyle {
    std::vector<ShopItemEffect::EffectSetting> Effects;
    SpritesData CrystalIcons;
    SpritesData ExchangeIcons;
    std::vector<PackItemUIBinding> PackBindings;
    std::string StarPassIcon, SportPackIcon;

    static ShopStyle Parse(const std::string& json);
    // The content resource "UI/Shop", parsed once; defaults (logged) when it is missing or malformed.
    static const ShopStyle& Get();
};

// The parts every tile has: frame, header, icon with its glow, amount, button with its price.
class ShopTile : public engine::Component {
public:
    engine::Ref<engine::ui::Image> Frame;
    engine::Ref<engine::ui::Text> TxtTitle;
    engine::Ref<engine::ui::Image> TileIcon;
    engine::Ref<engine::ui::Text> TxtAmount;
    engine::Ref<engine::ui::Button> TileButton;
    engine::Ref<engine::ui::Text> TxtButton;
    engine::Ref<ShopItemEffect> TileEffect;
    // Marks over the tile, shown by the tile kinds that use them.
    engine::Ref<engine::GameObject> MarkDone, MarkLocked, MarkFull, MarkNewPart, Badge, Ribbon, Progress;
    engine::Ref<engine::GameObject> Border;  // light lines running round a highlighted tile
    engine::Ref<engine::ui::Text> TxtBadge, TxtRibbon, TxtProgress;
    engine::Ref<CardSliderAnimationUI> Slider;

    static ShopTile* Build(engine::GameObject* parent, const std::string& name);
    void SetIcon(const std::string& sprite);
};

// Shown and hidden by a switch (the star-pass tile).
class ISwitch {
public:
    virtual ~ISwitch() = default;
    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;
};

using engine::GameObject;
using ImageRef = engine::Ref<engine::ui::Image>;
using TextRef = engine::Ref<engine::ui::Text>;
using ButtonRef = engine::Ref<engine::ui::Button>;
using ObjectRef = engine::Ref<engine::GameObject>;

class AdItemUI : public engine::Component {
public:
    static constexpr engine::ui::ColorF _KeycardColor{0.39f, 1, 0.96f, 1};
    SpritesData Icons;
    ImageRef Icon;
    TextRef TxtCount;
    ButtonRef BtnWatch;
    ObjectRef TipsComplete, ProgressInfo;
    engine::Ref<CardSliderAnimationUI> Slider;
    ObjectRef StateLocked;
    ObjectRef Particle;
    ImageRef BackLight;
    TextRef TxtTitle, TxtProgress;
    AdSaleState _state;

    void Bind(ShopTile* tile);
    void SetCom(const AdSaleState& state);
    void OnBtnClick();
};

class CrystalsIAPItem : public engine::Component {
public:
    ButtonRef BtnBuy;
    TextRef TxtDesc, TxtBtnBuy, TxtTitle;
    ImageRef Icon;
    ObjectRef Lab;
    TextRef TxtLab;
    ObjectRef Border;
    SpritesData Icons;
    engine::Ref<ShopItemEffect> Effect;
    int32_t _tableId = 0;

    void Bind(ShopTile* tile);
    void SetCom(const Tables::TableIapProduct& row);
    void OnBtnClick();
};

class StarPassIAPItem : public engine::Component, public ISwitch {
public:
    TextRef TxtPriceBefore, TxtPrice, TxtTitle;
    ButtonRef BtnBuy;
    void Bind(ShopTile* tile);
    void SwitchOn() override;
    void SwitchOff() override;
    void OnBtnBuyClick();
};

class SportPackIAPItem : public engine::Component {
public:
    TextRef TxtPrice, TxtTitle;
    ButtonRef BtnBuy;
    void Bind(ShopTile* tile);
    void UpdateUI();
    void OnBtnClick();
};

class DailySaleItemUI : public engine::Component {
public:
    ImageRef ImgShine, CurrencyIcon, PartIcon;
    TextRef TxtCount, TxtPrice, TxtTitle;
    ObjectRef CurrencyIconCanvasGroup, PartIconCanvasGroup;
    ObjectRef TipsComplete, TipsLocked, TipsFull, TipsCostInfo, TipsNewPart;
    ButtonRef BtnBuy;
    engine::Ref<CardSliderAnimationUI> CardSliderAnimation;
    DailySaleItemState _state;

    void Bind(ShopTile* tile);
    void SetCom(const DailySaleItemState& state);
    // Part picture, card bar and card marks for a card; the currency picture for a currency.
    void SwitchToCurrency(bool isCurrency);
    void OnBtnClick();
    // The picture and colour of the deal's reward (none and white for another type).
    static std::pair<std::string, engine::ui::ColorF> GetProductSpriteAndColor(const DailySaleItemState& state);
};

class PartPackSaleItemUI : public engine::Component {
public:
    std::vector<PackItemUIBinding> Bindings;
    TextRef TxtHeader;
    ImageRef IconChest, ImgBg;
    TextRef TxtPrice;
    ButtonRef BtnBuy;
    ObjectRef RedTips;
    TextRef TxtCount, TxtBoxes;
    ImageRef Glow, Bottom, Shine;
    int32_t PartPackId = 0;

    void Bind(ShopTile* tile);
    void SetCom(int32_t rowId);
    void UpdateUI();
    void UpdateBuyCount();
    // The look named by the binding; false (logged) when no binding has that name.
    bool SwitchToBinding(const std::string& name);
    // The look of a binding by index; an index outside the bindings is ignored.
    void Preview(int index);
    void OnBtnClick();
    const Tables::TablePartPack* GetTable() const;

private:
    void SwitchBinding(const PackItemUIBinding& binding);
};

// Coins or keycards for crystals.
class ExchangeItem : public engine::Component {
public:
    ImageRef Icon;
    TextRef TxtHeader, TxtCount, TxtCost;
    engine::Ref<ShopItemEffect> Effect;
    SpritesData IconData;
    ButtonRef BtnBuy;
    int32_t TableId = 0;
    Tables::EnumExchangeType Kind = Tables::EnumExchangeType::Coin;
    Data::DataItem::CurrencyExchangeDataItem _dataItem;  // what the exchange pop-up shows and sells

    void Bind(ShopTile* tile);
    void SetCom(const Tables::TableExchangeProduct& row);
    void OnBtnClick();
};
class ExchangedCoinItem : public ExchangeItem {};
class ExchangeKeycardItem : public ExchangeItem {};

// ---- what the tiles hand to their purchase pop-ups

struct PopUpApplyBuyCoinsConfig : BaseWindowConfig {
    Data::DataItem::CurrencyExchangeDataItem CurrencyDataItem;
    engine::Vector2 CurrencyUiElementPos{0, 0};
};
struct PopUpApplyBuyDailyConfig : BaseWindowConfig {
    DailySaleItemState State;  // a copy taken when the tile was tapped
};
struct PopUpBuyPackConfig : BaseWindowConfig {
    std::string Header;
    CurrencyItem Price;  // keycards of one pack
    int32_t PartPackID = 0;
};

}  // namespace Zelv::UI
