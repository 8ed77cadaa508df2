// The box fill: exact counts per cell and per octant, the channels of every new particle, solid and fine
// collider cells, the cells the corners enclose, the statistics and their limits, and the empty box.
#include "fill_test_support.h"

#include "solver/step/frame_step.h"
#include "solver/core/hash_random.cuh"

#include "platform/cuda/kfx_sim_device.h"

#include <array>
#include <set>
#include <vector>

using namespace filltest;

namespace {

class BoxFillTest : public FillFixture {};

// The box spans cells 1..6 in x and y and 0..4 in z, 6 x 6 x 5 = 180 cells; without the 12 solid
// ones that leaves 168 cells, and at 8 each 1,344 particles.
TEST_F(BoxFillTest, EightPerCellPutsOneParticleInEveryOctantOfEveryFreeCell) {
    setUpGrid(8, 8, 8);
    makeSolid(make_int3(2, 2, 1), make_int3(4, 5, 3)); // 2 x 3 x 2 = 12 solid cells inside the box
    const int made = fillCells(make_int3(1, 1, 0), make_int3(7, 7, 5), 8);
    const int boxCells = 6 * 6 * 5;
    EXPECT_EQ(made, (boxCells - 12) * 8);
    EXPECT_EQ(getParticleCount(), made);
    EXPECT_EQ(getFilledCount(), made);

    const GridP& g = grid();
    const PoolCopy pool = readPool();
    // One bitmask per cell: each particle sets the bit of its octant, so a free cell with all
    // eight octants taken reads 0xFF and a solid cell stays 0.
    std::vector<int> octants(static_cast<std::size_t>(cellCountOf(g)), 0);
    for (const float4& p : pool.position) {
        const int3 c = cellOf(g, p);
        // Each particle must lie inside the box's half-open cell range [1,7) x [1,7) x [0,5).
        ASSERT_TRUE(c.x >= 1 && c.x < 7 && c.y >= 1 && c.y < 7 && c.z >= 0 && c.z < 5);
        int& seen = octants[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))];
        const int bit = 1 << octantOf(g, p);
        EXPECT_EQ(seen & bit, 0) << "two particles in one octant";
        seen |= bit;
    }
    for (int k = 0; k < 5; ++k)
        for (int j = 1; j < 7; ++j)
            for (int i = 1; i < 7; ++i) {
                // The same half-open range that makeSolid was given, (2..4, 2..5, 1..3).
                const bool solid = i >= 2 && i < 4 && j >= 2 && j < 5 && k >= 1 && k < 3;
                EXPECT_EQ(octants[static_cast<std::size_t>(cellIndex(g, i, j, k))], solid ? 0 : 0xFF);
            }
}

TEST_F(BoxFillTest, EveryNewParticleStartsAtRestWithFullFuelAndItsBirthRandom) {
    // The threads run in a shuffled order, as on a GPU: each particle still lands in the slot of its own
    // candidate with that candidate's birth random, so a re-run numbers the same particles the same way.
    std::vector<std::array<float, 4>> firstRun;
    // The same fill runs under two shuffle seeds; the second run must give exactly the particles
    // of the first.
    for (const unsigned long long seed : {1ull, 2ull}) {
        kfxsim::setGpuFaults(kfxsim::GpuFaults{true, false, true, true, seed});
        setUpGrid(6, 6, 6);
        const int made = fillCells(make_int3(0, 0, 0), make_int3(6, 6, 3), 8);
        // 6 x 6 x 3 cells at 8 each is 864 particles.
        ASSERT_EQ(made, 6 * 6 * 3 * 8);
        const PoolCopy pool = readPool();
        std::vector<std::array<float, 4>> particles;
        for (int i = 0; i < made; ++i) {
            EXPECT_EQ(pool.position[i].w, 1.0f);
            EXPECT_EQ(pool.velocity[i].x, 0.0f);
            EXPECT_EQ(pool.velocity[i].y, 0.0f);
            EXPECT_EQ(pool.velocity[i].z, 0.0f);
            EXPECT_EQ(pool.fuel[i], 1.0f);
            EXPECT_EQ(pool.wetness[i], 0.0f);
            EXPECT_EQ(pool.flags[i], 0u) << "domain material, no tag, no cluster";
            // The birth random is a hash of the slot index alone, so it cannot depend on which
            // thread wrote the slot.
            EXPECT_EQ(pool.velocity[i].w,
                      FluidCuda::hashRandom(static_cast<std::uint32_t>(i) * 0x85EBCA77u + 1337u))
                << "slot " << i << " holds candidate " << i;
            particles.push_back(
                {pool.position[i].x, pool.position[i].y, pool.position[i].z, pool.velocity[i].w});
        }
        // The first pass records position and birth random per slot, and the second compares them
        // element by element.
        if (firstRun.empty())
            firstRun = particles;
        else
            EXPECT_EQ(particles, firstRun) << "the same particles in the same slots";
    }
    // Puts back the fault settings read from the environment, so that later tests do not run under
    // this test's shuffle.
    kfxsim::setGpuFaults(kfxsim::gpuFaultsFromEnvironment());
}

