// One interface frame under the software renderer at 1280x720: 300 active graphics (30 rows of a
// sliced panel, 8 icons and a text), one text changing each frame, laid out and drawn in the render
// pass. The second case adds 33 built but inactive windows, which must cost nothing a frame.
#include "engine/base/Log.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/window/Display.h"
#include "ui/FlowBridge.h"
#include "ui/ViewUI.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

using namespace engine;
using namespace engine::ui;

// One built interface and the display it draws to. The constructor does all the set-up and draws
// once, DrawOnce renders a frame, and the destructor undoes the global state, so each benchmark
// run starts from its own scene.
struct Scene {
    std::unique_ptr<Display> display;
    Text* counter = nullptr;
    GameObject* canvas = nullptr;

    explicit Scene(int inactiveWindows, DisplayBackend backend = DisplayBackend::Surface) {
        // The last argument 0 keeps a driver that the environment already names; it has to be set
        // before the display opens.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        log::SetConsoleEnabled(false);
        DisplayOptions o;
        o.backend = backend;
        display = Display::Open(o);
        render::RenderSystem::SetRenderer(&display->GetRenderer());
        Screen::SetSizeOverride(Vector2{1280, 720});
        UiSystem::RegisterComponents();
        Zelv::UI::RegisterComponents();
        canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>()->referenceResolution = {1280, 720};
        auto* list = GameObject::Create("List", canvas);
        list->AddComponent<RectTransform>()->Stretch();
        auto* v = list->AddComponent<VerticalLayoutGroup>();
        v->spacing = 2, v->padding = {8, 8, 8, 8};
        // Each row holds one panel, 8 icons and one label, 10 graphics, so 30 rows give the 300
        // that the benchmark names promise.
        for (int row = 0; row < 30; ++row) {
            auto* r = GameObject::Create("Row", list);
            r->AddComponent<RectTransform>();
            auto* panel = r->AddComponent<engine::ui::Image>();
            panel->sprite = "UI/panel", panel->type = ImageType::Sliced;
            auto* h = r->AddComponent<HorizontalLayoutGroup>();
            // Without forced expansion the children keep their preferred widths: 8 icons of 20, a
            // label of 600 and 8 gaps of 4 come to 792, which fits the 1264 left of 1280 after the
            // list's padding.
            h->childForceExpandWidth = false, h->spacing = 4;
            for (int i = 0; i < 8; ++i) {
                auto* icon = GameObject::Create("Icon", r);
                icon->AddComponent<RectTransform>();
                icon->AddComponent<LayoutElement>()->preferredWidth = 20;
                // The two sprites alternate, so neighbouring icons in a row never share one.
                icon->AddComponent<engine::ui::Image>()->sprite = i % 2 ? "RichIcons/coins" : "RichIcons/crystals";
            }
            auto* label = GameObject::Create("Label", r);
            label->AddComponent<RectTransform>();
            label->AddComponent<LayoutElement>()->preferredWidth = 600;
            auto* t = label->AddComponent<Text>();
            t->fontSize = 16, t->text = "第 " + std::to_string(row) + " 行 · row " + std::to_string(row) + " <sprite=0>";
            // The first row's label is the text that DrawOnce rewrites; the other 29 keep the text
            // given here.
            if (row == 0) counter = t;
        }
        // windows built once and kept inactive, as the window manager holds them
        for (int i = 0; i < inactiveWindows; ++i) {
            auto* w = GameObject::Create("Window", canvas);
            w->AddComponent<RectTransform>()->Stretch();
            w->AddComponent<CanvasGroup>();
            w->AddComponent<Zelv::UI::WindowUI>();
            // Ten parts with an image and a text each: 33 windows add 330 parts and 660 graphics
            // that stay inactive.
            for (int k = 0; k < 10; ++k) {
                auto* part = GameObject::Create("Part", w);
                part->AddComponent<RectTransform>();
                part->AddComponent<engine::ui::Image>()->sprite = "UI/panel";
                part->AddComponent<Text>()->text = "window text";
            }
            w->SetActive(false);
        }
        // Frame 0 is drawn during construction, so the first layout and draw fall outside the
        // timed loop.
        DrawOnce(0);
    }
    ~Scene() {
        // The render system was given a plain pointer to the display's renderer, so it is cleared
        // before the display is destroyed.
        Loop::Reset();
        render::RenderSystem::SetRenderer(nullptr);
        Screen::Reset();
        display.reset();
    }
    void DrawOnce(int64_t frame) {
        // The number moves by 37 a frame and wraps below 100000 (frame 2702 shows 99974, frame
        // 2703 shows 11), so two successive frames never set the same text.
        counter->SetText("得分 Score " + std::to_string(frame * 37 % 100000) + "<sprite=1>");
        auto& r = display->GetRenderer();
        r.Clear(Color::Black);
        UiSystem::DrawAll(r);
    }
};

void Frame(benchmark::State& state, int inactiveWindows, DisplayBackend backend = DisplayBackend::Surface) {
    Scene scene(inactiveWindows, backend);
    int64_t frame = 0;
    // Counting starts at 1 because the constructor has already drawn frame 0.
    for (auto _ : state) scene.DrawOnce(++frame);
    // The counters are read once after the loop and describe the last frame drawn, not a sum over
    // the run.
    state.counters["graphics"] = double(UiSystem::LastStats().graphics);
    state.counters["commands"] = double(render::RenderSystem::LastFrame().commands);
    state.counters["drawCalls"] = double(render::RenderSystem::LastFrame().drawCalls);
}

void BM_Interface300Graphics(benchmark::State& state) { Frame(state, 0); }
void BM_Interface300GraphicsWith33InactiveWindows(benchmark::State& state) { Frame(state, 33); }
// The toolkit's own share: layout, text and vertices, collected and sorted, with nothing rasterised.
void BM_Interface300GraphicsNullRenderer(benchmark::State& state) { Frame(state, 0, DisplayBackend::Null); }
void BM_Interface300GraphicsNullRendererWith33InactiveWindows(benchmark::State& state) { Frame(state, 33, DisplayBackend::Null); }
BENCHMARK(BM_Interface300Graphics)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interface300GraphicsNullRenderer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interface300GraphicsNullRendererWith33InactiveWindows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Interface300GraphicsWith33InactiveWindows)->Unit(benchmark::kMicrosecond);

}  // namespace
