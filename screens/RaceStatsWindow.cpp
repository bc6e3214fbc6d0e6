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

std::mt19937& TipRandom() {
    static std::mt19937 rng{std::random_device{}()};
    return rng;
}

const std::string& Draw(const std::vector<std::string>& list) {
    return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(TipRandom())];
}

void Show(GameObject* o, bool on) {
    if (o) o->SetActive(on);
}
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
    IsClaimed = claimed;
    IsTransparent = !inLastRace;
    Reward = reward;
    Rewards = {reward};
    Flies = reward.CurrencyType != CurrencyTypes::COINS;
    if (auto* t = _uiTextHeader.Get()) t->text = TextPresets::GetLocalization(TextPresets::ToLowerAscii(headerKey));
    if (auto* t = _uiTextReward.Get()) t->text = rewardText;
    if (auto* i = _uiIconItem.Get()) i->SetSprite(SpriteHelperUI::Default().GetCurrencyImage(reward.CurrencyType));
    if (auto* c = _uiIconCheckmark.Get()) {
        c->GetGameObject()->SetActive(claimed);
        SetScale(c->GetGameObject(), 1);
    }
    if (auto* g = _canvasGroup.Get()) g->alpha = inLastRace ? 1.f : _transparentPercent;
}

void RewardContainer::HideCheckmark() {
    if (auto* c = _uiIconCheckmark.Get()) SetScale(c->GetGameObject(), 0);
}

Sequence RewardContainer::GetCheckmarkSequence(float startScale, float duration, EaseType ease) {
    auto s = Tweens::NewSequence();
    if (auto* c = _uiIconCheckmark.Get()) {
        GameObject* o = c->GetGameObject();
        s.AppendCallback([o, startScale] { SetScale(o, startScale); });
        s.Append(ScaleTo(o, 1, duration, ease));
    }
    return s;
}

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

void RequestState(GameModes::GameModeState state) {
    if (S().SetGameState) return S().SetGameState(state);
    if (auto* m = GameModes::GameModeManager::Instance()) m->SetGameState(state);
}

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

bool CanShare() { return S().CanShare && S().CanShare(); }

int PositionInLocation(const std::string& id) {
    if (S().PositionInLocation) return S().PositionInLocation(id);
    return Data::GameLocationsManager::Instance().GetPositionInLocation(id);
}

std::string NextMission(const std::string& id) {
    if (S().NextMission) return S().NextMission(id);
    auto next = Data::GameLocationsManager::Instance().GetNextMission(id);
    return next ? next->ID() : id;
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
    if (!record) throw std::bad_cast();
    _raceEndConfig = std::move(record);
}

std::vector<eui::Button*> RaceStatsWindow::GetFinishButtons(bool isFinish) {
    const bool repeats = _raceEndConfig && RaceStatsRules::RunRepeatsItself(*_raceEndConfig);
    const auto ids = RaceStatsRules::GetFinishButtons(isFinish, HasFirstMissionOnly(), _canShare, repeats);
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
        auto* r = b == share ? nullptr : eui::RectOf(b->GetGameObject());
        if (!r) continue;
        auto home = _buttonHomeX.try_emplace(b, r->anchoredPosition.x).first->second;
        const float half = r->sizeDelta.x / 2;
        left = any ? std::min(left, home - half) : home - half;
        right = any ? std::max(right, home + half) : home + half;
        any = true;
        row.push_back(r);
    }
    const float shift = -(left + right) / 2;
    for (auto* r : row) {
        auto* b = r->GetGameObject()->GetComponent<eui::Button>();
        r->SetAnchoredPosition({_buttonHomeX[b] + shift, r->anchoredPosition.y});
    }
}

void RaceStatsWindow::Open(bool isForce) {
    if (!_raceEndConfig) throw std::logic_error("RaceStatsWindow opened without a race result");
    auto& c = *_raceEndConfig;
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
    for (auto* b : GetFinishButtons(!won)) b->GetGameObject()->SetActive(false);
    for (auto* b : GetFinishButtons(won)) b->GetGameObject()->SetActive(true);
    CentreFinishButtons(GetFinishButtons(won));
    Show(_headerText, won);
    Show(_extraHeaderText, !won);
    WindowUI::Open(isForce);
    ShowInterstitialUnlessFirstMission();
    _interrupts.clear();
    if (_routine) StopRoutine(_routine);
    _routine = {};
    if (_skipAnimations) {
        _animationStep = AnimationStep::Completed;
        Show(_fullscreenButton, false);
        return;
    }
    _routine = StartRoutine(won ? AnimationSequenceWin(this) : AnimationSequenceLose(this));
}

