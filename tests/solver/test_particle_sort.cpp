// The particle-to-grid transfer's sorted splat: the exclusive scan behind the counting sort, the sort's
// slots (every cell's particles, in index order), sums equal to the atomic splat's within float summation
// order, and results that do not move when threads run in another order.
#include "step_test_support.h"

#include "solver/core/face_sampling.cuh"
#include "solver/step/frame_step.h"
#include "solver/core/exclusive_scan.h"
#include "solver/transfer/particle_sort.h"
#include "solver/transfer/transfer.h"

#include <cmath>
#include <numeric>
#include <random>
#include <string>

using namespace steptest;

namespace {

std::vector<std::int32_t> deviceScan(const std::vector<std::int32_t>& values) {
    const long long count = static_cast<long long>(values.size());
    std::int32_t *in = nullptr, *out = nullptr, *scratch = nullptr;
    EXPECT_EQ(FluidCuda::deviceAlloc(in, count), cudaSuccess);
    EXPECT_EQ(FluidCuda::deviceAlloc(out, count + 1), cudaSuccess);
    EXPECT_EQ(FluidCuda::deviceAlloc(scratch, FluidCuda::scanScratchCount(count) + 1), cudaSuccess);
    writeDevice(in, values);
    FluidCuda::scanExclusive(in, count, out, scratch);
    std::vector<std::int32_t> result = readDevice(out, count + 1);
    for (std::int32_t* array : {in, out, scratch})
        cudaFree(array);
    return result;
}

TEST(ParticleSortScan, MatchesAnExclusivePrefixSumAtEveryChunkBoundary) {
    // One chunk, a chunk and one, two levels of chunks and one over, and three levels.
    for (long long count : {1LL, 63LL, 64LL, 65LL, 4096LL, 4097LL, 300001LL}) {
        std::mt19937 rng(static_cast<unsigned>(count));
        std::vector<std::int32_t> values(static_cast<std::size_t>(count));
        for (std::int32_t& v : values)
            v = static_cast<std::int32_t>(rng() % 10);
        std::vector<std::int32_t> expected(values.size() + 1, 0);
        std::exclusive_scan(values.begin(), values.end(), expected.begin(), 0);
        expected.back() = expected[values.size() - 1] + values.back();
        EXPECT_EQ(deviceScan(values), expected) << count << " values";
    }
}

// Grids odd in size and away from the origin; several workers with shuffled blocks and threads and
// poisoned fresh memory, so that a result that depends on the order threads ran in, or on memory read
// before it is written, shows.
class SortedSplatTest : public SolverFixture {
protected:
    void SetUp() override {
        SolverFixture::SetUp();
        setUpSolver(9, 7, 6, 0.25f, make_float3(-1.0f, 0.5f, 2.0f));
        shuffleThreads(1);
    }
    void TearDown() override {
        kfxsim::setGpuFaults(kfxsim::gpuFaultsFromEnvironment());
        SolverFixture::TearDown();
    }

    static void shuffleThreads(unsigned long long seed) {
        kfxsim::setCpuThreads(4);
        kfxsim::setGpuFaults({true, true, true, false, seed});
    }

    std::vector<float4> scatteredPositions(int count, unsigned seed, float margin = 0.0f) const {
        const GridP& g = grid();
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> unit(-margin, 1.0f + margin);
        std::vector<float4> positions;
        for (int n = 0; n < count; ++n)
            positions.push_back(make_float4(g.ox + unit(rng) * g.nx * g.h, g.oy + unit(rng) * g.ny * g.h,
                                            g.oz + unit(rng) * g.nz * g.h, 0.0f));
        return positions;
    }

    // Splats of assorted pools, sorted and with atomics, agree within summation order.
    void expectSortedSumsEqualAtomic();

    struct Splat {
        std::vector<float> face[3], weight[3];
        std::vector<std::int32_t> cellCount;
    };

