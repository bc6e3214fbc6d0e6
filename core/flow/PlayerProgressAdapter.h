#pragma once
// The flow's view of the player progress (Zelv::Data::UserProgress).
#include "core/flow/FlowServices.h"

#include <memory>

namespace Zelv::Flow {

// Builds the player progress from a copy of the profile service's live profile, installs it as
// the game's progress, and returns the flow's view of it.
std::unique_ptr<IPlayerProgress> MakePlayerProgressFromService();

}  // namespace Zelv::Flow
