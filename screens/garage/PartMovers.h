#pragma once
// Dragging parts in the garage: from a part card or a task item onto the grid, from the grid to a
// new place or off it, and the taps that turn or mirror a placed part.
//
// Interface points are y-up screen pixels; the grid takes y-down screen points (GridScreenPoint).
#include "core/toolkit/HandlerList.h"
#include "data/catalogue/RoverPartsManager.h"
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/reactive/Disposable.h"
#include "engine/reactive/ReactiveProperty.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "rover/construction/RoverModelElement.h"

#include <string>

namespace Zelv {
class RoverConstructor;
}

namespace Zelv::Garage {

using Data::DataItem::RoverModelElement;

// The y-down screen point the grid takes for an interface point, and back.
engine::Vector2 GridScreenPoint(engine::Vector2 interfacePoint);
engine::Vector2 InterfacePoint(engine::Vector2 gridScreenPoint);
// The scene's grid (nullptr when there is none).
RoverConstructor* Grid();
// Clips the garage plays on the Interface channel.
enum class GarageClip : int { GetPart = 12, RotatePart = 13 };
void PlayGarageClip(GarageClip clip);

// A tap moves less than this many pixels between press and release.
inline constexpr float TAP_DISTANCE = 30;

class BasePartMoverUI : public engine::Component,
                        public engine::ui::IBeginDragHandler,
                        public engine::ui::IDragHandler,
                        public engine::ui::IEndDragHandler {
public:
    engine::Ref<RoverModelElement> DraggableRme;
    bool IsDragPart = false;

    static void DeclareFields(engine::Fields<BasePartMoverUI>&) {}

    void OnBeginDrag(engine::ui::PointerEventData&) override {}
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    // Drops the dragged part: into the grid when its outline lies wholly within the grid, else off it.
    void PutDraggablePart();
    // The app going to the background drops a drag at once.
    void OnApplicationPause(bool paused) override;
    void OnDisable() override;
};

// Takes drags and taps over the grid area: a drag picks up the part under the press; a tap turns
// the part (when it may turn) or else mirrors it (when it may be mirrored).
class GridPartMoverUI : public BasePartMoverUI, public engine::ui::IPointerClickHandler {
public:
    static void DeclareFields(engine::Fields<GridPartMoverUI>& f) { f.Include<BasePartMoverUI>(); }
    // The topmost placed part whose outline holds the interface point.
    static RoverModelElement* GetPartOnScreen(engine::Vector2 interfacePoint);
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnPointerClick(engine::ui::PointerEventData& e) override;
};

// A part source in a panel: pulled out as a new part once the drag leaves the panel.
class BaseScrollPartMoverUI : public BasePartMoverUI,
                              public engine::ui::IPointerDownHandler,
                              public engine::ui::IPointerUpHandler,
                              public engine::ui::IPointerExitHandler {
public:
    std::string partID;
    engine::Ref<engine::ui::RectTransform> ItemsPanelRect;  // the panel the drag must leave
    engine::Ref<engine::ui::Image> UiImagePart;  // the part's icon
    engine::Ref<engine::ui::Image> _background;
    engine::Ref<engine::ui::CanvasGroup> _group;
    engine::ui::ColorF _defaultColor{1, 1, 1, 1};
    engine::ui::ColorF _notAvailableColor{0.55f, 0.6f, 0.66f, 1};
    engine::Ref<engine::ui::RectTransform> _clickRectTransform;  // scaled while pressed (the card itself when unset)
    bool IsUserPart = false;                                     // the player owns the part
    Data::RoverPartPtr Rpdi;                                     // its catalogue item
    CoreToolkit::HandlerList<> OnCountUpdate;

    static void DeclareFields(engine::Fields<BaseScrollPartMoverUI>& f);

    void Initialize(std::string id, bool owned);
    bool IsOwned() const { return IsUserPart; }
    Data::RoverPartPtr Item() const { return Rpdi; }
    // The icon's position on the interface canvas (screen pixels).
    engine::Vector2 PartImageRect() const;
    // Looks of a locked and of a normal card (half-transparent white, opaque white icon).
    virtual void MakeLockedView();
    virtual void MakeNormalView();
    int Count() const { return _count; }
    virtual void SetCount(int count);
    bool IsAvailable() const { return _count > 0; }

    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnPointerExit(engine::ui::PointerEventData& e) override;
    void OnDestroy() override;

protected:
    // Where the last press began (interface pixels).
    engine::Vector2 _startDragPosition{0, 0};
    void ScaleBack();
    engine::Component* ClickTarget();
    virtual void OnPullPartFromPanel(engine::ui::PointerEventData& e);
    virtual bool CanPull() const { return IsAvailable(); }
    void ApplyCountLook();
    std::string _lastId;
    int _count = 0;
    engine::tween::Tween _clickTween;
};

// A package card of the task list: pulling it out takes the item (count 0); a tap asks for the
// part's window. IsMoving holds from the press to the release.
class TaskPartMoverUI : public BaseScrollPartMoverUI {
public:
    static void DeclareFields(engine::Fields<TaskPartMoverUI>& f) { f.Include<BaseScrollPartMoverUI>(); }
    const engine::rx::ReactiveProperty<bool>& IsMoving() const { return _isMoving; }
    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;

protected:
    void OnPullPartFromPanel(engine::ui::PointerEventData& e) override;
    engine::rx::ReactiveProperty<bool> _isMoving{false};
};

// Opens the part window of a tapped card or package (logged until that window exists).
struct PartWindowHook {
    static inline std::function<void(const std::string& partId)> open;
    static void Open(const std::string& partId);
};

}  // namespace Zelv::Garage
