/*
 * Computes sizes and positions of rects under layout groups and fitters. A change calls
 * MarkLayoutForRebuild, which climbs to the topmost rect affected and puts it in one shared dirty
 * list; RebuildDirty later works that list off. For each root the horizontal axis is finished
 * before the vertical one, and on each axis sizes are gathered from the children up, then set from
 * the parent down. Row and column groups store their totals in CalculateLayoutInput and read them
 * in SetLayout, so the two must run in that order on the same axis.
 */
#include "engine/ui/Layout.h"

#include "engine/base/Numbers.h"
#include "engine/kernel/GameObject.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace engine::ui {

// ---- utility

bool LayoutUtility::IgnoresLayout(const GameObject* o) {
    auto* r = RectOf(o);
    if (!r) return false;
    for (auto& [c, e] : r->Roles().elements)
        if (&c->Type() == &TypeOf<LayoutElement>() && c->IsActiveAndEnabled() && static_cast<LayoutElement*>(c)->ignoreLayout) return true;
    return false;
}

namespace {
// The highest priority wins even with a smaller value, and the larger value wins only among
// equals: 120 at priority 0 and 80 at priority 1 give 80. Negative values are passed over, so an
// element that says nothing does not hide one of lower priority.
template <typename Get>
float Winning(RectTransform* rect, float fallback, Get get) {
    if (!rect) return fallback;
    float best = fallback;
    int bestPriority = INT32_MIN;
    for (auto& [c, e] : rect->Roles().elements) {
        if (!c->IsActiveAndEnabled()) continue;
        if (&c->Type() == &TypeOf<LayoutElement>() && static_cast<LayoutElement*>(c)->ignoreLayout) continue;
        float v = get(*e);
        if (v < 0) continue;
        int p = e->LayoutPriority();
        if (p > bestPriority) best = v, bestPriority = p;
        else if (p == bestPriority && v > best) best = v;
    }
    return best;
}
}  // namespace

float LayoutUtility::GetMinSize(RectTransform* rect, Axis a) {
    return Winning(rect, 0.f, [a](ILayoutElement& e) { return e.MinSize(a); });
}
float LayoutUtility::GetPreferredSize(RectTransform* rect, Axis a) {
    float pref = Winning(rect, 0.f, [a](ILayoutElement& e) { return e.PreferredSize(a); });
    // Raised to the minimum because the two can come from different elements; the groups rely on
    // preferred being no smaller when they blend between them.
    return std::max(pref, GetMinSize(rect, a));
}
float LayoutUtility::GetFlexibleSize(RectTransform* rect, Axis a) {
    return Winning(rect, 0.f, [a](ILayoutElement& e) { return e.FlexibleSize(a); });
}

// ---- layout element

void LayoutElement::DeclareFields(Fields<LayoutElement>& f) {
    f.Add("ignoreLayout", &LayoutElement::ignoreLayout)
        .Add("minWidth", &LayoutElement::minWidth)
        .Add("minHeight", &LayoutElement::minHeight)
        .Add("preferredWidth", &LayoutElement::preferredWidth)
        .Add("preferredHeight", &LayoutElement::preferredHeight)
        .Add("flexibleWidth", &LayoutElement::flexibleWidth)
        .Add("flexibleHeight", &LayoutElement::flexibleHeight)
        .Add("layoutPriority", &LayoutElement::layoutPriority);
}

namespace {
// If the object is already inactive, its own call returns early and the parent's call still gets
// the siblings laid out again. When both calls lead to the same root, the dirty list keeps it
// once.
void MarkParent(Component* c) {
    auto* go = c->GetGameObject();
    if (!go) return;
    if (auto* r = RectOf(go)) LayoutRebuilder::MarkLayoutForRebuild(r);
    if (auto* p = RectOf(go->Parent())) LayoutRebuilder::MarkLayoutForRebuild(p);
}
}  // namespace

void LayoutElement::SetIgnoreLayout(bool v) {
    ignoreLayout = v;
    MarkParent(this);
}
void LayoutElement::SetPreferredSize(Axis a, float v) {
    (a == Axis::Horizontal ? preferredWidth : preferredHeight) = v;
    MarkParent(this);
}
void LayoutElement::OnEnable() { MarkParent(this); }
void LayoutElement::OnDisable() { MarkParent(this); }

