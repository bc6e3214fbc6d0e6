#pragma once
// The physics materials of each biome's grounds, by the surface a wheel reports on them
// (content "Config/ground_surfaces": biome -> surface -> [friction, bounciness]).
#include "data/catalogue/CatalogueEnums.h"
#include "rover/race/RoverPartWheelComponentPhysics.h"

#include <string>

namespace Zelv::Physics {

class GroundSurfaces {
public:
    using Surface = RoverPartWheelComponentPhysics::GroundSurface;

    // Reads the table; false (logged, nothing changed) when it cannot be read.
    static bool Load();
    // The biome's material for the surface ("Ice.Grass"); the Normal one, then none, when missing.
    static SurfaceMaterialPtr MaterialFor(Data::BiomeType biome, Surface surface);
    // Registers the biome's materials under their surface names ("Grass", "Dirt", ...), the names
    // the track templates use, for the race about to start there.
    static void RegisterFor(Data::BiomeType biome);
    static std::string SurfaceName(Surface surface);
};

}  // namespace Zelv::Physics
