#pragma once
#include "Synth.h"

#include <map>
#include <string>

namespace soundgen {

constexpr int MusicRate = 22050;

// The seven music tracks by clip name: menu and garage (two versions of one piece, the same length),
// and one race track per biome. Each loops seamlessly.
std::map<std::string, Buffer> MakeMusic();

}  // namespace soundgen
