/*
 * Adapts canvases and panels to the screen's size and safe area. ResolutionChangeChecker polls the
 * safe area each update; on a change it rewrites the reference resolution of its scalers and then
 * raises SafeAreaChanged. Enabled containers listen to that event and lay themselves out again
 * through the virtual ApplySafeArea. CanvasScalerOverrider stands apart from this path and works
 * only when Rescale is called.
 */
#include "ui/ScreenFitting.h"

#include "engine/kernel/GameObject.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Zelv::UI {

using engine::Vector2;
using engine::ui::Rect;
using engine::ui::Screen;

namespace Universal {

void ResolutionChangeChecker::DeclareFields(engine::Fields<ResolutionChangeChecker>& f) {
    f.Add("_overlayCanvasScaler", &ResolutionChangeChecker::_overlayCanvasScaler)
        .Add("_ssCameraCanvasScaler", &ResolutionChangeChecker::_ssCameraCanvasScaler)
        .Add("_tutorialHandCanvasScaler", &ResolutionChangeChecker::_tutorialHandCanvasScaler)
        .Add("_tutorialShadowCanvasScaler", &ResolutionChangeChecker::_tutorialShadowCanvasScaler);
}

Rect ResolutionChangeChecker::CurrentSafeArea() { return Screen::SafeArea(); }

// Keeps the overlay scaler's authored resolution before Check overwrites it. Check starts from
// this default each time, so repeated changes do not add up. Without an overlay scaler the
// header's 1920x1080 stays.
void ResolutionChangeChecker::Awake() {
    if (auto* s = _overlayCanvasScaler.Get()) _defaultReferenceResolution = s->referenceResolution;
    _currentReferenceResolution = _defaultReferenceResolution;
}

void ResolutionChangeChecker::Update() { Check(); }

void ResolutionChangeChecker::Check() {
    Rect safe = Screen::SafeArea();
    // An unchanged area ends the step here, so the scalers and listeners are touched only on a
    // change.
    if (safe == _currentSafeArea) return;
    _currentSafeArea = safe;
    Vector2 screen = Screen::Size();
    _currentScreenResolution = screen;
    // Each axis grows by the area's offset plus the size lost to the insets. With a 2400x1080
    // screen and a safe area at x 100 that is 2200 wide and full height, the default 1920x1080
    // becomes 1920 + 100 + 200 = 2220 by 1080.
    Vector2 r{_defaultReferenceResolution.x + safe.x + (screen.x - safe.width),
              _defaultReferenceResolution.y + safe.y + (screen.y - safe.height)};
    for (auto* s : {_overlayCanvasScaler.Get(), _ssCameraCanvasScaler.Get(), _tutorialHandCanvasScaler.Get(),
                    _tutorialShadowCanvasScaler.Get()})
        if (s) {
            s->referenceResolution = r;
            s->Apply();
        }
    // Stored before the event is raised, because RectWithOutsideSafeAreaUI reads it back through
    // CurrentReferenceResolution() while handling the event.
    _currentReferenceResolution = r;
    SafeAreaChanged.Invoke(safe);
}

void SafeAreaContainerUI::DeclareFields(engine::Fields<SafeAreaContainerUI>& f) {
    f.Add("_ignoreWidth", &SafeAreaContainerUI::_ignoreWidth).Add("_ignoreHeight", &SafeAreaContainerUI::_ignoreHeight);
}

void SafeAreaContainerUI::OnEnable() {
    auto* checker = ResolutionChangeChecker::Instance();
    Rect safe = Screen::SafeArea();
    // Catches up with a change that happened while the component was disabled and not listening.
    if (!(safe == _currentSafeArea)) {
        _currentSafeArea = safe;
        ApplySafeArea();
    }
    if (checker) {
        // The handler goes through a Ref and tests it, rather than using a raw this pointer. The
        // token is kept so that OnDisable can remove this very handler.
        engine::Ref<SafeAreaContainerUI> self(this);
        _token = checker->SafeAreaChanged.Add([self](Rect area) {
            if (auto* c = self.Get()) {
                c->_currentSafeArea = area;
                c->ApplySafeArea();
            }
        });
    }
}

void SafeAreaContainerUI::OnDisable() {
    if (_token)
        if (auto* checker = ResolutionChangeChecker::Instance()) checker->SafeAreaChanged.Remove(_token);
    // Zero means not subscribed; it is set even when the checker no longer exists.
    _token = 0;
}

void SafeAreaContainerUI::ApplySafeArea() {
    auto* r = GetComponent<engine::ui::RectTransform>();
    Vector2 screen = Screen::Size();
    if (r && screen.x > 0 && screen.y > 0) {
        Vector2 mn = r->anchorMin, mx = r->anchorMax;
        // Anchors are fractions of the screen: a safe area from 100 to 1900 on a 2000 pixel wide
        // screen gives 0.05 and 0.95. An ignored axis keeps the anchors it had.
        if (!_ignoreWidth) mn.x = _currentSafeArea.xMin() / screen.x, mx.x = _currentSafeArea.xMax() / screen.x;
        if (!_ignoreHeight) mn.y = _currentSafeArea.yMin() / screen.y, mx.y = _currentSafeArea.yMax() / screen.y;
        r->SetAnchors(mn, mx);
    }
    OnViewRescale.Invoke();
}

void RectWithOutsideSafeAreaUI::DeclareFields(engine::Fields<RectWithOutsideSafeAreaUI>& f) {
    f.Include<SafeAreaContainerUI>().Add("_sourceRect", &RectWithOutsideSafeAreaUI::_sourceRect);
}

void RectWithOutsideSafeAreaUI::ApplySafeArea() {
    auto* r = GetComponent<engine::ui::RectTransform>();
    auto* source = _sourceRect.Get();
    auto* checker = ResolutionChangeChecker::Instance();
    float w = float(Screen::Width());
    if (!r || !source || !checker || w <= 0) return;
    // The source's pivot picks the edge: 0 takes the left edge of the safe area, any other value
    // the right one.
    float edge = source->pivot.x == 0 ? _currentSafeArea.xMin() : _currentSafeArea.xMax();
    Vector2 ref = checker->CurrentReferenceResolution();
    // The edge's share of the screen width is scaled by the diagonal of the reference resolution.
    // For 1920x1080 the diagonal is about 2203, so an edge at 100 of 2000 pixels adds about 110 to
    // the source's width.
    float width = std::sqrt(ref.x * ref.x + ref.y * ref.y) * edge / w + source->sizeDelta.x;
    r->SetSizeDelta({width, r->sizeDelta.y});
}

}  // namespace Universal

