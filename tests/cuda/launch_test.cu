// Launches: invalid configurations fail as on CUDA and run nothing, every thread of a 3-D grid runs once,
// also with launches from two host threads and changing worker counts, injected errors are sticky or
// returned once, kernel arithmetic rounds as host code at every block-loop level, one worker repeats.
#include "tests/cuda/device_test_support.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

using kfxtest::DeviceBuffer;
using kfxtest::deviceWord;

__global__ void countRuns(unsigned long long* runs) {
    atomicAdd(runs, 1ull);
}

// Records each thread's flattened index at its own slot, so a thread running twice or not at all shows.
__global__ void stampIndices(unsigned int* stamps, unsigned long long total) {
    const unsigned long long block =
        blockIdx.x + static_cast<unsigned long long>(gridDim.x) * (blockIdx.y + gridDim.y * blockIdx.z);
    const unsigned long long thread = threadIdx.x + blockDim.x * (threadIdx.y + blockDim.y * threadIdx.z);
    const unsigned long long slot = block * (blockDim.x * blockDim.y * blockDim.z) + thread;
    if (slot < total) atomicAdd(&stamps[slot], 1u);
}

struct LaunchShape {
    const char* name;
    dim3 grid;
    dim3 block;
};

class LaunchShapes : public kfxtest::DeviceTest, public ::testing::WithParamInterface<LaunchShape> {};

TEST_P(LaunchShapes, EveryThreadRunsOnce) {
    const LaunchShape& shape = GetParam();
    const unsigned long long total =
        1ull * shape.grid.x * shape.grid.y * shape.grid.z * shape.block.x * shape.block.y * shape.block.z;
    DeviceBuffer<unsigned int> stamps(std::vector<unsigned int>(total, 0));
    KFX_LAUNCH(stampIndices, shape.grid, shape.block)(stamps.get(), total);
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    const std::vector<unsigned int> s = stamps.download();
    EXPECT_EQ(std::count(s.begin(), s.end(), 1u), static_cast<long>(total));
}

