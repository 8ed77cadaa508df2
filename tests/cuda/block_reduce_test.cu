// Block reductions: totals over counts that are not multiples of the block size equal the host's,
// out-of-range threads add nothing, each block's partial reaches its own word, many words per block stay
// exact, and 2-D 16×16 launches cover every cell once.
#include "platform/cuda/sample/sample_kernels.h"
#include "tests/cuda/device_test_support.h"

#include <algorithm>
#include <cfloat>

namespace {

using kfxtest::DeviceBuffer;
using kfxtest::deviceWord;

class BlockSum : public kfxtest::DeviceTest, public ::testing::WithParamInterface<long long> {};

// Integer-valued terms: the double sum is exact in any order, so it must equal the host sum exactly.
TEST_P(BlockSum, EqualsHostSum) {
    const long long count = GetParam();
    std::vector<double> values(count);
    for (long long i = 0; i < count; ++i)
        values[i] = static_cast<double>(i % 1000 - 300);
    double hostSum = 0;
    for (double v : values)
        hostSum += v;
    DeviceBuffer<double> device(values);
    auto total = deviceWord(0.5);
    ASSERT_EQ(kfxsample::sumValues(device.get(), count, total.get()), cudaSuccess);
    EXPECT_EQ(total.download()[0], hostSum + 0.5);
}

TEST_P(BlockSum, MaxOfNegativesIgnoresNeutralTerms) {
    const long long count = GetParam();
    std::vector<float> values(count);
    for (long long i = 0; i < count; ++i)
        values[i] = -1.0f - static_cast<float>((i * 7919) % 4093);
    DeviceBuffer<float> device(values);
    auto maximum = deviceWord(-FLT_MAX);
    ASSERT_EQ(kfxsample::maxValues(device.get(), count, maximum.get()), cudaSuccess);
    EXPECT_EQ(maximum.download()[0], *std::max_element(values.begin(), values.end()));
}

// More words than a worker keeps per block.
constexpr int wordCount = 11;

// Each block's total into its own word of each of more rows than a worker keeps per block (so totals are
// flushed early and must add up), for sums taken afterwards in block order.
__global__ void blockPartials(const double* values, long long count, double* partials) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    for (int w = 0; w < wordCount; ++w)
        kfxBlockPartial(partials + static_cast<long long>(w) * gridDim.x + blockIdx.x,
                        i < count ? values[i] * (w + 1) : 0.0);
}

TEST_P(BlockSum, PartialsHoldEachBlocksOwnTotal) {
    const long long count = GetParam();
    const long long blocks = (count + 255) / 256;
    std::vector<double> values(count);
    for (long long i = 0; i < count; ++i)
        values[i] = static_cast<double>(i % 1000 - 300);
    DeviceBuffer<double> device(values);
    DeviceBuffer<double> partials(std::vector<double>(static_cast<std::size_t>(wordCount * blocks), 0.0));
    KFX_LAUNCH(blockPartials, blocks, 256)(device.get(), count, partials.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    const auto words = partials.download();
    for (int w = 0; w < wordCount; ++w)
        for (long long b = 0; b < blocks; ++b) {
            double expected = 0.0;
            for (long long i = b * 256; i < std::min(count, (b + 1) * 256); ++i)
                expected += values[i] * (w + 1);
            ASSERT_EQ(words[static_cast<std::size_t>(w * blocks + b)], expected)
                << "row " << w << ", block " << b;
        }
}

INSTANTIATE_TEST_SUITE_P(Counts, BlockSum, ::testing::Values(1, 255, 256, 257, 1000003),
                         [](const auto& info) { return "Count" + std::to_string(info.param); });

// Each thread feeds wordCount words, in every type, with sums and maxima.
__global__ void manyWords(long long count, unsigned long long* counts, int* signedSums, double* sums,
                          float* maxima, unsigned int* unsignedMaxima) {
    const long long i = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    const bool inside = i < count;
    for (int w = 0; w < wordCount; ++w) {
        kfxBlockAdd(&counts[w], inside ? 1ull : 0ull);
        kfxBlockAdd(&signedSums[w], inside ? static_cast<int>(i % 7) - 3 - w : 0);
        kfxBlockAdd(&sums[w], inside ? 0.5 * w : 0.0);
        kfxBlockMax(&maxima[w], inside ? -static_cast<float>(i + w) : -FLT_MAX);
        kfxBlockMax(&unsignedMaxima[w], inside ? static_cast<unsigned int>(i * w) : 0u);
    }
}

using BlockWords = kfxtest::DeviceTest;

TEST_F(BlockWords, ManyWordsPerBlockStayExact) {
    constexpr long long count = 100003;
    DeviceBuffer<unsigned long long> counts(std::vector<unsigned long long>(wordCount, 0));
    DeviceBuffer<int> signedSums(std::vector<int>(wordCount, 0));
    DeviceBuffer<double> sums(std::vector<double>(wordCount, 0.0));
    DeviceBuffer<float> maxima(std::vector<float>(wordCount, -FLT_MAX));
    DeviceBuffer<unsigned int> unsignedMaxima(std::vector<unsigned int>(wordCount, 0));
    KFX_LAUNCH(manyWords, (count + 255) / 256, 256)
    (count, counts.get(), signedSums.get(), sums.get(), maxima.get(), unsignedMaxima.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);

    long long residueSum = 0;
    for (long long i = 0; i < count; ++i)
        residueSum += i % 7 - 3;
    const auto c = counts.download();
    const auto s = signedSums.download();
    const auto d = sums.download();
    const auto m = maxima.download();
    const auto u = unsignedMaxima.download();
    for (int w = 0; w < wordCount; ++w) {
        EXPECT_EQ(c[w], static_cast<unsigned long long>(count)) << "word " << w;
        EXPECT_EQ(s[w], residueSum - w * count) << "word " << w;
        EXPECT_EQ(d[w], 0.5 * w * count) << "word " << w;
        EXPECT_EQ(m[w], -static_cast<float>(w)) << "word " << w;
        EXPECT_EQ(u[w], static_cast<unsigned int>((count - 1) * w)) << "word " << w;
    }
}

struct FieldSize {
    int width;
    int height;
};

class TileLaunch : public kfxtest::DeviceTest, public ::testing::WithParamInterface<FieldSize> {};

TEST_P(TileLaunch, CoversEveryCellOnce) {
    const auto [width, height] = GetParam();
    DeviceBuffer<int> hits(std::vector<int>(static_cast<size_t>(width) * height, 0));
    auto cells = deviceWord(0ull);
    ASSERT_EQ(kfxsample::visitField(hits.get(), width, height, cells.get()), cudaSuccess);
    const std::vector<int> h = hits.download();
    EXPECT_EQ(std::count(h.begin(), h.end(), 1), static_cast<long>(h.size()));
    EXPECT_EQ(cells.download()[0], static_cast<unsigned long long>(width) * height);
}

INSTANTIATE_TEST_SUITE_P(Fields, TileLaunch,
                         ::testing::Values(FieldSize{1, 1}, FieldSize{16, 16}, FieldSize{17, 15},
                                           FieldSize{15, 33}, FieldSize{100, 37}, FieldSize{512, 300}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
