// Quaternion and angle-axis conversions, products, quaternion turns of a matrix, spherical interpolation.
// Keyed node rotations are stored as quaternions and interpolated with Slerp.
#include "quat.h"

#include <algorithm>

// The rotation is q = (u·sin(θ/2), cos(θ/2)) about the normalized axis u, so a quarter turn about
// Z gives (0, 0, 0.7071, 0.7071).
Quat::Quat(const AngAxis& aa) {
    const Point3 u = aa.axis.Normalize();
    const float s = std::sin(aa.angle * 0.5f);
    x = u.x * s, y = u.y * s, z = u.z * s, w = std::cos(aa.angle * 0.5f);
    // A zero axis gives no direction to turn about, so the result falls back to the identity
    // whatever the angle is.
    if (u == Point3()) Identity();
}

Quat::Quat(const Matrix3& source) {
    Point3 r[3];
    // Each row is normalized first, so a scaled matrix gives the same quaternion as its unscaled
    // rotation.
    for (int i = 0; i < 3; ++i)
        r[i] = source.m[i].Normalize();
    // Row-vector matrices are the transpose of the column form: element (i, j) of the column form is r[j][i].
    const auto e = [&](int i, int j) { return r[j][i]; };
    const float trace = e(0, 0) + e(1, 1) + e(2, 2);
    // The branch is chosen so that s comes from the largest of w, x, y and z, which keeps the
    // divisions away from near-zero values. For the identity, trace = 3, s = sqrt(4)·2 = 4 and w =
    // 1, and the other terms are 0.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        w = 0.25f * s, x = (e(2, 1) - e(1, 2)) / s, y = (e(0, 2) - e(2, 0)) / s, z = (e(1, 0) - e(0, 1)) / s;
    } else if (e(0, 0) > e(1, 1) && e(0, 0) > e(2, 2)) {
        const float s = std::sqrt(1.0f + e(0, 0) - e(1, 1) - e(2, 2)) * 2.0f;
        w = (e(2, 1) - e(1, 2)) / s, x = 0.25f * s, y = (e(0, 1) + e(1, 0)) / s, z = (e(0, 2) + e(2, 0)) / s;
    } else if (e(1, 1) > e(2, 2)) {
        const float s = std::sqrt(1.0f + e(1, 1) - e(0, 0) - e(2, 2)) * 2.0f;
        w = (e(0, 2) - e(2, 0)) / s, x = (e(0, 1) + e(1, 0)) / s, y = 0.25f * s, z = (e(1, 2) + e(2, 1)) / s;
    } else {
        const float s = std::sqrt(1.0f + e(2, 2) - e(0, 0) - e(1, 1)) * 2.0f;
        w = (e(1, 0) - e(0, 1)) / s, x = (e(0, 2) + e(2, 0)) / s, y = (e(1, 2) + e(2, 1)) / s, z = 0.25f * s;
    }
    // Normalizing absorbs rounding, and also rows that are not quite orthogonal.
    Normalize();
}

AngAxis::AngAxis(const Quat& source) {
    Quat q = source;
    q.Normalize();
    // q and -q are the same rotation; choosing w ≥ 0 keeps the angle in [0, π]. For example, (0,
    // 0, 0.7071, 0.7071) gives angle π/2 about Z.
    if (q.w < 0.0f) q = Quat(-q.x, -q.y, -q.z, -q.w);
    const float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
    angle = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
    // Near a zero rotation, sin(θ/2) vanishes and the axis is undefined, so the Z axis is reported
    // with an angle near 0.
    axis = s > 1e-7f ? Point3(q.x / s, q.y / s, q.z / s) : Point3::ZAxis;
}

AngAxis::AngAxis(const Matrix3& m) : AngAxis(Quat(m)) {}

// The inverse is the conjugate divided by the squared norm, so it is also correct for quaternions
// that are not unit. A zero quaternion gives the identity.
Quat Quat::Inverse() const {
    const float n = x * x + y * y + z * z + w * w;
    return n > 0.0f ? Quat(-x / n, -y / n, -z / n, w / n) : Quat();
}

// A zero-length quaternion cannot be scaled to unit length, so it becomes the identity.
Quat& Quat::Normalize() {
    const float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n > 0.0f) {
        x /= n, y /= n, z /= n, w /= n;
    } else {
        Identity();
    }
    return *this;
}

Quat Quat::operator*(const Quat& b) const {
    // Hamilton product b * a: rotating by a first, then b, in the column convention.
    const Quat& a = *this;
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

// The upper three rows receive the rotated axes in row-vector form. The translation row is read
// first, because row 3 is overwritten, and it is kept only when keepTrans is set; otherwise it is
// zeroed.
void Quat::MakeMatrix(Matrix3& m, bool keepTrans) const {
    const Point3 trans = m.GetTrans();
    const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, xz = x * z, yz = y * z, wx = w * x,
                wy = w * y, wz = w * z;
    m.m[0] = Point3(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy));
    m.m[1] = Point3(2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx));
    m.m[2] = Point3(2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy));
    m.m[3] = keepTrans ? trans : Point3();
}

// A matrix turned by a quaternion stands on both types, so it is defined here, above the matrix.
void Matrix3::Rotate(const Quat& q) {
    // In row-vector form, *this * rotation applies the existing transform first and then the turn.
    Matrix3 rotation;
    q.MakeMatrix(rotation);
    *this = *this * rotation;
}

void Matrix3::SetRotate(const Quat& q) {
    // Only the three rotation rows are replaced; keepTrans preserves the matrix's translation.
    q.MakeMatrix(*this, true);
}

Quat Slerp(const Quat& a, const Quat& source, float t) {
    Quat b = source;
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // Negating one end takes the shorter of the two arcs between the same pair of rotations.
    if (cosine < 0.0f) {
        b = Quat(-b.x, -b.y, -b.z, -b.w);
        cosine = -cosine;
    }
    float wa = 1.0f - t, wb = t;
    // When the ends are nearly parallel, sin θ approaches 0 and the ratios blow up, so the linear
    // weights followed by normalization are used instead. For cos = 0 and t = 0.5, θ = π/2 and
    // both weights are sin(π/4) = 0.7071.
    if (cosine < 0.9995f) {
        const float theta = std::acos(cosine), s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    Quat result(wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w);
    return result.Normalize();
}

Quat QFromAngAxis(float angle, const Point3& axis) {
    // AngAxis takes the axis first and the angle second, the reverse of this function's
    // parameters.
    return Quat(AngAxis(axis, angle));
}
