/*
 * Builds the shop's scrolling window and runs its seven tabs: special offers, part packs, daily
 * deals, ad offers, keycards, crystals and coins. Opening the window opens each tab, which fills
 * its row from the tables or from an offer manager and refreshes it while open; closing the window
 * closes them again. Tiles are made by prefab functions wired during Build, so a tab must be built
 * before it is opened. Completed payments take a separate path: they wait in a file-wide queue and
 * reach the reward window one at a time, when the shop or an uncovered Constructor screen is in
 * front.
 */
#include "rewards/shop/ShopWindow.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "ui/UIManager.h"
#include "ui/widgets/Layouts.h"
#include "ui/widgets/Widgets.h"

#include <algorithm>
#include <charconv>

namespace Zelv::UI {

namespace eui = engine::ui;
using Brantle::Event::EventID;
using Brantle::Event::EventListener;
using engine::GameObject;
using engine::Vector2;
using Presets::InGameText;
using Presets::TextPresets;

namespace {
// Set at the end of Build and cleared in OnDestroy. OnPaymentCredited asks it whether the shop is
// open.
engine::Ref<ShopWindow> g_shop;
// Oldest payment first. Filled by OnPaymentCredited and emptied by ShowPendingPayments; it lives
// outside the window, so entries outlast the window being closed or destroyed.
std::deque<std::shared_ptr<RewardWindowConfig>> g_pendingPayments;

void OpenRewardQueued(std::shared_ptr<RewardWindowConfig> config) {
    if (auto* m = UIManager::Instance()) m->OpenWindow(UiWindows::RewardWindow, std::move(config));
}

// Makes one tile in the container, switched on and at position zero. The result is null when the
// prefab function or container is unset, or when the function makes nothing, so callers test it
// before use.
template <typename T>
T* Made(const std::function<T*(GameObject*)>& prefab, GameObject* container) {
    if (!prefab || !container) return nullptr;
    T* item = prefab(container);
    if (item) {
        item->GetGameObject()->SetActive(true);
        if (auto* r = eui::RectOf(item->GetGameObject())) r->SetAnchoredPosition({0, 0});
    }
    return item;
}

// Moves an object to the front or the end of its parent's children. With 5 children the last index
// is 5 - 1 = 4. An object without a parent is left alone.
void SetSibling(GameObject* o, bool first) {
    if (!o || !o->Parent()) return;
    o->SetSiblingIndex(first ? 0 : static_cast<int>(o->Parent()->Children().size()) - 1);
}
}  // namespace

// ---- the tab base -----------------------------------------------------------------------------

void ShopSubWindow::Open() {
    // Runs before the IsActive test, so the header text is looked up again even when the tab is
    // already open.
    OnInit();
    if (IsActive) return;
    IsActive = true;
    GetGameObject()->SetActive(true);
}

void ShopSubWindow::Close() {
    if (!IsActive) return;
    IsActive = false;
    GetGameObject()->SetActive(false);
}

void ShopSubWindow::Update() {
    if (IsActive) OnUpdate();
}

// ---- special offers ---------------------------------------------------------------------------

void SpecialOfferSubWindow::Awake() {
    // Created once and switched off at first: Open enables it and Close disables it, so a closed
    // tab does not react to purchases. Open catches up by calling UpdateUI.
    if (!_listener) {
        _listener = std::make_unique<EventListener>(this, true);
        _listener->DisableAll();
    }
}

void SpecialOfferSubWindow::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
}

// Replaces the base Open without calling it, so the active flag and the object's switch are
// handled here as well.
void SpecialOfferSubWindow::Open() {
    if (IsActive) return;
    IsActive = true;
    GetGameObject()->SetActive(true);
    // Makes sure the listener exists before the next line uses it; when Awake has already run,
    // this call changes nothing.
    Awake();
    _listener->EnableAll();
    if (auto* t = TextHeader.Get()) t->text = TextPresets::GetLocalization("SHOP_SPECIAL_OFFERS");
    if (auto* s = SportPackIapItem.Get())
        if (auto* title = s->TxtTitle.Get()) title->text = TextPresets::GetLocalization("SHOP_SPORT_PACK");
    UpdateUI();
}

