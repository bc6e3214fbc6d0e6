/*
 * Shows pooled bubbles that point at a screen point or sit under a given transform, and follows
 * each showing through Opening, Opened, Closing and Closed. An anchor asks the current manager for
 * a tip; the manager makes an entity, which takes a bubble from the pool, fills and places it, and
 * gives it back on closing. Animation ends and taps travel up from bubble to entity, and state
 * changes go on through one chained handler to the anchor and the manager. The manager's sets of
 * pending and opened tips decide whether the full-screen button is on. That button puts off being
 * switched while a tap or drag is passing through it.
 */
#include "ui/widgets/Tips.h"

#include "engine/kernel/Template.h"

#include "core/toolkit/TextPresets.h"
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"

#include <algorithm>

namespace Zelv::UI {

using engine::GameObject;
using engine::Vector2;
namespace eui = engine::ui;

// An empty slot simply takes the new handler; otherwise both are wrapped in one function. For a
// tip shown by an anchor the order is the handler from its options, then the anchor's, then the
// manager's, so the first two run before the manager has updated its sets.
void ChainStateHandler(std::function<void(UITipEntity&)>& slot, std::function<void(UITipEntity&)> next) {
    if (!slot) {
        slot = std::move(next);
        return;
    }
    slot = [first = std::move(slot), second = std::move(next)](UITipEntity& e) {
        first(e);
        if (second) second(e);
    };
}

// ---------------------------------------------------------------- bubble

void UITip::DeclareFields(engine::Fields<UITip>& f) {
    f.Add("_arrowImages", &UITip::_arrowImages)
        .Add("_headerText", &UITip::_headerText)
        .Add("_bodyText", &UITip::_bodyText)
        .Add("_animation", &UITip::_animation)
        .Add("_canvasGroup", &UITip::_canvasGroup)
        .Add("_transparentButton", &UITip::_transparentButton)
        .Add("_layoutElement", &UITip::_layoutElement);
}

// TipAnchor::None is -1 and falls out of range here, so it gives null like a missing image.
eui::Image* UITip::GetImage(TipAnchor anchor) const {
    const int i = static_cast<int>(anchor);
    if (i < 0 || i >= int(_arrowImages.size())) return nullptr;
    return _arrowImages[size_t(i)].Get();
}

// None matches no index, so passing it switches all the arrows off.
void UITip::EnableArrow(TipAnchor anchor) {
    for (int i = 0; i < int(_arrowImages.size()); ++i)
        if (auto* img = _arrowImages[size_t(i)].Get()) img->GetGameObject()->SetActive(i == static_cast<int>(anchor));
}

// Reads the arrow's rect position, which is its tip because the arrows have their pivots there.
// Without an arrow the bubble's own position stands in, and SetTip then puts that point on the
// target.
Vector2 UITip::ArrowTipPosition() const {
    if (auto* img = GetImage(_options.Anchor)) return eui::RectOf(img->GetGameObject())->Position();
    return eui::RectOf(GetGameObject())->Position();
}

// Order matters: the options are stored first because ArrowTipPosition and the tap handlers read
// them, the size is settled before the arrow is measured, and the animation starts last because it
// needs the final offset.
UITip* UITip::SetTip(Vector2 targetPosition, const TipOptions& options) {
    _options = options;
    EnableArrow(options.Anchor);
    if (auto* t = _headerText.Get()) {
        t->alignment = options.TextAlignmentOptions;
        t->SetText(options.HeaderText);
        t->GetGameObject()->SetActive(!options.HeaderText.empty());
    }
    if (auto* t = _bodyText.Get()) {
        t->alignment = options.TextAlignmentOptions;
        t->SetText(options.BodyText);
    }
    if (auto* g = _canvasGroup.Get()) g->blocksRaycasts = options.IsBlockingRaycast;
    // The handlers look up _options when the tap comes instead of capturing the callbacks, so once
    // ResetObject has cleared the options a late tap does nothing.
    if (auto* b = _transparentButton.Get()) {
        // A tap on the bubble reaches the showing's handlers and still what lies below it.
        b->Clicked = [this] {
            if (_options.TipClicked) _options.TipClicked();
        };
        b->DragStarted = [this] {
            if (_options.TipDragStarted) _options.TipDragStarted();
        };
    }
    GameObject* self = GetGameObject();
    if (options.ParentTransform) self->SetParent(options.ParentTransform->GetGameObject(), true);
    self->SetActive(true);
    // The last sibling is drawn over the others, so the newest tip lies on top of those under the
    // same parent.
    self->GetTransform()->SetAsLastSibling();
    if (auto* le = _layoutElement.Get()) {
        le->SetPreferredSize(eui::Axis::Horizontal, float(options.BodyWidth.value_or(DEFAULT_WIDTH)));
        le->SetPreferredSize(eui::Axis::Vertical, float(options.BodyHeight.value_or(DEFAULT_HEIGHT)));
    }
    auto* rt = eui::RectOf(self);
    // A bubble whose layout does not size it takes the body's size plus its margins.
    if (!self->GetComponent<eui::LayoutGroup>()) {
        // With the defaults the bubble is 450 + 40 = 490 wide; a body 100 high makes it 100 + 36 =
        // 136 high.
        const float width = float(options.BodyWidth.value_or(DEFAULT_WIDTH));
        float height = options.BodyHeight ? float(*options.BodyHeight) : 0.f;
        if (!options.BodyHeight)
            if (auto* t = _bodyText.Get()) {
                // With stretched anchors, a negative size delta leaves the text smaller than the
                // bubble by the margins. The bubble's width has to be set before PreferredHeight
                // is asked, since the height of wrapped text depends on the width it has.
                t->GetRectTransform()->SetSizeDelta({-kMarginX, -kMarginY});
                rt->SetSizeDelta({width + kMarginX, rt->sizeDelta.y});
                height = t->PreferredHeight();
            }
        // The lower bound of 0 keeps a negative height, such as an explicit BodyHeight of -1, from
        // eating into the margin: the bubble is then 36 high.
        rt->SetSizeDelta({width + kMarginX, std::max(height, 0.f) + kMarginY});
    }
    // Layout would otherwise be brought up to date later, and the arrow position read below would
    // belong to the old size.
    eui::LayoutRebuilder::ForceRebuildLayoutImmediate(rt);

    // Move the bubble so that the arrow's tip lands on the target.
    Vector2 comp{0, 0};
    auto* parent = rt->Parent();
    if (options.ParentTransform) {
        auto* arrow = GetImage(options.Anchor);
        // Under a given parent targetPosition is not used: the arrow's origin is taken in local
        // space and negated. An arrow at (0, -60) moves the bubble to (0, 60), which brings the
        // tip to the parent's anchor point.
        Vector2 local = arrow ? Vector2(eui::RectOf(arrow->GetGameObject())->LocalMatrix().Apply({0, 0})) : Vector2{0, 0};
        comp = Vector2{-local.x, -local.y};
        rt->SetAnchoredPosition(comp);
    } else {
        const Vector2 arrowAt = ArrowTipPosition();
        // The offset from arrow tip to bubble position. With the bubble at (300, 400), its arrow
        // at (300, 340) and the target at (500, 200), comp is (0, 60) and the bubble has to go to
        // (500, 260).
        comp = rt->Position() - arrowAt;
        const Vector2 wanted = targetPosition + comp;
        if (parent) {
            // anchoredPosition is in the parent's units, so both screen points are converted and
            // only their difference is added. If either conversion fails, the bubble stays where
            // it is.
            auto a = parent->ScreenToLocal(wanted), b = parent->ScreenToLocal(rt->Position());
            if (a && b) rt->SetAnchoredPosition(rt->anchoredPosition + (*a - *b));
        } else {
            rt->SetAnchoredPosition(rt->anchoredPosition + (wanted - rt->Position()));
        }
    }
    if (auto* anim = _animation.Get()) {
        anim->IsLocalMove = options.ParentTransform != nullptr;
        anim->ScaleMoveCompensationVector = comp;
        if (!options.SkipOpenAnimation) anim->StartOpenAnimation();
    }
    return this;
}

void UITip::SetAnimationFinishedCallback(std::function<void()> f) {
    _finished.push_back(std::move(f));
    // A zero token means not yet subscribed, so further callbacks join the list without a second
    // subscription. Opening and closing both end in the same list; a listener has to tell them
    // apart by its own state, as UITipEntity does.
    if (auto* anim = _animation.Get(); anim && !_openToken) {
        _openToken = anim->OnFinishOpen.Add([this] { AnimationFinished(); });
        _closeToken = anim->OnFinishClose.Add([this] { AnimationFinished(); });
    }
}

void UITip::AnimationFinished() {
    // At the end of a close the entity's handler goes through Release and Give to ResetObject,
    // which empties _finished while this loop is still running; hence the copy.
    auto handlers = _finished;  // a handler may reset the bubble
    for (auto& h : handlers)
        if (h) h();
}

// Without an animation the handlers run inside this call, so the caller must have set its state to
// Closing before it, and the bubble may be back in the pool when it returns.
void UITip::StartClose() {
    if (auto* anim = _animation.Get())
        anim->StartCloseAnimation();
    else
        AnimationFinished();
}

// Cuts the bubble off from its last showing: subscriptions, callbacks, options, texts and arrow.
// It runs both when a bubble goes back to the pool and when one is taken out, so a fresh clone
// also loses what it copied from the template.
void UITip::ResetObject() {
    if (auto* t = _headerText.Get()) t->SetText("");
    if (auto* t = _bodyText.Get()) t->SetText("");
    if (auto* anim = _animation.Get()) {
        anim->Reset();
        if (_openToken) anim->OnFinishOpen.Remove(_openToken);
        if (_closeToken) anim->OnFinishClose.Remove(_closeToken);
    }
    _openToken = _closeToken = 0;
    _finished.clear();
    EnableArrow(TipAnchor::None);
    _options = {};
}

void UITip::OnPointerClick(eui::PointerEventData&) {
    if (_transparentButton.Get()) return;  // its button raises the tap
    if (_options.TipClicked) _options.TipClicked();
}

// ---------------------------------------------------------------- entity

UITipEntity::UITipEntity(TipManager& manager, TipOptions options) : _manager(manager), _options(std::move(options)) {}

// A repeated state raises nothing, and the new state is stored before the handler runs so that the
// handler reads it. The entity must be owned by a shared_ptr: on Closed the handlers drop the
// manager's and the anchor's references, and keep holds the entity until the call ends.
void UITipEntity::SetState(UITipEntityState s) {
    if (s == _state) return;
    _state = s;
    auto keep = shared_from_this();
    if (_options.TipStateChanged) _options.TipStateChanged(*this);
}

// Allowed from None or Closed and only without a bubble, so a closed entity can be opened again.
// When the pool has no bubble to give, the state stays as it was and no handler is told.
void UITipEntity::Open() {
    if ((_state != UITipEntityState::None && _state != UITipEntityState::Closed) || _tip) {
        engine::log::Info("Opening is not allowed");
        return;
    }
    _tip = _manager.Take();
    if (!_tip) return;
    // The bubble's callbacks hold the entity weakly, so they do not prolong a showing, and one
    // that arrives after the entity is gone is dropped.
    std::weak_ptr<UITipEntity> weak = shared_from_this();
    // Only the bubble's copy has its tap handler replaced. _options keeps the caller's TipClicked,
    // which OnTapped calls.
    TipOptions forBubble = _options;
    forBubble.TipClicked = [weak] {
        if (auto e = weak.lock()) e->OnTapped();
    };
    _tip->SetTip(_options.Position, forBubble);
    _tip->SetAnimationFinishedCallback([weak] {
        if (auto e = weak.lock()) e->OnAnimationFinished();
    });
    SetState(UITipEntityState::Opening);
}

void UITipEntity::OnAnimationFinished() {
    if (_state == UITipEntityState::Opening)
        SetState(UITipEntityState::Opened);
    else if (_state == UITipEntityState::Closing) {
        // The bubble goes back before Closed is announced, so a handler for Closed finds Tip()
        // null and can already open another tip with the same bubble.
        Release();
        SetState(UITipEntityState::Closed);
    }
}

// The caller's handler comes first, and the state is looked at only afterwards because that
// handler may have started a close itself. A tap during Closing still reaches the handler but
// starts no second close. A tap during Opening does start one, whereas Close(false) is refused in
// that state.
void UITipEntity::OnTapped() {
    if (_options.TipClicked) _options.TipClicked();
    if (_state == UITipEntityState::Closing) return;
    if (!_tip) {
        engine::log::Error("INVESTIGATE! Closing UITipEntity Without UITip");
        return;
    }
    SetState(UITipEntityState::Closing);
    _tip->StartClose();
}

// A forced close works from any state but Closed, skips the closing animation and has announced
// Closed by the time it returns. An unforced one is accepted only in Opened; Closed follows when
// the animation ends.
void UITipEntity::Close(bool force) {
    if (force) {
        if (_state == UITipEntityState::Closed) return;
        Release();
        SetState(UITipEntityState::Closed);
        return;
    }
    if (_state != UITipEntityState::Opened || !_tip) {
        engine::log::Info("Closing is not allowed");
        return;
    }
    SetState(UITipEntityState::Closing);
    _tip->StartClose();
}

void UITipEntity::Release() {
    if (!_tip) return;
    UITip* t = _tip;
    // Cleared before the bubble is given back, so a second Release finds nothing and the same
    // bubble cannot enter the free list twice.
    _tip = nullptr;
    _manager.Give(t);
}

// ---------------------------------------------------------------- full-screen button

void UITransparentButton::ScheduleStateChange(bool active) {
    // The latest request replaces an earlier one still waiting. It waits during a gesture because
    // OnDisable forgets the objects to which the rest of the gesture must be handed.
    _wanted = active;
    if (!_inGesture) Apply();
}

void UITransparentButton::Apply() {
    if (!_wanted) return;
    const bool a = *_wanted;
    // Taken out before SetActive, so a call coming back here through the activation change finds
    // nothing left to apply.
    _wanted.reset();
    GetGameObject()->SetActive(a);
}

bool UITransparentButton::IsIgnored(GameObject* o) const {
    if (IgnoreObjects.empty()) return false;
    // The walk starts at the object itself and climbs to the root, so listing a container covers
    // its children too.
    for (; o; o = o->Parent())
        if (IgnoreObjects.count(o)) return true;
    return false;
}

// Returns the graphic that was hit, not the object holding its handler, which is why presses and
// clicks are sent with ExecuteHierarchy. Hits without a graphic, and those with no click or press
// handler, are passed over.
UITransparentButton::RaycastTarget UITransparentButton::GetRaycastTarget(Vector2 screen) {
    _raycastResults = eui::EventSystem::Instance().RaycastAll(screen);
    // Topmost first; equal places keep the event system's order.
    std::stable_sort(_raycastResults.begin(), _raycastResults.end(), [](const eui::RaycastResult& a, const eui::RaycastResult& b) {
        return a.sortKey != b.sortKey ? a.sortKey > b.sortKey : a.depth > b.depth;
    });
    // Depths counted from the bottom of this hit test, so a hit below this button has a lower one.
    const int n = int(_raycastResults.size());
    _ownDepth = 0;
    for (int i = 0; i < n; ++i)
        if (_raycastResults[size_t(i)].gameObject == GetGameObject()) {
            // With 4 hits and this button second, i is 1 and its depth 4 - 1 = 3. A transparent
            // button in first place has depth 4 and is skipped; one in third place has 2 and is
            // accepted. If this button was not hit, the depth stays 0 and all other transparent
            // buttons are skipped.
            _ownDepth = n - i;
            break;
        }
    RaycastTarget out;
    for (int i = 0; i < n; ++i) {
        const eui::RaycastResult& hit = _raycastResults[size_t(i)];
        GameObject* o = hit.gameObject;
        if (!o || o == GetGameObject() || !hit.graphic) continue;
        if (o->GetComponent<UITransparentButton>()) {
            if (n - i >= _ownDepth) continue;  // only a transparent button below this one
        } else if (!eui::events::GetEventHandler<eui::IPointerClickHandler>(o) &&
                   !eui::events::GetEventHandler<eui::IPointerDownHandler>(o)) {
            continue;  // not a tap target
        }
        out.object = o;
        out.ignored = IsIgnored(o);
        break;
    }
    return out;
}

// Unlike the tap search, this passes over all transparent buttons and returns the object that
// holds the drag handler, so drag events can go straight to it with Execute.
GameObject* UITransparentButton::DragTargetBelow(Vector2 screen) {
    for (const eui::RaycastResult& hit : eui::EventSystem::Instance().RaycastAll(screen)) {
        GameObject* o = hit.gameObject;
        if (o == GetGameObject() || o->GetComponent<UITransparentButton>()) continue;
        GameObject* holder = nullptr;
        if (eui::events::GetEventHandler<eui::IDragHandler>(o, &holder)) return holder;
    }
    return nullptr;
}

void UITransparentButton::OnPointerDown(eui::PointerEventData& e) {
    // Without this check a second press during a drag would replace the pressed object.
    if (_dragObject.Get()) return;  // a drag is being handed on
    _inGesture = true;
    _pointerObject = GetRaycastTarget(e.position).object;
    if (GameObject* o = _pointerObject.Get())
        eui::events::ExecuteHierarchy<eui::IPointerDownHandler>(o, [&](eui::IPointerDownHandler& h) { h.OnPointerDown(e); });
}

// The release goes to the object that was pressed, wherever the pointer is now. _pointerObject is
// kept because the click that follows still needs it.
void UITransparentButton::OnPointerUp(eui::PointerEventData& e) {
    if (GameObject* o = _pointerObject.Get())
        eui::events::ExecuteHierarchy<eui::IPointerUpHandler>(o, [&](eui::IPointerUpHandler& h) { h.OnPointerUp(e); });
}

void UITransparentButton::OnPointerClick(eui::PointerEventData& e) {
    if (e.dragging) return;  // the end of a drag is no tap
    _inGesture = true;
    GameObject* pressed = _pointerObject.Get();
    // For the full-screen button Clicked starts closing tips, which asks for this button to be
    // switched off. _inGesture holds that request back until the click has been handed on, and the
    // Apply at the end carries it out.
    if (!(pressed && IsIgnored(pressed)) && Clicked) Clicked();
    // The click reaches the object pressed only while it is still the one under the pointer.
    if (pressed && GetRaycastTarget(e.position).object == pressed)
        eui::events::ExecuteHierarchy<eui::IPointerClickHandler>(pressed, [&](eui::IPointerClickHandler& h) { h.OnPointerClick(e); });
    _pointerObject = nullptr;
    _inGesture = false;
    Apply();
}

void UITransparentButton::OnBeginDrag(eui::PointerEventData& e) {
    _inGesture = true;
    // Both searches use the point of the press, since the pointer has already moved away from it
    // when a drag is recognised. The drag target is found before DragStarted runs, because closing
    // tips there can change what a hit test finds.
    const RaycastTarget target = GetRaycastTarget(e.pressPosition);
    _dragObject = DragTargetBelow(e.pressPosition);
    if (!target.ignored && DragStarted) DragStarted();
    if (GameObject* d = _dragObject.Get())
        eui::events::Execute<eui::IBeginDragHandler>(d, [&](eui::IBeginDragHandler& h) { h.OnBeginDrag(e); });
    // With nothing to drag below, the gesture ends here and a waiting switch is applied now, not
    // at the end of the drag.
    if (!_dragObject.Get()) {
        _pointerObject = nullptr;
        _inGesture = false;
        Apply();
    }
}

void UITransparentButton::OnDrag(eui::PointerEventData& e) {
    if (GameObject* d = _dragObject.Get()) eui::events::Execute<eui::IDragHandler>(d, [&](eui::IDragHandler& h) { h.OnDrag(e); });
}

void UITransparentButton::OnEndDrag(eui::PointerEventData& e) {
    if (GameObject* d = _dragObject.Get())
        eui::events::Execute<eui::IEndDragHandler>(d, [&](eui::IEndDragHandler& h) { h.OnEndDrag(e); });
    // Clearing the drag object lets OnPointerDown accept presses again.
    _dragObject = nullptr;
    _pointerObject = nullptr;
    _inGesture = false;
    Apply();
}

// A gesture cut off by disabling is forgotten here. A drag object left behind would make
// OnPointerDown ignore later presses, and _inGesture left set would hold back later switches.
void UITransparentButton::OnDisable() {
    _dragObject = nullptr;
    _pointerObject = nullptr;
    _inGesture = false;
}

// ---------------------------------------------------------------- manager

namespace {
// The manager initialised last; anchors reach it through Current() and show nothing while it is
// null.
TipManager* g_current = nullptr;
}

TipManager* TipManager::Current() { return g_current; }

void TipManager::DeclareFields(engine::Fields<TipManager>& f) {
    f.Add("_prefab", &TipManager::_prefab).Add("_fullscreenButton", &TipManager::_fullscreenButton);
}

void TipManager::Awake() { Init(); }

// Awake, Take and OpenTip all come through here, so the manager also works when it is used before
// it wakes; the flag keeps the setup to one run.
void TipManager::Init() {
    if (_init) return;
    _init = true;
    g_current = this;
    // The window manager closes the tips when it shows a window, and windows as they close.
    ViewHooks::closeTips = [this](bool force) { CloseTips(force); };
    if (auto* b = _fullscreenButton.Get()) {
        // A tap closes with the animation and so affects only tips that are fully open. A drag
        // closes by force, at once. Both leave alone the tips that did not ask for the full-screen
        // button.
        b->Clicked = [this] {
            CloseTips(false, [](const UITipEntity& e) { return e.IsUsingFullscreenTransparentButton(); });
        };
        b->DragStarted = [this] {
            CloseTips(true, [](const UITipEntity& e) { return e.IsUsingFullscreenTransparentButton(); });
        };
        // Starts off; OnStateChanged switches it on when a tip that uses it has opened.
        b->GetGameObject()->SetActive(false);
    }
    if (auto* p = _prefab.Get()) p->GetGameObject()->SetActive(false);
}

void TipManager::OnDestroy() {
    // Only the current manager clears the shared pointer and the hook, so destroying an older one
    // does not cut off its successor.
    if (g_current == this) {
        g_current = nullptr;
        ViewHooks::closeTips = nullptr;
    }
}

// Reuses the bubble returned last and clones the template only when the free list is empty. Null
// means there is no template, and UITipEntity::Open then gives up.
UITip* TipManager::Take() {
    Init();
    if (!_free.empty()) {
        UITip* t = _free.back();
        _free.pop_back();
        t->ResetObject();
        return t;
    }
    UITip* templ = _prefab.Get();
    if (!templ) {
        engine::log::Error("TipManager: no bubble template");
        return nullptr;
    }
    GameObject* clone = engine::Instantiate(templ->GetGameObject(), templ->GetGameObject()->Parent(), false);
    auto* t = clone->GetComponent<UITip>();
    t->ResetObject();
    return t;
}

void TipManager::Give(UITip* tip) {
    tip->ResetObject();
    // SetTip may have moved the bubble under the element it explains. Bringing it back beside the
    // template keeps a pooled bubble from being destroyed along with that element.
    if (auto* templ = _prefab.Get()) tip->GetGameObject()->SetParent(templ->GetGameObject()->Parent(), false);
    tip->GetGameObject()->SetActive(false);
    _free.push_back(tip);
}

UITipEntityPtr TipManager::OpenTip(TipOptions options) {
    Init();
    // The manager's handler has to be chained before the options move into the entity, because
    // Open already announces Opening.
    ChainStateHandler(options.TipStateChanged, [this](UITipEntity& e) { OnStateChanged(e); });
    auto entity = std::make_shared<UITipEntity>(*this, std::move(options));
    entity->Open();
    return entity;
}

// A tip is in _pending while Opening or Closing, in _opened while Opened, and in neither once
// Closed. The sets own the entity, so a showing lives on even if the caller drops the returned
// pointer.
void TipManager::OnStateChanged(UITipEntity& e) {
    auto p = e.shared_from_this();
    switch (e.State()) {
    case UITipEntityState::Opening:
    case UITipEntityState::Closing:
        _pending.insert(p), _opened.erase(p);
        break;
    case UITipEntityState::Opened:
        _pending.erase(p), _opened.insert(p);
        break;
    default:
        _pending.erase(p), _opened.erase(p);
        break;
    }
    if (auto* b = _fullscreenButton.Get()) {
        // Only fully opened tips count, so the full-screen button is off while a lone tip grows in
        // and is switched off again as soon as it starts to close.
        const bool any = std::any_of(_opened.begin(), _opened.end(),
                                     [](const UITipEntityPtr& t) { return t->IsUsingFullscreenTransparentButton(); });
        b->ScheduleStateChange(any);
    }
}

void TipManager::CloseTips(bool force, const std::function<bool(const UITipEntity&)>& predicate) {
    for (auto* set : {&_pending, &_opened}) {
        // Closing changes these sets through OnStateChanged, so the loop walks a copy, which also
        // keeps the entities alive meanwhile. Unforced, the pending tips refuse to close, and
        // opened ones that move to _pending are not visited a second time.
        auto copy = *set;
        for (const auto& e : copy)
            if (!predicate || predicate(*e)) e->Close(force);
    }
}

// ---------------------------------------------------------------- anchor

}  // namespace Zelv::UI

