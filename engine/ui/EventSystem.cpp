/*
 * Turns the frame's input into handler calls on interface objects. Process converts each event to
 * a pointer id and a y-up screen point, then passes it to the down, move, up or scroll method,
 * which hit-tests the point and dispatches to handlers. Pressed pointers live in _pointers and the
 * unpressed mouse in _hover; the entered object is handed from one to the other on press and
 * release, so enter and exit stay paired. Handlers may feed events back in, which is why state is
 * often updated before they run or looked up again afterwards.
 */
#include "engine/ui/EventSystem.h"

#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "engine/window/Input.h"

#include <algorithm>

namespace engine::ui {

EventSystem& EventSystem::Instance() {
    static EventSystem s;
    return s;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screen) const {
    std::vector<RaycastResult> out;
    RaycastCanvases(screen, out);
    return out;
}

namespace {
GameObject* TopHit(const std::vector<RaycastResult>& hits) { return hits.empty() ? nullptr : hits.front().gameObject; }

// Finds who would handle T without calling it; nullptr when nobody in the chain does.
template <typename T>
GameObject* Holder(GameObject* o) {
    GameObject* h = nullptr;
    events::GetEventHandler<T>(o, &h);
    return h;
}

// Converts window coordinates to drawable pixels first, because the flip uses the screen height in
// pixels: at height 1080, a y of 100 becomes 980.
Vector2 ToScreen(float wx, float wy) {
    SDL_FPoint p{wx, wy};
    if (auto* d = Display::Current()) p = d->WindowToDrawable(p);
    return {p.x, float(Screen::Height()) - p.y};
}

// Shifts other ids up by one to keep 0 for the mouse: engine id 0 becomes pointer 1.
int PointerIdOf(int engineId) { return engineId == Input::kMousePointer ? 0 : engineId + 1; }
}  // namespace

// Sends exits and enters only for the parts of the two parent chains that differ. Going from A/B/C
// to A/D exits C, then B, and enters D; A hears nothing. Without a common ancestor, both chains
// are notified in full.
void EventSystem::UpdateEnter(PointerEventData& e, GameObject* target) {
    GameObject* old = e.pointerEnter.Get();
    if (old == target) return;
    std::vector<GameObject*> oldChain, newChain;
    for (GameObject* o = old; o; o = o->Parent()) oldChain.push_back(o);
    for (GameObject* o = target; o; o = o->Parent()) newChain.push_back(o);
    GameObject* common = nullptr;
    for (GameObject* o : newChain)
        if (std::find(oldChain.begin(), oldChain.end(), o) != oldChain.end()) {
            common = o;
            break;
        }
    // Kept as Refs and read again before each call, since a handler may destroy an object that is
    // still waiting its turn.
    std::vector<Ref<GameObject>> exits, enters;
    for (GameObject* o : oldChain) {
        if (o == common) break;
        exits.emplace_back(o);
    }
    for (GameObject* o : newChain) {
        if (o == common) break;
        enters.emplace_back(o);
    }
    // Set before the handlers run, so they see the new target and a nested call with the same
    // target returns at once.
    e.pointerEnter = target;
    for (auto& r : exits)
        if (auto* o = r.Get()) events::Execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(e); });
    for (auto it = enters.rbegin(); it != enters.rend(); ++it)
        if (auto* o = it->Get()) events::Execute<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(e); });
}

void EventSystem::PointerDown(int id, Vector2 p) {
    if (_pointers.count(id)) PointerUp(id, p);  // a down without its up: end the old press first
    PointerEventData e;
    // Takes over what the mouse already hovers, so pressing does not send enter a second time.
    if (id == 0 && _hoverValid) e.pointerEnter = _hover.pointerEnter;
    e.pointerId = id;
    e.position = e.pressPosition = p;
    e.eligibleForClick = true;
    e.useDragThreshold = true;
    auto hits = RaycastAll(p);
    GameObject* top = TopHit(hits);
    e.pointerCurrentRaycast = top;
    auto& stored = _pointers[id] = e;
    UpdateEnter(stored, top);
    GameObject* pressed =
        events::ExecuteHierarchy<IPointerDownHandler>(top, [&](IPointerDownHandler& h) { h.OnPointerDown(stored); });
    // With no down handler, the click handler's object holds the press, so PointerUp can still
    // match it for a click.
    if (!pressed) pressed = Holder<IPointerClickHandler>(top);
    // The down handler may have ended this pointer, so it is looked up again before being written.
    auto it = _pointers.find(id);
    if (it == _pointers.end()) return;
    it->second.pointerPress = pressed;
    it->second.rawPointerPress = top;
    it->second.clickCount = 1;
    if (GameObject* drag = Holder<IDragHandler>(top)) {
        it->second.pointerDrag = drag;
        events::Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(it->second); });
    }
}

