// The foam mask's arithmetic: coverage from density shaped by gain, threshold and softness, broken up by
// octaves of cellular lace that drift with the flow and stretch along it; and the whitecap fold measure of
// the detail-wave train (the area change of the horizontally displaced surface).
#include "foam/foam_mask.h"

#include <algorithm>
#include <cmath>

namespace foam {
namespace {

constexpr float kTwoPi = 6.2831853f;

// Smoothstep across the band from threshold - softness to threshold + softness. Example: threshold
// 0.22, softness 0.2 and cov 0.22 give x = 0.2 / 0.4 = 0.5 and a result of 0.5.
float edge(float cov, float threshold, float softness) {
    const float width = 2.0f * softness;
    // Near-zero softness would divide by almost nothing, so it becomes a hard step instead; a cov
    // exactly at threshold - softness counts as covered.
    if (width < 0.000001f) return cov < threshold - softness ? 0.0f : 1.0f;
    const float x = std::clamp((cov - (threshold - softness)) / width, 0.0f, 1.0f);
    return x * x * (3.0f - 2.0f * x);
}

// Every exit of the foam and whitecap values passes through here, so invert mirrors the final [0,
// 1] value and nothing before it.
float inverted(const MaskParams& m, float u) {
    return m.invert ? 1.0f - u : u;
}

// A NaN coordinate passes through std::clamp unchanged and fails c == c, so it maps to cell 0
// instead of an undefined cast.
long long clampedCell(float scaled, int n) {
    const float c = std::clamp(std::floor(scaled), 0.0f, static_cast<float>(n - 1));
    return c == c ? static_cast<long long>(c) : 0;
}

} // namespace

// s is the point in cell-centre coordinates, where cell i's centre sits at i. Example: h 1, ox 0
// and p.x 2.75 give s 2.25, so lo 2, hi 3 and f 0.25.
float sampleDensityGrid(const FoamSnapshot& snapshot, Vec3 p) {
    if (!snapshot.hasFoam()) return 0.0f;
    const GridP& g = snapshot.foamGrid;
    const float s[3] = {(p.x - g.ox) / g.h - 0.5f, (p.y - g.oy) / g.h - 0.5f, (p.z - g.oz) / g.h - 0.5f};
    const int n[3] = {g.nx, g.ny, g.nz};
    long long lo[3], hi[3];
    float f[3];
    for (int a = 0; a < 3; ++a) {
        // The negated test also rejects NaN. In the margin both corners clamp to the same edge
        // cell, so the sample holds the edge value there rather than fading.
        if (!(s[a] >= -1.0f) || s[a] > static_cast<float>(n[a])) return 0.0f;
        const float b = std::floor(s[a]);
        f[a] = s[a] - b;
        const long long base = static_cast<long long>(b);
        lo[a] = std::clamp<long long>(base, 0, n[a] - 1);
        hi[a] = std::clamp<long long>(base + 1, 0, n[a] - 1);
    }
    float sum = 0.0f;
    // Bit 0 of corner picks the x neighbour, bit 1 y and bit 2 z; the eight weights sum to 1.
    for (int corner = 0; corner < 8; ++corner) {
        const long long i = (corner & 1) ? hi[0] : lo[0], j = (corner & 2) ? hi[1] : lo[1],
                        k = (corner & 4) ? hi[2] : lo[2];
        const float w = ((corner & 1) ? f[0] : 1.0f - f[0]) * ((corner & 2) ? f[1] : 1.0f - f[1]) *
                        ((corner & 4) ? f[2] : 1.0f - f[2]);
        // The field is stored x fastest, then y, then z.
        sum += w * snapshot.foam[static_cast<std::size_t>(i + g.nx * (j + g.ny * k))];
    }
    return sum;
}

// Along a vertical line the trilinear sample is piecewise linear between the planes of cell centres, so the
// band's largest value lies at one of those planes or at an end of the band.
float sampleSurfaceBand(const FoamSnapshot& snapshot, Vec3 p) {
    if (!snapshot.hasFoam()) return 0.0f;
    const GridP& g = snapshot.foamGrid;
    // Without a positive simulation cell size, the band is measured in two foam cells per
    // simulation cell.
    const float simCell = snapshot.simCellSize > 0.0f ? snapshot.simCellSize : 2.0f * g.h;
    const float depth = kSurfaceBandCells * simCell;
    // The lower end of the band is one candidate for the maximum.
    float best = sampleDensityGrid(snapshot, {p.x, p.y, p.z - depth});
    // Cell-centre planes strictly inside the band, from the top down; at most the band's cells plus one.
    const float top = (p.z - g.oz) / g.h - 0.5f, bottom = top - depth / g.h;
    // firstPlane is the highest centre plane at or below p and lastPlane the lowest at or above
    // the band's bottom. Planes below -1 lie outside the sampler's margin and give 0. Example: h
    // 1, oz 0, p.z 5.2 and depth 6 give top 4.7 and bottom -1.3, so planes 4 down to -1 are
    // visited.
    const float firstPlane = std::floor(top), lastPlane = std::max(std::ceil(bottom), -1.0f);
    // Plane nz is the highest one the margin still accepts.
    for (float plane = std::min(firstPlane, static_cast<float>(g.nz)); plane >= lastPlane; plane -= 1.0f)
        best = std::max(best, sampleDensityGrid(snapshot, {p.x, p.y, g.oz + (plane + 0.5f) * g.h}));
    // The upper end of the band is the point itself.
    return std::max(best, sampleDensityGrid(snapshot, p));
}

// Indices come from flooring the offset directly, without the half-cell shift of the density
// sampler.
Vec3 cellVelocity(const FoamSnapshot& snapshot, Vec3 p) {
    if (!snapshot.hasVelocity()) return {0.0f, 0.0f, 0.0f};
    const GridP& g = snapshot.velocityGrid;
    const long long i = clampedCell((p.x - g.ox) / g.h, g.nx), j = clampedCell((p.y - g.oy) / g.h, g.ny),
                    k = clampedCell((p.z - g.oz) / g.h, g.nz);
    const std::size_t at = static_cast<std::size_t>(i + g.nx * (j + g.ny * k));
    // The three components are separate arrays sharing one index.
    return {snapshot.velocity[0][at], snapshot.velocity[1][at], snapshot.velocity[2][at]};
}

float foamMaskValue(const MaskParams& m, float d, Vec3 p, Vec3 velocity, float t, float ticksPerFrame) {
    // With effectively no density the mask is empty, mirrored if invert is set.
    if (d <= 0.00001f) return inverted(m, 0.0f);
    // Coverage saturates toward 1. Example: gain 2.2 and d 0.5 give 1 - e^-1.1, about 0.67.
    float cov = 1.0f - std::exp(-m.gain * d);
    const float thr = m.threshold, soft = m.softness, a = m.detailAmount;
    // The lace can lower coverage no further than cov squared, so once that reaches threshold +
    // softness the edge is certainly 1 and the noise is skipped.
    if (cov * cov >= thr + soft) return inverted(m, 1.0f);
    // Without detail nothing can raise coverage, so anything below the band is certainly 0.
    if (cov <= thr - soft - 0.0001f && a <= 0.0001f) return inverted(m, 0.0f);
    if (a > 0.0001f && m.detailSize > 0.00001f) {
        const float S = m.stretch, F = m.flow, W = m.sizeVariation;
        Vec3 q = p;
        // Velocity is read only when stretch or flow will use it.
        const Vec3 v = (S > 0.0001f || F > 0.0001f) ? velocity : Vec3{0.0f, 0.0f, 0.0f};
        // The drift in seconds is t / ticksPerFrame / 30, scaled by flow. Example: 4800 ticks at
        // 160 per frame is 30 frames, so q moves back by velocity times flow.
        if (F > 0.0001f) q = q - v * (t * F / ticksPerFrame / 30.0f);
        // One lace cell spans detailSize domain units.
        q = q * (1.0f / m.detailSize);
        // valueNoise lies in [0, 1), so the zoom factor lies in [1 - 0.45W, 1 + 0.45W). With W
        // 0.55 that is about 0.75 to 1.25.
        if (W > 0.0001f) q = q * (valueNoise(q * 0.11f) * 0.9f * W + 1.0f - 0.45f * W);
        const float speed = length(v);
        if (S > 0.0001f && speed > 0.001f) {
            const Vec3 n = v * (1.0f / speed);
            const float s = dot(q, n);
            // The component along the flow is divided by S * speed / (speed + 25) + 1, which
            // stretches the lace along it and saturates for fast flow. Example: S 0.6 and speed 25
            // give a divisor of 1.3.
            q = q + n * (s / (S * speed / (speed + 25.0f) + 1.0f) - s);
        }
        // At least one octave keeps weights nonzero for the division below.
        const int octaves = std::max(1, m.octaves);
        float lace = 0.0f, weights = 0.0f, w = 1.0f;
        // Each octave raises the frequency by 2.03 and its weight by a factor of 0.55; lace ends
        // as their weighted average.
        for (int i = 0; i < octaves; ++i) {
            lace += w * cellularNoise(q);
            weights += w;
            q = q * 2.03f;
            w *= 0.55f;
        }
        lace /= weights;
        cov = std::max((1.0f - a + lace * a) * cov, cov * cov);
    }
    return inverted(m, edge(cov, thr, soft));
}

// Sums the partial derivatives of the horizontal displacement over the octaves; each octave halves
// the wavelength and scales the amplitude by decay.
float whitecapValue(const MaskParams& m, Vec3 p, float seconds) {
    const WaveTrain& w = m.waves;
    // The floor keeps the division in the fold measure finite.
    const float T = std::max(0.0001f, m.foldThreshold);
    float A = w.height, L = std::max(0.001f, w.size);
    const int n = std::clamp(w.octaves, 1, 8);
    float sxx = 0.0f, sxy = 0.0f, syy = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Each octave's direction is angleDegrees in radians, offset by (i - n / 2) steps of
        // spread * 0.35.
        const float theta = (static_cast<float>(i) - static_cast<float>(n) / 2.0f) * w.spread * 0.35f +
                            w.angleDegrees * 0.017453292f;
        // Deep-water dispersion: phase speed is sqrt(g L / 2π). Example: L 1 gives about 1.25.
        const float k = kTwoPi / L, c = std::sqrt(9.81f * L / kTwoPi);
        const float ct = std::cos(theta), st = std::sin(theta);
        const float phase = k * (p.x * ct + p.y * st) - k * c * w.speed * seconds;
        // M is the slope of this octave's displacement; the s terms build the Jacobian of the
        // displaced surface.
        const float M = std::cos(phase) * w.sharp * A * k;
        sxx -= M * ct * ct;
        sxy -= M * ct * st;
        syy -= M * st * st;
        A *= w.decay;
        L *= 0.5f;
    }
    // J is the area change: 1 on a flat surface, falling toward 0 and below where the surface
    // folds.
    const float J = (1.0f + sxx) * (1.0f + syy) - sxy * sxy;
    // Example: T 0.6 and J 0.3 give fold 0.5, returned as 0.25 before inversion.
    const float fold = std::clamp((T - J) / T, 0.0f, 1.0f);
    return inverted(m, fold * fold);
}

float maskFromSnapshot(const MaskParams& m, const FoamSnapshot& snapshot, Vec3 p, float t,
                       float ticksPerFrame) {
    // The raw density is unbounded, so invert negates it rather than taking 1 - d.
    if (m.mode == kMaskDensity) {
        const float d = sampleDensityGrid(snapshot, p);
        return m.invert ? -d : d;
    }
    // Every mode other than density takes the foam path on the surface band.
    const float d = sampleSurfaceBand(snapshot, p);
    // The velocity is fetched only under the same conditions in which foamMaskValue reads it.
    const bool needsFlow = m.detailAmount > 0.0001f && (m.stretch > 0.0001f || m.flow > 0.0001f);
    return foamMaskValue(m, d, p, needsFlow ? cellVelocity(snapshot, p) : Vec3{0.0f, 0.0f, 0.0f}, t,
                         ticksPerFrame);
}

} // namespace foam
