// The per-run arrays of the whitewater passes that list in element order, and the scan of their counts.
#include "solver/core/device_memory.h"
#include "solver/core/exclusive_scan.h"
#include "whitewater/whitewater_passes.h"

namespace FluidCuda::whitewater {

void freeRuns(WhitewaterRuns& r) {
    for (std::int32_t** array : {&r.counts, &r.events, &r.chosen, &r.starts, &r.eventStarts, &r.scratch})
        deviceFree(*array);
    r.runs = 0;
}

bool runsReady(WhitewaterRuns& r, long long runs) {
    if (runs <= r.runs) return true;
    freeRuns(r);
    // Room to spare, so that a pool or liquid growing a little does not reallocate every step.
    const long long sized = runs + runs / 4 + 64;
    const bool made =
        deviceAlloc(r.counts, sized) == cudaSuccess && deviceAlloc(r.events, sized) == cudaSuccess &&
        deviceAlloc(r.chosen, sized) == cudaSuccess && deviceAlloc(r.starts, sized + 1) == cudaSuccess &&
        deviceAlloc(r.eventStarts, sized + 1) == cudaSuccess &&
        deviceAlloc(r.scratch, scanScratchCount(sized) + 1) == cudaSuccess;
    if (!made) {
        freeRuns(r);
        cudaGetLastError();
        return false;
    }
    r.runs = sized;
    return true;
}

void scanRuns(const WhitewaterRuns& r, const std::int32_t* counts, std::int32_t* starts, long long runs) {
    scanExclusive(counts, runs, starts, r.scratch);
}

} // namespace FluidCuda::whitewater