TEST_F(BoxFillTest, ParticlesPerCellAreClampedAndFewerThanEightTakeDistinctOctants) {
    struct Row {
        int request, perCell;
    };
    // Requests map to particles per cell: 0 and negative requests become 1, 17 is clamped to 16,
    // and the others pass through unchanged.
    for (const Row& r : {Row{0, 1}, Row{-5, 1}, Row{3, 3}, Row{5, 5}, Row{17, 16}}) {
        setUpGrid(4, 4, 4);
        const int made = fillCells(make_int3(0, 0, 0), make_int3(4, 4, 4), r.request);
        EXPECT_EQ(made, 64 * r.perCell) << "request " << r.request;
        int counts[3], perCell = 0;
        getFillLattice(counts, perCell);
        EXPECT_EQ(perCell, r.perCell);
        // Whatever the per-cell count, the lattice's three counts must multiply to the 64 cells of
        // the 4 x 4 x 4 box.
        EXPECT_EQ(counts[0] * counts[1] * counts[2], 64);
        const GridP& g = grid();
        const PoolCopy pool = readPool();
        for (int c : cellHistogram(g, pool.position))
            EXPECT_EQ(c, r.perCell) << "request " << r.request;
        // Beyond eight per cell octants have to repeat, so distinct octants are only checked up to
        // eight.
        if (r.perCell > 8) continue;
        std::vector<int> octants(64, 0);
        for (const float4& p : pool.position) {
            const int3 c = cellOf(g, p);
            int& seen = octants[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))];
            EXPECT_EQ(seen & (1 << octantOf(g, p)), 0) << "request " << r.request;
            seen |= 1 << octantOf(g, p);
        }
    }
}

TEST_F(BoxFillTest, CornersSelectTheCellsWhoseCentresTheyEnclose) {
    struct Row {
        const char* name;
        float x0, x1; // in cells; y and z span the whole grid
        int made;     // 4 x 4 cells a column, 1 particle each
    };
    const Row rows[] = {
        {"inside one cell, over its centre", 1.2f, 1.7f, 16},
        {"upper corner exactly on a face stops there", 1.2f, 3.0f, 32},
        {"corners on faces take the cells between them", 1.0f, 3.0f, 32},
        {"lower corner past a centre leaves that cell", 1.6f, 3.0f, 16},
        {"corners on centres take both cells", 1.5f, 2.5f, 32},
        {"over no centre: the cell under its middle", 1.6f, 2.4f, 16},
        {"within one cell, beside its centre: that cell", 1.6f, 1.9f, 16},
        {"beyond the grid is cut at its side", -3.0f, 40.0f, 64},
        {"just below the origin touches nothing", -0.9f, -0.1f, 0},
        {"inverted box", 3.5f, 0.5f, 0},
    };
    // The grid is set up once; since the particle count must equal each row's count, each fillBox
    // replaces the previous particles rather than adding to them.
    setUpGrid(4, 4, 4);
    for (const Row& r : rows) {
        const GridP& g = grid();
        // y and z run from 0 to just under the far side, so each x column holds 16 cells at one
        // particle each; for example 1.2..3.0 encloses the centres 1.5 and 2.5, giving 2 x 16 =
        // 32.
        EXPECT_EQ(fillBox(r.x0 * g.h, 0.0f, 0.0f, r.x1 * g.h, 4 * g.h - 0.1f, 4 * g.h - 0.1f, 7u, 1), r.made)
            << r.name;
        EXPECT_EQ(getParticleCount(), r.made) << r.name;
    }
}

