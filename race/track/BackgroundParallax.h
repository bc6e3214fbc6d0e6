#pragma once
// The background behind the track: a backdrop picture scaled with the zoom and picture layers whose
// tiles repeat without end to both sides and shift against the view by a per-layer speed, and
// with its height by a per-layer altitude coefficient.
//
// The parallax object moves with the view; the background template is created under it and its
// container hands over its layers when it starts.
#include "engine/kernel/Component.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Math.h"
#include "engine/kernel/Object.h"

#include <functional>
#include <vector>

namespace Zelv::Track {

class BackgroundParallax : public engine::Component {
public:
    static BackgroundParallax* Instance();

    // The view whose zoom the backdrop follows (none: the backdrop keeps its scale).
    std::function<float()> orthographicSize;

    // Each layer's tile templates are copied five times, 2 x boundsSize apart.
    void Init(engine::GameObject* backdrop, const std::vector<std::vector<engine::GameObject*>>& tilesInLayers,
              const std::vector<engine::GameObject*>& layers, float boundsSize);
    void SetupProperties(std::vector<float> layersSpeedCoeff, std::vector<float> layersAltitudeCoeff);
    void Reset();
    void Clear();
    bool IsActive() const { return _isActive; }

    const std::vector<std::vector<engine::Ref<engine::GameObject>>>& Tiles() const { return _parallaxTiles; }

    void LateUpdate() override;
    void OnDestroy() override;

private:
    engine::Ref<engine::GameObject> _bgTransform;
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
    static inline engine::Ref<BackgroundParallax> _instance;
};

// On the root of a background template: the backdrop and the layers; each layer's children are its
// tile templates.
class BackgroundContainer : public engine::Component {
public:
    engine::Ref<engine::GameObject> _bgTransform;
    std::vector<engine::Ref<engine::GameObject>> _layersTransform;
    float _boundsSize = 20;

    void Start() override;
};

void RegisterBackgroundComponents();

}  // namespace Zelv::Track
