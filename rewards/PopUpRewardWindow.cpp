/*
 * Plays a queue of rewards through a single reused card. SetWindowConfig sorts the configuration
 * into three queues, Open starts the shine and shows the first reward, and each tap or back press
 * calls ShowNextReward, which closes the window when the queues are empty. The configuration
 * therefore has to be set before Open.
 */
#include "rewards/PopUpRewardWindow.h"

#include "core/toolkit/TextPresets.h"
#include "data/profile/UserProgress.h"
#include "engine/kernel/GameObject.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindow.h"
#include "ui/ButtonBinding.h"
#include "ui/widgets/Layouts.h"

namespace Zelv::UI {

namespace {
namespace eui = engine::ui;
using engine::tween::Tweens;
}  // namespace

void PopUpRewardWindow::DeclareFields(engine::Fields<PopUpRewardWindow>& f) {
    f.Include<WindowUI>()
        .Add("_uiReward", &PopUpRewardWindow::_uiReward)
        .Add("_uiButtonTapToContinue", &PopUpRewardWindow::_uiButtonTapToContinue)
        .Add("_uiTextTapToContinue", &PopUpRewardWindow::_uiTextTapToContinue)
        .Add("_uiImageShine", &PopUpRewardWindow::_uiImageShine);
}

// A null configuration, or one of another type, fails the cast and leaves the queues empty, so
// opening the window then closes it at once.
void PopUpRewardWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    _expRewardConfig = std::dynamic_pointer_cast<ExpRewardWindowConfig>(config);
    _currencyRewards.clear();
    _cardsRewards.clear();
    _skinPartsRewards.clear();
    if (!_expRewardConfig) return;
    const auto& r = _expRewardConfig->BaseRewards;
    // Parts with nothing to show are dropped, but either amount is enough: added 0 with extra 5
    // stays. Currencies need an amount above 0, and skins are taken unfiltered.
    for (const auto& c : r.PartRewards)
        if (c.AddedValue > 0 || c.ExtraValue > 0) _cardsRewards.push_back(c);
    for (const auto& c : r.CurrencyRewards)
        if (c.CurrencyData.Price > 0) _currencyRewards.push_back(c);
    _skinPartsRewards.assign(r.SkinsInfo.begin(), r.SkinsInfo.end());
}

void PopUpRewardWindow::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* t = _uiTextTapToContinue.Get()) t->SetText(Presets::TextPresets::GetLocalization("TAP_TO_CONTINUE"));
}

void PopUpRewardWindow::InitButtons() {
    WindowUI::InitButtons();
    engine::Ref<PopUpRewardWindow> self(this);
    BindClickWhileOpen(WindowActiveSubscriber, _uiButtonTapToContinue.Get(), [self] {
        if (auto* w = self.Get()) w->ShowNextReward();
    });
}

// The window is opened before the first reward is taken, because ShowNextReward calls Close
// straight away if there is none.
void PopUpRewardWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    StartIdleAnimation();
    ShowNextReward();
}

void PopUpRewardWindow::StartIdleAnimation() {
    auto* shine = _uiImageShine.Get();
    if (!shine) return;
    auto* t = shine->GetTransform();
    const float start = float(std::uniform_int_distribution<int>(0, 358)(random));
    t->SetLocalEulerAngles({0, 0, start});
    // Ends the turn of an earlier opening, so that two tweens never drive the same transform.
    _shineAnimation.Kill();
    // One full turn in 30 seconds, 12 degrees a second. From 90 it runs to 450, which is the same
    // angle, so the endless loop restarts without a jump; linear easing keeps the speed even
    // across that point.
    _shineAnimation = Tweens::Value(start, start + 360.f, 30.0, [t](float z) { t->SetLocalEulerAngles({0, 0, z}); })
                          .SetEase(engine::tween::EaseType::Linear)
                          .SetLoops(-1)
                          .SetLink(*this);
}

// Takes one reward a call: currencies first, then parts, then skins. With one currency and two
// parts, Open shows the currency, two taps show the parts and the third tap closes the window.
void PopUpRewardWindow::ShowNextReward() {
    // A tap during a reveal finishes it at once and moves on to the next reward in the same call,
    // so the shared card does not start from a half-played state.
    if (_rewardAnimSequence.IsActive()) _rewardAnimSequence.Complete(true);
    std::optional<RewardUIItem> next;
    if (!_currencyRewards.empty()) {
        next = _currencyRewards.front();
        _currencyRewards.pop_front();
    } else if (!_cardsRewards.empty()) {
        next = _cardsRewards.front();
        _cardsRewards.pop_front();
    } else if (!_skinPartsRewards.empty()) {
        next = _skinPartsRewards.front();
        _skinPartsRewards.pop_front();
    }
    if (!next) {
        _shown.reset();
        Close();
        return;
    }
    _shown = next;
    auto* card = _uiReward.Get();
    // Without a card the reward is still used up and reported by Shown, so the taps go on to the
    // end.
    if (!card) return;
    const auto* progress = Data::UserProgress::Instance();
    // Without user progress the reward is treated as not new.
    const bool isNew = progress && progress->IsNewItemInChest(ChestItemOf(*next));
    card->SetRewardItem(*next);
    card->GetGameObject()->SetActive(true);
    _rewardAnimSequence = card->GetItemSequence(*next, isNew);
    _rewardAnimSequence.Play();
}

// The shine loops forever and would not end by itself, so both animations are killed before the
// window closes.
void PopUpRewardWindow::Close() {
    _shineAnimation.Kill();
    _rewardAnimSequence.Kill();
    WindowUI::Close();
}

// Builds the window in code on a 1280 by 720 layout. The dimmer and the tap area stretch with the
// window, while the shine, card and text keep their sizes.
PopUpRewardWindow* PopUpRewardWindow::Build(engine::GameObject* parent) {
    using LayoutKit::Img;
    using LayoutKit::Label;
    using LayoutKit::Node;
    auto* o = Node(parent, "PopUpRewardWindow", {0, 0}, {1280, 720});
    eui::RectOf(o)->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* w = o->AddComponent<PopUpRewardWindow>();
    auto* dim = Node(o, "Dim", {0, 0}, {1280, 720});
    eui::RectOf(dim)->Stretch();
    Img(dim, "")->color = {0.04f, 0.1f, 0.16f, 0.8f};
    auto* shine = Node(o, "Shine", {0, 40}, {640, 640});
    auto* shineImg = Img(shine, "TopBar/shine", eui::ImageType::Simple, false);
    shineImg->color = {1, 0.9f, 0.55f, 0.55f};
    w->_uiImageShine = shineImg;
    auto* holder = Node(o, "Card", {0, 40}, {220, 300});
    auto* card = ChestRewardItemComponent::Build(holder);
    holder->SetActive(false);
    w->_uiReward = card;
    auto* tap = Node(o, "TapToContinue", {0, 0}, {1280, 720});
    eui::RectOf(tap)->Stretch();
    // Gives the button a raycast target as large as the window, so a tap need not hit the card or
    // the text.
    tap->AddComponent<eui::EmptyGraphic>()->raycastTarget = true;
    auto* button = tap->AddComponent<eui::Button>();
    w->_uiButtonTapToContinue = button;
    auto* label = Node(o, "TapText", {0, -300}, {600, 50});
    w->_uiTextTapToContinue = Label(label, 30);
    // Switched off last, once the children exist and the references are set.
    o->SetActive(false);
    return w;
}

}  // namespace Zelv::UI
