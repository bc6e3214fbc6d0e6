/*
 * Drains SDL's event queue once per frame and routes each event: the registered filters see it
 * first, then Input, and what neither takes becomes a quit request, a focus or pause change, or a
 * new window size. The hook id, the last reported focus and pause states and the filters are
 * file-level variables, so the whole process shares one pump. After Install the loop's Input stage
 * calls Pump, which passes each polled event to Handle.
 */
#include "engine/window/EventPump.h"

#include "engine/base/Log.h"
#include "engine/kernel/Loop.h"
#include "engine/window/Display.h"
#include "engine/window/Input.h"

#include <SDL2/SDL.h>

#include <utility>
#include <vector>

namespace engine {
namespace {
int g_hook = -1;
bool g_focused = true;
bool g_paused = false;
int g_nextFilter = 0;
std::vector<std::pair<int, std::function<bool(const SDL_Event&)>>> g_filters;

// The new state is stored before the loop is told, so Focused() already answers it inside the
// callbacks. Keys and pointers are released first, as their real release may go to another window.
void SetFocus(bool focused) {
    if (focused == g_focused) return;
    g_focused = focused;
    if (!focused) Input::ReleaseAll();
    Loop::SendApplicationFocus(focused);
}

// Several SDL events stand for one change, such as minimized and hidden; only the first gets past
// the comparison.
void SetPaused(bool paused) {
    if (paused == g_paused) return;
    g_paused = paused;
    Loop::SendApplicationPause(paused);
}
}  // namespace

void EventPump::Install() {
    if (g_hook >= 0) return;
    g_hook = Loop::AddStageHook(LoopStage::Input, [] { Pump(); });
}

void EventPump::Uninstall() {
    if (g_hook < 0) return;
    Loop::RemoveStageHook(g_hook);
    g_hook = -1;
}

bool EventPump::Installed() { return g_hook >= 0; }
bool EventPump::Focused() { return g_focused; }
bool EventPump::Paused() { return g_paused; }

void EventPump::Reset() {
    Uninstall();
    g_focused = true;
    g_paused = false;
    // g_nextFilter keeps counting, so an id handed out before the reset cannot remove a filter
    // added after it.
    g_filters.clear();
}

void EventPump::Pump() {
    // Must come before polling: it clears the per-frame input that the events below fill in.
    Input::BeginFrame();
    if (Display* d = Display::Current()) {
        SDL_Point s = d->WindowSize();
        Input::SetWindowSize(s.x, s.y);
    }
    // Without SDL's event subsystem there is no queue, but the input frame has been started all
    // the same.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
}

int EventPump::AddFilter(std::function<bool(const SDL_Event&)> filter) {
    g_filters.emplace_back(++g_nextFilter, std::move(filter));
    return g_nextFilter;
}

void EventPump::RemoveFilter(int id) {
    std::erase_if(g_filters, [id](const auto& f) { return f.first == id; });
}

void EventPump::Handle(const SDL_Event& e) {
    // A copy: a filter may remove itself (or another) while it runs.
    auto filters = g_filters;
    for (auto& [id, filter] : filters)
        if (filter && filter(e)) return;
    if (Input::ProcessEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            Loop::RequestQuit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            SetPaused(true);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(false);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: Loop::RequestQuit(); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocus(true); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: SetFocus(false); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: SetPaused(true); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN: SetPaused(false); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Input::SetWindowSize(e.window.data1, e.window.data2);
                    log::Infof("Display: window resized to {}x{}", e.window.data1, e.window.data2);
                    break;
                default: break;
            }
            break;
        default: break;
    }
}

}  // namespace engine
