/*
 * Turns a JSON text into layer names, tags and collision masks, and hands the names to the engine
 * on request. Load only fetches the text; Parse does the checking and stops at the first problem,
 * so a caller gets a complete set-up or none. The layers must be read before the collisions,
 * because collision entries are resolved through the names already stored.
 */
#include "core/toolkit/LayerSetup.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"

#include <nlohmann/json.hpp>

namespace Zelv::Presets {

namespace {

// Returning nullopt_t lets each check log and leave in one statement, as it converts to the
// optional result.
std::nullopt_t Fail(std::string_view what, const std::string& reason) {
    engine::log::Error("LayerSetup.Load: " + std::string(what) + ": " + reason);
    return std::nullopt;
}

// Gives the layer's number, or -1 when no slot holds exactly this name; case counts.
int LayerNamed(const LayerSetup& setup, const std::string& name) {
    for (size_t i = 0; i < setup.names.size(); ++i)
        if (setup.names[i] == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::optional<LayerSetup> LayerSetup::Load(std::string_view resource) {
    auto text = engine::content::LoadTextResource(resource);
    if (!text) return Fail(resource, "not found");
    return Parse(*text, resource);
}

std::optional<LayerSetup> LayerSetup::Parse(std::string_view text, std::string_view what) {
    std::string why;
    nlohmann::json doc = engine::json::ParseDocument(text, &why);
    if (doc.is_discarded()) return Fail(what, "not valid JSON (" + why + ")");
    if (!doc.is_object()) return Fail(what, "not a JSON object");
    LayerSetup setup;

    // A missing section reads as an empty object, so it is not an error. The same holds for tags
    // and collisions.
    const auto& layers = doc.value("layers", nlohmann::json::object());
    if (!layers.is_object()) return Fail(what, "\"layers\" is not an object");
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        if (!it.value().is_number_integer()) return Fail(what, "layer " + it.key() + " has no number");
        // An integer that yields no int becomes -1, which the range check below refuses.
        const int n = engine::numbers::IntegerOfJson<int>(it.value()).value_or(-1);
        if (n < 0 || n > 31) return Fail(what, "layer " + it.key() + " is outside 0..31");
        // A filled slot means the number is taken: { "A": 3, "B": 3 } fails at the second entry.
        if (!setup.names[static_cast<size_t>(n)].empty()) return Fail(what, "layer " + std::to_string(n) + " named twice");
        setup.names[static_cast<size_t>(n)] = it.key();
    }

    const auto& tags = doc.value("tags", nlohmann::json::array());
    if (!tags.is_array()) return Fail(what, "\"tags\" is not an array");
    for (const auto& t : tags) {
        if (!t.is_string()) return Fail(what, "a tag is not a text");
        setup.tags.push_back(t.get<std::string>());
    }

    const auto& collisions = doc.value("collisions", nlohmann::json::object());
    if (!collisions.is_object()) return Fail(what, "\"collisions\" is not an object");
    for (auto it = collisions.begin(); it != collisions.end(); ++it) {
        const int a = LayerNamed(setup, it.key());
        if (a < 0) return Fail(what, "collisions name an unknown layer " + it.key());
        if (!it.value().is_array()) return Fail(what, "collisions of " + it.key() + " are not a list");
        for (const auto& other : it.value()) {
            // An entry that is not a text shares the -1 of an unknown name and fails the same way.
            const int b = other.is_string() ? LayerNamed(setup, other.get<std::string>()) : -1;
            if (b < 0) return Fail(what, "collisions of " + it.key() + " name an unknown layer");
            // Both directions are set, so listing a pair once is enough and listing it twice
            // changes nothing. Layers 0 and 4 give mask 0 the bit 16 and mask 4 the bit 1. The
            // unsigned 1 keeps the shift valid for layer 31.
            setup.collisionMasks[static_cast<size_t>(a)] |= 1u << b;
            setup.collisionMasks[static_cast<size_t>(b)] |= 1u << a;
        }
    }
    return setup;
}

// Slots without a name are skipped, so this never sets an empty name in the engine.
void LayerSetup::ApplyLayerNames() const {
    for (int i = 0; i < 32; ++i)
        if (!names[static_cast<size_t>(i)].empty()) engine::Layers::SetName(i, names[static_cast<size_t>(i)]);
}

}  // namespace Zelv::Presets
