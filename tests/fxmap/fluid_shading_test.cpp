// Fluid Map shading maths: the channel mask, the detail patterns with warp, contrast and animation, the
// two-phase flow advection and the outputs made from mask and detail.
#include "fxmap/fluid_shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fxmap;

namespace {

// Sets a detail amount of 1, a detail scale of 2 and 3 octaves, with channelHigh 1. Every other
// field keeps the FluidMapCache default, so each test that starts here changes only the fields it
// names.
FluidMapCache detailCache(int pattern) {
    FluidMapCache cache;
    cache.channelHigh = 1.0f;
    cache.pattern = pattern;
    cache.detail = 1.0f;
    cache.detailScale = 2.0f;
    cache.detailOctaves = 3;
    return cache;
}

// One sample point shared by the tests, so values taken through different calls can be compared at
// the same place.
constexpr Vec3 kPoint{1.37f, -0.42f, 2.9f};

} // namespace

// A grey of 0.5 gives 0.5, so the weights sum to 1, and pure red gives 0.2126, its luminance
// weight. (4,4,4) would give 4 but is clamped to 1. A NaN in either the first or the last channel
// gives exactly 0 rather than NaN. PreviewMask maps z from -1..1 onto 0..1: -1 gives 0, 0 gives
// 0.5 and 1 gives 1.
TEST(FluidMask, VertexColourLuminanceWithNaNAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(ChannelMaskFromColour({0.5f, 0.5f, 0.5f}), 0.5f);
    EXPECT_FLOAT_EQ(ChannelMaskFromColour({1, 0, 0}), 0.2126f);
    EXPECT_FLOAT_EQ(ChannelMaskFromColour({4, 4, 4}), 1.0f);
    EXPECT_EQ(ChannelMaskFromColour({nan, 1, 1}), 0.0f);
    EXPECT_EQ(ChannelMaskFromColour({1, 1, nan}), 0.0f);
    EXPECT_FLOAT_EQ(PreviewMask({0, 0, -1}), 0.0f);
    EXPECT_FLOAT_EQ(PreviewMask({0, 0, 0}), 0.5f);
    EXPECT_FLOAT_EQ(PreviewMask({0, 0, 1}), 1.0f);
}

TEST(FluidMask, FlowChannelIsScaledAndEmptiedBelowThresholds) {
    FluidMapCache cache;
    cache.flow = 2.0f;
    // Each component is multiplied by cache.flow: (1, -2, 0.5) times 2 gives (2, -4, 1).
    const Vec3 flow = FlowFromChannel(cache, {1, -2, 0.5f});
    EXPECT_FLOAT_EQ(flow.x, 2.0f);
    EXPECT_FLOAT_EQ(flow.y, -4.0f);
    EXPECT_FLOAT_EQ(flow.z, 1.0f);
    // Components of 3e-6 fall below the emptying threshold, so the whole vector becomes zero
    // rather than a tiny flow.
    EXPECT_EQ(absSum(FlowFromChannel(cache, {0.000003f, 0.000003f, 0.000003f})), 0.0f);
    cache.flow = 0.0f;
    // A flow amount of 0 empties even a full channel.
    EXPECT_EQ(absSum(FlowFromChannel(cache, {1, 1, 1})), 0.0f);
}

// With detail 0, patterns 0 to 5 all give exactly 0. This holds both with and without a flow, and
// even with warp switched on.
TEST(FluidDetail, ZeroDetailGivesNoDetailForEveryPattern) {
    for (int pattern = 0; pattern <= 5; ++pattern) {
        FluidMapCache cache = detailCache(pattern);
        cache.detail = 0.0f;
        cache.warp = 1.0f;
        EXPECT_EQ(EvaluateFlowDetail(cache, kPoint, {0.3f, 0.1f, 0}), 0.0f) << "pattern " << pattern;
        EXPECT_EQ(EvaluateFlowDetail(cache, kPoint, {}), 0.0f) << "pattern " << pattern;
    }
}

// 400 points along a slanted line with detail 0.7 and warp 0.8. For every pattern, all values must
// stay within ±0.7, and the lowest must lie below the highest.
TEST(FluidDetail, EveryPatternStaysWithinTheDetailAmount) {
    for (int pattern = 0; pattern <= 5; ++pattern) {
        FluidMapCache cache = detailCache(pattern);
        cache.detail = 0.7f;
        cache.warp = 0.8f;
        float lowest = 1.0f, highest = -1.0f;
        for (int i = 0; i < 400; ++i) {
            const float f =
                EvaluateDetail(cache, {i * 0.173f, i * 0.071f, -i * 0.029f}, false, {0.6f, 0.8f, 0});
            lowest = std::fmin(lowest, f);
            highest = std::fmax(highest, f);
        }
        EXPECT_GE(lowest, -0.7f) << "pattern " << pattern;
        EXPECT_LE(highest, 0.7f) << "pattern " << pattern;
        EXPECT_LT(lowest, highest) << "pattern " << pattern; // the pattern is not flat
    }
}

