#pragma once
// Small value types the tween engine animates on its own: 2D and 3D vectors and an RGBA colour
// with float channels (0..1). Any other type with +, - and * float (the object model's vectors,
// for one) can be tweened as well; see Tweens::To.
#include <cmath>

namespace engine::tween {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    friend constexpr bool operator==(Vec2, Vec2) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3& operator+=(const Vec3& o) { return *this = *this + o; }
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// Channels in 0..1 (not clamped while tweening: an overshooting ease may leave the range).
struct ColorF {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr ColorF() = default;
    constexpr ColorF(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr ColorF operator+(const ColorF& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr ColorF operator-(const ColorF& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr ColorF operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    ColorF& operator+=(const ColorF& o) { return *this = *this + o; }
    friend constexpr bool operator==(const ColorF&, const ColorF&) = default;

    constexpr ColorF WithAlpha(float alpha) const { return {r, g, b, alpha}; }
    static constexpr ColorF Lerp(const ColorF& a, const ColorF& b, float t) { return a + (b - a) * t; }
    // 0xRRGGBB, opaque.
    static constexpr ColorF Hex(unsigned rgb) {
        return {float((rgb >> 16) & 0xFF) / 255.f, float((rgb >> 8) & 0xFF) / 255.f, float(rgb & 0xFF) / 255.f, 1.f};
    }
};

}  // namespace engine::tween