void EventSystem::PointerMove(int id, Vector2 p) {
    auto it = _pointers.find(id);
    if (it == _pointers.end()) {
        // Only the mouse hovers; a finger that is not down has no state to update.
        if (id != 0 || !sendHover) return;
        _hover.pointerId = 0;
        _hover.delta = p - _hover.position;
        _hover.position = p;
        _hoverValid = true;
        UpdateEnter(_hover, TopHit(RaycastAll(p)));
        return;
    }
    PointerEventData& e = it->second;
    e.delta = p - e.position;
    e.position = p;
    GameObject* top = TopHit(RaycastAll(p));
    e.pointerCurrentRaycast = top;
    UpdateEnter(e, top);
    GameObject* drag = e.pointerDrag.Get();
    if (!drag) return;
    // Measured from the press point, not the last position, and reaching the threshold is enough:
    // with 10, a move from (100, 100) to (106, 108) begins the drag.
    if (!e.dragging && (!e.useDragThreshold || (p - e.pressPosition).Magnitude() >= dragThreshold)) {
        events::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
        e.dragging = true;
    }
    if (!e.dragging) return;
    // A drag taken by another object releases the press and rules out the click. Later moves come
    // here again but find no press, so up is sent once. If one object holds both, the press and
    // its click eligibility remain.
    if (e.pointerPress.Get() != drag) {
        if (GameObject* press = e.pointerPress.Get())
            events::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        e.pointerPress.Reset();
        e.rawPointerPress.Reset();
    }
    // Read again because the handlers above may have changed the drag target.
    if (GameObject* d = e.pointerDrag.Get()) events::Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(e); });
}

void EventSystem::PointerUp(int id, Vector2 p) {
    auto it = _pointers.find(id);
    if (it == _pointers.end()) return;
    PointerEventData e = it->second;  // handlers may feed new events
    // Erased before any handler runs, so Pointer(id) is already nullptr in them and a nested up
    // for this id does nothing.
    _pointers.erase(it);
    e.delta = p - e.position;
    e.position = p;
    GameObject* top = TopHit(RaycastAll(p));
    e.pointerCurrentRaycast = top;
    GameObject* press = e.pointerPress.Get();
    if (press) events::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
    GameObject* clickHolder = Holder<IPointerClickHandler>(top);
    // The press must be held by the very object that would take the click: if a child took the
    // down and only its parent handles clicks, none is sent.
    if (press && press == clickHolder && e.eligibleForClick)
        events::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
    if (GameObject* drag = e.pointerDrag.Get(); drag && e.dragging)
        events::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
    e.pointerPress.Reset();
    e.pointerDrag.Reset();
    e.dragging = false;
    if (id == 0 && sendHover) {
        // The mouse goes back to hovering with its entered object, so only differences are
        // notified; a lifted finger instead exits everything.
        _hover = e;
        _hoverValid = true;
        UpdateEnter(_hover, top);
    } else {
        UpdateEnter(e, nullptr);
    }
}

void EventSystem::Scroll(Vector2 p, Vector2 wheel) {
    PointerEventData e;
    e.position = p;
    events::ExecuteHierarchy<IScrollHandler>(TopHit(RaycastAll(p)), [&](IScrollHandler& h) { h.OnScroll(e, wheel); });
}

void EventSystem::CancelAll() {
    // Handlers run on the moved-out map, so a pointer they start goes into the emptied member and
    // does not disturb this loop.
    auto pointers = std::move(_pointers);
    _pointers.clear();
    for (auto& [id, e] : pointers) {
        if (GameObject* press = e.pointerPress.Get())
            events::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        if (GameObject* drag = e.pointerDrag.Get(); drag && e.dragging)
            events::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
        UpdateEnter(e, nullptr);
    }
    if (_hoverValid) UpdateEnter(_hover, nullptr);
}

// The result points into the map and is valid only until that pointer is released, cancelled or
// reset.
const PointerEventData* EventSystem::Pointer(int id) const {
    auto it = _pointers.find(id);
    return it == _pointers.end() ? nullptr : &it->second;
}

// Unlike CancelAll, this notifies no handler.
void EventSystem::Reset() {
    _pointers.clear();
    _hover = {};
    _hoverValid = false;
}

void EventSystem::Process() {
    bool mouseMoved = false;
    for (const PointerEvent& pe : Input::PointerEvents()) {
        int id = PointerIdOf(pe.id);
        Vector2 p = ToScreen(pe.x, pe.y);
        switch (pe.phase) {
            case PointerPhase::Down: PointerDown(id, p); break;
            case PointerPhase::Move: PointerMove(id, p); mouseMoved |= id == 0; break;
            case PointerPhase::Up: PointerUp(id, p); break;
            case PointerPhase::Cancel:
                if (auto it = _pointers.find(id); it != _pointers.end()) {
                    // A cancel is a release without a click: up and end drag are still delivered.
                    it->second.eligibleForClick = false;
                    PointerUp(id, p);
                }
                break;
        }
    }
    // Picks up a mouse that changed position without a move event this frame. If the position is
    // the same as the last hover, no hit test is made.
    if (sendHover && !mouseMoved && !_pointers.count(0) && Display::Current() && Display::Current()->HasWindow()) {
        SDL_FPoint m = Input::MousePosition();
        Vector2 p = ToScreen(m.x, m.y);
        if (!_hoverValid || p.x != _hover.position.x || p.y != _hover.position.y) PointerMove(0, p);
    }
    SDL_FPoint wheel = Input::MouseWheel();
    if (wheel.x != 0 || wheel.y != 0) {
        SDL_FPoint m = Input::MousePosition();
        Scroll(ToScreen(m.x, m.y), {wheel.x, wheel.y});
    }
}

}  // namespace engine::ui
