// The eight colours of blocks of cells (two or more along each axis) a splat runs in when each
// particle reaches no further than one cell from its own along any axis: the threads of one colour own what
// their blocks' particles reach, so they add without atomics and every sum runs in one order.
#pragma once

#include "solver/core/grid_layout.cuh"
#include "solver/core/prefetch.cuh"

namespace FluidCuda {

// The blocks of size cells of one colour: every other block along each axis from first. A particle that
// reaches faces or cells no further than one cell from its own on any axis (indices cell - 1 to cell + 1)
// has the particles of a block of s cells along an axis reach indices s b - 1 to s b + s, and two blocks of
// a colour, two blocks apart, never share one when s is two or more: each thread owns what its block's
// particles reach while the colour runs. Eight colours, each sweeping the arrays once.
struct BlockColour {
    int3 first; // 0 or 1 per axis
    int3 count; // blocks of the colour along each axis
    int3 size;  // cells of a block along each axis, two or more
};

// Blocks of s cells along an axis of n cells: (n + s - 1) / s; of those, every other from first.
__host__ __device__ __forceinline__ int blocksOfColour(int cells, int size, int first) {
    return ((cells + size - 1) / size - first + 1) / 2;
}

__host__ __device__ __forceinline__ BlockColour blockColour(const GridP& g, int colour, int3 size) {
    const int3 first = make_int3(colour & 1, (colour >> 1) & 1, colour >> 2);
    return BlockColour{first,
                       make_int3(blocksOfColour(g.nx, size.x, first.x), blocksOfColour(g.ny, size.y, first.y),
                                 blocksOfColour(g.nz, size.z, first.z)),
                       size};
}

// The blocks of a colour, one thread each.
__host__ __device__ __forceinline__ long long blocksIn(const BlockColour& colour) {
    return static_cast<long long>(colour.count.x) * colour.count.y * colour.count.z;
}

// The launch's thread blocks of threads each for a colour's blocks; 0 when it has none.
__host__ __device__ __forceinline__ unsigned colourLaunchBlocks(const BlockColour& colour, int threads) {
    return static_cast<unsigned>((blocksIn(colour) + threads - 1) / threads);
}

// The corner cell of block t of a colour.
__device__ __forceinline__ int3 blockCorner(const BlockColour& colour, long long t) {
    const int3 b = coordsIn(colour.count, t);
    return make_int3(colour.size.x * (colour.first.x + 2 * b.x), colour.size.y * (colour.first.y + 2 * b.y),
                     colour.size.z * (colour.first.z + 2 * b.z));
}

// A block's cells lie in rows along x, y first then z (row r: y up by r % size.y, z by r / size.y); in a
// pool sorted by cell, the particles of a row's cells are one run of slots.
__device__ __forceinline__ int blockRows(const BlockColour& colour) {
    return colour.size.y * colour.size.z;
}

// The first cell of row r of the block at corner.
__device__ __forceinline__ int3 blockRowStart(const BlockColour& colour, int3 corner, int row) {
    return make_int3(corner.x, corner.y + row % colour.size.y, corner.z + row / colour.size.y);
}

// The cells of a block's rows, fewer where the block reaches past the grid's last cell along x.
__device__ __forceinline__ int blockRowCells(const GridP& g, const BlockColour& colour, int3 corner) {
    return g.nx - corner.x < colour.size.x ? g.nx - corner.x : colour.size.x;
}

// The sorted slots [x, y) of row r of the block at corner, cellStart giving each cell's first slot; empty
// where the row lies past the grid.
__device__ __forceinline__ int2 blockRowSlots(const std::int32_t* cellStart, const GridP& g,
                                              const BlockColour& colour, int3 corner, int row) {
    const int3 first = blockRowStart(colour, corner, row);
    if (first.y >= g.ny || first.z >= g.nz) return make_int2(0, 0);
    const long long cell = cellIndex(g, first.x, first.y, first.z);
    return make_int2(cellStart[cell], cellStart[cell + blockRowCells(g, colour, corner)]);
}

// The sorted slots of the row thread t of a colour splats after row r of its block at corner: the block's
// next row or the first of block t + 1 (a worker runs a launch's threads in turn); empty after the last.
__device__ __forceinline__ int2 followingRowSlots(const std::int32_t* cellStart, const GridP& g,
                                                  const BlockColour& colour, long long t, int3 corner,
                                                  int row) {
    if (row + 1 < blockRows(colour)) return blockRowSlots(cellStart, g, colour, corner, row + 1);
    if (t + 1 < blocksIn(colour)) return blockRowSlots(cellStart, g, colour, blockCorner(colour, t + 1), 0);
    return make_int2(0, 0);
}

// Asks for share part of parts of the values (positions, velocities; second may be null) of the particles
// in sorted slots of a pool that lies in cell order. A block's rows lie apart in the pool, and a colour's
// blocks apart along a row: too short and scattered for the CPU's own prefetch. Asking for the grid around
// the row as well gained nothing: a block's rows share most of it.
__device__ __forceinline__ void prefetchSlots(int2 slots, int part, int parts, const float4* first,
                                              const float4* second) {
    if (!kPrefetchAhead) return;
    constexpr int particlesPerLine = 4; // 64-byte lines of float4
    const int lines = (slots.y - slots.x + particlesPerLine - 1) / particlesPerLine;
    for (int line = part * lines / parts; line < (part + 1) * lines / parts; ++line) {
        prefetchLine(&first[slots.x + particlesPerLine * line]);
        if (second) prefetchLine(&second[slots.x + particlesPerLine * line]);
    }
}

// Called by thread t of a colour as it starts row r of its block at corner: the slots of the row it splats
// next, to ask for while it splats this one, empty where the pool is not asked for ahead (on a GPU, or read
// through the sort's order). At the colour's very first row, which no thread before asked for, it asks for
// that row's particles at once.
__device__ __forceinline__ int2 slotsToAskFor(const std::int32_t* cellStart, const std::int32_t* order,
                                              const GridP& g, const BlockColour& colour, long long t,
                                              int3 corner, int row, const float4* first,
                                              const float4* second) {
    if (!kPrefetchAhead || order) return make_int2(0, 0);
    if (t == 0 && row == 0)
        prefetchSlots(blockRowSlots(cellStart, g, colour, corner, 0), 0, 1, first, second);
    return followingRowSlots(cellStart, g, colour, t, corner, row);
}

// launch(blocks, launchBlocks) for each colour of blocks of size cells that has blocks, in thread blocks of
// threads, the colours one after another.
template <class LaunchColour>
inline void launchInColours(const GridP& g, int3 size, int threads, LaunchColour launch) {
    for (int colour = 0; colour < 8; ++colour) {
        const BlockColour blocks = blockColour(g, colour, size);
        if (const unsigned launchBlocks = colourLaunchBlocks(blocks, threads)) launch(blocks, launchBlocks);
    }
}

} // namespace FluidCuda
