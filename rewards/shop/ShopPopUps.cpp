/*
 * Runs the shop's purchase pop-ups: the currency exchange, the daily deal, the part pack and the
 * speed pack. Each follows one path: a config or game setting gives the price, opening fills the
 * widgets and picks the apply button's look from the wallet, and a tap measures the wallet again
 * before anything is bought. A shortfall goes through ShowShortfall; a successful purchase ends in
 * the reward window. The daily pop-up also follows the deal manager's Updated event and countdown,
 * so it must drop its subscription whenever it closes. The last part builds the widget trees in
 * code and hands the windows to the UI manager, which has to happen before they can be opened.
 */
#include "rewards/shop/ShopPopUps.h"

#include "rewards/PartIcon.h"

#include "core/toolkit/EventCenter.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindowConfig.h"
#include "ui/UIManager.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Layouts.h"

#include <fmt/format.h>

namespace Zelv::UI {

namespace eui = engine::ui;
using engine::GameObject;
using engine::Vector2;
using GameCurrency::CurrencyManager;
using Presets::InGameText;
using Presets::TextPresets;

namespace {
constexpr double kTooltipSeconds = 2.5;

std::string PriceText(const CurrencyItem& item) { return GameCurrency::GetFormattedValue(item, false, 100); }

void SetApplyLook(ApplyAnimatedButtonWithGrayscale* b, bool enough) {
    if (b) b->SetIsEnoughCoinsState(enough);
}
}  // namespace

// Only sets a deadline; hiding is left to Tick. A second call while the text is up replaces the
// deadline: shown at 10.0 it would go at 12.5, but shown again at 11.0 it stays until 13.5.
void NotEnoughTooltip::ShowTooltip(const std::string& text) {
    if (auto* t = Text.Get()) t->text = text;
    if (auto* a = Anchor.Get()) a->SetActive(true);
    HideAt = engine::Time::realtimeSinceStartup + kTooltipSeconds;
}

// Must be called regularly by the owning window, or the tooltip stays up after its deadline. The
// ActiveSelf test keeps it from switching off an anchor that is already hidden.
void NotEnoughTooltip::Tick() {
    auto* a = Anchor.Get();
    if (a && a->ActiveSelf() && engine::Time::realtimeSinceStartup >= HideAt) a->SetActive(false);
}

// A currency other than the three below gives an empty text, which callers then show as it is.
std::string NotEnoughText(const CurrencyItem& missing) {
    InGameText key;
    switch (missing.CurrencyType) {
        case CurrencyTypes::KEYCARDS: key = InGameText::NOT_ENOUGH_KEYCARDS; break;
        case CurrencyTypes::CRYSTALS: key = InGameText::NOT_ENOUGH_CRYSTALS; break;
        case CurrencyTypes::COINS: key = InGameText::NOT_ENOUGH_MONEY; break;
        default: return {};
    }
    // The check looks for the plain digits of the amount. With 250 missing, a text containing
    // "250" is kept, while one that merely says there is not enough gets the formatted amount
    // added after a space. A text that groups its digits, such as "1,500" for 1500, counts as
    // lacking the amount.
    std::string text = TextPresets::GetLocalization(key, missing.Price);
    // A text without a place for the amount still says how much is missing.
    if (text.find(std::to_string(missing.Price)) == std::string::npos) text += " " + PriceText(missing);
    return text;
}

// Expects the amount that is lacking, not the full price. The tooltip is set on the pop-up first,
// then the window about missing resources is opened, so the hint does not depend on a UI manager
// being there.
void ShowShortfall(NotEnoughTooltip& tooltip, const CurrencyItem& missing) {
    tooltip.ShowTooltip(NotEnoughText(missing));
    engine::log::Infof("Shop: {} {} missing", missing.Price, engine::EnumToString(missing.CurrencyType));
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::PopUpNotEnoughResources);
}

// ---- exchange ---------------------------------------------------------------------------------

void CurrencyItemUI::Instance(const Data::DataItem::CurrencyExchangeDataItem& exchange) {
    Instance(exchange.GameCurrency, exchange.Icon);
}

void CurrencyItemUI::Instance(const CurrencyItem& currency, const std::string& icon) {
    if (auto* i = CurrencySprite.Get()) i->SetSprite(icon);
    if (auto* t = CurrencyQuanity.Get()) {
        using Fmt = Utils::TextFormatter;
        t->text = Fmt::FormatCurrency(currency.Price, currency.CurrencyType, Fmt::CurrencyIconPosition::Right, 100, Fmt::DefaultIconColor, true);
        // A sprite helper set on this item wins over the shared default one.
        t->color = (_spriteHelper ? *_spriteHelper : SpriteHelperUI::Default()).GetCurrencyColor(currency.CurrencyType);
    }
}

// The cast gives null for a config of another type. UnwrapPrice then stops after hiding the
// tooltip, and OnApplyClick buys nothing.
void PopUpApplyBuyCoins::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    _popUpContent = std::dynamic_pointer_cast<PopUpApplyBuyCoinsConfig>(config);
}

