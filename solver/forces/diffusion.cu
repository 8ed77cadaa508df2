// kDiffuseF: one explicit diffusion sweep from source into destination. Without cellCount it smooths a
// cell field of nx x ny x nz; with it, it diffuses the face array of one velocity component over liquid
// faces.
#include "solver/forces/diffusion.h"

#include "solver/forces/diffusion.cuh"
#include "solver/core/launch.h"

namespace FluidCuda {

__global__ void kDiffuseF(const float* source, float* destination, int nx, int ny, int nz, float weight,
                          const std::int32_t* cellCount, GridP grid, int component, float yield) {
    const int3 dims = make_int3(nx, ny, nz);
    const long long t = threadIndex();
    if (t >= countOf(dims)) return;
    destination[t] = cellCount ? diffusedFace(source, dims, t, weight, cellCount, grid, component, yield)
                               : smoothedCell(source, dims, t, weight, grid);
}

void smoothCells(const float* source, float* destination, const GridP& g, float weight) {
    KFX_LAUNCH(kDiffuseF, blocksFor(cellCountOf(g)), kBlockThreads)
    (source, destination, g.nx, g.ny, g.nz, weight, nullptr, g, 0, 0.0f);
}

void diffuseFaces(const float* source, float* destination, const GridP& g, int component,
                  const std::int32_t* cellCount, float weight, float yield) {
    const int3 dims = faceDims(g, component);
    KFX_LAUNCH(kDiffuseF, blocksFor(countOf(dims)), kBlockThreads)
    (source, destination, dims.x, dims.y, dims.z, weight, cellCount, g, component, yield);
}

} // namespace FluidCuda
