// Per-cell work of the pressure projection: the liquid test, one row of the pressure matrix (scaled by h^2:
// diagonal = non-solid in-grid neighbours plus open sides touched, -1 per liquid neighbour), the velocity
// divergence with its capped volume correction, and the gradient subtraction on a liquid cell's faces.
#pragma once

#include "solver/forces/boundaries.cuh"
#include "solver/core/grid_layout.cuh"

namespace FluidCuda {

__device__ __forceinline__ bool isLiquidCell(const std::int32_t* cellCount, const std::uint8_t* solidMask,
                                             long long cell) {
    return cellCount[cell] > 0 && solidMask[cell] == 0;
}

__host__ __device__ __forceinline__ int3 cellDims(const GridP& g) {
    return make_int3(g.nx, g.ny, g.nz);
}

// Open domain sides the cell lies on; outside them the pressure is 0.
__device__ __forceinline__ int openSidesTouched(const GridP& g, int3 c, int mask) {
    return (c.x == 0 && sideOpen(mask, 0, false)) + (c.x == g.nx - 1 && sideOpen(mask, 0, true)) +
           (c.y == 0 && sideOpen(mask, 1, false)) + (c.y == g.ny - 1 && sideOpen(mask, 1, true)) +
           (c.z == 0 && sideOpen(mask, 2, false)) + (c.z == g.nz - 1 && sideOpen(mask, 2, true));
}

// One matrix row of a liquid cell: its diagonal and the sum of x over its liquid neighbours, so that
// (A x)_cell = diagonal * x[cell] - neighbourSum. Air neighbours count in the diagonal with pressure 0;
// solid neighbours and the grid's closed sides do not count.
struct PressureRow {
    int diagonal;
    float neighbourSum;
};

// A liquid cell's matrix row packed for sweeps that run many times over one set of cells: bit n set when
// neighbour n (neighbourIn's order) is liquid, the diagonal in the high byte.
__device__ __forceinline__ std::uint16_t packedPressureRow(const std::int32_t* cellCount,
                                                          const std::uint8_t* solidMask, const GridP& g,
                                                          int mask, long long cell) {
    const int3 dims = cellDims(g);
    const int3 c = coordsIn(dims, cell);
    int diagonal = openSidesTouched(g, c, mask), liquid = 0;
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, c, cell, n);
        if (other < 0 || solidMask[other]) continue;
        ++diagonal;
        if (cellCount[other] > 0) liquid |= 1 << n;
    }
    return static_cast<std::uint16_t>(liquid | diagonal << 8);
}

// The sum of x over the liquid neighbours of a packed row, added in neighbourIn's order.
__device__ __forceinline__ float packedNeighbourSum(const float* x, const GridP& g, long long cell,
                                                   std::uint16_t row) {
    const long long line = g.nx, layer = static_cast<long long>(g.nx) * g.ny;
    const long long offsets[6] = {-1, 1, -line, line, -layer, layer};
    float sum = 0.0f;
    for (int n = 0; n < 6; ++n)
        if ((row >> n) & 1) sum += x[cell + offsets[n]];
    return sum;
}

// The row of a cell with the sum of x over its liquid neighbours (0 without x).
__device__ __forceinline__ PressureRow pressureRow(const float* x, const std::int32_t* cellCount,
                                                   const std::uint8_t* solidMask, const GridP& g, int mask,
                                                   long long cell) {
    const std::uint16_t row = packedPressureRow(cellCount, solidMask, g, mask, cell);
    return PressureRow{row >> 8, x ? packedNeighbourSum(x, g, cell, row) : 0.0f};
}

// The Jacobi preconditioner: r / d, or 0 for a cell with no neighbour to exchange with.
__device__ __forceinline__ float preconditioned(float r, int diagonal) {
    return diagonal >= 1 ? r / static_cast<float>(diagonal) : 0.0f;
}

