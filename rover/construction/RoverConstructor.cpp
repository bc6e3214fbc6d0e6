/*
 * Runs the garage grid: it builds the parts from the saved model, lets a part be dragged, snapped,
 * turned or flipped, and writes the result back. The list _roverVisualModelOnScene is the shared
 * state that crossing, joining, connectivity and saving read through Parts(). Placing a part
 * applies the overlap rules first, then searches for joins between connection circles, then walks
 * from the cockpit to mark what is cut off. Flights, turns and the first joining finish in later
 * frames, so their callbacks hold Refs and check them before use.
 */
#include "rover/construction/RoverConstructor.h"

#include "data/catalogue/GameLocations.h"
#include "data/profile/UserProfile.h"
#include "data/profile/UserProgress.h"
#include "data/catalogue/CoreData.h"
#include "engine/base/Log.h"
#include "engine/content/TextResources.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/services/DateTime.h"
#include "engine/services/Preferences.h"
#include "engine/tween/Tweens.h"
#include "rover/construction/ConstructorServices.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace Zelv {

using Construction::ConnectionCircle;
using Construction::Services;
using engine::Vector2;
using engine::Vector3;
using Data::RoverPartCategories;
using Data::RoverPartsManager;

namespace {
// A function-local static exists from its first use on, whatever the order in which other statics
// are set up.
engine::Ref<RoverConstructor>& InstanceSlot() {
    static engine::Ref<RoverConstructor> slot;
    return slot;
}

template <typename T>
bool ContainsPtr(const std::vector<T*>& v, const T* p) {
    return std::find(v.begin(), v.end(), p) != v.end();
}
}  // namespace

// The strings are the keys under which the fields are declared, so they have to stay in step with
// whatever content names them.
void RoverConstructor::DeclareFields(engine::Fields<RoverConstructor>& f) {
    f.Add("_gridBoundsCenter", &RoverConstructor::_gridBoundsCenter)
        .Add("_gridBoundsSize", &RoverConstructor::_gridBoundsSize)
        .Add("_gridOffset", &RoverConstructor::_gridOffset)
        .Add("_weldingFX", &RoverConstructor::_weldingFX)
        .Add("_dustFX", &RoverConstructor::_dustFX);
}

RoverConstructor* RoverConstructor::Instance() {
    auto& slot = InstanceSlot();
    // The search runs only while the slot is empty, for instance before Awake has filled it; its
    // result is then kept for later calls.
    if (!slot) slot = engine::FindObjectOfType<RoverConstructor>(true);
    return slot.Get();
}

void RoverConstructor::Awake() { InstanceSlot() = this; }

void RoverConstructor::OnDestroy() {
    // If another grid has taken the slot in its own Awake, destroying this one must not empty it.
    if (InstanceSlot().Get() == this) InstanceSlot().Reset();
}

Vector3 RoverConstructor::RoverConstructorContainerPosition() const { return GetTransform()->Position(); }

// Returns a fresh list without the Refs whose object is gone. Callers may therefore destroy parts
// or take them off the grid while they walk the result, as DeleteRoverConstruction and
// StartElementAnimationToHome's callers do.
std::vector<RoverModelElement*> RoverConstructor::Parts() const {
    std::vector<RoverModelElement*> out;
    out.reserve(_roverVisualModelOnScene.size());
    for (auto& r : _roverVisualModelOnScene)
        if (auto* p = r.Get()) out.push_back(p);
    return out;
}

// ---- geometry ---------------------------------------------------------------------------------

Vector2 RoverConstructor::ConvertScreenToWorldPosition(Vector2 screen) const {
    const Vector3 world = Services().camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    // The result is in the grid's local space, the same space as the parts' local positions, so it
    // can be assigned to them directly.
    return Vector2(GetTransform()->InverseTransformPoint(world));
}

Vector2 RoverConstructor::ConvertScreenPositionToGrid(Vector2 screen, RoverModelElement& part) const {
    const Vector2 local = ConvertScreenToWorldPosition(screen);
    // Outside the grid the point is returned unsnapped, so a dragged part follows the pointer
    // smoothly there and jumps from cell to cell only inside.
    if (!GridBounds().Contains(Vector3(local))) return local;
    const auto size = part.SizeInGridCells();
    return Construction::SnapToCells(local, size.x, size.y);
}

// Tests the active part against every listed part and updates the highlight of each on the way.
// The result is empty when nothing overlaps; otherwise it holds the overlapped parts with the
// active one added last, so one overlapped part gives a size of 2. The active part need not be on
// the list, which the end of a home flight makes use of.
std::vector<RoverModelElement*> RoverConstructor::CheckCrossingRME(RoverModelElement* active, bool disableHighlight) {
    // Part outlines are read in world space below, so transforms changed earlier in the same frame
    // have to be brought up to date first.
    SyncTransforms();
    std::vector<RoverModelElement*> result;
    if (!active) return result;
    const auto activePolygon = active->WorldPolygon();
    for (RoverModelElement* part : Parts()) {
        bool overlaps = false;
        if (part != active && !activePolygon.empty()) {
            const auto polygon = part->WorldPolygon();
            overlaps = Construction::ConvexOverlap(activePolygon, polygon);
        }
        if (overlaps) {
            part->MakeElementCrossing(disableHighlight);
            result.push_back(part);
        } else {
            part->MakeElementNonCrossing();
        }
    }
    // The loop treats the active part as not crossing when it meets it in the list, so its own
    // mark can only be settled here, once all the others have been tested.
    if (result.empty()) {
        active->MakeElementNonCrossing();
    } else {
        result.push_back(active);
        active->MakeElementCrossing(disableHighlight);
    }
    return result;
}

bool RoverConstructor::CheckOutsideGrid(RoverModelElement& part) const {
    const Construction::Bounds world = part.PolygonWorldBounds();
    // Only the centre goes through the inverse transform; the size is carried over in world units,
    // which relies on the grid having neither scale nor rotation.
    const Construction::Bounds local{GetTransform()->InverseTransformPoint(world.center), world.size};
    return !Construction::ContainsBounds(GridBounds(), local);
}

// ---- joins and connectivity -------------------------------------------------------------------

