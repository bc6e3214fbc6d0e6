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
int OnGrid(const std::string& id) {
    auto* grid = Grid();
    if (!grid) return 0;
    const auto& items = grid->CountOfElementAsObservable().Items();
    auto it = items.find(id);
    return it == items.end() ? 0 : it->second;
}
bool Seen(const std::string& id) {
    auto* progress = Data::UserProgress::Instance();
    if (!progress) return true;
    const auto& seen = progress->SeemedParts.Value();
    return std::find(seen.begin(), seen.end(), id) != seen.end();
}
}  // namespace

// ---- card ------------------------------------------------------------------------------------------

void ScrollPartMoverUI::DeclareFields(engine::Fields<ScrollPartMoverUI>& f) {
    f.Include<BaseScrollPartMoverUI>()
        .Add("_levelText", &ScrollPartMoverUI::_levelText)
        .Add("_countText", &ScrollPartMoverUI::_countText)
        .Add("_countMarker", &ScrollPartMoverUI::_countMarker)
        .Add("_newMarker", &ScrollPartMoverUI::_newMarker)
        .Add("_lockMarker", &ScrollPartMoverUI::_lockMarker)
        .Add("_shine", &ScrollPartMoverUI::_shine)
        .Add("_imageCanUpgrade", &ScrollPartMoverUI::_imageCanUpgrade);
}

void ScrollPartMoverUI::UnwrapPartInfo(const std::string& id, std::shared_ptr<Data::ProfileItems::UserPart> owned) {
    _subscriptions.Clear();
    _part = std::move(owned);
    Initialize(id, _part != nullptr);
    if (auto* lock = _lockMarker.Get()) lock->SetActive(!_part);
    if (auto* level = _levelText.Get()) level->GetGameObject()->SetActive(_part != nullptr);
    if (_part) {
        engine::Ref<ScrollPartMoverUI> self(this);
        _subscriptions.Add(_part->Level.Subscribe([self](const int32_t& level) {
            if (auto* s = self.Get(); s && s->_levelText.Get())
                s->_levelText->SetText(TextPresets::GetLocalization(Presets::InGameText::CURRENT_LEVEL_SHORT, level + 1));
        }));
        _subscriptions.Add(_part->Count.Subscribe([self](const int32_t&) {
            if (auto* s = self.Get()) s->RefreshCount();
        }));
        if (auto* progress = Data::UserProgress::Instance())
            _subscriptions.Add(progress->PartCards.Subscribe([self](const auto&) {
                if (auto* s = self.Get()) s->UpdateCardsFields();
            }));
    } else {
        SetCount(0);
    }
    UpdateNewMarker();
    UpdateCardsFields();
}

void ScrollPartMoverUI::UpdateCardsFields() {
    if (auto* shine = _shine.Get()) {
        const auto rarity = _item ? _item->Rarity : Data::RarityType::Common;
        const engine::Color c = Presets::ColorPresets::GetShadowColorByPartRarity(rarity);
        shine->color = {c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f};
    }
    auto* progress = Data::UserProgress::Instance();
    const bool upgradable = _part && progress && IsSeen() && progress->IsUpgradeByCardsAvailable(partID);
    if (auto* arrow = _imageCanUpgrade.Get()) arrow->GetGameObject()->SetActive(upgradable);
}

void ScrollPartMoverUI::Update() {
    // Every card's arrow bounces in step: the phase is the engine's clock.
    auto* arrow = _imageCanUpgrade.Get();
    if (!arrow || !arrow->GetGameObject()->ActiveSelf()) return;
    auto* rect = arrow->GetRectTransform();
    if (!_arrowBaseKnown) {
        _arrowBaseY = rect->anchoredPosition.y;
        _arrowBaseKnown = true;
    }
    const float phase = float(std::fmod(engine::Time::unscaledTime, 1.0));
    rect->SetAnchoredPosition({rect->anchoredPosition.x, _arrowBaseY + 4.f * std::sin(phase * 3.14159265f)});
}

void ScrollPartMoverUI::RefreshCount() {
    if (!_part) return;
    SetCount(_part->Count.Value() - OnGrid(partID));
}

void ScrollPartMoverUI::SetCount(int count) {
    BaseScrollPartMoverUI::SetCount(count);
    UpdateCountMarker();
}

bool ScrollPartMoverUI::IsSeen() const { return Seen(partID); }

void ScrollPartMoverUI::UpdateCountMarker() {
    const bool visible = _part && IsSeen();
    if (auto* marker = _countMarker.Get()) marker->SetActive(visible);
    if (auto* text = _countText.Get()) text->SetText(std::to_string(std::max(0, Count())));
}

void ScrollPartMoverUI::UpdateNewMarker() {
    if (auto* marker = _newMarker.Get()) marker->SetActive(_part && !IsSeen());
    UpdateCountMarker();
}