void SpecialOfferSubWindow::Close() {
    if (!IsActive) return;
    IsActive = false;
    if (_listener) _listener->DisableAll();
}

void SpecialOfferSubWindow::UpdateUI() {
    UpdateStarPassUI();
    if (auto* s = SportPackIapItem.Get()) s->UpdateUI();
}

void SpecialOfferSubWindow::UpdateStarPassUI() {
    auto* item = StarPassItem.Get();
    if (!item) return;
    auto* progress = Data::UserProgress::Instance();
    if (progress && progress->HasStarPass()) item->SwitchOff();
    else item->SwitchOn();
    // Must stay after the progress check, because the last switch wins: without in-app purchases
    // the star pass tile is off even for a player who does not own the pass.
    if (!ShopServices::Get().IapIsOn()) item->SwitchOff();
}

void SpecialOfferSubWindow::UpdateSportPackUI() {
    if (auto* s = SportPackIapItem.Get()) s->UpdateUI();
}

std::vector<EventID> SpecialOfferSubWindow::EventList() { return {EventID::ActiveStarPassSuccess, EventID::BuySportPackSuccess}; }

void SpecialOfferSubWindow::HandleEvent(EventID eventId, const std::any&) {
    if (eventId == EventID::BuySportPackSuccess) UpdateSportPackUI();
    else if (eventId == EventID::ActiveStarPassSuccess) UpdateStarPassUI();
}

// ---- part packs -------------------------------------------------------------------------------

void PartPackSubWindow::OnInit() {
    if (auto* t = TextHeader.Get()) t->text = TextPresets::GetLocalization(InGameText::SUPPLY_BOXES);
}

// Takes over the keycard balance callback while the tab is open, so the tiles follow the balance.
// Close puts back the callback that was there before, kept in _previous.
void PartPackSubWindow::Open() {
    ShopSubWindow::Open();
    LoadItems();
    UpdateUI();
    // A second Open without a Close must stop here. Otherwise the tab's own callback would be
    // saved as the previous one, and Close would restore that instead of the original.
    if (_subscribed) return;
    // The balance has one callback: the one in place (the progress's box hint) keeps running.
    auto& keycards = GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS);
    _previous = keycards.OnValueChanged;
    engine::Ref<PartPackSubWindow> self(this);
    // Holds its own copy of the earlier callback and calls it first, then refreshes the tab if it
    // still exists.
    keycards.OnValueChanged = [self, previous = _previous](int32_t balance) {
        if (previous) previous(balance);
        if (auto* s = self.Get()) s->OnKeyCardChanged(balance);
    };
    _subscribed = true;
}

void PartPackSubWindow::Close() {
    ShopSubWindow::Close();
    // Only done when this tab installed its callback; an unmatched Close would otherwise overwrite
    // the balance's callback with an empty one.
    if (_subscribed) GameCurrency::CurrencyManager::GetCurrency(CurrencyTypes::KEYCARDS).OnValueChanged = std::move(_previous);
    _previous = nullptr;
    _subscribed = false;
}

void PartPackSubWindow::LoadItems() {
    // An empty optional means the tiles were not made yet. It is filled before the loop, so the
    // table is read once even if no pack ends up with a tile.
    if (_items) return;
    _items.emplace();
    const auto& tables = Tables::TableHelper::AllTables();
    // Pointers into the table are sorted instead of the rows, so the shared table keeps its order.
    std::vector<const Tables::TablePartPack*> rows;
    for (auto& r : tables.partPack.Data) rows.push_back(&r);
    // Rarest first; packs of one rarity in table order.
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->Rarity > b->Rarity; });
    const auto& bindings = ShopStyle::Get().PackBindings;
    for (auto* row : rows) {
        // A pack needs a style entry with the name of its binding. One without it is logged and
        // skipped, and the other packs still load.
        if (std::none_of(bindings.begin(), bindings.end(), [&](auto& b) { return b.Name == row->Binding; })) {
            engine::log::Warningf("PartPackSubWindow: pack {} is left out: 找不到匹配项:{}", row->Name, row->Binding);
            continue;
        }
        auto* item = Made(Prefab, Container.Get());
        if (!item) continue;
        _items->push_back(item);
        item->SetCom(row->Id);
    }
}