bool RoverConstructor::TwoConnectionIsNear(const ConnectionCircle& a, const ConnectionCircle& b) {
    // The comparison is strict: two circles of radius 0.2 join at a distance of 0.39 but not when
    // their centres are 0.4 or more apart.
    return Vector3::Distance(a.WorldPosition(), b.WorldPosition()) < a.Radius + b.Radius;
}

bool RoverConstructor::CanTwoObjectsConnected(RoverModelElement& first, RoverModelElement& second) {
    // Both parts must allow connections; one that does not is never joined, however close its
    // circles are.
    if (!first.IsConnectable || !second.IsConnectable) return false;
    for (auto& [c1, n1] : first.NearElements())
        for (auto& [c2, n2] : second.NearElements())
            if (TwoConnectionIsNear(*c1, *c2)) return true;
    return false;
}

// Writes the join on both sides, which ClearOldConnection relies on to find the way back. Each
// side stores the other part, the other's circle and where that circle lies in its own local
// space, measured from its CenterOfElement.
void RoverConstructor::SetModelElementsConnection(RoverModelElement& first, ConnectionCircle* c1, RoverModelElement& second,
                                                  ConnectionCircle* c2) {
    auto joinIn = [](RoverModelElement& owner, ConnectionCircle* other) {
        return owner.GetTransform()->InverseTransformPoint(other->WorldPosition()) - owner.CenterOfElement;
    };
    if (auto* n = first.NodeOf(c1)) n->Bind(&second, c2, joinIn(first, c2));
    if (auto* n = second.NodeOf(c2)) n->Bind(&first, c1, joinIn(second, c1));
}

// Binds every pair of near circles, not just the first, so two parts can be joined at several
// points.
void RoverConstructor::CalculateTwoObjectsConnections(RoverModelElement& first, RoverModelElement& second) {
    std::vector<ConnectionCircle*> keys;
    for (auto& [c, n] : first.NearElements()) keys.push_back(c);
    for (ConnectionCircle* c1 : keys)
        for (auto& [c2, n2] : second.NearElements())
            if (TwoConnectionIsNear(*c1, *c2)) {
                SetModelElementsConnection(first, c1, second, c2);
                // The spot is only queued here. MakeNearConnection empties the queue before it
                // looks for joins, and WeldingParts plays what has gathered in it.
                _weldingFXPositionsQueue.push_back(Vector2(c2->WorldPosition()));
            }
}

// Cuts all joins of a part from both sides. The neighbours' nodes are freed first, because the
// part's own nodes hold the only references used to reach them; freeing those first would leave
// the neighbours bound to a part that has moved or gone.
void RoverConstructor::ClearOldConnection(RoverModelElement& part) {
    for (auto& [circle, node] : part.NearElements()) {
        RoverModelElement* neighbour = node.NearElement.Get();
        if (!neighbour) continue;
        ConnectionCircle* theirs = node.NearPoint.Get();
        // A neighbour that does not know the recorded circle is logged, but the search for nodes
        // pointing back at this one still goes on.
        if (!theirs || !neighbour->NodeOf(theirs))
            engine::log::Errorf("RoverConstructor.ClearOldConnection: connection point of {} not found ", neighbour->Name());
        for (auto& [c, n] : neighbour->NearElements())
            if (n.NearPoint.Get() == circle) n.MakeFree();
    }
    for (auto& [circle, node] : part.NearElements()) node.MakeFree();
}

void RoverConstructor::CalculateAllConnections() {
    auto parts = Parts();
    // Old joins are dropped before any new one is made, so a join whose circles no longer meet
    // cannot survive the rebuild.
    for (RoverModelElement* p : parts)
        for (auto& [c, n] : p->NearElements()) n.MakeFree();
    for (RoverModelElement* a : parts)
        for (RoverModelElement* b : parts)
            if (a != b) CalculateTwoObjectsConnections(*a, *b);
}

bool RoverConstructor::HasRMEConnection(RoverModelElement& part) {
    for (auto& [c, n] : part.NearElements())
        if (n.IsBound()) return true;
    return false;
}

// A neighbour joined through two circles appears twice in the result, so a walk over these lists
// has to remember what it has already visited.
std::vector<RoverModelElement*> RoverConstructor::Neighbours(RoverModelElement* part) {
    std::vector<RoverModelElement*> out;
    for (auto& [c, n] : part->NearElements())
        if (auto* e = n.NearElement.Get()) out.push_back(e);
    return out;
}

// Works out from the current joins which parts hang on the cockpit, and from those alone the
// centre of mass. It has to be called after joins change, since the cut-off marks it sets are what
// IsConnectedRoverRaceAvailable reads later.
void RoverConstructor::UpdateConnectedElements() {
    auto parts = Parts();
    RoverModelElement* root = nullptr;
    for (RoverModelElement* p : parts) {
        auto item = p->Item();
        if (item && RoverPartsManager::IsCockpit(*item)) {
            root = p;
            // The first cockpit in list order is the root. During a swap the old one must
            // therefore have left the list before this runs.
            break;
        }
    }
    // Without a cockpit nothing is connected: every part is shown cut off and the centre of mass stays.
    std::vector<RoverModelElement*> connected;
    if (root) connected = Construction::GetAllConnectedElements<RoverModelElement>(root, &RoverConstructor::Neighbours);
    for (RoverModelElement* p : parts) p->MakeElementDisconnected(!ContainsPtr(connected, p));
    float mass = 0;
    Vector2 weighted;
    // The mean is weighted by mass: a part of mass 3 at x = 0 and one of mass 1 at x = 4 give (0 +
    // 4) / 4 = 1.
    for (RoverModelElement* p : connected) {
        const float m = p->Mass();
        mass += m;
        weighted += p->CenterOfMass() * m;
    }
    // A total of 0 would divide by zero, so the last known centre is kept instead.
    if (mass > 0) {
        _centerOfMass.SetValue(weighted / mass);
        Services().screen->SetCenterOfMass(_centerOfMass.Value());
    }
}

void RoverConstructor::MarkCrossingCells() {
    std::vector<std::vector<Vector2>> polygons;
    std::vector<Vector2> circles;
    for (RoverModelElement* p : Parts()) {
        // A part without an outline still adds its connection circles to the cell marks.
        if (p->PartPolygon) polygons.push_back(p->PartPolygon->WorldPoints());
        for (auto& [c, n] : p->NearElements()) circles.push_back(Vector2(c->WorldPosition()));
    }
    Services().screen->UpdateCellsFilling(polygons, circles);
}

