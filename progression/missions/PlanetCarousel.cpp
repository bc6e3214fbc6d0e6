/*
 * Turns one scroll position into the look of a ring of planet layers. Scroll splits the position
 * into a whole floor and a fraction: the floor moves the current layer along the ring, and the
 * fraction becomes the coef that ApplyStates hands to three layers, each of which blends between
 * the two ends of a row in a table of looks. Drags, button moves and snapping all end in Scroll,
 * so position, floor, coef and current layer change together there. The controller's Init has to
 * build the ring and set those four values before any of this works, and it leaves scrolling
 * locked. Disabling the controller destroys the layers, so Init is needed again afterwards.
 */
#include "progression/missions/PlanetCarousel.h"

#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

namespace Zelv::PlanetParallax {

namespace {

using LayerState = VerticalParallaxLayer::LayerState;

constexpr float kNone = -1e9f;  // "unchanged" in the state table

// One row of the state table: every value goes from its first to its second number as the
// layer's coef goes from 0 to 1.
struct StateRow {
    const char* sortingLayer;
    // Only foregroundY and parallaxX are checked for kNone, and only in their first number; in any
    // other pair it would be blended as a real value.
    float scale[2], y[2], tint[2], atmosphere[2], foregroundAlpha[2], objectsCurve[2], foregroundY[2], parallaxX[2];
    bool toForeground;
};

// The enum value is the index, so the rows must stay in the order of LayerState. Example:
// HideFromForeground at coef 0.5 gives scale 1.35 and y -4, a planet growing and sinking out of
// view.
const StateRow& Row(LayerState s) {
    static const StateRow rows[] = {
        // BackgroundFromForeground
        {"MenuPlanetBackground", {1, 0.2f}, {0, 3}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 0.8f}, {1, 0.8f}, false},
        // ForegroundFromBackground
        {"MenuPlanetForeground", {0.2f, 1}, {3, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {0.8f, 1}, {0.8f, 1}, true},
        // HideFromForeground
        {"MenuPlanetHide", {1, 1.7f}, {0, -8}, {0, 0}, {0, 1}, {0, 0}, {0, 1}, {1, 2}, {1, 1.3f}, false},
        // ForegroundFromHide
        {"MenuPlanetForeground", {1.7f, 1}, {-8, 0}, {0, 0}, {0, 1}, {0, 0}, {1, 0}, {2, 1}, {1.3f, 1}, true},
        // BackgroundFromHide
        {"MenuPlanetBackground", {0, 0.2f}, {2.5f, 3}, {1, 1}, {1, 1}, {0, 1}, {1, 1}, {1, 0.8f}, {1, 0.8f}, false},
        // HideFromBackground
        {"MenuPlanetBackgroundToHide", {0.2f, 0}, {3, 0}, {1, 1}, {1, 1}, {1, 0}, {0, 0}, {kNone, kNone}, {kNone, kNone}, false},
    };
    return rows[static_cast<int>(s)];
}

float Lerp(const float (&v)[2], float t) { return v[0] + (v[1] - v[0]) * t; }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The night sky the far planets fade into.
constexpr engine::tween::ColorF kFarTint{0.24f, 0.28f, 0.48f, 1};

}  // namespace

// ---- layer

void VerticalParallaxLayer::DeclareFields(engine::Fields<VerticalParallaxLayer>& f) {
    f.Add("_foregroundObject", &VerticalParallaxLayer::_foregroundObject)
        .Add("_foregroundAtmosphereRenderers", &VerticalParallaxLayer::_foregroundAtmosphereRenderers)
        .Add("_parallaxObjects", &VerticalParallaxLayer::_parallaxObjects)
        .Add("_renderersList", &VerticalParallaxLayer::_renderersList)
        .Add("_objectsParent", &VerticalParallaxLayer::_objectsParent)
        .Add("_moveObjectsParentCurve", &VerticalParallaxLayer::_moveObjectsParentCurve)
        .Add("_inDevelopText", &VerticalParallaxLayer::_inDevelopText);
}

// Remembers the authored positions that SetState scales from. Init and SetState call it too, so it
// works whatever runs first, and the guard keeps a later call from taking already moved positions
// as the authored ones.
void VerticalParallaxLayer::Awake() {
    if (_cached) return;
    _cached = true;
    if (auto* fg = _foregroundObject.Get()) _foregroundCachedPosition = fg->GetTransform()->LocalPosition();
    _cachedPositions.clear();
    // A missing object still gets an entry, because SetState pairs objects and positions by index.
    for (auto& o : _parallaxObjects)
        _cachedPositions.push_back(o.Get() ? o->GetTransform()->LocalPosition() : engine::Vector3{0, 0, 0});
}

// Links by position in the list, wrapping at both ends: of five layers, the first has the second
// as next and the fifth as previous. A single layer becomes its own neighbour, and a layer that is
// not in the list keeps the links it had.
void VerticalParallaxLayer::Init(const std::vector<VerticalParallaxLayer*>& layers) {
    Awake();
    const auto it = std::find(layers.begin(), layers.end(), this);
    if (it == layers.end()) return;
    const size_t n = layers.size(), i = size_t(it - layers.begin());
    _next = layers[(i + 1) % n];
    // Adding n before subtracting keeps the unsigned index from wrapping below zero for the first
    // layer.
    _prev = layers[(i + n - 1) % n];
}

// Sets the whole look from the state and coef, mostly from the table and the cached positions
// rather than the last frame, so scrolling can jump or turn back. The coef is kept as given, but
// the blend uses it clamped to 0..1.
void VerticalParallaxLayer::SetState(LayerState state, float coef) {
    Awake();
    _state = state;
    _coef = coef;
    const StateRow& row = Row(state);
    const float t = std::clamp(coef, 0.f, 1.f);
    const float scale = Lerp(row.scale, t);
    auto* transform = GetTransform();
    transform->SetLocalScale({scale, scale, 1});
    transform->SetLocalPosition({0, Lerp(row.y, t), 0});
    // The cube holds the tint back until the layer is far away: halfway, 0.5 becomes 0.125, which
    // takes red only from 1 to about 0.905 on its way to 0.24.
    const float tint = std::pow(Lerp(row.tint, t), 3.f);
    const float atmosphere = Lerp(row.atmosphere, t);
    const engine::tween::ColorF look{Lerp(1.f, kFarTint.r, tint), Lerp(1.f, kFarTint.g, tint), Lerp(1.f, kFarTint.b, tint), 1};
    for (auto& ref : _renderersList) {
        auto* r = ref.Get();
        if (!r) continue;
        r->SetSortingLayer(row.sortingLayer);
        auto& material = r->GetMaterial();
        if (material.Effect() != engine::render::MaterialEffect::Tint) material.SetEffect(engine::render::MaterialEffect::Tint);
        material.SetFloat(BlendColorProperty, tint);
        material.SetFloat(AtmosphereProperty, atmosphere);
        material.SetColor("_Color", look);
    }
    const float alpha = Lerp(row.foregroundAlpha, t);
    for (auto& ref : _foregroundAtmosphereRenderers)
        if (auto* r = ref.Get()) r->color.a = uint8_t(std::lround(std::clamp(alpha, 0.f, 1.f) * 255));
    if (auto* parent = _objectsParent.Get()) {
        auto p = parent->GetTransform()->LocalPosition();
        // The table gives the place on the layer's own curve, not a height; the curve turns it
        // into the y of the objects' parent, whose x and z stay.
        p.y = _moveObjectsParentCurve.Evaluate(Lerp(row.objectsCurve, t));
        parent->GetTransform()->SetLocalPosition(p);
    }
    // The exact comparison is sound because kNone is stored and never computed with. The row's
    // number is a factor on the authored height, while x and z become 0.
    if (row.foregroundY[0] != kNone)
        if (auto* fg = _foregroundObject.Get())
            fg->GetTransform()->SetLocalPosition({0, Lerp(row.foregroundY, t) * _foregroundCachedPosition.y, 0});
    if (state == LayerState::ForegroundFromBackground)
        for (auto& o : _parallaxObjects)
            if (o.Get()) o->SetActive(true);
    // Rows without a parallax factor leave the objects where the previous state put them.
    if (row.parallaxX[0] == kNone) return;
    for (size_t i = 0; i < _parallaxObjects.size() && i < _cachedPositions.size(); ++i) {
        auto* o = _parallaxObjects[i].Get();
        if (!o) continue;
        const auto& cached = _cachedPositions[i];
        const auto present = o->GetTransform()->LocalPosition();
        // The depth runs between 1 and the authored z, and the direction flag makes both
        // directions meet: a layer coming forward ends at its authored z, one going away starts
        // there.
        const float z = row.toForeground ? Lerp(1.f, cached.z, t) : Lerp(cached.z, 1.f, t);
        // The x is the authored one times the row's factor. The y goes from the authored one at t
        // = 0 to the object's present one at t = 1, where it stays unchanged.
        o->GetTransform()->SetLocalPosition({Lerp(row.parallaxX, t) * cached.x, Lerp(cached.y, present.y, t), z});
    }
}

// ---- controller

void VerticalParallaxController::DeclareFields(engine::Fields<VerticalParallaxController>& f) {
    f.Add("_terraPrefab", &VerticalParallaxController::_terraPrefab)
        .Add("_sandPrefab", &VerticalParallaxController::_sandPrefab)
        .Add("_icePrefab", &VerticalParallaxController::_icePrefab)
        .Add("_cavePrefab", &VerticalParallaxController::_cavePrefab)
        .Add("_acidPrefab", &VerticalParallaxController::_acidPrefab)
        .Add("_devPrefab", &VerticalParallaxController::_devPrefab)
        .Add("_canvasGroup", &VerticalParallaxController::_canvasGroup);
}

// Any biome without a case of its own gets the development template.
const engine::TemplateRef& VerticalParallaxController::GetPrefabByBiome(Data::BiomeType biome) const {
    switch (biome) {
        case Data::BiomeType::Terra: return _terraPrefab;
        case Data::BiomeType::Sand: return _sandPrefab;
        case Data::BiomeType::Ice: return _icePrefab;
        case Data::BiomeType::Cave: return _cavePrefab;
        case Data::BiomeType::Acid: return _acidPrefab;
        default: return _devPrefab;
    }
}

// Blocks drags and new button moves. Scroll and StartSnapping do not look at the flag, so a button
// move can lock first and still carry out its own steps.
void VerticalParallaxController::LockScroll() {
    _lockScroll = true;
    if (auto* g = _canvasGroup.Get()) g->blocksRaycasts = false;
}

void VerticalParallaxController::UnlockScroll() {
    _lockScroll = false;
    if (auto* g = _canvasGroup.Get()) g->blocksRaycasts = true;
}

bool VerticalParallaxController::IsMoving() const {
    return (_positionSnappingLerp && _positionSnappingLerp->Running()) ||
           (_positionSnappingByButtonLerp && _positionSnappingByButtonLerp->Running());
}

// With no current layer, Scroll, StartSnapping and ApplyStates return at once, so a late call
// after this does nothing.
void VerticalParallaxController::DestroyLayers() {
    for (auto& l : _layers)
        if (auto* layer = l.Get()) engine::Destroy(layer->GetGameObject());
    _layers.clear();
    _currentLayer = nullptr;
}

void VerticalParallaxController::StopLerps() {
    if (_positionSnappingLerp) _positionSnappingLerp->Stop();
    if (_positionSnappingByButtonLerp) _positionSnappingByButtonLerp->Stop();
    _positionSnappingLerp.reset();
    _positionSnappingByButtonLerp.reset();
}

// Rebuilds the carousel and puts it on the planet of the active campaign mission. Scrolling is
// still locked at the end; UnlockScroll or UpdateCurrentLayer opens it.
void VerticalParallaxController::Init(const std::vector<Data::LocationPtr>& locations) {
    LockScroll();
    StopLerps();
    DestroyLayers();
    engine::Vector3 at{0, 1.7f, 0};
    if (auto* camera = engine::render::Camera::Main()) {
        const auto c = camera->GetTransform()->Position();
        at = {c.x, c.y + 1.7f, 0};
    }
    GetTransform()->SetPosition(at);
    std::vector<VerticalParallaxLayer*> layers;
    for (const auto& location : locations) {
        if (!location) continue;
        const auto& prefab = GetPrefabByBiome(location->Biome);
        const engine::Template* t = prefab.Get();
        engine::GameObject* o = t ? engine::Instantiate(t, GetGameObject()) : nullptr;
        auto* layer = o ? o->GetComponent<VerticalParallaxLayer>() : nullptr;
        // A location whose template is missing or has no layer component is logged and left out,
        // so later indices count the layers built, not the locations passed in.
        if (!layer) {
            engine::log::Error("VerticalParallaxController.Init: no layer template for " + location->ID() + " (" + prefab.Address() + ")");
            if (o) engine::Destroy(o);
            continue;
        }
        o->GetTransform()->SetLocalPosition({0, 0, 0});
        o->SetActive(true);
        layer->SetLocDataItem(location);
        layers.push_back(layer);
        _layers.emplace_back(layer);
    }
    // Linking waits until every layer exists, since each needs the complete list to find its
    // neighbours. If several layers have a development text, the last one is the link kept.
    for (auto* layer : layers) {
        layer->Init(layers);
        if (layer->_inDevelopText.Get()) SetInDevelopTextLink(layer->_inDevelopText.Get());
    }
    // This is 2500 units, the position of the layer with index 5. The curve passes drags in full
    // from 0 to 2500 and fades them to nothing 200 units beyond either end.
    _scrollLength = 5 * _layerHeight;
    _scrollLimitCurve = engine::tween::AnimationCurve{{-200.f, 0.f}, {0.f, 1.f}, {_scrollLength, 1.f}, {_scrollLength + 200.f, 0.f}};
    if (layers.empty()) return;
    std::string currentLocation;
    if (auto* progress = Data::UserProgress::Instance())
        if (auto m = Data::GameMissionsManager::Instance().FindItem<Data::GameMissionDataItem>(progress->ActiveCompanyMissionID.Value()))
            if (auto loc = m->GetLocationConfig()) currentLocation = loc->ID();
    // The first layer is the fallback when no layer has the mission's location.
    int index = 0;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i]->GameLocDataItem()->ID() == currentLocation) index = int(i);
    _currentLayer = layers[size_t(index)];
    // Position, floor and coef must agree with the current layer: index 2 means position 1000,
    // floor 2 and coef 0. With another floor the next Scroll would step the ring away from the
    // planet shown.
    _cachedSwipeDistance = _layerHeight * float(index);
    _prevFloor = index;
    _currentCoef = 0;
    ApplyStates();
}

