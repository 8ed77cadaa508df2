// Whitewater emission in the frame step: the event budget and the coverage throttle, a splashing frame
// that makes spray where the liquid is fast and foam on its surface, and the pool's census over many
// frames of births and deaths.
#include "pool_test_support.h"

#include "whitewater/whitewater_budget.h"

#include <cmath>
#include <cstring>

namespace wwtest {
namespace {

using namespace FluidCuda::whitewater;

TEST(EmissionBudgetTest, ScalesWithTheSurfaceAndIsCappedByThePool) {
    StepParams p{};
    p.dt = 1.0f / 30.0f;
    p.wwRate = 1.0f;
    p.foamLife = 2.0f;
    p.sprayLife = 1.0f;
    p.bubbleLife = 1.0f;
    // 1000^(2/3) x 2.52 (252, give or take the rounding of the power), under the pool's cap.
    EXPECT_NEAR(eventBudget(p, 1000, 1000000), 253, 1);
    // Far more candidates than a 100,000-slot pool can hold over the lives: the floor of 1,000.
    p.wwRate = 10.0f;
    EXPECT_EQ(eventBudget(p, 1000000, 100000), 1001);
}

TEST(EmissionBudgetTest, TheCoverageTargetThrottlesFoam) {
    EXPECT_FLOAT_EQ(coverageFactor(0.4f, 1000, 1600), 0.0f);
    EXPECT_FLOAT_EQ(coverageFactor(0.4f, 1000, 400), 0.75f);
    EXPECT_FLOAT_EQ(coverageFactor(0.4f, 0, 0), 0.0f);
    StepParams p{};
    p.foamOn = 1;
    p.foamCoverage = 0.4f;
    EXPECT_FLOAT_EQ(foamSeedRateOf(p, 0.5f), 3.0f); // no seed rate of its own: 6 x t
    p.foamCoverage = 0.0f;
    p.foamSeedRate = 2.0f;
    EXPECT_FLOAT_EQ(foamSeedRateOf(p, 0.5f), 2.0f);
    p.foamOn = 0;
    EXPECT_FLOAT_EQ(foamSeedRateOf(p, 1.0f), 0.0f);
}

// A 16 x 16 x 16 tank of 0.1 cells: a resting pool three cells deep with a slab of water shooting along
// +x over its middle.
class SplashTest : public PoolFixture {
protected:
    void setUpSplash(int capacity = 200000) {
        setUpPool(16, 16, 16, capacity);
        const GridP& g = grid();
        std::vector<float4> pool = steptest::latticeParticles(g, make_int3(0, 0, 0), make_int3(16, 16, 3));
        const std::vector<float4> block =
            steptest::latticeParticles(g, make_int3(4, 5, 3), make_int3(9, 11, 5));
        std::vector<float4> velocities(pool.size(), make_float4(0, 0, 0, 0.5f));
        velocities.resize(pool.size() + block.size(), make_float4(6.0f, 0, 0, 0.5f));
        pool.insert(pool.end(), block.begin(), block.end());
        ASSERT_TRUE(uploadParticles(pool.data(), velocities.data(), static_cast<int>(pool.size()), nullptr));
        params_ = splashParams();
        setWhitewaterEnabled(false);
        setWhitewaterEnabled(true);
    }
    // Emission on, short lives, no surface foam field.
    static StepParams splashParams() {
        StepParams p = restingParams();
        p.pressureIters = 60;
        p.gravity = -9.8f;
        p.wwEnable = 1;
        p.foamOn = 1;
        p.splashOn = 1;
        p.bubbleOn = 1;
        p.wwRate = 2.0f;
        p.wwThresh = 5.0f;
        p.emitSpeedWeight = 1.0f;
        p.emitChurnWeight = 1.0f;
        p.emitConvergeWeight = 1.0f;
        p.splashSpawn = 4;
        p.foamSpawnSpread = 0.2f;
        p.foamLife = 0.4f;
        p.sprayLife = 0.3f;
        p.bubbleLife = 0.4f;
        p.foamGrip = 1;
        p.frothGravity = 1.0f;
        p.airDrag = 0.5f;
        return p;
    }
    void step() { ASSERT_TRUE(stepFrame(&params_)); }

