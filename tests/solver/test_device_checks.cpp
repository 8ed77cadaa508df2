// The device checks and telemetry: the GPU list on machines of 0, 1 and 2 cards, free memory, device loss,
// and the management library's temperature and use, loaded once per process from the system folder only.
#include "step_test_support.h"

#include "tests/management_library.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>

using namespace steptest;

namespace {

// Each test here starts from a freshly reset simulated device with one worker thread, and its
// TearDown releases the solver and the process buffers before the next reset.
class DeviceCheckTest : public SolverFixture {};

// listCudaDevices must return the number of cards even when it fills fewer rows, and must fill no
// more than rowsAsked rows.
TEST_F(DeviceCheckTest, DeviceRowsListEveryCardAndKeepTheCurrentOne) {
    struct Case {
        const char* name;
        int cards;
        int rowsAsked;
        int current;
    };
    for (const Case c : {Case{"no card", 0, 4, 0}, Case{"one card", 1, 4, 0}, Case{"two cards", 2, 4, 1},
                         Case{"two cards, room for one row", 2, 1, 1}}) {
        SCOPED_TRACE(c.name);
        kfxsim::resetDevice();
        kfxsim::setDevicePresent(c.cards > 0);
        if (c.cards > 0) kfxsim::setDeviceCount(c.cards);
        if (c.cards > 0) {
            // The chosen card is made current before listing, so the test can check both the
            // isCurrent flag and that the listing selects it again afterwards.
            ASSERT_EQ(cudaSetDevice(c.current), cudaSuccess);
        }
        CudaDeviceRow rows[4];
        // Any int field the call leaves untouched reads 0x5A5A5A5A, which is how a write past the
        // room shows up.
        std::memset(rows, 0x5A, sizeof rows);
        EXPECT_EQ(listCudaDevices(rows, c.rowsAsked), c.cards);
        // With no card, filled is 0, so no row is compared and rows[0] itself must stay untouched.
        const int filled = std::min(c.cards, c.rowsAsked);
        std::size_t freeBytes = 0, totalBytes = 0;
        if (c.cards > 0) {
            ASSERT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), cudaSuccess);
        }
        for (int i = 0; i < filled; ++i) {
            EXPECT_STREQ(rows[i].name, "KFX CPU Device (simulated)");
            EXPECT_EQ(rows[i].index, i);
            EXPECT_EQ(rows[i].ccMajor, 8);
            EXPECT_EQ(rows[i].ccMinor, 6);
            // The simulated cards report the same memory, so every row is compared against
            // cudaMemGetInfo of the current card.
            EXPECT_DOUBLE_EQ(rows[i].totalGB, static_cast<double>(totalBytes) / FluidCuda::kGB);
            EXPECT_DOUBLE_EQ(rows[i].freeGB, static_cast<double>(freeBytes) / FluidCuda::kGB);
            EXPECT_EQ(rows[i].isCurrent, i == c.current ? 1 : 0);
        }
        // filled is at most 2 here, so rows[filled] is always inside the four-row array.
        EXPECT_EQ(rows[filled].index, 0x5A5A5A5A) << "rows beyond the room asked for are left alone";
        int current = -1;
        if (c.cards > 0) {
            ASSERT_EQ(cudaGetDevice(&current), cudaSuccess);
            EXPECT_EQ(current, c.current) << "the current device is selected again";
        }
        // Listing must leave no error pending for later runtime calls.
        EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
        // Free memory is reported in whole MiB (bytes shifted right by 20, truncated), and -1 when
        // there is no card.
        EXPECT_EQ(getFreeVramMB(), c.cards > 0 ? static_cast<int>(freeBytes >> 20) : -1);
    }
}

TEST_F(DeviceCheckTest, VersionsAndDeviceLoss) {
    int runtime = -1, driver = -1;
    // The runtime and driver versions must match what the runtime's own calls give.
    EXPECT_EQ(getCudaVersions(runtime, driver), cudaSuccess);
    int expected = 0;
    cudaRuntimeGetVersion(&expected);
    EXPECT_EQ(runtime, expected);
    cudaDriverGetVersion(&expected);
    EXPECT_EQ(driver, expected);

    EXPECT_FALSE(isDeviceLost()) << "no solver, no loss";
    setUpSolver(4, 4, 4);
    EXPECT_FALSE(isDeviceLost());
    // The simulated device stops answering, and isDeviceLost has to notice it through the set-up
    // solver.
    kfxsim::setDevicePresent(false);
    EXPECT_TRUE(isDeviceLost()) << "a set-up solver whose device no longer answers";
    // The probe that finds the loss must not leave an error behind.
    EXPECT_EQ(cudaPeekAtLastError(), cudaSuccess);
    kfxsim::setDevicePresent(true);
    releaseSolver();
    // With no solver, the flag alone reports the loss, and the text comes from the solver state.
    g_solver.deviceLost = true;
    EXPECT_TRUE(isDeviceLost()) << "a loss stays, with or without a solver";
    EXPECT_STREQ(getDeviceLostText(), g_solver.deviceLostText);
}

