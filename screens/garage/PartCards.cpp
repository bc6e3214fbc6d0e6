/*
 * Runs the part cards and the collapsible category lists that hold them. A list sorts the
 * catalogue and the player's parts into owned and locked, binds a pooled card to each, then sizes
 * its blocks and header from the cards switched on. A card follows its part's level and count
 * through subscriptions and reports count changes back to its list, which sums them for the header
 * badge. What has been seen lives in the user progress, which both sides read: it decides a card's
 * "new" marker and whether the part can be pulled, and the list polls it every frame.
 */
#include "screens/garage/PartCards.h"

#include "data/profile/Wallet.h"
#include "rewards/UIFx.h"

#include "core/toolkit/Presets.h"
#include "core/toolkit/TextPresets.h"
#include "engine/base/Time.h"
#include "data/catalogue/GameSetting.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/services/Preferences.h"
#include "engine/tween/Tweens.h"
#include "core/flow/FlowServices.h"
#include "data/profile/UserProfile.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "rover/construction/RoverDataModelElement.h"
#include "screens/garage/GarageScreen.h"
#include "ui/InterfaceSounds.h"

#include <algorithm>
#include <cmath>

namespace Zelv::Garage {

using Data::RoverPartCategories;
using Presets::TextPresets;

namespace {
// Answers 0 both when there is no grid and when the part has no entry on it, so callers can
// subtract the result without a check.
int OnGrid(const std::string& id) {
    auto* grid = Grid();
    if (!grid) return 0;
    const auto& items = grid->CountOfElementAsObservable().Items();
    auto it = items.find(id);
    return it == items.end() ? 0 : it->second;
}
// Without user progress a part counts as seen, so no "new" marker appears and no reward can be
// asked for.
bool Seen(const std::string& id) {
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return true;
    const auto& seen = progress->SeemedParts.Value();
    return std::find(seen.begin(), seen.end(), id) != seen.end();
}
}  // namespace

// ---- card ------------------------------------------------------------------------------------------

void ScrollPartMoverUI::DeclareFields(engine::Fields<ScrollPartMoverUI>& f) {
    // The base's fields are taken in first, so only what this card adds is listed. The scroll is
    // not among them: CardAt sets it on each card it makes.
    f.Include<BaseScrollPartMoverUI>()
        .Add("_uiTextPartLevel", &ScrollPartMoverUI::_uiTextPartLevel)
        .Add("_uiTextPartCount", &ScrollPartMoverUI::_uiTextPartCount)
        .Add("_parentPartCount", &ScrollPartMoverUI::_parentPartCount)
        .Add("_newButton", &ScrollPartMoverUI::_newButton)
        .Add("_lockMarker", &ScrollPartMoverUI::_lockMarker)
        .Add("_shine", &ScrollPartMoverUI::_shine)
        .Add("_imageCanUpgrade", &ScrollPartMoverUI::_imageCanUpgrade)
        .Add("_upgradeArrowAnimator", &ScrollPartMoverUI::_upgradeArrowAnimator);
}

// Cards are reused when a list is rebuilt, so binding starts by dropping the subscriptions to the
// previous part. The new part is stored before Initialize and the marker updates, because those
// updates read UserPartInfo to tell an owned card from a locked one.
void ScrollPartMoverUI::UnwrapPartInfo(const std::string& id, std::shared_ptr<Data::ProfileItems::UserPart> owned) {
    _subscriptions.Clear();
    UserPartInfo = std::move(owned);
    Initialize(id, UserPartInfo != nullptr);
    if (auto* lock = _lockMarker.Get()) lock->SetActive(!UserPartInfo);
    if (auto* level = _uiTextPartLevel.Get()) level->GetGameObject()->SetActive(UserPartInfo != nullptr);
    if (UserPartInfo) {
        // The handlers hold a Ref rather than the bare pointer and test it on each call, so one
        // that runs after the card is gone does nothing.
        engine::Ref<ScrollPartMoverUI> self(this);
        // Levels are stored from 0 and shown from 1: a stored level of 2 reads as 3.
        _subscriptions.Add(UserPartInfo->Level.Subscribe([self](const int32_t& level) {
            if (auto* s = self.Get(); s && s->_uiTextPartLevel.Get())
                s->_uiTextPartLevel->SetText(TextPresets::GetLocalization(Presets::InGameText::CURRENT_LEVEL_SHORT, level + 1));
        }));
        _subscriptions.Add(UserPartInfo->Count.Subscribe([self](const int32_t&) {
            if (auto* s = self.Get()) s->RefreshCount();
        }));
        // Upgrade cards can arrive without the part's own level or count changing, so the arrow
        // needs this subscription of its own.
        if (auto* progress = Data::UserProgress::Instance())
            _subscriptions.Add(progress->PartCards.Subscribe([self](const auto&) {
                if (auto* s = self.Get()) s->UpdateCardsFields();
            }));
    } else {
        // A locked card has no count to subscribe to. Setting 0 here clears what an earlier part
        // left on a reused card and fades it.
        SetCount(0);
    }
    UpdateNewMarker();
    UpdateCardsFields();
}

// Can be called again at any time: the colour and the arrow's visibility are worked out afresh,
// while the bounce is made once and then kept. A card without catalogue data takes the Common
// colour.
void ScrollPartMoverUI::UpdateCardsFields() {
    if (auto* shine = _shine.Get()) {
        const auto rarity = Rpdi ? Rpdi->Rarity : Data::RarityType::Common;
        const engine::Color c = Presets::ColorPresets::GetShadowColorByPartRarity(rarity);
        // The preset colour has channels from 0 to 255 and the image wants 0 to 1, so 51 becomes
        // 0.2. Alpha is fixed at 1.
        shine->color = {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f};
    }
    if (auto* animator = _upgradeArrowAnimator.Get(); animator && UserPartInfo && !_arrowIdleAnimation) {
        _arrowIdleAnimation = animator->GetArrowPointerAnimation();
        // The length of one pass is taken before the endless loop is set, because the phase below
        // is a remainder of a single pass.
        const double cycle = _arrowIdleAnimation.Duration(false);
        _arrowIdleAnimation.SetLoops(-1, engine::tween::LoopType::Restart).Play();
        // Starts the bounce where the shared clock says it should be: at time 7.5 with a pass of 2
        // seconds it enters at 1.5, as does a card made earlier. A zero length is left out, since
        // the remainder would not be a number.
        if (cycle > 0) _arrowIdleAnimation.Goto(std::fmod(engine::Time::time, cycle), true);
    }
    auto* progress = Data::UserProgress::Instance();
    // An unseen part shows no arrow even when its cards would allow an upgrade; the "new" marker
    // has to be tapped first.
    const bool upgradable = UserPartInfo && progress && IsPartShown() && progress->IsUpgradeByCardsAvailable(partID);
    if (auto* arrow = _imageCanUpgrade.Get()) arrow->GetGameObject()->SetActive(upgradable);
}

// With 5 copies owned and 2 on the grid the card shows 3. A locked card returns early and keeps
// the 0 it was bound with.
void ScrollPartMoverUI::RefreshCount() {
    if (!UserPartInfo) return;
    SetCount(UserPartInfo->Count.Value() - OnGrid(partID));
}

void ScrollPartMoverUI::SetCount(int count) {
    // A locked card is faded as a whole.
    if (auto* group = _group.Get()) group->alpha = count > 0 || UserPartInfo ? 1.f : 0.2f;
    // The base takes the new count first, because UpdateCountMarker prints what Count() answers.
    BaseScrollPartMoverUI::SetCount(count);
    UpdateCountMarker();
}

bool ScrollPartMoverUI::IsPartShown() const { return Seen(partID); }

// The count stays hidden while the part is unseen, so it never shares the card with the "new"
// marker. A grid holding more copies than are owned gives a negative count, which is printed as 0.
void ScrollPartMoverUI::UpdateCountMarker() {
    const bool visible = UserPartInfo && IsPartShown();
    if (auto* marker = _parentPartCount.Get()) marker->SetActive(visible);
    if (auto* text = _uiTextPartCount.Get()) text->SetText(std::to_string(std::max(0, Count())));
}

// Seen state drives both markers, so the count marker is refreshed along with the "new" one.
void ScrollPartMoverUI::UpdateNewMarker() {
    SetNewButtonActive(UserPartInfo && !IsPartShown());
    UpdateCountMarker();
}

void ScrollPartMoverUI::SetNewButtonActive(bool active) {
    if (auto* marker = _newButton.Get()) marker->SetActive(active);
}

// The IsPartShown test at the top is what makes the reward a one-time credit: MakePartSeemed
// records the part, and a second tap stops here. The markers are refreshed after that record is
// made, as they read it.
void ScrollPartMoverUI::MarkPartAsShown() {
    auto* progress = Data::UserProgress::Instance();
    if (!UserPartInfo || !progress || IsPartShown()) return;
    // The reward is credited before anything flies, so the shown balance can follow it.
    const auto rarity = Rpdi ? Rpdi->Rarity : Data::RarityType::Common;
    const auto reward = Data::GameSetting::GetSeemPartReward(rarity);
    auto& wallet = GameCurrency::CurrencyManager::GetCurrency(reward.CurrencyType);
    // The balance is read before the credit so that the flying coins match what was really added:
    // 100 before and 105 after sends 5, whatever the configured reward says.
    const int before = wallet.RealBalance();
    progress->MakePartSeemed(partID, reward);
    // The coins fly from the marker into the top bar, each arrival raising the counter, which
    // ends at the saved balance.
    const int credited = wallet.RealBalance() - before;
    auto* fx = UI::Fx::UIFxManager::Instance();
    auto* marker = _newButton.Get();
    if (credited > 0 && fx && marker) {
        const auto from = engine::ui::RectOf(marker)->WorldBounds().Center();
        fx->GetSequence(fx->Storage.GetCurrencyRewardConfig({credited, reward.CurrencyType}, from, fx->TargetOf(reward.CurrencyType), {}))
            .Play();
    } else {
        // With nothing credited, or no effects manager or marker to fly from, no coins arrive to
        // raise the counter, so the bar is brought to the saved balance at once.
        wallet.SyncBarBalance();
    }
    UpdateNewMarker();
    UpdateCardsFields();
    ShowWhereThePartGoes();
}

// Stops at the first copy of the part found in the saved rover and leaves the tutorial step open,
// so a later look at another part can still show the hand. Otherwise the step is marked complete
// and later calls return at the top.
void ScrollPartMoverUI::ShowWhereThePartGoes() {
    auto* tutorial = Flow::Services().tutorial;
    if (!tutorial || tutorial->IsStepComplete(Flow::TutorialStep::SetupWheel)) return;
    if (const auto& model = Construction::BasicUserProfile().RoverDataModel.Value())
        for (const auto& element : *model)
            if (element.ElementID == partID) return;
    if (auto* screen = GetGameObject()->GetComponentInParent<RoverConstructorScreen>())
        if (auto* rect = GetComponent<engine::ui::RectTransform>()) screen->MoveHandFromToGridCenter(rect->WorldBounds().Center());
    tutorial->MarkStepComplete(Flow::TutorialStep::SetupWheel);
}

void ScrollPartMoverUI::OnBeginDrag(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnBeginDrag(e);
    // The scroll is told of every drag at its start, because it is not yet known whether the
    // finger will scroll the list or pull the part out.
    if (auto* scroll = _scrollRect.Get()) scroll->OnBeginDrag(e);
}

void ScrollPartMoverUI::OnDrag(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnDrag(e);
    auto* scroll = _scrollRect.Get();
    // IsDragPart is read after the base has handled the move, so a move that turns the drag into a
    // pull does not scroll the list as well.
    if (!scroll || IsDragPart) return;
    // A drag that stays in the panel, or on a card with nothing to pull, scrolls when it goes up or down.
    auto* panel = ItemsPanelRect.Get();
    const bool inside = !panel || panel->ContainsScreenPoint(e.position);
    // The larger axis decides: a move of (3, -8) scrolls, one of (8, 3) does not. With no panel
    // set the pointer counts as inside.
    if ((inside || !IsAvailable()) && std::abs(e.delta.y) > std::abs(e.delta.x)) scroll->OnDrag(e);
}

void ScrollPartMoverUI::OnPullPartFromPanel(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnPullPartFromPanel(e);
    // Once the part follows the finger, the scroll's share of the drag is closed, so the list
    // stays where it is during the pull.
    if (auto* scroll = _scrollRect.Get(); scroll && IsDragPart) scroll->OnEndDrag(e);
}

void ScrollPartMoverUI::OnEndDrag(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnEndDrag(e);
    if (auto* scroll = _scrollRect.Get()) scroll->OnEndDrag(e);
}

void ScrollPartMoverUI::OnPointerDown(engine::ui::PointerEventData& e) {
    // Comes before the locked test, so a press on a locked card also halts a list that is still
    // gliding.
    if (auto* scroll = _scrollRect.Get()) scroll->StopMovement();
    if (!UserPartInfo) return;  // locked cards ignore presses
    auto* marker = _newButton.Get();
    _pressOnNewMarker = false;
    if (marker && marker->ActiveInHierarchy()) {
        // A press on the visible marker is held back from the base and from the tutorial event.
        // The flag tells OnPointerUp to treat the release as the marker's, so the part's window
        // does not open.
        if (auto* rect = marker->GetComponent<engine::ui::RectTransform>(); rect && rect->ContainsScreenPoint(e.position)) {
            _pressOnNewMarker = true;
            return;
        }
    }
    BaseScrollPartMoverUI::OnPointerDown(e);
    OnPointerDownEVT.Invoke();
}

void ScrollPartMoverUI::OnPointerUp(engine::ui::PointerEventData& e) {
    if (!UserPartInfo) return;
    const engine::Vector2 d = e.position - e.pressPosition;
    // A tap is a release less than TAP_DISTANCE in a straight line from the press, with no part
    // being pulled. With offsets of 3 and 4 the distance is 5.
    const bool tap = !IsDragPart && std::sqrt(d.x * d.x + d.y * d.y) < TAP_DISTANCE;
    // The base never saw this press, so it is not given the release either. The flag is cleared
    // even when the finger slid too far to count as a tap.
    if (_pressOnNewMarker) {
        _pressOnNewMarker = false;
        if (tap) MarkPartAsShown();
        return;
    }
    BaseScrollPartMoverUI::OnPointerUp(e);
    if (tap) {
        UI::InterfaceSounds::Play(UI::InterfaceClip::BaseClick);
        PartWindowHook::Open(partID);
        OnPointerUpEVT.Invoke();
    }
}

// The bounce loops without end, so it has to be killed by hand. The subscriptions are dropped
// before the base tears down its own part.
void ScrollPartMoverUI::OnDestroy() {
    if (_arrowIdleAnimation) _arrowIdleAnimation.Kill();
    _arrowIdleAnimation = {};
    _subscriptions.Dispose();
    BaseScrollPartMoverUI::OnDestroy();
}

// ---- category list ---------------------------------------------------------------------------------

void PartsCategorySelectUI::DeclareFields(engine::Fields<PartsCategorySelectUI>& f) {
    f.Add("_headerText", &PartsCategorySelectUI::_headerText)
        .Add("_header", &PartsCategorySelectUI::_header)
        .Add("_childPartsLayoutElement", &PartsCategorySelectUI::_childPartsLayoutElement)
        .Add("_availableParentRect", &PartsCategorySelectUI::_availableParentRect)
        .Add("_unavailableTextRect", &PartsCategorySelectUI::_unavailableTextRect)
        .Add("_unavailableParentRect", &PartsCategorySelectUI::_unavailableParentRect)
        .Add("_notificationMark", &PartsCategorySelectUI::_notificationMark)
        .Add("_partsCountText", &PartsCategorySelectUI::_partsCountText)
        .Add("_upgradeArrow", &PartsCategorySelectUI::_upgradeArrow)
        .Add("_outlineImage", &PartsCategorySelectUI::_outlineImage)
        .Add("_bodyImage", &PartsCategorySelectUI::_bodyImage)
        .Add("_normalOutlineColor", &PartsCategorySelectUI::_normalOutlineColor)
        .Add("_normalBodyColor", &PartsCategorySelectUI::_normalBodyColor)
        .Add("_selectedOutlineColor", &PartsCategorySelectUI::_selectedOutlineColor)
        .Add("_selectedBodyColor", &PartsCategorySelectUI::_selectedBodyColor)
        .Add("_itemsPanel", &PartsCategorySelectUI::_itemsPanel)
        .Add("_cardTemplate", &PartsCategorySelectUI::_cardTemplate)
        .Add("_headerTag", &PartsCategorySelectUI::_headerTag);
}

// Grows the pool until the index exists, so cards from earlier rebuilds are used again and new
// ones are made just for the shortfall. Null means the template or the parent is not there, or the
// made object has no card on it; the caller stops its loop on that.
ScrollPartMoverUI* PartsCategorySelectUI::CardAt(std::vector<engine::Ref<ScrollPartMoverUI>>& cards,
                                                 engine::ui::RectTransform* parent, size_t index) {
    while (cards.size() <= index) {
        const engine::Template* t = _cardTemplate.Get();
        if (!t || !parent) return nullptr;
        auto* o = engine::InstantiateTemplate(_cardTemplate.Address(), parent->GetGameObject());
        auto* card = o ? o->GetComponent<ScrollPartMoverUI>() : nullptr;
        if (!card) return nullptr;
        card->ItemsPanelRect = _itemsPanel;
        card->_scrollRect = parent->GetGameObject()->GetComponentInParent<engine::ui::ScrollRect>(true);
        cards.emplace_back(card);
    }
    return cards[index].Get();
}

namespace {
// The height of a block of n cards in its grid layout (0 without cards).
float BlockHeight(const engine::ui::RectTransform* block, size_t n) {
    // Rows are rounded up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, with 2 gaps between
    // them. A column count of 0 is raised to 1 to avoid dividing by zero.
    auto* grid = block ? block->GetComponent<engine::ui::GridLayoutGroup>() : nullptr;
    if (!grid || n == 0) return 0;
    const int columns = std::max(1, grid->constraintCount);
    const int rows = int((n + columns - 1) / columns);
    return grid->padding.Vertical() + rows * grid->cellSize.y + (rows - 1) * grid->spacing.y;
}

// Tests the card's own switch and not its parents', so a closed list, whose blocks are off, still
// measures the height it will open to.
size_t Shown(const std::vector<engine::Ref<ScrollPartMoverUI>>& cards) {
    size_t n = 0;
    for (auto& c : cards)
        if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf()) ++n;
    return n;
}
}  // namespace

