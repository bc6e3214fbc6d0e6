/*
 * Turns JSON object descriptions into detached GameObject trees and keeps such trees as templates
 * to instantiate from. Text is found by address through LoadObjectText, parsed, and passed to a
 * Builder that creates objects, components and field values first and connects references last.
 * Scene loading uses the same text lookup and BuildObjects. Templates owns one tree per address in
 * a cache, and a generation number tells each TemplateRef when its cached pointer may be stale.
 * Errors travel back as text that starts with the address, and a failed build leaves no objects
 * behind.
 */
#include "engine/kernel/Template.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/content/Catalogue.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/KernelInternal.h"

#include <fmt/format.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>

namespace engine {

using detail::KernelAccess;

// ---------------------------------------------------------------- text lookup

namespace {
// Texts set from code, by address. The transparent comparator lets find take a string_view without
// making a string. The map is allocated once and never destroyed.
std::map<std::string, std::string, std::less<>>& Overrides() {
    static auto* m = new std::map<std::string, std::string, std::less<>>();
    return *m;
}
}  // namespace

// Texts set from code win, then addressed content, then plain text resources. The result is empty
// when none of the three has the address.
std::optional<std::string> LoadObjectText(std::string_view address) {
    auto& o = Overrides();
    if (auto it = o.find(address); it != o.end()) return it->second;
    if (auto text = content::LoadAddressedText(address)) return text;
    return content::LoadTextResource(address);
}

// Replaces an earlier text for the same address. A template already in the cache is not rebuilt
// from it until it is released, because Templates::Load looks in the cache first.
void SetObjectText(std::string address, std::string text) { Overrides()[std::move(address)] = std::move(text); }
void ClearObjectTexts() { Overrides().clear(); }

// ---------------------------------------------------------------- building objects from JSON

namespace detail {
namespace {

using nlohmann::json;

// Builds one list of objects and is then thrown away. It owns the roots until Build succeeds. The
// address is held as a view, so the caller's string must outlive the builder.
class Builder {
public:
    explicit Builder(std::string_view address) : _address(address) {}

    // Two passes: all nodes are created, then references are resolved, so a reference may point to
    // an object that comes later in the list. The first error stops the work. On failure all trees
    // are deleted and the caller's roots are left untouched; on success the new roots are appended
    // to them.
    bool Build(const json& objects, std::vector<GameObject*>& roots, std::string& error) {
        bool ok = true;
        if (!objects.is_array()) {
            ok = Fail("", "expected a list of objects");
        } else {
            for (size_t i = 0; ok && i < objects.size(); ++i) ok = Node(objects[i], nullptr, "", fmt::format("objects[{}]", i));
        }
        ok = ok && Resolve();
        if (!ok) {
            for (GameObject* r : _roots) KernelAccess::DeleteTree(r);
            _roots.clear();
            error = _error;
            return false;
        }
        roots.insert(roots.end(), _roots.begin(), _roots.end());
        return true;
    }

private:
    // Records the message as address, object path and detail, and returns false so that callers
    // can return it directly. For example "ui/Main: Canvas/Button: bad layer 40".
    bool Fail(const std::string& path, const std::string& detail) {
        _error = path.empty() ? fmt::format("{}: {}", _address, detail) : fmt::format("{}: {}: {}", _address, path, detail);
        return false;
    }

