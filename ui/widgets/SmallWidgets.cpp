/*
 * Gives a handful of independent interface components their behaviour; they share no state with
 * each other. The timer is driven by a clock subscription that SetTime opens and that expiry,
 * ZeroTime, disabling or destruction closes. The sizing components work either inside the layout
 * passes, after marking their rect for rebuild, or once at the end of a frame. The forwarder looks
 * for a target on a click or a drag's begin and stores it, and the later drag events rely on that
 * stored object.
 */
#include "ui/widgets/SmallWidgets.h"
#include "ui/widgets/ConnectionIndicator.h"

#include "core/flow/TimeManager.h"
#include "core/toolkit/TextPresets.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Routine.h"

#include <algorithm>

namespace Zelv::UI {

namespace eui = engine::ui;
using Presets::InGameText;
using Presets::TextPresets;

// ---------------------------------------------------------------- countdown

void UITimer::DeclareFields(engine::Fields<UITimer>& f) {
    f.Add("_timer", &UITimer::_timer).Add("_label", &UITimer::_label).Add("_targetTime", &UITimer::_targetTime);
}

UITimer::UITimer() { TimerExpired.Add([] {}); }

std::string UITimer::Format(int64_t secondsLeft) {
    // Parts of the span the way a time span splits: each keeps the sign of the whole.
    const int64_t days = secondsLeft / 86400;
    // The remainders cut each part to its place: 93784 seconds give 1 day, 2 hours, 3 minutes and
    // 4 seconds.
    const int64_t hours = (secondsLeft / 3600) % 24;
    const int64_t minutes = (secondsLeft / 60) % 60;
    const int64_t seconds = secondsLeft % 60;
    // The largest unit present picks the format and smaller parts are dropped, so those 93784
    // seconds show as 1 day and 2 hours. The order of the checks matters, since hours alone would
    // lose the day.
    if (days > 0) return TextPresets::GetLocalization(InGameText::FORMAT_DAYS, days, hours);
    if (hours > 0) return TextPresets::GetLocalization(InGameText::FORMAT_HOURS, hours, minutes);
    // 59 seconds end here, while 60 go on to the next line as 1 minute and 0 seconds.
    if (minutes <= 0) return TextPresets::GetLocalization(InGameText::FORMAT_SECONDS, seconds);
    return TextPresets::GetLocalization(InGameText::FORMAT_MINUTES, minutes, seconds);
}

void UITimer::Draw(int64_t now) {
    if (auto* t = _timer.Get()) t->SetText(Format(_targetTime - now));
}

void UITimer::SetTime(int64_t targetTime, const std::string& label) {
    _targetTime = targetTime;
    if (auto* l = _label.Get()) l->SetText(label);
    // The old watch must end before a new one begins: _token holds a single subscription, and
    // overwriting it would leave the earlier handler with no way to be removed.
    EndWatch();
    auto* clock = TimeManager::Instance();
    if (clock) {
        _token = clock->RealUtcTimeChanged.Add([this](int64_t now) { OnTick(now); });
        _watching = true;
    }
    // Draws at once so the text need not wait for the next tick. Without a clock instance this is
    // the only drawing. A target already passed raises TimerExpired on a tick, not here.
    Draw(TimeManager::RealUtcTime());
}

void UITimer::ZeroTime() {
    // Stopping this way does not raise TimerExpired, and _targetTime keeps its value.
    EndWatch();
    if (auto* t = _timer.Get()) t->SetText(Format(0));
}

void UITimer::OnTick(int64_t now) {
    // The largest value would count as past any target and expire the timer at once, so such a
    // tick is dropped before it is drawn.
    if (now == MaxTime) return;
    Draw(now);
    if (_targetTime <= now) {
        TimerExpired.Invoke();
        EndWatch();
    }
}

void UITimer::EndWatch() {
    // Makes repeated calls harmless, such as a disable followed by a destroy, or an end when no
    // watch was ever opened.
    if (!_watching) return;
    _watching = false;
    if (auto* clock = TimeManager::Instance()) clock->RealUtcTimeChanged.Remove(_token);
}

// The clock's handler captures this component, so it must be removed before the component goes.
// Enabling again does not resume the count; that takes another SetTime.
void UITimer::OnDisable() { EndWatch(); }
void UITimer::OnDestroy() { EndWatch(); }

// ---------------------------------------------------------------- image sized by its sprite

void ImageNativeSize::DeclareFields(engine::Fields<ImageNativeSize>& f) { f.Add("_scaleOffset", &ImageNativeSize::_scaleOffset); }

void ImageNativeSize::SetLayout(eui::Axis axis) {
    auto* image = GetComponent<eui::Image>();
    // With no image or sprite there is no size to take: the rect stays as it is and the axis is
    // not marked as driven.
    if (!image || !image->GetSprite()) return;
    auto* rect = eui::RectOf(GetGameObject());
    if (!rect) return;
    const engine::Vector2 native = image->NativeSize();
    // A sprite 100 wide with an offset of 0.2 gives 120; an offset of 0 keeps the native size.
    const float size = (axis == eui::Axis::Horizontal ? native.x : native.y) * (1 + _scaleOffset);
    rect->SetSizeWithCurrentAnchors(axis, size);
    // The axis value is the array index, so the two axes must stay 0 and 1.
    _driven[int(axis)] = true;
}

void ImageNativeSize::OnEnable() {
    // Both flags start cleared, and the rebuild requested here sets them again for each axis that
    // really gets a size.
    _driven[0] = _driven[1] = false;
    if (auto* rect = eui::RectOf(GetGameObject())) eui::LayoutRebuilder::MarkLayoutForRebuild(rect);
}

void ImageNativeSize::OnDisable() { _driven[0] = _driven[1] = false; }

void ImageNativeSize::MaterialRequested() {
    if (auto* rect = eui::RectOf(GetGameObject())) eui::LayoutRebuilder::MarkLayoutForRebuild(rect);
}

// ---------------------------------------------------------------- mask child

void MaskChild::DeclareFields(engine::Fields<MaskChild>& f) {
    f.Add("_isAffectingParentMask", &MaskChild::_isAffectingParentMask);
}

void MaskChild::SetIsAffectingParentMask(bool value) {
    _isAffectingParentMask = value;
    ++_rebuilds;
}

StencilDraw MaskChild::GetModifiedMaterial(int baseStencil) const {
    StencilDraw d;
    d.stencil = baseStencil;
    // A base of 1 keeps reference 1 and gains both flags; a base of 0 returns the defaults.
    if (baseStencil != 0 && _isAffectingParentMask) d.alwaysPass = d.replace = true;
    return d;
}

// ---------------------------------------------------------------- localised text

void UITextLocalization::DeclareFields(engine::Fields<UITextLocalization>& f) {
    f.Add("_text", &UITextLocalization::_text).Add("_textEnum", &UITextLocalization::_textEnum);
}

// The text is looked up at the moment of the call, so a change of language shows after the next
// enable or SetTextEnum.
void UITextLocalization::Apply() {
    if (auto* t = _text.Get()) t->SetText(TextPresets::GetLocalization(_textEnum));
}

void UITextLocalization::SetTextEnum(InGameText key) {
    _textEnum = key;
    Apply();
}

void UITextLocalization::OnEnable() { Apply(); }

// ---------------------------------------------------------------- resize by another rect

void ResizeByAnotherRectUI::DeclareFields(engine::Fields<ResizeByAnotherRectUI>& f) {
    f.Add("_sourceRect", &ResizeByAnotherRectUI::_sourceRect).Add("_targetRect", &ResizeByAnotherRectUI::_targetRect);
}

void ResizeByAnotherRectUI::OnEnable() {
    StartRoutine([](ResizeByAnotherRectUI* self) -> engine::Routine {
        co_await engine::WaitForEndOfFrame{};
        auto* source = self->_sourceRect.Get();
        auto* target = self->_targetRect.Get();
        if (!source || !target) co_return;
        // The size is copied before either write, so the height stays the measured one even if
        // setting the target's width changes the source.
        const engine::Vector2 size = source->Size();
        target->SetSizeWithCurrentAnchors(eui::Axis::Horizontal, size.x);
        target->SetSizeWithCurrentAnchors(eui::Axis::Vertical, size.y);
    }(this));
}

// ---------------------------------------------------------------- raycast forwarder

void UIRaycastForwarder::DeclareFields(engine::Fields<UIRaycastForwarder>& f) {
    f.Add("_ignoreObjects", &UIRaycastForwarder::_ignoreObjects);
}

engine::GameObject* UIRaycastForwarder::Search(const eui::PointerEventData& e) {
    // The hits are kept in a member that each search overwrites.
    raycastHits = eui::EventSystem::Instance().RaycastAll(e.position);
    // Its own object is never a target, listed or not: forwarding to itself would never end.
    std::erase_if(raycastHits, [this](const eui::RaycastResult& hit) {
        return hit.gameObject == GetGameObject() || std::any_of(_ignoreObjects.begin(), _ignoreObjects.end(),
                           [&](const engine::Ref<engine::GameObject>& o) { return o.Get() == hit.gameObject; });
    });
    // Ascending depth: the first is the lowest of the hits drawn in its canvas.
    std::stable_sort(raycastHits.begin(), raycastHits.end(),
                     [](const eui::RaycastResult& a, const eui::RaycastResult& b) { return a.depth < b.depth; });
    // Hits at depths 7, 3 and 5 give the one at 3; equal depths keep the raycast's order. Null
    // means nothing lies underneath.
    return raycastHits.empty() ? nullptr : raycastHits.front().gameObject;
}

void UIRaycastForwarder::OnPointerClick(eui::PointerEventData& e) {
    // Stored even when null, so an earlier target does not linger.
    _targetGO = Search(e);
    if (auto* t = _targetGO.Get())
        eui::events::Execute<eui::IPointerClickHandler>(t, [&](eui::IPointerClickHandler& h) { h.OnPointerClick(e); });
}

void UIRaycastForwarder::OnBeginDrag(eui::PointerEventData& e) {
    // This target serves the whole drag. OnDrag and OnEndDrag do not search again, so the object
    // keeps receiving events after the pointer has left it.
    _targetGO = Search(e);
    if (auto* t = _targetGO.Get())
        eui::events::Execute<eui::IBeginDragHandler>(t, [&](eui::IBeginDragHandler& h) { h.OnBeginDrag(e); });
}

void UIRaycastForwarder::OnDrag(eui::PointerEventData& e) {
    if (auto* t = _targetGO.Get()) eui::events::Execute<eui::IDragHandler>(t, [&](eui::IDragHandler& h) { h.OnDrag(e); });
}

void UIRaycastForwarder::OnEndDrag(eui::PointerEventData& e) {
    // The target is not cleared here: Target() goes on returning it until the next click or drag
    // begin.
    if (auto* t = _targetGO.Get())
        eui::events::Execute<eui::IEndDragHandler>(t, [&](eui::IEndDragHandler& h) { h.OnEndDrag(e); });
}

void RegisterSmallWidgets() {
    engine::RegisterComponent<UITimer>("UITimer");
    engine::RegisterComponent<ImageNativeSize>("ImageNativeSize");
    engine::RegisterComponent<MaskChild>("MaskChild");
    // This class is not declared in SmallWidgets.h; the include of ConnectionIndicator.h serves
    // this registration.
    engine::RegisterComponent<UIConnectionProblemController>("UIConnectionProblemController");
    engine::RegisterComponent<UITextLocalization>("UITextLocalization");
    engine::RegisterComponent<ResizeByAnotherRectUI>("ResizeByAnotherRectUI");
    engine::RegisterComponent<UIRaycastForwarder>("UIRaycastForwarder");
}

}  // namespace Zelv::UI
