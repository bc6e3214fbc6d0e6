#include "rewards/RewardWindow.h"

#include "rewards/PartIcon.h"

#include "core/toolkit/Presets.h"
#include "core/toolkit/TextPresets.h"
#include "core/toolkit/TweenHelpers.h"
#include "data/catalogue/RoverPartsManager.h"
#include "data/profile/UserProgress.h"
#include "data/profile/Wallet.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "ui/widgets/CardSlider.h"
#include "ui/widgets/Widgets.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Zelv::UI::Windows {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using engine::tween::EaseType;
using engine::tween::Sequence;
using engine::tween::Tweens;
using GameCurrency::CurrencyItem;
using GameCurrency::CurrencyManager;
using GameCurrency::CurrencyTypes;
using Presets::TextPresets;
namespace eui = engine::ui;

namespace {

void SetScale(GameObject* o, float s) {
    if (o) o->GetTransform()->SetLocalScale({s, s, s});
}
using ScaleTweens::PopIn;
using ScaleTweens::ScaleTo;
eui::ColorF ToColorF(engine::Color c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }
std::string CurrencyName(CurrencyTypes type) { return TextPresets::GetLocalization(engine::EnumToString(type)); }
// A counter written into a text from `from` to `to`.
engine::tween::Tween Count(eui::Text* text, int from, int to, float duration, std::string prefix = "") {
    return Tweens::Value(float(from), float(to), duration, [text, prefix](float v) {
        text->text = prefix + std::to_string(int(v + (v >= 0 ? 0.5f : -0.5f)));
    });
}

}  // namespace

// ---- style

RewardWindowStyle RewardWindowStyle::Parse(const std::string& json) {
    std::string why;
    const auto j = engine::json::ParseDocument(json, &why);
    if (j.is_discarded()) throw std::invalid_argument("the reward window style is not valid JSON (" + why + ")");
    if (!j.is_object()) throw std::invalid_argument("the reward window style is not an object");
    RewardWindowStyle s;
    const std::pair<const char*, float*> fields[] = {
        {"fullscreenPauseDuration", &s.FullscreenPauseDuration}, {"itemSequenceDelay", &s.ItemSequenceDelay},
        {"popDuration", &s.PopDuration}, {"countDuration", &s.CountDuration}, {"boxDuration", &s.BoxDuration},
        {"shineDuration", &s.ShineDuration}, {"summarySpacing", &s.SummarySpacing}, {"cardScale", &s.CardScale}};
    for (auto it = j.begin(); it != j.end(); ++it) {
        float* target = nullptr;
        for (auto& [name, field] : fields)
            if (it.key() == name) target = field;
        if (!target) throw std::invalid_argument("unknown reward window style key: " + it.key());
        if (!it.value().is_number() || it.value().get<double>() < 0)
            throw std::invalid_argument("reward window style " + it.key() + " must be a number not below 0");
        *target = it.value().get<float>();
    }
    return s;
}

RewardWindowStyle RewardWindowStyle::Load() {
    auto text = engine::content::LoadTextResource("UI/RewardWindow");
    if (!text) return {};
    try {
        return Parse(*text);
    } catch (const std::exception& e) {
        engine::log::Errorf("RewardWindowStyle: {0}; the defaults are used", e.what());
        return {};
    }
}

// ---- containers

void RewardCurrencyContainerUI::SetCurrencyData(const CurrencyUIAdapter& a) {
    const CurrencyTypes type = a.CurrencyData.CurrencyType;
    _currencyBeforeIncrement = CurrencyItem(a.ValueBeforeAdding, type);
    if (auto* t = _uiTextUserCurrencyValue.Get()) t->text = std::to_string(a.ValueBeforeAdding);
    if (auto* t = _uiTextCurrencyName.Get()) {
        t->text = CurrencyName(type);
        t->color = ToColorF(Presets::ColorPresets::GetShadowColorByCurrency(type)).WithAlpha(1);
    }
    if (auto* t = _uiTextYourCurrency.Get())
        t->text = TextPresets::GetLocalization(Presets::InGameText::REWARD_YOUR_CURRENCY, CurrencyName(type));
    if (auto* i = _uiImageCurrency.Get()) i->SetSprite(SpriteHelperUI::Default().GetCurrencyImage(type));
    if (auto* t = _uiTextCurrencyQuantity.Get()) {
        t->GetGameObject()->SetActive(true);
        t->text = std::to_string(a.CurrencyData.Price);
    }
}

