/*
 * Draws the agenda board and turns clicks into calls on AgendasManager, which keeps the state; the
 * views hold only copies of what was last passed to them. Opening the window draws the progress
 * bar, the task rows and the gifts once, then subscribes to the board so that later changes redraw
 * all three. A click on a gift either claims it or sends an event that comes back through
 * HandleEvent and opens the reward bubble. Rows, gifts and currency views are hidden and pooled
 * rather than destroyed, so each refill has to set everything a view shows. Subscriptions and
 * tweens end in both Close and OnDestroy.
 */
#include "progression/agendas/AgendaWindow.h"

#include "core/toolkit/InGameText.h"
#include "core/toolkit/Presets.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "data/catalogue/GameLocations.h"
#include "data/catalogue/SkinsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/Input.h"
#include "ui/SpriteHelperUI.h"
#include "ui/UIManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Zelv::UI {

using Agenda::AgendasManager;
using Agenda::AgendaState;
using Agenda::TaskTypes;
using Presets::InGameText;
using Presets::TextPresets;
namespace X = Brantle::Excel2Json::Export;

namespace {

// A null object is ignored, so callers can pass optional parts of the layout without checking
// them.
void SetActive(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
// Works for a reference to a component as well as to a GameObject; a component is switched through
// the object it sits on. An empty reference does nothing.
template <class T>
void SetActive(const engine::Ref<T>& r, bool on) {
    if (auto* c = r.Get()) {
        if constexpr (std::is_same_v<T, engine::GameObject>) c->SetActive(on);
        else c->GetGameObject()->SetActive(on);
    }
}
void SetText(const engine::Ref<engine::ui::Text>& t, const std::string& s) {
    if (auto* text = t.Get()) text->SetText(s);
}

// The name of a task type in the localisation tags ("agenda_name_" + it).
std::string TypeTag(const Agenda::TableAgenda& row) {
    switch (X::AllTableExtension::ToTaskTypes(row)) {
        case TaskTypes::EnterGame: return "entergame";
        case TaskTypes::CompleteMission: return "completemission";
        case TaskTypes::FullHealth: return "fullhealth";
        case TaskTypes::TimeMission: return "timemission";
    }
    // An unhandled type throws instead of giving an empty tag. GetTitle and GetAgendaDescription
    // pass the exception on, and UpdateAgendaView catches it for the one row concerned.
    throw std::runtime_error("未处理的类型:" + std::to_string(int(X::AllTableExtension::ToTaskTypes(row))));
}

// Puts a centred rect where a point of the interface (world, y-up pixels) is.
void PlaceAt(engine::GameObject* o, const engine::Vector3& world) {
    auto* r = engine::ui::RectOf(o);
    auto* parent = o->Parent() ? engine::ui::RectOf(o->Parent()) : nullptr;
    // Without a rect on both the object and its parent there is no anchored space to convert into,
    // so the world position is set directly.
    if (!r || !parent) return o->GetTransform()->SetPosition(world);
    const auto bounds = parent->WorldBounds();
    const auto size = parent->Size();
    // World pixels per local unit of the parent, with 1 for a parent of zero size to avoid
    // dividing by zero. A parent 960 units wide that covers 0 to 1920 pixels gives sx = 2, so a
    // world x of 1440 becomes (1440 - 960) / 2 = 240 from the centre.
    const float sx = size.x > 0 ? bounds.width / size.x : 1.f, sy = size.y > 0 ? bounds.height / size.y : 1.f;
    r->SetAnchoredPosition({(world.x - (bounds.x + bounds.width / 2)) / sx, (world.y - (bounds.y + bounds.height / 2)) / sy});
}

// The centre of an object's rect in the interface (world, y-up pixels).
engine::Vector3 CentreOf(engine::GameObject* o) {
    // Uses the bounds rather than the position, because an object's position depends on its pivot
    // and need not be the middle of its rect.
    auto* r = engine::ui::RectOf(o);
    if (!r) return o->GetTransform()->Position();
    const auto b = r->WorldBounds();
    return {b.x + b.width / 2, b.y + b.height / 2, 0};
}

}  // namespace

// ---- currency view and gift bubble ---------------------------------------------------------------

void CurrencyView::DeclareFields(engine::Fields<CurrencyView>& f) {
    f.Add("_image", &CurrencyView::_image).Add("_shine", &CurrencyView::_shine).Add("_count", &CurrencyView::_count);
}

void AgendaView::DeclareFields(engine::Fields<AgendaView>& f) {
    f.Add("_title", &AgendaView::_title).Add("_description", &AgendaView::_description).Add("_rewardTitle", &AgendaView::_rewardTitle)
        .Add("_medals", &AgendaView::_medals).Add("_currency", &AgendaView::_currency).Add("ButtonClaim", &AgendaView::ButtonClaim)
        .Add("ButtonGo", &AgendaView::ButtonGo).Add("ButtonGoCanvasGroup", &AgendaView::ButtonGoCanvasGroup)
        .Add("UnlockMissionTips", &AgendaView::UnlockMissionTips).Add("_checkMark", &AgendaView::_checkMark);
}

void AgendaGiftView::DeclareFields(engine::Fields<AgendaGiftView>& f) {
    f.Add("_smallGlowScale", &AgendaGiftView::_smallGlowScale).Add("_smallGlowColor", &AgendaGiftView::_smallGlowColor)
        .Add("_bigGlowScale", &AgendaGiftView::_bigGlowScale).Add("_bigGlowColor", &AgendaGiftView::_bigGlowColor)
        .Add("_smallGift", &AgendaGiftView::_smallGift).Add("_bigGift", &AgendaGiftView::_bigGift).Add("_button", &AgendaGiftView::_button)
        .Add("_glow", &AgendaGiftView::_glow).Add("_giftImage", &AgendaGiftView::_giftImage).Add("_checkMark", &AgendaGiftView::_checkMark)
        .Add("TipsClaim", &AgendaGiftView::TipsClaim).Add("Glow", &AgendaGiftView::Glow).Add("TopNode", &AgendaGiftView::TopNode);
}

void RegisterAgendaComponents() {
    engine::RegisterComponent<CurrencyView>("CurrencyView");
    engine::RegisterComponent<AgendaGiftRewardView>("AgendaGiftRewardView");
    engine::RegisterComponent<AgendaView>("AgendaView");
    engine::RegisterComponent<AgendaGiftView>("AgendaGiftView");
}

void CurrencyView::Init(GameCurrency::CurrencyTypes type, int amount) {
    if (auto* image = _image.Get())
        if (auto* manager = UIManager::Instance()) image->SetSprite(manager->SpriteHelper().GetRewardSpriteSmallPack(type));
    if (auto* shine = _shine.Get()) {
        const engine::Color c = Presets::ColorPresets::GetShadowColorByCurrency(type);
        // The preset's channels run from 0 to 255 and the image's from 0 to 1, so 51 becomes 0.2.
        // The alpha is kept from the image, so the tint does not change how strong the shine is.
        shine->color = {c.r / 255.f, c.g / 255.f, c.b / 255.f, shine->color.a};
    }
    SetText(_count, std::to_string(amount));
}

// Call once, before the first Show: every call adds another click handler to the close button, and
// OnEnable needs the blocker stored here to switch it on. Either argument may be null.
void AgendaGiftRewardView::Initialize(engine::GameObject* blockRaycast, engine::ui::Button* close) {
    BlockRaycast = blockRaycast;
    BtnClose = close;
    SetActive(blockRaycast, false);
    if (close) {
        engine::Ref<AgendaGiftRewardView> self(this);
        close->onClick.Add([self] {
            if (auto* v = self.Get()) v->Hide();
        });
    }
}

void AgendaGiftRewardView::Hide() {
    GetGameObject()->SetActive(false);
    SetActive(BlockRaycast, false);
}

// Takes the oldest pooled view or clones the template, then activates it and lists it in
// _currencyItems so that ClearCurrencies can take it back. Returns null when the pool is empty and
// there is no template.
CurrencyView* AgendaGiftRewardView::GetCurrencyView() {
    CurrencyView* view = nullptr;
    if (!_currencyViewPool.empty()) {
        view = _currencyViewPool.front();
        _currencyViewPool.pop_front();
    } else if (auto* proto = CurrencyViewPrefab.Get()) {
        view = engine::Instantiate(proto->GetGameObject(), _container.Get())->GetComponent<CurrencyView>();
    }
    if (view) {
        view->GetGameObject()->SetActive(true);
        _currencyItems.push_back(view);
    }
    return view;
}

// Has to run before a new reward is filled in, otherwise the amounts of the previous one would
// stay visible beside the new ones.
void AgendaGiftRewardView::ClearCurrencies() {
    for (auto* v : _currencyItems) {
        v->GetGameObject()->SetActive(false);
        _currencyViewPool.push_back(v);
    }
    _currencyItems.clear();
}

// The model sprite of the first part of the first helm among the skins, else of the first skin.
void AgendaGiftRewardView::ShowSkin(const std::vector<std::string>& skins) {
    std::string sprite;
    if (!skins.empty()) {
        Data::SkinPtr chosen;
        for (auto& id : skins) {
            auto skin = Data::SkinsManager::Instance().GetGameItemByID(id);
            // Ids the catalogue does not know are skipped. For a body, helm A and helm B in that
            // order, the body is chosen first, then helm A replaces it and ends the search.
            if (!skin) continue;
            if (!chosen) chosen = skin;
            if (skin->SkinClothes == Data::SkinPartClothes::Helm) {
                chosen = skin;
                break;
            }
        }
        if (chosen && !chosen->GetSkinPartDataItem().empty()) sprite = chosen->GetSkinPartDataItem().front().Model;
        // A skin without parts or without a model, or a list of only unknown ids, gets this
        // general picture. An empty list leaves the sprite empty, which hides the skin container
        // below.
        if (sprite.empty()) sprite = "Rewards/skin";
    }
    SetActive(_pilotSkinContainer, !sprite.empty());
    if (auto* image = _pilotSkin.Get(); image && !sprite.empty()) image->SetSprite(sprite);
}

void AgendaGiftRewardView::Show(const CompositeResource& reward, const engine::Vector3& position) {
    const bool visible = GetGameObject()->ActiveSelf();
    // Asking again for the reward already on display closes the bubble, so the same trigger works
    // as a toggle. The test needs the bubble to be visible, since _lastReward stays set after
    // Hide.
    if (visible && _lastReward && *_lastReward == reward) {
        Hide();
        return;
    }
    // A bubble already open does not pass through OnEnable again, so the opening animation is
    // started here; a hidden one gets it from OnEnable on activation.
    if (visible) PlayOpen();
    _showThisFrame = true;
    _lastReward = reward;
    PlaceAt(GetGameObject(), position);
    GetGameObject()->SetActive(true);
    ClearCurrencies();
    SetActive(_container, !reward.CurrencyItems.empty());
    for (auto [type, amount] : reward.CurrencyItems)
        if (auto* view = GetCurrencyView()) view->Init(type, amount);
    ShowSkin(std::vector<std::string>(reward.PilotSkins.begin(), reward.PilotSkins.end()));
}

void AgendaGiftRewardView::Show(const Agenda::AgendaGiftState& state, const engine::Vector3& position) {
    PlaceAt(GetGameObject(), position);
    ClearCurrencies();
    SetActive(_container, true);
    const auto& gift = X::TableHelper::AllTables().FindTableAdgendaRewardItemById(state.RewardID);
    using GameCurrency::CurrencyTypes;
    // Each view is moved to the front as it is added, so the final order is the reverse of this
    // list: 100 coins, 2 keycards and 5 crystals end up as crystals, keycards, coins. Moving them
    // also overrides whatever order reused views had from the pool.
    for (auto [amount, type] : {std::pair{gift.Coins, CurrencyTypes::COINS}, std::pair{gift.Keycards, CurrencyTypes::KEYCARDS},
                                std::pair{gift.Crystals, CurrencyTypes::CRYSTALS}}) {
        if (amount <= 0) continue;
        if (auto* view = GetCurrencyView()) {
            view->GetTransform()->SetAsFirstSibling();
            view->Init(type, amount);
        }
    }
    ShowSkin(gift.Skins ? gift.Skins->Names : std::vector<std::string>{});
    // Protects the bubble from the pointer release of the click that opened it; see Update.
    _showThisFrame = true;
    GetGameObject()->SetActive(true);
    SetActive(BlockRaycast, true);
}

void AgendaGiftRewardView::OnEnable() {
    PlayOpen();
    SetActive(BlockRaycast, true);
}

// Starts at 60 percent of full size and grows to 1, with OutBack overshooting slightly before it
// settles. The closures check their reference because the transform can be gone while the tween
// still holds them.
void AgendaGiftRewardView::PlayOpen() {
    GetTransform()->SetLocalScale({0.6f, 0.6f, 1});
    engine::Ref<engine::Transform> t(GetTransform());
    engine::tween::Tweens::To<engine::Vector3>([t] { return t ? t->LocalScale() : engine::Vector3{1, 1, 1}; },
                                               [t](const engine::Vector3& s) {
                                                   if (t) t->SetLocalScale(s);
                                               },
                                               engine::Vector3{1, 1, 1}, 0.18)
        .SetEase(engine::tween::EaseType::OutBack)
        .SetLink(*this);
}

// Covers deactivation that does not go through Hide, so the blocker cannot stay active over the
// window without a bubble to dismiss.
void AgendaGiftRewardView::OnDisable() { SetActive(BlockRaycast, false); }

void AgendaGiftRewardView::Update() {
    // Any pointer release closes the bubble, wherever it happens. The first Update after a Show
    // skips the test, otherwise the release that opened the bubble could close it at once.
    if (!_showThisFrame) {
        for (auto& e : engine::Input::PointerEvents())
            if (e.phase == engine::PointerPhase::Up) {
                Hide();
                break;
            }
    }
    _showThisFrame = false;
}

// ---- agenda row ----------------------------------------------------------------------------------

void AgendaView::Awake() {
    // The handlers read _agendaID when clicked, not when they are added. A pooled row can
    // therefore be given another agenda by SetCom without touching its buttons.
    engine::Ref<AgendaView> self(this);
    if (auto* b = ButtonGo.Get())
        b->onClick.Add([self] {
            if (auto* v = self.Get()) AgendasManager::Instance()->Go(X::TableHelper::AllTables().FindTableAgendaById(v->_agendaID).MissionId);
        });
    if (auto* b = ButtonClaim.Get())
        b->onClick.Add([self] {
            if (auto* v = self.Get()) AgendasManager::Instance()->ClaimAgendaReward(v->_agendaID);
        });
}

std::string AgendaView::GetTitle(const Agenda::TableAgenda& row) { return TextPresets::GetLocalization("agenda_name_" + TypeTag(row)); }

std::string AgendaView::GetAgendaDescription(const Agenda::TableAgenda& row) {
    const std::string tag = "agenda_details_" + TypeTag(row);
    std::string place;
    Data::LocationPtr location;
    // A failed lookup leaves location null, which leads to the same fallback as a mission that has
    // no location: the mission id is shown as the place.
    try {
        auto mission = Data::GameMissionsManager::Instance().GetGameItemByID(row.MissionId);
        location = mission ? mission->GetLocationConfig() : nullptr;
    } catch (const std::exception&) {
        // a mission the catalogue lacks is named by its id
    }
    if (location) {
        const auto& list = location->CompanyMissions;
        // The mission is numbered by its position in the location's list, counted from 1, so the
        // third entry is shown as 3. Null entries still take up a number.
        auto it = std::find_if(list.begin(), list.end(), [&](auto& m) { return m && m->ID() == row.MissionId; });
        place = TextPresets::GetLocalization("location_name_" + location->ID()) + " " + TextPresets::GetLocalization(InGameText::MISSION_LABEL) +
                " " + std::to_string(it == list.end() ? 0 : int(it - list.begin()) + 1);
    } else {
        place = row.MissionId;
    }
    return TextPresets::GetLocalization(tag, place, std::to_string(row.Timer));
}

void AgendaView::SetCom(const AgendaState& state) {
    _agendaID = state.AgendaID;
    const auto& row = X::TableHelper::AllTables().FindTableAgendaById(state.AgendaID);
    SetText(_title, GetTitle(row));
    SetText(_description, GetAgendaDescription(row));
    SetText(_rewardTitle, TextPresets::GetLocalization(InGameText::REWARD));
    SetText(_medals, std::to_string(row.Medals));
    using GameCurrency::CurrencyTypes;
    using Utils::TextFormatter;
    std::string currency;  // a row that pays no currency shows none, not the last row's
    // The first positive amount wins, in the order keycards, coins, crystals, because the row has
    // one currency text. A row with 0 keycards, 500 coins and 3 crystals shows the 500 coins.
    for (auto [amount, type] : {std::pair{row.Keycard, CurrencyTypes::KEYCARDS}, std::pair{row.Coins, CurrencyTypes::COINS},
                                std::pair{row.Crystals, CurrencyTypes::CRYSTALS}})
        if (amount > 0) {
            currency = TextFormatter::FormatCurrency(amount, type, TextFormatter::CurrencyIconPosition::Right, 100);
            break;
        }
    SetText(_currency, currency);
    const bool unlocked = AgendasManager::IsMissionUnlocked(row.MissionId);
    // These four switches share one place in the row and exactly one is on, given that a claimed
    // agenda is also complete: check mark when claimed, claim button when complete, otherwise the
    // go button or the locked hint depending on the mission.
    SetActive(_checkMark, state.IsClaim);
    SetActive(ButtonClaim, state.IsComplete && !state.IsClaim);
    SetActive(ButtonGoCanvasGroup, !state.IsComplete && unlocked);
    SetActive(UnlockMissionTips, !state.IsComplete && !unlocked);
}

// ---- gift chest ----------------------------------------------------------------------------------

void AgendaGiftView::Awake() {
    engine::Ref<AgendaGiftView> self(this);
    if (auto* b = _button.Get())
        b->onClick.Add([self] {
            if (auto* v = self.Get()) v->OnClick();
        });
}

// Judges by the values of the last SetCom, not by the live board, so the view must be refilled
// whenever medals or claims change. Reaching the threshold exactly is enough: 50 medals open a
// gift that needs 50.
bool AgendaGiftView::CanClaim() const { return !_state.IsClaim && _currentMedals >= _state.NeedMedals; }

void AgendaGiftView::SetCom(const Agenda::AgendaGiftState& state, int currentMedals, bool isBig) {
    _state = state;
    _currentMedals = currentMedals;
    // Ends the glow left from the view's previous use; it loops without end and would otherwise go
    // on animating a gift that is now claimed or out of reach.
    GlowAnimation.Kill();
    SetActive(Glow, CanClaim());
    const bool reached = !state.IsClaim && currentMedals >= state.NeedMedals;
    if (reached) PlayGlow();
    SetActive(TipsClaim, reached);
    if (auto* image = _giftImage.Get()) {
        image->SetSprite(isBig ? _bigGift : _smallGift);
        image->GetTransform()->SetLocalScale(isBig ? engine::Vector3{1.5f, 1.5f, 1} : engine::Vector3{1, 1, 1});
    }
    if (auto* glow = _glow.Get()) {
        glow->color = isBig ? _bigGlowColor : _smallGlowColor;
        const auto s = isBig ? _bigGlowScale : _smallGlowScale;
        glow->GetTransform()->SetLocalScale({s.x, s.y, 1});
    }
    SetActive(_checkMark, state.IsClaim);
}

// The "GiftGlow" clip: the glow breathes while the gift waits to be claimed.
void AgendaGiftView::PlayGlow() {
    auto* glow = _glow.Get();
    if (!glow) return;
    engine::Ref<engine::ui::Image> g(glow);
    const float base = glow->color.a;
    // The factor swings between 0.55 and 1, taking 0.8 s each way, so a starting alpha of 0.8
    // moves between 0.44 and 0.8. With -1 loops it runs until SetCom kills it or the linked object
    // ends it.
    GlowAnimation = engine::tween::Tweens::Value(0.f, 1.f, 0.8, [g, base](float v) {
                     if (auto* image = g.Get()) image->color.a = base * (0.55f + 0.45f * v);
                 })
                     .SetLoops(-1, engine::tween::LoopType::Yoyo)
                     .SetEase(engine::tween::EaseType::InOutSine)
                     .SetLink(*this);
}

// A gift that can be claimed is claimed; one that is locked or already claimed shows its contents
// instead. The view does not know the bubble, so it sends its state and its centre as an event for
// the window to handle.
void AgendaGiftView::OnClick() {
    if (CanClaim()) {
        AgendasManager::Instance()->ClaimAgendaGift(_state.RewardID);
        return;
    }
    auto* top = TopNode.Get();
    const engine::Vector3 at = CentreOf(top ? top : GetGameObject());
    Brantle::Event::EventCenter::Instance().Notice(Brantle::Event::EventID::ShowAgendaGiftDetail, ShowAgendaGiftDetailMessage{_state, at});
}

// ---- the window ----------------------------------------------------------------------------------

TopPanel::State AgendaWindow::TopPanelState() const {
    TopPanel::State s;
    s.ShowBackButton = true;
    // The panel keeps the callback beyond this call, so it holds a checked reference rather than
    // the bare pointer. The const_cast is needed because closing changes the window while this
    // method is const.
    engine::Ref<AgendaWindow> self(const_cast<AgendaWindow*>(this));
    s.OnBackButtonClicked = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    s.ShowBackground = true;
    s.ShiftCurrencies = true;
    s.WindowTitle = TextPresets::KeyOf(InGameText::AGENDA);  // the bar localises its title
    return s;
}

// The listener starts disabled and is enabled only between Open and Close, so a closed window
// ignores gift events. The row and gift templates are hidden because they serve only as sources
// for copies, which are activated one by one when filled.
void AgendaWindow::Awake() {
    _listener = std::make_unique<Brantle::Event::EventListener>(this, true);
    _listener->DisableAll();
    SetActive(AgendaViewPrefab, false);
    SetActive(GiftViewPrefab, false);
    if (auto* bubble = _agendaGiftReward.Get()) {
        bubble->Initialize(BtnCloseAgendaGiftRewardViewCanvasGroup.Get(), BtnCloseAgendaGiftRewardView.Get());
        bubble->GetGameObject()->SetActive(false);
    }
}

void AgendaWindow::HandleEvent(Brantle::Event::EventID id, const std::any& data) {
    if (id != Brantle::Event::EventID::ShowAgendaGiftDetail) return;
    // The pointer form of any_cast gives null for a payload of another type, so such an event is
    // ignored instead of throwing.
    if (auto* message = std::any_cast<ShowAgendaGiftDetailMessage>(&data)) ShowGiftDetail(*message);
}

void AgendaWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    if (_listener) _listener->EnableAll();
    SetText(_giftTitle, TextPresets::GetLocalization(InGameText::DAILY_GIFT));
    if (auto* scroll = _scrollRect.Get()) scroll->SetNormalizedPosition({0, 1});
    UpdateAgendaProcess(false);
    UpdateAgendaView();
    UpdateGiftView();
    auto* board = AgendasManager::Instance();
    // Drops the tokens of an earlier Open that had no Close in between. Without this the old
    // handlers would stay subscribed with their tokens lost, and each update would redraw the
    // window more than once.
    Unsubscribe();
    engine::Ref<AgendaWindow> self(this);
    _updatedToken = board->Updated.Add([self] {
        if (auto* w = self.Get()) w->OnAgendaUpdated();
    });
    _resetToken = board->OnResetSuccess.Add([self] {
        if (auto* w = self.Get()) w->OnAgendaResetSuccess();
    });
    // No running countdown has this value, so the first Update writes the text even if the
    // remaining seconds equal those shown before the window was closed.
    _shownSeconds = -1;
    board->MarkOpen();
}