// Gives the current layer, the one after it and the one two before it their looks and switches the
// others off. In a short ring these can be the same layer, with three layers for example the back
// and the next, and then the last SetState call decides.
void VerticalParallaxController::ApplyStates() {
    auto* current = _currentLayer.Get();
    if (!current) return;
    auto* back = current->Prev() ? current->Prev()->Prev() : nullptr;
    auto* next = current->Next();
    for (auto& l : _layers)
        if (auto* layer = l.Get()) {
            const bool keep = layer == current || layer == back || layer == next;
            if (layer->GetGameObject()->ActiveSelf() != keep) layer->GetGameObject()->SetActive(keep);
        }
    if (back) back->SetState(LayerState::BackgroundFromHide, _currentCoef);
    // Past the ends the ring's wrapped neighbour must not show. At position -50 the floor is -1
    // and the current layer is the last planet, so it is held fully hidden; at 2550 the next layer
    // is the first planet, so it is held in the background.
    current->SetState(LayerState::HideFromForeground, _cachedSwipeDistance < 0 ? 1.f : _currentCoef);
    if (next) next->SetState(LayerState::ForegroundFromBackground, _cachedSwipeDistance > _scrollLength ? 0.f : _currentCoef);
}

// A positive delta lowers the position, towards earlier planets. Example: from 480 a delta of -50
// gives 530, so the floor goes from 0 to 1, the current layer steps on once and the coef becomes
// 0.06.
void VerticalParallaxController::Scroll(float delta, bool ignoreLimit) {
    if (!_currentLayer.Get()) return;
    // The factor is taken at the position before the step. At -200 or 2700 it is 0, so only a call
    // that ignores the limit, as snapping does, moves away from there.
    if (!ignoreLimit) delta *= _scrollLimitCurve.Evaluate(_cachedSwipeDistance);
    _cachedSwipeDistance = std::clamp(_cachedSwipeDistance - delta, -200.f, _scrollLength + 200.f);
    const float f = _cachedSwipeDistance / _layerHeight;
    const int b = int(std::floor(f));
    _currentCoef = std::abs(float(b) - f);
    if (b != _prevFloor) {
        // One large delta can cross several floors, so the ring is walked once for each; a single
        // step would leave the layer out of line with the floor.
        const int steps = std::abs(_prevFloor - b);
        for (int i = 0; i < steps; ++i) {
            auto* layer = _currentLayer.Get();
            auto* to = b > _prevFloor ? layer->Next() : layer->Prev();
            if (to) _currentLayer = to;
        }
        _prevFloor = b;
    }
    ApplyStates();
}

