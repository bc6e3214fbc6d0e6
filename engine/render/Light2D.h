#pragma once
// 2D lights. While any light is active, each camera builds a light target: the sum of the global
// lights (colour x intensity; black without one) plus every point and spot light it sees, added in.
// Commands on lit sorting layers (and with the Lit material effect) are drawn into their own target,
// multiplied by the light target, then laid over the frame.
//   Point  full light within innerRadius, fading to nothing at outerRadius;
//   Spot   the same within a cone along the object's up axis: full inside innerAngle, fading to outerAngle (degrees, whole cone);
//   Global lights everything evenly.
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/render/Drawable.h"
#include "engine/window/Color.h"

namespace engine::render {

#define ROVER_RENDER_LIGHT_TYPE(X) X(Global, 0) X(Point, 1) X(Spot, 2)
ROVER_NAMED_ENUM(LightType, int, ROVER_RENDER_LIGHT_TYPE)

class Light2D : public Component {
public:
    LightType type = LightType::Point;
    Color color = Color::White;
    float intensity = 1;
    float innerRadius = 0.5f, outerRadius = 3;
    float innerAngle = 40, outerAngle = 70;

    Bounds2D GetBounds() const;
    static const std::vector<Light2D*>& All();  // enabled ones
    static void DeclareFields(Fields<Light2D>& f);
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine::render
