#pragma once
// Canvases, their scalers, canvas groups and the graphic raycaster.
//
// A root canvas (one with no canvas above it) is a drawing surface: screen-space overlay canvases
// are drawn after the world, screen-space camera canvases among the world's sprites by sorting
// layer and order. A nested canvas draws with its root unless it overrides sorting, in which case it
// is sorted on its own with its sorting layer and order. Graphics draw in hierarchy order within
// their canvas.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/Geometry.h"

#include <string>
#include <vector>

namespace engine::ui {

#define ROVER_UI_RENDER_MODE(X) X(ScreenSpaceOverlay, 0) X(ScreenSpaceCamera, 1)
ROVER_NAMED_ENUM(RenderMode, int, ROVER_UI_RENDER_MODE)

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    bool overrideSorting = false;
    float planeDistance = 100;

    static void DeclareFields(Fields<Canvas>& f);

    bool IsRootCanvas() const;
    Canvas* RootCanvas();
    // Sorted on its own (a root canvas, or a nested one overriding sorting).
    bool IsSortingRoot() const { return IsRootCanvas() || overrideSorting; }
    // Pixels of the screen for one canvas unit (set by the scaler; 1 without one). Root canvases only;
    // nested canvases report their root's.
    float ScaleFactor() const;
    void SetScaleFactor(float s) { _scaleFactor = s > 1e-6f ? s : 1e-6f; }

    void OnEnable() override;
    void OnDisable() override;

    // Enabled canvases in the order they were enabled (the renderer and the raycaster sort them).
    static const std::vector<Canvas*>& All();

private:
    float _scaleFactor = 1;
};

#define ROVER_UI_SCALE_MODE(X) X(ConstantPixelSize, 0) X(ScaleWithScreenSize, 1)
ROVER_NAMED_ENUM(ScaleMode, int, ROVER_UI_SCALE_MODE)

// Sets its canvas's scale factor from the screen: with ScaleWithScreenSize, the width ratio and
// the height ratio to the reference resolution blended logarithmically by matchWidthOrHeight
// (0 width, 1 height).
class CanvasScaler : public Component {
public:
    ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 1;
    float scaleFactor = 1;  // ConstantPixelSize

    static void DeclareFields(Fields<CanvasScaler>& f);
    // The scale factor for a screen of that size.
    float ComputeScale(Vector2 screen) const;
    // Writes it into the canvas of this object.
    void Apply();
    void OnEnable() override { Apply(); }
};

// Alpha, interactivity and raycast blocking for a subtree.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    static void DeclareFields(Fields<CanvasGroup>& f);
};

// What the groups above an object say: the product of their alphas and whether taps and
// interaction reach it (stops at a group that ignores its parents, and at the root canvas).
struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
GroupState GroupStateOf(const GameObject* o);

// Hit tests of the graphics of its canvas. Switched off (component disabled), nothing under its
// canvas receives pointer events.
class GraphicRaycaster : public Component {
public:
    static void DeclareFields(Fields<GraphicRaycaster>& f) {}
};

}  // namespace engine::ui
