// kFoamToSurface and kSpFoamPin with their host stages: the whitewater pool's foam moved onto the finished
// field of a pass (the dense lattice or the sparse bricks) before the march. The pool keeps the moved
// positions, so the foam the frame shows and the foam the solver carries on with are the same.
#include "surface/mesher/foam_pinning.cuh"
#include "surface/mesher/mesher_stages.h"
#include "surface/sparse/sparse_stages.h"

#include "solver/core/launch.h"
#include "solver/core/solver_state.h"

namespace FluidCuda {
namespace {

struct DenseNodeReader {
    const float* field;
    GridP nodes;

    __device__ __forceinline__ bool read(int i, int j, int k, float& value) const {
        value = field[nodeIndex(nodes, i, j, k)];
        return true;
    }
};

// Nodes of inactive bricks hold no value: a particle whose samples reach one stays where it is.
struct BrickNodeReader {
    const float* field;
    SpGrid grid;

    __device__ __forceinline__ bool read(int i, int j, int k, float& value) const {
        const long long address = sparseNodeAddress(grid, i, j, k);
        if (address < 0) return false;
        value = field[address];
        return true;
    }
};

} // namespace

__global__ void kFoamToSurface(float4* positions, const float4* velocities, long long slots,
                               const float* field, GridP nodes, FoamPin pin) {
    const long long slot = threadIndex();
    if (slot < slots) pinFoamSlot(DenseNodeReader{field, nodes}, nodes, pin, positions, velocities, slot);
}

__global__ void kSpFoamPin(float4* positions, const float4* velocities, long long slots, const float* field,
                           SpGrid grid, FoamPin pin) {
    const long long slot = threadIndex();
    if (slot < slots) pinFoamSlot(BrickNodeReader{field, grid}, grid.nodes, pin, positions, velocities, slot);
}

namespace {

// The pass's band in world z: the slab's own layers for a slab pass, else everything.
FoamPin foamPinOf(const MesherParams& params, const GridP& sim) {
    const bool slab = params.slabEnd >= 1;
    return FoamPin{params.isoLevel, params.pinOffset,
                   slab ? sim.oz + static_cast<float>(params.slabStart) * sim.h : -1e30f,
                   slab ? sim.oz + static_cast<float>(params.slabEnd) * sim.h : 1e30f};
}

bool pinsFoam(const MesherParams& params) {
    const WhitewaterPool& ww = g_solver.whitewater;
    return params.pinFoam != 0 && ww.position && ww.velocity && ww.capacity >= 1;
}

} // namespace

void pinFoamToField(const MesherParams& params, const GridP& nodes, const float* field) {
    if (!pinsFoam(params)) return;
    const WhitewaterPool& ww = g_solver.whitewater;
    KFX_LAUNCH(kFoamToSurface, blocksFor(ww.capacity), kBlockThreads)
    (ww.position, ww.velocity, ww.capacity, field, nodes, foamPinOf(params, g_solver.config.grid));
}

void pinFoamToBricks(const MesherParams& params, const SpGrid& grid, const float* field) {
    if (!pinsFoam(params)) return;
    const WhitewaterPool& ww = g_solver.whitewater;
    KFX_LAUNCH(kSpFoamPin, blocksFor(ww.capacity), kBlockThreads)
    (ww.position, ww.velocity, ww.capacity, field, grid, foamPinOf(params, g_solver.config.grid));
}

} // namespace FluidCuda
