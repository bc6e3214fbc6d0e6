/*
 * Draws developer panels over the game with Dear ImGui. Ensure builds the context, font and SDL
 * back-ends, then hooks a draw callback on the display and an event filter on the pump; both hooks
 * do nothing while no panel is visible. One static State holds the panels, the textures and the
 * hook ids. Shutdown undoes what Ensure made but keeps the panels, so a later Ensure shows them
 * again.
 */
#include "engine/devgui/DevGui.h"

#include "engine/base/Log.h"
#include "engine/window/Display.h"
#include "engine/window/EventPump.h"
#include "engine/window/Text.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace engine::devgui {
namespace {

struct Panel {
    int id;
    std::function<bool()> visible;
    std::function<void()> draw;
};

struct State {
    bool ready = false;
    Display* display = nullptr;
    int drawId = -1;
    int filterId = -1;
    int nextPanel = 0;
    int generation = 0;
    std::vector<Panel> panels;
    std::vector<SDL_Texture*> textures;
};

State& S() {
    static State s;
    return s;
}

bool TakesEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
        case SDL_TEXTEDITING: return true;
        default: return false;
    }
}

void DrawFrame() {
    State& s = S();
    // Leaving before NewFrame keeps NewFrame and Render paired on frames that draw nothing.
    if (!s.ready || !DevGui::AnyVisible()) return;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    auto panels = s.panels;  // a panel may remove itself while it draws
    // Walks the copy, so a panel removed by an earlier one still draws this once.
    for (auto& p : panels)
        if (p.visible && p.visible() && p.draw) p.draw();
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace

bool DevGui::Ready() { return S().ready; }

namespace {
std::string& ExtraGlyphs() {
    static std::string text;
    return text;
}
}  // namespace

void DevGui::AddGlyphs(std::string_view utf8) { ExtraGlyphs() += utf8; }

bool DevGui::Ensure() {
    State& s = S();
    Display* d = Display::Current();
    if (s.ready && s.display == d) return true;
    // A display change, including to none, drops the old set-up first, because its textures belong
    // to the old renderer.
    if (s.ready) Shutdown();
    if (!d || !d->HasWindow() || !d->GetRenderer().Sdl()) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing written next to the game
    io.LogFilename = nullptr;
    if (std::filesystem::exists(text::kDefaultFontPath)) {
        // The common Chinese glyphs, with the arrows, shapes and stars that tools' labels use, and
        // the characters panels asked for (AddGlyphs).
        static ImVector<ImWchar> ranges;
        static std::string builtWith;
        // Rebuilt only when the glyphs asked for have changed; a later Ensure otherwise reuses the
        // list.
        if (ranges.empty() || builtWith != ExtraGlyphs()) {
            ImFontGlyphRangesBuilder b;
            b.AddRanges(io.Fonts->GetGlyphRangesChineseSimplifiedCommon());
            // Pairs of first and last code point, ended by the 0.
            static const ImWchar symbols[] = {0x2190, 0x21FF, 0x25A0, 0x25FF, 0x2600, 0x26FF, 0xFF00, 0xFFEF, 0};
            b.AddRanges(symbols);
            b.AddText(ExtraGlyphs().c_str());
            ranges.clear();
            b.BuildRanges(&ranges);
            builtWith = ExtraGlyphs();
        }
        // ImGui keeps the pointer to the ranges until the atlas is built, which is after this
        // returns, hence the static.
        io.Fonts->AddFontFromFileTTF(text::kDefaultFontPath, 22.0f, nullptr, ranges.Data);
    } else {
        log::Warningf("DevGui: font {} not found; the console draws Latin letters only", text::kDefaultFontPath);
        io.Fonts->AddFontDefault();
    }
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForSDLRenderer(d->Window()) || !ImGui_ImplSDLRenderer_Init(d->GetRenderer().Sdl())) {
        log::Errorf("DevGui: the SDL back-ends did not start");
        ImGui::DestroyContext();
        return false;
    }
    s.ready = true;
    s.display = d;
    s.drawId = d->AddDrawCallback(2000000, [](Renderer&) { DrawFrame(); });
    s.filterId = EventPump::AddFilter([](const SDL_Event& e) {
        // Returning true withholds the event from the game.
        if (!S().ready || !AnyVisible() || !TakesEvent(e)) return false;
        ImGui_ImplSDL2_ProcessEvent(&e);
        // Releases reach the game too, so that nothing it saw pressed stays held behind the panel.
        return e.type != SDL_KEYUP && e.type != SDL_MOUSEBUTTONUP && e.type != SDL_FINGERUP;
    });
    return true;
}

int DevGui::AddPanel(std::function<bool()> visible, std::function<void()> draw) {
    State& s = S();
    // Ids start at 1 and are not reused, since Shutdown leaves nextPanel alone.
    s.panels.push_back(Panel{++s.nextPanel, std::move(visible), std::move(draw)});
    return s.nextPanel;
}

void DevGui::RemovePanel(int id) {
    std::erase_if(S().panels, [id](const Panel& p) { return p.id == id; });
}

// Runs for events as well as frames and walks the live list, so `visible` should be cheap and must
// not add or remove panels.
bool DevGui::AnyVisible() {
    for (auto& p : S().panels)
        if (p.visible && p.visible()) return true;
    return false;
}

void* DevGui::TextureFromPng(std::string_view png) {
    State& s = S();
    if (!s.ready || !s.display || png.empty()) return nullptr;
    // Wraps the bytes without copying; they need to live only until the load below returns.
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    // The final 1 makes SDL_image close rw, on failure too.
    SDL_Texture* t = rw ? IMG_LoadTexture_RW(s.display->GetRenderer().Sdl(), rw, 1) : nullptr;
    if (!t) {
        log::Warningf("DevGui: a panel's picture cannot be read ({})", IMG_GetError());
        return nullptr;
    }
    s.textures.push_back(t);
    return t;
}

int DevGui::Generation() { return S().generation; }

void DevGui::Shutdown() {
    State& s = S();
    if (!s.ready) return;
    for (SDL_Texture* t : s.textures) SDL_DestroyTexture(t);
    s.textures.clear();
    // Holders compare this number with the one they stored to learn that their texture pointers
    // are dead.
    ++s.generation;
    // The stored pointer is only compared until it proves to be the current display, as the old
    // one may be gone.
    if (s.display && Display::Current() == s.display) s.display->RemoveDrawCallback(s.drawId);
    EventPump::RemoveFilter(s.filterId);
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    s.ready = false;
    s.display = nullptr;
    s.drawId = s.filterId = -1;
}

}  // namespace engine::devgui