int VerticalParallaxController::SnapTarget(float coef, float direction, bool inFullZone) {
    if (inFullZone && direction > 0 && coef < 0.85f) return 0;
    if (inFullZone && direction < 0 && coef > 0.15f) return 1;
    return int(std::nearbyint(coef));  // the default rounding: half to even
}

void VerticalParallaxController::StartSnapping(float direction) {
    StopLerps();
    if (!_currentLayer.Get()) return;
    const bool inFullZone = _cachedSwipeDistance >= 0 && _cachedSwipeDistance <= _scrollLength;
    const int target = SnapTarget(_currentCoef, direction, inFullZone);
    // The way left, in scroll units: coef 0.3 with target 1 leaves 350. It is shared because the
    // callback has to keep the amount between updates after this function has returned.
    auto remaining = std::make_shared<float>(_layerHeight * (target == 0 ? _currentCoef : 1 - _currentCoef));
    engine::Ref<VerticalParallaxController> self(this);
    _positionSnappingLerp = CoreToolkit::CoreToolkitLerp::Create(1, 0, 0.7f);
    // Towards the next planet the position grows, which a negative drag delta does.
    const float sign = target == 1 ? -1.f : 1.f;
    // Every update covers a seventh of what is left, so 350 gives steps of 50, then about 43,
    // slowing towards the planet. The last update covers the whole rest, however many updates came
    // before.
    _positionSnappingLerp->OnLerpUpdate.Add([self, remaining, sign, target](CoreToolkit::CoreToolkitLerp& l) {
        auto* c = self.Get();
        if (!c) return;
        if (l.Progress() < 1) {
            const float step = *remaining / 7;
            *remaining -= step;
            c->Scroll(sign * step, true);
        } else {
            // Going on, the last step is a trace too long, so that rounding cannot stop just below
            // the next floor, which would keep the old layer current with a coef near 1.
            c->Scroll(sign * *remaining * (target == 1 ? 1.001f : 1.f), true);
            *remaining = 0;
        }
    });
    _positionSnappingLerp->OnLerpEnd.Add([self](CoreToolkit::CoreToolkitLerp&) {
        if (auto* c = self.Get()) c->FinishMove();
    });
}

