/*
 * Runs one part on the construction grid: its connection nodes, size in cells, mass, outline,
 * looks and animated turns. Setup is lazy and has two stages: creation finds the sorting group and
 * builds the nodes, then the start reads the angle and cell size from the placed transform, so the
 * part must be in place before the first call that needs them. Turning and mirroring switch the
 * outline off, animate, then switch it on again and call the completion. The crossing and
 * disconnected flags are stored separately and meet in one choice of material.
 */
#include "rover/construction/RoverModelElement.h"

#include "data/profile/UserProgress.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"

#include <cmath>

namespace Zelv::Data::DataItem {

using Construction::ConnectionCircle;
using engine::Vector2;
using engine::Vector3;

void RoverModelElement::DeclareFields(engine::Fields<RoverModelElement>& f) {
    f.Add("PartDataItem", &RoverModelElement::PartDataItem)
        .Add("CenterOfElement", &RoverModelElement::CenterOfElement)
        .Add("RotationCenterOfElement", &RoverModelElement::RotationCenterOfElement)
        .Add("PartPolygon", &RoverModelElement::PartPolygon)
        .Add("LocalCenterOfMass", &RoverModelElement::LocalCenterOfMass)
        .Add("ModelSprites", &RoverModelElement::ModelSprites)
        .Add("OtherRenderers", &RoverModelElement::OtherRenderers)
        .Add("ModelContainer", &RoverModelElement::ModelContainer)
        .Add("PilotContainer", &RoverModelElement::PilotContainer)
        .Add("FreezRotationObjects", &RoverModelElement::FreezRotationObjects)
        .Add("ExtraParts", &RoverModelElement::ExtraParts)
        .Add("NotExtraParts", &RoverModelElement::NotExtraParts)
        .Add("partModelLights", &RoverModelElement::partModelLights);
}

// ---- nodes

void RoverModelElement::ConnectionNode::Bind(RoverModelElement* element, ConnectionCircle* point, Vector3 joinPoint) {
    // Records this side of the join only; the other part's node needs its own call. The mark shows
    // on free nodes and is hidden on joined ones.
    NearElement = element;
    NearPoint = point;
    JoinPoint = joinPoint;
    if (auto* mark = _nodeMark.Get()) mark->SetActive(false);
}

void RoverModelElement::ConnectionNode::MakeFree() {
    NearElement.Reset();
    NearPoint.Reset();
    JoinPoint = Vector3{};
    if (auto* mark = _nodeMark.Get()) mark->SetActive(true);
}

// The circle is matched by address, and nullptr means it has no node here. The result points into
// the list that UpdatePoints clears and refills, so do not keep it across that call.
RoverModelElement::ConnectionNode* RoverModelElement::NodeOf(const ConnectionCircle* circle) {
    for (auto& [c, node] : NearElements())
        if (c == circle) return &node;
    return nullptr;
}

// ---- creation and start

void RoverModelElement::EnsureCreated() {
    if (_created) return;
    // Set before the work, so a nested call returns at once instead of starting over.
    _created = true;
    _sortingGroup = GetGameObject()->GetComponent<engine::render::SortingGroup>();
    if (!_sortingGroup) {
        auto* group = GetGameObject()->AddComponent<engine::render::SortingGroup>();
        group->sortingLayer = "Constructor";
        _sortingGroup = group;
    }
    // Taken before anything here raises the order, as this is the value SetDefaultOrderInLayer
    // puts back. A group already on the object keeps its own layer and order.
    _defaultOrderInLayer = _sortingGroup->sortingOrder;
    engine::GameObject* container = GetGameObject()->FindChild(CONNECTION_POINT_CONTAINER_NAME);
    if (!container) engine::log::Errorf("RoverModelElement: {} has no \"{}\" child", Name(), CONNECTION_POINT_CONTAINER_NAME);
    ConnectionPointContainer = container;
    UpdatePoints();
}

void RoverModelElement::UpdatePoints() {
    // Starts from an empty list, so joins recorded on this side are forgotten. Without a
    // container, or with an empty one, the part simply has no nodes.
    _nearElements.clear();
    engine::GameObject* container = ConnectionPointContainer.Get();
    if (!container || container->ChildCount() == 0) return;
    for (ConnectionCircle* circle : container->GetComponentsInChildren<ConnectionCircle>(true)) {
        engine::GameObject* mark = engine::GameObject::Create("NodeMark", circle->GetGameObject());
        mark->GetTransform()->ResetLocal();
        auto* sprite = mark->AddComponent<engine::render::SpriteRenderer>();
        sprite->sprite = engine::render::SpriteRef(std::string("Parts/connection_mark"));
        sprite->color = engine::Color{255, 255, 255, 128};
        sprite->SetSortingLayer("Constructor");
        sprite->sortingOrder = 20;
        ConnectionNode node;
        node._nodeMark = mark;
        _nearElements.emplace_back(circle, std::move(node));
    }
}

void RoverModelElement::EnsureStarted() {
    EnsureCreated();
    if (_started) return;
    _started = true;
    // Whole degrees from the local turn about z, the nearest one (a turn read back from the stored
    // rotation is a hair off its whole value).
    float z = engine::math::Repeat360(GetTransform()->LocalEulerAngles().z);
    // 359.7 rounds to 360 and wraps to 0.
    int angle = static_cast<int>(std::lround(z)) % 360;
    _rotateAngle = angle;
    const Construction::Bounds b = PolygonWorldBounds();
    Vector2Int cells{Construction::CellsOfExtent(b.size.x, PartCellBulgeValue),
                     Construction::CellsOfExtent(b.size.y, PartCellBulgeValue)};
    // The outline is measured as the part stands now, while the stored size is that of the
    // unturned part. A part of 2 by 1 cells placed at 90 degrees measures 1 by 2 and is swapped
    // back to 2 by 1; SizeInGridCells then swaps it again for its answer.
    if (_rotateAngle == 90 || _rotateAngle == 270) std::swap(cells.x, cells.y);
    _defaultCellsSize = cells;

    auto item = Item();
    auto* progress = UserProgress::Instance();
    if (item && progress && RoverPartsManager::Instance().HasExtraProperty(PartDataItem)) {
        if (auto owned = progress->GetRoverPartProgressByID(PartDataItem)) {
            // The callback holds a reference it can test, since the owned part's progress may
            // outlive this object. The two lists are opposites: one is shown while the extra is
            // on, the other while it is off.
            engine::Ref<RoverModelElement> self(this);
            _extraWatch.Add(owned->Extra.Subscribe([self](const bool& v) {
                RoverModelElement* me = self.Get();
                if (!me) return;
                for (auto& o : me->ExtraParts)
                    if (o) o->SetActive(v);
                for (auto& o : me->NotExtraParts)
                    if (o) o->SetActive(!v);
            }));
        }
    }
}

// ---- derived values

Data::RoverPartPtr RoverModelElement::Item() const { return RoverPartsManager::Instance().GetPartByID(PartDataItem); }

Vector2Int RoverModelElement::SizeInGridCells() {
    EnsureStarted();
    // A quarter or three quarter turn either way swaps the sides; half turns and none keep them.
    const int a = ((_rotateAngle % 360) + 360) % 360;
    // The remainder of a negative number is negative in C++, hence the added 360 above: -90
    // becomes 270 and swaps the sides, -180 becomes 180 and does not.
    if (a == 0 || a == 180) return _defaultCellsSize;
    return {_defaultCellsSize.y, _defaultCellsSize.x};
}

// The offset turns with the part but its scale is left out, so mirroring does not move this point.
// It also stays put while the part is turned around it, which lets the animation ask for it anew
// at each step.
Vector2 RoverModelElement::RotationPoint() const {
    const engine::Transform* t = GetTransform();
    return Vector2(t->Position() + t->Rotation() * RotationCenterOfElement);
}

Vector3 RoverModelElement::FlipPosition() const { return GetTransform()->LocalScale(); }

// Shared by all parts and returned by reference so that a caller can install a source; until then
// it is empty and Mass uses the catalogue value.
RaceTemplateMass& RaceTemplateMassSource() {
    static RaceTemplateMass source;
    return source;
}

// A part unknown to the catalogue weighs 0. The installed source comes first, but only for an item
// that names a physics element; when it has no answer, the catalogue mass is used.
float RoverModelElement::Mass() const {
    auto item = Item();
    if (!item) return 0.f;
    if (const RaceTemplateMass& source = RaceTemplateMassSource(); source && !item->RoverPartPhysicsEl.empty())
        if (std::optional<float> m = source(item->RoverPartPhysicsEl)) return *m;
    return static_cast<float>(item->Mass);
}

// Goes through the whole transform, scale included, so the centre moves to the other side when the
// part is mirrored.
Vector2 RoverModelElement::CenterOfMass() const { return Vector2(GetTransform()->TransformPoint(Vector3(LocalCenterOfMass))); }

bool RoverModelElement::PolygonActive() const {
    auto* poly = PartPolygon.Get();
    return poly && poly->GetGameObject()->ActiveSelf() && poly->Enabled();
}

std::vector<Vector2> RoverModelElement::WorldPolygon() const {
    // An outline that is switched off yields no points, as during a turn or a mirroring.
    if (!PolygonActive()) return {};
    return PartPolygon->WorldPoints();
}

Construction::Bounds RoverModelElement::PolygonWorldBounds() const {
    auto* poly = PartPolygon.Get();
    // Unlike WorldPolygon, this measures an outline that is switched off as well. Without any
    // outline the result is a box of zero size at the part's position.
    if (!poly) return {Vector3(GetTransform()->Position()), Vector3{}};
    auto points = poly->WorldPoints();
    return Construction::Bounds::FromPoints(points);
}

void RoverModelElement::SetPolygonActive(bool active) {
    if (auto* poly = PartPolygon.Get()) poly->GetGameObject()->SetActive(active);
}

// ---- looks

std::string RoverModelElement::SortingLayer() const { return _sortingGroup ? _sortingGroup->sortingLayer : std::string(); }
int RoverModelElement::CurrentSortingOrder() const { return _sortingGroup ? _sortingGroup->sortingOrder : 0; }

void RoverModelElement::SetDragState(bool dragged) {
    EnsureCreated();
    if (auto* g = _sortingGroup.Get()) g->sortingLayer = dragged ? "ConstructorDnD" : "Constructor";
    engine::GameObject* container = ModelContainer.Get();
    if (!container) return;
    engine::Transform* t = container->GetTransform();
    const float s = dragged ? ZOOM_DND_ELEMENT : 1.f;
    // Only the model container is scaled, because the signs of the part's own scale hold its
    // mirroring. The animation uses a bare transform pointer, so its link to this part must stay.
    engine::tween::Tweens::To<Vector3>([t] { return t->LocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); },
                                      Vector3(s, s, s), DRAG_SCALE_TIME)
        .SetLink(*this);
}

