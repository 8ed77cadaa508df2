// Box3: an axis-aligned bounding box that starts empty and grows by points and boxes.
// Transforming a box by a matrix bounds its eight transformed corners.
#pragma once

#include "point3.h"

class Matrix3;

class CoreExport Box3 {
public:
    Point3 pmin;
    Point3 pmax;

    Box3() { Init(); }
    Box3(const Point3& p, const Point3& q) : pmin(p), pmax(q) {}

    // Empty: the minimum corner lies above the maximum corner.
    void Init() {
        pmin = Point3(1e30f, 1e30f, 1e30f);
        pmax = Point3(-1e30f, -1e30f, -1e30f);
    }
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    const Point3& Min() const { return pmin; }
    const Point3& Max() const { return pmax; }
    Point3 Center() const { return (pmin + pmax) * 0.5f; }
    Point3 Width() const { return IsEmpty() ? Point3() : pmax - pmin; }
    // Corner i: bit 0 picks x, bit 1 y, bit 2 z from the maximum corner.
    Point3 operator[](int i) const {
        return {(i & 1) ? pmax.x : pmin.x, (i & 2) ? pmax.y : pmin.y, (i & 4) ? pmax.z : pmin.z};
    }

    Box3& operator+=(const Point3& p);
    Box3& operator+=(const Box3& b);
    Box3 operator+(const Box3& b) const {
        Box3 result = *this;
        return result += b;
    }
    Box3 operator*(const Matrix3& tm) const;
    Box3& operator*=(const Matrix3& tm) { return *this = *this * tm; }
    bool Contains(const Point3& p) const {
        return !IsEmpty() && p.x >= pmin.x && p.x <= pmax.x && p.y >= pmin.y && p.y <= pmax.y &&
               p.z >= pmin.z && p.z <= pmax.z;
    }
    void EnlargeBy(float s) {
        if (IsEmpty()) return;
        pmin -= Point3(s, s, s);
        pmax += Point3(s, s, s);
    }
    void MakeCube(const Point3& p, float side) {
        pmin = p - Point3(side, side, side) * 0.5f;
        pmax = p + Point3(side, side, side) * 0.5f;
    }
};
