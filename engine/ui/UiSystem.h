#pragma once
// The interface in the frame loop, and how canvases are drawn.
//
// Install() registers the toolkit's components, sends the frame's pointer input to the event
// system (LoopStage::Input, after the event pump) and, once a frame before anything is drawn,
// applies the canvas scalers and rebuilds dirty layouts (BeforeDraw, also run in LoopStage::Render
// when nothing draws). Canvases are drawn in the render layer's one pass as two draw sources:
// overlay canvases over every camera, screen-space camera canvases among the world's sprites by
// sorting layer and order (their object layer is 5, "UI", for the cameras' culling masks).
#include "engine/ui/Canvas.h"
#include "engine/ui/Geometry.h"
#include "engine/window/Renderer.h"

#include <functional>
#include <string_view>
#include <vector>

namespace engine::render {
class DrawList;
struct SortKey;
}  // namespace engine::render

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
    // Adds one sorting canvas (and its children, except nested sorting canvases) to a draw list.
    static void CollectCanvas(Canvas* canvas, render::DrawList& list, const render::SortKey& key, float screenHeight);
    // Runs the render pass once into the renderer (the preview tool, golden images, benchmarks).
    static void DrawAll(Renderer& renderer);
    static const DrawStats& LastStats();

    // The index of a sorting layer in the render layer's list.
    static int SortingLayerOrder(std::string_view name);
};

// Every hit of the interface under a screen point (EventSystem::RaycastAll uses it).
struct RaycastResult;
void RaycastCanvases(Vector2 screen, std::vector<RaycastResult>& out);

}  // namespace engine::ui