// The contents are filled before the base class opens the window, so the previous exchange's price
// and icon are not what the player sees first.
void PopUpApplyBuyCoins::Open(bool isForce) {
    UnwrapPrice();
    BasePopUpApply::Open(isForce);
}

void PopUpApplyBuyCoins::UnwrapPrice() {
    if (auto* a = _tooltip.Anchor.Get()) a->SetActive(false);
    if (!_popUpContent) return;
    const auto& item = _popUpContent->CurrencyDataItem;
    if (auto* c = _uiContainerCurrency.Get()) c->Instance(item);
    if (auto* h = _uiTextHeader.Get()) h->text = item.Title;
    if (auto* t = _uiTextApply.Get()) t->text = PriceText(item.BuyCurrency);
    // Holds what the wallet lacks, so 0 or less means the exchange can be paid. It only decides
    // the look here; OnApplyClick works it out again before paying.
    _neededCrystals = CurrencyManager::NeedMoreMoney(item.BuyCurrency);
    if (auto* a = _animation.Get()) a->SetBackground(static_cast<int>(item.SortPosition));
    SetApplyLook(_uiButtonApply.Get(), _neededCrystals <= 0);
}

void PopUpApplyBuyCoins::OnApplyClick() {
    if (!_popUpContent) return;
    // A copy rather than a reference: the item is still needed after Close() for the exchange and
    // the reward bundle, and so does not depend on the config staying in place.
    const auto item = _popUpContent->CurrencyDataItem;
    // The wallet as it is now: a balance spent since the pop-up opened is seen here.
    _neededCrystals = CurrencyManager::NeedMoreMoney(item.BuyCurrency);
    if (_neededCrystals > 0) {
        SetApplyLook(_uiButtonApply.Get(), false);
        // The shortfall is reported as crystals without looking at the price's own type, so this
        // pop-up relies on exchanges being priced in crystals.
        ShowShortfall(_tooltip, CurrencyItem(_neededCrystals, CurrencyTypes::CRYSTALS));
        return;
    }
    // Blocks further taps until Close(), which turns the button on again for the next opening. The
    // pop-up is gone before the exchange runs, so a failure below is logged but not shown in it.
    SetInteractiveButton(false);
    Close();
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    try {
        progress->ExchangeCurrency(item.ID);
    } catch (const std::exception& e) {
        engine::log::Errorf("PopUpApplyBuyCoins: the exchange {} failed: {}", item.ID, e.what());
        // How far the exchange got before it threw is not known here, so all bars are set from the
        // wallet instead of just the two currencies involved.
        CurrencyManager::SyncAllCurrencyBarBalance();
        return;
    }
    // The bundle comes from the exchange row, not from an answer of ExchangeCurrency. It is for
    // display only: the currency was already credited above, and AsIs asks the window to show it
    // without a chest.
    CompositeResource bundle;
    bundle.CurrencyItems[item.GameCurrency.CurrencyType] = item.GameCurrency.Price;
    auto config = std::make_shared<RewardWindowConfig>();
    config->SetChestsData({bundle}, UI::ChestType::AsIs, false);
    CurrencyManager::GetCurrency(item.BuyCurrency.CurrencyType).SyncBarBalance();
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::RewardWindow, config);
}

// The button is enabled after the base close, which undoes the lock set by OnApplyClick. Without
// it the pop-up would come back with a dead button.
void PopUpApplyBuyCoins::Close() {
    BasePopUpApply::Close();
    SetInteractiveButton(true);
}

// Adds all reward bundles of the answer into one, so that the window receives a single entry: two
// bundles of 100 and 50 coins are passed as one bundle. An answer without rewards still opens the
// window, with an empty bundle.
void PopUpApplyBuyCoins::OnApplyClickInApp(const Backend::ProfileAndRewardResponse& response) {
    CompositeResource merged;
    for (auto& r : response.profileAndRewardResponse.rewards) merged = merged + CompositeResource::Parse(r);
    auto config = std::make_shared<RewardWindowConfig>();
    config->SetChestsData({merged}, UI::ChestType::AsIs, false);
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::RewardWindow, config);
    Close();
}

// ---- daily deal -------------------------------------------------------------------------------

void PopUpApplyBuyDaily::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    _popUpConfig = std::dynamic_pointer_cast<PopUpApplyBuyDailyConfig>(config);
}

void PopUpApplyBuyDaily::Open(bool isForce) {
    UnwrapProductData();
    BasePopUpApply::Open(isForce);
    SetInteractiveButton(true);
    // Open can run again without a Close in between; dropping the old handler first keeps one
    // subscription per window, since _token can remember only one.
    Unsubscribe();
    // The handler goes through this reference and checks it on each call, because the deal manager
    // may raise Updated after the window object has gone.
    engine::Ref<PopUpApplyBuyDaily> self(this);
    _token = DailySalesManager::Instance()->Updated.Add([self] {
        if (auto* s = self.Get()) s->OnUpdated();
    });
}

