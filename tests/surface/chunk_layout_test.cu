// Outputs laid out in chunks: every kept element's output in element order across the launches of 64,000,000
// elements, the total of all, nothing for no elements, and -1 with nothing written when the device refuses
// the scratch.
#include "surface/mesher/chunk_layout.cuh"

#include "tests/cuda/device_test_support.h"

#include <numeric>
#include <vector>

namespace {

using kfxtest::DeviceBuffer;

// The elements a chunk keeps: every `stride`-th.
__device__ bool kept(long long element, long long stride) {
    return element % stride == 0;
}

template <int Chunk>
__global__ void countKept(long long first, long long count, long long stride, std::int32_t* chunkCounts) {
    long long begin, end;
    if (!FluidCuda::chunkOfThread<Chunk>(first, count, begin, end)) return;
    std::int32_t outputs = 0;
    for (long long element = begin; element < end; ++element)
        outputs += kept(element, stride) ? 1 : 0;
    chunkCounts[FluidCuda::threadIndex()] = outputs;
}

template <int Chunk>
__global__ void writeKept(long long first, long long count, long long stride, const std::int32_t* chunkStart,
                          long long base, long long* out) {
    long long begin, end;
    if (!FluidCuda::chunkOfThread<Chunk>(first, count, begin, end)) return;
    long long at = base + chunkStart[FluidCuda::threadIndex()];
    for (long long element = begin; element < end; ++element)
        if (kept(element, stride)) out[at++] = element;
}

// Lays out every stride-th of `count` elements; the total and what was written.
std::pair<long long, std::vector<long long>> layOut(long long count, long long stride) {
    const long long expected = count > 0 ? (count - 1) / stride + 1 : 0;
    DeviceBuffer<long long> out(std::vector<long long>(static_cast<std::size_t>(expected) + 1, -1));
    const long long total = FluidCuda::layOutInChunks(
        count,
        [&](long long first, long long elements, std::int32_t* chunkCounts) {
            FluidCuda::launchChunks(elements, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(countKept<decltype(chunk)::value>, blocks, threads)
                (first, elements, stride, chunkCounts);
            });
        },
        [&](long long first, long long elements, const std::int32_t* chunkStart, long long base) {
            FluidCuda::launchChunks(elements, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(writeKept<decltype(chunk)::value>, blocks, threads)
                (first, elements, stride, chunkStart, base, out.get());
            });
        });
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    return {total, out.download()};
}

} // namespace

class ChunkLayoutTest : public kfxtest::DeviceTest {};

TEST_F(ChunkLayoutTest, LaysOutEveryOutputInElementOrderAcrossLaunches) {
    struct Case {
        const char* name;
        long long count, stride;
    };
    const Case cases[] = {
        {"a few elements, every one kept", 5, 1},
        {"one chunk and a part", 45, 2},
        {"more elements than one launch takes (64,000,000 in lanes)", 130000003, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [total, out] = layOut(c.count, c.stride);
        std::vector<long long> expected(static_cast<std::size_t>((c.count - 1) / c.stride + 1));
        for (std::size_t n = 0; n < expected.size(); ++n)
            expected[n] = static_cast<long long>(n) * c.stride;
        expected.push_back(-1); // the guard past the last output stays
        EXPECT_EQ(total, static_cast<long long>(expected.size()) - 1);
        EXPECT_EQ(out, expected);
    }
}

TEST_F(ChunkLayoutTest, NoElementsLayOutNothingAndARefusedScratchLaysOutNone) {
    EXPECT_EQ(layOut(0, 1).first, 0);
    kfxsim::failAllocation(2);
    const auto [total, out] = layOut(100, 1);
    kfxsim::failAllocation(0);
    EXPECT_EQ(total, -1);
    EXPECT_EQ(out, std::vector<long long>(101, -1)) << "nothing written";
}
