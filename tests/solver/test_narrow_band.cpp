// The narrow band through the frame step: deep water is held as ballast without moving the surface, a
// deep cell reseeded near the surface gives back the liquid that sank (material and temperature), and the
// band width is read within its slider range.
#include "step_test_support.h"

#include "solver/band/narrow_band.h"

#include "tests/thread_order.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace steptest;
using namespace FluidCuda;

namespace {

constexpr int kSide = 6, kDepth = 24, kFillLayers = 20, kFrames = 24;

class NarrowBandTest : public SolverFixture {
protected:
    void SetUp() override {
        SolverFixture::SetUp();
        setUpSolver(kSide, kSide, kDepth, 0.1f);
    }

    // A tank filled to kFillLayers cells at 8 particles per cell, every particle of material and heat (the
    // i-th particle's heat raised by i mod 7 heatSteps).
    void fillTank(unsigned material = 0, float heat = 0.0f, float heatStep = 0.0f) {
        std::vector<float4> positions =
            latticeParticles(grid(), make_int3(0, 0, 0), make_int3(kSide, kSide, kFillLayers));
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i].w = heat + heatStep * static_cast<float>(i % 7);
        placeParticles(positions);
        fillDevice(g_solver.pool.flags, static_cast<long long>(positions.size()),
                   makeParticleFlags(0, material, 0, 0));
        g_solver.stats.fillParticlesPerCell = 8;
    }

    static StepParams bandParams(bool band, int width = 3) {
        StepParams p = restingParams();
        p.pressureIters = 200;
        p.narrowBand = band ? 1 : 0;
        p.bandWidth = width;
        return p;
    }

    // Mean height of the liquid's top over the low-x and the high-x half of the columns.
    static std::pair<float, float> halfSurfaces() {
        std::vector<float> heights(kSide * kSide);
        int nx = 0, ny = 0;
        EXPECT_TRUE(readTopSurface(heights.data(), static_cast<long long>(heights.size()), nx, ny));
        float low = 0.0f, high = 0.0f;
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                (i < nx / 2 ? low : high) += heights[j * nx + i];
        const float columns = static_cast<float>(nx * ny / 2);
        return {low / columns, high / columns};
    }

    struct Run {
        std::vector<std::pair<float, float>> surface; // after each frame
        int live;
        unsigned long long inventory;
    };
    // The tank sloshes: gravity leans towards +x for the first third of the frames, then stands upright.
    Run simulate(StepParams p) {
        Run run{{}, 0, 0};
        for (int frame = 0; frame < kFrames; ++frame) {
            p.gravityVector[0] = frame < kFrames / 3 ? 4.0f : 0.0f;
            EXPECT_TRUE(stepFrame(&p)) << "frame " << frame;
            run.surface.push_back(halfSurfaces());
        }
        run.live = getParticleCount();
        run.inventory = getNarrowBandInventory();
        return run;
    }
};

