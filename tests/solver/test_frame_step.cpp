// The frame step: the CFL substep schedule and its wiring, refusals, the warm-start rescale, liquid held at
// rest by the projection from a cold start, beside a solid and in a domain narrower than the grid, gravity
// on a falling blob, the optional particle arrays and their statistics,
// timings, and CUDA errors: a pending one logged once per step, a device loss that stops every later step.
#include "step_test_support.h"

#include "solver/g2p/deformation_stats.h"
#include "solver/core/event_log.h"
#include "solver/step/frame_step.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>

using namespace steptest;
using namespace FluidCuda;

namespace {

TEST(SubstepSchedule, CountFollowsTheFastestMotionWithinItsBounds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        float cfl;
        int minSubsteps, maxSubsteps;
        float maxSpeed, colliderSpeed, dt, h;
        int expected;
    };
    // With cfl at or below 0.001 the speed rule is off and minSubsteps is returned with neither
    // maxSubsteps nor 64 as a cap; with cfl on, minSubsteps is capped at 64. Otherwise the count
    // is cells crossed per frame over cfl: 100 * (1/30) / 1 / 2 = 1.67 becomes 2, and 30 * (1/30)
    // / 0.1 / 1 = 10. Speeds that are NaN, negative or above 1e12 count as 0, and the collider
    // speed is a floor.
    const Row rows[] = {
        {"cfl 0: minSubsteps with no cap of 64", 0.0f, 100, 8, 50.0f, 0.0f, 1.0f / 30, 1.0f, 100},
        {"cfl 0.001 counts as off", 0.001f, 3, 8, 1000.0f, 0.0f, 1.0f / 30, 1.0f, 3},
        {"minSubsteps 80 is capped at 64", 1.0f, 80, 8, 0.0f, 0.0f, 1.0f / 30, 1.0f, 64},
        {"speed 100, dt 1/30, h 1, cfl 2", 2.0f, 1, 8, 100.0f, 0.0f, 1.0f / 30, 1.0f, 2},
        {"one cell per substep at 30 units/s", 1.0f, 1, 64, 30.0f, 0.0f, 1.0f / 30, 0.1f, 10},
        {"NaN speed counts as 0", 1.0f, 2, 8, nan, 0.0f, 1.0f / 30, 1.0f, 2},
        {"negative speed counts as 0", 1.0f, 2, 8, -50.0f, 0.0f, 1.0f / 30, 1.0f, 2},
        {"speed above 1e12 counts as 0", 1.0f, 2, 8, 2e12f, 0.0f, 1.0f / 30, 1.0f, 2},
        {"collider speed is a floor", 2.0f, 1, 8, nan, 100.0f, 1.0f / 30, 1.0f, 2},
        {"collider speed 1e12 stops at maxSubsteps", 1.0f, 1, 8, 0.0f, 1e12f, 1.0f / 30, 1.0f, 8},
        {"at most maxSubsteps", 1.0f, 1, 5, 1000.0f, 0.0f, 1.0f / 30, 0.1f, 5},
        {"maxSubsteps below minSubsteps gives minSubsteps", 1.0f, 3, 1, 1000.0f, 0.0f, 1.0f / 30, 0.1f, 3},
        {"minSubsteps 0 counts as 1", 0.0f, 0, 8, 0.0f, 0.0f, 1.0f / 30, 1.0f, 1},
    };
    for (const Row& r : rows) {
        // Zero-initialised params leave every other field off; h and the fastest speed are passed
        // beside them.
        StepParams p{};
        p.cfl = r.cfl;
        p.minSubsteps = r.minSubsteps;
        p.maxSubsteps = r.maxSubsteps;
        p.colliderSpeed = r.colliderSpeed;
        p.dt = r.dt;
        EXPECT_EQ(substepCount(p, r.h, r.maxSpeed), r.expected) << r.name;
    }
}

