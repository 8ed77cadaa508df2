// The particle-to-grid splat of a pool sorted by cell, in lanes of cells: kRowLanes cells side by side along
// a row, one in each lane. Each pass takes the next particle of every cell of the row, so each lane sums its
// own cell's particles, and the row's sums reach the grid a vector of neighbouring faces at a time. Seen from
// its own cell, what a particle reaches along an axis lies at fixed places (around the cell before, the cell
// and the cell after), the same for every lane.
#pragma once

#include "solver/core/face_sampling.cuh"

namespace FluidCuda {

constexpr int kRowLanes = kStencilLanes;
constexpr int kAxisPlaces = 3;

// The cells of a row: each lane's first sorted slot and particle count, and the passes the row takes (its
// fullest cell's count). Lanes past the row's cells hold none.
struct RowCells {
    std::int32_t start[kRowLanes];
    std::int32_t count[kRowLanes];
    int passes;
};

__device__ __forceinline__ RowCells rowCells(const std::int32_t* cellStart, const GridP& g, int3 first,
                                             int cellsInRow) {
    const long long cell = cellIndex(g, first.x, first.y, first.z);
    RowCells row;
    row.passes = 0;
    for (int lane = 0; lane < kRowLanes; ++lane) {
        const bool inRow = lane < cellsInRow;
        row.start[lane] = inRow ? cellStart[cell + lane] : 0;
        row.count[lane] = inRow ? cellStart[cell + lane + 1] - row.start[lane] : 0;
        row.passes = row.count[lane] > row.passes ? row.count[lane] : row.passes;
    }
    return row;
}

// One pass's particles in lanes: live is 1 where the lane's cell has a pass-th particle and 0 elsewhere,
// where the position is the grid's origin and the velocity 0.
struct RowPass {
    float live[kRowLanes];
    float position[3][kRowLanes];
    float velocity[3][kRowLanes];
};

// Loads pass number pass of a row. order gives the particle in each sorted slot, or is null when the pool
// lies in cell order.
__device__ __forceinline__ void loadRowPass(const float4* position, const float4* velocity,
                                            const std::int32_t* order, const GridP& g, const RowCells& row,
                                            int pass, RowPass& out) {
    for (int lane = 0; lane < kRowLanes; ++lane) {
        const bool live = pass < row.count[lane];
        out.live[lane] = live ? 1.0f : 0.0f;
        float4 p = make_float4(g.ox, g.oy, g.oz, 0.0f), v = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
        if (live) {
            const std::int32_t slot = row.start[lane] + pass;
            const std::int32_t q = order ? order[slot] : slot;
            p = position[q];
            v = velocity[q];
        }
        out.position[0][lane] = p.x;
        out.position[1][lane] = p.y;
        out.position[2][lane] = p.z;
        out.velocity[0][lane] = v.x;
        out.velocity[1][lane] = v.y;
        out.velocity[2][lane] = v.z;
    }
}

} // namespace FluidCuda
