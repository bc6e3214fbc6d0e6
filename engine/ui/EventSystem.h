#pragma once
// Pointer events of the interface.
//
// Each frame the event system takes the frame's pointer events (the mouse is pointer 0, touch
// fingers are pointers 1 and up; several at once), hit-tests the graphics of every canvas whose
// raycaster is on, and sends events to the first handler up the parent chain of the top hit:
//   down       on press, to the first IPointerDownHandler up from the top hit;
//   up, click  on release, up to the object that took the press; the click only when the release
//              is over the same click handler and no drag has begun;
//   drag       once the pointer has moved more than the drag threshold (pixels) from where it went
//              down: begin drag, drag every move, end drag on release, to the first IDragHandler
//              up from the pressed hit (a begun drag cancels the click);
//   enter/exit the mouse's hover changes, and a pressed finger's.
// Hits are ordered: canvases by sort key (overlay above camera canvases; then sorting layer and
// order; nested canvases overriding sorting on their own), then by draw order, top first; equal
// keys keep hierarchy order.
#include "engine/kernel/GameObject.h"
#include "engine/ui/Geometry.h"

#include <functional>
#include <map>
#include <vector>

namespace engine::ui {

class Graphic;
class Canvas;

struct PointerEventData {
    int pointerId = 0;
    Vector2 position;       // screen pixels, y-up
    Vector2 delta;          // since the last event of this pointer
    Vector2 pressPosition;  // where it went down
    Ref<GameObject> pointerEnter;
    Ref<GameObject> pointerPress;     // took the down event (or would take the click)
    Ref<GameObject> rawPointerPress;  // the hit under the press
    Ref<GameObject> pointerDrag;      // takes the drag events
    Ref<GameObject> pointerCurrentRaycast;
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    bool used = false;
    void Use() { used = true; }
};

class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData& e) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData& e) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData& e) = 0; };
class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData& e) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData& e) = 0; };
class IInitializePotentialDragHandler { public: virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData& e) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData& e) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData& e) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData& e) = 0; };
class IScrollHandler { public: virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData& e, Vector2 wheel) = 0; };

struct RaycastResult {
    Graphic* graphic = nullptr;
    GameObject* gameObject = nullptr;
    Canvas* canvas = nullptr;  // the sorting canvas
    int64_t sortKey = 0;       // larger is on top
    int depth = 0;             // draw index in its canvas; larger is on top
};

namespace events {
// The first enabled component of type T on the object or its ancestors, and the object holding it.
template <typename T>
T* GetEventHandler(GameObject* o, GameObject** holder = nullptr) {
    for (; o; o = o->Parent()) {
        if (!o->ActiveInHierarchy()) continue;
        for (Component* c : o->Components())
            if (auto* t = dynamic_cast<T*>(c); t && c->IsActiveAndEnabled()) {
                if (holder) *holder = o;
                return t;
            }
    }
    return nullptr;
}
// Runs fn on every enabled T of exactly this object; false when it has none.
template <typename T>
bool Execute(GameObject* o, const std::function<void(T&)>& fn) {
    if (!o || !o->ActiveInHierarchy()) return false;
    bool any = false;
    auto comps = o->Components();  // a handler may add or remove components
    for (Component* c : comps)
        if (auto* t = dynamic_cast<T*>(c); t && c->IsActiveAndEnabled()) {
            fn(*t);
            any = true;
        }
    return any;
}
// Execute on the first object up the chain that has a T; that object, or nullptr.
template <typename T>
GameObject* ExecuteHierarchy(GameObject* o, const std::function<void(T&)>& fn) {
    GameObject* holder = nullptr;
    if (!GetEventHandler<T>(o, &holder)) return nullptr;
    Execute<T>(holder, fn);
    return holder;
}
}  // namespace events

class EventSystem {
public:
    static EventSystem& Instance();

    // Every hit under the screen point, top first (see the order above).
    std::vector<RaycastResult> RaycastAll(Vector2 screen) const;

    // Pixels a pointer moves before a drag begins.
    float dragThreshold = 10;
    // Mouse hover (enter/exit without a press).
    bool sendHover = true;

    // One frame of input: the engine's pointer events of this frame (called by the frame loop's
    // input stage once the interface is installed).
    void Process();
    // Feeds one pointer event directly (tests): down, move, up in screen pixels (y-up).
    void PointerDown(int id, Vector2 p);
    void PointerMove(int id, Vector2 p);
    void PointerUp(int id, Vector2 p);
    void Scroll(Vector2 p, Vector2 wheel);
    // Ends every pointer (focus lost): drags end, no clicks.
    void CancelAll();
    // The state of a pointer that is down (nullptr when it is not).
    const PointerEventData* Pointer(int id) const;
    // Forgets every pointer (tests).
    void Reset();

private:
    void UpdateEnter(PointerEventData& e, GameObject* target);
    std::map<int, PointerEventData> _pointers;
    PointerEventData _hover;  // the mouse while no button is down
    bool _hoverValid = false;
};

}  // namespace engine::ui
