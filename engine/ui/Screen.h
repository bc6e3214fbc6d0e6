#pragma once
// The screen the interface is laid out on: its size in pixels and the device safe area (the part
// not covered by notches and rounded corners), both y-up from the bottom-left. By default they
// follow the current display's drawable and the safe area is the whole screen; tests, the layout
// preview and the --safe-area flag set them.
#include "engine/ui/Geometry.h"

#include <optional>

namespace engine::ui {

struct Screen {
    static int Width();
    static int Height();
    static Vector2 Size() { return {float(Width()), float(Height())}; }
    // The safe area, clipped to the screen.
    static Rect SafeArea();

    // Fixed size (nullopt: follow the display again).
    static void SetSizeOverride(std::optional<Vector2> size);
    // Insets in pixels from each edge (left, bottom, right, top); zero: the whole screen.
    static void SetSafeAreaInsets(float left, float bottom, float right, float top);
    static void Reset();
};

}  // namespace engine::ui
