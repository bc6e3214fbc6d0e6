/*
 * Opens a hidden test panel after a burst of corner taps and carries out what its pages ask.
 * CheatUI::Update feeds presses to OnPress, which calls SwitchOn; that builds the objects once,
 * then shows the password pad or the pages depending on GameSetting::IsCheat. A correct password
 * turns the mode on and sends a notice, and the handler added by CheatUI::Subscribe swaps the pad
 * for the pages. The currency, mission and part pages write to the shared UserProgress and report
 * through CheatHooks::Toast. Children are bound by path, so building has to come before binding.
 */
#include "platform/devtools/CheatPanel.h"

#include "data/catalogue/Currency.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/LocalService.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/services/Settings.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Sprites.h"
#include "engine/window/Input.h"
#include "platform/sdk/QeltoSdk.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Zelv::Cheat {
namespace {

using engine::ui::Button;
using GameCurrency::CurrencyTypes;

// Looks up a child by its path below root and returns it as T: the transform or game object
// itself, otherwise the component of that type on it. A null root or a missing path gives null,
// the latter with a warning, so a renamed child disables its control instead of stopping the
// panel.
template <typename T>
T* At(const engine::Component* root, std::string_view path) {
    if (!root) return nullptr;
    auto* t = root->GetTransform()->Find(path);
    if (!t) {
        engine::log::Warningf("Cheat panel: no child \"{}\" under {}", path, root->GetGameObject()->Name());
        return nullptr;
    }
    if constexpr (std::is_same_v<T, engine::Transform>) return t;
    else if constexpr (std::is_same_v<T, engine::GameObject>) return t->GetGameObject();
    else return t->GetGameObject()->GetComponent<T>();
}

// Adds a listener rather than replacing one, so binding the same button twice would run its action
// twice per click. A null button, as At gives for a missing child, is skipped.
void OnClick(Button* b, std::function<void()> f) {
    if (b) b->onClick.Add(std::move(f));
}

Data::UserProgress* Progress() { return Data::UserProgress::Instance(); }

// An owned part lists its count, extra flag and level, for example "count:2  extra:False  lv:3",
// and gets a card line only when the progress has a card count for it. Without a progress object
// the part reads as locked.
std::string PartListText(const std::string& id) {
    std::string s = id + "\n";
    auto* progress = Progress();
    if (progress && progress->IsRoverPartOwn(id)) {
        auto owned = progress->OwnedPart(id);
        s += fmt::format("count:{}  extra:{}  lv:{}\n", owned ? owned->Count : 0, owned && owned->Extra ? "True" : "False", owned ? owned->Level : 0);
        if (auto cards = progress->PartCardCount(id)) s += fmt::format("card:{}\n", *cards);
    } else {
        s += "state:lock\n";
    }
    return s;
}

// The part's icon where a sprite of it exists; no picture (rather than a blank square) where not.
void SetIconOf(engine::ui::Image* icon, const std::string& partId) {
    if (!icon) return;
    std::string address;
    // A lookup that throws leaves the address empty, which leads to the sheet picture below just
    // as an address without a sprite does.
    try {
        address = Data::RoverPartsManager::Instance().GetGameItemByID(partId)->IconModelElement;
    } catch (const std::exception&) {
    }
    // The catalogue's icons are mostly asset paths of the original art; the part's own picture of
    // the parts sheet stands in for them, as in the garage.
    if (address.empty() || !engine::ui::Sprites::Find(address)) address = "Parts/" + partId;
    const bool found = engine::ui::Sprites::Find(address);
    icon->sprite = found ? address : std::string();
    icon->color.a = found ? 1.f : 0.f;
}

// Ids starting with "pp_" are left out, so neither the chooser nor UnlockAllFullCard reaches those
// parts. The catalogue's order is kept, and the first remaining id becomes the part page's initial
// selection.
std::vector<std::string> PartIds() {
    std::vector<std::string> ids;
    for (const auto& p : Data::RoverPartsManager::Instance().GetAllParts(false))
        if (!p->ID().starts_with("pp_")) ids.push_back(p->ID());
    return ids;
}

}  // namespace

// The object stays active whether shown or hidden; only its visibility and pointer blocking
// change. CheatUI::Subscribe reads this alpha to tell whether the pages are showing, so hiding
// them by other means would mislead it.
void StateShow(engine::ui::CanvasGroup* g) {
    if (!g) return;
    g->alpha = 1;
    g->blocksRaycasts = true;
}

