#pragma once

namespace Zelv::Physics {

// Gives the race rover's components (and the physics components its templates use) their content
// names and fields (once).
void RegisterRaceComponents();

}  // namespace Zelv::Physics
