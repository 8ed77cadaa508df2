// kPackVelCentres and readCellVelocities: the staggered face velocities averaged to cell centres and read
// back as three per-cell grids (the foam mask texture's velocity cache). The grids follow the cell count.
#include "particles/staging.h"

#include "particles/staging_cell_velocity.cuh"
#include "solver/core/exchange_copy.h"
#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {

__global__ void kPackVelCentres(const float* u, const float* v, const float* w, GridP g, long long cells,
                                float* cu, float* cv, float* cw) {
    const long long cell = threadIndex();
    if (cell >= cells) return;
    const float3 velocity = cellCentreVelocity(g, u, v, w, coordsIn(make_int3(g.nx, g.ny, g.nz), cell));
    cu[cell] = velocity.x;
    cv[cell] = velocity.y;
    cw[cell] = velocity.z;
}

} // namespace FluidCuda

bool readCellVelocities(GridP& grid, float* u, float* v, float* w, long long capacity) {
    using namespace FluidCuda;
    SolverState& s = g_solver;
    ReadBackBuffers& rb = s.readBack;
    const MacGrid& m = s.grid;
    grid = GridP{0, 0, 0, 1.0f, 0.0f, 0.0f, 0.0f};
    if (!s.setUp || !m.faceU || !m.faceV || !m.faceW) return false;
    grid = s.config.grid;
    if (!u && !v && !w) return true;
    const long long cells = cellCountOf(grid);
    if (cells > capacity) return false;
    if (rb.cellVelocityCells != cells) {
        rb.cellVelocityCells = cells;
        for (float*& component : rb.cellVelocity)
            if (!reallocateDevice(component, cells)) rb.cellVelocityCells = 0;
        if (rb.cellVelocityCells == 0) return false;
    }
    KFX_LAUNCH(kPackVelCentres, blocksFor(cells), kBlockThreads)
    (m.faceU, m.faceV, m.faceW, grid, cells, rb.cellVelocity[0], rb.cellVelocity[1], rb.cellVelocity[2]);
    float* outputs[3] = {u, v, w};
    for (int c = 0; c < 3; ++c)
        if (outputs[c] && !copyToHost(outputs[c], rb.cellVelocity[c], bytesOf<float>(cells))) return false;
    return true;
}