// Ends a snap, whether a drag or a button move led to it. The lerp is dropped and scrolling opened
// before the handlers run, so a handler of OnScrollEnd can start the next button move, which is
// refused while locked or moving.
void VerticalParallaxController::FinishMove() {
    _positionSnappingLerp.reset();
    // A move started by a button ends here when it had to snap: scrolling opens again.
    UnlockScroll();
    if (auto* layer = _currentLayer.Get()) OnScrollEnd.Invoke(layer->GameLocDataItem());
}

// A positive number goes to earlier planets and a negative one to later ones: -2 from position
// 1000 heads for 2000.
void VerticalParallaxController::MoveLayersByButton(float switchDir) {
    if (_lockScroll) return;
    // A move asked for while the planets are still snapping or moving is dropped: scrolling stays
    // as it was (locking it here would leave it locked, with no move to open it again).
    if (IsMoving()) return;
    LockScroll();
    OnScrollStart.Invoke();
    const float distance = switchDir * _layerHeight;
    const float step = distance / 48;
    // Counts the distance asked for so far, so the final update can add exactly what the fixed
    // steps of 1/48 left over, whatever the number of updates.
    auto moved = std::make_shared<float>(0.f);
    engine::Ref<VerticalParallaxController> self(this);
    _positionSnappingByButtonLerp = CoreToolkit::CoreToolkitLerp::Create(0, 1, 0.8f);
    _positionSnappingByButtonLerp->OnLerpUpdate.Add([self, moved, step, distance, switchDir](CoreToolkit::CoreToolkitLerp& l) {
        auto* c = self.Get();
        if (!c) return;
        if (l.Progress() < 1) {
            // The scroll limit applies here, so a move past either end falls short; the check at
            // the end of the move then snaps it to a planet.
            c->Scroll(step, false);
            *moved += step;
        } else {
            c->Scroll((distance - *moved) * (switchDir < 0 ? 1.001f : 1.f), false);
            *moved = distance;
        }
    });
    _positionSnappingByButtonLerp->OnLerpEnd.Add([self](CoreToolkit::CoreToolkitLerp&) {
        auto* c = self.Get();
        if (!c) return;
        c->_positionSnappingByButtonLerp.reset();
        // A stop noticeably off a planet, say at coef 0.3, is handed to StartSnapping, and
        // FinishMove then unlocks and reports the end. Otherwise both happen here, so OnScrollEnd
        // comes once per move either way.
        if (std::round(c->_currentCoef * 100) / 100 > 0.1f) {
            c->StartSnapping(0);
            return;
        }
        c->UnlockScroll();
        if (auto* layer = c->_currentLayer.Get()) c->OnScrollEnd.Invoke(layer->GameLocDataItem());
    });
}