// Refreshes each tile and shows only packs whose location the player has unlocked. A pack stays
// hidden when its row, the player's progress or its location cannot be found. Runs on opening and
// on each keycard change, so a newly unlocked location shows up then.
void PartPackSubWindow::UpdateUI() {
    if (!_items) return;
    auto* progress = Data::UserProgress::Instance();
    for (auto& ref : *_items) {
        auto* item = ref.Get();
        if (!item) continue;
        item->UpdateUI();
        auto* row = item->GetTable();
        bool unlocked = false;
        if (row && progress) {
            auto location = Data::GameLocationsManager::Instance().GetGameItemByID(row->Location);
            unlocked = location && progress->IsLocationUnlocked(*location);
        }
        item->GetGameObject()->SetActive(unlocked);
    }
}

void PartPackSubWindow::OnKeyCardChanged(int32_t) { UpdateUI(); }

// ---- daily deals and ad offers ----------------------------------------------------------------

template <typename M, typename T>
void OfferSubWindow<M, T>::Open() {
    ShopSubWindow::Open();
    auto* manager = M::Instance();
    // Comes before UpdateState, so the states read below are those left after the manager's own
    // renewal check.
    manager->TryRest();
    UpdateState();
    // Drops a subscription left from an earlier Open, so one update does not rebuild the tiles
    // twice.
    Unsubscribe();
    engine::Ref<OfferSubWindow> self(this);
    _token = manager->Updated.Add([self] {
        if (auto* s = self.Get()) s->UpdateState();
    });
}

template <typename M, typename T>
void OfferSubWindow<M, T>::Close() {
    ShopSubWindow::Close();
    Unsubscribe();
}

template <typename M, typename T>
void OfferSubWindow<M, T>::Unsubscribe() {
    // Token 0 means not subscribed. The HasInstance test keeps a late Close from asking for a
    // manager that no longer exists.
    if (_token && M::HasInstance()) M::Instance()->Updated.Remove(_token);
    _token = 0;
}

// Rebuilds the row from the manager's states, reusing tiles. All shown tiles go to the pool first,
// then each state takes one from its front, and a new tile is made only when the pool is empty.
// With 3 tiles and 2 states, two are reused and the third stays hidden in the pool for a later
// update.
template <typename M, typename T>
void OfferSubWindow<M, T>::UpdateState() {
    for (auto& ref : _items)
        if (auto* item = ref.Get()) {
            item->GetGameObject()->SetActive(false);
            _pool.push_back(ref);
        }
    _items.clear();
    for (auto& state : M::Instance()->GetStates()) {
        T* item = nullptr;
        // Pooled references whose tile was destroyed come back null and are thrown away until a
        // live one is found.
        while (!item && !_pool.empty()) {
            item = _pool.front().Get();
            _pool.pop_front();
        }
        if (item) item->GetGameObject()->SetActive(true);
        else item = Made(Prefab, ItemsContainer.Get());
        if (!item) continue;
        // Reused tiles come out of the pool in a changing order. Moving each one to the end in
        // turn makes the row follow the order of the states.
        SetSibling(item->GetGameObject(), false);
        // Recorded before SetCom, so a tile whose offer fails to show is still returned to the
        // pool at the next update.
        _items.push_back(item);
        try {
            item->SetCom(state);
        } catch (const std::exception& e) {
            // One offer that cannot be shown leaves the others in place.
            engine::log::Errorf("Shop: offer {} cannot be shown: {}", state.ID, e.what());
            item->GetGameObject()->SetActive(false);
        }
    }
    if (auto* t = TextTimer.Get()) t->text = FormatToHMS(M::Instance()->GetCountDown());
}

template <typename M, typename T>
void OfferSubWindow<M, T>::OnUpdate() {
    auto* manager = M::Instance();
    float countDown = manager->GetCountDown();
    // When the countdown runs out, the manager is asked to renew and the time is read again, so
    // the label shows the new period in the same frame.
    if (countDown <= 0) {
        manager->TryRest();
        countDown = manager->GetCountDown();
    }
    if (auto* t = TextTimer.Get()) t->text = FormatToHMS(countDown);
}

