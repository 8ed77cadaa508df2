// The avalanche's grains in the main pool: seeding replaces the pool with fresh particles laid in the
// pack, and the drive rests them on the pack or carries them with the flow.
#include "avalanche_test_support.h"

#include <algorithm>

namespace {

using avtest::AvalancheFixture;
using FluidCuda::g_solver;

class AvalancheParticles : public AvalancheFixture {
protected:
    // A 16^3 liquid grid holding an old population: wet particles with a ledger and whitewater behind them.
    void setUpOldPool() {
        SolverConfig config{};
        config.grid = GridP{16, 16, 16, 1.0f, 0.0f, 0.0f, 0.0f};
        config.maxParticles = 200000;
        config.whitewaterCapacity = 1024;
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        placeParticles(steptest::latticeParticles(grid(), make_int3(0, 0, 0), make_int3(16, 16, 4)));
        steptest::fillDevice(g_solver.pool.wetness, g_solver.pool.capacity, 0.7f);
        g_solver.stats.ledger[0] = 12;
        g_solver.stats.ledger[3] = 4;
        const std::vector<float4> spray(8, make_float4(4.0f, 4.0f, 4.0f, 0.1f)),
            velocity(8, make_float4(0.0f, 0.0f, 1.0f, 1.5f));
        ASSERT_EQ(uploadWhitewater(spray.data(), velocity.data(), 8), 8);
    }
};

// More grains than the pool holds: the pool's capacity is seeded, without growing, every channel fresh,
// each grain inside a column with pack and between the terrain and the pack's top.
TEST_F(AvalancheParticles, SeedingReplacesThePoolWithFreshGrainsInThePack) {
    setUpOldPool();
    const int capacity = g_solver.pool.capacity;
    // Ground at 2 rising to the east; pack 1.5 deep except in the western quarter.
    buildSlope(
        16, 16, 1.0f, [](float x, float) { return 2.0f + 0.25f * x; }, 1.5f);
    std::vector<float> pack(256, 1.5f);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 4; ++x)
            pack[std::size_t(y * 16 + x)] = 0.0f;
    ASSERT_TRUE(uploadAvalancheFields(pack.data(), nullptr, nullptr));

    EXPECT_EQ(seedAvalancheParticles(capacity + 1000, 1.5f), capacity);
    EXPECT_EQ(g_solver.pool.live, capacity);
    EXPECT_EQ(g_solver.pool.capacity, capacity);
    const auto positions = steptest::readDevice(g_solver.pool.position, capacity);
    const auto velocities = steptest::readDevice(g_solver.pool.velocity, capacity);
    const auto wetness = steptest::readDevice(g_solver.pool.wetness, capacity);
    for (int i = 0; i < capacity; ++i) {
        const float4 p = positions[std::size_t(i)];
        ASSERT_GE(p.x, 4.0f) << "grain " << i << " lies where there is no pack";
        ASSERT_LE(p.x, 16.0f);
        ASSERT_GE(p.y, 0.0f);
        ASSERT_LE(p.y, 16.0f);
        // The terrain is linear inside the grid, so the bilinear sample is exact up to the border cells.
        const float ground = 2.0f + 0.25f * std::clamp(p.x, 0.5f, 15.5f);
        ASSERT_GE(p.z, ground - 1e-4f);
        ASSERT_LE(p.z, ground + 1.5f + 1e-4f);
        ASSERT_EQ(velocities[std::size_t(i)].x, 0.0f);
        ASSERT_EQ(wetness[std::size_t(i)], 0.0f);
    }
    unsigned long long added = 1, removed = 1, open = 1, solids = 1;
    ASSERT_TRUE(getParticleLedger(added, removed, open, solids));
    EXPECT_EQ(added + removed + open + solids, 0ull);
    float4 whitewater[16];
    EXPECT_EQ(readWhitewaterSample(whitewater, 16), 0) << "the old population's whitewater is gone";
}

TEST_F(AvalancheParticles, SeedingNeedsTheSolverThePackAndARequest) {
    EXPECT_EQ(seedAvalancheParticles(100, 1.0f), 0) << "no solver";
    setUpOldPool();
    const int live = g_solver.pool.live;
    EXPECT_EQ(seedAvalancheParticles(100, 1.0f), 0) << "no avalanche";
    buildSlope(
        8, 8, 1.0f, [](float, float) { return 0.0f; }, 1.0f);
    EXPECT_EQ(seedAvalancheParticles(0, 1.0f), 0);
    EXPECT_EQ(seedAvalancheParticles(100, 0.0f), 0);
    EXPECT_EQ(g_solver.pool.live, live);
}

// Without flow a grain rests in the pack at its height; in flowing snow it moves downhill with the flow.
TEST_F(AvalancheParticles, DriveRestsGrainsOnThePackAndCarriesThemWithTheFlow) {
    setUpSolver(16, 16, 16, 1.0f);
    buildSlope(
        16, 16, 1.0f, [](float x, float) { return 10.0f - 0.5f * x; }, 1.0f);
    const std::vector<float4> grains = {make_float4(8.5f, 8.5f, 10.0f - 0.5f * 8.5f + 0.5f, 0.0f),
                                        make_float4(4.5f, 4.5f, 10.0f - 0.5f * 4.5f + 1.2f, 0.0f)};
    placeParticles(grains, make_float3(1.0f, 0.0f, 0.0f));
    driveAvalancheParticles(1.0f / 30.0f, 0.0f, 0.0f, 1e-4f);
    auto moved = steptest::readDevice(g_solver.pool.position, 2);
    auto velocity = steptest::readDevice(g_solver.pool.velocity, 2);
    EXPECT_NEAR(moved[0].z, grains[0].z, 1e-4f) << "a grain inside the pack keeps its place";
    EXPECT_NEAR(moved[1].z, 10.0f - 0.5f * 4.5f + 1.0f, 1e-4f) << "one above it settles on its top";
    EXPECT_EQ(velocity[0].x, 0.0f);

    setFlow(0.5f, 3.0f, 0.0f);
    const unsigned seedBefore = g_solver.stats.frameSeed;
    driveAvalancheParticles(1.0f / 30.0f, 0.0f, 0.0f, 1e-4f);
    moved = steptest::readDevice(g_solver.pool.position, 2);
    velocity = steptest::readDevice(g_solver.pool.velocity, 2);
    EXPECT_NEAR(velocity[1].x, 3.0f, 1e-3f);
    EXPECT_NEAR(moved[1].x, 4.5f + 0.1f, 1e-3f);
    EXPECT_EQ(g_solver.stats.frameSeed, seedBefore + 1);
}

} // namespace