TEST_F(BoxFillTest, BoxOutsideTheGridEmptiesBothPoolsAndKeepsTheLastStatistics) {
    setUpGrid(4, 4, 4, 200000, false, 1000);
    // 4 x 4 x 2 cells at 8 each gives 256 particles, the statistics the empty fill must leave
    // alone.
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(4, 4, 2), 8), 256);
    // Whitewater and grid counts left by a run.
    FluidCuda::WhitewaterPool& ww = g_solver.whitewater;
    writeDevice(ww.position, std::vector<float4>(1000, make_float4(1, 1, 1, 0.5f)));
    ww.window = 1000;
    // Nonzero cell counts and densities stand in for a run, so the test can see the empty fill
    // clear them.
    steptest::fillDevice(mac().cellCount, 64, 5);
    steptest::fillDevice(mac().density, 64, 2.0f);

    // The box lies wholly at negative x, outside the grid, and so makes nothing.
    EXPECT_EQ(fillBox(-10.0f, 0.0f, 0.0f, -0.01f, 2.0f, 2.0f, 1u, 8), 0);
    EXPECT_EQ(getParticleCount(), 0);
    // Every whitewater slot must read a negative w afterwards, while the window stays at 1000.
    for (const float4& p : readDevice(ww.position, 1000))
        EXPECT_LT(p.w, 0.0f);
    EXPECT_EQ(ww.window, 1000) << "min(capacity, 65,536)";
    for (int c : readDevice(mac().cellCount, 64))
        EXPECT_EQ(c, 0);
    for (float d : readDevice(mac().density, 64))
        EXPECT_EQ(d, 0.0f);
    // The statistics still describe the 256-particle fill, not the empty box.
    const FillStatsRead stats = fillStats();
    EXPECT_EQ(stats.requested, 256);
    EXPECT_EQ(stats.made, 256);
    EXPECT_EQ(stats.status, kFillFitted);
}

TEST_F(BoxFillTest, FullySolidBoxMakesNothingButReportsTheRequest) {
    setUpGrid(4, 4, 4);
    makeSolid(make_int3(0, 0, 0), make_int3(4, 4, 4));
    // With every cell solid nothing is made, but the request of 2 x 2 x 2 cells at 8 each, 64, is
    // still recorded.
    EXPECT_EQ(fillCells(make_int3(0, 0, 0), make_int3(2, 2, 2), 8), 0);
    EXPECT_EQ(fillStats().requested, 64);
    EXPECT_EQ(fillStats().made, 0);
}

TEST_F(BoxFillTest, PoolMaximumLimitsTheFillAndIsReported) {
    setUpGrid(8, 8, 8, 1000);
    // A pool of at most 1,000 stops the fill well short of the 4,096 asked for, and the status and
    // cap report that limit.
    const int made = fillCells(make_int3(0, 0, 0), make_int3(8, 8, 8), 8); // 4,096 asked for
    EXPECT_EQ(made, 1000);
    EXPECT_EQ(getParticleCount(), 1000);
    const FillStatsRead stats = fillStats();
    EXPECT_EQ(stats.requested, 4096);
    EXPECT_EQ(stats.made, 1000);
    EXPECT_EQ(stats.status, kFillLimitedByPool);
    EXPECT_EQ(getFillCap(), 1000);
}

