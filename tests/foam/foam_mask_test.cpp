// The foam mask's arithmetic against hand-worked values: coverage edges, inversion, the raw density, the
// whitecap fold of flat and folded water, the octave clamp and the trilinear field sample.
#include "foam/foam_mask.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using foam::MaskParams;
using foam::Vec3;

constexpr Vec3 kOrigin{0.0f, 0.0f, 0.0f};

MaskParams noLace() {
    MaskParams m;
    m.detailAmount = 0.0f;
    return m;
}

struct MaskCase {
    const char* name;
    MaskParams params;
    float density;
    float expected;
};

MaskParams inverted(MaskParams m) {
    m.invert = true;
    return m;
}

MaskParams softest(MaskParams m) {
    m.softness = 0.001f;
    m.gain = 1.0f;
    m.threshold = 0.5f;
    return m;
}

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

class FoamMaskValues : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FoamMaskValues, MatchHandWorkedValue) {
    const MaskCase& c = GetParam();
    EXPECT_NEAR(foam::foamMaskValue(c.params, c.density, {0.3f, 0.7f, 0.1f}, kOrigin, 0.0f, 160.0f),
                c.expected, 1e-3f);
}

// A density of 1 under the defaults gives cov = 1 - e^-2.2 = 0.889, cov^2 = 0.790 >= 0.42: full foam.
// At the minimum softness the edge is still smooth: cov exactly at the threshold is the middle of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FoamMaskValues,
    ::testing::Values(MaskCase{"NoDensityIsNoFoam", MaskParams{}, 0.00001f, 0.0f},
                      MaskCase{"NoDensityInvertedIsFullCover", inverted(MaskParams{}), 0.0f, 1.0f},
                      MaskCase{"DensityOneUnderDefaultsIsFullFoam", MaskParams{}, 1.0f, 1.0f},
                      MaskCase{"DensityOneInvertedIsNone", inverted(MaskParams{}), 1.0f, 0.0f},
                      MaskCase{"BelowTheEdgeWithoutLaceIsNone", noLace(), 0.005f, 0.0f},
                      MaskCase{"MinimumSoftnessIsStillSmooth", softest(noLace()), -std::log(0.5f), 0.5f}),
    [](const ::testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.name); });

TEST(FoamMask, RawDensityInvertedIsNegatedNotComplemented) {
    FoamSnapshot snapshot;
    snapshot.foamGrid = GridP{2, 2, 2, 1.0f, 0.0f, 0.0f, 0.0f};
    snapshot.foam.assign(8, 0.8f);
    MaskParams m;
    m.mode = foam::kMaskDensity;
    EXPECT_FLOAT_EQ(foam::maskFromSnapshot(m, snapshot, {1.0f, 1.0f, 1.0f}, 0.0f, 160.0f), 0.8f);
    m.invert = true;
    EXPECT_FLOAT_EQ(foam::maskFromSnapshot(m, snapshot, {1.0f, 1.0f, 1.0f}, 0.0f, 160.0f), -0.8f);
}

// A field linear in x, y and z is reproduced exactly between cell centres; beyond the one-cell margin
// around the grid the sample is 0.
TEST(FoamMask, DensitySampleIsTrilinearInsideAndZeroBeyondTheMargin) {
    FoamSnapshot snapshot;
    snapshot.foamGrid = GridP{4, 3, 2, 0.5f, 1.0f, 2.0f, 3.0f};
    const GridP& g = snapshot.foamGrid;
    auto linear = [](Vec3 p) { return 0.5f * p.x - 0.25f * p.y + 2.0f * p.z; };
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i)
                snapshot.foam.push_back(
                    linear({g.ox + (i + 0.5f) * g.h, g.oy + (j + 0.5f) * g.h, g.oz + (k + 0.5f) * g.h}));
    const Vec3 inside{1.0f + 0.9f, 2.0f + 0.6f, 3.0f + 0.4f};
    EXPECT_NEAR(foam::sampleDensityGrid(snapshot, inside), linear(inside), 1e-5f);
    EXPECT_EQ(foam::sampleDensityGrid(snapshot, {1.0f - 0.6f, 2.5f, 3.5f}), 0.0f);
    EXPECT_EQ(foam::sampleDensityGrid(snapshot, {1.0f + 2.0f + 0.6f, 2.5f, 3.5f}), 0.0f);
    EXPECT_EQ(foam::sampleDensityGrid(FoamSnapshot{}, inside), 0.0f);
}

// A column of liquid whose foam ends, as the foam passes leave it, at the centre of the top liquid cell
// (z = 1.75): foam cells of half a simulation cell, 1 up to that cell and 0 in the air above.
FoamSnapshot foamToTheTopLiquidCell() {
    FoamSnapshot snapshot;
    snapshot.foamGrid = GridP{2, 2, 12, 0.5f, 0.0f, 0.0f, 0.0f};
    snapshot.simCellSize = 1.0f;
    for (int k = 0; k < 12; ++k)
        snapshot.foam.insert(snapshot.foam.end(), 4, k <= 3 ? 1.0f : 0.0f);
    return snapshot;
}

