// Hashed lattice noise for the procedural detail: trilinear value noise and cellular (F1) distance noise.
// Coordinates beyond the 32-bit cell range clamp to its edge, and non-finite ones to cell 0.
#include "fxmap/lattice_noise.h"

#include <cmath>

namespace fxmap {
namespace {

// One axis of a point split into its lattice cell (two's complement, so +1 wraps like int) and fraction.
struct LatticeAxis {
    uint32_t cell;
    float fraction;
};

LatticeAxis splitAxis(float v) {
    if (!std::isfinite(v)) return {0u, 0.0f};
    const float whole = std::floor(v);
    if (whole >= 2147483648.0f) return {0x7FFFFFFFu, 0.0f};
    if (whole < -2147483648.0f) return {0x80000000u, 0.0f};
    return {static_cast<uint32_t>(static_cast<int32_t>(whole)), v - whole};
}

float smoothWeight(float f) {
    return f * f * (3.0f - 2.0f * f);
}

} // namespace

float ValueNoise3(Vec3 p) {
    const LatticeAxis ax = splitAxis(p.x), ay = splitAxis(p.y), az = splitAxis(p.z);
    const float wx = smoothWeight(ax.fraction), wy = smoothWeight(ay.fraction),
                wz = smoothWeight(az.fraction);
    auto corner = [&](uint32_t di, uint32_t dj, uint32_t dk) {
        return latticeValue(latticeKey(ax.cell + di, ay.cell + dj, az.cell + dk));
    };
    auto alongX = [&](uint32_t dj, uint32_t dk) {
        const float v0 = corner(0, dj, dk);
        return v0 + (corner(1, dj, dk) - v0) * wx;
    };
    const float x00 = alongX(0, 0), x10 = alongX(1, 0), x01 = alongX(0, 1), x11 = alongX(1, 1);
    const float y0 = x00 + (x10 - x00) * wy;
    const float y1 = x01 + (x11 - x01) * wy;
    const float v = y0 + (y1 - y0) * wz;
    return 2.0f * v - 1.0f;
}

float CellularNoise3(Vec3 p) {
    const LatticeAxis ax = splitAxis(p.x), ay = splitAxis(p.y), az = splitAxis(p.z);
    float nearest = 1e9f;
    for (int oz = -1; oz <= 1; ++oz)
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox) {
                const uint32_t key =
                    latticeKey(ax.cell + static_cast<uint32_t>(ox), ay.cell + static_cast<uint32_t>(oy),
                               az.cell + static_cast<uint32_t>(oz));
                // Feature point relative to p: cell offset plus jitter, minus p's place inside its own cell.
                const Vec3 d{static_cast<float>(ox) + latticeValue(key) - ax.fraction,
                             static_cast<float>(oy) + latticeValue(key - 86930369u) - ay.fraction,
                             static_cast<float>(oz) + latticeValue(key + 592909025u) - az.fraction};
                const float dist2 = dot(d, d);
                if (dist2 < nearest) nearest = dist2;
            }
    return std::sqrt(nearest);
}

} // namespace fxmap
