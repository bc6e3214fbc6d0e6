#pragma once
// The weathering drawn over a rover part's sprite by the Overlay material effect, and the blit of
// one render texture into another through a material.
//
// Overlay properties (all optional; a missing one draws nothing of its layer):
//   "_ComplexFluidTex"  render texture (R8) over the sprite's rectangle: full texels are stained,
//                       half ones (the MaskRim blit's rim) are its rim
//   "_FluidColor", "_FluidColorOutline"  the stain and its rim (a stain needs "_FluidColor")
//   "_FrozenPower" 0..1 frost crystals growing over the part
//   "_AcidPower" 0..1   corrosion round "_HitUV" (x, y: the entry point in the sprite, 0..1 from its
//                       bottom left), its pattern turned by the angles of "_AcidRotations" (x, y, z)
//   "_DamageShine" 0..1 the part lit white (a flash)
// The layers are drawn, clipped to the sprite's shape, as one picture over the sprite, made again
// only when what it shows changes; nothing is made where nothing draws (the null renderer).
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/window/Texture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::render {

// Draws src into dst through material (nullptr: a plain copy). In-memory textures are resampled
// texel by texel (MaskRim grows the rim round the covered texels); textures on the renderer are
// drawn with the material's blend. Textures of different kinds are not mixed (logged).
void Blit(const RenderTexture& src, RenderTexture& dst, const Material* material);

// The overlay picture for a sprite region whose alpha is given (w x h, rows top to bottom), or an
// empty image when nothing shows; mirrored: the sprite is drawn mirrored (its x runs against the
// render texture's).
Image ComposePartOverlay(const std::vector<uint8_t>& alpha, int w, int h, const Material& material, bool mirrored);

// The overlay texture of a sprite drawn with material, or nullptr when nothing shows (kept in the
// material's draw cache).
std::shared_ptr<Texture> PartOverlayTexture(const Sprite& sprite, const Material& material, bool mirrored);

}  // namespace engine::render
