// The Fluid Map as the host sees it: its block and Update (stops, migration, looks, clamps, validity),
// sub-maps, and evaluation from the mask and velocity channels of a mesh through a filled shade context.
#include "map_test_support.h"

#include <cmath>
#include <limits>

using namespace fxmap;
using kfx::max::SampleShadeContext;

namespace {

// MapFixture supplies the map, its block() and update(); update() returns the FluidMapCache, which
// the tests read after changing the block.
class FluidMapTest : public MapFixture<KFXFluidMap> {
protected:
    FluidMapTest() : MapFixture(KFXFluidMapClassDesc) {}
};

// A renderer's sample at the centre of the channel triangle.
SampleShadeContext renderSample(const Mesh& mesh, Point3 bary = Point3(1 / 3.0f, 1 / 3.0f, 1 / 3.0f)) {
    SampleShadeContext sc;
    sc.SetRendering(true);
    // EXPECT rather than ASSERT, so a face that cannot be set records a failure and the context is
    // still returned.
    EXPECT_TRUE(sc.SetFromMeshFace(mesh, 0, bary));
    return sc;
}

} // namespace

// The legacy descriptor must give the same class id, the same 30-parameter block description with
// no parse error, the same name, and a block under id 0 only.
TEST_F(FluidMapTest, LegacyDescriptorMakesTheSameMapUnderThePublicId) {
    MapPtr<KFXFluidMap> legacy = makeMap<KFXFluidMap>(KFXFluidMapLegacyDesc);
    EXPECT_EQ(legacy->ClassID(), Class_ID(0xFE2E7DDA, 0x7D60F1C3));
    ASSERT_NE(legacy->pblock, nullptr);
    EXPECT_EQ(legacy->pblock->GetDesc(), &fluidMapParamBlockDesc);
    EXPECT_TRUE(fluidMapParamBlockDesc.ParseError().empty()) << fluidMapParamBlockDesc.ParseError();
    EXPECT_EQ(fluidMapParamBlockDesc.Count(), 30);
    MSTR name;
    legacy->GetClassName(name);
    EXPECT_TRUE(name == _M("KestrineFX Fluid Map"));
    EXPECT_EQ(legacy->GetParamBlockByID(0), legacy->pblock);
    EXPECT_EQ(legacy->GetParamBlockByID(1), nullptr);
}

TEST_F(FluidMapTest, RequestsUvwAndTheFirstThreeChannelsThatFit) {
    EXPECT_EQ(map->LocalRequirements(0), ULONG(16));
    // With two channels both are required; with five, exactly three are set and channel 3 is not,
    // so the first three are taken.
    BitArray two(2), five(5), bump(5);
    map->LocalMappingsRequired(0, two, bump);
    EXPECT_EQ(two[0] + two[1], 2);
    map->LocalMappingsRequired(0, five, bump);
    EXPECT_EQ(five.NumberSet(), 3);
    EXPECT_EQ(five[3], 0);
}

// Slot 0 is the low sub-map and every other index maps to the high one: setting slot 3 and reading
// slot 5 both reach subHigh, and the count stays 2.
TEST_F(FluidMapTest, SubMapSlotsAreLowForZeroAndHighForAnyOther) {
    ConstantMap* low = new ConstantMap(AColor(1.0f, 0.0f, 0.0f));
    ConstantMap* high = new ConstantMap(AColor(0.0f, 0.0f, 1.0f));
    map->SetSubTexmap(0, low);
    map->SetSubTexmap(3, high);
    EXPECT_EQ(map->NumSubTexmaps(), 2);
    EXPECT_EQ(map->GetSubTexmap(0), low);
    EXPECT_EQ(map->GetSubTexmap(5), high);
    EXPECT_EQ(block()->GetTexmap(fluid_param::subHigh), high);
    EXPECT_TRUE(map->GetSubTexmapSlotName(0) == _M("Low / dark areas"));
    EXPECT_TRUE(map->GetSubTexmapSlotName(7) == _M("High / bright areas"));
}