namespace {
// One side of a padding: a whole number of at most a million pixels either way.
int PaddingSide(const nlohmann::json& j) {
    constexpr int kMax = 1000000;
    const auto v = numbers::IntegerOfJson<int>(j);
    if (!v || *v < -kMax || *v > kMax) throw std::invalid_argument("padding values must be whole numbers from -1000000 to 1000000");
    return *v;
}
}  // namespace

void from_json(const nlohmann::json& j, RectOffset& o) {
    if (j.is_array() && j.size() == 4) {
        o.left = PaddingSide(j[0]), o.right = PaddingSide(j[1]), o.top = PaddingSide(j[2]), o.bottom = PaddingSide(j[3]);
        return;
    }
    if (!j.is_object()) throw std::invalid_argument(std::string("expected four numbers or {left, right, top, bottom}, got ") + j.type_name());
    auto side = [&](const char* key) { return j.contains(key) ? PaddingSide(j[key]) : 0; };
    o.left = side("left"), o.right = side("right"), o.top = side("top"), o.bottom = side("bottom");
}

// ---- groups

void LayoutGroup::OnEnable() { MarkParent(this); }
void LayoutGroup::OnDisable() { MarkParent(this); }

// Active children with a rect, in the parent's order, minus those that opt out. The list is built
// anew on each call, so nothing has to be kept up to date when children change.
std::vector<RectTransform*> LayoutGroup::Children() const {
    std::vector<RectTransform*> out;
    for (GameObject* c : GetGameObject()->Children()) {
        if (!c->ActiveInHierarchy()) continue;
        auto* r = RectOf(c);
        if (r && !LayoutUtility::IgnoresLayout(c)) out.push_back(r);
    }
    return out;
}

// Turns the alignment into a share of the free space: value % 3 gives 0, 0.5 or 1 across and value
// / 3 the same downwards. With width 300, padding 10 on each side, content 200 and value 4, the
// surplus is 80 and the result 10 + 80 × 0.5 = 50. Content that is too large makes the surplus
// negative, so centred content sticks out evenly on both sides.
float LayoutGroup::StartOffset(Axis axis, float requiredWithoutPadding) const {
    auto* self = RectOf(GetGameObject());
    Rect r = self ? self->GetRect() : Rect{};
    float required = requiredWithoutPadding + float(axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical());
    float available = axis == Axis::Horizontal ? r.width : r.height;
    float surplus = available - required;
    int a = int(childAlignment);
    float along = axis == Axis::Horizontal ? float(a % 3) * 0.5f : float(a / 3) * 0.5f;
    return float(axis == Axis::Horizontal ? padding.left : padding.top) + surplus * along;
}

// Positions are measured from the left edge (x) or down from the top edge (y) of the group.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, Axis axis, float pos, float size) const {
    // Both anchors move to the same edge, which makes sizeDelta the size itself. Local y points up
    // while pos counts down, hence the minus signs: pos 20, size 40 and pivot 0.5 give y = -40.
    int i = int(axis);
    if (i == 0) {
        child->anchorMin.x = child->anchorMax.x = 0;
        child->sizeDelta.x = size;
        child->anchoredPosition.x = pos + size * child->pivot.x;
    } else {
        child->anchorMin.y = child->anchorMax.y = 1;
        child->sizeDelta.y = size;
        child->anchoredPosition.y = -pos - size * (1 - child->pivot.y);
    }
}

void LayoutGroup::SetChildPositionAlongAxis(RectTransform* child, Axis axis, float pos) const {
    // Read before the anchors change, since a stretched child's size depends on them. It is
    // written back as sizeDelta so the child keeps that size under the new anchors.
    Vector2 size = child->GetRect().Size();
    SetChildAlongAxis(child, axis, pos, axis == Axis::Horizontal ? size.x : size.y);
}

