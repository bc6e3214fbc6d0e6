#include "rewards/ChestController.h"

#include "core/toolkit/TweenHelpers.h"
#include "data/catalogue/GameLocations.h"
#include "data/profile/UserProgress.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "rewards/RewardWindow.h"

#include <algorithm>

using engine::Vector2;
using engine::Vector3;
using engine::tween::EaseType;
using engine::tween::Sequence;
using engine::tween::Tweens;
using Zelv::RoverTweenExtensions;
using namespace Zelv::UI;
using namespace Zelv;
namespace Data = Zelv::Data;
namespace eui = engine::ui;

// ---- the card

void BaseRewardItemComponent::SetReward(const CurrencyUIAdapter& ownBalance) { _ownBalance = ownBalance; }

void ChestRewardItemComponent::SetRewardItem(const RewardUIItem& item) {
    GetGameObject()->SetActive(false);
    _current = item;
    if (auto* a = _item.Get()) {
        a->ResetAnimation();
        if (auto* card = a->_card.Get()) card->SetReward(item);
    }
}

Sequence ChestRewardItemComponent::GetJumpSequence(float duration, eui::Rect from, Vector2 direction, bool isNew) {
    auto s = Tweens::NewSequence();
    auto* r = eui::RectOf(GetGameObject());
    if (!r) return s;
    engine::Ref<eui::RectTransform> rect(r);
    const Vector2 rest = r->anchoredPosition;
    const float rise = isNew ? 160.f : 110.f;
    struct State {
        Vector3 start;
    };
    auto st = std::make_shared<State>();
    const Vector2 centre = from.Center();
    auto jump = Tweens::Value(0, 1, duration, [rect, rest, st, direction, rise](float p) {
        auto* t = rect.Get();
        if (!t) return;
        // From the box to the rest place on a parabola bulging along `direction`.
        const Vector2 base{st->start.x + (rest.x - st->start.x) * p, st->start.y + (rest.y - st->start.y) * p};
        const float arc = 4 * p * (1 - p) * rise;
        t->SetAnchoredPosition(base + direction * arc);
        const float scale = 0.25f + 0.75f * p;
        t->GetTransform()->SetLocalScale({scale, scale, 1});
    });
    jump.OnStart([rect, st, centre] {
        auto* t = rect.Get();
        if (!t) return;
        Vector2 local = centre;
        if (auto* parent = t->Parent())
            if (auto inverse = parent->WorldMatrix().Inverse()) local = inverse->Apply(centre);
        const Vector2 pivotNow = t->anchoredPosition;
        t->SetLocalPivotPosition(local);
        st->start = {t->anchoredPosition.x, t->anchoredPosition.y, 0};
        t->SetAnchoredPosition(pivotNow);
    });
    jump.SetEase(EaseType::OutQuad);
    s.Append(jump);
    return s;
}

Sequence ChestRewardItemComponent::GetItemSequence(const RewardUIItem& item, bool isNew) {
    auto* a = _item.Get();
    RewardUIItem shown = item;
    // A currency of the card's own balance counts on from what it showed last.
    if (auto* c = std::get_if<CurrencyUIAdapter>(&shown); c && _ownBalance &&
                                                           c->CurrencyData.CurrencyType == _ownBalance->CurrencyData.CurrencyType) {
        c->ValueBeforeAdding = _ownBalance->ValueBeforeAdding;
        _ownBalance->ValueBeforeAdding += c->CurrencyData.Price;
    }
    auto s = Tweens::NewSequence();
    if (!a) return s;
    if (auto seq = a->GetSequence(shown)) s.Append(*seq);
    if (auto* card = a->_card.Get(); card && card->_newMark)
        if (auto* mark = card->_newMark.Get(); isNew) {
            s.AppendCallback([mark] { mark->SetActive(true); });
            s.Append(Zelv::ScaleTweens::PopIn(mark, 0.25f));
        }
    return s;
}

// ---- the counter badge

namespace {
void SetTextAlpha(eui::Text* t, float a) {
    if (t) t->SetAlpha(a);
}
}  // namespace

