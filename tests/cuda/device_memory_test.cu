// Memory of the simulated device: accounting and injected failures, mapped host memory, and the range
// checks on copies, fills and symbol copies.
#include "tests/cuda/device_test_support.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr size_t megabyte = size_t(1) << 20;

using DeviceMemory = kfxtest::DeviceTest;

size_t freeMemory() {
    size_t freeBytes = 0, totalBytes = 0;
    EXPECT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), cudaSuccess);
    return freeBytes;
}

TEST_F(DeviceMemory, FreeMemoryFallsWithAllocationsAndReturns) {
    kfxsim::setDeviceMemory(64 * megabyte, 48 * megabyte);
    size_t freeBytes = 0, totalBytes = 0;
    ASSERT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), cudaSuccess);
    EXPECT_EQ(totalBytes, 64 * megabyte);
    EXPECT_EQ(freeBytes, 48 * megabyte);
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(cudaMalloc(&a, 10 * megabyte + 3), cudaSuccess);
    ASSERT_EQ(cudaMalloc(&b, 20 * megabyte), cudaSuccess);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 256, 0u);
    EXPECT_EQ(freeMemory(), 18 * megabyte - 3);
    EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 2u);
    EXPECT_EQ(kfxsim::liveAllocations().deviceBytes, 30 * megabyte + 3);
    void* tooBig = &a;
    EXPECT_EQ(cudaMalloc(&tooBig, 18 * megabyte - 2), cudaErrorMemoryAllocation);
    EXPECT_EQ(tooBig, nullptr);
    EXPECT_EQ(cudaGetLastError(), cudaErrorMemoryAllocation);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess) << "out of memory is not sticky";
    ASSERT_EQ(cudaFree(a), cudaSuccess);
    ASSERT_EQ(cudaFree(b), cudaSuccess);
    EXPECT_EQ(freeMemory(), 48 * megabyte);
}

TEST_F(DeviceMemory, NthAllocationFails) {
    kfxsim::failAllocation(3);
    void* blocks[5] = {};
    EXPECT_EQ(cudaMalloc(&blocks[0], 100), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&blocks[1], 100), cudaSuccess);
    EXPECT_EQ(cudaMalloc(&blocks[2], 100), cudaErrorMemoryAllocation);
    EXPECT_EQ(blocks[2], nullptr);
    EXPECT_EQ(cudaMalloc(&blocks[3], 100), cudaSuccess) << "only the n-th fails";
    EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 3u);
    for (void* p : blocks)
        EXPECT_EQ(cudaFree(p), cudaSuccess);
}

TEST_F(DeviceMemory, LeakIsReportedUntilFreed) {
    void* kept = nullptr;
    ASSERT_EQ(cudaMalloc(&kept, 4096), cudaSuccess);
    const kfxsim::LiveAllocations live = kfxsim::liveAllocations();
    EXPECT_EQ(live.deviceCount, 1u);
    EXPECT_EQ(live.deviceBytes, 4096u);
    ASSERT_EQ(cudaFree(kept), cudaSuccess);
    EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 0u);
}

TEST_F(DeviceMemory, FreeingWhatWasNotAllocatedIsRefused) {
    char* p = nullptr;
    ASSERT_EQ(cudaMalloc(&p, 512), cudaSuccess);
    EXPECT_EQ(cudaFree(p + 16), cudaErrorInvalidValue);
    int onStack = 0;
    EXPECT_EQ(cudaFree(&onStack), cudaErrorInvalidValue);
    EXPECT_EQ(cudaFree(p), cudaSuccess);
    EXPECT_EQ(cudaFree(p), cudaErrorInvalidValue) << "double free";
    EXPECT_EQ(cudaFree(nullptr), cudaSuccess);
    EXPECT_EQ(cudaMalloc(static_cast<void**>(nullptr), 16), cudaErrorInvalidValue);
    void* empty = &onStack;
    EXPECT_EQ(cudaMalloc(&empty, 0), cudaSuccess);
    EXPECT_EQ(empty, nullptr);
}

