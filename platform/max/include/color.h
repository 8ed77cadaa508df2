// Color: red, green and blue as floats in 0..1 (parameter-block colours, texture results).
// Arithmetic is per channel, as in the SDK.
#pragma once

#include "point3.h"

// Holds a colour as three floats that convert to and from Point3 (r, g, b as x, y, z); no member
// but ClampMinMax keeps the channels inside 0..1.
class CoreExport Color {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    Color() = default;
    Color(float rr, float gg, float bb) : r(rr), g(gg), b(bb) {}
    Color(double rr, double gg, double bb) : r(float(rr)), g(float(gg)), b(float(bb)) {}
    explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
    operator Point3() const { return {r, g, b}; }

    // Index 0 is r and 1 is g; any other value, negative or above 2, gives b, so nothing reads out
    // of bounds.
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : b); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : b); }
    Color operator+(const Color& c) const { return {r + c.r, g + c.g, b + c.b}; }
    Color operator-(const Color& c) const { return {r - c.r, g - c.g, b - c.b}; }
    Color operator*(const Color& c) const { return {r * c.r, g * c.g, b * c.b}; }
    Color operator*(float f) const { return {r * f, g * f, b * f}; }
    Color operator/(float f) const { return {r / f, g / f, b / f}; }
    Color& operator+=(const Color& c) { return *this = *this + c; }
    Color& operator*=(float f) { return *this = *this * f; }
    bool operator==(const Color& c) const { return r == c.r && g == c.g && b == c.b; }
    bool operator!=(const Color& c) const { return !(*this == c); }
    // (-0.2, 0.5, 1.7) becomes (0, 0.5, 1); a NaN channel fails both comparisons and stays NaN.
    void ClampMinMax() {
        for (int i = 0; i < 3; ++i)
            (*this)[i] = (*this)[i] < 0.0f ? 0.0f : ((*this)[i] > 1.0f ? 1.0f : (*this)[i]);
    }
};

// Lets the scalar come first: 2.0f * c equals c * 2.0f.
inline Color operator*(float f, const Color& c) {
    return c * f;
}