    // Creates one object and, through recursion, its children. False means _error is set; the
    // partly built tree is left for Build to delete.
    bool Node(const json& node, GameObject* parent, const std::string& parentPath, const std::string& where) {
        // Used until the name is known, so an unnamed node is reported by position, such as
        // "objects[0]" or "Canvas/children[1]".
        std::string at = parentPath.empty() ? where : parentPath + "/" + where;
        if (!node.is_object()) return Fail(at, std::string("expected an object description, got ") + node.type_name());
        auto nameIt = node.find("name");
        if (nameIt == node.end() || !nameIt->is_string()) return Fail(at, "missing \"name\"");
        std::string name = nameIt->get<std::string>();
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        GameObject* go = KernelAccess::NewDetached(name, parent);
        // Only roots are listed, since a child hangs on its parent. This happens before the keys
        // are read, so a later error still finds the tree to delete.
        if (!parent) _roots.push_back(go);
        // Components and children are only noted in the loop and built after it. Layer, tag,
        // active state and transform are therefore set first, whatever order the keys come in.
        const json* components = nullptr;
        const json* children = nullptr;
        for (auto& [key, value] : node.items()) {
            if (key == "name") continue;
            if (key == "layer") {
                // A value of the wrong type, or an integer that does not fit an int, keeps -1 and
                // fails the range test below. Accepted layers are 0 to 31.
                int layer = -1;
                if (value.is_number_integer())
                    layer = numbers::IntegerOfJson<int>(value).value_or(-1);
                else if (value.is_string())
                    layer = Layers::NameToLayer(value.get<std::string>());
                if (layer < 0 || layer > 31) return Fail(path, "bad layer " + value.dump());
                KernelAccess::SetLayerDetached(go, layer);
            } else if (key == "tag") {
                if (!value.is_string()) return Fail(path, "\"tag\" must be a string");
                go->SetTag(value.get<std::string>());
            } else if (key == "active") {
                if (!value.is_boolean()) return Fail(path, "\"active\" must be true or false");
                KernelAccess::SetActiveSelfDetached(go, value.get<bool>());
            } else if (key == "transform") {
                if (!TransformValues(value, *go->GetTransform(), path)) return false;
            } else if (key == "components") {
                if (!value.is_array()) return Fail(path, "\"components\" must be a list");
                components = &value;
            } else if (key == "children") {
                if (!value.is_array()) return Fail(path, "\"children\" must be a list");
                children = &value;
            } else {
                return Fail(path, "unknown key \"" + key + "\"");
            }
        }
        if (components)
            for (size_t i = 0; i < components->size(); ++i)
                if (!ComponentNode((*components)[i], go, path, i)) return false;
        if (children)
            for (size_t i = 0; i < children->size(); ++i)
                if (!Node((*children)[i], go, path, fmt::format("children[{}]", i))) return false;
        return true;
    }

    bool TransformValues(const json& t, Transform& tr, const std::string& path) {
        if (!t.is_object()) return Fail(path, "\"transform\" must be an object");
        FieldReader r;
        // Reading starts from the current values, so a key that is left out keeps what the
        // transform already has.
        Vector3 pos = tr.LocalPosition(), scale = tr.LocalScale();
        Quaternion rot = tr.LocalRotation();
        for (auto& [key, value] : t.items()) {
            bool ok;
            if (key == "position") {
                ok = FieldCodec<Vector3>::Read(pos, value, r);
            } else if (key == "rotation") {
                ok = FieldCodec<Quaternion>::Read(rot, value, r);
            } else if (key == "scale") {
                // One number scales all three axes: 2 gives (2, 2, 2).
                if (value.is_number()) {
                    float s = 0;
                    ok = detail::ReadFloat(value, s, r);
                    scale = {s, s, s};
                } else {
                    // A two-number scale leaves z out, so it is preset to 1: [2, 3] gives (2, 3,
                    // 1). The object form without "z" gets the same 1.
                    scale.z = 1;
                    ok = detail::ReadFloats(value, &scale.x, 2, 3, "xyz", r);
                    if (ok && value.is_array() && value.size() == 2) scale.z = 1;
                }
            } else {
                return Fail(path, "transform: unknown key \"" + key + "\"");
            }
            if (!ok) return Fail(path, "transform." + key + ": " + r.error);
        }
        // Written only after all keys were read, so a bad value does not leave the transform half
        // changed.
        tr.SetLocalPositionAndRotation(pos, rot);
        tr.SetLocalScale(scale);
        return true;
    }

