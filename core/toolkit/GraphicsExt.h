#pragma once
// One-line view operations: a sprite's rectangle in its atlas, a graphic's alpha, and showing or
// hiding a canvas group. The widget operations are templates over the widget types, which they
// reach through GetColor()/SetColor(engine::Color) (graphics) and SetAlpha(float)/
// SetBlocksRaycasts(bool) (canvas groups).
#include "engine/kernel/Math.h"
#include "engine/window/Color.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace Zelv::Utils {

class GraphicsExt {
public:
    // (smallest u, largest u, smallest v, largest v) over every UV point of a sprite; all zeros
    // when it has none.
    static engine::Vector4 GetAtlasedUV(std::span<const engine::Vector2> uvPoints) {
        if (uvPoints.empty()) return {};
        engine::Vector4 r{uvPoints[0].x, uvPoints[0].x, uvPoints[0].y, uvPoints[0].y};
        for (const auto& p : uvPoints) {
            r.x = std::min(r.x, p.x);
            r.y = std::max(r.y, p.x);
            r.z = std::min(r.z, p.y);
            r.w = std::max(r.w, p.y);
        }
        return r;
    }

    // Keeps red, green and blue; sets alpha (0..1).
    template <typename Graphic>
    static void SetAlpha(Graphic& graphic, float alpha) {
        engine::Color c = graphic.GetColor();
        c.a = static_cast<std::uint8_t>(std::clamp(alpha, 0.f, 1.f) * 255.f + 0.5f);
        graphic.SetColor(c);
    }
    template <typename Graphic>
    static float GetAlpha(const Graphic& graphic) {
        return static_cast<float>(graphic.GetColor().a) / 255.f;
    }
};

class CanvasGroupExtension {
public:
    // Alpha 1 and blocks pointer rays.
    template <typename CanvasGroup>
    static void StateShow(CanvasGroup& canvasGroup) {
        canvasGroup.SetAlpha(1.f);
        canvasGroup.SetBlocksRaycasts(true);
    }
    // Alpha 0 and lets pointer rays through.
    template <typename CanvasGroup>
    static void StateHide(CanvasGroup& canvasGroup) {
        canvasGroup.SetAlpha(0.f);
        canvasGroup.SetBlocksRaycasts(false);
    }
    template <typename CanvasGroup>
    static void SetState(CanvasGroup& canvasGroup, bool show) {
        if (show) StateShow(canvasGroup);
        else StateHide(canvasGroup);
    }
};

}  // namespace Zelv::Utils
