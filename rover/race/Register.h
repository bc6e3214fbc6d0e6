#pragma once

namespace Zelv::Physics {

// Gives the race rover's components their content names and fields (once).
void RegisterRaceComponents();

}  // namespace Zelv::Physics