void AgendaWindow::Unsubscribe() {
    // Instance() would create the board if it did not exist, which must not happen while the game
    // is being torn down.
    if (!AgendasManager::HasInstance()) return;
    auto* board = AgendasManager::Instance();
    if (_updatedToken) board->Updated.Remove(*_updatedToken);
    if (_resetToken) board->OnResetSuccess.Remove(*_resetToken);
    _updatedToken.reset();
    _resetToken.reset();
}

void AgendaWindow::Close() {
    if (_listener) _listener->DisableAll();
    if (auto* bubble = _agendaGiftReward.Get()) bubble->Hide();
    Unsubscribe();
    _tweenSlider.Kill();
    _tweenTxtMedals.Kill();
    WindowUI::Close();
}

// Repeats the clean-up of Close because a window can be destroyed while still open. Both are
// harmless after the other, since the tokens are reset once removed.
void AgendaWindow::OnDestroy() {
    if (_listener) _listener->Dispose();
    _tweenSlider.Kill();
    _tweenTxtMedals.Kill();
    Unsubscribe();
    WindowUI::OnDestroy();
}

std::string AgendaWindow::CountdownText(float seconds) {
    // Fractions are cut off and negative time counts as 0. For 90061 s the parts are 1 day, 1
    // hour, 1 minute and 1 second; a full week of 604800 s gives 7, 0, 0, 0.
    const int64_t s = std::max<int64_t>(0, int64_t(seconds));
    return TextPresets::GetLocalization("agenda_reset_time", std::to_string(s / 86400), std::to_string(s % 86400 / 3600),
                                        std::to_string(s % 3600 / 60), std::to_string(s % 60));
}

