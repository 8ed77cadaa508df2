// Per-cell work of the pressure projection: the liquid test, one row of the pressure matrix (scaled by h^2,
// with the free surface between cells where the surface level puts it), the velocity
// divergence with its capped volume correction, and the gradient subtraction on a liquid cell's faces.
#pragma once

#include "solver/forces/boundaries.cuh"
#include "solver/core/grid_layout.cuh"
#include "solver/core/liquid_scales.h"
#include "solver/pressure/surface_level.h"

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

// A cell the pressure solve takes: liquid, and, once the surface level is measured, inside the surface. A
// liquid cell the surface has not reached to its centre lies in the air at pressure 0, its particles moved
// by the velocity carried out of the liquid.
__device__ __forceinline__ bool isPressureCell(const std::int32_t* cellCount, const std::uint8_t* solidMask,
                                               const float* level, long long cell) {
    return isLiquidCell(cellCount, solidMask, cell) && (!level || level[cell] < 0.0f);
}

// Below this fraction the surface is taken at it: the row's 1/theta stays bounded, and a cell whose centre
// the surface is leaving has its pressure near 0 already, as it will have once it lies in the air.
constexpr float kMinSurfaceFraction = 0.05f;

// Where between pressure cell `inside` and its non-solid neighbour `outside` the surface crosses, as a
// fraction of the way from centre to centre (the level's zero by linear interpolation, Gibou et al. 2002):
// the pressure is 0 there, so the gradient across their face is -p / (theta h). 1 without a level.
__device__ __forceinline__ float surfaceFraction(const float* level, long long inside, long long outside) {
    if (!level) return 1.0f;
    const float a = level[inside], b = level[outside];
    const float theta = b > a ? a / (a - b) : 1.0f;
    return fminf(fmaxf(theta, kMinSurfaceFraction), 1.0f);
}

// One matrix row of a pressure cell, so that (A x)_cell = diagonal * x[cell] - neighbourSum: 1 per pressure
// neighbour (whose x it sums), 1 / theta per other non-solid neighbour (pressure 0 at the surface between),
// 1 per open side touched; solid neighbours and the grid's closed sides do not count.
struct PressureRow {
    float diagonal;
    float neighbourSum;
};

// A pressure cell's row packed for sweeps that run many times over one set of cells: bit n set when
// neighbour n (neighbourIn's order) is a pressure cell.
struct PackedPressureRow {
    float diagonal;
    std::uint32_t pressureNeighbours;
};

// What the pressure passes read to tell pressure cells: the particle counts, the solid mask and the surface
// level (null: the surface at whole cells).
struct PressureCells {
    const std::int32_t* cellCount;
    const std::uint8_t* solidMask;
    const float* level;
};

inline PressureCells pressureCellsOf(const MacGrid& m) {
    return PressureCells{m.cellCount, m.solidMask, surfaceLevelOf(m)};
}

__device__ __forceinline__ bool isPressureCell(const PressureCells& in, long long cell) {
    return isPressureCell(in.cellCount, in.solidMask, in.level, cell);
}

__device__ __forceinline__ PackedPressureRow packedPressureRow(const PressureCells& in, const GridP& g,
                                                               int mask, long long cell) {
    const int3 dims = cellDims(g);
    const int3 c = coordsIn(dims, cell);
    float diagonal = static_cast<float>(openSidesTouched(g, c, mask));
    std::uint32_t neighbours = 0;
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, c, cell, n);
        if (other < 0 || in.solidMask[other]) continue;
        if (isPressureCell(in, other)) {
            diagonal += 1.0f;
            neighbours |= 1u << n;
        } else {
            diagonal += 1.0f / surfaceFraction(in.level, cell, other);
        }
    }
    return PackedPressureRow{diagonal, neighbours};
}

// The sum of x over the pressure neighbours of a packed row, added in neighbourIn's order.
__device__ __forceinline__ float packedNeighbourSum(const float* x, const GridP& g, long long cell,
                                                    const PackedPressureRow& row) {
    const NeighbourSteps steps = neighbourSteps(g);
    float sum = 0.0f;
    for (int n = 0; n < 6; ++n)
        if ((row.pressureNeighbours >> n) & 1u) sum += x[cell + steps.step[n]];
    return sum;
}

// packedNeighbourSum for a cell whose six neighbours all lie in the grid, reading every one and adding 0
// for those that are not pressure cells (a sum that starts at +0 never becomes -0, so the bits are the
// same): cells taken side by side then sum as vector lanes.
__device__ __forceinline__ float packedNeighbourSumReadingAll(const float* x, const NeighbourSteps& steps,
                                                              long long cell, const PackedPressureRow& row) {
    float sum = 0.0f;
    for (int n = 0; n < 6; ++n) {
        const float neighbour = x[cell + steps.step[n]];
        sum += (row.pressureNeighbours >> n) & 1u ? neighbour : 0.0f;
    }
    return sum;
}

