#pragma once
// The shop: one vertically scrolling window of seven tabs (special offers, part packs, daily
// deals, ad offers, keycard exchanges, crystal packs, coin exchanges). Each tab fills itself when
// the shop opens and keeps itself current while it is open: the daily and ad tabs count down
// every frame and renew their set when its period ends.
//
// Payments complete outside the shop (the SDK layer credits them and posts OnPayComplete). The
// shop listens for the whole run: a payment's crystals are shown in the reward window at once when
// the shop (or the bare garage) is in front, otherwise when the shop or the garage is next shown.
// Each is shown once.
#include "core/toolkit/EventCenter.h"
#include "core/toolkit/HandlerList.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "rewards/RewardWindowConfig.h"
#include "rewards/shop/ShopItems.h"
#include "ui/ViewUI.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace Zelv::UI {

class ShopSubWindow : public engine::Component {
public:
    engine::Ref<engine::ui::Text> TextHeader;
    bool IsActive = false;

    // Sets the tab's title (the language is loaded by the time a tab opens) and readies its templates.
    virtual void OnInit() {}
    virtual void Open();
    virtual void Close();
    virtual void OnUpdate() {}
    void Update() override;
    static std::string FormatToHMS(float seconds) { return UI::FormatToHMS(seconds); }
};

class SpecialOfferSubWindow : public engine::Component, public Brantle::Event::IHandleEvent {
public:
    bool IsActive = false;
    engine::Ref<engine::ui::Text> TextHeader;
    engine::Ref<StarPassIAPItem> StarPassItem;
    engine::Ref<SportPackIAPItem> SportPackIapItem;

    void Awake() override;
    void OnDestroy() override;
    void Open();
    void Close();
    void UpdateUI();
    void UpdateStarPassUI();
    void UpdateSportPackUI();
    std::vector<Brantle::Event::EventID> EventList() override;
    void HandleEvent(Brantle::Event::EventID eventId, const std::any& data) override;

private:
    std::unique_ptr<Brantle::Event::EventListener> _listener;
};

class PartPackSubWindow : public ShopSubWindow {
public:
    std::function<PartPackSaleItemUI*(engine::GameObject*)> Prefab;
    engine::Ref<engine::GameObject> Container;
    std::optional<std::vector<engine::Ref<PartPackSaleItemUI>>> _items;

    void OnInit() override;
    void Open() override;
    void Close() override;
    void LoadItems();
    void UpdateUI();
    void OnKeyCardChanged(int32_t balance);

private:
    bool _subscribed = false;
    std::function<void(int32_t)> _previous;
};

// The daily and ad tabs: tiles from a pool, rebuilt from the manager's states.
template <typename Manager, typename Tile>
class OfferSubWindow : public ShopSubWindow {
public:
    engine::Ref<engine::ui::Text> TextTimer;
    engine::Ref<engine::GameObject> ItemsContainer;
    std::function<Tile*(engine::GameObject*)> Prefab;
    std::vector<engine::Ref<Tile>> _items;
    std::deque<engine::Ref<Tile>> _pool;

    void Open() override;
    void Close() override;
    void UpdateState();
    void OnUpdate() override;
    void OnDestroy() override { Unsubscribe(); }

protected:
    void Unsubscribe();
    CoreToolkit::HandlerList<>::Token _token = 0;
};

class DailySalesSubWindow : public OfferSubWindow<DailySalesManager, DailySaleItemUI> {
public:
    void OnInit() override;
};
class AdSalesSubWindow : public OfferSubWindow<AdSalesManager, AdItemUI> {
public:
    void OnInit() override;
};

// Tabs over the exchange or in-app rows of one type, in table order, loaded once.
class KeycardSubWindow : public ShopSubWindow {
public:
    std::function<ExchangeKeycardItem*(engine::GameObject*)> Prefab;
    engine::Ref<engine::GameObject> Container;
    std::optional<std::vector<engine::Ref<ExchangeKeycardItem>>> _keycardItems;
    void OnInit() override;
    void Open() override;
};
class CoinSubWindow : public ShopSubWindow {
public:
    std::function<ExchangedCoinItem*(engine::GameObject*)> Prefab;
    engine::Ref<engine::GameObject> Container;
    std::optional<std::vector<engine::Ref<ExchangedCoinItem>>> _Items;
    void OnInit() override;
    void Open() override;
};
class CrystalsSubWindow : public ShopSubWindow {
public:
    std::function<CrystalsIAPItem*(engine::GameObject*)> Prefab;
    engine::Ref<engine::GameObject> Container;
    std::optional<std::vector<engine::Ref<CrystalsIAPItem>>> _items;
    void OnInit() override;
    void Open() override;
};

class ShopWindow : public WindowUI, public Brantle::Event::IHandleEvent {
public:
    engine::Ref<engine::ui::ScrollRect> _scrollRect;
    engine::Ref<SpecialOfferSubWindow> SpecialOfferSubWindow_;
    engine::Ref<PartPackSubWindow> PartPackSubWindow_;
    engine::Ref<DailySalesSubWindow> DailySalesSubWindow_;
    engine::Ref<AdSalesSubWindow> AdSalesSubWindow_;
    engine::Ref<KeycardSubWindow> KeycardSubWindow_;
    engine::Ref<CrystalsSubWindow> CrystalsSubWindow_;
    engine::Ref<CoinSubWindow> CoinSubWindow_;

    void Awake() override;
    void OnDestroy() override;
    TopPanel::State TopPanelState() const override { return _topPanelState; }
    void Open(bool isForce) override;
    void Close() override;
    void RefreshContainState();
    // While open, shows the next payment waiting for the reward window.
    void Update() override;
    std::vector<Brantle::Event::EventID> EventList() override;
    void HandleEvent(Brantle::Event::EventID eventId, const std::any& data) override;
    void HandleOnPayComplete(const std::any& message);

    // What a completed payment credited, in the form the reward window shows it.
    static void OnPaymentCredited(std::shared_ptr<RewardWindowConfig> config);
    // Shows the next payment credited while the shop was closed, once the reward window is free
    // (the shop's opening and every frame while open, and the garage when it is shown, call it).
    // True when one was shown.
    static bool ShowPendingPayments();
    static size_t PendingPayments();
    // Turns an OnPayComplete payload into what the reward window shows; the executable sets it
    // (the payload's type belongs to the SDK layer). Unset: the payload is ignored.
    static inline std::function<std::shared_ptr<RewardWindowConfig>(const std::any&)> ReadPayComplete;

    // Builds the window with its tabs and tile templates under parent (inactive until opened).
    static ShopWindow* Build(engine::GameObject* parent);

private:
    std::unique_ptr<Brantle::Event::EventListener> _eventListener;
    bool _open = false;
};

class UIManager;
// Puts the shop into the manager's interface (window Shop); the garage's shop button opens it.
bool InstallShopWindow(UIManager* manager);

}  // namespace Zelv::UI