namespace {
template <typename T>
void DeclareHVFields(Fields<T>& f) {
    f.Add("padding", &LayoutGroup::padding)
        .Add("childAlignment", &LayoutGroup::childAlignment)
        .Add("spacing", &HorizontalOrVerticalLayoutGroup::spacing)
        .Add("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)
        .Add("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight)
        .Add("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)
        .Add("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
}
}  // namespace
void HorizontalLayoutGroup::DeclareFields(Fields<HorizontalLayoutGroup>& f) { DeclareHVFields(f); }
void VerticalLayoutGroup::DeclareFields(Fields<VerticalLayoutGroup>& f) { DeclareHVFields(f); }

namespace {
struct ChildSizes {
    float min, preferred, flexible;
};
// A child whose size the group does not control reports its present sizeDelta as both minimum and
// preferred size. Force-expand raises the flexible weight to at least 1; a larger weight stays as
// it is.
ChildSizes SizesOf(RectTransform* child, Axis axis, bool control, bool expand) {
    ChildSizes s;
    if (!control) {
        float size = axis == Axis::Horizontal ? child->sizeDelta.x : child->sizeDelta.y;
        s = {size, size, 0};
    } else {
        s = {LayoutUtility::GetMinSize(child, axis), LayoutUtility::GetPreferredSize(child, axis),
             LayoutUtility::GetFlexibleSize(child, axis)};
    }
    if (expand) s.flexible = std::max(s.flexible, 1.f);
    return s;
}
}  // namespace

void HorizontalOrVerticalLayoutGroup::CalculateLayoutInput(Axis axis) {
    const int i = int(axis);
    const bool vertical = IsVertical();
    float pad = float(axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical());
    bool control = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
    bool expand = axis == Axis::Horizontal ? childForceExpandWidth : childForceExpandHeight;
    float totalMin = pad, totalPref = pad, totalFlex = 0;
    // True on the axis across the group's direction, such as the horizontal one of a vertical
    // group. There the largest child decides, while along the direction sizes add up: with padding
    // 20 in all, spacing 5 and children of 50 and 30, the total is 70 across and 105 along.
    bool alongOther = vertical ^ (axis == Axis::Vertical);
    auto children = Children();
    for (RectTransform* c : children) {
        ChildSizes s = SizesOf(c, axis, control, expand);
        if (alongOther) {
            totalMin = std::max(s.min + pad, totalMin);
            totalPref = std::max(s.preferred + pad, totalPref);
            totalFlex = std::max(s.flexible, totalFlex);
        } else {
            totalMin += s.min + spacing;
            totalPref += s.preferred + spacing;
            totalFlex += s.flexible;
        }
    }
    // Each child added one spacing, but there is one gap fewer than children; an empty group has
    // nothing to take back.
    if (!alongOther && !children.empty()) totalMin -= spacing, totalPref -= spacing;
    totalPref = std::max(totalMin, totalPref);
    _min[i] = totalMin, _preferred[i] = totalPref, _flexible[i] = totalFlex;
}

void HorizontalOrVerticalLayoutGroup::SetLayout(Axis axis) {
    const int i = int(axis);
    auto* self = RectOf(GetGameObject());
    if (!self) return;
    float size = i == 0 ? self->GetRect().width : self->GetRect().height;
    bool control = axis == Axis::Horizontal ? childControlWidth : childControlHeight;
    bool expand = axis == Axis::Horizontal ? childForceExpandWidth : childForceExpandHeight;
    float pad = float(axis == Axis::Horizontal ? padding.Horizontal() : padding.Vertical());
    bool alongOther = IsVertical() ^ (axis == Axis::Vertical);
    auto children = Children();
    if (alongOther) {
        float inner = size - pad;
        for (RectTransform* c : children) {
            ChildSizes s = SizesOf(c, axis, control, expand);
            // Across the direction each child is sized on its own, filling the inner size if it is
            // flexible and otherwise stopping at its preferred size. Inner 80 with minimum 30 and
            // preferred 50 gives 50, or 80 with a flexible weight.
            float required = math::Clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            float start = StartOffset(axis, required);
            if (control) SetChildAlongAxis(c, axis, start, required);
            else {
                float actual = i == 0 ? c->sizeDelta.x : c->sizeDelta.y;
                SetChildPositionAlongAxis(c, axis, StartOffset(axis, actual));
            }
        }
        return;
    }
    float pos = float(axis == Axis::Horizontal ? padding.left : padding.top);
    float itemFlexMultiplier = 0;
    // Extra space is shared out by flexible weight or, with no weight at all, moves the whole
    // block by the alignment. At size 300 with 200 preferred and weights 1 and 3, the multiplier
    // is 25, so controlled children grow by 25 and 75. StartOffset adds the padding itself, so it
    // is taken off the total passed in.
    float surplus = size - _preferred[i];
    if (surplus > 0) {
        if (_flexible[i] == 0) pos = StartOffset(axis, _preferred[i] - pad);
        else itemFlexMultiplier = surplus / _flexible[i];
    }
    // How far children grow from minimum towards preferred: with totals of 100 and 200, size 150
    // gives 0.5. Below the minimum it stays 0 and the children overrun the group. Equal totals are
    // left out because they would divide by zero.
    float minMaxLerp = 0;
    if (_min[i] != _preferred[i]) minMaxLerp = math::Clamp01((size - _min[i]) / (_preferred[i] - _min[i]));
    for (RectTransform* c : children) {
        ChildSizes s = SizesOf(c, axis, control, expand);
        float childSize = s.min + (s.preferred - s.min) * minMaxLerp + s.flexible * itemFlexMultiplier;
        if (control) SetChildAlongAxis(c, axis, pos, childSize);
        else {
            childSize = i == 0 ? c->sizeDelta.x : c->sizeDelta.y;
            SetChildPositionAlongAxis(c, axis, pos);
        }
        pos += childSize + spacing;
    }
}

void GridLayoutGroup::DeclareFields(Fields<GridLayoutGroup>& f) {
    f.Add("padding", &LayoutGroup::padding)
        .Add("childAlignment", &LayoutGroup::childAlignment)
        .Add("cellSize", &GridLayoutGroup::cellSize)
        .Add("spacing", &GridLayoutGroup::spacing)
        .Add("constraint", &GridLayoutGroup::constraint)
        .Add("constraintCount", &GridLayoutGroup::constraintCount);
}

// An empty string means the values are accepted. The step is tested for flexible grids because
// only there does Counts divide by it, and the form !(x > 0) also catches NaN.
std::string GridLayoutGroup::CheckFields(const GridLayoutGroup& g) {
    if (g.cellSize.x < 0 || g.cellSize.y < 0) return "cellSize must not be negative";
    if (g.constraint != GridConstraint::Flexible && (g.constraintCount < 1 || g.constraintCount > kMaxConstraintCount))
        return "constraintCount must be from 1 to " + std::to_string(kMaxConstraintCount);
    if (g.constraint == GridConstraint::Flexible && !(g.cellSize.x + g.spacing.x > 0))
        return "cellSize.x + spacing.x must be above 0 in a flexible grid";
    return {};
}

namespace {
// ceil(n / k) for n >= 0, k >= 1, without overflow.
int CeilDiv(int n, int k) { return n <= 0 ? 0 : (n - 1) / k + 1; }
}  // namespace

void GridLayoutGroup::Counts(int& columns, int& rows) const {
    int n = int(Children().size());
    int k = std::max(1, constraintCount);
    if (constraint == GridConstraint::FixedColumnCount) {
        columns = k;
        rows = CeilDiv(n, k);
    } else if (constraint == GridConstraint::FixedRowCount) {
        rows = k;
        columns = CeilDiv(n, k);
    } else {
        auto* self = RectOf(GetGameObject());
        float width = self ? self->GetRect().width : 0;
        // A step of 0 or less (values set by code) lays the cells out in one column.
        const double step = double(cellSize.x) + double(spacing.x);
        // n columns have n - 1 gaps, so one spacing is added before dividing: width 320 with
        // padding 20 in all, cell 90 and spacing 15 gives 315 / 105 = 3. The 0.001 keeps rounding
        // from costing an exact fit its last column.
        const double fit = step > 0 ? std::floor((double(width) - padding.Horizontal() + spacing.x + 0.001) / step) : 1;
        // Limited before the cast, as converting a double outside int's range is undefined;
        // infinity and NaN give one column.
        columns = std::isfinite(fit) ? int(std::clamp(fit, 1.0, double(1 << 20))) : 1;
        rows = CeilDiv(n, columns);
    }
    columns = std::max(columns, 0), rows = std::max(rows, 0);
}

void GridLayoutGroup::CalculateLayoutInput(Axis axis) {
    int n = int(Children().size());
    int i = int(axis);
    if (axis == Axis::Horizontal) {
        int minCols = constraint == GridConstraint::FixedColumnCount ? constraintCount
                      : constraint == GridConstraint::FixedRowCount  ? CeilDiv(n, std::max(1, constraintCount))
                                                                      : 1;
        // Without a fixed count the grid prefers a roughly square shape: 10 children ask for 4
        // columns, while the minimum is 1.
        int prefCols = constraint == GridConstraint::Flexible ? int(std::ceil(std::sqrt(double(n)))) : minCols;
        _min[i] = padding.Horizontal() + (cellSize.x + spacing.x) * minCols - spacing.x;
        _preferred[i] = padding.Horizontal() + (cellSize.x + spacing.x) * prefCols - spacing.x;
    } else {
        int cols, rows;
        Counts(cols, rows);
        float h = padding.Vertical() + (cellSize.y + spacing.y) * rows - spacing.y;
        _min[i] = _preferred[i] = h;
    }
    _flexible[i] = -1;
}

void GridLayoutGroup::SetLayout(Axis axis) {
    auto children = Children();
    int cols, rows;
    Counts(cols, rows);
    if (cols <= 0) return;
    float used = axis == Axis::Horizontal ? cols * cellSize.x + (cols - 1) * spacing.x : rows * cellSize.y + (rows - 1) * spacing.y;
    float start = StartOffset(axis, used);
    for (size_t k = 0; k < children.size(); ++k) {
        // Cells fill row by row under every constraint: with 3 columns, child 5 lands in column 2
        // of row 1, all counted from 0.
        int col = int(k) % cols, row = int(k) / cols;
        if (axis == Axis::Horizontal) SetChildAlongAxis(children[k], axis, start + col * (cellSize.x + spacing.x), cellSize.x);
        else SetChildAlongAxis(children[k], axis, start + row * (cellSize.y + spacing.y), cellSize.y);
    }
}

// ---- fitter

void ContentSizeFitter::DeclareFields(Fields<ContentSizeFitter>& f) {
    f.Add("horizontalFit", &ContentSizeFitter::horizontalFit).Add("verticalFit", &ContentSizeFitter::verticalFit);
}

void ContentSizeFitter::SetLayout(Axis axis) {
    auto* r = RectOf(GetGameObject());
    FitMode mode = axis == Axis::Horizontal ? horizontalFit : verticalFit;
    if (!r || mode == FitMode::Unconstrained) return;
    float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(r, axis) : LayoutUtility::GetPreferredSize(r, axis);
    Rect p = r->ParentRect();
    int i = int(axis);
    // sizeDelta comes on top of the part of the parent that the anchors span, so that part is
    // taken off: a wanted 250 in a parent of 400 with anchors 0.25 and 0.75 gives 250 - 200 = 50.
    float span = i == 0 ? r->anchorMax.x - r->anchorMin.x : r->anchorMax.y - r->anchorMin.y;
    (i == 0 ? r->sizeDelta.x : r->sizeDelta.y) = size - (i == 0 ? p.width : p.height) * span;
}

void ContentSizeFitter::OnEnable() { MarkParent(this); }

// ---- rebuilder

namespace {
std::vector<Ref<RectTransform>>& Dirty() {
    static std::vector<Ref<RectTransform>> d;
    return d;
}

bool HasController(const GameObject* o) {
    auto* r = RectOf(o);
    if (!r) return false;
    for (auto& [c, lc] : r->Roles().controllers)
        if (c->IsActiveAndEnabled()) return true;
    return false;
}
bool HasGroup(const GameObject* o) {
    auto* r = RectOf(o);
    if (!r) return false;
    for (auto& [c, lc] : r->Roles().controllers)
        if (lc->IsGroup() && c->IsActiveAndEnabled()) return true;
    return false;
}

// Children come first because a group's totals are built from sizes its children must already have
// worked out.
void CalculateInputs(RectTransform* rect, Axis axis) {
    GameObject* o = rect->GetGameObject();
    if (!o->ActiveInHierarchy()) return;
    for (GameObject* c : o->Children())
        if (auto* r = RectOf(c)) CalculateInputs(r, axis);
    for (auto& [c, e] : rect->Roles().elements)
        if (c->IsActiveAndEnabled()) e->CalculateLayoutInput(axis);
}

// Runs the other way from CalculateInputs: a rect gets its size before its children are placed,
// since their room depends on it.
void SetLayouts(RectTransform* rect, Axis axis) {
    GameObject* o = rect->GetGameObject();
    if (!o->ActiveInHierarchy()) return;
    // self-controllers first, then groups (the roles keep that order), then the children
    for (auto& [c, lc] : rect->Roles().controllers)
        if (c->IsActiveAndEnabled()) lc->SetLayout(axis);
    for (GameObject* c : o->Children())
        if (auto* r = RectOf(c)) SetLayouts(r, axis);
}
}  // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect || !rect->GetGameObject()) return;
    GameObject* o = rect->GetGameObject();
    if (!o->ActiveInHierarchy()) return;
    // the root is the topmost object above with a layout group (or the nearest controller)
    RectTransform* root = HasController(o) ? rect : nullptr;
    // Climbs while each parent has an enabled group, since a new size here can change all of them.
    // A text in a row inside a column whose parent has no group makes the column the root.
    for (GameObject* p = o->Parent(); p; p = p->Parent()) {
        auto* pr = RectOf(p);
        if (!pr || !HasGroup(p)) break;
        root = pr;
    }
    // With no group above and no controller here, a parent whose controller is not a group may
    // still size itself by this rect, so it becomes the root. Otherwise there is nothing to
    // rebuild.
    if (!root) {
        if (auto* parent = RectOf(o->Parent()); parent && HasController(o->Parent())) root = parent;
        else return;
    }
    auto& d = Dirty();
    for (auto& r : d)
        if (r.Get() == root) return;
    d.emplace_back(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) return;
    // The horizontal axis is finished for the whole subtree first, because heights can depend on
    // final widths, as the row count of a flexible grid does.
    for (Axis axis : {Axis::Horizontal, Axis::Vertical}) {
        CalculateInputs(rect, axis);
        SetLayouts(rect, axis);
    }
}

void LayoutRebuilder::RebuildDirty() {
    auto& d = Dirty();
    // a rebuild can mark further roots (a text sized by a fitter): a few rounds at most
    for (int round = 0; round < 4 && !d.empty(); ++round) {
        // Taken out of the list so that marks made while rebuilding collect separately for the
        // next round and do not disturb the loop over these roots.
        auto roots = std::move(d);
        d.clear();
        // parents before children: shallower roots first
        std::stable_sort(roots.begin(), roots.end(), [](const Ref<RectTransform>& a, const Ref<RectTransform>& b) {
            auto depth = [](RectTransform* r) {
                int n = 0;
                for (GameObject* o = r ? r->GetGameObject() : nullptr; o; o = o->Parent()) ++n;
                return n;
            };
            return depth(a.Get()) < depth(b.Get());
        });
        for (auto& r : roots)
            if (RectTransform* rect = r.Get(); rect && rect->GetGameObject()->ActiveInHierarchy())
                ForceRebuildLayoutImmediate(rect);
        // what the rebuild marked inside the roots it just laid out is already done
        d.erase(std::remove_if(d.begin(), d.end(),
                               [&](const Ref<RectTransform>& x) {
                                   for (auto& r : roots)
                                       if (x.Get() == r.Get()) return true;
                                   return false;
                               }),
                d.end());
    }
    // Marks left after four rounds are dropped, so layouts that keep marking each other neither
    // hold the loop forever nor carry over to the next call.
    d.clear();
}

size_t LayoutRebuilder::DirtyCount() { return Dirty().size(); }
void LayoutRebuilder::Clear() { Dirty().clear(); }

}  // namespace engine::ui