    // Creates one component, attaches it and fills its fields. Messages name the component by
    // index until its type name is known.
    bool ComponentNode(const json& c, GameObject* go, const std::string& path, size_t index) {
        std::string at = fmt::format("components[{}]", index);
        if (!c.is_object()) return Fail(path, at + ": expected an object");
        auto typeIt = c.find("type");
        if (typeIt == c.end() || !typeIt->is_string()) return Fail(path, at + ": missing \"type\"");
        std::string typeName = typeIt->get<std::string>();
        const ComponentType* type = ComponentType::Find(typeName);
        if (!type) return Fail(path, "unknown component type \"" + typeName + "\"");
        // Some registered types can be found by name but not created, so this is tested before
        // Create is called.
        if (!type->CanCreate()) return Fail(path, "component type \"" + typeName + "\" cannot be made from content");
        Component* comp = type->Create();
        // Attached before any field is read, so the early returns below leave the component with
        // its object and not loose.
        KernelAccess::AttachDetached(comp, go, *type);
        for (auto& [key, value] : c.items()) {
            if (key == "type") continue;
            if (key == "enabled") {
                if (!value.is_boolean()) return Fail(path, typeName + ": \"enabled\" must be true or false");
                KernelAccess::SetEnabledDetached(comp, value.get<bool>());
            } else if (key == "fields") {
                if (!value.is_object()) return Fail(path, typeName + ": \"fields\" must be an object");
                for (auto& [fieldName, fieldValue] : value.items()) {
                    // Only fields the type declares are accepted; a misspelt name is an error and
                    // not ignored.
                    const FieldBase* field = type->FindField(fieldName);
                    if (!field) return Fail(path, typeName + " has no field \"" + fieldName + "\"");
                    // The same reader serves all components, so the last message must be cleared.
                    // Its references list is kept, as Resolve goes through it at the end.
                    _reader.error.clear();
                    _reader.where = path + ": " + typeName + "." + fieldName;
                    if (!field->Read(*comp, fieldValue, _reader))
                        return Fail(path, typeName + "." + fieldName + ": " + _reader.error);
                }
            } else {
                return Fail(path, typeName + ": unknown key \"" + key + "\"");
            }
        }
        // Runs once all given fields are read, so it can judge them together. An empty result
        // means no complaint. References are assigned later, in Resolve, so they are not filled in
        // yet.
        if (std::string why = type->CheckFields(*comp); !why.empty()) return Fail(path, typeName + ": " + why);
        return true;
    }

    // Finds an object by its path within the new trees only. "Canvas/Panel/Button" looks for a
    // root "Canvas" and asks it for "Panel/Button". Roots may share a name: if the first lacks the
    // child, the next one is tried.
    GameObject* FindPath(std::string_view path) const {
        size_t slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        for (GameObject* r : _roots) {
            if (r->Name() != rootName) continue;
            if (slash == std::string_view::npos) return r;
            if (GameObject* c = r->FindChild(path.substr(slash + 1))) return c;
        }
        return nullptr;
    }

    // Connects the references gathered while fields were read. A reference is an object path, with
    // an optional component type after a colon.
    bool Resolve() {
        for (auto& ref : _reader.references) {
            std::string_view objectPath = ref.path;
            std::string_view typeName;
            // Split at the last colon: "Canvas/Button:Image" means the Image component on
            // Canvas/Button. Without a colon, or with nothing after it, the object itself is the
            // target.
            if (size_t colon = objectPath.rfind(':'); colon != std::string_view::npos) {
                typeName = objectPath.substr(colon + 1);
                objectPath = objectPath.substr(0, colon);
            }
            GameObject* target = FindPath(objectPath);
            if (!target) {
                _error = fmt::format("{}: {}: broken reference \"{}\"", _address, ref.where, ref.path);
                return false;
            }
            Object* t = target;
            if (!typeName.empty()) {
                t = nullptr;
                // The first component with exactly this type name is taken, so with two of the
                // same type the second cannot be reached this way.
                for (Component* c : target->Components())
                    if (c->Type().Name() == typeName) { t = c; break; }
                if (!t) {
                    _error = fmt::format("{}: {}: broken reference \"{}\" (no {} on {})", _address, ref.where, ref.path, typeName,
                                         objectPath);
                    return false;
                }
            }
            std::string why;
            // The slot decides whether the target fits; when it does not, it gives the reason in
            // why.
            if (!ref.assign(ref.slot, t, why)) {
                _error = fmt::format("{}: {}: reference \"{}\": {}", _address, ref.where, ref.path, why);
                return false;
            }
        }
        return true;
    }