void StateHide(engine::ui::CanvasGroup* g) {
    if (!g) return;
    g->alpha = 0;
    g->blocksRaycasts = false;
}

// A set hook replaces the SDK toast entirely. With neither a hook nor an SDK instance the text is
// dropped.
void CheatHooks::Toast(const std::string& text) {
    if (toast) {
        toast(text);
        return;
    }
    if (auto* sdk = Qelto::QeltoSdk::Instance()) sdk->ShowToast(text, false, 1.0f);
}

// ---- currency page

const std::vector<CheatCurrencyContent::CurrencyData>& CheatCurrencyContent::Currencies() {
    // Next steps through this order, and Submit takes the type from the same index. Each IconName
    // also needs an entry in the map of RefreshIcon, whose at() throws std::out_of_range for an
    // unknown name.
    static const std::vector<CurrencyData> list{{int(CurrencyTypes::COINS), "icon_coin"},
                                                {int(CurrencyTypes::CRYSTALS), "icon_crystal"},
                                                {int(CurrencyTypes::KEYCARDS), "icon_keycard"},
                                                {int(CurrencyTypes::STARS), "icon_star"}};
    return list;
}

void CheatCurrencyContent::LoadComponents() {
    CanvasGroup = GetComponent<engine::ui::CanvasGroup>();
    BtnSubmit = At<Button>(this, "Layout_Middle_Bottom_1/Btn_Submit");
    BtnNext = At<Button>(this, "Layout_Middle_Bottom/Btn_Next");
    BtnBackspace = At<Button>(this, "Layout_Middle_Bottom/Btn_BackSpace");
    ButtonNum.clear();
    // The index in ButtonNum is the digit the key types, so a key that isn't found keeps its place
    // as null instead of shifting the later digits.
    for (int i = 0; i < 10; ++i) ButtonNum.push_back(At<Button>(this, fmt::format("Layout_Middle/Btn_Num_{}", i)));
    Icon = At<engine::ui::Image>(this, "Layout_Top_2/IconInfo/Icon");
    TxtCount = At<engine::ui::Text>(this, "Layout_Top_2/CurrencyCountInfo/CurrencyCountInfo_1/TxtCount");
}

void CheatCurrencyContent::Awake() {
    LoadComponents();
    for (int i = 0; i < static_cast<int>(ButtonNum.size()); ++i) OnClick(ButtonNum[i], [this, i] { TypeDigit(i); });
    OnClick(BtnBackspace.Get(), [this] { Backspace(); });
    OnClick(BtnNext.Get(), [this] { Next(); });
    OnClick(BtnSubmit.Get(), [this] { Submit(); });
}

void CheatCurrencyContent::Show() { StateShow(CanvasGroup.Get()); }
void CheatCurrencyContent::Hide() { StateHide(CanvasGroup.Get()); }

// Appends without a length limit; an amount too large for 32 bits is caught in Submit. Leading
// zeros don't change the amount, as "007" parses as 7.
void CheatCurrencyContent::TypeDigit(int digit) {
    if (auto* t = TxtCount.Get()) t->SetText(t->text + std::to_string(digit));
}

void CheatCurrencyContent::Backspace() {
    if (auto* t = TxtCount.Get(); t && !t->text.empty()) t->SetText(t->text.substr(0, t->text.size() - 1));
}

void CheatCurrencyContent::Next() {
    // The modulo wraps the index: with four currencies, index 3 goes to (3 + 1) % 4 = 0, the coins
    // again.
    CurrentCurrency = (CurrentCurrency + 1) % static_cast<int>(Currencies().size());
    RefreshIcon();
}

void CheatCurrencyContent::RefreshIcon() {
    static const std::map<std::string, std::string> IconsData{{"icon_coin", "Currencies/coins"},
                                                              {"icon_crystal", "Currencies/crystals"},
                                                              {"icon_keycard", "Currencies/keycards"},
                                                              {"icon_star", "Currencies/stars"}};
    if (auto* icon = Icon.Get()) icon->sprite = IconsData.at(Currencies()[CurrentCurrency].IconName);
}