Sequence ChestCounterComponent::GetInitialSequence(int counter) {
    if (auto* g = _counterCanvasGroup.Get()) g->alpha = 0;
    auto s = Tweens::NewSequence();
    engine::Ref<ChestCounterComponent> self(this);
    s.AppendCallback([self, counter] {
        if (auto* c = self.Get(); c && c->_counterText) {
            c->_counterText->text = std::to_string(counter);
            SetTextAlpha(c->_counterText.Get(), 1);
        }
    });
    s.Append(Tweens::Value(0, 1, _initDuration, [self](float p) {
        if (auto* c = self.Get(); c && c->_counterCanvasGroup) c->_counterCanvasGroup->alpha = c->_initAlphaCurve.Evaluate(p);
    }));
    return s;
}

Sequence ChestCounterComponent::GetCounterChangeSequence(int counter) {
    auto s = Tweens::NewSequence();
    engine::Ref<ChestCounterComponent> self(this);
    auto alpha = [self](float p) {
        if (auto* c = self.Get()) SetTextAlpha(c->_counterText.Get(), c->_counterAlphaCurve.Evaluate(p));
    };
    s.Append(Tweens::Value(0, 0.5f, _changeCounterDuration * 0.5f, alpha));
    if (counter > 0) {
        s.AppendCallback([self, counter] {
            if (auto* c = self.Get(); c && c->_counterText) c->_counterText->text = std::to_string(counter);
        });
        s.Append(Tweens::Value(0.5f, 1, _changeCounterDuration * 0.5f, alpha));
    }
    return s;
}

Sequence ChestCounterComponent::GetOutSequence() {
    auto s = Tweens::NewSequence();
    engine::Ref<ChestCounterComponent> self(this);
    s.Append(Tweens::Value(0, 1, _initDuration, [self](float p) {
        if (auto* c = self.Get(); c && c->_counterCanvasGroup) c->_counterCanvasGroup->alpha = c->_initAlphaCurve.Evaluate(1 - p);
    }));
    return s;
}

// ---- the controller

void UIChestController::SetStartingCurrencyValues(int initValue) {
    if (auto* card = _rewardItemComponent.Get())
        card->SetReward(CurrencyUIAdapter{GameCurrency::CurrencyItem(0, GameCurrency::CurrencyTypes::COINS), initValue});
}

void UIChestController::SetChest(ChestRewardUIAdapter nextChest) {
    if (_currentChest)
        if (auto* box = _smallCrate.Get()) box->GetGameObject()->SetActive(false);
    _currentChest = std::move(nextChest);
    _isNewChest = true;
    if (auto* box = _smallCrate.Get()) box->ResetChest();
    RoverTweenExtensions::KillAndNull(_sequence, false);
}

UIChestComponent* UIChestController::GetChest(ChestType) const { return _smallCrate.Get(); }

void UIChestController::SetChestState(bool state) {
    auto* box = _smallCrate.Get();
    if (!box) return;
    if (box->GetGameObject()->ActiveSelf() != state) {
        box->ResetChest();
        HideCard();
    }
    box->GetGameObject()->SetActive(state);
}

void UIChestController::HideCard() {
    if (auto* card = _rewardItemComponent.Get()) card->GetGameObject()->SetActive(false);
}

Sequence UIChestController::GetOpenSequence(UIChestComponent* chest, bool isFirstFromRaceStat) {
    return chest ? ChestOpenPhases(*chest, _options.FinishPosition, isFirstFromRaceStat) : Tweens::NewSequence();
}

namespace {
Data::ChestItem ChestItemOf(const RewardUIItem& reward) {
    if (auto* p = std::get_if<PartCardUIAdapter>(&reward)) return Data::ChestPartCard{p->ID, p->AddedValue, p->IsNew};
    if (std::holds_alternative<CurrencyUIAdapter>(reward)) return Data::ChestCurrency{};
    if (std::holds_alternative<SkinUIAdapter>(reward)) return Data::ChestPilotSkin{};
    return Data::ChestLocation{};
}
}  // namespace

bool IsNewRewardInChest(const RewardUIItem& reward) {
    auto* progress = Data::UserProgress::Instance();
    return progress && progress->IsNewItemInChest(ChestItemOf(reward));
}

