// Solver set-up under the memory budgets, the allocation order and its error texts, pool growth, the mapped
// whitewater pool, teardown without leaks, and the memory report, on the simulated device.
#include "solver/core/device_budget.h"
#include "solver/core/device_memory.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

#include "platform/cuda/kfx_sim_device.h"
#include "platform/win32/kfx_win32_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using FluidCuda::g_solver;

namespace {

// Both constants are 2^30. The double is for fractional gigabyte figures such as 3.7 GB, and the
// size_t is for byte counts passed to the simulated device and the system memory figures.
constexpr double kGiB = 1073741824.0;
constexpr std::size_t kGiBBytes = std::size_t(1) << 30;

// Every test grid shares one cell size and origin, and only counts, particle ceiling, whitewater
// and ids vary. reserved[0] is set to a non-zero byte so the memcmp checks on a stored config also
// prove that the reserved bytes survive the round trip.
SolverConfig makeConfig(int nx, int ny, int nz, int maxParticles, int whitewater = 0, bool keepIds = false) {
    SolverConfig config{};
    config.grid = GridP{nx, ny, nz, 0.1f, -0.4f, -0.4f, 0.0f};
    config.maxParticles = maxParticles;
    config.keepIds = keepIds ? 1 : 0;
    config.whitewaterCapacity = whitewater;
    config.reserved[0] = 0xAB;
    return config;
}

// A particle ceiling whose budget estimate is gb, for an 8^3 grid without whitewater or ids.
int particlesForGB(double gb) {
    // The fixed cost of an 8^3 grid with no particles is subtracted from gb gigabytes, and the
    // remainder is divided by one slot's bytes. lround keeps the estimate within half a slot of
    // gb, so the budget messages print the requested figure, for example "needs 3.7 GB".
    const SolverConfig noParticles = makeConfig(8, 8, 8, 0);
    return static_cast<int>(std::lround((gb * kGiB - FluidCuda::solverDeviceBytes(noParticles)) /
                                        FluidCuda::particleSlotBytes(false)));
}

// True when ptr is a device allocation of exactly bytes (the simulated device checks every range).
bool holdsExactly(const void* ptr, std::size_t bytes) {
    // A range of exactly bytes is accepted by the memset. One byte more must be refused, so an
    // array that is larger than expected fails the check as well as one that is smaller.
    const bool fits = cudaMemset(const_cast<void*>(ptr), 0, bytes) == cudaSuccess;
    const bool overflows = cudaMemset(const_cast<void*>(ptr), 0, bytes + 1) != cudaSuccess;
    // This clears the error left by the deliberately failing memset, so a later cudaGetLastError
    // or cudaPeekAtLastError in the test does not see it.
    cudaGetLastError();
    return fits && overflows;
}

// EXPECT is used rather than ASSERT because gtest's ASSERT macros need a void function. On a
// failed copy the caller gets count value-initialized elements and the failure is still recorded.
template <class T> std::vector<T> download(const T* device, long long count) {
    std::vector<T> host(count);
    EXPECT_EQ(cudaMemcpy(host.data(), device, count * sizeof(T), cudaMemcpyDeviceToHost), cudaSuccess);
    return host;
}

// ASSERT here returns only from upload, not from the calling test, so the test goes on after a
// failed upload.
template <class T> void upload(T* device, const std::vector<T>& host) {
    ASSERT_EQ(cudaMemcpy(device, host.data(), host.size() * sizeof(T), cudaMemcpyHostToDevice), cudaSuccess);
}

class SolverSetupTest : public ::testing::Test {
protected:
    // g_solver and the simulator settings are process-wide. Each test therefore starts from the
    // same state: no solver, 32 GiB total and free, 64/60 GiB of system memory, growth and host
    // whitewater off, and no preferred GPU.
    void SetUp() override {
        releaseSolver();
        kfxsim::resetDevice();
        kfxsim::setDeviceMemory(32 * kGiBBytes, 32 * kGiBBytes);
        kfx::win32::setMemoryFigures(64ull * kGiBBytes, 60ull * kGiBBytes);
        setGrowPoolAsNeeded(false);
        setWhitewaterInHostMemory(false);
        setPreferredGpu(-1);
    }
    // Release comes first so the three leak checks see what remains after teardown. The device
    // count, mapped host count and the solver's own byte ledger must all be zero.
    void TearDown() override {
        releaseSolver();
        EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 0u) << "release leaks device memory";
        EXPECT_EQ(kfxsim::liveAllocations().hostCount, 0u) << "release leaks mapped host memory";
        EXPECT_EQ(FluidCuda::deviceBytesHeld(), 0u) << "an array left the device without leaving the ledger";
        // The real system memory figures are restored, so tests outside this fixture are not
        // affected by the 64/60 GiB figures.
        kfx::win32::useSystemMemoryFigures();
        kfxsim::resetDevice();
    }