// Gives each mission up to 3 stars in list order until the amount runs out, then puts a surplus on
// the first one so that the sum still equals the amount. With two missions, 5 gives 3 and 2, while
// 10 gives 3 and 3 with 4 left over, so the first ends at 7. An empty list returns empty whatever
// the amount.
std::vector<std::pair<std::string, int32_t>> CheatCurrencyContent::SpreadStars(const std::vector<std::string>& missions, int32_t amount) {
    std::vector<std::pair<std::string, int32_t>> stars;
    for (const auto& id : missions) stars.emplace_back(id, 0);
    int32_t left = amount;
    for (auto& [id, n] : stars) {
        if (left <= 0) break;
        n = std::min(3, left);
        left -= n;
    }
    if (left > 0 && !stars.empty()) stars.front().second += left;
    return stars;
}

void CheatCurrencyContent::Submit() {
    auto* t = TxtCount.Get();
    if (!t || t->text.empty()) return;
    int32_t amount = 0;
    // from_chars doesn't throw; it reports overflow through ec. Comparing end with the end of the
    // text also rejects input that is a number only at its start, such as "12x".
    const auto [end, ec] = std::from_chars(t->text.data(), t->text.data() + t->text.size(), amount);
    if (ec != std::errc() || end != t->text.data() + t->text.size()) {
        // An amount past the 32-bit range: nothing changes, and the tester is told why.
        CheatHooks::Toast("amount too large (at most 2147483647)");
        return;
    }
    auto* progress = Progress();
    if (!progress) return;
    const auto type = static_cast<CurrencyTypes>(Currencies()[CurrentCurrency].Type);
    // Stars go to two places: spread over the campaign missions here, and as a currency total
    // below like the other types, so that the two agree when there are missions.
    if (type == CurrencyTypes::STARS) {
        std::vector<std::string> missions;
        for (const auto& [id, mission] : progress->CompanyMissions.Value()) missions.push_back(id);
        progress->SetMissionStar(SpreadStars(missions, amount));
    }
    progress->SetCurrency(GameCurrency::CurrencyItem(amount, type));
    CheatHooks::Toast("success ");
}

// ---- mission page

void CheatMissionContent::LoadComponentsInScene() {
    BtnUnlockAll = At<Button>(this, "Btn_Unlock_All");
    BtnUnlockChapter1 = At<Button>(this, "Layout_Top_2/Btn_Unlock_Chapter_1");
    BtnUnlockChapter2 = At<Button>(this, "Layout_Top_2/Btn_Unlock_Chapter_2");
    BtnUnlockChapter3 = At<Button>(this, "Layout_Top_2/Btn_Unlock_Chapter_3");
    BtnUnlockChapter4 = At<Button>(this, "Layout_Top_2/Btn_Unlock_Chapter_4");
    BtnUnlockChapter5 = At<Button>(this, "Layout_Top_2/Btn_Unlock_Chapter_5");
}

void CheatMissionContent::Awake() {
    LoadComponentsInScene();
    OnClick(BtnUnlockAll.Get(), [this] { Unlock({0, 1, 2, 3, 4}); });
    Button* chapters[] = {BtnUnlockChapter1.Get(), BtnUnlockChapter2.Get(), BtnUnlockChapter3.Get(), BtnUnlockChapter4.Get(),
                          BtnUnlockChapter5.Get()};
    // Button k is bound to chapter index k, so the one named Chapter_1 unlocks _Chapters[0]. k is
    // captured by value because the loop variable is gone when a click arrives.
    for (int k = 0; k < 5; ++k) OnClick(chapters[k], [this, k] { Unlock({k}); });
}

// The values in chapters index the five entries of _Chapters directly, so they have to stay within
// 0 to 4. The mission ids of the given chapters are gathered first and go to the progress in one
// call.
void CheatMissionContent::Unlock(const std::vector<int>& chapters) {
    std::vector<std::string> missions;
    for (int index : chapters) {
        auto location = Data::GameLocationsManager::Instance().GetGameItemByID(_Chapters[index]);
        for (const auto& m : location->CompanyMissions) missions.push_back(m->ID());
    }
    if (auto* progress = Progress()) progress->UnlockMissions(missions);
    CheatHooks::Toast("success");
}

// ---- part page and chooser

