// The reward window's box, full-screen shine and part-card counter.
#include "engine/tween/Tweens.h"
#include "rewards/RewardWindow.h"
#include "ui/SpriteHelperUI.h"

namespace Zelv::UI::Windows {

using engine::tween::Sequence;
using engine::tween::Tweens;
namespace eui = engine::ui;

// ---- box

UIChestComponent* UIRewardWindowBoxAnimation::GetChest(UI::ChestType type) const {
    // AsIs and other types without a box give null, as does a box that was not built;
    // GetOpenSequence then returns an empty sequence and Reset passes over it.
    switch (type) {
        case UI::ChestType::Small: return _smallCrate.Get();
        case UI::ChestType::Medium: return _mediumCrate.Get();
        case UI::ChestType::Big: return _largeCrate.Get();
        case UI::ChestType::LocationCardPack: return _locationCardPackCrate.Get();
        default: return nullptr;
    }
}

Sequence UIRewardWindowBoxAnimation::GetChestSequence(UI::ChestType type) { return GetOpenSequence(GetChest(type), true); }

Sequence UIRewardWindowBoxAnimation::GetOpenSequence(UIChestComponent* chest, bool isFirstFromRaceStat) {
    auto s = Tweens::NewSequence();
    if (!chest) return s;
    engine::Ref<UIChestComponent> ref(chest);
    // The box is switched on by a callback, when playback reaches this point and not already while
    // the sequence is being built.
    s.AppendCallback([ref] {
        if (auto* c = ref.Get()) c->GetGameObject()->SetActive(true);
    });
    // The position is read now, not during playback, so the landing place must already be where
    // the box is to come down. Without one the box uses its own present position.
    const auto finish = _finishPosition ? UIChestComponent::WorldPosition(_finishPosition.Get())
                                        : UIChestComponent::WorldPosition(eui::RectOf(chest->GetGameObject()));
    s.Append(ChestOpenPhases(*chest, finish, isFirstFromRaceStat));
    return s;
}

void UIRewardWindowBoxAnimation::Reset() {
    GetGameObject()->SetActive(false);
    for (auto type : {UI::ChestType::Small, UI::ChestType::Medium, UI::ChestType::Big, UI::ChestType::LocationCardPack,
                      UI::ChestType::AsIs})
        if (auto* box = GetChest(type)) {
            box->GetGameObject()->SetActive(false);
            box->ResetChest();
            // Set after ResetChest, so the box waits above the screen for its next drop whatever
            // the reset did to its place.
            if (auto* r = eui::RectOf(box->GetGameObject())) r->SetAnchoredPosition(_dropStart);
        }
}

// ---- full-screen shine

void UIRewardWindowFullscreenShineAnimation::ResetAnimation() {
    // Leaves the flash clear and the rays opaque. The object is hidden too, and neither shine
    // sequence activates it, so the caller has to do so before playing one.
    if (auto* p = _shinePower.Get()) p->alpha = 0;
    if (auto* g = _shineGraphic.Get()) g->color.a = 1;
    GetGameObject()->SetActive(false);
}

Sequence UIRewardWindowFullscreenShineAnimation::ShineInSequence() {
    engine::Ref<eui::Image> graphic = _shineGraphic;
    engine::Ref<eui::CanvasGroup> power = _shinePower;
    return _fadeInSequenceData.GetSequence<engine::tween::Tween>(
        [graphic, power](float start) {
            // An earlier ShineOutSequence may have faded the rays, so their alpha goes back to 1
            // here; the tween itself then drives the flash.
            if (auto* g = graphic.Get()) g->color.a = 1;
            if (auto* p = power.Get()) p->alpha = start;
        },
        [power](float end, float duration) -> engine::tween::Tween {
            return Tweens::To<float>([power] { return power.Get() ? power->alpha : 0.f; },
                                     [power](const float& a) {
                                         if (auto* p = power.Get()) p->alpha = a;
                                     },
                                     end, duration);
        });
}

Sequence UIRewardWindowFullscreenShineAnimation::ShineOutSequence() {
    engine::Ref<eui::Image> graphic = _shineGraphic;
    // With nullptr nothing is set at the start, so the fade runs from whatever alpha the rays
    // have. The flash is not touched.
    return _fadeOutSequenceData.GetSequence<engine::tween::Tween>(nullptr, [graphic](float end, float duration) -> engine::tween::Tween {
        return Tweens::To<float>([graphic] { return graphic.Get() ? graphic->color.a : 0.f; },
                                 [graphic](const float& a) {
                                     if (auto* g = graphic.Get()) g->color.a = a;
                                 },
                                 end, duration);
    });
}

// ---- counter

void UIRewardWindowItemCounterAnimation::Setup(const std::string& value, const std::string& sprite) {
    if (auto* t = _counterText.Get()) {
        t->text = value;
        // A text change stopped halfway may have left the label transparent, so a new value starts
        // opaque again.
        t->SetAlpha(1);
    }
    if (auto* i = _counterImage.Get()) i->SetSprite(sprite);
}

void UIRewardWindowItemCounterAnimation::Setup(int value, GameCurrency::CurrencyTypes type) {
    Setup(std::to_string(value), SpriteHelperUI::Default().GetCurrencyImage(type));
}

void UIRewardWindowItemCounterAnimation::ChangeText(const std::string& value) {
    if (auto* t = _counterText.Get()) t->text = value;
}

Sequence UIRewardWindowItemCounterAnimation::ChangeTextSequence(const std::string& value) {
    auto s = Tweens::NewSequence();
    auto* t = _counterText.Get();
    if (!t) return s;
    engine::Ref<eui::Text> text(t);
    auto fade = [text](float end, float duration) -> engine::tween::Tween {
        return Tweens::To<float>([text] { return text.Get() ? text->color.a : 0.f; },
                                 [text](const float& a) {
                                     if (auto* x = text.Get()) x->SetAlpha(a);
                                 },
                                 end, duration);
    };
    s.Append(_fadeOutSequenceData.GetSequence<engine::tween::Tween>(nullptr, fade));
    // Swapped between the two fades, so the old number goes out and the new one comes in. The
    // value is captured by copy because the argument may be gone by playback.
    s.AppendCallback([text, value] {
        if (auto* x = text.Get()) x->text = value;
    });
    s.Append(_fadeInSequenceData.GetSequence<engine::tween::Tween>(nullptr, fade));
    return s;
}

void UIRewardWindowItemCounterAnimation::ResetAnimation() {
    // The label's alpha is left alone here; Setup is what restores it.
    if (auto* i = _counterImage.Get()) i->SetSprite("");
    if (auto* t = _counterText.Get()) t->text.clear();
    GetGameObject()->SetActive(false);
}

}  // namespace Zelv::UI::Windows