    StepParams params_{};
};

// Live slots among the first half of `slots` (positions, then as many velocities).
int liveIn(const std::vector<float4>& slots) {
    int live = 0;
    for (std::size_t i = 0; i < slots.size() / 2; ++i)
        live += slots[i].w >= 0.0f;
    return live;
}

// The fastest liquid particle within radius of p.
float fastestNear(const std::vector<float4>& liquid, const std::vector<float4>& velocity, float4 p,
                  float radius) {
    float fastest = 0.0f;
    for (std::size_t i = 0; i < liquid.size(); ++i) {
        const float dx = liquid[i].x - p.x, dy = liquid[i].y - p.y, dz = liquid[i].z - p.z;
        if (dx * dx + dy * dy + dz * dz > radius * radius) continue;
        const float4 v = velocity[i];
        fastest = std::max(fastest, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }
    return fastest;
}

TEST_F(SplashTest, ASplashMakesSprayWhereTheLiquidIsFastAndFoamOnTheSurface) {
    setUpSplash();
    step();
    const GridP& g = grid();
    const std::vector<float4> positions = slotPositions(), velocities = slotVelocities();
    const std::vector<std::int32_t> counts = steptest::readDevice(mac().cellCount, cellCountOf(g));
    const std::vector<float4> liquid = steptest::readDevice(g_solver.pool.position, g_solver.pool.live);
    const std::vector<float4> liquidVelocity =
        steptest::readDevice(g_solver.pool.velocity, g_solver.pool.live);
    int spray = 0, sprayByTheSlab = 0, foam = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const float4 p = positions[i];
        if (p.w < 0.0f) continue;
        const int cls = static_cast<int>(std::floor(std::fabs(velocities[i].w)));
        if (cls == 1) {
            ++spray;
            // Liquid slower than 0.02 x the spray speed reference (5) never emits; a droplet flies up to
            // a few cells from its birth place in its first frame.
            const float fastest = fastestNear(liquid, liquidVelocity, p, 5.0f * g.h);
            EXPECT_GT(fastest, 0.1f);
            sprayByTheSlab += fastest > 1.0f;
        } else if (cls == 0) {
            ++foam;
            // Near the top of the liquid in its column.
            const int x = std::clamp(static_cast<int>(p.x / g.h), 0, g.nx - 1);
            const int y = std::clamp(static_cast<int>(p.y / g.h), 0, g.ny - 1);
            int top = 0;
            for (int k = 0; k < g.nz; ++k)
                if (counts[static_cast<std::size_t>(cellIndex(g, x, y, k))] != 0) top = k + 1;
            EXPECT_NEAR(p.z / g.h, static_cast<float>(top), 2.0f);
        }
    }
    EXPECT_GT(spray, 0);
    EXPECT_GT(2 * sprayByTheSlab, spray);
    EXPECT_GT(foam, 0);
    EXPECT_GT(g_solver.stats.spraySpeedMeasured, 0.0f);
}

TEST_F(SplashTest, ACalmTankMakesNoWhitewater) {
    setUpPool(16, 16, 16, 200000);
    placeParticles(steptest::latticeParticles(grid(), make_int3(0, 0, 0), make_int3(16, 16, 3)));
    params_ = splashParams();
    setWhitewaterEnabled(false);
    setWhitewaterEnabled(true);
    for (int frame = 0; frame < 3; ++frame)
        step();
    EXPECT_EQ(liveSlotCount(), 0);
}

// Which births find a slot, and which slot each takes, follows the particles' order and never the order
// threads ran in: a pool far too small for the splash's births, stepped on one worker in order and again on
// four in the GPU-fault mode's shuffled order from poisoned memory, holds the same slots bit for bit.
TEST_F(SplashTest, BirthsTakeTheSameSlotsWhateverOrderThreadsRunIn) {
    const auto whitewaterAfterFrames = [&](int workers, bool shuffled) {
        releaseSolver();
        releaseProcessBuffers();
        kfxsim::resetDevice();
        g_solver.stats = FluidCuda::SolverStatistics{};
        kfxsim::setCpuThreads(workers);
        kfxsim::setGpuFaults(kfxsim::GpuFaults{shuffled, shuffled, shuffled, shuffled, 11});
        setUpSplash(96);
        step();
        for (int frame = 0; frame < 4; ++frame)
            runWhitewaterBlock(g_solver, params_, 0x9E3779B1u * (frame + 100u));
        std::vector<float4> slots = slotPositions();
        const std::vector<float4> velocities = slotVelocities();
        slots.insert(slots.end(), velocities.begin(), velocities.end());
        return slots;
    };
    const std::vector<float4> inOrder = whitewaterAfterFrames(1, false);
    const std::vector<float4> shuffled = whitewaterAfterFrames(4, true);
    kfxsim::setGpuFaults(kfxsim::gpuFaultsFromEnvironment());
    kfxsim::setCpuThreads(0);
    ASSERT_EQ(liveIn(inOrder), liveIn(shuffled));
    EXPECT_GT(liveIn(inOrder), 48) << "the births outnumber the free slots";
    ASSERT_EQ(inOrder.size(), shuffled.size());
    EXPECT_EQ(std::memcmp(inOrder.data(), shuffled.data(), inOrder.size() * sizeof(float4)), 0);
}

class PoolCensusTest : public SplashTest, public ::testing::WithParamInterface<int> {};

// What the scan counts at the start of a frame is exactly what the last frame left alive, and no live
// particle ever sits beyond the window. The whitewater block runs alone on the splash's grid after its
// first frames, so many frames stay cheap with many workers.
TEST_P(PoolCensusTest, TheCensusMatchesTheLiveSlotsFrameAfterFrame) {
    setUpSplash();
    for (int frame = 0; frame < 3; ++frame)
        step();
    kfxsim::setCpuThreads(GetParam());
    int leftAlive = liveSlotCount(), births = 0, deaths = 0;
    for (int frame = 0; frame < 40; ++frame) {
        runWhitewaterBlock(g_solver, params_, 0x9E3779B1u * (frame + 100u));
        int capacity = 0, alive = 0, claimed = 0;
        getWhitewaterCensus(capacity, alive, claimed);
        EXPECT_EQ(alive, leftAlive) << "frame " << frame;
        const int born = std::min(claimed, pool().window - alive);
        const int now = liveSlotCount();
        births += born;
        deaths += alive + born - now;
        leftAlive = now;
        EXPECT_LT(highestLiveSlot(), pool().window) << "frame " << frame;
    }
    EXPECT_GT(births, 0);
    EXPECT_GT(deaths, 0);
}

INSTANTIATE_TEST_SUITE_P(Workers, PoolCensusTest, ::testing::Values(1, 8));

} // namespace
} // namespace wwtest
