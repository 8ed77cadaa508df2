// Viscosity and heat of the substep: a shear flow decays at the rate its diffusion sweeps give, hot and cold
// liquid sharing cells even out without losing heat, and fuel burns only where it is hot enough.
#include "step_test_support.h"

#include "solver/band/heat.h"
#include "solver/forces/viscosity.h"

#include <algorithm>
#include <cmath>

using namespace steptest;
using namespace FluidCuda;

namespace {

constexpr float kPi = 3.14159265358979f;

class ViscosityTest : public SolverFixture {};

TEST(ViscositySweeps, CountAndWeightKeepEverySweepStable) {
    struct Case {
        const char* name;
        float viscosity;
        int iters;
        bool legacy;
        int count;
        float weight;
    };
    const float subDt = 0.01f;
    const Case cases[] = {
        {"light: the asked sweeps share v", 20.0f, 2, false, 2, 0.1f},
        {"heavy: sweeps added until each is below 0.9", 460.0f, 2, false, 7, 4.6f / 7.0f},
        {"very heavy: at most 48 sweeps, each capped", 1e9f, 2, false, 48, 0.9f},
        {"legacy: the asked sweeps, each capped", 460.0f, 2, true, 2, 0.9f},
    };
    for (const Case& c : cases) {
        const ViscositySweeps s = viscositySweeps(c.viscosity, c.iters, c.legacy, subDt);
        EXPECT_EQ(s.count, c.count) << c.name;
        EXPECT_NEAR(s.weight, c.weight, 1e-6f) << c.name;
    }
}

TEST_F(ViscosityTest, ShearFlowDecaysAtTheRateOfItsDiffusion) {
    constexpr int kLayers = 32;
    setUpSolver(6, 6, kLayers, 0.1f);
    const GridP& g = grid();
    MacGrid& m = mac();
    // u varies along z only, a sine of period 8 cells, every cell liquid.
    const float k = 2.0f * kPi / 8.0f; // per cell
    std::vector<float> u(uFaceCountOf(g));
    for (int z = 0; z < g.nz; ++z)
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x <= g.nx; ++x)
                u[uFaceIndex(g, x, y, z)] = std::sin(k * (z + 0.5f));
    writeDevice(m.faceU, u);
    fillDevice(m.faceV, vFaceCountOf(g), 0.0f);
    fillDevice(m.faceW, wFaceCountOf(g), 0.0f);
    fillDevice(m.cellCount, cellCountOf(g), 8);

    StepParams p = restingParams();
    p.viscosity = 180.0f;
    p.viscIters = 2;
    const float subDt = 0.01f; // v = 1.8: four sweeps of 0.45
    const ViscositySweeps sweeps = viscositySweeps(p.viscosity, p.viscIters, false, subDt);
    ASSERT_EQ(sweeps.count, 4);
    applyViscosity(m, g, p, subDt);

    // Each sweep moves a face by weight x (neighbour mean - self); for this mode the four neighbours across
    // z leave it and the two along z give 2 cos(k) - 2, a sixth of it in the mean.
    const float perSweep = 1.0f - sweeps.weight * (1.0f - std::cos(k)) / 3.0f;
    const float expected = std::pow(perSweep, static_cast<float>(sweeps.count));
    const auto out = readDevice(m.faceU, uFaceCountOf(g));
    // Each sweep carries the effect of the floor and the top one face further: the middle is the pure mode.
    for (int z = sweeps.count; z < kLayers - sweeps.count; ++z) {
        const float start = std::sin(k * (z + 0.5f));
        EXPECT_NEAR(out[uFaceIndex(g, 3, 3, z)], expected * start, 1e-3f) << "layer " << z;
    }
    EXPECT_LT(expected, 0.9f) << "the case must show decay";
}

TEST_F(ViscosityTest, ViscousTankLosesItsShearFasterThanThinLiquid) {
    // A tank whose upper half moves along x: a shear layer at mid-height.
    const auto shearLeft = [&](float viscosity) {
        TearDown();
        SetUp();
        setUpSolver(8, 4, 10, 0.1f);
        const std::vector<float4> bottom = latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 4, 4));
        const std::vector<float4> top = latticeParticles(grid(), make_int3(0, 0, 4), make_int3(8, 4, 8));
        std::vector<float4> positions = bottom, velocities(bottom.size(), make_float4(0, 0, 0, 0.5f));
        positions.insert(positions.end(), top.begin(), top.end());
        velocities.insert(velocities.end(), top.size(), make_float4(1.0f, 0, 0, 0.5f));
        EXPECT_TRUE(uploadParticles(positions.data(), velocities.data(), static_cast<int>(positions.size()),
                                    nullptr));
        g_solver.stats.fillParticlesPerCell = 8;
        StepParams p = restingParams();
        p.viscosity = viscosity;
        p.viscIters = 4;
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_TRUE(stepFrame(&p));
        const auto v = readDevice(g_solver.pool.velocity, getParticleCount());
        const auto x = readDevice(g_solver.pool.position, getParticleCount());
        float upper = 0.0f, lower = 0.0f;
        for (std::size_t i = 0; i < v.size(); ++i)
            (x[i].z > 0.4f ? upper : lower) += v[i].x;
        return (upper - lower) / static_cast<float>(v.size() / 2);
    };
    const float thin = shearLeft(0.0f), viscous = shearLeft(400.0f);
    EXPECT_GT(thin, 0.5f) << "without viscosity the shear layer lasts";
    EXPECT_LT(viscous, 0.5f * thin);
}