void RaceStatsWindow::SetStars() {
    const auto& c = *_raceEndConfig;
    for (size_t i = 0; i < _fadedStars.size(); ++i) {
        Show(_fadedStars[i].Get(), int(i) >= c.StarsCount);
        if (i < _earnedStars.size()) Show(_earnedStars[i].Get(), int(i) < c.StarsCount);
    }
    RaceStatsRules::AddEarnedStars(c, int(_fadedStars.size()), _skipAnimations);
}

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
        t->fontSize = c.PackageDamage() <= 0 ? 68.f : 48.f;
    }
    if (auto* t = _planetNameText.Get()) t->text = TextPresets::GetLocalization(InGameText::MISSION_N, number);
    if (auto* t = _buttonTexts[FinishButton::Continue].Get()) t->text = TextPresets::GetLocalization(InGameText::MISSION_N, nextNumber);
    if (auto* t = _failReasonText.Get()) t->text = TextPresets::GetEnumValueLocalization(c.EndReason);
    if (auto* t = _raceTimeText.Get())
        t->text = TextPresets::GetLocalization(InGameText::TIME_LABEL) + " " + Utils::TextFormatter::FormatDate(c.RaceTime);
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
            _tipTag = Draw(*lists[std::uniform_int_distribution<int>(0, 2)(TipRandom())]);
        }
    }
    if (auto* t = _extraHeaderText.Get()) t->text = TextPresets::GetLocalization(_tipTag);
}

void RaceStatsWindow::InitTextFields() {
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
    auto rows = RaceStatsRules::RewardRows(c);
    RewardContainer* named[3] = {_collectedCoinsRow.Get(), _firstWinRow.Get(), _threeStarsRow.Get()};
    for (int i = 0; i < 3; ++i)
        if (named[i]) {
            named[i]->SetContent(rows[i].HeaderKey, rows[i].Text, rows[i].Reward, rows[i].Claimed, rows[i].InLastRace);
            named[i]->Rewards = rows[i].Rewards;
            named[i]->Flies = rows[i].Flies();
        }
}

// ---- window: actions

void RaceStatsWindow::InitButtons() {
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
    if (auto* b = _finishAdButton.Get()) b->SetInteractable(true);
}

void RaceStatsWindow::OnCloseBeginClick(CloseTarget target) {
    // Whatever is still flying or was granted without a flight: the next screen's counters show
    // the wallet.
    CurrencyManager::SyncAllCurrencyBarBalance();
    ViewUI::Close();
    OnCloseClickFinish(target);
}

void RaceStatsWindow::OnCloseClickFinish(CloseTarget target) {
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
    OnCloseBeginClick(RaceStatsRules::BackTarget(won || (cont && cont->GetGameObject()->ActiveInHierarchy())));
}