class FrameStepTest : public SolverFixture {
protected:
    // Faces of each component with a liquid cell (count above 0) on either side.
    std::vector<float> facesBesideLiquid(int component) {
        // For face (i, j, k) the cell with the same index lies on its high side and the cell one
        // lower along the component on its low side; a boundary face has only one of them in the
        // grid, and either holding a particle makes the face count.
        const GridP& g = grid();
        const auto counts = readDevice(mac().cellCount, cellCountOf(g));
        const float* array = component == 0 ? mac().faceU : (component == 1 ? mac().faceV : mac().faceW);
        const int nx = g.nx + (component == 0), ny = g.ny + (component == 1), nz = g.nz + (component == 2);
        const auto face = readDevice(array, static_cast<long long>(nx) * ny * nz);
        std::vector<float> out;
        for (int k = 0; k < nz; ++k)
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const int hi[3] = {i, j, k};
                    int lo[3] = {i, j, k};
                    --lo[component];
                    const int n[3] = {g.nx, g.ny, g.nz};
                    const bool hiIn = hi[component] < n[component], loIn = lo[component] >= 0;
                    const bool liquid = (hiIn && counts[cellIndex(g, hi[0], hi[1], hi[2])] > 0) ||
                                        (loIn && counts[cellIndex(g, lo[0], lo[1], lo[2])] > 0);
                    // Faces are stored x fastest, so (k * ny + j) * nx + i is the flat index
                    // within the component's own dimensions.
                    if (liquid) out.push_back(face[(static_cast<long long>(k) * ny + j) * nx + i]);
                }
        return out;
    }
};

// The user pointer is the log itself; each substep callback appends its substep index, the count
// and its fraction of the frame.
struct CallbackLog {
    std::vector<std::pair<int, int>> calls;
    std::vector<float> fractions;
    static void record(void* user, int substep, int count, float fraction) {
        auto* log = static_cast<CallbackLog*>(user);
        log->calls.emplace_back(substep, count);
        log->fractions.push_back(fraction);
    }
};

TEST_F(FrameStepTest, FastParticlesGetMoreSubstepsAndTheCallbackSeesEach) {
    setUpSolver(16, 8, 8, 0.1f);
    const auto block = latticeParticles(grid(), make_int3(2, 2, 0), make_int3(6, 6, 4));
    placeParticles(block, make_float3(30.0f, 0.0f, 0.0f));
    StepParams p = restingParams();
    p.cfl = 1.0f;
    p.maxSubsteps = 16;
    CallbackLog log;
    p.substepCallback = &CallbackLog::record;
    p.substepUser = &log;
    ASSERT_TRUE(stepFrame(&p));
    // Speed 30 at h 0.1 and cfl 1 gives the 10 substeps of the table's row for that speed.
    EXPECT_EQ(g_solver.stats.substepsUsed, 10);
    ASSERT_EQ(log.calls.size(), 10u);
    // The callback fires once per substep with index i, the count 10 and fraction i / 10, the
    // first at 0.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(log.calls[i], std::make_pair(i, 10));
        EXPECT_FLOAT_EQ(log.fractions[i], i / 10.0f);
    }
    EXPECT_FLOAT_EQ(g_solver.stats.lastSubDt, p.dt / 10.0f);

    log = {};
    // Placing the block again restores speed 30 after the first frame, so the second frame
    // schedules the same count.
    placeParticles(block, make_float3(30.0f, 0.0f, 0.0f));
    p.singleSubstep = 1;
    ASSERT_TRUE(stepFrame(&p));
    EXPECT_EQ(g_solver.stats.substepsUsed, 10) << "single-substep mode still schedules the full count";
    EXPECT_TRUE(log.calls.empty()) << "one substep runs, so there is no callback";
}

