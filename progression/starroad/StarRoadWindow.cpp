/*
 * Builds the star road's rows once and keeps them in step with the player's stars, claims and star
 * pass. InitStarRoadScroll fills three maps keyed by star count (markers, free cells, premium
 * cells), and the update methods later look their views up there by the same key. Opening the
 * window and the pass event run the full refresh, scroll included; coming back from a window above
 * refreshes the bar, the cells and the locks only. Progress and road content are read anew at each
 * refresh, while the order and position arithmetic is left to StarRoadRules. PlayAnimationStarPass
 * sets the premium locks and uses a stored preference to run the unlock animation a single time.
 */
#include "progression/starroad/StarRoadWindow.h"

#include "core/toolkit/TextPresets.h"
#include "data/catalogue/RewardRoadManager.h"
#include "data/profile/UserProgress.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/services/Preferences.h"
#include "ui/UIManager.h"

namespace Zelv::UI {

using Brantle::Event::EventID;
using Presets::InGameText;
using Presets::TextPresets;
namespace eui = engine::ui;

namespace {
Data::UserProgress* Progress() { return Data::UserProgress::Instance(); }
int Stars() { return Progress() ? Progress()->CollectedStarsCount() : 0; }
bool HasPass() { return Progress() && Progress()->HasStarPass(); }
std::vector<int> Ints(const std::vector<int32_t>& v) { return {v.begin(), v.end()}; }

void SetActive(engine::GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
}  // namespace

void StarRoadWindow::Awake() {
    WindowUI::Awake();
    _listener = std::make_unique<Brantle::Event::EventListener>(this, true);
    // Starts switched off: Open enables the listener and Close disables it, so a closed window
    // does no refresh. Open runs the same updates itself and so catches up on what it did not
    // hear.
    _listener->DisableAll();
    _topPanelState.ShowBackButton = true;
    // The panel state outlives this call and may be copied out by TopPanelState, so the callback
    // holds a Ref and does nothing once the window is gone.
    engine::Ref<StarRoadWindow> self(this);
    _topPanelState.OnBackButtonClicked = [self] {
        if (auto* w = self.Get()) w->Close();
    };
    _topPanelState.WindowTitle = std::string(engine::EnumName(InGameText::WINDOW_PROGRESS_HEADER_NEW));
}

void StarRoadWindow::OnDestroy() {
    if (_listener) _listener->Dispose();
    _listener.reset();
    WindowUI::OnDestroy();
}

// Keeps the order in which StarRoadResources is walked; SliderValue and LeadingClaimed rely on it
// being rising.
std::vector<int32_t> StarRoadWindow::Thresholds() const {
    std::vector<int32_t> out;
    for (auto& [t, bundle] : Data::RewardRoadManager::Instance().StarRoadResources) out.push_back(t);
    return out;
}

void StarRoadWindow::InitStarRoadScroll() {
    // Open calls this each time, so a road already built must not get a second set of rows. The
    // flag is set only after the content, the makers and at least one stage are found, which lets
    // an earlier call that came too soon be repeated.
    if (_built) return;
    auto* content = _scroll.Get() ? _scroll->content.Get() : nullptr;
    if (!content || !MakeStage || !MakeMarker || !MakeCell) {
        engine::log::Error("StarRoadWindow.InitStarRoadScroll: the road has no content or no piece makers");
        return;
    }
    auto& road = Data::RewardRoadManager::Instance();
    const auto& free = road.StarRoadResources;
    if (free.empty()) return;
    _built = true;
    std::vector<std::pair<int32_t, const CompositeResource*>> stages;
    // The pointers refer to bundles owned by the road manager and are used only during this call.
    for (auto& [t, bundle] : free) stages.emplace_back(t, &bundle);
    const int n = int(stages.size());
    // Half a row is left over beyond the last stage: ten stages at a RowHeight of 150 give 1575,
    // while the rows themselves take 1500.
    content->sizeDelta.y = RowHeight * float(n) + RowHeight * 0.5f;
    // Last stage first: the road's first stage is the lowest row.
    for (int i = n - 1; i >= 0; --i) {
        const auto& [t, bundle] = stages[size_t(i)];
        auto* view = MakeStage(content->GetGameObject());
        auto* row = eui::RectOf(view->GetGameObject());
        // Row centres lie half a row into their slot: with a height of 150, stage 0 stands at 75,
        // stage 1 at 225 and stage 9 at 1425. The position comes from i, so making the rows in
        // reverse changes only their sibling order.
        row->anchoredPosition = {0, RowHeight * (float(i) + 0.5f)};
        auto* marker = MakeMarker(view->GetGameObject());
        marker->GetGameObject()->SetActive(true);
        view->PutMark(eui::RectOf(marker->GetGameObject()));
        _starRoadMarkersList[t] = marker;
        // Puts one reward cell on a side of the row and records it under the stage's star count.
        // With no kind to show, it logs and leaves that side empty with no map entry, which
        // UpdateStarRoad allows for.
        auto place = [&](std::optional<StarRoadCellKind> kind, bool premium) {
            if (!kind) {
                engine::log::Errorf("StarRoadWindow.InitStarRoadScroll: the {} stage at {} stars holds nothing the road shows",
                                    premium ? "premium" : "free", t);
                return;
            }
            auto* cell = MakeCell(*kind, premium, view->GetGameObject());
            cell->TooltipView = _tooltipView;
            cell->GetGameObject()->SetActive(true);
            view->PutReward(eui::RectOf(cell->GetGameObject()), premium);
            (premium ? _starRoadPremiumRewardsList : _starRoadDefaultRewardsList)[t] = cell;
        };
        place(StarRoadRules::FreeCellKind(*bundle), false);
        // Premium bundles are matched to free stages by equal star count. A free stage without a
        // premium bundle takes the same logged, empty path as a bundle with nothing to show.
        const CompositeResource* prem = road.StarRoadResourcesPrem.Find(t);
        place(prem ? StarRoadRules::PremiumCellKind(*prem) : std::nullopt, true);
    }
    if (auto* s = _starRoadMarkersSlider.Get()) {
        // The bar spans the n rows without the spare half row of the content, so that equal shares
        // of its value match whole rows: with four stages, 0.5 ends at the top of the second row.
        eui::RectOf(s->GetGameObject())->sizeDelta.y = RowHeight * float(n);
        if (auto* handle = s->handleRect.Get()) {
            handle->GetGameObject()->GetTransform()->SetAsLastSibling();
            // its area is as long as the bar, drawn over the stages
            if (auto* area = eui::RectOf(handle->GetGameObject()->Parent())) {
                area->sizeDelta.y = RowHeight * float(n);
                // The rows were added after the bar's parts may already have been there, and later
                // siblings draw on top, so the area has to be moved last once the rows exist.
                area->GetGameObject()->GetTransform()->SetAsLastSibling();
            }
        }
    }
}

void StarRoadWindow::Open(bool isForce) {
    InitStarRoadScroll();  // when the road's content was not loaded yet as the window was made
    WindowUI::Open(isForce);
    if (_listener) _listener->EnableAll();
    UpdateSlider();
    UpdateStarRoad();
    ApplyScroll();
    UpdateStarPassInfo();
    PlayAnimationStarPass();
}

void StarRoadWindow::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* t = _starPassText.Get()) t->text = TextPresets::GetLocalization(InGameText::STAR_PASS);
    if (auto* t = _freeText.Get()) t->text = TextPresets::GetLocalization(InGameText::FREE);
}