void ScrollPartMoverUI::MarkPartAsShown() {
    auto* progress = Data::UserProgress::Instance();
    if (!_part || !progress || IsSeen()) return;
    // The reward is credited before anything flies, so the shown balance can follow it.
    const auto rarity = _item ? _item->Rarity : Data::RarityType::Common;
    const auto reward = Data::GameSetting::GetSeemPartReward(rarity);
    auto& wallet = GameCurrency::CurrencyManager::GetCurrency(reward.CurrencyType);
    const int before = wallet.RealBalance();
    progress->MakePartSeemed(partID, reward);
    // The coins fly from the marker into the top bar, each arrival raising the counter, which
    // ends at the saved balance.
    const int credited = wallet.RealBalance() - before;
    auto* fx = UI::Fx::UIFxManager::Instance();
    auto* marker = _newMarker.Get();
    if (credited > 0 && fx && marker) {
        const auto from = engine::ui::RectOf(marker)->WorldBounds().Center();
        fx->GetSequence(fx->Storage.GetCurrencyRewardConfig({credited, reward.CurrencyType}, from, fx->TargetOf(reward.CurrencyType), {}))
            .Play();
    } else {
        wallet.SyncBarBalance();
    }
    UpdateNewMarker();
    UpdateCardsFields();
    ShowWhereThePartGoes();
}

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
    if (auto* scroll = _scrollRect.Get()) scroll->OnBeginDrag(e);
}

void ScrollPartMoverUI::OnDrag(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnDrag(e);
    auto* scroll = _scrollRect.Get();
    if (!scroll || IsDragPart) return;
    // A drag that stays in the panel, or on a card with nothing to pull, scrolls when it goes up or down.
    auto* panel = ItemsPanelRect.Get();
    const bool inside = !panel || panel->ContainsScreenPoint(e.position);
    if ((inside || !IsAvailable()) && std::abs(e.delta.y) > std::abs(e.delta.x)) scroll->OnDrag(e);
}

void ScrollPartMoverUI::OnPullPartFromPanel(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnPullPartFromPanel(e);
    if (auto* scroll = _scrollRect.Get(); scroll && IsDragPart) scroll->OnEndDrag(e);
}

void ScrollPartMoverUI::OnEndDrag(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnEndDrag(e);
    if (auto* scroll = _scrollRect.Get()) scroll->OnEndDrag(e);
}

void ScrollPartMoverUI::OnPointerDown(engine::ui::PointerEventData& e) {
    if (auto* scroll = _scrollRect.Get()) scroll->StopMovement();
    if (!_part) return;  // locked cards ignore presses
    auto* marker = _newMarker.Get();
    _pressOnNewMarker = false;
    if (marker && marker->ActiveInHierarchy()) {
        if (auto* rect = marker->GetComponent<engine::ui::RectTransform>(); rect && rect->ContainsScreenPoint(e.position)) {
            _pressOnNewMarker = true;
            return;
        }
    }
    BaseScrollPartMoverUI::OnPointerDown(e);
    OnPointerDownEVT.Invoke();
}

