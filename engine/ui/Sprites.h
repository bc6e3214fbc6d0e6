#pragma once
// Sprites as the interface draws them: a region of a texture page, 9-slice borders and pixels per
// unit. Sprites are found by "<Sheet>/<name>" through the sprite source in use (the render layer's
// atlas pages in the game; a registry filled by code in tests and tools).
#include "engine/kernel/Math.h"
#include "engine/render/Sprite.h"
#include "engine/window/Texture.h"

#include <SDL2/SDL_rect.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine::ui {

struct Sprite {
    std::string name;
    std::shared_ptr<Texture> texture;
    SDL_Rect region{0, 0, 0, 0};  // pixels of the page, rows top to bottom
    Vector4 border{0, 0, 0, 0};   // 9-slice insets in pixels: left, bottom, right, top
    float pixelsPerUnit = 100;
    // The page's pixels when known (registered images): the grey material is made from them.
    std::shared_ptr<const ::engine::Image> pixels;
    // The render layer's atlas page (its grey variant is the grey material).
    std::shared_ptr<render::AtlasPage> page;
    // The same page with its colours desaturated (the grey material); made on first use.
    mutable std::shared_ptr<Texture> grey;

    Vector2 PixelSize() const { return {float(region.w), float(region.h)}; }
    bool HasBorder() const { return border.x > 0 || border.y > 0 || border.z > 0 || border.w > 0; }
};

class Sprites {
public:
    using Source = std::function<const Sprite*(std::string_view name)>;

    // The sprite by "<Sheet>/<name>": registered ones first, then the source (by default the render
    // layer's atlas sheets); nullptr when unknown.
    static const Sprite* Find(std::string_view name);
    // Keeps a sprite under its name (replacing one of that name).
    static const Sprite* Register(Sprite sprite);
    // Registers a whole image as one sprite (tests, tools, generated art).
    static const Sprite* RegisterImage(const std::string& name, const ::engine::Image& image, Vector4 border = {0, 0, 0, 0},
                                       float pixelsPerUnit = 100);
    static void SetSource(Source source);
    static void Clear();

    // The grey page of a sprite, made on first use; nullptr under the null renderer.
    static SDL_Texture* GreyTexture(const Sprite& sprite);
};

}  // namespace engine::ui
