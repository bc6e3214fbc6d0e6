#pragma once
// A player's hands on the interface in tests: pointers (mouse or fingers, by id) pressed and let go
// over an object's centre, and the back key.
#include "engine/kernel/Loop.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/window/Input.h"

#include <SDL.h>

namespace screentest::hands {

// The pointer's screen position over an object's centre.
inline engine::Vector2 Centre(engine::GameObject* o) {
    auto b = engine::ui::RectOf(o)->WorldBounds();
    return {b.x + b.width / 2, b.y + b.height / 2};
}
inline void Down(int id, engine::GameObject* o) { engine::ui::EventSystem::Instance().PointerDown(id, Centre(o)); }
inline void Up(int id, engine::GameObject* o) { engine::ui::EventSystem::Instance().PointerUp(id, Centre(o)); }
inline void Click(engine::GameObject* o, int id = 0) {
    Down(id, o);
    Up(id, o);
}
// Escape (the back key) down for one frame.
inline void PressBack() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    engine::Input::ProcessEvent(e);
    engine::Loop::Frame(1.0 / 60);
    engine::Input::BeginFrame();
}

}  // namespace screentest::hands
