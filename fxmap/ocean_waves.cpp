// The Ocean map's wave model: octave-stacked directional trochoidal waves with their slopes and the fold
// measure. Phases are summed in double so that far-out world positions and long times keep their detail.
#include "fxmap/ocean_waves.h"

#include <cmath>

namespace fxmap {

OceanWaves SumOceanWaves(const OceanMapCache& cache, float x, float y) {
    constexpr double kTwoPi = 6.283185307179586;
    const int n = cache.octaves;
    double h = 0, dx = 0, dy = 0, sx = 0, sy = 0, jxx = 0, jyy = 0, jxy = 0;
    double wavelength = cache.waveSize, amplitude = cache.waveHeight;
    for (int i = 0; i < n; ++i) {
        // Octaves fan around the direction, converted from degrees to radians. With 5 octaves and
        // spread 0.6, octave i turns by (i - 2.5) * 0.21 rad, from -0.525 for the first to +0.315
        // for the last.
        const double theta = (i - n / 2.0) * cache.spread * 0.35 + cache.direction * 0.017453292;
        const double dirX = std::cos(theta), dirY = std::sin(theta);
        const double k = kTwoPi / wavelength;
        const double celerity = std::sqrt(9.81 * wavelength / kTwoPi); // deep-water phase speed
        // For a 20-unit wavelength, k = 0.314 and celerity = 5.59, so at speed 1 the crests move
        // 5.59 units per second along the direction.
        const double phase = k * (dirX * x + dirY * y) - celerity * cache.speed * k * cache.seconds;
        const double sinPhase = std::sin(phase), cosPhase = std::cos(phase);

        h += amplitude * cosPhase;
        const double lean = amplitude * cache.crestSharpness * sinPhase;
        dx -= dirX * lean;
        dy -= dirY * lean;
        // sx and sy sum the height's derivatives; jxx, jyy and jxy sum the derivatives of the
        // lean, which form the Jacobian that fold is built from.
        sx -= dirX * k * amplitude * sinPhase;
        sy -= dirY * k * amplitude * sinPhase;
        const double q = amplitude * cache.crestSharpness * k * cosPhase;
        jxx -= dirX * dirX * q;
        jyy -= dirY * dirY * q;
        jxy -= dirX * dirY * q;

        wavelength *= 0.5;
        amplitude *= cache.decay;
    }
    // det(I + J): with no lean it stays 1.
    const double fold = (1 + jxx) * (1 + jyy) - jxy * jxy;
    return {float(h), float(dx), float(dy), float(sx), float(sy), float(fold)};
}

float WhitecapFoam(const OceanMapCache& cache, float fold) {
    // With bias 1 and softness 0.35, fold 1 gives no foam; fold 0.825 gives w = 0.5 and a
    // smoothstep of 0.5; fold 0.65 or less gives whitecapAmount, capped at 1.
    const float w = clamp01((cache.whitecapBias - fold) / cache.whitecapSoftness);
    const float foam = w * w * (3.0f - 2.0f * w) * cache.whitecapAmount;
    return foam < 1.0f ? foam : 1.0f;
}

Rgb OceanOutputColour(const OceanMapCache& cache, const OceanWaves& waves) {
    switch (cache.output) {
    case OceanVector:
        return Rgb{waves.dispX, waves.dispY, waves.height} * cache.vectorScale;
    case OceanHeight:
        return grey(waves.height * cache.vectorScale);
    case OceanWhitecaps:
        return grey(WhitecapFoam(cache, waves.fold));
    // OceanNormal and any other value land here; the unit normal is mapped from -1..1 to 0..1, so
    // flat water gives (0.5, 0.5, 1).
    default: {
        const Vec3 normal{-waves.slopeX, -waves.slopeY, 1.0f};
        const Vec3 unit = normal * (1.0f / length(normal));
        return Rgb{unit.x, unit.y, unit.z} * 0.5f + grey(0.5f);
    }
    }
}

float OceanOutputValue(const OceanMapCache& cache, const OceanWaves& waves) {
    // Every output but whitecaps gives the scaled height.
    if (cache.output == OceanWhitecaps) return WhitecapFoam(cache, waves.fold);
    return waves.height * cache.vectorScale;
}

} // namespace fxmap
