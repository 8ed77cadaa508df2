// Fresh device memory holds garbage on a GPU: with every new allocation poisoned (NaN floats, -1 integers),
// set-up and frame steps give exactly what they give on zeroed memory, and no pass reads an unwritten grid.
#include "step_test_support.h"

#include <cstring>

namespace {

using namespace steptest;

// Each test builds its own solver through run(), so every grid and pool is allocated after the
// poisoning setting is chosen, and a clean run and a poisoned run start from the same scene.
class FreshMemoryTest : public SolverFixture {
protected:
    // Blocks keep their fixed order, so that two runs compare bit for bit; pointers and reductions are
    // checked whatever the environment says.
    static void poisonAllocations(bool on) {
        // Only the second field follows on; every other field is fixed, so a clean run and a
        // poisoned run differ in nothing but that setting.
        kfxsim::setGpuFaults(kfxsim::GpuFaults{false, on, true, true, 1});
    }

    // The particle state read back after the frames, one float4 per live particle in pool order;
    // two snapshots are compared byte for byte.
    struct Snapshot {
        std::vector<float4> positions, velocities;
    };
    // The order is release, then poison, then set up: releasing first means set-up allocates anew
    // under the chosen setting, and the scene, the starting velocity and the frame count are the
    // same in every run.
    Snapshot run(bool poison, const StepParams& params, int frames) {
        // Without this release a second run in the same test could reuse blocks from the first,
        // and its memory would not be fresh.
        releaseSolver();
        poisonAllocations(poison);
        setUpSolver(10, 10, 10, 0.1f);
        std::vector<float4> particles = latticeParticles(grid(), make_int3(2, 2, 0), make_int3(8, 8, 5));
        for (float4& p : particles)
            p.w = 0.5f; // the temperature
        placeParticles(particles, make_float3(0.3f, 0.0f, 0.0f));
        // The frames step a copy, so both runs of one test begin from the same caller parameters
        // whatever stepFrame does through its pointer.
        StepParams p = params;
        for (int frame = 0; frame < frames; ++frame)
            EXPECT_TRUE(stepFrame(&p));
        // The count is read after the frames, and both arrays are read with it, so positions and
        // velocities pair up index by index.
        const long long live = g_solver.pool.live;
        return {readDevice(g_solver.pool.position, live), readDevice(g_solver.pool.velocity, live)};
    }
};

// With no heating or cooling set, uniform 0.5 must come back exactly 0.5; NaN compares unequal to
// everything, so any read of an unwritten poisoned temperature cell would fail here.
TEST_F(FreshMemoryTest, AHeatedStepWithoutHeatSourcesKeepsTheTemperature) {
    StepParams p = restingParams();
    p.temperatureEnabled = 1;
    p.heatConduction = 5.0f;
    const Snapshot after = run(true, p, 2);
    // Without this check an empty pool would let the loop below pass without testing anything.
    ASSERT_FALSE(after.positions.empty());
    for (const float4& position : after.positions)
        ASSERT_EQ(position.w, 0.5f);
}

// One scenario: a name used as the test name and a function that changes the resting parameters
// into that scenario.
struct StepCase {
    const char* name;
    void (*configure)(StepParams&);
};

class PoisonedStep : public FreshMemoryTest, public ::testing::WithParamInterface<StepCase> {};

// memcmp compares bits rather than float values, so NaN anywhere fails even where it would compare
// equal in some tests, and a -0 against a 0 also fails.
TEST_P(PoisonedStep, GivesTheResultOfZeroedMemory) {
    StepParams p = restingParams();
    p.minSubsteps = 2;
    GetParam().configure(p);
    const Snapshot clean = run(false, p, 2);
    const Snapshot poisoned = run(true, p, 2);
    // Sizes are checked first so that memcmp, which takes the clean length, never runs past the
    // end of the poisoned arrays.
    ASSERT_EQ(clean.positions.size(), poisoned.positions.size());
    EXPECT_EQ(std::memcmp(clean.positions.data(), poisoned.positions.data(),
                          clean.positions.size() * sizeof(float4)),
              0);
    EXPECT_EQ(std::memcmp(clean.velocities.data(), poisoned.velocities.data(),
                          clean.velocities.size() * sizeof(float4)),
              0);
}

// The name generator turns each case name into the test name, so the names must stay letters and
// digits only, with no spaces.
INSTANTIATE_TEST_SUITE_P(Steps, PoisonedStep,
                         ::testing::Values(StepCase{"Water", [](StepParams&) {}},
                                           StepCase{"SingleSubstep",
                                                    [](StepParams& p) { p.singleSubstep = 1; }},
                                           StepCase{"Heat",
                                                    [](StepParams& p) {
                                                        p.temperatureEnabled = 1;
                                                        p.heatConduction = 2.0f;
                                                        p.surfaceCooling = 0.3f;
                                                        p.coreCooling = 0.1f;
                                                    }},
                                           StepCase{"Sand",
                                                    [](StepParams& p) {
                                                        p.granular = 1;
                                                        p.granularYield = 5.0f;
                                                        p.compactionHardening = 1.0f;
                                                    }},
                                           StepCase{"NarrowBandAndApic",
                                                    [](StepParams& p) {
                                                        p.narrowBand = 1;
                                                        p.apic = 1;
                                                        p.carryDeformation = 1;
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
