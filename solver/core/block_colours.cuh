// The eight colours of blocks of two by two by two cells a splat runs in when each particle reaches no
// further than one cell from its own along any axis: the threads of one colour own what their blocks'
// particles reach, so they add without atomics and every sum runs in one order.
#pragma once

#include "solver/core/grid_layout.cuh"
#include "solver/core/prefetch.cuh"

namespace FluidCuda {

// The blocks of two by two by two cells of one colour: every other block along each axis from first. A
// particle that reaches faces or cells no further than one cell from its own on any axis (indices cell - 1
// to cell + 1) has a block's particles reach indices 2b - 1 to 2b + 2 along an axis, and two blocks of a
// colour, two blocks apart, never share one: each thread owns what its block's particles reach while the
// colour runs. Eight colours, each sweeping the arrays once.
struct BlockColour {
    int3 first; // 0 or 1 per axis
    int3 count; // blocks of the colour along each axis
};

// Blocks along an axis of n cells: (n + 1) / 2; of those, every other from first.
__host__ __device__ __forceinline__ int blocksOfColour(int cells, int first) {
    return ((cells + 1) / 2 - first + 1) / 2;
}

__host__ __device__ __forceinline__ BlockColour blockColour(const GridP& g, int colour) {
    const int3 first = make_int3(colour & 1, (colour >> 1) & 1, colour >> 2);
    return BlockColour{first, make_int3(blocksOfColour(g.nx, first.x), blocksOfColour(g.ny, first.y),
                                        blocksOfColour(g.nz, first.z))};
}

// The blocks of a colour, one thread each.
__host__ __device__ __forceinline__ long long blocksIn(const BlockColour& colour) {
    return static_cast<long long>(colour.count.x) * colour.count.y * colour.count.z;
}

// Small thread blocks: a colour holds one grid block in eight, and the liquid may fill few of them.
constexpr int kColourBlockThreads = 64;

// The launch's thread blocks for a colour's blocks; 0 when it has none.
__host__ __device__ __forceinline__ unsigned colourLaunchBlocks(const BlockColour& colour) {
    return static_cast<unsigned>((blocksIn(colour) + kColourBlockThreads - 1) / kColourBlockThreads);
}

// The corner cell of block t of a colour.
__device__ __forceinline__ int3 blockCorner(const BlockColour& colour, long long t) {
    const int3 b = coordsIn(colour.count, t);
    return make_int3(2 * (colour.first.x + 2 * b.x), 2 * (colour.first.y + 2 * b.y),
                     2 * (colour.first.z + 2 * b.z));
}

// A block's cells lie in four rows along x (row r: y one up when r & 1, z one up when r & 2); in a pool
// sorted by cell, the particles of a row's cells are one run of slots.
constexpr int kBlockRows = 4;

// The sorted slots [x, y) of row r of the block at corner, cellStart giving each cell's first slot; empty
// where the row lies past the grid.
__device__ __forceinline__ int2 blockRowSlots(const std::int32_t* cellStart, const GridP& g, int3 corner,
                                              int row) {
    const int j = corner.y + (row & 1), k = corner.z + (row >> 1);
    if (j >= g.ny || k >= g.nz) return make_int2(0, 0);
    const int rowCells = g.nx - corner.x < 2 ? g.nx - corner.x : 2;
    const long long cell = cellIndex(g, corner.x, j, k);
    return make_int2(cellStart[cell], cellStart[cell + rowCells]);
}

// Asks for the values (positions, velocities) of the particles of block t of a colour in a pool that lies in
// cell order; second may be null. A block's rows lie apart in the pool, a colour's blocks in every other pair
// of cells along a row: too short and scattered for the CPU's own prefetch, and waiting for them was a sixth
// of the face splat's time. A worker runs the threads of a launch's block in turn, so a thread asks for the
// next one's.
__device__ __forceinline__ void prefetchBlockParticles(const std::int32_t* cellStart, const GridP& g,
                                                       const BlockColour& colour, long long t,
                                                       const float4* first, const float4* second) {
    if (!kPrefetchAhead || t >= blocksIn(colour)) return;
    const int3 corner = blockCorner(colour, t);
    constexpr int particlesPerLine = 4; // 64-byte lines of float4
    for (int row = 0; row < kBlockRows; ++row) {
        const int2 slots = blockRowSlots(cellStart, g, corner, row);
        for (std::int32_t slot = slots.x; slot < slots.y; slot += particlesPerLine) {
            prefetchLine(&first[slot]);
            if (second) prefetchLine(&second[slot]);
        }
    }
}

// launch(blocks, launchBlocks) for each colour that has blocks, the colours one after another.
template <class LaunchColour> inline void launchInColours(const GridP& g, LaunchColour launch) {
    for (int colour = 0; colour < 8; ++colour) {
        const BlockColour blocks = blockColour(g, colour);
        if (const unsigned launchBlocks = colourLaunchBlocks(blocks)) launch(blocks, launchBlocks);
    }
}

} // namespace FluidCuda