// Order matters here: the categories are stored first because PartInCurrentCategory reads them,
// the cards are bound next, and the layout, badges and height follow because they are worked out
// from the cards switched on. The open or closed state survives the rebuild.
std::vector<ScrollPartMoverUI*> PartsCategorySelectUI::UpdateData(const std::vector<RoverPartCategories>& categories) {
    _categories = categories;
    if (auto* header = _headerText.Get(); header && !_headerTag.empty()) header->SetText(TextPresets::GetLocalization(_headerTag));
    auto* progress = Data::UserProgress::Instance();
    // The badge follows the notifiers of these categories.
    std::vector<NotifierPtr> children;
    if (progress)
        for (const auto& [category, notifier] : progress->PartCategoriesNotifiers())
            if (notifier && PartInCurrentCategory(category)) children.push_back(notifier);
    _notifier = std::make_shared<CompositeNotifier>(std::move(children));
    auto bySort = [](const Data::RoverPartPtr& a, const Data::RoverPartPtr& b) { return a->SortPosition() < b->SortPosition(); };
    std::vector<Data::RoverPartPtr> visible;
    for (const auto& [id, item] : Data::RoverPartsManager::Instance().AllRoverParts())
        if (item && item->Visibility == Data::RoverPartVisibility::Visible && PartInCurrentCategory(item->PartCategory))
            visible.push_back(item);
    // A stable sort keeps parts with equal sort positions in the order the catalogue gave them.
    std::stable_sort(visible.begin(), visible.end(), bySort);
    // Owned parts get their cards whatever their visibility; the others only when visible.
    std::vector<std::pair<Data::RoverPartPtr, std::shared_ptr<Data::ProfileItems::UserPart>>> owned;
    if (progress)
        for (const auto& [id, part] : progress->RoverParts.Value()) {
            // An owned id the catalogue does not know gives no item and gets no card.
            auto item = part ? Data::RoverPartsManager::Instance().GetPartByID(id) : nullptr;
            if (item && PartInCurrentCategory(item->PartCategory)) owned.emplace_back(item, part);
        }
    std::stable_sort(owned.begin(), owned.end(), [&](const auto& a, const auto& b) { return bySort(a.first, b.first); });
    std::vector<Data::RoverPartPtr> locked;
    // Locked is what remains of the visible parts once the owned ones are taken out by id, and it
    // keeps their sorted order.
    for (const auto& item : visible)
        if (std::none_of(owned.begin(), owned.end(), [&](const auto& o) { return o.first->ID() == item->ID(); })) locked.push_back(item);

    OnConstructorClose();  // one count handler per card, however often the list is rebuilt
    userParts.clear();
    std::vector<ScrollPartMoverUI*> result;
    for (size_t i = 0; i < owned.size(); ++i) {
        ScrollPartMoverUI* card = CardAt(_cards, _availableParentRect.Get(), i);
        if (!card) {
            engine::log::Error("PartsCategorySelectUI: the card template cannot be made");
            break;
        }
        card->GetGameObject()->SetActive(true);
        card->UnwrapPartInfo(owned[i].first->ID(), owned[i].second);
        engine::Ref<PartsCategorySelectUI> self(this);
        // Added after the card is bound, so binding does not set off a recount for each card; the
        // total is worked out once near the end.
        _countTokens.push_back(card->OnCountUpdate.Add([self] {
            if (auto* s = self.Get()) s->UpdatePartsCount();
        }));
        userParts.push_back(owned[i].second);
        result.push_back(card);
    }
    // Cards beyond the new number are switched off and kept for the next rebuild. They still hold
    // their old part, which is why the loops over the cards test ActiveSelf.
    for (size_t i = owned.size(); i < _cards.size(); ++i)
        if (auto* card = _cards[i].Get()) card->GetGameObject()->SetActive(false);
    for (size_t i = 0; i < locked.size(); ++i) {
        ScrollPartMoverUI* card = CardAt(_lockedCards, _unavailableParentRect.Get(), i);
        if (!card) {
            engine::log::Error("PartsCategorySelectUI: the card template cannot be made");
            break;
        }
        card->GetGameObject()->SetActive(true);
        card->UnwrapPartInfo(locked[i]->ID(), nullptr);
    }
    for (size_t i = locked.size(); i < _lockedCards.size(); ++i)
        if (auto* card = _lockedCards[i].Get()) card->GetGameObject()->SetActive(false);
    _unavailablePartCount = int(locked.size());
    if (auto* heading = _unavailableTextRect.Get()) heading->GetGameObject()->SetActive(_unavailablePartCount > 0);
    LayOutBlocks();
    // Neither value matches a real reading in practice, so the next Update refreshes the header
    // once more.
    _watchedSeen = size_t(-1);
    _watchedLevels = -1;
    SwitchNotification();
    UpdatePartsCount();
    UpdatePartUpgradeMarker();
    // Passing the current state applies the new height at once. As it is instant and not a fresh
    // opening, it neither raises OnOpened nor saves the preferences.
    SetCategoryState(_open, true);
    return result;
}

