// GPU-fault mode: a thread that skips a block reduction and a pointer the GPU cannot reach abort with the
// kernel's name, fresh allocations hold the NaN / -1 pattern, and the shuffled order changes nothing an
// order-independent kernel computes, repeats for a seed and follows the environment.
#include "platform/cuda/sample/sample_kernels.h"
#include "tests/cuda/device_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numeric>

namespace {

using kfxtest::DeviceBuffer;
using kfxtest::deviceWord;

kfxsim::GpuFaults allFaults(unsigned long long seed = 7) {
    return kfxsim::GpuFaults{true, true, true, true, seed};
}

class GpuFaultsTest : public kfxtest::DeviceTest {
protected:
    void SetUp() override {
        kfxtest::DeviceTest::SetUp();
        // The worker pool's threads may exist already: the child of a death test starts afresh instead.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        kfxsim::setCpuThreads(1);
        kfxsim::setGpuFaults(allFaults());
    }
};

// The out-of-range threads leave before the reduction: on a GPU the block waits for them forever.
__global__ void sumWithEarlyReturn(const double* values, long long count, double* total) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (i >= count) return;
    kfxBlockAdd(total, values[i]);
}

// Only some threads add their term to a second word.
__global__ void sumInABranch(const double* values, long long count, double* total, double* odd) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    const double term = i < count ? values[i] : 0.0;
    kfxBlockAdd(total, term);
    if (i % 2 == 1) kfxBlockAdd(odd, term);
}

TEST_F(GpuFaultsTest, AThreadThatSkipsABlockReductionAborts) {
    DeviceBuffer<double> values(std::vector<double>(300, 1.0));
    auto total = deviceWord(0.0);
    auto odd = deviceWord(0.0);
    EXPECT_DEATH(KFX_LAUNCH(sumWithEarlyReturn, 2, 256)(values.get(), 300ll, total.get()),
                 "KFX_GPU_FAULTS: kernel .*sumWithEarlyReturn: block \\(1,0,0\\).*every thread of a block "
                 "must make the same reductions");
    EXPECT_DEATH(
        KFX_LAUNCH(sumInABranch, 2, 256)(values.get(), 300ll, total.get(), odd.get()),
        "KFX_GPU_FAULTS: kernel .*sumInABranch: block \\(0,0,0\\).*every thread of a block must make "
        "the same reductions");
}

TEST_F(GpuFaultsTest, UniformReductionsPassWithEveryBlockShuffled) {
    std::vector<double> host(1000003);
    std::iota(host.begin(), host.end(), -500000.0);
    DeviceBuffer<double> values(host);
    auto total = deviceWord(0.0);
    ASSERT_EQ(kfxsample::sumValues(values.get(), static_cast<long long>(host.size()), total.get()),
              cudaSuccess);
    EXPECT_EQ(total.download()[0], std::accumulate(host.begin(), host.end(), 0.0));
}

__global__ void touch(float* values, int* flags) {
    if (values) values[threadIdx.x] += 1.0f;
    if (flags) flags[threadIdx.x] = 1;
}

// Each case makes the pointers of one launch; freeAfter releases what it allocated.
struct PointerCase {
    const char* name;
    bool faults;
    std::function<std::pair<float*, int*>(std::vector<void*>& deviceMemory, std::vector<void*>& hostMemory)>
        make;
};

void* deviceBlock(std::vector<void*>& owned, size_t bytes) {
    void* p = nullptr;
    EXPECT_EQ(cudaMalloc(&p, bytes), cudaSuccess);
    owned.push_back(p);
    return p;
}

void* hostBlock(std::vector<void*>& owned, size_t bytes, unsigned int flags) {
    void* p = nullptr;
    EXPECT_EQ(cudaHostAlloc(&p, bytes, flags), cudaSuccess);
    owned.push_back(p);
    return p;
}

std::vector<float> hostArray(64);
float hostGlobal[64];

