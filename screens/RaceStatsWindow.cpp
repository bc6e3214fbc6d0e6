/*
 * Shows the result of a race and plays it in stages. SetWindowConfig must supply the result first;
 * Open then fills in texts, stars, rewards and exits and starts the win or lose routine. The
 * routine plays tween sequences and moves _animationStep on, and a tap on the full-screen button
 * runs the skip functions stored for the current step. An exit closes the window before it
 * requests the next game state. Outside services go through Hooks where a hook is set, and several
 * of them fall back to the game's managers. Flying rewards raise the shown balance, apart from the
 * grants themselves.
 */
#include "screens/RaceStatsWindow.h"

#include "core/flow/GameModeManager.h"
#include "core/toolkit/TextFormatter.h"
#include "core/toolkit/TextPresets.h"
#include "core/toolkit/TweenHelpers.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "rewards/UIFx.h"
#include "rover/race/RaceServices.h"
#include "ui/UIManager.h"
#include "ui/widgets/Widgets.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::tween::EaseType;
using engine::tween::Sequence;
using engine::tween::Tweens;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;
using GameModes::RaceEndReason;
using Presets::InGameText;
using Presets::TextPresets;
namespace eui = engine::ui;

namespace {

// One generator for the whole program, seeded at first use; Draw and the choice of a tip list in
// SetText share it.
std::mt19937& TipRandom() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

// The list must not be empty: size() - 1 would wrap to the largest size_t and the index would run
// far past the end. Both bounds are inclusive, so five tips give indexes 0 to 4. The result refers
// into the list; SetText copies it into _tipTag.
const std::string& Draw(const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(TipRandom())];
}

void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
// For a reference to a component this switches the whole object that carries it, not the component
// alone. An empty or expired reference is skipped, so callers needn't check optional parts of the
// layout.
template <typename C>
void Show(const engine::Ref<C>& c, bool on) {
    if (auto* p = c.Get()) p->GetGameObject()->SetActive(on);
}
void SetScale(GameObject* o, float s) {
    if (o) o->GetTransform()->SetLocalScale({s, s, s});
}
using ScaleTweens::PopIn;
using ScaleTweens::ScaleTo;

}  // namespace

// ---- reward row

void RewardContainer::SetContent(const std::string& headerKey, const std::string& rewardText, const CurrencyItem& reward,
                                 bool claimed, bool inLastRace) {
    // The two flags together decide the row's show in GetMissionRewardsSequence. Claimed in this
    // race means a checkmark and, if Flies is set, a flight; claimed but not in this race means
    // the row is left out; not claimed means it appears without a flight.
    IsClaimed = claimed;
    IsTransparent = !inLastRace;
    Reward = reward;
    // A default for a row with a single reward. SetRaceProperties replaces both Rewards and Flies
    // after this call, so a grant of several currencies survives only if it is assigned
    // afterwards.
    Rewards = {reward};
    Flies = reward.CurrencyType != CurrencyTypes::COINS;
    if (auto* t = _uiTextHeader.Get()) t->text = TextPresets::GetLocalization(TextPresets::ToLowerAscii(headerKey));
    if (auto* t = _uiTextReward.Get()) t->text = rewardText;
    if (auto* i = _uiIconItem.Get()) i->SetSprite(SpriteHelperUI::Default().GetCurrencyImage(reward.CurrencyType));
    if (auto* c = _uiIconCheckmark.Get()) {
        c->GetGameObject()->SetActive(claimed);
        // HideCheckmark leaves the scale at 0, and a presentation may end before the mark has
        // grown back. Resetting it here lets the next opening start with a visible mark.
        SetScale(c->GetGameObject(), 1);
    }
    if (auto* g = _canvasGroup.Get()) g->alpha = inLastRace ? 1.f : _transparentPercent;
}

void MaterialFloatOverlay::LateUpdate() {
    auto* overlay = _overlay.Get();
    auto* source = _source.Get();
    // The clamp comes before the factor, so an ease that overshoots can't push the overlay beyond
    // its limit: 1.2 with _maxAlpha 0.9 gives 0.9, not 1.08.
    if (overlay && source) overlay->SetAlpha(std::clamp(source->GetFloat(), 0.f, 1.f) * _maxAlpha);
}

void RewardContainer::SetFill(float value) {
    if (auto* h = _fillHandler.Get()) h->SetFloat(value);
}

void RewardContainer::HideCheckmark() {
    if (auto* c = _uiIconCheckmark.Get()) SetScale(c->GetGameObject(), 0);
}

// The start scale is set by a callback when playback gets here, so building the sequence changes
// nothing on screen. Without a checkmark the result is an empty sequence, which callers can still
// append. The callback and tween hold the plain object pointer, so the row must outlive the
// sequence.
Sequence RewardContainer::GetCheckmarkSequence(float startScale, float duration, EaseType ease) {
    auto s = Tweens::NewSequence();
    if (auto* c = _uiIconCheckmark.Get()) {
        GameObject* o = c->GetGameObject();
        s.AppendCallback([o, startScale] { SetScale(o, startScale); });
        s.Append(ScaleTo(o, 1, duration, ease));
    }
    return s;
}