// A sweep's new value at `cell` from its Jacobi value: itself unweighted; weighted, a step by the weight
// from the value in `from` towards it: the sweep before last's in a Chebyshev run (the array being written
// still holds it), the current one's in a damped sweep. Only a weighted sweep reads `from`.
template <bool Weighted>
__device__ __forceinline__ float weightedSweep(float jacobi, const float* from, long long cell,
                                               float weight) {
    if (!Weighted) return jacobi;
    const float old = from[cell];
    return old + weight * (jacobi - old);
}

// (u(i+1) - u(i) + v(j+1) - v(j) + w(k+1) - w(k)) / h.
__device__ __forceinline__ float velocityDivergence(const float* faceU, const float* faceV,
                                                    const float* faceW, const GridP& g, int3 c) {
    const float du = faceU[uFaceIndex(g, c.x + 1, c.y, c.z)] - faceU[uFaceIndex(g, c.x, c.y, c.z)];
    const float dv = faceV[vFaceIndex(g, c.x, c.y + 1, c.z)] - faceV[vFaceIndex(g, c.x, c.y, c.z)];
    const float dw = faceW[wFaceIndex(g, c.x, c.y, c.z + 1)] - faceW[wFaceIndex(g, c.x, c.y, c.z)];
    return (du + dv + dw) / g.h;
}

// The volume correction of an over-dense interior liquid cell: the divergence the solve should produce to
// push its particles apart, 0 where it does not apply. excess receives density / ppc - 1.18 when it does.
struct VolumeCorrectionInputs {
    const std::int32_t* cellCount;
    const std::uint8_t* solidMask;
    const float* density;
    float invParticlesPerCell, volumeStiff, invDt, factor;
};

__device__ __forceinline__ float volumeCorrection(const VolumeCorrectionInputs& in, const GridP& g, int3 c,
                                                  long long cell, float& excess) {
    if (!(in.factor > 0.01f)) return 0.0f;
    if (c.x <= 0 || c.x >= g.nx - 1 || c.y <= 0 || c.y >= g.ny - 1 || c.z <= 0 || c.z >= g.nz - 1)
        return 0.0f;
    const int3 dims = cellDims(g);
    if (in.cellCount[neighbourIn(dims, c, cell, 5)] <= 0) return 0.0f;
    for (int n = 0; n < 6; ++n)
        if (in.solidMask[neighbourIn(dims, c, cell, n)]) return 0.0f;
    excess = in.density[cell] * in.invParticlesPerCell - 1.18f;
    if (!(excess > 0.0f)) return 0.0f;
    const int sideDistance =
        min(min(min(c.x, g.nx - 1 - c.x), min(c.y, g.ny - 1 - c.y)), min(c.z, g.nz - 1 - c.z));
    const float ramp = fminf(sideDistance / 3.0f, 1.0f);
    const float correction = ramp * fminf(excess, 1.0f) * in.volumeStiff * in.invDt * in.factor;
    return fminf(correction, 0.05f * in.invDt);
}

// What lies past the far end of a run of liquid cells in a column.
enum class RunEnd { Air, Solid, GridSide };

// Cell n of column (i, j) counted from its top (fromTop) or its bottom.
__device__ __forceinline__ long long columnCell(const GridP& g, int i, int j, bool fromTop, int n) {
    return cellIndex(g, i, j, fromTop ? g.nz - 1 - n : n);
}

// Walks column (i, j) from one end (the top when fromTop) to the other and hands every run of liquid cells
// to visit(first, length, end): the walk's count n of its first cell, its length and what ends it.
template <class Visit>
__device__ __forceinline__ void forEachLiquidRun(const std::int32_t* cellCount, const std::uint8_t* solidMask,
                                                 const GridP& g, int i, int j, bool fromTop, Visit visit) {
    int first = 0;
    for (int n = 0; n <= g.nz; ++n) {
        const long long cell = n < g.nz ? columnCell(g, i, j, fromTop, n) : -1;
        if (cell >= 0 && isLiquidCell(cellCount, solidMask, cell)) continue;
        if (n > first)
            visit(first, n - first,
                  cell < 0 ? RunEnd::GridSide : (solidMask[cell] ? RunEnd::Solid : RunEnd::Air));
        first = n + 1;
    }
}

