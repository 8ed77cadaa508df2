// valueNoise and cellularNoise of the foam mask: one hash per lattice cell, blended with smoothstep
// weights (value noise) or used as the cell's feature point (cellular).
#include "foam/foam_noise.h"

#include <algorithm>
#include <cmath>

namespace foam {
namespace {

constexpr float kUnit24 = 1.0f / 16777216.0f;

// The low 24 bits fit a float's mantissa exactly, so the result lies in [0, 1) and never rounds up
// to 1.
float unit24(std::uint32_t h) {
    return static_cast<float>(h & 0xFFFFFFu) * kUnit24;
}

// Smoothstep fade; it gives zero slope at the cell faces.
float smooth(float f) {
    return f * f * (3.0f - 2.0f * f);
}

// Flooring before the cast sends negative coordinates to the lower cell: -0.5 goes to -1, not 0.
std::int32_t floorInt(float v) {
    return static_cast<std::int32_t>(std::floor(v));
}

} // namespace

// Casting to unsigned makes the multiplies wrap modulo 2^32, so negative indices hash without
// overflow.
std::uint32_t latticeHash(std::int32_t i, std::int32_t j, std::int32_t k) {
    const std::uint32_t key = (static_cast<std::uint32_t>(i) * 73856093u) ^
                              (static_cast<std::uint32_t>(j) * 19349663u) ^
                              (static_cast<std::uint32_t>(k) * 83492791u);
    const std::uint32_t h = (key ^ (key >> 13)) * 1540483477u;
    return h ^ (h >> 15);
}

float valueNoise(Vec3 p) {
    const std::int32_t i = floorInt(p.x), j = floorInt(p.y), k = floorInt(p.z);
    const float fx = smooth(p.x - static_cast<float>(i)), fy = smooth(p.y - static_cast<float>(j)),
                fz = smooth(p.z - static_cast<float>(k));
    float sum = 0.0f;
    for (int corner = 0; corner < 8; ++corner) {
        const int dx = corner & 1, dy = (corner >> 1) & 1, dz = (corner >> 2) & 1;
        const float w = (dx ? fx : 1.0f - fx) * (dy ? fy : 1.0f - fy) * (dz ? fz : 1.0f - fz);
        // The faded weights sum to 1, so the blend of 24-bit values stays in [0, 1).
        sum += w * unit24(latticeHash(i + dx, j + dy, k + dz));
    }
    return sum;
}

// Looks at the 3×3×3 cells around p, each holding one feature point; the y and z offsets come from
// rehashing the cell's hash.
float cellularNoise(Vec3 p) {
    const std::int32_t i = floorInt(p.x), j = floorInt(p.y), k = floorInt(p.z);
    float f1 = 1e9f, f2 = 1e9f;
    for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                const std::uint32_t h = latticeHash(i + di, j + dj, k + dk);
                const Vec3 feature{static_cast<float>(i + di) + unit24(h),
                                   static_cast<float>(j + dj) + unit24(h * 3635633u + 11u),
                                   static_cast<float>(k + dk) + unit24(h * 40503u + 7u)};
                const Vec3 d = feature - p;
                const float dd = dot(d, d);
                // This keeps the two smallest squared distances; a new nearest pushes the old
                // nearest into second place.
                if (dd < f1) {
                    f2 = f1;
                    f1 = dd;
                } else if (dd < f2) {
                    f2 = dd;
                }
            }
    // The distance gap between the second and first feature nears 0 on cell borders, giving 1; a
    // gap of 1 / 2.2 or more gives 0.
    return std::clamp(1.0f - (std::sqrt(f2) - std::sqrt(f1)) * 2.2f, 0.0f, 1.0f);
}

} // namespace foam