// Used twice for one flight, first to swell the icon and then to bring it back, so the start is
// passed in and not taken from the current scale.
Sequence RewardContainer::GetRewardImageSequence(Vector3 start, Vector3 finish, float duration, EaseType ease) {
    auto s = Tweens::NewSequence();
    if (auto* i = _uiIconItem.Get()) {
        auto* t = i->GetGameObject()->GetTransform();
        s.AppendCallback([t, start] { t->SetLocalScale(start); });
        s.Append(Tweens::To<Vector3>([t] { return t->LocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, finish, duration)
                     .SetEase(ease));
    }
    return s;
}

// World coordinates, because the reward flights start here and end at a target outside this
// window. A row without an icon answers the origin.
Vector2 RewardContainer::IconItemPosition() const {
    auto* i = _uiIconItem.Get();
    if (!i) return {0, 0};
    return eui::RectOf(i->GetGameObject())->WorldBounds().Center();
}

Vector2 RewardContainer::IconItemSize() const {
    auto* i = _uiIconItem.Get();
    return i ? eui::RectOf(i->GetGameObject())->Size() : Vector2{0, 0};
}

// ---- window: services

namespace {

RaceStatsWindow::Services& S() { return RaceStatsWindow::Hooks; }

// A hook replaces the manager completely: when it is set, the manager isn't told. With neither a
// hook nor a manager the request is dropped silently.
void RequestState(GameModes::GameModeState state) {
    if (S().SetGameState) return S().SetGameState(state);
    if (auto* m = GameModes::GameModeManager::Instance()) m->SetGameState(state);
}

// The result is empty when there is no player progress or no current mission, and the callers pass
// it on as it is.
std::string CurrentMissionId() {
    if (S().CurrentMissionId) return S().CurrentMissionId();
    auto* progress = Data::UserProgress::Instance();
    auto mission = progress ? progress->CurrentMission() : nullptr;
    return mission ? mission->ID : std::string();
}

bool HasFirstMissionOnly() {
    if (S().HasFirstMissionOnly) return S().HasFirstMissionOnly();
    auto* progress = Data::UserProgress::Instance();
    return progress && progress->HasFirstMissionOnly();
}

// Unlike the helpers around it this one has no fallback: without a hook sharing counts as
// impossible.
bool CanShare() { return S().CanShare && S().CanShare(); }

int PositionInLocation(const std::string& id) {
    if (S().PositionInLocation) return S().PositionInLocation(id);
    return Data::GameLocationsManager::Instance().GetPositionInLocation(id);
}

// After the last mission there is no next one and the same id comes back, so the continue button
// then carries the current mission's number again.
std::string NextMission(const std::string& id) {
    if (S().NextMission) return S().NextMission(id);
    auto next = Data::GameLocationsManager::Instance().GetNextMission(id);
    return next ? next->ID() : id;
}

void StopRoverSounds() {
    if (S().StopRoverSounds) S().StopRoverSounds();
    else if (auto* sounds = Physics::RaceServices().sounds) sounds->StopRoverSounds();
}

}  // namespace

// ---- window: content

TopPanel::State RaceStatsWindow::TopPanelState() const {
    TopPanel::State s;
    s.ShiftCurrencies = false;
    s.ShowBackground = false;
    s.ShowStarRoadProgressOnly = true;
    s.ShowStarRoadButton = true;
    return s;
}

void RaceStatsWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    // The base is not called: the results window keeps its own modality.
    auto record = std::dynamic_pointer_cast<RaceStatsWindowConfig>(config);
    // A null config and one of another type both end here. The throw comes before the assignment,
    // so the window keeps the result it had.
    if (!record) throw std::bad_cast();
    _raceEndConfig = std::move(record);
}

std::vector<eui::Button*> RaceStatsWindow::GetFinishButtons(bool isFinish) {
    // The list depends on the stored result and on _canShare, so Open must refresh _canShare
    // before its first call. Without a result the run counts as not repeating itself.
    const bool repeats = _raceEndConfig && RaceStatsRules::RunRepeatsItself(*_raceEndConfig);
    const auto ids = RaceStatsRules::GetFinishButtons(isFinish, HasFirstMissionOnly(), _canShare, repeats);
    // Callers switch just the buttons they get back. A loss without the constructor exit would
    // leave that button in its former state, so it is hidden here as a side effect.
    if (!isFinish && std::find(ids.begin(), ids.end(), FinishButton::RestartWithConstructorLoss) == ids.end())
        Show(_buttons[FinishButton::RestartWithConstructorLoss], false);
    std::vector<eui::Button*> out;
    for (FinishButton b : ids)
        if (auto* button = _buttons[b].Get()) out.push_back(button);
    return out;
}

void RaceStatsWindow::CentreFinishButtons(const std::vector<eui::Button*>& buttons) {
    // The exits of an outcome stand as a row centred under the panel, whichever of them show; the
    // share button keeps its own place at the side.
    auto* share = _buttons[FinishButton::Share].Get();
    float left = 0, right = 0;
    bool any = false;
    std::vector<eui::RectTransform*> row;
    for (auto* b : buttons) {
        // A null stands for the share button here, which takes no part in measuring or shifting
        // the row.
        auto* r = b == share ? nullptr : eui::RectOf(b->GetGameObject());
        if (!r) continue;
        // The built x is remembered at the first sight of a button and reused later. Reading
        // anchoredPosition again on the next opening would take in the last shift and let the row
        // drift.
        auto home = _buttonHomeX.try_emplace(b, r->anchoredPosition.x).first->second;
        const float half = r->sizeDelta.x / 2;
        left = any ? std::min(left, home - half) : home - half;
        right = any ? std::max(right, home + half) : home + half;
        any = true;
        row.push_back(r);
    }
    // Moves the middle of the occupied span to 0. If only the mission choice (x 0, width 250) and
    // continue (x 270, width 230) show, the span is -125 to 385 and the shift -130, which puts
    // them at -130 and 140.
    const float shift = -(left + right) / 2;
    for (auto* r : row) {
        auto* b = r->GetGameObject()->GetComponent<eui::Button>();
        r->SetAnchoredPosition({_buttonHomeX[b] + shift, r->anchoredPosition.y});
    }
}

void RaceStatsWindow::Open(bool isForce) {
    // Everything below reads the result without checking it again, so a missing one has to stop
    // the opening here.
    if (!_raceEndConfig) throw std::logic_error("RaceStatsWindow opened without a race result");
    auto& c = *_raceEndConfig;
    // The race is over: its rover's loops fall silent under the results.
    StopRoverSounds();
    // Asked once per opening, so the lists of exits built later in this opening agree with each
    // other. The share button is hidden first and comes back only through the list of the outcome.
    _canShare = CanShare();
    Show(_buttons[FinishButton::Share], false);
    if (auto* t = _shareCoinText.Get()) t->text = fmt::format("+{0}", ShareRewardCoins);
    _adFinished = _adSuccess = false;
    const bool won = c.EndReason == RaceEndReason::Finish;
    SetStars();
    SetFailIcon();
    SetText();
    SetIsCompleteProperties(won);
    SetRaceProperties();
    Show(_adContainer.Get(), RaceStatsRules::ShowsAdvertRow(c));
    if (auto* t = _adValueText.Get()) t->text = RaceStatsRules::AdvertRowText(c);
    Show(_successGroup.Get(), won);
    Show(_failGroup.Get(), !won);
    // The other outcome's exits go off before this outcome's go on. In the reverse order a button
    // that belongs to both lists would end up hidden.
    for (auto* b : GetFinishButtons(!won)) b->GetGameObject()->SetActive(false);
    for (auto* b : GetFinishButtons(won)) b->GetGameObject()->SetActive(true);
    CentreFinishButtons(GetFinishButtons(won));
    Show(_headerText, won);
    Show(_extraHeaderText, !won);
    WindowUI::Open(isForce);
    ShowInterstitialUnlessFirstMission();
    // The setters above have already put the content into its final state, so skipping needs no
    // animation at all. An older routine is stopped first, or it would go on hiding and scaling
    // parts of the finished window.
    if (_skipAnimations) {
        if (_routine) StopRoutine(_routine);
        _routine = {};
        _animationStep = AnimationStep::Completed;
        Show(_fullscreenButton, false);
        return;
    }
    if (won) PlayWinAnimation();
    else PlayLoseAnimation();
}

