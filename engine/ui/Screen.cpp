/*
 * Reports the screen size from the override if set, else the current display's drawable, else the
 * design size. It is looked up on each call, and SafeArea fits the stored insets to it.
 */
#include "engine/ui/Screen.h"

#include "engine/window/Display.h"

#include <algorithm>

namespace engine::ui {
namespace {
std::optional<Vector2> g_size;
float g_insets[4] = {0, 0, 0, 0};
}  // namespace

int Screen::Width() {
    if (g_size) return int(g_size->x);
    if (auto* d = Display::Current()) return d->DrawableSize().x;
    return Display::kDesignWidth;
}

int Screen::Height() {
    if (g_size) return int(g_size->y);
    if (auto* d = Display::Current()) return d->DrawableSize().y;
    return Display::kDesignHeight;
}

Rect Screen::SafeArea() {
    float w = float(Width()), h = float(Height());
    float l = std::clamp(g_insets[0], 0.f, w), b = std::clamp(g_insets[1], 0.f, h);
    // Right and top get only what left and bottom leave, so the area never turns negative: width
    // 100 with insets 80 and 50 gives r = 20 and width 0.
    float r = std::clamp(g_insets[2], 0.f, w - l), t = std::clamp(g_insets[3], 0.f, h - b);
    return Rect(l, b, w - l - r, h - b - t);
}

void Screen::SetSizeOverride(std::optional<Vector2> size) { g_size = size; }

void Screen::SetSafeAreaInsets(float left, float bottom, float right, float top) {
    g_insets[0] = std::max(0.f, left), g_insets[1] = std::max(0.f, bottom);
    g_insets[2] = std::max(0.f, right), g_insets[3] = std::max(0.f, top);
}

void Screen::Reset() {
    g_size.reset();
    SetSafeAreaInsets(0, 0, 0, 0);
}

}  // namespace engine::ui
