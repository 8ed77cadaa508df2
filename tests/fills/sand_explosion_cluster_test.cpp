// The sand bed's fill (four grains in every free cell below its top), the explosion's radial impulse, and
// the cluster cell a new particle is stamped with.
#include "fill_test_support.h"

#include "solver/pool/cluster_cells.cuh"
#include "particles/explosions.h"

#include <set>

using namespace filltest;

namespace {

class SandFillTest : public FillFixture {};

TEST_F(SandFillTest, FourGrainsInEveryFreeCellBelowTheTop) {
    struct Row {
        const char* name;
        float level, fraction;
        int layers; // cell layers whose centre lies at or below the top (nz = 10, h = 0.5)
    };
    const Row rows[] = {
        {"level 0.2 of the full height: top 1.0", 0.2f, 1.0f, 2},
        {"level 0.5 counts as 0.3: top 1.5", 0.5f, 1.0f, 3},
        {"level 0.01 counts as 0.02 of half the height: top 0.05", 0.01f, 0.5f, 0},
        {"level 0.3 of half the height: top 0.75, exactly on the second centre", 0.3f, 0.5f, 2},
        {"level 0.001 empties the bed", 0.001f, 1.0f, 0},
    };
    setUpGrid(6, 4, 10);
    // One solid column at (0, 0) through every layer leaves 6 × 4 − 1 = 23 free cells per layer.
    makeSolid(make_int3(0, 0, 0), make_int3(1, 1, 10)); // one solid column
    const GridP& g = grid();
    for (const Row& r : rows) {
        const int grains = fillSand(r.level, r.fraction, 2027u);
        const int freeCells = r.layers * (6 * 4 - 1);
        EXPECT_EQ(grains, 4 * freeCells) << r.name;
        if (grains == 0) continue;
        // The top is the level clamped to [0.02, 0.3], times the fraction, times the height of 10
        // × 0.5. Level 0.5 becomes 0.3 × 1 × 5 = 1.5, which covers the centres 0.25, 0.75 and
        // 1.25: 3 layers. Level 0.001 becomes 0.02 × 5 = 0.1, below the first centre, so there are
        // none.
        const float zTop = std::clamp(r.level, 0.02f, 0.3f) * r.fraction * 10 * g.h;
        // The grains are read from the sand buffers, not the particle pool.
        const std::vector<float4> position = readDevice(g_solver.sand.position, grains);
        const std::vector<float4> velocity = readDevice(g_solver.sand.velocity, grains);
        const std::vector<int> histogram = cellHistogram(g, position);
        for (int k = 0; k < r.layers; ++k)
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 6; ++i)
                    EXPECT_EQ(histogram[static_cast<std::size_t>(cellIndex(g, i, j, k))],
                              i == 0 && j == 0 ? 0 : 4)
                        << r.name;
        // Each grain lies at or below the top, has w in [0, 1) and is at rest with velocity w 0.
        for (int n = 0; n < grains; ++n) {
            EXPECT_LE(position[n].z, zTop) << r.name;
            EXPECT_GE(position[n].w, 0.0f);
            EXPECT_LT(position[n].w, 1.0f);
            EXPECT_EQ(velocity[n].x, 0.0f);
            EXPECT_EQ(velocity[n].w, 0.0f) << "dry";
        }
    }
}

TEST_F(SandFillTest, TheBedNeverHoldsMoreThanTwoMillionGrains) {
    setUpGrid(160, 160, 40); // 1,024,000 cells: 4 grains each would be 4,096,000
    // Level 0.3 times fraction 1/0.3 puts the top at 0.3 × (1/0.3) × 40 × 0.5 = 20, the full
    // height. That asks for 4,096,000 grains, and the result is capped at exactly 2,000,000.
    EXPECT_EQ(fillSand(0.3f, 1.0f / 0.3f, 2027u), 2000000);
}

class ExplosionTest : public FillFixture {};

