// The memory budget against what the solver really takes: the simulated device's count of device bytes after
// set-up, after a few frames and at its peak stays within a tenth of estimateSolverVram, whether particles,
// grid cells or whitewater slots make up most of it.
#include "step_test_support.h"

#include "solver/core/device_budget.h"

#include <algorithm>

using namespace steptest;

namespace {

class DeviceBudgetTest : public SolverFixture {};

TEST_F(DeviceBudgetTest, DeviceBytesStayWithinATenthOfTheEstimate) {
    struct Case {
        const char* name;
        int3 cells;
        int maxParticles;
        int whitewaterSlots;
        bool keepIds;
    };
    // Each case's main term is well above the set-up's fixed arrays (about 65 MB), so a wrong figure per
    // particle, slot or cell shows.
    const Case cases[] = {
        {"particles", make_int3(32, 32, 32), 3000000, 0, true},
        {"cells", make_int3(128, 128, 96), 20000, 0, false},
        {"whitewater slots", make_int3(32, 32, 32), 20000, 5000000, false},
    };
    kfxsim::setCpuThreads(0); // nothing here compares exact values
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        releaseSolver();
        SolverConfig config{};
        config.grid = GridP{c.cells.x, c.cells.y, c.cells.z, 0.1f, 0.0f, 0.0f, 0.0f};
        config.maxParticles = c.maxParticles;
        config.whitewaterCapacity = c.whitewaterSlots;
        config.keepIds = c.keepIds ? 1 : 0;
        double needGB = 0.0, freeGB = 0.0;
        estimateSolverVram(config, needGB, freeGB);
        const double estimate = needGB * FluidCuda::kGB;

        kfxsim::resetPeakDeviceBytes();
        ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();
        const double afterSetUp = static_cast<double>(kfxsim::liveAllocations().deviceBytes);
        EXPECT_NEAR(afterSetUp / estimate, 1.0, 0.1) << "after set-up";

        // A block of water falling in the corner, with whitewater on: every pass of the default step runs.
        placeParticles(latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 8, 8)));
        StepParams p = restingParams();
        p.pressureSolver = 0; // Jacobi, the default
        p.pressureIters = 20;
        p.wwEnable = 1;
        for (int frame = 0; frame < 3; ++frame)
            ASSERT_TRUE(stepFrame(&p));
        const kfxsim::LiveAllocations held = kfxsim::liveAllocations();
        EXPECT_NEAR(static_cast<double>(held.deviceBytes) / estimate, 1.0, 0.1) << "after the frames";
        EXPECT_NEAR(static_cast<double>(held.peakDeviceBytes) / estimate, 1.0, 0.1) << "at the peak";
    }
}

} // namespace