TEST(FillPlan, LimitsOfTheRequest) {
    struct Row {
        const char* name;
        bool mask;
        long long cells;
        int perCell, maxParticles;
        long long requested, candidates;
        int recordedPerCell, launchedPerCell;
        FillStatus status;
        long long cap;
    };
    const long long big = 30'000'000; // x 16 is above the lattice cap
    // For example "box above the pool" asks for 1,250,000 cells x 8 = 10,000,000 against a pool of
    // 2,000,000, so it is limited by the pool with a cap of 2,000,000; with masks, the recorded
    // per-cell count stays 16 while 13 are launched, giving big x 13 candidates.
    const Row rows[] = {
        {"box that fits", false, 1000, 8, 2'000'000, 8000, 8000, 8, 8, kFillFitted, 0},
        {"box above the pool", false, 10'000'000 / 8, 8, 2'000'000, 10'000'000, 10'000'000, 8, 8,
         kFillLimitedByPool, 2'000'000},
        {"box above the lattice cap", false, big, 16, 100'000'000, big * 16, kFillLatticeCap, 16, 16,
         kFillLimitedByPool, 100'000'000},
        {"box above the lattice cap, pool large enough", false, big, 16, 2'000'000'000, big * 16,
         kFillLatticeCap, 16, 16, kFillLimitedByLattice, kFillLatticeCap},
        {"mask lowers its particles per cell", true, big, 16, 2'000'000'000, big * 16, big * 13, 16, 13,
         kFillLimitedByLattice, kFillLatticeCap},
        {"mask above the pool", true, big, 16, 100'000'000, big * 16, big * 13, 16, 13, kFillLimitedByPool,
         100'000'000},
        {"mask request 0 acts as 1", true, 10, 0, 1000, 10, 10, 1, 1, kFillFitted, 0},
    };
    for (const Row& r : rows) {
        // Mask rows go through planMaskFill and box rows through planBoxFill, with the same six
        // fields checked.
        const FillPlan p = r.mask ? planMaskFill(r.cells, r.perCell, r.maxParticles)
                                  : planBoxFill(r.cells, r.perCell, r.maxParticles);
        EXPECT_EQ(p.requested, r.requested) << r.name;
        EXPECT_EQ(p.candidates, r.candidates) << r.name;
        EXPECT_EQ(p.perCell, r.recordedPerCell) << r.name;
        EXPECT_EQ(p.launchedPerCell, r.launchedPerCell) << r.name;
        EXPECT_EQ(p.status, r.status) << r.name;
        EXPECT_EQ(p.cap, r.cap) << r.name;
    }
}

TEST_F(BoxFillTest, FineColliderMaskDropsCoveredParticles) {
    setUpGrid(4, 4, 4);
    // Refinement 2: an 8 x 8 x 8 fine grid; the lower half in x (fine x < 4) is covered.
    std::vector<std::uint32_t> bits((8 * 8 * 8 + 31) / 32, 0u);
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 4; ++i) {
                // Bits are numbered x fastest, then y, then z, over the 8 x 8 x 8 fine grid.
                const int bit = (k * 8 + j) * 8 + i;
                bits[bit >> 5] |= 1u << (bit & 31);
            }
    ASSERT_TRUE(uploadFineColliderMask(bits.data(), 2));
    const int made = fillCells(make_int3(0, 0, 0), make_int3(4, 4, 4), 8);
    // Fine x below 4 covers coarse columns 0 and 1 completely, so 32 of the 64 coarse cells stay
    // free, and at 8 each that is 64 x 4 particles.
    EXPECT_EQ(made, 64 * 4);
    for (const float4& p : readPool().position)
        EXPECT_GE(p.x, 1.0f);
}

TEST_F(BoxFillTest, SameSeedGivesTheSameParticlesWhateverTheWorkerCount) {
    setUpGrid(8, 8, 8);
    fillCells(make_int3(0, 0, 0), make_int3(8, 8, 6), 5, 99u);
    // Positions are sorted before comparing, so a different slot order across worker counts does
    // not count as a difference.
    const auto single = sortedPositions(readPool().position);
    kfxsim::setCpuThreads(2);
    fillCells(make_int3(0, 0, 0), make_int3(8, 8, 6), 5, 99u);
    EXPECT_EQ(sortedPositions(readPool().position), single);
    // Only the seed changes here, so any difference comes from the jitter it drives.
    fillCells(make_int3(0, 0, 0), make_int3(8, 8, 6), 5, 100u);
    EXPECT_NE(sortedPositions(readPool().position), single) << "the seed moves the jitter";
}

