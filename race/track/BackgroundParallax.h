#pragma once
// The background behind the track: a backdrop picture scaled with the zoom and picture layers whose
// tiles repeat without end to both sides and shift against the view by a per-layer speed, and
// with its height by a per-layer altitude coefficient.
//
// The parallax object moves with the view; the background template is created under it and its
// container hands over its layers when it starts.
//
// With a main camera, the background is drawn by a camera of its own into a picture of half the
// screen's resolution (its objects on the parallax object layer, which the main camera leaves out),
// and that picture fills the main camera's view behind the track.
#include "core/toolkit/Presets.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

#include <functional>
#include <memory>
#include <vector>

namespace Zelv::Track {

// The tile templates of one background layer.
struct BackgroundParallaxTiles {
    std::vector<engine::Ref<engine::GameObject>> Tiles;
};

class BackgroundParallax : public engine::Component {
public:
    static BackgroundParallax* Instance();

    // The view whose zoom the backdrop follows (none: the backdrop keeps its scale).
    std::function<float()> orthographicSize;

    // The object layer the background is drawn on (left out by the main camera once the background
    // has a camera of its own).
    static constexpr int ParallaxLayer = Presets::LayerPresets::ParallaxBackground;

    // The scene's main camera (none: Camera::Main() when the first background is set up).
    engine::Ref<engine::render::Camera> _mainCamera;

    // Each layer's tile templates are copied five times, 2 x boundsSize apart.
    void Init(engine::GameObject* bgTransfrom, const std::vector<std::vector<engine::GameObject*>>& tilesInLayers,
              const std::vector<engine::GameObject*>& layersTransform, float boundsSize);
    void SetupProperties(std::vector<float> layersSpeedCoeff, std::vector<float> layersAltitudeCoeff);
    void Reset();
    void Clear();
    bool IsActive() const { return _isActive; }
    void Show(bool isShow);

    // The half-resolution picture of the background and the camera that draws it (none until the
    // first background is set up with a main camera).
    const std::shared_ptr<engine::render::RenderTexture>& RenderTexture() const { return _parallaxRT; }
    engine::render::Camera* ParallaxCamera() const { return _parallaxCamera.Get(); }

    const std::vector<std::vector<engine::Ref<engine::GameObject>>>& Tiles() const { return _parallaxTiles; }

    void LateUpdate() override;
    void OnDestroy() override;

private:
    void CreateRenderTexture();

    engine::Ref<engine::render::Camera> _parallaxCamera;
    engine::Ref<engine::GameObject> _bgTransform;
    std::vector<BackgroundParallaxTiles> _tilesInLayers;
    std::vector<engine::Ref<engine::GameObject>> _layersTransform;
    std::vector<float> _layersSpeedCoeff;
    std::vector<float> _layersAltitudeCoeff;
    float _bounds = 20;
    std::vector<std::vector<engine::Ref<engine::GameObject>>> _parallaxTiles;
    std::vector<engine::Vector2> defaultPositionBg;
    float _targetSpeed = 0;
    float _targetAltitude = 0;
    float _prevXPosition = 0;
    bool _isActive = false;
    // Shows the picture in the main camera's view.
    engine::Ref<engine::render::SpriteRenderer> _parallaxTargetRI;
    std::shared_ptr<engine::render::RenderTexture> _parallaxRT;
    static inline engine::Ref<BackgroundParallax> _instance;
};

// On the root of a background template: the backdrop and the layers; each layer's children are its
// tile templates.
class BackgroundContainer : public engine::Component {
public:
    engine::Ref<engine::GameObject> _bgTransform;
    std::vector<engine::Ref<engine::GameObject>> _layersTransform;
    float _boundsSize = 20;
    // Particles of the template (kept with it; the background does not drive them).
    engine::Ref<engine::GameObject> _backgroundParticles;

    void Start() override;
};

void RegisterBackgroundComponents();

}  // namespace Zelv::Track
