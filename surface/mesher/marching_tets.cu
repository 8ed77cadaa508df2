// The active-cell list and the march with their host stage: the triangle buffer reservation, the cells that
// cross the surface listed in cell order, the march over the list (else over every cell) with each cell's
// triangles in consecutive slots in the order of the cells, and the re-march after overflow. Both are laid
// out in chunks (layOutInChunks), so the list and the triangle buffer are the same however the device's
// threads ran, and the weld, which keeps the first corner of each key and numbers vertices as they come,
// makes the same mesh on every run.
#include "surface/mesher/chunk_layout.cuh"
#include "surface/mesher/marching_tets.cuh"
#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/triangle_buffer.h"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace FluidCuda {

// Whether lattice cell `cell` crosses the surface.
__device__ __forceinline__ bool crossesSurface(const float* field, const GridP& nodes, float iso,
                                               int closedWalls, long long cell) {
    const int3 at = latticeCellCoords(nodes, cell);
    return cellIsActive(field, nodes, at.x, at.y, at.z, iso, closedWalls != 0);
}

template <int Chunk>
__global__ void kSfCountActive(const float* field, GridP nodes, float iso, int closedWalls, long long first,
                               long long count, std::int32_t* chunkCounts) {
    countWantedInChunk<Chunk>(first, count, chunkCounts, [&](long long cell) {
        return crossesSurface(field, nodes, iso, closedWalls, cell);
    });
}

template <int Chunk>
__global__ void kSfListActive(const float* field, GridP nodes, float iso, int closedWalls, long long first,
                              long long count, const std::int32_t* chunkStart, long long base,
                              std::int32_t* list, long long capacity) {
    listWantedInChunk<Chunk>(first, count, chunkStart, base, list, capacity, [&](long long cell) {
        return crossesSurface(field, nodes, iso, closedWalls, cell);
    });
}

// The march's elements: the listed cells when list is given, else the cells themselves.
struct MarchedCell {
    GridP nodes;
    const std::int32_t* list;

    __device__ __forceinline__ bool operator()(long long element, int3& at) const {
        at = latticeCellCoords(nodes, list ? list[element] : element);
        return true;
    }
};

template <int Chunk>
__global__ void kMarchCount(const float* field, GridP nodes, float iso, int closedWalls,
                            const std::int32_t* list, long long first, long long count,
                            std::int32_t* chunkCounts) {
    long long begin, end;
    if (!chunkOfThread<Chunk>(first, count, begin, end)) return;
    chunkCounts[threadIndex()] = chunkTriangleCount(DenseCellNodes{field, nullptr, nodes}, nodes, iso,
                                                    closedWalls != 0, begin, end, MarchedCell{nodes, list});
}

template <int Chunk>
__global__ void kMarchTets(const float* field, const float* attribute, GridP nodes, float iso,
                           int closedWalls, const std::int32_t* list, long long first, long long count,
                           const std::int32_t* chunkStart, long long base, TriangleSink sink) {
    long long begin, end;
    if (!chunkOfThread<Chunk>(first, count, begin, end)) return;
    marchChunk(DenseCellNodes{field, attribute, nodes}, nodes, iso, closedWalls != 0, begin, end,
               MarchedCell{nodes, list}, sink, base + chunkStart[threadIndex()]);
}

