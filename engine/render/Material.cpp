/*
 * Holds the library of named materials, reads them from JSON and stores their properties. The
 * first lookup or load fills the library with a built-in Default and then the content folder's
 * file; later loads add entries or replace those of the same name. A material keeps one map per
 * property type, and the setters defined here raise its version with each call. A MaterialRef
 * looks its name up in the library on first use and then holds on to the result.
 */
#include "engine/render/Material.h"

#include "engine/base/JsonDocument.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/base/Paths.h"
#include "engine/tween/Tweens.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <sstream>

namespace engine::render {
namespace {

// Both name functions below search this table, so an effect left out cannot be loaded and is named
// "Default". A new entry also needs a larger array size and a mention in the error text of
// LoadFromText, which lists the names by hand.
constexpr std::array<std::pair<MaterialEffect, std::string_view>, 10> kEffects{{
    {MaterialEffect::Default, "Default"},
    {MaterialEffect::Tint, "Tint"},
    {MaterialEffect::Grey, "Grey"},
    {MaterialEffect::Flash, "Flash"},
    {MaterialEffect::Dissolve, "Dissolve"},
    {MaterialEffect::Scroll, "Scroll"},
    {MaterialEffect::Lit, "Lit"},
    {MaterialEffect::Unlit, "Unlit"},
    {MaterialEffect::Overlay, "Overlay"},
    {MaterialEffect::MaskRim, "MaskRim"},
}};

std::optional<BlendMode> ParseBlend(std::string_view name) {
    if (name == "Alpha") return BlendMode::Alpha;
    if (name == "Additive") return BlendMode::Additive;
    if (name == "Multiply") return BlendMode::Multiply;
    if (name == "Premultiplied") return BlendMode::Premultiplied;
    return std::nullopt;
}

using numbers::FloatOfJson;

// Accepts "#RRGGBB", "#RRGGBBAA" or an array of 3 or 4 numbers. Array values are not limited to
// 0..1 here; TintColor clamps when it converts to bytes.
std::optional<tween::ColorF> ParseColor(const nlohmann::json& j) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return std::nullopt;
        if (s[0] != '#') return std::nullopt;
        unsigned v = 0;
        std::istringstream in(s.substr(1));
        in >> std::hex >> v;
        if (in.fail()) return std::nullopt;
        // Six digits get an opaque alpha appended, so both forms are unpacked alike: "#FF8000"
        // becomes 0xFF8000FF, which gives 1, 128 / 255, 0 and 1.
        if (s.size() == 7) v = (v << 8) | 0xff;
        return tween::ColorF{float((v >> 24) & 255) / 255.f, float((v >> 16) & 255) / 255.f, float((v >> 8) & 255) / 255.f,
                             float(v & 255) / 255.f};
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // Alpha stays 1 when the array has only three numbers.
        float c[4] = {1, 1, 1, 1};
        for (size_t i = 0; i < j.size(); ++i) {
            auto v = FloatOfJson(j[i]);
            if (!v) return std::nullopt;
            c[i] = *v;
        }
        return tween::ColorF{c[0], c[1], c[2], c[3]};
    }
    return std::nullopt;
}

struct Library {
    bool loaded = false;
    // std::less<> lets Get search with a string_view without building a string first.
    std::map<std::string, std::shared_ptr<Material>, std::less<>> materials;
    std::vector<std::string> errors;
};

Library& Lib() {
    static Library lib;
    return lib;
}

void EnsureLoaded() {
    auto& lib = Lib();
    if (lib.loaded) return;
    // Must be set before the file is read: LoadFromText calls EnsureLoaded itself and would
    // otherwise recurse without end.
    lib.loaded = true;
    // Added before the file is read, so it exists even without one, and an entry named "Default"
    // in the file replaces it.
    lib.materials["Default"] = std::make_shared<Material>("Default");
    const auto file = paths::ContentDir() / "Render" / "materials.json";
    std::ifstream in(file);
    // A missing file is no error; the library then holds only the built-in material.
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    lib.errors = Materials::LoadFromText(text.str(), "Render/materials.json");
}

uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

}  // namespace

std::string_view MaterialEffectName(MaterialEffect e) {
    for (auto& [k, n] : kEffects)
        if (k == e) return n;
    return "Default";
}

std::optional<MaterialEffect> ParseMaterialEffect(std::string_view name) {
    for (auto& [k, n] : kEffects)
        if (n == name) return k;
    return std::nullopt;
}

Material::Material(std::string name, MaterialEffect effect) : _name(std::move(name)), _effect(effect) {}

