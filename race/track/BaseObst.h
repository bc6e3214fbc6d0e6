#pragma once
// The base of every track object with a starting state of its own: an active flag and the
// operation that puts the object back as it stood when the race began. The track calls it at each
// track reset and when it first activates an object ahead of the rover.
#include "engine/kernel/Component.h"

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

}  // namespace Zelv::Track
