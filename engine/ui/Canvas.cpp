/*
 * Tracks the enabled canvases, finds a canvas's root and scale, and folds canvas groups into one
 * state. A scaler writes its factor into the canvas on its own object, and nested canvases read
 * the root's factor by walking up the parents. The enabled list is shared by the enable and
 * disable hooks and by All.
 */
#include "engine/ui/Canvas.h"

#include "engine/kernel/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
std::vector<Canvas*>& EnabledCanvases() {
    static std::vector<Canvas*> all;
    return all;
}
}  // namespace

void Canvas::DeclareFields(Fields<Canvas>& f) {
    f.Add("renderMode", &Canvas::renderMode)
        .Add("sortingLayerName", &Canvas::sortingLayerName)
        .Add("sortingOrder", &Canvas::sortingOrder)
        .Add("overrideSorting", &Canvas::overrideSorting)
        .Add("planeDistance", &Canvas::planeDistance);
}

bool Canvas::IsRootCanvas() const {
    auto* go = GetGameObject();
    // The walk starts at the parent, so a canvas never counts itself; one without an object is a
    // root.
    for (GameObject* o = go ? go->Parent() : nullptr; o; o = o->Parent())
        if (ExactComponent<Canvas>(o)) return false;
    return true;
}

Canvas* Canvas::RootCanvas() {
    Canvas* root = this;
    // Overwriting on every match leaves the topmost canvas.
    for (GameObject* o = GetGameObject()->Parent(); o; o = o->Parent())
        if (auto* c = ExactComponent<Canvas>(o)) root = c;
    return root;
}

float Canvas::ScaleFactor() const {
    if (IsRootCanvas()) return _scaleFactor;
    return const_cast<Canvas*>(this)->RootCanvas()->_scaleFactor;
}

void Canvas::OnEnable() { EnabledCanvases().push_back(this); }
void Canvas::OnDisable() {
    auto& v = EnabledCanvases();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}
// This is the live list, so enabling or disabling a canvas while iterating over it invalidates the
// iterators.
const std::vector<Canvas*>& Canvas::All() { return EnabledCanvases(); }

void CanvasScaler::DeclareFields(Fields<CanvasScaler>& f) {
    f.Add("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Add("referenceResolution", &CanvasScaler::referenceResolution)
        .Add("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight)
        .Add("scaleFactor", &CanvasScaler::scaleFactor);
}

float CanvasScaler::ComputeScale(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    // The logarithms below need positive ratios.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1;
    float lw = std::log2(screen.x / referenceResolution.x), lh = std::log2(screen.y / referenceResolution.y);
    float m = math::Clamp01(matchWidthOrHeight);
    // For a 1920x1080 reference and a 3840x1080 screen, lw is 1 and lh is 0: a match of 0.5 gives
    // 2^0.5, about 1.41, where a linear blend would give 1.5.
    return std::pow(2.f, lw + (lh - lw) * m);
}

void CanvasScaler::Apply() {
    if (auto* c = ExactComponent<Canvas>(GetGameObject())) c->SetScaleFactor(ComputeScale(Screen::Size()));
}

void CanvasGroup::DeclareFields(Fields<CanvasGroup>& f) {
    f.Add("alpha", &CanvasGroup::alpha)
        .Add("interactable", &CanvasGroup::interactable)
        .Add("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Add("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

GroupState GroupStateOf(const GameObject* o) {
    GroupState s;
    for (; o; o = o->Parent()) {
        for (Component* c : o->Components()) {
            auto* g = dynamic_cast<CanvasGroup*>(c);
            if (!g || !g->Enabled()) continue;
            s.alpha *= g->alpha;
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            // Later groups on this same object are skipped too, not just those of its parents.
            if (g->ignoreParentGroups) return s;
        }
        // Tested after the object's components, so groups on the root canvas itself still count.
        if (auto* canvas = ExactComponent<Canvas>(o); canvas && canvas->IsRootCanvas()) break;
    }
    return s;
}

}  // namespace engine::ui
