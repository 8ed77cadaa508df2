// The passes between materials: separation sinks the denser material of a cell and lifts the lighter one,
// heat exchange evens out a cell's heat, and with one material in use neither does anything.
#include "tests/particles/particle_pass_support.h"

#include "particles/material_mixing.h"
#include "particles/material_table.h"

namespace {

using namespace passtest;

class MaterialMixingTest : public ParticlePassFixture {
protected:
    void SetUp() override {
        ParticlePassFixture::SetUp();
        setUpGrid(4, 4, 4);
        ASSERT_TRUE(setMaterialDefaults());
    }
    void TearDown() override {
        setMaterialDefaults();
        setMaterialSeparation(0.0f);
        setHeatExchange(false, 0.0f);
        ParticlePassFixture::TearDown();
    }

    // Two particles of material 0 and two of material 1 in cell (1, 1, 1), the first of each pair hot.
    void placeMixedCell() {
        const std::vector<float4> positions = {at(1.2f, 1.2f, 1.2f, 1.0f), at(1.7f, 1.2f, 1.2f, 0.0f),
                                               at(1.2f, 1.7f, 1.2f, 1.0f), at(1.7f, 1.7f, 1.2f, 0.0f)};
        placeWithFlags(positions,
                       {withMaterial(0u, 0), withMaterial(0u, 0), withMaterial(0u, 1), withMaterial(0u, 1)});
    }

    static StepParams frame() {
        StepParams p = restingParams();
        p.temperatureEnabled = 1;
        return p;
    }
};

TEST_F(MaterialMixingTest, TheDenserMaterialSinksAndTheLighterRises) {
    setMaterial(1, 3.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    setMaterialSeparation(1.0f);
    placeMixedCell();
    FluidCuda::mixMaterials(g_solver, frame());
    const PoolCopy pool = readPool();
    // Mean density 2: water gets (1 - 2) x -9.8 / 2 = +4.9, the heavy material -4.9, over one frame.
    EXPECT_NEAR(pool.velocity[0].z, 4.9f / 30.0f, 1e-5f);
    EXPECT_NEAR(pool.velocity[2].z, -4.9f / 30.0f, 1e-5f);
}

TEST_F(MaterialMixingTest, HeatExchangeEvensTheCellOutAndKeepsItsHeatForEqualWeights) {
    setMaterial(1, 1.0f, 0.0f, 0.0f, 0.0f, 0, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f);
    setHeatExchange(true, 10.0f); // a = 1 x 10 / 30 of the way to the cell's mean 0.5
    placeMixedCell();
    FluidCuda::mixMaterials(g_solver, frame());
    const PoolCopy pool = readPool();
    float total = 0.0f;
    for (const float4& p : pool.position)
        total += p.w;
    EXPECT_NEAR(pool.position[0].w, 1.0f - 0.5f / 3.0f, 1e-5f);
    EXPECT_NEAR(pool.position[1].w, 0.5f / 3.0f, 1e-5f);
    EXPECT_NEAR(total, 2.0f, 1e-5f);
}

TEST_F(MaterialMixingTest, WithOneMaterialInUseNeitherPassActs) {
    setMaterialSeparation(4.0f);
    setHeatExchange(true, 40.0f);
    placeMixedCell();
    writeDevice(g_solver.pool.flags, std::vector<ParticleFlags>(4, 0u));
    FluidCuda::mixMaterials(g_solver, frame());
    const PoolCopy pool = readPool();
    EXPECT_EQ(pool.velocity[0].z, 0.0f);
    EXPECT_EQ(pool.position[0].w, 1.0f);
}

} // namespace