    // A running solver with one known particle, to show that a refused set-up keeps it.
    void startRunningSolver(int maxParticles) {
        // With growth on, the pool starts below the particle ceiling. A running solver whose
        // config carries a multi-gigabyte ceiling therefore fits on the simulated card.
        setGrowPoolAsNeeded(true);
        ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, maxParticles))) << getSolverErrorText();
        // Slot 0 receives a sentinel and live is set to 1. The config and capacity are recorded so
        // a refused set-up can be shown to have changed none of them.
        upload(g_solver.pool.position, std::vector<float4>{sentinel_});
        g_solver.pool.live = 1;
        running_ = g_solver.config;
        runningCapacity_ = g_solver.pool.capacity;
    }
    // The config, live count, capacity and slot 0 are compared byte for byte with what
    // startRunningSolver recorded, so any rebuild or partial teardown shows.
    void expectRunningSolverKept() {
        EXPECT_TRUE(isSolverReady());
        SolverConfig config{};
        ASSERT_TRUE(getSolverConfig(config));
        EXPECT_EQ(std::memcmp(&config, &running_, sizeof config), 0);
        EXPECT_EQ(g_solver.pool.live, 1);
        EXPECT_EQ(g_solver.pool.capacity, runningCapacity_);
        const float4 kept = download(g_solver.pool.position, 1)[0];
        EXPECT_EQ(std::memcmp(&kept, &sentinel_, sizeof kept), 0);
    }

    // Every component is an exact binary fraction, and the byte compare after download does not
    // depend on float equality.
    float4 sentinel_{1.5f, -2.25f, 3.0f, 0.75f};
    SolverConfig running_{};
    int runningCapacity_ = 0;
};

// The ceiling is 90% of free memory plus the running solver's need. Idle with 4.0 free gives 3.6,
// so 3.0 passes and 3.7 is refused. With 3.0 free and 4.0 running, 7.0 gives 6.3, so 6.0 passes
// and 6.5 is refused.
TEST_F(SolverSetupTest, VideoMemoryBudget) {
    struct Case {
        const char* name;
        double freeGB;
        double runningNeedGB; // 0: no solver running
        double newNeedGB;
        const char* refusal; // null: accepted
    };
    const Case cases[] = {
        {"fits an idle card", 4.0, 0.0, 3.0, nullptr},
        {"above 90% of an idle card", 4.0, 0.0, 3.7,
         "needs 3.7 GB VRAM, ceiling is 3.6 GB (90% of 4.0 GB free) - lower Max particles or Resolution. The "
         "running simulation was kept."},
        {"running 4 GB counts as available", 3.0, 4.0, 6.0, nullptr},
        {"above 90% of free plus running", 3.0, 4.0, 6.5,
         "needs 6.5 GB VRAM, ceiling is 6.3 GB (90% of 7.0 GB free) - lower Max particles or Resolution. The "
         "running simulation was kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a solver on a fully free card, so the running solver can always
        // be set up before free memory is cut to the case's figure.
        releaseSolver();
        kfxsim::setDeviceMemory(32 * kGiBBytes, 32 * kGiBBytes);
        if (c.runningNeedGB > 0.0) startRunningSolver(particlesForGB(c.runningNeedGB));
        kfxsim::setDeviceMemory(32 * kGiBBytes, static_cast<std::size_t>(c.freeGB * kGiB));
        setGrowPoolAsNeeded(true);
        const bool accepted = setupSolver(makeConfig(8, 8, 8, particlesForGB(c.newNeedGB)));
        if (!c.refusal) {
            EXPECT_TRUE(accepted) << getSolverErrorText();
            EXPECT_STREQ(getSolverErrorText(), "");
            // The new solver replaced the running one, so the sentinel particle is gone.
            EXPECT_EQ(g_solver.pool.live, 0);
            continue;
        }
        EXPECT_FALSE(accepted);
        EXPECT_STREQ(getSolverErrorText(), c.refusal);
        if (c.runningNeedGB > 0.0)
            expectRunningSolverKept();
        else
            EXPECT_FALSE(isSolverReady());
    }
}

// Device 5 is beyond the simulated device count, so set-up falls back to device 0 instead of
// failing.
TEST_F(SolverSetupTest, APreferredGpuBeyondTheDeviceCountIsIgnored) {
    setPreferredGpu(5);
    EXPECT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000))) << getSolverErrorText();
    int device = -1;
    EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
    EXPECT_EQ(device, 0);
}