TEST_F(BoxFillTest, IdsStayUniqueAndKeepRisingAcrossFills) {
    setUpGrid(4, 4, 4, 200000, true);
    fillCells(make_int3(0, 0, 0), make_int3(4, 4, 2), 8);
    const std::vector<std::uint32_t> first = readPool().id;
    fillCells(make_int3(0, 0, 0), make_int3(4, 4, 2), 8);
    const std::vector<std::uint32_t> second = readPool().id;
    const std::set<std::uint32_t> all(first.begin(), first.end());
    // Within one fill no id repeats.
    EXPECT_EQ(all.size(), first.size());
    // The second fill's ids start right after the first fill's highest id.
    EXPECT_EQ(*std::max_element(first.begin(), first.end()) + 1,
              *std::min_element(second.begin(), second.end()));
    // Each fill makes 4 x 4 x 2 x 8 = 256 particles, so the next id is 512.
    EXPECT_EQ(getNextParticleId(), static_cast<int>(first.size() + second.size()));
}

// A reset refills a pool whose slots carry the last run's state; the pool is already large enough, so
// nothing is reallocated: every channel of every new particle must be written afresh.
TEST_F(BoxFillTest, RefillOverAnUsedPoolLeavesNoChannelOfTheLastRun) {
    setUpGrid(6, 6, 6);
    setClusterCount(8); // edge 2
    const int made = fillCells(make_int3(0, 0, 0), make_int3(6, 6, 4), 8);
    FluidCuda::SolverState& s = g_solver;
    FluidCuda::ParticlePool& pool = s.pool;
    const int capacity = pool.capacity;
    // Keeping both optional arrays must make them valid, so that their stale contents exist for
    // the refill to overwrite.
    FluidCuda::keepOptionalParticleArrays(s, true, true);
    ASSERT_TRUE(pool.deformationValid && pool.apicValid);
    // The cluster rest shapes get one slot per pool slot, not per particle made.
    ASSERT_EQ(FluidCuda::deviceAlloc(pool.clusterRest, capacity), cudaSuccess);
    pool.clusterRestSlots = capacity;
    // The last run: wet, strained, crushed grains of material 3 with cluster rest shapes and APIC matrices.
    steptest::fillDevice(pool.wetness, capacity, 0.8f);
    steptest::fillDevice(pool.flags, capacity, withMaterial(0u, 3u) | 0x00050000u);
    steptest::fillDevice(pool.deformation, 12ll * capacity, 0.3f);
    steptest::fillDevice(pool.apic, 9ll * capacity, 2.0f);
    steptest::fillDevice(pool.clusterRest, capacity, make_float4(1, 2, 3, 1));

    // The refill makes the same count as before over slots that now hold stale values.
    ASSERT_EQ(fillCells(make_int3(0, 0, 0), make_int3(6, 6, 4), 8), made);
    ASSERT_EQ(pool.capacity, capacity) << "the pool did not have to grow";
    const PoolCopy copy = readPool();
    const std::vector<float> deformation = readDevice(pool.deformation, 12ll * made);
    const std::vector<float> apic = readDevice(pool.apic, 9ll * made);
    const std::vector<float4> rest = readDevice(pool.clusterRest, made);
    for (int i = 0; i < made; ++i) {
        EXPECT_EQ(copy.wetness[i], 0.0f);
        EXPECT_EQ(flagsMaterial(copy.flags[i]), 0u);
        EXPECT_EQ(flagsTag(copy.flags[i]), 0u);
        // Each new particle gets a cluster in 1..8, matching setClusterCount(8).
        EXPECT_GE(flagsCluster(copy.flags[i]), 1u);
        EXPECT_LE(flagsCluster(copy.flags[i]), 8u);
        for (int f = 0; f < 12; ++f)
            EXPECT_EQ(deformation[12 * i + f], f == 10 ? 1.0f : 0.0f) << "identity F, no strain, whole grain";
        for (int f = 0; f < 9; ++f)
            EXPECT_EQ(apic[9 * i + f], 0.0f);
        EXPECT_EQ(rest[i].w, 0.0f) << "no captured rest shape";
    }
    // The rest-shape array, its slot count and the cluster count are undone, so later tests start
    // without them.
    FluidCuda::deviceFree(pool.clusterRest);
    pool.clusterRestSlots = 0;
    setClusterCount(0);
}

} // namespace
