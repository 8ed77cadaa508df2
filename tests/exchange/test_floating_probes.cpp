// The floating-body probes on hand-made liquid: a flat pool of known level, a sloping one, dry and walled
// areas, bodies at several heights and partly outside the grid, the ambient flow of a uniform face field, the
// column-top cache across steps and fills, the liquid's centroid, and the same readings in any thread order.
#include "exchange_fixture.h"
#include "tests/thread_order.h"

#include "particles/fills.h"
#include "particles/floating_probes.h"

#include <cmath>
#include <utility>
#include <vector>

namespace exchange_test {
namespace {

// A 16 x 16 x 12 grid of unit cells from the origin.
SolverConfig probeConfig() {
    SolverConfig config = smallConfig();
    config.grid = GridP{16, 16, 12, 1.0f, 0.0f, 0.0f, 0.0f};
    return config;
}

struct ProbeOutcome {
    bool ran = false;
    int submerged = 0, body = 0, level = 0;
    float3 flow{}, wetCentre{}, bodyCentre{};
};

class FloatingProbeTest : public ExchangeTest {
protected:
    void SetUp() override {
        ExchangeTest::SetUp();
        startSolver(probeConfig());
        g_solver.stats.fillParticlesPerCell = 2; // the hand-made cells below are full at two particles
        counts_.assign(std::size_t(cells()), 0);
        pushCounts();
    }
    // Liquid (two particles a cell) in the columns [i0, i1) x [j0, j1) from z = 0 up to `top` inclusive.
    void water(int top, int i0 = 0, int i1 = 16, int j0 = 0, int j1 = 16) {
        for (int k = 0; k <= top; ++k)
            for (int j = j0; j < j1; ++j)
                for (int i = i0; i < i1; ++i)
                    counts_[std::size_t(cellIndex(grid_, i, j, k))] = 2;
        pushCounts();
    }
    void pushCounts() {
        upload(g_solver.grid.cellCount, counts_);
        // The column tops follow the next step: a step call (refused, as the pool is empty) marks one.
        stepFrame(nullptr);
    }
    ProbeOutcome probe(int i0, int j0, int k0, int bx, int by, int bz, std::vector<std::uint8_t> mask = {}) {
        if (mask.empty()) mask.assign(std::size_t(bx) * by * bz, 1);
        ProbeOutcome o;
        o.ran = probeImmersedBody(mask.data(), mask.size(), i0, j0, k0, bx, by, bz, o.submerged, o.body,
                                  o.flow, o.level, &o.wetCentre, &o.bodyCentre);
        return o;
    }
    std::vector<std::int32_t> counts_;
};

TEST_F(FloatingProbeTest, BodiesAtSeveralHeightsAreJudgedByTheirGridCells) {
    water(5);
    struct Case {
        const char* name;
        int k0, submergedLayers;
    };
    // A 4 x 4 x 4 body, its lowest layer at k0: the layers at or below cell 5 are under water.
    for (const Case& c :
         {Case{"resting on the floor", 0, 4}, Case{"straddling the line", 3, 3},
          Case{"top layer at the line", 2, 4}, Case{"just above", 6, 0}, Case{"high above", 8, 0}}) {
        SCOPED_TRACE(c.name);
        const ProbeOutcome o = probe(6, 6, c.k0, 4, 4, 4);
        ASSERT_TRUE(o.ran);
        EXPECT_EQ(o.level, 5);
        EXPECT_EQ(o.body, 64);
        EXPECT_EQ(o.submerged, 16 * c.submergedLayers);
        EXPECT_FLOAT_EQ(o.bodyCentre.x, 8.0f);
        EXPECT_FLOAT_EQ(o.bodyCentre.z, float(c.k0) + 2.0f);
        if (c.submergedLayers > 0) {
            EXPECT_FLOAT_EQ(o.wetCentre.y, 8.0f);
            EXPECT_FLOAT_EQ(o.wetCentre.z, float(c.k0) + 0.5f * float(c.submergedLayers));
        } else {
            EXPECT_FLOAT_EQ(o.wetCentre.z, 0.0f) << "no submerged voxel, no centre";
        }
    }
}

TEST_F(FloatingProbeTest, TheLevelComesFromTheRingBeforeTheFootprint) {
    // Deep water under the body only, shallow water around it: the ring decides.
    water(3);
    water(7, 6, 10, 6, 10);
    EXPECT_EQ(probe(6, 6, 8, 4, 4, 2).level, 3);
    // Only the footprint holds liquid: the columns under the body give the level.
    counts_.assign(counts_.size(), 0);
    water(7, 6, 10, 6, 10);
    EXPECT_EQ(probe(6, 6, 8, 4, 4, 2).level, 7);
}

TEST_F(FloatingProbeTest, ABodyOnASlopeIsWetterOnTheDeeperSide) {
    // A wave's flank: the water's top rises by a cell every three columns along x, from 3 to 8.
    for (int i = 0; i < 16; ++i)
        water(3 + i / 3, i, i + 1);
    const ProbeOutcome o = probe(6, 6, 3, 4, 4, 6);
    ASSERT_TRUE(o.ran);
    EXPECT_GT(o.wetCentre.x, o.bodyCentre.x + 0.05f) << "the submerged part leans towards the rising water";
    EXPECT_NEAR(o.wetCentre.y, o.bodyCentre.y, 1e-4f) << "level across the slope";
    // A half-full top cell is half a cell of water, not a whole one.
    counts_.assign(counts_.size(), 0);
    water(5);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            counts_[std::size_t(cellIndex(grid_, i, j, 6))] = 1;
    pushCounts();
    const ProbeOutcome half = probe(6, 6, 6, 4, 4, 2);
    EXPECT_EQ(half.level, 6);
    EXPECT_EQ(half.submerged, 16) << "the lowest layer's centres lie at the half-full cell's surface";
}

TEST_F(FloatingProbeTest, DryAndShallowColumnsGiveNoLevel) {
    const ProbeOutcome dry = probe(6, 6, 2, 3, 3, 3);
    ASSERT_TRUE(dry.ran);
    EXPECT_EQ(dry.level, -1);
    EXPECT_EQ(dry.submerged, 0);
    EXPECT_EQ(dry.body, 27);
    // Two stacked liquid cells are a film, not water.
    water(1);
    EXPECT_EQ(probe(6, 6, 0, 3, 3, 3).level, -1);
    // Liquid inside solid cells does not count either.
    water(4);
    std::vector<std::uint8_t> solid(std::size_t(cells()), 1);
    upload(g_solver.grid.solidMask, solid);
    stepFrame(nullptr);
    EXPECT_EQ(probe(6, 6, 0, 3, 3, 3).level, -1);
}

TEST_F(FloatingProbeTest, VoxelsOutsideTheGridCountAsBodyButNotTowardsTheCentres) {
    water(5);
    // Two of the four columns of x lie left of the grid.
    const ProbeOutcome o = probe(-2, 6, 4, 4, 1, 1);
    ASSERT_TRUE(o.ran);
    EXPECT_EQ(o.body, 4);
    EXPECT_EQ(o.submerged, 2);
    EXPECT_FLOAT_EQ(o.bodyCentre.x, 1.0f) << "the mean of the cells inside the grid (0.5 and 1.5)";
    EXPECT_FLOAT_EQ(o.wetCentre.x, 1.0f);
}

TEST_F(FloatingProbeTest, UnmarkedVoxelsAreNotBody) {
    water(5);
    std::vector<std::uint8_t> mask(8, 0);
    mask[7] = 1; // voxel (1, 1, 1)
    const ProbeOutcome o = probe(2, 2, 5, 2, 2, 2, mask);
    EXPECT_EQ(o.body, 1);
    EXPECT_EQ(o.submerged, 0) << "cell z 6 lies above the level 5";
    EXPECT_FLOAT_EQ(o.bodyCentre.z, 6.5f);
}

TEST_F(FloatingProbeTest, BadMasksAndSizesAreRefusedWithZeroedOutputs) {
    water(5);
    std::vector<std::uint8_t> mask(63, 1);
    int submerged = 7, body = 7, level = 7;
    float3 flow = make_float3(1, 1, 1), wet = flow, centre = flow;
    EXPECT_FALSE(probeImmersedBody(mask.data(), mask.size(), 6, 6, 0, 4, 4, 4, submerged, body, flow, level,
                                   &wet, &centre))
        << "63 bytes cannot hold 4 x 4 x 4 voxels";
    EXPECT_EQ(submerged, 0);
    EXPECT_EQ(body, 0);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(centre.x, 0.0f);
    EXPECT_FALSE(
        probeImmersedBody(nullptr, 64, 6, 6, 0, 4, 4, 4, submerged, body, flow, level, nullptr, nullptr));
    EXPECT_FALSE(probeImmersedBody(mask.data(), mask.size(), 6, 6, 0, 0, 4, 4, submerged, body, flow, level,
                                   nullptr, nullptr));
    EXPECT_FALSE(probeImmersedBody(mask.data(), mask.size(), 6, 6, 0, 2147483647, 2147483647, 2, submerged,
                                   body, flow, level, nullptr, nullptr))
        << "a size product that would overflow is still too big for the mask";
    releaseSolver();
    EXPECT_FALSE(probeImmersedBody(mask.data(), mask.size(), 6, 6, 0, 3, 3, 3, submerged, body, flow, level,
                                   nullptr, nullptr))
        << "no solver";
}

TEST_F(FloatingProbeTest, AmbientFlowIsTheMeanLiquidVelocityAroundTheBody) {
    water(5);
    upload(g_solver.grid.faceU, std::vector<float>(std::size_t(uFaceCountOf(grid_)), 2.0f));
    upload(g_solver.grid.faceV, std::vector<float>(std::size_t(vFaceCountOf(grid_)), -1.0f));
    upload(g_solver.grid.faceW, std::vector<float>(std::size_t(wFaceCountOf(grid_)), 0.5f));
    const ProbeOutcome o = probe(6, 6, 4, 4, 4, 4);
    EXPECT_FLOAT_EQ(o.flow.x, 2.0f);
    EXPECT_FLOAT_EQ(o.flow.y, -1.0f);
    EXPECT_FLOAT_EQ(o.flow.z, 0.5f);
    // Far above the water the box holds no liquid cell: no flow.
    EXPECT_FLOAT_EQ(probe(6, 6, 40, 4, 4, 4).flow.x, 0.0f);
}

TEST_F(FloatingProbeTest, MarginsFollowTheBodysWidth) {
    EXPECT_EQ(probeMargin(4, 4), 3);
    EXPECT_EQ(probeMargin(1, 1), 3);
    EXPECT_EQ(probeMargin(13, 2), 4);
    EXPECT_EQ(probeMargin(100, 7), 24);
    EXPECT_EQ(probeMargin(2147483647, 1), 24);
}

TEST_F(FloatingProbeTest, ColumnTopsAreKeptUntilTheNextStepOrFill) {
    water(5);
    EXPECT_EQ(probe(6, 6, 0, 2, 2, 2).level, 5);
    // The liquid changes without a step: the tops computed for this step still stand.
    counts_.assign(counts_.size(), 0);
    upload(g_solver.grid.cellCount, counts_);
    EXPECT_EQ(probe(6, 6, 0, 2, 2, 2).level, 5);
    stepFrame(nullptr);
    EXPECT_EQ(probe(6, 6, 0, 2, 2, 2).level, -1) << "a step call, even refused, refreshes them";
    // A fill replaces the liquid: the tops of the run before it are forgotten, whatever the counters say.
    water(5);
    EXPECT_EQ(probe(6, 6, 0, 2, 2, 2).level, 5);
    counts_.assign(counts_.size(), 0);
    upload(g_solver.grid.cellCount, counts_);
    ASSERT_GT(fillBox(0.0f, 0.0f, 0.0f, 16.0f, 16.0f, 2.0f, 1u, 8), 0);
    EXPECT_EQ(probe(6, 6, 0, 2, 2, 2).level, -1) << "the fill's cell counts, not the cached tops";
}

TEST_F(FloatingProbeTest, FluidCentroidIsTheMeanOfTheLiveParticles) {
    float3 centroid, velocity;
    int count = 5;
    EXPECT_FALSE(probeFluidCentroid(centroid, velocity, count)) << "an empty pool";
    EXPECT_EQ(count, 0);
    const std::vector<float4> positions = {make_float4(1, 2, 3, 0), make_float4(3, 2, 1, 0),
                                           make_float4(5, 8, 2, 0)};
    const std::vector<float4> velocities = {make_float4(1, 0, 0, 0.5f), make_float4(0, 3, 0, 0.5f),
                                            make_float4(2, 0, -3, 0.5f)};
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 3, nullptr));
    ASSERT_TRUE(probeFluidCentroid(centroid, velocity, count));
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(centroid.x, 3.0f, 1e-5f);
    EXPECT_NEAR(centroid.y, 4.0f, 1e-5f);
    EXPECT_NEAR(centroid.z, 2.0f, 1e-5f);
    EXPECT_NEAR(velocity.x, 1.0f, 1e-5f);
    EXPECT_NEAR(velocity.y, 1.0f, 1e-5f);
    EXPECT_NEAR(velocity.z, -1.0f, 1e-5f);
}