// The running solver is set up with no preferred GPU and lands on card 0. The 3.0 GB free figure
// then applies to the card that a later set-up checks.
TEST_F(SolverSetupTest, TheRunningSolversMemoryCountsOnlyOnItsOwnCard) {
    kfxsim::setDeviceCount(2);
    startRunningSolver(particlesForGB(4.0));
    kfxsim::setDeviceMemory(32 * kGiBBytes, static_cast<std::size_t>(3.0 * kGiB));
    setGrowPoolAsNeeded(true);
    // Freeing the 4 GB on the first card makes no room on the second.
    setPreferredGpu(1);
    // On card 1 the ceiling is 90% of 3.0 GB alone, which is 2.7 GB, so 6.0 GB is refused.
    EXPECT_FALSE(setupSolver(makeConfig(8, 8, 8, particlesForGB(6.0))));
    EXPECT_EQ(std::string(getSolverErrorText())
                  .rfind("needs 6.0 GB VRAM, ceiling is 2.7 GB (90% of 3.0 GB free)", 0),
              0u)
        << getSolverErrorText();
    expectRunningSolverKept();
    int device = -1;
    EXPECT_EQ(cudaGetDevice(&device), cudaSuccess);
    EXPECT_EQ(device, 0) << "the kept solver goes on where its memory is";
    // On its own card the running solver's memory is available to the new one.
    setPreferredGpu(0);
    // On card 0 the running solver's 4.0 GB is added: 90% of 7.0 is 6.3 GB, and that admits 6.0
    // GB.
    EXPECT_TRUE(setupSolver(makeConfig(8, 8, 8, particlesForGB(6.0)))) << getSolverErrorText();
}

// Only 0.05 GiB is free, so the budget check is skipped rather than refusing. The request for
// about 20 GB then fails at its first real allocation.
TEST_F(SolverSetupTest, NearlyFullCardSkipsTheBudgetCheck) {
    kfxsim::setDeviceMemory(32 * kGiBBytes, static_cast<std::size_t>(0.05 * kGiB));
    setGrowPoolAsNeeded(true);
    EXPECT_FALSE(setupSolver(makeConfig(8, 8, 8, particlesForGB(20.0))));
    // The card really is full, so an allocation fails - but the budget did not refuse.
    EXPECT_EQ(std::string(getSolverErrorText()).rfind("CUDA out of memory (line ", 0), 0u)
        << getSolverErrorText();
    EXPECT_FALSE(isSolverReady());
}

TEST_F(SolverSetupTest, SystemMemoryBudget) {
    const char* refusal = "needs 0.1 GB system RAM, only 1.0 GB free (90% cap) - lower Resolution";
    struct Case {
        const char* name;
        double totalGB, availableGB;
        const char* refusal;
    };
    const Case cases[] = {
        {"plenty free", 16.0, 8.0, nullptr},
        {"used plus need above 90%", 16.0, 1.0, refusal},
        {"just under the cap", 16.0, 1.7, nullptr},
        {"just over the cap", 16.0, 1.62,
         "needs 0.1 GB system RAM, only 1.6 GB free (90% cap) - lower Resolution"},
        {"half a GB or less skips the check", 0.5, 0.0, nullptr},
        {"unreadable figures skip the check", 0.0, 0.0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        releaseSolver();
        startRunningSolver(1000);
        kfx::win32::setMemoryFigures(static_cast<std::uint64_t>(c.totalGB * kGiB),
                                     static_cast<std::uint64_t>(c.availableGB * kGiB));
        const bool accepted = setupSolver(makeConfig(8, 8, 8, 2000));
        // The generous figures are restored before the checks, so the next case's
        // startRunningSolver, and any later set-up, is not refused by this case's figures.
        kfx::win32::setMemoryFigures(64ull * kGiBBytes, 60ull * kGiBBytes);
        if (!c.refusal) {
            EXPECT_TRUE(accepted) << getSolverErrorText();
            continue;
        }
        EXPECT_FALSE(accepted);
        EXPECT_STREQ(getSolverErrorText(), c.refusal);
        expectRunningSolverKept();
    }
}

// Every case must be refused before anything is allocated, with a message starting "cannot build a
// ", while the running solver from startRunningSolver stays intact.
TEST_F(SolverSetupTest, InvalidConfigIsRefusedAndTheRunningSolverKept) {
    struct Case {
        const char* name;
        SolverConfig config;
    };
    SolverConfig noCells = makeConfig(0, 8, 8, 1000);
    SolverConfig negative = makeConfig(8, -3, 8, 1000);
    SolverConfig zeroSize = makeConfig(8, 8, 8, 1000);
    zeroSize.grid.h = 0.0f;
    SolverConfig nanSize = makeConfig(8, 8, 8, 1000);
    nanSize.grid.h = std::nanf("");
    SolverConfig infiniteOrigin = makeConfig(8, 8, 8, 1000);
    infiniteOrigin.grid.oz = INFINITY;
    // Each count fits an int, but the cell count of about 8e27 exceeds even a 64-bit count, so it
    // has to be refused rather than overflow.
    SolverConfig huge = makeConfig(2000000000, 2000000000, 2000000000, 1000);
    const Case cases[] = {
        {"no cells", noCells},
        {"negative count", negative},
        {"zero cell size", zeroSize},
        {"NaN cell size", nanSize},
        {"infinite origin", infiniteOrigin},
        {"cell count beyond any card", huge},
        {"no particles", makeConfig(8, 8, 8, 0)},
        {"negative whitewater", makeConfig(8, 8, 8, 1000, -1)},
    };
    startRunningSolver(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(setupSolver(c.config));
        EXPECT_EQ(std::string(getSolverErrorText()).rfind("cannot build a ", 0), 0u) << getSolverErrorText();
        expectRunningSolverKept();
    }
}

// Fails the k-th device allocation for every k of a set-up: each run ends with no solver, the error of
// the step that failed, and nothing left allocated.
TEST_F(SolverSetupTest, EveryAllocationFailureLeavesNothingBehind) {
    // Whitewater and ids are both on, so every optional array of a set-up is allocated and each
    // one gets its turn to fail.
    const SolverConfig config = makeConfig(6, 5, 4, 1000, 1000, true);
    const std::string poolError =
        "out of VRAM claiming the particle pool: 1000 particles x 80 bytes = 0.00 GB. "
        "Lower Max particles, or tick GROW POOL AS NEEDED.";
    // Any of the first twelve allocations fails with the pool message, which names the
    // per-particle bytes with ids included.
    constexpr int kPoolAllocations = 12; // position, velocity, fuel, wetness, flags, ids, each with its swap
    // These are the numbers each CUDA out-of-memory message carries, in allocation order. A number
    // repeats where one statement makes several arrays, and the order need not be ascending.
    const int lines[] = {12507, 12510, 12515, 12516, 12517, 12518, 12519, 12520, 12521, 12522, 12523, 12525,
                         12526, 12527, 12528, 12530, 12532, 12533, 12548, 12553, 12596, 12554, 12555, 12557,
                         12558, 12559, 12560, 12561, 12562, 12563, 12564, 12564, 12564, 12564, 12565, 12566,
                         12567, 12579, 12581, 12582, 12583, 12584, 12594, 12595, 12649, 12650, 12651, 12653, 12655,
                         12656,
                         // the step's own arrays: the sort by cell, then the liquid-cell list, five each
                         12597, 12597, 12597, 12597, 12597, 12597, 12597, 12597, 12597, 12597};
    // This gives 12 + 60 = 72 allocations. The loop runs to 73, where no allocation fails and
    // set-up must succeed, which shows the count is exact.
    const int allocations = kPoolAllocations + static_cast<int>(std::size(lines));
    for (int k = 1; k <= allocations + 1; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k));
        kfxsim::failAllocation(k);
        const bool ready = setupSolver(config);
        // Injection is switched off before the checks, so nothing done later in this iteration or
        // in TearDown fails.
        kfxsim::failAllocation(0);
        if (k > allocations) {
            EXPECT_TRUE(ready) << getSolverErrorText();
            break;
        }
        EXPECT_FALSE(ready);
        EXPECT_FALSE(isSolverReady());
        // For k = 13, the first allocation after the pool, the expected text carries lines[0].
        const std::string expected =
            k <= kPoolAllocations
                ? poolError
                : "CUDA out of memory (line " + std::to_string(lines[k - kPoolAllocations - 1]) + ")";
        EXPECT_EQ(getSolverErrorText(), expected);
        EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 0u);
        // A failed set-up must also leave no CUDA error pending for the caller's next call.
        EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    }
}