    std::string_view _address;
    std::string _error;
    std::vector<GameObject*> _roots;
    FieldReader _reader;
};

}  // namespace

// The caller owns the roots it receives, and must delete them or give them to a scene or template.
// They are detached: no scene holds them yet.
bool BuildObjects(const nlohmann::json& objects, std::string_view address, std::vector<GameObject*>& roots, std::string& error) {
    Builder b(address);
    return b.Build(objects, roots, error);
}

// ---------------------------------------------------------------- field readers shared by the codecs

bool ReadFloat(const nlohmann::json& j, float& out, FieldReader& r) {
    if (!j.is_number()) return r.Fail("expected numbers, " + FieldReader::Got(j)), false;
    const auto v = numbers::FloatOfJson(j);
    if (!v) return r.Fail("number out of range"), false;
    out = *v;
    return true;
}

// Reads a list by position, or an object whose one-letter keys are looked up in names. The array
// behind out needs room for maxCount values and for each letter of names. Values before a bad one
// have already been written when this returns false.
bool ReadFloats(const nlohmann::json& j, float* out, int minCount, int maxCount, const char* names, FieldReader& r) {
    if (j.is_array()) {
        int n = static_cast<int>(j.size());
        if (n < minCount || n > maxCount)
            return r.Fail(fmt::format("expected {} numbers, got {}", minCount == maxCount ? std::to_string(minCount)
                                                                                           : fmt::format("{} to {}", minCount, maxCount),
                                      n)),
                   false;
        // Only the given entries are written; with fewer than maxCount the rest keep the caller's
        // values.
        for (int i = 0; i < n; ++i)
            if (!ReadFloat(j[static_cast<size_t>(i)], out[i], r)) return false;
        return true;
    }
    if (j.is_object()) {
        for (auto& [key, value] : j.items()) {
            // The letter's place in names is the index: with "xyzw", "z" writes out[2]. The counts
            // are not applied to this form, so keys may be left out and keep the caller's values.
            const char* p = key.size() == 1 ? std::strchr(names, key[0]) : nullptr;
            if (!p) return r.Fail("unknown component \"" + key + "\""), false;
            if (!ReadFloat(value, out[p - names], r)) return false;
        }
        return true;
    }
    return r.Fail("expected a list of numbers, " + FieldReader::Got(j)), false;
}

// Takes several forms: a number is a turn about z, three numbers or an object without "w" are
// Euler angles, and four numbers or an object with "w" are the quaternion itself. Other input
// falls through to the last form, which reports the error.
bool ReadQuaternion(const nlohmann::json& j, Quaternion& q, FieldReader& r) {
    if (j.is_number()) {
        float z = 0;
        if (!ReadFloat(j, z, r)) return false;
        q = Quaternion::AboutZ(z);
        return true;
    }
    if (j.is_array() && j.size() == 3) {
        Vector3 e;
        if (!ReadFloats(j, &e.x, 3, 3, "xyz", r)) return false;
        q = Quaternion::Euler(e);
        return true;
    }
    if (j.is_object() && !j.contains("w")) {
        Vector3 e;
        if (!ReadFloats(j, &e.x, 1, 3, "xyz", r)) return false;
        q = Quaternion::Euler(e);
        return true;
    }
    // Starts as the identity, so keys missing beside "w" count as 0. The result is normalized:
    // {"z": 2, "w": 2} becomes about (0, 0, 0.707, 0.707).
    float v[4] = {0, 0, 0, 1};
    if (!ReadFloats(j, v, 4, 4, "xyzw", r)) return false;
    q = Quaternion(v[0], v[1], v[2], v[3]).Normalized();
    return true;
}

// Fills out with red, green, blue and alpha, from 0 to 255 when bytes is set and from 0 to 1
// otherwise. The start value is opaque black, so a missing alpha means fully opaque.
bool ReadColor(const nlohmann::json& j, double out[4], bool bytes, FieldReader& r) {
    const double full = bytes ? 255.0 : 1.0;
    out[0] = out[1] = out[2] = 0;
    out[3] = full;
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (s.size() != 7 && s.size() != 9) return r.Fail("expected \"#RRGGBB\" or \"#RRGGBBAA\""), false;
        if (s[0] != '#') return r.Fail("expected \"#RRGGBB\" or \"#RRGGBBAA\""), false;
        // All digits are checked first, since std::stoi would accept a part such as "1g" as 1 and
        // throw on "gg". The cast is needed because isxdigit is undefined for negative char
        // values.
        for (size_t i = 1; i < s.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return r.Fail("bad colour \"" + s + "\""), false;
        // Two digits per channel: 7 characters give (7 - 1) / 2 = 3 channels, 9 give 4. "#FF8000"
        // becomes 255, 128, 0 with bytes, or 1, about 0.502, 0 without.
        for (size_t c = 0; c < (s.size() - 1) / 2; ++c) {
            int v = std::stoi(s.substr(1 + c * 2, 2), nullptr, 16);
            out[c] = bytes ? v : v / 255.0;
        }
        return true;
    }
    if (j.is_array()) {
        if (j.size() < 3 || j.size() > 4) return r.Fail("expected 3 or 4 numbers"), false;
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return r.Fail("expected numbers, " + FieldReader::Got(j[i])), false;
            double v = j[i].get<double>();
            // Out-of-range values are refused, not clamped: 256 fails with bytes, and 1.5 fails
            // without.
            if (v < 0 || v > full) return r.Fail(fmt::format("colour value {} out of range 0..{}", v, full)), false;
            out[i] = v;
        }
        return true;
    }
    if (j.is_object()) {
        static const char* names = "rgba";
        for (auto& [key, value] : j.items()) {
            const char* p = key.size() == 1 ? std::strchr(names, key[0]) : nullptr;
            if (!p) return r.Fail("unknown colour component \"" + key + "\""), false;
            if (!value.is_number()) return r.Fail("expected numbers, " + FieldReader::Got(value)), false;
            double v = value.get<double>();
            if (v < 0 || v > full) return r.Fail(fmt::format("colour value {} out of range 0..{}", v, full)), false;
            // As in ReadFloats, the letter's place is the index, so "a" writes out[3].
            out[p - names] = v;
        }
        return true;
    }
    return r.Fail("expected a colour, " + FieldReader::Got(j)), false;
}

}  // namespace detail