void AgendaWindow::Update() {
    if (!IsActive()) return;
    auto* board = AgendasManager::Instance();
    const float left = board->GetCountDown();
    const int64_t s = int64_t(left);
    // The text is localised and set only when the whole second changes, not on each frame.
    if (s != _shownSeconds) {
        _shownSeconds = s;
        SetText(TxtCountTime, CountdownText(left));
    }
    // Repeats on each frame while the time is up, so TryReset has to tolerate frequent calls when
    // a reset does not succeed.
    if (left <= 0) board->TryReset();
}

void AgendaWindow::OnAgendaUpdated() {
    UpdateAgendaProcess(true);
    UpdateAgendaView();
    UpdateGiftView();
}

// The new board replaces the old totals, so the bar and the count jump to them instead of
// animating from the medals of the board before.
void AgendaWindow::OnAgendaResetSuccess() {
    UpdateAgendaProcess(false);
    UpdateAgendaView();
    UpdateGiftView();
}

void AgendaWindow::UpdateAgendaProcess(bool tween) {
    // A tween still running from the last update would keep writing its old target over the values
    // set below.
    _tweenSlider.Kill();
    _tweenTxtMedals.Kill();
    auto* board = AgendasManager::Instance();
    const int current = board->CurrentMedals(), max = board->MaxMedals();
    auto* slider = _giftSlider.Get();
    if (slider) {
        slider->SetMaxValue(float(std::max(max, 0)));
        // The bar animates only upwards or in place; when the medals are fewer than the bar shows,
        // it is set directly.
        if (tween && slider->Value() <= float(current)) {
            engine::Ref<CustomSliderUI> s(slider);
            _tweenSlider = engine::tween::Tweens::To<float>([s] { return s ? s->Value() : 0.f; },
                                                            [s](const float& v) {
                                                                if (s) s->SetValue(v);
                                                            },
                                                            float(current), 0.5)
                               .SetLink(*this);
        } else {
            slider->SetValue(float(current));
        }
    }
    SetText(_totalMedals, std::to_string(max));
    auto* count = _medalsCount.Get();
    if (!count) return;
    if (!tween) {
        count->SetText(std::to_string(current));
        return;
    }
    const std::string shown = count->text;
    int from = 0;
    // The count continues from the number on screen, even one left halfway by a killed tween: with
    // 47 shown and 60 earned it runs from 47 to 60. Text that is empty or not entirely a number,
    // such as a placeholder, is replaced at once.
    auto [end, ec] = std::from_chars(shown.data(), shown.data() + shown.size(), from);
    if (ec != std::errc() || end != shown.data() + shown.size()) {
        count->SetText(std::to_string(current));
        return;
    }
    engine::Ref<engine::ui::Text> t(count);
    _tweenTxtMedals = engine::tween::Tweens::Value(float(from), float(current), 0.5, [t](float v) {
                          if (auto* text = t.Get()) text->SetText(std::to_string(int(std::lround(v))));
                      }).SetLink(*this);
}