TEST_F(FluidMapTest, RepairsRampStopsInTheCacheAndKeepsWhatWasTyped) {
    block()->SetValue(fluid_param::rampPos1, 0, 0.9f);
    block()->SetValue(fluid_param::rampPos2, 0, 0.2f);
    block()->SetValue(fluid_param::rampPos3, 0, 0.5f);
    const RampStops& stops = update().rampStops;
    EXPECT_NEAR(stops[1], 0.9f, 1e-6f);
    EXPECT_NEAR(stops[2], 0.901f, 1e-6f);
    EXPECT_NEAR(stops[3], 0.902f, 1e-6f);
    EXPECT_EQ(block()->GetFloat(fluid_param::rampPos2), 0.2f);
}

// Colours stored beyond the swatch (a script, a damaged scene) shade within 0..1 and never as NaN.
TEST_F(FluidMapTest, ColoursReadWithinTheSwatch) {
    // NaN and -4 read as 0, 3e38 as 1, and values already in range pass unchanged.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Color low(nan, -4.0f, 0.25f), high(3e38f, 1.0f, 0.0f);
    block()->SetValue(fluid_param::tintLow, 0, low);
    block()->SetValue(fluid_param::tintHigh, 0, high);
    const FluidMapCache& cache = update();
    EXPECT_EQ(cache.tintLow.r, 0.0f);
    EXPECT_EQ(cache.tintLow.g, 0.0f);
    EXPECT_EQ(cache.tintLow.b, 0.25f);
    EXPECT_EQ(cache.tintHigh.r, 1.0f);
    EXPECT_EQ(cache.tintHigh.g, 1.0f);
}

// Only a range of exactly 0 to 300 is rewritten, to 0 to 1, in both cache and block; moving either
// end (0.5 .. 300, 0 .. 299) leaves it as stored.
TEST_F(FluidMapTest, MigratesTheOldChannelRangeOnlyFromZeroTo300) {
    struct Case {
        float low, high, expectedHigh;
    };
    for (const Case& c : {Case{0.0f, 300.0f, 1.0f}, Case{0.5f, 300.0f, 300.0f}, Case{0.0f, 299.0f, 299.0f}}) {
        MapPtr<KFXFluidMap> m = makeMap<KFXFluidMap>(KFXFluidMapClassDesc);
        m->pblock->SetValue(fluid_param::channelLow, 0, c.low);
        m->pblock->SetValue(fluid_param::channelHigh, 0, c.high);
        Interval valid = FOREVER;
        m->Update(0, valid);
        EXPECT_EQ(m->cachedValues().channelHigh, c.expectedHigh) << c.low << " .. " << c.high;
        EXPECT_EQ(m->pblock->GetFloat(fluid_param::channelHigh), c.expectedHigh) << c.low << " .. " << c.high;
    }
}