// y runs downwards from the header. With an owned block 200 high, the blocks start at -44, the
// locked heading at -244 and the locked cards at -272. OpenHeight adds up the same pieces, so a
// change to one must be made in the other.
void PartsCategorySelectUI::LayOutBlocks() {
    // Under the header: the owned cards, the locked heading, the locked cards.
    float y = -HEADER_HEIGHT;
    auto place = [&y](engine::ui::RectTransform* r, float h) {
        if (!r) return;
        r->SetAnchoredPosition({r->anchoredPosition.x, y});
        r->SetSizeDelta({r->sizeDelta.x, h});
        y -= h;
    };
    place(_availableParentRect.Get(), BlockHeight(_availableParentRect.Get(), Shown(_cards)));
    if (_unavailablePartCount > 0) {
        place(_unavailableTextRect.Get(), LOCKED_HEADING_HEIGHT);
        place(_unavailableParentRect.Get(), BlockHeight(_unavailableParentRect.Get(), Shown(_lockedCards)));
    } else if (auto* r = _unavailableParentRect.Get()) {
        // Without locked cards the block is flattened, so a height from an earlier rebuild does
        // not linger.
        r->SetSizeDelta({r->sizeDelta.x, 0});
    }
}

void PartsCategorySelectUI::RefreshCounts() {
    for (auto& c : _cards)
        if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf()) card->RefreshCount();
}

