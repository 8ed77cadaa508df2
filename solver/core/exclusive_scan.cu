// The exclusive prefix sum of a device array of counts, in chunks of a thread each: chunk totals, their scan
// (recursively, down to one chunk), chunk offsets. Its order of additions is fixed, so a total is the same on
// every run; the sort by cell, the ordered appends to the pool and the mesher's lists all take it.
#include "solver/core/exclusive_scan.h"

#include "solver/core/launch.h"

namespace FluidCuda {
namespace {

// Values per thread in the chunk passes.
constexpr int kScanChunk = 64;

// Elements [begin, end) of chunk c out of count.
__host__ __device__ __forceinline__ void scanChunkBounds(long long c, long long count, long long& begin,
                                                         long long& end) {
    begin = c * kScanChunk;
    end = begin + kScanChunk < count ? begin + kScanChunk : count;
}

} // namespace

__global__ void kChunkTotals(const std::int32_t* in, long long count, long long chunks,
                             std::int32_t* totals) {
    const long long t = threadIndex();
    if (t >= chunks) return;
    long long begin, end;
    scanChunkBounds(t, count, begin, end);
    std::int32_t sum = 0;
    for (long long i = begin; i < end; ++i)
        sum += in[i];
    totals[t] = sum;
}

__global__ void kChunkOffsets(const std::int32_t* in, long long count, long long chunks,
                              const std::int32_t* chunkStart, std::int32_t* out) {
    const long long t = threadIndex();
    if (t >= chunks) return;
    long long begin, end;
    scanChunkBounds(t, count, begin, end);
    std::int32_t running = chunkStart[t];
    for (long long i = begin; i < end; ++i) {
        out[i] = running;
        running += in[i];
    }
    if (end == count) out[count] = running;
}

// The scan of one chunk, the last level of the recursion.
__global__ void kScanLastChunk(const std::int32_t* in, long long count, std::int32_t* out) {
    if (threadIndex() != 0) return;
    std::int32_t running = 0;
    for (long long i = 0; i < count; ++i) {
        out[i] = running;
        running += in[i];
    }
    out[count] = running;
}

long long scanScratchCount(long long count) {
    const long long chunks = (count + kScanChunk - 1) / kScanChunk;
    return chunks <= 1 ? 0 : chunks + (chunks + 1) + scanScratchCount(chunks);
}

void scanExclusive(const std::int32_t* in, long long count, std::int32_t* out, std::int32_t* scratch) {
    const long long chunks = (count + kScanChunk - 1) / kScanChunk;
    if (chunks <= 1) {
        KFX_LAUNCH(kScanLastChunk, 1, 1)(in, count, out);
        return;
    }
    std::int32_t* totals = scratch;
    std::int32_t* chunkStart = scratch + chunks;
    KFX_LAUNCH(kChunkTotals, blocksFor(chunks), kBlockThreads)(in, count, chunks, totals);
    scanExclusive(totals, chunks, chunkStart, chunkStart + chunks + 1);
    KFX_LAUNCH(kChunkOffsets, blocksFor(chunks), kBlockThreads)(in, count, chunks, chunkStart, out);
}

} // namespace FluidCuda
