#pragma once
// Tips: pooled speech bubbles whose arrow points at the element they explain. An anchor component
// on the element opens and closes its tip through the tip manager; each showing is tracked by an
// entity whose state follows the bubble's open and close animations. A full-screen transparent
// button closes the tips that ask for it on the first tap anywhere and passes that tap on.
#include "engine/kernel/Component.h"
#include "engine/kernel/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/ViewUI.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Zelv::UI {

// Where the arrow sits on the bubble, clockwise from the upper left; the value is the index of the
// arrow image.
#define ZELV_UI_TIP_ANCHOR(X)                                                                              \
    X(None, -1) X(UpLeft, 0) X(Up, 1) X(UpRight, 2) X(RightUpper, 3) X(Right, 4) X(RightLower, 5) X(DownRight, 6) \
    X(Down, 7) X(DownLeft, 8) X(LeftLower, 9) X(Left, 10) X(LeftUpper, 11)
ROVER_NAMED_ENUM(TipAnchor, int, ZELV_UI_TIP_ANCHOR)
inline constexpr int kTipAnchorCount = 12;

enum class UITipEntityState { None = 0, Opening = 2, Opened = 4, Closing = 8, Closed = 16 };

class UITipEntity;
class TipManager;
class UITransparentButton;

struct TipOptions {
    std::function<void(UITipEntity&)> TipStateChanged;
    std::function<void()> TipClicked;
    std::function<void()> TipDragStarted;
    engine::ui::RectTransform* ParentTransform = nullptr;
    engine::GameObject* IgnoreButton = nullptr;  // carried along, not used
    bool SkipOpenAnimation = false;
    engine::Vector2 Position{0, 0};  // screen point the arrow tip is placed on
    TipAnchor Anchor = TipAnchor::Up;
    std::string HeaderText, BodyText;
    bool IsBlockingRaycast = false;
    bool IsFullscreenTransparentButton = false;
    // The body's preferred size; none: DEFAULT_WIDTH and no preferred height. In content each is a
    // flag with its number (_customBodyWidth with _bodyWidth, _customBodyHeight with _bodyHeight).
    std::optional<int> BodyWidth, BodyHeight;
    // Alignment of header and body.
    engine::ui::TextAnchor TextAlignmentOptions = engine::ui::TextAnchor::MiddleCenter;
};

// Runs first, then second.
void ChainStateHandler(std::function<void(UITipEntity&)>& slot, std::function<void(UITipEntity&)> next);

// One bubble of the pool.
class UITip : public engine::Component, public engine::ui::IPointerClickHandler {
public:
    static constexpr int DEFAULT_WIDTH = 450;
    static constexpr int DEFAULT_HEIGHT = -1;
    // Space round the body in a bubble sized by its body.
    static constexpr float kMarginX = 40, kMarginY = 36;

    std::vector<engine::Ref<engine::ui::Image>> _arrowImages;  // indexed by TipAnchor
    engine::Ref<engine::ui::Text> _headerText, _bodyText;
    engine::Ref<UIBubbleWindowAnimation> _animation;
    engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
    engine::Ref<UITransparentButton> _transparentButton;  // may be absent: taps on the bubble itself
    engine::Ref<engine::ui::LayoutElement> _layoutElement;  // the body text's

    static void DeclareFields(engine::Fields<UITip>& f);

    const TipOptions& Options() const { return _options; }
    UITip* SetTip(engine::Vector2 targetPosition, const TipOptions& options);
    void SetAnimationFinishedCallback(std::function<void()> f);
    void StartClose();
    void EnableArrow(TipAnchor anchor);
    engine::ui::Image* GetImage(TipAnchor anchor) const;
    void ResetObject();
    // The screen point of the active arrow's tip.
    engine::Vector2 ArrowTipPosition() const;
    void OnPointerClick(engine::ui::PointerEventData& e) override;

private:
    void AnimationFinished();
    TipOptions _options;
    std::vector<std::function<void()>> _finished;
    uint64_t _openToken = 0, _closeToken = 0;
};

class UITipEntity : public std::enable_shared_from_this<UITipEntity> {
public:
    UITipEntity(TipManager& manager, TipOptions options);
    void Open();
    void Close(bool force);
    UITipEntityState State() const { return _state; }
    bool IsUsingFullscreenTransparentButton() const { return _options.IsFullscreenTransparentButton; }
    UITip* Tip() const { return _tip; }

private:
    void SetState(UITipEntityState s);
    void OnAnimationFinished();
    void OnTapped();
    void Release();
    TipManager& _manager;
    TipOptions _options;
    UITip* _tip = nullptr;
    UITipEntityState _state = UITipEntityState::None;
};
using UITipEntityPtr = std::shared_ptr<UITipEntity>;

