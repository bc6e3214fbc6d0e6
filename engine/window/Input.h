#pragma once
// Input of the current frame. Mouse and touch are one stream of pointers: the left mouse button is
// pointer kMousePointer, each finger gets the smallest free id from 0 while it touches. Positions are
// in window coordinates. The event pump (EventPump) feeds SDL events in at the start of each frame.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_keycode.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine {

enum class PointerPhase { Down, Move, Up, Cancel };
enum class PointerSource { Mouse, Touch };

struct PointerEvent {
    int id = 0;
    PointerSource source = PointerSource::Mouse;
    PointerPhase phase = PointerPhase::Down;
    float x = 0, y = 0;  // window coordinates
    int64_t frame = 0;   // Time::frameCount when it arrived
};

struct Pointer {
    int id = 0;
    PointerSource source = PointerSource::Mouse;
    float x = 0, y = 0;
    float downX = 0, downY = 0;  // where it went down
    int64_t downFrame = 0;
};

class Input {
public:
    static constexpr int kMousePointer = -1;

    // --- pointers
    // Everything that happened to pointers this frame, in arrival order.
    static const std::vector<PointerEvent>& PointerEvents();
    // Pointers down now.
    static const std::vector<Pointer>& Pointers();
    static const Pointer* FindPointer(int id);
    static SDL_FPoint MousePosition();
    // Wheel movement this frame (y > 0: away from the user).
    static SDL_FPoint MouseWheel();
    // With multi-touch off only one pointer is down at a time: further fingers (or the mouse while a
    // finger is down) are ignored until it is up. On by default.
    static void SetMultiTouchEnabled(bool enabled);
    static bool MultiTouchEnabled();

    // --- keys (SDL key codes)
    static bool GetKey(SDL_Keycode key);      // held now
    static bool GetKeyDown(SDL_Keycode key);  // went down this frame
    static bool GetKeyUp(SDL_Keycode key);    // went up this frame
    // The device back key (Escape, or the system back key) went down this frame.
    static bool BackKeyPressed();

    // --- text typed this frame (while text input is on)
    static void StartTextInput();
    static void StopTextInput();
    static const std::string& TextTyped();

    // --- feeding (the event pump; tests)
    // Starts a new frame: forgets this frame's events, keeps held keys and pointers down.
    static void BeginFrame();
    // Takes one SDL event; returns true when it was an input event.
    static bool ProcessEvent(const SDL_Event& e);
    // Touch positions arrive normalised; they are scaled by this window size (the pump sets it).
    static void SetWindowSize(int width, int height);
    // Lets go of every key and pointer (pointers get a Cancel event): focus was lost.
    static void ReleaseAll();
    // Back to start-up state (tests).
    static void Reset();
};

}  // namespace engine
