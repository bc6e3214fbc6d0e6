#pragma once
// A vertical carousel of planets: one layer per location, linked as a ring. Dragging vertically
// moves the planets through three depths (the current one in front, the next one small behind it,
// a third appearing far back) with scale, height, tint and atmosphere changing smoothly; releasing
// snaps to the nearest planet, and a button move goes a number of planets on. The game's planet
// choice is the missions window; the carousel is kept for the preview tool.
#include "core/toolkit/HandlerList.h"
#include "core/toolkit/Lerp.h"
#include "core/toolkit/Singleton.h"
#include "data/catalogue/GameLocations.h"
#include "engine/kernel/Fields.h"
#include "engine/kernel/Template.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/AnimationCurve.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"

#include <memory>
#include <string>
#include <vector>

namespace Zelv::PlanetParallax {

class VerticalParallaxLayer : public engine::Component {
public:
    enum class LayerState {
        BackgroundFromForeground = 0,
        ForegroundFromBackground = 1,
        HideFromForeground = 2,
        ForegroundFromHide = 3,
        BackgroundFromHide = 4,
        HideFromBackground = 5,
    };
    // Material properties every renderer of the layer gets.
    static inline const std::string BlendColorProperty = "_BlendColorIntensive";
    static inline const std::string AtmosphereProperty = "_BackgroundAtmosphereIntensive";

    engine::Ref<engine::GameObject> _foregroundObject;
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _foregroundAtmosphereRenderers;
    std::vector<engine::Ref<engine::GameObject>> _parallaxObjects;
    std::vector<engine::Ref<engine::render::SpriteRenderer>> _renderersList;
    engine::Ref<engine::GameObject> _objectsParent;
    engine::tween::AnimationCurve _moveObjectsParentCurve{{0.f, 0.f}, {1.f, 0.f}};
    engine::Ref<engine::GameObject> _inDevelopText;

    static void DeclareFields(engine::Fields<VerticalParallaxLayer>& f);

    void Awake() override;
    // Links the layer to its ring neighbours in the list (the first follows the last).
    void Init(const std::vector<VerticalParallaxLayer*>& layers);
    void SetState(LayerState state, float coef);
    VerticalParallaxLayer* Next() const { return _next.Get(); }
    VerticalParallaxLayer* Prev() const { return _prev.Get(); }
    const Data::LocationPtr& GameLocDataItem() const { return _gameLocationDataItem; }
    void SetLocDataItem(Data::LocationPtr location) { _gameLocationDataItem = std::move(location); }

    LayerState State() const { return _state; }
    float Coef() const { return _coef; }

private:
    std::vector<engine::Vector3> _cachedPositions;
    engine::Vector3 _foregroundCachedPosition{0, 0, 0};
    engine::Ref<VerticalParallaxLayer> _next, _prev;
    Data::LocationPtr _gameLocationDataItem;
    LayerState _state = LayerState::HideFromForeground;
    float _coef = 0;
    bool _cached = false;
};

class VerticalParallaxController : public CoreToolkit::MBSingleton<VerticalParallaxController>,
                                   public engine::ui::IBeginDragHandler,
                                   public engine::ui::IDragHandler,
                                   public engine::ui::IEndDragHandler {
public:
    static constexpr float _layerHeight = 500;  // scroll units per planet

    CoreToolkit::HandlerList<> OnScrollStart;
    CoreToolkit::HandlerList<const Data::LocationPtr&> OnScrollEnd;

    engine::TemplateRef _terraPrefab, _sandPrefab, _icePrefab, _cavePrefab, _acidPrefab, _devPrefab;
    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;

    static void DeclareFields(engine::Fields<VerticalParallaxController>& f);

    void Init(const std::vector<Data::LocationPtr>& locations);
    void UpdateCurrentLayer(bool toDevelopPlanet);
    void MoveLayersByButton(float switchDir);
    void LockScroll();
    void UnlockScroll();
    const engine::TemplateRef& GetPrefabByBiome(Data::BiomeType biome) const;
    engine::GameObject* InDevelopTextLink() const { return _inDevelopTextLink.Get(); }
    void SetInDevelopTextLink(engine::GameObject* text) { _inDevelopTextLink = text; }

    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    void OnDisable() override;

    // --- state
    const std::vector<engine::Ref<VerticalParallaxLayer>>& Layers() const { return _layers; }
    VerticalParallaxLayer* CurrentLayer() const { return _currentLayer.Get(); }
    float ScrollPosition() const { return _cachedSwipeDistance; }
    float CurrentCoef() const { return _currentCoef; }
    int Floor() const { return _prevFloor; }
    bool IsScrollLocked() const { return _lockScroll; }
    bool IsMoving() const;
    float ScrollLimit(float position) const { return _scrollLimitCurve.Evaluate(position); }
    // One scroll step by delta (drag units, up positive), with the limit unless ignoreLimit.
    void Scroll(float delta, bool ignoreLimit);
    // Starts snapping to the nearest planet; direction +1 after a drag up, -1 after a drag down.
    void StartSnapping(float direction);
    // The planet snapping goes to from the position within the current planet: 0 back, 1 on.
    static int SnapTarget(float coef, float direction, bool inFullZone);

private:
    void DestroyLayers();
    void ApplyStates();
    void StopLerps();
    void FinishMove();

    engine::Ref<engine::GameObject> _inDevelopTextLink;
    std::vector<engine::Ref<VerticalParallaxLayer>> _layers;
    engine::tween::AnimationCurve _scrollLimitCurve;
    engine::Ref<VerticalParallaxLayer> _currentLayer;
    float _currentCoef = 0;
    float _cachedSwipeDistance = 0;
    int _prevFloor = 0;
    std::shared_ptr<CoreToolkit::CoreToolkitLerp> _positionSnappingLerp;
    std::shared_ptr<CoreToolkit::CoreToolkitLerp> _positionSnappingByButtonLerp;
    float _scrollLength = 0;
    bool _lockScroll = false;
    float _lastDragDelta = 0;
};

// The interface surface over the carousel that takes the drags (its canvas group is the
// controller's touch blocker) and hands them to the controller.
class VerticalParallaxDragArea : public engine::Component,
                                 public engine::ui::IBeginDragHandler,
                                 public engine::ui::IDragHandler,
                                 public engine::ui::IEndDragHandler {
public:
    engine::Ref<VerticalParallaxController> _controller;
    static void DeclareFields(engine::Fields<VerticalParallaxDragArea>& f);
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
};

inline constexpr const char* PLANET_CAROUSEL_ADDRESS = "Assets/UI/Missions/PlanetCarousel.prefab";

// Registers the carousel's component kinds.
void RegisterCarouselComponents();

}  // namespace Zelv::PlanetParallax
