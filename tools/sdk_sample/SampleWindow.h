#pragma once
// The sample screen drawn on the window (engine/devgui): its buttons press as clicks.
#include "engine/base/Log.h"
#include "tools/sdk_sample/SdkSample.h"

namespace Qelto::Sample {

// Asks for the characters of the screen's log lines in the window's font (before DevGui::Ensure).
void PrepareSampleGlyphs();

// Adds the panel that draws the screen; its id for DevGui::RemovePanel. `screen` and `log` must
// outlive the panel.
int AddSampleWindow(SampleScreen& screen, const engine::LogCapture& log);

}  // namespace Qelto::Sample