// Moves to the active mission's planet, or to the development one when asked. The floor minus the
// layer's index gives the direction: from floor 1 to layer 3 it is -2, two planets on.
void VerticalParallaxController::UpdateCurrentLayer(bool toDevelopPlanet) {
    std::string currentLocation;
    if (auto* progress = Data::UserProgress::Instance())
        if (auto m = Data::GameMissionsManager::Instance().FindItem<Data::GameMissionDataItem>(progress->ActiveCompanyMissionID.Value()))
            if (auto loc = m->GetLocationConfig()) currentLocation = loc->ID();
    for (size_t i = 0; i < _layers.size(); ++i) {
        auto* layer = _layers[i].Get();
        if (!layer || !layer->GameLocDataItem()) continue;
        const auto& id = layer->GameLocDataItem()->ID();
        if ((toDevelopPlanet && id == "InDevelop") || id == currentLocation) {
            // Needed because MoveLayersByButton refuses to start while locked, which is how Init
            // leaves the carousel.
            UnlockScroll();
            MoveLayersByButton(float(_prevFloor - int(i)));
        }
    }
}

// A drag takes over from a running snap at the position it has reached.
void VerticalParallaxController::OnBeginDrag(engine::ui::PointerEventData&) {
    if (_lockScroll) return;
    StopLerps();
    OnScrollStart.Invoke();
}