bool PartsCategorySelectUI::PartInCurrentCategory(RoverPartCategories c) const {
    return std::find(_categories.begin(), _categories.end(), c) != _categories.end();
}

bool PartsCategorySelectUI::IsPartContains(const std::string& partId) const { return Card(partId) != nullptr; }

ScrollPartMoverUI* PartsCategorySelectUI::Card(const std::string& partId) const {
    // Switched-off cards are passed over because they keep the id of the part they last showed.
    for (auto* list : {&_cards, &_lockedCards})
        for (auto& c : *list)
            if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf() && card->partID == partId) return card;
    return nullptr;
}

void PartsCategorySelectUI::SwitchNotification() {
    if (auto* mark = _notificationMark.Get(); mark && _notifier) mark->Refresh(*_notifier);
}

void PartsCategorySelectUI::UpdatePartsCount() {
    int left = 0;
    for (auto& c : _cards)
        if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf()) left += card->Count();
    // News and the count are never shown together.
    const bool news = _notifier && (_notifier->HasNew() || _notifier->HasFree() || _notifier->TargetsCount() > 0);
    if (auto* text = _partsCountText.Get()) {
        text->SetText(std::to_string(left));
        engine::GameObject* badge = text->GetGameObject()->Parent();
        // The badge is normally the text's parent. When the text sits straight on the header, the
        // text alone is switched, as hiding the parent would hide the whole header.
        if (!badge || badge == _header->GetGameObject()) badge = text->GetGameObject();
        badge->SetActive(!news && left > 0);
    }
}