// The currency and part widgets share the same area of the panel, so exactly one group may be on.
// The card count has no line of its own because it sits under CardInfo and is hidden with it.
void PopUpApplyBuyDaily::SwitchToCurrency(bool isCurrency) {
    if (auto* i = _uiImageProductCurrency.Get()) i->GetGameObject()->SetActive(isCurrency);
    if (auto* t = _uiTextQuantityCurrency.Get()) t->GetGameObject()->SetActive(isCurrency);
    if (auto* i = _uiImageProductPart.Get()) i->GetGameObject()->SetActive(!isCurrency);
    if (auto* c = CardInfo.Get()) c->SetActive(!isCurrency);
    if (auto* s = _cardSlider.Get()) s->GetGameObject()->SetActive(!isCurrency);
}

// Fills the pop-up from the state kept in the config, which is a snapshot from when the pop-up was
// requested. Reward type 4 is a part card and takes the second branch; other types are shown as
// currency.
void PopUpApplyBuyDaily::UnwrapProductData() {
    if (auto* a = _tooltip.Anchor.Get()) a->SetActive(false);
    if (!_popUpConfig) return;
    const auto& state = _popUpConfig->State;
    const int32_t type = state.GetRewardType();
    auto [sprite, color] = DailySaleItemUI::GetProductSpriteAndColor(state);
    if (auto* s = _uiProductShine.Get()) s->color = {color.r, color.g, color.b, 0.7f};
    // Switched off for every deal first, as the window is reused and only the branch for a part
    // without a card bar turns it on.
    if (auto* t = TipsNewPart.Get()) t->SetActive(false);
    SwitchToCurrency(type != 4);
    if (type != 4) {
        if (auto* i = _uiImageProductCurrency.Get()) i->SetSprite(sprite);
        // Type 0, a missing row, ends up as crystals here; the amount below then stays 0 because
        // GetTable() gives no row to read.
        const CurrencyTypes c = type == 1 ? CurrencyTypes::COINS : type == 2 ? CurrencyTypes::KEYCARDS : CurrencyTypes::CRYSTALS;
        if (auto* h = _uiTextHeader.Get())
            h->text = TextPresets::GetLocalization(type == 1 ? InGameText::COINS : type == 2 ? InGameText::KEYCARDS : InGameText::CRYSTALS);
        int32_t amount = 0;
        if (auto* row = state.GetTable()) {
            // Arg1 is a text. "500" gives 500, while a text that does not start with a number, or
            // one too large for an int, makes stoi throw and leaves the amount at 0 instead of
            // breaking the opening.
            try {
                amount = std::stoi(row->Arg1);
            } catch (...) {
            }
        }
        if (auto* t = _uiTextQuantityCurrency.Get()) t->text = GameCurrency::GetFormattedValue(CurrencyItem(amount, c), false, 100);
    } else {
        if (auto* i = _uiImageProductPart.Get()) i->SetSprite(sprite);
        auto part = Data::RoverPartsManager::Instance().GetPartByID(state.PartId);
        if (auto* h = _uiTextHeader.Get()) h->text = part ? TextPresets::GetLocalization(part->LocalizationName()) : state.PartId;
        if (auto* t = _uiTextQuantityCard.Get()) t->text = "X" + std::to_string(state.GetCardCount());
        // No bar means there is no card progress to draw, so the slider that SwitchToCurrency has
        // just turned on is hidden again and the new-part tag takes over.
        if (auto bar = CardBarOf(state.PartId)) {
            if (auto* s = _cardSlider.Get()) s->SetValue(bar->first, bar->second, part->Rarity);
        } else {
            if (auto* s = _cardSlider.Get()) s->GetGameObject()->SetActive(false);
            if (auto* t = TipsNewPart.Get()) t->SetActive(true);
        }
    }
    _neededCurrency = 0;
    CurrencyItem price;
    bool free = false;
    try {
        free = state.IsFree(&price);
    } catch (const std::exception& e) {
        engine::log::Errorf("PopUpApplyBuyDaily: deal {} has no price: {}", state.ID, e.what());
    }
    if (free) {
        if (auto* t = _uiTextApply.Get()) t->text = TextPresets::GetLocalization(InGameText::FREE);
        SetApplyLook(_uiButtonApply.Get(), true);
    } else {
        _neededCurrency = CurrencyManager::NeedMoreMoney(price);
        if (auto* t = _uiTextApply.Get()) t->text = PriceText(price);
        SetApplyLook(_uiButtonApply.Get(), _neededCurrency <= 0);
    }
}

