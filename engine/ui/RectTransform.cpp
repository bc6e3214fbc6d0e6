/*
 * Turns anchors, pivot, offset and size delta into a rect and a 2D map, and gathers an object's
 * interface components. Compute holds the placement maths; the getters feed it the parent's
 * results, found by recursing up the hierarchy until a root canvas or an object whose direct
 * parent has no rect. Rects and maps are worked out afresh on each call, so they follow field
 * changes at once, and only the component roles are cached. Size, anchor and pivot setters also
 * mark the layout for a rebuild.
 */
#include "engine/ui/RectTransform.h"
#include "engine/ui/Mask.h"

#include "engine/kernel/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
// A turn purely about z is read straight from the quaternion: z = w = 0.7071 gives 2 * atan2 = 90
// degrees. Any tilt about x or y goes through Euler angles, and an unrotated object skips the
// trigonometry.
float ZDegrees(const Quaternion& q) {
    if (q.x == 0 && q.y == 0) return q.z == 0 ? 0.f : 2.f * std::atan2(q.z, q.w) * math::Rad2Deg;
    return q.EulerAngles().z;
}
}  // namespace

void RectTransform::DeclareFields(Fields<RectTransform>& f) {
    f.Add("anchorMin", &RectTransform::anchorMin)
        .Add("anchorMax", &RectTransform::anchorMax)
        .Add("pivot", &RectTransform::pivot)
        .Add("anchoredPosition", &RectTransform::anchoredPosition)
        .Add("sizeDelta", &RectTransform::sizeDelta);
}

RectTransform* RectOf(const GameObject* o) { return ExactComponent<RectTransform>(o); }

const UiRoles& RectTransform::Roles() const {
    const auto& comps = GetGameObject()->Components();
    // The whole pointer list is compared, so adding, removing or reordering components refills the
    // cache. The refill overwrites the same object, so references returned earlier see the new
    // contents.
    if (comps == _rolesOf) return _roles;
    _rolesOf = comps;
    _roles = UiRoles{};
    std::vector<std::pair<Component*, ILayoutController*>> groups;
    for (Component* c : comps) {
        // The first match in component order wins for the single roles. One component may fill
        // several roles: a layout group is both an element and a controller.
        if (!_roles.canvas) _roles.canvas = dynamic_cast<Canvas*>(c);
        if (!_roles.group) _roles.group = dynamic_cast<CanvasGroup*>(c);
        if (!_roles.mask) _roles.mask = dynamic_cast<RectMask*>(c);
        if (!_roles.shapeMask) _roles.shapeMask = dynamic_cast<Mask*>(c);
        if (!_roles.maskShape) _roles.maskShape = dynamic_cast<IMaskShape*>(c);
        if (auto* g = dynamic_cast<Graphic*>(c)) _roles.graphics.push_back(g);
        if (auto* e = dynamic_cast<ILayoutElement*>(c)) _roles.elements.emplace_back(c, e);
        if (auto* lc = dynamic_cast<ILayoutController*>(c)) (lc->IsGroup() ? groups : _roles.controllers).emplace_back(c, lc);
    }
    _roles.controllers.insert(_roles.controllers.end(), groups.begin(), groups.end());
    return _roles;
}

// Looks only at the direct parent. A parent object without a rect transform ends the chain, and
// this rect is then placed against a zero rect.
RectTransform* RectTransform::Parent() const {
    auto* go = GetGameObject();
    return go ? RectOf(go->Parent()) : nullptr;
}

bool RectTransform::IsRootCanvasRect() const {
    auto* c = ExactComponent<Canvas>(GetGameObject());
    return c && c->IsRootCanvas();
}

Canvas* RectTransform::GetCanvas() const {
    for (const GameObject* o = GetGameObject(); o; o = o->Parent())
        if (auto* c = ExactComponent<Canvas>(o)) return c;
    return nullptr;
}

Vector2 RectTransform::ReferencePoint(const Rect& p) const {
    float ax = anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x;
    float ay = anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y;
    return {p.x + p.width * ax, p.y + p.height * ay};
}

