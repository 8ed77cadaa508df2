// The liquid particles' whitewater tags: the density bands with their hysteresis, the spray-to-bubble and
// bubble-to-foam paths, the tag age and the census, and the lift of freshly tagged bubbles.
#include "pool_test_support.h"

#include "whitewater/particle_tags.cuh"

#include <cstring>

namespace wwtest {
namespace {

using namespace FluidCuda::whitewater;

// Clamps foamBand to [0.1, 2] and scales the three density limits by it, passing foamDepth as the
// fourth field. So a band of 5 gives s = 2 and limits 1.8, 4.8 and 6.8, while a band of 0.01 gives
// s = 0.1 and limits 0.09, 0.24 and 0.34.
TagThresholds thresholdsFor(float foamBand, int foamDepth) {
    const float s = std::clamp(foamBand, 0.1f, 2.0f);
    return TagThresholds{0.9f * s, 2.4f * s, 3.4f * s, static_cast<float>(foamDepth)};
}

// One nextTag call per case: the current tag and density go in, foamBand and foamDepth reach it
// only through thresholdsFor, and expected is the tag that must come out.
struct TagCase {
    const char* name;
    float foamBand;
    int foamDepth;
    unsigned current;
    float density;
    unsigned expected;
};

class TagTest : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagTest, TheTagFollowsTheDensityWithHysteresis) {
    const TagCase& c = GetParam();
    EXPECT_EQ(nextTag(c.current, c.density, thresholdsFor(c.foamBand, c.foamDepth)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagTest,
    ::testing::Values(TagCase{"ThinAirIsSpray", 1, 0, kTagWater, 0.5f, kTagSpray},
                      TagCase{"LightIsFoam", 1, 0, kTagWater, 1.5f, kTagFoam},
                      TagCase{"DenserIsFringe", 1, 0, kTagWater, 3.0f, kTagFringe},
                      TagCase{"DenseIsWater", 1, 0, kTagFoam, 4.0f, kTagWater},
                      TagCase{"SprayLandingInWaterIsABubble", 1, 0, kTagSpray, 4.0f, kTagBubble},
                      TagCase{"ABubbleStaysInDenseWater", 1, 0, kTagBubble, 2.5f, kTagBubble},
                      TagCase{"ABubbleSurfacesAsFoam", 1, 0, kTagBubble, 2.3f, kTagFoam},
                      TagCase{"FoamHoldsWithinTheMarginBelow", 1, 1, kTagFoam, 0.0f, kTagFoam},
                      TagCase{"FoamHoldsWithinTheMarginAbove", 1, 1, kTagFoam, 3.39f, kTagFoam},
                      TagCase{"FoamLeavesBeyondTheMargin", 1, 1, kTagFoam, 3.5f, kTagWater},
                      TagCase{"AWideBandIsCutToTwo", 5, 0, kTagWater, 4.7f, kTagFoam},
                      TagCase{"ANarrowBandIsRaisedToATenth", 0.01f, 0, kTagWater, 0.1f, kTagFoam}),
    [](const auto& info) { return std::string(info.param.name); });

// Retagging with the same tag raises the age and saturates it at 255 (254, then 255, then 255
// again). A different tag resets the age to 0 and keeps the material (7) and the cluster (99).
TEST(TagAgeTest, CountsUpToSaturationAndRestartsOnAChange) {
    const ParticleFlags aged = makeParticleFlags(kTagFoam, 7, 254, 99);
    const ParticleFlags older = retagged(aged, kTagFoam);
    EXPECT_EQ(flagsTagAge(older), 255u);
    EXPECT_EQ(flagsTagAge(retagged(older, kTagFoam)), 255u);
    const ParticleFlags changed = retagged(older, kTagFringe);
    EXPECT_EQ(flagsTagAge(changed), 0u);
    EXPECT_EQ(flagsMaterial(changed), 7u);
    EXPECT_EQ(flagsCluster(changed), 99u);
}

// The young bubble's 1.5 equals 3.0 × 0.5. An age of 255 or a non-bubble tag gives no lift.
TEST(TagBuoyancyTest, OnlyYoungBubblesRise) {
    EXPECT_FLOAT_EQ(bubbleLift(makeParticleFlags(kTagBubble, 0, 0, 0), 3.0f, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(bubbleLift(makeParticleFlags(kTagBubble, 0, 255, 0), 3.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(bubbleLift(makeParticleFlags(kTagFoam, 0, 0, 0), 3.0f, 0.5f), 0.0f);
}

class TagBuoyancyPassTest : public PoolFixture {};

// The substep pass lifts each young bubble by its own lift and leaves every other velocity as it was, to
// the bit (a negative zero included).
TEST_F(TagBuoyancyPassTest, LiftsYoungBubblesAndLeavesTheRestUntouched) {
    setUpPool(4, 4, 4, 0);
    const std::vector<float4> positions(4, make_float4(0.2f, 0.2f, 0.2f, 0.0f));
    placeParticles(positions);
    const std::vector<ParticleFlags> flags = {
        makeParticleFlags(kTagBubble, 0, 0, 0), makeParticleFlags(kTagBubble, 0, 255, 0),
        makeParticleFlags(kTagWater, 0, 0, 0), makeParticleFlags(kTagFoam, 0, 10, 0)};
    // The water particle's z is -0.0f, so any rewrite that drops the sign shows up in the byte
    // compare below.
    const std::vector<float4> velocities = {
        make_float4(0.5f, 0.0f, -1.0f, 0.5f), make_float4(0.0f, 0.25f, 2.0f, 0.5f),
        make_float4(1.0f, 2.0f, -0.0f, -0.5f), make_float4(-1.0f, 0.0f, 3.0f, 0.5f)};
    steptest::writeDevice(g_solver.pool.flags, flags);
    steptest::writeDevice(g_solver.pool.velocity, velocities);
    StepParams p = restingParams();
    p.whitewaterClasses = 1;
    p.buoyancy = 3.0f;
    // Buoyancy 3 with the factor 0.5 should add 1.5 to particle 0's z. The old bubble, the water
    // and the foam must come back unchanged.
    FluidCuda::whitewater::applyTagBuoyancy(g_solver, p, 0.5f);
    const std::vector<float4> after = steptest::readDevice(g_solver.pool.velocity, 4);
    EXPECT_EQ(after[0].z, -1.0f + 1.5f);
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "particle " << i);
        // memcmp rather than ==, because -0.0f == 0.0f would hide a lost sign.
        EXPECT_EQ(std::memcmp(&after[i], &velocities[i], sizeof(float4)), 0);
    }
}

class TagCensusTest : public PoolFixture, public ::testing::WithParamInterface<int> {};

// Every particle is counted once under its new tag, whatever the worker count.
TEST_P(TagCensusTest, CountsEveryParticleUnderItsTag) {
    // The census must not depend on how many workers share the particles.
    kfxsim::setCpuThreads(GetParam());
    setUpPool(8, 8, 8, 0);
    // A liquid block in the lower half and loose particles above it.
    std::vector<float4> particles =
        steptest::latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 8, 3));
    // Eight loose particles in a row at z = 0.75, above the three-layer block, so that some get
    // classed as spray.
    for (int i = 0; i < 8; ++i)
        particles.push_back(make_float4(0.05f + 0.1f * i, 0.45f, 0.75f, 0.0f));
    placeParticles(particles);
    // Cell densities must be current before classifying, since tags are chosen from them.
    ASSERT_TRUE(refreshCellDensity());
    StepParams p = restingParams();
    p.whitewaterClasses = 1;
    p.foamBand = 1.0f;
    FluidCuda::whitewater::classifyParticleTags(g_solver, p);
    int water = 0, spray = 0, foam = 0, fringe = 0, bubble = 0;
    ASSERT_TRUE(getClassifyStats(water, spray, foam, fringe, bubble));
    EXPECT_EQ(water + spray + foam + fringe + bubble, static_cast<int>(particles.size()));
    EXPECT_GT(water, 0);
    EXPECT_GT(spray, 0);
    // Only the live slots are read, so every particle is tallied once. Fringe and bubble are left
    // out of the per-tag checks.
    const std::vector<ParticleFlags> flags = steptest::readDevice(g_solver.pool.flags, g_solver.pool.live);
    int counted[5] = {};
    for (ParticleFlags f : flags)
        ++counted[flagsTag(f)];
    EXPECT_EQ(counted[kTagWater], water);
    EXPECT_EQ(counted[kTagSpray], spray);
    EXPECT_EQ(counted[kTagFoam], foam);
}

// One worker and eight, matching the two thread counts the census must agree across.
INSTANTIATE_TEST_SUITE_P(Workers, TagCensusTest, ::testing::Values(1, 8));

} // namespace
} // namespace wwtest
