/*
 * Runs the chest window: it takes chests off the configuration's queue one at a time and turns
 * each tap into the next step. A chest goes to the chest controller, which plays its rewards
 * singly, and to the summary, which lays them all out as cards. OnContinueClick offers a tap to
 * the controller, then to the summary, then moves on to the next chest or closes. The
 * configuration must be set before the window is enabled, because OnEnable starts the first chest
 * at once. Chests opened from the race statistics skip the summary.
 */
#include "rewards/ChestWindow.h"

#include "data/catalogue/RoverPartsManager.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "rewards/ChestBox.h"
#include "ui/InterfaceSounds.h"
#include "ui/UIManager.h"
#include "ui/widgets/Layouts.h"

namespace Zelv::UI {

namespace {
namespace eui = engine::ui;
using engine::tween::Tweens;
}  // namespace

// ---- the summary

void BaseRewardItemUI::DeclareFields(engine::Fields<BaseRewardItemUI>& f) {
    f.Add("_view", &BaseRewardItemUI::_view).Add("Animator", &BaseRewardItemUI::Animator);
}

// Puts a reward on the card and looks up what depends on the player or the catalogue. Without a
// player UserPartReward is null, and a part the catalogue does not hold counts as not legendary.
void BaseRewardItemUI::SetModel(RewardUIItem item) {
    _model = std::move(item);
    bool legendary = false;
    if (auto* p = std::get_if<PartCardUIAdapter>(&*_model)) {
        auto* progress = Data::UserProgress::Instance();
        UserPartReward = progress ? progress->GetRoverPartProgressByID(p->ID) : nullptr;
        auto part = Data::RoverPartsManager::Instance().GetPartByID(p->ID);
        legendary = part && part->Rarity == Data::RarityType::Legendary;
    }
    if (auto* v = _view.Get()) {
        // Cards are reused from chest to chest, so the state left by the last reveal is cleared
        // before the new reward is shown.
        v->ResetAnimation();
        if (auto* card = v->_card.Get()) card->SetReward(*_model);
    }
    if (auto* sparks = _legendaryParticleSystem.Get()) {
        // The object is switched on before Emit, so the burst starts on an active system. For any
        // other reward it is switched off, which also clears the look of a legendary part shown
        // earlier on this card.
        sparks->GetGameObject()->SetActive(legendary);
        if (legendary) sparks->Emit(12);
    }
}

void BaseRewardItemUI::SetBorderVisibility(bool visible) {
    auto* card = _view.Get() ? _view->_card.Get() : nullptr;
    auto* border = card ? card->_rarityBorder.Get() : nullptr;
    // the frame's parent is the card itself, which stays
    if (border) border->GetGameObject()->SetActive(visible);
}

// Gives nothing while the card has no view or no reward; the summary then plays just the card's
// entrance.
std::optional<engine::tween::Sequence> BaseRewardItemUI::GetRevealSequence() {
    auto* v = _view.Get();
    if (!v || !_model) return std::nullopt;
    return v->GetSequence(*_model);
}

BaseRewardItemUI* BaseRewardItemUI::Build(engine::GameObject* parent, const std::string& name, const Windows::RewardWindowStyle& style) {
    auto* o = LayoutKit::Node(parent, name.c_str(), {0, 0}, {220, 240});
    // The group sits on the root, so the entrance fades the view and the sparks together.
    auto* group = o->AddComponent<eui::CanvasGroup>();
    auto* item = o->AddComponent<BaseRewardItemUI>();
    item->_view = Windows::BuildRewardItem(o, "View", false, style);
    auto* sparks = LayoutKit::Node(o, "LegendarySparks", {0, 0}, {200, 240})->AddComponent<UIParticleSystem>();
    sparks->startLifetime = 0.9f;
    sparks->startSpeed = 70;
    sparks->startSize = 14;
    sparks->shapeRadius = 80;
    sparks->color = {1, 0.8f, 0.35f, 0.9f};
    sparks->raycastTarget = false;
    sparks->GetGameObject()->SetActive(false);
    item->_legendaryParticleSystem = sparks;
    auto* enter = o->AddComponent<FadeFromPositionAnimationUI>();
    enter->_animationContainer = eui::RectOf(o);
    enter->_containerCanvas = group;
    // The card enters from 60 below its place in the grid.
    enter->_relativeStartPosition = {0, -60};
    item->Animator = enter;
    return item;
}

void UIChestAllRewardController::DeclareFields(engine::Fields<UIChestAllRewardController>& f) {
    f.Add("_rewardHeaderAnimation", &UIChestAllRewardController::_rewardHeaderAnimation)
        .Add("_uiContainerRewardsItem", &UIChestAllRewardController::_uiContainerRewardsItem)
        .Add("_rewardItemDelay", &UIChestAllRewardController::_rewardItemDelay)
        .Add("_isAnimatingHeader", &UIChestAllRewardController::_isAnimatingHeader);
}

// Merges the chests into one list and lays it out as centred rows of five cards. An empty argument
// leaves the earlier models and cards as they were.
void UIChestAllRewardController::SetRewardItems(const std::vector<ChestRewardUIAdapter>& chests) {
    if (chests.empty()) return;
    ChestRewardUIAdapter all;
    for (const auto& c : chests) {
        all.CurrencyRewards.insert(all.CurrencyRewards.end(), c.CurrencyRewards.begin(), c.CurrencyRewards.end());
        all.PartRewards.insert(all.PartRewards.end(), c.PartRewards.begin(), c.PartRewards.end());
        all.SkinsInfo.insert(all.SkinsInfo.end(), c.SkinsInfo.begin(), c.SkinsInfo.end());
        all.LocationInfo.insert(all.LocationInfo.end(), c.LocationInfo.begin(), c.LocationInfo.end());
    }
    // One rule for every summary: the reward window's squashed list.
    _models = all.GetAllRewards(true);
    auto* container = _uiContainerRewardsItem.Get();
    if (!container) return;
    const auto style = Windows::RewardWindowStyle::Load();
    // The pool only grows: a smaller chest hides the spare cards below instead of destroying them,
    // and a larger one adds the missing ones.
    while (_rewardViews.size() < _models.size())
        _rewardViews.emplace_back(BaseRewardItemUI::Build(container, "Card" + std::to_string(_rewardViews.size()), style));
    const int n = int(_models.size());
    for (int i = 0; i < int(_rewardViews.size()); ++i) {
        auto* v = _rewardViews[size_t(i)].Get();
        if (!v) continue;
        v->GetGameObject()->SetActive(i < n);
        if (i >= n) continue;
        // i / 5 * 5 is the index of the row's first card, so the min gives the number of cards in
        // this row, and half of that less one centres it. With 7 rewards, cards 5 and 6 form a row
        // of two: they stand at -0.5 and +0.5 spacings, 250 below the first row.
        eui::RectOf(v->GetGameObject())->anchoredPosition = {(float(i % 5) - float(std::min(n - i / 5 * 5, 5) - 1) / 2) * style.SummarySpacing, -float(i / 5) * 250.f};
        // The visit unwraps the variant, so SetReward receives the concrete reward type.
        std::visit([v](const auto& model) { v->SetReward(model); }, _models[size_t(i)]);
    }
}

// One sound variant for each of n cards, in rising order, with 3 kept for the last card. The other
// n - 1 are split evenly over 0, 1 and 2, and a remainder goes to the lower ones first. For n = 6,
// k is 1 and r is 2, which gives 0, 0, 1, 1, 2, 3; for n = 1 it is just 3.
std::vector<int> UIChestAllRewardController::SoundVariants(int n) {
    std::vector<int> out;
    if (n <= 0) return out;
    const int k = (n - 1) / 3, r = (n - 1) % 3;
    out.insert(out.end(), size_t(k + (r > 0 ? 1 : 0)), 0);
    out.insert(out.end(), size_t(k + (r == 2 ? 1 : 0)), 1);
    out.insert(out.end(), size_t(k), 2);
    out.push_back(3);
    return out;
}

std::optional<engine::tween::Sequence> UIChestAllRewardController::GetAnimationSequence() {
    auto s = Tweens::NewSequence();
    if (_isAnimatingHeader)
        if (auto* h = _rewardHeaderAnimation.Get())
            if (auto header = h->GetAnimationSequence()) s.Append(*header);
    // The end of the header's entrance, or 0 without one. Every card is inserted at this same time
    // and waits out its own delay, so the cards overlap instead of queuing.
    const double start = s.Duration();
    s.AppendInterval(_rewardItemDelay);
    const auto variants = SoundVariants(int(_models.size()));
    for (size_t i = 0; i < _models.size() && i < _rewardViews.size(); ++i) {
        auto* v = _rewardViews[i].Get();
        if (!v) continue;
        auto card = Tweens::NewSequence();
        // Done while the sequence is being built, not when the card's turn comes. Otherwise the
        // later cards would stand in full view until their delay had passed.
        if (auto* enter = v->Animator.Get()) enter->SetInitialValues();
        // With a delay of 0.1, card 3 starts 0.3 after the header.
        card.AppendInterval(_rewardItemDelay * float(i));
        card.AppendCallback([variant = variants[i]] { InterfaceSounds::Play(InterfaceClip::AddRewardCard, variant); });
        // The card comes in while it reveals its reward.
        if (auto* enter = v->Animator.Get())
            if (auto in = enter->GetAnimationSequence()) card.Append(*in);
        if (auto reveal = v->GetRevealSequence()) card.Join(*reveal);
        s.Insert(start, card);
    }
    return s;
}

// Answers a tap in three ways: it starts the sequence, completes a running one, or returns false
// once the sequence has been seen to its end. The false tells the window to move on, and it also
// resets the state so that the next chest's summary can play.
bool UIChestAllRewardController::TryPlayRewards(std::function<void()> onComplete) {
    if (_sequence.IsActive() && _sequence.IsPlaying()) {
        _sequence.Complete(true);
        return true;
    }
    // A finished sequence may no longer be active, so _started remembers that this summary has
    // already been played.
    if (_sequence.IsActive() || _started) {
        _sequence = {};
        _started = false;
        return false;
    }
    _sequence = *GetAnimationSequence();
    if (onComplete) _sequence.OnComplete(std::move(onComplete));
    _sequence.Play();
    _started = true;
    return true;
}

// Switching the summary off, as SetWindowState does for a new chest, also stops its running
// tweens.
void UIChestAllRewardController::OnDisable() { _sequence.Kill(); }

// ---- the window

void UIChestWindow::DeclareFields(engine::Fields<UIChestWindow>& f) {
    f.Include<WindowUI>()
        .Add("_uiChestController", &UIChestWindow::_uiChestController)
        .Add("_uiChestAllRewardController", &UIChestWindow::_uiChestAllRewardController)
        .Add("_finishMarkerTransform", &UIChestWindow::_finishMarkerTransform)
        .Add("_fullscreenButton", &UIChestWindow::_fullscreenButton);
}

// A configuration of another type leaves _chestConfig null, which OnEnable reports before closing.
// The pointer is shared, so chests popped by the window disappear from the caller's object too.
void UIChestWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    _chestConfig = std::dynamic_pointer_cast<ChestsRewardWindowConfig>(config);
}