namespace {

constexpr std::size_t kMiB = std::size_t(1) << 20;
constexpr std::size_t kActiveListMinimumFree = 256 * kMiB;

// Entries the active list should hold for `cells` cells with `freeBytes` free: an eighth of the cells,
// at most a quarter of the free memory, within 65,536..60,000,000.
long long activeListEntries(long long cells, std::size_t freeBytes) {
    long long entries = cells / 8;
    if (static_cast<double>(entries) * 4.0 > static_cast<double>(freeBytes) / 4.0)
        entries = static_cast<long long>(freeBytes / 16);
    return std::clamp(entries, 65536LL, 60000000LL);
}

// Gives back the solver's side buffers that their owners re-create, zeroed, when next needed: the wet map,
// APIC matrices, the deformation-gradient pair, the heat-mixing grids, the crush counters and the sand
// splat grid. Only when the active list could not otherwise be allocated: their history is lost.
void releaseRegrowableSideBuffers() {
    SolverState& s = g_solver;
    deviceFree(s.wet.map);
    s.wet.cells = 0;
    deviceFree(s.pool.apic);
    deviceFree(s.pool.deformation);
    deviceFree(s.pool.deformationSwap);
    s.pool.apicSlots = s.pool.deformationSlots = 0;
    s.pool.apicValid = s.pool.deformationValid = false;
    deviceFree(s.cellSums.a);
    deviceFree(s.cellSums.b);
    s.cellSums.cells = 0;
    deviceFree(s.materialScratch.crushCounters);
    deviceFree(s.sand.dragGrid);
    s.sand.dragCells = 0;
}

bool growActiveList(MesherBuffers& m, long long entries) {
    deviceFree(m.activeCells);
    m.activeCapacity = 0;
    if (deviceAlloc(m.activeCells, entries) != cudaSuccess) {
        cudaGetLastError();
        releaseRegrowableSideBuffers();
        if (deviceAlloc(m.activeCells, entries) != cudaSuccess) {
            cudaGetLastError();
            return false;
        }
    }
    m.activeCapacity = entries;
    return true;
}

// Lists the cells that cross the surface; returns how many, or -1 when the march must visit every cell
// (too little memory for a list, or the list overflowed).
long long listActiveCells(const float* field, const GridP& nodes, float iso, bool closedWalls) {
    MesherBuffers& m = g_solver.mesher;
    const long long cells = latticeCellCount(nodes);
    std::size_t freeBytes = 0, totalBytes = 0;
    if (cells < 1 || cells > INT_MAX || cudaMemGetInfo(&freeBytes, &totalBytes) != cudaSuccess ||
        freeBytes < kActiveListMinimumFree) {
        cudaGetLastError();
        return -1;
    }
    const long long entries = activeListEntries(cells, freeBytes);
    if (m.activeCapacity < entries && !growActiveList(m, entries)) return -1;
    const int closed = closedWalls ? 1 : 0;
    const long long listed = layOutInChunks(
        cells,
        [&](long long first, long long count, std::int32_t* chunkCounts) {
            launchChunks(count, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(kSfCountActive<decltype(chunk)::value>, blocks, threads)
                (field, nodes, iso, closed, first, count, chunkCounts);
            });
        },
        [&](long long first, long long count, const std::int32_t* chunkStart, long long base) {
            launchChunks(count, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(kSfListActive<decltype(chunk)::value>, blocks, threads)
                (field, nodes, iso, closed, first, count, chunkStart, base, m.activeCells, m.activeCapacity);
            });
        });
    return listed >= 0 && listed <= m.activeCapacity ? listed : -1;
}

// One march into the current triangle buffer; returns every triangle the surface has, fitting or not (0
// when the device refused the march's scratch).
int marchOnce(const MesherParams& params, const GridP& nodes, long long listed) {
    const MesherBuffers& m = g_solver.mesher;
    const TriangleSink sink{m.triangles, params.attributeMode != 0 ? m.cornerAttributes : nullptr,
                            m.bufferCapacity};
    const float* attribute = params.attributeMode != 0 ? m.attributeField : nullptr;
    const int closedWalls = params.closedWalls ? 1 : 0;
    const std::int32_t* list = listed >= 0 ? m.activeCells : nullptr;
    const long long triangles = layOutInChunks(
        listed >= 0 ? listed : latticeCellCount(nodes),
        [&](long long first, long long count, std::int32_t* chunkCounts) {
            launchChunks(count, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(kMarchCount<decltype(chunk)::value>, blocks, threads)
                (m.surfaceField, nodes, params.isoLevel, closedWalls, list, first, count, chunkCounts);
            });
        },
        [&](long long first, long long count, const std::int32_t* chunkStart, long long base) {
            launchChunks(count, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH(kMarchTets<decltype(chunk)::value>, blocks, threads)
                (m.surfaceField, attribute, nodes, params.isoLevel, closedWalls, list, first, count,
                 chunkStart, base, sink);
            });
        });
    return static_cast<int>(std::clamp<long long>(triangles, 0, INT_MAX));
}

} // namespace

int marchSurfaceField(const MesherParams& params, const GridP& nodes) {
    MesherBuffers& m = g_solver.mesher;
    if (reserveTriangleStorage(withHeadroom(m.lastTriangleCount)) == TriangleReservation::failed) return 0;
    const long long listed = listActiveCells(m.surfaceField, nodes, params.isoLevel, params.closedWalls != 0);
    return marchWithOneRegrow([&] { return marchOnce(params, nodes, listed); });
}

} // namespace FluidCuda