TEST_F(ExplosionTest, ImpulseFallsOffLinearlyAndPushesTheCentreStraightUp) {
    setUpGrid(4, 4, 4);
    const std::vector<float4> positions = {
        make_float4(1.0f, 1.0f, 1.0f, 0), // at the centre
        make_float4(1.5f, 1.0f, 1.0f, 0), // a quarter of the radius away on +x
        make_float4(1.0f, 0.0f, 1.0f, 0), // half the radius on -y
        make_float4(1.0f, 1.0f, 3.0f, 0), // exactly at the radius
        make_float4(1.0f, 1.0f + 5e-5f, 1.0f, 0),
    };
    const std::vector<float4> velocities(positions.size(), make_float4(0.0f, 0.0f, 1.0f, 0.5f));
    ASSERT_TRUE(uploadParticles(positions.data(), velocities.data(), 5, nullptr));
    // The explosion is centred at (1, 1, 1) with radius 2 and strength 8, and the push scales with
    // 1 − d / 2. At d = 0.5 on +x that gives 8 × 0.75 = 6, at d = 1 on −y it gives 4, and at d = 2
    // nothing. The particle 5e-5 off the centre is expected to go straight up with 8 × (1 −
    // 2.5e-5).
    ASSERT_TRUE(applyExplosion(1.0f, 1.0f, 1.0f, 2.0f, 8.0f));
    const std::vector<float4> v = readDevice(g_solver.pool.velocity, 5);
    const float expected[5][3] = {
        {0, 0, 1 + 8}, {6, 0, 1}, {0, -4, 1}, {0, 0, 1}, {0, 0, 1 + 8 * (1 - 2.5e-5f)}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-5f) << i;
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-5f) << i;
        EXPECT_NEAR(v[i].z, expected[i][2], 1e-5f) << i;
        // Velocity w is not touched by the impulse.
        EXPECT_EQ(v[i].w, 0.5f);
    }
}

TEST_F(ExplosionTest, RefusesWithoutParticlesOrWithATinyRadius) {
    setUpGrid(4, 4, 4);
    // An empty pool is refused. Of the radii, 0.0009 is refused while 0.001 is accepted, and after
    // releaseSolver every call is refused.
    EXPECT_FALSE(applyExplosion(0, 0, 0, 1.0f, 5.0f)) << "empty pool";
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(1, 1, 1), 8), 8);
    EXPECT_FALSE(applyExplosion(0, 0, 0, 0.0009f, 5.0f));
    EXPECT_TRUE(applyExplosion(0, 0, 0, 0.001f, 5.0f));
    releaseSolver();
    EXPECT_FALSE(applyExplosion(0, 0, 0, 1.0f, 5.0f));
}

TEST(ClusterCell, FeaturePointOfAnInnerCellLiesInThatCell) {
    const GridP g{10, 10, 10, 1.0f, 0.0f, 0.0f, 0.0f};
    // A 5-cell lattice at 2 world units per lattice cell spans the 10-unit grid. Each lattice
    // cell's hashed feature point, searched for directly, must return that cell's index (z·5 +
    // y)·5 + x at distance 0.
    const int edge = 5;
    for (int x = 0; x < edge; ++x)
        for (int y = 0; y < edge; ++y)
            for (int z = 0; z < edge; ++z) {
                const std::uint32_t hash = FluidCuda::clusterCornerHash(x, y, z);
                // The feature point in lattice units, then in world units (2 world units a lattice cell).
                const float3 p = make_float3(2.0f * (x + FluidCuda::hashRandom(hash)),
                                             2.0f * (y + FluidCuda::hashRandom(hash + 1)),
                                             2.0f * (z + FluidCuda::hashRandom(hash + 2)));
                const FluidCuda::ClusterCellSearch s = FluidCuda::searchClusterCell(p, g, edge, 0.0f, 1.0f);
                EXPECT_EQ(s.cell, (z * edge + y) * edge + x);
                EXPECT_NEAR(s.nearest, 0.0f, 1e-6f);
            }
}

class ClusterFillTest : public FillFixture {};

TEST_F(ClusterFillTest, DenseFillMeetsEveryClusterAndStampsItsCell) {
    setUpGrid(12, 12, 12);
    // 27 clusters form a 3 × 3 × 3 lattice.
    setClusterCount(27); // edge 3
    setClusterNoise(0.8f, 1.5f, 0.0f);
    const int made = fillCells(make_int3(0, 0, 0), make_int3(12, 12, 12), 2);
    ASSERT_EQ(made, 12 * 12 * 12 * 2);
    const PoolCopy pool = readPool();
    std::set<unsigned> clusters;
    for (int i = 0; i < made; ++i) {
        const float4 p = pool.position[i];
        const FluidCuda::ClusterCellSearch s =
            FluidCuda::searchClusterCell(make_float3(p.x, p.y, p.z), grid(), 3, 0.8f, 1.5f);
        // The flags hold the searched cluster cell plus one, so the values run from 1 to 27. With
        // 3,456 particles the dense fill meets all 27.
        EXPECT_EQ(flagsCluster(pool.flags[i]), static_cast<unsigned>(s.cell + 1));
        clusters.insert(flagsCluster(pool.flags[i]));
    }
    EXPECT_EQ(clusters.size(), 27u);
    EXPECT_EQ(*clusters.begin(), 1u);
    EXPECT_EQ(*clusters.rbegin(), 27u);
    // Puts the cluster count and noise back to 0 and (0, 1, 0).
    setClusterCount(0);
    setClusterNoise(0.0f, 1.0f, 0.0f);
}

} // namespace
