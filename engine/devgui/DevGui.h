#pragma once
// Developer overlays drawn with Dear ImGui through the window's SDL renderer. Nothing is made until
// a panel asks for it, so the game's start-up never pays for it. Headless (no window renderer) the
// panels are kept but not drawn, and they take no input.
#include <functional>
#include <string>
#include <string_view>

namespace engine::devgui {

class DevGui {
public:
    // Makes the ImGui context, its SDL back-ends and the font (the interface font, with the common
    // Chinese glyphs) on first use. False when there is no window renderer to draw with.
    static bool Ensure();
    static bool Ready();
    // Characters (UTF-8) a panel shows beyond the common Chinese set; they are in the font made by
    // the next Ensure that makes one.
    static void AddGlyphs(std::string_view utf8);

    // A panel: `draw` runs each frame between ImGui's NewFrame and Render while `visible` answers
    // true. While any panel is visible, the window's pointer, key and text events go to ImGui and
    // not to the game (window and quit events still reach the game).
    static int AddPanel(std::function<bool()> visible, std::function<void()> draw);
    static void RemovePanel(int id);
    static bool AnyVisible();

    // A picture for panels (ImGui's texture id): PNG bytes made into a texture of the overlay's
    // renderer, freed by Shutdown. nullptr when the overlay is not ready or the bytes are not a
    // picture. Generation() changes with every Shutdown, so holders know to ask again.
    static void* TextureFromPng(std::string_view png);
    static int Generation();

    // Frees the context, the back-ends and the textures (also done when the display goes away).
    static void Shutdown();
};

}  // namespace engine::devgui
