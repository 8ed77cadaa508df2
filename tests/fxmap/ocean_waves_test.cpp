// Ocean wave model: slopes and the fold measure against finite differences of the height and the
// displacement, flat water, the octave fan's directions, whitecaps and how each output scales.
#include "fxmap/ocean_waves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fxmap;

namespace {

// Checks the wave model on hand-built caches, with no host involved. SumOceanWaves gives height,
// slopes, horizontal displacement and fold at a point; WhitecapFoam turns a fold into foam;
// OceanOutputColour and OceanOutputValue pick what an output returns. Slopes and fold are checked
// against central differences at four sample points in three configurations, so the analytic
// derivatives must agree with the height and displacement they come from. Further tests pin
// limiting cases: flat water, zero crest sharpness, the first wave's direction, and which outputs
// vectorScale affects.
struct WaveCase {
    const char* name;
    OceanMapCache cache;
};

// The three configurations are defaults at 2.7 seconds, a steep six-octave set with full crest
// sharpness and a turned direction, and a single wave at -120 degrees. Each one copies the
// defaults, so only the listed fields differ.
std::vector<WaveCase> waveCases() {
    OceanMapCache defaults;
    defaults.seconds = 2.7f;
    OceanMapCache steep = defaults;
    steep.waveHeight = 1.4f;
    steep.waveSize = 9.0f;
    steep.crestSharpness = 1.0f;
    steep.octaves = 6;
    steep.spread = 2.2f;
    steep.direction = 37.0f;
    OceanMapCache single = defaults;
    single.octaves = 1;
    single.direction = -120.0f;
    return {{"defaults", defaults}, {"steep six octaves", steep}, {"single wave", single}};
}

// The sample points cover both signs on each axis, plus one point on the diagonal.
constexpr float kSamples[][2] = {{0.3f, -1.7f}, {12.5f, 4.25f}, {-7.1f, 9.9f}, {3.3f, 3.3f}};

} // namespace

TEST(OceanWaves, SlopesAreTheGradientOfTheHeight) {
    // Central differences use a step of 1e-3. The tolerance of 2e-3 plus 1% of the slope leaves
    // room for float rounding when close heights are subtracted.
    const float step = 1e-3f;
    for (const WaveCase& c : waveCases())
        for (const auto& xy : kSamples) {
            SCOPED_TRACE(c.name);
            const OceanWaves w = SumOceanWaves(c.cache, xy[0], xy[1]);
            const float dhdx = (SumOceanWaves(c.cache, xy[0] + step, xy[1]).height -
                                SumOceanWaves(c.cache, xy[0] - step, xy[1]).height) /
                               (2 * step);
            const float dhdy = (SumOceanWaves(c.cache, xy[0], xy[1] + step).height -
                                SumOceanWaves(c.cache, xy[0], xy[1] - step).height) /
                               (2 * step);
            EXPECT_NEAR(w.slopeX, dhdx, 2e-3f + 0.01f * std::fabs(dhdx));
            EXPECT_NEAR(w.slopeY, dhdy, 2e-3f + 0.01f * std::fabs(dhdy));
        }
}

TEST(OceanWaves, FoldIsTheAreaChangeOfTheDisplacedSurface) {
    const float step = 1e-3f;
    for (const WaveCase& c : waveCases())
        for (const auto& xy : kSamples) {
            SCOPED_TRACE(c.name);
            const OceanWaves w = SumOceanWaves(c.cache, xy[0], xy[1]);
            const OceanWaves px = SumOceanWaves(c.cache, xy[0] + step, xy[1]);
            const OceanWaves mx = SumOceanWaves(c.cache, xy[0] - step, xy[1]);
            const OceanWaves py = SumOceanWaves(c.cache, xy[0], xy[1] + step);
            const OceanWaves my = SumOceanWaves(c.cache, xy[0], xy[1] - step);
            // Jacobian of the map (x, y) -> (x + dispX, y + dispY).
            const float a = 1 + (px.dispX - mx.dispX) / (2 * step), b = (py.dispX - my.dispX) / (2 * step);
            const float cc = (px.dispY - mx.dispY) / (2 * step), d = 1 + (py.dispY - my.dispY) / (2 * step);
            // The fold is the determinant ad - bc. A value of 1 means the area is unchanged, below
            // 1 means it is compressed, and below 0 means the surface folds over.
            EXPECT_NEAR(w.fold, a * d - b * cc, 2e-3f);
        }
}

TEST(OceanWaves, SteepCrestsFoldBelowOne) {
    OceanMapCache cache = waveCases()[1].cache;
    // The steep six-octave case must shrink the area to under half somewhere among 2000 samples
    // along a slanted line.
    float lowest = 1.0f;
    for (int i = 0; i < 2000; ++i)
        lowest = std::fmin(lowest, SumOceanWaves(cache, i * 0.01f, i * 0.003f).fold);
    EXPECT_LT(lowest, 0.5f);
}

