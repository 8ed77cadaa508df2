// Per-particle work of the compactions and of the ejection from solids: the removal mark, the solid test
// of a particle's cell, the nearest free cell around it, and the copy of one survivor into the swap arrays.
#pragma once

#include "solver/core/grid.h"
#include "solver/core/solver_state.h"
#include "solver/pool/ordered_append.cuh"

#include <cstdint>

namespace FluidCuda {

// The double-buffered channels a compaction copies from and into. Optional channels are null when either
// side is missing; the APIC matrices and cluster rest offsets are not copied (zeroed after the swap).
struct CompactionChannels {
    const float4* position;
    const float4* velocity;
    const float* fuel;
    const float* wetness;
    const std::uint32_t* flags;
    const std::uint32_t* id;
    const float* deformation; // 12 floats a particle
    float4* positionOut;
    float4* velocityOut;
    float* fuelOut;
    float* wetnessOut;
    std::uint32_t* flagsOut;
    std::uint32_t* idOut;
    float* deformationOut;
    std::int32_t* counter; // the append counter, zeroed before the launch
    int live;
    AppendOrder order; // survivors keep their order: each counts one, then goes to its rank among them
};

// A particle whose x lies more than two cells below the grid has been marked as gone.
__host__ __device__ __forceinline__ bool markedGone(const GridP& g, float x) {
    return x < g.ox - 2.0f * g.h;
}
// The mark the ejection leaves on a particle it cannot place: four cells below the grid on x.
__host__ __device__ __forceinline__ float goneMarkX(const GridP& g) {
    return g.ox - 4.0f * g.h;
}

// The cell a solid test reads: clamped to the grid in float first, so a particle outside it (or a NaN,
// which reads as cell 0) tests the nearest border cell and every conversion is in range.
__host__ __device__ __forceinline__ int3 solidTestCell(const GridP& g, float4 p) {
    const float q[3] = {(p.x - g.ox) / g.h, (p.y - g.oy) / g.h, (p.z - g.oz) / g.h};
    const int n[3] = {g.nx, g.ny, g.nz};
    int c[3];
    for (int a = 0; a < 3; ++a)
        c[a] = static_cast<int>(fminf(fmaxf(q[a], 0.0f), static_cast<float>(n[a] - 1)));
    return make_int3(c[0], c[1], c[2]);
}

// The unmarked in-grid cell nearest to c within three cells on every axis (smallest squared offset; the
// first in z, y, x ascending order wins a tie), or x = -1 when there is none.
__device__ __forceinline__ int3 nearestFreeCell(const GridP& g, const std::uint8_t* mask, int3 c) {
    int3 best = make_int3(-1, -1, -1);
    int bestDistance = 1 << 30;
    for (int dz = -3; dz <= 3; ++dz)
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                const int x = c.x + dx, y = c.y + dy, z = c.z + dz;
                if (x < 0 || y < 0 || z < 0 || x >= g.nx || y >= g.ny || z >= g.nz) continue;
                const int distance = dx * dx + dy * dy + dz * dz;
                if (distance >= bestDistance || mask[cellIndex(g, x, y, z)]) continue;
                bestDistance = distance;
                best = make_int3(x, y, z);
            }
    return best;
}

// Particle i survives when kept: in the counting launch it is marked, in the writing one it is copied with
// every channel to its rank among the survivors.
__device__ __forceinline__ void keepParticle(const CompactionChannels& c, int i, bool kept) {
    if (countingAppend(c.order, i, kept ? 1 : 0) || !kept) return;
    const int slot = orderedSlot(c.order, c.counter, c.live, i, 0);
    c.positionOut[slot] = c.position[i];
    c.velocityOut[slot] = c.velocity[i];
    c.fuelOut[slot] = c.fuel[i];
    if (c.flagsOut) c.flagsOut[slot] = c.flags[i];
    if (c.idOut) c.idOut[slot] = c.id[i];
    if (c.deformationOut)
        for (int k = 0; k < 12; ++k)
            c.deformationOut[12ll * slot + k] = c.deformation[12ll * i + k];
    if (c.wetnessOut) c.wetnessOut[slot] = c.wetness[i];
}

} // namespace FluidCuda
