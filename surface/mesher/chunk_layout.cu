// layOutInChunks: the scratch of the chunk counts, their scan and the launches in turn.
#include "surface/mesher/chunk_layout.h"

#include "solver/core/device_memory.h"
#include "solver/core/exclusive_scan.h"

#include <algorithm>

namespace FluidCuda {
namespace {

// Chunks per launch, which bound the scratch of their counts and scan: 64,000,000 elements in lanes.
constexpr long long kChunksPerLaunch = 2000000;

} // namespace

long long
layOutInChunks(long long count, const std::function<void(long long, long long, std::int32_t*)>& countChunks,
               const std::function<void(long long, long long, const std::int32_t*, long long)>& writeChunks) {
    if (count <= 0) return 0;
    const long long elementsPerLaunch = kChunksPerLaunch * chunkElements();
    const long long chunks = chunksOf(std::min(count, elementsPerLaunch));
    std::int32_t *counts = nullptr, *chunkStart = nullptr, *scratch = nullptr;
    const bool made = deviceAlloc(counts, chunks) == cudaSuccess &&
                      deviceAlloc(chunkStart, chunks + 1) == cudaSuccess &&
                      deviceAlloc(scratch, scanScratchCount(chunks) + 1) == cudaSuccess;
    long long base = made ? 0 : -1;
    for (long long first = 0; made && first < count; first += elementsPerLaunch) {
        const long long elements = std::min(elementsPerLaunch, count - first);
        countChunks(first, elements, counts);
        scanExclusive(counts, chunksOf(elements), chunkStart, scratch);
        writeChunks(first, elements, chunkStart, base);
        std::int32_t outputs = 0;
        if (cudaMemcpy(&outputs, chunkStart + chunksOf(elements), sizeof outputs, cudaMemcpyDeviceToHost) !=
            cudaSuccess) {
            base = -1;
            break;
        }
        base += outputs;
    }
    for (std::int32_t** array : {&counts, &chunkStart, &scratch})
        deviceFree(*array);
    if (base < 0) cudaGetLastError();
    return base;
}

} // namespace FluidCuda
