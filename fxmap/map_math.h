// Small value types and helpers for the texture maps' shading maths: a 3-vector, an RGB colour, clamps.
// Plain C++ so the wave, noise and ramp functions run and test without the host SDK.
#pragma once

#include <cmath>

namespace fxmap {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

constexpr Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
constexpr float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
constexpr float absSum(Vec3 a) {
    return (a.x < 0 ? -a.x : a.x) + (a.y < 0 ? -a.y : a.y) + (a.z < 0 ? -a.z : a.z);
}

// Float colour, red, green, blue in 0..1 (HDR outputs may leave that range).
struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;
};

constexpr Rgb operator+(Rgb a, Rgb b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
constexpr Rgb operator*(Rgb a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
// Weighted form, so u = 0 and u = 1 give a and b to the bit.
constexpr Rgb lerp(Rgb a, Rgb b, float u) {
    return a * (1.0f - u) + b * u;
}
constexpr Rgb grey(float v) {
    return {v, v, v};
}

// Clamps into lo..hi; NaN maps to lo, so no NaN reaches a ramp lookup or an output.
constexpr float clampTo(float v, float lo, float hi) {
    return v > lo ? (v < hi ? v : hi) : lo;
}
constexpr float clamp01(float v) {
    return clampTo(v, 0.0f, 1.0f);
}

} // namespace fxmap