class HeatTest : public SolverFixture {
protected:
    void SetUp() override {
        SolverFixture::SetUp();
        setUpSolver(8, 4, 6, 0.1f);
    }
};

TEST_F(HeatTest, HotAndColdLiquidSharingCellsEvenOutWithoutLosingHeat) {
    // A hot block up to x = 4.5 cells and a cold one beyond: the particles of cell column 4 are half of each.
    std::vector<float4> positions = latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 4, 4));
    float heatBefore = 0.0f;
    for (float4& p : positions) {
        p.w = p.x < 0.45f ? 1.0f : 0.0f;
        heatBefore += p.w;
    }
    placeParticles(positions);
    g_solver.stats.fillParticlesPerCell = 8;
    StepParams p = restingParams();
    p.temperatureEnabled = 1;
    p.heatConduction = 15.0f; // half-way to the cell's mean each substep
    for (int frame = 0; frame < 3; ++frame)
        ASSERT_TRUE(stepFrame(&p));
    const int live = getParticleCount();
    const auto after = readDevice(g_solver.pool.position, live);
    float heatAfter = 0.0f, sharedMin = 1.0f, sharedMax = 0.0f, hotMin = 1.0f, coldMax = 0.0f;
    for (const float4& q : after) {
        heatAfter += q.w;
        const int column = static_cast<int>(q.x / 0.1f);
        if (column == 4) sharedMin = std::min(sharedMin, q.w), sharedMax = std::max(sharedMax, q.w);
        if (column <= 2) hotMin = std::min(hotMin, q.w);
        if (column >= 6) coldMax = std::max(coldMax, q.w);
    }
    EXPECT_NEAR(heatAfter, heatBefore, 1e-3f * heatBefore);
    EXPECT_GT(sharedMin, 0.3f) << "the cold half of the shared cells warmed";
    EXPECT_LT(sharedMax, 0.7f) << "the hot half cooled";
    EXPECT_GT(hotMin, 0.99f) << "heat moves only through cells that hold both";
    EXPECT_LT(coldMax, 0.01f);
}

TEST_F(HeatTest, FuelBurnsOnlyWhereItIsHotEnough) {
    struct Case {
        const char* name;
        float temperature, fuel, cellHeat; // cellHeat: the other particle sharing the cell
        float fuelAfter, temperatureAfter;
    };
    // Threshold 0.5, 2 fuel per second for 0.1 s, heat release 3.
    const Case cases[] = {
        {"cold: nothing burns", 0.2f, 1.0f, 0.2f, 1.0f, 0.2f},
        {"hot: burns 0.2 fuel, warms by 0.6", 0.6f, 1.0f, 0.6f, 0.8f, 1.2f},
        {"a hot cell ignites a cold particle", 0.2f, 1.0f, 1.8f, 0.8f, 0.8f},
        {"no fuel never ignites", 0.9f, 0.0f, 0.9f, 0.0f, 0.9f},
        {"the last of the fuel", 0.9f, 0.05f, 0.9f, 0.0f, 0.9f + 0.15f},
        {"burning never heats beyond 2", 1.9f, 1.0f, 1.9f, 0.8f, 2.0f},
    };
    std::vector<float4> positions;
    std::vector<float> fuel;
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        // Each case in its own cell with a partner particle that sets the cell's mean with it.
        const float x = (i + 0.5f) * 0.1f;
        const float partner = 2.0f * cases[i].cellHeat - cases[i].temperature;
        positions.push_back(make_float4(x, 0.05f, 0.05f, cases[i].temperature));
        positions.push_back(make_float4(x, 0.05f, 0.06f, partner));
        fuel.push_back(cases[i].fuel);
        fuel.push_back(0.0f);
    }
    placeParticles(positions);
    writeDevice(g_solver.pool.fuel, fuel);
    ASSERT_TRUE(refreshCellDensity());
    scatterTemperature(g_solver);
    StepParams p{};
    p.fireThreshold = 0.5f;
    p.burnRate = 2.0f;
    p.heatRelease = 3.0f;
    burnParticleFuel(g_solver, p, 0.1f);
    const auto after = readDevice(g_solver.pool.position, static_cast<long long>(positions.size()));
    const auto fuelAfter = readDevice(g_solver.pool.fuel, static_cast<long long>(positions.size()));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(fuelAfter[2 * i], cases[i].fuelAfter, 1e-6f) << cases[i].name;
        EXPECT_NEAR(after[2 * i].w, cases[i].temperatureAfter, 1e-6f) << cases[i].name;
    }
}

} // namespace