INSTANTIATE_TEST_SUITE_P(Shapes, LaunchShapes,
                         ::testing::Values(LaunchShape{"OneThread", dim3(1), dim3(1)},
                                           LaunchShape{"Linear", dim3(1000), dim3(256)},
                                           LaunchShape{"Tiles", dim3(7, 5), dim3(16, 16)},
                                           LaunchShape{"Volume", dim3(3, 4, 5), dim3(8, 4, 2)},
                                           LaunchShape{"MaxBlock", dim3(3), dim3(1024)},
                                           LaunchShape{"TallGrid", dim3(2, 65535), dim3(2)},
                                           LaunchShape{"WideGrid", dim3(70000), dim3(1)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Launches of many sizes from two host threads at once, each checked for every thread running once, while
// the worker count changes between rounds.
using WorkerTeam = kfxtest::DeviceTest;

TEST_F(WorkerTeam, ConcurrentLaunchesRunEveryThreadOnce) {
    for (int workers : {2, 3, 8}) {
        kfxsim::setCpuThreads(workers);
        unsigned long long wrong[2] = {};
        auto launches = [&wrong](int host) {
            for (unsigned int k = 0; k < 40; ++k) {
                const unsigned int blocks = 1 + (k * 37 + host * 11) % 300;
                const unsigned long long total = blocks * 64ull;
                DeviceBuffer<unsigned int> stamps(std::vector<unsigned int>(total, 0));
                KFX_LAUNCH(stampIndices, blocks, 64)(stamps.get(), total);
                const std::vector<unsigned int> s = stamps.download();
                wrong[host] += total - std::count(s.begin(), s.end(), 1u);
            }
        };
        std::thread other(launches, 1);
        launches(0);
        other.join();
        EXPECT_EQ(wrong[0] + wrong[1], 0u) << workers << " workers";
        EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    }
    kfxsim::setCpuThreads(0);
}

class InvalidLaunch : public kfxtest::DeviceTest, public ::testing::WithParamInterface<LaunchShape> {};

TEST_P(InvalidLaunch, FailsWithInvalidConfigurationAndRunsNothing) {
    auto runs = deviceWord(0ull);
    KFX_LAUNCH(countRuns, GetParam().grid, GetParam().block)(runs.get());
    EXPECT_EQ(cudaPeekAtLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "a configuration error is not sticky";
    EXPECT_EQ(runs.download()[0], 0u);
    KFX_LAUNCH(countRuns, 2, 32)(runs.get());
    EXPECT_EQ(runs.download()[0], 64u);
}

INSTANTIATE_TEST_SUITE_P(Configurations, InvalidLaunch,
                         ::testing::Values(LaunchShape{"NoBlocks", dim3(0), dim3(256)},
                                           LaunchShape{"NoThreads", dim3(4), dim3(0)},
                                           LaunchShape{"ZeroGridDepth", dim3(4, 1, 0), dim3(32)},
                                           LaunchShape{"TooManyThreads", dim3(1), dim3(1025)},
                                           LaunchShape{"TooManyThreadsIn2D", dim3(1), dim3(64, 32)},
                                           LaunchShape{"BlockTooDeep", dim3(1), dim3(1, 1, 65)},
                                           LaunchShape{"GridTooTall", dim3(1, 65536), dim3(32)},
                                           LaunchShape{"GridTooDeep", dim3(1, 1, 65536), dim3(32)},
                                           LaunchShape{"GridTooWide", dim3(2147483648u), dim3(32)}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InjectedError {
    cudaError_t error;
    bool sticky;
};

class LaunchErrors : public kfxtest::DeviceTest, public ::testing::WithParamInterface<InjectedError> {};

TEST_P(LaunchErrors, InjectedErrorIsStickyOrReturnedOnce) {
    const auto [error, sticky] = GetParam();
    auto runs = deviceWord(0ull);
    kfxsim::raiseAtNextLaunch(error);
    KFX_LAUNCH(countRuns, 4, 256)(runs.get());
    EXPECT_EQ(cudaPeekAtLastError(), error);
    EXPECT_EQ(cudaGetLastError(), error);
    const cudaError_t later = sticky ? error : cudaSuccess;
    EXPECT_EQ(cudaGetLastError(), later);
    EXPECT_EQ(cudaDeviceSynchronize(), later);
    void* memory = nullptr;
    EXPECT_EQ(cudaMalloc(&memory, 64), later);
    EXPECT_EQ(cudaFree(memory), later);
    unsigned long long host = 0;
    EXPECT_EQ(cudaMemcpy(&host, runs.get(), sizeof(host), cudaMemcpyDeviceToHost), later);
    KFX_LAUNCH(countRuns, 1, 32)(runs.get());
    EXPECT_EQ(cudaGetLastError(), later);
    if (!sticky) {
        EXPECT_EQ(runs.download()[0], 32u) << "only the next launch fails";
    }
    size_t freeBytes = 0, totalBytes = 0;
    EXPECT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), later);
    // Device queries still answer, so the host can tell the user what happened.
    int count = 0;
    EXPECT_EQ(cudaGetDeviceCount(&count), cudaSuccess);
    kfxsim::resetDevice();
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "a reset clears even sticky errors";
}

INSTANTIATE_TEST_SUITE_P(Errors, LaunchErrors,
                         ::testing::Values(InjectedError{cudaErrorDevicesUnavailable, true},
                                           InjectedError{cudaErrorLaunchFailure, true},
                                           InjectedError{cudaErrorIllegalAddress, true},
                                           InjectedError{cudaErrorLaunchOutOfResources, false}),
                         [](const auto& info) { return std::string(cudaGetErrorName(info.param.error)); });

using LastError = kfxtest::DeviceTest;

TEST_F(LastError, IsKeptPerHostThread) {
    KFX_LAUNCH(countRuns, 0, 32)(nullptr);
    cudaError_t other = cudaErrorUnknown;
    std::thread([&] { other = cudaGetLastError(); }).join();
    EXPECT_EQ(other, cudaSuccess);
    EXPECT_EQ(cudaGetLastError(), cudaErrorInvalidConfiguration);
}

TEST_F(LastError, StickyErrorReachesEveryThread) {
    kfxsim::raiseAtNextLaunch(cudaErrorLaunchFailure);
    KFX_LAUNCH(countRuns, 1, 32)(nullptr);
    cudaError_t other = cudaSuccess;
    std::thread([&] { other = cudaDeviceSynchronize(); }).join();
    EXPECT_EQ(other, cudaErrorLaunchFailure);
}

// Products, sums, a quotient and a square root: what a fused multiply-add or a reciprocal estimate in a
// vectorised build would round differently.
__host__ __device__ __forceinline__ float mixedArithmetic(float a, float x, float y) {
    return (a * x + y) / (1.0f + x * x) + sqrtf(x) * y - a * y;
}

__global__ void mixedArithmeticKernel(float a, const float* x, float* y, long long count) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (i < count) y[i] = mixedArithmetic(a, x[i], y[i]);
}

// Every build of the block loop the machine can run (baseline, AVX2, AVX-512) rounds kernel arithmetic
// exactly as the same expression in host code: no fused multiply-add sneaks in.
using KernelArithmetic = kfxtest::DeviceTest;

TEST_F(KernelArithmetic, RoundsAsHostCodeDoesAtEveryBlockLoopLevel) {
    constexpr long long count = 10007;
    std::vector<float> x(count), y(count), expected(count);
    const float a = 1.0f / 3.0f;
    for (long long i = 0; i < count; ++i) {
        x[i] = 1.0f + static_cast<float>(i) / 7.0f;
        y[i] = -static_cast<float>(i % 101) / 9.0f;
        expected[i] = mixedArithmetic(a, x[i], y[i]);
    }
    for (int level = 0; level <= kfxsim::supportedBlockLoopLevel(); ++level) {
        kfxsim::setBlockLoopLevel(level);
        ASSERT_EQ(kfxsim::blockLoopLevel(), level);
        DeviceBuffer<float> deviceX(x);
        DeviceBuffer<float> deviceY(y);
        KFX_LAUNCH(mixedArithmeticKernel, (count + 255) / 256, 256)(a, deviceX.get(), deviceY.get(), count);
        EXPECT_EQ(deviceY.download(), expected) << "block-loop level " << level;
    }
    kfxsim::setBlockLoopLevel(kfxsim::supportedBlockLoopLevel() + 1);
    EXPECT_EQ(kfxsim::blockLoopLevel(), kfxsim::supportedBlockLoopLevel()) << "a level above the machine's";
    kfxsim::setBlockLoopLevel(-1);
    EXPECT_EQ(kfxsim::blockLoopLevel(), kfxsim::supportedBlockLoopLevel());
}

// Float sums whose rounding depends on the order of the additions: with one worker the order is fixed.
__global__ void orderSensitiveSums(const float* values, long long count, float* atomicSum, double* blockSum) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (i < count) atomicAdd(atomicSum, values[i]);
    kfxBlockAdd(blockSum, i < count ? static_cast<double>(values[i]) * 1e-3 : 0.0);
}

using Determinism = kfxtest::DeviceTest;

TEST_F(Determinism, OneWorkerIsBitIdenticalRunToRun) {
    kfxsim::setCpuThreads(1);
    constexpr long long count = 200003;
    std::vector<float> values(count);
    for (long long i = 0; i < count; ++i)
        values[i] = 1.0f / static_cast<float>(1 + (i * 7919) % 9973);
    DeviceBuffer<float> device(values);
    std::vector<std::pair<float, double>> results;
    for (int run = 0; run < 3; ++run) {
        // Under the GPU-fault mode each run starts again from the seed, so the shuffled order repeats too.
        kfxsim::setGpuFaults(kfxsim::gpuFaults());
        auto atomicSum = deviceWord(0.0f);
        auto blockSum = deviceWord(0.0);
        KFX_LAUNCH(orderSensitiveSums, (count + 255) / 256, 256)
        (device.get(), count, atomicSum.get(), blockSum.get());
        results.emplace_back(atomicSum.download()[0], blockSum.download()[0]);
    }
    for (const auto& [a, b] : results) {
        EXPECT_EQ(std::memcmp(&a, &results[0].first, sizeof(a)), 0);
        EXPECT_EQ(std::memcmp(&b, &results[0].second, sizeof(b)), 0);
    }
}

} // namespace