TEST_F(FrameStepTest, RefusedStepsDoNothingButAreCounted) {
    StepParams p = restingParams();
    // stepCalls counts every call, refused or not.
    std::uint32_t calls = g_solver.stats.stepCalls;
    EXPECT_FALSE(stepFrame(&p)) << "no solver";
    EXPECT_EQ(g_solver.stats.stepCalls, ++calls);

    setUpSolver(8, 8, 8, 0.1f);
    EXPECT_FALSE(stepFrame(&p)) << "no live particles";
    placeParticles(latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 8, 2)));
    struct Case {
        const char* name;
        float dt;
    };
    for (const Case& c : {Case{"dt 0", 0.0f}, Case{"negative dt", -0.1f},
                          Case{"NaN dt", std::numeric_limits<float>::quiet_NaN()},
                          Case{"infinite dt", std::numeric_limits<float>::infinity()}}) {
        p.dt = c.dt;
        EXPECT_FALSE(stepFrame(&p)) << c.name;
    }
    EXPECT_FALSE(stepFrame(nullptr)) << "no parameters";
    // After the first refusal: one for no live particles, four for bad dt and one for null
    // parameters make six.
    EXPECT_EQ(g_solver.stats.stepCalls, calls + 6);
    EXPECT_EQ(g_solver.stats.frameSeed, 0u) << "no refused step ran";
}

TEST_F(FrameStepTest, WarmStartFollowsTheBodyKick) {
    setUpSolver(6, 6, 6, 0.1f);
    struct Case {
        const char* name;
        float last, subDt, scale;
    };
    const float frame = 1.0f / 30;
    // The pressure is scaled by the new substep dt over the last kick, kept within 0.25 and 4:
    // frame/2 to frame/4 halves it, and 1 to 10 substeps would give 0.1, raised to 0.25. A last
    // kick of 0 means a cold start and no scaling.
    const Case cases[] = {
        {"2 substeps to 4", frame / 2, frame / 4, 0.5f},
        {"4 substeps to 2", frame / 4, frame / 2, 2.0f},
        {"1 substep to 10 is clamped", frame, frame / 10, 0.25f},
        {"10 substeps to 1 is clamped", frame / 10, frame, 4.0f},
        {"unchanged", frame / 3, frame / 3, 1.0f},
        {"after clearPressure: a cold start", 0.0f, frame / 4, 1.0f},
    };
    const long long cells = cellCountOf(grid());
    for (const Case& c : cases) {
        // Every cell is reset to 2 before each case so the scales do not compound; only the last
        // cell is read back.
        fillDevice(mac().pressure, cells, 2.0f);
        g_solver.stats.lastKickDt = c.last;
        rescaleWarmStart(g_solver, c.subDt);
        EXPECT_FLOAT_EQ(readDevice(mac().pressure, cells)[cells - 1], 2.0f * c.scale) << c.name;
        // lastKickDt becomes the new substep dt, so the next rescale compares against it.
        EXPECT_EQ(g_solver.stats.lastKickDt, c.subDt) << c.name;
    }
}

