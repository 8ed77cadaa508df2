// The Ocean as the host sees it: its block and Update (clamps, time), world and object space through the
// shade context's frames, and the bump vector's frame and scale.
#include "map_test_support.h"

using namespace fxmap;
using kfx::max::SampleShadeContext;

namespace {

// Checks the Ocean map through the calls the host makes: a test sets values on the map's block,
// runs update() to fill the cache, then evaluates through sample shade contexts and compares the
// result with SumOceanWaves on that same cache. Each test gets a fresh map from the fixture. Every
// block change is followed by update() before any evaluation, so the cached values the comparisons
// use match the block.
class OceanMapTest : public MapFixture<KFXOceanMap> {
protected:
    OceanMapTest() : MapFixture(KFXOceanMapClassDesc) {}
};

} // namespace

// The legacy descriptor makes a map that shares the current Ocean's block description. The map
// asks for no mapping channels and no sub-maps, because it reads positions from the shade context.
TEST_F(OceanMapTest, ShellAnswersOfTheOcean) {
    MapPtr<KFXOceanMap> legacy = makeMap<KFXOceanMap>(KFXOceanMapLegacyDesc);
    EXPECT_EQ(legacy->ClassID(), Class_ID(0x101209AA, 0x97894D11));
    EXPECT_EQ(legacy->pblock->GetDesc(), &oceanMapParamBlockDesc);
    EXPECT_TRUE(oceanMapParamBlockDesc.ParseError().empty()) << oceanMapParamBlockDesc.ParseError();
    EXPECT_EQ(oceanMapParamBlockDesc.Count(), 14);
    EXPECT_TRUE(map->IsHighDynamicRange());
    EXPECT_EQ(map->LocalRequirements(0), ULONG(0));
    EXPECT_EQ(map->NumSubTexmaps(), 0);
    BitArray channels(4), bump(4);
    map->LocalMappingsRequired(0, channels, bump);
    EXPECT_EQ(channels.NumberSet(), 0);
}

// Out-of-range values are clamped in the cache: 0 octaves becomes 1 and 40 becomes 10, and a zero
// size or softness becomes 0.001. At 160 ticks a frame and 30 frames a second, 9600 ticks is 2
// seconds. Validity shrinks to that single instant.
TEST_F(OceanMapTest, UpdateClampsAndCountsSeconds) {
    block()->SetValue(ocean_param::octaves, 0, 0);
    block()->SetValue(ocean_param::waveSize, 0, 0.0f);
    block()->SetValue(ocean_param::whitecapSoftness, 0, 0.0f);
    const OceanMapCache& cache = update(9600);
    EXPECT_EQ(cache.octaves, 1);
    EXPECT_EQ(cache.waveSize, 0.001f);
    EXPECT_EQ(cache.whitecapSoftness, 0.001f);
    EXPECT_FLOAT_EQ(cache.seconds, 2.0f);
    EXPECT_EQ(map->Validity(9600), Interval(9600, 9600));
    block()->SetValue(ocean_param::octaves, 0, 40);
    EXPECT_EQ(update(9600).octaves, 10);
}

// 4800 ticks at 160 a frame is 30 frames, one second at 30 fps; at 192 a frame it is 25 frames at
// 25 fps. A rate of 0 or 1 counts as 30, so one 4800-tick frame at rate 1 is 1/30 of a second.
TEST(OceanMapTime, FrameRateOfOneCountsAsThirty) {
    EXPECT_FLOAT_EQ(oceanSeconds(4800, 4800, 1), 1.0f / 30.0f);
    EXPECT_FLOAT_EQ(oceanSeconds(4800, 160, 30), 1.0f);
    EXPECT_FLOAT_EQ(oceanSeconds(4800, 192, 25), 1.0f);
    EXPECT_FLOAT_EQ(oceanSeconds(4800, 160, 0), 1.0f);
}