// Lower comes first: rewards waiting to be claimed, then tasks that can be played, then tasks
// whose mission is locked, and claimed ones last. The claim test must precede the complete test,
// because a claimed agenda is also complete and would otherwise rank first.
int AgendaWindow::GetSortPriority(const AgendaState& state) {
    if (state.IsClaim) return 4;
    if (state.IsComplete) return 1;
    const auto& row = X::TableHelper::AllTables().FindTableAgendaById(state.AgendaID);
    return AgendasManager::IsMissionUnlocked(row.MissionId) ? 2 : 3;
}

AgendaView* AgendaWindow::GetAgendaViewItem() {
    AgendaView* view = nullptr;
    if (!_pool.empty()) {
        view = _pool.front();
        _pool.pop_front();
    } else if (auto* proto = AgendaViewPrefab.Get()) {
        // Copies go under the scroll content, or under the window itself when there is none.
        // Position and scale are then reset so that a copy does not keep offsets from the
        // template.
        auto* parent = _scrollRect.Get() && _scrollRect->content.Get() ? _scrollRect->content->GetGameObject() : GetGameObject();
        auto* copy = engine::Instantiate(proto->GetGameObject(), parent);
        copy->GetTransform()->SetLocalPosition({0, 0, 0});
        copy->GetTransform()->SetLocalScale({1, 1, 1});
        view = copy->GetComponent<AgendaView>();
    }
    return view;
}

