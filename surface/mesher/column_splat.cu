// kSfColumnOfParticle, kSfColumnOfStandIn, kSfColumnOfWhitewater, kSfScatterToColumns, kSfOrderWithinColumns,
// kSfInteriorRuns and kSfGatherRows: the counting sort by node column of the main pool (with the narrow
// band's stand-ins) or of a shell's whitewater slots, and the row-by-row gather that replaces one float
// atomic per node and sum, into the dense lattice or into the sparse mesher's active bricks.
#include "surface/mesher/band_stand_ins.cuh"
#include "surface/mesher/chunk_layout.cuh"
#include "surface/mesher/column_splat.h"
#include "surface/mesher/liquid_depth.cuh"
#include "surface/mesher/splat.cuh"
#include "surface/sparse/sparse_grid.cuh"

#include "solver/core/device_memory.h"
#include "solver/core/launch_shape.h"
#include "solver/transfer/particle_sort.cuh"
#include "solver/transfer/particle_sort.h"
#include "solver/core/solver_state.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>

namespace FluidCuda {

namespace {

// The gather's rows per thread and threads per block. A thread takes sixteen neighbouring rows of one layer:
// each particle near them is then tested and its rows in the layer found once for the sixteen (with four,
// the tests of particles that reach none of a thread's rows took as long as the additions of the rest). A
// lattice has only ny x nz rows, a small one a few hundred; each block takes rows spread over the whole
// lattice (kSfGatherRows), so blocks weigh alike, and blocks hold fewer than a warp's worth of threads where
// that is needed for at least kGatherBlocks of them, enough to keep every worker busy to the end of the pass.
constexpr int kRowsPerThread = 16;
// And as many layers: a particle's record is then read and tested once for the layers together, where one
// thread per layer read it from far in memory for each (its first read was most of a layer's time). Within
// a brick layer, so that the sparse mesher's test of the bricks holds for both.
constexpr int kLayersPerThread = 2;
static_assert(kBrickSide % kLayersPerThread == 0, "a thread's layers lie in one brick layer");
#if KFX_LANE_SHAPES
constexpr int kThreadsPerBlock = 32;
constexpr long long kGatherBlocks = 64;
#endif
// The rows test their interior runs only when at least this share of the nodes they add to (the lattice's,
// or the active bricks') lies in them: with fewer, the test at every row costs more than the additions it
// skips.
constexpr long long kInteriorShareToSkip = 16;

// Consecutive particles a thread of the column placement takes.
constexpr int kParticlesPerPlacer = 16;

// Beyond this many nodes from the lattice a kernel reaches nothing worth sorting (and no int overflows).
constexpr float kFarOutside = 1.0e6f;

} // namespace

// What the rows test and weigh a particle by, worked out once per particle: its node coordinates, footprint
// and layers, and what its weights carry.
struct ColumnSplat {
    // Copied apart for the rows to test first (kSfPackColumns). The rows bound every layer's rows, a
    // hundredth of a node wider than the kernel's marginal extent in y so that no rounding drops one.
    int firstLayer, lastLayer, firstRow, lastRow;
    float3 g;
    KernelFootprint footprint;
    float3 world;
    float attribute;
    // 1 / R^2, which turns the footprint's quadratic into the weight's squared distance in radii: a product
    // in place of a division at every node.
    float perRadius2;
};

// A splat's record in slot `slot` and its column (nearest node row in y and z, clamped to the lattice).
// Returns the splat's reach in columns, 0 when its kernel reaches no layer or only interior nodes (its
// column is then -1).
__device__ __forceinline__ std::int32_t placeSplatInColumn(const PoolSplat& splat, long long slot,
                                                           GridP nodes, const LiquidDepth& depth,
                                                           ColumnSplat* splats, std::int32_t* column) {
    column[slot] = -1;
    const float reach = splat.radius * fmaxf(splat.shape.along, splat.shape.across) * nodes.h;
    if (deepParticle(depth, splat.world, reach)) return 0;
    const float3 g = nodeCoordinates(nodes, splat.world);
    const KernelFootprint f =
        kernelFootprint(splat.radius, splat.shape.axis, splat.shape.along, splat.shape.across);
    const float reachY = sqrtf(f.reach2 * f.sYY), reachZ = sqrtf(f.reach2 * f.sZZ);
    // Written so that NaN fails every test: such a kernel weighs no node.
    if (!(reachY < kFarOutside && reachZ < kFarOutside && g.y > -kFarOutside && g.y < kFarOutside &&
          g.z > -kFarOutside && g.z < kFarOutside))
        return 0;
    int k0, k1;
    footprintLayers(f, g.z, nodes.nz, k0, k1);
    if (k0 > k1) return 0;
    int j0, j1;
    footprintSpan(g.y, reachY + 0.01f, nodes.ny, j0, j1);
    if (j0 > j1) return 0;
    splats[slot] =
        ColumnSplat{k0, k1, j0, j1, g, f, splat.world, splat.attribute, 1.0f / (splat.radius * splat.radius)};
    const int j = min(max(__float2int_rn(g.y), 0), nodes.ny - 1);
    const int k = min(max(__float2int_rn(g.z), 0), nodes.nz - 1);
    column[slot] = j + k * nodes.ny;
    // The rows a kernel reaches lie within its marginal extent of the centre, and the centre within half a
    // node of its column (or beyond the clamped edge, farther from every row): a hundredth of a node more
    // covers the spans' slack and rounding.
    return static_cast<std::int32_t>(ceilf(FluidCuda::atLeast(reachY, reachZ) + 0.51f));
}

// Places slots [first, end) with place(slot), which writes a slot's record and column and returns its reach,
// and ranks them in their columns; the widest reach in columns goes to `reach` as a block maximum, so that
// the slots do not all contend for one word. Slots that fall in one column one after another (the pool is
// kept in cell order) take their ranks with one atomic: with one per particle the column counts' cache lines
// went from worker to worker and the pass ran at a third of its speed.
template <int Run, class Place>
__device__ __forceinline__ void placeAndRank(long long first, long long end, Place place,
                                             const std::int32_t* column, std::int32_t* rank,
                                             std::int32_t* columnCount, std::int32_t* reach) {
    std::int32_t widest = 0;
    std::int32_t runColumn = -1, runLength = 0;
    long long run[Run];
    const auto rankRun = [&] {
        if (runLength == 0) return;
        const std::int32_t firstRank = atomicAdd(&columnCount[runColumn], runLength);
        for (std::int32_t i = 0; i < runLength; ++i)
            rank[run[i]] = firstRank + i;
    };
    for (long long slot = first; slot < end; ++slot) {
        widest = max(widest, place(slot));
        const std::int32_t c = column[slot];
        if (c < 0) continue;
        if (c != runColumn) {
            rankRun();
            runColumn = c;
            runLength = 0;
        }
        run[runLength++] = slot;
    }
    rankRun();
    kfxBlockMax(reach, widest);
}

// Every particle of the pool placed in its column with its rank there; a thread places a run of Run
// consecutive particles (solver/core/launch_shape.h).
template <int Run>
__global__ void __launch_bounds__(kBlockThreads)
    kSfColumnOfParticle(const float4* positions, const float4* velocities, const std::uint32_t* flags,
                        int count, GridP nodes, SplatShape settings, CellGrid density, CellGrid foam,
                        LiquidDepth depth, ColumnSplat* splats, std::int32_t* column, std::int32_t* rank,
                        std::int32_t* columnCount, std::int32_t* reach) {
    const long long first = threadIndex() * Run;
    const long long end = min(first + Run, static_cast<long long>(count));
    placeAndRank<Run>(
        first, end,
        [&](long long p) -> std::int32_t {
            if (!keepsMaterial(settings.materialMask, flags, p)) {
                column[p] = -1;
                return 0;
            }
            return placeSplatInColumn(poolParticleSplat(positions[p], velocities[p], settings, density, foam),
                                      p, nodes, depth, splats, column);
        },
        column, rank, columnCount, reach);
}

// The stand-ins of the band's held cells placed after the pool's particles, from slot firstSlot on: stand-in
// s is octant s mod 8 of listed cell s / 8, a plain sphere of the pass's radius carrying no attribute.
template <int Run>
__global__ void kSfColumnOfStandIn(const std::int32_t* heldCells, long long standIns, long long firstSlot,
                                   GridP cells, GridP nodes, float radius, LiquidDepth depth,
                                   ColumnSplat* splats, std::int32_t* column, std::int32_t* rank,
                                   std::int32_t* columnCount, std::int32_t* reach) {
    const long long first = threadIndex() * Run;
    const long long end = min(first + Run, standIns);
    placeAndRank<Run>(
        firstSlot + first, firstSlot + end,
        [&](long long slot) {
            const long long s = slot - firstSlot;
            const float3 world = standInPosition(cells, heldCells[s >> 3], static_cast<int>(s & 7));
            return placeSplatInColumn(PoolSplat{world, sphericalKernel(), radius, 0.0f}, slot, nodes, depth,
                                      splats, column);
        },
        column, rank, columnCount, reach);
}

// The listed whitewater slots (those of the pass's classes, in slot order) placed from slot 0 on.
template <int Run>
__global__ void kSfColumnOfWhitewater(const float4* positions, const float4* velocities,
                                      const std::int32_t* selected, long long count, int classMask,
                                      GridP nodes, float radius, LiquidDepth depth, ColumnSplat* splats,
                                      std::int32_t* column, std::int32_t* rank, std::int32_t* columnCount,
                                      std::int32_t* reach) {
    const long long first = threadIndex() * Run;
    const long long end = min(first + Run, count);
    placeAndRank<Run>(
        first, end,
        [&](long long entry) {
            const float4 position = positions[selected[entry]];
            const float4 velocity = velocities[selected[entry]];
            const int whitewaterClass = selectedWhitewaterClass(position, velocity, classMask);
            return placeSplatInColumn(whitewaterSlotSplat(position, velocity, whitewaterClass, radius), entry,
                                      nodes, depth, splats, column);
        },
        column, rank, columnCount, reach);
}

// What the sorts list before they place: the cells the band holds for the pass, and the whitewater slots
// of a shell's classes.
struct HeldCell {
    BandStandIns band;
    std::uint32_t materialMask;
    __device__ bool operator()(long long cell) const { return bandHoldsCell(band, materialMask, cell); }
};

struct SelectedWhitewaterSlot {
    const float4* positions;
    const float4* velocities;
    int classMask;
    __device__ bool operator()(long long slot) const {
        return selectedWhitewaterClass(positions[slot], velocities[slot], classMask) >= 0;
    }
};

// The elements `wanted` takes, listed in order (layOutInChunks).
template <int Chunk, class Wanted>
__global__ void kSfCountWanted(Wanted wanted, long long first, long long count, std::int32_t* chunkCounts) {
    countWantedInChunk<Chunk>(first, count, chunkCounts, wanted);
}

template <int Chunk, class Wanted>
__global__ void kSfListWanted(Wanted wanted, long long first, long long count, const std::int32_t* chunkStart,
                              long long base, std::int32_t* list, long long capacity) {
    listWantedInChunk<Chunk>(first, count, chunkStart, base, list, capacity, wanted);
}

__global__ void kSfScatterToColumns(const std::int32_t* column, const std::int32_t* rank, int count,
                                    const std::int32_t* columnStart, std::int32_t* order) {
    const long long p = threadIndex();
    if (p < count && column[p] >= 0) order[columnStart[column[p]] + rank[p]] = static_cast<std::int32_t>(p);
}

// The ranks came from atomics in whatever order threads ran: ordered by index, every node's sum is taken
// in the same order on every run.
__global__ void kSfOrderWithinColumns(const std::int32_t* columnStart, long long columns,
                                      std::int32_t* order) {
    const long long c = threadIndex();
    if (c < columns) sortIndices(order + columnStart[c], order + columnStart[c + 1]);
}

// The splats in column order, so that a row reads each column's particles from consecutive memory, and
// their layer and row bounds apart: most rows stop at those, reading 16 bytes of a particle instead of a
// whole record.
__global__ void kSfPackColumns(const ColumnSplat* splats, const std::int32_t* order, int count,
                               const std::int32_t* columnStart, long long columns, ColumnSplat* packed,
                               int4* packedBounds) {
    const long long slot = threadIndex();
    if (slot >= count || slot >= columnStart[columns]) return;
    const ColumnSplat& s = splats[order[slot]];
    packed[slot] = s;
    packedBounds[slot] = make_int4(s.firstLayer, s.lastLayer, s.firstRow, s.lastRow);
}

// The union of the bounds of column c's particles (first layer, last layer, first row, last row): a row
// group outside it skips the column without reading its particles. An empty column's union is empty.
__global__ void kSfColumnBounds(const int4* packedBounds, const std::int32_t* columnStart, long long columns,
                                int4* columnBounds) {
    const long long c = threadIndex();
    if (c >= columns) return;
    int4 reached = make_int4(INT_MAX, INT_MIN, INT_MAX, INT_MIN);
    for (std::int32_t slot = columnStart[c]; slot < columnStart[c + 1]; ++slot) {
        const int4 bounds = packedBounds[slot];
        reached = make_int4(min(reached.x, bounds.x), max(reached.y, bounds.y), min(reached.z, bounds.z),
                            max(reached.w, bounds.w));
    }
    columnBounds[c] = reached;
}

// Whether rows firstRow..lastRow of layer k have a node to add to: always in the dense lattice; in the
// bricks, when one of the bricks they cross is active, so that the rows of a mostly empty domain test none
// of the particles around them.
__device__ __forceinline__ bool rowsTakeNodes(const SpGrid& grid, int firstRow, int lastRow, int k) {
    if (!grid.slots) return true;
    for (int bj = firstRow / kBrickSide; bj <= lastRow / kBrickSide; ++bj)
        for (int bi = 0; bi < grid.bx; ++bi)
            if (grid.slots[brickIndex(grid, bi, bj, k / kBrickSide)] >= 0) return true;
    return false;
}

// The longest run of row (j, k)'s nodes that the field shaping overwrites with the inside value
// (interiorNode), as its first and last node (x > y: none), and how many of the row's nodes the gather adds
// to are inside. In the bricks only the active bricks' nodes are looked at: an inactive brick takes no
// addition, so its nodes neither end a run nor count (a span that crosses it is skipped or added alike). The
// row's nodes share their cells in y and z.
struct InteriorRun {
    int2 run;
    std::int32_t insideNodes;
};

__device__ __forceinline__ InteriorRun interiorRunOfRow(const SpGrid& grid, const LiquidDepth& depth, int j,
                                                        int k) {
    const GridP& nodes = grid.nodes;
    const GridP& cells = depth.cells;
    const float3 rowStart = nodePosition(nodes, 0, j, k);
    const long long rowCells = cellIndex(cells, 0, depthCellAlong(rowStart.y, cells.oy, cells.h, cells.ny),
                                         depthCellAlong(rowStart.z, cells.oz, cells.h, cells.nz));
    InteriorRun found{make_int2(0, -1), 0};
    int first = 0;
    const auto look = [&](int i) {
        const int cell = depthCellAlong(nodePosition(nodes, i, j, k).x, cells.ox, cells.h, cells.nx);
        if (!(depth.depth[rowCells + cell] > depth.interior)) {
            first = i + 1;
            return;
        }
        ++found.insideNodes;
        if (i - first > found.run.y - found.run.x) found.run = make_int2(first, i);
    };
    if (!grid.slots) {
        for (int i = 0; i < nodes.nx; ++i)
            look(i);
        return found;
    }
    for (int bi = 0; bi < grid.bx; ++bi)
        if (grid.slots[brickIndex(grid, bi, j / kBrickSide, k / kBrickSide)] >= 0)
            for (int i = bi * kBrickSide; i < min((bi + 1) * kBrickSide, nodes.nx); ++i)
                look(i);
    return found;
}

// Per node row, which is also the node column of the same (j, k), its longest interior run (none for a row
// of the bricks that crosses no active brick: the gather adds nothing there), and, summed into
// `interiorNodes`, the run's nodes in the dense lattice or the row's inside nodes in the bricks.
__global__ void kSfInteriorRuns(SpGrid grid, LiquidDepth depth, long long columns, int2* runs,
                                std::int32_t* interiorNodes) {
    const GridP& nodes = grid.nodes;
    const long long c = threadIndex();
    std::int32_t inside = 0;
    if (c < columns) {
        const InteriorRun found =
            interiorRunOfRow(grid, depth, static_cast<int>(c % nodes.ny), static_cast<int>(c / nodes.ny));
        runs[c] = found.run;
        inside = grid.slots ? found.insideNodes : found.run.y - found.run.x + 1;
    }
    kfxBlockAdd(interiorNodes, inside);
}

// Where one particle's weights fall along a row: the weight's squared distance in radii at node n of a span
// is along2 (u + n)^2 + least, the footprint's row quadratic scaled by 1 / R^2. One form for the sphere and
// the ellipsoids, with its constants worked out per row, leaves the nodes four operations for the distance.
struct RowWeights {
    float u, along2, least;
};

// Adds one particle's weights to the `count` nodes of a row whose storage starts at the arrays given. Every
// node of the span is visited and the kernel's outside adds zeros (a zero weight, selected, never a product
// kept behind a branch), so the loop has no branch and runs in vector lanes on the CPU; the sums are those
// of adding only the nodes inside. The row's arrays come as restricted parameters: as locals the compiler
// does not take them as apart, and tests their overlap at every row before it runs the loop in lanes.
template <bool Positions, bool Attribute>
__device__ __forceinline__ void addToRowArrays(float* __restrict__ weight, float* __restrict__ sumX,
                                               float* __restrict__ sumY, float* __restrict__ sumZ,
                                               float* __restrict__ attribute, int count, RowWeights row,
                                               const ColumnSplat& s) {
    for (int n = 0; n < count; ++n) {
        const float du = row.u + static_cast<float>(n);
        const float reached = 1.0f - (row.along2 * du * du + row.least);
        const float falloff = keptOrZero(reached, reached > 0.0f);
        const float w = falloff * falloff * falloff;
        weight[n] += w;
        if constexpr (Positions) {
            sumX[n] += w * s.world.x;
            sumY[n] += w * s.world.y;
            sumZ[n] += w * s.world.z;
        }
        if constexpr (Attribute) attribute[n] += w * s.attribute;
    }
}

// The same from `address` of the targets.
template <bool Positions, bool Attribute>
__device__ __forceinline__ void addToRow(const SplatTargets& targets, long long address, int count,
                                         RowWeights row, const ColumnSplat& s) {
    addToRowArrays<Positions, Attribute>(
        targets.weight + address, Positions ? targets.sumX + address : nullptr,
        Positions ? targets.sumY + address : nullptr, Positions ? targets.sumZ + address : nullptr,
        Attribute ? targets.attribute + address : nullptr, count, row, s);
}

// The nodes a row's loop takes at a time: a vector's worth of floats on the CPU (AVX2, and AVX-512 at its
// preferred width).
constexpr int kRowStep = 8;

// The span [i0, i1] widened, within the row's nx nodes, to a whole number of steps: the nodes added lie
// outside the kernel and add zeros, and the row's loop then runs in whole vector steps with no scalar
// remainder.
__device__ __forceinline__ void widenToWholeSteps(int nx, int& i0, int& i1) {
    const int widened = (i1 - i0 + kRowStep) / kRowStep * kRowStep;
    i1 = min(i0 + widened - 1, nx - 1);
    i0 = max(i1 - widened + 1, 0);
}

// Adds a particle's weights to nodes i0..i1 of row (j, k), `row` weighing from the particle's own x (its u
// there, the offset of the row's nearest point): in the dense lattice, that span; in the bricks (grid.slots
// set), the whole row of each active brick the span crosses, eight consecutive floats of its storage (nodes
// beyond the lattice left alone), while inactive bricks take nothing.
template <bool Positions, bool Attribute>
__device__ __forceinline__ void addToLatticeRow(const SpGrid& grid, const SplatTargets& targets, int j, int k,
                                                int i0, int i1, RowWeights row, const ColumnSplat& s) {
    const GridP& nodes = grid.nodes;
    if (!grid.slots) {
        row.u += static_cast<float>(i0) - s.g.x;
        addToRow<Positions, Attribute>(targets, nodeIndex(nodes, i0, j, k), i1 - i0 + 1, row, s);
        return;
    }
    for (int brick = i0 / kBrickSide; brick <= i1 / kBrickSide; ++brick) {
        const int slot = grid.slots[brickIndex(grid, brick, j / kBrickSide, k / kBrickSide)];
        const int first = brick * kBrickSide;
        if (slot >= 0)
            addToRow<Positions, Attribute>(
                targets, brickRowAddress(slot, j, k), min(kBrickSide, nodes.nx - first),
                RowWeights{row.u + (static_cast<float>(first) - s.g.x), row.along2, row.least}, s);
    }
}

// The interior run of row (j, k), none without runs.
__device__ __forceinline__ int2 interiorRunAt(const int2* interiorRuns, const GridP& nodes, int j, int k) {
    return interiorRuns ? interiorRuns[j + static_cast<long long>(k) * nodes.ny] : make_int2(0, -1);
}

// Whether every node of rows firstRow..lastRow of layers firstLayer..lastLayer is interior.
__device__ __forceinline__ bool rowsAllInterior(const int2* interiorRuns, const GridP& nodes, int firstLayer,
                                                int lastLayer, int firstRow, int lastRow) {
    if (!interiorRuns) return false;
    for (int k = firstLayer; k <= lastLayer; ++k)
        for (int j = firstRow; j <= lastRow; ++j) {
            const int2 run = interiorRunAt(interiorRuns, nodes, j, k);
            if (run.x > 0 || run.y < nodes.nx - 1) return false;
        }
    return true;
}

// Rows firstRow..lastRow of layers firstLayer..lastLayer gather every particle of the columns within reach
// whose kernel reaches them. The rows are this thread's alone, so their nodes take plain additions; a
// particle's bounds and its rows in each layer are worked out once for them all. A node's sums are taken over
// the columns, then the particles, in one fixed order (the columns beyond a layer's reach hold no particle
// that reaches it). A row whose span of a layer lies in its interior run (`interiorRuns`, when given) takes
// nothing: the field shaping overwrites those nodes, and the other nodes' sums keep their order. Spans
// partly in the run are added whole, since cutting them cost more than the additions it saved.
template <bool Positions, bool Attribute>
__device__ __forceinline__ void
gatherRows(const SpGrid& grid, const ColumnSplat* packed, const int4* packedBounds,
           const std::int32_t* columnStart, const int4* columnBounds, const int2* interiorRuns, int reach,
           const SplatTargets& targets, int firstLayer, int lastLayer, int firstRow, int lastRow) {
    const GridP& nodes = grid.nodes;
    if (rowsAllInterior(interiorRuns, nodes, firstLayer, lastLayer, firstRow, lastRow)) return;
    for (int kc = max(firstLayer - reach, 0); kc <= min(lastLayer + reach, nodes.nz - 1); ++kc) {
        for (int jc = max(firstRow - reach, 0); jc <= min(lastRow + reach, nodes.ny - 1); ++jc) {
            const std::int32_t c = jc + kc * nodes.ny;
            const int4 reached = columnBounds[c];
            if (lastLayer < reached.x || firstLayer > reached.y || lastRow < reached.z ||
                firstRow > reached.w)
                continue;
            for (std::int32_t slot = columnStart[c]; slot < columnStart[c + 1]; ++slot) {
                const int4 bounds = packedBounds[slot];
                if (lastLayer < bounds.x || firstLayer > bounds.y || lastRow < bounds.z ||
                    firstRow > bounds.w)
                    continue;
                const ColumnSplat& s = packed[slot];
                const KernelFootprint& f = s.footprint;
                const float along2 = f.mXX * s.perRadius2;
                for (int k = max(firstLayer, bounds.x); k <= min(lastLayer, bounds.y); ++k) {
                    const float dz = k - s.g.z;
                    // Every row of the layer takes the layer's span, widened in the dense lattice to whole
                    // steps: a row's own span, a square root and its rounding per row, cost more than the
                    // zeros added beside the shorter rows.
                    int i0, i1;
                    footprintLayerNodes(f, s.g.x, dz, nodes.nx, i0, i1);
                    if (i0 > i1) continue;
                    if (!grid.slots) widenToWholeSteps(nodes.nx, i0, i1);
                    int j0, j1;
                    footprintRows(f, s.g.y, dz, nodes.ny, j0, j1);
                    for (int j = max(j0, firstRow); j <= min(j1, lastRow); ++j) {
                        const int2 run = interiorRunAt(interiorRuns, nodes, j, k);
                        if (run.x <= i0 && run.y >= i1) continue;
                        const FootprintRow row = footprintRow(f, j - s.g.y, dz);
                        addToLatticeRow<Positions, Attribute>(
                            grid, targets, j, k, i0, i1,
                            RowWeights{-row.centre, along2, row.least * s.perRadius2}, s);
                    }
                }
            }
        }
    }
}

// Rows j0 .. j0 + kRowsPerThread - 1 of kLayersPerThread layers per thread, with the sums wanted chosen once.
// A row group a thread, numbered across the launch's blocks where the CPU layer runs lanes (below), and one
// after another in blocks of 256 on a card.
template <bool AcrossBlocks>
__global__ void kSfGatherRows(SpGrid grid, const ColumnSplat* packed, const int4* packedBounds,
                              const std::int32_t* columnStart, const int4* columnBounds,
                              const int2* interiorRuns, int reach, SplatTargets targets) {
    const GridP& nodes = grid.nodes;
    // Block b takes row groups b, b + blocks, b + 2 blocks, ...: every block samples the whole lattice, the
    // rows crossing the surface with the rest, so that blocks weigh about the same however small they are.
    // The groups are numbered across the rows of a layer first: liquid lying on the floor leaves most of the
    // work in the lowest layers' groups, which then start first instead of after every layer's first row
    // group (a small lattice has only a few groups a worker, and the last to start ended the pass).
    const long long group =
        AcrossBlocks ? static_cast<long long>(threadIdx.x) * gridDim.x + blockIdx.x : threadIndex();
    const int groupsPerLayer = (nodes.ny + kRowsPerThread - 1) / kRowsPerThread;
    const int layerGroups = (nodes.nz + kLayersPerThread - 1) / kLayersPerThread;
    if (group >= static_cast<long long>(groupsPerLayer) * layerGroups) return;
    const int firstLayer = static_cast<int>(group / groupsPerLayer) * kLayersPerThread;
    const int lastLayer = min(firstLayer + kLayersPerThread - 1, nodes.nz - 1);
    const int firstRow = static_cast<int>(group % groupsPerLayer) * kRowsPerThread;
    const int lastRow = min(firstRow + kRowsPerThread - 1, nodes.ny - 1);
    if (!rowsTakeNodes(grid, firstRow, lastRow, firstLayer)) return;
    if (targets.sumX && targets.attribute)
        gatherRows<true, true>(grid, packed, packedBounds, columnStart, columnBounds, interiorRuns, reach,
                               targets, firstLayer, lastLayer, firstRow, lastRow);
    else if (targets.sumX)
        gatherRows<true, false>(grid, packed, packedBounds, columnStart, columnBounds, interiorRuns, reach,
                                targets, firstLayer, lastLayer, firstRow, lastRow);
    else if (targets.attribute)
        gatherRows<false, true>(grid, packed, packedBounds, columnStart, columnBounds, interiorRuns, reach,
                                targets, firstLayer, lastLayer, firstRow, lastRow);
    else
        gatherRows<false, false>(grid, packed, packedBounds, columnStart, columnBounds, interiorRuns, reach,
                                 targets, firstLayer, lastLayer, firstRow, lastRow);
}

namespace {

// Kept arrays are grown an eighth beyond what a pass needs, so that a pool that grows a little each frame
// does not reallocate them every pass.
long long withHeadroom(long long count) {
    return count + count / 8;
}

// The column sort's arrays for `particles` and `columns`, those a pass kept reused while large enough, the
// column counts and the reach zeroed; false (nothing held) when the device refuses them.
bool prepareColumnSort(ColumnSortBuffers& sort, int particles, long long columns) {
    const auto allocate = [&](long long particleCapacity, long long columnCapacity) {
        bool allocated = true;
        if (sort.particleCapacity < particles) {
            deviceFree(sort.splats);
            deviceFree(sort.packed);
            deviceFree(sort.packedBounds);
            for (std::int32_t** array : {&sort.column, &sort.rank, &sort.order})
                deviceFree(*array);
            allocated = deviceAlloc(sort.splats, particleCapacity) == cudaSuccess &&
                        deviceAlloc(sort.packed, particleCapacity) == cudaSuccess &&
                        deviceAlloc(sort.packedBounds, particleCapacity) == cudaSuccess &&
                        deviceAlloc(sort.column, particleCapacity) == cudaSuccess &&
                        deviceAlloc(sort.rank, particleCapacity) == cudaSuccess &&
                        deviceAlloc(sort.order, particleCapacity) == cudaSuccess;
            sort.particleCapacity = allocated ? particleCapacity : 0;
        }
        if (allocated && sort.columnCapacity < columns) {
            for (std::int32_t** array : {&sort.columnCount, &sort.columnStart, &sort.scanScratch})
                deviceFree(*array);
            deviceFree(sort.columnBounds);
            deviceFree(sort.interiorRuns);
            allocated = deviceAlloc(sort.columnCount, columnCapacity) == cudaSuccess &&
                        deviceAlloc(sort.columnBounds, columnCapacity) == cudaSuccess &&
                        deviceAlloc(sort.interiorRuns, columnCapacity) == cudaSuccess &&
                        deviceAlloc(sort.columnStart, columnCapacity + 1) == cudaSuccess &&
                        deviceAlloc(sort.scanScratch, scanScratchCount(columnCapacity) + 1) == cudaSuccess;
            sort.columnCapacity = allocated ? columnCapacity : 0;
        }
        return allocated && (sort.reach || deviceAlloc(sort.reach, 2) == cudaSuccess);
    };
    // Grown with headroom, else (everything given back first) at the size the pass needs.
    bool prepared = allocate(withHeadroom(particles), withHeadroom(columns));
    if (!prepared) {
        freeColumnSort(sort);
        prepared = allocate(particles, columns);
    }
    if (prepared)
        prepared =
            deviceZero(sort.columnCount, columns) == cudaSuccess && deviceZero(sort.reach, 2) == cudaSuccess;
    if (!prepared) {
        freeColumnSort(sort);
        cudaGetLastError();
    }
    return prepared;
}

// The elements [0, count) that `wanted` takes, listed in order into a new array (freed by the caller); -1
// when the device refused the list or its scratch.
template <class Wanted> long long listWanted(long long count, Wanted wanted, std::int32_t*& list) {
    list = nullptr;
    if (count > INT_MAX || deviceAlloc(list, count) != cudaSuccess) {
        cudaGetLastError();
        return -1;
    }
    const long long listed = layOutInChunks(
        count,
        [&](long long first, long long elements, std::int32_t* chunkCounts) {
            launchChunks(elements, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH((kSfCountWanted<decltype(chunk)::value, Wanted>), blocks, threads)
                (wanted, first, elements, chunkCounts);
            });
        },
        [&](long long first, long long elements, const std::int32_t* chunkStart, long long base) {
            launchChunks(elements, [&](auto chunk, unsigned blocks, int threads) {
                KFX_LAUNCH((kSfListWanted<decltype(chunk)::value, Wanted>), blocks, threads)
                (wanted, first, elements, chunkStart, base, list, count);
            });
        });
    if (listed < 0) {
        deviceFree(list);
        cudaGetLastError();
    }
    return listed;
}

// Sorts the `slots` splats that place(sort) places (each slot's record, column and rank in the sort's
// arrays, the widest reach in columns into its first reach word) by column and gathers them row by row
// into the targets. False, with nothing added and the error cleared, when the sort's arrays cannot be had.
bool gatherPlacedSplats(const SpGrid& grid, int slots, const LiquidDepth& depth, const SplatTargets& targets,
                        bool keepColumnSort, const std::function<void(ColumnSortBuffers&)>& place) {
    const GridP& nodes = grid.nodes;
    ColumnSortBuffers& sort = g_solver.mesher.columnSort;
    const long long columns = static_cast<long long>(nodes.ny) * nodes.nz;
    if (!prepareColumnSort(sort, slots, columns)) return false;
    place(sort);
    scanExclusive(sort.columnCount, columns, sort.columnStart, sort.scanScratch);
    KFX_LAUNCH(kSfScatterToColumns, blocksFor(slots), kBlockThreads)
    (sort.column, sort.rank, slots, sort.columnStart, sort.order);
    // A column a thread in both shapes; in blocks of a warp in the CPU layer's, where a small lattice's few
    // hundred columns must still make a block for every worker.
    launchRuns<1>(columns, [&](auto, unsigned blocks, int threads) {
        KFX_LAUNCH(kSfOrderWithinColumns, blocks, threads)(sort.columnStart, columns, sort.order);
    });
    KFX_LAUNCH(kSfPackColumns, blocksFor(slots), kBlockThreads)
    (sort.splats, sort.order, slots, sort.columnStart, columns, sort.packed, sort.packedBounds);
    launchRuns<1>(columns, [&](auto, unsigned blocks, int threads) {
        KFX_LAUNCH(kSfColumnBounds, blocks, threads)
        (sort.packedBounds, sort.columnStart, columns, sort.columnBounds);
        if (depth.depth) KFX_LAUNCH(kSfInteriorRuns, blocks, threads)
        (grid, depth, columns, sort.interiorRuns, sort.reach + 1);
    });
    std::int32_t reachAndInterior[2] = {0, 0};
    if (cudaMemcpy(reachAndInterior, sort.reach, sizeof reachAndInterior, cudaMemcpyDeviceToHost) !=
        cudaSuccess) {
        freeColumnSort(sort);
        cudaGetLastError();
        return false;
    }
    // No kernel reaches beyond the lattice's widest side; the bound keeps a degenerate radius cheap.
    const std::int32_t reach = std::min(reachAndInterior[0], std::max(nodes.ny, nodes.nz));
    const long long nodesAdded =
        grid.slots ? static_cast<long long>(grid.active) * kBrickSide * kBrickSide * kBrickSide
                   : latticeNodeCount(nodes);
    const int2* interiorRuns =
        reachAndInterior[1] * kInteriorShareToSkip >= nodesAdded ? sort.interiorRuns : nullptr;
    const long long groups = (nodes.ny + kRowsPerThread - 1) / kRowsPerThread *
                             static_cast<long long>((nodes.nz + kLayersPerThread - 1) / kLayersPerThread);
    if (reach > 0) {
#if KFX_LANE_SHAPES
        if (laneShapes()) {
            const int threads =
                static_cast<int>(std::clamp<long long>(groups / kGatherBlocks, 1, kThreadsPerBlock));
            KFX_LAUNCH(kSfGatherRows<true>, static_cast<unsigned>((groups + threads - 1) / threads), threads)
            (grid, sort.packed, sort.packedBounds, sort.columnStart, sort.columnBounds, interiorRuns, reach,
             targets);
        } else
#endif
            KFX_LAUNCH(kSfGatherRows<false>, blocksFor(groups), kBlockThreads)
        (grid, sort.packed, sort.packedBounds, sort.columnStart, sort.columnBounds, interiorRuns, reach,
         targets);
    }
    // Kept, the next pass skips the allocation (and on the CPU the first touch of every page) of about 240
    // bytes a particle.
    if (!keepColumnSort || !deviceMemoryToSpare()) freeColumnSort(sort);
    return true;
}

GatheredSplat gatherMainPool(const SpGrid& grid, const SplatShape& settings, const CellGrid& density,
                             const CellGrid& foam, const SplatTargets& targets, const LiquidDepth& depth,
                             bool keepColumnSort) {
    const ParticlePool& pool = g_solver.pool;
    // The band's stand-ins join the particles after the pool's, eight a held cell, when their list can be
    // had and the slots stay within the sort's int range.
    const BandStandIns band = bandStandIns(g_solver);
    std::int32_t* heldCells = nullptr;
    const long long held =
        band.count > 0 ? listWanted(band.count / 8, HeldCell{band, settings.materialMask}, heldCells) : 0;
    const long long live = std::max(pool.live, 0);
    const bool withStandIns = held >= 0 && live + 8 * held <= INT_MAX;
    const long long standIns = withStandIns ? 8 * held : 0;
    const int slots = static_cast<int>(live + standIns);
    const auto placePoolAndStandIns = [&](ColumnSortBuffers& sort) {
        if (live > 0)
            launchRuns<kParticlesPerPlacer>(live, [&](auto run, unsigned blocks, int threads) {
                KFX_LAUNCH(kSfColumnOfParticle<decltype(run)::value>, blocks, threads)
                (pool.position, pool.velocity, pool.flags, pool.live, grid.nodes, settings, density, foam,
                 depth, sort.splats, sort.column, sort.rank, sort.columnCount, sort.reach);
            });
        if (standIns > 0)
            launchRuns<kParticlesPerPlacer>(standIns, [&](auto run, unsigned blocks, int threads) {
                KFX_LAUNCH(kSfColumnOfStandIn<decltype(run)::value>, blocks, threads)
                (heldCells, standIns, live, band.cells, grid.nodes, settings.radius, depth, sort.splats,
                 sort.column, sort.rank, sort.columnCount, sort.reach);
            });
    };
    const bool gathered =
        slots <= 0 || gatherPlacedSplats(grid, slots, depth, targets, keepColumnSort, placePoolAndStandIns);
    deviceFree(heldCells);
    return gathered ? GatheredSplat{true, withStandIns} : GatheredSplat{false, false};
}

} // namespace

