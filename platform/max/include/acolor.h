// AColor: a colour with alpha, the result type of texture evaluation.
// Arithmetic is per channel, alpha included.
#pragma once

#include "color.h"

class CoreExport AColor {
public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    AColor() = default;
    AColor(float rr, float gg, float bb, float aa = 1.0f) : r(rr), g(gg), b(bb), a(aa) {}
    // Each channel is narrowed from double to float.
    AColor(double rr, double gg, double bb, double aa = 1.0)
        : r(float(rr)), g(float(gg)), b(float(bb)), a(float(aa)) {}
    // Alpha comes from the argument and is 1 by default. The conversion below drops alpha, so a
    // round trip through Color resets it.
    AColor(const Color& c, float aa = 1.0f) : r(c.r), g(c.g), b(c.b), a(aa) {}
    operator Color() const { return {r, g, b}; }

    // Indices 0, 1 and 2 pick r, g and b. Any other index, including negatives and those above 3,
    // picks a, so c[7] is c.a.
    float& operator[](int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float operator[](int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    AColor operator+(const AColor& c) const { return {r + c.r, g + c.g, b + c.b, a + c.a}; }
    AColor operator-(const AColor& c) const { return {r - c.r, g - c.g, b - c.b, a - c.a}; }
    // Alpha is multiplied too: two colours with alpha 0.5 give alpha 0.25.
    AColor operator*(const AColor& c) const { return {r * c.r, g * c.g, b * c.b, a * c.a}; }
    AColor operator*(float f) const { return {r * f, g * f, b * f, a * f}; }
    AColor& operator+=(const AColor& c) { return *this = *this + c; }
    AColor& operator*=(float f) { return *this = *this * f; }
    bool operator==(const AColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
};

// Lets the scale factor come first, so 2.0f * c equals c * 2.0f.
inline AColor operator*(float f, const AColor& c) {
    return c * f;
}
