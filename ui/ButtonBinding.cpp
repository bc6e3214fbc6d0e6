/*
 * Adds a click handler to a button and stores the matching removal in the caller's disposables; a
 * null button is ignored.
 */
#include "ui/ButtonBinding.h"

namespace Zelv::UI {

void BindClickWhileOpen(engine::rx::CompositeDisposable& openSubscriptions, engine::ui::Button* button, std::function<void()> onClick) {
    if (!button) return;
    auto token = button->onClick.Add(std::move(onClick));
    engine::Ref<engine::ui::Button> ref = button;
    openSubscriptions.Add(engine::rx::Disposable::Create([ref, token] {
        if (auto* b = ref.Get()) b->onClick.Remove(token);
    }));
}

}  // namespace Zelv::UI