void PopUpApplyBuyDaily::OnApplyClick() {
    if (!_popUpConfig) return;
    // Fetched again by ID instead of using the config's snapshot, so a change of the deal since
    // the pop-up opened is seen.
    const auto state = DailySalesManager::Instance()->GetSate(_popUpConfig->State.ID);
    // The wallet as it is now: a balance spent since the pop-up opened is seen here.
    CurrencyItem price;
    bool free = false;
    try {
        free = state.IsFree(&price);
    } catch (const std::exception&) {
    }
    _neededCurrency = free ? 0 : CurrencyManager::NeedMoreMoney(price);
    if (_neededCurrency > 0) {
        SetApplyLook(_uiButtonApply.Get(), false);
        ShowShortfall(_tooltip, CurrencyItem(_neededCurrency, price.CurrencyType));
        return;
    }
    SetInteractiveButton(false);
    // Closing also removes the Updated handler, so the event that Buy raises on success does not
    // call back into this pop-up.
    Close();
    // Filled by Buy only for the NotEnough result, the one outcome reported to the player here.
    // For a locked or failed purchase the pop-up just stays closed.
    CurrencyItem missing;
    // The manager checks the deal and both wallets once more as it buys.
    if (DailySalesManager::Instance()->Buy(state.ID, &missing) == DailySalesManager::BuyResult::NotEnough)
        ShowShortfall(_tooltip, missing);
}

// A change of the deals can make the state on display out of date, so the pop-up closes instead of
// refilling itself.
void PopUpApplyBuyDaily::OnUpdated() { Close(); }

// The tooltip is ticked before the active test, so its deadline still counts while the window is
// inactive.
void PopUpApplyBuyDaily::Update() {
    _tooltip.Tick();
    if (!IsActive()) return;
    const float left = DailySalesManager::Instance()->GetCountDown();
    // The deal ends with its set. A set started at 1000 has 86400 - (87400 - 1000) = 0 seconds
    // left at 87400, and the pop-up closes instead of offering it any longer.
    if (left <= 0) {
        Close();
        return;
    }
    // Seconds are rounded up, so 3725.4 left reads "01: 02: 06" and zero is not shown while time
    // remains.
    if (auto* t = _uiTextProductDescription.Get()) t->text = FormatToPaddedHMS(left);
}

// May be called repeatedly, as Open, Close and OnDestroy all do: a token of 0 means there is no
// subscription. HasInstance comes before Instance() so that a window torn down after the manager
// does not ask for it again.
void PopUpApplyBuyDaily::Unsubscribe() {
    if (_token && DailySalesManager::HasInstance()) DailySalesManager::Instance()->Updated.Remove(_token);
    _token = 0;
}

void PopUpApplyBuyDaily::Close() {
    Unsubscribe();
    BasePopUpApply::Close();
}

// Covers a window that is destroyed while open, without passing through Close.
void PopUpApplyBuyDaily::OnDestroy() {
    Unsubscribe();
    BasePopUpApply::OnDestroy();
}

// ---- part pack --------------------------------------------------------------------------------

void PopUpBuyPack::SetWindowConfig(std::shared_ptr<BaseWindowConfig> c) {
    WindowUI::SetWindowConfig(c);
    config = std::dynamic_pointer_cast<PopUpBuyPackConfig>(c);
}

void PopUpBuyPack::Open(bool isForce) {
    if (auto* a = _tooltip.Anchor.Get()) a->SetActive(false);
    UpdateUI();
    BasePopUpApply::Open(isForce);
}

namespace {
// Returns null for an id the table lacks, so that callers can stop early; GetValue is asked only
// after Has has confirmed the row.
const Tables::TablePartPack* PackRow(int32_t id) {
    const auto& t = Tables::TableHelper::AllTables();
    return t.partPack.Has("id", id) ? &t.partPack.GetValue("id", id) : nullptr;
}
}  // namespace

// Also run after a purchase, so it must work at any time and returns without touching the widgets
// when the config or row is missing.
void PopUpBuyPack::UpdateUI() {
    if (!config) return;
    auto* row = PackRow(config->PartPackID);
    if (!row) return;
    if (auto* h = _uiTextHeader.Get()) h->text = TextPresets::GetLocalization(config->Header);
    if (auto* i = _uiImageChest.Get()) {
        // Only chest types 0 to 3 have a sprite to look up; any other value clears the image.
        i->SetSprite(row->ChestType >= 0 && row->ChestType <= 3 ? SpriteHelperUI::Default().GetChestSpriteByValue(row->ChestType, false) : "");
        i->preserveAspect = true;
    }
    // The config holds the price of one box, while the button sells BoxCount of them: 80 for each
    // of 5 boxes shows and checks 400. OnApplyClick has to use the same product, or the player
    // would be checked against another price than the one displayed.
    const CurrencyItem total(config->Price.Price * row->BoxCount, config->Price.CurrencyType);
    SetApplyLook(_uiButtonApply.Get(), CurrencyManager::NeedMoreMoney(total) <= 0);
    if (auto* t = _uiTextBuyAdditional.Get()) t->text = TextPresets::GetLocalization(InGameText::BUY_ITEM_N, row->BoxCount);
    if (auto* t = _uiTextApply.Get()) t->text = PriceText(total);
}

