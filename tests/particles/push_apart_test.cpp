// The push-apart pass: particles step down the density gradient by the strength of their regime, at most a
// quarter cell, never into a solid and never out of the domain margin, with their velocity untouched.
#include "tests/particles/particle_pass_support.h"

#include "particles/push_apart.h"

namespace {

using namespace passtest;

class PushApartTest : public ParticlePassFixture {
protected:
    void SetUp() override {
        ParticlePassFixture::SetUp();
        setUpGrid(10, 6, 6); // h = 0.5
        // A ridge of over-dense cells along x = 4, falling off by 4 per cell on either side, uniform in y
        // and z: the gradient at a cell centre next to it is (32 - 24) / 2 / 8 = 0.5 per cell.
        setDensity([](int i, int, int) { return 32.0f - 4.0f * static_cast<float>(std::abs(i - 4)); });
    }

    static StepParams separation(float strength) {
        StepParams p = restingParams();
        p.sepStrength = strength;
        return p;
    }
};

TEST_F(PushApartTest, TwoParticlesAcrossADenseRidgeMoveApartByTheSeparationStep) {
    struct Row {
        const char* name;
        float strength;
        float expectedStep; // scene units, each particle
    };
    const float h = 0.5f;
    const Row rows[] = {
        {"below the cap: h x strength x 0.12 x gradient", 1.0f, h * 1.0f * 0.12f * 0.5f},
        {"capped at a quarter cell", 10.0f, 0.25f * h},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const float4 left = at(3.5f, 3.0f, 3.0f), right = at(5.5f, 3.0f, 3.0f);
        placeParticles({left, right}, make_float3(0.3f, -0.2f, 0.1f));
        FluidCuda::pushParticlesApart(g_solver, separation(row.strength));
        const PoolCopy pool = readPool();
        EXPECT_NEAR(pool.position[0].x, left.x - row.expectedStep, 1e-5f);
        EXPECT_NEAR(pool.position[1].x, right.x + row.expectedStep, 1e-5f);
        EXPECT_NEAR(pool.position[1].x - pool.position[0].x, right.x - left.x + 2.0f * row.expectedStep,
                    1e-5f);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(pool.position[i].y, left.y);
            EXPECT_FLOAT_EQ(pool.position[i].z, left.z);
            EXPECT_FLOAT_EQ(pool.velocity[i].x, 0.3f); // the move is positional only
            EXPECT_FLOAT_EQ(pool.velocity[i].y, -0.2f);
        }
    }
}

TEST_F(PushApartTest, AMoveIntoASolidCellIsRefusedButTheMarginStillHolds) {
    makeSolid(make_int3(2, 0, 0), make_int3(3, 6, 6));
    // Right at the solid cell's face: the step down the gradient would cross into it. The second particle
    // sits outside the domain margin and is clamped back even though it does not move otherwise.
    const float4 blocked = at(3.0f + 0.01f, 3.0f, 3.0f);
    const float4 outside = at(9.9f, 0.2f, 3.0f);
    setDensity([](int, int, int) { return 8.0f; });
    placeParticles({outside});
    FluidCuda::pushParticlesApart(g_solver, separation(1.0f));
    PoolCopy pool = readPool();
    const float h = 0.5f;
    EXPECT_NEAR(pool.position[0].x, 10.0f * h - 0.51f * h, 1e-5f);
    EXPECT_NEAR(pool.position[0].y, 0.51f * h, 1e-5f);

    setDensity([](int i, int, int) { return 32.0f - 4.0f * static_cast<float>(std::abs(i - 4)); });
    placeParticles({blocked});
    FluidCuda::pushParticlesApart(g_solver, separation(10.0f));
    pool = readPool();
    EXPECT_FLOAT_EQ(pool.position[0].x, blocked.x);
}

TEST_F(PushApartTest, TheSwitchesDecideWhetherThePassRuns) {
    StepParams p = restingParams();
    EXPECT_FALSE(FluidCuda::pushApartWanted(p));
    p.granular = 1;
    EXPECT_TRUE(FluidCuda::pushApartWanted(p));
    p.noSeparation = 1;
    EXPECT_FALSE(FluidCuda::pushApartWanted(p));
}

} // namespace
