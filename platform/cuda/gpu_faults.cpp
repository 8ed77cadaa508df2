// GPU-fault mode of the CPU execution layer: the GPU's arbitrary block and thread order, garbage in fresh
// memory, faults on host pointers and on divergent block reductions, made visible and repeatable by a seed.
#include "platform/cuda/sim_device.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace kfxcuda {
namespace {

// Used when KFX_GPU_FAULTS_SEED is unset, empty or rejected.
constexpr unsigned long long defaultSeed = 1;

// Where a fault is printed: the kernel's own name out of its loop's signature.
std::string kernelName(const char* signature) {
    const std::string text = signature;
    // Takes the text after "Kernel = " up to the next ';' or ']', or to the end; for "[with Kernel
    // = Foo; int N = 2]" this gives "Foo". A signature without the marker is printed whole.
    const size_t start = text.find("Kernel = ");
    if (start == std::string::npos) return text;
    const size_t first = start + std::strlen("Kernel = ");
    const size_t end = text.find_first_of(";]", first);
    return text.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

[[noreturn]] void reportFault(const char* signature, const std::string& what) {
    std::fprintf(stderr, "KFX_GPU_FAULTS: kernel %s: %s\n", kernelName(signature).c_str(), what.c_str());
    // Flushed before the abort so the message is out before the process ends.
    std::fflush(stderr);
    std::abort();
}

// Advances state in place and returns a value mixed from it; the same starting state always yields
// the same sequence, which is what lets one seed repeat a run's orders.
unsigned long long splitMix(unsigned long long& state) {
    unsigned long long z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

template <class T>
void fillOrder(std::vector<T>& order, unsigned long long count, bool shuffle, unsigned long long& random) {
    order.resize(count);
    std::iota(order.begin(), order.end(), T{0});
    // With shuffling off the order stays 0, 1, 2, … and random is not advanced.
    if (!shuffle) return;
    // Shuffles from the back: position i - 1 swaps with one drawn from [0, i), so with 4 entries i
    // runs 4, 3, 2.
    for (unsigned long long i = count; i > 1; --i)
        std::swap(order[i - 1], order[splitMix(random) % i]);
}

void checkPointerArguments(const KernelEntry& kernel, const void* arguments) {
    const void* pointers[maxKernelParameters];
    kernel.pointerArguments(arguments, pointers);
    SimDevice& sim = device();
    std::lock_guard lock(sim.mutex);
    for (int i = 0; i < kernel.parameterCount; ++i) {
        // Null pointers are not checked.
        if (pointers[i] == nullptr) continue;
        const auto* found = sim.find(pointers[i]);
        // find matches any address inside an allocation, so a pointer into the middle of an array
        // passes; device and mapped host memory pass, while plain host memory fails like an
        // address in no allocation.
        if (found != nullptr && found->second.kind != MemoryKind::host) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "argument %d (%p) lies in no live device allocation or mapped host allocation; a "
                      "GPU faults on it",
                      i + 1, pointers[i]);
        reportFault(kernel.signature, text);
    }
}

void storeGpuFaults(SimDevice& sim, const kfxsim::GpuFaults& faults) {
    sim.shuffleOrder.store(faults.shuffleOrder);
    sim.poisonAllocations.store(faults.poisonAllocations);
    sim.checkPointerArguments.store(faults.checkPointerArguments);
    sim.checkBlockReductions.store(faults.checkBlockReductions);
    sim.faultSeed.store(faults.seed);
    // Resetting the launch counter makes new settings replay the same orders from their first
    // launch on.
    sim.faultLaunches.store(0);
}

} // namespace

void applyEnvironmentGpuFaults(SimDevice& sim) {
    storeGpuFaults(sim, kfxsim::gpuFaultsFromEnvironment());
}

void poisonNewAllocation(void* memory, size_t size) {
    // Each byte becomes 0xFF, so code that reads fresh memory before writing it sees the same
    // nonzero contents on every run.
    if (device().poisonAllocations.load(std::memory_order_relaxed)) std::memset(memory, 0xFF, size);
}

bool launchInFaultMode(dim3 grid, dim3 block, const KernelEntry& kernel, const void* arguments) {
    SimDevice& sim = device();
    const bool shuffle = sim.shuffleOrder.load(std::memory_order_relaxed);
    const bool checkReductions = sim.checkBlockReductions.load(std::memory_order_relaxed);
    const bool checkPointers = sim.checkPointerArguments.load(std::memory_order_relaxed);
    // false: the launch was not run here.
    if (!shuffle && !checkReductions && !checkPointers) return false;
    // Checked before any block runs, so a bad argument aborts before the kernel touches memory.
    if (checkPointers) checkPointerArguments(kernel, arguments);
    // Kept per host thread: a launch then allocates only when it is larger than any before it.
    thread_local std::vector<unsigned long long> blockOrder;
    thread_local std::vector<unsigned int> threadOrder;
    unsigned long long random =
        sim.faultSeed.load() ^ (sim.faultLaunches.fetch_add(1) * 0xD1B54A32D192ED03ull);
    const unsigned long long blocks = static_cast<unsigned long long>(grid.x) * grid.y * grid.z;
    fillOrder(blockOrder, blocks, shuffle, random);
    // Drawn after the block order from the same stream; one thread order serves every block of the
    // launch.
    fillOrder(threadOrder, static_cast<unsigned long long>(block.x) * block.y * block.z, shuffle, random);
    runOnWorkers(kernel.runInFaultMode, arguments,
                 BlockRange{grid, block, 0, blocks, blockOrder.data(), threadOrder.data(), checkReductions});
    return true;
}

void ReductionLog::beginBlock(uint3 block) {
    block_ = block;
    sequence_.clear();
    // The block's first thread to run records its reductions; each later thread is checked against
    // that record.
    firstThread_ = true;
}

// A later thread's reduction must match the entry at position_ in both target and operation; one
// beyond the recorded count also faults at once.
void ReductionLog::record(const void* target, const void* operation) {
    if (firstThread_) {
        sequence_.emplace_back(target, operation);
    } else if (position_ >= sequence_.size() || sequence_[position_] != std::pair{target, operation}) {
        fault("makes a block reduction the block's first thread to run did not make at that point");
    }
    ++position_;
}

void ReductionLog::endThread() {
    // A later thread ending short of the record made fewer reductions: the first made 3, this one
    // 2, so it faults.
    if (!firstThread_ && position_ != sequence_.size())
        fault("ends after fewer block reductions than the block's first thread to run made");
    // From here on, every thread that ends in this block is a later one and is checked.
    firstThread_ = false;
}

void ReductionLog::fault(const char* what) const {
    char where[96];
    std::snprintf(where, sizeof where, "block (%u,%u,%u) thread (%u,%u,%u) ", block_.x, block_.y, block_.z,
                  thread_.x, thread_.y, thread_.z);
    char counts[96];
    std::snprintf(counts, sizeof counts, " (that thread made %zu, this one %zu so far)", sequence_.size(),
                  position_);
    reportFault(kernel_, std::string(where) + what + counts +
                             "; every thread of a block must make the same reductions (no return or branch "
                             "around one; out-of-range threads add a neutral term)");
}

} // namespace kfxcuda

