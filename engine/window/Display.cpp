/*
 * Owns the SDL side of drawing: it opens a window, an offscreen surface or neither, builds the
 * renderer on top and runs frames. Open falls back from hardware to software drawing where it
 * must, and its failure paths leave cleanup to the destructor, which copes with a half-built
 * object. A frame runs the registered callbacks in order, saves a requested screenshot and
 * presents. The loop can drive this through the render hook. The size methods relate window units,
 * drawable pixels and the design size.
 */
#include "engine/window/Display.h"

#include "engine/base/Log.h"
#include "engine/kernel/Loop.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace engine {
namespace {
Display* g_current = nullptr;

const char* BackendName(DisplayBackend b) {
    switch (b) {
        case DisplayBackend::Auto: return "window";
        case DisplayBackend::Software: return "window (software)";
        case DisplayBackend::Surface: return "offscreen surface";
        case DisplayBackend::Null: return "null";
    }
    return "?";
}
// Whether the machine has a graphics device to accelerate drawing. Without one (Linux: nothing under
// /dev/dri) OpenGL is itself a software rasteriser, heavier than SDL's own software renderer.
bool HasGraphicsDevice() {
#if defined(__linux__)
    // The error code overload does not throw: a missing or unreadable directory gives the end
    // iterator, so the loop is skipped and the answer is false.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

}  // namespace

Display* Display::Current() { return g_current; }

std::unique_ptr<Display> Display::Open(const DisplayOptions& options, std::string* error) {
    auto fail = [error](std::string message) -> std::unique_ptr<Display> {
        if (error) *error = message;
        log::Errorf("Display: {}", message);
        return nullptr;
    };
    int width = std::max(1, options.width), height = std::max(1, options.height);
    std::unique_ptr<Display> d(new Display());
    d->_backend = options.backend;
    d->_nullWidth = width;
    d->_nullHeight = height;

    // SDL reads these hints while it starts up or creates things, so they are set before the
    // subsystem and the window.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");      // a mouse is a mouse pointer, not a finger
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    // An SDL_RENDER_DRIVER setting in the environment wins over this switch, so a driver can still
    // be forced on a machine without a device node.
    if (options.backend == DisplayBackend::Auto && !SDL_getenv("SDL_RENDER_DRIVER") && !HasGraphicsDevice()) {
        log::Info("Display: no graphics device; drawing with the software renderer");
        d->_backend = DisplayBackend::Software;
    }
    const bool software = d->_backend == DisplayBackend::Software;
    // The software renderer draws into the window's own surface, not through an OpenGL texture.
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    bool windowed = options.backend == DisplayBackend::Auto || options.backend == DisplayBackend::Software;
    Uint32 subsystem = windowed ? SDL_INIT_VIDEO : SDL_INIT_EVENTS;
    if (SDL_InitSubSystem(subsystem) != 0) return fail(std::string("cannot start SDL video: ") + SDL_GetError());
    // Recorded only after success, so the destructor does not quit a subsystem that was not
    // started.
    d->_subsystems = subsystem;
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0) d->_imageStarted = true;
    else log::Warningf("Display: PNG support unavailable: {}", IMG_GetError());