// ---- list and names ---------------------------------------------------------------------------

std::string RoverConstructor::UniqueName(const std::string& templateName) const {
    std::set<std::string> taken;
    for (RoverModelElement* p : Parts()) taken.insert(p->Name());
    // Takes the lowest free number: with Wheel_0 and Wheel_2 on the grid the next name is Wheel_1.
    // Names have to differ because WhyUnreadable refuses a saved construction that repeats one.
    for (int n = 0;; ++n) {
        std::string name = templateName + "_" + std::to_string(n);
        if (!taken.count(name)) return name;
    }
}

// Puts a part under the grid's care: it borrows the grid's material set by pointer, joins the list
// and raises the count for its id. DestroyRme is the counterpart that lowers the count again.
void RoverConstructor::Adopt(RoverModelElement* part) {
    part->Materials = &_materials;
    _roverVisualModelOnScene.emplace_back(part);
    const std::string id = part->ID();
    _countOfElementPerID.Set(id, _countOfElementPerID.GetOr(id, 0) + 1);
}

void RoverConstructor::RemoveFromList(RoverModelElement* part) {
    // Entries whose object has already gone are swept out along with the part. The count per id is
    // left alone here.
    std::erase_if(_roverVisualModelOnScene, [part](const engine::Ref<RoverModelElement>& r) { return !r || r.Get() == part; });
}

// Final removal of a part. It also accepts one that has already left the list, as at the end of a
// home flight, where only the count and the object remain to be dealt with.
void RoverConstructor::DestroyRme(RoverModelElement* part) {
    RemoveFromList(part);
    // The id is read before the object is destroyed, as it lives on the part.
    const std::string id = part->ID();
    if (auto count = _countOfElementPerID.Find(id)) {
        _countOfElementPerID.Set(id, *count - 1);
    } else {
        engine::log::Errorf("RoverConstructor.StartElementAnimationToHome: element {} cant remove from scene!", part->Name());
    }
    engine::Destroy(part->GetGameObject());
}

// ---- drag and drop ----------------------------------------------------------------------------

RoverModelElement* RoverConstructor::StartDnD(RoverModelElement* given) {
    if (!given) return nullptr;
    RoverModelElement* part = nullptr;
    // A part already on the grid is moved itself, while any other one, such as a catalogue
    // template, serves as the pattern for a copy.
    if (ContainsPtr(Parts(), given)) {
        part = given;
        _draggableElement = part;
        part->SetDragState(true);
        // The joins are cut on pick-up, since the circles are about to move; they are searched for
        // again when the part is put down.
        ClearOldConnection(*part);
    } else {
        engine::GameObject* copy = engine::Instantiate(given->GetGameObject(), GetGameObject());
        part = copy ? copy->GetComponent<RoverModelElement>() : nullptr;
        if (!part) return nullptr;
        // The name is settled before Adopt, so the copy's provisional name is not yet among those
        // taken.
        copy->SetName(UniqueName(Data::DataItem::WithoutClone(copy->Name())));
        _draggableElement = part;
        part->SetDragState(true);
        Adopt(part);
    }
    // Kept for PutOutToStartPosition, which brings the last cockpit back to this place when it is
    // dropped outside.
    _startDndPosition = part->GetTransform()->LocalPosition();
    return part;
}

RoverModelElement* RoverConstructor::StartDnDFromCatalogue(const std::string& partId) {
    auto item = RoverPartsManager::Instance().GetPartByID(partId);
    if (!item || item->RoverPartModelEl.empty()) return nullptr;
    const engine::Template* t = engine::Templates::Load(item->RoverPartModelEl);
    if (!t) return nullptr;
    // The template's root is never on the grid, so StartDnD takes its copying branch and the
    // shared template itself is not dragged.
    auto* model = const_cast<engine::GameObject*>(t->Root())->GetComponent<RoverModelElement>();
    return StartDnD(model);
}

void RoverConstructor::SetPositionTemporaryElement(Vector2 screenPoint) {
    RoverModelElement* part = _draggableElement.Get();
    if (!part) return;
    const Vector2 p = ConvertScreenPositionToGrid(screenPoint, *part);
    const Vector3 now = part->GetTransform()->LocalPosition();
    // Inside the grid, pointer moves within one cell give the same snapped point, and leaving here
    // saves the overlap, cell and connectivity passes for them.
    if (Construction::Approximately(p.x, now.x) && Construction::Approximately(p.y, now.y)) return;
    part->GetTransform()->SetLocalPosition({p.x, p.y, 0});
    CheckCrossingRME(part, false);
    MarkCrossingCells();
    UpdateConnectedElements();
}

// Looks for a second part of the category, and only when the dragged part belongs to that category
// itself. With a wheel in hand, asking for a cockpit gives null even though one is on the grid.
RoverModelElement* RoverConstructor::CheckDublicationPartInCategory(RoverPartCategories category) const {
    RoverModelElement* dragged = _draggableElement.Get();
    if (!dragged) return nullptr;
    auto item = dragged->Item();
    if (!item || item->PartCategory != category) return nullptr;
    for (RoverModelElement* p : Parts()) {
        if (p == dragged) continue;
        auto other = p->Item();
        if (other && other->PartCategory == category) return p;
    }
    return nullptr;
}

// Settles overlaps when the dragged part is dropped. Nothing crossed: the part may stay. A cockpit
// crossed by some other kind of part: the dragged part is sent out and the result is false.
// Otherwise the crossed parts make room by flying home and the dragged one stays.
bool RoverConstructor::RemoveCrossingRMEbyRules() {
    RoverModelElement* dragged = _draggableElement.Get();
    auto crossing = CheckCrossingRME(dragged, false);
    if (crossing.empty()) return true;
    auto isCockpit = [](RoverModelElement* p) {
        auto item = p->Item();
        return item && RoverPartsManager::IsCockpit(*item);
    };
    bool cockpitHit = false;
    for (RoverModelElement* p : crossing)
        if (p != dragged && isCockpit(p)) cockpitHit = true;
    if (cockpitHit && !isCockpit(dragged)) {
        PutOutZone();
        return false;
    }
    for (RoverModelElement* p : crossing) {
        // CheckCrossingRME lists the dragged part among the crossing ones, and it must not be sent
        // away with them.
        if (p == dragged) continue;
        // The joins go first, so that the parts left behind are not bound to one that is flying
        // off.
        ClearOldConnection(*p);
        StartElementAnimationToHome(p);
    }
    return true;
}