void RoverModelElement::SetMaxOrderInLayer() {
    // Creation has to come first, or the raised order would be recorded as the default.
    EnsureCreated();
    if (auto* g = _sortingGroup.Get()) g->sortingOrder = 10;
}
void RoverModelElement::SetDefaultOrderInLayer() {
    EnsureCreated();
    if (auto* g = _sortingGroup.Get()) g->sortingOrder = _defaultOrderInLayer;
}

// Takes the part out of joining and overlap tests together: no circles, no outline and not
// connectable.
void RoverModelElement::DisableConnectionPointsContainer() {
    EnsureCreated();
    if (auto* c = ConnectionPointContainer.Get()) c->SetActive(false);
    SetPolygonActive(false);
    IsConnectable = false;
}

void RoverModelElement::MakeElementCrossing(bool disableHighlight) {
    _crossing = true;
    // With the highlight disabled the sprites keep their present look, but the part still counts
    // as crossing.
    _disableHighlight = disableHighlight;
    SelectMaterial();
}

void RoverModelElement::MakeElementNonCrossing() {
    _crossing = false;
    _disableHighlight = false;
    SelectMaterial();
}

void RoverModelElement::MakeElementDisconnected(bool disconnected) {
    // Kept even while the part is crossing; it shows once the crossing ends.
    _disconnected = disconnected;
    SelectMaterial();
}