// Reads over the values already in v, so keys that are absent keep them. When a key fails, the
// fields read before it stay changed.
bool engine::FieldCodec<Zelv::UI::TipOptions>::Read(Zelv::UI::TipOptions& v, const nlohmann::json& j, FieldReader& r) {
    if (!j.is_object()) return r.Fail("expected tip options object, " + r.Got(j)), false;
    bool customWidth = v.BodyWidth.has_value(), customHeight = v.BodyHeight.has_value();
    int width = v.BodyWidth.value_or(0), height = v.BodyHeight.value_or(0);
    for (const auto& [key, value] : j.items()) {
        bool ok = true;
        if (key == "TipAnchor") ok = FieldCodec<Zelv::UI::TipAnchor>::Read(v.Anchor, value, r);
        else if (key == "SkipOpenAnimation") ok = FieldCodec<bool>::Read(v.SkipOpenAnimation, value, r);
        else if (key == "IsBlockingRaycast") ok = FieldCodec<bool>::Read(v.IsBlockingRaycast, value, r);
        else if (key == "IsFullscreenTransparentButton") ok = FieldCodec<bool>::Read(v.IsFullscreenTransparentButton, value, r);
        else if (key == "_customBodyWidth") ok = FieldCodec<bool>::Read(customWidth, value, r);
        else if (key == "_bodyWidth") ok = FieldCodec<int>::Read(width, value, r);
        else if (key == "_customBodyHeight") ok = FieldCodec<bool>::Read(customHeight, value, r);
        else if (key == "_bodyHeight") ok = FieldCodec<int>::Read(height, value, r);
        else if (key == "TextAlignmentOptions") ok = FieldCodec<engine::ui::TextAnchor>::Read(v.TextAlignmentOptions, value, r);
        else if (key == "HeaderText") ok = FieldCodec<std::string>::Read(v.HeaderText, value, r);
        else if (key == "BodyText") ok = FieldCodec<std::string>::Read(v.BodyText, value, r);
        else return r.Fail("unknown tip option \"" + key + "\""), false;
        if (!ok) {
            r.error = "tip option " + key + ": " + r.error;
            return false;
        }
    }
    // Flag and number are joined only after the loop, so their order in the content does not
    // matter. Starting from empty options, _bodyWidth 300 alone gives no width; together with
    // _customBodyWidth true it gives 300; the flag alone gives 0.
    v.BodyWidth = customWidth ? std::optional<int>(width) : std::nullopt;
    v.BodyHeight = customHeight ? std::optional<int>(height) : std::nullopt;
    return true;
}