void AgendaWindow::UpdateAgendaView() {
    auto states = AgendasManager::Instance()->GetAgendaStates();
    const auto& tables = X::TableHelper::AllTables();
    // Ties in priority are settled by SortNum, and rows equal in both keep the board's order
    // because the sort is stable.
    std::stable_sort(states.begin(), states.end(), [&](const AgendaState& a, const AgendaState& b) {
        const int pa = GetSortPriority(a), pb = GetSortPriority(b);
        if (pa != pb) return pa < pb;
        return tables.FindTableAgendaById(a.AgendaID).SortNum < tables.FindTableAgendaById(b.AgendaID).SortNum;
    });
    for (auto* v : _items) {
        v->GetGameObject()->SetActive(false);
        _pool.push_back(v);
    }
    _items.clear();
    for (auto& state : states) {
        auto* view = GetAgendaViewItem();
        if (!view) break;
        view->GetGameObject()->SetActive(true);
        // Reused views keep their old place among the siblings, so each is moved to the end as it
        // is filled; the list then follows the sorted order.
        view->GetTransform()->SetAsLastSibling();
        try {
            view->SetCom(state);
        } catch (const std::exception& e) {
            // A row the tables cannot describe stays out of the list rather than closing the window.
            engine::log::Errorf("AgendaWindow: agenda {} cannot be shown: {}", state.AgendaID, e.what());
            view->GetGameObject()->SetActive(false);
            // The view goes straight back to the pool and never enters _items. If it were in both,
            // the next refresh would pool it twice and two agendas could share one row.
            _pool.push_back(view);
            continue;
        }
        _items.push_back(view);
    }
}

