#pragma once
// Templates: object trees stored as content (JSON) and copied into scenes with Instantiate.
//
// An object (in a template file, or in a scene's "objects"):
//   { "name": "Rover",                  required
//     "layer": 8 | "Ground",            number 0..31 or a layer name (Layers)
//     "tag": "Player",
//     "active": true,
//     "transform": { "position": [x, y, z], "rotation": zDegrees | [x, y, z] | {"x","y","z","w"},
//                    "scale": [x, y, z] | s },
//     "components": [ { "type": "Wheel", "enabled": true, "fields": { "radius": 0.4, ... } }, ... ],
//     "children": [ <object>, ... ] }
// Field values follow the declared field types (Fields.h). References are paths from the top of the
// tree being loaded, the first name being a root: "Rover/Body/Wheel" for an object,
// "Rover/Body/Wheel:Wheel" for a component of a registered type on it; null or "" for none.
// A template file is one object. Load errors name the address and the object path, e.g.
//   Templates/rover: Rover/Body: unknown component type "Wheal"
#include "engine/kernel/Math.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class GameObject;

class Template {
public:
    const std::string& Address() const { return _address; }
    // The stored tree. It is never active and never gets hooks; do not change it.
    const GameObject* Root() const { return _root; }
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

private:
    friend class Templates;
    Template(std::string address, GameObject* root) : _address(std::move(address)), _root(root) {}
    std::string _address;
    GameObject* _root;
};

class Templates {
public:
    // Loaded on first use and kept. nullptr on failure, with the error logged as
    // "Templates.Load: <error>" and stored in *error when given.
    static const Template* Load(std::string_view address, std::string* error = nullptr);
    // Parses a template from text and keeps it under address (replacing one of that address).
    static const Template* FromText(std::string address, std::string_view json, std::string* error = nullptr);
    static bool IsLoaded(std::string_view address);
    static void Release(std::string_view address);
    static void Clear();
    // Changes whenever a template is released (TemplateRef uses it to drop stale pointers).
    static uint64_t Generation();
};

// Loads (once) and instantiates the template at address; nullptr (logged) when it cannot be loaded.
GameObject* InstantiateTemplate(std::string_view address, GameObject* parent = nullptr, bool worldPositionStays = false);

// A field holding a template by address (loaded on first Get()).
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::string address) : _address(std::move(address)) {}
    const std::string& Address() const { return _address; }
    bool Empty() const { return _address.empty(); }
    const Template* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
    friend bool operator==(const TemplateRef& a, const TemplateRef& b) { return a._address == b._address; }

private:
    std::string _address;
    mutable const Template* _cached = nullptr;
    mutable uint64_t _generation = 0;
};

// The one place where scene and template text is looked up by address: an override set by
// SetObjectText (tests, generated content), else the content catalogue, else a text resource path.
std::optional<std::string> LoadObjectText(std::string_view address);
void SetObjectText(std::string address, std::string text);
void ClearObjectTexts();

}  // namespace engine