// The first build is larger in every dimension and its pool is grown. The second build must
// therefore free all of it and size each array from the new config, which holdsExactly checks to
// the byte.
TEST_F(SolverSetupTest, ArraysHaveTheirCountsAndARebuildAtAnotherSizeLeaksNothing) {
    ASSERT_TRUE(setupSolver(makeConfig(16, 16, 16, 5000, 70000, true))) << getSolverErrorText();
    ASSERT_TRUE(growParticlePool(5000, true));
    const SolverConfig config = makeConfig(5, 4, 3, 3000, 1000, true);
    ASSERT_TRUE(setupSolver(config)) << getSolverErrorText();

    // There are 60 cells. Face arrays add one along their own axis: faceU has 6*4*3 floats and
    // savedV has 5*5*3.
    const std::size_t cells = 5 * 4 * 3;
    const FluidCuda::SolverState& s = g_solver;
    struct Array {
        const char* name;
        const void* ptr;
        std::size_t bytes;
    };
    const Array arrays[] = {
        {"faceU", s.grid.faceU, 6 * 4 * 3 * 4},
        {"savedV", s.grid.savedV, 5 * 5 * 3 * 4},
        {"bandFaceW", s.grid.bandFaceW, 5 * 4 * 4 * 4},
        {"pressure", s.grid.pressure, cells * 4},
        {"solidMask", s.grid.solidMask, cells},
        {"solidVelocity", s.grid.solidVelocity, cells * 12},
        {"bandDistanceAlt", s.grid.bandDistanceAlt, cells * 4},
        {"foam column tops", s.foam.columnTop, 5 * 4 * 4},
        {"foam map", s.foam.map, 384 * 384 * 4},
        {"sand pool", s.sand.position, 32000000},
        {"position", s.pool.position, 3000 * 16},
        {"id swap", s.pool.idSwap, 3000 * 4},
        {"nextId", s.pool.nextId, 4},
        {"census", s.words.census, 20},
        {"vent probe", s.words.ventProbe, 48},
        {"vent word", s.words.ventWord, 8},
        {"volume correction", s.words.volumeCorrection, 8},
        {"device counter", s.words.counter, 16},
        {"whitewater shape", s.whitewater.shape, 1000 * 16},
        {"whitewater free list", s.whitewater.freeList, 1000 * 4},
        {"whitewater scan", s.whitewater.scan, 16},
    };
    for (const Array& array : arrays)
        EXPECT_TRUE(holdsExactly(array.ptr, array.bytes)) << array.name;
    SolverConfig stored{};
    ASSERT_TRUE(getSolverConfig(stored));
    EXPECT_EQ(std::memcmp(&stored, &config, sizeof stored), 0) << "the config, its own bytes too, comes back";
    // With the pool on the device, the window spans all 1000 slots. The mapped case below limits
    // it to 65536.
    EXPECT_EQ(s.whitewater.window, 1000);
    for (cudaEvent_t event : s.timing)
        EXPECT_NE(event, nullptr);
}