void UIChestWindow::OnEnable() {
    // Without chests to open the window has nothing to show: it says so and closes.
    if (!_chestConfig || _chestConfig->RewardedChests.empty()) {
        engine::log::Error(_chestConfig ? "UIChestWindow: the configuration holds no chest" : "UIChestWindow: No Chest Config");
        engine::Ref<UIChestWindow> self(this);
        // Closing is put off with a zero delay so that it does not happen in the middle of the
        // window's own activation. The reference is checked because the window may be gone by
        // then.
        Tweens::DelayedCall(0, [self] {
            if (auto* w = self.Get()) w->ForceClose();
        });
        return;
    }
    engine::Ref<UIChestWindow> self(this);
    if (auto* b = _fullscreenButton.Get()) {
        auto token = b->onClick.Add([self] {
            if (auto* w = self.Get()) w->OnContinueClick();
        });
        engine::Ref<eui::Button> ref(b);
        // The subscription is dropped in OnDisable. Without that, each reopening would add another
        // handler, and one tap would advance several steps.
        _onWindowEnableSub.Add(engine::rx::Disposable::Create([ref, token] {
            if (auto* x = ref.Get()) x->onClick.Remove(token);
        }));
    }
    // Starts from fresh options, so nothing of an earlier opening carries over; the callbacks and
    // positions are all filled in again below.
    _options = {};
    // The tap button is off from this callback until OnChestOpened, so the player cannot skip
    // ahead while a new box is coming in.
    _options.OnChestNew = [self] {
        if (auto* w = self.Get(); w && w->_fullscreenButton.Get()) w->_fullscreenButton->GetGameObject()->SetActive(false);
    };
    _options.OnChestOpened = [self] {
        if (auto* w = self.Get(); w && w->_fullscreenButton.Get()) w->_fullscreenButton->GetGameObject()->SetActive(true);
    };
    // Decides three things: where the first box starts its drop, whether the summary is shown, and
    // how the window closes at the end.
    const bool fromRace = _chestConfig->OpenedFromUIWindow == Flow::UiWindows::RaceStats;
    _options.StartPosition = fromRace ? _chestConfig->StartPosition : TopOfScreen();
    if (auto* m = _finishMarkerTransform.Get()) _options.FinishPosition = UIChestComponent::WorldPosition(m);
    _options.OpenFromRaceStats = fromRace;
    _options.FirstChest = true;
    // Has to come before the first reward, because the card's balance counter counts on from this
    // value.
    if (auto* c = _uiChestController.Get()) c->SetStartingCurrencyValues(_chestConfig->InitCoinsValue);
    // Copied before the pop, which destroys the queue's own element.
    auto first = _chestConfig->RewardedChests.front();
    _chestConfig->RewardedChests.pop_front();
    SetNextChest(first);
    // Acts as the first tap, so the first box comes in without waiting for the player.
    OnContinueClick();
}