// Crossing wins over disconnected, and disconnected over the normal look. Parts that were given no
// materials share one default set.
void RoverModelElement::SelectMaterial() {
    static const Construction::MaterialHelper kDefault;
    const Construction::MaterialHelper& m = Materials ? *Materials : kDefault;
    auto paint = [&](const engine::render::MaterialRef& material, const float* highlight) {
        for (auto& r : ModelSprites) {
            auto* s = r.Get();
            if (!s) continue;
            if (material.Get() && s->SharedMaterial() != material.Get()) s->SetSharedMaterial(material.Get());
            // The value is compared first, so sprites that already show it are not written. A null
            // highlight leaves both shader values alone; otherwise the flash follows it, 0.45 when
            // on and 0 when off.
            if (highlight && s->DrawMaterial().GetFloat("_ConstructorCrossingHighlight") != *highlight) {
                auto& own = s->GetMaterial();
                own.SetFloat("_ConstructorCrossingHighlight", *highlight);
                own.SetFloat("_FlashAmount", *highlight * 0.45f);
            }
        }
    };
    const float on = 1, off = 0;
    if (_crossing) {
        if (!_disableHighlight) paint(m.RoverConstructorPart(), &on);
        CrossingCount = 1;
    } else if (_disconnected) {
        paint(m.RoverDisconnectedPart(), nullptr);
    } else {
        paint(m.RoverConstructorPart(), &off);
        CrossingCount = 0;
    }
}

