// One frame at 1280x720 under the software renderer: 2,000 sprites from two atlas pages and 50
// particle systems through the render pass, against the same quads blitted with bare SDL calls.
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Loop.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/window/Display.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace engine;
using namespace engine::render;

// Draws the same scene in two ways and times a frame of each: through the engine's render pass,
// and as a flat list of SDL texture copies. Both get the scene from Build, which creates it on the
// first call and returns the same one later, so they share the display, camera and particle state.
// The first benchmark also advances the particles inside its timed loop. The second works out
// every rectangle beforehand and times just clearing, copying and flushing.
constexpr int kSprites = 2000;
constexpr int kSystems = 50;

struct Scene {
    std::unique_ptr<Display> display;
    std::vector<SpriteRenderer*> sprites;
    std::vector<ParticleSystem*> systems;
};

// A fixed start value gives the same layout on each run of the program.
uint32_t g_rng = 12345;
float Rand() {
    // Unsigned arithmetic wraps modulo 2^32, which this generator relies on. The top 24 bits fit a
    // float exactly, so the result is at least 0 and always below 1.
    g_rng = g_rng * 1664525u + 1013904223u;
    return float(g_rng >> 8) / float(1u << 24);
}

Scene& Build() {
    static Scene s;
    // The display doubles as the sign that the scene has been built.
    if (s.display) return s;
    // Must be set before SDL's video starts, hence before Display::Open; it lets the benchmark run
    // without a screen.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    DisplayOptions o;
    o.backend = DisplayBackend::Surface;
    s.display = Display::Open(o);
    RenderSystem::SetRenderer(&s.display->GetRenderer());
    Sprites::SetAtlasDir(ROVER_BENCH_ATLAS_DIR);
    RegisterRenderComponents();
    auto* cam = GameObject::Create("Camera")->AddComponent<Camera>();
    // Half the view height, so 720 pixels show 14.4 units: 50 pixels per unit and a width of 25.6.
    // The random positions below, within 25 by 14, therefore have their centres in view.
    cam->orthographicSize = 7.2f;
    cam->GetTransform()->SetPosition({0, 0, -10});
    auto names = Sprites::Names("Bench");
    for (int i = 0; i < kSprites; ++i) {
        auto* go = GameObject::Create("s");
        go->GetTransform()->SetPosition({(Rand() - 0.5f) * 25.f, (Rand() - 0.5f) * 14.f, 0});
        auto* r = go->AddComponent<SpriteRenderer>();
        // Goes round the names in turn. The list must not be empty, since the modulo would divide
        // by zero.
        r->sprite = SpriteRef(names[size_t(i) % names.size()]);
        r->sortingOrder = r->GetSprite()->Page();  // each page on its own order, as a scene's layers would be
        s.sprites.push_back(r);
    }
    for (int i = 0; i < kSystems; ++i) {
        auto* go = GameObject::Create("fx");
        go->GetTransform()->SetPosition({(Rand() - 0.5f) * 24.f, (Rand() - 0.5f) * 13.f, 0});
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->sprite = SpriteRef("BenchFx/dot");
        ps->sortingOrder = 5;
        ps->rateOverTime = 10;
        ps->startLifetime = 2;
        ps->startSpeed = MinMaxCurve::Between(0.5f, 1.5f);
        ps->startSize = MinMaxCurve::Between(0.2f, 0.5f);
        // Seeds 1 to 50: each system differs from the others but repeats between runs.
        ps->SetSeed(uint32_t(i + 1));
        ps->Play();
        // 120 steps of 1/60 s are 2 s, one full lifetime. At 10 new particles a second the count
        // has then levelled off near 20, with births replacing deaths.
        for (int k = 0; k < 120; ++k) ps->Simulate(1.f / 60);  // about 20 particles each
        s.systems.push_back(ps);
    }
    return s;
}

void BM_RenderPassFrame(benchmark::State& state) {
    Scene& s = Build();
    for (auto _ : state) {
        for (auto* ps : s.systems) ps->Simulate(1.f / 60);
        s.display->GetRenderer().Clear(Color::Black);
        RenderSystem::RenderFrame();
        // Without the flush, queued drawing could run outside the iteration that asked for it.
        SDL_RenderFlush(s.display->GetRenderer().Sdl());  // the software renderer draws what was queued
    }
    int particles = 0;
    for (auto* ps : s.systems) particles += ps->ParticleCount();
    state.counters["drawCalls"] = RenderSystem::LastFrame().drawCalls;
    state.counters["particles"] = particles;
}
BENCHMARK(BM_RenderPassFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same quads (sprites and the particles of the moment) copied one by one with SDL_RenderCopyF.
void BM_BareSdlBlits(benchmark::State& state) {
    Scene& s = Build();
    SDL_Renderer* r = s.display->GetRenderer().Sdl();
    auto* cam = Camera::Main();
    // Taken once, as the camera does not move.
    CameraView view = cam->View();
    struct Blit {
        SDL_Texture* texture;
        SDL_Rect src;
        SDL_FRect dst;
    };
    std::vector<Blit> blits;
    for (auto* sr : s.sprites) {
        const Sprite* sp = sr->GetSprite();
        Bounds2D b = sr->GetBounds();
        // World y points up and pixel y down, so the top left corner comes from the smallest x and
        // the largest y.
        SDL_FPoint tl = view.ToPixel({b.min.x, b.max.y}), br = view.ToPixel({b.max.x, b.min.y});
        blits.push_back({sp->GetTexture()->Sdl(), sp->Rect(), {tl.x, tl.y, br.x - tl.x, br.y - tl.y}});
    }
    auto dot = Sprites::Get("BenchFx/dot");
    for (auto* ps : s.systems)
        for (auto& p : ps->Particles()) {
            // Particle positions are relative to their system, so they go through its transform
            // before the camera's.
            Vector3 w = ps->GetTransform()->TransformPoint({p.position.x, p.position.y, 0});
            SDL_FPoint c = view.ToPixel({w.x, w.y});
            // Size is in world units: at 50 pixels per unit, 0.3 becomes a square of 15 pixels,
            // placed half its width left of and above the centre.
            float px = p.size * view.PixelsPerUnit();
            blits.push_back({dot->GetTexture()->Sdl(), dot->Rect(), {c.x - px / 2, c.y - px / 2, px, px}});
        }
    for (auto _ : state) {
        // SDL_RenderClear fills with the current draw colour, so black is set first.
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (auto& b : blits) SDL_RenderCopyF(r, b.texture, &b.src, &b.dst);
        SDL_RenderFlush(r);
    }
    // The 2,000 sprites plus the particles alive when the list was made, about 3,000 in all.
    state.counters["blits"] = double(blits.size());
}
BENCHMARK(BM_BareSdlBlits)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