void RectTransform::Compute(const Rect& parentRect, const Affine& parentWorld, Rect& rect, Affine& world) const {
    const Transform* t = GetTransform();
    if (IsRootCanvasRect()) {
        auto* canvas = ExactComponent<Canvas>(GetGameObject());
        float s = canvas->ScaleFactor();
        Vector2 screen = Screen::Size();
        Vector2 size = screen / s;
        rect = Rect(-size.x * 0.5f, -size.y * 0.5f, size.x, size.y);
        // Example: a 1920x1080 screen at scale 2 gives a 960x540 rect starting at (-480, -270);
        // the left edge maps to -480 * 2 + 960 = 0.
        world = Affine::TRS(screen * 0.5f, 0, s, s);
        return;
    }
    // Example: a parent 400 wide with anchors 0 to 1 and a size delta of -20 gives a width of 380.
    Vector2 size{parentRect.width * (anchorMax.x - anchorMin.x) + sizeDelta.x,
                 parentRect.height * (anchorMax.y - anchorMin.y) + sizeDelta.y};
    // The pivot is the local origin, so the rotation and scale below act about it.
    rect = Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y);
    Vector2 pos = ReferencePoint(parentRect) + anchoredPosition;
    const Vector3& sc = t->LocalScale();
    world = parentWorld * Affine::TRS(pos, ZDegrees(t->LocalRotation()), sc.x, sc.y);
}

Rect RectTransform::GetRect() const {
    Rect r;
    Affine w;
    RectTransform* parent = Parent();
    // The size does not depend on the parent's world map, so an identity map is enough here.
    if (parent && !IsRootCanvasRect())
        Compute(parent->GetRect(), Affine{}, r, w);
    else
        Compute(Rect{}, Affine{}, r, w);
    return r;
}

Rect RectTransform::ParentRect() const {
    auto* p = Parent();
    return p ? p->GetRect() : Rect{};
}

Affine RectTransform::LocalMatrix() const {
    Rect r;
    Affine w;
    Compute(ParentRect(), Affine{}, r, w);
    return w;
}

Affine RectTransform::WorldMatrix() const {
    if (IsRootCanvasRect()) return LocalMatrix();
    RectTransform* parent = Parent();
    Rect r;
    Affine w;
    if (!parent) {
        Compute(Rect{}, Affine{}, r, w);
        return w;
    }
    Compute(parent->GetRect(), parent->WorldMatrix(), r, w);
    return w;
}

void RectTransform::GetWorldCorners(Vector2 c[4]) const {
    Rect r = GetRect();
    Affine w = WorldMatrix();
    c[0] = w.Apply({r.xMin(), r.yMin()});
    c[1] = w.Apply({r.xMin(), r.yMax()});
    c[2] = w.Apply({r.xMax(), r.yMax()});
    c[3] = w.Apply({r.xMax(), r.yMin()});
}

Rect RectTransform::WorldBounds() const {
    Vector2 c[4];
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    // A turned or mirrored rect can have any corner outermost, so all four are compared.
    for (auto& p : c) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    return Rect::MinMax(x0, y0, x1, y1);
}

std::optional<Vector2> RectTransform::ScreenToLocal(Vector2 screen) const {
    auto inv = WorldMatrix().Inverse();
    if (!inv) return std::nullopt;
    return inv->Apply(screen);
}

bool RectTransform::ContainsScreenPoint(Vector2 screen) const {
    auto local = ScreenToLocal(screen);
    // Testing in local space makes a turned rect match its real outline, not its bounding box.
    return local && GetRect().Contains(*local);
}

void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min, anchorMax = max;
    LayoutRebuilder::MarkLayoutForRebuild(this);
}
void RectTransform::SetAnchoredPosition(Vector2 p) { anchoredPosition = p; }
void RectTransform::SetSizeDelta(Vector2 s) {
    sizeDelta = s;
    LayoutRebuilder::MarkLayoutForRebuild(this);
}
void RectTransform::SetPivot(Vector2 p) {
    pivot = p;
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

// Solves Compute's size formula for the size delta: size 150 in a 400 wide parent with anchors
// spanning 0.5 stores 150 - 200 = -50. The value holds for the parent's current size; if the
// anchors span anything, a later parent resize changes the size.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Rect p = ParentRect();
    int i = int(axis);
    float parentSize = i == 0 ? p.width : p.height;
    float span = i == 0 ? anchorMax.x - anchorMin.x : anchorMax.y - anchorMin.y;
    (i == 0 ? sizeDelta.x : sizeDelta.y) = size - parentSize * span;
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

void RectTransform::Stretch() {
    anchorMin = {0, 0}, anchorMax = {1, 1}, anchoredPosition = {0, 0}, sizeDelta = {0, 0};
    LayoutRebuilder::MarkLayoutForRebuild(this);
}

// Inverts Compute's position step. The reference point depends on the anchors and pivot, so set
// those first.
void RectTransform::SetLocalPivotPosition(Vector2 p) { anchoredPosition = p - ReferencePoint(ParentRect()); }

void RectTransform::OnEnable() { LayoutRebuilder::MarkLayoutForRebuild(this); }
// Marks the parent, because its layout has to close the gap this object leaves.
void RectTransform::OnDisable() {
    if (auto* p = Parent()) LayoutRebuilder::MarkLayoutForRebuild(p);
}

}  // namespace engine::ui
