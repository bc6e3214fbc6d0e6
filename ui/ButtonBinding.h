#pragma once
// A button's click handler for as long as a view stays open: added now and taken off again when
// the view disposes of what it subscribed to at opening (its WindowActiveSubscriber).
#include "engine/reactive/Disposable.h"
#include "engine/ui/Selectable.h"

#include <functional>

namespace Zelv::UI {

void BindClickWhileOpen(engine::rx::CompositeDisposable& openSubscriptions, engine::ui::Button* button, std::function<void()> onClick);

}  // namespace Zelv::UI