// The row of a cell with the sum of x over its pressure neighbours (0 without x).
__device__ __forceinline__ PressureRow pressureRow(const float* x, const PressureCells& in, const GridP& g,
                                                   int mask, long long cell) {
    const PackedPressureRow row = packedPressureRow(in, g, mask, cell);
    return PressureRow{row.diagonal, x ? packedNeighbourSum(x, g, cell, row) : 0.0f};
}

// The Jacobi preconditioner: r / d, or 0 for a cell with no neighbour to exchange with.
__device__ __forceinline__ float preconditioned(float r, float diagonal) {
    return diagonal >= 1.0f ? r / diagonal : 0.0f;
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

// The volume correction of a liquid cell whose particles sit denser or sparser than the fill's: the
// divergence the solve should produce to push them apart or pull them together, 0 where it does not apply.
// Without the pull, particles that the velocity's interpolation spreads apart stay apart, and a liquid in
// motion swells or settles by a few per cent; without the push at the domain's sides, a narrow tank's floor
// rows fill up. A cell is pushed wherever liquid lies above it; it is pulled only where its smoothed density
// saw no air (a surface cell is partly filled by nature). The response grows with the square of a small
// excess, so the few-per-cent scatter of a resting pool's counts stirs it no faster than its own settling.
// The narrow band cannot pull (its deep cells hold liquid without particles), and a push on that scatter
// would only ever swell it, so it pushes only cells more than kBandPushMargin over the rest density. excess
// receives density / ppc - 1, less the margin with the band.
struct VolumeCorrectionInputs {
    const std::int32_t* cellCount;
    const std::uint8_t* solidMask;
    const float* density;
    float invParticlesPerCell, volumeStiff, factor;
    float invCellTime, invSubDt; // 1 / the cell time and 1 / the substep's length, per second
    int openSides;
    bool narrowBand;
};

// How far over the rest density a narrow band's cell must sit before it is pushed.
constexpr float kBandPushMargin = 0.18f;

// Whether every cell within two steps of c (the reach of the density's two smoothing sweeps) holds liquid,
// so that no air, solid or open side lowered the cell's smoothed density. Closed grid sides take no part in
// the smoothing and enclose.
__device__ __forceinline__ bool enclosedInLiquid(const VolumeCorrectionInputs& in, const GridP& g, int3 c) {
    for (int dz = -2; dz <= 2; ++dz)
        for (int dy = -2 + abs(dz); dy <= 2 - abs(dz); ++dy)
            for (int dx = -2 + abs(dz) + abs(dy); dx <= 2 - abs(dz) - abs(dy); ++dx) {
                const int x = c.x + dx, y = c.y + dy, z = c.z + dz;
                if (x < 0 || x >= g.nx) {
                    if (sideOpen(in.openSides, 0, x >= g.nx)) return false;
                } else if (y < 0 || y >= g.ny) {
                    if (sideOpen(in.openSides, 1, y >= g.ny)) return false;
                } else if (z < 0 || z >= g.nz) {
                    if (sideOpen(in.openSides, 2, z >= g.nz)) return false;
                } else if (!isLiquidCell(in.cellCount, in.solidMask, cellIndex(g, x, y, z))) {
                    return false;
                }
            }
    return true;
}

__device__ __forceinline__ float volumeCorrection(const VolumeCorrectionInputs& in, const GridP& g, int3 c,
                                                  long long cell, float& excess) {
    if (!(in.factor > 0.01f)) return 0.0f;
    const int3 dims = cellDims(g);
    const long long above = neighbourIn(dims, c, cell, 5);
    if (above < 0 || in.cellCount[above] <= 0) return 0.0f;
    for (int n = 0; n < 6; ++n) {
        const long long other = neighbourIn(dims, c, cell, n);
        if (other >= 0 && in.solidMask[other]) return 0.0f;
    }
    excess = in.density[cell] * in.invParticlesPerCell - (in.narrowBand ? 1.0f + kBandPushMargin : 1.0f);
    const bool pushed = excess > 0.0f;
    const bool pulled = excess < 0.0f && !in.narrowBand && enclosedInLiquid(in, g, c);
    if (!pushed && !pulled) return 0.0f;
    const float size = fminf(fabsf(excess), 1.0f);
    const float correction = softExcess(size, kVolumeCorrectionSoftSpan) * size * in.volumeStiff * in.factor *
                             kVolumeCorrectionShare * in.invCellTime;
    const float cap = fminf(kVolumeCorrectionCap * in.invCellTime, size * in.invSubDt);
    return copysignf(fminf(correction, cap), excess);
}

// What lies past the far end of a run of liquid cells in a column.
enum class RunEnd { Air, Solid, GridSide };

// Cell n of column (i, j) counted from its top (fromTop) or its bottom.
__device__ __forceinline__ long long columnCell(const GridP& g, int i, int j, bool fromTop, int n) {
    return cellIndex(g, i, j, fromTop ? g.nz - 1 - n : n);
}

// Walks column (i, j) from one end (the top when fromTop) to the other and hands every run of pressure cells
// to visit(first, length, end): the walk's count n of its first cell, its length and what ends it.
template <class Visit>
__device__ __forceinline__ void forEachLiquidRun(const PressureCells& in, const GridP& g, int i, int j,
                                                 bool fromTop, Visit visit) {
    int first = 0;
    for (int n = 0; n <= g.nz; ++n) {
        const long long cell = n < g.nz ? columnCell(g, i, j, fromTop, n) : -1;
        if (cell >= 0 && isPressureCell(in, cell)) continue;
        if (n > first)
            visit(first, n - first,
                  cell < 0 ? RunEnd::GridSide : (in.solidMask[cell] ? RunEnd::Solid : RunEnd::Air));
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

// The faces of pressure cell c (at coordinates a) along one axis that lose the pressure gradient: faces to
// a non-solid neighbour, across which it is the pressure difference over h, or, to a neighbour outside the
// surface, -p / (theta h). Its low face is always its own; its high face only when the cell beyond is no
// pressure cell, since one there takes that face as its low one, so each face changes once.
__device__ __forceinline__ void projectLiquidCellFaces(float* face, const float* pressure,
                                                       const PressureCells& in, const GridP& g, int axis,
                                                       int3 a, long long cell, float invH) {
    const int3 step = make_int3(axis == 0, axis == 1, axis == 2);
    const int along = axis == 0 ? a.x : (axis == 1 ? a.y : a.z);
    const int cells = axis == 0 ? g.nx : (axis == 1 ? g.ny : g.nz);
    const int3 dims = faceDims(g, axis);
    if (along > 0) {
        const long long low = cellIndex(g, a.x - step.x, a.y - step.y, a.z - step.z);
        if (!in.solidMask[low]) {
            const float difference = isPressureCell(in, low)
                                         ? pressure[cell] - pressure[low]
                                         : pressure[cell] / surfaceFraction(in.level, cell, low);
            face[indexIn(dims, a.x, a.y, a.z)] -= difference * invH;
        }
    }
    if (along < cells - 1) {
        const int3 b = make_int3(a.x + step.x, a.y + step.y, a.z + step.z);
        const long long high = cellIndex(g, b.x, b.y, b.z);
        if (!in.solidMask[high] && !isPressureCell(in, high))
            face[indexIn(dims, b.x, b.y, b.z)] +=
                pressure[cell] / surfaceFraction(in.level, cell, high) * invH;
    }
}

// The two boundary faces of row t on the sides of one axis: on an open side, next to a liquid cell, the
// pressure outside is 0, so the minimum-side face loses p / h and the maximum-side face gains it.
__device__ __forceinline__ void projectOpenFaces(float* face, const float* pressure, const PressureCells& in,
                                                 const GridP& g, int axis, long long t, float invH,
                                                 int mask) {
    const int3 side = make_int3(axis == 0 ? 1 : g.nx, axis == 1 ? 1 : g.ny, axis == 2 ? 1 : g.nz);
    if (t >= countOf(side)) return;
    const int3 s = coordsIn(side, t);
    const int3 dims = faceDims(g, axis);
    const int cells = axis == 0 ? g.nx : (axis == 1 ? g.ny : g.nz);
    if (sideOpen(mask, axis, false)) {
        const long long cell = cellIndex(g, s.x, s.y, s.z);
        if (isPressureCell(in, cell)) face[indexIn(dims, s.x, s.y, s.z)] -= pressure[cell] * invH;
    }
    if (sideOpen(mask, axis, true)) {
        const int3 c =
            make_int3(axis == 0 ? cells - 1 : s.x, axis == 1 ? cells - 1 : s.y, axis == 2 ? cells - 1 : s.z);
        const long long cell = cellIndex(g, c.x, c.y, c.z);
        if (isPressureCell(in, cell))
            face[indexIn(dims, axis == 0 ? cells : c.x, axis == 1 ? cells : c.y, axis == 2 ? cells : c.z)] +=
                pressure[cell] * invH;
    }
}

} // namespace FluidCuda
