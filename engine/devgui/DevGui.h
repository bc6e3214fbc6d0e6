#pragma once
// Developer overlays drawn with Dear ImGui through the window's SDL renderer. Nothing is made until
// a panel asks for it, so the game's start-up never pays for it. Headless (no window renderer) the
// panels are kept but not drawn, and they take no input.
#include <functional>
#include <string>

namespace engine::devgui {

class DevGui {
public:
    // Makes the ImGui context, its SDL back-ends and the font (the interface font, with the common
    // Chinese glyphs) on first use. False when there is no window renderer to draw with.
    static bool Ensure();
    static bool Ready();

    // A panel: `draw` runs each frame between ImGui's NewFrame and Render while `visible` answers
    // true. While any panel is visible, the window's pointer, key and text events go to ImGui and
    // not to the game (window and quit events still reach the game).
    static int AddPanel(std::function<bool()> visible, std::function<void()> draw);
    static void RemovePanel(int id);
    static bool AnyVisible();

    // Frees the context and the back-ends (also done when the display goes away).
    static void Shutdown();
};

}  // namespace engine::devgui