    SDL_Renderer* sdl = nullptr;
    if (windowed) {
        Uint32 flags = SDL_WINDOW_SHOWN;
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
        if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        d->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (!d->_window) return fail(std::string("cannot open the window: ") + SDL_GetError());
        if (!software) {
            sdl = SDL_CreateRenderer(d->_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
            if (!sdl) log::Warningf("Display: no hardware renderer ({}), using the software renderer", SDL_GetError());
        }
        if (!sdl) sdl = SDL_CreateRenderer(d->_window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        if (!sdl) return fail(std::string("cannot create a renderer: ") + SDL_GetError());
        SDL_DisableScreenSaver();
    } else if (options.backend == DisplayBackend::Surface) {
        d->_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!d->_surface) return fail(std::string("cannot create the offscreen surface: ") + SDL_GetError());
        sdl = SDL_CreateSoftwareRenderer(d->_surface);
        if (!sdl) return fail(std::string("cannot create the offscreen renderer: ") + SDL_GetError());
    }
    // For the null backend sdl is still nullptr here; the renderer object is made all the same, so
    // _renderer is set on every opened display.
    d->_renderer = std::make_unique<Renderer>(sdl, width, height);
    d->_drawOnlyScreenshots = options.drawOnlyScreenshots && d->_surface;
    if (d->_surface) d->_renderer->SetDirectSurface(d->_surface);
    d->UpdateDirectSurface();
    g_current = d.get();

    SDL_Point ws = d->WindowSize(), ds = d->DrawableSize();
    log::Infof("Display: {} backend, renderer {} ({})", BackendName(d->_backend), d->_renderer->Name(),
               d->_renderer->IsNull() ? "no drawing" : d->_renderer->IsHardware() ? "hardware" : "software");
    log::Infof("Display: window {}x{}, drawable {}x{}, design {}x{}", ws.x, ws.y, ds.x, ds.y, kDesignWidth, kDesignHeight);
    return d;
}

// The hook goes first because it captures this, then the renderer before the surface or window it
// draws into. The current display is cleared only if it is this one, so destroying an older
// display leaves a newer one in place.
Display::~Display() {
    RemoveRenderHook();
    _renderer.reset();
    if (_surface) SDL_FreeSurface(_surface);
    if (_window) SDL_DestroyWindow(_window);
    if (_imageStarted) IMG_Quit();
    if (_subsystems) SDL_QuitSubSystem(_subsystems);
    if (g_current == this) g_current = nullptr;
}

Uint32 Display::WindowId() const { return _window ? SDL_GetWindowID(_window) : 0; }

SDL_Point Display::WindowSize() const {
    SDL_Point p{_nullWidth, _nullHeight};
    if (_window) SDL_GetWindowSize(_window, &p.x, &p.y);
    return p;
}

SDL_Point Display::DrawableSize() const {
    SDL_Point p{_nullWidth, _nullHeight};
    if (_renderer && _renderer->Sdl()) {
        SDL_GetRendererOutputSize(_renderer->Sdl(), &p.x, &p.y);
    } else if (_window) {
        SDL_GetWindowSizeInPixels(_window, &p.x, &p.y);
    }
    return p;
}

float Display::PixelDensity() const {
    SDL_Point w = WindowSize(), d = DrawableSize();
    return w.x > 0 ? static_cast<float>(d.x) / static_cast<float>(w.x) : 1.0f;
}

float Display::DesignScale(float match) const {
    SDL_Point d = DrawableSize();
    float sw = static_cast<float>(d.x) / kDesignWidth, sh = static_cast<float>(d.y) / kDesignHeight;
    if (sw <= 0 || sh <= 0) return 1.0f;
    match = std::clamp(match, 0.0f, 1.0f);
    // Blends the two scales in log space, so doubling one axis and halving the other cancel out:
    // scales 2 and 0.5 with match 0.5 give 1, where a plain average would give 1.25. A match of 0
    // follows the width, 1 the height.
    return std::exp2(std::log2(sw) * (1 - match) + std::log2(sh) * match);
}

SDL_FPoint Display::WindowToDrawable(SDL_FPoint p) const {
    SDL_Point w = WindowSize(), d = DrawableSize();
    if (w.x <= 0 || w.y <= 0) return p;
    return {p.x * static_cast<float>(d.x) / static_cast<float>(w.x), p.y * static_cast<float>(d.y) / static_cast<float>(w.y)};
}

void Display::SetTitle(const std::string& title) {
    if (_window) SDL_SetWindowTitle(_window, title.c_str());
}

void Display::SetScreenSaverAllowed(bool allowed) {
    if (!_window) return;
    if (allowed) SDL_EnableScreenSaver();
    else SDL_DisableScreenSaver();
}

int Display::AddDrawCallback(int order, std::function<void(Renderer&)> draw) {
    int id = _nextDrawId++;
    // upper_bound places a callback after those with an equal order, so ties draw in the order
    // they were added.
    auto at = std::upper_bound(_draws.begin(), _draws.end(), order, [](int o, const DrawCallback& c) { return o < c.order; });
    _draws.insert(at, DrawCallback{id, order, std::move(draw)});
    return id;
}

void Display::RemoveDrawCallback(int id) {
    std::erase_if(_draws, [id](const DrawCallback& c) { return c.id == id; });
}

void Display::UpdateDirectSurface() {
    // A window drawn by the software renderer: its surface (a new one after each resize) is drawn into directly too.
    if (_window && _renderer && !_renderer->IsHardware() && !_renderer->IsNull()) _renderer->SetDirectSurface(SDL_GetWindowSurface(_window));
}

void Display::RenderFrame() {
    Renderer& r = *_renderer;
    UpdateDirectSurface();
    // Frames without a requested screenshot may be dropped; Open sets the flag only for an
    // offscreen surface, so window frames are not affected.
    r.SetDiscardFrame(_drawOnlyScreenshots && !_pendingScreenshot);
    r.Clear(_clearColor);
    // Callbacks may add or remove callbacks: added ones draw from the next frame, removed ones stop at once.
    std::vector<int> ids;
    ids.reserve(_draws.size());
    for (auto& c : _draws) ids.push_back(c.id);
    // Each id is looked up again because an earlier callback may have changed the vector;
    // iterating _draws directly could leave a dangling iterator.
    for (int id : ids) {
        auto it = std::find_if(_draws.begin(), _draws.end(), [id](const DrawCallback& c) { return c.id == id; });
        if (it == _draws.end() || !it->draw) continue;
        auto draw = it->draw;  // the callback may remove itself while it runs
        draw(r);
    }
    // A callback may leave a render target set, which the screenshot would then read. Saving comes
    // before Present because SDL does not keep the back buffer's contents after it.
    r.ResetTargets();
    if (_pendingScreenshot) {
        std::string path = std::move(*_pendingScreenshot);
        // Cleared before saving, so a failed save is not tried again next frame.
        _pendingScreenshot.reset();
        _lastScreenshot = r.SaveScreenshot(path);
    }
    r.Present();
    ++_framesRendered;
}

void Display::RequestScreenshot(std::string path) { _pendingScreenshot = std::move(path); }

void Display::InstallRenderHook() {
    // A negative id stands for no hook, so a second call does not make the loop render each frame
    // twice.
    if (_renderHook >= 0) return;
    _renderHook = Loop::AddStageHook(LoopStage::Render, [this] { RenderFrame(); });
}

void Display::RemoveRenderHook() {
    if (_renderHook < 0) return;
    Loop::RemoveStageHook(_renderHook);
    _renderHook = -1;
}

}  // namespace engine
