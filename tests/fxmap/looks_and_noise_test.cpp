// Fluid Map looks and lattice noise: ramp lookups at and between stops, stop repair, look rows, and the
// noise functions' fixed values, ranges and robustness at extreme coordinates.
#include "fxmap/fluid_looks.h"
#include "fxmap/lattice_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace fxmap;

namespace {

// Compares channels for exact equality, so any interpolation rounding at a stop would fail.
void expectRgbEq(Rgb actual, Rgb expected) {
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
}

} // namespace

// At each preset stop, the lookup must return that stop's colour bit for bit, for every preset
// material.
TEST(FluidRamp, PresetRampsGiveTheirColoursExactlyAtEveryStop) {
    for (int material = 0; material < kPresetMaterials; ++material)
        for (int stop = 0; stop < kRampStops; ++stop) {
            SCOPED_TRACE(testing::Message() << "material " << material << " stop " << stop);
            expectRgbEq(
                CustomRampLookup(kPresetRampStops[stop], MaterialRampTable[material], kPresetRampStops),
                MaterialRampTable[material][stop]);
        }
}

TEST(FluidRamp, InterpolatesLinearlyBetweenStopsAndClampsOutside) {
    const RampColours& water = MaterialRampTable[MatWater];
    // 0.45 lies half way between stops 0.3 and 0.6, so each channel is the mean of water[1] and
    // water[2].
    const Rgb midway = CustomRampLookup(0.45f, water, kPresetRampStops); // half way 0.3 .. 0.6
    EXPECT_NEAR(midway.r, 0.5f * (water[1].r + water[2].r), 1e-6f);
    EXPECT_NEAR(midway.g, 0.5f * (water[1].g + water[2].g), 1e-6f);
    EXPECT_NEAR(midway.b, 0.5f * (water[1].b + water[2].b), 1e-6f);
    expectRgbEq(CustomRampLookup(-3.0f, water, kPresetRampStops), water[0]);
    expectRgbEq(CustomRampLookup(7.0f, water, kPresetRampStops), water[4]);
    // Positions below the first stop clamp to water[0] and those above the last clamp to water[4].
    // NaN also gives the first colour instead of spreading into the result.
    expectRgbEq(CustomRampLookup(std::numeric_limits<float>::quiet_NaN(), water, kPresetRampStops), water[0]);
}

TEST(FluidRamp, CustomRampAtItsMiddleStopIsExactlyThatColour) {
    const RampColours colours = {{{0.02f, 0.02f, 0.03f},
                                  {0.45f, 0.05f, 0.02f},
                                  {1, 0.28f, 0.03f},
                                  {1, 0.7f, 0.15f},
                                  {1, 0.98f, 0.86f}}};
    // Already rising stops are kept as 0, 0.3, 0.6, 0.85, 1, so 0.6 falls exactly on index 2.
    const RampStops stops = repairRampStops(0.3f, 0.6f, 0.85f);
    expectRgbEq(CustomRampLookup(0.6f, colours, stops), colours[2]);
}

// Stops 1, 2 and 3 all sit at 0.5, leaving two spans of zero width. At 0.5 the lookup gives
// colours[1], the lower end.
TEST(FluidRamp, CoincidentStopsGiveTheLowerColourOfTheEmptySpan) {
    const RampColours colours = {{{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}, {0.3f, 0, 0}, {1, 1, 1}}};
    const RampStops stops = {0.0f, 0.5f, 0.5f, 0.5f, 1.0f};
    expectRgbEq(CustomRampLookup(0.5f, colours, stops), colours[1]);
    // 0.75 lies half way along the span from 0.5 to 1, between red 0.3 and red 1: 0.3 + 0.5 × 0.7
    // = 0.65.
    EXPECT_NEAR(CustomRampLookup(0.75f, colours, stops).r, 0.65f, 1e-6f); // segment 3: 0.3 .. 1
}

