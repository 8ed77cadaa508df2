// The surface level: each particle adds its trilinear weights to the eight cell centres around it (weight
// that would fall outside the grid lands on the border cell, so a full border cell reads full), the sum
// over the fill's particles per cell is the cell's fill F, and F becomes a distance. The level moves
// continuously with the particles, so a resting pool's surface stays put while each particle does.
#include "solver/pressure/surface_level.h"

#include "solver/core/block_colours.cuh"
#include "solver/core/cell_sampling.cuh"
#include "solver/core/grid_layout.cuh"
#include "solver/core/launch.h"
#include "solver/core/occupied_layers.h"
#include "solver/core/pass_clock.h"
#include "solver/pressure/pressure.cuh"
#include "solver/pressure/pressure.h"
#include "solver/transfer/transfer.h"

#include <utility>

namespace FluidCuda {

// Passes of [1 2 1] across x and y over the fill before it becomes a level. A cell's fill sums the
// weights of some sixty particles at random places: alone its level wanders by a tenth of a cell, and a
// freshly filled still pool rearranges itself against that at up to a tenth of its wave speed. Twelve
// passes (a spread of about two and a half cells) keep that under one percent, while the surface still
// follows waves ten cells long and more.
constexpr int kSmoothingPasses = 12;

// A corner of the particle's eight that is solid hands its weight to the first open cell of its mirrors
// towards the particle: its x, its y, then its z taken from the particle's own cell, then two of them (a
// corner in the inner edge of a solid), then the particle's own cell, as the grid's border cells take the
// weight beyond them along one axis or two, so a cell against a wall or in a corner of walls reads as full as
// one in the open. False when all are solid.
__device__ __forceinline__ bool openCornerCell(const std::uint8_t* solidMask, const GridP& g, int3 corner,
                                               int3 own, int3& open) {
    const int3 tries[8] = {corner,
                           make_int3(own.x, corner.y, corner.z),
                           make_int3(corner.x, own.y, corner.z),
                           make_int3(corner.x, corner.y, own.z),
                           make_int3(own.x, own.y, corner.z),
                           make_int3(own.x, corner.y, own.z),
                           make_int3(corner.x, own.y, own.z),
                           own};
    for (const int3 c : tries)
        if (!solidMask[cellIndex(g, c.x, c.y, c.z)]) {
            open = c;
            return true;
        }
    return false;
}

// The weights are summed as integers of kFillUnit to the particle: a sum of floats would change its last
// bits with the order the particles come in, and a re-run of a scene would not repeat.
constexpr float kFillUnit = 65536.0f;

// Particles are kept 0.51 cells inside the grid's closed sides (keepInDomain), so the liquid between a side
// and the border cell's centre piles up just inside that centre: coordinates within kSideMargin of a
// border centre count as on it (and the next kSideMargin closes the gap), so the clamp moves no weight.
constexpr float kSideMargin = 0.011f;

// A distance d in from a side with the margin closed: 0 within kSideMargin, stretched back to d at twice it.
__device__ __forceinline__ float inwardOfSide(float d) {
    const float closed = d <= kSideMargin ? 0.0f : 2.0f * (d - kSideMargin);
    return d < 2.0f * kSideMargin ? closed : d;
}

// Picks between values rather than branches, so that a row's particles work it out side by side.
__device__ __forceinline__ float besideSides(float u, int cells) {
    const float last = static_cast<float>(cells - 1);
    const float nearLow = u <= 0.0f ? u : inwardOfSide(u);
    const float nearHigh = u >= last ? u : last - inwardOfSide(last - u);
    const float awayFromLow = u > last - 2.0f * kSideMargin ? nearHigh : u;
    return u < 2.0f * kSideMargin ? nearLow : awayFromLow;
}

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

// A particle's eight corner cells (lower and upper index per axis) and the integer weights it gives them.
struct FillCorners {
    int i[2], j[2], k[2];
    float fx, fy, fz;
    unsigned int w[8];
};

__device__ __forceinline__ FillCorners fillCorners(float4 p, const GridP& grid) {
    const float3 u = make_float3(besideSides((p.x - grid.ox) / grid.h - 0.5f, grid.nx),
                                 besideSides((p.y - grid.oy) / grid.h - 0.5f, grid.ny),
                                 besideSides((p.z - grid.oz) / grid.h - 0.5f, grid.nz));
    FillCorners c;
    clampedNeighbours(u.x, grid.nx, c.i[0], c.i[1], c.fx);
    clampedNeighbours(u.y, grid.ny, c.j[0], c.j[1], c.fy);
    clampedNeighbours(u.z, grid.nz, c.k[0], c.k[1], c.fz);
    const float wx[2] = {1.0f - c.fx, c.fx}, wy[2] = {1.0f - c.fy, c.fy}, wz[2] = {1.0f - c.fz, c.fz};
    // A weight rounds to within [0, kFillUnit], or is a NaN where the point is not finite, which weighs
    // nothing: as __float2uint_rn gives it, in a form that runs as vector lanes.
    for (int n = 0; n < 8; ++n)
        c.w[n] = static_cast<unsigned int>(
            clampToInt(nearbyintf(wx[n & 1] * wy[(n >> 1) & 1] * wz[n >> 2] * kFillUnit), 0,
                       static_cast<int>(kFillUnit)));
    return c;
}

// Whether any of the eight corners is solid; most particles have all eight open, and their weights go
// straight to the cells. The corners' upper neighbours are the lower ones or one past them (the same where
// the grid clamps).
__device__ __forceinline__ bool anyCornerSolid(const FillCorners& c, const std::uint8_t* solidMask,
                                               const GridP& grid) {
    const long long base = cellIndex(grid, c.i[0], c.j[0], c.k[0]);
    const long long step[3] = {c.i[1] - c.i[0], (c.j[1] - c.j[0]) * static_cast<long long>(grid.nx),
                               (c.k[1] - c.k[0]) * static_cast<long long>(grid.nx) * grid.ny};
    std::uint8_t solid = 0;
    for (int n = 0; n < 8; ++n)
        solid |= solidMask[base + (n & 1) * step[0] + ((n >> 1) & 1) * step[1] + (n >> 2) * step[2]];
    return solid != 0;
}

// The weights of corners of a particle with a solid one, each to its open cell: add(cell, weight).
template <class AddToCell>
__device__ __forceinline__ void splatBesideSolids(const FillCorners& c, const std::uint8_t* solidMask,
                                                  const GridP& grid, AddToCell add) {
    const int3 own = make_int3(c.fx < 0.5f ? c.i[0] : c.i[1], c.fy < 0.5f ? c.j[0] : c.j[1],
                               c.fz < 0.5f ? c.k[0] : c.k[1]);
    for (int n = 0; n < 8; ++n) {
        int3 open;
        if (c.w[n] != 0u &&
            openCornerCell(solidMask, grid, make_int3(c.i[n & 1], c.j[(n >> 1) & 1], c.k[n >> 2]), own, open))
            add(open, c.w[n]);
    }
}

__device__ __forceinline__ void splatFillOfParticle(float4 p, const std::uint8_t* solidMask,
                                                    const GridP& grid, FillWindow& window,
                                                    unsigned int* fill) {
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
        splatFillOfParticle(position[t], solidMask, grid, window, fill);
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
    const GridP& grid = in.grid;
    const FillCorners c = fillCorners(p, grid);
    if (!anyCornerSolid(c, in.solidMask, grid)) {
        for (int n = 0; n < 8; ++n)
            in.fill[cellIndex(grid, c.i[n & 1], c.j[(n >> 1) & 1], c.k[n >> 2])] += c.w[n];
        return;
    }
    splatBesideSolids(c, in.solidMask, grid, [&](int3 open, unsigned int w) {
        in.fill[cellIndex(grid, open.x, open.y, open.z)] += w;
    });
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

// The integer sums in place as fills: particles over the fill's particles per cell.
__global__ void kFillOfSums(float* fill, long long cells, float particlesPerCell) {
    const long long t = threadIndex();
    if (t >= cells) return;
    fill[t] = static_cast<float>(__float_as_uint(fill[t])) / (kFillUnit * particlesPerCell);
}

// One [1 2 1] step of a cell's fill own between its neighbours' low and high, each cell weighted by its own
// fill too, so that a blob or a sheet with air beside it keeps its fill rather than sharing it with the air.
__device__ __forceinline__ float smoothedBetween(float low, float own, float high) {
    const float weight = low + 2.0f * own + high;
    // Divided by 1 where the weight is none, rather than not divided: a division under a condition keeps
    // a run from being smoothed side by side.
    const float smoothed = (low * low + 2.0f * own * own + high * high) / (weight > 0.0f ? weight : 1.0f);
    return weight > 0.0f ? smoothed : 0.0f;
}

// The step at cell t between its neighbours lowStep and highStep away: a solid neighbour stands in as the
// cell itself, and so does a step of 0, which the grid's side takes.
__device__ __forceinline__ float smoothedFill(const float* from, const std::uint8_t* solidMask, long long t,
                                              long long lowStep, long long highStep) {
    const float low = !solidMask[t + lowStep] ? from[t + lowStep] : from[t];
    const float high = !solidMask[t + highStep] ? from[t + highStep] : from[t];
    return smoothedBetween(low, from[t], high);
}

// Cells one thread of kSmoothAcross smooths, side by side along a row.
constexpr int kSmoothRun = 16;

// One [1 2 1] pass along x or y over the rows of `layers` layers from firstLayer, a run of kSmoothRun cells
// per thread. Between a row's ends the steps are the same for every cell of the run, so the run's cells
// are smoothed side by side; along x the row's end cells take their own steps.
__global__ void kSmoothAcross(const float* from, float* to, const std::uint8_t* solidMask, GridP grid,
                              int axis, int firstLayer, int layers) {
    int3 c;
    long long e;
    int count;
    if (!runElement(make_int3(grid.nx, grid.ny, grid.nz), firstLayer, layers, kSmoothRun, c, e, count))
        return;
    long long lowStep = -1, highStep = 1;
    int first = 0, end = count;
    if (axis == 0) {
        if (c.x == 0) {
            to[e] = smoothedFill(from, solidMask, e, 0, grid.nx > 1 ? 1 : 0);
            first = 1;
        }
        if (c.x + count == grid.nx && c.x + count - 1 > 0) {
            end = count - 1;
            to[e + end] = smoothedFill(from, solidMask, e + end, -1, 0);
        }
    } else {
        lowStep = c.y > 0 ? -grid.nx : 0;
        highStep = c.y < grid.ny - 1 ? grid.nx : 0;
    }
    // Into a run of its own first: `to` might overlap the cells read, as far as the compiler knows.
    float smoothed[kSmoothRun];
    std::uint8_t solidBeside = 0;
    if (first == 0 && end == kSmoothRun)
        for (int i = 0; i < kSmoothRun; ++i)
            solidBeside |= solidMask[e + i + lowStep] | solidMask[e + i + highStep];
    if (first == 0 && end == kSmoothRun && !solidBeside) {
        // A whole run with no solid beside it, the most common by far: no masks to pick by, and a length the
        // compiler knows.
        for (int i = 0; i < kSmoothRun; ++i)
            smoothed[i] = smoothedBetween(from[e + i + lowStep], from[e + i], from[e + i + highStep]);
    } else {
        for (int i = first; i < end; ++i)
            smoothed[i] = smoothedFill(from, solidMask, e + i, lowStep, highStep);
    }
    for (int i = first; i < end; ++i)
        to[e + i] = smoothed[i];
}

// Under a flat surface a distance s above a cell's centre (|s| <= 1, in cells) the trilinear weights fill
// the cell to F = (1 + s)^2 / 2 below its centre and 1 - (1 - s)^2 / 2 above it; the level is -s from F, so
// it is exact for flat surfaces within a cell of the centre. A
// liquid cell under a ceiling or on a floor (solid, or the grid's side) stays inside however thin its
// liquid: in the air it would take no pressure, and liquid thrown against a ceiling would pile up there.
__global__ void kLevelOfFill(float* level, const std::int32_t* cellCount, const std::uint8_t* solidMask,
                             GridP grid) {
    const long long t = threadIndex();
    if (t >= cellCountOf(grid)) return;
    const float fill = fminf(fmaxf(level[t], 0.0f), 1.0f);
    float value = fill >= 0.5f ? sqrtf(2.0f * (1.0f - fill)) - 1.0f : 1.0f - sqrtf(2.0f * fill);
    if (isLiquidCell(cellCount, solidMask, t)) {
        const long long layer = static_cast<long long>(grid.nx) * grid.ny;
        const int k = static_cast<int>(t / layer);
        const bool closedBelow = k == 0 || solidMask[t - layer];
        const bool closedAbove = k == grid.nz - 1 || solidMask[t + layer];
        if (closedBelow || closedAbove) value = fminf(value, -kMinSurfaceFraction);
    }
    level[t] = value;
}

void measureSurfaceLevel(SolverState& s, bool narrowBand, SortedPool sorted) {
    const GridP& g = s.config.grid;
    MacGrid& m = s.grid;
    m.surfaceLevelWritten = false;
    if (narrowBand) return;
    const long long cells = cellCountOf(g);
    const unsigned blocks = blocksFor(cells);
    clearFloats(m.surfaceLevel, cells);
    unsigned int* fill = reinterpret_cast<unsigned int*>(m.surfaceLevel);
    if (s.pool.live > 0 && sorted.cellStart) {
        const SortedFill in{s.pool.position, sorted.cellStart, sorted.order, m.solidMask, g, fill};
        launchInColours(
            g, kFillBlock, kFillColourThreads, [&](const BlockColour& blocks, unsigned launchBlocks) {
                KFX_LAUNCH(kSplatFillBlocksOfColour, launchBlocks, kFillColourThreads)(in, blocks);
            });
    } else if (s.pool.live > 0) {
        KFX_LAUNCH(kSplatFill, warpBlocksFor(s.pool.live, kFillRunParticles), kWarpBlockThreads)
        (s.pool.position, s.pool.live, m.solidMask, g, fill);
    }
    KFX_LAUNCH(kFillOfSums, blocks, kBlockThreads)
    (m.surfaceLevel, cells, static_cast<float>(fillParticlesPerCell(s.stats)));
    // Through the divergence, which the projection fills afresh; an even count of passes ends where it began.
    // The passes smooth within layers, and a particle's weights reach one layer past its own: the other
    // layers hold no fill, and the passes would leave them so.
    const LayerSpan filled = widenedLayers(occupiedLayers(m.cellCount, g, s.words.counter), 1, g.nz);
    if (filled.first <= filled.last) {
        const int layers = filled.last - filled.first + 1;
        const unsigned runs = runBlocksFor(make_int3(g.nx, g.ny, g.nz), layers, kSmoothRun);
        countProfiledSmoothing(s.passClock, static_cast<long long>(g.nx) * g.ny * layers,
                               2 * kSmoothingPasses);
        for (int pass = 0; pass < kSmoothingPasses; ++pass)
            for (int axis = 0; axis < 2; ++axis) {
                KFX_LAUNCH(kSmoothAcross, runs, kBlockThreads)
                (m.surfaceLevel, m.divergence, m.solidMask, g, axis, filled.first, layers);
                std::swap(m.surfaceLevel, m.divergence);
            }
    }
    KFX_LAUNCH(kLevelOfFill, blocks, kBlockThreads)
    (m.surfaceLevel, m.cellCount, m.solidMask, g);
    m.surfaceLevelWritten = true;
}

} // namespace FluidCuda
