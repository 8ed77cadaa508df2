// CPU execution layer: KFX_LAUNCH and the per-block accumulators behind kfxBlockAdd / kfxBlockMax.
// The worker pool (libkfxcuda.so) hands each worker chunks of blocks; the block loop below is inlined per
// kernel.
#pragma once

#include "platform/cuda/kfx_cpu_types.h"
#include "platform/cuda/kfx_cuda_api.h"

#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace kfxcuda {

// GPU-fault mode: the block reductions each thread of a block makes, in order. The first thread to run
// sets the sequence the others must repeat; a difference (a thread that returned early, or took a branch
// around a reduction) would deadlock or lose terms on a GPU and aborts here.
class KFX_CUDA_API ReductionLog {
public:
    explicit ReductionLog(const char* kernelSignature) : kernel_(kernelSignature) {}
    void beginBlock(uint3 block);
    void beginThread(uint3 thread) {
        thread_ = thread;
        position_ = 0;
    }
    void record(const void* target, const void* operation);
    void endThread();

private:
    [[noreturn]] void fault(const char* what) const;
    const char* kernel_;
    uint3 block_{};
    uint3 thread_{};
    std::vector<std::pair<const void*, const void*>> sequence_;
    size_t position_ = 0;
    bool firstThread_ = true;
};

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
        if (log != nullptr) [[unlikely]]
            log->record(target, reinterpret_cast<const void*>(Flush));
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
    ReductionLog* log = nullptr; // GPU-fault mode only

private:
    static constexpr int capacity = 8;
    BlockTotal slots_[capacity];
    int count_ = 0;
};

// Initial-exec TLS keeps every read a single fs-relative load.
extern KFX_CUDA_API __thread __attribute__((tls_model("initial-exec"))) BlockTotals* currentBlockTotals;

// The blocks [firstBlock, endBlock) of a launch, numbered x fastest, then y, then z. In GPU-fault mode the
// range counts positions in blockOrder, and each block runs its threads (numbered likewise) in threadOrder.
struct BlockRange {
    dim3 grid;
    dim3 block;
    unsigned long long firstBlock;
    unsigned long long endBlock;
    const unsigned long long* blockOrder;
    const unsigned int* threadOrder;
    bool checkReductions;
};
using BlockRunner = void (*)(const void* arguments, const BlockRange& range);

// The instruction sets the block loops are built for: baseline x86-64, x86-64-v3 (AVX2, FMA, BMI2) and
// x86-64-v4 (AVX-512). The layer picks the highest the processor supports once, when it is loaded.
enum BlockLoopLevel { blockLoopBaseline = 0, blockLoopAvx2 = 1, blockLoopAvx512 = 2, blockLoopLevels = 3 };

// What the layer knows of one kernel: its fast block loop per level, the loop of the GPU-fault mode, its
// name and its pointer arguments (pointers[i] is argument i when that is a pointer to data, else null).
constexpr int maxKernelParameters = 64;
struct KernelEntry {
    BlockRunner run[blockLoopLevels];
    BlockRunner runInFaultMode;
    const char* signature;
    void (*pointerArguments)(const void* arguments, const void** pointers);
    int parameterCount;
};

// Checks the launch and the device state, then runs every block through the kernel's loop (on the calling
// thread when one chunk covers the grid). A failed launch runs nothing and leaves its error as the last
// error.
KFX_CUDA_API void launch(dim3 grid, dim3 block, const KernelEntry& kernel, const void* arguments);

// Whether the passes launch in the card's shapes, one thread per element in blocks of 256, rather than in
// the lane-shaped variants this layer carries for a few of them (solver/core/launch_shape.h):
// KFX_GPU_SHAPES=1 at process start, or kfxsim::setGpuShapes.
KFX_CUDA_API bool gpuShapes();

// Every kernel's block loop is built once per level with the kernel inlined into it (kernels are
// always-inline in this flavour), so the kernel's body is compiled for the level too: masked vector loads and
// stores let the compiler run a bounds-checked kernel body on 8 or 16 threads at once. Code using this layer
// compiles without contraction (-ffp-contract=off), so every level computes the same IEEE operations as host
// code and their results are identical.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KFX_BLOCK_LOOP_TARGET(isa) __attribute__((target(isa)))
#else
#define KFX_BLOCK_LOOP_TARGET(isa)
#endif

