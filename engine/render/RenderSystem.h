#pragma once
// The one render pass of a frame. Install(display) draws it from the display's frame (so in
// LoopStage::Render, before the screenshot and present):
//   1. every enabled camera by depth: into its target texture or the screen's viewport (an
//      in-memory one-channel target takes the coverage of what the camera sees); clear;
//      collect the drawables and draw sources it sees; sort; draw in batches (one geometry call for
//      neighbours with the same texture, material, blend, clip, mask and lighting); lit sorting
//      layers are multiplied by the light target when a Light2D is active;
//   2. the screen-space draw sources (interface overlays), sorted among themselves.
// Under the null renderer everything is collected and sorted, but nothing is drawn.
#include "engine/render/Drawable.h"
#include "engine/window/Display.h"
#include "engine/window/Renderer.h"

#include <cstdint>
#include <functional>

namespace engine::render {

class Camera;

struct FrameStats {
    int cameras = 0;
    int commands = 0;   // draw commands collected
    int drawCalls = 0;  // geometry calls issued
    int culled = 0;     // drawables outside every view
};

class RenderSystem {
public:
    // Draws the pass from the display's frame (draw callback at `order`); the renderer becomes current.
    static void Install(Display& display, int order = 0);
    static void Uninstall();
    // Makes a renderer current without a display (tests, benchmarks); nullptr: none.
    static void SetRenderer(Renderer* renderer);
    static Renderer* CurrentRenderer();
    // True when the current renderer draws pixels.
    static bool Drawing();

    // Runs the pass once into the current renderer's current target.
    static void RenderFrame();
    // Draws one camera now (Camera::Render): into its target texture, or the current target.
    static void RenderCamera(Camera& camera);
    static const FrameStats& LastFrame();

    static int AddSource(IDrawSource* source);
    static void RemoveSource(int id);

    // Registration by the components (OnEnable / OnDisable).
    static void AddDrawable(Drawable* d);
    static void RemoveDrawable(Drawable* d);
    static void AddCamera(Camera* c);
    static void RemoveCamera(Camera* c);
    static const std::vector<Drawable*>& Drawables();
    static const std::vector<Camera*>& Cameras();
};

// Registers the render components by their content names ("SpriteRenderer", "Camera", ...).
void RegisterRenderComponents();

}  // namespace engine::render