void Material::SetFloat(const std::string& name, float v) { _floats[name] = v, ++_version; }
// Like the other getters with a fallback, this leaves the map alone when the name is absent, so
// asking for a property does not create it. Types are kept apart: a value set with SetInt is not
// found here.
float Material::GetFloat(const std::string& name, float fallback) const {
    auto it = _floats.find(name);
    return it == _floats.end() ? fallback : it->second;
}
void Material::SetInt(const std::string& name, int v) { _ints[name] = v, ++_version; }
int Material::GetInt(const std::string& name, int fallback) const {
    auto it = _ints.find(name);
    return it == _ints.end() ? fallback : it->second;
}
void Material::SetColor(const std::string& name, tween::ColorF c) { _colors[name] = c, ++_version; }
tween::ColorF Material::GetColor(const std::string& name, tween::ColorF fallback) const {
    auto it = _colors.find(name);
    return it == _colors.end() ? fallback : it->second;
}
void Material::SetVector(const std::string& name, Vector4 v) { _vectors[name] = v, ++_version; }
Vector4 Material::GetVector(const std::string& name, Vector4 fallback) const {
    auto it = _vectors.find(name);
    return it == _vectors.end() ? fallback : it->second;
}
void Material::SetTexture(const std::string& name, std::shared_ptr<const Sprite> sprite) { _textures[name] = std::move(sprite), ++_version; }
std::shared_ptr<const Sprite> Material::GetTexture(const std::string& name) const {
    auto it = _textures.find(name);
    return it == _textures.end() ? nullptr : it->second;
}
// Null removes the entry, so HasProperty no longer counts it. SetTexture differs: it stores a null
// sprite and the name stays known.
void Material::SetRenderTexture(const std::string& name, std::shared_ptr<RenderTexture> texture) {
    if (texture) _renderTextures[name] = std::move(texture);
    else _renderTextures.erase(name);
    ++_version;
}
std::shared_ptr<RenderTexture> Material::GetRenderTexture(const std::string& name) const {
    auto it = _renderTextures.find(name);
    return it == _renderTextures.end() ? nullptr : it->second;
}
void Material::SetTextureOffset(const std::string& name, Vector2 offset) { _offsets[name] = offset, ++_version; }
Vector2 Material::GetTextureOffset(const std::string& name) const {
    auto it = _offsets.find(name);
    return it == _offsets.end() ? Vector2{0, 0} : it->second;
}
bool Material::HasProperty(const std::string& name) const {
    return _floats.count(name) || _ints.count(name) || _colors.count(name) || _vectors.count(name) || _textures.count(name) ||
           _offsets.count(name) || _renderTextures.count(name);
}

// The tween's callbacks hold a plain pointer to this material, which must therefore outlive the
// tween. Each new value passes through SetFloat and so raises the version.
tween::TweenOf<float> Material::TweenFloat(const std::string& name, float to, double duration) {
    return tween::Tweens::To<float>([this, name] { return GetFloat(name); }, [this, name](const float& v) { SetFloat(name, v); }, to,
                                    duration);
}

tween::TweenOf<tween::ColorF> Material::TweenColor(const std::string& name, tween::ColorF to, double duration) {
    return tween::Tweens::To<tween::ColorF>([this, name] { return GetColor(name); },
                                            [this, name](const tween::ColorF& v) { SetColor(name, v); }, to, duration);
}

// The clone has its own property maps, so setting a value on it leaves the original alone, while
// sprites and render textures are shared. The suffix is added once: a clone of "Glow (Instance)"
// keeps that name.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(*this);
    if (!_instance) m->_name = _name + " (Instance)";
    m->_instance = true;
    m->_version = 0;
    // The copy constructor brought the original's cache along; the clone has to build its own.
    m->drawCache.reset();
    return m;
}

Color Material::TintColor() const {
    auto c = GetColor("_Color");
    return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
}

std::shared_ptr<Material> Materials::Get(std::string_view name) {
    EnsureLoaded();
    auto& lib = Lib();
    auto it = lib.materials.find(name);
    if (it != lib.materials.end()) return it->second;
    log::Errorf("Materials.Get: no material \"{}\"", name);
    return nullptr;
}

std::shared_ptr<Material> Materials::Default() {
    EnsureLoaded();
    // EnsureLoaded has put this entry in, and only Clear removes it, so operator[] finds it and
    // does not insert a null.
    return Lib().materials["Default"];
}

