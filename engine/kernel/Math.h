/*
 * Supplies value types for positions, directions, rotations and affine transforms, on top of a few
 * scalar helpers in math. Operations return new values, apart from the compound assignments and
 * the writable At(). Vector2 and Vector3 convert into each other implicitly, so 2D and 3D code mix
 * without casts. Rotations are built from degrees, combined with the quaternion product, and enter
 * a matrix through TRS together with a translation and a scale.
 */
#pragma once
// Vectors, rotations and matrices of the object model. Floats, 1 unit = 1 metre.
// Angles are degrees at the API; rotations are quaternions (most use is about z).
// Euler angles are applied z first, then x, then y (read back in [0, 360)).
#include <cmath>
#include <initializer_list>

namespace engine {

namespace math {
inline constexpr float Pi = 3.14159265358979323846f;
inline constexpr float Deg2Rad = Pi / 180.f;
inline constexpr float Rad2Deg = 180.f / Pi;
inline constexpr float Epsilon = 1e-5f;

// Needs lo <= hi. A NaN passes through unchanged, because both comparisons are false for it.
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
// Clamping t keeps the result between a and b: Lerp(10, 20, 1.5) gives 20, where LerpUnclamped
// gives 25.
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
constexpr float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// The tolerance is absolute, not relative. From 128 upwards neighbouring floats lie more than 1e-5
// apart, so there the default eps accepts equal values only; pass a larger one for big numbers.
inline bool Approximately(float a, float b, float eps = Epsilon) { return std::fabs(a - b) <= eps; }
// a in [0, 360).
inline float Repeat360(float a) {
    // fmod keeps the sign of its first argument, so -30 stays -30 here and the next step turns it
    // into 330.
    float r = std::fmod(a, 360.f);
    if (r < 0) r += 360.f;
    // A tiny negative such as -1e-6 rounds to exactly 360 when 360 is added in float; this brings
    // it back to 0 and keeps the upper bound open.
    if (r >= 360.f) r -= 360.f;
    return r;
}
// Shortest signed difference from a to b in degrees, in (-180, 180].
inline float DeltaAngle(float a, float b) {
    // From 350 to 10 the raw difference is -340, which wraps to 20. From 10 to 350 it wraps to
    // 340, and the next line makes that -20. Exactly 180 stays positive.
    float d = Repeat360(b - a);
    return d > 180.f ? d - 360.f : d;
}
}  // namespace math

struct Vector3;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Only declared here because Vector3 is still incomplete; the body follows once it is defined.
    // Being implicit, it also decides mixed sums: a Vector2 plus a Vector3 is a Vector2 without z,
    // while the other order gives a Vector3.
    constexpr Vector2(const Vector3& v);  // drops z

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x, y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x, y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s, y *= s; return *this; }
    friend constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }
    // Exact comparison of the components. Computed values that ought to match can differ in the
    // last bit, so compare those with a tolerance.
    friend constexpr bool operator==(Vector2, Vector2) = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    // A vector of (nearly) no length has no direction; it yields the zero vector instead of
    // dividing by zero, so callers cannot count on a result of length 1.
    Vector2 Normalized() const { float m = Magnitude(); return m > 1e-12f ? *this / m : Vector2{}; }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { t = math::Clamp01(t); return a + (b - a) * t; }
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Signed angle from a to b in degrees (counter-clockwise positive).
    static float SignedAngle(Vector2 a, Vector2 b) { return std::atan2(a.x * b.y - a.y * b.x, Dot(a, b)) * math::Rad2Deg; }

    static constexpr Vector2 Zero() { return {0, 0}; }
    static constexpr Vector2 One() { return {1, 1}; }
    static constexpr Vector2 Up() { return {0, 1}; }
    static constexpr Vector2 Right() { return {1, 0}; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x, y += o.y, z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x, y -= o.y, z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s, y *= s, z *= s; return *this; }
    friend constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const { float m = Magnitude(); return m > 1e-12f ? *this / m : Vector3{}; }
    static constexpr float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands sets the sign: Right x Up is (0, 0, 1), which is Forward, and Up x
    // Right is its negative.
    static constexpr Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { t = math::Clamp01(t); return a + (b - a) * t; }
    static constexpr Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }
};

constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend constexpr bool operator==(const Vector4&, const Vector4&) = default;
};

// The default w = 1 makes a default-constructed value the identity rotation, which Identity()
// relies on. All four zero would not be a rotation.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    friend constexpr bool operator==(const Quaternion&, const Quaternion&) = default;

    static constexpr Quaternion Identity() { return {}; }
    // Degrees about a (normalised) axis.
    static Quaternion AngleAxis(float degrees, const Vector3& axis);
    // Degrees: z applied first, then x, then y.
    static Quaternion Euler(float xDeg, float yDeg, float zDeg);
    static Quaternion Euler(const Vector3& deg) { return Euler(deg.x, deg.y, deg.z); }
    // Rotation about z only (the common 2D case).
    static Quaternion AboutZ(float degrees) { return AngleAxis(degrees, {0, 0, 1}); }
    // Euler angles in [0, 360), the inverse of Euler().
    Vector3 EulerAngles() const;

    // Hamilton product, so order matters: (1, 0, 0, 0) * (0, 1, 0, 0) is (0, 0, 1, 0), and
    // swapping the operands gives z = -1.
    constexpr Quaternion operator*(const Quaternion& o) const {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    Vector3 operator*(const Vector3& v) const;  // rotates v
    // Equals the inverse only for a quaternion of length 1; it negates the axis part and does not
    // divide by the squared length.
    constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    Quaternion Inverse() const;
    Quaternion Normalized() const;
    static constexpr float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations.
    static float Angle(const Quaternion& a, const Quaternion& b);
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
    // Same rotation (q and -q are the same).
    static bool Approximately(const Quaternion& a, const Quaternion& b, float eps = 1e-5f) {
        // Both must have length 1, as the dot product is then the cosine of half the angle between
        // them. The absolute value makes q and -q match. With the default eps, rotations up to
        // about half a degree apart count as the same.
        return std::fabs(Dot(a, b)) >= 1.f - eps;
    }
};

// Column-major 4x4 matrix; m[col * 4 + row]. Used for affine transforms.
struct Matrix4x4 {
    // The default is the identity, so Identity() can return an empty initialiser.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    // The row comes first in the call although columns are contiguous in memory: At(0, 3) is
    // m[12].
    constexpr float& At(int row, int col) { return m[col * 4 + row]; }
    constexpr float At(int row, int col) const { return m[col * 4 + row]; }

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(const Vector3& p) const;   // affine point (w = 1)
    Vector3 MultiplyVector(const Vector3& v) const;  // direction (w = 0)
    // The translation is the first three rows of column 3: 3 * 4 + 0 is 12, followed by 13 and 14.
    Vector3 Translation() const { return {m[12], m[13], m[14]}; }
    // General inverse; identity when singular.
    Matrix4x4 Inverse() const;
};

}  // namespace engine
