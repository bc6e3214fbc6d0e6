/*
 * Holds the pixels or target that a camera can draw into, picks and orders cameras, and converts
 * between world, pixel and viewport coordinates. The conversions all go through View, which takes
 * a fresh snapshot of transform, size and pixel rectangle, so a moved camera or resized target
 * counts at once. Cameras are registered with the render system while enabled, and that list feeds
 * the lookups here.
 */
#include "engine/render/Camera.h"

#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/RenderSystem.h"
#include "engine/window/Display.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

std::shared_ptr<RenderTexture> RenderTexture::Create(int width, int height, RenderTextureFormat format) {
    auto rt = std::make_shared<RenderTexture>();
    rt->_width = std::max(1, width), rt->_height = std::max(1, height);
    rt->_format = format;
    // R8 textures are plain bytes in memory, zeroed at the start, and need no renderer. Other
    // formats ask for a render target; if none can be had, a texture without pixels still reports
    // the size.
    if (format == RenderTextureFormat::R8) {
        rt->_channel.assign(size_t(rt->_width) * size_t(rt->_height), 0);
        return rt;
    }
    Renderer* r = RenderSystem::CurrentRenderer();
    if (r) rt->_target = r->CreateTarget(rt->_width, rt->_height);
    if (!rt->_target) rt->_sizeOnly = std::make_shared<Texture>(nullptr, rt->_width, rt->_height, LifeWatch{});
    return rt;
}

void RenderTexture::Fill(uint8_t value) {
    std::fill(_channel.begin(), _channel.end(), value);
    MarkChanged();
}

int RenderTexture::CountAtLeast(uint8_t value) const {
    return int(std::count_if(_channel.begin(), _channel.end(), [value](uint8_t v) { return v >= value; }));
}

std::shared_ptr<Texture> RenderTexture::GetTexture() const { return _target ? _target->GetTexture() : _sizeOnly; }

// One sprite is cached along with its scale. Asking with another pixelsPerUnit replaces it, so
// callers alternating between two values rebuild it on each call.
std::shared_ptr<const Sprite> RenderTexture::AsSprite(float pixelsPerUnit) const {
    if (!_sprite || _spritePpu != pixelsPerUnit) {
        _sprite = Sprite::Create(GetTexture(), {0, 0, _width, _height}, {0.5f, 0.5f}, pixelsPerUnit, {}, "RenderTexture");
        _spritePpu = pixelsPerUnit;
    }
    return _sprite;
}

// A tagged camera wins, then the first that draws to no texture, then simply the first registered.
// The result is nullptr with no cameras at all.
Camera* Camera::Main() {
    const auto& all = RenderSystem::Cameras();
    for (Camera* c : all)
        if (c->CompareTag("MainCamera")) return c;
    for (Camera* c : all)
        if (!c->targetTexture) return c;
    return all.empty() ? nullptr : all.front();
}

void Camera::Render() { RenderSystem::RenderCamera(*this); }

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out = RenderSystem::Cameras();
    // Lower depth comes first, and the stable sort keeps registration order among equals. It works
    // on a copy, so the render system's own list is not reordered.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return out;
}

SDL_Point Camera::TargetSize() const {
    if (targetTexture) return {targetTexture->Width(), targetTexture->Height()};
    if (Display* d = Display::Current()) return d->DrawableSize();
    if (Renderer* r = RenderSystem::CurrentRenderer()) return r->OutputSize();
    return Display::DesignSize();
}

// Edges are rounded, not widths, so neighbouring viewports meet without gap or overlap. On 101
// pixels, two halves cover 0 to 51 and 51 to 101; rounding each width would give 51 twice. The
// minimum of 1 keeps Aspect and the viewport conversions from dividing by zero.
SDL_Rect Camera::PixelRect() const {
    SDL_Point s = TargetSize();
    auto px = [](float v, int size) { return int(std::lround(v * float(size))); };
    int x0 = px(viewport.x, s.x), y0 = px(viewport.y, s.y), x1 = px(viewport.x + viewport.z, s.x), y1 = px(viewport.y + viewport.w, s.y);
    return {x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

float Camera::Aspect() const {
    SDL_Rect r = PixelRect();
    return float(r.w) / float(r.h);
}

CameraView Camera::View() const {
    CameraView v;
    Transform* t = GetTransform();
    Vector3 p = t ? t->Position() : Vector3{};
    v.center = {p.x, p.y};
    v.halfHeight = orthographicSize > 1e-4f ? orthographicSize : 1e-4f;
    v.viewport = PixelRect();
    v.rotation = t ? t->EulerAngles().z : 0;
    v.cullingMask = cullingMask;
    return v;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    SDL_FPoint p = View().ToPixel({world.x, world.y});
    Transform* t = GetTransform();
    return {p.x, p.y, world.z - (t ? t->Position().z : 0)};
}

// The z passed in is ignored and the camera's own z is returned, so a trip through
// WorldToScreenPoint and back loses the point's depth.
Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    Vector2 w = View().ToWorld({screen.x, screen.y});
    Transform* t = GetTransform();
    return {w.x, w.y, t ? t->Position().z : 0};
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    CameraView v = View();
    SDL_FPoint p = v.ToPixel({world.x, world.y});
    // Viewport y runs upwards and pixel y downwards, hence the 1 minus. In a 200 by 100 rectangle
    // at the origin, pixel (50, 25) becomes (0.25, 0.75). World z passes through unchanged.
    return {(p.x - float(v.viewport.x)) / float(v.viewport.w), 1 - (p.y - float(v.viewport.y)) / float(v.viewport.h), world.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& vp) const {
    CameraView v = View();
    SDL_FPoint p{float(v.viewport.x) + vp.x * float(v.viewport.w), float(v.viewport.y) + (1 - vp.y) * float(v.viewport.h)};
    Vector2 w = v.ToWorld(p);
    return {w.x, w.y, vp.z};
}

void Camera::DeclareFields(Fields<Camera>& f) {
    f.Add("orthographicSize", &Camera::orthographicSize)
        .Add("background", &Camera::background)
        .Add("clearFlags", &Camera::clearFlags)
        .Add("cullingMask", &Camera::cullingMask)
        .Add("depth", &Camera::depth)
        .Add("viewport", &Camera::viewport);
}

void Camera::OnEnable() { RenderSystem::AddCamera(this); }
// The render system is given a plain pointer, so this removal has to match the addition in
// OnEnable.
void Camera::OnDisable() { RenderSystem::RemoveCamera(this); }

}  // namespace engine::render
