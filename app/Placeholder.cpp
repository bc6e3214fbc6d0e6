/*
 * Shows a title screen by combining a template scene, drawn by the render system, with texts drawn
 * over it from a display callback. The constructor sets up rendering, builds the scene and
 * registers the callback; the destructor undoes this. DrawTexts runs from that callback, asks for
 * nothing but its arguments and the scene, and also moves and fades the scene's dots.
 */
#include "app/Placeholder.h"

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/kernel/GameObject.h"
#include "engine/kernel/Template.h"
#include "engine/kernel/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace app {
namespace {
using engine::Color;

constexpr const char* kTitle = "Rover Garage Racer";
constexpr const char* kSubtitle = "车库正在准备中… / Garage is getting ready...";
constexpr const char* kScene = "Title/TitleScreen";
}  // namespace

Placeholder::Placeholder(engine::Display& display, std::function<std::string()> status)
    : _display(display), _status(std::move(status)) {
    engine::render::RegisterRenderComponents();
    engine::render::RenderSystem::Install(display, 0);
    _scene = engine::InstantiateTemplate(kScene);
    // A failed build is only logged: _scene stays null, the texts are still drawn and the dots are
    // skipped.
    if (!_scene) engine::log::Errorf("Placeholder: the title screen {} cannot be built", kScene);
    else engine::DontDestroyOnLoad(_scene);  // it stays while the first scenes load
    // The texts after the picture.
    _callback = display.AddDrawCallback(10, [this](engine::Renderer& r) {
        // The status is asked for afresh at each draw; without a status function the text is empty
        // and its line is left out.
        DrawTexts(r, _display.DrawableSize(), engine::Time::unscaledTime, _status ? _status() : std::string());
    });
}

Placeholder::~Placeholder() {
    // The callback holds this object's pointer, so it goes first; the scene goes while the render
    // system is still installed.
    _display.RemoveDrawCallback(_callback);
    if (_scene) engine::DestroyImmediate(_scene);
    engine::render::RenderSystem::Uninstall();
}

void Placeholder::DrawTexts(engine::Renderer& r, SDL_Point size, double t, const std::string& status) {
    float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    // Sizes and offsets below are in design pixels and follow the height alone: at twice the
    // design height the title is 144 pixels.
    float s = h / engine::Display::kDesignHeight;
    float groundY = h * 0.78f;

    // Title and subtitle.
    float cx = w / 2, ty = h * 0.27f;
    engine::TextStyle title{72 * s, Color::White, engine::TextAlign::Center, engine::TextVAlign::Middle};
    engine::TextStyle shadow = title;
    shadow.color = Color(20, 10, 40, 160);
    r.DrawText(kTitle, cx + 4 * s, ty + 4 * s, shadow);
    r.DrawText(kTitle, cx, ty, title);
    engine::TextStyle sub{30 * s, Color::Hex(0xffe2b8), engine::TextAlign::Center, engine::TextVAlign::Top};
    // The area the text really took places the dots below it.
    SDL_FRect subArea = r.DrawText(kSubtitle, cx, ty + 56 * s, sub);

    // Three dots (sprites of the scene) that pulse in turn under the subtitle: placed and faded here,
    // drawn by the next frame's pass.
    if (_scene) {
        auto* cam = engine::render::Camera::Main();
        for (int i = 0; i < 3 && cam; ++i) {
            auto* dot = _scene->GetTransform()->Find("Dot" + std::to_string(i));
            auto* sprite = dot ? dot->GetGameObject()->GetComponent<engine::render::SpriteRenderer>() : nullptr;
            if (!sprite) continue;
            // A pulse lasts half a second and each dot trails the one before by 0.33 of it. fmod
            // keeps the sign, so at t = 0 the second dot gets -0.33, raised to 0.67 below, and an
            // alpha of 144. Alpha stays within 90 to 255.
            float phase = static_cast<float>(std::fmod(t * 2.0 - i * 0.33, 1.0));
            if (phase < 0) phase += 1;
            sprite->color.a = static_cast<uint8_t>(90 + 165 * (1 - phase));
            engine::Vector3 at = cam->ScreenToWorldPoint({cx + (static_cast<float>(i) - 1) * 22 * s, subArea.y + subArea.h + 26 * s, 0});
            dot->SetPosition({at.x, at.y, 0});
        }
    }

    // What the game is doing, on the dark band over the road.
    if (!status.empty()) {
        // At a height of 720 the ground starts at about 562, the band at about 660, and the text
        // is centred near 690.
        float bandY = groundY + (h - groundY) * 0.62f;
        engine::TextStyle line{24 * s, Color::Hex(0xf6e7c8), engine::TextAlign::Center, engine::TextVAlign::Middle};
        r.DrawText(status, cx, bandY + (h - bandY) * 0.5f, line);
    }
}

}  // namespace app