// Catches a tap anywhere above the windows and hands it on to what lies below it: the press, the
// release and the click go to the tap target under the pointer, a drag to what drags there.
class UITransparentButton : public engine::Component,
                            public engine::ui::IPointerClickHandler,
                            public engine::ui::IPointerUpHandler,
                            public engine::ui::IPointerDownHandler,
                            public engine::ui::IBeginDragHandler,
                            public engine::ui::IDragHandler,
                            public engine::ui::IEndDragHandler {
public:
    std::function<void()> Clicked;
    std::function<void()> DragStarted;
    // Taps on these objects or their children raise neither Clicked nor DragStarted; they are
    // still handed on.
    std::set<engine::GameObject*> IgnoreObjects;

    // Applied at once, or when the tap or drag passing through ends.
    void ScheduleStateChange(bool active);
    void OnPointerClick(engine::ui::PointerEventData& e) override;
    void OnPointerUp(engine::ui::PointerEventData& e) override;
    void OnPointerDown(engine::ui::PointerEventData& e) override;
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    void OnDisable() override;

    struct RaycastTarget {
        engine::GameObject* object = nullptr;
        bool ignored = false;  // the object or one of its parents is in IgnoreObjects
    };
    // What lies under this button at the screen point: the topmost graphic that is a tap target,
    // or another transparent button drawn below this one.
    RaycastTarget GetRaycastTarget(engine::Vector2 screen);
    // The object under this button at the point that would take the tap (nullptr: none).
    engine::GameObject* TargetBelow(engine::Vector2 screen) { return GetRaycastTarget(screen).object; }
    // The object under this button that would take a drag started there (nullptr: none).
    engine::GameObject* DragTargetBelow(engine::Vector2 screen);

private:
    void Apply();
    bool IsIgnored(engine::GameObject* o) const;
    std::vector<engine::ui::RaycastResult> _raycastResults;
    engine::Ref<engine::GameObject> _dragObject;
    engine::Ref<engine::GameObject> _pointerObject;
    std::optional<bool> _wanted;
    bool _inGesture = false;
    int _ownDepth = 0;  // this button's place in the last hit test, counted from the bottom (0: not hit)
};

class TipManager : public engine::Component {
public:
    engine::Ref<UITip> _prefab;
    engine::Ref<UITransparentButton> _fullscreenButton;

    static void DeclareFields(engine::Fields<TipManager>& f);

    void Awake() override;
    void OnDestroy() override;
    UITipEntityPtr OpenTip(TipOptions options);
    void CloseTips(bool force, const std::function<bool(const UITipEntity&)>& predicate = {});
    void CloseTip(UITipEntity& entity, bool force) { entity.Close(force); }
    size_t PendingCount() const { return _pending.size(); }
    size_t OpenedCount() const { return _opened.size(); }

    // The pool of bubbles (clones of the template, made when needed).
    UITip* Take();
    void Give(UITip* tip);

    static TipManager* Current();

private:
    void OnStateChanged(UITipEntity& e);
    void Init();
    std::set<UITipEntityPtr> _pending, _opened;
    std::vector<UITip*> _free;
    engine::GameObject* _prototype = nullptr;
    bool _init = false;
};

// On an element a tip explains.
class UITipAnchorComponent : public engine::Component {
public:
    engine::Ref<engine::ui::RectTransform> _anchor;
    TipOptions _tipOptions;
    std::string _body, _header;  // localisation keys; empty: none
    bool _showOnEnable = false;
    // Content options of the bubbles this anchor opens (copied into _tipOptions when the object
    // wakes): the bubble takes the taps on it, and a tap anywhere else closes it.
    bool _isBlockingRaycast = false;
    bool _isFullscreenTransparentButton = false;
    bool LockShowing = false;

    static void DeclareFields(engine::Fields<UITipAnchorComponent>& f);
    void Awake() override;

    void Show(const std::optional<std::string>& body = std::nullopt,
              const std::optional<std::string>& header = std::nullopt);
    void Close(bool force);
    void RotateStates(const std::optional<std::string>& body, const std::optional<std::string>& header);
    bool IsShowing() const;
    TipAnchor Anchor() const { return _tipOptions.Anchor; }
    void SetAnchor(TipAnchor a) { _tipOptions.Anchor = a; }
    const UITipEntityPtr& OpenedTip() const { return _openedTip; }
    void OnEnable() override;
    void OnDisable() override;

private:
    UITipEntityPtr _openedTip;
    engine::Ref<ViewUI> _parentWindow;
    uint64_t _closeToken = 0;
};

// The bubble template of the content: a body panel with its text and twelve arrows placed around
// it, each with its pivot on its tip. Null (logged) when the layout cannot be loaded.
inline constexpr const char* kTipBubbleLayout = "Assets/UI/TipBubble.prefab";
UITip* BuildTipBubble(engine::GameObject* parent, const std::string& name = "TipBubble");

}  // namespace Zelv::UI

// Tip options as content: an object with any of TipAnchor, SkipOpenAnimation, IsBlockingRaycast,
// IsFullscreenTransparentButton, _customBodyWidth with _bodyWidth, _customBodyHeight with
// _bodyHeight, TextAlignmentOptions, HeaderText and BodyText. Other keys are load errors.
template <>
struct engine::FieldCodec<Zelv::UI::TipOptions> {
    static bool Read(Zelv::UI::TipOptions& v, const nlohmann::json& j, FieldReader& r);
    static void Copy(const Zelv::UI::TipOptions& src, Zelv::UI::TipOptions& dst, const FieldRemap&) { dst = src; }
};
