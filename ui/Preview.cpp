/*
 * Builds one layout without a window, runs it for a number of simulated frames and reads the drawn
 * result back as an image. RenderPreview first sets engine-wide state (renderer, screen size,
 * insets, UI system), then builds the layout, applies the options and draws, and finally undoes
 * that state. Problems met after the setup are kept in a string instead of being returned at once,
 * so control still reaches the teardown. As that state is shared with the rest of the engine, two
 * previews must not overlap.
 */
#include "ui/Preview.h"

#include "engine/base/EnumNames.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Template.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/LoopInstall.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "ui/FlowBridge.h"
#include "ui/UIManager.h"

namespace Zelv::UI {

std::optional<engine::Image> RenderPreview(const PreviewOptions& o, std::string* error) {
    auto fail = [&](std::string e) -> std::optional<engine::Image> {
        if (error) *error = std::move(e);
        return std::nullopt;
    };
    engine::DisplayOptions d;
    d.backend = engine::DisplayBackend::Surface;
    d.width = o.width, d.height = o.height;
    std::string openError;
    auto display = engine::Display::Open(d, &openError);
    // Returning here needs no teardown, because no engine-wide state has been set yet.
    if (!display) return fail("cannot open the software renderer: " + openError);
    engine::render::RenderSystem::SetRenderer(&display->GetRenderer());
    engine::ui::Screen::SetSizeOverride(engine::Vector2{float(o.width), float(o.height)});
    engine::ui::Screen::SetSafeAreaInsets(o.insets[0], o.insets[1], o.insets[2], o.insets[3]);
        EnsureTweensInLoop();
    engine::ui::UiSystem::Install();
    RegisterComponents();

    std::optional<engine::Image> result;
    std::string problem;
    {
        std::string loadError;
        const engine::Template* t = engine::Templates::Load(o.address, &loadError);
        engine::GameObject* root = t ? engine::Instantiate(t) : nullptr;
        if (!root) {
            problem = "cannot build " + o.address + ": " + loadError;
        } else {
            // The show loop below compares root->Name() with a path, so the instance has to carry
            // the template root's own name.
            root->SetName(t->Root()->Name());
            if (!root->GetComponentInChildren<engine::ui::Canvas>(true)) {
                // A piece of interface (a bar, a slot, a bubble) is drawn on a canvas of the
                // game's reference size, as the interface would hold it.
                auto* canvas = engine::GameObject::Create("PreviewCanvas");
                canvas->AddComponent<engine::ui::RectTransform>();
                canvas->AddComponent<engine::ui::Canvas>();
                auto* scaler = canvas->AddComponent<engine::ui::CanvasScaler>();
                scaler->uiScaleMode = engine::ui::ScaleMode::ScaleWithScreenSize;
                scaler->referenceResolution = {1280, 720};
                scaler->matchWidthOrHeight = 1;
                root->SetParent(canvas, false);
            }
            for (const auto& path : o.show) {
                // The search starts at the root, so the first path segment is dropped:
                // "Interface/CurtainCanvas/Default" looks for "CurtainCanvas/Default". Without a
                // slash, find gives npos, npos + 1 wraps to 0 and the whole path is used. The
                // parents between the target and the root are switched on along with it.
                engine::GameObject* target = root->Name() == path ? root : root->FindChild(path.substr(path.find('/') + 1));
                if (!target) problem = "no object " + path;
                else
                    for (auto* x = target; x && x != root; x = x->Parent()) x->SetActive(true);
            }
            for (const auto& path : o.hide)
                if (auto* target = root->FindChild(path.substr(path.find('/') + 1))) target->SetActive(false);
            if (!o.window.empty()) {
                auto id = engine::EnumParse<Flow::UiWindows>(o.window);
                auto* manager = root->GetComponentInChildren<UIManager>(true);
                if (!id) problem = "unknown window " + o.window;
                else if (!manager || !manager->OpenWindow(*id, nullptr, false, true)) problem = "no window " + o.window;
            }
            if (o.prepare) o.prepare(root);
            // At 60 steps a second, 0.5 seconds gives 30 frames; 0 still gives one.
            int frames = std::max(1, int(o.seconds * 60));
            for (int i = 0; i < frames; ++i) engine::Loop::Frame(1.0 / 60);
            // A recorded problem skips the picture, though prepare and the frames have already
            // run.
            if (problem.empty()) {
                auto& r = display->GetRenderer();
                r.Clear(engine::Color::Hex(0x141a3c));
                if (o.drawWorld) engine::render::RenderSystem::RenderFrame();
                engine::ui::UiSystem::DrawAll(r);
                result = r.ReadPixels();
                if (!result) problem = "the renderer gave no pixels";
            }
        }
    }
    // Reached with or without a recorded problem. The render system is detached before
    // display.reset(), as it was given a pointer to the display's renderer.
    engine::Loop::Reset();
    engine::ui::EventSystem::Instance().Reset();
    engine::ui::UiSystem::Uninstall();
    engine::render::RenderSystem::SetRenderer(nullptr);
    engine::ui::Screen::Reset();
    display.reset();
    if (!problem.empty()) return fail(problem);
    return result;
}

}  // namespace Zelv::UI