// Particles at rest in a closed box: each substep gravity pulls every face down and the projection must hold
// the liquid's faces and particles still from the first substep on, frame after frame: a shallow layer under
// the conjugate gradient, a layer 20 cells deep under sixty Jacobi sweeps from a cold start, liquid against a
// solid wall, whose inner faces the particles beside it sample, and liquid filling a domain narrower than
// the grid, walled off where the domain ends.
TEST_F(FrameStepTest, ColumnAtRestStaysAtRest) {
    struct Row {
        const char* name;
        int nz, depth, solver, iterations;
        bool solidBeyondX5; // cells from x = 5 up are solid; the liquid fills x below 5
        int domainCellsY;   // the domain ends here (setDomainCells); the liquid fills y below it
    };
    // Solver 1 runs the conjugate gradient and 0 the Jacobi sweeps, each with its iteration count.
    const Row rows[] = {
        {"6 deep, conjugate gradient", 12, 6, 1, 400, false, 8},
        {"20 deep, sixty Jacobi sweeps", 24, 20, 0, 60, false, 8},
        {"beside a solid wall", 12, 6, 1, 400, true, 8},
        {"in a domain 5 cells wide", 12, 6, 0, 60, false, 5},
    };
    kfxsim::setCpuThreads(0); // compared within tolerances, so the blocks may run on every worker
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row rebuilds the solver, so no pressure carries over from the row before.
        setUpSolver(8, 8, r.nz, 0.1f);
        if (r.solidBeyondX5) {
            std::vector<std::uint8_t> solid(static_cast<std::size_t>(cellCountOf(grid())));
            for (long long c = 0; c < cellCountOf(grid()); ++c)
                solid[static_cast<std::size_t>(c)] = c % grid().nx >= 5;
            ASSERT_TRUE(uploadSolidMask(solid.data()));
        }
        setDomainCells(8, r.domainCellsY, r.nz);
        // The liquid fills x below 5 beside the solid, otherwise all 8 cells, and y up to the
        // domain's end.
        placeParticles(latticeParticles(grid(), make_int3(0, 0, 0),
                                        make_int3(r.solidBeyondX5 ? 5 : 8, r.domainCellsY, r.depth)));
        StepParams p = restingParams();
        p.minSubsteps = 2;
        p.pressureSolver = r.solver;
        p.pressureIters = r.iterations;
        // pull is the velocity gravity of 9.8 alone would add over one of the two substeps; faces
        // and particles must stay below a thousandth of it.
        const float pull = 9.8f * p.dt / 2;
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(stepFrame(&p));
            for (int c = 0; c < 3; ++c)
                for (float v : facesBesideLiquid(c))
                    ASSERT_LT(std::fabs(v), 1e-3f * pull) << "frame " << frame << ", component " << c;
            for (const float4& v : readDevice(g_solver.pool.velocity, g_solver.pool.live))
                ASSERT_LT(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 1e-3f * pull) << "frame " << frame;
            EXPECT_GT(g_solver.stats.pressureIterations, 0);
            // The residual bound is that same tolerance divided by h.
            EXPECT_LT(g_solver.stats.maxResidual, 1e-3f * pull / grid().h);
        }
        const auto pressure = readDevice(mac().pressure, cellCountOf(grid()));
        // Down the column at x = 2, y = 2, each liquid cell's pressure must exceed that of the
        // cell above it.
        for (int k = 0; k + 1 < r.depth; ++k)
            EXPECT_GT(pressure[cellIndex(grid(), 2, 2, k)], pressure[cellIndex(grid(), 2, 2, k + 1)])
                << "pressure grows with depth";
    }
}

