#pragma once
// The floating tooltip: a short text that pops up at a point, rises and fades away.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>

namespace Zelv::UI {

class TooltipUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _text;
    engine::Ref<engine::ui::Image> _shadow;  // may be absent
    float _moveY = 18;
    float _scaleDuration = 0.1f, _moveDuration = 1.5f, _colorFadeDuration = 0.8f;

    static void DeclareFields(engine::Fields<TooltipUI>& f);

    void Awake() override;
    void OnDestroy() override;
    // Shows the text at the screen point, or at the tooltip's home.
    void Show(const std::string& text, std::optional<engine::Vector2> position = std::nullopt);
    void Close();

private:
    void Capture();
    bool _captured = false;
    engine::Vector2 _home{0, 0};
    engine::ui::ColorF _textFrom{1, 1, 1, 1}, _shadowFrom{1, 1, 1, 1};
    engine::tween::Sequence _sequence;
    bool _has = false;
};

}  // namespace Zelv::UI
