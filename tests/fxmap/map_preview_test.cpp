// The host's sample-slot picture of the maps: finite values over both panels that span what the map's
// output promises, and a composed image of the right size.
#include "map_test_support.h"

#include "map_preview.h"

#include <cmath>

using namespace fxmap;
using kfx::host::MapSamples;

namespace {

// Holds the lowest and highest channel value seen, starting at +∞ and −∞ so that the first value
// added sets both. fmin and fmax skip a NaN operand, so the separate finite flag is what reports a
// NaN.
struct Span {
    float low = INFINITY, high = -INFINITY;
    bool finite = true;
    void add(const AColor& c) {
        for (float v : {c.r, c.g, c.b}) {
            finite = finite && std::isfinite(v);
            low = std::fmin(low, v);
            high = std::fmax(high, v);
        }
    }
};

// With onlyCovered, pixels of alpha 0 are left out. The sphere panel uses this to skip the
// background around the disc.
Span spanOf(const std::vector<AColor>& pixels, bool onlyCovered) {
    Span span;
    for (const AColor& c : pixels)
        if (!onlyCovered || c.a > 0.0f) span.add(c);
    return span;
}

// Each panel is 48 pixels square.
constexpr int kSize = 48;

} // namespace

TEST_F(MapTest, FluidMaskSampleRampsAcrossThePlaneAndUpTheSphere) {
    MapPtr<KFXFluidMap> map = makeMap<KFXFluidMap>(KFXFluidMapClassDesc);
    map->pblock->SetValue(fluid_param::output, 0, int(OutMask));
    map->pblock->SetValue(fluid_param::detail, 0, 0.0f);
    const MapSamples samples = kfx::host::shadeMapSamples(*map, kSize, 0);
    const Span plane = spanOf(samples.plane, false);
    EXPECT_TRUE(plane.finite);
    // The vertex colour ramps across u and is sampled at pixel centres, (i + 0.5) / 48. It
    // therefore runs from 0.5/48 up to 1 − 0.5/48.
    EXPECT_NEAR(plane.low, 0.5f / kSize, 1e-5f); // the vertex-colour ramp across u
    EXPECT_NEAR(plane.high, 1.0f - 0.5f / kSize, 1e-5f);
    const Span sphere = spanOf(samples.sphere, true);
    EXPECT_TRUE(sphere.finite);
    EXPECT_LT(sphere.low, 0.1f); // the preview gradient, bottom to top
    EXPECT_GT(sphere.high, 0.9f);
    // A corner pixel lies off the sphere, so it must have alpha 0.
    EXPECT_EQ(samples.sphere[0].a, 0.0f); // the corner lies off the sphere
}

TEST_F(MapTest, FluidColourSampleStaysOnItsRamp) {
    MapPtr<KFXFluidMap> map = makeMap<KFXFluidMap>(KFXFluidMapClassDesc);
    map->pblock->SetValue(fluid_param::material, 0, int(MatLava));
    map->pblock->SetValue(fluid_param::pattern, 0, int(PatFlow));
    const MapSamples samples = kfx::host::shadeMapSamples(*map, kSize, 2400);
    const Span plane = spanOf(samples.plane, false);
    EXPECT_TRUE(plane.finite);
    // Every pixel must lie on lava's ramp, so none falls below its darkest stop. The spread above
    // 0.5 shows that the pattern reaches far along the ramp.
    EXPECT_GE(plane.low, 0.02f); // lava's darkest stop
    EXPECT_LE(plane.high, 1.0f);
    EXPECT_GT(plane.high - plane.low, 0.5f);
}

TEST_F(MapTest, OceanSampleStaysWithinItsWaveAmplitudes) {
    MapPtr<KFXOceanMap> map = makeMap<KFXOceanMap>(KFXOceanMapClassDesc);
    map->pblock->SetValue(ocean_param::output, 0, int(OceanHeight));
    map->pblock->SetValue(ocean_param::waveHeight, 0, 2.0f);
    MapSamples samples = kfx::host::shadeMapSamples(*map, kSize, 4800);
    // Five amplitudes, each 0.55 times the one before, starting at waveHeight 2. The geometric sum
    // 2(1 − 0.55⁵)/(1 − 0.55) comes to about 4.22.
    const float reach = 2.0f * (1 - std::pow(0.55f, 5.0f)) / (1 - 0.55f); // the five amplitudes' sum
    for (const Span& span : {spanOf(samples.plane, false), spanOf(samples.sphere, true)}) {
        EXPECT_TRUE(span.finite);
        EXPECT_GE(span.low, -reach);
        EXPECT_LE(span.high, reach);
        EXPECT_LT(span.low, 0.0f);
        EXPECT_GT(span.high, 0.0f);
    }

    // Whitecaps is a fraction in 0..1. Crest sharpness 1 makes crests steep enough that some
    // sample must be above 0.
    map->pblock->SetValue(ocean_param::output, 0, int(OceanWhitecaps));
    map->pblock->SetValue(ocean_param::crestSharpness, 0, 1.0f);
    samples = kfx::host::shadeMapSamples(*map, kSize, 4800);
    const Span foam = spanOf(samples.plane, false);
    EXPECT_TRUE(foam.finite);
    EXPECT_GE(foam.low, 0.0f);
    EXPECT_LE(foam.high, 1.0f);
    EXPECT_GT(foam.high, 0.0f); // steep crests fold somewhere

    // Four channels per pixel. The picture must be wider than the two 48-pixel panels side by side
    // and taller than one panel.
    const kfx::host::SampleImage image = kfx::host::composeSampleImage(samples);
    EXPECT_EQ(image.rgba.size(), std::size_t(image.width) * std::size_t(image.height) * 4);
    EXPECT_GT(image.width, 2 * kSize);
    EXPECT_GT(image.height, kSize);
}
