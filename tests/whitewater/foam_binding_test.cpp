// Foam binding on hand-placed particles: the spacing pull between two pool foam particles (apart when
// close, together at mid range, nothing at the radius), moves computed from the positions before the pass
// (so both of a pair move alike whatever the thread order), bins beyond the grid, an overfull bin that binds
// alike in any thread order, the overfull-bin statistics of tagged liquid foam and the surface lock.
#include "solver/pool/particle_flags.h"
#include "tests/whitewater/pool_test_support.h"

#include <cmath>
#include <cstring>

namespace {

using FluidCuda::g_solver;

constexpr float kCell = 0.1f;
constexpr float kRadius = 2.0f * kCell; // foamBindRadius 2 cells

class FoamBindingTest : public wwtest::PoolFixture {
protected:
    void SetUp() override {
        PoolFixture::SetUp();
        setUpPool(8, 8, 8, 1024, kCell);
    }

    static StepParams bindParams() {
        StepParams p = restingParams();
        p.foamBind = 1.0f;
        p.foamBindRadius = 2.0f;
        return p;
    }

    // Slots 0 and 1 live foam at x and x + gap (y = z = 0.41), at rest; every other slot free.
    void placePair(float x, float gap) {
        std::vector<float4> positions(static_cast<std::size_t>(pool().capacity), make_float4(0, 0, 0, -1.0f));
        std::vector<float4> velocities(positions.size(), make_float4(0, 0, 0, 0));
        positions[0] = make_float4(x, 0.41f, 0.41f, 0.0f);
        positions[1] = make_float4(x + gap, 0.41f, 0.41f, 0.0f);
        steptest::writeDevice(pool().position, positions);
        steptest::writeDevice(pool().velocity, velocities);
    }
};

struct PairCase {
    const char* name;
    float gap;       // in units of the binding radius
    float velocityX; // of the left particle after the pass
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class PairSpacing : public FoamBindingTest, public ::testing::WithParamInterface<PairCase> {};

// At 0.2 R: t = (0.2 - 0.3) x 2.5 = -0.25, so the left one moves off at c F R 8 = 0.2 x -0.25 x 0.2 x 8; at
// 0.6 R: t = 0.3 pulls it in; at R they ignore each other. The right one mirrors the left exactly.
TEST_P(PairSpacing, PullsTowardThePreferredSpacing) {
    const PairCase& c = GetParam();
    placePair(0.41f, c.gap * kRadius);
    FluidCuda::whitewater::bindPoolFoam(g_solver, bindParams());
    const std::vector<float4> v = slotVelocities(), p = slotPositions();
    EXPECT_NEAR(v[0].x, c.velocityX, 1e-5f);
    EXPECT_FLOAT_EQ(v[1].x, -v[0].x);
    EXPECT_FLOAT_EQ(p[0].x - 0.41f, 0.41f + c.gap * kRadius - p[1].x) << "the pair moved unevenly";
}

INSTANTIATE_TEST_SUITE_P(Gaps, PairSpacing,
                         ::testing::Values(PairCase{"CloseApart", 0.2f, 0.2f * -0.25f * kRadius * 8.0f},
                                           PairCase{"MidRangeTogether", 0.6f, 0.2f * 0.3f * kRadius * 8.0f},
                                           PairCase{"AtTheRadiusNothing", 1.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<PairCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(FoamBindingTest, ParticlesBeyondTheLastBinNeitherBindNorAreFound) {
    const float beyond = 512.0f * kRadius + 0.01f;
    placePair(beyond, 0.2f * kRadius);
    const std::vector<float4> before = slotPositions();
    FluidCuda::whitewater::bindPoolFoam(g_solver, bindParams());
    const std::vector<float4> after = slotPositions(), v = slotVelocities();
    EXPECT_EQ(after[0].x, before[0].x);
    EXPECT_EQ(after[1].x, before[1].x);
    EXPECT_EQ(v[0].x, 0.0f);
}

// A bin that more foam reaches than it holds binds the same particles, by the same pulls, whatever order
// the threads filled it in: 300 foam particles in one bin, bound on one worker in order and on four in the
// GPU-fault mode's shuffled order, move alike bit for bit.
TEST_F(FoamBindingTest, AnOverfullBinBindsAlikeWhateverOrderThreadsRunIn) {
    std::vector<float4> positions(static_cast<std::size_t>(pool().capacity), make_float4(0, 0, 0, -1.0f));
    for (int i = 0; i < 300; ++i)
        positions[static_cast<std::size_t>(i)] =
            make_float4(0.41f + 0.0006f * (i % 20), 0.41f + 0.0006f * (i / 20), 0.41f, 0.0f);
    const std::vector<float4> velocities(positions.size(), make_float4(0, 0, 0, 0));
    const auto bound = [&](int workers, bool shuffled) {
        kfxsim::setCpuThreads(workers);
        kfxsim::setGpuFaults(kfxsim::GpuFaults{shuffled, false, false, false, 5});
        steptest::writeDevice(pool().position, positions);
        steptest::writeDevice(pool().velocity, velocities);
        FluidCuda::whitewater::bindPoolFoam(g_solver, bindParams());
        std::vector<float4> moved = slotPositions();
        const std::vector<float4> v = slotVelocities();
        moved.insert(moved.end(), v.begin(), v.end());
        return moved;
    };
    const std::vector<float4> inOrder = bound(1, false), shuffled = bound(4, true);
    kfxsim::setGpuFaults(kfxsim::gpuFaultsFromEnvironment());
    ASSERT_NE(inOrder[std::size_t(pool().capacity)].x, 0.0f) << "the foam binds";
    EXPECT_EQ(std::memcmp(inOrder.data(), shuffled.data(), inOrder.size() * sizeof(float4)), 0);
}

class TaggedBindingTest : public FoamBindingTest {
protected:
    static StepParams taggedParams() {
        StepParams p = bindParams();
        p.surfaceFoamCohesion = 1.0f;
        p.whitewaterClasses = 1;
        return p;
    }
    void placeTagged(const std::vector<float4>& positions) {
        placeParticles(positions);
        steptest::writeDevice(g_solver.pool.flags,
                              std::vector<std::uint32_t>(positions.size(), makeParticleFlags(2, 0, 0, 0)));
    }
};

// 200 foam-tagged particles in one bin: all 200 are counted, 128 stored, and the bin is overfull once.
TEST_F(TaggedBindingTest, OverfullBinIsCountedOnceWithAllItsParticles) {
    std::vector<float4> positions;
    for (int i = 0; i < 200; ++i)
        positions.push_back(make_float4(0.41f + 0.0009f * i, 0.45f, 0.2f, 0.0f));
    placeTagged(positions);
    FluidCuda::whitewater::bindTaggedFoam(g_solver, taggedParams());
    EXPECT_EQ(getFoamBinnedCount(), 200);
    EXPECT_EQ(getFoamOverfullBins(), 1);

    StepParams off = taggedParams();
    off.surfaceFoamCohesion = 0.0f;
    FluidCuda::whitewater::bindTaggedFoam(g_solver, off);
    EXPECT_EQ(getFoamBinnedCount(), 0);
    EXPECT_EQ(getFoamOverfullBins(), 0);
}

// A surface lock of 2 (used as 1) makes the horizontal velocity exactly the grid's.
TEST_F(TaggedBindingTest, FullSurfaceLockTakesTheGridVelocity) {
    placeTagged({make_float4(0.43f, 0.47f, 0.25f, 0.0f)});
    steptest::fillDevice(mac().faceU, uFaceCountOf(grid()), 1.0f);
    steptest::fillDevice(mac().faceV, vFaceCountOf(grid()), 0.5f);
    steptest::fillDevice(mac().faceW, wFaceCountOf(grid()), 0.0f);
    StepParams p = taggedParams();
    p.surfaceLock = 2.0f;
    FluidCuda::whitewater::bindTaggedFoam(g_solver, p);
    const std::vector<float4> v = steptest::readDevice(g_solver.pool.velocity, 1);
    EXPECT_FLOAT_EQ(v[0].x, 1.0f);
    EXPECT_FLOAT_EQ(v[0].y, 0.5f);
}

} // namespace
