#pragma once
// The screen shown until the game draws its own screens: title, a "getting ready" line and what
// the game is doing, over a dusk skyline. The picture is content ("Title/TitleScreen": sprites, a
// camera, particles and an animated rover) drawn by the render layer; the texts are drawn over it.
// Kept apart from main.cpp so it can be dropped in one piece.
#include "engine/window/Display.h"

#include <functional>
#include <string>

namespace engine {
class GameObject;
}

namespace app {

class Placeholder {
public:
    // status: the line shown at the bottom of the screen each frame (what the game is doing).
    explicit Placeholder(engine::Display& display, std::function<std::string()> status = {});
    ~Placeholder();
    Placeholder(const Placeholder&) = delete;
    Placeholder& operator=(const Placeholder&) = delete;

    // Draws the texts over the render layer's picture, into a target of the given pixel size;
    // seconds drive the small animation of the dots.
    void DrawTexts(engine::Renderer& r, SDL_Point size, double seconds, const std::string& status);

private:
    engine::Display& _display;
    std::function<std::string()> _status;
    engine::GameObject* _scene = nullptr;
    int _callback;
};

}  // namespace app
