// The worker pool of the CPU execution layer: launch checks and block scheduling over the worker team.
// Blocks go out in contiguous chunks (many per worker, taken dynamically); one worker runs them in order.
#include "platform/cuda/block_loop_level.h"
#include "platform/cuda/sim_device.h"
#include "platform/cuda/worker_team.h"

#include <omp.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace kfxcuda {

__thread BlockTotals* currentBlockTotals;

namespace {

constexpr int maxWorkers = 1024;
// Chunks per worker: enough to even out blocks of unequal cost (a liquid filling part of the grid leaves
// whole runs of blocks nearly idle, and a few big chunks per worker left some workers waiting on others for
// a third of a pass), few enough that each chunk still streams through a long contiguous stretch of memory
// and claiming stays a small part of a chunk's time.
constexpr unsigned long long chunksPerWorker = 16;
static_assert(chunksPerWorker * maxWorkers <= 0xFFFF, "the team's ticket holds a chunk index in 16 bits");

int defaultWorkers() {
    const int cores = std::max(1, omp_get_max_threads());
    const char* text = std::getenv("KFX_CPU_THREADS");
    if (text == nullptr || *text == '\0') return cores;
    char* end = nullptr;
    errno = 0;
    const long count = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || count < 1 || count > maxWorkers) {
        std::fprintf(stderr, "KFX_CPU_THREADS: ignoring '%s' (expected a count from 1 to %d); using %d\n",
                     text, maxWorkers, cores);
        return cores;
    }
    return static_cast<int>(count);
}

std::atomic<int>& workers() {
    static std::atomic<int> count{defaultWorkers()};
    return count;
}

// CUDA's limits for compute capability 8.6.
cudaError_t configurationError(dim3 grid, dim3 block) {
    if (grid.x == 0 || grid.y == 0 || grid.z == 0 || block.x == 0 || block.y == 0 || block.z == 0)
        return cudaErrorInvalidConfiguration;
    if (grid.x > 2147483647u || grid.y > 65535 || grid.z > 65535) return cudaErrorInvalidConfiguration;
    if (block.x > 1024 || block.y > 1024 || block.z > 64 ||
        static_cast<unsigned long long>(block.x) * block.y * block.z > 1024)
        return cudaErrorInvalidConfiguration;
    return cudaSuccess;
}

cudaError_t launchError(dim3 grid, dim3 block) {
    if (const cudaError_t error = contextError()) return error;
    if (const cudaError_t error = configurationError(grid, block)) return error;
    SimDevice& sim = device();
    const cudaError_t raised = sim.nextLaunchError.exchange(cudaSuccess);
    if (kfxsim::isStickyError(raised)) {
        cudaError_t none = cudaSuccess;
        sim.sticky.compare_exchange_strong(none, raised);
    }
    return raised;
}

} // namespace

void runOnWorkers(BlockRunner run, const void* arguments, const BlockRange& whole) {
    const unsigned long long blocks = whole.endBlock;
    const int workerCount = workers().load();
    const unsigned long long chunks =
        std::min(blocks, chunksPerWorker * static_cast<unsigned long long>(workerCount));
    // A launch from one of the team's own threads would wait on its own team: it runs where it is.
    if (chunks <= 1 || workerCount == 1 || onTeamThread()) {
        run(arguments, whole);
        return;
    }
    const int helpers = static_cast<int>(std::min<unsigned long long>(workerCount, chunks)) - 1;
    runOnTeam(ChunkedLaunch{run, arguments, whole, chunks}, helpers);
}

void launch(dim3 grid, dim3 block, const KernelEntry& kernel, const void* arguments) {
    if (const cudaError_t error = launchError(grid, block)) {
        recordError(error);
        return;
    }
    if (launchInFaultMode(grid, block, kernel, arguments)) return;
    const unsigned long long blocks = static_cast<unsigned long long>(grid.x) * grid.y * grid.z;
    runOnWorkers(kernel.run[activeBlockLoopLevel()], arguments,
                 BlockRange{grid, block, 0, blocks, nullptr, nullptr, false});
}

} // namespace kfxcuda

namespace kfxsim {

void setCpuThreads(int count) {
    kfxcuda::workers().store(count <= 0 ? kfxcuda::defaultWorkers() : std::min(count, kfxcuda::maxWorkers));
}

int cpuThreads() {
    return kfxcuda::workers().load();
}

} // namespace kfxsim