void RaceStatsWindow::OnFinishAdClick() {
    if (_adSuccess) return;  // doubled already in this opening
    engine::Ref<RaceStatsWindow> self(this);
    auto success = [self] {
        auto* w = self.Get();
        if (!w || w->_adSuccess) return;  // a late or repeated advert result grants nothing
        if (auto* b = w->_finishAdButton.Get()) b->SetInteractable(false);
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
    const int coins = _raceEndConfig->CoinsRewarded;
    const std::vector<CurrencyItem> grant{{coins, CurrencyTypes::COINS}};
    if (S().GrantAdvertCoins) S().GrantAdvertCoins(grant);
    else if (auto* p = Data::UserProgress::Instance()) p->AdGetDoubleCurrencies(grant);
    auto* fx = Fx::UIFxManager::Instance();
    auto* icon = _finishAdCoinIcon.Get();
    if (!fx || !icon || coins <= 0) return;
    std::vector<std::function<void()>> arrivals;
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
    if (_adSuccess) {
        engine::log::Info("RaceStatsWindow : OnAdVideoFinished, _adSuccess true, animating adCoins!");
        _raceEndConfig->ReInitValueBeforeAdding();
    }
}

void RaceStatsWindow::OnShareClick() {
    if (!CanShare() || !S().ShareRecord) return;
    engine::Ref<RaceStatsWindow> self(this);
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
    if (CurrentMissionId() == "l1_m1") return;
    if (S().ShowInterstitial) S().ShowInterstitial();
}

// ---- window: staged presentation

void RaceStatsWindow::SetCallbackFullscreenButton(TweenSequenceHelper::SkipFunction f) {
    if (_animationStep == AnimationStep::Completed) return;
    _interrupts[_animationStep].push_back(std::move(f));
}

void RaceStatsWindow::OnFullscreenButtonClicked() {
    if (_animationStep == AnimationStep::Completed) return;
    auto list = _interrupts[_animationStep];
    for (auto& f : list)
        if (f) f();
}

void RaceStatsWindow::AnimationInit(bool isFinish) {
    if (auto* s = _starsContainer.Get()) {
        eui::RectOf(s)->anchoredPosition = _starsContainerStartPosition;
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
    Show(_rewardHeaderText, false);
    for (auto& r : _rewardRows) Show(r, false);
    for (auto* b : GetFinishButtons(isFinish)) b->GetGameObject()->SetActive(false);
    Show(_finishAdButton, false);
}

Sequence RaceStatsWindow::StarsSequenceWin(int stars) {
    auto s = Tweens::NewSequence();
    auto faded = Tweens::NewSequence();
    for (auto& f : _fadedStars) faded.Join(PopIn(f.Get(), _starPunchDuration));
    s.Append(faded);
    for (int i = 0; i < stars && i < int(_earnedStars.size()); ++i) {
        GameObject* star = _earnedStars[i].Get();
        GameObject* shine = i < int(_shineStars.size()) ? _shineStars[i].Get() : nullptr;
        auto sub = Tweens::NewSequence();
        const float start = _starStartScale;
        sub.AppendCallback([star, shine, start] {
            star->SetActive(true);
            SetScale(star, start);
            if (shine) shine->SetActive(true), SetScale(shine, 0);
        });
        sub.Append(ScaleTo(star, 1, _starPunchDuration, EaseType::OutQuad));
        if (shine) sub.Join(ScaleTo(shine, 1, _starPunchDuration, EaseType::OutQuad));
        s.Append(sub);
    }
    s.AppendInterval(_starsContainerFinalDelay);
    if (auto* c = _starsContainer.Get()) {
        auto* r = eui::RectOf(c);
        s.Append(Tweens::To<Vector2>([r] { return r->anchoredPosition; }, [r](const Vector2& v) { r->anchoredPosition = v; },
                                     _starsContainerFinalPosition, _starsContainerFinalDuration)
                     .SetEase(EaseType::OutQuad));
        s.Join(ScaleTo(c, 1, _starsContainerFinalDuration, EaseType::OutQuad));
    }
    s.AppendInterval(_headerDelay);
    if (auto* h = _headerText.Get()) s.Append(PopIn(h->GetGameObject(), _headerDuration));
    if (auto* shine = _headerShine.Get()) {
        GameObject* o = shine->GetGameObject();
        s.AppendCallback([o, shine] {
            o->SetActive(true);
            shine->SetAlpha(0);
        });
        s.Append(Tweens::Value(0, 1, _headerDuration, [shine](float a) { shine->SetAlpha(a); }));
    }
    for (int i = 0; i < stars && i < int(_shineStars.size()); ++i) {
        GameObject* shine = _shineStars[i].Get();
        auto pulse = Tweens::NewSequence();
        pulse.Append(ScaleTo(shine, _shineScale, _headerDuration / 2, EaseType::InOutQuad));
        pulse.Append(ScaleTo(shine, 1, _headerDuration / 2, EaseType::InOutQuad));
        s.Join(pulse);
    }
    s.AppendInterval(_starBarDelay);
    return s;
}

Sequence RaceStatsWindow::MissionInfoSequence(bool showTimer) {
    auto s = Tweens::NewSequence();
    const bool damage = _raceEndConfig->PackageDamage() > 0;
    s.AppendCallback([this, damage] {
        for (auto* t : {_planetNameText.Get(), _raceTimeText.Get(), _cargoDamageText.Get()})
            if (t) SetScale(t->GetGameObject(), 0);
        Show(_planetNameText, true);
        Show(_raceTimeText, true);
        Show(_cargoDamageText, damage);
    });
    if (auto* t = _planetNameText.Get()) s.Append(ScaleTo(t->GetGameObject(), 1, _missionInfoDuration));
    if (damage)
        if (auto* t = _cargoDamageText.Get()) s.Append(ScaleTo(t->GetGameObject(), 1, _missionInfoDuration));
    if (showTimer)
        if (auto* t = _raceTimeText.Get()) s.Append(ScaleTo(t->GetGameObject(), 1, _missionInfoDuration));
    return s;
}

void RaceStatsWindow::FlyRow(RewardContainer* row) {
    auto* fx = Fx::UIFxManager::Instance();
    const std::vector<CurrencyItem> rewards = row->Rewards.empty() ? std::vector<CurrencyItem>{row->Reward} : row->Rewards;
    for (const CurrencyItem& reward : rewards) {
        if (reward.Price <= 0) continue;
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

Sequence RaceStatsWindow::RewardRowsSequence() {
    auto s = Tweens::NewSequence();
    if (auto* h = _rewardHeaderText.Get()) {
        GameObject* o = h->GetGameObject();
        s.AppendCallback([o] { o->SetActive(true); });
    }
    for (auto& ref : _rewardRows) {
        RewardContainer* row = ref.Get();
        if (!row) continue;
        GameObject* o = row->GetGameObject();
        if (row->IsClaimed && row->IsTransparent) {
            s.AppendCallback([o] { o->SetActive(false); });
            continue;
        }
        s.Append(PopIn(o, _rewardScaleDuration));
        if (row->IsClaimed && !row->IsTransparent && row->Flies) {
            s.AppendCallback([row] { row->HideCheckmark(); });
            s.Append(row->GetCheckmarkSequence(1.5f, _rewardMarkDuration, EaseType::OutBack));
            s.AppendInterval(_rewardImageDelay);
            const float up = _rewardImageScale;
            s.Append(row->GetRewardImageSequence({1, 1, 1}, {up, up, up}, _rewardImageScaleDuration, EaseType::OutQuad));
            s.AppendCallback([this, row] { FlyRow(row); });
            s.Append(row->GetRewardImageSequence({up, up, up}, {1, 1, 1}, _rewardImagePunchDuration, EaseType::InQuad));
        }
        s.AppendInterval(_rewardRewardDelay);
    }
    return s;
}

Sequence RaceStatsWindow::ButtonsSequence(bool isFinishButtons, bool isAdButton, float exitButtonsDelay) {
    auto s = Tweens::NewSequence();
    if (isAdButton)
        if (auto* b = _finishAdButton.Get()) {
            s.Append(PopIn(b->GetGameObject(), _adScaleDuration));
            s.AppendInterval(exitButtonsDelay);
        }
    auto all = Tweens::NewSequence();
    for (auto* b : GetFinishButtons(isFinishButtons)) all.Join(PopIn(b->GetGameObject(), _buttonsScaleDuration));
    s.Append(all);
    return s;
}

engine::Routine RaceStatsWindow::AnimationSequenceWin(RaceStatsWindow* self) {
    self->_animationStep = AnimationStep::BarAndInfo;
    Show(self->_fullscreenButton, true);
    const int stars = self->_raceEndConfig->StarsCount;
    self->AnimationInit(true);
    co_await engine::WaitForSeconds(self->_openAnimationTime);
    {
        TweenSequenceHelper::SkipFunction skip;
        auto wait = TweenSequenceHelper::PlayAndWait(self->StarsSequenceWin(stars), skip);
        self->SetCallbackFullscreenButton(skip);
        co_await wait;
    }
    self->_animationStep = AnimationStep::Reward;
    CurrencyManager::GetCurrency(CurrencyTypes::STARS).SyncBarBalance();
    {
        auto s = Tweens::NewSequence();
        s.AppendInterval(self->_missionInfoDelay);
        s.Append(self->MissionInfoSequence(true));
        s.Append(self->RewardRowsSequence());
        TweenSequenceHelper::SkipFunction skip;
        auto wait = TweenSequenceHelper::PlayAndWait(s, skip);
        self->SetCallbackFullscreenButton(skip);
        co_await wait;
    }
    self->_animationStep = AnimationStep::Bottom;
    co_await engine::WaitForSeconds(self->_buttonTimeDuration);
    co_await TweenSequenceHelper::PlayAndWait(
        self->ButtonsSequence(true, self->_adContainer && self->_adContainer->ActiveSelf(), self->_exitButtonDelay));
    Show(self->_fullscreenButton, false);
    self->_animationStep = AnimationStep::Completed;
}

engine::Routine RaceStatsWindow::AnimationSequenceLose(RaceStatsWindow* self) {
    self->_animationStep = AnimationStep::BarAndInfo;
    Show(self->_fullscreenButton, true);
    self->AnimationInit(false);
    {
        auto header = Tweens::NewSequence();
        if (auto* g = self->_failGroup.Get()) {
            const float start = self->_failedHeaderStartScale;
            header.AppendCallback([g, start] {
                g->SetActive(true);
                SetScale(g, start);
            });
            header.Append(ScaleTo(g, 1, self->_failedHeaderDuration, EaseType::OutQuad));
        }
        header.Append(self->MissionInfoSequence(false));
        header.Play();
        TweenSequenceHelper::SkipFunction skip;
        auto wait = TweenSequenceHelper::PlayAndWait(self->RewardRowsSequence(), skip);
        self->SetCallbackFullscreenButton(skip);
        co_await wait;
    }
    self->_animationStep = AnimationStep::Bottom;
    co_await engine::WaitForSeconds(self->_buttonTimeDuration);
    {
        auto s = Tweens::NewSequence();
        if (auto* t = self->_extraHeaderText.Get()) s.Append(PopIn(t->GetGameObject(), self->_hintScaleDuration));
        s.Append(self->ButtonsSequence(false, self->_adContainer && self->_adContainer->ActiveSelf(), self->_exitButtonDelay));
        co_await TweenSequenceHelper::PlayAndWait(s);
    }
    Show(self->_fullscreenButton, false);
    self->_animationStep = AnimationStep::Completed;
}

}  // namespace Zelv::UI