void RoverConstructor::PutInZone() {
    // Not null only when a cockpit is being dropped while another one is on the grid, which makes
    // the drop a swap.
    RoverModelElement* oldCockpit = CheckDublicationPartInCategory(RoverPartCategories::Cockpit);
    SyncTransforms();
    if (oldCockpit) {
        RoverModelElement* dragged = _draggableElement.Get();
        auto crossing = CheckCrossingRME(dragged, false);
        // Size 2 means the dragged cockpit and one other part, so this holds when the old cockpit
        // is the only thing in the way. If the new one covers any further part, it is sent out and
        // the old one stays.
        const bool onlyCockpits = crossing.size() == 2 && ContainsPtr(crossing, oldCockpit);
        if (crossing.empty() || onlyCockpits) {
            ClearOldConnection(*oldCockpit);
            StartElementAnimationToHome(oldCockpit);
            // The old cockpit has left the list by now, so the walk starts from the new one.
            UpdateConnectedElements();
        } else {
            PutOutZone();
            return;
        }
    } else if (!RemoveCrossingRMEbyRules()) {
        return;
    }
    OnPutInPart.Invoke();
    RoverModelElement* part = _draggableElement.Get();
    if (!part) return;
    // The drag ends before the joins are searched, so code run from there no longer sees a dragged
    // part.
    _draggableElement.Reset();
    part->SetDragState(false);
    Vector3 p = part->GetTransform()->LocalPosition();
    part->GetTransform()->SetLocalPosition({p.x, p.y, 0});
    _spinTurns = 0;
    // A part with more than one connection point stays at the angle it was laid down with if it
    // meets nothing. One with a single point may be turned to find a join.
    MakeNearConnection(part, false, false, part->ConnectionPointsCount() > 1);
    Services().audio->PlayAudioEffect(Construction::AudioClipTypes::Interface, Construction::AudioClipsEnum::PutPart);
}

// Handles a drop that is not accepted. A part normally flies home and is destroyed there, but the
// only cockpit goes back to where it was picked up, so the grid does not lose its last one.
void RoverConstructor::PutOutZone() {
    RoverModelElement* part = _draggableElement.Get();
    if (!part) return;
    // Keeps RaceAvailability at IsOutAnimation until the callback at the end of the flight clears
    // it.
    _isOutAnimationActive = true;
    SyncTransforms();
    part->SetDragState(false);
    auto item = part->Item();
    const bool cockpit = item && RoverPartsManager::IsCockpit(*item);
    // The dragged part is on the list too, so a count of 1 together with a dragged cockpit means
    // that it is the last one.
    int cockpits = 0;
    for (RoverModelElement* p : Parts()) {
        auto i = p->Item();
        if (i && RoverPartsManager::IsCockpit(*i)) ++cockpits;
    }
    if (cockpit && cockpits == 1) PutOutToStartPosition();
    else StartElementAnimationToHome(part);
    Services().audio->PlayAudioEffect(Construction::AudioClipTypes::Interface, Construction::AudioClipsEnum::PartOutOfZone);
    OnPutOutPart.Invoke();
}

void RoverConstructor::PutOutToStartPosition() {
    RoverModelElement* part = _draggableElement.Get();
    if (!part) return;
    part->SetDragState(false);
    _draggableElement.Reset();
    if (_partGoHomeTweener.IsActive()) _partGoHomeTweener.Complete(true);
    engine::Transform* t = part->GetTransform();
    engine::Ref<RoverModelElement> ref(part);
    engine::Ref<RoverConstructor> self(this);
    // The getter and setter hold a bare Transform, so the tween must not outlive the part; SetLink
    // ties it to the part. The completion callback uses Refs instead, because the grid or the part
    // may be gone when it runs.
    engine::tween::Tweens::To<Vector3>([t] { return t->LocalPosition(); }, [t](const Vector3& v) { t->SetLocalPosition(v); },
                                      _startDndPosition, BACK_TO_START_TIME)
        .SetLink(*part)
        .OnComplete([self, ref] {
            RoverConstructor* grid = self.Get();
            RoverModelElement* p = ref.Get();
            if (!grid || !p) return;
            grid->_isOutAnimationActive = false;
            grid->_spinTurns = 0;
            // StartDnD cut the joins at pick-up, so they have to be found again now that the part
            // is back in its old place.
            grid->MakeNearConnection(p, false, false, p->ConnectionPointsCount() > 1);
            grid->MarkCrossingCells();
        });
}

Vector2 RoverConstructor::GetPartHomePosition(const RoverModelElement& part) const {
    // The home lies on the screen, so it is converted to the grid's local space, where the flight
    // moves the part.
    return ConvertScreenToWorldPosition(Services().screen->GetPartScreenHomePosition(part));
}

// Sends a part home in two steps. It leaves the list at once, so that it no longer counts for
// overlaps, connectivity or saving while it flies; the object and its count per id last until
// landing. The caller is expected to have cut its joins, as this method does not.
void RoverConstructor::StartElementAnimationToHome(RoverModelElement* part) {
    part->DisableConnectionPointsContainer();
    RemoveFromList(part);
    // One tweener is kept for home flights, so an earlier flight is finished before its handle is
    // overwritten.
    if (_partGoHomeTweener.IsActive()) _partGoHomeTweener.Complete(true);
    const Vector2 home = GetPartHomePosition(*part);
    engine::Transform* t = part->GetTransform();
    engine::Ref<RoverModelElement> ref(part);
    engine::Ref<RoverConstructor> self(this);
    _partGoHomeTweener = engine::tween::Tweens::To<Vector3>([t] { return t->LocalPosition(); },
                                                           [t](const Vector3& v) { t->SetLocalPosition(v); },
                                                           Vector3(home.x, home.y, 0), HOME_FLIGHT_TIME)
                             .SetLink(*part)
                             .OnComplete([self, ref] {
                                 RoverConstructor* grid = self.Get();
                                 RoverModelElement* p = ref.Get();
                                 if (!grid || !p) return;
                                 grid->_isOutAnimationActive = false;
                                 Services().audio->PlayAudioEffect(Construction::AudioClipTypes::Interface,
                                                                   Construction::AudioClipsEnum::PartToHomePositionFinish);
                                 // This needs the part alive, so it comes before DestroyRme. The
                                 // landed part is already off the list, and the marks of the parts
                                 // that remain are settled against it.
                                 grid->CheckCrossingRME(p, false);
                                 grid->DestroyRme(p);
                                 grid->MarkCrossingCells();
                             });
}