void RaceStatsWindow::SetStars() {
    const auto& c = *_raceEndConfig;
    // Splits the places at StarsCount: with 2 stars, places 0 and 1 show the earned picture and
    // place 2 the faded one. The win animation hides them all again before it brings them in.
    for (size_t i = 0; i < _fadedStars.size(); ++i) {
        Show(_fadedStars[i].Get(), int(i) >= c.StarsCount);
        if (i < _earnedStars.size()) Show(_earnedStars[i].Get(), int(i) < c.StarsCount);
    }
    // The returned number decides whether the balance is set again below; without player progress,
    // or with nothing added, it stays as this call left it.
    const int added = RaceStatsRules::AddEarnedStars(c, int(_fadedStars.size()), _skipAnimations);
    // The player progress counts a finish's stars as soon as it mirrors the saved missions: the
    // balance is then the saved total, never that total and this race's stars once more.
    if (auto* progress = Data::UserProgress::Instance(); progress && added > 0)
        CurrencyManager::GetCurrency(CurrencyTypes::STARS).SetBalance(progress->CollectedStarsCount(), _skipAnimations);
}

// Runs for wins too, where the whole fail group is hidden. Both critical altitude reasons fall
// under the default and share the picture for a downed pilot.
void RaceStatsWindow::SetFailIcon() {
    auto* icon = _failIcon.Get();
    if (!icon) return;
    switch (_raceEndConfig->EndReason) {
        case RaceEndReason::FuelEmpty: icon->SetSprite(_failSpriteOutOfEnergy); break;
        case RaceEndReason::MissingCargoOrPackage: icon->SetSprite(_failSpritePackageBroken); break;
        case RaceEndReason::PilotGaveUp: icon->SetSprite(_failSpritePilotGaveUp); break;
        default: icon->SetSprite(_failSpritePilotDown); break;
    }
}

void RaceStatsWindow::SetText() {
    const auto& c = *_raceEndConfig;
    const std::string current = CurrentMissionId();
    const int number = PositionInLocation(current);
    const int nextNumber = PositionInLocation(NextMission(current));
    if (auto* t = _headerText.Get()) {
        t->text = TextPresets::GetLocalizationByRaceEndReason(c.EndReason, number, c.StarsCount);
        // A delivery without damage gets the larger headline; anything above 0 falls back to the
        // size the layout was built with.
        t->fontSize = c.PackageDamage() <= 0 ? 68.f : 48.f;
    }
    if (auto* t = _planetNameText.Get()) t->text = TextPresets::GetLocalization(InGameText::MISSION_N, number);
    if (auto* t = _buttonTexts[FinishButton::Continue].Get()) t->text = TextPresets::GetLocalization(InGameText::MISSION_N, nextNumber);
    if (auto* t = _failReasonText.Get()) t->text = TextPresets::GetEnumValueLocalization(c.EndReason);
    if (auto* t = _raceTimeText.Get())
        t->text = TextPresets::GetLocalization(InGameText::TIME_LABEL) + " " + Utils::TextFormatter::FormatDate(c.RaceTime);
    // A tip is drawn for a win as well, although Open hides its label then; _tipTag is therefore
    // set for each outcome.
    switch (c.EndReason) {
        case RaceEndReason::Finish: _tipTag = Draw(TextPresets::RaceFinishTips); break;
        case RaceEndReason::FuelEmpty: _tipTag = Draw(TextPresets::FuelEmptyTips); break;
        case RaceEndReason::MissingCargoOrPackage: _tipTag = Draw(TextPresets::MissingCargoTips); break;
        case RaceEndReason::PilotDown:
        case RaceEndReason::CriticalAltitudeUp:
        case RaceEndReason::CriticalAltitudeDown: _tipTag = Draw(TextPresets::PilotDownTips); break;
        default: {
            const std::vector<std::string>* lists[] = {&TextPresets::PilotDownTips, &TextPresets::FuelEmptyTips,
                                                       &TextPresets::MissingCargoTips};
            // The list is drawn first and the tip second, so the three lists have equal chances
            // however many tips they hold. The bounds 0 and 2 are both included.
            _tipTag = Draw(*lists[std::uniform_int_distribution<int>(0, 2)(TipRandom())]);
        }
    }
    if (auto* t = _extraHeaderText.Get()) t->text = TextPresets::GetLocalization(_tipTag);
}

void RaceStatsWindow::InitTextFields() {
    // Captions that stay the same from race to race. The continue caption carries a mission number
    // and the share caption an amount, so SetText and Open write those.
    auto set = [this](FinishButton b, InGameText key) {
        if (auto* t = _buttonTexts[b].Get()) t->text = TextPresets::GetLocalization(key);
    };
    set(FinishButton::FastRestart, InGameText::FAST_RESTART);
    set(FinishButton::SelectMission, InGameText::SELECT_MISSION);
    set(FinishButton::RestartWithConstructorLoss, InGameText::OK);
    set(FinishButton::RestartWithConstructorWin, InGameText::RESTART);
    if (auto* t = _rewardHeaderText.Get()) t->text = TextPresets::GetLocalization(InGameText::REWARD);
    if (auto* t = _hintHeaderText.Get()) t->text = TextPresets::GetLocalization(InGameText::HINT);
}

void RaceStatsWindow::SetIsCompleteProperties(bool isMissionComplete) {
    for (auto& p : _textParticles) Show(p.Get(), isMissionComplete);
}