// The template's methods are defined in this source file, so each pair of manager and tile must be
// instantiated here; a new offer tab needs its own line or it will not link.
template class OfferSubWindow<DailySalesManager, DailySaleItemUI>;
template class OfferSubWindow<AdSalesManager, AdItemUI>;

void DailySalesSubWindow::OnInit() {
    if (auto* t = TextHeader.Get()) t->text = TextPresets::GetLocalization(InGameText::DAILY_DEALS);
}
void AdSalesSubWindow::OnInit() {
    if (auto* t = TextHeader.Get()) t->text = TextPresets::GetLocalization(InGameText::WATCH_ADS);
}

// ---- exchange and crystal tabs ----------------------------------------------------------------

namespace {
// Fills a tab with one tile for each row that pick accepts, in table order, and only on the first
// call. The list is created before the loop, so a tab with no matching rows is not scanned again
// on the next opening.
template <typename Item, typename Row, typename Pick>
void LoadOnce(std::optional<std::vector<engine::Ref<Item>>>& items, const std::function<Item*(GameObject*)>& prefab,
              GameObject* container, const std::vector<Row>& rows, Pick pick) {
    if (items) return;
    items.emplace();
    for (auto& row : rows) {
        if (!pick(row)) continue;
        auto* item = Made(prefab, container);
        if (!item) continue;
        item->SetCom(row);
        items->push_back(item);
    }
}
// A row whose exchange type link cannot be resolved matches no type and so appears in neither
// exchange tab.
bool OfType(const Tables::TableExchangeProduct& row, Tables::EnumExchangeType type) {
    auto* t = row.LinkExchangeType();
    return t && t->Enum() == type;
}
}  // namespace

void KeycardSubWindow::OnInit() {
    if (auto* t = TextHeader.Get()) t->text = TextPresets::GetLocalization(InGameText::KEYCARDS_PACK);
}
void KeycardSubWindow::Open() {
    ShopSubWindow::Open();
    LoadOnce(_keycardItems, Prefab, Container.Get(), Tables::TableHelper::AllTables().exchangeProduct.Data,
             [](auto& r) { return OfType(r, Tables::EnumExchangeType::Keycard); });
}

void CoinSubWindow::OnInit() {
    if (auto* t = TextHeader.Get()) t->text = TextPresets::GetLocalization(InGameText::COIN_PACKS);
}
void CoinSubWindow::Open() {
    ShopSubWindow::Open();
    LoadOnce(_Items, Prefab, Container.Get(), Tables::TableHelper::AllTables().exchangeProduct.Data,
             [](auto& r) { return OfType(r, Tables::EnumExchangeType::Coin); });
}

void CrystalsSubWindow::OnInit() {
    if (auto* t = TextHeader.Get()) t->text = TextPresets::GetLocalization(InGameText::CRYSTAL_PACKS);
}
void CrystalsSubWindow::Open() {
    ShopSubWindow::Open();
    LoadOnce(_items, Prefab, Container.Get(), Tables::TableHelper::AllTables().iapProduct.Data, [](auto& r) {
        auto* t = r.LinkIapType();
        if (!t || t->Enum() != Tables::EnumIapType::Crystals) return false;
        int style = 0;
        // The whole text has to be one integer that fits an int: "3" passes, while "3a" stops
        // before the end, and an empty or overflowing text fails as well. Such a pack is logged
        // and gets no tile.
        auto [p, ec] = std::from_chars(r.Arg3.data(), r.Arg3.data() + r.Arg3.size(), style);
        if (r.Arg3.empty() || ec != std::errc{} || p != r.Arg3.data() + r.Arg3.size()) {
            engine::log::Warningf("CrystalsSubWindow: pack {} is left out: its highlight style '{}' is not a number", r.Name, r.Arg3);
            return false;
        }
        return true;
    });
}

// ---- the window -------------------------------------------------------------------------------

