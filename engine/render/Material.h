#pragma once
// Materials: a look drawn by one of a closed set of effects, with named properties.
//
// Effects and the properties they read (all optional):
//   Default      plain texture times colour
//   Tint         "_Color" multiplied in
//   Grey         "_GreyAmount" 0..1 (1 when unset) of the luminance drawn over the colours
//   Flash        an additive pass of "_FlashColor" (white) at "_FlashAmount" 0..1 in the sprite's shape
//   Dissolve     pixels whose noise is under "_Dissolve" 0..1 vanish; "_AlphaClip" 0..1 cuts pixels
//                whose alpha is under it (either or both)
//   Scroll       the texture scrolls by "_MainTex" offset plus "_ScrollSpeed" (x, y per second)
//   Lit          lit by the 2D lights even on an unlit sorting layer ("night lighting")
//   Unlit        never lit, even on a lit sorting layer
//   Overlay      a rover part's weathering over its sprite (engine/render/PartOverlay.h): the stain
//                of "_ComplexFluidTex" in "_FluidColor" / "_FluidColorOutline", frost by
//                "_FrozenPower", acid corrosion by "_AcidPower" round "_HitUV", and a white flash by
//                "_DamageShine" 0..1
//   MaskRim      a blit of a one-channel mask (Blit): covered texels stay full, texels within
//                "_RimWidth" texels of them (2 when unset) become the rim (half), the rest empty
// "_Color" tints every effect. "blend" picks the blend mode (Alpha, Additive, Multiply, Premultiplied).
//
// Content: content/Render/materials.json
//   { "materials": { "ui_grey": { "effect": "Grey", "blend": "Alpha",
//                                 "floats": {"_GreyAmount": 1}, "colors": {"_Color": "#FFFFFFFF"},
//                                 "ints": {}, "textures": {"_DirtTex": "Fx/dirt"} } } }
// An effect this set cannot draw is a load error naming the material (the material is not made:
// Materials::Get answers nullptr and logs), never a silently wrong look.
#include "engine/kernel/Math.h"
#include "engine/render/Sprite.h"
#include "engine/tween/Tween.h"
#include "engine/tween/Types.h"
#include "engine/window/Color.h"
#include "engine/window/Renderer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

class RenderTexture;

enum class MaterialEffect { Default, Tint, Grey, Flash, Dissolve, Scroll, Lit, Unlit, Overlay, MaskRim };
std::string_view MaterialEffectName(MaterialEffect e);
std::optional<MaterialEffect> ParseMaterialEffect(std::string_view name);

class Material {
public:
    explicit Material(std::string name = "Default", MaterialEffect effect = MaterialEffect::Default);

    const std::string& Name() const { return _name; }
    MaterialEffect Effect() const { return _effect; }
    void SetEffect(MaterialEffect e) { _effect = e, ++_version; }
    BlendMode Blend() const { return _blend; }
    void SetBlend(BlendMode b) { _blend = b, ++_version; }

    // Named properties. Getters answer the fallback when the property was never set.
    void SetFloat(const std::string& name, float v);
    float GetFloat(const std::string& name, float fallback = 0) const;
    void SetInt(const std::string& name, int v);
    int GetInt(const std::string& name, int fallback = 0) const;
    void SetColor(const std::string& name, tween::ColorF c);
    tween::ColorF GetColor(const std::string& name, tween::ColorF fallback = {1, 1, 1, 1}) const;
    void SetVector(const std::string& name, Vector4 v);
    Vector4 GetVector(const std::string& name, Vector4 fallback = {}) const;
    void SetTexture(const std::string& name, std::shared_ptr<const Sprite> sprite);
    std::shared_ptr<const Sprite> GetTexture(const std::string& name) const;
    // A render texture read by an effect ("_FluidTex", "_ComplexFluidTex"); nullptr clears it.
    void SetRenderTexture(const std::string& name, std::shared_ptr<RenderTexture> texture);
    std::shared_ptr<RenderTexture> GetRenderTexture(const std::string& name) const;
    void SetTextureOffset(const std::string& name, Vector2 offset);
    Vector2 GetTextureOffset(const std::string& name) const;
    bool HasProperty(const std::string& name) const;

    // Tweens a float or colour property (link it to the owner so it dies with it).
    tween::TweenOf<float> TweenFloat(const std::string& name, float to, double duration);
    tween::TweenOf<tween::ColorF> TweenColor(const std::string& name, tween::ColorF to, double duration);

    // A copy with its own properties (a renderer's instance); named "<name> (Instance)".
    std::shared_ptr<Material> Clone() const;
    bool IsInstance() const { return _instance; }
    // Changes on every property or effect change (the draw batching compares it).
    uint64_t Version() const { return _version; }

    // The colour every effect multiplies in ("_Color").
    Color TintColor() const;

    // What an effect derived from this material to draw it (the overlay's picture), kept with the
    // material and dropped with it; copies start without.
    mutable std::shared_ptr<void> drawCache;

private:
    std::string _name;
    MaterialEffect _effect;
    BlendMode _blend = BlendMode::Alpha;
    bool _instance = false;
    uint64_t _version = 0;
    std::map<std::string, float, std::less<>> _floats;
    std::map<std::string, int, std::less<>> _ints;
    std::map<std::string, tween::ColorF, std::less<>> _colors;
    std::map<std::string, Vector4, std::less<>> _vectors;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> _textures;
    std::map<std::string, Vector2, std::less<>> _offsets;
    std::map<std::string, std::shared_ptr<RenderTexture>, std::less<>> _renderTextures;
};

class Materials {
public:
    // The shared material of that name from content/Render/materials.json; "Default" always exists.
    // nullptr with an error line for an unknown name or one that failed to load.
    static std::shared_ptr<Material> Get(std::string_view name);
    static std::shared_ptr<Material> Default();
    // Reads a materials document; returns the errors (each names its material). Sound entries are kept.
    static std::vector<std::string> LoadFromText(std::string_view json, const std::string& source);
    // Errors of the last load of the content file.
    static std::vector<std::string> Errors();
    static void Clear();
};

// A material field in content: the shared material's name; resolved on first use.
class MaterialRef {
public:
    MaterialRef() = default;
    MaterialRef(std::string name) : _name(std::move(name)) {}
    MaterialRef(std::shared_ptr<Material> m) : _material(std::move(m)) {
        if (_material) _name = _material->Name();
    }
    const std::string& Name() const { return _name; }
    const std::shared_ptr<Material>& Get() const;

private:
    std::string _name;
    mutable std::shared_ptr<Material> _material;
    mutable bool _resolved = false;
};

}  // namespace engine::render

#include <nlohmann/json_fwd.hpp>
namespace engine::render {
// Content reads a material field as its name; a name without a loadable material is a load error.
void from_json(const nlohmann::json& j, MaterialRef& ref);
}  // namespace engine::render
