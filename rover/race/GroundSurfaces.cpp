/*
 * Turns a JSON table of friction and bounciness pairs into materials held in one table for the
 * whole process, keyed by biome and surface. Load has to succeed before the lookups find anything;
 * until then MaterialFor gives nullptr and RegisterFor registers nothing. RegisterFor goes through
 * MaterialFor, so both share the same fallback to the biome's Normal material.
 */
#include "rover/race/GroundSurfaces.h"

#include "engine/base/EnumNames.h"
#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/content/TextResources.h"

#include <nlohmann/json.hpp>

#include <map>

namespace Zelv::Physics {

namespace {
using Table = std::map<std::pair<Data::BiomeType, GroundSurfaces::Surface>, SurfaceMaterialPtr>;
// A function-local static is built on first use, so the table exists whichever caller comes first.
Table& Materials() {
    static Table table;
    return table;
}
// Drives both reading and registering: a surface left out here would be neither loaded nor
// registered. A new one also needs its case in SurfaceName, or it would be read and registered as
// "Normal".
constexpr GroundSurfaces::Surface kSurfaces[] = {GroundSurfaces::Surface::Normal, GroundSurfaces::Surface::Swamp,
                                                  GroundSurfaces::Surface::Fender, GroundSurfaces::Surface::Dirt,
                                                  GroundSurfaces::Surface::Grass, GroundSurfaces::Surface::Dust};
}  // namespace

std::string GroundSurfaces::SurfaceName(Surface s) {
    switch (s) {
        case Surface::Normal: return "Normal";
        case Surface::Swamp: return "Swamp";
        case Surface::Fender: return "Fender";
        case Surface::Dirt: return "Dirt";
        case Surface::Grass: return "Grass";
        case Surface::Dust: return "Dust";
    }
    return "Normal";
}

bool GroundSurfaces::Load() {
    auto text = engine::content::LoadTextResource("Config/ground_surfaces");
    if (!text) {
        engine::log::Error("GroundSurfaces.Load: Config/ground_surfaces is missing");
        return false;
    }
    std::string why;
    auto doc = engine::json::ParseDocument(*text, &why);
    if (doc.is_discarded()) {
        engine::log::Error("GroundSurfaces.Load: Config/ground_surfaces is not valid JSON (" + why + ")");
        return false;
    }
    if (!doc.is_object()) {
        engine::log::Error("GroundSurfaces.Load: Config/ground_surfaces is not a JSON object");
        return false;
    }
    Table table;
    for (auto& [biomeName, surfaces] : doc.items()) {
        // Tested before the name is parsed, so a key such as "_note" may hold a value of any kind.
        if (biomeName.starts_with("_")) continue;
        const auto parsed = engine::EnumParse<Data::BiomeType>(biomeName);
        if (!parsed || !surfaces.is_object()) {
            engine::log::Error("GroundSurfaces.Load: unknown biome or bad entry \"" + biomeName + "\"");
            return false;
        }
        const Data::BiomeType biome = *parsed;
        for (Surface s : kSurfaces) {
            auto it = surfaces.find(SurfaceName(s));
            // A surface may be absent: MaterialFor then answers with the biome's Normal material.
            if (it == surfaces.end()) continue;
            // A missing or non-numeric value reads as -1, refused with the negative ones.
            const bool pair = it->is_array() && it->size() == 2;
            const float friction = pair ? engine::numbers::FloatOfJson((*it)[0]).value_or(-1.f) : -1.f;
            const float bounciness = pair ? engine::numbers::FloatOfJson((*it)[1]).value_or(-1.f) : -1.f;
            // [0.8, 0] passes; [0.8] has one element, so both values read as -1 and the whole load
            // fails.
            if (friction < 0 || bounciness < 0) {
                engine::log::Error("GroundSurfaces.Load: " + biomeName + "." + SurfaceName(s) + " is not [friction, bounciness] of numbers of 0 or more");
                return false;
            }
            table[{biome, s}] = engine::PhysicsMaterial2D::Create(biomeName + "." + SurfaceName(s), friction, bounciness);
        }
    }
    // Swapped in after the last entry has passed, so a failed reload keeps the former table
    // intact.
    Materials() = std::move(table);
    return true;
}

SurfaceMaterialPtr GroundSurfaces::MaterialFor(Data::BiomeType biome, Surface surface) {
    auto& t = Materials();
    if (auto it = t.find({biome, surface}); it != t.end()) return it->second;
    if (auto it = t.find({biome, Surface::Normal}); it != t.end()) return it->second;
    return nullptr;
}

void GroundSurfaces::RegisterFor(Data::BiomeType biome) {
    for (Surface s : kSurfaces) {
        SurfaceMaterialPtr m = MaterialFor(biome, s);
        if (!m) continue;
        // A new material is made because the stored one carries the biome in its name. A surface
        // without its own entry is registered under its own name with Normal's values.
        engine::PhysicsMaterial2D::Register(engine::PhysicsMaterial2D::Create(SurfaceName(s), m->friction, m->bounciness));
    }
}

}  // namespace Zelv::Physics