struct BandCase {
    const char* name;
    float z;        // height of the shading point
    float expected; // the foam it reads
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.name;
}

class SurfaceBand : public ::testing::TestWithParam<BandCase> {};

// The band reaches three simulation cells (3 units) below the point: the foam reads full up to 1.75 + 3
// and fades to none once the band no longer reaches the top liquid cell's centre.
TEST_P(SurfaceBand, ReadsTheFoamBelowAPointOfTheSurface) {
    const BandCase& c = GetParam();
    EXPECT_NEAR(foam::sampleSurfaceBand(foamToTheTopLiquidCell(), {0.5f, 0.5f, c.z}), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Heights, SurfaceBand,
    ::testing::Values(BandCase{"AtTheTopFoamCell", 1.75f, 1.0f}, BandCase{"DeepInTheFoam", 0.3f, 1.0f},
                      BandCase{"OnASurfaceHalfACellAbove", 2.25f, 1.0f},
                      BandCase{"OnASurfaceTwoAndAHalfCellsAbove", 4.25f, 1.0f},
                      BandCase{"BandEndsBetweenCentres", 5.0f, 0.5f}, BandCase{"PastTheBand", 5.5f, 0.0f},
                      BandCase{"FarAboveTheGrid", 1e6f, 0.0f}),
    [](const ::testing::TestParamInfo<BandCase>& info) { return std::string(info.param.name); });

// A point of the marched surface above foamy cells is foam in the mask, while the raw density there (what
// a volume shader reads) is the field's own value, none.
TEST(FoamMask, TheSurfaceAboveFoamyCellsIsFoamButHoldsNoRawDensity) {
    const FoamSnapshot snapshot = foamToTheTopLiquidCell();
    const Vec3 surface{0.5f, 0.5f, 3.0f};
    MaskParams m = noLace();
    EXPECT_FLOAT_EQ(foam::maskFromSnapshot(m, snapshot, surface, 0.0f, 160.0f), 1.0f);
    m.mode = foam::kMaskDensity;
    EXPECT_FLOAT_EQ(foam::maskFromSnapshot(m, snapshot, surface, 0.0f, 160.0f), 0.0f);
}

// Flat water (no wave height) has J = 1: no whitecap while the fold threshold is at most 1; a threshold
// above 1 whitens flat water by ((T - 1) / T)^2.
TEST(FoamMask, WhitecapOfFlatWater) {
    MaskParams m;
    m.waves.height = 0.0f;
    m.foldThreshold = 0.6f;
    EXPECT_EQ(foam::whitecapValue(m, {3.0f, 4.0f, 0.0f}, 1.0f), 0.0f);
    m.invert = true;
    EXPECT_EQ(foam::whitecapValue(m, {3.0f, 4.0f, 0.0f}, 1.0f), 1.0f);
    m.invert = false;
    m.foldThreshold = 1.5f;
    const float fold = (1.5f - 1.0f) / 1.5f;
    EXPECT_NEAR(foam::whitecapValue(m, {3.0f, 4.0f, 0.0f}, 1.0f), fold * fold, 1e-6f);
}

// Steep waves fold somewhere along a wavelength; octave counts outside 1..8 evaluate the nearest of them.
TEST(FoamMask, WhitecapFoldsOnSteepWavesAndClampsItsOctaves) {
    MaskParams m;
    m.waves = foam::WaveTrain{2.0f, 6.0f, 4, 0.55f, 1.0f, 1.0f, 0.6f, 0.0f};
    float highest = 0.0f;
    for (int i = 0; i < 100; ++i)
        highest = std::max(highest, foam::whitecapValue(m, {0.06f * i, 0.0f, 0.0f}, 0.0f));
    EXPECT_GT(highest, 0.5f);
    auto at = [&m](int octaves) {
        m.waves.octaves = octaves;
        return foam::whitecapValue(m, {1.3f, 0.4f, 0.0f}, 0.25f);
    };
    EXPECT_EQ(at(0), at(1));
    EXPECT_EQ(at(-3), at(1));
    EXPECT_EQ(at(20), at(8));
}

TEST(FoamNoise, StaysInItsRanges) {
    for (int i = 0; i < 2000; ++i) {
        const Vec3 p{0.37f * i - 300.0f, 0.11f * i, -0.23f * i};
        const float v = foam::valueNoise(p), c = foam::cellularNoise(p);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        ASSERT_GE(c, 0.0f);
        ASSERT_LE(c, 1.0f);
    }
}

} // namespace
