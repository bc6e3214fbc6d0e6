#pragma once
// The base of every track object with a starting state of its own: an active flag and the
// operation that puts the object back as it stood when the race began. The track calls it at each
// track reset and when it first activates an object ahead of the rover.
#include "engine/kernel/Component.h"
#include "engine/kernel/Object.h"

#include <string>
#include <vector>

namespace engine::render {
class SpriteRenderer;
}

namespace Zelv::Track {

class BaseObst : public engine::Component {
public:
    virtual bool IsActive() const { return _isActive; }
    virtual void SetIsActive(bool active) { _isActive = active; }
    // Active again when it was not.
    virtual void SetDefaultState() {
        if (!IsActive()) SetIsActive(true);
    }

private:
    bool _isActive = true;
};

// A track object drawn unlit by day and lit by the lamps at night: whenever it becomes active its
// renderers take the material of the current light.
class LightableObst : public BaseObst {
public:
    std::string spriteLitMaterial;    // reacts to the lamps (night)
    std::string spriteUnlitMaterial;  // flat daylight
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _targetRenderers;

    void OnEnable() override { OnBecameActive(); }
    // Each renderer of the list gets the unlit material by day and the lit one at night.
    void SwitchMainMaterialByLight();

protected:
    // Runs each time the object becomes active.
    virtual void OnBecameActive() { SwitchMainMaterialByLight(); }
    // The material of the current light for one renderer (nothing when the pair is not set).
    void ApplyLightMaterial(engine::render::SpriteRenderer* renderer) const;
};

}  // namespace Zelv::Track