void PopUpBuyPack::OnApplyClick() {
    if (!config || _isRequestingReward) return;  // a second tap while buying does nothing
    auto* row = PackRow(config->PartPackID);
    if (!row) return;
    const CurrencyItem total(config->Price.Price * row->BoxCount, config->Price.CurrencyType);
    if (const int32_t lack = CurrencyManager::NeedMoreMoney(total); lack > 0) {
        ShowShortfall(_tooltip, CurrencyItem(lack, total.CurrencyType));
        return;
    }
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    // While this is set, further taps are ignored and Close() refuses to run, so the window stays
    // until the answer is handled. Both ways out, the catch below and HandleRequest, must clear
    // it, or the pop-up could not be closed.
    _isRequestingReward = true;
    SetInteractiveButton(false);
    // The request names the pack once per box, so a BoxCount of 3 gives three equal names. The max
    // with 0 matters because a negative count cast to size_t would become a huge length.
    std::vector<std::string> packs(static_cast<size_t>(std::max(0, row->BoxCount)), row->Name);
    Backend::ProfileAndRewardResponse answer;
    try {
        answer = progress->GetPartPacksReward(packs, false);
    } catch (const std::exception& e) {
        engine::log::Errorf("PopUpBuyPack: buying {} failed: {}", row->Name, e.what());
        _isRequestingReward = false;
        SetInteractiveButton(true);
        return;
    }
    HandleRequest(answer);
}

void PopUpBuyPack::HandleRequest(const Backend::ProfileAndRewardResponse& response) {
    // Cleared before the window is closed, because Close() returns at once while it is set.
    _isRequestingReward = false;
    auto* row = config ? PackRow(config->PartPackID) : nullptr;
    if (IsActive()) ForceClose();
    SetInteractiveButton(true);
    // Type 4 stands in when the row cannot be found, the same value OpenRewardWindowOf uses by
    // default.
    OpenRewardWindowOf(response, true, config ? std::optional<std::string>(TextPresets::GetLocalization(config->Header)) : std::nullopt,
                       row ? row->ChestType : 4);
    // The purchase has changed the wallet, so the button's look is worked out again for the new
    // balance.
    UpdateUI();
}

void PopUpBuyPack::Close() {
    if (_isRequestingReward) return;
    SetInteractiveButton(true);
    BasePopUpApply::Close();
}

// ---- speed pack -------------------------------------------------------------------------------

void SportPackPartElementUI::Initialize(const std::string& partId) {
    _partId = partId;
    auto part = Data::RoverPartsManager::Instance().GetPartByID(partId);
    if (auto* i = Icon.Get()) i->SetSprite(part ? PartIconSprite(*part) : "");
    UpdateCom();
}

// Shows the new tag for a part not owned, the maximum tag when no more cards can be taken, and the
// count only for an owned part with cards left to collect. The count is capped by what still fits:
// a pack giving 10 cards for a part with 3 remaining reads "x3".
void SportPackPartElementUI::UpdateCom() {
    auto* progress = Data::UserProgress::Instance();
    const bool owned = progress && progress->IsRoverPartOwn(_partId);
    const int32_t remaining = Backend::LocalService::GetRemainCount(_partId);
    if (auto* t = TipsNewPart.Get()) t->SetActive(!owned);
    if (auto* t = TipsMax.Get()) t->SetActive(remaining <= 0);
    if (auto* c = CountCanvasGroup.Get()) c->SetActive(owned && remaining > 0);
    if (owned)
        if (auto* t = TxtCount.Get())
            t->text = fmt::format("x{0}", std::min(remaining, Data::GameSetting::GetSportPackPartCardCountAfterUnlock(_partId)));
}

void PopUpBuySportPack::Open(bool isForce) {
    if (auto* a = _tooltip.Anchor.Get()) a->SetActive(false);
    if (auto* h = _uiTextHeader.Get()) h->text = TextPresets::GetLocalization("SHOP_SPORT_PACK");
    BasePopUpApply::Open(isForce);
    const auto& price = Data::GameSetting::SportPackCost();
    // With nothing left to gain from the pack the button is really disabled. Lack of funds, in the
    // other branch, changes only its look and leaves it tappable, so that a tap can explain the
    // shortfall.
    if (Data::GameSetting::SportPackAllClear()) {
        if (auto* b = _uiButtonApply.Get()) b->SetInteractable(false);
        if (auto* t = _uiTextApply.Get()) t->text = TextPresets::FULL;
    } else {
        if (auto* b = _uiButtonApply.Get()) b->SetInteractable(true);
        SetApplyLook(_uiButtonApply.Get(), CurrencyManager::NeedMoreMoney(price) <= 0);
        if (auto* t = _uiTextApply.Get()) t->text = PriceText(price);
    }
    // The part tiles are made on the first opening that has a prefab and kept afterwards, so the
    // part list is read just once. Later openings only refresh their tags and counts in the loop
    // below.
    if (_items.empty() && Prefab) {
        for (auto& id : Data::GameSetting::SportPackParts()) {
            auto* e = Prefab(PartContainer.Get());
            if (!e) continue;
            e->GetGameObject()->SetActive(true);
            e->Initialize(id);
            _items.push_back(e);
        }
    }
    for (auto& r : _items)
        if (auto* e = r.Get()) e->UpdateCom();
}