// Each material is built as a new object and stored only once all its sections have been read, so
// a faulty entry leaves an earlier material of that name in place and the others still load.
// Anyone already holding a replaced material keeps the old object. The returned errors concern
// this text alone; Errors() reports those of the content file.
std::vector<std::string> Materials::LoadFromText(std::string_view json, const std::string& source) {
    EnsureLoaded();
    std::vector<std::string> errors;
    std::string why;
    auto doc = engine::json::ParseDocument(json, &why);
    if (doc.is_discarded()) {
        errors.push_back(source + ": not valid JSON (" + why + ")");
    } else if (!doc.is_object() || !doc.contains("materials") || !doc["materials"].is_object()) {
        errors.push_back(source + ": expected { \"materials\": { ... } }");
    } else {
        for (auto& [name, m] : doc["materials"].items()) {
            auto fail = [&](const std::string& what) { errors.push_back(source + ": material \"" + name + "\": " + what); };
            if (!m.is_object()) { fail("expected an object"); continue; }
            if (m.contains("effect") && !m["effect"].is_string()) { fail("\"effect\" is not a name"); continue; }
            // The break below leaves only the inner loop, so this flag carries the failure out to
            // skip the material.
            bool sections = true;
            for (const char* key : {"floats", "ints", "colors", "vectors", "textures"})
                if (m.contains(key) && !m[key].is_object()) { fail(std::string("\"") + key + "\" is not an object"); sections = false; break; }
            if (!sections) continue;
            std::string effectName = m.value("effect", "Default");
            auto effect = ParseMaterialEffect(effectName);
            if (!effect) { fail("effect \"" + effectName + "\" cannot be drawn (known: Default, Tint, Grey, Flash, Dissolve, Scroll, Lit, Unlit, Overlay, MaskRim)"); continue; }
            auto mat = std::make_shared<Material>(name, *effect);
            bool ok = true;
            if (m.contains("blend")) {
                auto b = m["blend"].is_string() ? ParseBlend(m["blend"].get<std::string>()) : std::nullopt;
                if (!b) { fail("unknown blend " + m["blend"].dump()); continue; }
                mat->SetBlend(*b);
            }
            // value() returns a temporary and items() only refers to its object, so the section
            // needs a named variable that lives as long as the loop. The sections below do the
            // same.
            const nlohmann::json floats = m.value("floats", nlohmann::json::object());
            for (auto& [k, v] : floats.items()) {
                auto f = FloatOfJson(v);
                if (!f) { fail("float \"" + k + "\" is not a number in range"); ok = false; break; }
                mat->SetFloat(k, *f);
            }
            const nlohmann::json ints = m.value("ints", nlohmann::json::object());
            for (auto& [k, v] : ints.items()) {
                auto n = numbers::IntegerOfJson<int>(v);
                if (!n) { fail("int \"" + k + "\" is not a whole number in range"); ok = false; break; }
                mat->SetInt(k, *n);
            }
            const nlohmann::json colors = m.value("colors", nlohmann::json::object());
            for (auto& [k, v] : colors.items()) {
                auto c = ParseColor(v);
                if (!c) { fail("colour \"" + k + "\" is not \"#RRGGBB[AA]\" or [r, g, b(, a)]"); ok = false; break; }
                mat->SetColor(k, *c);
            }
            const nlohmann::json vectors = m.value("vectors", nlohmann::json::object());
            for (auto& [k, v] : vectors.items()) {
                if (!v.is_array() || v.size() < 2 || v.size() > 4) { fail("vector \"" + k + "\" needs 2 to 4 numbers"); ok = false; break; }
                // Components not given stay 0: [1, 2] becomes (1, 2, 0, 0).
                float f[4] = {0, 0, 0, 0};
                for (size_t i = 0; i < v.size(); ++i) f[i] = v[i].is_number() ? FloatOfJson(v[i]).value_or(0) : 0;
                mat->SetVector(k, {f[0], f[1], f[2], f[3]});
            }
            const nlohmann::json textures = m.value("textures", nlohmann::json::object());
            for (auto& [k, v] : textures.items()) {
                if (!v.is_string()) { fail("texture \"" + k + "\" is not a sprite address"); ok = false; break; }
                // The sprite is looked up while loading, so an unknown one rejects the material
                // now and not when it is first drawn.
                auto sprite = Sprites::Get(v.get<std::string>());
                if (!sprite) { fail("texture \"" + k + "\": no sprite \"" + v.get<std::string>() + "\""); ok = false; break; }
                mat->SetTexture(k, sprite);
            }
            if (ok) Lib().materials[name] = mat;
        }
    }
    for (auto& e : errors) log::Errorf("Materials.Load: {}", e);
    return errors;
}

std::vector<std::string> Materials::Errors() {
    EnsureLoaded();
    return Lib().errors;
}

void Materials::Clear() {
    // This also resets the loaded flag, so the next lookup reads the content file again. Materials
    // still held elsewhere live on through their shared pointers.
    Lib() = Library();
}

const std::shared_ptr<Material>& MaterialRef::Get() const {
    if (!_resolved) {
        // Marked before the lookup and whatever its outcome, so an unknown name is logged once and
        // then stays null, even if a material of that name is loaded later.
        _resolved = true;
        if (!_material && !_name.empty()) _material = Materials::Get(_name);
    }
    return _material;
}

void from_json(const nlohmann::json& j, MaterialRef& ref) {
    // Null and an empty string both mean no material. The type test must come first, because
    // get_ref throws on a value that is not a string.
    if (j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty())) {
        ref = MaterialRef();
        return;
    }
    if (!j.is_string()) throw std::invalid_argument(std::string("expected a material name, got ") + j.type_name());
    auto name = j.get<std::string>();
    // Looking the name up here makes a wrong one fail while the data is read. ref is assigned only
    // afterwards, so it keeps its old value when this throws.
    if (!Materials::Get(name)) throw std::invalid_argument("unknown material \"" + name + "\"");
    ref = MaterialRef(name);
}

}  // namespace engine::render