void RaceStatsWindow::SetRaceProperties() {
    const auto& c = *_raceEndConfig;
    if (auto* t = _cargoDamageText.Get()) t->text = TextPresets::GetLocalization(InGameText::CARGO_DAMAGE_N, c.PackageDamage());
    // The rows arrive in the order coins, first win, three stars, and the array below must match
    // it. A card missing from the layout is skipped without moving the others.
    auto rows = RaceStatsRules::RewardRows(c);
    RewardContainer* named[3] = {_collectedCoinsRow.Get(), _firstWinRow.Get(), _threeStarsRow.Get()};
    for (int i = 0; i < 3; ++i)
        if (named[i]) {
            // SetContent must run first: it fills Rewards with the single reward and works out
            // Flies from its type, and the next two lines then put the full grant in place of
            // these defaults.
            named[i]->SetContent(rows[i].HeaderKey, rows[i].Text, rows[i].Reward, rows[i].Claimed, rows[i].InLastRace);
            named[i]->Rewards = rows[i].Rewards;
            named[i]->Flies = rows[i].Flies();
        }
}

// ---- window: actions

void RaceStatsWindow::InitButtons() {
    // Adds the handler and stores its removal in WindowActiveSubscriber, since the handlers
    // capture this window. The removal holds the button by reference because the button may be
    // destroyed before the subscriber is disposed.
    auto bind = [this](eui::Button* b, std::function<void()> f) {
        if (!b) return;
        const auto token = b->onClick.Add(std::move(f));
        engine::Ref<eui::Button> ref(b);
        WindowActiveSubscriber.Add(engine::rx::Disposable::Create([ref, token] {
            if (auto* button = ref.Get()) button->onClick.Remove(token);
        }));
    };
    bind(_buttons[FinishButton::Continue].Get(), [this] { OnCloseBeginClick(CloseTarget::NextMission); });
    bind(_buttons[FinishButton::FastRestart].Get(), [this] { OnCloseBeginClick(CloseTarget::Restart); });
    bind(_buttons[FinishButton::SelectMission].Get(), [this] { OnCloseBeginClick(CloseTarget::SelectMission); });
    bind(_buttons[FinishButton::RestartWithConstructorLoss].Get(), [this] { OnCloseBeginClick(CloseTarget::Constructor); });
    bind(_buttons[FinishButton::RestartWithConstructorWin].Get(), [this] { OnCloseBeginClick(CloseTarget::Constructor); });
    bind(_finishAdButton.Get(), [this] { OnFinishAdClick(); });
    bind(_buttons[FinishButton::Share].Get(), [this] { OnShareClick(); });
    bind(_fullscreenButton.Get(), [this] { OnFullscreenButtonClicked(); });
    // A finished advert switches this button off, so it is made usable again when the handlers are
    // bound.
    if (auto* b = _finishAdButton.Get()) b->SetInteractable(true);
}

void RaceStatsWindow::OnCloseBeginClick(CloseTarget target) {
    // Whatever is still flying or was granted without a flight: the next screen's counters show
    // the wallet.
    CurrencyManager::SyncAllCurrencyBarBalance();
    // The base method is named explicitly. The window's own Close leads back to this method and
    // would pick a target of its own in place of the button's.
    ViewUI::Close();
    OnCloseClickFinish(target);
}

void RaceStatsWindow::OnCloseClickFinish(CloseTarget target) {
    // The state request goes out first and the missions window opens after it, on top of whatever
    // the new state brings.
    RequestState(RaceStatsRules::StateOf(target));
    if (target == CloseTarget::SelectMission) {
        if (S().OpenWindow) S().OpenWindow(Flow::UiWindows::Missions);
        else if (auto* m = UIManager::Instance()) m->OpenWindow(Flow::UiWindows::Missions);
    }
}

void RaceStatsWindow::Close() {
    if (!_isActive) return;  // closed already: no second state request
    CurrencyManager::SyncAllCurrencyBarBalance();
    // The continue button belongs to a win even while the presentation has not shown it yet, so
    // the back key leads to the next mission after a win however early it is pressed.
    auto* cont = _buttons[FinishButton::Continue].Get();
    const bool won = _raceEndConfig && _raceEndConfig->IsWin();
    // The continue button's visibility is a second sign of a win, used when the result doesn't
    // already say so.
    OnCloseBeginClick(RaceStatsRules::BackTarget(won || (cont && cont->GetGameObject()->ActiveInHierarchy())));
}

void RaceStatsWindow::OnFinishAdClick() {
    if (_adSuccess) return;  // doubled already in this opening
    // The advert finishes later, when the window may be gone, so the callback holds a reference
    // and checks it. Without a hook a click does nothing and the button stays usable.
    engine::Ref<RaceStatsWindow> self(this);
    auto success = [self] {
        auto* w = self.Get();
        if (!w || w->_adSuccess) return;  // a late or repeated advert result grants nothing
        if (auto* b = w->_finishAdButton.Get()) b->SetInteractable(false);
        // Both flags are set before the two calls: _adSuccess blocks a second grant, and
        // OnAdVideoFinished checks it before it touches the result.
        w->_adFinished = w->_adSuccess = true;
        w->OnAdRewardedSuccess();
        w->OnAdVideoFinished();
    };
    if (S().ShowRewardedVideo) S().ShowRewardedVideo(success);
}

void RaceStatsWindow::OnAdRewardedSuccess() {
    engine::log::Info("RaceStatsWindow : OnAdRewardedSuccess");
    _adSuccess = true;
    engine::log::Info("RaceStatsWindow : OnAdRewardedSuccess, _adFinished true, sending request to server");
    // The race's coins are granted once more, which doubles them: 30 coins won bring another 30.
    const int coins = _raceEndConfig->CoinsRewarded;
    const std::vector<CurrencyItem> grant{{coins, CurrencyTypes::COINS}};
    if (S().GrantAdvertCoins) S().GrantAdvertCoins(grant);
    else if (auto* p = Data::UserProgress::Instance()) p->AdGetDoubleCurrencies(grant);
    auto* fx = Fx::UIFxManager::Instance();
    auto* icon = _finishAdCoinIcon.Get();
    // The grant is already made at this point, so leaving here skips just the flight. The shown
    // balance then catches up when the window closes and the bars are synchronised.
    if (!fx || !icon || coins <= 0) return;
    std::vector<std::function<void()>> arrivals;
    // One arrival callback per coin, each worth 1, so the counter has risen by exactly the granted
    // amount once they have all run. For 30 coins that makes 30 callbacks.
    for (int i = 0; i < coins; ++i)
        arrivals.push_back([] { CurrencyManager::GetCurrency(CurrencyTypes::COINS).IncrementVisualBalance(1); });
    auto* r = eui::RectOf(icon->GetGameObject());
    fx->GetSequence(fx->Storage.GetCoinsConfig(r->Size(), r->WorldBounds().Center(), coins, fx->TargetOf(CurrencyTypes::COINS),
                                                std::move(arrivals)))
        .Play();
}

