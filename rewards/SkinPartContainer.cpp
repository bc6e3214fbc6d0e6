/*
 * Fills a view from a skin and builds the entrance tween of its title; the title, quantity and
 * figure references are each tested before use, so a view lacking one skips that part.
 */
#include "rewards/SkinPartContainer.h"

#include "core/toolkit/TextPresets.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

namespace Zelv::UI {

void BaseSkinPartContainerUI::DeclareFields(engine::Fields<BaseSkinPartContainerUI>& f) {
    f.Add("_uiTextSkinName", &BaseSkinPartContainerUI::_uiTextSkinName)
        .Add("_uiTextQuantity", &BaseSkinPartContainerUI::_uiTextQuantity)
        .Add("SkinVariantSkinner", &BaseSkinPartContainerUI::SkinVariantSkinner);
}

void BaseSkinPartContainerUI::SetSkinPartData(const Data::SkinPtr& skin) {
    if (!skin) return;
    if (auto* t = _uiTextSkinName.Get()) {
        t->SetText(Presets::TextPresets::GetLocalization(Presets::InGameText::SKIN_PART));
        t->color = {1, 1, 1, 1};
    }
    if (auto* q = _uiTextQuantity.Get()) q->GetGameObject()->SetActive(false);
    if (auto* p = SkinVariantSkinner.Get()) p->ApplySkin(*skin);
}

engine::tween::Sequence BaseSkinPartContainerUI::GetTitleJump(float offset, float duration) {
    using engine::tween::Tweens;
    auto s = Tweens::NewSequence();
    auto* t = _uiTextSkinName.Get();
    // A view without a title gives the caller an empty sequence.
    if (!t) return s;
    t->SetAlpha(0);
    auto* r = engine::ui::RectOf(t->GetGameObject());
    const float restY = r->anchoredPosition.y;
    // The move to the start point waits until the sequence runs, while restY was read when it was
    // built, so the tween knows where to land. x becomes 0 here and the tween changes only y.
    s.AppendCallback([r, offset] { r->SetAnchoredPosition({0, offset}); });
    s.Append(Tweens::To<float>([r] { return r->anchoredPosition.y; }, [r](const float& y) { r->SetAnchoredPosition({r->anchoredPosition.x, y}); },
                               restY, duration));
    s.Join(Tweens::To<float>([t] { return t->color.a; }, [t](const float& a) { t->SetAlpha(a); }, 1, duration));
    return s;
}

}  // namespace Zelv::UI