void RoverConstructor::DeleteRoverConstruction() {
    for (RoverModelElement* p : Parts()) {
        auto item = p->Item();
        // Cockpits stay; a part whose item cannot be found is removed with the rest.
        if (!item || !RoverPartsManager::IsCockpit(*item)) DestroyRme(p);
    }
    // DestroyRme does not free the neighbours' nodes, so all joins are rebuilt from the parts that
    // are left before the walk from the cockpit runs.
    CalculateAllConnections();
    MarkCrossingCells();
    UpdateConnectedElements();
}

RoverConstructor::PlayAvailableStatus RoverConstructor::IsRaceAvailable() const { return RaceAvailability(Parts()); }

RoverConstructor::PlayAvailableStatus RoverConstructor::IsConnectedRoverRaceAvailable() const {
    auto parts = Parts();
    // Relies on the marks set by the last UpdateConnectedElements. A battery that lies on the grid
    // but does not reach the cockpit does not count here, while IsRaceAvailable accepts it.
    std::erase_if(parts, [](RoverModelElement* p) { return p->Disconnected(); });
    return RaceAvailability(parts);
}

// Returns the first obstacle found, in a fixed order: a running turn, a part on its way out, no
// battery, a missing mission package. A later one shows only once the earlier ones are cleared.
RoverConstructor::PlayAvailableStatus RoverConstructor::RaceAvailability(const std::vector<RoverModelElement*>& parts) const {
    if (_isRotateActive) return PlayAvailableStatus::IsRotated;
    if (_isOutAnimationActive) return PlayAvailableStatus::IsOutAnimation;
    auto& catalogue = RoverPartsManager::Instance();
    bool battery = false;
    for (RoverModelElement* p : parts) {
        auto item = p->Item();
        if (!item) continue;
        float capacity = 0;
        // Besides the battery category, a part counts as a battery when its extra property is
        // owned and that property is Capacity. The capacity value itself is not weighed.
        if (item->PartCategory == RoverPartCategories::Battery ||
            (catalogue.IsExtraPropertyOwned(p->ID()) &&
             catalogue.HasExtraProperty(p->ID(), Data::RoverPartProperties::Capacity, capacity)))
            battery = true;
    }
    if (!battery) return PlayAvailableStatus::MissingBattery;
    if (auto* progress = Data::UserProgress::Instance()) {
        if (auto mission = Data::GameMissionsManager::Instance().GetGameItemByID(progress->ActiveCompanyMissionID.Value())) {
            // Each package id needs at least one part with that id among the given parts. Without
            // progress data or an active mission this check is passed over.
            for (const std::string& id : mission->PartPackagesIDs) {
                bool placed = std::any_of(parts.begin(), parts.end(), [&](RoverModelElement* p) { return p->ID() == id; });
                if (!placed) return PlayAvailableStatus::MissingPackage;
            }
        }
    }
    return PlayAvailableStatus::Available;
}

// ---- turning into place -----------------------------------------------------------------------

bool RoverConstructor::HasRotateFlag(const RoverModelElement& part) const {
    auto item = part.Item();
    // The item's toolbar value is a set of bits, and the turn is allowed when the Rotate bit is
    // set. A part without an item cannot be turned, which makes the search in MakeNearConnection
    // skip its turns.
    return item && (item->NeededMEToolbarComponent & static_cast<int32_t>(Data::ModelElementToolbarComponents::Rotate)) != 0;
}

void RoverConstructor::TurnInstant(RoverModelElement& part, float degrees) {
    if (degrees == 0) return;
    // Turns about the part's own rotation point, which need not be its origin, so the position can
    // change along with the angle.
    part.GetTransform()->RotateAround(Vector3(part.RotationPoint()), {0, 0, 1}, degrees);
}

void RoverConstructor::DustUnderParts(Vector2 world) {
    auto* dust = _dustFX.Get();
    if (!dust) return;
    // The burst is placed by moving its parent when it has one; ParticleBurst::Emit records the
    // position from the same object.
    engine::GameObject* holder = dust->GetGameObject()->Parent() ? dust->GetGameObject()->Parent() : dust->GetGameObject();
    holder->GetTransform()->SetPosition({world.x, world.y, 0.3f});
    dust->Emit(DUST_EMMIT_COUNT);
}

void RoverConstructor::StartWelding(RoverModelElement* part) {
    // The routine runs on the grid itself, so nothing is started while the grid is inactive or
    // when no join was queued.
    if (!GetGameObject()->ActiveInHierarchy() || _weldingFXPositionsQueue.empty()) return;
    DustUnderParts(Vector2(part->GetTransform()->Position()));
    StartRoutine(WeldingParts());
}

engine::Routine RoverConstructor::WeldingParts() {
    co_await engine::WaitForEndOfFrame{};
    // A copy is walked because the loop pauses between spots, and MakeNearConnection may clear the
    // queue meanwhile. Taking it after the first wait lets in joins queued later in the starting
    // frame.
    const std::vector<Vector2> points = _weldingFXPositionsQueue;
    for (const Vector2& p : points) {
        if (auto* welding = _weldingFX.Get()) {
            engine::GameObject* holder = welding->GetGameObject()->Parent() ? welding->GetGameObject()->Parent() : welding->GetGameObject();
            holder->GetTransform()->SetPosition({p.x, p.y, CONSTRUCTOR_FX_OFFSET});
            welding->Emit(WELDING_EMMIT_COUNT);
        }
        // One spot is played per frame, since all spots share a single emitter that has to be
        // moved: three joins take three frames.
        co_await engine::WaitForEndOfFrame{};
    }
}

