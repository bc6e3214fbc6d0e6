/*
 * Keeps one shared list of lights, adding each when it is enabled and dropping it when it is
 * disabled, so All() returns those enabled now, and works out the square around a light.
 */
#include "engine/render/Light2D.h"

#include "engine/kernel/Transform.h"

#include <algorithm>

namespace engine::render {
namespace {
std::vector<Light2D*>& LightRegistry() {
    static std::vector<Light2D*> lights;
    return lights;
}
}  // namespace

Bounds2D Light2D::GetBounds() const {
    Vector3 p = GetTransform()->Position();
    // The larger axis scale counts, without its sign: outerRadius 3 at scale (-2, 1) gives r = 6,
    // a square 12 units wide.
    float r = outerRadius * std::max(std::abs(GetTransform()->LossyScale().x), std::abs(GetTransform()->LossyScale().y));
    return {{p.x - r, p.y - r}, {p.x + r, p.y + r}};
}

const std::vector<Light2D*>& Light2D::All() { return LightRegistry(); }

void Light2D::DeclareFields(Fields<Light2D>& f) {
    f.Add("type", &Light2D::type)
        .Add("color", &Light2D::color)
        .Add("intensity", &Light2D::intensity)
        .Add("innerRadius", &Light2D::innerRadius)
        .Add("outerRadius", &Light2D::outerRadius)
        .Add("innerAngle", &Light2D::innerAngle)
        .Add("outerAngle", &Light2D::outerAngle);
}

void Light2D::OnEnable() { LightRegistry().push_back(this); }
void Light2D::OnDisable() {
    auto& r = LightRegistry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

}  // namespace engine::render
