// Lists appended a run of elements per thread: every kept element listed once while the list holds them,
// the count of all kept when it does not, nothing written past the capacity, and each thread's elements in
// their order.
#include "solver/core/list_append.cuh"

#include "tests/cuda/device_test_support.h"

#include <algorithm>
#include <vector>

namespace {

using kfxtest::DeviceBuffer;

constexpr int kPerThread = 16;
constexpr int kBlockSize = 256;

// Keeps the elements whose value is odd and lists their values.
__global__ void listOddValues(const int* values, long long count, int* counter, int* list,
                              long long capacity) {
    const long long t = static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
    FluidCuda::appendKept<kPerThread>(
        t * kPerThread, count, counter, capacity, [&](long long e) { return values[e] % 2 != 0; },
        [&](long long entry, long long e) { list[entry] = values[e]; });
}

struct Listed {
    int counter;
    std::vector<int> list; // capacity entries and a guard of -1s past them
};

Listed listOdd(const std::vector<int>& values, long long capacity) {
    DeviceBuffer<int> in(values), counter(std::vector<int>{0});
    DeviceBuffer<int> list(std::vector<int>(static_cast<std::size_t>(capacity) + 64, -1));
    const long long threads = (static_cast<long long>(values.size()) + kPerThread - 1) / kPerThread;
    if (threads > 0)
        KFX_LAUNCH(listOddValues, static_cast<unsigned>((threads + kBlockSize - 1) / kBlockSize), kBlockSize)
    (in.get(), static_cast<long long>(values.size()), counter.get(), list.get(), capacity);
    EXPECT_EQ(cudaGetLastError(), cudaSuccess);
    return {counter.download()[0], list.download()};
}

class ListAppendTest : public kfxtest::DeviceTest {};

TEST_F(ListAppendTest, ListsEveryKeptElementOnceWithinTheCapacityAndCountsThemAll) {
    struct Case {
        int elements;
        int keepEvery; // element e is kept when e % keepEvery == 0
        long long capacity;
    };
    const Case cases[] = {
        {200000, 3, 200000}, // room for all, runs with several kept and none
        {200000, 1, 200000}, // every element kept
        {200000, 7, 1000},   // far more kept than listed
        {21, 2, 64},         // one partial run
        {0, 1, 8},           // nothing to look at
    };
    for (const Case& c : cases) {
        std::vector<int> values(static_cast<std::size_t>(c.elements));
        std::vector<int> kept;
        for (int e = 0; e < c.elements; ++e) {
            values[std::size_t(e)] = e % c.keepEvery == 0 ? 2 * e + 1 : 2 * e;
            if (e % c.keepEvery == 0) kept.push_back(2 * e + 1);
        }
        const Listed listed = listOdd(values, c.capacity);
        SCOPED_TRACE(testing::Message()
                     << c.elements << " elements, every " << c.keepEvery << " kept, capacity " << c.capacity);
        EXPECT_EQ(listed.counter, static_cast<int>(kept.size()));
        const std::size_t written = std::min(kept.size(), static_cast<std::size_t>(c.capacity));
        std::vector<int> entries(listed.list.begin(), listed.list.begin() + static_cast<long>(written));
        std::sort(entries.begin(), entries.end());
        EXPECT_TRUE(std::adjacent_find(entries.begin(), entries.end()) == entries.end())
            << "an element twice";
        EXPECT_TRUE(std::includes(kept.begin(), kept.end(), entries.begin(), entries.end()));
        EXPECT_TRUE(std::all_of(listed.list.begin() + static_cast<long>(written), listed.list.end(),
                                [](int v) { return v == -1; }))
            << "an entry written past the list or the capacity";
    }
}

// Whatever order the threads run in, a thread's kept elements take consecutive entries in element order:
// threads that run in order (one worker) list in element order.
TEST_F(ListAppendTest, AThreadsKeptElementsTakeConsecutiveEntriesInTheirOrder) {
    constexpr int elements = 50000;
    std::vector<int> values(elements);
    for (int e = 0; e < elements; ++e)
        values[std::size_t(e)] = (e * 7919) % 5 < 2 ? 2 * e + 1 : 2 * e;
    const Listed listed = listOdd(values, elements);
    std::vector<int> entryOf(elements, -1);
    for (int entry = 0; entry < listed.counter; ++entry)
        entryOf[std::size_t(listed.list[std::size_t(entry)] / 2)] = entry;
    for (int first = 0; first < elements; first += kPerThread) {
        int previous = -1;
        for (int e = first; e < std::min(first + kPerThread, elements); ++e) {
            if (values[std::size_t(e)] % 2 == 0) continue;
            ASSERT_GE(entryOf[std::size_t(e)], 0) << "element " << e << " not listed";
            if (previous >= 0) {
                EXPECT_EQ(entryOf[std::size_t(e)], previous + 1) << "element " << e;
            }
            previous = entryOf[std::size_t(e)];
        }
    }
}

} // namespace