TEST_F(DeviceMemory, MappedHostMemoryIsSharedAndNotCountedAgainstTheDevice) {
    const size_t before = freeMemory();
    int* host = nullptr;
    ASSERT_EQ(cudaHostAlloc(&host, 1024 * sizeof(int), cudaHostAllocMapped), cudaSuccess);
    EXPECT_EQ(freeMemory(), before);
    EXPECT_EQ(kfxsim::liveAllocations().hostCount, 1u);
    int* onDevice = nullptr;
    ASSERT_EQ(cudaHostGetDevicePointer(&onDevice, host, 0), cudaSuccess);
    ASSERT_EQ(cudaMemset(onDevice, 0, 1024 * sizeof(int)), cudaSuccess);
    host[5] = 7;
    int seen = 0;
    ASSERT_EQ(cudaMemcpy(&seen, onDevice + 5, sizeof(int), cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(seen, 7);

    void* unmapped = nullptr;
    ASSERT_EQ(cudaHostAlloc(&unmapped, 64, cudaHostAllocDefault), cudaSuccess);
    void* dev = nullptr;
    EXPECT_EQ(cudaHostGetDevicePointer(&dev, unmapped, 0), cudaErrorInvalidValue);
    EXPECT_EQ(cudaHostGetDevicePointer(&dev, host, 1), cudaErrorInvalidValue);
    EXPECT_EQ(cudaHostAlloc(&dev, 64, 0x80), cudaErrorInvalidValue);
    EXPECT_EQ(cudaFree(host), cudaErrorInvalidValue) << "host memory is freed with cudaFreeHost";
    EXPECT_EQ(cudaFreeHost(host), cudaSuccess);
    EXPECT_EQ(cudaFreeHost(unmapped), cudaSuccess);
    EXPECT_EQ(cudaFreeHost(unmapped), cudaErrorInvalidValue);
}

// Copies and fills that leave the allocation they start in, or name no allocation where one is needed.
struct CopyCase {
    const char* name;
    ptrdiff_t dstOffset; // from the device buffer; negative: a host buffer
    ptrdiff_t srcOffset;
    size_t count;
    cudaMemcpyKind kind;
    cudaError_t expected;
};

class DeviceCopies : public kfxtest::DeviceTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(DeviceCopies, AreCheckedAgainstTheirAllocation) {
    const CopyCase& c = GetParam();
    constexpr size_t size = 1000;
    char* device = nullptr;
    ASSERT_EQ(cudaMalloc(&device, size), cudaSuccess);
    std::vector<char> host(4 * size, 'h');
    char* dst = c.dstOffset < 0 ? host.data() : device + c.dstOffset;
    const char* src = c.srcOffset < 0 ? host.data() : device + c.srcOffset;
    EXPECT_EQ(cudaMemcpy(dst, src, c.count, c.kind), c.expected);
    EXPECT_EQ(cudaFree(device), cudaSuccess);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceCopies,
    ::testing::Values(CopyCase{"UploadWhole", 0, -1, 1000, cudaMemcpyHostToDevice, cudaSuccess},
                      CopyCase{"UploadTail", 900, -1, 100, cudaMemcpyHostToDevice, cudaSuccess},
                      CopyCase{"UploadPastEnd", 900, -1, 101, cudaMemcpyHostToDevice, cudaErrorInvalidValue},
                      CopyCase{"UploadToHost", -1, -1, 10, cudaMemcpyHostToDevice, cudaErrorInvalidValue},
                      CopyCase{"DownloadPastEnd", -1, 1, 1000, cudaMemcpyDeviceToHost, cudaErrorInvalidValue},
                      CopyCase{"DownloadFromHost", -1, -1, 10, cudaMemcpyDeviceToHost, cudaErrorInvalidValue},
                      CopyCase{"DeviceToDevice", 0, 500, 500, cudaMemcpyDeviceToDevice, cudaSuccess},
                      CopyCase{"DefaultPastEnd", 0, -1, 1001, cudaMemcpyDefault, cudaErrorInvalidValue},
                      CopyCase{"DefaultHostToHost", -1, -1, 3000, cudaMemcpyDefault, cudaSuccess},
                      CopyCase{"NothingToCopy", 0, -1, 0, cudaMemcpyHostToDevice, cudaSuccess},
                      CopyCase{"BadDirection", 0, -1, 10, static_cast<cudaMemcpyKind>(9),
                               cudaErrorInvalidMemcpyDirection}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceMemory, CopiesRefuseNullPointersAndFillsStayInside) {
    char* device = nullptr;
    ASSERT_EQ(cudaMalloc(&device, 100), cudaSuccess);
    EXPECT_EQ(cudaMemcpy(device, nullptr, 10, cudaMemcpyHostToDevice), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpy(nullptr, device, 10, cudaMemcpyDeviceToHost), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemset(device + 50, 0xab, 50), cudaSuccess);
    EXPECT_EQ(cudaMemset(device + 50, 0xab, 51), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemset(nullptr, 0, 1), cudaErrorInvalidValue);
    unsigned char last = 0;
    ASSERT_EQ(cudaMemcpy(&last, device + 99, 1, cudaMemcpyDeviceToHost), cudaSuccess);
    EXPECT_EQ(last, 0xab);
    EXPECT_EQ(cudaFree(device), cudaSuccess);
}

// Fills and copies of a megabyte or more are shared out in pieces: every byte of a size that ends inside a
// piece, or just past the sharing size, is filled and copied, nothing beyond it is touched, and a copy
// between overlapping ranges of one allocation moves as memmove does.
TEST_F(DeviceMemory, LargeFillsAndCopiesReachEveryByteAndOverlapsMoveWhole) {
    for (const size_t count : {megabyte - 1, megabyte + 1, 3 * megabyte + 12345}) {
        SCOPED_TRACE(count);
        unsigned char* device = nullptr;
        ASSERT_EQ(cudaMalloc(&device, count + 64), cudaSuccess);
        ASSERT_EQ(cudaMemset(device, 0x11, count + 64), cudaSuccess);
        ASSERT_EQ(cudaMemset(device, 0xab, count), cudaSuccess);
        std::vector<unsigned char> seen(count + 64);
        ASSERT_EQ(cudaMemcpy(seen.data(), device, count + 64, cudaMemcpyDeviceToHost), cudaSuccess);
        EXPECT_EQ(std::count(seen.begin(), seen.begin() + std::ptrdiff_t(count), 0xab),
                  std::ptrdiff_t(count));
        EXPECT_EQ(std::count(seen.begin() + std::ptrdiff_t(count), seen.end(), 0x11), 64);

        std::vector<unsigned char> pattern(count);
        for (size_t i = 0; i < count; ++i)
            pattern[i] = static_cast<unsigned char>(i * 7 + i / 4099);
        ASSERT_EQ(cudaMemcpy(device, pattern.data(), count, cudaMemcpyHostToDevice), cudaSuccess);
        ASSERT_EQ(cudaMemcpy(device + 64, device, count, cudaMemcpyDeviceToDevice), cudaSuccess);
        ASSERT_EQ(cudaMemcpy(seen.data(), device, count + 64, cudaMemcpyDeviceToHost), cudaSuccess);
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), seen.begin() + 64)) << "moved up by 64 bytes";
        EXPECT_TRUE(std::equal(pattern.begin(), pattern.begin() + 64, seen.begin()));
        EXPECT_EQ(cudaFree(device), cudaSuccess);
    }
}

