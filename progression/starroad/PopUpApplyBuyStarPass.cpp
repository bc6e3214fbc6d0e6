/*
 * Sells the star pass: it fills the offer from the product row of the config tables, passes that
 * row's price and texts to the payment hook, and gives way to the reward window once the success
 * event arrives. The event listener is made in Awake but enabled only from Open to Close, so the
 * answer is handled only while the pop-up is open. The pending flag lasts for one opening and bars
 * a second payment during it.
 */
#include "progression/starroad/PopUpApplyBuyStarPass.h"

#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/ConfigTables.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "ui/UIManager.h"

namespace Zelv::UI {

using Brantle::Excel2Json::Export::AllTableExtension;
using Brantle::Excel2Json::Export::TableHelper;
using Utils::TextFormatter;

namespace {
std::string Yuan(long long amount) { return "￥" + std::to_string(amount); }
// The whole text must be the number: "500" gives 500, while "500x" stops after 3 of 4 characters
// and throws. Empty or out-of-range text makes stoll throw, and the catch turns that into the same
// message naming the text.
long long Whole(const std::string& text) {
    try {
        size_t used = 0;
        long long v = std::stoll(text, &used);
        if (used == text.size()) return v;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument("PopUpApplyBuyStarPass: \"" + text + "\" is not a whole number");
}
// Without a user progress instance the pass counts as not owned.
bool Owned() {
    auto* p = Data::UserProgress::Instance();
    return p && p->HasStarPass();
}
}  // namespace

void PopUpApplyBuyStarPass::Awake() {
    BasePopUpApply::Awake();
    _eventListener = std::make_unique<Brantle::Event::EventListener>(this, true);
    _eventListener->DisableAll();
}

void PopUpApplyBuyStarPass::OnDestroy() {
    BasePopUpApply::OnDestroy();
    if (_eventListener) _eventListener->Dispose();
    _eventListener.reset();
}

// The texts are filled before the base class opens the window, so it does not appear with the
// values of an earlier opening. The payment count is reset here and not in Close, so it can still
// be read after closing.
void PopUpApplyBuyStarPass::Open(bool isForce) {
    _paymentPending = false;
    _payments = 0;
    UpdateUI();
    BasePopUpApply::Open(isForce);
    if (_eventListener) _eventListener->EnableAll();
}

void PopUpApplyBuyStarPass::InitTextFields() {
    BasePopUpApply::InitTextFields();
    if (auto* t = _uiTextHeader.Get()) t->text = Presets::TextPresets::GetLocalization(Presets::InGameText::STAR_PASS);
    if (auto* t = TxtIncludes.Get()) t->text = Presets::TextPresets::GetLocalization(Presets::InGameText::STAR_PASS_INCLUDES);
}

void PopUpApplyBuyStarPass::Close() {
    BasePopUpApply::Close();
    if (_eventListener) _eventListener->DisableAll();
    _paymentPending = false;
}

void PopUpApplyBuyStarPass::UpdateUI() {
    const bool owned = Owned();
    if (auto* t = TxtOwned.Get()) {
        t->GetGameObject()->SetActive(owned);
        t->text = Presets::TextPresets::GetLocalization(Presets::InGameText::ACTIVATED);
    }
    try {
        auto& row = AllTableExtension::GetStartPassProduct(TableHelper::AllTables());
        // A price of 30 shows as ￥30 on the apply button and ￥60 crossed out; 2LL keeps the
        // doubling in long long.
        if (auto* t = TxtPrice()) t->text = Yuan(row.Price);
        if (auto* t = TxtBeforePrice.Get()) t->text = Yuan(2LL * row.Price);
        using Pos = TextFormatter::CurrencyIconPosition;
        // Arg2 holds the coins and Arg the crystals. If either is not a whole number, the prices
        // set above stay and the error is logged.
        if (auto* t = TxtExtraCoin.Get())
            t->text = TextFormatter::FormatCurrency(Whole(row.Arg2), GameCurrency::CurrencyTypes::COINS, Pos::Left, 100);
        if (auto* t = TxtExtraCrystals.Get())
            t->text = TextFormatter::FormatCurrency(Whole(row.Arg), GameCurrency::CurrencyTypes::CRYSTALS, Pos::Left, 100);
    } catch (const std::exception& e) {
        engine::log::Errorf("PopUpApplyBuyStarPass.UpdateUI: the star-pass product cannot be shown: {}", e.what());
    }
}

void PopUpApplyBuyStarPass::OnApplyClick() {
    if (Owned()) {
        engine::log::Warning("PopUpApplyBuyStarPass: the star pass is owned already; no payment is started");
        UpdateUI();
        return;
    }
    if (_paymentPending) {
        engine::log::Warning("PopUpApplyBuyStarPass: a payment of the star pass is under way; no second one is started");
        return;
    }
    try {
        auto& row = AllTableExtension::GetStartPassProduct(TableHelper::AllTables());
        if (!StarPassHooks::pay) {
            engine::log::Error("PopUpApplyBuyStarPass: no payment service");
            return;
        }
        // The flag is set before the hook runs: should the answer arrive inside the call,
        // HandleEvent closes the pop-up and clears the flag, and setting it afterwards would leave
        // it stuck.
        _paymentPending = true;
        ++_payments;
        StarPassHooks::pay(row.Price, row.ProductId, row.ProductName, row.ProductDesc);
    } catch (const std::exception& e) {
        engine::log::Errorf("PopUpApplyBuyStarPass.OnApplyClick: {}", e.what());
    }
}

void PopUpApplyBuyStarPass::HandleEvent(Brantle::Event::EventID, const std::any& data) {
    std::shared_ptr<BaseWindowConfig> config;
    if (StarPassHooks::rewardConfigOf) config = StarPassHooks::rewardConfigOf(data);
    Close();
    if (auto* m = UIManager::Instance(); m && config) m->OpenWindow(Flow::UiWindows::RewardWindow, config, false, false);
}

}  // namespace Zelv::UI