// Repeats the all-clear and wallet checks of Open, since either may have changed while the pop-up
// was up. Unlike the exchange, it closes only after the purchase succeeds, so a failure leaves the
// pop-up open with its button working again.
void PopUpBuySportPack::OnApplyClick() {
    const auto& price = Data::GameSetting::SportPackCost();
    if (Data::GameSetting::SportPackAllClear()) return;
    if (const int32_t lack = CurrencyManager::NeedMoreMoney(price); lack > 0) {
        ShowShortfall(_tooltip, CurrencyItem(lack, price.CurrencyType));
        return;
    }
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    SetInteractiveButton(false);
    engine::log::Info("购买超速礼包");
    Backend::ProfileAndRewardResponse answer;
    try {
        answer = progress->BuySportPack();
    } catch (const std::exception& e) {
        engine::log::Errorf("PopUpBuySportPack: the purchase failed: {}", e.what());
        SetInteractiveButton(true);
        return;
    }
    CurrencyManager::GetCurrency(price.CurrencyType).SyncBarBalance();
    Close();
    // Sent after the purchase is done and the pop-up closed, but before the reward window is
    // requested, so listeners see the new state first.
    Brantle::Event::EventCenter::Instance().Notice(Brantle::Event::EventID::BuySportPackSuccess);
    OpenRewardWindowOf(answer, true);
}

// ---- layouts ----------------------------------------------------------------------------------

