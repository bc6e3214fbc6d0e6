#pragma once
// Orthographic cameras. Each enabled camera draws once a frame, lowest depth first, into the
// screen or into its target texture; within its viewport it shows orthographicSize world units
// above and below its position. Screen points are pixels of the camera's target, top-left origin,
// y down (the same pixels the window renderer and the input use after WindowToDrawable).
#include "engine/base/EnumNames.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Math.h"
#include "engine/render/Drawable.h"
#include "engine/window/Color.h"
#include "engine/window/Texture.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine::render {

#define ROVER_RENDER_TEXTURE_FORMAT(X) X(RGBA32, 0) X(R8, 1)
ROVER_NAMED_ENUM(RenderTextureFormat, int, ROVER_RENDER_TEXTURE_FORMAT)

// A texture a camera draws into, shown like any sprite (AsSprite).
//
// RGBA32 textures live on the renderer. R8 textures (one 8-bit channel: masks) live in memory, since
// the renderer has no one-channel targets: a camera drawing into one writes the coverage of what it
// sees (255 where a shape covers a texel centre, by the shape's vertex alpha), the same with every
// renderer and headless; effects read the channel.
class RenderTexture {
public:
    // Made on the installed renderer (a size-only texture without one); sizes below 1 become 1.
    static std::shared_ptr<RenderTexture> Create(int width, int height, RenderTextureFormat format = RenderTextureFormat::RGBA32);
    int Width() const { return _width; }
    int Height() const { return _height; }
    RenderTextureFormat Format() const { return _format; }
    bool InMemory() const { return _format == RenderTextureFormat::R8; }
    // The channel of an in-memory texture, rows top to bottom (empty for RGBA32).
    const std::vector<uint8_t>& Channel() const { return _channel; }
    std::vector<uint8_t>& Channel() { return _channel; }
    uint8_t At(int x, int y) const { return _channel[size_t(y) * size_t(_width) + size_t(x)]; }
    // Sets every texel of an in-memory texture (a clear).
    void Fill(uint8_t value);
    // Counts texels at or above value (in-memory textures).
    int CountAtLeast(uint8_t value) const;
    // Grows whenever the content may have changed (drawn into, filled, blitted).
    uint64_t ContentVersion() const { return _contentVersion; }
    void MarkChanged() { ++_contentVersion; }
    RenderTarget* Target() const { return _target.get(); }
    std::shared_ptr<Texture> GetTexture() const;
    // A sprite of the whole texture (pivot in the centre).
    std::shared_ptr<const Sprite> AsSprite(float pixelsPerUnit = 100) const;

private:
    int _width = 0, _height = 0;
    RenderTextureFormat _format = RenderTextureFormat::RGBA32;
    std::vector<uint8_t> _channel;
    uint64_t _contentVersion = 0;
    std::unique_ptr<RenderTarget> _target;
    std::shared_ptr<Texture> _sizeOnly;
    mutable std::shared_ptr<const Sprite> _sprite;
    mutable float _spritePpu = 0;
};

#define ROVER_RENDER_CAMERA_CLEAR(X) X(SolidColor, 0) X(DepthOnly, 1) X(Nothing, 2)
ROVER_NAMED_ENUM(CameraClear, int, ROVER_RENDER_CAMERA_CLEAR)

class Camera : public Component {
public:
    float orthographicSize = 5;
    Color background = Color::Hex(0x141a3c);
    CameraClear clearFlags = CameraClear::SolidColor;
    uint32_t cullingMask = 0xffffffffu;  // object layers drawn
    float depth = 0;
    Vector4 viewport{0, 0, 1, 1};  // normalised x, y (from the top left), width, height
    std::shared_ptr<RenderTexture> targetTexture;
    // Called after this camera has drawn (its target still current).
    std::function<void(Camera&)> onPostRender;

    // Draws this camera now, enabled or not (into its target texture; an in-memory target needs no
    // renderer).
    void Render();

    // The camera tagged "MainCamera" that is enabled, else the first enabled camera that draws to the
    // screen (else the first enabled one); nullptr when none.
    static Camera* Main();
    static std::vector<Camera*> AllCameras();  // enabled ones, by depth

    // Size of the target in pixels (the screen's drawable, or the target texture).
    SDL_Point TargetSize() const;
    SDL_Rect PixelRect() const;
    float Aspect() const;
    CameraView View() const;

    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;  // z of the result is the camera's z
    Vector3 WorldToViewportPoint(const Vector3& world) const;  // 0..1 over the viewport, y up
    Vector3 ViewportToWorldPoint(const Vector3& viewportPoint) const;

    static void DeclareFields(Fields<Camera>& f);
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine::render