// A body reads the same water on every run: its probe's float sums (centres, flow) and the liquid's centroid
// come out the same bits on one worker in order and on four in shuffled block and thread order, over a body,
// a flow and a pool spread across many blocks.
TEST_F(FloatingProbeTest, ReadingsAreTheSameBitsInAnyThreadOrder) {
    for (int i = 0; i < 16; ++i)
        water(4 + i / 4, i, i + 1);
    const auto wavy = [](long long count, float scale) {
        std::vector<float> values(static_cast<std::size_t>(count));
        for (long long f = 0; f < count; ++f)
            values[std::size_t(f)] = scale * std::sin(0.37f * float(f)) + 0.1f * float(f % 7);
        return values;
    };
    upload(g_solver.grid.faceU, wavy(uFaceCountOf(grid_), 3.1f));
    upload(g_solver.grid.faceV, wavy(vFaceCountOf(grid_), -1.7f));
    upload(g_solver.grid.faceW, wavy(wFaceCountOf(grid_), 0.9f));
    std::vector<float4> positions, velocities;
    makeParticles(grid_, 20000, positions, velocities);
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), int(positions.size()), nullptr));
    struct Reading {
        ProbeOutcome body;
        float3 centroid{}, meanVelocity{};
    };
    Reading readings[2];
    for (int shuffled = 0; shuffled < 2; ++shuffled) {
        testorder::runThreadsOn(shuffled ? 4 : 1, shuffled != 0, 5);
        readings[shuffled].body = probe(2, 3, 1, 11, 10, 9);
        int count = 0;
        EXPECT_TRUE(probeFluidCentroid(readings[shuffled].centroid, readings[shuffled].meanVelocity, count));
    }
    ASSERT_TRUE(readings[0].body.ran && readings[1].body.ran);
    EXPECT_GT(readings[0].body.submerged, 0);
    for (const auto& [a, b] : {std::pair{readings[0].body.flow, readings[1].body.flow},
                               std::pair{readings[0].body.wetCentre, readings[1].body.wetCentre},
                               std::pair{readings[0].body.bodyCentre, readings[1].body.bodyCentre},
                               std::pair{readings[0].centroid, readings[1].centroid},
                               std::pair{readings[0].meanVelocity, readings[1].meanVelocity}})
        EXPECT_TRUE(sameBytes(&a, &b, sizeof a))
            << a.x << " " << a.y << " " << a.z << " against " << b.x << " " << b.y << " " << b.z;
}

} // namespace
} // namespace exchange_test
