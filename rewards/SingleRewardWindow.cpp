/*
 * Shows the rewards of a chest one card at a time, moving on with each tap, and also provides a
 * plain window that is closed by a submit button. Opening the first takes one chest record from
 * the configuration and hands it to the controller, whose sequence hides the full-screen button,
 * animates the card and shows the button again. A tap then asks the controller for the next
 * reward, and the window closes when none is left. Closing either window brings the currency
 * counters up to date with the balances.
 */
#include "rewards/SingleRewardWindow.h"

#include "core/toolkit/TextPresets.h"
#include "core/toolkit/TweenHelpers.h"
#include "data/profile/Wallet.h"
#include "engine/base/EnumNames.h"
#include "engine/base/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindow.h"
#include "ui/ButtonBinding.h"
#include "ui/widgets/Layouts.h"

using engine::tween::Tweens;
using Zelv::RoverTweenExtensions;
using namespace Zelv::UI;
namespace eui = engine::ui;

// ---- controller

void UISingleRewardController::SetReward(UISingleRewardOptions options) {
    // The chest is read from _options because options has just been moved from. GetReward then
    // draws rewards from _currentChest, leaving the one in _options as it was set.
    _options = std::move(options);
    _currentChest = _options.RewardChest;
}

bool UISingleRewardController::GetReward(RewardUIItem& item) { return TakeNextReward(_currentChest, item); }

// Puts an amount of 0 coins on the card with the given balance as its value before, so the card
// starts from the coins held before the first reward.
void UISingleRewardController::SetInitCurrencyValue(int initCoinsValue) {
    if (auto* card = _rewardItem.Get())
        card->SetReward(CurrencyUIAdapter{Zelv::GameCurrency::CurrencyItem(0, Zelv::GameCurrency::CurrencyTypes::COINS), initCoinsValue});
}

// False means the chest has no reward left; that return comes before the running sequence or the
// card is touched, and the window takes it as the signal to close.
bool UISingleRewardController::TryPlayAnimation() {
    RewardUIItem item;
    if (!GetReward(item)) return false;
    _currentItem = item;
    if (auto* l = std::get_if<LocationUIAdapter>(&item)) engine::log::Infof("SingleRewardWindow: the planet {}", l->ID);
    else if (auto* c = std::get_if<CurrencyUIAdapter>(&item))
        engine::log::Infof("SingleRewardWindow: {} {}", engine::EnumName(c->CurrencyData.CurrencyType), c->CurrencyData.Price);
    else if (auto* p = std::get_if<PartCardUIAdapter>(&item)) engine::log::Infof("SingleRewardWindow: {} cards of {}", p->AddedValue, p->ID);
    else if (auto* k = std::get_if<SkinUIAdapter>(&item)) engine::log::Infof("SingleRewardWindow: the skin {}", k->DataItem() ? k->DataItem()->ID() : std::string());
    // The previous sequence has to go first, or two would drive the same card.
    RoverTweenExtensions::KillAndNull(_sequence, false);
    auto* card = _rewardItem.Get();
    if (card) card->SetRewardItem(item);
    _sequence = Tweens::NewSequence();
    if (_options.OnStartCallback) _sequence.AppendCallback(_options.OnStartCallback);
    if (card) {
        engine::Ref<ChestRewardItemComponent> ref(card);
        _sequence.AppendCallback([ref] {
            if (auto* c = ref.Get()) c->GetGameObject()->SetActive(true);
        });
        _sequence.Append(card->GetItemSequence(item, IsNewRewardInChest(item)));
    }
    // Appended even without a card, so the button hidden by the start callback comes back and the
    // rest of the chest can still be tapped through.
    if (_options.OnEndCallback) _sequence.AppendCallback(_options.OnEndCallback);
    _sequence.Play();
    return true;
}

void UISingleRewardController::OnDisable() { RoverTweenExtensions::KillAndNull(_sequence, false); }

namespace Zelv::UI {

// ---- single-reward window

UISingleRewardWindow::UISingleRewardWindow() { _topPanel.ShowBackground = false; }

void UISingleRewardWindow::Awake() {
    engine::Ref<UISingleRewardWindow> self(this);
    if (auto* b = _fullScreenButton.Get()) b->onClick.Add([self] {
            if (auto* w = self.Get()) w->TryPlayAnimation();
        });
}

void UISingleRewardWindow::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* t = _promptText.Get()) t->text = Presets::TextPresets::GetLocalization(Presets::InGameText::TAP_TO_CONTINUE);
}

void UISingleRewardWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    // A configuration of another type becomes null here, which Open answers by closing.
    _rewardWindowConfig = std::dynamic_pointer_cast<RewardWindowConfig>(config);
}

void UISingleRewardWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    // Must precede the check below: Close returns at once while _open is false, so the early exit
    // would leave the window up.
    _open = true;
    auto* controller = _uiSingleRewardController.Get();
    // Nothing to show (no configuration, or one already used up): the window closes at once.
    if (!controller || !_rewardWindowConfig || _rewardWindowConfig->RewardedChests.empty()) {
        Close();
        return;
    }
    UISingleRewardController::UISingleRewardOptions options;
    options.RewardChest = _rewardWindowConfig->RewardedChests.front();
    // The record is copied before it is removed, so opening again with the same configuration
    // finds the next one, or finds none and closes.
    _rewardWindowConfig->RewardedChests.pop_front();
    engine::Ref<CustomButton> button = _fullScreenButton;
    // The button is out of the way while a card animates, so a tap cannot start the next reward
    // early.
    options.OnStartCallback = [button] {
        if (auto* b = button.Get()) b->GetGameObject()->SetActive(false);
    };
    options.OnEndCallback = [button] {
        if (auto* b = button.Get()) b->GetGameObject()->SetActive(true);
    };
    controller->SetReward(std::move(options));
    // Has to come before the first animation, which puts the real reward on the card in place of
    // this starting value.
    controller->SetInitCurrencyValue(_rewardWindowConfig->InitCoinsValue);
    TryPlayAnimation();
}

