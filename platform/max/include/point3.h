// Point3: the SDK's three-float vector (positions, directions, colours in map channels).
// Operators follow the SDK: ^ is the cross product, % the dot product, * with a Point3 is per component.
#pragma once

#include "coreexp.h"

#include <cmath>

class CoreExport Point3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Point3() = default;
    Point3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    // The double and int overloads convert to float; without the int one, Point3(0, 0, 1) would be
    // ambiguous between the float and double constructors.
    Point3(double xx, double yy, double zz) : x(float(xx)), y(float(yy)), z(float(zz)) {}
    Point3(int xx, int yy, int zz) : x(float(xx)), y(float(yy)), z(float(zz)) {}
    // Reads v[0], v[1] and v[2], so the caller must pass at least three floats.
    explicit Point3(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    // Indices other than 0 and 1 select z, e.g. p[5] is z.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    // Hands out the address of x so the three components can be passed where a float array is
    // read, as by the pointer constructor above.
    operator float*() { return &x; }
    operator const float*() const { return &x; }

    Point3 operator-() const { return {-x, -y, -z}; }
    Point3 operator+(const Point3& p) const { return {x + p.x, y + p.y, z + p.z}; }
    Point3 operator-(const Point3& p) const { return {x - p.x, y - p.y, z - p.z}; }
    // Per component, not a dot or cross product: (1,2,3) * (2,0,-1) = (2,0,-3).
    Point3 operator*(const Point3& p) const { return {x * p.x, y * p.y, z * p.z}; }
    Point3 operator/(const Point3& p) const { return {x / p.x, y / p.y, z / p.z}; }
    Point3 operator*(float f) const { return {x * f, y * f, z * f}; }
    Point3 operator/(float f) const { return {x / f, y / f, z / f}; }
    // Adds the scalar to each component: (1,2,3) + 1 = (2,3,4).
    Point3 operator+(float f) const { return {x + f, y + f, z + f}; }
    Point3 operator-(float f) const { return {x - f, y - f, z - f}; }
    Point3& operator+=(const Point3& p) { return *this = *this + p; }
    Point3& operator-=(const Point3& p) { return *this = *this - p; }
    Point3& operator*=(const Point3& p) { return *this = *this * p; }
    Point3& operator*=(float f) { return *this = *this * f; }
    Point3& operator/=(float f) { return *this = *this / f; }
    bool operator==(const Point3& p) const { return x == p.x && y == p.y && z == p.z; }
    bool operator!=(const Point3& p) const { return !(*this == p); }

    Point3& Set(float xx, float yy, float zz) {
        x = xx, y = yy, z = zz;
        return *this;
    }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float LengthSquared() const { return x * x + y * y + z * z; }
    // Same result as Length here.
    float FLength() const { return Length(); }
    int MaxComponent() const;
    int MinComponent() const;
    // The unit vector in this direction; the zero vector stays zero.
    Point3 Normalize() const;
    Point3& Unify() { return *this = Normalize(); }
    // Absolute tolerance per component, not relative: (1,0,0) and (1.0000005,0,0) are equal under
    // the default 1e-6.
    bool Equals(const Point3& p, float epsilon = 1e-6f) const {
        return std::fabs(x - p.x) <= epsilon && std::fabs(y - p.y) <= epsilon &&
               std::fabs(z - p.z) <= epsilon;
    }

    static const Point3 Origin;
    static const Point3 XAxis;
    static const Point3 YAxis;
    static const Point3 ZAxis;
};

// Lets the scalar come first, so 2.0f * p equals p * 2.0f.
inline Point3 operator*(float f, const Point3& p) {
    return p * f;
}
// Right-handed cross product: XAxis ^ YAxis = (0,0,1), and swapping the operands negates the
// result.
inline Point3 operator^(const Point3& a, const Point3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Dot product: (1,2,3) % (4,5,6) = 4 + 10 + 18 = 32.
inline float operator%(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Point3 CrossProd(const Point3& a, const Point3& b) {
    return a ^ b;
}
inline float DotProd(const Point3& a, const Point3& b) {
    return a % b;
}
inline float Length(const Point3& p) {
    return p.Length();
}
inline float LengthSquared(const Point3& p) {
    return p.LengthSquared();
}
inline Point3 Normalize(const Point3& p) {
    return p.Normalize();
}
// Same as Normalize here, zero vector included.
inline Point3 FNormalize(const Point3& p) {
    return p.Normalize();
}