void ShopWindow::Awake() {
    // The listener doubles as the mark that setup is done, so a repeated Awake does not register a
    // second one and handle each payment twice.
    if (_eventListener) return;
    _topPanelState.ShowBackButton = true;
    _topPanelState.ShowPilotSkinsButton = false;
    _topPanelState.ShowStarRoadButton = false;
    _topPanelState.ShowSettingsButton = false;
    engine::Ref<ShopWindow> self(this);
    _topPanelState.OnBackButtonClicked = [self] {
        if (auto* s = self.Get()) s->Close();
    };
    // Listens for the whole run: a payment completed while the shop is closed is kept for later.
    _eventListener = std::make_unique<EventListener>(this, true);
}

void ShopWindow::OnDestroy() {
    if (_eventListener) _eventListener->Dispose();
    _eventListener.reset();
    // Clears the shared reference only if it still points here, so destroying an old window does
    // not drop a newer one.
    if (g_shop.Get() == this) g_shop.Reset();
    WindowUI::OnDestroy();
}

void ShopWindow::Open(bool isForce) {
    _topPanelState.WindowTitle = std::string(engine::EnumToString(InGameText::WINDOW_SHOP_HEADER));
    if (auto* s = _scrollRect.Get()) {
        s->StopMovement();
        if (auto* c = s->content.Get()) c->SetAnchoredPosition({0, 0});  // back to the first tab
    }
    WindowUI::Open(isForce);
    _open = true;
    UI::GameNotification::MarkNotificationDone(UI::NotificationName::ShopNew);
    if (auto* t = SpecialOfferSubWindow_.Get()) t->Open();
    if (auto* t = PartPackSubWindow_.Get()) t->Open();
    if (auto* t = DailySalesSubWindow_.Get()) t->Open();
    if (auto* t = AdSalesSubWindow_.Get()) t->Open();
    if (auto* t = KeycardSubWindow_.Get()) t->Open();
    if (auto* t = CrystalsSubWindow_.Get()) t->Open();
    if (auto* t = CoinSubWindow_.Get()) t->Open();
    // Has to follow the tabs' opening: run earlier, its closing of the crystals tab would be
    // undone by that tab's Open.
    RefreshContainState();
    ShowPendingPayments();
    // Counts the visible tiles of a tab for the log line below; -1 means the tab is missing, has
    // no row or is closed. With in-app purchases off the line therefore reads Crystals=-1, while 0
    // means an open tab with nothing to show.
    auto shown = [](engine::Component* tab, GameObject* row) {
        if (!tab || !row || !tab->GetGameObject()->ActiveSelf()) return -1;
        int n = 0;
        for (auto* c : row->Children()) n += c->ActiveSelf() ? 1 : 0;
        return n;
    };
    auto rowOf = [](engine::Component* tab) -> GameObject* {
        if (!tab) return nullptr;
        for (auto* c : tab->GetGameObject()->Children())
            if (c->Name() == "Row") return c;
        return nullptr;
    };
    std::string counts;
    for (engine::Component* tab : std::initializer_list<engine::Component*>{SpecialOfferSubWindow_.Get(), PartPackSubWindow_.Get(), DailySalesSubWindow_.Get(),
                                   AdSalesSubWindow_.Get(), KeycardSubWindow_.Get(), CrystalsSubWindow_.Get(), CoinSubWindow_.Get()})
        counts += " " + (tab ? tab->GetGameObject()->Name() : std::string("?")) + "=" + std::to_string(shown(tab, rowOf(tab)));
    engine::log::Info("Shop opened:" + counts);
}

void ShopWindow::RefreshContainState() {
    if (!ShopServices::Get().IapIsOn())
        if (auto* t = CrystalsSubWindow_.Get()) t->Close();
}

void ShopWindow::Close() {
    _open = false;
    if (auto* t = SpecialOfferSubWindow_.Get()) t->Close();
    if (auto* t = PartPackSubWindow_.Get()) t->Close();
    if (auto* t = DailySalesSubWindow_.Get()) t->Close();
    if (auto* t = AdSalesSubWindow_.Get()) t->Close();
    if (auto* t = KeycardSubWindow_.Get()) t->Close();
    if (auto* t = CrystalsSubWindow_.Get()) t->Close();
    if (auto* t = CoinSubWindow_.Get()) t->Close();
    WindowUI::Close();
}

std::vector<EventID> ShopWindow::EventList() { return {EventID::OnPayComplete}; }