TEST_F(FluidMapTest, ALookAppliesOnlyWhenLookOrMaterialChangesAfterTheFirstUpdate) {
    block()->SetValue(fluid_param::material, 0, int(MatLava));
    block()->SetValue(fluid_param::look, 0, 2);
    block()->SetValue(fluid_param::warp, 0, 3.3f);
    // The first update only records the look and material, so values loaded with a scene are not
    // overwritten by a preset.
    EXPECT_EQ(update().warp, 3.3f); // first update: remembered, not applied

    block()->SetValue(fluid_param::look, 0, 1);
    update();
    // Changing the look from 1 back to 2 after that first update writes the Lava row's third
    // preset into the block itself, and the cache follows.
    block()->SetValue(fluid_param::look, 0, 2); // Lava, look C
    const FluidMapCache& cache = update();
    const LookPreset& lavaC = LookPresetTable[MatLava][2];
    EXPECT_EQ(block()->GetInt(fluid_param::pattern), 3);
    EXPECT_EQ(block()->GetFloat(fluid_param::warp), 0.5f);
    EXPECT_EQ(block()->GetFloat(fluid_param::contrast), 0.75f);
    EXPECT_EQ(block()->GetFloat(fluid_param::detailScale), 2.5f);
    EXPECT_EQ(block()->GetFloat(fluid_param::detail), 0.8f);
    EXPECT_EQ(block()->GetFloat(fluid_param::dispDetail), 1.8f);
    EXPECT_EQ(block()->GetInt(fluid_param::detailOctaves), 5);
    EXPECT_EQ(cache.warp, lavaC.warp);
    EXPECT_EQ(cache.detailOctaves, lavaC.detailOctaves);

    // A value edited while the look stays the same is kept; the preset is applied only when the
    // look or material changes.
    block()->SetValue(fluid_param::warp, 0, 1.7f); // hand-tuned after the look: kept
    EXPECT_EQ(update().warp, 1.7f);

    // Custom Ramp has no preset row of its own and takes Water's.
    block()->SetValue(fluid_param::material, 0, int(MatCustomRamp));
    block()->SetValue(fluid_param::look, 0, 1);
    EXPECT_EQ(update().detailScale, LookPresetTable[MatWater][1].detailScale); // custom ramp: Water row
}

TEST_F(FluidMapTest, ClampsDegenerateValuesInTheCache) {
    block()->SetValue(fluid_param::channelLow, 0, 0.4f);
    block()->SetValue(fluid_param::channelHigh, 0, 0.4f);
    block()->SetValue(fluid_param::detailOctaves, 0, 12);
    block()->SetValue(fluid_param::detailScale, 0, 0.0f);
    const FluidMapCache& cache = update();
    EXPECT_EQ(cache.channelHigh, 0.4f + 0.000001f);
    EXPECT_EQ(cache.detailOctaves, 8);
    EXPECT_EQ(cache.detailScale, 0.001f);
    EXPECT_EQ(block()->GetFloat(fluid_param::channelHigh), 0.4f);
}

// The cache is valid for one instant only: 480 ticks give (480, 480).
TEST_F(FluidMapTest, ValidityIsTheInstantAndAnyChangeEmptiesIt) {
    update(480);
    EXPECT_EQ(map->Validity(480), Interval(480, 480));
    Interval valid = FOREVER;
    map->Update(480, valid);
    EXPECT_EQ(valid, Interval(480, 480));

    block()->SetValue(fluid_param::glowStrength, 0, 7.0f);
    EXPECT_EQ(update(480).glowStrength, 7.0f);
    // 480 ticks are 0.1 seconds at 4,800 ticks a second, and 3 frames at 30 frames a second.
    EXPECT_NEAR(map->cachedValues().frames, 3.0f, 1e-6f);
    EXPECT_NEAR(map->cachedValues().seconds, 0.1f, 1e-6f);
}

// The copy gets a block of its own, so later edits to the original never reach it; Reset then
// restores the default detail of 0.5.
TEST_F(FluidMapTest, CloneCopiesTheBlockIntoAnIndependentMap) {
    block()->SetValue(fluid_param::detail, 0, 1.25f);
    RemapDir* remap = NewRemapDir();
    MapPtr<KFXFluidMap> copy(static_cast<KFXFluidMap*>(map->Clone(*remap)));
    remap->DeleteThis();
    ASSERT_NE(copy->pblock, nullptr);
    EXPECT_NE(copy->pblock, block());
    EXPECT_EQ(copy->pblock->GetFloat(fluid_param::detail), 1.25f);
    block()->SetValue(fluid_param::detail, 0, 0.1f);
    EXPECT_EQ(copy->pblock->GetFloat(fluid_param::detail), 1.25f);

    map->Reset();
    EXPECT_EQ(block()->GetFloat(fluid_param::detail), 0.5f);
}

