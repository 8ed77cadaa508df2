// Point2 (float) and IPoint2 (integer screen position) of the SDK.
// IPoint2 carries viewport mouse positions in pixels, y down.
#pragma once

#include "coreexp.h"

// Only the float pair; positions in pixels from the viewport use IPoint2 below.
class CoreExport Point2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    Point2() = default;
    Point2(float xx, float yy) : x(xx), y(yy) {}
    Point2 operator+(const Point2& p) const { return {x + p.x, y + p.y}; }
    Point2 operator-(const Point2& p) const { return {x - p.x, y - p.y}; }
    Point2 operator*(float f) const { return {x * f, y * f}; }
    bool operator==(const Point2& p) const { return x == p.x && y == p.y; }
    // Any index other than 0 selects y, so p[1], p[2] and p[-1] all refer to y.
    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }
};

// Integer screen position, e.g. a mouse drag from (4,25) to (10,20) gives (10,20) - (4,25) =
// (6,-5).
class CoreExport IPoint2 {
public:
    int x = 0;
    int y = 0;

    IPoint2() = default;
    IPoint2(int xx, int yy) : x(xx), y(yy) {}
    IPoint2 operator+(const IPoint2& p) const { return {x + p.x, y + p.y}; }
    IPoint2 operator-(const IPoint2& p) const { return {x - p.x, y - p.y}; }
    bool operator==(const IPoint2& p) const { return x == p.x && y == p.y; }
    // Defined through == so the two operators cannot disagree.
    bool operator!=(const IPoint2& p) const { return !(*this == p); }
};
