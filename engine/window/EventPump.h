#pragma once
// Moves SDL events into the engine at the start of each frame (the loop's Input stage):
// input events go to Input; focus gained/lost reach components as OnApplicationFocus, minimise and
// restore (and the system's background/foreground) as OnApplicationPause; closing the window or a
// quit signal requests the loop to quit. Each change is reported once.
#include <SDL2/SDL_events.h>

#include <functional>

namespace engine {

class EventPump {
public:
    // Registers Pump as the frame loop's Input stage (once).
    static void Install();
    static void Uninstall();
    static bool Installed();

    // Starts the input frame and handles every pending SDL event.
    static void Pump();
    // Handles one event.
    static void Handle(const SDL_Event& e);

    // A filter sees every event before the game does; one that answers true takes the event (an
    // overlay such as the developer console). Filters run in the order they were added.
    static int AddFilter(std::function<bool(const SDL_Event&)> filter);
    static void RemoveFilter(int id);

    // What was last reported to the loop.
    static bool Focused();
    static bool Paused();
    // Back to start-up state: focused, not paused, not installed (tests).
    static void Reset();
};

}  // namespace engine
