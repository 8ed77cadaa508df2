// CPU execution layer: KFX_LAUNCH and the per-block accumulators behind kfxBlockAdd / kfxBlockMax.
// The worker pool (libkfxcuda.so) hands each worker chunks of blocks; the block loop below is inlined per
// kernel.
#pragma once

#include "platform/cuda/kfx_cpu_types.h"
#include "platform/cuda/kfx_cuda_api.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace kfxcuda {

// A block's total for one global word, kept until the block ends. flush is the typed atomic that moves
// the total to the word and also tells add from max.
struct BlockTotal {
    void* target;
    void (*flush)(BlockTotal&);
    union {
        int i;
        unsigned int u;
        unsigned long long ull;
        float f;
        double d;
    };
    template <class T> T& value() {
        if constexpr (std::is_same_v<T, int>)
            return i;
        else if constexpr (std::is_same_v<T, unsigned int>)
            return u;
        else if constexpr (std::is_same_v<T, unsigned long long>)
            return ull;
        else if constexpr (std::is_same_v<T, float>)
            return f;
        else if constexpr (std::is_same_v<T, double>)
            return d;
        else
            static_assert(!sizeof(T),
                          "block reductions take int, unsigned, unsigned long long, float or double");
    }
};

// The running totals of the block a worker is executing. More distinct words than slots in one block
// only costs extra atomics: the oldest totals are flushed early, which keeps every sum exact.
class BlockTotals {
public:
    template <class T, void (*Flush)(BlockTotal&), class Combine>
    void accumulate(T* target, T term, Combine combine) {
        for (int k = 0; k < count_; ++k) {
            if (slots_[k].target == target && slots_[k].flush == Flush) {
                slots_[k].value<T>() = combine(slots_[k].value<T>(), term);
                return;
            }
        }
        if (count_ == capacity) flush();
        BlockTotal& slot = slots_[count_++];
        slot.target = target;
        slot.flush = Flush;
        slot.value<T>() = term;
    }
    void flush() {
        for (int k = 0; k < count_; ++k)
            slots_[k].flush(slots_[k]);
        count_ = 0;
    }

private:
    static constexpr int capacity = 8;
    BlockTotal slots_[capacity];
    int count_ = 0;
};

// Initial-exec TLS keeps every read a single fs-relative load.
extern KFX_CUDA_API __thread __attribute__((tls_model("initial-exec"))) BlockTotals* currentBlockTotals;

// The blocks [firstBlock, endBlock) of a launch, numbered x fastest, then y, then z.
struct BlockRange {
    dim3 grid;
    dim3 block;
    unsigned long long firstBlock;
    unsigned long long endBlock;
};
using BlockRunner = void (*)(const void* arguments, const BlockRange& range);

// Checks the launch and the device state, then runs every block through run (on the calling thread
// when one chunk covers the grid). A failed launch runs nothing and leaves its error as the last error.
KFX_CUDA_API void launch(dim3 grid, dim3 block, BlockRunner run, const void* arguments);

// Every kernel's block loop is built twice, for baseline x86-64 and for AVX-512, and picked once at load
// time: masked vector loads and stores let the compiler run a bounds-checked kernel body on 16 threads at
// once. Code using this layer compiles without contraction (-ffp-contract=off), so both compute the same
// IEEE operations as host code and their results are identical.
// KFX_BASELINE_BLOCK_LOOPS keeps only the baseline build (the benchmark measures it on its own).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(KFX_BASELINE_BLOCK_LOOPS)
#define KFX_BLOCK_LOOP_CLONES __attribute__((target_clones("default", "arch=x86-64-v4")))
#else
#define KFX_BLOCK_LOOP_CLONES
#endif

template <auto Kernel, class Arguments>
KFX_BLOCK_LOOP_CLONES void runBlocks(const void* packed, const BlockRange& range) {
    // A private copy: the kernel's stores cannot alias it, so its fields stay in registers.
    Arguments arguments = *static_cast<const Arguments*>(packed);
    BlockTotals totals;
    currentBlockTotals = &totals;
    gridDim = range.grid;
    blockDim = range.block;
    // The first block's coordinates are divided out once; the rest step like an odometer.
    const unsigned long long gridXY = static_cast<unsigned long long>(range.grid.x) * range.grid.y;
    blockIdx = uint3{static_cast<unsigned int>(range.firstBlock % range.grid.x),
                     static_cast<unsigned int>(range.firstBlock / range.grid.x % range.grid.y),
                     static_cast<unsigned int>(range.firstBlock / gridXY)};
    for (unsigned long long b = range.firstBlock; b < range.endBlock; ++b) {
        // Each loop writes only its own component; the compiler sinks the stores out of the innermost
        // loop, which unrolling then turns into straight runs of the kernel's body.
        for (unsigned int z = 0; z < range.block.z; ++z) {
            threadIdx.z = z;
            for (unsigned int y = 0; y < range.block.y; ++y) {
                threadIdx.y = y;
#pragma GCC unroll 8
                for (unsigned int x = 0; x < range.block.x; ++x) {
                    threadIdx.x = x;
                    std::apply(Kernel, arguments);
                }
            }
        }
        totals.flush();
        if (++blockIdx.x == range.grid.x) {
            blockIdx.x = 0;
            if (++blockIdx.y == range.grid.y) {
                blockIdx.y = 0;
                ++blockIdx.z;
            }
        }
    }
    currentBlockTotals = nullptr;
}

template <class Kernel> struct KernelParameters;
template <class... Parameters> struct KernelParameters<void (*)(Parameters...)> {
    static_assert((!std::is_reference_v<Parameters> && ...),
                  "kernel parameters are copies of the launch arguments: pass by value");
    using type = std::tuple<Parameters...>;
};

// The arguments convert to the kernel's parameter types when the launch is made, as with <<< >>>.
template <auto Kernel> class Launch {
public:
    Launch(dim3 grid, dim3 block) : grid_(grid), block_(block) {}
    template <class... Arguments> void operator()(Arguments&&... arguments) const {
        using Packed = typename KernelParameters<decltype(Kernel)>::type;
        const Packed packed{std::forward<Arguments>(arguments)...};
        launch(grid_, block_, &runBlocks<Kernel, Packed>, &packed);
    }

private:
    dim3 grid_;
    dim3 block_;
};

} // namespace kfxcuda

#define KFX_LAUNCH(kernel, blocks, threads) ::kfxcuda::Launch<&kernel>((blocks), (threads))
