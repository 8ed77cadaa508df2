// Grain crushing: an overstressed grain splits into the expected number of pieces, keeping its volume and
// momentum and handing its fragments fresh ids by the appenders' one rule; fragments beyond the pool are
// counted as lost while the parent still shrinks.
#include "tests/particles/particle_pass_support.h"

#include "particles/grain_crush.cuh"
#include "particles/grain_crush.h"

#include "tests/thread_order.h"

#include <cmath>
#include <cstring>
#include <set>

namespace {

using namespace passtest;

constexpr float kFrame = 1.0f / 30.0f;

class GrainCrushTest : public ParticlePassFixture {
protected:
    void TearDown() override {
        setGrainCrush(0.001f, 0.5f, 0.0f, 0.0f, 0.0f, 2, 0.02f, 0.0f);
        ParticlePassFixture::TearDown();
    }

    // Whole grains under stress at positions, moving with velocity, in a pool whose deformation records
    // exist; the i-th grain's stress is stress + i mod 5 tenths.
    void placeStressedGrains(const std::vector<float4>& positions, float stress, float3 velocity) {
        placeParticles(positions, velocity);
        FluidCuda::ParticlePool& pool = g_solver.pool;
        ASSERT_EQ(FluidCuda::deviceAlloc(pool.deformation, 12ll * pool.capacity), cudaSuccess);
        ASSERT_EQ(FluidCuda::deviceAlloc(pool.deformationSwap, 12ll * pool.capacity), cudaSuccess);
        pool.deformationSlots = pool.capacity;
        pool.deformationValid = true;
        std::vector<float> records(static_cast<std::size_t>(12 * pool.capacity), 0.0f);
        for (std::size_t i = 0; i < positions.size(); ++i) {
            records[12 * i + 10] = 1.0f;
            records[12 * i + 11] = stress + 0.1f * static_cast<float>(i % 5);
        }
        writeDevice(pool.deformation, records);
        writeDevice(g_solver.pool.fuel, std::vector<float>(positions.size(), 0.7f));
    }
    void placeStressedGrain(float stress, float3 velocity) {
        placeStressedGrains({make_float4(2.0f, 2.0f, 2.0f, 0.4f)}, stress, velocity);
    }

    static float record(int particle, int field) {
        return readDevice(g_solver.pool.deformation + 12 * particle + field, 1)[0];
    }
};

TEST_F(GrainCrushTest, AnOverstressedGrainSplitsIntoItsPiecesKeepingVolumeAndMomentum) {
    setUpGrid(8, 8, 8, 1000, true);
    // Strength 1, overstress 2.6, 1.5 fragments per unit overstress: trunc(3.9 + 0) + 2 = 5 pieces. The rate
    // makes the break certain within the frame.
    setGrainCrush(1.0f, 1.0f, 0.0f, 1e6f, 1.5f, 12, 0.02f, 2.0f);
    placeStressedGrain(2.6f, make_float3(0.5f, 0.0f, -1.0f));
    const int nextIdBefore = getNextParticleId();
    ASSERT_TRUE(FluidCuda::grainCrushWanted(g_solver));
    FluidCuda::crushGrains(g_solver, kFrame, 77u);

    ASSERT_EQ(getParticleCount(), 5);
    int made = 0, lost = 0;
    ASSERT_TRUE(getGrainCrushStats(made, lost));
    EXPECT_EQ(made, 4);
    EXPECT_EQ(lost, 0);
    const PoolCopy pool = readPool();
    float volume = 0.0f;
    float3 momentum = make_float3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i) {
        const float size = record(i, 10);
        const float v = size * size * size;
        volume += v;
        momentum.x += v * pool.velocity[i].x;
        momentum.y += v * pool.velocity[i].y;
        momentum.z += v * pool.velocity[i].z;
        EXPECT_EQ(record(i, 11), 0.0f) << i;
        EXPECT_FLOAT_EQ(pool.position[i].w, 0.4f) << "fragments keep the parent's heat";
        EXPECT_FLOAT_EQ(pool.fuel[i], 0.7f);
    }
    EXPECT_NEAR(record(0, 10), std::cbrt(0.45f), 1e-5f);
    EXPECT_NEAR(record(1, 10), std::cbrt(0.55f / 4.0f), 1e-5f);
    EXPECT_NEAR(volume, 1.0f, 1e-5f);
    EXPECT_NEAR(momentum.x, 0.5f, 1e-4f);
    EXPECT_NEAR(momentum.y, 0.0f, 1e-4f);
    EXPECT_NEAR(momentum.z, -1.0f, 1e-4f);
    // Ids continue from the counter, one each, as every appender takes them.
    std::set<std::uint32_t> fragmentIds(pool.id.begin() + 1, pool.id.end());
    EXPECT_EQ(fragmentIds,
              (std::set<std::uint32_t>{std::uint32_t(nextIdBefore), std::uint32_t(nextIdBefore + 1),
                                       std::uint32_t(nextIdBefore + 2), std::uint32_t(nextIdBefore + 3)}));
    EXPECT_EQ(getNextParticleId(), nextIdBefore + 4);
}