// ---------------------------------------------------------------- templates

namespace {
// Owns the loaded templates. The generation goes up when a cached template is replaced or removed,
// but not when a new address is added, since pointers handed out earlier stay valid then.
struct TemplateCache {
    std::map<std::string, std::unique_ptr<Template>, std::less<>> items;
    uint64_t generation = 1;
};

TemplateCache& Cache() {
    static auto* c = new TemplateCache();  // never destroyed: freeing trees at exit would outlive the kernel
    return *c;
}

// Returns null so that loaders can return its result directly. The message is logged even when the
// caller passes no error string.
const Template* LoadFailed(const std::string& message, std::string* error) {
    log::Errorf("Templates.Load: {}", message);
    if (error) *error = message;
    return nullptr;
}
}  // namespace

Template::~Template() {
    if (_root) KernelAccess::DeleteTree(_root);
}

// A cached template is returned without reading the text again. Failures are not cached here, so
// the next call tries the address afresh. The pointer belongs to the cache and is valid until the
// address is replaced, released or cleared.
const Template* Templates::Load(std::string_view address, std::string* error) {
    auto& c = Cache();
    if (auto it = c.items.find(address); it != c.items.end()) return it->second.get();
    auto text = LoadObjectText(address);
    if (!text) return LoadFailed(std::string(address) + ": not found", error);
    return FromText(std::string(address), *text, error);
}

