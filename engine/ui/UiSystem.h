#pragma once
// The interface in the frame loop, and how canvases are drawn.
//
// Install() registers the toolkit's components, sends the frame's pointer input to the event
// system (LoopStage::Input, after the event pump) and, once a frame before anything is drawn,
// applies the canvas scalers and rebuilds dirty layouts (BeforeDraw). Canvases are drawn through a
// draw pass: by default a draw callback of the current display; the render layer can take them
// over into its own sorted pass instead (SetExternalPass), drawing each sorting canvas itself.
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/window/Renderer.h"

#include <functional>
#include <string_view>
#include <vector>

namespace engine::ui {

// A canvas sorted on its own, with its place among the world's sprites.
struct SortingCanvas {
    Canvas* canvas = nullptr;
    bool overlay = true;    // drawn after the world
    int sortingLayer = 0;   // order of its sorting layer
    int sortingOrder = 0;
    int64_t SortKey() const;
};

struct DrawStats {
    int canvases = 0, graphics = 0, batches = 0, vertices = 0;
};

class UiSystem {
public:
    // Registers the components and the loop hooks; once (later calls do nothing).
    static void Install();
    static void Uninstall();
    static void RegisterComponents();

    // Scalers and dirty layouts, once a frame (the draw pass calls it; tests and tools may too).
    static void BeforeDraw();

    // Sorting canvases, bottom first (camera canvases by layer and order, then overlay ones).
    static std::vector<SortingCanvas> SortedCanvases();
    // Draws one sorting canvas (and its children, except nested sorting canvases).
    static void DrawCanvas(Renderer& renderer, Canvas* canvas);
    // Draws every canvas in order (the default pass, the preview tool, golden images).
    static void DrawAll(Renderer& renderer);
    static const DrawStats& LastStats();

    // The order of a sorting layer by name (the render layer's list; "Default" 0 otherwise).
    static void SetSortingLayerOrder(std::function<int(std::string_view)> order);
    static int SortingLayerOrder(std::string_view name);
    // true: the render layer draws the canvases in its pass; the default draw callback steps aside.
    static void SetExternalPass(bool external);
};

// Every hit of the interface under a screen point (EventSystem::RaycastAll uses it).
struct RaycastResult;
void RaycastCanvases(Vector2 screen, std::vector<RaycastResult>& out);

}  // namespace engine::ui
