#pragma once
// Automatic layout: layout elements report minimum, preferred and flexible sizes; layout groups
// place their children from them; content size fitters size an object to its content.
//
// A rebuild runs in two passes over a layout root: widths first (sizes gathered bottom-up, then
// set top-down), then heights (so a text's preferred height sees its final width). Objects whose
// layout changed are marked; the dirty roots are rebuilt once a frame, before the interface is
// drawn and before the end-of-frame hooks, and ForceRebuildLayoutImmediate rebuilds one at once.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <vector>

namespace engine::ui {

// Sets layout on that axis: of its children (groups) or of itself (fitters).
class ILayoutController {
public:
    virtual ~ILayoutController() = default;
    virtual void SetLayout(Axis axis) = 0;
    // Groups come after self-controllers on the same object.
    virtual bool IsGroup() const { return false; }
};

class LayoutElement : public Component, public ILayoutElement {
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    int layoutPriority = 1;

    static void DeclareFields(Fields<LayoutElement>& f);
    void SetIgnoreLayout(bool v);
    void SetPreferredSize(Axis axis, float v);

    float MinSize(Axis a) override { return a == Axis::Horizontal ? minWidth : minHeight; }
    float PreferredSize(Axis a) override { return a == Axis::Horizontal ? preferredWidth : preferredHeight; }
    float FlexibleSize(Axis a) override { return a == Axis::Horizontal ? flexibleWidth : flexibleHeight; }
    int LayoutPriority() const override { return layoutPriority; }
    void OnEnable() override;
    void OnDisable() override;
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int Horizontal() const { return left + right; }
    int Vertical() const { return top + bottom; }
};
void from_json(const nlohmann::json& j, RectOffset& o);

class LayoutGroup : public Component, public ILayoutElement, public ILayoutController {
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    float MinSize(Axis a) override { return _min[int(a)]; }
    float PreferredSize(Axis a) override { return _preferred[int(a)]; }
    float FlexibleSize(Axis a) override { return _flexible[int(a)]; }
    bool IsGroup() const override { return true; }
    void OnEnable() override;
    void OnDisable() override;

    // Active children with a rect that take part in layout, in sibling order.
    std::vector<RectTransform*> Children() const;

protected:
    float StartOffset(Axis axis, float requiredWithoutPadding) const;
    void SetChildAlongAxis(RectTransform* child, Axis axis, float pos, float size) const;
    void SetChildPositionAlongAxis(RectTransform* child, Axis axis, float pos) const;
    float _min[2] = {0, 0}, _preferred[2] = {0, 0}, _flexible[2] = {-1, -1};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = true, childControlHeight = true;
    bool childForceExpandWidth = true, childForceExpandHeight = true;

    void CalculateLayoutInput(Axis axis) override;
    void SetLayout(Axis axis) override;

protected:
    virtual bool IsVertical() const = 0;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    static void DeclareFields(Fields<HorizontalLayoutGroup>& f);

protected:
    bool IsVertical() const override { return false; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    static void DeclareFields(Fields<VerticalLayoutGroup>& f);

protected:
    bool IsVertical() const override { return true; }
};

#define ROVER_UI_GRID_CONSTRAINT(X) X(Flexible, 0) X(FixedColumnCount, 1) X(FixedRowCount, 2)
ROVER_NAMED_ENUM(GridConstraint, int, ROVER_UI_GRID_CONSTRAINT)

// Cells of one size, filled row by row from the upper left.
class GridLayoutGroup : public LayoutGroup {
public:
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    // The most rows or columns a constraint may fix.
    static constexpr int kMaxConstraintCount = 1000;

    static void DeclareFields(Fields<GridLayoutGroup>& f);
    // Cell sizes of 0 or more, a constraint count from 1 to kMaxConstraintCount, and a cell plus
    // spacing above 0 across a flexible grid (it is divided by).
    static std::string CheckFields(const GridLayoutGroup& g);
    void CalculateLayoutInput(Axis axis) override;
    void SetLayout(Axis axis) override;

private:
    void Counts(int& columns, int& rows) const;
};

#define ROVER_UI_FIT_MODE(X) X(Unconstrained, 0) X(MinSize, 1) X(PreferredSize, 2)
ROVER_NAMED_ENUM(FitMode, int, ROVER_UI_FIT_MODE)

class ContentSizeFitter : public Component, public ILayoutController {
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    static void DeclareFields(Fields<ContentSizeFitter>& f);
    void SetLayout(Axis axis) override;
    void OnEnable() override;
};

struct LayoutUtility {
    // The winning value of the object's layout elements (highest priority first; a negative value
    // does not count); ignoreLayout elements excluded. Min and preferred default to 0, flexible to 0.
    static float GetMinSize(RectTransform* rect, Axis axis);
    static float GetPreferredSize(RectTransform* rect, Axis axis);  // at least the minimum
    static float GetFlexibleSize(RectTransform* rect, Axis axis);
    static bool IgnoresLayout(const GameObject* o);
};

class LayoutRebuilder {
public:
    // The layout root of this object (the topmost group above it, or itself) is rebuilt this frame.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds at once the layout of the subtree at rect.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // Rebuilds every dirty root (the frame loop calls it before drawing).
    static void RebuildDirty();
    static size_t DirtyCount();
    static void Clear();
};

}  // namespace engine::ui