void VerticalParallaxController::OnDrag(engine::ui::PointerEventData& e) {
    if (_lockScroll) return;
    const float dy = e.delta.y;
    if (std::abs(dy) < 1e-4f) return;
    // Kept for the release, whose own event may carry no movement.
    _lastDragDelta = dy;
    Scroll(dy, false);
}

void VerticalParallaxController::OnEndDrag(engine::ui::PointerEventData& e) {
    if (_lockScroll) return;
    // Without this, letting go with a still pointer would count as a drag up, since zero falls on
    // the positive side below.
    const float dy = std::abs(e.delta.y) < 1e-4f ? _lastDragDelta : e.delta.y;
    StartSnapping(dy >= 0 ? 1.f : -1.f);
}

void VerticalParallaxController::OnDisable() {
    DestroyLayers();
    StopLerps();
}

void VerticalParallaxDragArea::DeclareFields(engine::Fields<VerticalParallaxDragArea>& f) {
    f.Add("_controller", &VerticalParallaxDragArea::_controller);
}

// The drag handlers here pass the event on unchanged; the scroll lock is checked in the
// controller.
void VerticalParallaxDragArea::OnBeginDrag(engine::ui::PointerEventData& e) {
    if (auto* c = _controller.Get()) c->OnBeginDrag(e);
}

void VerticalParallaxDragArea::OnDrag(engine::ui::PointerEventData& e) {
    if (auto* c = _controller.Get()) c->OnDrag(e);
}

void VerticalParallaxDragArea::OnEndDrag(engine::ui::PointerEventData& e) {
    if (auto* c = _controller.Get()) c->OnEndDrag(e);
}

void RegisterCarouselComponents() {
    engine::render::RegisterRenderComponents();  // the layers' sprite renderers
    engine::RegisterComponent<VerticalParallaxDragArea>("VerticalParallaxDragArea");
    engine::RegisterComponent<VerticalParallaxLayer>("VerticalParallaxLayer");
    engine::RegisterComponent<VerticalParallaxController>("VerticalParallaxController");
}

}  // namespace Zelv::PlanetParallax
