#pragma once
// A rover lamp's light: lit on night planets, dark by day; decided each time the lamp is enabled.
#include "engine/kernel/Component.h"
#include "engine/kernel/Object.h"
#include "engine/render/Light2D.h"

namespace Zelv::Physics {

class RoverLightObjectFX : public engine::Component {
public:
    engine::Ref<engine::render::Light2D> _light;

    void OnEnable() override;
};

void RegisterRoverLightComponents();

}  // namespace Zelv::Physics
