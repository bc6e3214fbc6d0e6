#pragma once
// The layer and tag set-up of the game's content ("Config/layers"): layer names with their
// numbers, the object tags, and which layers collide. The numbers must agree with LayerPresets
// and the tags with TagPresets; the collision matrix is content.
//
//   { "layers": { "Default": 0, ... },
//     "tags": [ "Level", ... ],
//     "collisions": { "Default": [ "Default", "Water", ... ], ... } }
//
// A pair listed under either layer collides (the matrix is symmetric).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelv::Presets {

struct LayerSetup {
    std::array<std::string, 32> names;           // "" for an unnamed layer
    std::vector<std::string> tags;
    std::array<std::uint32_t, 32> collisionMasks{};  // bit j of collisionMasks[i]: layers i and j collide

    bool Collides(int a, int b) const {
        if (a < 0 || a > 31 || b < 0 || b > 31) return false;
        return (collisionMasks[static_cast<size_t>(a)] >> b) & 1u;
    }

    // Reads the set-up; nullopt (logged "LayerSetup.Load: ...") when the resource is missing or
    // malformed, or names a layer outside 0..31 or an unknown layer in the matrix.
    static std::optional<LayerSetup> Load(std::string_view resource = "Config/layers");
    static std::optional<LayerSetup> Parse(std::string_view text, std::string_view what = "Config/layers");

    // Gives the object model the layer names (engine::Layers).
    void ApplyLayerNames() const;
};

}  // namespace Zelv::Presets