// A column slumping across the floor on four workers, blocks and threads in two shuffled orders: the
// particles and the pressure come out the same bit for bit (sums taken in whatever order blocks finish,
// such as the conjugate gradient's dot products, would change the last bits and then everything after).
TEST_F(FrameStepTest, StepsAreTheSameWhateverOrderBlocksRunIn) {
    StepParams p = restingParams();
    p.minSubsteps = 3;
    struct State {
        std::vector<float4> position, velocity;
        std::vector<float> pressure;
    };
    const auto stepUnder = [&](unsigned long long seed) {
        setUpSolver(20, 12, 12, 0.1f); // afresh: the last run's pressure would be the next one's first guess
        placeParticles(latticeParticles(grid(), make_int3(0, 0, 0), make_int3(10, 12, 10)));
        kfxsim::setCpuThreads(4);
        // Only the seed differs between the two runs, 1 or 2, so the shuffled orders differ.
        kfxsim::setGpuFaults({true, true, true, false, seed});
        for (int frame = 0; frame < 2; ++frame)
            EXPECT_TRUE(stepFrame(&p));
        // Restores the faults from the environment and a single worker, so these settings do not
        // reach later tests.
        kfxsim::setGpuFaults(kfxsim::gpuFaultsFromEnvironment());
        kfxsim::setCpuThreads(1);
        // More than one iteration, so the order-sensitive sums of an iterated solve are part of
        // what is compared.
        EXPECT_GT(g_solver.stats.pressureIterations, 1);
        return State{readDevice(g_solver.pool.position, g_solver.pool.live),
                     readDevice(g_solver.pool.velocity, g_solver.pool.live),
                     readDevice(mac().pressure, cellCountOf(grid()))};
    };
    const State first = stepUnder(1), second = stepUnder(2);
    // Sizes first, then memcmp over the raw bytes, so a difference in the last bit fails.
    const auto same = [](const auto& a, const auto& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    EXPECT_TRUE(same(first.position, second.position));
    EXPECT_TRUE(same(first.velocity, second.velocity));
    EXPECT_TRUE(same(first.pressure, second.pressure));
}

// A blob floating in the middle of the box: a uniform pull has no divergence, so every face of the blob
// gets exactly the acceleration times the substep's kick, which from a cold start (a placement is one) is
// half a substep: the blob's velocity runs half a substep ahead of its position.
TEST_F(FrameStepTest, FallingBlobGetsGravityTimesTheKick) {
    setUpSolver(12, 12, 12, 0.1f);
    const auto blob = latticeParticles(grid(), make_int3(4, 4, 4), make_int3(8, 8, 8));
    StepParams p = restingParams();
    // u must get the gravity vector's x of 1 times the kick, w the -9.8 plus the frame's -0.2, and
    // v nothing.
    p.gravityVector[0] = 1.0f;
    p.frameAcceleration[2] = -0.2f;
    struct Case {
        const char* name;
        int minSubsteps, singleSubstep;
        float kick;
    };
    // One substep kicks half the frame dt; in single-substep mode of four the substep is dt/4 and
    // its half kick dt/8.
    const Case cases[] = {{"one substep", 1, 0, 0.5f * p.dt},
                          {"single-substep mode of four", 4, 1, p.dt / 8.0f}};
    for (const Case& c : cases) {
        // Placing the blob again each case restarts cold, so the first kick is half a substep.
        placeParticles(blob);
        p.minSubsteps = c.minSubsteps;
        p.singleSubstep = c.singleSubstep;
        ASSERT_TRUE(stepFrame(&p)) << c.name;
        for (float w : facesBesideLiquid(2))
            ASSERT_FLOAT_EQ(w, (-9.8f + -0.2f) * c.kick) << c.name;
        for (float u : facesBesideLiquid(0))
            ASSERT_FLOAT_EQ(u, 1.0f * c.kick) << c.name;
        for (float v : facesBesideLiquid(1))
            ASSERT_EQ(v, 0.0f) << c.name;
    }
    // Face (5, 5, 5) lies within the blob; after the second case its saved copy holds -10 times
    // dt/8.
    EXPECT_FLOAT_EQ(readDevice(mac().savedW, wFaceCountOf(grid()))[wFaceIndex(grid(), 5, 5, 5)],
                    -10.0f * cases[1].kick)
        << "the saved faces take gravity too";
}

TEST_F(FrameStepTest, StepRecordsItsScheduleAndSaneTimings) {
    setUpSolver(8, 8, 8, 0.1f);
    placeParticles(latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 8, 3)));
    StepParams p = restingParams();
    p.minSubsteps = 3;
    ASSERT_TRUE(stepFrame(&p));
    ASSERT_TRUE(stepFrame(&p));
    const SolverStatistics& s = g_solver.stats;
    // frameSeed counts the frames that ran: two.
    EXPECT_EQ(s.frameSeed, 2u);
    EXPECT_EQ(s.substepsUsed, 3);
    EXPECT_EQ(s.lastFrameDt, p.dt);
    EXPECT_FLOAT_EQ(s.lastSubDt, p.dt / 3);
    EXPECT_GE(s.totalMs, 0.0f);
    // Timings may exceed the total by 5% plus 1 ms; when the total reads 0 no real limit applies.
    const float limit = s.totalMs > 0.0f ? s.totalMs * 1.05f + 1.0f : 1e9f;
    ASSERT_TRUE(s.substepTimingValid);
    EXPECT_GE(s.substepMs, 0.0f);
    EXPECT_LE(s.substepMs, limit);
    // -1 is accepted in place of a time; any other value must lie between 0 and the limit.
    for (float ms : {s.whitewaterMs, s.postMs})
        EXPECT_TRUE(ms == -1.0f || (ms >= 0.0f && ms <= limit)) << ms;
}