void ScrollPartMoverUI::OnPointerUp(engine::ui::PointerEventData& e) {
    if (!_part) return;
    const engine::Vector2 d = e.position - e.pressPosition;
    const bool tap = !IsDragPart && std::sqrt(d.x * d.x + d.y * d.y) < TAP_DISTANCE;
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

void ScrollPartMoverUI::OnDestroy() {
    _subscriptions.Dispose();
    BaseScrollPartMoverUI::OnDestroy();
}

// ---- category list ---------------------------------------------------------------------------------

void PartsCategorySelectUI::DeclareFields(engine::Fields<PartsCategorySelectUI>& f) {
    f.Add("_headerText", &PartsCategorySelectUI::_headerText)
        .Add("_header", &PartsCategorySelectUI::_header)
        .Add("_cardsContainer", &PartsCategorySelectUI::_cardsContainer)
        .Add("_layoutElement", &PartsCategorySelectUI::_layoutElement)
        .Add("_countText", &PartsCategorySelectUI::_countText)
        .Add("_itemsPanel", &PartsCategorySelectUI::_itemsPanel)
        .Add("_cardTemplate", &PartsCategorySelectUI::_cardTemplate)
        .Add("_headerTag", &PartsCategorySelectUI::_headerTag);
}

ScrollPartMoverUI* PartsCategorySelectUI::CardAt(size_t index) {
    while (_cards.size() <= index) {
        const engine::Template* t = _cardTemplate.Get();
        auto* container = _cardsContainer.Get();
        if (!t || !container) return nullptr;
        auto* o = engine::InstantiateTemplate(_cardTemplate.Address(), container->GetGameObject());
        auto* card = o ? o->GetComponent<ScrollPartMoverUI>() : nullptr;
        if (!card) return nullptr;
        card->ItemsPanelRect = _itemsPanel;
        card->_scrollRect = container->GetGameObject()->GetComponentInParent<engine::ui::ScrollRect>(true);
        _cards.emplace_back(card);
        _countTokens.push_back(0);
    }
    return _cards[index].Get();
}

void PartsCategorySelectUI::UpdateData(const std::vector<RoverPartCategories>& categories) {
    _categories = categories;
    if (auto* header = _headerText.Get(); header && !_headerTag.empty()) header->SetText(TextPresets::GetLocalization(_headerTag));
    auto* progress = Data::UserProgress::Instance();
    std::vector<Data::RoverPartPtr> visible;
    for (const auto& [id, item] : Data::RoverPartsManager::Instance().AllRoverParts())
        if (item && item->Visibility == Data::RoverPartVisibility::Visible && PartInCurrentCategory(item->PartCategory))
            visible.push_back(item);
    std::stable_sort(visible.begin(), visible.end(),
                     [](const Data::RoverPartPtr& a, const Data::RoverPartPtr& b) { return a->SortPosition() < b->SortPosition(); });
    std::vector<std::pair<std::string, std::shared_ptr<Data::ProfileItems::UserPart>>> owned, locked;
    for (const auto& item : visible) {
        std::shared_ptr<Data::ProfileItems::UserPart> part = progress ? progress->GetRoverPartProgressByID(item->ID()) : nullptr;
        (part ? owned : locked).emplace_back(item->ID(), part);
    }
    size_t n = 0;
    for (auto* list : {&owned, &locked})
        for (auto& [id, part] : *list) {
            ScrollPartMoverUI* card = CardAt(n);
            if (!card) {
                engine::log::Error("PartsCategorySelectUI: the card template cannot be made");
                return;
            }
            card->GetGameObject()->SetActive(true);
            card->UnwrapPartInfo(id, part);
            // One count handler per card, however often the list is rebuilt.
            if (_countTokens[n]) card->OnCountUpdate.Remove(_countTokens[n]);
            engine::Ref<PartsCategorySelectUI> self(this);
            _countTokens[n] = card->OnCountUpdate.Add([self] {
                if (auto* s = self.Get()) s->UpdatePartsCount();
            });
            ++n;
        }
    for (size_t i = n; i < _cards.size(); ++i)
        if (auto* card = _cards[i].Get()) card->GetGameObject()->SetActive(false);
    _cards.resize(std::max(n, _cards.size()));
    _lockedCount = int(locked.size());
    UpdatePartsCount();
    SetCategoryState(_open, true);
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
    for (auto& c : _cards)
        if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf() && card->partID == partId) return card;
    return nullptr;
}

void PartsCategorySelectUI::UpdatePartsCount() {
    int left = 0;
    for (auto& c : _cards)
        if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf() && card->IsOwned() && card->IsSeen())
            left += std::max(0, card->Count());
    if (auto* text = _countText.Get()) {
        text->GetGameObject()->SetActive(left > 0);
        text->SetText(std::to_string(left));
    }
}

float PartsCategorySelectUI::OpenHeight() const {
    auto* container = _cardsContainer.Get();
    auto* grid = container ? container->GetComponent<engine::ui::GridLayoutGroup>() : nullptr;
    int shown = 0;
    for (auto& c : _cards)
        if (auto* card = c.Get(); card && card->GetGameObject()->ActiveSelf()) ++shown;
    if (!grid || shown == 0) return HEADER_HEIGHT;
    const int columns = std::max(1, grid->constraintCount);
    const int rows = (shown + columns - 1) / columns;
    return HEADER_HEIGHT + grid->padding.Vertical() + rows * grid->cellSize.y + (rows - 1) * grid->spacing.y;
}

void PartsCategorySelectUI::SetCategoryState(bool open, bool instant) {
    const bool opening = open && !_open;
    _open = open;
    auto* element = _layoutElement.Get();
    if (auto* container = _cardsContainer.Get()) container->GetGameObject()->SetActive(open);
    if (auto* header = _header.Get()) {
        if (auto* chevron = header->GetGameObject()->FindChild("Chevron"))
            chevron->GetTransform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, open ? 0.f : 90.f));
    }
    const float target = open ? OpenHeight() : HEADER_HEIGHT;
    _resize.Kill();
    if (!element) return;
    const float from = element->preferredHeight < 0 ? HEADER_HEIGHT : element->preferredHeight;
    const float duration = std::clamp(std::abs(target - from) / 264.f * 0.15f, 0.f, 0.45f);
    if (instant || duration <= 0) {
        element->SetPreferredSize(engine::ui::Axis::Vertical, target);
    } else {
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
    if (header && !header->ContainsScreenPoint(e.position)) return;
    UI::InterfaceSounds::Play(UI::InterfaceClip::SwitchClick);
    SetCategoryState(!_open);
}

void PartsCategorySelectUI::OnDestroy() { _resize.Kill(); }

}  // namespace Zelv::Garage
