// Device queries, error names, events and the worker count of the CPU execution layer, including a
// machine without a device.
#include "tests/cuda/device_test_support.h"

#include <thread>

namespace {

using DeviceQuery = kfxtest::DeviceTest;

// Pins the simulated memory size first so that totalGlobalMem can be checked. The first argument,
// 6 << 30 bytes, is what the properties report as total. The multiprocessor count must equal the
// CPU worker count, not a fixed number.
TEST_F(DeviceQuery, ReportsOneComputeCapability86Device) {
    kfxsim::setDeviceMemory(size_t(6) << 30, size_t(5) << 30);
    int count = 0;
    ASSERT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 1);
    cudaDeviceProp prop;
    ASSERT_EQ(cudaGetDeviceProperties(&prop, 0), cudaSuccess);
    EXPECT_STREQ(prop.name, "KFX CPU Device (simulated)");
    EXPECT_EQ(prop.major, 8);
    EXPECT_EQ(prop.minor, 6);
    EXPECT_EQ(prop.totalGlobalMem, size_t(6) << 30);
    EXPECT_EQ(prop.multiProcessorCount, kfxsim::cpuThreads());
    EXPECT_EQ(prop.canMapHostMemory, 1);
    int value = 0;
    ASSERT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrClockRate, 0), cudaSuccess);
    EXPECT_GT(value, 0);
    ASSERT_EQ(cudaDeviceGetAttribute(&value, cudaDevAttrComputeCapabilityMinor, 0), cudaSuccess);
    EXPECT_EQ(value, 6);
    // An attribute outside the enumeration, 12345, must be rejected as an invalid value and not
    // answered with zero.
    EXPECT_EQ(cudaDeviceGetAttribute(&value, static_cast<cudaDeviceAttr>(12345), 0), cudaErrorInvalidValue);
    // Only device 0 exists, so index 1 fails for both properties and selection, while selecting 0
    // afterwards still succeeds and is read back.
    EXPECT_EQ(cudaGetDeviceProperties(&prop, 1), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaSetDevice(1), cudaErrorInvalidDevice);
    EXPECT_EQ(cudaSetDevice(0), cudaSuccess);
    int current = -1;
    EXPECT_EQ(cudaGetDevice(&current), cudaSuccess);
    EXPECT_EQ(current, 0);
    int runtime = 0, driver = 0;
    EXPECT_EQ(cudaRuntimeGetVersion(&runtime), cudaSuccess);
    EXPECT_EQ(cudaDriverGetVersion(&driver), cudaSuccess);
    // Only the order of the two versions is fixed, not their numbers.
    EXPECT_GE(driver, runtime);
    EXPECT_EQ(cudaGetDeviceProperties(nullptr, 0), cudaErrorInvalidValue);
}

// With the device switched off, each call listed returns cudaErrorNoDevice. The count is written
// as 0 and not left alone, which is why it starts at -1.
TEST_F(DeviceQuery, WithoutDeviceEveryDeviceCallFails) {
    kfxsim::setDevicePresent(false);
    int count = -1;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaErrorNoDevice);
    EXPECT_EQ(count, 0);
    void* memory = nullptr;
    EXPECT_EQ(cudaMalloc(&memory, 16), cudaErrorNoDevice);
    size_t freeBytes = 0, totalBytes = 0;
    EXPECT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), cudaErrorNoDevice);
    cudaDeviceProp prop;
    EXPECT_EQ(cudaGetDeviceProperties(&prop, 0), cudaErrorNoDevice);
    EXPECT_EQ(cudaSetDevice(0), cudaErrorNoDevice);
    EXPECT_EQ(cudaDeviceSynchronize(), cudaErrorNoDevice);
    // The last error recorded by the failing calls is the no-device error.
    EXPECT_EQ(cudaGetLastError(), cudaErrorNoDevice);
    // Turning the device back on must make it countable again within the same test.
    kfxsim::setDevicePresent(true);
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    EXPECT_EQ(count, 1);
}

