/*
 * Gathers the faults of an interface layout as readable lines. A walk over the whole tree counts
 * window names and looks up image sprites; then the manager found under the root is asked for its
 * windows, canvas, raycaster, top panel and busy icon. Problems accumulate so one call can report
 * many, but a null root or a missing manager ends the check early, as the later steps go through
 * the manager.
 */
#include "ui/InterfaceCheck.h"

#include "engine/kernel/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprites.h"
#include "ui/UIManager.h"

#include <map>
#include <set>

namespace Zelv::UI {

namespace {
// Visits the object before its children, depth first, without testing whether an object is active.
void Walk(const engine::GameObject* o, const std::function<void(const engine::GameObject*)>& fn) {
    fn(o);
    for (auto* c : o->Children()) Walk(c, fn);
}
}  // namespace

std::vector<std::string> CheckInterface(const engine::GameObject* root) {
    std::vector<std::string> problems;
    if (!root) return {"no layout"};
    std::map<std::string, int> windowNames;
    Walk(root, [&](const engine::GameObject* o) {
        for (auto* w : o->GetComponents<WindowUI>()) {
            (void)w;
            // Counted per component, so two windows on one object are reported just like two
            // objects sharing a name.
            ++windowNames[o->Name()];
        }
        for (auto* img : o->GetComponents<engine::ui::Image>())
            if (!img->sprite.empty() && !engine::ui::Sprites::Find(img->sprite))
                problems.push_back(o->Path() + ": no sprite \"" + img->sprite + "\"");
    });
    // Gives one line per repeated name: three windows with the same name make a single problem
    // that says 3.
    for (auto& [name, n] : windowNames)
        if (n > 1) problems.push_back("window name \"" + name + "\" is used by " + std::to_string(n) + " windows");

    auto* manager = root->GetComponentInChildren<UIManager>(true);
    if (!manager) {
        problems.push_back(root->Path() + ": no UIManager");
        return problems;
    }
    std::set<const WindowUI*> seen;
    // An id without a window is passed over. The insert fails when an earlier id already yielded
    // the same window, so the message names the later field of the two.
    auto check = [&](const char* field, UiWindows id, bool forced) {
        WindowUI* w = manager->GetWindowByType(id);
        if (!w) return;
        if (!seen.insert(w).second) problems.push_back(std::string(field) + ": the window is already another id's");
        if (forced && (!w->GetComponent<engine::ui::CanvasGroup>() || !w->GetComponent<UiViewAnimation>()))
            problems.push_back(w->GetGameObject()->Path() + ": opened with force, needs a canvas group and a view animation");
    };
// The field list expands this once per window field; the field's own name becomes the message
// text, and only the two reward ids are checked as forced.
#define ZELV_UI_CHECK_WINDOW(field, name) \
    check(#field, UiWindows::name, UiWindows::name == UiWindows::RewardWindow || UiWindows::name == UiWindows::RewardApply);
    ZELV_UI_WINDOW_FIELDS(ZELV_UI_CHECK_WINDOW)
#undef ZELV_UI_CHECK_WINDOW
    auto* canvas = manager->_parentCanvas.Get();
    if (!canvas) problems.push_back("UIManager._parentCanvas is not set");
    if (!manager->_rootRaycaster.Get()) problems.push_back("UIManager._rootRaycaster is not set");
    auto* bar = manager->GetTopPanel();
    if (!bar || !bar->HasCurrencyRow()) problems.push_back("UIManager._topPanel: no currency top bar");
    // The busy icon is switched on alone while the screen is blocked: everything above it must
    // already be on, and it must draw something.
    if (auto* icon = manager->_blockScreenIcon.Get()) {
        // Starts at the parent, so the icon being switched off itself is not reported.
        for (auto* o = icon->Parent(); o; o = o->Parent())
            if (!o->ActiveSelf()) problems.push_back(o->Path() + ": inactive, so the busy icon never shows while blocked");
        auto* img = icon->GetComponent<engine::ui::Image>();
        if (!img || img->sprite.empty()) problems.push_back(icon->Path() + ": the busy icon draws no sprite");
    } else {
        problems.push_back("UIManager._blockScreenIcon is not set");
    }
    return problems;
}

}  // namespace Zelv::UI