void CheatPartItem::SetCom(const std::string& partId, std::function<void(const std::string&)> click) {
    // A copy of the template binds its own children, not the template's.
    StateSelect = At<engine::ui::CanvasGroup>(this, "StateSelect");
    Icon = At<engine::ui::Image>(this, "Icon");
    BtnSelect = GetComponent<Button>();
    // The click listener added below reads these two members when it fires. Run SetCom once for
    // each copy, since a second call would add a second listener.
    _partId = partId;
    _click = std::move(click);
    SetIconOf(Icon.Get(), partId);
    // The label drops the "part_" prefix, whose five characters substr(5) skips: "part_wheel"
    // shows as "wheel", while other ids show whole.
    if (auto* name = GetComponentInChildren<engine::ui::Text>(true))
        name->SetText(partId.starts_with("part_") ? partId.substr(5) : partId);
    OnClick(BtnSelect.Get(), [this] {
        if (_click) _click(_partId);
    });
}

// Each item compares the id with its own, so passing the same id to the whole list marks the
// chosen one and clears the previous mark.
void CheatPartItem::OnSelected(const std::string& currentId) {
    if (currentId == _partId) StateShow(StateSelect.Get());
    else StateHide(StateSelect.Get());
}

void CheatSelectPartsWindow::Awake() {
    // The template only serves for copying, and Initialize activates each copy itself.
    if (auto* p = Prefab.Get()) p->GetGameObject()->SetActive(false);
    OnClick(BtnClose.Get(), [this] { Close(); });
}

// The callback is replaced on each call, but the items are built once; later calls return early
// because the list is filled. Clicks go through Select, which reads the callback at that moment,
// so existing items use the new one too.
void CheatSelectPartsWindow::Initialize(std::function<void(const std::string&)> onPartChanged) {
    _onPartChanged = std::move(onPartChanged);
    if (!_items.empty() || !Prefab.Get() || !ItemContainer.Get()) return;
    for (const auto& id : PartIds()) {
        auto* copy = engine::Instantiate(Prefab.Get(), ItemContainer->GetGameObject());
        auto* t = copy->GetTransform();
        // Puts the copy at its parent's origin, unrotated and unscaled, whatever transform the
        // template carries.
        t->SetLocalPositionAndRotation({0, 0, 0}, engine::Quaternion::Identity());
        t->SetLocalScale({1, 1, 1});
        copy->GetGameObject()->SetActive(true);
        copy->SetCom(id, [this](const std::string& partId) { Select(partId); });
        _items.push_back(copy);
    }
}

void CheatSelectPartsWindow::Open(const std::string& selected) {
    _currentSelect = selected;
    for (auto* item : _items) item->OnSelected(_currentSelect);
    StateShow(ViewControl.Get());
}

void CheatSelectPartsWindow::Close() { StateHide(ViewControl.Get()); }

// Marks the items, tells the part page, then closes. The callback leads to the page's ChangePart,
// set in its Init, so the page already shows the new part when the chooser disappears.
void CheatSelectPartsWindow::Select(const std::string& partId) {
    _currentSelect = partId;
    for (auto* item : _items) item->OnSelected(_currentSelect);
    if (_onPartChanged) _onPartChanged(partId);
    Close();
}

void CheatPartContent::LoadComponentsInScene() {
    BtnUnlockAllFullCard = At<Button>(this, "Btn_Unlock_All_Full_Card");
    BtnChangePart = At<Button>(this, "BtnChangePart");
    BtnUnlockPart = At<Button>(this, "Btn_Unlock");
    BtnPartFullCard = At<Button>(this, "Btn_Full");
    TxtPartName = At<engine::ui::Text>(this, "BtnChangePart/NameContent/TxtName");
    Icon = At<engine::ui::Image>(this, "BtnChangePart/IconContent/Icon");
}

void CheatPartContent::Awake() {
    LoadComponentsInScene();
    OnClick(BtnChangePart.Get(), [this] {
        if (auto* w = SelectPartsWindow.Get()) w->Open(_currentSelectPart);
    });
    OnClick(BtnUnlockPart.Get(), [this] { UnlockPart(); });
    OnClick(BtnPartFullCard.Get(), [this] { FullCard(); });
    OnClick(BtnUnlockAllFullCard.Get(), [this] { UnlockAllFullCard(); });
}

// Runs once, from SwitchOn or UnlockAllFullCard, whichever comes first. Choosing the first part
// here gives the page something to show before the chooser has ever been opened.
void CheatPartContent::Init() {
    _partsIds = PartIds();
    if (!_partsIds.empty()) ChangePart(_partsIds.front());
    if (auto* w = SelectPartsWindow.Get()) w->Initialize([this](const std::string& id) { ChangePart(id); });
    _initialized = true;
}