const Template* Templates::FromText(std::string address, std::string_view text, std::string* error) {
    std::string why;
    nlohmann::json doc = json::ParseDocument(text, &why);
    if (doc.is_discarded()) return LoadFailed(address + ": not valid JSON (" + why + ")", error);
    if (!doc.is_object()) return LoadFailed(address + ": a template is one object description", error);
    // A template is a single object, but the builder takes a list. It is wrapped in a list of one,
    // so a successful build gives exactly one root and front() below is valid.
    nlohmann::json list = nlohmann::json::array();
    list.push_back(std::move(doc));
    std::vector<GameObject*> roots;
    std::string message;
    if (!detail::BuildObjects(list, address, roots, message)) return LoadFailed(message, error);
    auto& c = Cache();
    auto t = std::unique_ptr<Template>(new Template(address, roots.front()));
    const Template* result = t.get();
    // Replacing an address destroys the old template and its tree, so pointers to it become
    // invalid and the generation must change. This comes after the build, so bad text leaves the
    // old template in place.
    if (c.items.count(address)) ++c.generation;
    c.items[address] = std::move(t);
    return result;
}

bool Templates::IsLoaded(std::string_view address) { return Cache().items.count(address) != 0; }

// Destroys the template and its tree. An address that is not cached changes nothing, and
// TemplateRefs then keep their pointers.
void Templates::Release(std::string_view address) {
    auto& c = Cache();
    if (auto it = c.items.find(address); it != c.items.end()) {
        c.items.erase(it);
        ++c.generation;
    }
}

void Templates::Clear() {
    auto& c = Cache();
    // With nothing cached no pointer can go stale, so the generation stays as it is.
    if (c.items.empty()) return;
    c.items.clear();
    ++c.generation;
}

uint64_t Templates::Generation() { return Cache().generation; }

namespace detail {
void ResetTemplates() { Templates::Clear(); }
}  // namespace detail

GameObject* Instantiate(const Template* original, GameObject* parent, bool worldPositionStays) {
    if (!original) {
        log::Error("Object.Instantiate: the template is null");
        return nullptr;
    }
    return Instantiate(original->Root(), parent, worldPositionStays);
}

GameObject* Instantiate(const Template* original, const Vector3& position, const Quaternion& rotation, GameObject* parent) {
    if (!original) {
        log::Error("Object.Instantiate: the template is null");
        return nullptr;
    }
    return Instantiate(original->Root(), position, rotation, parent);
}

// Load has already logged the reason when it gives null, so nothing more is reported here.
GameObject* InstantiateTemplate(std::string_view address, GameObject* parent, bool worldPositionStays) {
    const Template* t = Templates::Load(address);
    return t ? Instantiate(t, parent, worldPositionStays) : nullptr;
}

// Looks the template up again only after the generation has changed. A null from a failed load is
// kept in the same way, so the failure is not retried and logged on each call.
const Template* TemplateRef::Get() const {
    if (_address.empty()) return nullptr;
    uint64_t g = Templates::Generation();
    if (_generation == g) return _cached;
    _cached = Templates::Load(_address);
    // Read again after the load, so the stored number matches the cache as it is now and not as it
    // was before loading.
    _generation = Templates::Generation();
    return _cached;
}

}  // namespace engine
