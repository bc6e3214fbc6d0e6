/*
 * Turns pointer events on the garage screen into part moves on the rover grid. A drag starts in
 * one of two ways: the grid mover picks up the placed part under the press, or a card pulls out a
 * new one once the pointer is outside its panel. Either way the mover keeps the element in
 * DraggableRme and sets IsDragPart, and from then on the base class moves it and settles the drop
 * in PutDraggablePart. The task card adds a moving flag, gives up its copy when pulled, and tells
 * a tap from a drag by distance.
 */
#include "screens/garage/PartMovers.h"

#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Screen.h"
#include "progression/tutorial/TutorialManager.h"
#include "rover/construction/ConstructorServices.h"
#include "rover/construction/RoverConstructor.h"
#include "screens/garage/GarageBackdrop.h"

#include <cmath>

namespace Zelv::Garage {

namespace C = Construction;
using engine::Vector2;

// Mirrors y about the screen height: on a 1080-pixel screen y 200 becomes 880, and 880 becomes 200
// again. The formula is its own inverse, which is why InterfacePoint has the same body.
Vector2 GridScreenPoint(Vector2 p) { return {p.x, float(engine::ui::Screen::Height()) - p.y}; }
Vector2 InterfacePoint(Vector2 p) { return {p.x, float(engine::ui::Screen::Height()) - p.y}; }

RoverConstructor* Grid() { return RoverConstructor::Instance(); }

void PlayGarageClip(GarageClip clip) {
    // The enum value itself is the clip number, so GetPart is sent as 12. Without an audio service
    // the call is silent.
    if (auto* audio = C::Services().audio) audio->PlayAudioEffect(C::AudioClipTypes::Interface, C::AudioClipsEnum(int(clip)));
}

void PartWindowHook::Open(const std::string& partId) {
    // Calling an empty std::function throws, so the hook is tested before use.
    if (open) {
        open(partId);
        return;
    }
    engine::log::Infof("Garage: the part window of {} is not available yet", partId);
}

// ---- base ------------------------------------------------------------------------------------------

void BasePartMoverUI::OnDrag(engine::ui::PointerEventData& e) {
    // Drag events also arrive for gestures that picked up no part, such as one begun on an empty
    // spot of the grid.
    if (!IsDragPart) return;
    if (auto* grid = Grid()) grid->SetPositionTemporaryElement(GridScreenPoint(e.position));
}

void BasePartMoverUI::OnEndDrag(engine::ui::PointerEventData&) {
    if (IsDragPart) PutDraggablePart();
}

void BasePartMoverUI::PutDraggablePart() {
    auto* grid = Grid();
    RoverModelElement* part = DraggableRme.Get();
    // The part has been read out above because the reference is emptied here. Both fields are
    // reset before the early return, so the mover is ready for a new drag even when the grid no
    // longer holds this part, and a later OnDisable or OnEndDrag does not drop it twice.
    IsDragPart = false;
    DraggableRme = nullptr;
    // The grid acts on its own draggable element, so the drop goes ahead only if that is still the
    // part this mover started with.
    if (!grid || !part || grid->DraggableElement() != part) return;
    // A tutorial step that asks for a part in given cells takes it only there.
    auto* tutorial = dynamic_cast<Tutorial::TutorialManager*>(Flow::Services().tutorial);
    C::Bounds zone = grid->WorldGridBounds();
    // A step that knows no cells leaves the whole grid, so a drop is never refused everywhere.
    if (Tutorial::TutorialManager::CellBounds cells; tutorial && tutorial->IsNeedCellCheck(cells) && !cells.empty)
        zone = {{cells.center.x, cells.center.y, 0}, {cells.size.x, cells.size.y, 0}};
    // The bounds of the whole outline decide, not the pointer: a part that sticks out of the zone
    // is not placed. During the RebuildRoverMove step such a part goes back to where it started
    // instead of leaving the grid.
    if (RoverConstructor::ContainsBounds(zone, part->PolygonWorldBounds()))
        grid->PutInZone();
    else if (tutorial && tutorial->CurrentActiveStep() == Flow::TutorialStep::RebuildRoverMove)
        grid->PutOutToStartPosition();
    else
        grid->PutOutZone();
}

void BasePartMoverUI::OnApplicationPause(bool paused) {
    // The call that comes on return to the foreground has paused false and changes nothing.
    if (paused && IsDragPart) PutDraggablePart();
}

void BasePartMoverUI::OnDisable() {
    // A mover switched off in mid-drag gets no further drag events, so the part is settled here
    // instead of staying attached to the pointer.
    if (IsDragPart) PutDraggablePart();
}

// ---- grid ------------------------------------------------------------------------------------------

RoverModelElement* GridPartMoverUI::GetPartOnScreen(Vector2 interfacePoint) {
    auto* grid = Grid();
    if (!grid || !C::Services().camera) return nullptr;
    const Vector2 screen = GridScreenPoint(interfacePoint);
    const engine::Vector3 w = C::Services().camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    const auto parts = grid->Parts();
    // Walks the parts from last to first, so where two outlines overlap the later one in the list
    // wins.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        if (PolygonContains((*it)->WorldPolygon(), {w.x, w.y})) return *it;
    return nullptr;
}

void GridPartMoverUI::OnBeginDrag(engine::ui::PointerEventData& e) {
    auto* grid = Grid();
    if (!grid || grid->IsSomePartsRotateOrMoving() || IsDragPart) return;
    // Uses the press position because the pointer may already have slid off the part by the time
    // the drag is recognised.
    RoverModelElement* part = GetPartOnScreen(e.pressPosition);
    if (!part) return;
    PlayGarageClip(GarageClip::GetPart);
    RoverModelElement* dragged = grid->StartDnD(part);
    if (!dragged) return;
    // Keeps the element StartDnD returned, not the one under the press, since PutDraggablePart
    // compares it with the grid's draggable element.
    DraggableRme = dragged;
    IsDragPart = true;
    grid->SetPositionTemporaryElement(GridScreenPoint(e.position));
}

void GridPartMoverUI::OnPointerClick(engine::ui::PointerEventData& e) {
    auto* grid = Grid();
    if (!grid || grid->IsSomePartsRotateOrMoving() || IsDragPart) return;
    RoverModelElement* part = GetPartOnScreen(e.position);
    if (!part) return;
    auto item = part->Item();
    // A part without a catalogue item has no flags, so a tap on it does nothing. With both flags
    // set, Rotate is tested first and the part is never mirrored by a tap.
    const int32_t flags = item ? item->NeededMEToolbarComponent : 0;
    if (flags & int32_t(Data::ModelElementToolbarComponents::Rotate)) {
        grid->RotateRME(part);
        PlayGarageClip(GarageClip::RotatePart);
    } else if (flags & int32_t(Data::ModelElementToolbarComponents::HorizontalFlip)) {
        grid->FlipRME(part);
        PlayGarageClip(GarageClip::RotatePart);
    }
}

// ---- panel sources ---------------------------------------------------------------------------------

void BaseScrollPartMoverUI::DeclareFields(engine::Fields<BaseScrollPartMoverUI>& f) {
    f.Include<BasePartMoverUI>();
    f.Add("partID", &BaseScrollPartMoverUI::partID)
        .Add("ItemsPanelRect", &BaseScrollPartMoverUI::ItemsPanelRect)
        .Add("UiImagePart", &BaseScrollPartMoverUI::UiImagePart)
        .Add("_clickRectTransform", &BaseScrollPartMoverUI::_clickRectTransform)
        .Add("_background", &BaseScrollPartMoverUI::_background)
        .Add("_group", &BaseScrollPartMoverUI::_group);
}

void BaseScrollPartMoverUI::Initialize(std::string id, bool owned) {
    // The id is moved from here, so the lines below must read partID.
    partID = std::move(id);
    IsUserPart = owned;
    Rpdi = Data::RoverPartsManager::Instance().FindItem<Data::RoverPartDataItem>(partID);
    if (auto* icon = UiImagePart.Get()) {
        icon->SetSprite("Parts/" + partID);
        icon->preserveAspect = true;
    }
    // Refreshes the look without going through SetCount, so OnCountUpdate is not raised. Until a
    // count is set it is 0 and the icon shows faded.
    ApplyCountLook();
}

void BaseScrollPartMoverUI::SetCount(int count) {
    // Stored before the event is raised, so handlers that read Count() get the new value. They are
    // called even when the count has not changed.
    _count = count;
    ApplyCountLook();
    OnCountUpdate.Invoke();
}

void BaseScrollPartMoverUI::ApplyCountLook() {
    // Copies left: full colour; none left of an owned part: faded; a part not owned: greyed.
    if (auto* bg = _background.Get()) bg->color = _count > 0 || IsUserPart ? _defaultColor : _notAvailableColor;
    // Touches alpha alone, so a tint on the icon survives a count change, while the alpha set by
    // MakeLockedView is replaced.
    if (auto* icon = UiImagePart.Get()) icon->color.a = _count > 0 ? 1.f : 0.2f;
}

void BaseScrollPartMoverUI::OnDrag(engine::ui::PointerEventData& e) {
    auto* grid = Grid();
    // Moving parts hold back a new pull, but not a drag already under way, which must keep
    // following the pointer.
    if (!grid || (grid->IsSomePartsRotateOrMoving() && !IsDragPart)) return;
    if (IsDragPart) {
        BasePartMoverUI::OnDrag(e);
        return;
    }
    auto* panel = ItemsPanelRect.Get();
    // Tested again on each drag event until the pointer is outside the panel. With no panel set,
    // the first event already pulls the part.
    if (CanPull() && (!panel || !panel->ContainsScreenPoint(e.position))) OnPullPartFromPanel(e);
}

void BaseScrollPartMoverUI::OnPullPartFromPanel(engine::ui::PointerEventData& e) {
    auto* grid = Grid();
    // The grid has a single draggable element, so a pull is refused while another mover's part is
    // in the air.
    if (!grid || grid->DraggableElement()) return;
    RoverModelElement* part = grid->StartDnDFromCatalogue(partID);
    if (!part) {
        engine::log::Warningf("Garage: part {} has no template to drag", partID);
        return;
    }
    DraggableRme = part;
    IsDragPart = true;
    PlayGarageClip(GarageClip::GetPart);
    // Must follow the two assignments, as the base ignores the event until IsDragPart is set. It
    // puts the new part under the pointer at once.
    BasePartMoverUI::OnDrag(e);
}

engine::Vector2 BaseScrollPartMoverUI::PartImageRect() const {
    auto* rect = UiImagePart.Get() ? UiImagePart->GetComponent<engine::ui::RectTransform>() : nullptr;
    return rect ? rect->Position() : engine::Vector2{0, 0};
}

void BaseScrollPartMoverUI::MakeLockedView() {
    if (auto* icon = UiImagePart.Get()) icon->color = {1, 1, 1, 0.5f};
}

void BaseScrollPartMoverUI::MakeNormalView() {
    if (auto* icon = UiImagePart.Get()) icon->color = {1, 1, 1, 1};
}

namespace {
engine::tween::Tween ScaleTween(engine::Component* self, float size, engine::tween::EaseType ease) {
    // The tween's callbacks hold a Ref and check it on each step, so they do not rely on the card
    // outliving the animation. The start value is read from the current x scale, so a press
    // released halfway shrinks from the size reached.
    engine::Ref<engine::Component> ref(self);
    return engine::tween::Tweens::To<float>([ref] { return ref.Get() ? ref->GetTransform()->LocalScale().x : 1.f; },
                                            [ref](const float& s) {
                                                if (auto* c = ref.Get()) c->GetTransform()->SetLocalScale({s, s, 1});
                                            },
                                            size, 0.1f)
        .SetEase(ease);
}
}  // namespace

engine::Component* BaseScrollPartMoverUI::ClickTarget() {
    if (auto* rect = _clickRectTransform.Get()) return rect;
    return this;
}

void BaseScrollPartMoverUI::OnPointerDown(engine::ui::PointerEventData&) {
    // Stops the earlier tween first; otherwise two would write the same scale.
    _clickTween.Kill();
    _clickTween = ScaleTween(ClickTarget(), 1.15f, engine::tween::EaseType::OutBack);
}

void BaseScrollPartMoverUI::OnPointerUp(engine::ui::PointerEventData&) { ScaleBack(); }

void BaseScrollPartMoverUI::OnPointerExit(engine::ui::PointerEventData&) { ScaleBack(); }

void BaseScrollPartMoverUI::ScaleBack() {
    _clickTween.Kill();
    _clickTween = ScaleTween(ClickTarget(), 1.f, engine::tween::EaseType::OutQuad);
}

void BaseScrollPartMoverUI::OnDestroy() { _clickTween.Kill(); }

// ---- task list packages ----------------------------------------------------------------------------

void TaskPartMoverUI::OnPullPartFromPanel(engine::ui::PointerEventData& e) {
    BaseScrollPartMoverUI::OnPullPartFromPanel(e);
    // The base may refuse the pull, and IsDragPart shows whether it did. Only a real pull sets the
    // count to 0, which marks the package as taken and makes CanPull false.
    if (!IsDragPart) return;
    _isMoving.SetValue(true);
    SetCount(0);
}

void TaskPartMoverUI::OnEndDrag(engine::ui::PointerEventData& e) {
    // The drop is carried out first, so those who watch IsMoving see it turn false after the part
    // has been put down.
    BaseScrollPartMoverUI::OnEndDrag(e);
    _isMoving.SetValue(false);
}

void TaskPartMoverUI::OnPointerDown(engine::ui::PointerEventData& e) {
    _isMoving.SetValue(true);
    _startDragPosition = e.position;
    BaseScrollPartMoverUI::OnPointerDown(e);
}

void TaskPartMoverUI::OnPointerUp(engine::ui::PointerEventData& e) {
    _isMoving.SetValue(false);
    // Straight-line distance from the press: from (100, 100) to (118, 124) it is 30, which no
    // longer counts as a tap.
    const Vector2 d = e.position - _startDragPosition;
    // A moved release keeps the pressed look until the pointer leaves the card.
    if (std::sqrt(d.x * d.x + d.y * d.y) >= TAP_DISTANCE) return;
    // A release that still carries a part is the end of a drag, however short, and opens no
    // window.
    if (!IsDragPart) PartWindowHook::Open(partID);
    ScaleBack();
}

}  // namespace Zelv::Garage