class PointerArguments : public GpuFaultsTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerArguments, OnlyPointersTheDeviceCanReachPass) {
    std::vector<void*> deviceMemory, hostMemory;
    const auto [values, flags] = GetParam().make(deviceMemory, hostMemory);
    if (GetParam().faults)
        EXPECT_DEATH(KFX_LAUNCH(touch, 1, 32)(values, flags),
                     "KFX_GPU_FAULTS: kernel .*touch.*argument [12] .*no live device allocation");
    else
        KFX_LAUNCH(touch, 1, 32)(values, flags);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    for (void* p : deviceMemory)
        cudaFree(p);
    for (void* p : hostMemory)
        cudaFreeHost(p);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerArguments,
    ::testing::Values(
        PointerCase{"NullIsAnOptionalArray", false, [](auto&, auto&) { return std::pair<float*, int*>{}; }},
        PointerCase{"DeviceMemory", false,
                    [](auto& device, auto&) {
                        return std::pair{static_cast<float*>(deviceBlock(device, 256)),
                                         static_cast<int*>(deviceBlock(device, 256))};
                    }},
        PointerCase{"InsideAnAllocation", false,
                    [](auto& device, auto&) {
                        return std::pair{static_cast<float*>(deviceBlock(device, 1024)) + 100, nullptr};
                    }},
        PointerCase{
            "MappedHostMemory", false,
            [](auto&, auto& host) {
                return std::pair{static_cast<float*>(hostBlock(host, 256, cudaHostAllocMapped)), nullptr};
            }},
        PointerCase{"HostVector", true,
                    [](auto&, auto&) {
                        return std::pair{hostArray.data(), nullptr};
                    }},
        PointerCase{"HostGlobalBesideDeviceMemory", true,
                    [](auto& device, auto&) {
                        return std::pair{hostGlobal, static_cast<int*>(deviceBlock(device, 256))};
                    }},
        PointerCase{
            "PinnedButNotMapped", true,
            [](auto&, auto& host) {
                return std::pair{static_cast<float*>(hostBlock(host, 256, cudaHostAllocDefault)), nullptr};
            }},
        PointerCase{"PastTheEnd", true,
                    [](auto& device, auto&) {
                        return std::pair{static_cast<float*>(deviceBlock(device, 256)) + 64, nullptr};
                    }},
        PointerCase{"Freed", true,
                    [](auto&, auto&) {
                        void* p = nullptr;
                        EXPECT_EQ(cudaMalloc(&p, 256), cudaSuccess);
                        EXPECT_EQ(cudaFree(p), cudaSuccess);
                        return std::pair{static_cast<float*>(p), nullptr};
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

template <class T> std::vector<T> freshContents(unsigned int hostFlags) {
    std::vector<T> contents(100);
    void* memory = nullptr;
    if (hostFlags == ~0u) {
        EXPECT_EQ(cudaMalloc(&memory, contents.size() * sizeof(T)), cudaSuccess);
        EXPECT_EQ(cudaMemcpy(contents.data(), memory, contents.size() * sizeof(T), cudaMemcpyDeviceToHost),
                  cudaSuccess);
        cudaFree(memory);
    } else {
        EXPECT_EQ(cudaHostAlloc(&memory, contents.size() * sizeof(T), hostFlags), cudaSuccess);
        std::memcpy(contents.data(), memory, contents.size() * sizeof(T));
        cudaFreeHost(memory);
    }
    return contents;
}

TEST_F(GpuFaultsTest, FreshAllocationsHoldNaNsAndMinusOnes) {
    for (const unsigned int flags : {~0u, static_cast<unsigned int>(cudaHostAllocMapped),
                                     static_cast<unsigned int>(cudaHostAllocDefault)}) {
        for (float f : freshContents<float>(flags))
            EXPECT_TRUE(std::isnan(f)) << flags;
        for (double d : freshContents<double>(flags))
            EXPECT_TRUE(std::isnan(d)) << flags;
        for (int i : freshContents<int>(flags))
            EXPECT_EQ(i, -1) << flags;
        for (std::uint32_t u : freshContents<std::uint32_t>(flags))
            EXPECT_EQ(u, 0xFFFFFFFFu) << flags;
    }
}

// Each thread stamps the order it ran in: with one worker that is the order of the whole launch.
__global__ void stampOrder(unsigned int* order, unsigned int* clock) {
    const unsigned int i = blockIdx.x * blockDim.x + threadIdx.x;
    order[i] = atomicAdd(clock, 1u);
}

std::vector<unsigned int> runOrder() {
    DeviceBuffer<unsigned int> order(40 * 64);
    auto clock = deviceWord(0u);
    KFX_LAUNCH(stampOrder, 40, 64)(order.get(), clock.get());
    return order.download();
}

TEST_F(GpuFaultsTest, ShuffledOrderVisitsEveryThreadOnceAndRepeatsForItsSeed) {
    std::vector<unsigned int> identity(40 * 64);
    std::iota(identity.begin(), identity.end(), 0u);
    const std::vector<unsigned int> first = runOrder();
    const std::vector<unsigned int> second = runOrder();
    EXPECT_NE(first, identity);
    EXPECT_NE(first, second) << "each launch draws its own order";
    std::vector<unsigned int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, identity);
    // Threads of one block run together, whatever their order.
    for (unsigned int block = 0; block < 40; ++block) {
        const auto begin = first.begin() + block * 64;
        EXPECT_EQ(*std::max_element(begin, begin + 64) - *std::min_element(begin, begin + 64), 63u);
    }

    kfxsim::setGpuFaults(allFaults());
    EXPECT_EQ(runOrder(), first) << "the same seed gives the same orders";
    kfxsim::setGpuFaults(allFaults(8));
    EXPECT_NE(runOrder(), first);
    kfxsim::GpuFaults fixed = allFaults();
    fixed.shuffleOrder = false;
    kfxsim::setGpuFaults(fixed);
    EXPECT_EQ(runOrder(), identity);
}

TEST_F(GpuFaultsTest, ShuffledLaunchesOnEveryWorkerGiveOrderIndependentResults) {
    kfxsim::setCpuThreads(0);
    constexpr int width = 100, height = 37;
    DeviceBuffer<int> hits(std::vector<int>(width * height, 0));
    auto cells = deviceWord(0ull);
    for (int run = 0; run < 3; ++run)
        ASSERT_EQ(kfxsample::visitField(hits.get(), width, height, cells.get()), cudaSuccess);
    EXPECT_EQ(hits.download(), std::vector<int>(width * height, 3));
    EXPECT_EQ(cells.download()[0], 3ull * width * height);
}

struct EnvironmentCase {
    const char* name;
    const char* mode;
    const char* seed;
    bool on;
    unsigned long long expectedSeed;
};

class GpuFaultsEnvironment : public kfxtest::DeviceTest,
                             public ::testing::WithParamInterface<EnvironmentCase> {};

TEST_P(GpuFaultsEnvironment, SwitchesFollowTheVariables) {
    const kfxtest::ScopedEnvironment mode("KFX_GPU_FAULTS");
    const kfxtest::ScopedEnvironment seed("KFX_GPU_FAULTS_SEED");
    const EnvironmentCase& c = GetParam();
    c.mode ? mode.set(c.mode) : mode.unset();
    c.seed ? seed.set(c.seed) : seed.unset();
    kfxsim::resetDevice();
    const kfxsim::GpuFaults faults = kfxsim::gpuFaults();
    EXPECT_EQ(faults.shuffleOrder, c.on);
    EXPECT_EQ(faults.poisonAllocations, c.on);
    EXPECT_EQ(faults.checkPointerArguments, c.on);
    EXPECT_EQ(faults.checkBlockReductions, c.on);
    EXPECT_EQ(faults.seed, c.expectedSeed);
}

INSTANTIATE_TEST_SUITE_P(Variables, GpuFaultsEnvironment,
                         ::testing::Values(EnvironmentCase{"Unset", nullptr, nullptr, false, 1},
                                           EnvironmentCase{"On", "1", nullptr, true, 1},
                                           EnvironmentCase{"Off", "0", "5", false, 5},
                                           EnvironmentCase{"OnWithSeed", "1", "123456789012", true,
                                                           123456789012},
                                           EnvironmentCase{"UnknownModeIsOff", "yes", nullptr, false, 1},
                                           EnvironmentCase{"BadSeedIsTheDefault", "1", "12x", true, 1},
                                           EnvironmentCase{"NegativeSeedIsTheDefault", "1", "-3", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
