// The whitewater update: where foam, spray and bubbles are decides their class (with the age carried over
// and landing spray slowed), embers burn out into smoke, and every class ends with its life.
#include "pool_test_support.h"

#include "whitewater/update_kernel.h"

#include <string>

namespace wwtest {
namespace {

// An 8 x 8 x 8 grid of 0.1 cells at rest, its occupied cells given per test, no gravity.
class UpdateTest : public PoolFixture {
protected:
    void SetUp() override {
        PoolFixture::SetUp();
        setUpPool(8, 8, 8, 4096);
        const GridP& g = grid();
        steptest::fillDevice(mac().faceU, uFaceCountOf(g), 0.0f);
        steptest::fillDevice(mac().faceV, vFaceCountOf(g), 0.0f);
        steptest::fillDevice(mac().faceW, wFaceCountOf(g), 0.0f);
        counts_.assign(static_cast<std::size_t>(cellCountOf(g)), 0);
        upload();
        params_ = restingParams();
        params_.gravity = 0.0f;
        params_.gravityVector[2] = 0.0f;
        params_.foamLife = 2.0f;
        params_.sprayLife = 1.0f;
        params_.bubbleLife = 4.0f;
        params_.emberLife = 0.5f;
        params_.smokeLife = 1.0f;
        params_.mistLife = 1.0f;
        params_.foamGrip = 1;
        params_.bubbleOn = 1;
    }

    // Fills the column (i, j) from the floor up to and including layer top with 8 particles a cell.
    void fillColumn(int i, int j, int top) {
        for (int k = 0; k <= top; ++k)
            counts_[static_cast<std::size_t>(cellIndex(grid(), i, j, k))] = 8;
        upload();
    }
    void upload() {
        steptest::writeDevice(mac().cellCount, counts_);
        std::vector<float> density(counts_.begin(), counts_.end());
        steptest::writeDevice(mac().density, density);
    }

    // One particle in slot 0 at the centre of cell (i, j, k).
    void placeOne(int cls, float age, int3 cell, float3 velocity = make_float3(0, 0, 0)) {
        std::vector<float4> positions(4096, make_float4(0, 0, 0, -1.0f)),
            velocities(4096, make_float4(0, 0, 0, 0));
        const float h = grid().h;
        positions[0] = make_float4((cell.x + 0.5f) * h, (cell.y + 0.5f) * h, (cell.z + 0.5f) * h, age);
        velocities[0] = make_float4(velocity.x, velocity.y, velocity.z, static_cast<float>(cls));
        steptest::writeDevice(pool().position, positions);
        steptest::writeDevice(pool().velocity, velocities);
        pool().window = 4096;
    }

    void update() {
        FluidCuda::whitewater::launchWhitewaterUpdate(
            FluidCuda::whitewater::updateParamsOf(g_solver, params_));
    }
    static int classOf(const float4& velocity) { return static_cast<int>(std::floor(std::fabs(velocity.w))); }

