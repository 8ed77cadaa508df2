// Per-cell work of the vent probe: the 64-bit vent search word of a cell, and the probe of the winning cell
// (densities, pressures and solid neighbours).
#pragma once

#include "solver/core/device_records.h"
#include "solver/core/grid_layout.cuh"

#include <cstdint>

namespace FluidCuda {

// Upward speed of the cell's top face in 1/65,536 units in the high half, the cell index in the low half,
// so an atomic maximum finds the strongest upward flow and, on a tie, the higher cell. 0 for a cell without
// particles or whose top face does not move up.
__device__ __forceinline__ unsigned long long ventSearchWord(const GridP& g, const std::int32_t* cellCount,
                                                             const float* faceW, long long cell) {
    if (cellCount[cell] == 0) return 0;
    const float w = faceW[cell + static_cast<long long>(g.nx) * g.ny]; // w face (i, j, k + 1)
    if (!(w > 0.0f)) return 0;
    // The largest float below 2^32 keeps the conversion defined for any speed.
    const unsigned int speed = static_cast<unsigned int>(fminf(w * 65536.0f, 4294967040.0f));
    return (static_cast<unsigned long long>(speed) << 32) |
           (static_cast<unsigned long long>(cell) & 0xFFFFFFFFull);
}

__device__ __forceinline__ void probeVentCell(VentProbe& probe, unsigned long long word, const GridP& g,
                                              const float* density, const float* pressure,
                                              const std::uint8_t* solidMask) {
    const long long cell = static_cast<long long>(word & 0xFFFFFFFFull);
    if (cell >= cellCountOf(g)) {
        probe.cell[0] = -1.0f;
        return;
    }
    const int3 dims = make_int3(g.nx, g.ny, g.nz);
    const int3 c = coordsIn(dims, cell);
    const long long below = c.z > 0 ? cell - static_cast<long long>(g.nx) * g.ny : cell;
    probe.cell[0] = static_cast<float>(c.x);
    probe.cell[1] = static_cast<float>(c.y);
    probe.cell[2] = static_cast<float>(c.z);
    probe.density[0] = density[cell];
    probe.density[1] = density[below];
    probe.pressure[0] = pressure[cell];
    probe.pressure[1] = pressure[below];
    probe.wallSquashed = (c.z == 0 || solidMask[below]) ? 1.0f : 0.0f;
    // Neighbours 0..3 are the lateral ones (-x, +x, -y, +y); cells beyond the grid are not counted.
    int lateral = 0, all = 0;
    for (int n = 0; n < 6; ++n) {
        const long long neighbour = neighbourIn(dims, c, cell, n);
        const int solid = neighbour >= 0 && solidMask[neighbour] ? 1 : 0;
        all += solid;
        if (n < 4) lateral += solid;
    }
    probe.lateralSolids = static_cast<float>(lateral);
    probe.solidNeighbours = static_cast<float>(all);
}

} // namespace FluidCuda
