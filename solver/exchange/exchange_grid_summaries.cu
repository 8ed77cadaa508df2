// The dominant material per cell (kMatCount, kMatArgmax) and the liquid's top per column (kTopSurface),
// read back for the surface's colours and the ocean skirt's join. Scratch arrays follow the cell count.
#include "particles/material_table.h"
#include "solver/core/exchange_copy.h"
#include "solver/exchange/exchange_grid_summaries.cuh"
#include "solver/core/launch.h"
#include "solver/pool/particle_flags.h"
#include "solver/solver.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

__global__ void kMatCount(const float4* position, const std::uint32_t* flags, int live, GridP g,
                          std::int32_t* counters) {
    const long long t = threadIndex();
    if (t >= live || !flags) return;
    const long long cell = cellInGrid(g, position[t]);
    if (cell >= 0) atomicAdd(&counters[cell * kMaterialCounters + flagsMaterial(flags[t])], 1);
}

__global__ void kMatArgmax(const std::int32_t* counters, long long cells, std::uint8_t* dominant) {
    const long long cell = threadIndex();
    if (cell < cells) dominant[cell] = dominantMaterial(counters + cell * kMaterialCounters);
}

__global__ void kTopSurface(const std::int32_t* cellCount, GridP g, float* heights) {
    const long long column = threadIndex();
    if (column >= static_cast<long long>(g.nx) * g.ny) return;
    heights[column] =
        columnTop(g, cellCount, static_cast<int>(column % g.nx), static_cast<int>(column / g.nx));
}

} // namespace FluidCuda

bool readCellMaterials(std::uint8_t* bytes, long long capacity) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    ReadBackBuffers& rb = s.readBack;
    const GridP& g = s.config.grid;
    const long long cells = cellCountOf(g);
    if (!s.setUp || !bytes || s.pool.live <= 0 || getMaterialsInUse() < 2 || !s.pool.flags ||
        cells > capacity)
        return false;
    if (rb.materialCells != cells) {
        const bool allocated = reallocateDevice(rb.materialCounts, kMaterialCounters * cells) &&
                               reallocateDevice(rb.dominantMaterial, cells);
        rb.materialCells = allocated ? cells : 0;
        if (!allocated) return false;
    }
    if (deviceZero(rb.materialCounts, kMaterialCounters * cells) != cudaSuccess) {
        cudaGetLastError();
        return false;
    }
    KFX_LAUNCH(kMatCount, blocksFor(s.pool.live), kBlockThreads)
    (s.pool.position, s.pool.flags, s.pool.live, g, rb.materialCounts);
    KFX_LAUNCH(kMatArgmax, blocksFor(cells), kBlockThreads)(rb.materialCounts, cells, rb.dominantMaterial);
    return cudaPeekAtLastError() == cudaSuccess &&
           copyToHost(bytes, rb.dominantMaterial, bytesOf<std::uint8_t>(cells));
}

bool readTopSurface(float* heights, long long capacity, int& nx, int& ny) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    ReadBackBuffers& rb = s.readBack;
    const GridP& g = s.config.grid;
    nx = s.setUp ? g.nx : 0;
    ny = s.setUp ? g.ny : 0;
    const long long columns = static_cast<long long>(nx) * ny;
    if (!s.setUp || !heights || !s.grid.cellCount || columns > capacity) return false;
    if (rb.topSurfaceSize < columns) {
        rb.topSurfaceSize = reallocateDevice(rb.topSurface, columns) ? columns : 0;
        if (rb.topSurfaceSize == 0) return false;
    }
    KFX_LAUNCH(kTopSurface, blocksFor(columns), kBlockThreads)(s.grid.cellCount, g, rb.topSurface);
    return copyToHost(heights, rb.topSurface, bytesOf<float>(columns));
}