// The outer stops stay at 0 and 1, and each inner stop is raised to at least 0.001 above the one
// before. The inner stops are also capped at 0.997, 0.998 and 0.999, so none reaches 1. For
// example, 0.9, 0.2, 0.5 becomes 0.9, 0.901, 0.902.
TEST(FluidRamp, RepairsTypedStopsIntoARisingSequence) {
    struct Case {
        const char* name;
        float p1, p2, p3;
        RampStops expected;
    };
    const Case cases[] = {
        {"defaults kept", 0.3f, 0.6f, 0.85f, {0, 0.3f, 0.6f, 0.85f, 1}},
        {"falling pushed up", 0.9f, 0.2f, 0.5f, {0, 0.9f, 0.901f, 0.902f, 1}},
        {"all at the top", 0.999f, 0.999f, 0.999f, {0, 0.997f, 0.998f, 0.999f, 1}},
        {"all at zero", 0.0f, 0.0f, 0.0f, {0, 0.001f, 0.002f, 0.003f, 1}},
        {"all at one", 1.0f, 1.0f, 1.0f, {0, 0.997f, 0.998f, 0.999f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RampStops stops = repairRampStops(c.p1, c.p2, c.p3);
        for (int i = 0; i < kRampStops; ++i)
            EXPECT_NEAR(stops[i], c.expected[i], 1e-6f) << "stop " << i;
    }
}

// Comparing addresses shows that a row of the table itself is returned, not a copy. A material
// with no row (custom ramp, -1) falls back to water, and a look index out of range (9) falls back
// to look 0.
TEST(FluidLooks, RowsFallBackToWaterAndLookA) {
    EXPECT_EQ(&lookPresetRow(MatLava, 2), &LookPresetTable[MatLava][2]);
    EXPECT_EQ(&lookPresetRow(MatCustomRamp, 1), &LookPresetTable[MatWater][1]);
    EXPECT_EQ(&lookPresetRow(-1, 3), &LookPresetTable[MatWater][3]);
    EXPECT_EQ(&lookPresetRow(MatSand, 9), &LookPresetTable[MatSand][0]);
    EXPECT_EQ(&materialRamp(MatCustomRamp), &MaterialRampTable[MatWater]);
    EXPECT_EQ(&materialRamp(MatSnow), &MaterialRampTable[MatSnow]);
}

TEST(FluidLooks, EveryPresetIsAValidParameterSet) {
    for (const auto& row : LookPresetTable)
        for (const LookPreset& look : row) {
            // These bounds match the parameter ranges the controls accept. A preset outside them
            // would write a value the user could not set.
            EXPECT_TRUE(look.pattern >= 0 && look.pattern <= 4);
            EXPECT_TRUE(look.warp >= 0 && look.warp <= 4);
            EXPECT_TRUE(look.contrast >= 0 && look.contrast <= 1);
            EXPECT_TRUE(look.detailScale >= 0.001f && look.detailScale <= 10000);
            EXPECT_TRUE(look.detail >= 0 && look.detail <= 2);
            EXPECT_TRUE(look.dispDetail >= 0 && look.dispDetail <= 4);
            EXPECT_TRUE(look.detailOctaves >= 1 && look.detailOctaves <= 8);
        }
}

TEST(LatticeNoise, ValueNoiseAtLatticePointsIsTheHashedCornerValue) {
    // Expected values from the published hash, computed independently.
    EXPECT_FLOAT_EQ(ValueNoise3({0, 0, 0}), -1.0f);
    EXPECT_NEAR(ValueNoise3({1, 2, 3}), 0.28095420f, 1e-6f);
    EXPECT_NEAR(ValueNoise3({-4, 7, -2}), -0.74482714f, 1e-6f);
}

TEST(LatticeNoise, CellularNoiseVanishesAtAFeaturePointAndStaysBounded) {
    // The distance is zero at a feature point.
    EXPECT_NEAR(CellularNoise3({3.8369187f, -1.0509904f, 5.4614966f}), 0.0f, 1e-5f);
    for (int i = 0; i < 500; ++i) {
        const Vec3 p{i * 0.731f - 40.0f, i * 0.377f, -i * 0.193f};
        const float cell = CellularNoise3(p);
        const float value = ValueNoise3(p);
        ASSERT_GE(cell, 0.0f);
        // Over 500 scattered points, the distance must stay within 0..√3 and value noise within
        // -1..1.
        ASSERT_LE(cell, std::sqrt(3.0f)); // p's own cell holds a feature point, at most one diagonal away
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 1.0f);
    }
}

TEST(LatticeNoise, ValueNoiseIsContinuousAcrossCellBorders) {
    // The two points lie 2e-4 apart on either side of the border at x = 2. Their values must agree
    // to within 1e-3.
    const float below = ValueNoise3({2.0f - 1e-4f, 0.5f, 0.25f});
    const float above = ValueNoise3({2.0f + 1e-4f, 0.5f, 0.25f});
    EXPECT_NEAR(below, above, 1e-3f);
}

TEST(LatticeNoise, ExtremeAndNonFiniteCoordinatesGiveFiniteValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The points cover coordinates far beyond the int range, infinities, a NaN, and values at the
    // ends of the 32-bit int range.
    const Vec3 points[] = {
        {3e9f, -3e9f, 1e30f}, {inf, -inf, 0}, {nan, 1, 2}, {-2147483648.0f, 2147483520.0f, 0}};
    for (const Vec3& p : points) {
        EXPECT_TRUE(std::isfinite(ValueNoise3(p)));
        EXPECT_TRUE(std::isfinite(CellularNoise3(p)));
    }
}
