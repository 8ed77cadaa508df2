// The wet fields: the wet map rises where liquid touches a collider and dries elsewhere at the set rates,
// summarises itself, keeps its values while switched off, and hands outside readers a snapshot through the
// library's exports; the wet-sand source counts water particles only.
#include "tests/particles/particle_pass_support.h"

#include "particles/wet_map.h"
#include "solver/exchange/wet_exports.h"

#include <cmath>

namespace {

using namespace passtest;

constexpr float kFrame = 1.0f / 30.0f;

class WetMapTest : public ParticlePassFixture {
protected:
    void SetUp() override {
        ParticlePassFixture::SetUp();
        setUpGrid(6, 5, 4);
        // A collider wall in the plane x = 2, with liquid in the cells in front of it at (1, 2, 1).
        makeSolid(make_int3(2, 0, 0), make_int3(3, 5, 4));
        setLiquidAt({make_int3(1, 2, 1)});
    }
    void TearDown() override {
        setSandBedParams(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        ParticlePassFixture::TearDown();
    }

    // The last transfer's particle counts: 8 in the given cells, none elsewhere.
    void setLiquidAt(std::initializer_list<int3> cells) {
        const GridP& g = grid();
        std::vector<std::int32_t> counts(static_cast<std::size_t>(cellCountOf(g)), 0);
        for (int3 c : cells)
            counts[static_cast<std::size_t>(cellIndex(g, c.x, c.y, c.z))] = 8;
        writeDevice(mac().cellCount, counts);
    }

    static StepParams wetFrame(bool on = true) {
        StepParams p = restingParams();
        p.wetMap = on ? 1 : 0;
        p.wettingRate = 2.0f;
        p.dryingRate = 0.5f;
        return p;
    }

    std::vector<float> wetMap() const { return readDevice(g_solver.wet.map, g_solver.wet.cells); }
    float wetAt(int i, int j, int k) const {
        return wetMap()[static_cast<std::size_t>(cellIndex(grid(), i, j, k))];
    }
};

TEST_F(WetMapTest, RisesWhereWaterTouchesAColliderAndDriesAtItsRate) {
    for (int frame = 0; frame < 12; ++frame)
        FluidCuda::updateWetMap(g_solver, wetFrame());
    const float wet = 1.0f - std::exp(-2.0f * 12.0f * kFrame);
    EXPECT_NEAR(wetAt(2, 2, 1), wet, 1e-5f) << "the collider face the water touches";
    EXPECT_NEAR(wetAt(1, 2, 1), wet, 1e-5f) << "the water cell against the collider";
    EXPECT_EQ(wetAt(2, 3, 1), 0.0f) << "collider away from the water";
    EXPECT_EQ(wetAt(4, 2, 1), 0.0f);
    EXPECT_EQ(getWetCellCount(), 2);
    EXPECT_NEAR(getWetMean(), wet, 1e-5f);
    EXPECT_NEAR(getWetMax(), wet, 1e-5f);

    setLiquidAt({});
    for (int frame = 0; frame < 20; ++frame)
        FluidCuda::updateWetMap(g_solver, wetFrame());
    EXPECT_NEAR(wetAt(2, 2, 1), wet * std::exp(-0.5f * 20.0f * kFrame), 1e-5f);
}

TEST_F(WetMapTest, AFrameStepWetsTheColliderWhereItsWaterLies) {
    // Water resting on the floor against the collider wall: after one frame the wall's lowest cells are wet
    // and the wall above the water is not.
    placeParticles(steptest::latticeParticles(grid(), make_int3(0, 0, 0), make_int3(2, 5, 1)));
    StepParams p = wetFrame();
    ASSERT_TRUE(stepFrame(&p));
    EXPECT_NEAR(wetAt(2, 2, 0), 1.0f - std::exp(-2.0f * kFrame), 1e-5f);
    EXPECT_EQ(wetAt(2, 2, 3), 0.0f);
    EXPECT_GE(getWetCellCount(), 5);
}

TEST_F(WetMapTest, SwitchedOffItReportsNothingButKeepsTheMap) {
    for (int frame = 0; frame < 5; ++frame)
        FluidCuda::updateWetMap(g_solver, wetFrame());
    const float kept = wetAt(2, 2, 1);
    ASSERT_GT(kept, 0.0f);
    FluidCuda::updateWetMap(g_solver, wetFrame(false));
    EXPECT_EQ(getWetCellCount(), 0);
    EXPECT_EQ(getWetMean(), 0.0f);
    EXPECT_EQ(getWetMax(), 0.0f);
    EXPECT_EQ(wetAt(2, 2, 1), kept);
}

TEST_F(WetMapTest, TheSummaryCountsOnlyCellsAboveTheThreshold) {
    FluidCuda::updateWetMap(g_solver, wetFrame()); // allocates the map
    setLiquidAt({});
    std::vector<float> map(static_cast<std::size_t>(g_solver.wet.cells), 0.0f);
    map[3] = 0.001f; // exactly at the threshold: dry
    map[10] = 0.5f;
    map[77] = 0.25f;
    writeDevice(g_solver.wet.map, map);
    StepParams p = wetFrame();
    p.dryingRate = 0.0f;
    FluidCuda::updateWetMap(g_solver, p);
    EXPECT_EQ(getWetCellCount(), 2);
    EXPECT_NEAR(getWetMean(), 0.375f, 1e-6f);
    EXPECT_FLOAT_EQ(getWetMax(), 0.5f);
}

TEST_F(WetMapTest, TheWetSandSourceCountsWaterParticlesOnly) {
    setSandBedParams(0.0f, 1.0f, 1.0f, 2.0f, 0.0f);
    placeWithFlags({at(0.5f, 0.5f, 0.5f), at(0.6f, 0.5f, 0.5f), at(0.7f, 0.5f, 0.5f), at(8.0f, 0.5f, 0.5f)},
                   {withMaterial(0u, 0), withMaterial(0u, 3), withMaterial(0u, 0), withMaterial(0u, 0)});
    FluidCuda::countWetSource(g_solver);
    const std::vector<float> source = readDevice(mac().wetSource, cellCountOf(grid()));
    EXPECT_EQ(source[0], 2.0f);
    float total = 0.0f;
    for (float v : source)
        total += v;
    EXPECT_EQ(total, 2.0f) << "other materials and particles outside the grid add nothing";
    EXPECT_TRUE(mac().wetSourceWritten);
}

TEST_F(WetMapTest, TheExportsHandOutTheSnapshotAndNothingOnceASnapshotFails) {
    float copy[200];
    EXPECT_EQ(KestrineFluid_WetDims(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0)
        << "no wet map yet";
    EXPECT_EQ(KestrineFluid_WetCopy(copy, 200), 0);

    for (int frame = 0; frame < 3; ++frame)
        FluidCuda::updateWetMap(g_solver, wetFrame());
    const std::vector<float> map = wetMap();
    std::int32_t nx = 0, ny = 0, nz = 0;
    float h = 0.0f, ox = 1.0f, oy = 1.0f, oz = 1.0f;
    ASSERT_EQ(KestrineFluid_WetDims(&nx, &ny, &nz, &h, &ox, &oy, &oz), 1);
    EXPECT_EQ(std::vector<int>({nx, ny, nz}), std::vector<int>({6, 5, 4}));
    EXPECT_EQ(std::vector<float>({h, ox, oy, oz}), std::vector<float>({0.5f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(KestrineFluid_WetDims(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(KestrineFluid_WetCopy(copy, 200), 120) << "a larger buffer gets the snapshot's length";
    EXPECT_EQ(std::vector<float>(copy, copy + 120), map);
    EXPECT_EQ(KestrineFluid_WetCopy(copy, 7), 7);
    EXPECT_EQ(KestrineFluid_WetCopy(copy, 0), 0);
    EXPECT_EQ(KestrineFluid_WetCopy(nullptr, 10), 0);

    // After a failed snapshot the old map is not handed out as if it were current.
    teardownSolver();
    nx = -7;
    EXPECT_EQ(KestrineFluid_WetDims(&nx, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(nx, -7) << "nothing written";
    EXPECT_EQ(KestrineFluid_WetCopy(copy, 200), 0);
}

} // namespace
