// The CPU layer's shapes of the surface fill's splat: a run of kFillRunParticles particles a thread summed in
// a window of cells, and, for a pool sorted by cell, blocks of cells of one colour a thread with the
// particles' weights worked out kFillLanes side by side. Both add each particle's weights by the rule of
// surface_fill.cuh; the sums are integers, so how they are grouped changes no bit.
#include "solver/pressure/surface_level_lanes.h"

#include "solver/core/block_colours.cuh"
#include "solver/pressure/surface_fill.cuh"

namespace FluidCuda {

// Particles one thread splats. In cell order, as the splat leaves the pool, they lie in a few cells along a
// row: their weights are summed in a window of cells around their corners, which reaches the fill with one
// atomic per touched cell when a particle's corners leave it (the run moved on to another row) and at the
// run's end. The sums are integers, so how they are grouped changes no bit.
constexpr int kFillRunParticles = 128;

// The window: from one cell below its first particle's lower corner, fourteen cells along x (the row) and
// four across. low and high bound the cells touched since it was placed, so a flush reads only those.
struct FillWindow {
    static constexpr int kAlong = 14, kAcross = 4;
    int3 origin, low, high;
    unsigned int sum[kAlong * kAcross * kAcross];
};

__device__ __forceinline__ unsigned int& windowSum(FillWindow& window, int3 d) {
    return window.sum[d.x + FillWindow::kAlong * (d.y + FillWindow::kAcross * d.z)];
}

__device__ __forceinline__ bool insideWindow(int3 low, int3 high) {
    return low.x >= 0 && high.x < FillWindow::kAlong && low.y >= 0 && high.y < FillWindow::kAcross &&
           low.z >= 0 && high.z < FillWindow::kAcross;
}

__device__ __forceinline__ void touchWindow(FillWindow& window, int3 lowTouched, int3 highTouched) {
    window.low = make_int3(min(window.low.x, lowTouched.x), min(window.low.y, lowTouched.y),
                           min(window.low.z, lowTouched.z));
    window.high = make_int3(max(window.high.x, highTouched.x), max(window.high.y, highTouched.y),
                            max(window.high.z, highTouched.z));
}

// No cell of the window touched.
__device__ __forceinline__ void forgetTouched(FillWindow& window) {
    window.low = make_int3(FillWindow::kAlong, FillWindow::kAcross, FillWindow::kAcross);
    window.high = make_int3(-1, -1, -1);
}

// The touched sums into the fill, the window emptied and placed one cell below the corner lowest.
__device__ __forceinline__ void placeWindow(FillWindow& window, const GridP& grid, int3 lowest,
                                            unsigned int* fill) {
    for (int dz = window.low.z; dz <= window.high.z; ++dz)
        for (int dy = window.low.y; dy <= window.high.y; ++dy)
            for (int dx = window.low.x; dx <= window.high.x; ++dx) {
                unsigned int& sum = windowSum(window, make_int3(dx, dy, dz));
                if (sum != 0u)
                    atomicAdd(&fill[cellIndex(grid, window.origin.x + dx, window.origin.y + dy,
                                              window.origin.z + dz)],
                              sum);
                sum = 0u;
            }
    window.origin = make_int3(lowest.x - 1, lowest.y - 1, lowest.z - 1);
    forgetTouched(window);
}

__device__ __forceinline__ void addToFill(FillWindow& window, const GridP& grid, int3 c, unsigned int w,
                                          unsigned int* fill) {
    const int3 d = make_int3(c.x - window.origin.x, c.y - window.origin.y, c.z - window.origin.z);
    if (insideWindow(d, d)) {
        windowSum(window, d) += w;
        touchWindow(window, d, d);
    } else {
        atomicAdd(&fill[cellIndex(grid, c.x, c.y, c.z)], w);
    }
}

__device__ __forceinline__ void splatFillInWindow(float4 p, const std::uint8_t* solidMask, const GridP& grid,
                                                  FillWindow& window, unsigned int* fill) {
    const FillCorners c = fillCorners(p, grid);
    int3 low = make_int3(c.i[0] - window.origin.x, c.j[0] - window.origin.y, c.k[0] - window.origin.z);
    int3 high = make_int3(c.i[1] - window.origin.x, c.j[1] - window.origin.y, c.k[1] - window.origin.z);
    if (!insideWindow(low, high)) {
        placeWindow(window, grid, make_int3(c.i[0], c.j[0], c.k[0]), fill);
        low = make_int3(1, 1, 1);
        high = make_int3(1 + c.i[1] - c.i[0], 1 + c.j[1] - c.j[0], 1 + c.k[1] - c.k[0]);
    }
    if (!anyCornerSolid(c, solidMask, grid)) {
        unsigned int* at = &windowSum(window, low);
        const int offset[3] = {high.x - low.x, FillWindow::kAlong * (high.y - low.y),
                               FillWindow::kAlong * FillWindow::kAcross * (high.z - low.z)};
        for (int n = 0; n < 8; ++n)
            at[(n & 1) * offset[0] + ((n >> 1) & 1) * offset[1] + (n >> 2) * offset[2]] += c.w[n];
        touchWindow(window, low, high);
        return;
    }
    splatBesideSolids(c, solidMask, grid,
                      [&](int3 open, unsigned int w) { addToFill(window, grid, open, w, fill); });
}

__global__ void kSplatFill(const float4* position, long long live, const std::uint8_t* solidMask, GridP grid,
                           unsigned int* fill) {
    const long long first = threadIndex() * kFillRunParticles;
    if (first >= live) return;
    const long long end = runEnd(first, live, kFillRunParticles);
    FillWindow window;
    for (unsigned int& sum : window.sum)
        sum = 0u;
    // Placed where no corner lies inside it, so the first particle places it afresh.
    window.origin = make_int3(-2 * FillWindow::kAlong, 0, 0);
    forgetTouched(window);
    for (long long t = first; t < end; ++t)
        splatFillInWindow(position[t], solidMask, grid, window, fill);
    placeWindow(window, grid, make_int3(0, 0, 0), fill);
}

// What the fill's splat of the sorted particles reads and writes.
struct SortedFill {
    const float4* position;
    const std::int32_t* cellStart;
    const std::int32_t* order; // the particle in each sorted slot, or null when the pool is in cell order
    const std::uint8_t* solidMask;
    GridP grid;
    unsigned int* fill;
};

// A particle's corner cells lie within one cell of its own (the point in cells less a half, floored, and the
// next; a solid corner's weight goes to one of the others), so the threads of a colour own the cells their
// blocks' particles reach and add to them in place.
__device__ __forceinline__ void splatFillOwned(const SortedFill& in, float4 p) {
    splatFillOfParticle(p, in.solidMask, in.grid,
                        [&](int3 c, unsigned int w) { in.fill[cellIndex(in.grid, c.x, c.y, c.z)] += w; });
}

// Blocks of 16 x 4 x 4 cells, one a thread: a block's rows share most of the cells they add to, which stay in
// the caches while it runs (the splat took some 7 % longer in blocks of 2 x 2 x 2). A colour holds few such
// blocks, and the liquid may fill few of those: small thread blocks spread them over the workers.
constexpr int3 kFillBlock = {16, 4, 4};
constexpr int kFillColourThreads = 4;

// Whether a cell the particles of the block at corner may reach (the block widened by one cell, within the
// grid) is solid. Most blocks have none near, and their particles' weights go straight to their corners.
__device__ __forceinline__ bool solidNearBlock(const std::uint8_t* solidMask, const GridP& g,
                                               const BlockColour& colour, int3 corner) {
    const int3 low = make_int3(max(corner.x - 1, 0), max(corner.y - 1, 0), max(corner.z - 1, 0));
    const int3 high =
        make_int3(min(corner.x + colour.size.x, g.nx - 1), min(corner.y + colour.size.y, g.ny - 1),
                  min(corner.z + colour.size.z, g.nz - 1));
    std::uint8_t solid = 0;
    for (int k = low.z; k <= high.z; ++k)
        for (int j = low.y; j <= high.y; ++j) {
            const std::uint8_t* row = solidMask + cellIndex(g, 0, j, k);
            for (int i = low.x; i <= high.x; ++i)
                solid |= row[i];
        }
    return solid != 0;
}

// The corners and weights of up to kFillLanes particles of a row side by side, so that the work of each
// particle's weights runs as vectors and only the additions to the fill go one by one: each particle's
// lowest corner cell, the steps to its upper corners along x, y and z (0 where the grid clamps) and its
// eight weights. The sorted splat keeps the grid's cells within 32-bit indices.
constexpr int kFillLanes = 16;

struct FillLanes {
    std::int32_t lowest[kFillLanes];
    std::int32_t step[3][kFillLanes];
    unsigned int w[8][kFillLanes];
};

// Slots first to first + count (count up to kFillLanes; the lanes past it repeat the first).
template <bool kThroughOrder>
__device__ __forceinline__ void fillLanesOf(const SortedFill& in, std::int32_t first, int count,
                                            FillLanes& lanes) {
    const GridP& g = in.grid;
    for (int l = 0; l < kFillLanes; ++l) {
        const std::int32_t slot = first + (l < count ? l : 0);
        const FillCorners c = fillCorners(in.position[kThroughOrder ? in.order[slot] : slot], g);
        lanes.lowest[l] = c.i[0] + g.nx * (c.j[0] + g.ny * c.k[0]);
        lanes.step[0][l] = c.i[1] - c.i[0];
        lanes.step[1][l] = (c.j[1] - c.j[0]) * g.nx;
        lanes.step[2][l] = (c.k[1] - c.k[0]) * g.nx * g.ny;
        for (int n = 0; n < 8; ++n)
            lanes.w[n][l] = c.w[n];
    }
}

// Slots [first, end) of a block with no solid cell near, kFillLanes at a time, each run of lanes asking for
// its share of the particles in the slots of following, the row splatted next.
template <bool kThroughOrder>
__device__ __forceinline__ void splatFillInLanes(const SortedFill& in, std::int32_t first, std::int32_t end,
                                                 int2 following) {
    FillLanes lanes;
    const int runs = (end - first + kFillLanes - 1) / kFillLanes;
    for (int run = 0; run < runs; ++run) {
        const std::int32_t slot = first + run * kFillLanes;
        prefetchSlots(following, run, runs, in.position, nullptr);
        const int count = end - slot < kFillLanes ? end - slot : kFillLanes;
        fillLanesOf<kThroughOrder>(in, slot, count, lanes);
        for (int l = 0; l < count; ++l) {
            unsigned int* at = in.fill + lanes.lowest[l];
            for (int n = 0; n < 8; ++n)
                at[(n & 1) * lanes.step[0][l] + ((n >> 1) & 1) * lanes.step[1][l] +
                   (n >> 2) * lanes.step[2][l]] += lanes.w[n][l];
        }
    }
    if (runs == 0) prefetchSlots(following, 0, 1, in.position, nullptr);
}

__global__ void kSplatFillBlocksOfColour(SortedFill in, BlockColour colour) {
    const long long t = threadIndex();
    if (t >= blocksIn(colour)) return;
    const int3 corner = blockCorner(colour, t);
    const bool solidNear = solidNearBlock(in.solidMask, in.grid, colour, corner);
    for (int row = 0; row < blockRows(colour); ++row) {
        const int2 following =
            slotsToAskFor(in.cellStart, in.order, in.grid, colour, t, corner, row, in.position, nullptr);
        const int2 slots = blockRowSlots(in.cellStart, in.grid, colour, corner, row);
        if (solidNear) {
            prefetchSlots(following, 0, 1, in.position, nullptr);
            for (std::int32_t slot = slots.x; slot < slots.y; ++slot)
                splatFillOwned(in, in.position[in.order ? in.order[slot] : slot]);
        } else if (in.order) {
            splatFillInLanes<true>(in, slots.x, slots.y, following);
        } else {
            splatFillInLanes<false>(in, slots.x, slots.y, following);
        }
    }
}

void splatSurfaceFillInLanes(const float4* position, long long live, SortedPool sorted,
                             const std::uint8_t* solidMask, const GridP& g, unsigned int* fill) {
    if (sorted.cellStart) {
        const SortedFill in{position, sorted.cellStart, sorted.order, solidMask, g, fill};
        launchInColours(
            g, kFillBlock, kFillColourThreads, [&](const BlockColour& blocks, unsigned launchBlocks) {
                KFX_LAUNCH(kSplatFillBlocksOfColour, launchBlocks, kFillColourThreads)(in, blocks);
            });
        return;
    }
    KFX_LAUNCH(kSplatFill, warpBlocksFor(live, kFillRunParticles), kWarpBlockThreads)
    (position, live, solidMask, g, fill);
}

} // namespace FluidCuda
