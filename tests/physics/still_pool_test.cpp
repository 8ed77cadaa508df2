// Still pools stay still at any scale: cells of 0.1 to 8 units, 10 to 60 cells deep, narrow, square and
// wide, with Jacobi sweeps and the conjugate gradient, FLIP 0.95 and 0.99, RK2 on and off, 1 to 8 substeps
// and CFL 0.5 to 3. Ten seconds each, filled as the reset fills: the fastest particle stays under a hundredth
// of the shallow-water wave speed sqrt(g depth) and the level within a hundredth of the fill's. The cases
// cover every value of every setting at least once; bench/physics_sweep runs the whole matrix.
#include "tests/physics/physics_scenes.h"

#include "settings/settings_record.h"
#include "solver/solver.h"

#include "platform/cuda/kfx_sim_device.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct PoolCase {
    const char* name;
    float cell;
    int depth, nx, ny;
    int pressureSolver; // 0 Jacobi sweeps, 1 conjugate gradient
    float flipRatio;
    bool rk2;
    int substeps; // the minimum a frame
    float cfl;
};

void PrintTo(const PoolCase& c, std::ostream* os) {
    *os << c.name;
}

class StillPoolAtAnyScale : public ::testing::TestWithParam<PoolCase> {
protected:
    void SetUp() override { kfxsim::setCpuThreads(1); }
    void TearDown() override { releaseSolver(); }
};

TEST_P(StillPoolAtAnyScale, StaysStill) {
    const PoolCase& c = GetParam();
    SimSettings& s = physics::defaultSettings();
    s.pressureSolver = c.pressureSolver;
    s.flipRatio = c.flipRatio;
    s.rk2 = c.rk2 ? 1 : 0;
    s.substeps = c.substeps;
    s.cfl = c.cfl;
    const physics::StillPoolFigures f =
        physics::runStillPool(physics::stillPoolTank(c.cell, c.depth, c.nx, c.ny), c.depth, 10.0);
    ASSERT_GE(f.fastestOverWaveSpeed, 0.0) << "the pool was set up and stepped";
    EXPECT_LT(f.fastestOverWaveSpeed, 0.01);
    EXPECT_LT(f.levelChange, 0.01);
}

// name, cell, depth, nx, ny, solver, FLIP, RK2, substeps, CFL. Narrow is 2 x 12, square 8 x 8, wide 24 x 24.
const PoolCase kPools[] = {
    {"TenthUnitCellsShallowOneSubstep", 0.1f, 10, 8, 8, 0, 0.95f, true, 1, 1.5f},
    {"TenthUnitCellsDeepNarrowCfl3", 0.1f, 40, 2, 12, 0, 0.95f, true, 4, 3.0f},
    {"QuarterUnitCellsNarrowPcgFlip99Rk2Off", 0.25f, 20, 2, 12, 1, 0.99f, false, 8, 3.0f},
    {"QuarterUnitCellsDeepestSquare", 0.25f, 60, 8, 8, 0, 0.95f, true, 2, 1.0f},
    {"QuarterUnitCellsWidePcg", 0.25f, 20, 24, 24, 1, 0.95f, true, 2, 1.5f},
    {"UnitCellsDeepestSquareCflHalf", 1.0f, 60, 8, 8, 0, 0.95f, true, 2, 0.5f},
    {"FourUnitCellsDeepSquareFlip99", 4.0f, 40, 8, 8, 0, 0.99f, true, 1, 1.5f},
    {"FourUnitCellsWideRk2OffCfl3", 4.0f, 20, 24, 24, 0, 0.95f, false, 2, 3.0f},
    {"EightUnitCellsShallowNarrowPcgRk2Off", 8.0f, 10, 2, 12, 1, 0.95f, false, 4, 1.5f},
    {"EightUnitCellsDeepSquareFlip99", 8.0f, 40, 8, 8, 0, 0.99f, true, 8, 0.5f},
};

INSTANTIATE_TEST_SUITE_P(Pools, StillPoolAtAnyScale, ::testing::ValuesIn(kPools),
                         [](const ::testing::TestParamInfo<PoolCase>& info) { return info.param.name; });

} // namespace