void CheatPartContent::SwitchOn() {
    if (!_initialized) Init();
    if (auto* w = SelectPartsWindow.Get()) w->Close();
}

void CheatPartContent::SwitchOff() {
    if (auto* w = SelectPartsWindow.Get()) w->Close();
}

// Choosing the part already shown does nothing, so the methods that change that part's state call
// OnPartChanged directly to redraw it.
void CheatPartContent::ChangePart(const std::string& id) {
    if (id == _currentSelectPart) return;
    _currentSelectPart = id;
    OnPartChanged();
}

void CheatPartContent::OnPartChanged() {
    auto show = [](Button* b, bool on) {
        if (b) b->GetGameObject()->SetActive(on);
    };
    // Both action buttons start hidden and at most one comes back: the card button for an owned
    // part, the unlock button for one not yet owned. With no selection both stay hidden.
    show(BtnUnlockPart.Get(), false);
    show(BtnPartFullCard.Get(), false);
    if (_currentSelectPart.empty()) return;
    SetIconOf(Icon.Get(), _currentSelectPart);
    _stringBuilder = PartListText(_currentSelectPart);
    if (auto* t = TxtPartName.Get()) t->SetText(_stringBuilder);
    const bool owned = Progress() && Progress()->IsRoverPartOwn(_currentSelectPart);
    show(owned ? BtnPartFullCard.Get() : BtnUnlockPart.Get(), true);
}

void CheatPartContent::UnlockPart() {
    if (_currentSelectPart.empty() || !Progress()) return;
    Progress()->UnlockPart({_currentSelectPart});
    // The redraw reads ownership again, which is what swaps the unlock button for the card button.
    OnPartChanged();
    CheatHooks::Toast("unlock " + _currentSelectPart + " success");
}

void CheatPartContent::FullCard() {
    if (_currentSelectPart.empty() || !Progress()) return;
    const int32_t n = Backend::LocalService::GetMaxCardCount(_currentSelectPart);
    // Sets the count to the part's maximum rather than adding to it, so pressing again gives the
    // same result.
    Progress()->SetPartCard(_currentSelectPart, n);
    OnPartChanged();
    CheatHooks::Toast(fmt::format("{} \ncard count : {}", _currentSelectPart, n));
}

void CheatPartContent::UnlockAllFullCard() {
    if (!Progress()) return;
    // Init fills _partsIds; without it the loop would find no parts when the page hasn't been
    // switched on yet.
    if (!_initialized) Init();
    // Every part is unlocked; a part whose rarity has no card total keeps its cards (with a log
    // line) instead of stopping the whole operation halfway.
    std::vector<std::pair<std::string, int32_t>> cards;
    for (const auto& id : _partsIds) {
        // Totals are gathered before the progress is touched, and the try covers one part at a
        // time, so a throw costs only that part's entry in cards.
        try {
            cards.emplace_back(id, Backend::LocalService::GetMaxCardCount(id));
        } catch (const std::exception& e) {
            engine::log::Warningf("Cheat panel: {} has no card total ({}); unlocked with its cards as they are", id, e.what());
        }
    }
    Progress()->UnlockPart(_partsIds);
    Progress()->SetPartCards(cards);
    OnPartChanged();
    CheatHooks::Toast("unlock all part and card max");
}

// ---- sales and SDK pages

void CheatSaleContent::LoadComponentsInScene() {
    Btn_ResetDaily = At<Button>(this, "Btn_ResetDaily");
    Btn_ResetAdSales = At<Button>(this, "Btn_ResetAdSales");
    Btn_ResetAgenda = At<Button>(this, "Btn_ResetAgenda");
}

void CheatSaleContent::Awake() {
    LoadComponentsInScene();
    // Takes the hook by reference to its static member, so it is tested at click time: a hook set
    // after Awake still works, and an unset one only brings up the toast.
    auto reset = [](std::function<void()>& what, const char* toast) {
        if (!what) {
            CheatHooks::Toast("not available in this build");
            return;
        }
        what();
        CheatHooks::Toast(toast);
    };
    OnClick(Btn_ResetDaily.Get(), [reset] { reset(CheatHooks::resetDaily, "reset daily success"); });
    OnClick(Btn_ResetAdSales.Get(), [reset] { reset(CheatHooks::resetAdSales, "reset ad sales success"); });
    OnClick(Btn_ResetAgenda.Get(), [reset] { reset(CheatHooks::resetAgenda, "reset agenda success"); });
}

