// Quat (unit quaternion) and AngAxis (axis and angle in radians) for rotations and their interpolation.
// Right-handed like Matrix3: a positive angle turns points counter-clockwise seen from the axis tip.
#pragma once

#include "matrix3.h"

class Quat;

class CoreExport AngAxis {
public:
    Point3 axis;
    float angle = 0.0f;

    AngAxis() = default;
    AngAxis(const Point3& a, float ang) : axis(a), angle(ang) {}
    AngAxis(float x, float y, float z, float ang) : axis(x, y, z), angle(ang) {}
    explicit AngAxis(const Quat& q);
    explicit AngAxis(const Matrix3& m);
};

class CoreExport Quat {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    Quat() = default;
    Quat(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quat(const AngAxis& aa);
    // The rotation part of a matrix whose rows are orthogonal; scale is divided out first.
    explicit Quat(const Matrix3& m);

    void Identity() { x = y = z = 0.0f, w = 1.0f; }
    bool IsIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    Quat Conjugate() const { return {-x, -y, -z, w}; }
    Quat Inverse() const;
    Quat& Normalize();
    // Composition in the order of Matrix3 products: (a * b) rotates by a, then by b.
    Quat operator*(const Quat& b) const;
    bool operator==(const Quat& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    void MakeMatrix(Matrix3& m, bool keepTrans = false) const;
};

// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b.
CoreExport Quat Slerp(const Quat& a, const Quat& b, float t);
CoreExport Quat QFromAngAxis(float angle, const Point3& axis);
