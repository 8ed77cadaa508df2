// The whitewater emitters and the two counts the foam coverage throttle reads. One thread per liquid
// particle (per column for the surface count, per slot for the foam count).
#include "solver/core/launch.h"
#include "whitewater/emission_kernels.h"
#include "whitewater/emitters.cuh"

namespace FluidCuda {

using whitewater::EmitParams;

__global__ void kWWEmit(EmitParams params) {
    const long long i = threadIndex();
    if (i >= params.live) return;
    whitewater::emitWhitewater(params, i);
}

__global__ void kFoamSeed(EmitParams params) {
    const long long i = threadIndex();
    if (i >= params.live) return;
    whitewater::seedSurfaceFoam(params, i);
}

__global__ void kFireEmit(EmitParams params) {
    const long long i = threadIndex();
    if (i >= params.live) return;
    whitewater::emitEmber(params, i);
}

// The first occupied cell from the top of a column that is not solid counts the column as surface; solid
// occupied cells are looked through.
__global__ void kCountSurface(const std::int32_t* cellCount, const std::uint8_t* solidMask, GridP g,
                              std::int32_t* out) {
    const long long column = threadIndex();
    std::int32_t surface = 0;
    if (column < static_cast<long long>(g.nx) * g.ny) {
        const int x = static_cast<int>(column % g.nx), y = static_cast<int>(column / g.nx);
        for (int z = g.nz - 1; z >= 0; --z) {
            const long long cell = cellIndex(g, x, y, z);
            if (cellCount[cell] != 0 && !(solidMask && solidMask[cell])) {
                surface = 1;
                break;
            }
        }
    }
    kfxBlockAdd(out, surface);
}

__global__ void kCountFoam(const float4* positions, const float4* velocities, int n, std::int32_t* out) {
    const long long slot = threadIndex();
    const bool foam = slot < n && positions[slot].w >= 0.0f && fabsf(velocities[slot].w) < 1.0f;
    kfxBlockAdd(out, foam ? 1 : 0);
}

namespace whitewater {

void launchWhitewaterEmit(const EmitParams& params) {
    if (params.live > 0) KFX_LAUNCH(kWWEmit, blocksFor(params.live), kBlockThreads)(params);
}

void launchFoamSeed(const EmitParams& params) {
    if (params.live > 0) KFX_LAUNCH(kFoamSeed, blocksFor(params.live), kBlockThreads)(params);
}

void launchFireEmit(const EmitParams& params) {
    if (params.live > 0) KFX_LAUNCH(kFireEmit, blocksFor(params.live), kBlockThreads)(params);
}

void launchCoverageCounts(const WWGrid& grid, const WhitewaterPool& ww, std::int32_t* counts) {
    const long long columns = static_cast<long long>(grid.g.nx) * grid.g.ny;
    KFX_LAUNCH(kCountSurface, blocksFor(columns), kBlockThreads)(grid.cellCount, grid.solid, grid.g, counts);
    if (ww.window > 0) KFX_LAUNCH(kCountFoam, blocksFor(ww.window), kBlockThreads)
    (ww.position, ww.velocity, ww.window, counts + 1);
}

} // namespace whitewater
} // namespace FluidCuda
