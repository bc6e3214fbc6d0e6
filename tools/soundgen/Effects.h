#pragma once
#include "Synth.h"

#include <map>
#include <string>

namespace soundgen {

// Every effect, loop and alarm of the game by clip name, at 44.1 kHz.
std::map<std::string, Buffer> MakeEffects();

}  // namespace soundgen
