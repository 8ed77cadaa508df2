// Atomics of every word type under contention from all workers: exact integer totals, exact extrema,
// and the floating-point max/min through the integer bit trick, negative values included.
#include "tests/cuda/device_test_support.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <type_traits>

namespace {

using kfxtest::DeviceBuffer;
using kfxtest::deviceWord;

// Enough blocks that every worker takes several chunks and all of them hit the same word.
constexpr long long threadCount = 1 << 20;
constexpr int blockSize = 256;
constexpr unsigned int blockCount = threadCount / blockSize;

__device__ __forceinline__ long long threadIndex() {
    return static_cast<long long>(blockIdx.x) * blockDim.x + threadIdx.x;
}

template <class T> __global__ void addOne(T* word) {
    atomicAdd(word, T(1));
}
template <class T> __global__ void subtractOne(T* word) {
    atomicSub(word, T(1));
}
template <class T> __global__ void addThroughCas(T* word) {
    T old = *word;
    for (;;) {
        const T seen = atomicCAS(word, old, old + 1);
        if (seen == old) return;
        old = seen;
    }
}
template <class T> __global__ void exchangeIndex(T* word, T* previous) {
    const long long i = threadIndex();
    previous[i] = atomicExch(word, static_cast<T>(i + 1));
}
// A permutation of the thread indices, shifted so that signed types see negatives.
template <class T> __device__ __forceinline__ T scrambled(long long i, long long shift) {
    return static_cast<T>((i * 7919) % threadCount - shift);
}
template <class T> __global__ void extrema(T* maximum, T* minimum, long long shift) {
    const T value = scrambled<T>(threadIndex(), shift);
    atomicMax(maximum, value);
    atomicMin(minimum, value);
}
template <class T> __global__ void setAndClearBits(T* ored, T* anded, T* xored) {
    using Bits = std::make_unsigned_t<T>;
    const T bit = static_cast<T>(Bits(1) << (threadIndex() % (8 * sizeof(T))));
    atomicOr(ored, bit);
    atomicAnd(anded, static_cast<T>(~bit));
    atomicXor(xored, bit);
}
__global__ void wrappingCounters(unsigned int* incremented, unsigned int* decremented, unsigned int limit) {
    atomicInc(incremented, limit);
    atomicDec(decremented, limit);
}

template <class T> class AtomicArithmetic : public kfxtest::DeviceTest {};
using ArithmeticTypes = ::testing::Types<int, unsigned int, unsigned long long, float, double>;
TYPED_TEST_SUITE(AtomicArithmetic, ArithmeticTypes);

// Float and double count exactly up to 2^24 and 2^53, far above the thread count.
TYPED_TEST(AtomicArithmetic, AddFromEveryThreadGivesExactTotal) {
    auto word = deviceWord<TypeParam>(TypeParam(5));
    KFX_LAUNCH(addOne<TypeParam>, blockCount, blockSize)(word.get());
    ASSERT_EQ(cudaGetLastError(), cudaSuccess);
    EXPECT_EQ(word.download()[0], TypeParam(threadCount + 5));
}

template <class T> class AtomicInteger : public kfxtest::DeviceTest {};
using IntegerTypes = ::testing::Types<int, unsigned int, unsigned long long>;
TYPED_TEST_SUITE(AtomicInteger, IntegerTypes);

TYPED_TEST(AtomicInteger, CompareAndSwapLoopCountsEveryThread) {
    auto word = deviceWord<TypeParam>(0);
    KFX_LAUNCH(addThroughCas<TypeParam>, blockCount, blockSize)(word.get());
    EXPECT_EQ(word.download()[0], TypeParam(threadCount));
}

TYPED_TEST(AtomicInteger, ExchangeHandsEveryValueOnExactlyOnce) {
    auto word = deviceWord<TypeParam>(0);
    DeviceBuffer<TypeParam> previous(threadCount);
    KFX_LAUNCH(exchangeIndex<TypeParam>, blockCount, blockSize)(word.get(), previous.get());
    std::vector<TypeParam> seen = previous.download();
    seen.push_back(word.download()[0]);
    std::sort(seen.begin(), seen.end());
    std::vector<TypeParam> expected(threadCount + 1);
    std::iota(expected.begin(), expected.end(), TypeParam(0));
    EXPECT_EQ(seen, expected);
}

TYPED_TEST(AtomicInteger, OrAndXorOfEveryBit) {
    constexpr auto allBits = static_cast<TypeParam>(~TypeParam(0));
    auto ored = deviceWord<TypeParam>(0);
    auto anded = deviceWord<TypeParam>(allBits);
    auto xored = deviceWord<TypeParam>(0);
    KFX_LAUNCH(setAndClearBits<TypeParam>, blockCount, blockSize)(ored.get(), anded.get(), xored.get());
    EXPECT_EQ(ored.download()[0], allBits);
    EXPECT_EQ(anded.download()[0], TypeParam(0));
    // Every bit is flipped threadCount / bits times, an even number.
    EXPECT_EQ(xored.download()[0], TypeParam(0));
}

template <class T> class AtomicExtrema : public kfxtest::DeviceTest {};
using ExtremaTypes = ::testing::Types<int, unsigned int, long long, unsigned long long>;
TYPED_TEST_SUITE(AtomicExtrema, ExtremaTypes);

TYPED_TEST(AtomicExtrema, MaxAndMinOverAllThreads) {
    const long long shift = std::is_signed_v<TypeParam> ? threadCount / 2 : 0;
    auto maximum = deviceWord<TypeParam>(std::numeric_limits<TypeParam>::lowest());
    auto minimum = deviceWord<TypeParam>(std::numeric_limits<TypeParam>::max());
    KFX_LAUNCH(extrema<TypeParam>, blockCount, blockSize)(maximum.get(), minimum.get(), shift);
    EXPECT_EQ(maximum.download()[0], static_cast<TypeParam>(threadCount - 1 - shift));
    EXPECT_EQ(minimum.download()[0], static_cast<TypeParam>(-shift));
}

using AtomicCounters = kfxtest::DeviceTest;

TEST_F(AtomicCounters, SubtractFromEveryThreadReachesZero) {
    auto signedWord = deviceWord<int>(threadCount);
    auto unsignedWord = deviceWord<unsigned int>(threadCount);
    KFX_LAUNCH(subtractOne<int>, blockCount, blockSize)(signedWord.get());
    KFX_LAUNCH(subtractOne<unsigned int>, blockCount, blockSize)(unsignedWord.get());
    EXPECT_EQ(signedWord.download()[0], 0);
    EXPECT_EQ(unsignedWord.download()[0], 0u);
}

TEST_F(AtomicCounters, IncAndDecWrapAtTheLimit) {
    constexpr unsigned int limit = 999;
    auto incremented = deviceWord<unsigned int>(0);
    auto decremented = deviceWord<unsigned int>(0);
    KFX_LAUNCH(wrappingCounters, blockCount, blockSize)(incremented.get(), decremented.get(), limit);
    EXPECT_EQ(incremented.download()[0], threadCount % (limit + 1));
    // From 0 the first step wraps to the limit, then counts down.
    EXPECT_EQ(decremented.download()[0], (limit + 1 - threadCount % (limit + 1)) % (limit + 1));
}

// kfxAtomicMax / kfxAtomicMin on floating-point words: values spread over all threads; a case per sign mix.
template <class T> __global__ void floatExtrema(const T* values, long long count, T* maximum, T* minimum) {
    const long long i = threadIndex();
    if (i >= count) return;
    kfxAtomicMax(maximum, values[i]);
    kfxAtomicMin(minimum, values[i]);
}

struct SignCase {
    const char* name;
    std::vector<double> pattern; // repeated over all threads
};

class FloatingExtrema : public kfxtest::DeviceTest, public ::testing::WithParamInterface<SignCase> {
protected:
    template <class T> void check() {
        const std::vector<double>& pattern = GetParam().pattern;
        std::vector<T> values(threadCount);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<T>(pattern[i * 7919 % pattern.size()]);
        DeviceBuffer<T> device(values);
        auto maximum = deviceWord<T>(-std::numeric_limits<T>::infinity());
        auto minimum = deviceWord<T>(std::numeric_limits<T>::infinity());
        KFX_LAUNCH(floatExtrema<T>, blockCount, blockSize)
        (device.get(), threadCount, maximum.get(), minimum.get());
        const T expectedMax = *std::max_element(values.begin(), values.end());
        const T expectedMin = *std::min_element(values.begin(), values.end());
        EXPECT_EQ(maximum.download()[0], expectedMax);
        EXPECT_EQ(minimum.download()[0], expectedMin);
    }
};

TEST_P(FloatingExtrema, Float) {
    check<float>();
}
TEST_P(FloatingExtrema, Double) {
    check<double>();
}

INSTANTIATE_TEST_SUITE_P(SignMixes, FloatingExtrema,
                         ::testing::Values(SignCase{"AllNegative", {-3.5, -0.25, -1e30, -7.0, -0.0625}},
                                           SignCase{"AllPositive", {3.5, 0.25, 1e30, 7.0, 1e-30}},
                                           SignCase{"Mixed", {-3.5, 0.25, -1e30, 7.0, -0.0625, 2.0}},
                                           SignCase{"NegativeZeroAboveNegatives", {-3.5, -0.0, -1e-30, -2.0}},
                                           SignCase{"SingleNegative", {-42.0}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