// Finds a place for the part in two stages: joins at the present angle, then up to four turns in
// search of a better one. skipFirstStep goes straight to the turns, nextEmptyPosition accepts a
// free angle without a join, and suppressAutoRotation stops after the first stage. True means that
// a join was made or that the turned part still overlaps something; false means neither.
bool RoverConstructor::MakeNearConnection(RoverModelElement* part, bool skipFirstStep, bool nextEmptyPosition,
                                          bool suppressAutoRotation) {
    const int b = part->RotateAngle();
    // b keeps the angle at the start, and a follows the angle reached by the trial turns.
    int a = b;
    SyncTransforms();
    CheckCrossingRME(part, false);
    auto others = [&] {
        auto list = Parts();
        std::erase(list, part);
        return list;
    };
    if (!skipFirstStep) {
        DustUnderParts(Vector2(part->GetTransform()->Position()));
        // Spots left from an earlier search are dropped, so only the joins made by this call give
        // sparks.
        _weldingFXPositionsQueue.clear();
        bool joined = false;
        for (RoverModelElement* other : others()) {
            if (!CanTwoObjectsConnected(*part, *other)) continue;
            CalculateTwoObjectsConnections(*part, *other);
            UpdateConnectedElements();
            _isRotateActive = false;
            joined = true;
        }
        if (joined) {
            StartWelding(part);
            return true;
        }
        // Nothing was met at this angle, and the caller does not want the part turned on its own
        // account.
        if (suppressAutoRotation) return false;
    }
    // Raised above the others for the time of the turn; OnRotateComplete or the end of this method
    // puts the order back.
    part->SetMaxOrderInLayer();
    // The trial turns are instant, so the part is first set back and then turned visibly over the
    // same angle. With b = 0 and a = 90 it jumps by -90 and is then animated by +90. The joins
    // made at the trial angle fit again when the animation ends.
    auto animateBack = [&] {
        _isRotateActive = true;
        TurnInstant(*part, static_cast<float>(Construction::SignedMod(b - a, 360)));
        engine::Ref<RoverConstructor> self(this);
        part->AddRotateAngle(Construction::SignedMod(a - b, 360), [self](RoverModelElement* p) {
            if (auto* grid = self.Get()) grid->OnRotateComplete(p);
        });
    };
    for (int turn = 0; turn < 4 && HasRotateFlag(*part); ++turn) {
        TurnInstant(*part, static_cast<float>(ROTATION_STEP));
        SyncTransforms();
        DustUnderParts(Vector2(part->GetTransform()->Position()));
        _weldingFXPositionsQueue.clear();
        a += ROTATION_STEP;
        // The turn is kept and the next one adds to it. If 90 leaves the grid and 180 fits, a
        // single animation covers the whole 180.
        if (CheckOutsideGrid(*part)) continue;
        bool joined = false;
        for (RoverModelElement* other : others()) {
            // A join counts only at an angle where the part overlaps nothing.
            if (CheckCrossingRME(part, true).empty() && CanTwoObjectsConnected(*part, *other)) {
                CalculateTwoObjectsConnections(*part, *other);
                joined = true;
            }
        }
        // An angle with an overlap is accepted as well, but only as a step on the way: the turn is
        // shown, and OnRotateComplete then sees the overlap and turns the part further.
        if (joined || !CheckCrossingRME(part, true).empty()) {
            animateBack();
            StartWelding(part);
            return true;
        }
        // The angle is free but gives no join. It is good enough after a plain turn request;
        // otherwise the search goes on for an angle that joins.
        if (nextEmptyPosition) {
            animateBack();
            return false;
        }
    }
    // No angle was accepted, so the part goes back to where it started. When the trial turns add
    // up to 360 the remainder is 0 and TurnInstant does nothing.
    TurnInstant(*part, static_cast<float>(Construction::SignedMod(b - a, 360)));
    UpdateConnectedElements();
    _isRotateActive = false;
    DustUnderParts(Vector2(part->GetTransform()->Position()));
    part->SetDefaultOrderInLayer();
    return false;
}

// Ends a shown turn or starts the next one. While the part overlaps something, MakeNearConnection
// is called again and its animation leads back here; _spinTurns limits this circle, so whatever
// starts a new search sets it to 0 first.
void RoverConstructor::OnRotateComplete(RoverModelElement* part) {
    part->SetDefaultOrderInLayer();
    if (!CheckCrossingRME(part, true).empty() && ++_spinTurns <= MAX_SPIN_TURNS) {
        MakeNearConnection(part, true, true, false);
        return;
    }
    // Free of overlaps, or no free orientation found within two full turns: the part stays put.
    _spinTurns = 0;
    UpdateConnectedElements();
    _isRotateActive = false;
    OnPartRotateComplete.Invoke();
}

void RoverConstructor::RotateRME(RoverModelElement* part) {
    // A second request during a running turn is ignored, since the angle would be read in the
    // middle of the animation.
    if (!part || _isRotateActive) return;
    SyncTransforms();
    _spinTurns = 0;
    // An unjoined part first tries to join as it lies, and then takes the next angle that is free
    // or joins.
    if (!HasRMEConnection(*part)) {
        MakeNearConnection(part, false, true, false);
    } else {
        ClearOldConnection(*part);
        // The first stage is skipped because it would only restore the joins just cut. A part with
        // a single connection point does not settle for free space alone and keeps looking for an
        // angle that joins.
        MakeNearConnection(part, true, part->ConnectionPointsCount() != 1, false);
    }
}

void RoverConstructor::FlipRME(RoverModelElement* part) {
    if (!part) return;
    // Flipping moves the circles, so the joins are cut before the animation and searched for again
    // in FlipAnimationComplete.
    ClearOldConnection(*part);
    engine::Ref<RoverConstructor> self(this);
    part->MakeFlip([self](RoverModelElement* p) {
        if (auto* grid = self.Get()) grid->FlipAnimationComplete(p);
    });
}

void RoverConstructor::FlipAnimationComplete(RoverModelElement* part) {
    _spinTurns = 0;
    // All three flags are false: join at the present angle if possible, otherwise turn to find a
    // join, and return to this angle if there is none.
    MakeNearConnection(part, false, false, false);
}