TEST_F(FrameStepTest, OptionalParticleArraysFollowTheStepAndTheirStatistics) {
    setUpSolver(8, 8, 8, 0.1f);
    placeParticles(latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 8, 1))); // 512 particles
    ParticlePool& pool = g_solver.pool;
    // Asking for both arrays allocates them for every slot of the pool, zero-filled: 12 floats per
    // particle for the deformation and its swap, 9 for apic.
    keepOptionalParticleArrays(g_solver, true, true);
    ASSERT_TRUE(pool.deformationValid);
    ASSERT_TRUE(pool.apicValid);
    EXPECT_EQ(pool.deformationSlots, pool.capacity);
    EXPECT_EQ(pool.apicSlots, pool.capacity);
    for (const float* array : {pool.deformation, pool.deformationSwap})
        for (float f : readDevice(array, 12LL * pool.capacity))
            ASSERT_EQ(f, 0.0f);
    for (float f : readDevice(pool.apic, 9LL * pool.capacity))
        ASSERT_EQ(f, 0.0f);
    measureDeformationStats(g_solver);
    EXPECT_EQ(g_solver.stats.deformationCount, 0) << "an all-zero diagonal carries no gradient";

    // Determinants 1, 8, -1, one NaN and one unwritten F; the 8 sits in the last, partial block.
    std::vector<float> F(12 * 512, 0.0f);
    // The diagonal sits at offsets 0, 4 and 8 of a particle's 12 floats, so the determinant is the
    // diagonal cubed: 1, 8 and -1.
    const auto set = [&](int particle, float diagonal) {
        for (int d = 0; d < 3; ++d)
            F[12 * particle + 4 * d] = diagonal;
    };
    set(0, 1.0f);
    set(511, 2.0f);
    set(200, -1.0f);
    set(300, 1.0f);
    // Particle 300 gets a NaN off the diagonal, so it counts as non-finite and stays out of the
    // mean.
    F[12 * 300 + 1] = std::numeric_limits<float>::quiet_NaN();
    writeDevice(pool.deformation, F);
    measureDeformationStats(g_solver);
    const SolverStatistics& s = g_solver.stats;
    // Counted are particles 0, 511 and 200; the mean is (1 + 8 + 0) / 3 with the -1 taken as 0.
    EXPECT_EQ(s.deformationCount, 3);
    EXPECT_EQ(s.deformationNonFinite, 1);
    EXPECT_FLOAT_EQ(s.deformationMean, 8.0f / 3.0f);
    EXPECT_EQ(s.deformationMin, 0.0f) << "the minimum of max(det, 0)";
    EXPECT_EQ(s.deformationMax, 8.0f);

    StepParams p = restingParams();
    p.carryDeformation = 1;
    p.apic = 1;
    ASSERT_TRUE(stepFrame(&p));
    EXPECT_TRUE(pool.deformationValid && pool.apicValid) << "kept while the step asks for them";
    p.carryDeformation = 0;
    p.apic = 0;
    ASSERT_TRUE(stepFrame(&p));
    // A step that asks for neither array releases both and resets the deformation count.
    EXPECT_FALSE(pool.deformationValid);
    EXPECT_FALSE(pool.apicValid);
    EXPECT_EQ(pool.deformation, nullptr);
    EXPECT_EQ(pool.deformationSwap, nullptr);
    EXPECT_EQ(pool.apic, nullptr);
    EXPECT_EQ(s.deformationCount, 0);
}

