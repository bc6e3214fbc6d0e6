/*
 * Implements the rotation and 4x4 matrix arithmetic behind object placement. Angles are degrees at
 * the interface and radians inside. Products apply the right-hand operand first, for quaternions
 * and matrices alike, and matrices act on column vectors with the translation in column 3.
 * Degenerate input gets a fallback value instead of a division by zero: the identity for
 * quaternions, a default-constructed matrix for a singular one.
 */
#include "engine/kernel/Math.h"

#include <algorithm>

namespace engine {

// The axis need not have unit length, and a zero axis gives no rotation. For 90 degrees about (0,
// 2, 0) the half angle is 45, so the result is about (0, 0.707, 0, 0.707).
Quaternion Quaternion::AngleAxis(float degrees, const Vector3& axis) {
    Vector3 a = axis.Normalized();
    if (a.SqrMagnitude() == 0) return Identity();
    float half = degrees * math::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
    // z first, then x, then y: q = qy * qx * qz.
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
}

// Inverts Euler as a rotation, not angle by angle, because x is limited to -90..90 before
// wrapping: Euler(120, 0, 0) comes back as (60, 180, 180).
Vector3 Quaternion::EulerAngles() const {
    Quaternion q = Normalized();
    // R = Ry * Rx * Rz: m12 = -sin x, m02/m22 = tan y, m10/m11 = tan z.
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sx = math::Clamp(-m12, -1.f, 1.f);
    float x = std::asin(sx), y, z;
    // The limit lies about a quarter of a degree from straight up or down. Beyond it both
    // arguments of each atan2 approach zero, and y and z can't be told apart.
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(2 * (q.x * q.z + q.w * q.y), 1 - 2 * (q.x * q.x + q.y * q.y));
        z = std::atan2(2 * (q.x * q.y + q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z));
    } else {  // gimbal lock: the whole turn about the vertical goes to y
        // With z fixed at 0, the first matrix column holds cos y and -sin y. Euler(90, 30, 10)
        // therefore comes back as (90, 20, 0), the same rotation.
        y = std::atan2(-2 * (q.x * q.z - q.w * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
        z = 0;
    }
    return {math::Repeat360(x * math::Rad2Deg), math::Repeat360(y * math::Rad2Deg), math::Repeat360(z * math::Rad2Deg)};
}

// Expects a unit quaternion; other lengths distort the result. A 90 degree turn about y takes (0,
// 0, 1) to (1, 0, 0).
Vector3 Quaternion::operator*(const Vector3& v) const {
    // v + 2w(u x v) + 2u x (u x v), u = (x, y, z)
    Vector3 u{x, y, z};
    Vector3 t = Vector3::Cross(u, v) * 2.f;
    return v + t * w + Vector3::Cross(u, t);
}

// Divides the conjugate by the squared length, so it also holds for quaternions that are not
// normalized.
Quaternion Quaternion::Inverse() const {
    float n = Dot(*this, *this);
    if (n <= 0) return Identity();
    return {-x / n, -y / n, -z / n, w / n};
}

Quaternion Quaternion::Normalized() const {
    float n = std::sqrt(Dot(*this, *this));
    if (n <= 1e-12f) return Identity();
    return {x / n, y / n, z / n, w / n};
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped and the result
    // stays within 0..180. The upper limit keeps rounding from taking acos out of its domain.
    float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.f);
    return 2.f * std::acos(d) * math::Rad2Deg;
}

// Expects unit inputs, since their dot product is used as a cosine; t outside 0..1 is clamped to
// the ends.
Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b0, float t) {
    t = math::Clamp01(t);
    Quaternion b = b0;
    float cosT = Dot(a, b);
    // Flipping one end keeps its rotation but makes the blend take the shorter way round.
    if (cosT < 0) { b = {-b.x, -b.y, -b.z, -b.w}; cosT = -cosT; }
    float wa, wb;
    // Nearly equal rotations make sin(th) approach zero, so plain linear weights are used; the
    // final Normalized restores unit length.
    if (cosT > 0.9995f) {
        wa = 1 - t, wb = t;
    } else {
        float th = std::acos(cosT), s = std::sin(th);
        // For ends 90 degrees apart, th is 45 degrees, and at t = 0.5 both weights are about
        // 0.541.
        wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    }
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

// Scale multiplies the rotation's columns, so a point is scaled first, then rotated, then moved. q
// must have unit length. The bottom row is not written and keeps its default-constructed values.
Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
    Matrix4x4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.At(0, 0) = (1 - 2 * (yy + zz)) * s.x;
    r.At(1, 0) = (2 * (xy + wz)) * s.x;
    r.At(2, 0) = (2 * (xz - wy)) * s.x;
    r.At(0, 1) = (2 * (xy - wz)) * s.y;
    r.At(1, 1) = (1 - 2 * (xx + zz)) * s.y;
    r.At(2, 1) = (2 * (yz + wx)) * s.y;
    r.At(0, 2) = (2 * (xz + wy)) * s.z;
    r.At(1, 2) = (2 * (yz - wx)) * s.z;
    r.At(2, 2) = (1 - 2 * (xx + yy)) * s.z;
    r.At(0, 3) = t.x, r.At(1, 3) = t.y, r.At(2, 3) = t.z;
    return r;
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, c);
            r.At(row, c) = s;
        }
    return r;
}

// Takes w as 1 and ignores the bottom row, so there is no perspective divide.
Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
            At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
            At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

// Leaves out the translation, as suits directions and offsets; scale still applies.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
            At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

// Builds the transposed cofactors in inv, then divides them by the determinant, which makes it
// valid for any invertible matrix and not just for TRS results.
Matrix4x4 Matrix4x4::Inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Reuses four cofactors already computed, so the determinant costs only four more products.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // The absolute value lets mirrored matrices, whose determinant is negative, through. A uniform
    // scale of 1e-7 has a determinant near 1e-21 and counts as singular; the caller gets no other
    // sign of it than the default matrix.
    if (std::fabs(det) < 1e-20f) return r;
    det = 1.f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
    return r;
}

}  // namespace engine