// Reached also while the shop is closed, since this listener is not switched off in Close.
void ShopWindow::HandleEvent(EventID eventId, const std::any& data) {
    if (eventId == EventID::OnPayComplete) HandleOnPayComplete(data);
}

void ShopWindow::HandleOnPayComplete(const std::any& message) {
    // Crystals bought (other payments are shown by their own pop-ups).
    if (!ReadPayComplete) return;
    // A null result means the message is not one for this window to show.
    if (auto config = ReadPayComplete(message)) OnPaymentCredited(std::move(config));
}

// Queues the payment first and then decides whether to show it now. The shop must be open, or the
// Constructor screen must be open with no window open or being processed. Otherwise the entry
// waits: opening the shop shows it, and so does a later payment that arrives at a suitable moment.
void ShopWindow::OnPaymentCredited(std::shared_ptr<RewardWindowConfig> config) {
    if (!config) return;
    g_pendingPayments.push_back(std::move(config));
    bool inFront = g_shop && g_shop->_open;
    if (!inFront) {
        auto* m = UIManager::Instance();
        inFront = m && m->IsScreenOpen(UiScreens::Constructor) && m->OpenWindowsCount() == 0 && m->ProcessingWindowsCount() == 0;
    }
    if (inFront) ShowPendingPayments();
}

// Sends the oldest payment to the reward window and returns true, or returns false when the queue
// is empty or that window is busy. With two payments queued, the first is sent and the second
// stays until the reward window is neither open nor pending.
bool ShopWindow::ShowPendingPayments() {
    if (g_pendingPayments.empty()) return false;
    // One at a time: the window manager drops a request for a window that is open or pending.
    if (auto* m = UIManager::Instance()) {
        if (auto* w = m->GetWindowByType(UiWindows::RewardWindow)) {
            for (auto* open : m->OpenWindows())
                if (open == w) return false;
            for (auto* pending : m->PendingWindows())
                if (pending == w) return false;
        }
    }
    auto next = std::move(g_pendingPayments.front());
    g_pendingPayments.pop_front();
    engine::log::Info("Shop: a completed payment is shown in the reward window");
    OpenRewardQueued(std::move(next));
    return true;
}

void ShopWindow::Update() {
    // Tries again each frame, which is how the next payment appears after the player closes the
    // reward window of the one before.
    if (_open) ShowPendingPayments();
}

size_t ShopWindow::PendingPayments() { return g_pendingPayments.size(); }

// ---- layout -----------------------------------------------------------------------------------

