// The sample kernel file's atomic append and constant table, run through the CPU execution layer.
#include "platform/cuda/sample/sample_kernels.h"
#include "tests/cuda/device_test_support.h"

#include <algorithm>

namespace {

using kfxtest::DeviceBuffer;
using kfxtest::deviceWord;

using SampleKernels = kfxtest::DeviceTest;

// (i * 37) % 101 walks through every value 0..100 once in each run of 101 indices, because 37 and
// 101 share no factor. The values 81..100, 20 of each 101, are the matches.
TEST_F(SampleKernels, AtomicAppendCollectsEveryMatchOnce) {
    constexpr long long count = 300001;
    std::vector<float> values(count);
    std::vector<long long> expected;
    for (long long i = 0; i < count; ++i) {
        values[i] = static_cast<float>((i * 37) % 101);
        if (values[i] > 80.0f) expected.push_back(i);
    }
    DeviceBuffer<float> device(values);
    DeviceBuffer<long long> indices(count);
    auto appended = deviceWord(0ull);
    ASSERT_EQ(kfxsample::appendAbove(device.get(), count, 80.0f, indices.get(), appended.get()), cudaSuccess);
    const unsigned long long found = appended.download()[0];
    ASSERT_EQ(found, expected.size());
    std::vector<long long> got = indices.download();
    // Entries land in whatever order the atomic counter handed out slots. So only the first
    // `found` entries are kept, and they are sorted before comparing.
    got.resize(found);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// Indices outside 0..3 still get a weight from the four-entry table. The expected output fits
// taking the low two bits: 4 → 0.5, 7 → 8, -1 → 8, 1000001 → -1.
TEST_F(SampleKernels, ConstantTableReachesTheKernel) {
    const float weights[4] = {0.5f, -1.0f, 2.0f, 8.0f};
    ASSERT_EQ(kfxsample::setClassWeights(weights), cudaSuccess);
    const std::vector<int> classes = {0, 1, 2, 3, 4, 7, -1, 1000001};
    DeviceBuffer<int> device(classes);
    DeviceBuffer<float> weighted(classes.size());
    ASSERT_EQ(kfxsample::weighClasses(device.get(), static_cast<long long>(classes.size()), weighted.get()),
              cudaSuccess);
    EXPECT_EQ(weighted.download(), (std::vector<float>{0.5f, -1.0f, 2.0f, 8.0f, 0.5f, 8.0f, 8.0f, -1.0f}));
}

} // namespace