// Dividing the plain result by detail 0.5 recovers the octave value before the amount is applied.
// Contrast 1 multiplies that value by 7, clamps it to -1..1 and then scales it by the detail. For
// example, an octave value of 0.1 gives 0.7 × 0.5 = 0.35, while 0.2 gives 1.4, clamped to 1, so
// 0.5.
TEST(FluidDetail, ContrastOneMultipliesBySevenAndClamps) {
    FluidMapCache plain = detailCache(PatFbm);
    FluidMapCache contrasted = plain;
    contrasted.contrast = 1.0f;
    contrasted.detail = plain.detail = 0.5f;
    for (int i = 0; i < 50; ++i) {
        const Vec3 p{i * 0.31f, 0.2f, -i * 0.17f};
        const float octaveValue = EvaluateDetail(plain, p, false, {}) / 0.5f;
        const float expected = std::fmax(-1.0f, std::fmin(1.0f, 7.0f * octaveValue)) * 0.5f;
        EXPECT_NEAR(EvaluateDetail(contrasted, p, false, {}), expected, 1e-5f);
    }
}

TEST(FluidDetail, AnimateMovesTheStillPatternAlongZ) {
    FluidMapCache cache = detailCache(PatCellular);
    cache.animate = 0.25f;
    cache.frames = 12.0f; // z offset in pattern space: 3, in object space: 6
    FluidMapCache still = cache;
    still.frames = 0.0f;
    // With no flow, animate × frames shifts the pattern along z. Sampling a still pattern 6
    // further along z in object space must match.
    EXPECT_NEAR(EvaluateFlowDetail(cache, kPoint, {}), EvaluateFlowDetail(still, kPoint + Vec3{0, 0, 6}, {}),
                1e-5f);
}

// Once a flow is given, the frames value no longer shifts the pattern. The phase then comes from
// (animate + 1) × seconds.
TEST(FluidDetail, WithAFlowTheFrameOffsetIsOffAndThePatternMovesWithTheFlow) {
    FluidMapCache cache = detailCache(PatFlow);
    cache.seconds = 0.5f; // phase 0.5: only the first phase, with no offset
    const Vec3 flow{0.8f, 0.3f, 0.0f};
    // The flow normalised: its length is √0.73, about 0.854.
    const Vec3 direction = flow * (1.0f / length(flow));
    const float expected = EvaluateDetail(cache, kPoint, false, direction);
    cache.animate = 3.0f;
    // 4 × 0.375 = 1.5, whose fractional part 0.5 is the same phase as seconds 0.5 with animate 0.
    // So raising animate and frames must leave the value unchanged.
    cache.seconds = 1.5f / 4.0f; // (animate + 1) x seconds = 1.5: phase 0.5 again
    cache.frames = 77.0f;
    EXPECT_FLOAT_EQ(EvaluateFlowDetail(cache, kPoint, flow), expected);
}

// The advection blends two samples whose phases are half a cycle apart. At the points chosen here,
// one of them carries all the weight.
TEST(FluidDetail, PhaseWeightsSelectOneSampleAtHalfAndAtTheCycleEnds) {
    FluidMapCache cache = detailCache(PatFbm);
    const Vec3 flow{2.0f, 0.0f, 0.0f};
    const Vec3 direction{1, 0, 0};
    struct Case {
        float seconds;
        Vec3 onlySampleAt; // the one contributing sample point
        float tolerance;
    };
    const Case cases[] = {
        {0.5f, kPoint, 1e-6f},                              // phase 0.5: first sample, offset 0
        {0.0f, kPoint, 1e-6f},                              // phase 0: second sample at phase 0.5, offset 0
        {0.9999f, kPoint - flow * (0.4999f - 0.5f), 1e-3f}, // just below 1: second sample at phase 0.4999
    };
    for (const Case& c : cases) {
        cache.seconds = c.seconds;
        EXPECT_NEAR(EvaluateFlowDetail(cache, kPoint, flow),
                    EvaluateDetail(cache, c.onlySampleAt, false, direction), c.tolerance)
            << "seconds " << c.seconds;
    }
}

// At detail scale 0.5 the pattern is coarse, so any jump between successive frames shows up as a
// large step.
TEST(FluidDetail, AdvectedPatternStreamsWithoutPopping) {
    FluidMapCache cache = detailCache(PatFbm);
    cache.detailScale = 0.5f;
    const Vec3 flow{1.5f, -0.7f, 0.2f};
    float previous = 0.0f;
    float largestStep = 0.0f;
    for (int i = 0; i <= 4000; ++i) {
        // 4001 samples 0.0005 s apart cover 0 to 2 s. The largest step from one sample to the next
        // must stay below 0.02, so neither phase's wrap makes the value jump.
        cache.seconds = i * 0.0005f; // two whole cycles, through both wrap points of each phase
        const float value = EvaluateFlowDetail(cache, kPoint, flow);
        if (i > 0) largestStep = std::fmax(largestStep, std::fabs(value - previous));
        previous = value;
    }
    EXPECT_LT(largestStep, 0.02f);
}