// Seconds come from the ticks alone (4,800 a second); frames are seconds times the rate, with a
// rate of 0 taken as 30, so 4,800 ticks give 30 frames and 9,600 ticks at rate 1 give 2.
TEST(FluidMapTime, FrameRateBelowOneCountsAsThirty) {
    EXPECT_FLOAT_EQ(fluidMapTime(4800, 160, 0).seconds, 1.0f);
    EXPECT_FLOAT_EQ(fluidMapTime(4800, 160, 0).frames, 30.0f);
    EXPECT_FLOAT_EQ(fluidMapTime(4800, 4800, 1).seconds, 1.0f);
    EXPECT_FLOAT_EQ(fluidMapTime(9600, 4800, 1).frames, 2.0f);
    EXPECT_FLOAT_EQ(fluidMapTime(-2400, 160, 30).seconds, -0.5f);
}

// With detail 0 the mask is the barycentric mix of channel 0: 0.5 x 0.2 + 0.3 x 1 + 0.2 x 0.5 =
// 0.5.
TEST_F(FluidMapTest, ReadsTheMaskFromChannelZeroAndTheFlowFromChannelOne) {
    const Point3 colours[3] = {{0.2f, 0.2f, 0.2f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}};
    const Point3 velocities[3] = {{3.0f, 0.0f, 0.0f}, {0.0f, -3.0f, 0.0f}, {0.0f, 0.0f, 6.0f}};
    const Mesh mesh = channelTriangle(colours, velocities);
    const Point3 bary(0.5f, 0.3f, 0.2f);

    block()->SetValue(fluid_param::output, 0, int(OutMask));
    block()->SetValue(fluid_param::detail, 0, 0.0f);
    update();
    SampleShadeContext sc = renderSample(mesh, bary);
    EXPECT_NEAR(map->EvalMono(sc), 0.5f * 0.2f + 0.3f * 1.0f + 0.2f * 0.5f, 1e-6f);

    block()->SetValue(fluid_param::detail, 0, 1.0f);
    block()->SetValue(fluid_param::flow, 0, 0.5f);
    block()->SetValue(fluid_param::animate, 0, 1.0f);
    const FluidMapCache& cache = update(1234);
    // 0.5 x (3, 0, 0) + 0.3 x (0, -3, 0) + 0.2 x (0, 0, 6) = (1.5, -0.9, 1.2), then scaled by the
    // flow of 0.5.
    const Vec3 expectedFlow = Vec3{1.5f, -0.9f, 1.2f} * 0.5f; // barycentric mix of the corners, times flow
    const FluidSample expected = SampleFluid(cache, {0.6f, 0.4f, 0.0f}, 0.5f, expectedFlow);
    EXPECT_NEAR(map->EvalMono(sc), expected.x, 1e-5f);
    EXPECT_NE(expected.x, SampleFluid(cache, {0.6f, 0.4f, 0.0f}, 0.5f, {}).x); // the flow matters here
}

// A NaN in one corner's colour makes the whole sample's mask 0, not NaN.
TEST_F(FluidMapTest, NaNVertexColourMasksToZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Point3 colours[3] = {{nan, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}};
    const Point3 velocities[3] = {};
    const Mesh mesh = channelTriangle(colours, velocities);
    block()->SetValue(fluid_param::output, 0, int(OutMask));
    block()->SetValue(fluid_param::detail, 0, 0.0f);
    update();
    SampleShadeContext sc = renderSample(mesh);
    EXPECT_EQ(map->EvalMono(sc), 0.0f);
}

// Without rendering, or inside the material editor, the value comes from the point's height and
// not from channel 0: a z of -0.5 reads 0.25, while a render outside the editor reads the
// channel's 1.
TEST_F(FluidMapTest, PreviewShowsTheRampBottomToTopWithoutRenderGlobals) {
    block()->SetValue(fluid_param::output, 0, int(OutMask));
    block()->SetValue(fluid_param::detail, 0, 0.0f);
    update();
    SampleShadeContext sc;
    sc.uvw[0] = Point3(1, 1, 1);
    sc.pObj = Point3(0.0f, 0.0f, -0.5f);
    EXPECT_FLOAT_EQ(map->EvalMono(sc), 0.25f); // no render globals
    sc.SetRendering(true);
    sc.inMtlEditor = true;
    EXPECT_FLOAT_EQ(map->EvalMono(sc), 0.25f);
    sc.inMtlEditor = false;
    EXPECT_FLOAT_EQ(map->EvalMono(sc), 1.0f);
}