// With the configuration gone, a late OnContinueClick returns at once, and the next opening needs
// a new SetWindowConfig.
void UIChestWindow::OnDisable() {
    WindowUI::OnDisable();
    _chestConfig.reset();
    _onWindowEnableSub.Clear();
}

void UIChestWindow::Close() {
    // Switched off first, so that no further tap is taken while the window closes.
    if (auto* b = _fullscreenButton.Get()) b->GetGameObject()->SetActive(false);
    WindowUI::Close();
}

// Goes half the canvas's height along its own up direction, which also holds for a turned canvas.
// Without a canvas the result is a default vector.
engine::Vector3 UIChestWindow::GetCanvasUp(const eui::Canvas* canvas) {
    if (!canvas) return {};
    auto* rect = eui::RectOf(canvas->GetGameObject());
    const engine::Vector3 up = canvas->GetTransform()->Up();
    const float half = rect ? rect->Size().y * 0.5f : 0.f;
    return UIChestComponent::WorldPosition(rect) + engine::Vector3{up.x * half, up.y * half, up.z * half};
}

engine::Vector3 UIChestWindow::TopOfScreen() const {
    // The interface's overlay canvas; the canvas the window lies on where there is no window manager.
    const eui::Canvas* canvas = UIManager::Instance() ? UIManager::Instance()->OverlayCanvas() : nullptr;
    if (!canvas) canvas = GetGameObject()->GetComponentInParent<eui::Canvas>();
    return GetCanvasUp(canvas);
}

