// kSfMarkActive and kMarchTets with their host stage: the triangle buffer reservation, the active-cell list,
// the march (over the list, else over all cells in launches of 64,000,000) and the re-march after overflow.
#include "surface/mesher/marching_tets.cuh"
#include "surface/mesher/mesher_stages.h"
#include "surface/mesher/triangle_buffer.h"

#include "solver/core/device_memory.h"
#include "solver/core/launch.h"
#include "solver/core/list_append.cuh"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace FluidCuda {

// Cells a thread of the active-cell listing looks at (see appendKept).
constexpr int kCellsPerMarkThread = 8;

__global__ void kSfMarkActive(const float* field, GridP nodes, float iso, int closedWalls,
                              long long firstCell, long long count, std::int32_t* list, long long capacity,
                              std::int32_t* counter) {
    appendKept<kCellsPerMarkThread>(
        threadIndex() * kCellsPerMarkThread, count, counter, capacity,
        [&](long long n) {
            const int3 at = latticeCellCoords(nodes, firstCell + n);
            return cellIsActive(field, nodes, at.x, at.y, at.z, iso, closedWalls != 0);
        },
        [&](long long entry, long long n) { list[entry] = static_cast<std::int32_t>(firstCell + n); });
}

// One thread per listed cell when list is given, else per cell from firstCell.
__global__ void kMarchTets(const float* field, const float* attribute, GridP nodes, float iso,
                           int closedWalls, const std::int32_t* list, long long firstCell, long long count,
                           TriangleSink sink) {
    const long long index = threadIndex();
    if (index >= count) return;
    const long long cell = list ? list[index] : firstCell + index;
    const int3 at = latticeCellCoords(nodes, cell);
    marchCell(DenseCellNodes{field, attribute, nodes}, nodes, at.x, at.y, at.z, iso, closedWalls != 0, sink);
}

namespace {

constexpr long long kCellsPerLaunch = 64000000;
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
    deviceFree(s.pool.apicSwap);
    deviceFree(s.pool.deformation);
    deviceFree(s.pool.deformationSwap);
    s.pool.apicSlots = s.pool.deformationSlots = 0;
    s.pool.apicValid = s.pool.deformationValid = false;
    deviceFree(s.materialScratch.gridA);
    deviceFree(s.materialScratch.gridB);
    s.materialScratch.cells = 0;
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
    if (!m.activeCounter && deviceAlloc(m.activeCounter, 1) != cudaSuccess) {
        cudaGetLastError();
        return -1;
    }
    deviceZero(m.activeCounter, 1);
    for (long long first = 0; first < cells; first += kCellsPerLaunch) {
        const long long count = std::min(kCellsPerLaunch, cells - first);
        KFX_LAUNCH(kSfMarkActive, blocksFor((count + kCellsPerMarkThread - 1) / kCellsPerMarkThread),
                   kBlockThreads)
        (field, nodes, iso, closedWalls ? 1 : 0, first, count, m.activeCells, m.activeCapacity,
         m.activeCounter);
    }
    std::int32_t listed = 0;
    if (cudaMemcpy(&listed, m.activeCounter, sizeof listed, cudaMemcpyDeviceToHost) != cudaSuccess) {
        cudaGetLastError();
        return -1;
    }
    return listed <= m.activeCapacity ? listed : -1;
}

// One march into the current triangle buffer; returns every triangle the surface has, fitting or not.
int marchOnce(const MesherParams& params, const GridP& nodes, long long listed, std::int32_t* counter) {
    const MesherBuffers& m = g_solver.mesher;
    const TriangleSink sink{m.triangles, params.attributeMode != 0 ? m.cornerAttributes : nullptr,
                            m.bufferCapacity, counter};
    const float* attribute = params.attributeMode != 0 ? m.attributeField : nullptr;
    const int closedWalls = params.closedWalls ? 1 : 0;
    deviceZero(counter, 1);
    if (listed >= 0) {
        if (listed > 0) KFX_LAUNCH(kMarchTets, blocksFor(listed), kBlockThreads)
        (m.surfaceField, attribute, nodes, params.isoLevel, closedWalls, m.activeCells, 0LL, listed, sink);
    } else {
        const long long cells = latticeCellCount(nodes);
        for (long long first = 0; first < cells; first += kCellsPerLaunch) {
            const long long count = std::min(kCellsPerLaunch, cells - first);
            KFX_LAUNCH(kMarchTets, blocksFor(count), kBlockThreads)
            (m.surfaceField, attribute, nodes, params.isoLevel, closedWalls, nullptr, first, count, sink);
        }
    }
    return readTriangleTotal(counter);
}

} // namespace

int marchSurfaceField(const MesherParams& params, const GridP& nodes) {
    MesherBuffers& m = g_solver.mesher;
    if (reserveTriangleStorage(withHeadroom(m.lastTriangleCount)) == TriangleReservation::failed) return 0;
    std::int32_t* counter = nullptr;
    if (deviceAlloc(counter, 1) != cudaSuccess) {
        cudaGetLastError();
        return 0;
    }
    const long long listed = listActiveCells(m.surfaceField, nodes, params.isoLevel, params.closedWalls != 0);
    const int readable = marchWithOneRegrow([&] { return marchOnce(params, nodes, listed, counter); });
    deviceFree(counter);
    return readable;
}

} // namespace FluidCuda