// Turns the part into a hint that takes no part in building. Each call lowers the sorting orders
// by another 500 and nothing here restores them, so call it once per part.
void RoverModelElement::EnableHintMode() {
    for (auto& light : partModelLights) {
        if (!light) {
            engine::log::Errorf("Error disabling light in {}! Possible NRE!", Name());
            continue;
        }
        light->SetActive(false);
    }
    auto holo = [](std::vector<engine::Ref<engine::render::SpriteRenderer>>& list) {
        for (auto& r : list)
            if (auto* s = r.Get()) {
                s->GetMaterial().SetFloat("_HoloFactor", 1);
                s->sortingOrder -= 500;
            }
    };
    holo(ModelSprites);
    holo(OtherRenderers);
    if (auto* pilot = PilotContainer.Get()) pilot->SetActive(false);
    DisableConnectionPointsContainer();
}

// ---- animated turn and mirroring

void RoverModelElement::AddRotateAngle(int degrees, std::function<void(RoverModelElement*)> completion) {
    EnsureStarted();
    if (degrees == 0) {
        // With nothing to turn, the completion runs before this method returns, not after an
        // animation.
        if (completion) completion(this);
        return;
    }
    if (degrees > 180) degrees = 180 - degrees;
    SetRotateAngle(_rotateAngle + degrees);
    // Off until the turn ends, so half-turned positions give no outline to overlap tests.
    SetPolygonActive(false);
    engine::Ref<RoverModelElement> self(this);
    // The animation reports the total turn so far, but RotateAround needs increments: values 30
    // and then 90 give steps of 30 and 60. The last value is shared because the callback outlives
    // this call.
    auto last = std::make_shared<float>(0.f);
    engine::tween::Tweens::Value(0.f, static_cast<float>(degrees), ROTATE_ANIMATION_TIME, [self, last](float v) {
        RoverModelElement* me = self.Get();
        if (!me) return;
        const float step = v - *last;
        *last = v;
        me->GetTransform()->RotateAround(Vector3(me->RotationPoint()), {0, 0, 1}, step);
        // These objects are set back to no rotation at every step, so they stay upright while the
        // part turns.
        for (auto& o : me->FreezRotationObjects)
            if (o) o->GetTransform()->SetRotation(engine::Quaternion::Identity());
    })
        .SetLink(*this)
        .OnComplete([self, completion] {
            RoverModelElement* me = self.Get();
            if (!me) return;
            me->SetPolygonActive(true);
            // Sets the exact stored angle, removing the error summed up over the steps. The
            // outline is already on again, so the completion can test the part in its new place.
            me->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, static_cast<float>(me->_rotateAngle)));
            if (completion) completion(me);
        });
}

void RoverModelElement::MakeFlip(std::function<void(RoverModelElement*)> completion) {
    EnsureStarted();
    Vector3 scale = GetTransform()->LocalScale();
    const int a = ((_rotateAngle % 360) + 360) % 360;  // -90 mirrors like 270, -180 like 180
    // The mirroring is left to right as seen on the grid. At 90 or 270 degrees the part's own y
    // axis lies along that direction, so y is reversed instead: scale (1, 1) at 90 becomes (1,
    // -1).
    if (a == 0 || a == 180) scale.x = -scale.x;
    else if (a == 90 || a == 270) scale.y = -scale.y;
    // The scale passes through 0 on its way from 1 to -1, where the outline would collapse to a
    // line, so it stays off until the end.
    SetPolygonActive(false);
    engine::Ref<RoverModelElement> self(this);
    engine::Transform* t = GetTransform();
    engine::tween::Tweens::To<Vector3>([t] { return t->LocalScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); }, scale,
                                      FLIP_ANIMATION_TIME)
        .SetLink(*this)
        .OnComplete([self, completion] {
            RoverModelElement* me = self.Get();
            if (!me) return;
            me->SetPolygonActive(true);
            if (completion) completion(me);
        });
}

}  // namespace Zelv::Data::DataItem
