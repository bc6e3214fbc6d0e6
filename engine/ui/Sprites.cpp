/*
 * Finds interface sprites by name and makes their grey versions. Registered sprites come first,
 * then either the installed source or the render layer's sprites through a cache. The registry and
 * the cache own their sprites, so a pointer from them lasts only until its entry is replaced or
 * cleared.
 */
#include "engine/ui/Sprites.h"

#include "engine/render/RenderSystem.h"
#include "engine/window/Display.h"

#include <map>

namespace engine::ui {

namespace {
struct State {
    std::map<std::string, std::unique_ptr<Sprite>, std::less<>> registered;
    Sprites::Source source;
};
State& S() {
    static State s;
    return s;
}
Renderer* CurrentRenderer() {
    if (auto* r = render::RenderSystem::CurrentRenderer()) return r;
    auto* d = Display::Current();
    return d ? &d->GetRenderer() : nullptr;
}

// The render layer's sprite as the interface draws it; rebuilt when the render layer reloaded it.
const Sprite* FromAtlas(std::string_view name) {
    struct Entry {
        std::shared_ptr<const render::Sprite> source;
        std::unique_ptr<Sprite> sprite;
        const Renderer* renderer = nullptr;
    };
    static std::map<std::string, Entry, std::less<>> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        // Names without a slash get no cache entry and are not looked up in the render layer.
        if (name.find('/') == std::string_view::npos) return nullptr;
        it = cache.emplace(std::string(name), Entry{}).first;
    }
    // still good while its renderer draws (a texture whose renderer ended answers no handle)
    if (Entry& e = it->second; e.sprite && e.renderer == render::RenderSystem::CurrentRenderer() &&
                               (!e.sprite->texture || e.sprite->texture->Sdl() || !e.renderer || e.renderer->IsNull()))
        return e.sprite.get();
    auto src = render::Sprites::Get(name);
    if (!src) {
        // Emptying the entry makes the next call ask again.
        it->second = Entry{};
        return nullptr;
    }
    // The entry keeps the old source alive, so a new one cannot reuse its address and fool this
    // comparison. An unchanged source keeps the Sprite, and pointers to it, valid.
    if (it->second.source != src) {
        auto s = std::make_unique<Sprite>();
        s->name = std::string(name);
        s->texture = src->GetTexture();
        s->region = src->Rect();
        auto b = src->Border();
        s->border = {b.left, b.bottom, b.right, b.top};
        s->pixelsPerUnit = src->PixelsPerUnit();
        s->page = src->GetPage();
        it->second = Entry{src, std::move(s), render::RenderSystem::CurrentRenderer()};
    }
    return it->second.sprite.get();
}
}  // namespace

const Sprite* Sprites::Find(std::string_view name) {
    auto& s = S();
    if (auto it = s.registered.find(name); it != s.registered.end()) return it->second.get();
    // A source replaces the atlas entirely: when it finds nothing, the atlas is not tried.
    return s.source ? s.source(name) : FromAtlas(name);
}

const Sprite* Sprites::Register(Sprite sprite) {
    // The slot is looked up before the move takes the name away. Registering a name again destroys
    // the earlier Sprite.
    auto& slot = S().registered[sprite.name];
    slot = std::make_unique<Sprite>(std::move(sprite));
    return slot.get();
}

const Sprite* Sprites::RegisterImage(const std::string& name, const ::engine::Image& image, Vector4 border, float pixelsPerUnit) {
    Sprite s;
    s.name = name;
    s.region = {0, 0, image.Width(), image.Height()};
    s.border = border;
    s.pixelsPerUnit = pixelsPerUnit;
    // GreyTexture works from this copy. Without a renderer the sprite is still registered, but
    // with no texture.
    s.pixels = std::make_shared<::engine::Image>(image);
    if (auto* r = CurrentRenderer()) {
        s.texture = r->CreateTexture(image, name);
        if (s.texture) r->KeepPixels(*s.texture, image);
    }
    return Register(std::move(s));
}

void Sprites::SetSource(Source source) { S().source = std::move(source); }
void Sprites::Clear() { S().registered.clear(); }

// The result is stored in the sprite, so later calls reuse it; a failure stores nothing and is
// tried again. A sprite with neither page nor pixels falls back to its normal texture.
SDL_Texture* Sprites::GreyTexture(const Sprite& sprite) {
    if (sprite.grey) return sprite.grey->Sdl();
    if (sprite.page) {
        sprite.grey = sprite.page->VariantTexture(render::AtlasPage::Variant::Grey);
        return sprite.grey ? sprite.grey->Sdl() : nullptr;
    }
    if (!sprite.pixels) return sprite.texture ? sprite.texture->Sdl() : nullptr;
    auto* r = CurrentRenderer();
    if (!r) return nullptr;
    ::engine::Image grey = *sprite.pixels;
    for (int y = 0; y < grey.Height(); ++y)
        for (int x = 0; x < grey.Width(); ++x) {
            Color c = grey.At(x, y);
            // The weights add up to 1 and the 0.5 rounds: pure red gives 76.745, cut to 76, and
            // white about 255.5, which still fits as 255.
            auto l = uint8_t(0.299f * c.r + 0.587f * c.g + 0.114f * c.b + 0.5f);
            grey.Set(x, y, {l, l, l, c.a});
        }
    sprite.grey = r->CreateTexture(grey, sprite.name + "#grey");
    if (sprite.grey) r->KeepPixels(*sprite.grey, grey);
    return sprite.grey ? sprite.grey->Sdl() : nullptr;
}

}  // namespace engine::ui