TEST_F(GrainCrushTest, AFullPoolLosesTheFragmentsButTheParentStillShrinks) {
    setUpGrid(8, 8, 8, 1000);
    setGrainCrush(1.0f, 1.0f, 0.0f, 1e6f, 0.5f, 12, 0.02f, 0.0f); // trunc(1.5 + 0) + 2 = 3 pieces
    placeStressedGrain(3.0f, make_float3(0.0f, 0.0f, 0.0f));
    // One slot is left behind the live particles: one fragment fits, the other is lost.
    g_solver.pool.live = g_solver.pool.capacity - 1;
    FluidCuda::crushGrains(g_solver, kFrame, 5u);
    int made = -1, lost = -1;
    ASSERT_TRUE(getGrainCrushStats(made, lost));
    EXPECT_EQ(made, 1);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(getParticleCount(), g_solver.pool.capacity);
    EXPECT_NEAR(record(0, 10), std::cbrt(0.45f), 1e-5f);
}

TEST(GrainCrushPieces, TheCountIsBoundedBeforeItBecomesAnInteger) {
    struct Row {
        const char* name;
        float overstress, perOverstress, crowding;
        int maxPieces, expected;
    };
    const Row rows[] = {
        {"no fragments per overstress", 5.0f, 0.0f, 0.0f, 12, 2},
        {"crowding adds pieces", 1.0f, 1.0f, 2.5f, 12, 5},
        {"the setting caps them", 3.0f, 2.0f, 0.0f, 6, 6},
        {"an unbounded overstress", 1e30f, 1e6f, 0.0f, 9, 9},
        {"an infinite one", INFINITY, 1.0f, 0.0f, 12, 12},
        {"not a number", NAN, 1.0f, 0.0f, 12, 2},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FluidCuda::crushPieces(row.overstress, row.perOverstress, row.crowding, row.maxPieces),
                  row.expected)
            << row.name;
}

// Many grains crushing at once into a pool too small for all their fragments: which fragments are made, the
// slots and ids they take and the kicks their parents give up are the same on one worker in order and on
// three in shuffled order.
TEST_F(GrainCrushTest, FragmentsTakeTheSameSlotsWhateverOrderThreadsRanIn) {
    const auto crush = [this](int workers, bool shuffled) {
        releaseSolver();
        testorder::runThreadsOn(workers, shuffled, 5);
        setUpGrid(8, 8, 8, 3000, true);
        setGrainCrush(1.0f, 1.0f, 0.0f, 1e6f, 1.5f, 12, 0.02f, 2.0f);
        std::vector<float4> grains;
        for (int i = 0; i < 700; ++i)
            grains.push_back(make_float4(0.3f + 0.005f * i, 2.0f, 2.0f, 0.4f));
        placeStressedGrains(grains, 2.6f, make_float3(0.5f, 0.0f, -1.0f));
        FluidCuda::crushGrains(g_solver, kFrame, 77u);
        int made = 0, lost = 0;
        EXPECT_TRUE(getGrainCrushStats(made, lost));
        EXPECT_GT(lost, 0) << "the pool is too small for every fragment";
        return readPool();
    };
    const PoolCopy inOrder = crush(1, false);
    const PoolCopy shuffled = crush(3, true);
    ASSERT_EQ(shuffled.position.size(), inOrder.position.size());
    EXPECT_EQ(std::memcmp(shuffled.position.data(), inOrder.position.data(),
                          inOrder.position.size() * sizeof(float4)),
              0);
    EXPECT_EQ(std::memcmp(shuffled.velocity.data(), inOrder.velocity.data(),
                          inOrder.velocity.size() * sizeof(float4)),
              0);
    EXPECT_EQ(shuffled.id, inOrder.id);
}

} // namespace