// The summary is filled from the whole chest up front. The controller gets its own copy, so the
// rewards it takes out one by one stay in the summary.
void UIChestWindow::SetNextChest(const ChestRewardUIAdapter& chest) {
    if (auto* s = _uiChestAllRewardController.Get()) s->SetRewardItems({chest});
    if (auto* c = _uiChestController.Get()) c->SetChest(chest);
    SetWindowState(ChestWindowState::Chest);
}

// The summary is active in its own state only. The chest controller stays active in both: leaving
// the chest state hides just its card.
void UIChestWindow::SetWindowState(ChestWindowState state) {
    _state = state;
    if (auto* s = _uiChestAllRewardController.Get()) s->GetGameObject()->SetActive(state == ChestWindowState::AllRewards);
    if (auto* c = _uiChestController.Get()) {
        if (state == ChestWindowState::Chest) c->SetChestState(true);
        else c->HideCard();
    }
}

// Passes a tap down a fixed order of takers, and the first that uses it ends the call. The order
// matters: the summary may start only when the chest has nothing left to play or complete.
void UIChestWindow::OnContinueClick() {
    if (!_chestConfig) return;
    if (auto* c = _uiChestController.Get(); c && c->TryPlayNext(_options)) return;
    if (_state == ChestWindowState::Chest && !_options.OpenFromRaceStats)
        if (auto* s = _uiChestAllRewardController.Get()) {
            // Made active before it plays, so the sequence runs on an enabled object. The state
            // changes only if the summary really started; if not, the call falls through to the
            // next chest.
            s->GetGameObject()->SetActive(true);
            if (s->TryPlayRewards()) {
                SetWindowState(ChestWindowState::AllRewards);
                return;
            }
        }
    // The first tap here may complete the running summary; once it has finished, TryPlayRewards
    // returns false and the tap goes on to the next chest.
    if (_state == ChestWindowState::AllRewards)
        if (auto* s = _uiChestAllRewardController.Get(); s && s->TryPlayRewards()) return;
    // Only the first chest can start from the position given by the race statistics; the following
    // ones drop from the top of the screen.
    _options.FirstChest = false;
    _options.StartPosition = TopOfScreen();
    if (!_chestConfig->RewardedChests.empty()) {
        auto next = _chestConfig->RewardedChests.front();
        _chestConfig->RewardedChests.pop_front();
        SetNextChest(next);
        // The same tap starts the new chest. Each nested call has taken one chest off the queue,
        // so the recursion ends at the latest when the queue is empty.
        OnContinueClick();
        return;
    }
    if (_options.OpenFromRaceStats) ForceClose();
    else Close();
}