Sequence RewardCurrencyContainerUI::GetCurrencyAccrualAnimation(const CurrencyItem& adding, bool isSavingValue, float duration) {
    auto s = Tweens::NewSequence();
    auto* text = _uiTextUserCurrencyValue.Get();
    if (!text) return s;
    GameObject* o = text->GetGameObject();
    s.AppendCallback([o] { o->SetActive(true); });
    const int from = _currencyBeforeIncrement.Price;
    s.Append(Count(text, from, from + adding.Price, duration));
    auto pulse = Tweens::NewSequence();
    for (int i = 0; i < 3; ++i) {
        pulse.Append(ScaleTo(o, 1.06f, duration / 6, EaseType::OutQuad));
        pulse.Append(ScaleTo(o, 1.f, duration / 6, EaseType::InQuad));
    }
    s.Join(pulse);
    if (isSavingValue) {
        engine::Ref<RewardCurrencyContainerUI> self(this);
        const int add = adding.Price;
        s.AppendCallback([self, add] {
            if (auto* c = self.Get()) c->_currencyBeforeIncrement.Price += add;
        });
    }
    return s;
}

void BasePartContainerUI::SetPartData(const PartCardUIAdapter& card) {
    auto part = Data::RoverPartsManager::Instance().GetPartByID(card.ID);
    if (auto* t = _uiTextPartName.Get()) t->text = part ? TextPresets::GetLocalization(part->LocalizationName()) : card.ID;
    if (auto* i = _uiImagePart.Get()) i->SetSprite(part ? PartIconSprite(*part) : "");
    if (auto* t = _uiTextPartQuantity.Get()) {
        t->GetGameObject()->SetActive(true);
        t->text = fmt::format("+{0}", card.AddedValue + card.ExtraValue);
    }
    _before = card.ValueBeforeAdding;
    _maximum = -1;
    auto* progress = Data::UserProgress::Instance();
    auto owned = progress ? progress->GetRoverPartProgressByID(card.ID) : nullptr;
    if (owned && Data::RoverPartsManager::Instance().PartMaxLevel(card.ID) != owned->Level.Value())
        _maximum = Data::RoverPartsManager::Instance().GetLevelPrice(card.ID, owned->Level.Value() + 1).Cards;
    if (auto* slider = _cardSlider.Get())
        slider->SetValue(_before, _maximum, part ? part->Rarity : Data::RarityType::Common);
}

Sequence BasePartContainerUI::GetIncrementCardsAnimation(int increment) {
    if (auto* slider = _cardSlider.Get(); slider && _maximum != -1 && increment != 0)
        return slider->SetAnimatedValue(_before, increment, _maximum);
    return Tweens::NewSequence();
}

void RewardSkinPartContainerUI::SetSkinPartData(const Data::SkinPtr& skin) {
    for (auto* c : {_uiContainerHelmet.Get(), _uiContainerChest.Get(), _uiContainerPants.Get()})
        if (c) c->SetActive(false);
    if (skin) switch (skin->SkinClothes) {
            case Data::SkinPartClothes::Helm: if (auto* c = _uiContainerHelmet.Get()) c->SetActive(true); break;
            case Data::SkinPartClothes::Chest: if (auto* c = _uiContainerChest.Get()) c->SetActive(true); break;
            case Data::SkinPartClothes::Pants: if (auto* c = _uiContainerPants.Get()) c->SetActive(true); break;
            default: break;
        }
    if (auto* t = _uiTextSkinName.Get()) t->text = TextPresets::GetLocalization(Presets::InGameText::SKIN_PART);
}

// ---- card