void StarRoadWindow::InitButtons() {
    WindowUI::InitButtons();
    auto* b = _activateStarPassButton.Get();
    if (!b) return;
    auto token = b->onClick.Add([] {
        if (auto* m = UIManager::Instance()) m->OpenWindow(Flow::UiWindows::PopUpApplyBuyStarPass, std::make_shared<BaseWindowConfig>());
    });
    // The button may be destroyed before the subscriber is disposed, so the removal goes through a
    // Ref rather than the raw pointer.
    engine::Ref<eui::Button> ref(b);
    WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
        if (auto* btn = ref.Get()) btn->onClick.Remove(token);
    }));
}

// Leaves the scroll alone, so the player returns to the part of the road they were looking at.
void StarRoadWindow::Maximize(bool withAnimation) {
    WindowUI::Maximize(withAnimation);
    UpdateSlider();
    UpdateStarRoad();
    PlayAnimationStarPass();
}

void StarRoadWindow::OnCloseHigherWindow() {
    WindowUI::OnCloseHigherWindow();
    // A window above may close while this one is not active; the next Open then does the refresh.
    if (!_isActive) return;
    UpdateSlider();
    UpdateStarRoad();
    PlayAnimationStarPass();
}

void StarRoadWindow::Close() {
    WindowUI::Close();
    if (_listener) _listener->DisableAll();
    if (StarRoadHooks::showInterstitial) StarRoadHooks::showInterstitial();
}

// The event and its data are not looked at, because EventList names a single event. With the pass
// owned by now, the last call is the one that sends the locks off.
void StarRoadWindow::HandleEvent(EventID, const std::any&) {
    UpdateSlider();
    UpdateStarRoad();
    ApplyScroll();
    UpdateStarPassInfo();
    PlayAnimationStarPass();
}

void StarRoadWindow::UpdateSlider() {
    const int s = Stars();
    SetActive(_fictiveFill.Get(), s > 0);
    if (auto* slider = _starRoadMarkersSlider.Get()) {
        if (auto* h = slider->handleRect.Get()) h->GetGameObject()->SetActive(s > 0);
        // With stages at 10, 20 and 40 and 25 stars, two stages are reached and 5 of the next 20
        // stars are collected, so the bar stands at 2.25 / 3 = 0.75.
        slider->SetValue(StarRoadRules::SliderValue(s, Ints(Thresholds())), false);
    }
    if (auto* t = _starsCount.Get()) t->text = std::to_string(s);
}