void PartsCategorySelectUI::UpdatePartUpgradeMarker() {
    auto* arrow = _upgradeArrow.Get();
    if (!arrow) return;
    auto* progress = Data::UserProgress::Instance();
    bool any = false;
    for (auto& part : userParts)
        if (part && part->RPDI && progress && progress->IsUpgradeByCardsAvailable(part->RPDI->ID())) any = true;
    arrow->GetGameObject()->SetActive(any);
}

void PartsCategorySelectUI::Update() {
    // The seen parts and the owned parts' levels are looked at once a frame.
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return;
    const size_t seen = progress->SeemedParts.Value().size();
    // A digest of the levels (unsigned, so that it wraps rather than overflows).
    std::uint64_t levels = 0;
    // Each level is folded in as levels * 31 + level + 1: two parts at levels 0 and 2 give 1 * 31
    // + 3 = 34. The 1 added makes a part at level 0 count, so gaining a first part changes the
    // digest too.
    for (const auto& [id, part] : progress->RoverParts.Value())
        if (part) levels = levels * 31 + static_cast<std::uint64_t>(part->Level.Value() + 1);
    if (seen != _watchedSeen) {
        _watchedSeen = seen;
        SwitchNotification();
        UpdatePartsCount();
        UpdatePartUpgradeMarker();
    }
    if (levels != _watchedLevels) {
        _watchedLevels = levels;
        UpdatePartUpgradeMarker();
    }
}