void CheatSdkContent::LoadComponentsInScene() {
    Btn_OpenLog = At<Button>(this, "Btn_OpenDebug");
    Btn_CloseLog = At<Button>(this, "Btn_CloseDebug");
}

// The log switch is a static flag of the SDK class, so these buttons work without asking for an
// SDK instance.
void CheatSdkContent::Awake() {
    LoadComponentsInScene();
    OnClick(Btn_OpenLog.Get(), [] {
        Qelto::QeltoSdk::LOG_MODE = true;
        CheatHooks::Toast("sdk open log success");
    });
    OnClick(Btn_CloseLog.Get(), [] {
        Qelto::QeltoSdk::LOG_MODE = false;
        CheatHooks::Toast("sdk close log");
    });
}

// ---- the pad

const std::vector<std::string> CheatPasswordView::_NumChars{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
// The order in each list is the order in which Init adds the keys. The pad offers only digits and
// capital letters, and the check is exact, so a password with other characters can't be typed
// here.
const std::vector<std::string> CheatPasswordView::_LayoutQChars{"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
const std::vector<std::string> CheatPasswordView::_LayoutAChars{"A", "S", "D", "F", "G", "H", "J", "K", "L"};
const std::vector<std::string> CheatPasswordView::_LayoutZChars{"Z", "X", "C", "V", "B", "N", "M"};

// The key template sits in the digit row and the enter button in the Z row, which is why Init
// hides the one and moves the other behind the keys it adds.
void CheatPasswordView::LoadComponentsInScene() {
    ViewControl = GetComponent<engine::ui::CanvasGroup>();
    TxtPassword = At<engine::ui::Text>(this, "Layout_1/Password/TxtPassword");
    PasswordTips = At<engine::ui::CanvasGroup>(this, "Layout_1/Password/PasswordTips");
    BtnClear = At<Button>(this, "Layout_1/Btn_Clear");
    BtnEnter = At<Button>(this, "Layout_5/Btn_Submit");
    BtnCharPrefab = At<engine::GameObject>(this, "Layout_2/Btn_Char");
    Layout_Num = At<engine::Transform>(this, "Layout_2");
    Layout_Q = At<engine::Transform>(this, "Layout_3");
    Layout_A = At<engine::Transform>(this, "Layout_4");
    Layout_Z = At<engine::Transform>(this, "Layout_5");
}

void CheatPasswordView::Init() {
    // SwitchOn calls Init at each opening; this guard keeps the keys and listeners from being
    // added again.
    if (_isInitialized) return;
    _isInitialized = true;
    OnClick(BtnClear.Get(), [this] { Clear(); });
    OnClick(BtnEnter.Get(), [this] { Enter(); });
    auto* prefab = BtnCharPrefab.Get();
    // Without the key template, clear and enter are already bound but no keys are made.
    if (!prefab) return;
    prefab->SetActive(false);
    auto row = [&](engine::Transform* parent, const std::vector<std::string>& chars) {
        if (!parent) return;
        for (const auto& c : chars) {
            auto* key = engine::Instantiate(prefab, parent->GetGameObject());
            key->GetTransform()->SetLocalPositionAndRotation({0, 0, 0}, engine::Quaternion::Identity());
            key->GetTransform()->SetLocalScale({1, 1, 1});
            key->SetActive(true);
            if (auto* label = key->GetComponentInChildren<engine::ui::Text>(true)) label->SetText(c);
            if (auto* b = key->GetComponent<Button>()) b->onClick.Add([this, c] { Type(c); });
        }
    };
    // Digits, then the A, Q and Z rows, each in its listed order.
    row(Layout_Num.Get(), _NumChars);
    row(Layout_A.Get(), _LayoutAChars);
    row(Layout_Q.Get(), _LayoutQChars);
    row(Layout_Z.Get(), _LayoutZChars);
    if (auto* enter = BtnEnter.Get()) enter->GetTransform()->SetAsLastSibling();  // after the Z row's keys
    Refresh();
}

void CheatPasswordView::SwitchOn() {
    Init();
    StateShow(ViewControl.Get());
}

void CheatPasswordView::SwitchOff() { StateHide(ViewControl.Get()); }

void CheatPasswordView::Type(const std::string& c) {
    _typed += c;
    Refresh();
}

void CheatPasswordView::Clear() {
    _typed.clear();
    Refresh();
}

// Draws one star per byte of the typed text and shows the tips only while nothing is typed. The
// stars match the number of keys pressed because each key adds a single ASCII character.
void CheatPasswordView::Refresh() {
    if (auto* t = TxtPassword.Get()) t->SetText(std::string(_typed.size(), '*'));
    if (_typed.empty()) StateShow(PasswordTips.Get());
    else StateHide(PasswordTips.Get());
}

// The deadline and the clock both count real seconds since startup. Clamping at zero covers a
// deadline already past, including the initial 0, which means no wait.
double CheatPasswordView::WaitLeft() const { return std::max(0.0, _nextCheckAt - engine::Time::realtimeSinceStartup); }

void CheatPasswordView::Enter() {
    if (_typed.empty() || _checking) return;
    // The remaining time is rounded up, so 0.3 s left reads as 1 s and never as 0.
    if (double wait = WaitLeft(); wait > 0) {
        CheatHooks::Toast(fmt::format("please wait {} s", static_cast<int>(std::ceil(wait))));
        return;
    }
    _checking = true;
    // The typed password is checked exactly, in constant time, against the salted hash of the
    // settings: no password file is fetched and nothing is lower-cased.
    const bool right = engine::Settings::Instance().CheckDeveloperSecret("password_admin", _typed);
    _checking = false;
    if (!right) {
        ++_wrongAttempts;
        // The wait doubles with wrong attempts in a row: 2 * 2^0 = 2 s, then 4, 8, 16 and 32 s;
        // the sixth would be 64 s and is cut to kMaxWait, 60 s. A correct password resets the
        // count.
        _nextCheckAt = engine::Time::realtimeSinceStartup + std::min(kMaxWait, kFirstWait * std::pow(2.0, _wrongAttempts - 1));
        CheatHooks::Toast("password not correct !");
        return;
    }
    _wrongAttempts = 0;
    _nextCheckAt = 0;
    // The mode has to be set before the notice goes out: CheatUI's handler reads IsCheat to choose
    // the tap count and the view, and would otherwise show the pad again.
    Data::GameSetting::SetIsCheat(true);
    Data::GameSetting::NoticeOnCheatModeChanged();
    CheatHooks::Toast("password  correct !");
}

// ---- pages' host

void CheatModifyView::LoadComponentsInScene() {
    ViewControl = GetComponent<engine::ui::CanvasGroup>();
    CurrencyContent = GetComponentInChildren<CheatCurrencyContent>(true);
    MissionContent = GetComponentInChildren<CheatMissionContent>(true);
    PartContent = GetComponentInChildren<CheatPartContent>(true);
    SaleContent = GetComponentInChildren<CheatSaleContent>(true);
    SdkContent = GetComponentInChildren<CheatSdkContent>(true);
}

// Only the part page has a switch of its own. Opening it selects a first part once, and closing it
// also shuts its chooser window.
void CheatModifyView::SwitchOn() {
    StateShow(ViewControl.Get());
    if (auto* p = PartContent.Get()) p->SwitchOn();
}

void CheatModifyView::SwitchOff() {
    StateHide(ViewControl.Get());
    if (auto* p = PartContent.Get()) p->SwitchOff();
}

// ---- the panel

void CheatUI::LoadComponentsInScene() {
    ViewControl = At<engine::ui::CanvasGroup>(this, "Panel");
    ModifyView = At<CheatModifyView>(this, "Panel/ModifyView");
    PasswordView = At<CheatPasswordView>(this, "Panel/PasswordView");
    BtnClose = At<Button>(this, "Panel/BtnClose");
    // Neither the pages' host nor the pad binds its children in an Awake, so the panel does it for
    // them; without these calls their references stay empty and neither view could be shown.
    if (auto* m = ModifyView.Get()) m->LoadComponentsInScene();
    if (auto* p = PasswordView.Get()) p->LoadComponentsInScene();
}

// Nothing is built at this point, so SwitchOff works on empty references and only sets the closed
// state. The tap count is taken from the current cheat mode, replacing the starting value of
// _CheckTimes.
void CheatUI::Awake() {
    RefreshClickTimes();
    SwitchOff();
}

void CheatUI::EnsureBuilt() {
    if (_built) return;
    _built = true;
    // The objects have to exist before LoadComponentsInScene looks them up by path, and the close
    // button has to be bound before it can get a listener.
    BuildCheatPanelObjects(GetGameObject());
    LoadComponentsInScene();
    OnClick(BtnClose.Get(), [this] { SwitchOff(); });
    SwitchOff();
}

void CheatUI::RefreshClickTimes() { _CheckTimes = Data::GameSetting::IsCheat() ? CHECK_COUNT_CHEAT_ON : CHECK_COUNT_CHEAT_OFF; }

void CheatUI::Show() { StateShow(ViewControl.Get()); }
void CheatUI::Hide() { StateHide(ViewControl.Get()); }

void CheatUI::OnPress(float x, float y, double t) {
    // The tap region is the top-left tenth of the screen each way, following the screen's size.
    const float w = static_cast<float>(engine::ui::Screen::Width()), h = static_cast<float>(engine::ui::Screen::Height());
    // On a 1920 by 1080 screen the region is 192 by 108. Its left and top edges count as inside,
    // its right and bottom edges don't.
    RectBtn = Rect{0, 0, 0.1f * w, 0.1f * h};
    if (IsOn || x < RectBtn.x || y < RectBtn.y || x >= RectBtn.x + RectBtn.width || y >= RectBtn.y + RectBtn.height) return;
    _clickQueue.push_back(t);
    while (static_cast<int>(_clickQueue.size()) > _CheckTimes) _clickQueue.pop_front();
    // The queue holds at most the last _CheckTimes press times, so its front is the first press of
    // the burst. With cheat mode off, 8 presses 0.25 s apart span 7 * 0.25 = 1.75 s and open the
    // panel; 0.3 s apart they span 2.1 s, more than CHECK_DURATION, and don't.
    if (static_cast<int>(_clickQueue.size()) >= _CheckTimes && t - _clickQueue.front() <= CHECK_DURATION) SwitchOn();
}

// Only the Down phase counts, so holding or dragging a pointer is a single press.
void CheatUI::Update() {
    for (const auto& e : engine::Input::PointerEvents())
        if (e.phase == engine::PointerPhase::Down) OnPress(e.x, e.y, engine::Time::realtimeSinceStartup);
}

// Also runs while the panel is open, called by the mode handler to swap the pad for the pages;
// each branch therefore switches the other view off explicitly.
void CheatUI::SwitchOn() {
    EnsureBuilt();
    Show();
    if (Data::GameSetting::IsCheat()) {
        if (auto* p = PasswordView.Get()) p->SwitchOff();
        if (auto* m = ModifyView.Get()) m->SwitchOn();
    } else {
        if (auto* p = PasswordView.Get()) p->SwitchOn();
        if (auto* m = ModifyView.Get()) m->SwitchOff();
    }
    Subscribe();
    IsOn = true;
}

void CheatUI::SwitchOff() {
    Hide();
    if (auto* p = PasswordView.Get()) p->SwitchOff();
    if (auto* m = ModifyView.Get()) m->SwitchOff();
    Unsubscribe();
    IsOn = false;
}

void CheatUI::Subscribe() {
    // Removing the old handler first keeps at most one registered, since SwitchOn can run again
    // without a SwitchOff in between.
    Unsubscribe();
    _cheatHandler = Data::GameSetting::AddCheatModeChangedHandler([this] {
        RefreshClickTimes();
        auto* pages = ModifyView.Get() ? ModifyView->ViewControl.Get() : nullptr;
        // An alpha of 0 means the pages are hidden behind the pad, so the panel switches on again
        // and picks its view afresh. With the pages already visible, only the tap count is
        // updated.
        if (IsOn && pages && pages->alpha <= 0) SwitchOn();
    });
}

// -1 stands for no handler, so a repeated call removes nothing.
void CheatUI::Unsubscribe() {
    if (_cheatHandler >= 0) Data::GameSetting::RemoveCheatModeChangedHandler(_cheatHandler);
    _cheatHandler = -1;
}

// The handler captures this, so it has to be removed before the component goes; a later notice
// would otherwise call into a destroyed object.
void CheatUI::OnDisable() { Unsubscribe(); }
void CheatUI::OnDestroy() { Unsubscribe(); }

}  // namespace Zelv::Cheat