namespace Zelv::UI {

void UITipAnchorComponent::DeclareFields(engine::Fields<UITipAnchorComponent>& f) {
    f.Add("_anchor", &UITipAnchorComponent::_anchor)
        .Add("_body", &UITipAnchorComponent::_body)
        .Add("_header", &UITipAnchorComponent::_header)
        .Add("_showOnEnable", &UITipAnchorComponent::_showOnEnable)
        .Add("_isBlockingRaycast", &UITipAnchorComponent::_isBlockingRaycast)
        .Add("_isFullscreenTransparentButton", &UITipAnchorComponent::_isFullscreenTransparentButton)
        .Add("_tipOptions", &UITipAnchorComponent::_tipOptions);
}

void UITipAnchorComponent::Awake() {
    // Either source can switch the option on, and neither can switch off what the other has set.
    _tipOptions.IsBlockingRaycast = _tipOptions.IsBlockingRaycast || _isBlockingRaycast;
    _tipOptions.IsFullscreenTransparentButton = _tipOptions.IsFullscreenTransparentButton || _isFullscreenTransparentButton;
}

// A tip still playing its closing animation counts as showing, so Show does nothing until it is
// Closed.
bool UITipAnchorComponent::IsShowing() const { return _openedTip && _openedTip->State() != UITipEntityState::Closed; }

// Texts passed in are used as they stand, while the component's own fields are keys to be looked
// up. An empty header passed in means no header, but an empty body falls back to _body.
void UITipAnchorComponent::Show(const std::optional<std::string>& body, const std::optional<std::string>& header) {
    if (IsShowing() || LockShowing) return;
    TipManager* manager = TipManager::Current();
    if (!manager) return;
    TipOptions o = _tipOptions;
    o.HeaderText = header ? *header : (_header.empty() ? std::string() : Presets::TextPresets::GetLocalization(_header));
    o.BodyText = (body && !body->empty()) ? *body : (_body.empty() ? std::string() : Presets::TextPresets::GetLocalization(_body));
    ChainStateHandler(o.TipStateChanged, [this](UITipEntity& e) {
        // The comparison lets only the tip held at the moment clear the pointer, not an earlier
        // showing.
        if (e.State() == UITipEntityState::Closed && _openedTip.get() == &e) _openedTip.reset();
    });
    auto* rt = _anchor.Get() ? _anchor.Get() : eui::RectOf(GetGameObject());
    o.Position = rt ? rt->Position() : Vector2{0, 0};
    // Opening is announced inside OpenTip, so a handler for that state still finds OpenedTip()
    // empty.
    _openedTip = manager->OpenTip(std::move(o));
}

void UITipAnchorComponent::Close(bool force) {
    // The local copy is needed because a forced close resets _openedTip from within the call.
    if (auto t = _openedTip) t->Close(force);
}

void UITipAnchorComponent::RotateStates(const std::optional<std::string>& body, const std::optional<std::string>& header) {
    if (IsShowing())
        Close(false);
    else
        Show(body, header);
}

// The search for the window starts at the parent, so a ViewUI on this same object is not taken.
// The token is kept so that OnDisable can remove the handler, which captures this component.
void UITipAnchorComponent::OnEnable() {
    if (_showOnEnable) Show();
    // A tip inside a window closes at once when the window starts closing.
    if (auto* parent = GetGameObject()->Parent())
        if (auto* window = parent->GetComponentInParent<ViewUI>()) {
            _parentWindow = window;
            _closeToken = window->OnCloseStarted.Add([this] { Close(true); });
        }
}

void UITipAnchorComponent::OnDisable() {
    Close(true);
    // The window is held through a reference and tested first, as it may be gone before this
    // component is disabled.
    if (auto* w = _parentWindow.Get(); w && _closeToken) w->OnCloseStarted.Remove(_closeToken);
    _parentWindow = nullptr;
    _closeToken = 0;
}

// ---------------------------------------------------------------- bubble template

UITip* BuildTipBubble(GameObject* parent, const std::string& name) {
    GameObject* o = engine::InstantiateTemplate(kTipBubbleLayout, parent);
    // The result is also null when the layout loads but its root has no UITip.
    if (!o) return nullptr;
    o->SetName(name);
    return o->GetComponent<UITip>();
}

}  // namespace Zelv::UI