float PartsCategorySelectUI::OpenHeight() const {
    float h = HEADER_HEIGHT + BlockHeight(_availableParentRect.Get(), Shown(_cards));
    if (_unavailablePartCount > 0) h += LOCKED_HEADING_HEIGHT + BlockHeight(_unavailableParentRect.Get(), Shown(_lockedCards));
    return h;
}

// Switches the blocks and colours at once and moves only the height over time. The instant form
// skips the tween and the save.
void PartsCategorySelectUI::SetCategoryState(bool open, bool instant) {
    // Taken before _open is overwritten, so OnOpened is raised on a change from closed to open and
    // not when an open list is set open again.
    const bool opening = open && !_open;
    _open = open;
    auto* element = _childPartsLayoutElement.Get();
    for (auto* block : {_availableParentRect.Get(), _unavailableParentRect.Get()})
        if (block) block->GetGameObject()->SetActive(open);
    if (auto* heading = _unavailableTextRect.Get()) heading->GetGameObject()->SetActive(open && _unavailablePartCount > 0);
    if (auto* header = _header.Get()) {
        if (auto* chevron = header->GetGameObject()->FindChild("Chevron"))
            chevron->GetTransform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, open ? 0.f : 90.f));
    }
    if (auto* outline = _outlineImage.Get()) outline->color = open ? _selectedOutlineColor : _normalOutlineColor;
    if (auto* body = _bodyImage.Get()) body->color = open ? _selectedBodyColor : _normalBodyColor;
    const float target = open ? OpenHeight() : HEADER_HEIGHT;
    // A resize still under way is stopped before the new one reads its starting height, so two
    // tweens never pull the height in different directions.
    _resize.Kill();
    if (open)
        for (auto& c : _cards)
            if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf()) card->CheckPartAsShown();
    if (!element) return;
    // A negative preferred height means none has been set yet, and is taken as the closed height.
    const float from = element->preferredHeight < 0 ? HEADER_HEIGHT : element->preferredHeight;
    // Time grows with distance, 0.15 s for each 264 units: going from 44 to 308 takes 0.15 s, and
    // from 792 units on it stays at 0.45 s. No distance gives 0, which sets the height directly.
    const float duration = std::clamp(std::abs(target - from) / 264.f * 0.15f, 0.f, 0.45f);
    if (instant || duration <= 0) {
        element->SetPreferredSize(engine::ui::Axis::Vertical, target);
    } else {
        // The tween can outlive the layout element, so both of its functions go through this Ref
        // and do nothing useful once it is empty.
        engine::Ref<engine::ui::LayoutElement> ref(element);
        _resize = engine::tween::Tweens::To<float>([ref] { return ref.Get() ? ref->preferredHeight : 0.f; },
                                                   [ref](const float& h) {
                                                       if (auto* e = ref.Get()) e->SetPreferredSize(engine::ui::Axis::Vertical, h);
                                                   },
                                                   target, duration)
                      .SetEase(engine::tween::EaseType::OutQuint)
                      .SetUpdate(engine::tween::UpdateKind::Unscaled);
    }
    if (opening) OnOpened.Invoke(this);
    // What was seen while the list was open is kept on disk when it closes.
    if (!open && !instant) engine::Preferences::Save();
}