namespace {
struct Frame {
    GameObject* root;
    GameObject* panel;
};

// Builds what the pop-ups share: dimmed background, panel, header, close and apply buttons. With a
// non-null tooltip it also adds a hidden shortfall label and fills the struct. Positions are
// offsets from the panel's centre: for a 560 by 420 panel the close button lands at (246, 176) and
// the apply button at (0, -158). The caller adds its own content to the returned panel.
template <typename T>
std::pair<T*, GameObject*> BuildFrame(GameObject* parent, const std::string& name, Vector2 panelSize, NotEnoughTooltip* tooltip) {
    auto* o = GameObject::Create(name, parent);
    // Kept inactive while it is being built and until the window is opened.
    o->SetActive(false);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* dim = GameObject::Create("Background", o);
    dim->AddComponent<eui::RectTransform>()->Stretch();
    LayoutKit::Img(dim, "", eui::ImageType::Simple, true)->color = {0.03f, 0.05f, 0.12f, 0.72f};
    auto* back = dim->AddComponent<eui::Button>();

    auto* panel = LayoutKit::Node(o, "Panel", {0, 0}, panelSize);
    LayoutKit::Img(panel, "Shop/popup_panel", eui::ImageType::Sliced, true);
    auto* header = LayoutKit::Label(LayoutKit::Node(panel, "Header", {0, panelSize.y / 2 - 40}, {panelSize.x - 120, 50}), 32);

    auto* close = LayoutKit::Node(panel, "Close", {panelSize.x / 2 - 34, panelSize.y / 2 - 34}, {54, 54});
    LayoutKit::Img(close, "TopBar/close", eui::ImageType::Simple, true);
    auto* closeButton = close->AddComponent<eui::Button>();

    auto* apply = LayoutKit::Node(panel, "Apply", {0, -panelSize.y / 2 + 52}, {260, 68});
    auto* applyImage = LayoutKit::Img(apply, "UI/button_green", eui::ImageType::Sliced, true);
    auto* applyButton = apply->AddComponent<ApplyAnimatedButtonWithGrayscale>();
    applyButton->_uiImageButtonBackground = applyImage;
    auto* applyText = LayoutKit::Label(LayoutKit::Node(apply, "Text", {0, 2}, {250, 56}), 30);
    // The same label serves as the button's price text and as the window's _uiTextApply, so the
    // text written by the window is the one the button restyles when funds are short.
    applyButton->_uiTextNeededCoins = applyText;

    if (tooltip) {
        auto* tip = LayoutKit::Node(panel, "NotEnough", {0, -panelSize.y / 2 + 118}, {420, 44});
        LayoutKit::Img(tip, "UI/panel_dark", eui::ImageType::Sliced, false);
        tooltip->Text = LayoutKit::Label(LayoutKit::Node(tip, "Text", {0, 0}, {410, 40}), 22);
        tooltip->Text->color = {1, 0.55f, 0.5f, 1};
        tooltip->Anchor = tip;
        tip->SetActive(false);
    }

    auto* window = o->AddComponent<T>();
    window->_uiButtonApply = applyButton;
    window->_uiButtonBack = closeButton;
    window->_uiButtonBackgroundBack = back;
    window->_uiTextHeader = header;
    window->_uiTextApply = applyText;
    return {window, panel};
}

PopUpApplyBuyCoins* BuildExchange(GameObject* parent) {
    // A local is needed because the window component is created only at the end of BuildFrame.
    // Copying it into the window afterwards keeps pointing at the same label and anchor.
    NotEnoughTooltip tip;
    auto [w, panel] = BuildFrame<PopUpApplyBuyCoins>(parent, "PopUpApplyBuyCoins", {560, 420}, &tip);
    w->_tooltip = tip;
    w->_uiTooltipNotEnough = tip.Anchor;
    auto* item = LayoutKit::Node(panel, "Item", {0, 30}, {220, 200});
    auto* anim = item->AddComponent<ApplyActionItemAnimation>();
    anim->_imageBackground = LayoutKit::Img(LayoutKit::Node(item, "Background", {0, 0}, {200, 180}), "Shop/tile_glow", eui::ImageType::Simple, false);
    anim->_imageShineBackground = LayoutKit::Img(LayoutKit::Node(item, "Shine", {0, 0}, {170, 170}), "Fx/soft_dot", eui::ImageType::Simple, false);
    // Three looks of growing size and glow. UnwrapPrice passes the exchange's SortPosition to this
    // component's SetBackground, so their order matters.
    anim->_imageColorArray = {
        {{0, 0, 0}, {190, 170}, {0.35f, 0.6f, 1, 0.35f}, {0, 0, 0}, {150, 150}, {1, 1, 1, 0.35f}, 0},
        {{0, 0, 0}, {210, 185}, {0.5f, 0.4f, 1, 0.45f}, {0, 0, 0}, {180, 180}, {1, 0.9f, 0.6f, 0.45f}, 4},
        {{0, 0, 0}, {230, 200}, {1, 0.6f, 0.25f, 0.5f}, {0, 0, 0}, {210, 210}, {1, 0.85f, 0.4f, 0.6f}, 8},
    };
    w->_animation = anim;
    auto* box = item->AddComponent<CurrencyItemUI>();
    box->CurrencySprite = LayoutKit::Img(LayoutKit::Node(item, "Icon", {0, 8}, {140, 140}), "", eui::ImageType::Simple, false);
    box->CurrencySprite->preserveAspect = true;
    box->CurrencyQuanity = LayoutKit::Label(LayoutKit::Node(panel, "Amount", {0, -90}, {400, 48}), 36);
    w->_uiContainerCurrency = box;
    return w;
}

PopUpApplyBuyDaily* BuildDaily(GameObject* parent) {
    NotEnoughTooltip tip;
    auto [w, panel] = BuildFrame<PopUpApplyBuyDaily>(parent, "PopUpApplyBuyDaily", {560, 440}, &tip);
    w->_tooltip = tip;
    w->_uiProductShine = LayoutKit::Img(LayoutKit::Node(panel, "Shine", {0, 30}, {190, 190}), "Fx/soft_dot", eui::ImageType::Simple, false);
    // Placed at the same spot as the part image below; SwitchToCurrency makes sure that only one
    // of them is visible.
    w->_uiImageProductCurrency = LayoutKit::Img(LayoutKit::Node(panel, "Currency", {0, 30}, {130, 130}), "", eui::ImageType::Simple, false);
    w->_uiImageProductCurrency->preserveAspect = true;
    w->_uiImageProductPart = LayoutKit::Img(LayoutKit::Node(panel, "Part", {0, 30}, {130, 130}), "", eui::ImageType::Simple, false);
    w->_uiImageProductPart->preserveAspect = true;
    w->_uiTextQuantityCurrency = LayoutKit::Label(LayoutKit::Node(panel, "Amount", {0, -60}, {400, 44}), 34);
    auto* info = LayoutKit::Node(panel, "CardInfo", {0, -56}, {400, 44});
    w->_uiTextQuantityCard = LayoutKit::Label(LayoutKit::Node(info, "Cards", {0, 0}, {300, 40}), 30);
    w->CardInfo = info;
    auto* slider = BuildCardSlider(panel);
    eui::RectOf(slider->GetGameObject())->anchoredPosition = {0, -98};
    slider->GetGameObject()->GetTransform()->SetLocalScale({0.7f, 0.7f, 1});
    w->_cardSlider = slider;
    auto* tipsNew = LayoutKit::Node(panel, "NewPart", {-120, 120}, {90, 34});
    LayoutKit::Img(tipsNew, "UI/button_red", eui::ImageType::Sliced, false);
    LayoutKit::Label(LayoutKit::Node(tipsNew, "Text", {0, 1}, {88, 30}), 18)->text = TextPresets::NEW;
    w->TipsNewPart = tipsNew;
    w->_uiTextProductDescription = LayoutKit::Label(LayoutKit::Node(panel, "Countdown", {0, 140}, {300, 28}), 20);
    w->_uiTextProductDescription->color = {0.75f, 0.9f, 1, 1};
    return w;
}

PopUpBuyPack* BuildPack(GameObject* parent) {
    NotEnoughTooltip tip;
    auto [w, panel] = BuildFrame<PopUpBuyPack>(parent, "PopUpBuyPack", {560, 440}, &tip);
    w->_tooltip = tip;
    w->_uiTooltipPlace = tip.Anchor;
    auto* crate = LayoutKit::Node(panel, "Crate", {0, 30}, {200, 200});
    w->_uiImageChest = LayoutKit::Img(LayoutKit::Node(crate, "Chest", {0, 0}, {190, 190}), "", eui::ImageType::Simple, false);
    auto* anim = crate->AddComponent<Animations::UIBuyOfferAnimation>();
    anim->_crateImage = w->_uiImageChest;
    w->_animation = anim;
    w->_uiTextBuyAdditional = LayoutKit::Label(LayoutKit::Node(panel, "BuyN", {0, -88}, {400, 40}), 26);
    return w;
}

PopUpBuySportPack* BuildSport(GameObject* parent) {
    NotEnoughTooltip tip;
    auto [w, panel] = BuildFrame<PopUpBuySportPack>(parent, "PopUpBuySportPack", {760, 440}, &tip);
    w->_tooltip = tip;
    auto* row = LayoutKit::Node(panel, "Parts", {0, 30}, {700, 170});
    auto* h = row->AddComponent<eui::HorizontalLayoutGroup>();
    h->spacing = 12;
    h->childAlignment = eui::TextAnchor::MiddleCenter;
    // The layout group only places the tiles and leaves their size alone. Five tiles of 124 with
    // gaps of 12 take 5 * 124 + 4 * 12 = 668 of the row's 700; a sixth would need 804.
    h->childControlWidth = h->childControlHeight = false;
    h->childForceExpandWidth = h->childForceExpandHeight = false;
    w->PartContainer = row;
    // Only stores the recipe for a tile: Open runs it once per part of the pack. It captures
    // nothing, so it stays valid after this function returns.
    w->Prefab = [](GameObject* p) {
        auto* o = LayoutKit::Node(p, "Part", {0, 0}, {124, 160});
        LayoutKit::Img(o, "Shop/tile_frame", eui::ImageType::Sliced, false);
        auto* e = o->AddComponent<SportPackPartElementUI>();
        e->Icon = LayoutKit::Img(LayoutKit::Node(o, "Icon", {0, 14}, {96, 96}), "", eui::ImageType::Simple, false);
        e->Icon->preserveAspect = true;
        auto* count = LayoutKit::Node(o, "Count", {0, -56}, {110, 34});
        e->TxtCount = LayoutKit::Label(count, 24);
        e->CountCanvasGroup = count;
        // Shares its position with the count above, which works because UpdateCom shows the count
        // only while cards remain and this tag only when none do.
        auto* max = LayoutKit::Node(o, "Max", {0, -56}, {100, 30});
        LayoutKit::Img(max, "UI/panel_dark", eui::ImageType::Sliced, false);
        LayoutKit::Label(LayoutKit::Node(max, "Text", {0, 0}, {96, 28}), 18)->text = "MAX";
        e->TipsMax = max;
        auto* fresh = LayoutKit::Node(o, "New", {-30, 66}, {60, 26});
        LayoutKit::Img(fresh, "UI/button_red", eui::ImageType::Sliced, false);
        LayoutKit::Label(LayoutKit::Node(fresh, "Text", {0, 1}, {58, 24}), 14)->text = TextPresets::NEW;
        e->TipsNewPart = fresh;
        return e;
    };
    return w;
}
}  // namespace

// Needs the manager's overlay canvas to exist already; without it no pop-up is installed. Each
// call builds a fresh set of windows and replaces the manager's pointers, so it is meant to run
// once.
void InstallShopPopUps(UIManager* manager) {
    if (!manager || !manager->OverlayCanvas()) return;
    GameObject* canvas = manager->OverlayCanvas()->GetGameObject();
    // The canvas itself is the fallback parent when it has no child named "Windows".
    GameObject* windows = canvas;
    for (auto* child : canvas->Children())
        if (child->Name() == "Windows") windows = child;
    manager->_popUpApplyBuyCoins = BuildExchange(windows);
    manager->_popUpApplyBuyDaily = BuildDaily(windows);
    manager->_popUpBuyChest = BuildPack(windows);
    manager->_popUpBuySportPack = BuildSport(windows);
    // Passing null leaves out the shortfall label, so this window gets only the common frame.
    manager->_popUpWeeklyOffer = BuildFrame<PopUpApplyBuyWeekly>(windows, "PopUpApplyBuyWeekly", {560, 420}, nullptr).first;
}

}  // namespace Zelv::UI
