/*
 * Holds a colour as four bytes, builds it from packed integers or unit floats, and hands it on
 * packed or as SDL's struct.
 */
#pragma once
// An 8-bit RGBA colour, as the renderer takes it.
#include <SDL2/SDL_pixels.h>

#include <algorithm>
#include <cstdint>

namespace engine {

struct Color {
    uint8_t r = 255, g = 255, b = 255, a = 255;

    constexpr Color() = default;
    constexpr Color(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_ = 255) : r(r_), g(g_), b(b_), a(a_) {}

    // 0xRRGGBB (opaque) or, with hasAlpha, 0xRRGGBBAA.
    static constexpr Color Hex(uint32_t value, bool hasAlpha = false) {
        if (hasAlpha)
            return {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
        // The top byte is ignored here: 0xFF8000 gives 255, 128, 0 and full alpha.
        return {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value), 255};
    }
    // Components in 0..1, clamped.
    static constexpr Color Float(float r, float g, float b, float a = 1.f) {
        return {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
    }

    constexpr Color WithAlpha(uint8_t alpha) const { return {r, g, b, alpha}; }
    // Component-wise interpolation, t clamped to 0..1.
    static constexpr Color Lerp(Color from, Color to, float t) {
        t = std::clamp(t, 0.f, 1.f);
        // Works in float so a falling component does not wrap; 255 to 0 at t 0.5 gives 127.5,
        // rounded to 128.
        auto mix = [t](uint8_t x, uint8_t y) { return uint8_t(float(x) + (float(y) - float(x)) * t + 0.5f); };
        return {mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b), mix(from.a, to.a)};
    }

    constexpr SDL_Color Sdl() const { return {r, g, b, a}; }
    constexpr uint32_t Packed() const { return (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a; }
    friend constexpr bool operator==(Color, Color) = default;

    static const Color White, Black, Transparent;

private:
    // Clamping first keeps the cast in range; 0.5 gives 127.5, rounded to 128.
    static constexpr uint8_t ToByte(float v) { return uint8_t(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
};

// Defined outside the struct because its type is incomplete inside it; inline allows the header in
// many source files.
inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};
inline constexpr Color Color::Transparent{0, 0, 0, 0};

}  // namespace engine