RewardItemCard::Kind RewardItemCard::SetReward(const RewardUIItem& item) {
    auto show = [this](Kind k) {
        _kind = k;
        if (auto* c = _currency.Get()) c->GetGameObject()->SetActive(k == Kind::Currency);
        if (auto* c = _part.Get()) c->GetGameObject()->SetActive(k == Kind::Part);
        if (auto* c = _skin.Get()) c->GetGameObject()->SetActive(k == Kind::Skin);
        if (auto* b = _rarityBorder.Get()) b->GetGameObject()->SetActive(k != Kind::Location && k != Kind::None);
        if (auto* m = _newMark.Get()) m->SetActive(false);
    };
    auto border = [this](const std::string& sprite, engine::Color shadow) {
        if (auto* b = _rarityBorder.Get()) b->SetSprite(sprite);
        if (auto* bg = _background.Get()) bg->color = ToColorF(shadow).WithAlpha(1);
    };
    if (auto* c = std::get_if<CurrencyUIAdapter>(&item)) {
        show(Kind::Currency);
        border("Rarity/border_common", Presets::ColorPresets::GetShadowColorByCurrency(c->CurrencyData.CurrencyType));
        _currency->SetCurrencyData(*c);
    } else if (auto* p = std::get_if<PartCardUIAdapter>(&item)) {
        show(Kind::Part);
        auto part = Data::RoverPartsManager::Instance().GetPartByID(p->ID);
        const auto rarity = part ? part->Rarity : Data::RarityType::Common;
        static const char* const borders[] = {"Rarity/border_common", "Rarity/border_rare", "Rarity/border_epic",
                                              "Rarity/border_legendary"};
        border(borders[std::clamp(int(rarity), 0, 3)], Presets::ColorPresets::GetShadowColorByPartRarity(rarity));
        _part->SetPartData(*p);
        if (auto* m = _newMark.Get()) m->SetActive(p->IsNew);
    } else if (auto* s = std::get_if<SkinUIAdapter>(&item)) {
        show(Kind::Skin);
        border("Rarity/border_legendary", Presets::ColorPresets::GetShadowColorByPartRarity(Data::RarityType::Epic));
        _skin->SetSkinPartData(s->DataItem());
        if (auto* m = _newMark.Get()) m->SetActive(true);
    } else {
        show(Kind::Location);
        if (auto* bg = _background.Get()) bg->color = {1, 1, 1, 0.25f};
    }
    return _kind;
}

// ---- one reward's animation

void UIRewardWindowItemAnimation::ResetAnimation() {
    for (auto* t : {_header.Get(), _rewardValue.Get()})
        if (t) {
            t->text.clear();
            SetScale(t->GetGameObject(), 0);
        }
    if (auto* s = _shineImage.Get()) SetScale(s->GetGameObject(), 0);
    if (auto* h = _barHeader.Get()) SetScale(h->GetGameObject(), 0);
    if (auto* b = _currencyBar.Get()) SetScale(b->GetGameObject(), 0);
    if (auto* c = _card.Get()) {
        c->GetGameObject()->SetActive(false);
        SetScale(c->GetGameObject(), 1);
    }
}

