#pragma once
// The screen shown until the game's first scene exists: title and a "getting ready" line over a dusk
// skyline. Kept apart from main.cpp so it can be dropped in one piece.
#include "engine/window/Display.h"

namespace app {

class Placeholder {
public:
    explicit Placeholder(engine::Display& display);
    ~Placeholder();
    Placeholder(const Placeholder&) = delete;
    Placeholder& operator=(const Placeholder&) = delete;

    // Draws the whole screen into a target of the given pixel size; seconds drive the small animation.
    static void Draw(engine::Renderer& r, SDL_Point size, double seconds);

private:
    engine::Display& _display;
    int _callback;
};

}  // namespace app