AgendaGiftView* AgendaWindow::GetAgendaGiftViewItem() {
    if (!_poolGiftItems.empty()) {
        auto* v = _poolGiftItems.front();
        _poolGiftItems.pop_front();
        return v;
    }
    auto* proto = GiftViewPrefab.Get();
    if (!proto) return nullptr;
    return engine::Instantiate(proto->GetGameObject(), _giftParent.Get() ? _giftParent.Get() : GetGameObject())->GetComponent<AgendaGiftView>();
}

// Places a gift along the bar in proportion to its threshold: on a bar 600 wide with a maximum of
// 300 medals, the gift at 50 sits at x = 100. Thresholds above the maximum stop at the right end,
// and a maximum of 0 gives the origin instead of a division by zero.
engine::Vector2 AgendaWindow::CalculateGiftViewAnchoredPosition(int medals) const {
    const int max = AgendasManager::Instance()->MaxMedals();
    if (max <= 0) return {0, 0};
    auto* bar = _giftSlider.Get() ? engine::ui::RectOf(_giftSlider->GetGameObject()) : nullptr;
    const float width = bar ? bar->Size().x : 0.f;
    return {width * std::clamp(float(medals) / float(max), 0.f, 1.f), 0};
}

void AgendaWindow::UpdateGiftView() {
    auto* board = AgendasManager::Instance();
    const auto gifts = board->GetGiftStates();
    for (auto* v : _giftItems) {
        v->GetGameObject()->SetActive(false);
        _poolGiftItems.push_back(v);
    }
    _giftItems.clear();
    const int current = board->CurrentMedals();
    for (size_t i = 0; i < gifts.size(); ++i) {
        auto* view = GetAgendaGiftViewItem();
        if (!view) break;
        view->GetGameObject()->SetActive(true);
        // The last gift in the list gets the big look, whatever its threshold. Without a board the
        // list is empty and no gift is drawn.
        view->SetCom(gifts[i], current, i + 1 == gifts.size());
        if (auto* r = engine::ui::RectOf(view->GetGameObject())) r->anchoredPosition = CalculateGiftViewAnchoredPosition(gifts[i].NeedMedals);
        _giftItems.push_back(view);
    }
}

void AgendaWindow::ShowGiftDetail(const ShowAgendaGiftDetailMessage& message) {
    if (auto* bubble = _agendaGiftReward.Get()) bubble->Show(message.State, message.Position);
}

}  // namespace Zelv::UI