std::optional<Sequence> UIRewardWindowItemAnimation::GetSequence(const RewardUIItem& item) {
    auto* card = _card.Get();
    if (!card) return std::nullopt;
    const auto kind = card->SetReward(item);
    card->GetGameObject()->SetActive(false);
    if (kind == RewardItemCard::Kind::Location) {
        card->GetGameObject()->SetActive(true);
        return std::nullopt;
    }
    std::string header, value;
    eui::ColorF shine{1, 1, 1, 1};
    if (auto* c = std::get_if<CurrencyUIAdapter>(&item)) {
        header = CurrencyName(c->CurrencyData.CurrencyType);
        value = fmt::format("+{0}", c->CurrencyData.Price);
        shine = ToColorF(Presets::ColorPresets::GetShadowColorByCurrency(c->CurrencyData.CurrencyType));
    } else if (auto* p = std::get_if<PartCardUIAdapter>(&item)) {
        auto part = Data::RoverPartsManager::Instance().GetPartByID(p->ID);
        header = part ? TextPresets::GetLocalization(part->LocalizationName()) : p->ID;
        if (p->AddedValue + p->ExtraValue != 0) value = fmt::format("+{0}", p->AddedValue + p->ExtraValue);
        shine = ToColorF(Presets::ColorPresets::GetShadowColorByPartRarity(part ? part->Rarity : Data::RarityType::Common));
    } else {
        header = TextPresets::GetLocalization(Presets::InGameText::SKIN_PART);
        shine = ToColorF(Presets::ColorPresets::GetShadowColorByPartRarity(Data::RarityType::Epic));
    }
    auto s = Tweens::NewSequence();
    if (auto* h = _header.Get()) {
        s.AppendCallback([h, header] { h->text = header; });
        s.Append(PopIn(h->GetGameObject(), Style.PopDuration));
    }
    GameObject* co = card->GetGameObject();
    s.Append(PopIn(co, Style.PopDuration));
    if (auto* sh = _shineImage.Get()) {
        GameObject* so = sh->GetGameObject();
        s.AppendCallback([sh, shine] { sh->color = {shine.r, shine.g, shine.b, sh->color.a}; });
        s.Join(PopIn(so, Style.PopDuration, EaseType::OutQuad));
    }
    const double valueAt = s.Duration(false);
    if (auto* v = _rewardValue.Get(); v && !value.empty()) {
        s.AppendCallback([v, value] { v->text = value; });
        s.Append(PopIn(v->GetGameObject(), Style.PopDuration));
    }
    if (auto* c = std::get_if<CurrencyUIAdapter>(&item)) {
        // The balance bar comes in with the value, on a counting model for this step only:
        // displayed at the balance before, real after.
        auto model = std::make_shared<GameCurrency::Currency>(c->CurrencyData.CurrencyType, c->ValueBeforeAdding + c->CurrencyData.Price);
        model->SetVisualBalance(c->ValueBeforeAdding);
        if (auto* container = card->_currency.Get())
            s.Append(container->GetCurrencyAccrualAnimation(c->CurrencyData, false, Style.CountDuration));
        s.Insert(valueAt, CurrencyBarSequence(model, c->CurrencyData.Price));
    } else if (auto* p = std::get_if<PartCardUIAdapter>(&item)) {
        if (auto* container = card->_part.Get()) s.Append(container->GetIncrementCardsAnimation(p->AddedValue));
    }
    return s;
}