// The event log of a private session, so that the step's "cuda" entries can be counted.
class StepErrorTest : public FrameStepTest {
protected:
    void SetUp() override {
        FrameStepTest::SetUp();
        // Each test gets its own folder named after the test and the process id; LOCALAPPDATA
        // points there and the session is reopened, so the ring holds only this test's entries.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("kfx_step_errors_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                   std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        setenv("LOCALAPPDATA", folder_.c_str(), 1);
        closeEventSession();
        openEventSession();
        setUpSolver(8, 8, 8, 0.1f);
        // The 8x8x2-cell lattice gives the 1024 particles the error messages report.
        placeParticles(latticeParticles(grid(), make_int3(0, 0, 0), make_int3(8, 8, 2)));
    }
    void TearDown() override {
        // The session is closed before its folder is removed.
        closeEventSession();
        FrameStepTest::TearDown();
        std::filesystem::remove_all(folder_);
    }
    static std::vector<EventEntry> cudaEntries() {
        std::vector<EventEntry> out;
        for (const EventEntry& e : readEventRing())
            if (std::string(e.tag) == "cuda") out.push_back(e);
        return out;
    }
    std::filesystem::path folder_;
};

TEST_F(StepErrorTest, PendingErrorIsLoggedOnceAndTheNextStepRuns) {
    StepParams p = restingParams();
    kfxsim::raiseAtNextLaunch(cudaErrorLaunchOutOfResources);
    // The injected error fails the step and is logged once, with repeat 1 and the step's particle
    // count and grid size.
    EXPECT_FALSE(stepFrame(&p));
    const auto entries = cudaEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, kEventError);
    EXPECT_EQ(entries[0].repeat, 1);
    EXPECT_STREQ(entries[0].message,
                 "too many resources requested for launch during step (particles 1024, grid 8x8x8)");
    // Running out of resources does not mark the device lost, and the step clears the pending
    // error, so the next step succeeds and logs nothing.
    EXPECT_FALSE(g_solver.deviceLost);
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess) << "the step clears what it reported";

    EXPECT_TRUE(stepFrame(&p));
    EXPECT_EQ(cudaEntries().size(), 1u);
}

TEST_F(StepErrorTest, DeviceLossStopsEveryLaterStep) {
    StepParams p = restingParams();
    kfxsim::raiseAtNextLaunch(cudaErrorIllegalAddress);
    EXPECT_FALSE(stepFrame(&p));
    ASSERT_TRUE(g_solver.deviceLost);
    EXPECT_STREQ(g_solver.deviceLostText,
                 "GPU CONTEXT LOST (an illegal memory access was encountered). Close and "
                 "reopen 3ds Max - nothing in this session can recover it.");
    const auto entries = cudaEntries();
    ASSERT_EQ(entries.size(), 2u) << "one entry for the error, one for the loss, however many calls failed";
    EXPECT_STREQ(entries[0].message,
                 "an illegal memory access was encountered during step (particles 1024, grid 8x8x8)");
    EXPECT_EQ(entries[0].repeat, 1);
    const std::string lost =
        "DEVICE LOST (an illegal memory access was encountered) - every further CUDA call in "
        "this process would fail, so the solver has stopped. Max must be restarted.";
    // The loss message is cut to the entry's fixed buffer, one byte short of its size for the
    // terminator.
    EXPECT_EQ(std::string(entries[1].message), lost.substr(0, sizeof entries[1].message - 1));
    EXPECT_EQ(entries[1].level, kEventError);

    // Later calls are refused before any work: frameSeed stays put, stepCalls still counts each
    // call, and no entry is added.
    const std::uint32_t seed = g_solver.stats.frameSeed, calls = g_solver.stats.stepCalls;
    for (int again = 0; again < 3; ++again)
        EXPECT_FALSE(stepFrame(&p));
    EXPECT_EQ(g_solver.stats.frameSeed, seed) << "refused at once";
    EXPECT_EQ(g_solver.stats.stepCalls, calls + 3);
    EXPECT_EQ(cudaEntries().size(), 2u);
}

} // namespace