template <auto Kernel, class Arguments>
__attribute__((always_inline)) inline void runBlocksInline(const void* packed, const BlockRange& range) {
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

template <auto Kernel, class Arguments> void runBlocks(const void* packed, const BlockRange& range) {
    runBlocksInline<Kernel, Arguments>(packed, range);
}
template <auto Kernel, class Arguments>
KFX_BLOCK_LOOP_TARGET("arch=x86-64-v3")
void runBlocksAvx2(const void* packed, const BlockRange& range) {
    runBlocksInline<Kernel, Arguments>(packed, range);
}
template <auto Kernel, class Arguments>
KFX_BLOCK_LOOP_TARGET("arch=x86-64-v4")
void runBlocksAvx512(const void* packed, const BlockRange& range) {
    runBlocksInline<Kernel, Arguments>(packed, range);
}

// The GPU-fault mode's loop: blocks and threads in the orders the range gives, reductions logged.
template <auto Kernel, class Arguments>
void runBlocksInFaultMode(const void* packed, const BlockRange& range);

// GCC names the template argument in the signature ("[with auto Kernel = name]"); reports cut it out.
template <auto Kernel> constexpr const char* kernelSignature() {
    return __PRETTY_FUNCTION__;
}

template <class T> const void* dataPointer(const T& argument) {
    if constexpr (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>)
        return const_cast<const void*>(static_cast<const volatile void*>(argument));
    else
        return nullptr;
}

template <class Arguments> void pointerArguments(const void* packed, const void** pointers) {
    const Arguments& arguments = *static_cast<const Arguments*>(packed);
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((pointers[I] = dataPointer(std::get<I>(arguments))), ...);
    }
    (std::make_index_sequence<std::tuple_size_v<Arguments>>{});
}

template <auto Kernel, class Arguments>
inline constexpr KernelEntry kernelEntry{
    {&runBlocks<Kernel, Arguments>, &runBlocksAvx2<Kernel, Arguments>, &runBlocksAvx512<Kernel, Arguments>},
    &runBlocksInFaultMode<Kernel, Arguments>,
    kernelSignature<Kernel>(),
    &pointerArguments<Arguments>,
    static_cast<int>(std::tuple_size_v<Arguments>)};

template <auto Kernel, class Arguments>
void runBlocksInFaultMode(const void* packed, const BlockRange& range) {
    Arguments arguments = *static_cast<const Arguments*>(packed);
    BlockTotals totals;
    ReductionLog log(kernelSignature<Kernel>());
    if (range.checkReductions) totals.log = &log;
    currentBlockTotals = &totals;
    gridDim = range.grid;
    blockDim = range.block;
    const unsigned long long gridXY = static_cast<unsigned long long>(range.grid.x) * range.grid.y;
    const unsigned int blockXY = range.block.x * range.block.y;
    const unsigned int threads = blockXY * range.block.z;
    for (unsigned long long position = range.firstBlock; position < range.endBlock; ++position) {
        const unsigned long long b = range.blockOrder[position];
        blockIdx = uint3{static_cast<unsigned int>(b % range.grid.x),
                         static_cast<unsigned int>(b / range.grid.x % range.grid.y),
                         static_cast<unsigned int>(b / gridXY)};
        log.beginBlock(blockIdx);
        for (unsigned int k = 0; k < threads; ++k) {
            const unsigned int t = range.threadOrder[k];
            threadIdx = uint3{t % range.block.x, t / range.block.x % range.block.y, t / blockXY};
            log.beginThread(threadIdx);
            std::apply(Kernel, arguments);
            log.endThread();
        }
        totals.flush();
    }
    currentBlockTotals = nullptr;
}

template <class Kernel> struct KernelParameters;
template <class... Parameters> struct KernelParameters<void (*)(Parameters...)> {
    static_assert((!std::is_reference_v<Parameters> && ...),
                  "kernel parameters are copies of the launch arguments: pass by value");
    static_assert(sizeof...(Parameters) <= maxKernelParameters,
                  "more kernel parameters than the layer checks");
    using type = std::tuple<Parameters...>;
};

// The arguments convert to the kernel's parameter types when the launch is made, as with <<< >>>.
template <auto Kernel> class Launch {
public:
    Launch(dim3 grid, dim3 block) : grid_(grid), block_(block) {}
    template <class... Arguments> void operator()(Arguments&&... arguments) const {
        using Packed = typename KernelParameters<decltype(Kernel)>::type;
        const Packed packed{std::forward<Arguments>(arguments)...};
        launch(grid_, block_, kernelEntry<Kernel, Packed>, &packed);
    }

private:
    dim3 grid_;
    dim3 block_;
};

} // namespace kfxcuda

#define KFX_LAUNCH(kernel, blocks, threads) ::kfxcuda::Launch<&kernel>((blocks), (threads))