// Only the high slot is filled, so a mask of 0 shows Water's first ramp colour and a mask of 1
// shows the blue sub-map; evaluation also writes the map's G-buffer id into the context.
TEST_F(FluidMapTest, OnlyABrightSubMapLeavesTheRampAtTheDarkEnd) {
    map->SetSubTexmap(1, new ConstantMap(AColor(0.0f, 0.0f, 1.0f)));
    map->SetGBufID(7);
    block()->SetValue(fluid_param::detail, 0, 0.0f);
    update();
    SampleShadeContext sc;
    sc.SetRendering(true);
    sc.uvw[0] = Point3(0, 0, 0);
    const AColor dark = map->EvalColor(sc);
    const Rgb water0 = MaterialRampTable[MatWater][0];
    EXPECT_FLOAT_EQ(dark.r, water0.r);
    EXPECT_FLOAT_EQ(dark.b, water0.b);
    EXPECT_EQ(dark.a, 1.0f);
    EXPECT_EQ(sc.gbufferId, 7);
    sc.uvw[0] = Point3(1, 1, 1);
    const AColor bright = map->EvalColor(sc);
    EXPECT_FLOAT_EQ(bright.r, 0.0f);
    EXPECT_FLOAT_EQ(bright.b, 1.0f);
}

// The perturbation follows the object's rotation, but the uniform scale of 3 leaves its length
// unchanged; in the material editor it is zero.
TEST_F(FluidMapTest, NormalPerturbationTurnsWithTheObjectButIgnoresItsScale) {
    update();
    SampleShadeContext sc;
    sc.SetRendering(true);
    sc.uvw[0] = Point3(0.5f, 0.5f, 0.5f);
    sc.pObj = Point3(1.3f, 0.7f, 0.2f);
    const Point3 plain = map->EvalNormalPerturb(sc);
    ASSERT_GT(plain.Length(), 0.0f);

    Matrix3 turnedAndScaled = ScaleMatrix(Point3(3, 3, 3)) * RotateZMatrix(float(M_PI / 2));
    sc.SetTransforms(turnedAndScaled, Matrix3());
    const Point3 turned = map->EvalNormalPerturb(sc);
    const Point3 expected = RotateZMatrix(float(M_PI / 2)).VectorTransform(plain);
    EXPECT_NEAR(turned.x, expected.x, 1e-5f);
    EXPECT_NEAR(turned.y, expected.y, 1e-5f);
    EXPECT_NEAR(turned.z, expected.z, 1e-5f);

    sc.inMtlEditor = true;
    EXPECT_EQ(map->EvalNormalPerturb(sc), Point3(0, 0, 0));
}

// With the block dropped, Update widens the interval to FOREVER and evaluation gives opaque black,
// a mono of 0, no perturbation and no sub-map.
TEST_F(FluidMapTest, WithoutABlockEvaluatesToBlackAndZero) {
    update();
    map->ReplaceReference(0, nullptr);
    ASSERT_EQ(map->pblock, nullptr);
    Interval valid(10, 20);
    map->Update(15, valid);
    EXPECT_EQ(valid, FOREVER);
    SampleShadeContext sc;
    sc.SetRendering(true);
    const AColor c = map->EvalColor(sc);
    EXPECT_EQ(c.r + c.g + c.b, 0.0f);
    EXPECT_EQ(c.a, 1.0f);
    EXPECT_EQ(map->EvalMono(sc), 0.0f);
    EXPECT_EQ(map->EvalNormalPerturb(sc), Point3(0, 0, 0));
    EXPECT_EQ(map->GetSubTexmap(0), nullptr);
}
