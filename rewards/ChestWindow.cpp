#include "rewards/ChestWindow.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "rewards/ChestBox.h"
#include "ui/InterfaceSounds.h"
#include "ui/widgets/Layouts.h"

namespace Zelv::UI {

namespace {
namespace eui = engine::ui;
using engine::tween::Tweens;
constexpr int kAddRewardCardClip = 55;
}  // namespace

// ---- the summary

void UIChestAllRewardController::DeclareFields(engine::Fields<UIChestAllRewardController>& f) {
    f.Add("_rewardHeader", &UIChestAllRewardController::_rewardHeader)
        .Add("_uiContainerRewardsItem", &UIChestAllRewardController::_uiContainerRewardsItem)
        .Add("_rewardItemDelay", &UIChestAllRewardController::_rewardItemDelay)
        .Add("_isAnimatingHeader", &UIChestAllRewardController::_isAnimatingHeader);
}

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
    while (_rewardViews.size() < _models.size())
        _rewardViews.emplace_back(Windows::BuildRewardItem(container, "Card" + std::to_string(_rewardViews.size()), false, style));
    const int n = int(_models.size());
    for (int i = 0; i < int(_rewardViews.size()); ++i) {
        auto* v = _rewardViews[size_t(i)].Get();
        if (!v) continue;
        v->GetGameObject()->SetActive(i < n);
        if (i < n) eui::RectOf(v->GetGameObject())->anchoredPosition = {(float(i % 5) - float(std::min(n - i / 5 * 5, 5) - 1) / 2) * style.SummarySpacing, -float(i / 5) * 250.f};
    }
}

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

engine::tween::Sequence UIChestAllRewardController::GetAnimationSequence() {
    auto s = Tweens::NewSequence();
    if (_isAnimatingHeader)
        if (auto* h = _rewardHeader.Get()) {
            h->SetAlpha(0);
            engine::Ref<eui::Text> ref(h);
            s.Append(Tweens::Value(0, 1, 0.25, [ref](float a) {
                if (auto* t = ref.Get()) t->SetAlpha(a);
            }));
        }
    const double start = s.Duration();
    s.AppendInterval(_rewardItemDelay);
    const auto variants = SoundVariants(int(_models.size()));
    for (size_t i = 0; i < _models.size() && i < _rewardViews.size(); ++i) {
        auto* v = _rewardViews[i].Get();
        if (!v) continue;
        auto card = Tweens::NewSequence();
        card.AppendInterval(_rewardItemDelay * float(i));
        card.AppendCallback([variant = variants[i]] {
            (void)variant;  // the clip list of the card sound is chosen by the mixer's variant of the clip
            InterfaceSounds::Play(InterfaceClip(kAddRewardCardClip));
        });
        if (auto seq = v->GetSequence(_models[i])) card.Append(*seq);
        s.Insert(start, card);
    }
    return s;
}

bool UIChestAllRewardController::TryPlayRewards(std::function<void()> onComplete) {
    if (_sequence.IsActive() && _sequence.IsPlaying()) {
        _sequence.Complete(true);
        return true;
    }
    if (_sequence.IsActive() || _started) {
        _sequence = {};
        _started = false;
        return false;
    }
    _sequence = GetAnimationSequence();
    if (onComplete) _sequence.OnComplete(std::move(onComplete));
    _sequence.Play();
    _started = true;
    return true;
}

void UIChestAllRewardController::OnDisable() { _sequence.Kill(); }

// ---- the window

void UIChestWindow::DeclareFields(engine::Fields<UIChestWindow>& f) {
    f.Include<WindowUI>()
        .Add("_uiChestController", &UIChestWindow::_uiChestController)
        .Add("_uiChestAllRewardController", &UIChestWindow::_uiChestAllRewardController)
        .Add("_finishMarkerTransform", &UIChestWindow::_finishMarkerTransform)
        .Add("_fullscreenButton", &UIChestWindow::_fullscreenButton);
}

void UIChestWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    _chestConfig = std::dynamic_pointer_cast<ChestsRewardWindowConfig>(config);
}