Sequence UIChestController::GetItemSequence(const RewardUIItem& reward, UIChestComponent* chest) {
    auto s = Tweens::NewSequence();
    auto* card = _rewardItemComponent.Get();
    if (card) card->SetRewardItem(reward);
    if (chest) s.Append(chest->GetItemPop(_itemPopDuration));
    if (card) {
        engine::Ref<ChestRewardItemComponent> ref(card);
        s.AppendCallback([ref] {
            if (auto* c = ref.Get()) c->GetGameObject()->SetActive(true);
        });
    }
    const bool isNew = IsNewRewardInChest(reward);
    if (card) {
        const eui::Rect from = chest ? chest->CardPosition() : eui::Rect{};
        s.Append(card->GetJumpSequence(_itemJumpDuration, from, {0, 1}, isNew));
        if (chest) s.Join(chest->GetItemJumpGlow(_itemJumpDuration));
        s.Append(card->GetItemSequence(reward, isNew));
    }
    return s;
}

bool TakeNextReward(ChestRewardUIAdapter& c, RewardUIItem& reward) {
    if (!c.CurrencyRewards.empty()) {
        reward = c.CurrencyRewards.front();
        c.CurrencyRewards.erase(c.CurrencyRewards.begin());
    } else if (!c.PartRewards.empty()) {
        reward = c.PartRewards.front();
        c.PartRewards.erase(c.PartRewards.begin());
    } else if (!c.SkinsInfo.empty()) {
        reward = c.SkinsInfo.front();
        c.SkinsInfo.erase(c.SkinsInfo.begin());
    } else if (!c.LocationInfo.empty()) {
        // the location's catalogue item: an id the catalogue does not hold raises its error here
        Data::GameLocationsManager::Instance().GetGameItemByID(c.LocationInfo.front().ID);
        reward = c.LocationInfo.front();
        c.LocationInfo.erase(c.LocationInfo.begin());
    } else {
        return false;
    }
    return true;
}

bool UIChestController::GetReward(RewardUIItem& reward) { return _currentChest && TakeNextReward(*_currentChest, reward); }

int UIChestController::GetCount() const {
    if (!_currentChest) return 0;
    return int(_currentChest->CurrencyRewards.size() + _currentChest->PartRewards.size() + _currentChest->SkinsInfo.size());
}

bool UIChestController::TryPlayNext(const UIChestControllerOptions& options) {
    _options = options;
    if (_sequence.IsActive()) {
        RoverTweenExtensions::KillAndNull(_sequence, true);
        return true;
    }
    RewardUIItem reward;
    if (!GetReward(reward)) return false;
    _sequence = Tweens::NewSequence();
    UIChestComponent* box = _smallCrate.Get();
    Sequence counterPart;
    const int count = GetCount();
    if (_isNewChest) {
        if (box) {
            box->GetGameObject()->SetActive(true);
            UIChestComponent::SetWorldPosition(eui::RectOf(box->GetGameObject()), _options.StartPosition);
        }
        engine::Ref<UIChestController> self(this);
        _sequence.AppendCallback([self] {
            if (auto* c = self.Get(); c && c->_options.OnChestNew) c->_options.OnChestNew();
        });
        _sequence.Append(GetOpenSequence(box, true));
        _sequence.AppendCallback([self] {
            if (auto* c = self.Get()) c->_isNewChest = false;
        });
        _sequence.AppendCallback([self] {
            if (auto* c = self.Get(); c && c->_options.OnChestOpened) c->_options.OnChestOpened();
        });
        counterPart = _counter ? _counter->GetInitialSequence(count) : Tweens::NewSequence();
    } else if (_counter) {
        counterPart = count > 0 ? _counter->GetCounterChangeSequence(count) : _counter->GetOutSequence();
    } else {
        counterPart = Tweens::NewSequence();
    }
    _sequence.Join(counterPart);
    _sequence.Append(GetItemSequence(reward, box));
    _sequence.Play();
    return true;
}

void UIChestController::OnDisable() { RoverTweenExtensions::KillAndNull(_sequence, false); }