void UISingleRewardWindow::TryPlayAnimation() {
    auto* controller = _uiSingleRewardController.Get();
    if (!controller || !controller->TryPlayAnimation()) Close();
}

void UISingleRewardWindow::Close() {
    // A second call for the same opening changes nothing, so the close is counted and the counters
    // are synchronised once.
    if (!_open) return;
    _open = false;
    ++_closes;
    ViewUI::Close();
    // What the flow credited before opening reaches the counters now, however the window closes.
    GameCurrency::CurrencyManager::SyncAllCurrencyBarBalance();
}

// ---- update reward window

UpdateRewardWindow::UpdateRewardWindow() { _topPanel.CurrenciesToShow = std::vector<std::string>{"KEYCARDS", "COINS", "CRYSTALS"}; }

void UpdateRewardWindow::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* t = _submitText.Get()) t->text = Presets::TextPresets::GetLocalization(Presets::InGameText::OK);
}

void UpdateRewardWindow::InitButtons() {
    WindowUI::InitButtons();
    auto* b = _submitButton.Get();
    if (!b) return;
    // OnSubmitClick turned the button off at the last closing; without this a reopened window
    // could not be submitted.
    b->interactable = true;
    engine::Ref<UpdateRewardWindow> self(this);
    BindClickWhileOpen(WindowActiveSubscriber, b, [self] {
        if (auto* w = self.Get()) w->OnSubmitClick();
    });
}

void UpdateRewardWindow::OnSubmitClick() {
    auto* b = _submitButton.Get();
    if (!b || !b->interactable) return;
    b->interactable = false;
    Close();
}

void UpdateRewardWindow::Close() {
    WindowUI::Close();
    GameCurrency::CurrencyManager::SyncAllCurrencyBarBalance();
}

// ---- layouts at 1280x720

namespace {
// Its text is set when the window opens, in the language loaded by then.
eui::Text* Caption(engine::GameObject* parent, const std::string& name, engine::Vector2 pos, engine::Vector2 size, float fontSize) {
    return LayoutKit::Label(LayoutKit::Node(parent, name, pos, size), fontSize);
}
engine::GameObject* WindowRoot(engine::GameObject* parent, const std::string& name) {
    auto* o = engine::GameObject::Create(name, parent);
    o->SetActive(false);
    o->AddComponent<eui::RectTransform>()->Stretch();
    o->AddComponent<eui::CanvasGroup>();
    auto* dim = engine::GameObject::Create("Dim", o);
    dim->AddComponent<eui::RectTransform>()->Stretch();
    // The last argument true makes the dim take taps, so they do not reach the views under the
    // window.
    LayoutKit::Img(dim, "", eui::ImageType::Simple, true)->color = {0.05f, 0.07f, 0.16f, 0.85f};
    return o;
}
}  // namespace

UISingleRewardWindow* UISingleRewardWindow::Build(engine::GameObject* parent) {
    auto* o = WindowRoot(parent, "SingleRewardWindow");
    auto* controllerObject = LayoutKit::Node(o, "Controller", {0, 0}, {1280, 720});
    eui::RectOf(controllerObject)->Stretch();
    auto* controller = controllerObject->AddComponent<UISingleRewardController>();
    auto* holder = LayoutKit::Node(controllerObject, "Card", {0, 20}, {220, 300});
    auto* card = ChestRewardItemComponent::Build(holder);
    holder->SetActive(false);
    controller->_rewardItem = card;

    auto* full = engine::GameObject::Create("FullscreenButton", o);
    full->AddComponent<eui::RectTransform>()->Stretch();
    full->AddComponent<eui::EmptyGraphic>();
    auto* button = full->AddComponent<CustomButton>();
    auto* prompt = Caption(full, "Prompt", {0, -320}, {600, 44}, 28);
    full->SetActive(false);

    auto* window = o->AddComponent<UISingleRewardWindow>();
    window->_uiSingleRewardController = controller;
    // Awake attaches the click handler to this button, so it must be assigned before the window is
    // first activated; the root is still inactive at this point.
    window->_fullScreenButton = button;
    window->_promptText = prompt;
    return window;
}

UpdateRewardWindow* UpdateRewardWindow::Build(engine::GameObject* parent) {
    auto* o = WindowRoot(parent, "UpdateRewardWindow");
    auto* panel = LayoutKit::Node(o, "Panel", {0, 0}, {560, 380});
    LayoutKit::Img(panel, "UI/panel", eui::ImageType::Sliced, true);
    auto* content = LayoutKit::Node(panel, "Reward", {0, 30}, {500, 220});
    LayoutKit::Img(LayoutKit::Node(content, "Gift", {0, 10}, {170, 170}), "Rewards/coins_pile", eui::ImageType::Simple, false)
        ->preserveAspect = true;
    // The panel is 380 high, so its lower edge is at -190. The 72-high button at -140 covers -104
    // to -176, which leaves 14 below it and 24 up to the reward area ending at -80.
    auto* submit = LayoutKit::Node(panel, "Submit", {0, -140}, {240, 72});
    LayoutKit::Img(submit, "UI/button_green", eui::ImageType::Sliced, true);
    auto* submitText = Caption(submit, "Text", {0, 2}, {220, 60}, 30);

    auto* window = o->AddComponent<UpdateRewardWindow>();
    window->_submitButton = submit->AddComponent<eui::Button>();
    window->_rewardTransform = content;
    window->_submitText = submitText;
    return window;
}

}  // namespace Zelv::UI
