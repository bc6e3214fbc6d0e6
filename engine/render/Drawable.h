#pragma once
// What the render pass draws: drawables (components with a sorting layer and order) and draw
// sources (anything else that adds draw commands, such as interface canvases), collected per camera
// into one draw list, sorted by sorting layer, group and order, and batched by texture and material.
//
// Sorting, first key first:
//   1. sorting layer index (the list in content/Render/sorting_layers.json; unknown names sort as "Default");
//   2. order in layer;
//   3. for members of a SortingGroup, the group takes the place of 1 and 2 and its members sort
//      among themselves by their own layer and order;
//   4. the order commands were added (drawables: the order they were enabled).
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/render/Material.h"
#include "engine/window/Renderer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

class Camera;

// An axis-aligned box in world units.
struct Bounds2D {
    Vector2 min{0, 0}, max{0, 0};
    Vector2 Center() const { return (min + max) * 0.5f; }
    Vector2 Size() const { return max - min; }
    bool Intersects(const Bounds2D& o) const { return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y; }
    bool Contains(Vector2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    void Encapsulate(Vector2 p);
    static Bounds2D FromPoints(const Vector2* points, int count);
};

// The sorting layers, from content (lowest first). Index 0 is the first listed.
class SortingLayers {
public:
    struct Layer {
        std::string name;
        bool lit = false;  // lit by the 2D lights
    };
    // content/Render/sorting_layers.json: { "layers": [ "Background", {"name": "Ground", "lit": true}, ... ] }
    static const std::vector<Layer>& All();
    // Index of the layer; the index of "Default" for an unknown name (logged once per name).
    static int IndexOf(std::string_view name);
    static bool Exists(std::string_view name);
    static bool IsLit(int index);
    // Replaces the list (tests); an empty list reloads from content on next use.
    static void Set(std::vector<Layer> layers);
};

#define ROVER_RENDER_MASK_INTERACTION(X) X(None, 0) X(VisibleInsideMask, 1) X(VisibleOutsideMask, 2)
ROVER_NAMED_ENUM(MaskInteraction, int, ROVER_RENDER_MASK_INTERACTION)

// Where a camera draws: world to target pixels and back (top-left origin, y down in pixels).
struct CameraView {
    Vector2 center{0, 0};
    float halfHeight = 5;  // orthographic size
    SDL_Rect viewport{0, 0, 1280, 720};  // target pixels
    float rotation = 0;  // degrees (the camera's roll)
    uint32_t cullingMask = 0xffffffffu;
    bool screenSpace = false;  // commands are already in target pixels