namespace {
constexpr float kTabHeight = 318;
constexpr float kHeaderHeight = 48;

// The parts of a tab that its component is wired to. The timer is null for tabs built without a
// countdown.
struct TabFrame {
    GameObject* root;
    eui::Text* header;
    GameObject* row;
    eui::Text* timer;
};

// Builds the frame shared by the tabs: a header band above a row of tiles. Measured from the tab's
// centre, the band sits at 318 / 2 - 48 / 2 - 6 = 129 and so spans 105 to 153. The row sits at -22
// with height 250 and spans -147 to 103, just below the band. Changing either constant moves both,
// but the row's height is fixed.
TabFrame TabNode(GameObject* content, const std::string& name, bool timer) {
    auto* o = GameObject::Create(name, content);
    o->AddComponent<eui::RectTransform>();
    auto* le = o->AddComponent<eui::LayoutElement>();
    le->preferredHeight = kTabHeight;
    le->minHeight = kTabHeight;
    auto* band = LayoutKit::Node(o, "Band", {0, kTabHeight / 2 - kHeaderHeight / 2 - 6}, {1180, kHeaderHeight});
    LayoutKit::Img(band, "Shop/tab_band", eui::ImageType::Sliced, false);
    auto* header = LayoutKit::Label(LayoutKit::Node(band, "Header", {-300, 0}, {560, 40}), 28, eui::TextAnchor::MiddleLeft);
    eui::Text* t = nullptr;
    if (timer) {
        auto* clock = LayoutKit::Node(band, "Timer", {380, 0}, {300, 40});
        LayoutKit::Img(LayoutKit::Node(clock, "Icon", {-128, 0}, {30, 30}), "RaceHud/timer", eui::ImageType::Simple, false)->color = {0.75f, 0.9f, 1, 1};
        t = LayoutKit::Label(LayoutKit::Node(clock, "Text", {16, 0}, {250, 36}), 22, eui::TextAnchor::MiddleLeft);
        t->color = {0.75f, 0.9f, 1, 1};
    }
    auto* row = LayoutKit::Node(o, "Row", {0, -kHeaderHeight / 2 + 2}, {1200, 250});
    auto* h = row->AddComponent<eui::HorizontalLayoutGroup>();
    h->spacing = 14;
    h->childAlignment = eui::TextAnchor::MiddleCenter;
    // The tiles keep their own size; the group only spaces and centres them.
    h->childControlWidth = h->childControlHeight = false;
    h->childForceExpandWidth = h->childForceExpandHeight = false;
    return {o, header, row, t};
}

// Returns a function that builds a tile, adds the component T, binds the two and connects the
// button. The optional wire step runs last but before Made returns, so settings such as Kind are
// in place when the caller runs SetCom.
template <typename T>
std::function<T*(GameObject*)> TilePrefab(const std::string& name, std::function<void(T*)> wire) {
    return [name, wire](GameObject* parent) {
        auto* tile = ShopTile::Build(parent, name);
        auto* item = tile->GetGameObject()->template AddComponent<T>();
        item->Bind(tile);
        // The button holds a reference that turns null with the component, so a tap after its
        // destruction does nothing.
        engine::Ref<T> ref(item);
        tile->TileButton->onClick.Add([ref] {
            if (auto* i = ref.Get()) i->OnBtnClick();
        });
        if (wire) wire(item);
        return item;
    };
}
}  // namespace

