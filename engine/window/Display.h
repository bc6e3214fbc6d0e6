#pragma once
// The game window and its renderer. One Display is current at a time (Display::Current()).
//
// Backends: Auto (a window; hardware-accelerated renderer, the software renderer when that fails or
// the machine has no graphics device, unless SDL_RENDER_DRIVER names one),
// Software (a window with the software renderer), Surface (no window: the software renderer drawing
// into memory, for headless screenshots) and Null (no window, no pixels: draw calls are ignored).
//
// The game is laid out for a design size of 1280x720 and scaled to the drawable without letterbox
// bars: the whole drawable is used and DesignScale() says how large one design pixel is.
#include "engine/window/Color.h"
#include "engine/window/Renderer.h"

#include <SDL2/SDL_video.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class DisplayBackend { Auto, Software, Surface, Null };

struct DisplayOptions {
    std::string title = "Rover Garage Racer";
    int width = 1280;  // window size in window coordinates
    int height = 720;
    bool resizable = true;
    bool highDpi = true;
    DisplayBackend backend = DisplayBackend::Auto;
    // Surface backend: only frames that write a screenshot are drawn (the others run their draw
    // callbacks, and draw into render targets, but put no pixels into the frame).
    bool drawOnlyScreenshots = false;
};

class Display {
public:
    static constexpr int kDesignWidth = 1280;
    static constexpr int kDesignHeight = 720;

    // Opens the window (or the windowless backend) and makes it current. nullptr with *error set on failure.
    static std::unique_ptr<Display> Open(const DisplayOptions& options, std::string* error = nullptr);
    static Display* Current();
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    DisplayBackend Backend() const { return _backend; }
    bool HasWindow() const { return _window != nullptr; }
    SDL_Window* Window() const { return _window; }
    Uint32 WindowId() const;
    Renderer& GetRenderer() { return *_renderer; }

    // Size in window coordinates (where pointers are reported).
    SDL_Point WindowSize() const;
    // Size in pixels (where drawing happens); larger than the window size on high-density screens.
    SDL_Point DrawableSize() const;
    static SDL_Point DesignSize() { return {kDesignWidth, kDesignHeight}; }
    // Drawable pixels for one window coordinate.
    float PixelDensity() const;
    // Drawable pixels for one design pixel: matchWidthOrHeight 0 follows the width, 1 the height,
    // between them a logarithmic blend of the two.
    float DesignScale(float matchWidthOrHeight = 1.0f) const;
    SDL_FPoint WindowToDrawable(SDL_FPoint p) const;
    void SetTitle(const std::string& title);

    // While the game runs the screen does not sleep; this allows the screen saver again (or not).
    void SetScreenSaverAllowed(bool allowed);

    // --- the frame
    // Draw callbacks run each rendered frame in ascending order (equal orders: in the order added).
    int AddDrawCallback(int order, std::function<void(Renderer&)> draw);
    void RemoveDrawCallback(int id);
    void SetClearColor(Color c) { _clearColor = c; }
    Color ClearColor() const { return _clearColor; }
    // Clears, runs the draw callbacks, takes a requested screenshot, presents.
    void RenderFrame();
    // The next RenderFrame writes its image to path before presenting.
    void RequestScreenshot(std::string path);
    // Result of the last requested screenshot (nullopt while none was taken).
    std::optional<bool> LastScreenshotResult() const { return _lastScreenshot; }
    int64_t FramesRendered() const { return _framesRendered; }

    // Registers RenderFrame as the frame loop's render stage (once; undone by the destructor).
    void InstallRenderHook();
    void RemoveRenderHook();

private:
    Display() = default;
    void UpdateDirectSurface();

    DisplayBackend _backend = DisplayBackend::Null;
    SDL_Window* _window = nullptr;
    SDL_Surface* _surface = nullptr;
    std::unique_ptr<Renderer> _renderer;
    Uint32 _subsystems = 0;
    bool _imageStarted = false;
    int _nullWidth = kDesignWidth, _nullHeight = kDesignHeight;
    Color _clearColor = Color::Black;

    struct DrawCallback {
        int id;
        int order;
        std::function<void(Renderer&)> draw;
    };
    std::vector<DrawCallback> _draws;
    int _nextDrawId = 1;
    std::optional<std::string> _pendingScreenshot;
    std::optional<bool> _lastScreenshot;
    int64_t _framesRendered = 0;
    bool _drawOnlyScreenshots = false;
    int _renderHook = -1;
};

}  // namespace engine