    Splat splat(bool sorted) {
        FluidCuda::clearSplat(mac(), grid());
        FluidCuda::splatParticles(g_solver.pool, mac(), grid(), sorted ? &g_solver.particleSort : nullptr);
        const GridP& g = grid();
        const long long counts[3] = {uFaceCountOf(g), vFaceCountOf(g), wFaceCountOf(g)};
        const float* faces[3] = {mac().faceU, mac().faceV, mac().faceW};
        const float* weights[3] = {mac().weightU, mac().weightV, mac().weightW};
        Splat result;
        for (int c = 0; c < 3; ++c) {
            result.face[c] = readDevice(faces[c], counts[c]);
            result.weight[c] = readDevice(weights[c], counts[c]);
        }
        result.cellCount = readDevice(mac().cellCount, cellCountOf(g));
        return result;
    }
};

TEST_F(SortedSplatTest, SortedSlotsHoldEachCellsParticlesInIndexOrder) {
    std::vector<float4> positions = scatteredPositions(3000, 5, 0.1f);
    positions.resize(3500, positions[17]); // a crowded cell
    placeParticles(positions);
    splat(true);
    const FluidCuda::ParticleSort& sort = g_solver.particleSort;
    const long long cells = cellCountOf(grid());
    const auto start = readDevice(sort.cellStart, cells + 1);
    const auto order = readDevice(sort.order, static_cast<long long>(positions.size()));
    std::vector<std::vector<std::int32_t>> expected(static_cast<std::size_t>(cells));
    for (std::size_t n = 0; n < positions.size(); ++n) {
        const float4& p = positions[n];
        expected[FluidCuda::clampedCellOf(grid(), make_float3(p.x, p.y, p.z))].push_back(
            static_cast<std::int32_t>(n));
    }
    ASSERT_EQ(start.front(), 0);
    ASSERT_EQ(start.back(), static_cast<std::int32_t>(positions.size()));
    for (long long c = 0; c < cells; ++c)
        ASSERT_EQ(std::vector<std::int32_t>(order.begin() + start[c], order.begin() + start[c + 1]),
                  expected[c])
            << "cell " << c;
}

// On a grid narrower than a row of lanes and on one of three rows of lanes, the last partly past the grid.
TEST_F(SortedSplatTest, SumsEqualTheAtomicSplatWithinSummationOrder) {
    for (const int cellsAlongX : {9, 37}) {
        SCOPED_TRACE(std::to_string(cellsAlongX) + " cells along x");
        setUpSolver(cellsAlongX, 7, 6, 0.25f, make_float3(-1.0f, 0.5f, 2.0f));
        expectSortedSumsEqualAtomic();
    }
}

void SortedSplatTest::expectSortedSumsEqualAtomic() {
    struct Case {
        const char* name;
        std::vector<float4> positions;
        bool apic;
        bool nanVelocity; // particle 0 carries a NaN velocity
    };
    const GridP& g = grid();
    std::vector<float4> crowded(400,
                                make_float4(g.ox + 3.3f * g.h, g.oy + 2.7f * g.h, g.oz + 4.5f * g.h, 0.0f));
    const float yMid = g.oy + 2.5f * g.h, zMid = g.oz + 2.5f * g.h;
    const std::vector<float4> edges = {
        make_float4(g.ox + g.nx * g.h, yMid, zMid, 0.0f),       // on the last u face
        make_float4(g.ox + (g.nx + 3) * g.h, yMid, zMid, 0.0f), // beyond it
        make_float4(g.ox - 2.0f * g.h, g.oy - g.h, zMid, 0.0f), // below the first faces
        make_float4(g.ox + 0.2f * g.h, g.oy + 0.3f * g.h, g.oz + g.nz * g.h + 1.0f, 0.0f),
        make_float4(std::nanf(""), yMid, zMid, 0.0f), // a NaN position counts in cell 0
    };
    // Every point of the half-cell lattice, from a half cell below the grid to a half cell above: where a
    // particle changes cell or stencil, at the edges of what one cell of a colour owns.
    std::vector<float4> lattice;
    for (int k = -1; k <= 2 * g.nz + 1; ++k)
        for (int j = -1; j <= 2 * g.ny + 1; ++j)
            for (int i = -1; i <= 2 * g.nx + 1; ++i)
                lattice.push_back(
                    make_float4(g.ox + 0.5f * i * g.h, g.oy + 0.5f * j * g.h, g.oz + 0.5f * k * g.h, 0.0f));
    const Case cases[] = {
        {"scattered, plain splat", scatteredPositions(2000, 7), false, false},
        {"scattered, affine", scatteredPositions(2000, 8), true, false},
        {"crowded into one cell", crowded, false, false},
        {"on and beyond the grid's edges", edges, false, false},
        {"on and beyond the grid's edges, affine", edges, true, false},
        {"on every half-cell boundary", lattice, false, false},
        {"on every half-cell boundary, affine", lattice, true, false},
        {"a NaN velocity reaches only its own faces", scatteredPositions(500, 9), false, true},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> speed(-2.0f, 2.0f);
        std::vector<float4> velocities;
        for (std::size_t n = 0; n < c.positions.size(); ++n)
            velocities.push_back(make_float4(speed(rng), speed(rng), speed(rng), 0.5f));
        if (c.nanVelocity) velocities[0].y = std::nanf("");
        const int count = static_cast<int>(c.positions.size());
        ASSERT_TRUE(uploadParticles(c.positions.data(), velocities.data(), count, nullptr)) << c.name;
        FluidCuda::keepOptionalParticleArrays(g_solver, false, c.apic);
        if (c.apic) {
            std::vector<float> matrices(9 * c.positions.size());
            for (float& m : matrices)
                m = speed(rng);
            writeDevice(g_solver.pool.apic, matrices);
        }
        const Splat atomic = splat(false);
        const Splat sorted = splat(true);
        EXPECT_EQ(sorted.cellCount, atomic.cellCount) << c.name;
        for (int comp = 0; comp < 3; ++comp)
            for (std::size_t f = 0; f < atomic.face[comp].size(); ++f) {
                const float want = atomic.face[comp][f], got = sorted.face[comp][f];
                ASSERT_EQ(std::isnan(got), std::isnan(want))
                    << c.name << ", component " << comp << " face " << f;
                if (!std::isnan(want)) {
                    ASSERT_NEAR(got, want, 1e-5f * std::max(1.0f, std::fabs(want)))
                        << c.name << ", component " << comp << " face " << f;
                }
                ASSERT_NEAR(sorted.weight[comp][f], atomic.weight[comp][f], 1e-5f)
                    << c.name << ", component " << comp << " face " << f;
            }
    }
}

// Each particle's cell is kept as a 32-bit index: a grid of more cells gets no sort (the splat then adds
// with atomics), and a sort of a smaller grid made before is let go.
TEST_F(SortedSplatTest, AGridBeyondThirtyTwoBitCellIndicesGetsNoSort) {
    FluidCuda::ParticleSort sort;
    ASSERT_TRUE(FluidCuda::particleSortReady(sort, cellCountOf(grid()), 100));
    EXPECT_FALSE(FluidCuda::particleSortReady(sort, 1LL << 31, 100));
    EXPECT_EQ(sort.cellStart, nullptr);
    EXPECT_EQ(sort.cell, nullptr);
    EXPECT_EQ(sort.cells, 0);
    FluidCuda::freeParticleSort(sort);
}

TEST_F(SortedSplatTest, SumsDoNotDependOnTheOrderThreadsRun) {
    placeParticles(scatteredPositions(5000, 13, 0.05f), make_float3(0.3f, -1.1f, 0.7f));
    const Splat first = splat(true);
    for (unsigned long long seed : {2ULL, 3ULL}) {
        shuffleThreads(seed);
        const Splat again = splat(true);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(again.face[c], first.face[c]) << "seed " << seed << ", component " << c;
            EXPECT_EQ(again.weight[c], first.weight[c]) << "seed " << seed << ", component " << c;
        }
    }
}

} // namespace
