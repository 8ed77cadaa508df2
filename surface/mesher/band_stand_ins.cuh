// Cells the narrow band holds as ballast are liquid without particles. The mesher's splats give each one
// stand-in particle at the centre of each of its octants, so the field stays full below the band instead
// of closing a second surface round the hollow.
#pragma once

#include "solver/band/narrow_band.cuh"
#include "solver/core/solver_state.h"

#include <cstdint>

namespace FluidCuda {

// What the stand-in splats read of the band.
struct BandStandIns {
    const std::uint8_t* deep;
    const std::uint32_t* heldMaterial;
    GridP cells;
    long long count; // stand-ins to launch: 8 per cell, 0 while the band holds nothing
};

inline BandStandIns bandStandIns(const SolverState& s) {
    const GridP& cells = s.config.grid;
    const bool holds = s.grid.bandHolds && s.grid.bandDeep;
    return BandStandIns{s.grid.bandDeep, s.grid.bandHeldMaterial, cells,
                        holds ? 8LL * cells.nx * cells.ny * cells.nz : 0};
}

// The material of the liquid that sank into a cell the band holds (0 when none was recorded).
__device__ __forceinline__ unsigned heldCellMaterial(const BandStandIns& band, long long cell) {
    const std::uint32_t key = band.heldMaterial ? band.heldMaterial[cell] : kNoHeldMaterial;
    return key == kNoHeldMaterial ? 0u : key & 0xFu;
}

// Whether the band holds `cell` without particles and, for a substance pass (materialMask not 0), the
// liquid that sank there was of a selected material.
__device__ __forceinline__ bool bandHoldsCell(const BandStandIns& band, std::uint32_t materialMask,
                                              long long cell) {
    if (cell >= band.count / 8 || !band.deep[cell]) return false;
    return materialMask == 0u || (materialMask & (1u << heldCellMaterial(band, cell))) != 0u;
}

// The world position of the stand-in at the centre of octant `octant` (0-7: x, y, z bits) of `cell`.
__device__ __forceinline__ float3 standInPosition(const GridP& g, long long cell, int octant) {
    const int i = static_cast<int>(cell % g.nx), j = static_cast<int>((cell / g.nx) % g.ny),
              k = static_cast<int>(cell / (static_cast<long long>(g.nx) * g.ny));
    return make_float3(g.ox + g.h * (i + 0.25f + 0.5f * (octant & 1)),
                       g.oy + g.h * (j + 0.25f + 0.5f * ((octant >> 1) & 1)),
                       g.oz + g.h * (k + 0.25f + 0.5f * (octant >> 2)));
}

// Stand-in t (cell t / 8, octant t mod 8): its world position, when the band holds its cell for the pass.
__device__ __forceinline__ bool bandStandIn(const BandStandIns& band, std::uint32_t materialMask, long long t,
                                            float3& world) {
    if (t >= band.count || !bandHoldsCell(band, materialMask, t >> 3)) return false;
    world = standInPosition(band.cells, t >> 3, static_cast<int>(t & 7));
    return true;
}

} // namespace FluidCuda