void PartsCategorySelectUI::OnPointerClick(engine::ui::PointerEventData& e) {
    auto* header = _header.Get();
    // The click area covers the open list as well, so a click below the header is dropped and does
    // not close it. Without a header set, a click anywhere on the list toggles it.
    if (header && !header->ContainsScreenPoint(e.position)) return;
    UI::InterfaceSounds::Play(UI::InterfaceClip::SwitchClick);
    SetCategoryState(!_open);
    SwitchNotification();
    UpdatePartsCount();
    UpdatePartUpgradeMarker();
}

engine::Routine PartsCategorySelectUI::SetCategoryStateInstant(PartsCategorySelectUI* self, bool open) {
    // The list may be destroyed during the wait, so after it only the Ref is used, never the bare
    // pointer.
    engine::Ref<PartsCategorySelectUI> section(self);
    co_await engine::WaitForEndOfFrame{};
    if (auto* s = section.Get()) s->SetCategoryState(open, true);
}

// Token i belongs to card i, since UpdateData adds one per owned card in order; reordering the
// cards in between would break the pairing. The tokens are cleared, so a second call does nothing.
void PartsCategorySelectUI::OnConstructorClose() {
    for (size_t i = 0; i < _countTokens.size() && i < _cards.size(); ++i)
        if (auto* card = _cards[i].Get(); card && _countTokens[i]) card->OnCountUpdate.Remove(_countTokens[i]);
    _countTokens.clear();
}

void PartsCategorySelectUI::OnDestroy() { _resize.Kill(); }

}  // namespace Zelv::Garage