void StarRoadWindow::UpdateStarRoad() {
    auto* progress = Progress();
    if (!progress) return;
    const int s = Stars();
    auto& road = Data::RewardRoadManager::Instance();
    auto* sprites = &SpriteHelperUI::Default();
    // A RewardSource carries what differs between the tracks: how a stage is claimed, which stages
    // are already opened and which currency sprites are used. The same cell classes can thus serve
    // both. The functions look progress up when called instead of keeping the pointer.
    BaseStarRoadRewardUI::RewardSource free{
        [](int32_t t) { return Progress()->GetStarroadReward(t); },
        [] { return Progress() ? Progress()->OpenedStarsRewards.Value() : std::vector<int32_t>{}; },
        [sprites](GameCurrency::CurrencyTypes c) { return sprites->GetCurrencySpriteMiniPack(c); }};
    for (auto& [t, bundle] : road.StarRoadResources) {
        // The count comes first because operator[] would insert an empty entry for a stage that
        // has no cell.
        if (auto* it = _starRoadDefaultRewardsList.count(t) ? _starRoadDefaultRewardsList[t].Get() : nullptr)
            it->UpdateValues(s, {t, bundle}, free, _tooltip.Get());
        if (auto* m = _starRoadMarkersList.count(t) ? _starRoadMarkersList[t].Get() : nullptr) m->Init(t, s);
    }
    BaseStarRoadRewardUI::RewardSource prem{
        [](int32_t t) { return Progress()->GetStarroadPremReward(t); },
        [] { return Progress() ? Progress()->OpenedStarsPremRewards.Value() : std::vector<int32_t>{}; },
        [sprites](GameCurrency::CurrencyTypes c) { return sprites->GetRewardSpriteStarRoadPrem(c); }};
    for (auto& [t, bundle] : road.StarRoadResourcesPrem)
        if (auto* it = _starRoadPremiumRewardsList.count(t) ? _starRoadPremiumRewardsList[t].Get() : nullptr)
            it->UpdateValues(s, {t, bundle}, prem, _tooltip.Get());
}

float StarRoadWindow::ScrollNormalized() const {
    auto* progress = Progress();
    const auto thresholds = Ints(Thresholds());
    if (!progress) return 0;
    // Counting stops at the first stage not fully claimed: with the first and third claimed but
    // not the second, k is 1 and the road shows the second. While the pass is owned, an unclaimed
    // premium reward holds the count back too.
    const int k = StarRoadRules::LeadingClaimed(Stars(), thresholds, Ints(progress->OpenedStarsRewards.Value()),
                                                Ints(progress->OpenedStarsPremRewards.Value()), HasPass());
    return StarRoadRules::ScrollPosition(k, int(thresholds.size()));
}

void StarRoadWindow::ApplyScroll() {
    if (auto* s = _scroll.Get()) s->SetNormalizedPosition({0, ScrollNormalized()});
}

void StarRoadWindow::UpdateStarPassInfo() {
    const bool p = HasPass();
    if (auto* t = _starPassStateText.Get()) {
        t->text = TextPresets::GetLocalization(p ? InGameText::ACTIVATED : InGameText::ACTIVATE);
        t->color = p ? _uiColorStarPassIsActive : eui::ColorF{1, 1, 1, 1};
    }
    if (p)
        if (auto* i = _uiImageStarPassButton.Get()) i->color.a = 0;
    SetActive(_uiLightLineStarPassButton.Get(), !p);
    // Once the pass is owned the button takes no more presses, so the purchase pop-up cannot be
    // opened from here again.
    if (auto* b = _activateStarPassButton.Get()) b->SetInteractable(!p);
    if (auto* l = _uiLayoutHorizontalStarPassInfo.Get()) l->SetEnabled(p);
    SetActive(_starPassParticles.Get(), p);
    if (auto* t = _starPassText.Get()) t->color = p ? _uiColorStarPass : eui::ColorF{1, 1, 1, 1};
}

// Without the pass the premium cells are locked; with the pass and the preference set they are
// unlocked at once; with the pass and no preference their locks are animated. It can run at each
// refresh, since the later calls take the plain branch.
void StarRoadWindow::PlayAnimationStarPass() {
    const bool p = HasPass();
    if (!p || HasAnimationIsPlayed()) {
        for (auto& [t, cell] : _starRoadPremiumRewardsList)
            if (auto* c = cell.Get()) c->SetIsLocked(!p);
        return;
    }
    for (auto& [t, cell] : _starRoadPremiumRewardsList)
        if (auto* c = cell.Get()) c->AnimateLock();
    // Written as the animation starts, not when it ends, so closing the window halfway does not
    // bring it back at the next opening.
    MarkAnimationAsPlayed();
}

// Only the key's presence counts; the stored text is not read.
bool StarRoadWindow::HasAnimationIsPlayed() { return engine::Preferences::HasKey(AnimationPreference); }

bool StarRoadWindow::MarkAnimationAsPlayed() {
    if (HasAnimationIsPlayed()) return true;
    engine::Preferences::SetString(AnimationPreference, "true");
    engine::Preferences::Save();
    return false;
}

}  // namespace Zelv::UI