// Arrays that other passes create in slots set-up leaves empty must still be freed by a rebuild,
// and their pointers nulled.
TEST_F(SolverSetupTest, TeardownFreesTheArraysOtherPassesCreated) {
    ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000))) << getSolverErrorText();
    FluidCuda::SolverState& s = g_solver;
    std::vector<std::pair<const char*, std::function<bool()>>> created; // name, "slot is null"
    // ASSERT inside the lambda returns only from the lambda. A failed allocation is then reported
    // but not recorded.
    auto create = [&](const char* name, auto*& slot, long long count) {
        ASSERT_EQ(FluidCuda::deviceAlloc(slot, count), cudaSuccess) << name;
        // The slot is captured by reference to the field of the global g_solver, so the check
        // reads its value after the rebuild.
        created.emplace_back(name, [&slot] { return slot == nullptr; });
    };
    create("wet map", s.wet.map, 512);
    create("cell sums", s.cellSums.a, 512);
    create("sand drag grid", s.sand.dragGrid, 512);
    create("impact table", s.words.impacts, 4096);
    create("collider ids", s.grid.colliderIds, 512);
    create("fine mask", s.fineMask.bits, 128);
    create("deformation", s.pool.deformation, 12000);
    create("APIC", s.pool.apic, 9000);
    create("cluster rest", s.pool.clusterRest, 1000);
    create("cluster accumulator", s.clusters.accumulator, 9);
    create("foam field", s.foam.fieldA, 4096);
    create("conjugate gradient r", s.pressureWork.r, 512);
    create("particle staging", s.readBack.staged, 100);
    create("mesher triangles", s.mesher.triangles, 900);
    // A non-zero count shows that the rebuild resets the wet-map count together with freeing the
    // map.
    s.wet.cells = 512;

    ASSERT_TRUE(setupSolver(makeConfig(10, 8, 8, 1000))) << getSolverErrorText();
    for (const auto& [name, freed] : created)
        EXPECT_TRUE(freed()) << name;
    EXPECT_EQ(s.wet.cells, 0);
    // The release in TearDown checks that nothing else is left.
}

// With growth on, the pool starts at 65536. 70000 and 65537 double it once to 131072, while 65536
// and 0 leave it alone. 900000 doubles to 1048576 and is cut to the ceiling of 1000000, and
// 2000000 is capped there too and still returns true.
TEST_F(SolverSetupTest, PoolGrowsByDoublingUpToTheCeiling) {
    struct Case {
        int request;
        int capacity;
    };
    const Case cases[] = {
        {70000, 131072}, {65537, 131072}, {65536, 65536}, {0, 65536}, {900000, 1000000}, {2000000, 1000000},
    };
    setGrowPoolAsNeeded(true);
    for (const Case& c : cases) {
        SCOPED_TRACE("request " + std::to_string(c.request));
        // The solver is rebuilt for each case, so every request starts from the 65536-slot pool.
        ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000000))) << getSolverErrorText();
        ASSERT_EQ(g_solver.pool.capacity, 65536);
        EXPECT_TRUE(growParticlePool(c.request, true));
        EXPECT_EQ(g_solver.pool.capacity, c.capacity);
    }
}