// Each error keeps CUDA's numeric value, name and message text, so code that compares or prints
// them sees what the real runtime gives.
TEST_F(DeviceQuery, ErrorNamesAndTextsAreCudas) {
    struct Case {
        cudaError_t error;
        int value;
        const char* name;
        const char* text;
    };
    for (const Case& c :
         {Case{cudaSuccess, 0, "cudaSuccess", "no error"},
          Case{cudaErrorInvalidValue, 1, "cudaErrorInvalidValue", "invalid argument"},
          Case{cudaErrorMemoryAllocation, 2, "cudaErrorMemoryAllocation", "out of memory"},
          Case{cudaErrorInvalidConfiguration, 9, "cudaErrorInvalidConfiguration",
               "invalid configuration argument"},
          Case{cudaErrorDevicesUnavailable, 46, "cudaErrorDevicesUnavailable",
               "CUDA-capable device(s) is/are busy or unavailable"},
          Case{cudaErrorNoDevice, 100, "cudaErrorNoDevice", "no CUDA-capable device is detected"},
          Case{cudaErrorIllegalAddress, 700, "cudaErrorIllegalAddress",
               "an illegal memory access was encountered"},
          Case{cudaErrorLaunchFailure, 719, "cudaErrorLaunchFailure", "unspecified launch failure"}}) {
        EXPECT_EQ(static_cast<int>(c.error), c.value);
        EXPECT_STREQ(cudaGetErrorName(c.error), c.name);
        EXPECT_STREQ(cudaGetErrorString(c.error), c.text);
    }
    // A code with no entry gets a fixed fallback name instead of a null pointer.
    EXPECT_STREQ(cudaGetErrorName(static_cast<cudaError_t>(123456)), "unrecognized error code");
}

// Elapsed time is measured between two recorded events. The 2 ms sleep between the records gives a
// lower bound of 2.0 ms.
TEST_F(DeviceQuery, EventsTimeWithTheSteadyClock) {
    cudaEvent_t start = nullptr, end = nullptr;
    ASSERT_EQ(cudaEventCreate(&start), cudaSuccess);
    ASSERT_EQ(cudaEventCreate(&end), cudaSuccess);
    float ms = -1.0f;
    // Events that were never recorded have no time stamp, so asking for the gap is a
    // resource-handle error and not zero.
    EXPECT_EQ(cudaEventElapsedTime(&ms, start, end), cudaErrorInvalidResourceHandle) << "not recorded";
    ASSERT_EQ(cudaEventRecord(start), cudaSuccess);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(cudaEventRecord(end), cudaSuccess);
    ASSERT_EQ(cudaEventSynchronize(end), cudaSuccess);
    ASSERT_EQ(cudaEventElapsedTime(&ms, start, end), cudaSuccess);
    EXPECT_GE(ms, 2.0f);
    EXPECT_EQ(cudaEventElapsedTime(nullptr, start, end), cudaErrorInvalidValue);
    // A pointer that is not a stream the layer made, here the address of ms, counts as a bad
    // handle.
    EXPECT_EQ(cudaEventRecord(start, reinterpret_cast<cudaStream_t>(&ms)), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaEventDestroy(start), cudaSuccess);
    // Destroying drops the handle, so a second destroy and a later record both see it as invalid.
    EXPECT_EQ(cudaEventDestroy(start), cudaErrorInvalidResourceHandle) << "destroyed twice";
    EXPECT_EQ(cudaEventRecord(start), cudaErrorInvalidResourceHandle);
    EXPECT_EQ(cudaEventDestroy(end), cudaSuccess);
}

// ScopedEnvironment puts KFX_CPU_THREADS back after the test. setCpuThreads(0) drops any explicit
// count, so that cpuThreads() reads the variable again.
TEST_F(DeviceQuery, WorkerCountComesFromTheEnvironment) {
    const kfxtest::ScopedEnvironment threads("KFX_CPU_THREADS");
    threads.unset();
    kfxsim::setCpuThreads(0);
    // With the variable unset, the count is every core and at least one. The bad values below fall
    // back to this.
    const int allCores = kfxsim::cpuThreads();
    EXPECT_GE(allCores, 1);
    struct Case {
        const char* value;
        int expected;
    };
    // Only plain positive counts are taken: "0", "-2", "many" and "100000" all fall back to
    // allCores.
    for (const Case& c : {Case{"1", 1}, Case{"3", 3}, Case{"0", allCores}, Case{"-2", allCores},
                          Case{"many", allCores}, Case{"100000", allCores}}) {
        threads.set(c.value);
        kfxsim::setCpuThreads(0);
        EXPECT_EQ(kfxsim::cpuThreads(), c.expected) << "KFX_CPU_THREADS=" << c.value;
    }
    // An explicit count overrides the environment. The fixture's TearDown sets it back to 0.
    kfxsim::setCpuThreads(5);
    EXPECT_EQ(kfxsim::cpuThreads(), 5);
}

} // namespace