UIChestWindow* UIChestWindow::Build(engine::GameObject* parent) {
    using LayoutKit::Img;
    using LayoutKit::Label;
    using LayoutKit::Node;
    auto* o = Node(parent, "UIChestWindow", {0, 0}, {1280, 720});
    eui::RectOf(o)->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    // Switched off before the window component is added. Otherwise OnEnable could run with no
    // configuration and close the window at once.
    o->SetActive(false);
    auto* w = o->AddComponent<UIChestWindow>();
    auto* dim = Node(o, "Dim", {0, 0}, {1280, 720});
    eui::RectOf(dim)->Stretch();
    Img(dim, "")->color = {0.04f, 0.1f, 0.16f, 0.85f};
    w->_uiChestController = UIChestController::Build(o);
    // The same offset as the resting box in UIChestController::Build, so the drop ends exactly
    // where the box belongs.
    w->_finishMarkerTransform = eui::RectOf(Node(o, "FinishMarker", {0, -150}, {10, 10}));
    auto* summary = Node(o, "Summary", {0, 0}, {1280, 720});
    eui::RectOf(summary)->Stretch();
    auto* all = summary->AddComponent<UIChestAllRewardController>();
    auto* header = Node(summary, "Header", {0, 250}, {800, 70});
    Label(header, 44)->text = "全部奖励";
    auto* headerIn = header->AddComponent<FadeFromPositionAnimationUI>();
    headerIn->_animationContainer = eui::RectOf(header);
    headerIn->_containerCanvas = header->AddComponent<eui::CanvasGroup>();
    headerIn->_relativeStartPosition = {0, 40};
    all->_rewardHeaderAnimation = headerIn;
    all->_uiContainerRewardsItem = Node(summary, "Cards", {0, 40}, {1200, 400});
    // Stays hidden until the first chest is empty; OnContinueClick then switches it on.
    summary->SetActive(false);
    w->_uiChestAllRewardController = all;
    // Added last so that it lies over the chest and the summary and catches taps anywhere. The
    // empty graphic gives the button something to hit without drawing anything.
    auto* tap = Node(o, "Fullscreen", {0, 0}, {1280, 720});
    eui::RectOf(tap)->Stretch();
    tap->AddComponent<eui::EmptyGraphic>()->raycastTarget = true;
    w->_fullscreenButton = tap->AddComponent<eui::Button>();
    return w;
}

}  // namespace Zelv::UI