TEST_F(SolverSetupTest, GrowthKeepsLiveParticlesBitForBit) {
    setGrowPoolAsNeeded(true);
    ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 200000, 0, true))) << getSolverErrorText();
    FluidCuda::SolverState& s = g_solver;
    constexpr int kLive = 1000;
    // A fixed seed keeps the data the same between runs. Raw random words include NaN patterns, so
    // the comparisons use memcmp instead of float equality.
    std::mt19937 random(7);
    auto bits = [&] { return static_cast<std::uint32_t>(random()); };
    auto asFloat = [](std::uint32_t word) {
        float f;
        std::memcpy(&f, &word, sizeof f);
        return f;
    };
    std::vector<float4> positions(kLive), velocities(kLive);
    std::vector<float> fuel(kLive), wetness(kLive);
    std::vector<std::uint32_t> flags(kLive), ids(kLive);
    for (int i = 0; i < kLive; ++i) {
        positions[i] = make_float4(asFloat(bits()), asFloat(bits()), asFloat(bits()), asFloat(bits()));
        velocities[i] = make_float4(asFloat(bits()), asFloat(bits()), asFloat(bits()), asFloat(bits()));
        fuel[i] = asFloat(bits());
        wetness[i] = asFloat(bits());
        flags[i] = bits();
        ids[i] = bits();
    }
    upload(s.pool.position, positions);
    upload(s.pool.velocity, velocities);
    upload(s.pool.fuel, fuel);
    upload(s.pool.wetness, wetness);
    upload(s.pool.flags, flags);
    upload(s.pool.id, ids);
    s.pool.live = kLive;

    // 100000 is above 65536, so one doubling to 131072 follows.
    ASSERT_TRUE(growParticlePool(100000, true));
    ASSERT_EQ(s.pool.capacity, 131072);
    EXPECT_EQ(s.pool.live, kLive);
    auto same = [](const auto& a, const auto& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    EXPECT_TRUE(same(download(s.pool.position, kLive), positions));
    EXPECT_TRUE(same(download(s.pool.velocity, kLive), velocities));
    EXPECT_TRUE(same(download(s.pool.fuel, kLive), fuel));
    EXPECT_TRUE(same(download(s.pool.wetness, kLive), wetness));
    EXPECT_TRUE(same(download(s.pool.flags, kLive), flags));
    EXPECT_TRUE(same(download(s.pool.id, kLive), ids));
    const std::vector<std::uint32_t> grownFlags = download(s.pool.flags, s.pool.capacity);
    // Every slot past the live ones must read zero in its flags after growth.
    EXPECT_EQ(std::count(grownFlags.begin() + kLive, grownFlags.end(), 0u), s.pool.capacity - kLive)
        << "new slots start zeroed";

    // A growth that cannot allocate leaves the pool as it was and reports that a pool exists.
    const float4* before = s.pool.position;
    const std::size_t allocationsBefore = kfxsim::liveAllocations().deviceCount;
    // The growth allocates several arrays. Failing one partway must free those already made:
    // capacity, pointers and the live allocation count all stay as they were, and growParticlePool
    // still returns true.
    kfxsim::failAllocation(7);
    EXPECT_TRUE(growParticlePool(150000, true));
    kfxsim::failAllocation(0);
    EXPECT_EQ(s.pool.capacity, 131072);
    EXPECT_EQ(s.pool.position, before);
    EXPECT_EQ(kfxsim::liveAllocations().deviceCount, allocationsBefore);
    EXPECT_TRUE(same(download(s.pool.id, kLive), ids));
}

TEST_F(SolverSetupTest, WhitewaterPoolInMappedHostMemory) {
    setWhitewaterInHostMemory(true);
    // 100000 is not a multiple of the block size, so the initialization of the last partial block
    // is exercised.
    constexpr int kSlots = 100000; // not a multiple of the block size
    ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000, kSlots))) << getSolverErrorText();
    const FluidCuda::SolverState& s = g_solver;
    EXPECT_TRUE(s.whitewaterMapped);
    EXPECT_FALSE(s.mappedFailed);
    // The pool is split over three mapped blocks, and the device pointer equals the host pointer,
    // so kernels and host code address the same memory.
    EXPECT_EQ(kfxsim::liveAllocations().hostCount, 3u);
    EXPECT_EQ(s.whitewater.position, s.whitewater.hostPosition);
    EXPECT_EQ(s.whitewater.window, 65536);
    int freeSlots = 0;
    // A w of -1 marks a free slot. All 100000 must carry it, including those in the final partial
    // block.
    for (int slot = 0; slot < kSlots; ++slot)
        freeSlots += s.whitewater.hostPosition[slot].w == -1.0f;
    EXPECT_EQ(freeSlots, kSlots) << "every slot starts free";

    char bill[2048];
    writeVramBill(bill, sizeof bill);
    EXPECT_NE(std::string(bill).find("   0.00 GB   (100000 pool)  + 48 B/particle in SYSTEM RAM\r\n"),
              std::string::npos)
        << bill;

    // Asked for device memory again, the pool leaves host memory.
    setWhitewaterInHostMemory(false);
    // The rebuild returns all three mapped blocks, and the device pool's last slot must still be
    // initialized as free.
    ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000, kSlots))) << getSolverErrorText();
    EXPECT_FALSE(s.whitewaterMapped);
    EXPECT_EQ(kfxsim::liveAllocations().hostCount, 0u);
    EXPECT_EQ(download(s.whitewater.position, kSlots)[kSlots - 1].w, -1.0f);
}