TEST_F(OceanMapTest, WorldSpaceWavesStayPutAndObjectSpaceWavesFollowTheObject) {
    // The Height output makes EvalMono a single number to compare.
    block()->SetValue(ocean_param::output, 0, int(OceanHeight));
    update();
    const Matrix3 moved = TransMatrix(Point3(7.5f, -3.0f, 0.0f));
    const Matrix3 camera = RotateXMatrix(0.4f) * TransMatrix(Point3(0, 0, -50));

    // The same world point seen from a moved object and a moved camera.
    SampleShadeContext still, shifted;
    still.pObj = Point3(10.0f, 4.0f, 0.0f);
    shifted.SetTransforms(moved, camera);
    // The object moves by (7.5, -3, 0) and the object point by the opposite, so the world point
    // stays at (10, 4, 0). With world space on, the heights match even though the camera also
    // moved.
    shifted.pObj = Point3(10.0f - 7.5f, 4.0f + 3.0f, 0.0f);
    EXPECT_NEAR(map->EvalMono(still), map->EvalMono(shifted), 1e-5f);

    block()->SetValue(ocean_param::worldSpace, 0, FALSE);
    update();
    shifted.pObj = still.pObj; // the same object point, wherever the object is
    EXPECT_NEAR(map->EvalMono(still), map->EvalMono(shifted), 1e-5f);
    // In object space the height is the wave sum at the object point's x and y.
    EXPECT_NEAR(map->EvalMono(still), SumOceanWaves(map->cachedValues(), 10.0f, 4.0f).height, 1e-6f);
}

TEST_F(OceanMapTest, BumpVectorIsTheScaledDownhillSlopeInTheContextFrame) {
    block()->SetValue(ocean_param::vectorScale, 0, 2.0f);
    const OceanMapCache& cache = update(2000);
    SampleShadeContext sc;
    // The context frame is turned 90 degrees about z. The expected bump is the downhill slope
    // (-slopeX, -slopeY), rotated by that turn and doubled by vectorScale 2. Its z stays zero
    // because the slope lies in the plane.
    sc.SetTransforms(Matrix3(), RotateZMatrix(float(M_PI / 2)));
    sc.pObj = Point3(3.0f, -1.0f, 0.0f);
    const OceanWaves w = SumOceanWaves(cache, 3.0f, -1.0f);
    const Point3 expected =
        RotateZMatrix(float(M_PI / 2)).VectorTransform(Point3(-w.slopeX, -w.slopeY, 0.0f)) * 2.0f;
    const Point3 perturb = map->EvalNormalPerturb(sc);
    EXPECT_NEAR(perturb.x, expected.x, 1e-5f);
    EXPECT_NEAR(perturb.y, expected.y, 1e-5f);
    EXPECT_NEAR(perturb.z, 0.0f, 1e-6f);

    block()->SetValue(ocean_param::vectorScale, 0, 0.0f);
    update(2000);
    // A zero scale must give an exactly zero vector, not merely a small one.
    EXPECT_EQ(map->EvalNormalPerturb(sc).Length(), 0.0f);
}

TEST_F(OceanMapTest, ColourOutputsComeFromTheWaveSumAtThePoint) {
    // With the Vector output, red and green carry the displacement and blue the height.
    // crestSharpness 1 makes the displacement non-zero, so the channels can be told apart.
    block()->SetValue(ocean_param::output, 0, int(OceanVector));
    block()->SetValue(ocean_param::crestSharpness, 0, 1.0f);
    map->SetGBufID(3);
    const OceanMapCache& cache = update(700);
    SampleShadeContext sc;
    // The point's z does not enter the sum; only x and y are passed on.
    sc.pObj = Point3(-4.0f, 2.5f, 9.0f);
    const OceanWaves w = SumOceanWaves(cache, -4.0f, 2.5f);
    const AColor c = map->EvalColor(sc);
    EXPECT_FLOAT_EQ(c.r, w.dispX);
    EXPECT_FLOAT_EQ(c.g, w.dispY);
    EXPECT_FLOAT_EQ(c.b, w.height);
    EXPECT_EQ(c.a, 1.0f);
    // Evaluation writes the map's G-buffer id into the context.
    EXPECT_EQ(sc.gbufferId, 3);
}
