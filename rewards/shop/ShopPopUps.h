#pragma once
// The shop's purchase pop-ups: the currency exchange, the daily deal, the part pack, the speed
// pack and the weekly offer. Each shows what is bought and its price; the apply button checks the
// wallet at that moment (not only when the pop-up opened): when it is short, the pop-up says so and
// the not-enough pop-up offers the way to more; otherwise it pays, has the profile service record
// the purchase and opens the reward window with what was credited. The apply buttons stop taking
// taps at the first one, so a double tap buys once.
#include "rewards/shop/ShopDecorations.h"
#include "rewards/shop/ShopItems.h"
#include "ui/PopUps.h"
#include "ui/SpriteHelperUI.h"

#include <memory>
#include <vector>

namespace Zelv::UI {

// The missing amount's text under the apply button, shown for a while.
struct NotEnoughTooltip {
    engine::Ref<engine::GameObject> Anchor;
    engine::Ref<engine::ui::Text> Text;
    double HideAt = 0;
    void ShowTooltip(const std::string& text);
    void Tick();
};

// Text of the tooltip for a shortfall of that currency (keycards 718, crystals 49, coins 47).
std::string NotEnoughText(const CurrencyItem& missing);
// The tooltip and the not-enough pop-up for a shortfall.
void ShowShortfall(NotEnoughTooltip& tooltip, const CurrencyItem& missing);

// The bought amount in its currency's colour, its icon on the right, with the item's picture.
class CurrencyItemUI : public engine::Component {
public:
    const SpriteHelperUI* _spriteHelper = &SpriteHelperUI::Default();
    engine::Ref<engine::ui::Image> CurrencySprite;
    engine::Ref<engine::ui::Text> CurrencyQuanity;
    // The exchange's amount and its picture, fitted to the box.
    void Instance(const Data::DataItem::CurrencyExchangeDataItem& exchange);
    void Instance(const CurrencyItem& currency, const std::string& icon);
};

class PopUpApplyBuyCoins : public BasePopUpApply {
public:
    engine::Ref<engine::GameObject> _uiTooltipNotEnough;
    engine::Ref<CurrencyItemUI> _uiContainerCurrency;
    engine::Ref<ApplyActionItemAnimation> _animation;
    std::shared_ptr<PopUpApplyBuyCoinsConfig> _popUpContent;
    int32_t _neededCrystals = 0;
    NotEnoughTooltip _tooltip;

    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void Open(bool isForce) override;
    void UnwrapPrice();
    void OnApplyClick() override;
    void Close() override;
    void OnApplyClickInApp(const Backend::ProfileAndRewardResponse& response);
    void Update() override { _tooltip.Tick(); }
};

class PopUpApplyBuyDaily : public BasePopUpApply {
public:
    engine::Ref<engine::ui::Image> _uiImageProductCurrency, _uiImageProductPart, _uiProductShine;
    engine::Ref<engine::GameObject> _uiContainerQuantityCard;
    engine::Ref<CardSliderAnimationUI> _cardSlider;
    engine::Ref<engine::ui::Text> _uiTextQuantityCard, _uiTextQuantityCurrency, _uiTextProductDescription;
    engine::Ref<engine::GameObject> TipsNewPart, CardInfo;
    std::shared_ptr<PopUpApplyBuyDailyConfig> _popUpConfig;
    int32_t _neededCurrency = 0;
    NotEnoughTooltip _tooltip;

    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) override;
    void Open(bool isForce) override;
    void UnwrapProductData();
    void SwitchToCurrency(bool isCurrency);
    void OnApplyClick() override;
    void OnUpdated();
    void Update() override;
    void Close() override;
    void OnDestroy() override;

private:
    void Unsubscribe();
    CoreToolkit::HandlerList<>::Token _token = 0;
};

class PopUpBuyPack : public BasePopUpApply {
public:
    engine::Ref<engine::ui::Text> _uiTextBuyAdditional;
    engine::Ref<engine::GameObject> _uiTooltipPlace;
    engine::Ref<engine::ui::Image> _uiImageChest;
    engine::Ref<Animations::UIBuyOfferAnimation> _animation;
    std::shared_ptr<PopUpBuyPackConfig> config;
    bool _isRequestingReward = false;
    NotEnoughTooltip _tooltip;

    void SetWindowConfig(std::shared_ptr<BaseWindowConfig> c) override;
    void Open(bool isForce) override;
    void UpdateUI();
    void OnApplyClick() override;
    void HandleRequest(const Backend::ProfileAndRewardResponse& response);
    void Close() override;
    void Update() override { _tooltip.Tick(); }
};

class SportPackPartElementUI : public engine::Component {
public:
    engine::Ref<engine::GameObject> CountCanvasGroup, TipsMax, TipsNewPart;
    engine::Ref<engine::ui::Text> TxtCount;
    engine::Ref<engine::ui::Image> Icon;
    std::string _partId;

    void Initialize(const std::string& partId);
    void UpdateCom();
};

class PopUpBuySportPack : public BasePopUpApply {
public:
    engine::Ref<engine::GameObject> PartContainer;
    std::function<SportPackPartElementUI*(engine::GameObject*)> Prefab;
    std::vector<engine::Ref<SportPackPartElementUI>> _items;
    NotEnoughTooltip _tooltip;

    void Open(bool isForce) override;
    void OnApplyClick() override;
    void Update() override { _tooltip.Tick(); }
};

class PopUpApplyBuyWeekly : public BasePopUpApply {};

class UIManager;

// Builds the pop-ups under parent (each inactive until opened) and gives them to the manager.
void InstallShopPopUps(UIManager* manager);

}  // namespace Zelv::UI
