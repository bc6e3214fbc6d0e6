/*
 * Turns drawables into sorted draw commands and maps between world units and target pixels. A
 * drawable's key resolves its layer name to an index in the shared layer list, which is loaded on
 * first use, and its command adds material, blend, mask and lighting. The draw list appends the
 * geometry, numbers the commands as they arrive and then sorts the commands alone, leaving
 * vertices and indices in place.
 */
#include "engine/render/Drawable.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Paths.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/RenderSystem.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

namespace engine::render {
namespace {

struct LayerState {
    std::vector<SortingLayers::Layer> layers;
    int defaultIndex = 0;
    std::set<std::string, std::less<>> reported;
};

LayerState& Layers() {
    static LayerState s;
    return s;
}

// Makes sure that a Default layer exists, so the list is never empty afterwards. A missing one
// goes in front and moves the others up: Ground, Roof becomes Default, Ground, Roof, with Ground
// now at index 1.
void FinishLayers(LayerState& s) {
    auto it = std::find_if(s.layers.begin(), s.layers.end(), [](auto& l) { return l.name == "Default"; });
    if (it == s.layers.end()) {
        s.layers.insert(s.layers.begin(), {"Default", false});
        it = s.layers.begin();
    }
    s.defaultIndex = int(it - s.layers.begin());
}

void EnsureLayers() {
    auto& s = Layers();
    // An empty list means not loaded yet. FinishLayers leaves at least one entry, so even a
    // missing or bad file is read only once.
    if (!s.layers.empty()) return;
    const auto file = paths::ContentDir() / "Render" / "sorting_layers.json";
    const auto text = paths::ReadFile(file);
    std::string why;
    auto doc = text ? json::ParseDocument(*text, &why) : nlohmann::json();
    // A file that cannot be read logs nothing here and leaves just Default. The is_object test
    // must come before doc["layers"], because indexing an array by a string key throws.
    if (doc.is_discarded()) log::Errorf("SortingLayers: {} is not valid JSON ({})", file.string(), why);
    else if (text && (!doc.is_object() || !doc["layers"].is_array()))
        log::Errorf("SortingLayers: {} has no \"layers\" list", file.string());
    if (doc.is_object() && doc["layers"].is_array()) {
        for (auto& l : doc["layers"]) {
            if (l.is_string()) s.layers.push_back({l.get<std::string>(), false});
            else if (l.is_object() && l["name"].is_string()) s.layers.push_back({l["name"].get<std::string>(), l.value("lit", false)});
            else log::Errorf("SortingLayers: {}: bad entry {}", file.string(), l.dump());
        }
    }
    FinishLayers(s);
}

uint64_t g_enableSequence = 0;

}  // namespace

void Bounds2D::Encapsulate(Vector2 p) {
    min.x = std::min(min.x, p.x), min.y = std::min(min.y, p.y);
    max.x = std::max(max.x, p.x), max.y = std::max(max.y, p.y);
}

// Starts from the first point, not from a default box, which would pull the origin in. Points (3,
// 4) and (5, 1) give min (3, 1) and max (5, 4); no points give the zero box.
Bounds2D Bounds2D::FromPoints(const Vector2* points, int count) {
    if (count <= 0) return {};
    Bounds2D b{points[0], points[0]};
    for (int i = 1; i < count; ++i) b.Encapsulate(points[i]);
    return b;
}

const std::vector<SortingLayers::Layer>& SortingLayers::All() {
    EnsureLayers();
    return Layers().layers;
}

int SortingLayers::IndexOf(std::string_view name) {
    EnsureLayers();
    auto& s = Layers();
    for (size_t i = 0; i < s.layers.size(); ++i)
        if (s.layers[i].name == name) return int(i);
    // insert reports true only for a name not seen before, which limits the warning to once per
    // name.
    if (s.reported.insert(std::string(name)).second) log::Warningf("SortingLayers: unknown sorting layer \"{}\", drawn as Default", name);
    return s.defaultIndex;
}

bool SortingLayers::Exists(std::string_view name) {
    EnsureLayers();
    for (auto& l : Layers().layers)
        if (l.name == name) return true;
    return false;
}

bool SortingLayers::IsLit(int index) {
    EnsureLayers();
    auto& l = Layers().layers;
    return index >= 0 && index < int(l.size()) && l[size_t(index)].lit;
}

// Clearing the reported names lets them warn again. Drawables keep the index they have cached
// until they are enabled again or SetSortingLayer is called.
void SortingLayers::Set(std::vector<Layer> layers) {
    auto& s = Layers();
    s.layers = std::move(layers);
    s.reported.clear();
    if (!s.layers.empty()) FinishLayers(s);
}

Bounds2D CameraView::WorldBounds() const {
    float hh = halfHeight, hw = halfHeight * float(viewport.w) / float(std::max(1, viewport.h));
    // Grows the box to enclose the turned view: half sizes 8 by 5 become 5 by 8 at 90 degrees.
    // Culling against it may keep something just outside a corner but drops nothing in view.
    if (rotation != 0) {
        float a = rotation * math::Deg2Rad, c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
        float w = hw * c + hh * s, h = hw * s + hh * c;
        hw = w, hh = h;
    }
    return {{center.x - hw, center.y - hh}, {center.x + hw, center.y + hh}};
}

// Turns the offset by minus the camera's roll, then scales and flips y. In the default view one
// unit is 720 / 10 = 72 pixels, so world (1, 1) lands at (640 + 72, 360 - 72) = (712, 288).
SDL_FPoint CameraView::ToPixel(Vector2 world) const {
    if (screenSpace) return {world.x, world.y};
    float dx = world.x - center.x, dy = world.y - center.y;
    if (rotation != 0) {
        float a = -rotation * math::Deg2Rad, c = std::cos(a), s = std::sin(a);
        float rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx, dy = ry;
    }
    float ppu = PixelsPerUnit();
    return {float(viewport.x) + float(viewport.w) * 0.5f + dx * ppu, float(viewport.y) + float(viewport.h) * 0.5f - dy * ppu};
}

// Undoes ToPixel in reverse order: offset, scale and flip first, then the roll. The two must
// change together.
Vector2 CameraView::ToWorld(SDL_FPoint pixel) const {
    if (screenSpace) return {pixel.x, pixel.y};
    float ppu = PixelsPerUnit();
    float dx = (pixel.x - float(viewport.x) - float(viewport.w) * 0.5f) / ppu;
    float dy = -(pixel.y - float(viewport.y) - float(viewport.h) * 0.5f) / ppu;
    if (rotation != 0) {
        float a = rotation * math::Deg2Rad, c = std::cos(a), s = std::sin(a);
        float rx = dx * c - dy * s, ry = dx * s + dy * c;
        dx = rx, dy = ry;
    }
    return {center.x + dx, center.y + dy};
}

// The returned reference points into a growing vector, so use it before the next Add. Indices stay
// relative to firstVertex: after one quad, a second has firstVertex 4 and firstIndex 6, yet its
// indices still run 0..3.
DrawCommand& DrawList::Add(const DrawCommand& command, std::span<const SDL_Vertex> vertices, std::span<const int> indices) {
    DrawCommand& c = _commands.emplace_back(command);
    c.key.sequence = _sequence++;
    c.firstVertex = uint32_t(_vertices.size());
    c.vertexCount = uint32_t(vertices.size());
    c.firstIndex = uint32_t(_indices.size());
    _vertices.insert(_vertices.end(), vertices.begin(), vertices.end());
    if (indices.empty()) {
        for (size_t i = 0; i < vertices.size(); ++i) _indices.push_back(int(i));
    } else {
        _indices.insert(_indices.end(), indices.begin(), indices.end());
    }
    c.indexCount = uint32_t(_indices.size()) - c.firstIndex;
    return c;
}

DrawCommand& DrawList::AddQuad(const DrawCommand& command, const SDL_FPoint corners[4], float u0, float v0, float u1, float v1,
                               Color color) {
    const SDL_Color c = color.Sdl();
    const SDL_Vertex v[4] = {{corners[0], c, {u0, v0}}, {corners[1], c, {u1, v0}}, {corners[2], c, {u1, v1}}, {corners[3], c, {u0, v1}}};
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    return Add(command, v, kQuad);
}

void DrawList::Clear() {
    _commands.clear();
    _vertices.clear();
    _indices.clear();
    _sequence = 0;
}

// A group of layer 2, order 5 places its members by (2, 5) against everything else, and their own
// layer and order count only inside it. Comparing groupId before those keeps tied groups from
// mixing; ungrouped commands have id 0 and come first in such a tie.
void DrawList::Sort() {
    std::stable_sort(_commands.begin(), _commands.end(), [](const DrawCommand& a, const DrawCommand& b) {
        const SortKey &x = a.key, &y = b.key;
        int xl = x.groupLayer >= 0 ? x.groupLayer : x.layer, yl = y.groupLayer >= 0 ? y.groupLayer : y.layer;
        if (xl != yl) return xl < yl;
        int xo = x.groupLayer >= 0 ? x.groupOrder : x.order, yo = y.groupLayer >= 0 ? y.groupOrder : y.order;
        if (xo != yo) return xo < yo;
        if (x.groupId != y.groupId) return x.groupId < y.groupId;
        if (x.layer != y.layer) return x.layer < y.layer;
        if (x.order != y.order) return x.order < y.order;
        return x.sequence < y.sequence;
    });
}

// -2 marks an index not looked up yet. Assigning sortingLayer directly does not clear a cached
// index; SetSortingLayer and OnEnable do.
int Drawable::SortingLayerIndex() const {
    if (_layerIndex == -2) _layerIndex = SortingLayers::IndexOf(sortingLayer);
    return _layerIndex;
}

std::shared_ptr<Material> Drawable::SharedMaterial() const {
    auto& m = material.Get();
    return m ? m : Materials::Default();
}

Material& Drawable::GetMaterial() {
    if (!_instance) _instance = SharedMaterial()->Clone();
    return *_instance;
}

const Material& Drawable::DrawMaterial() const {
    if (_instance) return *_instance;
    auto& m = material.Get();
    if (m) return *m;
    // Static because MakeCommand stores the address of this material in the command, which
    // outlives the call.
    static const std::shared_ptr<Material> fallback = std::make_shared<Material>();
    return *fallback;
}

bool Drawable::IsVisibleTo(const CameraView& view) const {
    const GameObject* go = GetGameObject();
    // The & 31 keeps the shift within the 32 mask bits, so layer 33 would test bit 1.
    if (go && !(view.cullingMask & (1u << (go->Layer() & 31)))) return false;
    return view.screenSpace || GetBounds().Intersects(view.WorldBounds());
}

SortKey Drawable::MakeKey() const {
    SortKey k;
    k.layer = SortingLayerIndex();
    k.order = sortingOrder;
    if (auto* g = GetComponentInParent<SortingGroup>()) {
        k.groupLayer = SortingLayers::IndexOf(g->sortingLayer);
        k.groupOrder = g->sortingOrder;
        // The address serves only to tell groups apart and hold their members together.
        k.groupId = reinterpret_cast<uintptr_t>(g);
    }
    return k;
}

DrawCommand Drawable::MakeCommand(const SortKey& key, SDL_Texture* texture) const {
    DrawCommand c;
    c.key = key;
    c.texture = texture;
    const Material& m = DrawMaterial();
    c.material = &m;
    c.materialVersion = m.Version();
    c.blend = m.Blend();
    c.mask = maskInteraction;
    // A Lit material is lit on any layer, and a lit layer lights everything but Unlit materials.
    // The layer tested is the drawable's own, not its group's.
    c.lit = m.Effect() == MaterialEffect::Lit || (SortingLayers::IsLit(key.layer) && m.Effect() != MaterialEffect::Unlit);
    return c;
}

void Drawable::DeclareFields(Fields<Drawable>& f) {
    f.Add("sortingLayer", &Drawable::sortingLayer)
        .Add("sortingOrder", &Drawable::sortingOrder)
        .Add("maskInteraction", &Drawable::maskInteraction)
        .Add("material", &Drawable::material);
}

void Drawable::OnEnable() {
    // Forces a fresh lookup, as the name or the layer list may have changed while it was disabled.
    // The new number below places a re-enabled drawable after those enabled earlier.
    _layerIndex = -2;
    _sequence = ++g_enableSequence;
    RenderSystem::AddDrawable(this);
}

void Drawable::OnDisable() { RenderSystem::RemoveDrawable(this); }

void SortingGroup::DeclareFields(Fields<SortingGroup>& f) {
    f.Add("sortingLayer", &SortingGroup::sortingLayer).Add("sortingOrder", &SortingGroup::sortingOrder);
}

}  // namespace engine::render