void UIChestWindow::OnEnable() {
    // Without chests to open the window has nothing to show: it says so and closes.
    if (!_chestConfig || _chestConfig->RewardedChests.empty()) {
        engine::log::Error(_chestConfig ? "UIChestWindow: the configuration holds no chest" : "UIChestWindow: No Chest Config");
        engine::Ref<UIChestWindow> self(this);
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
        _onWindowEnableSub.Add(engine::rx::Disposable::Create([ref, token] {
            if (auto* x = ref.Get()) x->onClick.Remove(token);
        }));
    }
    _options = {};
    _options.OnChestNew = [self] {
        if (auto* w = self.Get(); w && w->_fullscreenButton.Get()) w->_fullscreenButton->GetGameObject()->SetActive(false);
    };
    _options.OnChestOpened = [self] {
        if (auto* w = self.Get(); w && w->_fullscreenButton.Get()) w->_fullscreenButton->GetGameObject()->SetActive(true);
    };
    const bool fromRace = _chestConfig->OpenedFromUIWindow == Flow::UiWindows::RaceStats;
    auto* rect = eui::RectOf(GetGameObject());
    const engine::Vector3 top = UIChestComponent::WorldPosition(rect) + engine::Vector3{0, rect ? rect->Size().y * 0.5f : 0.f, 0};
    _options.StartPosition = fromRace ? _chestConfig->StartPosition : top;
    if (auto* m = _finishMarkerTransform.Get()) _options.FinishPosition = UIChestComponent::WorldPosition(m);
    _options.OpenFromRaceStats = fromRace;
    _options.FirstChest = true;
    if (auto* c = _uiChestController.Get()) c->SetStartingCurrencyValues(_chestConfig->InitCoinsValue);
    auto first = _chestConfig->RewardedChests.front();
    _chestConfig->RewardedChests.pop_front();
    SetNextChest(first);
    OnContinueClick();
}

void UIChestWindow::OnDisable() {
    WindowUI::OnDisable();
    _chestConfig.reset();
    _onWindowEnableSub.Clear();
}

void UIChestWindow::Close() {
    if (auto* b = _fullscreenButton.Get()) b->GetGameObject()->SetActive(false);
    WindowUI::Close();
}

void UIChestWindow::SetNextChest(const ChestRewardUIAdapter& chest) {
    if (auto* s = _uiChestAllRewardController.Get()) s->SetRewardItems({chest});
    if (auto* c = _uiChestController.Get()) c->SetChest(chest);
    SetWindowState(ChestWindowState::Chest);
}

void UIChestWindow::SetWindowState(ChestWindowState state) {
    _state = state;
    if (auto* s = _uiChestAllRewardController.Get()) s->GetGameObject()->SetActive(state == ChestWindowState::AllRewards);
    if (auto* c = _uiChestController.Get()) {
        if (state == ChestWindowState::Chest) c->SetChestState(true);
        else c->HideCard();
    }
}

void UIChestWindow::OnContinueClick() {
    if (!_chestConfig) return;
    if (auto* c = _uiChestController.Get(); c && c->TryPlayNext(_options)) return;
    if (_state == ChestWindowState::Chest && !_options.OpenFromRaceStats)
        if (auto* s = _uiChestAllRewardController.Get()) {
            s->GetGameObject()->SetActive(true);
            if (s->TryPlayRewards()) {
                SetWindowState(ChestWindowState::AllRewards);
                return;
            }
        }
    if (_state == ChestWindowState::AllRewards)
        if (auto* s = _uiChestAllRewardController.Get(); s && s->TryPlayRewards()) return;
    _options.FirstChest = false;
    auto* rect = eui::RectOf(GetGameObject());
    _options.StartPosition = UIChestComponent::WorldPosition(rect) + engine::Vector3{0, rect ? rect->Size().y * 0.5f : 0.f, 0};
    if (!_chestConfig->RewardedChests.empty()) {
        auto next = _chestConfig->RewardedChests.front();
        _chestConfig->RewardedChests.pop_front();
        SetNextChest(next);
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
    o->SetActive(false);
    auto* w = o->AddComponent<UIChestWindow>();
    auto* dim = Node(o, "Dim", {0, 0}, {1280, 720});
    eui::RectOf(dim)->Stretch();
    Img(dim, "")->color = {0.04f, 0.1f, 0.16f, 0.85f};
    w->_uiChestController = UIChestController::Build(o);
    w->_finishMarkerTransform = eui::RectOf(Node(o, "FinishMarker", {0, -150}, {10, 10}));
    auto* summary = Node(o, "Summary", {0, 0}, {1280, 720});
    eui::RectOf(summary)->Stretch();
    auto* all = summary->AddComponent<UIChestAllRewardController>();
    all->_rewardHeader = Label(Node(summary, "Header", {0, 250}, {800, 70}), 44);
    all->_rewardHeader->text = "全部奖励";
    all->_uiContainerRewardsItem = Node(summary, "Cards", {0, 40}, {1200, 400});
    summary->SetActive(false);
    w->_uiChestAllRewardController = all;
    auto* tap = Node(o, "Fullscreen", {0, 0}, {1280, 720});
    eui::RectOf(tap)->Stretch();
    tap->AddComponent<eui::EmptyGraphic>()->raycastTarget = true;
    w->_fullscreenButton = tap->AddComponent<eui::Button>();
    return w;
}

}  // namespace Zelv::UI
