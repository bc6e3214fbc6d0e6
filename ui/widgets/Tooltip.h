#pragma once
// The floating tooltip: a short text that pops up at a point, rises and fades away.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>

namespace Zelv::UI {

class TooltipUI : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _uiTextTooltip;
    engine::Ref<engine::ui::Image> _uiImageShadow;  // may be absent
    // The tooltip's canvas and the shadow's own: once shown, the shadow sorts just below the text.
    engine::Ref<engine::ui::Canvas> _mainCanvas, _shadowCanvas;
    float _anchoredPosYMovingDistance = 18;  // how far it rises
    float _scaleDuration = 0.1f, _moveDuration = 1.5f, _colorFadeDuration = 0.8f;
    // The shadow's start colour when there is no shadow image.
    engine::ui::ColorF _defaultColor{1, 1, 1, 1};

    static void DeclareFields(engine::Fields<TooltipUI>& f);

    void Awake() override;
    void OnDestroy() override;
    void OnDisable() override;
    // Shows the text at the screen point, or at the tooltip's home.
    void Show(const std::string& text, std::optional<engine::Vector2> position = std::nullopt);
    void Close();
    // The shadow canvas takes the main canvas's sorting layer and its order minus one.
    void SortShadowCanvas();

private:
    // Taken once, when the tooltip is first used: its own rect, its home (world position) and the
    // colours it fades from and to.
    void Capture();
    bool _captured = false;
    engine::Ref<engine::ui::RectTransform> _tooltipRect;
    engine::Vector2 _startNotEnoughContainerPosition{0, 0};
    engine::ui::ColorF _textColorFrom{1, 1, 1, 1}, _textColorTo{1, 1, 1, 0};
    engine::ui::ColorF _shadowColorFrom{1, 1, 1, 1}, _shadowColorTo{1, 1, 1, 0};
    engine::tween::Sequence _notEnoughCardSequence;
    bool _has = false;
};

}  // namespace Zelv::UI