void RaceStatsWindow::OnAdVideoFinished() {
    engine::log::Info("RaceStatsWindow : OnAdVideoFinished");
    _adFinished = true;
    // The end of a video alone earns nothing; the result is touched only if the reward was
    // confirmed before.
    if (_adSuccess) {
        engine::log::Info("RaceStatsWindow : OnAdVideoFinished, _adSuccess true, animating adCoins!");
        _raceEndConfig->ReInitValueBeforeAdding();
    }
}

void RaceStatsWindow::OnShareClick() {
    // Asked again at the click, since the answer may have changed after Open read it.
    if (!CanShare() || !S().ShareRecord) return;
    engine::Ref<RaceStatsWindow> self(this);
    // Hiding the button and granting the coins wait for the callback, so a share that doesn't
    // report back leaves both undone. The callback does nothing once the window is destroyed.
    S().ShareRecord([self] {
        auto* w = self.Get();
        if (!w) return;
        Show(w->_buttons[FinishButton::Share], false);
        const std::vector<CurrencyItem> grant{{ShareRewardCoins, CurrencyTypes::COINS}};
        if (S().GrantShareCoins) S().GrantShareCoins(grant);
        else if (auto* p = Data::UserProgress::Instance()) p->GetByteDanceShareReward(grant);
    });
}

void RaceStatsWindow::ShowInterstitialUnlessFirstMission() {
    // No full-screen advert after the mission with this id. The comparison uses the current
    // mission, not the one the continue button leads to.
    if (CurrentMissionId() == "l1_m1") return;
    if (S().ShowInterstitial) S().ShowInterstitial();
}

// ---- window: staged presentation

