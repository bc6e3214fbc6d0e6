/*
 * Switches a rover lamp's light by asking LightController::IsDay() on each enable, skipping a
 * missing light, and registers the component so that templates can fill its `_light` field.
 */
#include "rover/race/RoverLights.h"

#include "engine/kernel/ComponentType.h"
#include "engine/kernel/Fields.h"
#include "rover/race/RaceServices.h"

namespace Zelv::Physics {

void RoverLightObjectFX::OnEnable() {
    if (auto* light = _light.Get()) light->SetEnabled(!LightController::IsDay());
}

void RegisterRoverLightComponents() {
    engine::RegisterComponent<RoverLightObjectFX>("RoverLightObjectFX",
                                                  [](engine::Fields<RoverLightObjectFX>& f) { f.Add("_light", &RoverLightObjectFX::_light); });
}

}  // namespace Zelv::Physics