// Arrays of a grid's size start at different places within their pages, so that element i of one does not
// share its low address bits with element i of the next; each keeps cudaMalloc's alignment, every byte of
// each can be used, and freeing them, or resetting the device under them, gives back every byte.
TEST_F(DeviceMemory, LargeAllocationsStartAtDifferentPlacesInTheirPages) {
    constexpr int arrays = 16;
    const size_t before = freeMemory();
    std::vector<unsigned char*> device(arrays, nullptr);
    std::vector<std::uintptr_t> pageOffsets;
    for (int a = 0; a < arrays; ++a) {
        const size_t count = megabyte + size_t(a) * 4096;
        ASSERT_EQ(cudaMalloc(&device[a], count), cudaSuccess);
        const auto address = reinterpret_cast<std::uintptr_t>(device[a]);
        EXPECT_EQ(address % 256, 0u);
        pageOffsets.push_back(address % 4096);
        ASSERT_EQ(cudaMemset(device[a], a, count), cudaSuccess);
        unsigned char last = 0;
        ASSERT_EQ(cudaMemcpy(&last, device[a] + count - 1, 1, cudaMemcpyDeviceToHost), cudaSuccess);
        EXPECT_EQ(last, a);
    }
    std::sort(pageOffsets.begin(), pageOffsets.end());
    EXPECT_EQ(std::unique(pageOffsets.begin(), pageOffsets.end()) - pageOffsets.begin(), arrays);
    EXPECT_EQ(freeMemory(), before - arrays * megabyte - 4096 * (arrays - 1) * arrays / 2);
    for (int a = 0; a < arrays / 2; ++a)
        EXPECT_EQ(cudaFree(device[a]), cudaSuccess);
    EXPECT_EQ(cudaFree(device[arrays / 2] + 256), cudaErrorInvalidValue) << "not where it starts";
    kfxsim::resetDevice();
    EXPECT_EQ(kfxsim::liveAllocations().deviceCount, 0u);
    EXPECT_EQ(freeMemory(), before);
}