namespace {

// The object's local scale to `to` over d, with the engine's default ease unless one is set.
engine::tween::TweenOf<Vector3> ScaleTween(GameObject* o, Vector3 to, float d) {
    // The tween keeps the plain transform pointer, so the object must live for as long as the
    // tween runs.
    auto* t = o->GetTransform();
    return Tweens::To<Vector3>([t] { return t->LocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, to, d);
}
Vector3 Uniform(float s) { return {s, s, s}; }

}  // namespace

// Maps a step to its list of skip functions. The null for other steps is what makes a tap harmless
// once the presentation is complete.
std::vector<TweenSequenceHelper::SkipFunction>* RaceStatsWindow::InterruptsOf(AnimationStep step) {
    switch (step) {
        case AnimationStep::BarAndInfo: return &_animationStepBarAndInfo;
        case AnimationStep::Reward: return &_animationStepReward;
        case AnimationStep::Bottom: return &_animationStepBottom;
        default: return nullptr;
    }
}

// The function is filed under the step that is current now, so a routine must set _animationStep
// before it registers. In a step without a list it is dropped.
void RaceStatsWindow::SetCallbackFullscreenButton(TweenSequenceHelper::SkipFunction f) {
    if (auto* list = InterruptsOf(_animationStep)) list->push_back(std::move(f));
}

void RaceStatsWindow::OnFullscreenButtonClicked() {
    _lastAnimationInterrupt = InterruptsOf(_animationStep);
    if (!_lastAnimationInterrupt) return;
    // A copy: completing a stage may move the routine on, which may add to a list.
    const auto callbacks = *_lastAnimationInterrupt;
    for (const auto& f : callbacks)
        if (f) f();
    _lastAnimationInterrupt = nullptr;
}

void RaceStatsWindow::PlayWinAnimation() {
    // Two routines at once would scale and hide the same objects against each other, so a running
    // one is stopped before the new one starts.
    if (_routine) StopRoutine(_routine);
    _routine = StartRoutine(AnimationSequenceWin(this));
}

void RaceStatsWindow::PlayLoseAnimation() {
    if (_routine) StopRoutine(_routine);
    _routine = StartRoutine(AnimationSequenceLose(this));
}

// Hides what the sequences later bring in one by one, after Open has already shown it in its final
// state. It must run before the first sequence plays, or the finished content would flash up and
// then grow in again.
void RaceStatsWindow::AnimationInit(bool isFinish) {
    if (auto* s = _starsContainer.Get()) {
        // Puts the stars where their entrance begins; StarsContainerAnimationWinSequence later
        // carries them to their resting place at full size.
        eui::RectOf(s)->SetAnchoredPosition(_starsContainerStartPosition);
        SetScale(s, _starsContainerStartScale);
    }
    for (auto* list : {&_fadedStars, &_earnedStars, &_shineStars, &_frontLightStars})
        for (auto& o : *list) Show(o.Get(), false);
    Show(_headerText, false);
    Show(_headerShine, false);
    Show(_extraHeaderText, false);
    Show(_planetNameText, false);
    Show(_raceTimeText, false);
    Show(_cargoDamageText, false);
    // The glows rest until the stars have lit up again.
    for (auto* bump : {_shineScaleAnimation.Get(), _frontLightScaleAnimation.Get()})
        if (bump) {
            // The bump loops without end, so it has to be killed before the layer's scale is
            // reset; a live tween would overwrite the 1 at its next step.
            bump->Kill();
            if (auto* r = bump->_uiContainerToScale.Get()) r->GetTransform()->SetLocalScale({1, 1, 1});
        }
    Show(_rewardHeaderText, false);
    for (auto& r : _rewardRows) Show(r, false);
    // The same list that Open switched on. ButtonsSequence asks for it again at the end and brings
    // these exits back.
    for (auto* b : GetFinishButtons(isFinish)) b->GetGameObject()->SetActive(false);
    Show(_finishAdButton, false);
}

Sequence RaceStatsWindow::FadedStarsAnimationWinSequence() {
    auto s = Tweens::NewSequence();
    for (auto& ref : _fadedStars) {
        GameObject* star = ref.Get();
        if (!star) continue;
        // The target scale is read while the sequence is built, because the callback sets the
        // scale to 0 once it plays.
        const Vector3 built = star->GetTransform()->LocalScale();
        auto one = Tweens::NewSequence();
        one.AppendCallback([star] {
            star->SetActive(true);
            SetScale(star, 0);
        });
        one.Append(ScaleTween(star, built, _starPunchDuration).SetEase(_starPunchEasing));
        // Join lets the faded stars grow together. They appear in full number, also where an
        // earned star will soon cover one, so the player sees three places before the count
        // begins.
        s.Join(one);
    }
    return s;
}

Sequence RaceStatsWindow::StarsAnimationWinSequence(int stars) {
    auto s = Tweens::NewSequence();
    // Stops at the smaller of the star count and the number of built stars. Glow and sparkle lists
    // may be shorter; a missing one is left out and the star still plays.
    for (int i = 0; i < stars && i < int(_earnedStars.size()); ++i) {
        GameObject* star = _earnedStars[i].Get();
        GameObject* shine = i < int(_shineStars.size()) ? _shineStars[i].Get() : nullptr;
        GameObject* front = i < int(_frontLightStars.size()) ? _frontLightStars[i].Get() : nullptr;
        if (!star) continue;
        // Scales are taken now as targets, before the callback shrinks the pictures. The star
        // starts from _starStartScale while its glow and sparkle start from 0.
        const Vector3 starScale = star->GetTransform()->LocalScale();
        const Vector3 shineScale = shine ? shine->GetTransform()->LocalScale() : Vector3{};
        const Vector3 frontScale = front ? front->GetTransform()->LocalScale() : Vector3{};
        auto one = Tweens::NewSequence();
        const float start = _starStartScale;
        one.AppendCallback([star, shine, front, start] {
            star->SetActive(true);
            SetScale(star, start);
            for (auto* o : {shine, front})
                if (o) o->SetActive(true), SetScale(o, 0);
        });
        one.Append(ScaleTween(star, starScale, _starPunchDuration).SetEase(_starPunchEasing));
        // The star lights up white and settles into its colour.
        if (auto* material = star->GetComponent<UIMaterialPropertyHandler>()) {
            engine::Ref<UIMaterialPropertyHandler> ref(material);
            // Runs beside the scaling and is copied to the overlay by MaterialFloatOverlay. It
            // ends at 0, so the star is left in its own colour.
            one.Join(Tweens::Value(1, 0, _starPunchDuration, [ref](float v) {
                if (auto* m = ref.Get()) m->SetFloat(v);
            }));
        }
        if (shine) one.Join(ScaleTween(shine, shineScale, _starPunchDuration));
        if (front) one.Join(ScaleTween(front, frontScale, _starPunchDuration));
        // Append plays the stars one after another. The parts of one star all last
        // _starPunchDuration, so three stars take three times that.
        s.Append(one);
    }
    return s;
}

Sequence RaceStatsWindow::StarsContainerAnimationWinSequence() {
    auto s = Tweens::NewSequence();
    if (auto* c = _starsContainer.Get()) {
        auto* r = eui::RectOf(c);
        // Position and scale share duration and ease, so the group arrives and reaches full size
        // at the same moment.
        s.Append(Tweens::To<Vector2>([r] { return r->anchoredPosition; }, [r](const Vector2& v) { r->SetAnchoredPosition(v); },
                                     _starsContainerFinalPosition, _starsContainerFinalDuration)
                     .SetEase(_starsContainerFinalEase));
        s.Join(ScaleTween(c, Uniform(1), _starsContainerFinalDuration).SetEase(_starsContainerFinalEase));
    }
    return s;
}

Sequence RaceStatsWindow::HeaderAnimationWinSequence() {
    auto s = Tweens::NewSequence();
    GameObject* header = _headerText.Get() ? _headerText->GetGameObject() : nullptr;
    engine::Ref<eui::Image> shine = _headerShine;
    const float railStart = _headerShineAnchorXRail.x;
    const int burst = _headerParticlesBurst;
    // The preparation is held back until the stars have settled. The glint is put at the start of
    // its rail with alpha 0 and stays unseen until ShineAnimationWinSequence fades it in; the
    // sparks burst at the moment the headline begins to grow.
    s.AppendCallback([this, header, shine, railStart, burst] {
        if (header) header->SetActive(true), SetScale(header, 0);
        if (auto* image = shine.Get()) {
            image->GetGameObject()->SetActive(true);
            image->color = {1, 1, 1, 0};
            eui::RectOf(image->GetGameObject())->SetAnchoredPosition({railStart, 0});
        }
        for (auto& p : _headerParticles)
            if (auto* system = p.Get()) system->Emit(burst);
    });
    if (header) s.Append(ScaleTween(header, Uniform(1), _headerDuration));
    return s;
}

void RaceStatsWindow::StartScaleBumps() {
    for (auto* bump : {_shineScaleAnimation.Get(), _frontLightScaleAnimation.Get()}) {
        if (!bump) continue;
        // A bump still running from before would fight the new one over the same scale. The new
        // one swings back and forth without end, until AnimationInit kills it.
        bump->Kill();
        bump->DoSizeAnimation(EaseType::InOutQuad, EaseType::InOutQuad, 1)
            .SetLoops(-1, engine::tween::LoopType::Yoyo)
            .Play();
    }
}

Sequence RaceStatsWindow::ShineAnimationWinSequence(int stars) {
    auto s = Tweens::NewSequence();
    const float half = _headerShineDuration / 2;
    if (auto* image = _headerShine.Get()) {
        auto* r = eui::RectOf(image->GetGameObject());
        engine::Ref<eui::Image> ref(image);
        auto alpha = [ref](float a) {
            if (auto* i = ref.Get()) i->SetAlpha(a);
        };
        // The glint moves along x and keeps its y. With a duration of 1 it fades in from 0 to 0.5,
        // reaches the end of the rail at 1 and fades out there until 1.5; the fade-out needs
        // Insert because Join would start it together with the movement.
        s.Append(Tweens::To<float>([r] { return r->anchoredPosition.x; },
                                   [r](const float& x) { r->SetAnchoredPosition({x, r->anchoredPosition.y}); },
                                   _headerShineAnchorXRail.y, _headerShineDuration));
        s.Join(Tweens::Value(0, 1, half, alpha));
        s.Insert(_headerShineDuration, Tweens::Value(1, 0, half, alpha));
    }
    const float pulse = _headerDuration / 2;
    for (int i = 0; i < stars && i < int(_shineStars.size()); ++i)
        for (GameObject* o : {_shineStars[i].Get(), i < int(_frontLightStars.size()) ? _frontLightStars[i].Get() : nullptr}) {
            if (!o) continue;
            // One beat up to _shineScale and back to 1, half of _headerDuration each way.
            // Inserting at 0 makes the earned stars beat together while the glint is running.
            auto beat = Tweens::NewSequence();
            beat.Append(ScaleTween(o, _shineScale, pulse));
            beat.Append(ScaleTween(o, Uniform(1), pulse));
            s.Insert(0, beat);
        }
    // The bumps run on once the pulses are over, with or without stars.
    s.InsertCallback(stars > 0 ? _headerDuration : 0, [this] { StartScaleBumps(); });
    return s;
}

Sequence RaceStatsWindow::GetMissionInfo(bool showTimer) {
    auto s = Tweens::NewSequence();
    const bool damage = _raceEndConfig->PackageDamage() > 0;
    s.AppendCallback([this, damage] {
        // All three lines are set to scale 0, including the race time when showTimer is false.
        // After a loss that label is therefore active but stays at scale 0 and isn't seen.
        for (auto* t : {_planetNameText.Get(), _raceTimeText.Get(), _cargoDamageText.Get()})
            if (t) SetScale(t->GetGameObject(), 0);
        Show(_planetNameText, true);
        Show(_raceTimeText, true);
        Show(_cargoDamageText, damage);
    });
    // Appended in turn, so the lines grow one after another: mission, then damage if there is
    // some, then time. An undamaged cargo costs no waiting time because its tween isn't added.
    auto grow = [&](eui::Text* t) {
        if (t) s.Append(ScaleTween(t->GetGameObject(), Uniform(1), _missionInfoDuration).SetEase(_missionInfoEase));
    };
    grow(_planetNameText.Get());
    if (damage) grow(_cargoDamageText.Get());
    if (showTimer) grow(_raceTimeText.Get());
    return s;
}

void RaceStatsWindow::FlyRow(RewardContainer* row) {
    auto* fx = Fx::UIFxManager::Instance();
    // A row whose list is empty falls back to its single reward, so a row filled by SetContent
    // alone would fly as well.
    const std::vector<CurrencyItem> rewards = row->Rewards.empty() ? std::vector<CurrencyItem>{row->Reward} : row->Rewards;
    for (const CurrencyItem& reward : rewards) {
        if (reward.Price <= 0) continue;
        // Without the effects manager no flight can report an arrival, so the shown balance rises
        // at once and the counter still ends up right.
        if (!fx) {
            CurrencyManager::GetCurrency(reward.CurrencyType).IncrementVisualBalance(reward.Price);
            continue;
        }
        // The row's own currency flies as the row's icon; the rest of the grant as currency rewards.
        auto config = reward.CurrencyType == CurrencyTypes::KEYCARDS
                          ? fx->Storage.GetRaceStatsRewardConfig(
                                reward, row->IconItemSize(), row->IconItemPosition(), fx->TargetOf(reward.CurrencyType),
                                {[reward] { CurrencyManager::GetCurrency(reward.CurrencyType).IncrementVisualBalance(reward.Price); }})
                          : fx->Storage.GetCurrencyRewardConfig(reward, row->IconItemPosition(), fx->TargetOf(reward.CurrencyType), {});
        fx->GetSequence(std::move(config)).Play();
    }
}

Sequence RaceStatsWindow::GetMissionRewardsSequence() {
    auto s = Tweens::NewSequence();
    if (auto* h = _rewardHeaderText.Get()) {
        GameObject* o = h->GetGameObject();
        s.AppendCallback([o] { o->SetActive(true); });
    }
    for (auto& ref : _rewardRows) {
        RewardContainer* row = ref.Get();
        if (!row) continue;
        GameObject* o = row->GetGameObject();
        // A reward collected in an earlier race. The row is hidden and skipped with continue, so
        // it adds no pause to the sequence either.
        if (row->IsClaimed && row->IsTransparent) {
            s.AppendCallback([o] { o->SetActive(false); });
            continue;
        }
        s.AppendCallback([o] {
            o->SetActive(true);
            SetScale(o, 0);
        });
        s.Append(ScaleTween(o, Uniform(1), _rewardScaleDuration));
        // The part for a reward won in this race: the mark lands from scale 1.5, the icon swells
        // while its flash rises, the flight leaves at the peak, and the icon shrinks back while
        // the flash fades. A row that doesn't fly, such as one that brings coins by SetContent's
        // rule, keeps its mark without this part.
        if (row->IsClaimed && !row->IsTransparent && row->Flies) {
            engine::Ref<RewardContainer> kept(row);
            auto fill = [kept](float v) {
                if (auto* r = kept.Get()) r->SetFill(v);
            };
            s.AppendCallback([row] { row->HideCheckmark(); });
            s.Append(row->GetCheckmarkSequence(1.5f, _rewardMarkDuration, _rewardMarkEase));
            s.AppendInterval(_rewardImageDelay);
            s.Append(row->GetRewardImageSequence(Uniform(1), _rewardImageScale, _rewardImageScaleDuration, _rewardImageScaleEase));
            s.Join(Tweens::Value(0, 1, _rewardImageScaleDuration, fill).SetEase(_rewardImageScaleEase));
            // Placed between the two icon tweens so that the flight leaves when the icon is at its
            // largest; the position and size for the flight are read at that moment.
            s.AppendCallback([this, row] { FlyRow(row); });
            s.Append(row->GetRewardImageSequence(_rewardImageScale, Uniform(1), _rewardImagePunchDuration, _rewardImagePunchEase));
            s.Join(Tweens::Value(1, 0, _rewardImagePunchDuration, fill).SetEase(_rewardImagePunchEase));
        }
        s.AppendInterval(_rewardRewardDelay);
    }
    return s;
}

Sequence RaceStatsWindow::HeaderAnimationLoseSequence() {
    auto s = Tweens::NewSequence();
    if (auto* g = _failGroup.Get()) {
        const float start = _failedHeaderStartScale;
        // Scales the whole fail group, so badge, reason and icon land as one piece.
        s.AppendCallback([g, start] {
            g->SetActive(true);
            SetScale(g, start);
        });
        s.Append(ScaleTween(g, Uniform(1), _failedHeaderDuration).SetEase(_failedHeaderEase));
    }
    return s;
}

Sequence RaceStatsWindow::ButtonsAnimationLoseSequence() {
    auto s = Tweens::NewSequence();
    if (auto* t = _extraHeaderText.Get()) {
        GameObject* o = t->GetGameObject();
        s.AppendCallback([o] {
            o->SetActive(true);
            SetScale(o, 0);
        });
        s.Append(ScaleTween(o, Uniform(1), _hintScaleDuration).SetEase(_hintScaleEase));
    }
    // The advert container's own state is asked, which Open has set from the rules; the button
    // inside it was hidden by AnimationInit and says nothing about that.
    s.Append(ButtonsSequence(false, _adContainer && _adContainer->ActiveSelf(), _exitButtonDelay));
    return s;
}

Sequence RaceStatsWindow::ButtonsSequence(bool isFinishButtons, bool isAdButton, float exitButtonsDelay) {
    auto s = Tweens::NewSequence();
    auto popIn = [](GameObject* o, float d, EaseType ease) {
        auto one = Tweens::NewSequence();
        one.AppendCallback([o] {
            o->SetActive(true);
            SetScale(o, 0);
        });
        one.Append(ScaleTween(o, Uniform(1), d).SetEase(ease));
        return one;
    };
    // The advert button comes first and alone, and the exits follow after the delay. Without it
    // the delay is left out too, so the exits appear at once.
    if (isAdButton)
        if (auto* b = _finishAdButton.Get()) {
            s.Append(popIn(b->GetGameObject(), _adScaleDuration, _adScaleEase));
            s.AppendInterval(exitButtonsDelay);
        }
    auto all = Tweens::NewSequence();
    // Joined to one group, so the exits pop in together. The list is built for this outcome, the
    // same one Open used to choose and centre them.
    for (auto* b : GetFinishButtons(isFinishButtons)) all.Join(popIn(b->GetGameObject(), _buttonsScaleDuration, _exitScaleEase));
    s.Append(all);
    return s;
}

engine::Routine RaceStatsWindow::AnimationSequenceWin(RaceStatsWindow* self) {
    // Set before the first wait, so a tap is matched to this stage from the start.
    self->_animationStep = AnimationStep::BarAndInfo;
    Show(self->_fullscreenButton, true);
    const int stars = self->_raceEndConfig->StarsCount;
    self->AnimationInit(true);
    // The window's own open animation plays first: its time when it has one, the window's otherwise.
    const auto* opening = self->UiAnimation();
    co_await engine::WaitForSeconds(opening ? opening->OpenAnimationTime : self->_openAnimationTime);
    {
        auto s = Tweens::NewSequence();
        s.Append(self->FadedStarsAnimationWinSequence());
        s.Append(self->StarsAnimationWinSequence(stars));
        s.AppendInterval(self->_starsContainerFinalDelay);
        s.Append(self->StarsContainerAnimationWinSequence());
        s.AppendInterval(self->_headerDelay);
        s.Append(self->HeaderAnimationWinSequence());
        s.Append(self->ShineAnimationWinSequence(stars));
        s.AppendInterval(self->_starBarDelay);
        // PlayAndWait takes skip first and the registration copies it after that. Registered
        // earlier, it would be an empty function, which the tap handler passes over. Registration
        // also has to come before co_await, or a tap during the stage would find nothing to
        // finish.
        TweenSequenceHelper::SkipFunction skip;
        auto wait = TweenSequenceHelper::PlayAndWait(s, skip);
        self->SetCallbackFullscreenButton(skip);
        co_await wait;
    }
    // Moves on before the next skip function is registered, so that one lands in the list for the
    // rewards. The star counter is brought up to date here, after the stars have been shown or
    // skipped.
    self->_animationStep = AnimationStep::Reward;
    CurrencyManager::GetCurrency(CurrencyTypes::STARS).SyncBarBalance();
    {
        auto s = Tweens::NewSequence();
        s.AppendInterval(self->_missionInfoDelay);
        s.Append(self->GetMissionInfo(true));
        s.Append(self->GetMissionRewardsSequence());
        TweenSequenceHelper::SkipFunction skip;
        auto wait = TweenSequenceHelper::PlayAndWait(s, skip);
        self->SetCallbackFullscreenButton(skip);
        co_await wait;
    }
    // No skip function is registered for this step, so taps don't shorten the pause or the
    // entrance of the exits.
    self->_animationStep = AnimationStep::Bottom;
    co_await engine::WaitForSeconds(self->_buttonTimeDuration);
    co_await TweenSequenceHelper::PlayAndWait(
        self->ButtonsSequence(true, self->_adContainer && self->_adContainer->ActiveSelf(), self->_exitButtonDelay));
    // The tap catcher goes after the exits have finished popping in; from here on the window waits
    // for one of them.
    Show(self->_fullscreenButton, false);
    self->_animationStep = AnimationStep::Completed;
}

engine::Routine RaceStatsWindow::AnimationSequenceLose(RaceStatsWindow* self) {
    self->_animationStep = AnimationStep::BarAndInfo;
    Show(self->_fullscreenButton, true);
    self->AnimationInit(false);
    {
        // The header and the mission line run by themselves; a tap completes the rows only.
        auto header = Tweens::NewSequence();
        header.Append(self->HeaderAnimationLoseSequence());
        header.Append(self->GetMissionInfo(false));
        // Started without being awaited, so headline and cards begin at the same time.
        header.Play();
        TweenSequenceHelper::SkipFunction skip;
        auto wait = TweenSequenceHelper::PlayAndWait(self->GetMissionRewardsSequence(), skip);
        // The step is still BarAndInfo, so the cards' skip function is filed there; a loss doesn't
        // pass through the Reward step.
        self->SetCallbackFullscreenButton(skip);
        co_await wait;
    }
    self->_animationStep = AnimationStep::Bottom;
    co_await engine::WaitForSeconds(self->_buttonTimeDuration);
    // Brings in the tip, then the advert button if its row is shown, then the exits, and waits
    // until the last has settled.
    co_await TweenSequenceHelper::PlayAndWait(self->ButtonsAnimationLoseSequence());
    Show(self->_fullscreenButton, false);
    self->_animationStep = AnimationStep::Completed;
}

}  // namespace Zelv::UI
