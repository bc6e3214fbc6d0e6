#pragma once
// The base of every part behaviour: five virtual slots that the part element and the rover hub
// call in a fixed order (creation, Initialize -> SetupProperties, and the hold and release of the
// part's physics around the first pedal input).
#include "engine/kernel/Component.h"

namespace Zelv::Physics {

class RoverPhysicsElement;

class RoverPartBaseSpecialPhysics : public engine::Component {
public:
    // 1. Runs when the object is created (Awake).
    virtual void OnCreated() {}
    // 2. Called by the part element's initialisation; runs SetupProperties.
    virtual void Initialize() { SetupProperties(); }
    // 3.
    virtual void SetupProperties() {}
    // 4. and 5. Called by the rover hub on the first behaviour of each live part.
    virtual void DisablePartPhysicsUntilInput() {}
    virtual void EnablePartPhysicsOnInput() {}

    // The part element on this object or its nearest ancestor.
    RoverPhysicsElement* Element() const;

protected:
    void Awake() override { OnCreated(); }
    bool _isPartPhysicsDisabled = false;
};

}  // namespace Zelv::Physics