__constant__ float table[8];

TEST_F(DeviceMemory, SymbolCopiesAreBoundsChecked) {
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(cudaMemcpyToSymbol(table, values, sizeof(values)), cudaSuccess);
    EXPECT_EQ(cudaMemcpyToSymbol(table, values, 2 * sizeof(float), 6 * sizeof(float)), cudaSuccess);
    EXPECT_EQ(cudaMemcpyToSymbol(table, values, 2 * sizeof(float), 7 * sizeof(float)), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpyToSymbol(table, values, sizeof(values) + 1), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpyToSymbol(table, values, 4, SIZE_MAX), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpyToSymbol(table, values, 4, 0, cudaMemcpyDeviceToHost),
              cudaErrorInvalidMemcpyDirection);
    float back[8] = {};
    EXPECT_EQ(cudaMemcpyFromSymbol(back, table, sizeof(back)), cudaSuccess);
    EXPECT_EQ(back[6], 1.0f);
    EXPECT_EQ(back[7], 2.0f);
    EXPECT_EQ(cudaMemcpyFromSymbol(back, table, sizeof(float), 8 * sizeof(float)), cudaErrorInvalidValue);
    EXPECT_EQ(cudaMemcpyFromSymbol(back, table, 4, 0, cudaMemcpyHostToDevice),
              cudaErrorInvalidMemcpyDirection);
}

TEST_F(DeviceMemory, VramSizeComesFromTheEnvironment) {
    const kfxtest::ScopedEnvironment vram("KFX_SIM_VRAM_MB");
    struct Case {
        const char* value;
        size_t expectedMegabytes;
    };
    for (const Case& c : {Case{"512", 512}, Case{"abc", 8192}, Case{"-5", 8192}, Case{"0", 8192},
                          Case{"99999999999999999999", 8192}, Case{"", 8192}}) {
        vram.set(c.value);
        kfxsim::resetDevice();
        size_t freeBytes = 0, totalBytes = 0;
        ASSERT_EQ(cudaMemGetInfo(&freeBytes, &totalBytes), cudaSuccess);
        EXPECT_EQ(totalBytes, c.expectedMegabytes * megabyte) << "KFX_SIM_VRAM_MB=" << c.value;
        EXPECT_EQ(freeBytes, totalBytes);
    }
}

} // namespace
