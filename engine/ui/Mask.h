#pragma once
// Masks shaped by a graphic: the graphic on the mask's object cuts what its children draw, keeping
// them inside the shape or, when visibleOutside is set, outside it. A plain axis-aligned rectangle
// clips by a clip rect (cheap); any other shape (a sprite's alpha, a turned rect, the outside of a
// shape) goes through the render layer's per-pixel mask, one mask group per mask so that sibling
// masks never cut each other's children. Nested masks intersect: an inner mask's children are clipped
// to every outer mask's rect (the outer shapes' bounds), and to the innermost shape per pixel.
// Hits are clipped like drawing for masks that keep the inside (to the shape's bounds).
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"

namespace engine::ui {

class Mask : public Component {
public:
    bool showMaskGraphic = true;  // false: the shape cuts but is not drawn (it still takes hits)
    bool visibleOutside = false;  // children show outside the shape instead of inside

    static void DeclareFields(Fields<Mask>& f) {
        f.Add("showMaskGraphic", &Mask::showMaskGraphic).Add("visibleOutside", &Mask::visibleOutside);
    }
};

// A component whose object's graphics add their shape to the mask they are drawn in (as well as
// being drawn), e.g. a badge that widens a portrait's cut-out.
class IMaskShape {
public:
    virtual ~IMaskShape() = default;
    virtual bool AddsToMask() const = 0;
};

}  // namespace engine::ui
