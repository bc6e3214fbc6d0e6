/*
 * Prepares the interface once a frame, sends its canvases to the render pass and finds the
 * graphics under a screen point. Drawing and hit testing share one recursive walk, which carries
 * rect, transform, group alpha, clips and masks down the hierarchy and hands active graphics to a
 * visitor. One visitor turns them into quads in a draw list, the other tests a point and collects
 * hits. Both start from the same sorted canvas list, so hit order follows drawing order. Scalers
 * and layouts must be settled before canvases are collected, so the draw sources ask for that
 * first.
 */
#include "engine/ui/UiSystem.h"

#include "engine/ui/InputField.h"

#include "engine/render/Drawable.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Screen.h"

#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/window/Display.h"
#include "engine/window/Input.h"

#include <algorithm>

namespace engine::ui {

namespace {

struct SystemState {
    bool installed = false;
    int inputHook = 0;
    int renderHook = 0;
    int overlaySource = 0, cameraSource = 0;
    int64_t preparedFrame = -1;
    DrawStats stats;
};
SystemState& St() {
    static SystemState s;
    return s;
}

// One canvas walk: placement, group alpha, masks; calls visit for every enabled graphic in draw order.
struct MaskState {
    uint32_t group = 0;  // the per-pixel mask the graphics are cut by (0: none)
    render::MaskInteraction mode = render::MaskInteraction::None;
};
// What a visitor is told about one graphic. The two clips differ under a per-pixel mask: drawing
// is cut by the mask group, hits only by the shape's bounding box, so a point in a transparent
// corner can still hit a child.
struct WalkItem {
    Graphic* graphic;
    Rect rect;
    Affine world;
    float alpha;
    bool blocks;
    std::optional<Rect> clip;  // screen pixels, y-up
    std::optional<Rect> hitClip;  // the clip of hits (per-pixel masks cut hits to their bounds)
    MaskState mask;
    bool drawn = true;        // false: a mask's hidden graphic (hits only)
    bool maskSource = false;  // the graphic's shape for mask group mask.group (not drawn, no hits)
};

// Mask groups handed out in one frame's walks.
uint32_t& MaskGroups() {
    static uint32_t n = 0;
    return n;
}

// Takes the box around the four transformed corners. For a rotated rect that is larger than the
// rect itself: a square of side 10 turned by 45 degrees gives a box about 14.1 wide. Callers
// needing an exact shape must check axisAligned.
Rect ScreenBox(const Rect& rect, const Affine& world, bool* axisAligned = nullptr) {
    Vector2 corners[4] = {world.Apply(rect.Min()), world.Apply({rect.xMin(), rect.yMax()}), world.Apply(rect.Max()),
                          world.Apply({rect.xMax(), rect.yMin()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (auto& p : corners) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    if (axisAligned) *axisAligned = std::abs(world.b) < 1e-5f && std::abs(world.c) < 1e-5f;
    return Rect::MinMax(x0, y0, x1, y1);
}

// Goes depth first with the parent before its children, so children are drawn over it. Alpha,
// clips and mask are passed by value: a change reaches the object's own subtree and not its
// siblings. An inactive object, or one without a rect, ends the walk for its whole subtree.
template <typename Visit>
void Walk(GameObject* o, const Rect& parentRect, const Affine& parentWorld, float alpha, bool blocks,
          std::optional<Rect> clip, std::optional<Rect> hitClip, MaskState mask, bool isRoot, Visit& visit) {
    if (!o->ActiveInHierarchy()) return;
    RectTransform* rt = RectOf(o);
    if (!rt) return;  // interface objects have a rect; anything else draws nothing here
    const UiRoles& roles = rt->Roles();
    Canvas* canvas = roles.canvas;
    // SortedCanvases lists such a canvas separately, so entering it here would draw it twice.
    // isRoot lets a walk that starts at one get past this test.
    if (!isRoot && canvas && canvas->Enabled() && canvas->overrideSorting) return;  // sorted on its own
    Rect rect;
    Affine world;
    rt->Compute(parentRect, parentWorld, rect, world);
    if (auto* g = roles.group; g && g->Enabled()) {
        // Groups multiply: under an alpha of 0.5, a group of 0.5 gives 0.25, or 0.5 again with
        // ignoreParentGroups.
        alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
        blocks = g->ignoreParentGroups ? g->blocksRaycasts : blocks && g->blocksRaycasts;
    }
    // A rect mask narrows both clips before this object's own graphics are visited, so they are
    // cut as well. The shape mask further down takes effect after them. With a rotated rect mask
    // the cut is the enclosing box.
    if (auto* m = roles.mask; m && m->IsActiveAndEnabled()) {
        Rect box = ScreenBox(rect, world);
        clip = clip ? Rect::Intersect(*clip, box) : box;
        hitClip = hitClip ? Rect::Intersect(*hitClip, box) : box;
    }
    Mask* shape = roles.shapeMask && roles.shapeMask->IsActiveAndEnabled() ? roles.shapeMask : nullptr;
    Graphic* shapeGraphic = nullptr;
    if (shape)
        for (Graphic* g : roles.graphics)
            if (g->IsActiveAndEnabled()) {
                shapeGraphic = g;
                break;
            }
    // mask still holds the ancestor's group here, so an added shape joins the mask around this
    // object, not one the object starts itself.
    const bool addsToMask = mask.group && roles.maskShape && roles.maskShape->AddsToMask();
    for (Graphic* g : roles.graphics) {
        if (!g->IsActiveAndEnabled()) continue;
        WalkItem item{g, rect, world, alpha, blocks, clip, hitClip, mask};
        // A hidden mask graphic is visited all the same: the draw visitor skips it, while the
        // raycast visitor lets it take hits and counts it in the depth.
        item.drawn = !(shape && g == shapeGraphic && !shape->showMaskGraphic);
        visit(item);
        if (addsToMask) {
            item.maskSource = true;
            visit(item);
        }
    }
    if (shapeGraphic) {
        bool aligned = false;
        Rect box = ScreenBox(rect, world, &aligned);
        const std::optional<Rect> outer = clip;  // the shape itself is cut by the masks above
        if (!shape->visibleOutside) hitClip = hitClip ? Rect::Intersect(*hitClip, box) : box;
        // A plain clip rect can stand in for the mask only when the shape is an upright, filled
        // rectangle whose inside is shown. Anything else needs a mask group of its own.
        if (shape->visibleOutside || !aligned || !shapeGraphic->FillsRect()) {
            // cut per pixel (children's added shapes may reach beyond the bounds)
            if (++MaskGroups() == 0) ++MaskGroups();
            // The counter skips 0 on wrap-around because 0 means no mask. The shape is visited as
            // a mask source before the children are walked, so it enters the list ahead of what it
            // cuts.
            mask.group = MaskGroups();
            mask.mode = shape->visibleOutside ? render::MaskInteraction::VisibleOutsideMask : render::MaskInteraction::VisibleInsideMask;
            WalkItem item{shapeGraphic, rect, world, alpha, blocks, outer, hitClip, mask};
            item.maskSource = true;
            visit(item);
        } else {
            clip = clip ? Rect::Intersect(*clip, box) : box;
            mask = {};  // the clip rect says it all
        }
    }
    for (GameObject* child : o->Children()) Walk(child, rect, world, alpha, blocks, clip, hitClip, mask, false, visit);
}

// Quads of one sorting canvas into the render pass's draw list, all with the canvas's sort key (the
// list's stable sort keeps hierarchy order within it).
class ListSink final : public MeshSink {
public:
    // Every quad starts as a copy of _base, so SetClip and SetMask must be called before each
    // graphic fills the sink; otherwise the previous graphic's clip and mask still apply.
    ListSink(render::DrawList& list, const render::SortKey& key, float screenH) : _list(list), _h(screenH) { _base.key = key; }
    void SetClip(const std::optional<Rect>& clip) {
        if (!clip) {
            _base.clip.reset();
            return;
        }
        // Rounds outwards so that partly covered edge pixels stay, and flips y. With a height of
        // 1080, y 100..300 becomes top 780 and bottom 980; x 10.4..20.2 becomes 10..21, a width of
        // 11.
        int x0 = int(std::floor(clip->xMin())), x1 = int(std::ceil(clip->xMax()));
        int y0 = int(std::floor(_h - clip->yMax())), y1 = int(std::ceil(_h - clip->yMin()));
        _base.clip = SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    void SetMask(const MaskState& m, bool source) {
        _base.maskSource = source;
        _base.maskGroup = m.group;
        // A shape must not be cut by the group it defines, so its own interaction is None; the
        // group number still tells which mask it belongs to.
        _base.mask = source ? render::MaskInteraction::None : m.mode;
    }
    void Quad(SDL_Texture* tex, const Vector2 p[4], const Vector2 uv[4], Color color) override {
        render::DrawCommand cmd = _base;
        cmd.texture = tex;
        if (cmd.maskSource) color = Color(255, 255, 255, color.a);  // a shape is its coverage
        // our corners run bottom-left, top-left, top-right, bottom-right (y-up)
        const SDL_FPoint corners[4] = {{p[1].x, _h - p[1].y}, {p[2].x, _h - p[2].y}, {p[3].x, _h - p[3].y}, {p[0].x, _h - p[0].y}};
        // Only the top-left and bottom-right texture corners are passed on, so the four uv points
        // must form an upright rectangle.
        _list.AddQuad(cmd, corners, uv[1].x, uv[1].y, uv[3].x, uv[3].y, color);
        St().stats.vertices += 4;
    }

private:
    render::DrawList& _list;
    float _h;
    render::DrawCommand _base;
};

// The start of a walk at a sorting canvas: the parent's rect and world map.
void StartOf(Canvas* canvas, Rect& parentRect, Affine& parentWorld) {
    parentRect = {};
    parentWorld = {};
    if (canvas->IsRootCanvas()) return;
    if (auto* p = RectOf(canvas->GetGameObject()->Parent())) {
        parentRect = p->GetRect();
        parentWorld = p->WorldMatrix();
    }
}

// Starts at the parent because Walk applies the canvas object's own group; including it here would
// count its alpha twice, 0.5 becoming 0.25.
std::pair<float, bool> GroupsAbove(GameObject* o) {
    if (!o->Parent()) return {1.f, true};
    GroupState g = GroupStateOf(o->Parent());
    return {g.alpha, g.blocksRaycasts};
}

}  // namespace

// Packs the order into one number: overlay at bit 50, layer from bit 33, order in the low 32 bits.
// The offsets make negative values sort first: order -1 becomes 2147483647 and order 0 becomes
// 2147483648. The layer must lie within -32768..32767 to keep inside its 16 bits.
int64_t SortingCanvas::SortKey() const {
    return (int64_t(overlay ? 1 : 0) << 50) | (int64_t(sortingLayer + 32768) << 33) | (int64_t(sortingOrder) + (int64_t(1) << 31));
}

int UiSystem::SortingLayerOrder(std::string_view name) { return render::SortingLayers::IndexOf(name); }
const DrawStats& UiSystem::LastStats() { return St().stats; }

std::vector<SortingCanvas> UiSystem::SortedCanvases() {
    std::vector<SortingCanvas> out;
    for (Canvas* c : Canvas::All()) {
        if (!c->IsActiveAndEnabled() || !c->IsSortingRoot()) continue;
        Canvas* root = c->RootCanvas();
        SortingCanvas s;
        s.canvas = c;
        s.overlay = root->renderMode == RenderMode::ScreenSpaceOverlay;
        s.sortingLayer = SortingLayerOrder(c->sortingLayerName);
        s.sortingOrder = c->sortingOrder;
        out.push_back(s);
    }
    // Stable, so canvases with equal keys keep the order of Canvas::All().
    std::stable_sort(out.begin(), out.end(), [](const SortingCanvas& a, const SortingCanvas& b) { return a.SortKey() < b.SortKey(); });
    return out;
}

void UiSystem::BeforeDraw() {
    auto& s = St();
    // Both draw sources and the render hook call this, and only the first call of a loop frame
    // does the work. Outside the loop there is no frame to compare with, so each call prepares
    // afresh.
    if (Loop::InFrame() && s.preparedFrame == Time::frameCount) return;
    s.preparedFrame = Loop::InFrame() ? Time::frameCount : -1;
    s.stats = {};
    for (Canvas* c : Canvas::All())
        if (c->IsRootCanvas())
            if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler && scaler->IsActiveAndEnabled()) scaler->Apply();
    LayoutRebuilder::RebuildDirty();
}

void UiSystem::CollectCanvas(Canvas* canvas, render::DrawList& list, const render::SortKey& key, float screenHeight) {
    if (!canvas || !canvas->IsActiveAndEnabled()) return;
    ListSink sink(list, key, screenHeight);
    Rect pr;
    Affine pw;
    StartOf(canvas, pr, pw);
    auto [alpha, blocks] = GroupsAbove(canvas->GetGameObject());
    auto visit = [&](const WalkItem& w) {
        // Transparent and hidden graphics produce no quads, but a mask source goes through
        // regardless, since the graphics it cuts still depend on it.
        if (!w.maskSource && (w.alpha <= 0 || !w.drawn)) return;
        sink.SetClip(w.clip);
        sink.SetMask(w.mask, w.maskSource);
        const ColorF& fade = w.graphic->CrossFadeTint();
        // a shape cuts by its coverage whatever the group's alpha
        float a = w.maskSource ? 1.f : fade.a * w.alpha;
        w.graphic->Populate(sink, w.rect, w.world, ColorF{fade.r, fade.g, fade.b, a});
        ++St().stats.graphics;
    };
    Walk(canvas->GetGameObject(), pr, pw, alpha, blocks, std::nullopt, std::nullopt, MaskState{}, true, visit);
    ++St().stats.canvases;
}

namespace {
// Overlay canvases: drawn over every camera, in our order.
class OverlaySource final : public render::IDrawSource {
public:
    bool ScreenSpace() const override { return true; }
    void Collect(const render::CameraView& view, render::DrawList& out) override {
        UiSystem::BeforeDraw();
        int order = 0;
        for (auto& c : UiSystem::SortedCanvases()) {
            if (!c.overlay) continue;
            render::SortKey key;
            // Positions in the sorted list replace the canvas's own layer and order, so two
            // overlay canvases with equal settings still get different keys and their quads do not
            // mix.
            key.layer = 0, key.order = order++;
            UiSystem::CollectCanvas(c.canvas, out, key, float(view.viewport.y + view.viewport.h));
        }
    }
};

// Screen-space camera canvases: among the world's sprites by sorting layer and order.
class CameraCanvasSource final : public render::IDrawSource {
public:
    int Layer() const override { return 5; }  // the interface's object layer
    void Collect(const render::CameraView& view, render::DrawList& out) override {
        UiSystem::BeforeDraw();
        for (auto& c : UiSystem::SortedCanvases()) {
            if (c.overlay) continue;
            render::SortKey key;
            key.layer = render::SortingLayers::IndexOf(c.canvas->sortingLayerName);
            key.order = c.sortingOrder;
            UiSystem::CollectCanvas(c.canvas, out, key, float(Screen::Height()));
        }
    }
};

// The sources are function-local statics because the render system is handed their addresses, so
// they must outlive the registration.
void EnsureSources() {
    auto& s = St();
    if (s.overlaySource) return;
    static OverlaySource overlay;
    static CameraCanvasSource cameras;
    s.overlaySource = render::RenderSystem::AddSource(&overlay);
    s.cameraSource = render::RenderSystem::AddSource(&cameras);
}
}  // namespace

// Registers the sources on demand, so it can run before Install. The renderer is swapped only when
// it differs, and the earlier one is put back afterwards.
void UiSystem::DrawAll(Renderer& renderer) {
    EnsureSources();
    Renderer* before = render::RenderSystem::CurrentRenderer();
    if (before != &renderer) render::RenderSystem::SetRenderer(&renderer);
    render::RenderSystem::RenderFrame();
    if (before != &renderer) render::RenderSystem::SetRenderer(before);
}

// Returns hits topmost first and discards what out held before. Neither alpha nor drawn is
// checked, so a transparent graphic or a hidden mask graphic can still be hit.
void RaycastCanvases(Vector2 screen, std::vector<RaycastResult>& out) {
    out.clear();
    struct Hit {
        RaycastResult r;
        size_t order;
    };
    std::vector<Hit> hits;
    for (const SortingCanvas& sc : UiSystem::SortedCanvases()) {
        Canvas* root = sc.canvas->RootCanvas();
        auto* raycaster = root->GetComponent<GraphicRaycaster>();
        if (!raycaster || !raycaster->IsActiveAndEnabled()) continue;
        Rect pr;
        Affine pw;
        StartOf(sc.canvas, pr, pw);
        auto [alpha, blocks] = GroupsAbove(sc.canvas->GetGameObject());
        int depth = 0;
        auto visit = [&](const WalkItem& w) {
            if (w.maskSource) return;
            // Depth is taken before the tests, so graphics that are no raycast targets count too
            // and depth matches drawing order. Mask sources are left out because their graphic has
            // already been visited once.
            int d = depth++;
            if (!w.blocks || !w.graphic->raycastTarget) return;
            if (w.hitClip && !w.hitClip->Contains(screen)) return;
            // A transform that cannot be inverted, such as a scale of zero, has no local point to
            // test.
            auto inv = w.world.Inverse();
            if (!inv) return;
            Vector2 local = inv->Apply(screen);
            if (!w.graphic->HitTest(w.rect, local)) return;
            RaycastResult r;
            r.graphic = w.graphic;
            r.gameObject = w.graphic->GetGameObject();
            r.canvas = sc.canvas;
            r.sortKey = sc.SortKey();
            r.depth = d;
            hits.push_back({r, hits.size()});
        };
        Walk(sc.canvas->GetGameObject(), pr, pw, alpha, blocks, std::nullopt, std::nullopt, MaskState{}, true, visit);
    }
    // Higher canvas key first, then greater depth, which reverses the drawing order: of depths 3
    // and 7 on one canvas, 7 comes first.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.r.sortKey != b.r.sortKey) return a.r.sortKey > b.r.sortKey;
        return a.r.depth > b.r.depth;
    });
    out.reserve(hits.size());
    for (auto& h : hits) out.push_back(h.r);
}

void UiSystem::RegisterComponents() {
    RegisterComponent<RectTransform>("RectTransform");
    RegisterComponent<Canvas>("Canvas");
    RegisterComponent<CanvasScaler>("CanvasScaler");
    RegisterComponent<CanvasGroup>("CanvasGroup");
    RegisterComponent<GraphicRaycaster>("GraphicRaycaster");
    RegisterComponent<Image>("Image");
    RegisterComponent<RawImage>("RawImage");
    RegisterComponent<EmptyGraphic>("EmptyGraphic");
    RegisterComponent<Text>("Text");
    RegisterComponent<Selectable>("Selectable");
    RegisterComponent<Button>("Button");
    RegisterComponent<Toggle>("Toggle");
    RegisterComponent<ToggleGroup>("ToggleGroup");
    RegisterComponent<Slider>("Slider");
    RegisterComponent<InputField>("InputField");
    RegisterComponent<ScrollRect>("ScrollRect");
    RegisterComponent<RectMask>("RectMask");
    RegisterComponent<Mask>("Mask");
    RegisterComponent<LayoutElement>("LayoutElement");
    RegisterComponent<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup");
    RegisterComponent<GridLayoutGroup>("GridLayoutGroup");
    RegisterComponent<ContentSizeFitter>("ContentSizeFitter");
}

void UiSystem::Install() {
    auto& s = St();
    RegisterComponents();
    if (s.installed) return;
    s.installed = true;
    s.inputHook = Loop::AddStageHook(LoopStage::Input, [] { EventSystem::Instance().Process(); });
    // layouts are final before the end of the frame also when nothing is drawn
    s.renderHook = Loop::AddStageHook(LoopStage::Render, [] { BeforeDraw(); });
    EnsureSources();
}

void UiSystem::Uninstall() {
    auto& s = St();
    if (!s.installed) return;
    Loop::RemoveStageHook(s.inputHook);
    Loop::RemoveStageHook(s.renderHook);
    if (s.overlaySource) render::RenderSystem::RemoveSource(s.overlaySource);
    if (s.cameraSource) render::RenderSystem::RemoveSource(s.cameraSource);
    // Resetting the whole state clears the ids and the frame stamp, so a later Install adds the
    // hooks and sources again.
    s = SystemState{};
}

}  // namespace engine::ui