GatheredSplat splatMainPoolByColumns(const GridP& nodes, const SplatShape& settings, const CellGrid& density,
                                     const CellGrid& foam, const SplatTargets& targets,
                                     const LiquidDepth& depth) {
    return gatherMainPool(SpGrid{nodes, 0, 0, 0, nullptr, nullptr, 0}, settings, density, foam, targets,
                          depth, true);
}

GatheredSplat splatMainPoolIntoBricks(const SpGrid& grid, const SplatShape& settings, const CellGrid& density,
                                      const CellGrid& foam, const SplatTargets& targets,
                                      const LiquidDepth& depth) {
    return gatherMainPool(grid, settings, density, foam, targets, depth, false);
}

bool splatWhitewaterByColumns(const GridP& nodes, int classMask, float radius, const SplatTargets& targets) {
    const WhitewaterPool& ww = g_solver.whitewater;
    std::int32_t* selected = nullptr;
    const long long listed =
        listWanted(ww.capacity, SelectedWhitewaterSlot{ww.position, ww.velocity, classMask}, selected);
    if (listed < 0) return false;
    // Whitewater has no depth: no node of a shell is interior.
    const LiquidDepth depth{nullptr, g_solver.config.grid, 0};
    const bool gathered =
        listed == 0 ||
        gatherPlacedSplats(
            SpGrid{nodes, 0, 0, 0, nullptr, nullptr, 0}, static_cast<int>(listed), depth, targets, true,
            [&](ColumnSortBuffers& sort) {
                launchRuns<kParticlesPerPlacer>(listed, [&](auto run, unsigned blocks, int threads) {
                    KFX_LAUNCH(kSfColumnOfWhitewater<decltype(run)::value>, blocks, threads)
                    (ww.position, ww.velocity, selected, listed, classMask, nodes, radius, depth, sort.splats,
                     sort.column, sort.rank, sort.columnCount, sort.reach);
                });
            });
    deviceFree(selected);
    return gathered;
}

} // namespace FluidCuda