    std::vector<std::int32_t> counts_;
    StepParams params_{};
};

struct ClassCase {
    const char* name;
    int from;
    int columnTop; // liquid fills the column under the particle up to this layer (-1: none)
    int particleLayer;
    int grip;
    int bubbleOn;
    int expected;
};

class ClassChangeTest : public UpdateTest, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(ClassChangeTest, TheClassFollowsWhereTheParticleIs) {
    const ClassCase& c = GetParam();
    params_.foamGrip = c.grip;
    params_.bubbleOn = c.bubbleOn;
    if (c.columnTop >= 0) fillColumn(4, 4, c.columnTop);
    placeOne(c.from, 0.1f, make_int3(4, 4, c.particleLayer));
    update();
    const float4 p = slotPositions()[0];
    ASSERT_GE(p.w, 0.0f);
    EXPECT_EQ(classOf(slotVelocities()[0]), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClassChangeTest,
    ::testing::Values(ClassCase{"SprayLandingOnTheSurfaceBecomesFoam", 1, 3, 3, 1, 1, 0},
                      ClassCase{"SprayUnderWaterBecomesBubbles", 1, 5, 3, 1, 1, 2},
                      ClassCase{"SprayUnderWaterWithoutBubblesBecomesFoam", 1, 5, 3, 1, 0, 0},
                      ClassCase{"BubblesInAnEmptyCellBecomeFoam", 2, 2, 4, 1, 1, 0},
                      ClassCase{"FoamTwoCellsAboveWaterWithGripOneFlies", 0, 2, 5, 1, 1, 1},
                      ClassCase{"FoamTwoCellsAboveWaterWithGripThreeStays", 0, 2, 5, 3, 1, 0},
                      ClassCase{"SprayInTheAirStaysSpray", 1, -1, 4, 1, 1, 1},
                      // Foam rides the liquid's half-density level, in the cell under a partly filled top
                      // cell; bubbles there still have a cell to rise.
                      ClassCase{"FoamUnderTheTopCellStaysFoam", 0, 4, 3, 1, 1, 0},
                      ClassCase{"BubblesUnderTheTopCellStayBubbles", 2, 4, 3, 1, 1, 2},
                      ClassCase{"FoamTwoCellsUnderTheTopBecomesBubbles", 0, 5, 3, 1, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UpdateTest, SprayFallingIntoWaterTurnsToABubbleWithItsAgeRescaledAndItsSpeedDamped) {
    fillColumn(4, 4, 5);
    placeOne(1, 0.2f, make_int3(4, 4, 3), make_float3(1.0f, 0.0f, -1.0f));
    params_.buoyancy = 0.0f;
    update();
    const float4 p = slotPositions()[0], v = slotVelocities()[0];
    EXPECT_EQ(classOf(v), 2);
    // A fifth of the spray life gone is a fifth of the bubble life gone, then one frame.
    EXPECT_NEAR(p.w, 0.2f * 4.0f / 1.0f + params_.dt, 1e-5f);
    // Damped to 45 % and 5 %, then eased toward the resting flow.
    EXPECT_LT(v.x, 0.45f + 1e-5f);
    EXPECT_GT(v.x, 0.0f);
    EXPECT_LE(std::fabs(v.z), 0.05f + 1e-5f);
}

// Mist is spray too fine to fall through water: under the column's top liquid cell it has merged with the
// liquid; in the top cell and in the air it drifts on.
TEST_F(UpdateTest, MistUnderWaterMergesWithTheLiquid) {
    fillColumn(4, 4, 5);
    const struct {
        int layer;
        bool lives;
    } cases[] = {{2, false}, {4, false}, {5, true}, {6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("layer " + std::to_string(c.layer));
        placeOne(5, 0.1f, make_int3(4, 4, c.layer));
        update();
        EXPECT_EQ(slotPositions()[0].w >= 0.0f, c.lives);
    }
}

TEST_F(UpdateTest, AnEmberAtTheEndOfItsLifeBurnsOutIntoYoungSmoke) {
    placeOne(3, 0.49f, make_int3(4, 4, 4));
    update();
    EXPECT_EQ(classOf(slotVelocities()[0]), 4);
    EXPECT_NEAR(slotPositions()[0].w, params_.dt, 1e-6f);
}

// Smoke in the air ends with its own spread life: a long fire run does not fill the pool with smoke.
TEST_F(UpdateTest, SmokeDiesSoALongRunStaysBounded) {
    std::vector<float4> positions(4096, make_float4(0, 0, 0, -1.0f)),
        velocities(4096, make_float4(0, 0, 0, 0));
    for (int i = 0; i < 2000; ++i) {
        positions[static_cast<std::size_t>(i)] = make_float4(0.4f, 0.4f, 0.4f, 0.0f);
        velocities[static_cast<std::size_t>(i)] = make_float4(0, 0, 0, i % 2 ? 4.0f : 3.0f); // smoke, embers
    }
    steptest::writeDevice(pool().position, positions);
    steptest::writeDevice(pool().velocity, velocities);
    pool().window = 4096;
    // Ember life 0.5 s, then smoke of at most 1.5 x 1 s: gone within 2 s of frames.
    for (int frame = 0; frame < 66; ++frame)
        update();
    EXPECT_EQ(liveSlotCount(), 0);
}

TEST_F(UpdateTest, ParticlesStopAtAClosedSideAndLeaveThroughAnOpenOne) {
    placeOne(5, 0.0f, make_int3(7, 4, 4), make_float3(20.0f, 0.0f, 0.0f));
    params_.mistDrag = 0.0f;
    update();
    const float4 p = slotPositions()[0];
    EXPECT_NEAR(p.x, 0.8f - 0.051f, 1e-6f);
    EXPECT_EQ(slotVelocities()[0].x, 0.0f);
    params_.openSides = 2; // +x
    placeOne(5, 0.0f, make_int3(7, 4, 4), make_float3(20.0f, 0.0f, 0.0f));
    update();
    EXPECT_LT(slotPositions()[0].w, 0.0f);
}

TEST_F(UpdateTest, AParticleTrappedInsideSolidsEnds) {
    steptest::fillDevice(mac().exclusionMask, cellCountOf(grid()), std::uint8_t{1});
    placeOne(5, 0.0f, make_int3(4, 4, 4));
    update();
    EXPECT_LT(slotPositions()[0].w, 0.0f);
}

} // namespace
} // namespace wwtest