// With channelHigh 1 and detail 0, the mid-grey luminance of 0.5 reaches all three output channels
// unchanged.
TEST(FluidOutputs, MaskOutputOfAMidGreyVertexIsMidGrey) {
    FluidMapCache cache;
    cache.output = OutMask;
    cache.channelHigh = 1.0f;
    cache.detail = 0.0f;
    const FluidSample s = SampleFluid(cache, kPoint, ChannelMaskFromColour({0.5f, 0.5f, 0.5f}), {});
    const Rgb colour = FluidOutputColour(cache, s);
    EXPECT_FLOAT_EQ(colour.r, 0.5f);
    EXPECT_FLOAT_EQ(colour.g, 0.5f);
    EXPECT_FLOAT_EQ(colour.b, 0.5f);
}

TEST(FluidOutputs, ColourGlowAndScatterFollowTheRampPosition) {
    FluidMapCache cache;
    cache.channelLow = 0.2f;
    cache.channelHigh = 0.6f;
    cache.detail = 0.0f;
    cache.material = MatLava;
    // The ramp position comes from (0.5 − 0.2) / (0.6 − 0.2) = 0.75.
    const FluidSample s = SampleFluid(cache, kPoint, 0.5f, {}); // e = 0.75
    EXPECT_FLOAT_EQ(s.e, 0.75f);

    cache.output = OutColor;
    const Rgb ramp = FluidOutputColour(cache, s);
    const Rgb expected = CustomRampLookup(0.75f, MaterialRampTable[MatLava], kPresetRampStops);
    EXPECT_FLOAT_EQ(ramp.g, expected.g);

    cache.output = OutGlow;
    cache.glowStrength = 2.0f;
    // Glow is the ramp colour scaled by 0.421875, which is 0.75³, times glowStrength 2.
    EXPECT_NEAR(FluidOutputColour(cache, s).g, expected.g * 0.421875f * 2.0f, 1e-6f);

    cache.output = OutScatter;
    // At ramp position 0.75, the scatter output's red is 0.25.
    EXPECT_FLOAT_EQ(FluidOutputColour(cache, s).r, 0.25f);

    cache.useTint = true;
    cache.output = OutColor;
    cache.tintLow = {0, 0, 0};
    cache.tintHigh = {1, 0.5f, 0};
    // The tint replaces the ramp with a blend from tintLow to tintHigh at 0.75: 0 + 0.75 × 0.5 =
    // 0.375 in green.
    EXPECT_FLOAT_EQ(FluidOutputColour(cache, s).g, 0.375f);
}

// A mask of 0 gives e = 0, which the relief weights by 0.25. Bump then multiplies that by
// bumpStrength 3 and displacement by dispStrength 5.
TEST(FluidOutputs, BumpAndDisplacementScaleTheDetailByTheMask) {
    FluidMapCache cache = detailCache(PatFbm);
    cache.bumpStrength = 3.0f;
    cache.dispStrength = 5.0f;
    const FluidSample s = SampleFluid(cache, kPoint, 0.0f, {}); // e = 0: weight 0.25
    cache.output = OutBump;
    EXPECT_FLOAT_EQ(FluidReliefValue(cache, s, kPoint), 0.25f * s.f * 3.0f);
    cache.output = OutDisplacement;
    EXPECT_FLOAT_EQ(FluidReliefValue(cache, s, kPoint), 0.25f * s.f * 5.0f);
    cache.dispDetail = 2.0f; // close-up detail adds at most 0.25 x dispDetail
    // Dividing out 0.25 × 5 and removing the plain detail leaves only the close-up term. The limit
    // of 0.25 × dispDetail comes to 0.5 here.
    const float closeUp = FluidReliefValue(cache, s, kPoint) / (0.25f * 5.0f) - s.f;
    EXPECT_NE(closeUp, 0.0f);
    EXPECT_LE(std::fabs(closeUp), 0.5f);
}

// The perturbation is compared with a central difference of the detail, taken with the flag set to
// true, over ±1e-3 in x.
TEST(FluidOutputs, NormalPerturbationIsZeroWithoutDetailAndFollowsTheGradient) {
    FluidMapCache cache = detailCache(PatFbm);
    cache.detail = 0.0f;
    EXPECT_EQ(absSum(FluidNormalPerturb(cache, kPoint, {}, 0.5f)), 0.0f);

    cache.detail = 1.0f;
    const Vec3 n = FluidNormalPerturb(cache, kPoint, {}, 1.0f); // k = bumpStrength = 1
    // s is detailScale × 0.02 = 0.04. The x component must match gradX × 2s to within 5 % plus
    // 1e-3.
    const float s = cache.detailScale * 0.02f;
    const float h = 1e-3f;
    const float gradX = (EvaluateDetail(cache, kPoint + Vec3{h, 0, 0}, true, {}) -
                         EvaluateDetail(cache, kPoint - Vec3{h, 0, 0}, true, {})) /
                        (2 * h);
    EXPECT_NEAR(n.x, gradX * 2 * s, 0.05f * std::fabs(gradX * 2 * s) + 1e-3f);
}
