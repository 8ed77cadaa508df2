// The CPU layer's shape of the splat of a pool sorted by cell: blocks of cells of one colour a thread, the
// particles of a block's rows summed in lanes of a row's cells (row_lanes.cuh) or, with the affine term,
// particle by particle by the rule of transfer.cuh.
#pragma once

#include "solver/core/block_colours.cuh"
#include "solver/transfer/row_lanes.cuh"
#include "solver/transfer/transfer.cuh"

namespace FluidCuda {

// The splat of a pool sorted by cell runs in lanes of a row's cells (row_lanes.cuh). A particle's faces along
// an axis lie at fixed places from its cell: along the component's own axis the cell's lower face and the
// next (places 0 and 1), across it the faces of the half rows below, within and above the cell (0 to 2). The
// weights a particle gives those places are the rule's (stencilAxis), and its weight at a face the product
// of its three axes', multiplied in stencilWeights' order, so each particle adds to a face the bits the rule
// gives; only the sums' grouping differs from adding particle by particle.

// One axis of the places at the lanes' points: weight[s][lane] is the weight of the face at place s (the
// cell's index + s along the component's own axis, + s - 1 across it). scaled is the point in cells and
// the lane's cell along the axis is firstCell + cellStep lane; lanes not live weigh nothing.
template <bool OwnAxis>
__device__ __forceinline__ void placeWeights(const float (&scaled)[kRowLanes], int firstCell, int cellStep,
                                             int cells, const float (&live)[kRowLanes],
                                             float (&weight)[kAxisPlaces][kRowLanes]) {
    for (int lane = 0; lane < kRowLanes; ++lane) {
        int lo, hi;
        float frac;
        if (OwnAxis)
            stencilAxis(scaled[lane], cells, lo, hi, frac);
        else
            stencilAxis(scaled[lane] - 0.5f, cells - 1, lo, hi, frac);
        // The lower face is the cell's own place or the next: the point clamped into the grid lies in its
        // cell, and beyond the last face the rule puts all the weight on the last (frac 0, hi = lo).
        const bool lowerFirst = lo == firstCell + cellStep * lane - (OwnAxis ? 0 : 1);
        const float below = 1.0f - frac;
        weight[0][lane] = live[lane] * (lowerFirst ? below : 0.0f);
        weight[1][lane] = live[lane] * (lowerFirst ? frac : below);
        weight[2][lane] = live[lane] * (lowerFirst ? 0.0f : frac);
    }
}

// Places of a component along each axis: two along its own, three across; eighteen in all.
template <int Component, int Axis> constexpr int kFacePlaces = Component == Axis ? 2 : kAxisPlaces;
constexpr int kComponentPlaces = 2 * kAxisPlaces * kAxisPlaces;

// Place (x, y, z) of a component, x first.
template <int Component> __device__ __forceinline__ int facePlace(int x, int y, int z) {
    return x + kFacePlaces<Component, 0> * (y + kFacePlaces<Component, 1> * z);
}

// The sums the lanes' cells give the places around them, per component: momentum and weight.
struct RowFaceSums {
    float momentum[3][kComponentPlaces][kRowLanes];
    float weight[3][kComponentPlaces][kRowLanes];
};

// Adds the pass's particles of every lane to one component's places. Where a velocity is not finite, only
// the places with weight get its momentum, as a particle-by-particle splat skips zero weights.
template <int Component, bool Finite>
__device__ __forceinline__ void sumComponentPlaces(const float (&own)[3][kAxisPlaces][kRowLanes],
                                                   const float (&across)[3][kAxisPlaces][kRowLanes],
                                                   const float (&velocity)[kRowLanes], RowFaceSums& sums) {
    const auto& wx = Component == 0 ? own[0] : across[0];
    const auto& wy = Component == 1 ? own[1] : across[1];
    const auto& wz = Component == 2 ? own[2] : across[2];
    for (int z = 0; z < kFacePlaces<Component, 2>; ++z)
        for (int y = 0; y < kFacePlaces<Component, 1>; ++y)
            for (int x = 0; x < kFacePlaces<Component, 0>; ++x) {
                float* momentum = sums.momentum[Component][facePlace<Component>(x, y, z)];
                float* weight = sums.weight[Component][facePlace<Component>(x, y, z)];
                for (int lane = 0; lane < kRowLanes; ++lane) {
                    const float w = wx[x][lane] * wy[y][lane] * wz[z][lane];
                    const float m = w * velocity[lane];
                    momentum[lane] += Finite || w != 0.0f ? m : 0.0f;
                    weight[lane] += w;
                }
            }
}

// One pass over a row whose first cell is first: the pass-th particle of each cell added to the row's sums.
template <bool Finite>
__device__ __forceinline__ void sumRowPass(const SortedSplat& in, int3 first, const RowCells& row, int pass,
                                           RowFaceSums& sums) {
    const GridP& g = in.grid;
    RowPass lanes;
    loadRowPass(in.position, in.velocity, in.order, g, row, pass, lanes);
    float scaled[3][kRowLanes];
    for (int lane = 0; lane < kRowLanes; ++lane) {
        const float3 s = scaledPoint(
            g, make_float3(lanes.position[0][lane], lanes.position[1][lane], lanes.position[2][lane]));
        scaled[0][lane] = s.x;
        scaled[1][lane] = s.y;
        scaled[2][lane] = s.z;
    }
    float own[3][kAxisPlaces][kRowLanes], across[3][kAxisPlaces][kRowLanes];
    placeWeights<true>(scaled[0], first.x, 1, g.nx, lanes.live, own[0]);
    placeWeights<false>(scaled[0], first.x, 1, g.nx, lanes.live, across[0]);
    placeWeights<true>(scaled[1], first.y, 0, g.ny, lanes.live, own[1]);
    placeWeights<false>(scaled[1], first.y, 0, g.ny, lanes.live, across[1]);
    placeWeights<true>(scaled[2], first.z, 0, g.nz, lanes.live, own[2]);
    placeWeights<false>(scaled[2], first.z, 0, g.nz, lanes.live, across[2]);
    sumComponentPlaces<0, Finite>(own, across, lanes.velocity[0], sums);
    sumComponentPlaces<1, Finite>(own, across, lanes.velocity[1], sums);
    sumComponentPlaces<2, Finite>(own, across, lanes.velocity[2], sums);
}

// Whether every momentum sum of a row is finite. A velocity that is not finite makes the sum of each place
// it weighs infinite or NaN, and it weighs one place at least.
__device__ __forceinline__ bool rowMomentaFinite(const RowFaceSums& sums) {
    const float* momentum = &sums.momentum[0][0][0];
    int nonFinite = 0;
    for (int n = 0; n < 3 * kComponentPlaces * kRowLanes; ++n)
        nonFinite |= momentum[n] * 0.0f != 0.0f ? 1 : 0; // zero times a finite value is zero, else NaN
    return nonFinite == 0;
}

// The row's sums cleared.
__device__ __forceinline__ void clearRowSums(RowFaceSums& sums) {
    for (int c = 0; c < 3; ++c)
        for (int place = 0; place < kComponentPlaces; ++place)
            for (int lane = 0; lane < kRowLanes; ++lane) {
                sums.momentum[c][place][lane] = 0.0f;
                sums.weight[c][place][lane] = 0.0f;
            }
}

// Adds a row's sums of one component to its faces: place (x, y, z) of the lane of cell (i, j, k) is the face
// (i + x, j + y, k + z), less one along each axis across the component; places past the grid hold no weight.
template <int Component>
__device__ __forceinline__ void addRowSums(const SortedSplat& in, int3 first, int cellsInRow,
                                           const RowFaceSums& sums) {
    const int3 dims = faceDims(in.grid, Component);
    const int3 shift = make_int3(Component == 0 ? 0 : -1, Component == 1 ? 0 : -1, Component == 2 ? 0 : -1);
    float* face = in.sums.face[Component];
    float* faceWeight = in.sums.weight[Component];
    for (int z = 0; z < kFacePlaces<Component, 2>; ++z) {
        const int k = first.z + z + shift.z;
        if (k < 0 || k >= dims.z) continue;
        for (int y = 0; y < kFacePlaces<Component, 1>; ++y) {
            const int j = first.y + y + shift.y;
            if (j < 0 || j >= dims.y) continue;
            for (int x = 0; x < kFacePlaces<Component, 0>; ++x) {
                const int i = first.x + x + shift.x; // the face of lane 0
                const int firstLane = i < 0 ? -i : 0;
                const int endLane = dims.x - i < cellsInRow ? dims.x - i : cellsInRow;
                const long long row = indexIn(dims, 0, j, k) + i;
                const float* momentum = sums.momentum[Component][facePlace<Component>(x, y, z)];
                const float* weight = sums.weight[Component][facePlace<Component>(x, y, z)];
                for (int lane = firstLane; lane < endLane; ++lane) {
                    face[row + lane] += momentum[lane];
                    faceWeight[row + lane] += weight[lane];
                }
            }
        }
    }
}

// Splats the particles of the cells first.x ... first.x + cellsInRow - 1 of one row. Each pass asks for its
// share of the particles in the slots of following, the row splatted next: asked for all at once as the row
// began, they kept the CPU's line fill buffers full and stalled the splat on them (some 6 % of its time).
__device__ __forceinline__ void splatRow(const SortedSplat& in, int3 first, int cellsInRow, int2 following) {
    const RowCells row = rowCells(in.cellStart, in.grid, first, cellsInRow);
    if (row.passes == 0) {
        prefetchSlots(following, 0, 1, in.position, in.velocity);
        return;
    }
    RowFaceSums sums;
    clearRowSums(sums);
    for (int pass = 0; pass < row.passes; ++pass) {
        prefetchSlots(following, pass, row.passes, in.position, in.velocity);
        sumRowPass<true>(in, first, row, pass, sums);
    }
    // A row with a velocity that is not finite splats again, each velocity reaching only the faces it weighs.
    if (!rowMomentaFinite(sums)) {
        clearRowSums(sums);
        for (int pass = 0; pass < row.passes; ++pass)
            sumRowPass<false>(in, first, row, pass, sums);
    }
    addRowSums<0>(in, first, cellsInRow, sums);
    addRowSums<1>(in, first, cellsInRow, sums);
    addRowSums<2>(in, first, cellsInRow, sums);
}

// Blocks of kRowLanes x 4 x 4 cells, one a thread: a block's rows share most of the faces they add to, which
// stay in the caches while it runs (blocks of kRowLanes x 2 x 2 splat some 3 % slower). A colour holds few
// such blocks, and the liquid may fill few of those: small thread blocks spread them over the workers.
constexpr int3 kSplatBlock = {kRowLanes, 4, 4};
constexpr int kSplatColourThreads = 4;

// Thread t of a colour: its block's rows; with the affine term particle after particle, in cell order.
__device__ __forceinline__ void splatBlockOfColour(const SortedSplat& in, const BlockColour& colour,
                                                   long long t) {
    const GridP& g = in.grid;
    const int3 corner = blockCorner(colour, t);
    const int cellsInRow = blockRowCells(g, colour, corner);
    for (int row = 0; row < blockRows(colour); ++row) {
        const int2 following =
            slotsToAskFor(in.cellStart, in.order, g, colour, t, corner, row, in.position, in.velocity);
        const int3 first = blockRowStart(colour, corner, row);
        if (first.y >= g.ny || first.z >= g.nz) {
            prefetchSlots(following, 0, 1, in.position, in.velocity);
            continue;
        }
        if (!in.apic) {
            splatRow(in, first, cellsInRow, following);
            continue;
        }
        prefetchSlots(following, 0, 1, in.position, in.velocity);
        const int2 slots = blockRowSlots(in.cellStart, g, colour, corner, row);
        for (std::int32_t slot = slots.x; slot < slots.y; ++slot) {
            const std::int32_t particle = in.order ? in.order[slot] : slot;
            splatParticle<FaceSum::Owned>(g, xyzOf(in.position[particle]), in.velocity[particle], in.apic,
                                          particle, in.sums);
        }
    }
}

} // namespace FluidCuda
