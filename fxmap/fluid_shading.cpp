// The Fluid Map's shading maths over plain inputs: the cached parameters, mask remapping, advected detail
// noise, the colour ramp and the bump and displacement values.
#include "fxmap/fluid_shading.h"

#include "fxmap/lattice_noise.h"

#include <cmath>

namespace fxmap {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// The Flow pattern's base value: the noise stretched four times along the flow direction.
float stretchedNoise(Vec3 q, Vec3 direction) {
    // A zero direction, as EvaluateDetail receives when there is no flow, falls through to a
    // stretch along x.
    if (absSum(direction) > 0.0f) {
        // z is used as the helper axis unless the direction lies within |z| ≥ 0.9 of it. This
        // keeps the cross product well away from zero for the unit directions that
        // EvaluateFlowDetail passes.
        const Vec3 up = std::fabs(direction.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
        Vec3 tangent = cross(direction, up);
        const float tangentLength = length(tangent);
        if (tangentLength > 0.000001f) {
            tangent = tangent * (1.0f / tangentLength);
            const Vec3 binormal = cross(direction, tangent);
            // The coordinate along the flow is scaled by 0.25, so features come out four times
            // longer along it than across it.
            return ValueNoise3({0.25f * dot(direction, q), dot(tangent, q), dot(binormal, q)});
        }
    }
    return ValueNoise3({0.25f * q.x, q.y, q.z});
}

float patternValue(int pattern, Vec3 q, Vec3 direction) {
    switch (pattern) {
    case PatRidged: {
        // The result is in 0..1 and peaks where the noise crosses zero.
        const float ridge = 1.0f - std::fabs(ValueNoise3(q));
        return ridge * ridge;
    }
    case PatRipple:
        // One sine period per unit of q.x, with its phase bent by the noise; the range is -1..1.
        return std::sin(3.0f * ValueNoise3(q) + kTwoPi * q.x);
    case PatCellular:
        // A feature-point distance of 0 maps to -1 and a distance of 1 maps to 1.
        return 2.0f * CellularNoise3(q) - 1.0f;
    case PatFlow:
        return stretchedNoise(q, direction);
    default:
        return ValueNoise3(q);
    }
}

} // namespace

float RemapMask(const FluidMapCache& cache, float mask) {
    // This relies on Update keeping channelHigh above channelLow. Example: low 0.2, high 0.6 and
    // mask 0.4 give 0.5.
    return clamp01((mask - cache.channelLow) / (cache.channelHigh - cache.channelLow));
}

float ChannelMaskFromColour(Vec3 colour) {
    if (std::isnan(colour.x) || std::isnan(colour.y) || std::isnan(colour.z)) return 0.0f;
    return clamp01(0.2126f * colour.x + 0.7152f * colour.y + 0.0722f * colour.z);
}

float PreviewMask(Vec3 pObj) {
    // Sphere z from -1 to 1 becomes a mask from 0 to 1.
    return clamp01(pObj.z * 0.5f + 0.5f);
}

Vec3 FlowFromChannel(const FluidMapCache& cache, Vec3 velocity) {
    // A near-zero velocity returns zero, which sends EvaluateFlowDetail down its single,
    // unadvected branch.
    if (cache.flow <= 0.0001f || absSum(velocity) < 0.00001f) return {};
    return velocity * cache.flow;
}

float EvaluateDetail(const FluidMapCache& cache, Vec3 p, bool animateOn, Vec3 direction) {
    if (cache.detail <= 0.0001f) return 0.0f;
    Vec3 q = p * (1.0f / cache.detailScale);
    // The pattern moves along z by animate × frames; for example, animate 0.1 at frame 20 shifts
    // it 2 units.
    if (animateOn && cache.animate > 0.0001f) q.z += cache.animate * cache.frames;

    const float warp = cache.warp;
    if (warp > 0.0001f) {
        // All three offsets sample the unwarped q, so warping x does not alter the y and z
        // lookups.
        const Vec3 unwarped = q;
        q.x += warp * ValueNoise3(unwarped + Vec3{5.2f, 1.3f, 0.7f});
        q.y += warp * ValueNoise3(unwarped + Vec3{1.7f, 9.2f, 3.1f});
        q.z += warp * ValueNoise3(unwarped + Vec3{8.3f, 2.8f, 6.4f});
    }

    if (cache.detailOctaves < 1) return 0.0f;
    float weighted = 0.0f, amplitudeSum = 0.0f, amplitude = 1.0f;
    // Each octave halves the amplitude and doubles the frequency. Dividing by the amplitude sum
    // keeps the pattern's range; three octaves sum to 1.75.
    for (int octave = 0; octave < cache.detailOctaves; ++octave) {
        weighted += amplitude * patternValue(cache.pattern, q, direction);
        amplitudeSum += amplitude;
        amplitude *= 0.5f;
        q = q * 2.0f;
    }
    float value = amplitudeSum > 0.000001f ? weighted / amplitudeSum : 0.0f;

    // The gain is 6 × contrast + 1. Contrast 0.5 gives a gain of 4, so 0.3 becomes 1.2, which is
    // clamped to 1.
    if (cache.contrast > 0.0001f) value = clampTo((6.0f * cache.contrast + 1.0f) * value, -1.0f, 1.0f);
    return value * cache.detail;
}

float EvaluateFlowDetail(const FluidMapCache& cache, Vec3 p, Vec3 v) {
    // Without flow there is one sample, with time added through z. The advected samples below skip
    // that step, since time enters through their phase.
    if (absSum(v) < 0.00001f) return EvaluateDetail(cache, p, true, {});

    // There are max(animate, 0) + 1 cycles per second. The two samples run half a cycle apart.
    const float cycleRate = std::fmax(cache.animate, 0.0f) + 1.0f;
    const float cycles = cycleRate * cache.seconds;
    const float phase = cycles - std::floor(cycles);
    float phase2 = phase + 0.5f;
    if (phase2 >= 1.0f) phase2 -= 1.0f;
    // Over one cycle the offset runs from +v/(2·cycleRate) down to -v/(2·cycleRate), so the sample
    // point slides back along v and the pattern moves forward.
    const Vec3 p1 = p - v * ((phase - 0.5f) / cycleRate);
    const Vec3 p2 = p - v * ((phase2 - 0.5f) / cycleRate);

    const float speed = length(v);
    const Vec3 direction = speed > 0.00001f ? v * (1.0f / speed) : Vec3{};
    const float d1 = EvaluateDetail(cache, p1, false, direction);
    const float d2 = EvaluateDetail(cache, p2, false, direction);
    // Each phase fades out exactly when its offset jumps back.
    const float w = std::fabs(2.0f * phase - 1.0f);
    // At phase 0, w = 1 and d1, whose offset has just jumped, has weight 0. At phase 0.5, w = 0
    // while d2 jumps. At phase 0.25 the two mix evenly.
    return (1.0f - w) * d1 + w * d2;
}

FluidSample SampleFluid(const FluidMapCache& cache, Vec3 pObj, float mask, Vec3 flow) {
    const float e = RemapMask(cache, mask);
    const float f = EvaluateFlowDetail(cache, pObj, flow);
    // x is clamped, but e and f are kept raw for the ramp and the relief.
    return {e, f, clamp01(e + f)};
}

Rgb RampColor(const FluidMapCache& cache, float e, float f) {
    const float x = clamp01(e + f);
    // The tint takes priority over every material, the Custom ramp included.
    if (cache.useTint) return lerp(cache.tintLow, cache.tintHigh, x);
    if (cache.material == MatCustomRamp) return CustomRampLookup(x, cache.rampColors, cache.rampStops);
    // Preset materials use the fixed stops. A material outside 1..4 gets the Water ramp.
    return CustomRampLookup(x, materialRamp(cache.material), kPresetRampStops);
}

Rgb FluidOutputColour(const FluidMapCache& cache, const FluidSample& sample) {
    switch (cache.output) {
    case OutGlow:
        // The glow fades with the cube of x; x = 0.5 gives 0.125 of the ramp colour ×
        // glowStrength.
        return RampColor(cache, sample.e, sample.f) * (sample.x * sample.x * sample.x * cache.glowStrength);
    case OutScatter:
        return grey(clamp01(1.0f - (sample.e + sample.f)));
    case OutMask:
        return grey(sample.x);
    default:
        return RampColor(cache, sample.e, sample.f);
    }
}

float FluidReliefValue(const FluidMapCache& cache, const FluidSample& sample, Vec3 pObj) {
    // g runs from 0.25 to 1, so the relief keeps a quarter of its strength where the mask is 0.
    const float g = 0.25f + 0.75f * sample.e;
    if (cache.output != OutDisplacement) return g * sample.f * cache.bumpStrength;

    float f = sample.f;
    if (cache.dispDetail > 0.0001f) {
        // The close-up noise runs at 12.5 times the detail frequency over three octaves. Dividing
        // by 1.75, the sum of the weights, restores the noise range.
        Vec3 q = pObj * (1.0f / (cache.detailScale * 0.08f));
        float closeUp = 0.0f;
        const float weights[3] = {1.0f, 0.5f, 0.25f};
        for (float weight : weights) {
            closeUp += weight * ValueNoise3(q);
            q = q * 2.0f;
        }
        f += closeUp / 1.75f * cache.dispDetail * 0.25f;
    }
    return g * f * cache.dispStrength;
}

Vec3 FluidNormalPerturb(const FluidMapCache& cache, Vec3 pObj, Vec3 flow, float e) {
    // The difference step is 2% of detailScale, with a floor of 0.00001.
    const float s = std::fmax(0.00001f, cache.detailScale * 0.02f);
    auto difference = [&](Vec3 step) {
        return EvaluateFlowDetail(cache, pObj + step, flow) - EvaluateFlowDetail(cache, pObj - step, flow);
    };
    // k uses the same 0.25..1 mask weighting as FluidReliefValue.
    const float k = (e * 0.75f + 0.25f) * cache.bumpStrength;
    return Vec3{difference({s, 0, 0}), difference({0, s, 0}), difference({0, 0, s})} * k;
}

} // namespace fxmap