Sequence UIRewardWindowItemAnimation::CurrencyBarSequence(std::shared_ptr<GameCurrency::Currency> model, int) {
    auto s = Tweens::NewSequence();
    auto* bar = _currencyBar.Get();
    if (!bar) return s;
    bar->Setup(*model);
    bar->SetButtonsState(false);
    auto* header = _barHeader.Get();
    if (header)
        header->text = TextPresets::GetLocalization(Presets::InGameText::REWARD_YOUR_CURRENCY, CurrencyName(model->Type()));
    auto scale = [](GameObject* o) {
        return [o](Vector3 end, float duration) -> engine::tween::Tween {
            engine::Transform* t = o->GetTransform();
            return Tweens::To<Vector3>([t] { return t->LocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, end, duration);
        };
    };
    if (header) s.Append(_currencyBarSequenceData.GetSequence<engine::tween::Tween>(nullptr, scale(header->GetGameObject())));
    s.Join(_currencyBarSequenceData.GetSequence<engine::tween::Tween>(nullptr, scale(bar->GetGameObject())));
    // The slot's count to the real balance, inside the step, so that a tap completing the step
    // completes the count too.
    if (auto count = bar->GetAnimationForCurrencySlot(model->RealBalance())) {
        s.Append(*count);
    } else {
        engine::Ref<CurrencySlot> ref(bar);
        const int after = model->RealBalance();
        s.AppendCallback([ref, after] {
            if (auto* b = ref.Get()) b->SetFormattedCount(after);
        });
    }
    return s;
}

// ---- the presentation

void UIRewardWindowAnimation::Note(std::string step) {
    engine::log::Infof("RewardWindow: {0}", step);
    _log.push_back(std::move(step));
}

void UIRewardWindowAnimation::Awake() {
    _pool = std::make_unique<Fx::UIPool>(_summary.Get() ? _summary.Get() : GetGameObject());
    auto make = MakeSummaryItem;
    _pool->AddPool<UIRewardWindowItemAnimation>(
        [make](GameObject* parent) -> UIRewardWindowItemAnimation* { return make ? make(parent) : nullptr; }, make ? 5 : 0);
}

void UIRewardWindowAnimation::OnDisable() {
    if (_promptSequence.IsActive()) _promptSequence.Kill(false);
    ResetSummary();
}

void UIRewardWindowAnimation::Play() {
    _lastAnimationInterrupt = {};
    Stop();
    _log.clear();
    _routine = StartRoutine(Presentation(this));
}

void UIRewardWindowAnimation::Stop() {
    if (_routine) StopRoutine(_routine);
    if (_tapWait) StopRoutine(_tapWait);
    _routine = _tapWait = {};
}

void UIRewardWindowAnimation::OnFullscreenButtonClicked() {
    if (auto interrupt = std::move(_lastAnimationInterrupt)) {
        _lastAnimationInterrupt = {};
        if (interrupt()) return;  // the first tap completed the animation; the next one moves on
    }
    if (auto* b = _fullscreenButton.Get()) b->GetGameObject()->SetActive(false);
}

void UIRewardWindowAnimation::ResetSummary() {
    for (auto* item : _items) {
        auto* held = item;
        if (_pool) _pool->ReleasePoolObject(held);
    }
    _items.clear();
    if (auto* s = _summary.Get()) s->SetActive(false);
}

void UIRewardWindowAnimation::ResetAll() {
    if (auto* b = _chestAnimation.Get()) b->Reset();
    if (auto* i = _itemAnimation.Get()) i->ResetAnimation();
    if (auto* c = _counterAnimation.Get()) c->ResetAnimation();
    if (auto* s = _fullscreenShineAnimation.Get()) s->ResetAnimation();
    ResetSummary();
}

Sequence UIRewardWindowAnimation::SummarySequence(const std::vector<RewardUIItem>& rewards) {
    auto s = Tweens::NewSequence();
    auto* summary = _summary.Get();
    if (!summary || !_pool) return s;
    summary->SetActive(true);
    if (auto* h = _summaryHeader.Get()) h->text = _config && _config->Header ? *_config->Header : std::string();
    const int n = int(rewards.size());
    const int perRow = std::min(n, 5);
    for (int i = 0; i < n; ++i) {
        auto* item = _pool->GetPoolObject<UIRewardWindowItemAnimation>();
        if (!item) break;
        item->Style = Style;
        GameObject* o = item->GetGameObject();
        o->SetActive(true);
        const int row = i / 5, col = i % 5, inRow = std::min(perRow, n - row * 5);
        eui::RectOf(o)->anchoredPosition = {(float(col) - float(inRow - 1) / 2) * Style.SummarySpacing, -float(row) * 250.f};
        _items.push_back(item);
        if (auto seq = item->GetSequence(rewards[i])) {
            seq->PrependInterval(Style.ItemSequenceDelay * float(i));
            s.Join(*seq);
        }
    }
    return s;
}

engine::Routine UIRewardWindowAnimation::TapWait(UIRewardWindowAnimation* self) {
    auto* button = self->_fullscreenButton.Get();
    if (!button) co_return;
    if (auto* t = self->_fullscreenText.Get()) t->SetAlpha(0);
    button->GetGameObject()->SetActive(true);
    self->_promptSequence = Tweens::NewSequence();
    engine::Ref<eui::Text> prompt = self->_fullscreenText;
    self->_promptSequence.InsertCallback(self->Style.FullscreenPauseDuration, [prompt] {
        if (auto* t = prompt.Get()) t->SetAlpha(1);
    });
    co_await TweenSequenceHelper::WaitWhileEnabled(button->GetGameObject());
    self->_promptSequence.Kill(false);
}

engine::Routine UIRewardWindowAnimation::ItemStep(UIRewardWindowAnimation* self, UIRewardWindowItemAnimation* item,
                                                  RewardUIItem reward, bool waitForSequence) {
    item->ResetAnimation();
    auto seq = item->GetSequence(reward);
    co_await PlayStep(self, seq ? *seq : Tweens::NewSequence(), waitForSequence);
}

engine::Routine UIRewardWindowAnimation::PlayStep(UIRewardWindowAnimation* self, Sequence s, bool waitForSequence) {
    TweenSequenceHelper::SkipFunction skip;
    auto wait = TweenSequenceHelper::PlayAndWait(s, skip);
    self->_lastAnimationInterrupt = skip;
    self->_tapWait = self->StartRoutine(TapWait(self));
    auto tap = self->_tapWait;
    if (waitForSequence) co_await wait;
    co_await tap;
}

engine::Routine UIRewardWindowAnimation::Presentation(UIRewardWindowAnimation* self) {
    self->ResetAll();
    auto* item = self->_itemAnimation.Get();
    const std::deque<ChestRewardUIAdapter> chests = self->_config ? self->_config->RewardedChests : std::deque<ChestRewardUIAdapter>{};
    for (const auto& chest : chests) {
        if (chest.ChestType != UI::ChestType::AsIs) {
            self->Note("box " + std::to_string(int(chest.ChestType)));
            auto* box = self->_chestAnimation.Get();
            auto* shine = self->_fullscreenShineAnimation.Get();
            if (box) {
                box->GetGameObject()->SetActive(true);
                co_await TweenSequenceHelper::PlayAndWait(box->GetChestSequence(chest.ChestType));
            }
            if (shine) {
                shine->GetGameObject()->SetActive(true);
                co_await TweenSequenceHelper::PlayAndWait(shine->ShineInSequence());
            }
            if (box) box->Reset();
            if (shine) shine->ShineOutSequence().Play();
        }
        for (const auto& c : chest.CurrencyRewards) {
            self->Note("currency " + engine::EnumToString(c.CurrencyData.CurrencyType));
            co_await ItemStep(self, item, c, true);
        }
        const int parts = int(chest.PartRewards.size());
        auto* counter = self->_counterAnimation.Get();
        for (int i = 0; i < parts; ++i) {
            const bool counting = counter && parts >= 2;
            if (i == 0 && counting) {
                counter->Setup(std::to_string(parts),
                               SpriteHelperUI::Default().GetSpriteSliderCardRarity(Data::RarityType::Common));
                counter->GetGameObject()->SetActive(true);
            }
            self->Note("part " + chest.PartRewards[i].ID);
            item->ResetAnimation();
            auto seq = item->GetSequence(chest.PartRewards[i]).value_or(Tweens::NewSequence());
            if (counting) seq.Join(counter->ChangeTextSequence(std::to_string(parts - 1 - i)));
            co_await PlayStep(self, seq, true);
        }
        if (counter) counter->ResetAnimation();
        for (const auto& skin : chest.SkinsInfo) {
            self->Note("skin " + (skin.DataItem() ? skin.DataItem()->ID() : std::string()));
            co_await ItemStep(self, item, skin, false);
        }
        item->ResetAnimation();
        if (chest.GetAllRewards(false).size() >= 2) {
            const auto squashed = chest.GetAllRewards(true);
            self->Note("summary " + std::to_string(squashed.size()));
            co_await PlayStep(self, self->SummarySequence(squashed), true);
        }
    }
    self->AnimationCompleted.Invoke();
}

// ---- window

TopPanel::State UIRewardWindow::TopPanelState() const {
    TopPanel::State s;
    s.ShowBackground = false;
    s.CurrenciesToShow = std::vector<std::string>{};
    return s;
}

void UIRewardWindow::Awake() {
    engine::Ref<UIRewardWindow> self(this);
    if (auto* a = _animation.Get()) a->AnimationCompleted.Add([self] {
            if (auto* w = self.Get()) w->Close();
        });
}

void UIRewardWindow::SetWindowConfig(std::shared_ptr<BaseWindowConfig> config) {
    WindowUI::SetWindowConfig(config);
    _rewardConfig = std::dynamic_pointer_cast<RewardWindowConfig>(config);
    if (auto* a = _animation.Get()) a->SetConfig(_rewardConfig);
}

void UIRewardWindow::InitTextFields() {
    WindowUI::InitTextFields();
    if (auto* a = _animation.Get())
        if (auto* t = a->_fullscreenText.Get()) t->text = Presets::TextPresets::GetLocalization(Presets::InGameText::TAP_TO_CONTINUE);
}

void UIRewardWindow::Open(bool isForce) {
    WindowUI::Open(isForce);
    _open = true;
    if (auto* a = _animation.Get()) a->Play();
}

void UIRewardWindow::Close() {
    // A second close (the presentation ending after the back key) changes nothing.
    if (!_open) return;
    _open = false;
    ++_closes;
    if (auto* a = _animation.Get()) a->Stop();
    ViewUI::Close();
    CurrencyManager::SyncAllCurrencyBarBalance();
}

}  // namespace Zelv::UI::Windows