// With height 0 the fold is exactly 1 and the default whitecap settings give no foam. Raising the
// bias to 1.35 gives full foam, an amount of 0.4 scales it to 0.4, and an amount of 6 still gives
// 1, so foam is capped at 1.
TEST(OceanWaves, FlatWaterHasFoldOneAndNoFoamUntilTheThresholdRises) {
    OceanMapCache cache;
    cache.waveHeight = 0.0f;
    const OceanWaves w = SumOceanWaves(cache, 4.0f, -2.0f);
    EXPECT_EQ(w.fold, 1.0f);
    EXPECT_EQ(WhitecapFoam(cache, w.fold), 0.0f);
    cache.whitecapBias = 1.35f;
    EXPECT_FLOAT_EQ(WhitecapFoam(cache, w.fold), 1.0f);
    cache.whitecapAmount = 0.4f;
    EXPECT_FLOAT_EQ(WhitecapFoam(cache, w.fold), 0.4f);
    cache.whitecapAmount = 6.0f;
    EXPECT_FLOAT_EQ(WhitecapFoam(cache, w.fold), 1.0f);
}

TEST(OceanWaves, NoCrestSharpnessMeansNoLeanAndNoFold) {
    OceanMapCache cache = waveCases()[1].cache;
    // Without crest sharpness there is no horizontal displacement, so the Jacobian is the identity
    // and the fold is exactly 1, even for steep waves.
    cache.crestSharpness = 0.0f;
    for (const auto& xy : kSamples) {
        const OceanWaves w = SumOceanWaves(cache, xy[0], xy[1]);
        EXPECT_EQ(w.dispX, 0.0f);
        EXPECT_EQ(w.dispY, 0.0f);
        EXPECT_EQ(w.fold, 1.0f);
    }
}

TEST(OceanWaves, OctaveFanStartsHalfTheOctaveCountBeforeTheDirection) {
    struct Case {
        int octaves;
        float fanSteps; // direction of the first wave, in steps of spread x 0.35 from `direction`
    };
    for (const Case& c : {Case{1, -0.5f}, Case{2, -1.0f}}) {
        OceanMapCache cache;
        cache.octaves = c.octaves;
        cache.decay = 0.0f; // only the first wave remains
        cache.spread = 1.1f;
        cache.direction = 25.0f;
        cache.seconds = 0.8f;
        // Worked: one octave starts half a step before 25 degrees, so theta = -0.5 x 1.1 x 0.35 +
        // 0.4363 = 0.2438 rad. Two octaves start a full step before, at 0.0513 rad.
        const double theta = c.fanSteps * 1.1 * 0.35 + 25.0 * 0.017453292;
        // A single wave is constant along its crest line, across its direction of travel.
        const float along = 3.7f;
        const OceanWaves a = SumOceanWaves(cache, 1.0f, 2.0f);
        // Stepping by (-sin, cos) moves at right angles to the travel direction (cos, sin), that
        // is, along the crest.
        const OceanWaves b = SumOceanWaves(cache, 1.0f - along * float(std::sin(theta)),
                                           2.0f + along * float(std::cos(theta)));
        EXPECT_NEAR(a.height, b.height, 1e-4f) << c.octaves << " octaves";
        // The slope check makes sure the wave is not flat; flat water would pass the height
        // comparison at any angle.
        EXPECT_GT(std::fabs(a.slopeX) + std::fabs(a.slopeY), 1e-3f);
    }
}

TEST(OceanOutputs, FlatWaterNormalIsStraightUp) {
    OceanMapCache cache;
    cache.waveHeight = 0.0f;
    cache.output = OceanNormal;
    // Flat water gives a normal with no x or y tilt, stored as 0.5 in red and green and 1 in blue.
    const Rgb n = OceanOutputColour(cache, SumOceanWaves(cache, 3, 3));
    EXPECT_FLOAT_EQ(n.r, 0.5f);
    EXPECT_FLOAT_EQ(n.g, 0.5f);
    EXPECT_FLOAT_EQ(n.b, 1.0f);
}

TEST(OceanOutputs, VectorScaleZeroesDisplacementAndHeightOnly) {
    OceanMapCache cache = waveCases()[1].cache;
    cache.whitecapBias = 1.2f;
    const OceanWaves w = SumOceanWaves(cache, 0.37f, 1.9f);
    cache.vectorScale = 0.0f;
    // At scale zero the Vector and Height outputs both drop to exactly zero, in colour and in
    // value.
    for (int output : {OceanVector, OceanHeight}) {
        cache.output = output;
        const Rgb colour = OceanOutputColour(cache, w);
        EXPECT_EQ(colour.r == 0.0f && colour.g == 0.0f && colour.b == 0.0f, true) << "output " << output;
        EXPECT_EQ(OceanOutputValue(cache, w), 0.0f) << "output " << output;
    }
    // Whitecaps ignore vectorScale. The bias of 1.2 makes the foam positive, and the colour's red
    // equals the value.
    cache.output = OceanWhitecaps;
    EXPECT_GT(OceanOutputValue(cache, w), 0.0f);
    EXPECT_EQ(OceanOutputColour(cache, w).r, OceanOutputValue(cache, w));
    // The Normal colour is not flattened by a zero scale: its blue stays above 0.5.
    cache.output = OceanNormal;
    EXPECT_GT(OceanOutputColour(cache, w).b, 0.5f);
    EXPECT_EQ(OceanOutputValue(cache, w), 0.0f); // EvalMono of the normal output is the scaled height
}