// Telemetry in a fresh process each: the management library is looked for once per process.
void expectInFreshProcess(void (*body)()) {
    // The threadsafe style starts the death-test child from the beginning of the test program, so
    // the management library has never been looked up in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only if the body recorded no failure. Its output is not matched.
    EXPECT_EXIT(
        {
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Value-initialised, so any figure gpuTelemetry leaves unset reads as 0.
struct Telemetry {
    bool answered;
    int temperature, utilisation;
    double usedGB, totalGB;
};
Telemetry readTelemetry() {
    Telemetry t{};
    t.answered = gpuTelemetry(t.temperature, t.utilisation, t.usedGB, t.totalGB);
    return t;
}

TEST(GpuTelemetry, ReadsTheManagementLibraryOfTheSystemFolderOnly) {
    expectInFreshProcess([] {
        // The copy in the system folder is the one the loader must use.
        installManagementLibrary();
        // A copy planted along the search path, which a load by bare name would find first.
        installManagementLibrary("nvml.dll");
        // The first figure says whether the library initialises, followed by temperature and
        // utilisation.
        kfxsim::setManagementFigures({true, 72, 55});
        const Telemetry t = readTelemetry();
        EXPECT_TRUE(t.answered);
        EXPECT_EQ(t.temperature, 72);
        EXPECT_EQ(t.utilisation, 55);
        std::size_t freeBytes = 0, totalBytes = 0;
        ASSERT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), cudaSuccess);
        EXPECT_DOUBLE_EQ(t.totalGB, static_cast<double>(totalBytes) / FluidCuda::kGB);
        // Used memory is total minus free, in the same GB unit as the device rows.
        EXPECT_DOUBLE_EQ(t.usedGB, static_cast<double>(totalBytes - freeBytes) / FluidCuda::kGB);
        kfxsim::setManagementFigures({true, 91, -1});
        const Telemetry later = readTelemetry();
        EXPECT_EQ(later.temperature, 91) << "read live on every call";
        EXPECT_EQ(later.utilisation, 0) << "a sensor that does not answer reads as unknown";
        // Exactly one load request, by full system path, so the planted copy was never asked for.
        EXPECT_EQ(kfx::win32::loadLibraryRequests(), std::vector<std::string>{systemManagementLibraryPath()});
    });
}

TEST(GpuTelemetry, WithoutTheLibraryOnlyMemoryIsKnownAndTheLoadIsNotRetried) {
    expectInFreshProcess([] {
        // No library is installed in this child, so the lookup fails and only device memory can
        // answer.
        const Telemetry t = readTelemetry();
        EXPECT_TRUE(t.answered) << "device memory could be read";
        EXPECT_EQ(t.temperature, 0);
        EXPECT_EQ(t.utilisation, 0);
        EXPECT_GT(t.totalGB, 0.0);
        installManagementLibrary();
        EXPECT_EQ(readTelemetry().temperature, 0) << "looked for once per process";
        EXPECT_EQ(kfx::win32::loadLibraryRequests().size(), 1u);
        // Without the library and without a device, the call has nothing to report and returns
        // false.
        kfxsim::setDevicePresent(false);
        EXPECT_FALSE(readTelemetry().answered) << "nothing is known at all";
    });
}

TEST(GpuTelemetry, ALibraryThatDoesNotInitialiseIsDropped) {
    expectInFreshProcess([] {
        installManagementLibrary();
        // The library loads but reports a failed start. The solver then drops it, and later calls
        // must not load it again.
        kfxsim::setManagementFigures({false, 72, 55});
        const Telemetry t = readTelemetry();
        EXPECT_TRUE(t.answered);
        EXPECT_EQ(t.temperature, 0);
        kfxsim::setManagementFigures({true, 72, 55});
        EXPECT_EQ(readTelemetry().temperature, 0) << "never tried again";
    });
}

} // namespace
