#pragma once

namespace rover_app {

// Lets input scripts open part packs (the `pack` step).
void InstallScriptPackOpener();

}  // namespace rover_app