TEST_F(SolverSetupTest, MappedWhitewaterFallsBackToDeviceMemory) {
    setWhitewaterInHostMemory(true);
    constexpr int kSlots = 5000;
    // The second of the three mapped blocks cannot be had: the first goes back and the pool lives on the
    // device, with no error left pending for the next call.
    kfxsim::failHostAllocation(2);
    ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000, kSlots))) << getSolverErrorText();
    const FluidCuda::SolverState& s = g_solver;
    EXPECT_FALSE(s.whitewaterMapped);
    // mappedFailed records that the fallback happened, while whitewaterMapped stays false because
    // the pool ended up in device memory.
    EXPECT_TRUE(s.mappedFailed);
    EXPECT_EQ(kfxsim::liveAllocations().hostCount, 0u) << "the block that was mapped is given back";
    EXPECT_EQ(s.whitewater.hostPosition, nullptr);
    ASSERT_NE(s.whitewater.position, nullptr);
    EXPECT_EQ(download(s.whitewater.position, kSlots)[kSlots - 1].w, -1.0f);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
}

// The timing events must exist even with a whitewater capacity of 0, when the pool pointer stays
// null and the window is 0.
TEST_F(SolverSetupTest, NoWhitewaterStillCreatesTheTimingEvents) {
    ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000, 0))) << getSolverErrorText();
    EXPECT_EQ(g_solver.whitewater.position, nullptr);
    EXPECT_EQ(g_solver.whitewater.window, 0);
    for (cudaEvent_t event : g_solver.timing)
        EXPECT_NE(event, nullptr);
}

TEST_F(SolverSetupTest, VramBillText) {
    char bill[2048];
    writeVramBill(bill, sizeof bill);
    EXPECT_STREQ(bill, "  VRAM: solver not set up\r\n");

    // Growth is off, so all 1000000 slots are claimed. With only 1000 live, the bill adds the
    // empty-slots warning.
    ASSERT_TRUE(setupSolver(makeConfig(64, 64, 64, 1000000, 100000, true))) << getSolverErrorText();
    g_solver.pool.live = 1000;
    // 8 total with 6 free puts 2.00 GB in use. Unaccounted is in use minus the 0.20 GB plugin
    // total: 1.80.
    kfxsim::setDeviceMemory(8 * kGiBBytes, 6 * kGiBBytes);
    writeVramBill(bill, sizeof bill);
    EXPECT_STREQ(bill,
                 "  VRAM BILL (what this plugin asked for)\r\n"
                 "    grid fields      0.09 GB   (262144 cells)\r\n"
                 "    fluid pool       0.09 GB   (1000000 allocated of 1000000 max)\r\n"
                 "    whitewater       0.01 GB   (100000 pool)\r\n"
                 "    mesher grid      0.00 GB\r\n"
                 "    cluster rest     0.00 GB   stable ids  0.01 GB   wet  0.00 GB\r\n"
                 "    -------------------------------------------\r\n"
                 "    plugin total     0.20 GB   card in use    2.00 GB\r\n"
                 "    unaccounted      1.80 GB   (Max, the driver, other apps)\r\n"
                 "  ^ 0.09 GB OF THAT POOL IS EMPTY SLOTS: 1000 particles exist and 1000000 are reserved.\r\n"
                 "    GROW POOL AS NEEDED is off, so the whole of Max particles is claimed up front.\r\n"
                 "    Tick it, or lower Max particles to what the fill actually makes, and that memory goes "
                 "back to the grid.\r\n");

    char small[64];
    // A 64-byte buffer receives 63 characters plus the terminator, cut from the longer bill.
    writeVramBill(small, sizeof small);
    EXPECT_EQ(std::strlen(small), 63u) << "cut to the buffer";
    char untouched[63] = "keep";
    writeVramBill(untouched, sizeof untouched);
    EXPECT_STREQ(untouched, "keep") << "a buffer below 64 bytes is left alone";
}