// ---- showing, placing, loading and saving -----------------------------------------------------

void RoverConstructor::ShowConstructor() {
    // The parts are built while the grid may still be inactive; their joins follow some frames
    // later, from a routine on another host.
    InstanceRME();
    Services().hosts->TurnOffElements();
    const Vector3 center = GetTransform()->TransformPoint(_gridBoundsCenter);
    _worldGridBounds = {center, _gridBoundsSize};
    GetGameObject()->SetActive(true);
}

void RoverConstructor::SetConstructorWorldPos(Vector2 world) {
    _gridBoundsCenter = {world.x, world.y, 0};
    const Vector3 size = _gridBoundsSize;
    // Moves the grid by its offset and half its size, left in x and up in y. For world (10, 5),
    // offset (1, 1) and size (8, 6) this gives x = 10 - (1 + 4) = 5 and y = 5 + (1 + 3) = 9.
    GetTransform()->SetPosition({world.x - (_gridOffset.x + size.x / 2), world.y + (_gridOffset.y + size.y / 2), 0});
    // Has to come after the move, as it goes through the new transform.
    _worldGridBounds = {GetTransform()->TransformPoint(_gridBoundsCenter), _gridBoundsSize};
}

// The order matters: a running flight is finished and a part still in hand is destroyed, so that
// neither is saved. The model is then written before SceneClear empties the list it is read from.
void RoverConstructor::ExitWithSave(bool) {
    if (_partGoHomeTweener.IsActive()) _partGoHomeTweener.Complete(true);
    if (RoverModelElement* dragged = _draggableElement.Get(); dragged && ContainsPtr(Parts(), dragged)) DestroyRme(dragged);
    ApplyRoverDataModel();
    _draggableElement.Reset();
    SceneClear();
    GetGameObject()->SetActive(false);
}

void RoverConstructor::SceneClear() {
    for (RoverModelElement* p : Parts()) engine::Destroy(p->GetGameObject());
    _roverVisualModelOnScene.clear();
    // A copy of the items is walked because Set writes to the same dictionary. Each count goes to
    // 0 before the entries are dropped.
    for (auto [id, count] : std::map<std::string, int>(_countOfElementPerID.Items())) _countOfElementPerID.Set(id, 0);
    _countOfElementPerID.Clear();
}

// Returns the first reason why a saved construction cannot be used, worded to fit into a log line,
// or an empty string when it can.
std::string RoverConstructor::WhyUnreadable(const std::vector<Backend::SubclassRoverModelElement>& saved) {
    if (saved.empty()) return "it is empty";
    std::set<std::string> names;
    bool cockpit = false;
    for (size_t i = 0; i < saved.size(); ++i) {
        const auto& r = saved[i];
        const std::string at = "entry " + std::to_string(i);
        if (!r.ID || r.ID->empty()) return at + " has no part id";
        if (!r.name || r.name->empty()) return at + " has no name";
        if (!r.position) return at + " has no position";
        // Names are compared without their clone suffix, so two entries that differ only in that
        // suffix count as a repeat.
        if (!names.insert(Data::DataItem::WithoutClone(*r.name)).second) return at + " repeats the name " + *r.name;
        auto item = RoverPartsManager::Instance().GetPartByID(*r.ID);
        // An id unknown to the catalogue is no reason to refuse, as InstantiateObjects passes over
        // it; but at least one entry has to be a known cockpit.
        if (item && RoverPartsManager::IsCockpit(*item)) cockpit = true;
    }
    if (!cockpit) return "it has no cockpit";
    return {};
}

namespace {
// Reads the starter rover from the bundled profile text. A missing text, a missing garage or text
// that does not parse gives an empty list, so the garage still opens, only without parts.
std::vector<Backend::SubclassRoverModelElement> StarterConstruction() {
    auto text = engine::content::LoadTextResource("Config/profile");
    if (!text) return {};
    try {
        Backend::Profile p = Backend::ProfileFromJson(*text);
        return p.garage_1.value_or(std::vector<Backend::SubclassRoverModelElement>{});
    } catch (const std::exception& e) {
        engine::log::Errorf("RoverConstructor.InstanceRME: the starter rover cannot be read: {}", e.what());
        return {};
    }
}

// Fields that are absent are written as null instead of being left out, so the stored text shows
// what the refused construction lacked. The ordered JSON type keeps the keys in the order written
// here.
std::string ConstructionText(const std::vector<Backend::SubclassRoverModelElement>& saved) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& r : saved) {
        nlohmann::ordered_json e;
        e["ID"] = r.ID ? nlohmann::ordered_json(*r.ID) : nlohmann::ordered_json();
        e["name"] = r.name ? nlohmann::ordered_json(*r.name) : nlohmann::ordered_json();
        e["position"] = r.position ? nlohmann::ordered_json{{"x", r.position->x}, {"y", r.position->y}} : nlohmann::ordered_json();
        e["rotation"] = r.rotation;
        list.push_back(std::move(e));
    }
    return list.dump();
}
}  // namespace

namespace {
// Empty until a construction has been put aside since the program started.
std::string& KeptAside() {
    static std::string key;
    return key;
}
}  // namespace

const std::string& RoverConstructor::LastKeptAsideKey() { return KeptAside(); }

std::vector<Backend::SubclassRoverModelElement> RoverConstructor::ReadableConstruction(
    const std::vector<Backend::SubclassRoverModelElement>& saved) {
    const std::string why = WhyUnreadable(saved);
    if (why.empty()) return saved;
    // An empty construction has nothing worth keeping, so the starter rover is used without a
    // stored copy or an error.
    if (saved.empty()) return StarterConstruction();
    std::string key = std::string(KEPT_ASIDE_PREFIX) + engine::datetime::FormatCompactLocal(engine::datetime::NowUnix());
    const std::string stem = key;
    // Two copies within the same time stamp must not overwrite each other: the first takes the
    // bare stem, the second adds _2, the third _3.
    for (int n = 2; engine::Preferences::HasKey(key); ++n) key = stem + "_" + std::to_string(n);
    engine::Preferences::SetString(key, ConstructionText(saved));
    KeptAside() = key;
    // Written out at once, because the next ApplyRoverDataModel replaces the saved construction
    // and this copy is then what remains of it.
    engine::Preferences::Save();
    engine::log::Errorf("RoverConstructor.InstanceRME: the saved construction cannot be used ({}); it was kept as \"{}\" "
                        "and the starter rover was placed",
                        why, key);
    return StarterConstruction();
}