namespace kfxsim {

GpuFaults gpuFaultsFromEnvironment() {
    GpuFaults faults{false, false, false, false, kfxcuda::defaultSeed};
    const char* mode = std::getenv("KFX_GPU_FAULTS");
    // Unset, empty or "0" leaves every mode off; only "1" turns all four on together; any other
    // text is reported and ignored.
    if (mode != nullptr && *mode != '\0' && std::strcmp(mode, "0") != 0) {
        if (std::strcmp(mode, "1") != 0)
            std::fprintf(stderr, "KFX_GPU_FAULTS: ignoring '%s' (expected 0 or 1)\n", mode);
        else
            faults.shuffleOrder = faults.poisonAllocations = faults.checkPointerArguments =
                faults.checkBlockReductions = true;
    }
    const char* seed = std::getenv("KFX_GPU_FAULTS_SEED");
    if (seed != nullptr && *seed != '\0') {
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(seed, &end, 10);
        // errno catches overflow and *end trailing text, so "12x" or a value beyond unsigned long
        // long keeps defaultSeed; a leading '-' is refused because strtoull would accept and
        // negate it.
        if (errno != 0 || *end != '\0' || *seed == '-')
            std::fprintf(stderr, "KFX_GPU_FAULTS_SEED: ignoring '%s' (expected a whole number); using %llu\n",
                         seed, kfxcuda::defaultSeed);
        else
            faults.seed = value;
    }
    return faults;
}

void setGpuFaults(const GpuFaults& faults) {
    // Also restarts the launch count, as storeGpuFaults does.
    kfxcuda::storeGpuFaults(kfxcuda::device(), faults);
}

GpuFaults gpuFaults() {
    const kfxcuda::SimDevice& sim = kfxcuda::device();
    return GpuFaults{sim.shuffleOrder.load(), sim.poisonAllocations.load(), sim.checkPointerArguments.load(),
                     sim.checkBlockReductions.load(), sim.faultSeed.load()};
}

} // namespace kfxsim