// The number of liquid cells in the column run that starts at liquid cell `cell` and goes up; 0 when the cell
// below is liquid as well, so that each run is counted once, by its lowest cell.
__device__ __forceinline__ int liquidRunAbove(const std::int32_t* cellCount, const std::uint8_t* solidMask,
                                              const GridP& g, long long cell) {
    const long long layer = static_cast<long long>(g.nx) * g.ny;
    if (cell >= layer && isLiquidCell(cellCount, solidMask, cell - layer)) return 0;
    int run = 1;
    for (long long above = cell + layer; above < cellCountOf(g) && isLiquidCell(cellCount, solidMask, above);
         above += layer)
        ++run;
    return run;
}

// The faces of liquid cell c (at coordinates a) along one axis that lose the pressure difference across them
// times 1/h: faces to a non-solid neighbour. Its low face is always its own; its high face only when the cell
// beyond is not liquid, since a liquid cell there takes that face as its low one, so each face changes once.
__device__ __forceinline__ void projectLiquidCellFaces(float* face, const float* pressure,
                                                       const std::int32_t* cellCount,
                                                       const std::uint8_t* solidMask, const GridP& g,
                                                       int axis, int3 a, long long cell, float invH) {
    const int3 step = make_int3(axis == 0, axis == 1, axis == 2);
    const int along = axis == 0 ? a.x : (axis == 1 ? a.y : a.z);
    const int cells = axis == 0 ? g.nx : (axis == 1 ? g.ny : g.nz);
    const int3 dims = faceDims(g, axis);
    if (along > 0) {
        const long long low = cellIndex(g, a.x - step.x, a.y - step.y, a.z - step.z);
        if (!solidMask[low]) face[indexIn(dims, a.x, a.y, a.z)] -= (pressure[cell] - pressure[low]) * invH;
    }
    if (along < cells - 1) {
        const int3 b = make_int3(a.x + step.x, a.y + step.y, a.z + step.z);
        const long long high = cellIndex(g, b.x, b.y, b.z);
        if (!solidMask[high] && cellCount[high] <= 0)
            face[indexIn(dims, b.x, b.y, b.z)] -= (pressure[high] - pressure[cell]) * invH;
    }
}

// The two boundary faces of row t on the sides of one axis: on an open side, next to a liquid cell, the
// pressure outside is 0, so the minimum-side face loses p / h and the maximum-side face gains it.
__device__ __forceinline__ void projectOpenFaces(float* face, const float* pressure,
                                                 const std::int32_t* cellCount, const std::uint8_t* solidMask,
                                                 const GridP& g, int axis, long long t, float invH,
                                                 int mask) {
    const int3 side = make_int3(axis == 0 ? 1 : g.nx, axis == 1 ? 1 : g.ny, axis == 2 ? 1 : g.nz);
    if (t >= countOf(side)) return;
    const int3 s = coordsIn(side, t);
    const int3 dims = faceDims(g, axis);
    const int cells = axis == 0 ? g.nx : (axis == 1 ? g.ny : g.nz);
    if (sideOpen(mask, axis, false)) {
        const long long cell = cellIndex(g, s.x, s.y, s.z);
        if (isLiquidCell(cellCount, solidMask, cell))
            face[indexIn(dims, s.x, s.y, s.z)] -= pressure[cell] * invH;
    }
    if (sideOpen(mask, axis, true)) {
        const int3 c =
            make_int3(axis == 0 ? cells - 1 : s.x, axis == 1 ? cells - 1 : s.y, axis == 2 ? cells - 1 : s.z);
        const long long cell = cellIndex(g, c.x, c.y, c.z);
        if (isLiquidCell(cellCount, solidMask, cell))
            face[indexIn(dims, axis == 0 ? cells : c.x, axis == 1 ? cells : c.y, axis == 2 ? cells : c.z)] +=
                pressure[cell] * invH;
    }
}

} // namespace FluidCuda
