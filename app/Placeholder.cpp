#include "app/Placeholder.h"

#include "engine/base/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace app {
namespace {
using engine::Color;

constexpr const char* kTitle = "Rover Garage Racer";
constexpr const char* kSubtitle = "车库正在准备中… / Garage is getting ready...";

// Small deterministic generator, so the skyline is the same every frame and every run.
struct Lcg {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

void Skyline(engine::Renderer& r, float w, float groundY, float s, uint32_t seed, float minH, float maxH, Color body,
             Color window, float windowChance) {
    Lcg rng{seed};
    float x = -20 * s;
    while (x < w) {
        float bw = (50 + 90 * rng.Next()) * s;
        float bh = (minH + (maxH - minH) * rng.Next()) * s;
        SDL_FRect b{x, groundY - bh, bw, bh};
        r.FillRect(b, body);
        if (rng.Next() < 0.35f) r.FillRect({x + bw * 0.4f, b.y - 18 * s, 4 * s, 18 * s}, body);  // antenna
        float cell = 14 * s;
        for (float wy = b.y + 10 * s; wy + cell < groundY - 8 * s; wy += cell + 6 * s)
            for (float wx = x + 8 * s; wx + cell < x + bw - 6 * s; wx += cell + 6 * s)
                if (rng.Next() < windowChance) r.FillRect({wx, wy, cell * 0.7f, cell}, window);
        x += bw + (4 + 10 * rng.Next()) * s;
    }
}

void Rover(engine::Renderer& r, float cx, float groundY, float s, double t) {
    float bounce = static_cast<float>(std::sin(t * 6.0)) * 1.5f * s;
    float wheelR = 18 * s;
    float bodyY = groundY - wheelR * 2 - 20 * s + bounce;
    r.FillRect({cx - 70 * s, bodyY, 140 * s, 26 * s}, Color::Hex(0xe8543d));          // chassis
    r.FillRect({cx - 20 * s, bodyY - 30 * s, 56 * s, 30 * s}, Color::Hex(0xf2c14e));   // cab
    r.FillRect({cx - 10 * s, bodyY - 24 * s, 22 * s, 16 * s}, Color::Hex(0x9fd8ef));   // window
    r.FillRect({cx - 70 * s, bodyY + 20 * s, 140 * s, 6 * s}, Color::Hex(0x8c2f24));   // skirt
    r.DrawLine({cx + 36 * s, bodyY - 30 * s}, {cx + 46 * s, bodyY - 58 * s}, Color::Hex(0x2b2b3a), 3 * s);  // aerial
    r.FillCircle({cx + 46 * s, bodyY - 60 * s}, 4 * s, Color::Hex(0xff6b6b));
    for (float wx : {cx - 45 * s, cx + 45 * s}) {
        SDL_FPoint c{wx, groundY - wheelR};
        r.FillCircle(c, wheelR, Color::Hex(0x22222e));
        r.FillCircle(c, wheelR * 0.45f, Color::Hex(0xb8b8c8));
        float a = static_cast<float>(t * 4.0);
        r.DrawLine({c.x - std::cos(a) * wheelR * 0.8f, c.y - std::sin(a) * wheelR * 0.8f},
                   {c.x + std::cos(a) * wheelR * 0.8f, c.y + std::sin(a) * wheelR * 0.8f}, Color::Hex(0x55556a), 2 * s);
    }
}
}  // namespace

Placeholder::Placeholder(engine::Display& display, std::function<std::string()> status)
    : _display(display), _status(std::move(status)) {
    _callback = display.AddDrawCallback(0, [this](engine::Renderer& r) {
        Draw(r, _display.DrawableSize(), engine::Time::unscaledTime, _status ? _status() : std::string());
    });
}

Placeholder::~Placeholder() { _display.RemoveDrawCallback(_callback); }

void Placeholder::Draw(engine::Renderer& r, SDL_Point size, double t, const std::string& status) {
    float w = static_cast<float>(size.x), h = static_cast<float>(size.y);
    float s = h / engine::Display::kDesignHeight;
    float groundY = h * 0.78f;

    // Sky: night blue at the top to a warm band at the horizon.
    r.FillGradient({0, 0, w, groundY * 0.55f}, Color::Hex(0x141a3c), Color::Hex(0x3b2f6b));
    r.FillGradient({0, groundY * 0.55f, w, groundY * 0.45f + 1}, Color::Hex(0x3b2f6b), Color::Hex(0xf39a5a));
    Lcg stars{7};
    for (int i = 0; i < 60; ++i) {
        float x = stars.Next() * w, y = stars.Next() * groundY * 0.45f;
        float twinkle = 0.6f + 0.4f * static_cast<float>(std::sin(t * 2.0 + i));
        float d = (stars.Next() < 0.2f ? 3.f : 2.f) * s;
        r.FillRect({x, y, d, d}, Color(255, 244, 214, static_cast<uint8_t>(200 * twinkle)));
    }
    // A low sun just above the far roofs.
    SDL_FPoint sun{w * 0.8f, groundY - 215 * s};
    r.FillCircle(sun, 95 * s, Color(255, 200, 130, 50));
    r.FillCircle(sun, 72 * s, Color(255, 214, 140, 90));
    r.FillCircle(sun, 52 * s, Color::Hex(0xffd98a));

    Skyline(r, w, groundY, s, 11, 80, 200, Color::Hex(0x4a3a74), Color(255, 220, 150, 70), 0.15f);
    Skyline(r, w, groundY, s, 23, 40, 130, Color::Hex(0x2a2046), Color(255, 208, 110, 220), 0.3f);

    // Ground and road.
    r.FillRect({0, groundY, w, h - groundY}, Color::Hex(0x1c1626));
    r.FillRect({0, groundY, w, 4 * s}, Color::Hex(0x3c3150));
    float dash = 60 * s, gap = 40 * s;
    float offset = std::fmod(static_cast<float>(t) * 120.f * s, dash + gap);
    for (float x = -offset; x < w; x += dash + gap) r.FillRect({x, groundY + (h - groundY) * 0.5f, dash, 5 * s}, Color::Hex(0xf2c14e));

    // The garage with its door half open, and the rover waiting in front.
    float gx = w * 0.12f, gw = 260 * s, gh = 150 * s;
    r.FillRect({gx, groundY - gh, gw, gh}, Color::Hex(0x5a4b7a));
    r.FillRect({gx - 10 * s, groundY - gh - 14 * s, gw + 20 * s, 16 * s}, Color::Hex(0x7a6a9e));
    r.FillRect({gx + 30 * s, groundY - gh + 30 * s, gw - 60 * s, gh - 30 * s}, Color::Hex(0xffcf7a));
    for (float y = groundY - gh + 30 * s; y < groundY - gh * 0.55f; y += 12 * s)
        r.FillRect({gx + 30 * s, y, gw - 60 * s, 9 * s}, Color::Hex(0x9a8ab8));
    Rover(r, gx + gw + 140 * s, groundY, s, t);

    // Title and subtitle.
    float cx = w / 2, ty = h * 0.27f;
    engine::TextStyle title{72 * s, Color::White, engine::TextAlign::Center, engine::TextVAlign::Middle};
    engine::TextStyle shadow = title;
    shadow.color = Color(20, 10, 40, 160);
    r.DrawText(kTitle, cx + 4 * s, ty + 4 * s, shadow);
    r.DrawText(kTitle, cx, ty, title);
    engine::TextStyle sub{30 * s, Color::Hex(0xffe2b8), engine::TextAlign::Center, engine::TextVAlign::Top};
    SDL_FRect subArea = r.DrawText(kSubtitle, cx, ty + 56 * s, sub);

    // Three dots that pulse in turn under the subtitle.
    for (int i = 0; i < 3; ++i) {
        float phase = static_cast<float>(std::fmod(t * 2.0 - i * 0.33, 1.0));
        if (phase < 0) phase += 1;
        uint8_t a = static_cast<uint8_t>(90 + 165 * (1 - phase));
        r.FillCircle({cx + (static_cast<float>(i) - 1) * 22 * s, subArea.y + subArea.h + 26 * s}, 6 * s, Color(255, 226, 184, a));
    }

    // What the game is doing, on a dark band over the road.
    if (!status.empty()) {
        float bandY = groundY + (h - groundY) * 0.62f;
        r.FillRect({0, bandY, w, h - bandY}, Color(12, 8, 24, 200));
        engine::TextStyle line{24 * s, Color::Hex(0xf6e7c8), engine::TextAlign::Center, engine::TextVAlign::Middle};
        r.DrawText(status, cx, bandY + (h - bandY) * 0.5f, line);
    }
}

}  // namespace app
