/*
 * Turns SDL events into input state that the game can query during the frame. ProcessEvent writes
 * to a single shared InputState and the getters read from it; BeginFrame has to run before a
 * frame's events, as it clears what belongs to the previous frame. Pointer changes go through
 * PointerDown, PointerMove and PointerUp, which update the list of pressed pointers and append the
 * matching event together, so the two stay in step.
 */
#include "engine/window/Input.h"

#include "engine/base/Time.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>
#include <utility>

namespace engine {
namespace {
struct InputState {
    std::vector<PointerEvent> events;
    std::vector<Pointer> pointers;
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> fingers;  // fingers down -> pointer id
    SDL_FPoint mouse{0, 0};
    SDL_FPoint wheel{0, 0};
    bool multiTouch = true;
    // held lasts across frames, while down and up record changes within one frame. A key tapped
    // inside a single frame is in both down and up but no longer in held.
    std::unordered_set<SDL_Keycode> held, down, up;
    bool back = false;
    std::string text;
    int windowWidth = 1280, windowHeight = 720;
};

InputState& S() {
    static InputState s;
    return s;
}

// The result points into the vector, so it must not be kept across a PointerDown or PointerUp,
// which may move the elements.
Pointer* Find(int id) {
    auto& p = S().pointers;
    auto it = std::find_if(p.begin(), p.end(), [id](const Pointer& q) { return q.id == id; });
    return it == p.end() ? nullptr : &*it;
}

void Emit(const Pointer& p, PointerPhase phase) {
    S().events.push_back(PointerEvent{p.id, p.source, phase, p.x, p.y, Time::frameCount});
}

void PointerDown(int id, PointerSource source, float x, float y) {
    Pointer p{id, source, x, y, x, y, Time::frameCount};
    S().pointers.push_back(p);
    Emit(p, PointerPhase::Down);
}

void PointerMove(int id, float x, float y) {
    // Mouse motion with no button pressed finds no pointer here and so makes no event.
    if (Pointer* p = Find(id)) {
        if (p->x == x && p->y == y) return;
        p->x = x, p->y = y;
        Emit(*p, PointerPhase::Move);
    }
}

void PointerUp(int id, float x, float y, PointerPhase phase = PointerPhase::Up) {
    auto& v = S().pointers;
    auto it = std::find_if(v.begin(), v.end(), [id](const Pointer& q) { return q.id == id; });
    if (it == v.end()) return;
    // The final position is stored first so that the event carries it, and the event is made
    // before the erase destroys the entry.
    it->x = x, it->y = y;
    Emit(*it, phase);
    v.erase(it);
}

// Takes the lowest gap: with 0 and 2 down, the next finger gets 1. The mouse pointer's -1 never
// collides with these ids.
int FreeTouchId() {
    for (int id = 0;; ++id)
        if (!Find(id)) return id;
}

SDL_FPoint TouchToWindow(const SDL_TouchFingerEvent& t) {
    int w = S().windowWidth, h = S().windowHeight;
    // The stored size serves when the event names no window or one that no longer exists. A touch
    // at x 0.5 in a window 1280 wide lands at 640.
    if (SDL_Window* win = t.windowID ? SDL_GetWindowFromID(t.windowID) : nullptr) SDL_GetWindowSize(win, &w, &h);
    return {t.x * static_cast<float>(w), t.y * static_cast<float>(h)};
}
}  // namespace

const std::vector<PointerEvent>& Input::PointerEvents() { return S().events; }
const std::vector<Pointer>& Input::Pointers() { return S().pointers; }
const Pointer* Input::FindPointer(int id) { return Find(id); }
SDL_FPoint Input::MousePosition() { return S().mouse; }
SDL_FPoint Input::MouseWheel() { return S().wheel; }
void Input::SetMultiTouchEnabled(bool enabled) { S().multiTouch = enabled; }
bool Input::MultiTouchEnabled() { return S().multiTouch; }

bool Input::GetKey(SDL_Keycode key) { return S().held.count(key) != 0; }
bool Input::GetKeyDown(SDL_Keycode key) { return S().down.count(key) != 0; }
bool Input::GetKeyUp(SDL_Keycode key) { return S().up.count(key) != 0; }
bool Input::BackKeyPressed() { return S().back; }

void Input::StartTextInput() { SDL_StartTextInput(); }
void Input::StopTextInput() { SDL_StopTextInput(); }
const std::string& Input::TextTyped() { return S().text; }

void Input::SetWindowSize(int width, int height) {
    // A zero or negative size is ignored, so the last usable size stays in force for scaling
    // touches.
    if (width > 0 && height > 0) S().windowWidth = width, S().windowHeight = height;
}

void Input::BeginFrame() {
    auto& s = S();
    s.events.clear();
    s.down.clear();
    s.up.clear();
    s.back = false;
    s.text.clear();
    s.wheel = {0, 0};
}

bool Input::ProcessEvent(const SDL_Event& e) {
    auto& s = S();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touches also arrive as mouse events; the touch events are the ones used.
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            s.mouse = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            // Other buttons only update the position, and a second press without a release does
            // not add the pointer twice.
            if (e.button.button != SDL_BUTTON_LEFT || Find(kMousePointer)) return true;
            if (!s.multiTouch && !s.pointers.empty()) return true;
            PointerDown(kMousePointer, PointerSource::Mouse, s.mouse.x, s.mouse.y);
            return true;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
            s.mouse = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
            PointerMove(kMousePointer, s.mouse.x, s.mouse.y);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            s.mouse = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            if (e.button.button == SDL_BUTTON_LEFT) PointerUp(kMousePointer, s.mouse.x, s.mouse.y);
            return true;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
            {
                // A flipped wheel reports its values reversed; the sign undoes that. Several wheel
                // events in one frame add up.
                float dir = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
                s.wheel.x += e.wheel.preciseX * dir;
                s.wheel.y += e.wheel.preciseY * dir;
            }
            return true;
        case SDL_FINGERDOWN: {
            auto key = std::make_pair(e.tfinger.touchId, e.tfinger.fingerId);
            if (s.fingers.count(key)) return true;
            // A finger refused here never enters the map, so its later motion and release are
            // ignored too, even if the other pointer has gone up by then.
            if (!s.multiTouch && !s.pointers.empty()) return true;
            int id = FreeTouchId();
            s.fingers.emplace(key, id);
            SDL_FPoint p = TouchToWindow(e.tfinger);
            PointerDown(id, PointerSource::Touch, p.x, p.y);
            return true;
        }
        case SDL_FINGERMOTION: {
            auto it = s.fingers.find({e.tfinger.touchId, e.tfinger.fingerId});
            if (it == s.fingers.end()) return true;
            SDL_FPoint p = TouchToWindow(e.tfinger);
            PointerMove(it->second, p.x, p.y);
            return true;
        }
        case SDL_FINGERUP: {
            auto it = s.fingers.find({e.tfinger.touchId, e.tfinger.fingerId});
            if (it == s.fingers.end()) return true;
            int id = it->second;
            s.fingers.erase(it);
            SDL_FPoint p = TouchToWindow(e.tfinger);
            PointerUp(id, p.x, p.y);
            return true;
        }
        case SDL_KEYDOWN: {
            if (e.key.repeat) return true;
            SDL_Keycode k = e.key.keysym.sym;
            if (s.held.insert(k).second) s.down.insert(k);
            if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) s.back = true;
            return true;
        }
        case SDL_KEYUP: {
            SDL_Keycode k = e.key.keysym.sym;
            // After ReleaseAll the key is no longer held, so its late release is not reported a
            // second time.
            if (s.held.erase(k)) s.up.insert(k);
            return true;
        }
        case SDL_TEXTINPUT:
            s.text += e.text.text;
            return true;
        default:
            return false;
    }
}

void Input::ReleaseAll() {
    auto& s = S();
    for (SDL_Keycode k : s.held) s.up.insert(k);
    s.held.clear();
    // Each PointerUp erases the front entry, which ends the loop. With the finger map cleared as
    // well, a finger still touching is ignored until it lifts and touches again.
    while (!s.pointers.empty()) {
        Pointer p = s.pointers.front();
        PointerUp(p.id, p.x, p.y, PointerPhase::Cancel);
    }
    s.fingers.clear();
}

// This also restores the default window size and turns multi-touch back on.
void Input::Reset() { S() = InputState{}; }

}  // namespace engine