void CanvasScalerOverrider::DeclareFields(engine::Fields<CanvasScalerOverrider>& f) {
    f.Add("_overrideReferenceSizeDelta", &CanvasScalerOverrider::_overrideReferenceSizeDelta)
        .Add("_rootCanvasReferenceSizeDelta", &CanvasScalerOverrider::_rootCanvasReferenceSizeDelta)
        .Add("_stretchByWidth", &CanvasScalerOverrider::_stretchByWidth)
        .Add("_stretchByHeight", &CanvasScalerOverrider::_stretchByHeight)
        .Add("_fitInParentRect", &CanvasScalerOverrider::_fitInParentRect);
}

void CanvasScalerOverrider::Awake() {
    _rect = GetComponent<engine::ui::RectTransform>();
    _parentRect = _rect.Get() ? _rect.Get()->Parent() : nullptr;
}

void CanvasScalerOverrider::Rescale() {
    float sw = float(Screen::Width()), sh = float(Screen::Height());
    if (sh <= 0 || _overrideReferenceSizeDelta.y <= 0 || _overrideReferenceSizeDelta.x <= 0) return;
    float a = sw / sh;
    float ow = _overrideReferenceSizeDelta.x, oh = _overrideReferenceSizeDelta.y, rw = _rootCanvasReferenceSizeDelta.x;
    float ra = ow / oh;
    float lo = std::min(rw / ow, 1.f), hi = std::max(rw / ow, 1.f);
    // The scale follows the screen aspect relative to the panel's, held between 1 and the ratio of
    // the two reference widths. With the defaults those limits are 1920 / 2267 = 0.847 and 1, so a
    // 4:3 screen (1.333 / 1.771 = 0.753) is held at 0.847.
    float s = std::clamp(a / ra, lo, hi);
    ScaleFactor = s;
    GetTransform()->SetLocalScale({s, s, 0});
    // Stretching only enlarges: at aspect 2 the default width 2267 becomes 2 * 1280 = 2560, while
    // a narrower screen keeps 2267.
    float w = _stretchByWidth ? std::max(ow, a * ow / ra) : ow;
    float h = _stretchByHeight ? std::max(oh, oh * ra / a) : oh;
    auto* r = _rect.Get() ? _rect.Get() : GetComponent<engine::ui::RectTransform>();
    if (!r) return;
    if (_fitInParentRect && s > 0) {
        // The cached parent counts only while it is still the actual parent. Its size is divided
        // by s because the panel's size is multiplied by its local scale: 1920 / 0.847 allows
        // about 2267.
        Rect p = _parentRect.Get() && _parentRect.Get() == r->Parent() ? _parentRect.Get()->GetRect() : r->ParentRect();
        w = std::min(w, p.width / s);
        h = std::min(h, p.height / s);
    }
    r->SetSizeDelta({w, h});
}

Vector2 RectTransformHelper::GetRectTransformCenter(const engine::ui::RectTransform* rect) {
    if (!rect) return {0, 0};
    Vector2 size = rect->GetRect().Size();
    // The local point is measured from the pivot, so a 200 wide rect with pivot 0 has its centre
    // at x 100, and with pivot 0.5 at 0.
    return rect->TransformPoint({size.x * (0.5f - rect->pivot.x), size.y * (0.5f - rect->pivot.y)});
}

float Vector3Helper::GetRandomBetweenXY(Vector2 v) {
    // The fixed seed gives the same sequence of draws on each run, shared by all callers.
    static std::mt19937 rng{12345u};
    float lo = std::min(v.x, v.y), hi = std::max(v.x, v.y);
    if (lo == hi) return lo;
    // The distribution excludes its upper bound, so the bound is moved one float up to let hi
    // itself be drawn; the min below holds the result at hi if rounding reaches that bound.
    std::uniform_real_distribution<float> d(lo, std::nextafter(hi, hi + 1));
    return std::min(d(rng), hi);
}

}  // namespace Zelv::UI