TEST_F(NarrowBandTest, DeepTankKeepsItsSurfaceOnFarFewerParticles) {
    fillTank();
    const int filled = getParticleCount();
    const Run full = simulate(bandParams(false));
    EXPECT_EQ(full.inventory, 0u);
    float slosh = 0.0f;
    for (const auto& [low, high] : full.surface)
        slosh = std::max(slosh, high - low);
    ASSERT_GT(slosh, 2.0f * grid().h) << "the surface must move for the comparison to mean anything";
    struct Case {
        const char* name;
        int width;
    };
    // A width beyond the slider's range reads as its top end: the band still holds the deep water.
    for (const Case c : {Case{"width 3", 3}, Case{"width 1 reads as 2", 1}, Case{"width 9 reads as 6", 9}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        fillTank();
        const Run band = simulate(bandParams(true, c.width));
        for (int frame = 0; frame < kFrames; ++frame) {
            EXPECT_NEAR(band.surface[frame].first, full.surface[frame].first, grid().h) << "frame " << frame;
            EXPECT_NEAR(band.surface[frame].second, full.surface[frame].second, grid().h)
                << "frame " << frame;
        }
        const int surfaceLayers = bandShapeOf(c.width, 8).deep + 1;
        EXPECT_LE(band.live, filled * surfaceLayers / kFillLayers + filled / 10);
        EXPECT_LT(band.live, filled / 2);
        // What left the pool is held as ballast (the deep edge's real particles count there too).
        const long long held = static_cast<long long>(band.live) + static_cast<long long>(band.inventory);
        EXPECT_NEAR(static_cast<double>(held), filled, filled / 10.0);
        unsigned long long added = 0, removed = 0, open = 0, solid = 0;
        ASSERT_TRUE(getParticleLedger(added, removed, open, solid));
        EXPECT_EQ(static_cast<long long>(filled) + static_cast<long long>(added) -
                      static_cast<long long>(removed),
                  band.live);
    }
}

TEST_F(NarrowBandTest, ReseededCellsGiveBackTheMaterialAndHeatThatSank) {
    for (const bool heatOn : {false, true}) {
        SCOPED_TRACE(heatOn ? "heat on" : "heat off");
        TearDown();
        SetUp();
        fillTank(3, 0.8f);
        StepParams p = bandParams(true);
        p.temperatureEnabled = heatOn ? 1 : 0;
        for (int frame = 0; frame < 4; ++frame)
            ASSERT_TRUE(stepFrame(&p));
        ASSERT_GT(getNarrowBandInventory(), 0u);
        // The surface drops: a few particles stay in one cell of the surface layer, and the deep cells
        // within U of the air above the old edge are reseeded in the next substep.
        std::vector<float4> rest =
            latticeParticles(grid(), make_int3(0, 0, kFillLayers - 2), make_int3(1, 1, kFillLayers - 1));
        for (float4& r : rest)
            r.w = 0.8f;
        placeParticles(rest);
        fillDevice(g_solver.pool.flags, static_cast<long long>(rest.size()), makeParticleFlags(0, 3, 0, 0));
        p.minSubsteps = p.maxSubsteps = 1;
        const unsigned long long addedBefore = g_solver.stats.ledger[0];
        ASSERT_TRUE(stepFrame(&p));
        const int live = getParticleCount();
        ASSERT_GT(g_solver.stats.ledger[0], addedBefore);
        ASSERT_GE(live, static_cast<int>(rest.size()) + 3 * kSide * kSide * 8) << "three layers reseeded";
        const auto positions = readDevice(g_solver.pool.position, live);
        const auto flags = readDevice(g_solver.pool.flags, live);
        for (int i = 0; i < live; ++i) {
            ASSERT_EQ(flagsMaterial(flags[i]), 3u) << "particle " << i;
            ASSERT_NEAR(positions[i].w, 0.8f, 1e-4f) << "particle " << i;
        }
    }
}

TEST_F(NarrowBandTest, SwitchingTheBandOffGivesItsParticlesBack) {
    fillTank();
    const int filled = getParticleCount();
    StepParams p = bandParams(true);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(stepFrame(&p));
    ASSERT_LT(getParticleCount(), filled / 2);
    const float surface = halfSurfaces().first;
    p.narrowBand = 0;
    ASSERT_TRUE(stepFrame(&p));
    EXPECT_EQ(getParticleCount(), filled) << "every held particle is back";
    EXPECT_EQ(getNarrowBandInventory(), 0u);
    for (int frame = 0; frame < 6; ++frame)
        ASSERT_TRUE(stepFrame(&p));
    EXPECT_NEAR(halfSurfaces().first, surface, grid().h) << "the deep water did not turn into air";
}

TEST_F(NarrowBandTest, ReseedIntoAFullPoolMakesWhatFitsAndLeavesTheDeepState) {
    fillTank();
    StepParams p = bandParams(true);
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(stepFrame(&p));
    const auto deepCells = [this] {
        const auto deep = readDevice(g_solver.grid.bandDeep, cellCountOf(grid()));
        return std::count_if(deep.begin(), deep.end(), [](std::uint8_t d) { return d != 0; });
    };
    const long deepBefore = deepCells();
    // The pool all but full, its particles crowded into one cell of the surface layer.
    const int capacity = getParticleCapacity();
    const float3 spot = make_float3(0.05f, 0.05f, (kFillLayers - 1.5f) * grid().h);
    placeParticles(std::vector<float4>(static_cast<std::size_t>(capacity - 5),
                                       make_float4(spot.x, spot.y, spot.z, 0.0f)));
    const unsigned long long addedBefore = g_solver.stats.ledger[0];
    p.minSubsteps = p.maxSubsteps = 1;
    ASSERT_TRUE(stepFrame(&p));
    EXPECT_EQ(getParticleCount(), capacity);
    EXPECT_EQ(g_solver.stats.ledger[0] - addedBefore, 5u);
    EXPECT_LE(deepCells(), deepBefore - 3 * kSide * kSide) << "the reseeded layers left the deep state";
}

// The band's refill, reseeding and compaction put particles into the pool, and sum the heat of those they
// hold, the same whatever order threads ran in: the pool after a few sloshing frames is the same slot by slot
// on one worker in order and on three in shuffled order.
TEST_F(NarrowBandTest, BandBuildsTheSamePoolWhateverOrderThreadsRanIn) {
    const auto slosh = [this](int workers, bool shuffled) {
        releaseSolver();
        testorder::runThreadsOn(workers, shuffled, 11);
        setUpSolver(kSide, kSide, kDepth, 0.1f);
        fillTank(0, 20.0f, 0.37f);
        StepParams p = bandParams(true, 2);
        unsigned long long reseeded = g_solver.stats.ledger[0];
        for (int frame = 0; frame < 8; ++frame) {
            p.gravityVector[0] = frame < 4 ? 6.0f : -6.0f;
            EXPECT_TRUE(stepFrame(&p)) << "frame " << frame;
        }
        reseeded = g_solver.stats.ledger[0] - reseeded;
        EXPECT_GT(reseeded, 0u) << "the slosh reseeds deep cells";
        return std::pair{readDevice(g_solver.pool.position, g_solver.pool.live),
                         readDevice(g_solver.pool.velocity, g_solver.pool.live)};
    };
    const auto inOrder = slosh(1, false);
    const auto shuffled = slosh(3, true);
    ASSERT_EQ(shuffled.first.size(), inOrder.first.size());
    EXPECT_EQ(std::memcmp(shuffled.first.data(), inOrder.first.data(), inOrder.first.size() * sizeof(float4)),
              0)
        << "positions or temperatures differ";
    EXPECT_EQ(
        std::memcmp(shuffled.second.data(), inOrder.second.data(), inOrder.second.size() * sizeof(float4)), 0)
        << "velocities differ";
}

} // namespace