    float PixelsPerUnit() const { return float(viewport.h) / (2 * halfHeight); }
    Bounds2D WorldBounds() const;
    SDL_FPoint ToPixel(Vector2 world) const;
    Vector2 ToWorld(SDL_FPoint pixel) const;
};

// The sort key of one command.
struct SortKey {
    int layer = 0;  // sorting layer index
    int order = 0;
    int groupLayer = -1;  // a sorting group's layer and order (-1: not in a group)
    int groupOrder = 0;
    uint64_t groupId = 0;
    uint64_t sequence = 0;  // set by the list
};

struct DrawCommand {
    SortKey key;
    SDL_Texture* texture = nullptr;
    const Material* material = nullptr;  // nullptr: default
    uint64_t materialVersion = 0;
    BlendMode blend = BlendMode::Alpha;
    std::optional<SDL_Rect> clip;
    MaskInteraction mask = MaskInteraction::None;
    bool lit = false;
    bool maskSource = false;  // the shape of a sprite mask (not drawn): cuts masked commands on layers maskFront..maskBack
    int maskFront = 0, maskBack = 1 << 30;
    uint32_t maskGroup = 0;  // shapes cut only masked commands of their own group (0: the world's sprite masks)
    uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
};

// Geometry in target pixels, gathered for one camera.
class DrawList {
public:
    // Adds triangles; indices are relative to the given vertices (three vertices a triangle when empty).
    DrawCommand& Add(const DrawCommand& command, std::span<const SDL_Vertex> vertices, std::span<const int> indices = {});
    // A textured quad: corners in target pixels (top-left, top-right, bottom-right, bottom-left) and
    // the texture region as uv (u0, v0) top-left to (u1, v1) bottom-right.
    DrawCommand& AddQuad(const DrawCommand& command, const SDL_FPoint corners[4], float u0, float v0, float u1, float v1,
                         Color color);
    void Clear();
    size_t Size() const { return _commands.size(); }
    std::vector<DrawCommand>& Commands() { return _commands; }
    const std::vector<DrawCommand>& Commands() const { return _commands; }
    const std::vector<SDL_Vertex>& Vertices() const { return _vertices; }
    const std::vector<int>& Indices() const { return _indices; }
    // Sorts the commands by their keys (stable in adding order).
    void Sort();

private:
    std::vector<DrawCommand> _commands;
    std::vector<SDL_Vertex> _vertices;
    std::vector<int> _indices;
    uint64_t _sequence = 0;
};

// Something that adds commands to a camera's list (interface canvases). Register with
// RenderSystem::AddSource. Screen-space sources are drawn after every camera, over the screen,
// sorted among themselves; the others are collected by each camera whose culling mask has Layer().
class IDrawSource {
public:
    virtual ~IDrawSource() = default;
    virtual bool ScreenSpace() const { return false; }
    virtual int Layer() const { return 0; }  // object layer 0..31
    // Only this camera collects it (nullptr: every camera whose mask allows).
    virtual const Camera* TargetCamera() const { return nullptr; }
    virtual void Collect(const CameraView& view, DrawList& out) = 0;
};

class SortingGroup;

// Base of every component that draws in the world.
class Drawable : public Component {
public:
    Drawable() = default;
    // A copy shares the shared material, never the instance.
    Drawable(const Drawable& o)
        : Component(o), sortingLayer(o.sortingLayer), sortingOrder(o.sortingOrder), maskInteraction(o.maskInteraction),
          material(o.material) {}
    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    MaskInteraction maskInteraction = MaskInteraction::None;
    // Shared material (a name in content) unless the renderer made its own instance.
    MaterialRef material;

    void SetSortingLayer(std::string_view name) { sortingLayer = name, _layerIndex = -2; }
    int SortingLayerIndex() const;
    // The shared material (Default when none is set).
    std::shared_ptr<Material> SharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> m) { material = MaterialRef(std::move(m)), _instance.reset(); }
    // This renderer's own copy of its material, made on first call; later calls give the same one.
    Material& GetMaterial();
    // The material drawn with (the instance when one exists).
    const Material& DrawMaterial() const;

    // World bounds of what it draws (used for culling and by game code).
    virtual Bounds2D GetBounds() const = 0;
    // Adds its draw commands for the view. key is prepared with layer, order and group.
    virtual void Emit(const CameraView& view, const SortKey& key, DrawList& out) = 0;
    // Drawn only when the object's layer is in the camera's culling mask and the bounds meet the view.
    bool IsVisibleTo(const CameraView& view) const;

    // The sort key (layer, order and the enclosing sorting group).
    SortKey MakeKey() const;
    // A command prepared with this drawable's material, blend, mask and lighting.
    DrawCommand MakeCommand(const SortKey& key, SDL_Texture* texture) const;

    static void DeclareFields(Fields<Drawable>& f);
    void OnEnable() override;
    void OnDisable() override;
    uint64_t EnableSequence() const { return _sequence; }

private:
    mutable int _layerIndex = -2;
    std::shared_ptr<Material> _instance;
    uint64_t _sequence = 0;
};

// Sorts every drawable below it as one unit, at its own layer and order.
class SortingGroup : public Component {
public:
    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    static void DeclareFields(Fields<SortingGroup>& f);
};

}  // namespace engine::render