// Turns the saved construction, or the starter rover in its place, into the shared model. Without
// progress data the model is set to an empty list, not to null.
void RoverConstructor::ParseRoverDataModel() {
    std::vector<RoverDataModelElement> model;
    if (auto* progress = Data::UserProgress::Instance())
        for (const auto& saved : ReadableConstruction(progress->ActiveRoverConstruction()))
            model.push_back(RoverDataModelElement::FromSubclass(saved));
    Construction::BasicUserProfile().RoverDataModel.SetValue(
        std::make_shared<const std::vector<RoverDataModelElement>>(std::move(model)));
}

// InstantiateObjects dereferences the model without a check, so a null one is replaced by an empty
// list here.
void RoverConstructor::ReinitRoverDataModel() {
    if (!Construction::BasicUserProfile().RoverDataModel.Value())
        Construction::BasicUserProfile().RoverDataModel.SetValue(std::make_shared<const std::vector<RoverDataModelElement>>());
}

// Rebuilds the grid in a fixed order: read the model, clear the old parts, create the new ones.
// The joins wait for DelayedConnection, and _connectionPending stays set until that has run.
void RoverConstructor::InstanceRME() {
    ParseRoverDataModel();
    SceneClear();
    ReinitRoverDataModel();
    InstantiateObjects();
    _connectionPending = true;
    // The routine runs on a separate host because the grid may still be inactive at this point, as
    // it is when ShowConstructor calls this.
    if (engine::Component* host = Services().hosts->RoutineHost()) host->StartRoutine(DelayedConnection(this));
}

void RoverConstructor::InstantiateObjects() {
    auto model = Construction::BasicUserProfile().RoverDataModel.Value();
    for (const RoverDataModelElement& r : *model) {
        auto item = RoverPartsManager::Instance().GetPartByID(r.ElementID);
        // An unknown part is passed over quietly, one without a usable model with an error. As
        // saving reads the parts on the grid, such an entry is not in the next saved model either.
        if (!item) continue;
        const engine::Template* t = item->RoverPartModelEl.empty() ? nullptr : engine::Templates::Load(item->RoverPartModelEl);
        if (!t) {
            engine::log::Errorf("RoverConstructor.InstanceRME: rover part: {} not have a model element", r.ElementID);
            continue;
        }
        engine::GameObject* o = engine::Instantiate(t, GetGameObject());
        auto* part = o ? o->GetComponent<RoverModelElement>() : nullptr;
        if (!part) {
            engine::log::Errorf("RoverConstructor.InstanceRME: rover part: {} not have a model element", r.ElementID);
            // Destroyed at once, so that no object without a part component stays under the grid.
            if (o) engine::DestroyImmediate(o);
            continue;
        }
        o->GetTransform()->SetLocalPosition({r.Position.x, r.Position.y, 0});
        o->GetTransform()->SetRotation(engine::Quaternion::Euler(0, 0, static_cast<float>(r.Rotation)));
        Data::DataItem::ApplyFlip(*o->GetTransform(), r.Flip);
        o->SetName(r.ElementName);
        Adopt(part);
        part->EnsureStarted();
    }
    // The joins and overlaps worked out next read world positions, so the new transforms are
    // synced at the end.
    SyncTransforms();
}

// Takes the grid as a Ref by value because the routine does not run on the grid, which may be
// destroyed or emptied during either wait. Both are checked again after each one, and the pending
// flag is cleared on every way out while the grid exists.
engine::Routine RoverConstructor::DelayedConnection(engine::Ref<RoverConstructor> grid) {
    co_await engine::WaitForEndOfFrame{};
    if (!grid || grid->Parts().empty()) {
        if (grid) grid->_connectionPending = false;
        co_return;
    }
    // The joins come a frame before the cell marks and connectivity, and the walk from the cockpit
    // depends on them.
    grid->CalculateAllConnections();
    co_await engine::WaitForEndOfFrame{};
    if (!grid || grid->Parts().empty()) {
        if (grid) grid->_connectionPending = false;
        co_return;
    }
    grid->MarkCrossingCells();
    grid->UpdateConnectedElements();
    grid->_connectionPending = false;
    // On a new player's way into the first race the garage hands over at once, unless the rover
    // as it stands lacks what the race needs (a battery, the mission's cargo, each reaching the
    // cockpit): that race would end on the start line, so the garage stays for the player.
    if (auto* progress = Data::UserProgress::Instance(); progress && progress->HasFirstMissionOnly() &&
                                                         Services().hosts->AwaitsFirstRace() &&
                                                         grid->IsConnectedRoverRaceAvailable() == PlayAvailableStatus::Available)
        Services().hosts->RequestGameSceneFromConstructor();
}

// Turns the parts on the grid into the shared model and the saved form. A part that has left the
// list, such as one flying home, is not included.
void RoverConstructor::ApplyRoverDataModel() {
    std::vector<RoverDataModelElement> model;
    for (RoverModelElement* p : Parts()) model.push_back(RoverDataModelElement::FromModelElement(*p));
    std::vector<Backend::SubclassRoverModelElement> saved;
    // The saved form is built before the model is moved into the profile below, after which the
    // local list can no longer be read.
    for (const auto& r : model) saved.push_back(r.ToSubclassRME());
    Construction::BasicUserProfile().RoverDataModel.SetValue(
        std::make_shared<const std::vector<RoverDataModelElement>>(std::move(model)));
    if (auto* progress = Data::UserProgress::Instance()) progress->SaveCompanyRoverConstruction(saved);
}

// Loads the construction, joins it at once without waiting for the routine, and saves it back.
// ExitWithSave leaves the list empty, so the routine started by InstanceRME finds no parts and
// only clears the pending flag.
void RoverConstructor::RecoveryConnectionPoints() {
    InstanceRME();
    CalculateAllConnections();
    ExitWithSave(false);
}

}  // namespace Zelv