// On a card that holds nothing else, the bill puts every byte in use down to the plug-in, its total is what
// the device handed out, and its lines, the sizes of the arrays held, add up to that total.
TEST_F(SolverSetupTest, VramBillAccountsForEveryByteThePlugInHolds) {
    kfxsim::setDeviceMemory(8 * kGiBBytes, 8 * kGiBBytes);
    ASSERT_TRUE(setupSolver(makeConfig(64, 64, 64, 1000000, 100000, true))) << getSolverErrorText();
    FluidCuda::SolverState& s = g_solver;
    // Arrays of the lines set-up does not fill, as the passes make them.
    ASSERT_EQ(FluidCuda::deviceAlloc(s.mesher.triangles, 9 * 2000000), cudaSuccess);
    ASSERT_EQ(FluidCuda::deviceAlloc(s.pool.clusterRest, 1000000), cudaSuccess);
    ASSERT_EQ(FluidCuda::deviceAlloc(s.wet.map, 64 * 64 * 64), cudaSuccess);
    ASSERT_EQ(FluidCuda::deviceAlloc(s.readBack.staged, 1000000), cudaSuccess);
    // The solver's ledger must match the simulator's live bytes. Otherwise an allocation bypassed
    // the ledger.
    EXPECT_EQ(FluidCuda::deviceBytesHeld(), kfxsim::liveAllocations().deviceBytes);

    char bill[2048];
    writeVramBill(bill, sizeof bill);
    double grid = 0, pool = 0, whitewater = 0, mesher = 0, clusterRest = 0, ids = 0, wet = 0, total = 0,
           inUse = 0, others = 0;
    const char* text = bill;
    // sscanf treats any whitespace in the format as matching runs of spaces, so the padded columns
    // parse. ASSERT inside the lambda only leaves the lambda, but the failure is still recorded.
    auto figure = [&](const char* label, const char* format, auto... values) {
        const char* at = std::strstr(text, label);
        ASSERT_NE(at, nullptr) << label << " in\n" << bill;
        ASSERT_EQ(std::sscanf(at, format, values...), static_cast<int>(sizeof...(values))) << label;
    };
    figure("grid fields", "grid fields %lf", &grid);
    figure("fluid pool", "fluid pool %lf", &pool);
    figure("whitewater", "whitewater %lf", &whitewater);
    figure("mesher grid", "mesher grid %lf", &mesher);
    figure("cluster rest", "cluster rest %lf GB stable ids %lf GB wet %lf", &clusterRest, &ids, &wet);
    figure("plugin total", "plugin total %lf GB card in use %lf", &total, &inUse);
    figure("unaccounted", "unaccounted %lf", &others);

    const double heldGB = static_cast<double>(kfxsim::liveAllocations().deviceBytes) / FluidCuda::kGB;
    // Each figure is printed with two decimals, so it lies within 0.005 of the exact value.
    EXPECT_NEAR(total, heldGB, 0.005);
    EXPECT_NEAR(inUse, heldGB, 0.005);
    EXPECT_EQ(others, 0.0) << bill;
    // Seven rounded lines can each be up to 0.005 off, hence the 7 * 0.005 tolerance on their sum.
    EXPECT_NEAR(grid + pool + whitewater + mesher + clusterRest + ids + wet, total, 7 * 0.005) << bill;
    // Each line holds its arrays: the pool's channels with their swaps and the sort by cell (100 B a slot),
    // the mesher's triangles (72 MB), cluster rest offsets (16 MB), ids with their swap (8 MB).
    EXPECT_NEAR(pool, 1000000 * FluidCuda::particleSlotBytes(false) / FluidCuda::kGB, 0.005);
    EXPECT_NEAR(mesher, 72000000 / FluidCuda::kGB, 0.005);
    EXPECT_NEAR(clusterRest, 16000000 / FluidCuda::kGB, 0.005);
    EXPECT_NEAR(ids, 8000000 / FluidCuda::kGB, 0.005);

    // What the card has in use beyond the plug-in's arrays is other programs'.
    kfxsim::setDeviceMemory(8 * kGiBBytes, 6 * kGiBBytes);
    writeVramBill(bill, sizeof bill);
    text = bill;
    figure("plugin total", "plugin total %lf GB card in use %lf", &total, &inUse);
    figure("unaccounted", "unaccounted %lf", &others);
    EXPECT_NEAR(total, heldGB, 0.005);
    EXPECT_EQ(inUse, 2.0);
    EXPECT_NEAR(others, 2.0 - heldGB, 0.01);
}

// Both pressure buffers are 8^3 = 512 floats. Each is filled with a different non-zero value, so a
// clear that missed either one shows.
TEST_F(SolverSetupTest, ClearPressureZeroesBothBuffersAndForgetsTheTimeStep) {
    ASSERT_TRUE(setupSolver(makeConfig(8, 8, 8, 1000))) << getSolverErrorText();
    upload(g_solver.grid.pressure, std::vector<float>(512, 3.0f));
    upload(g_solver.grid.pressureAlt, std::vector<float>(512, -1.0f));
    g_solver.stats.lastSubDt = 0.01f;
    clearPressure();
    const std::vector<float> zeros(512, 0.0f);
    EXPECT_EQ(download(g_solver.grid.pressure, 512), zeros);
    EXPECT_EQ(download(g_solver.grid.pressureAlt, 512), zeros);
    EXPECT_EQ(g_solver.stats.lastSubDt, 0.0f);
}

TEST(SolverDevice, NoDeviceRefusesSetUp) {
    // The threadsafe style re-runs the test binary in the child. The child starts with the
    // one-time device check not yet run and a device that has been removed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process, so the one-time device check runs against the missing device.
    EXPECT_EXIT(
        {
            kfxsim::setDevicePresent(false);
            const bool ready = setupSolver(makeConfig(8, 8, 8, 1000));
            const bool reported = std::strcmp(getSolverErrorText(), "no CUDA device available") == 0;
            const bool named = std::strcmp(getDeviceName(), "no CUDA device") == 0;
            std::exit(!ready && reported && named && !hasCudaDevice() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SolverDevice, TheCheckNamesDeviceZero) {
    // This test has no fixture, so it resets the simulator itself to get a present device before
    // asking for its name.
    kfxsim::resetDevice();
    ASSERT_TRUE(hasCudaDevice());
    cudaDeviceProp properties{};
    ASSERT_EQ(cudaGetDeviceProperties(&properties, 0), cudaSuccess);
    EXPECT_STREQ(getDeviceName(), properties.name);
}

} // namespace