ShopWindow* ShopWindow::Build(GameObject* parent) {
    auto* o = GameObject::Create("ShopWindow", parent);
    // The window is built switched off, which is why Awake is called by hand further down.
    o->SetActive(false);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* bg = GameObject::Create("Background", o);
    bg->AddComponent<eui::RectTransform>()->Stretch();
    LayoutKit::Img(bg, "Shop/background", eui::ImageType::Simple, true);

    auto* view = GameObject::Create("Viewport", o);
    auto* vr = view->AddComponent<eui::RectTransform>();
    vr->Stretch();
    // Makes the view 96 shorter than the window and moves it down by half of that, which leaves a
    // free strip of 96 at the top and none at the bottom.
    vr->SetSizeDelta({0, -96});
    vr->SetAnchoredPosition({0, -48});
    view->AddComponent<eui::RectMask>();
    view->AddComponent<eui::EmptyGraphic>();
    auto* content = GameObject::Create("Content", view);
    auto* cr = content->AddComponent<eui::RectTransform>();
    // Anchored and pivoted at the top edge, so the content grows downwards when its height changes
    // and position zero shows the first tab.
    cr->SetAnchors({0, 1}, {1, 1});
    cr->SetPivot({0.5f, 1});
    // Only a starting height, 318 * 7 = 2226. The fitter below replaces it with the preferred
    // height: with seven open tabs, six gaps of 6 and padding of 6 and 24, that is 2292.
    cr->SetSizeDelta({0, kTabHeight * 7});
    auto* v = content->AddComponent<eui::VerticalLayoutGroup>();
    v->spacing = 6;
    v->padding.top = 6;
    v->padding.bottom = 24;
    v->childControlWidth = v->childControlHeight = true;
    v->childForceExpandWidth = true;
    v->childForceExpandHeight = false;
    auto* fit = content->AddComponent<eui::ContentSizeFitter>();
    fit->verticalFit = eui::FitMode::PreferredSize;
    auto* scroll = view->AddComponent<eui::ScrollRect>();
    scroll->content = cr;
    scroll->viewport = vr;
    scroll->horizontal = false;
    scroll->vertical = true;
    scroll->movementType = eui::MovementType::Clamped;
    scroll->inertia = false;

    auto* window = o->AddComponent<ShopWindow>();
    window->_scrollRect = scroll;
    window->Awake();

    {  // special offers
        auto frame = TabNode(content, "SpecialOffers", false);
        auto* tab = frame.root->AddComponent<SpecialOfferSubWindow>();
        tab->TextHeader = frame.header;
        auto* star = ShopTile::Build(frame.row, "StarPass");
        auto* starItem = star->GetGameObject()->AddComponent<StarPassIAPItem>();
        starItem->Bind(star);
        engine::Ref<StarPassIAPItem> sref(starItem);
        star->TileButton->onClick.Add([sref] {
            if (auto* i = sref.Get()) i->OnBtnBuyClick();
        });
        auto* sport = ShopTile::Build(frame.row, "SportPack");
        auto* sportItem = sport->GetGameObject()->AddComponent<SportPackIAPItem>();
        sportItem->Bind(sport);
        engine::Ref<SportPackIAPItem> pref(sportItem);
        sport->TileButton->onClick.Add([pref] {
            if (auto* i = pref.Get()) i->OnBtnClick();
        });
        tab->StarPassItem = starItem;
        tab->SportPackIapItem = sportItem;
        tab->Awake();
        window->SpecialOfferSubWindow_ = tab;
    }
    // A tab of tiles made from one template: its title, its row and, for the offers, its countdown.
    auto tab = [&](auto* kind, const char* name, bool timer, const char* tileName, auto wire) {
        using Tab = std::remove_pointer_t<decltype(kind)>;
        // The kind argument is a null pointer that only carries the tab's type and is not
        // dereferenced. The tile type is taken from what the tab's Prefab function returns.
        auto frame = TabNode(content, name, timer);
        auto* t = frame.root->AddComponent<Tab>();
        t->TextHeader = frame.header;
        using Tile = std::remove_pointer_t<typename decltype(t->Prefab)::result_type>;
        t->Prefab = TilePrefab<Tile>(tileName, wire);
        // Tabs that have an ItemsContainer are the offer tabs with a countdown; the others have a
        // plain Container and no timer. A new tab class must follow one of these two shapes.
        if constexpr (requires { t->ItemsContainer; }) {
            t->TextTimer = frame.timer;
            t->ItemsContainer = frame.row;
        } else {
            t->Container = frame.row;
        }
        return t;
    };
    window->PartPackSubWindow_ = tab((PartPackSubWindow*)nullptr, "PartPacks", false, "PartPackItem", nullptr);
    window->DailySalesSubWindow_ = tab((DailySalesSubWindow*)nullptr, "DailyDeals", true, "DailySaleItem", nullptr);
    window->AdSalesSubWindow_ = tab((AdSalesSubWindow*)nullptr, "AdOffers", true, "AdItem", nullptr);
    window->KeycardSubWindow_ = tab((KeycardSubWindow*)nullptr, "Keycards", false, "KeycardItem",
                                    [](ExchangeKeycardItem* i) { i->Kind = Tables::EnumExchangeType::Keycard; });
    window->CrystalsSubWindow_ = tab((CrystalsSubWindow*)nullptr, "Crystals", false, "CrystalsItem", nullptr);
    window->CoinSubWindow_ = tab((CoinSubWindow*)nullptr, "Coins", false, "CoinItem",
                                 [](ExchangedCoinItem* i) { i->Kind = Tables::EnumExchangeType::Coin; });
    // Tabs start closed; the window's opening opens them.
    for (auto* tab : content->Children()) tab->SetActive(false);
    // From here on OnPaymentCredited can see whether the shop is open.
    g_shop = window;
    return window;
}

// Builds the shop on the overlay canvas and hands it to the manager. Returns false, with nothing
// built, when the manager or its canvas is missing.
bool InstallShopWindow(UIManager* manager) {
    if (!manager || !manager->OverlayCanvas()) return false;
    GameObject* canvas = manager->OverlayCanvas()->GetGameObject();
    // The canvas itself is the parent unless it has a direct child named Windows.
    GameObject* windows = canvas;
    for (auto* child : canvas->Children())
        if (child->Name() == "Windows") windows = child;
    auto* shop = ShopWindow::Build(windows);
    // Lowest of the windows: its pop-ups and the reward window show over it.
    shop->GetGameObject()->SetSiblingIndex(0);
    manager->_shopWindow = shop;
    return true;
}

}  // namespace Zelv::UI
