// The surface level: each particle adds its trilinear weights to the eight cell centres around it (weight
// that would fall outside the grid lands on the border cell, so a full border cell reads full), the sum
// over the fill's particles per cell is the cell's fill F, and F becomes a distance. The level moves
// continuously with the particles, so a resting pool's surface stays put while each particle does.
#include "solver/pressure/surface_level.h"

#include "solver/core/cell_sampling.cuh"
#include "solver/core/grid_layout.cuh"
#include "solver/core/launch_shape.h"
#include "solver/core/occupied_layers.h"
#include "solver/core/pass_clock.h"
#include "solver/pressure/pressure.cuh"
#include "solver/pressure/pressure.h"
#include "solver/pressure/surface_fill.cuh"
#include "solver/pressure/surface_level_lanes.h"
#include "solver/transfer/transfer.h"

#include <utility>

namespace FluidCuda {

// Passes of [1 2 1] across x and y over the fill before it becomes a level. A cell's fill sums the
// weights of some sixty particles at random places: alone its level wanders by a tenth of a cell, and a
// freshly filled still pool rearranges itself against that at up to a tenth of its wave speed. Twelve
// passes (a spread of about two and a half cells) keep that under one percent, while the surface still
// follows waves ten cells long and more.
constexpr int kSmoothingPasses = 12;

// One thread a particle, its weights added atomically: integer sums, so the order changes no bit.
__global__ void __launch_bounds__(kBlockThreads)
    kSplatFill(const float4* position, long long live, const std::uint8_t* solidMask, GridP grid,
               unsigned int* fill) {
    const long long t = threadIndex();
    if (t >= live) return;
    splatFillOfParticle(position[t], solidMask, grid, [&](int3 c, unsigned int w) {
        if (w != 0u) atomicAdd(&fill[cellIndex(grid, c.x, c.y, c.z)], w);
    });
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

// Cells one lane-shaped thread of kSmoothAcross smooths, side by side along a row (on a card, one).
constexpr int kSmoothRun = 16;

// One [1 2 1] pass along x or y over the rows of `layers` layers from firstLayer, a run of Run cells per
// thread. Between a row's ends the steps are the same for every cell of the run, so the run's cells are
// smoothed side by side; along x the row's end cells take their own steps.
template <int Run>
__global__ void kSmoothAcross(const float* from, float* to, const std::uint8_t* solidMask, GridP grid,
                              int axis, int firstLayer, int layers) {
    int3 c;
    long long e;
    int count;
    if (!runElement(make_int3(grid.nx, grid.ny, grid.nz), firstLayer, layers, Run, c, e, count)) return;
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
    float smoothed[Run];
    std::uint8_t solidBeside = 0;
    if (first == 0 && end == Run)
        for (int i = 0; i < Run; ++i)
            solidBeside |= solidMask[e + i + lowStep] | solidMask[e + i + highStep];
    if (first == 0 && end == Run && !solidBeside) {
        // A whole run with no solid beside it, the most common by far: no masks to pick by, and a length the
        // compiler knows.
        for (int i = 0; i < Run; ++i)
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
    if (s.pool.live > 0) {
#if KFX_LANE_SHAPES
        if (laneShapes())
            splatSurfaceFillInLanes(s.pool.position, s.pool.live, sorted, m.solidMask, g, fill);
        else
#endif
            KFX_LAUNCH(kSplatFill, blocksFor(s.pool.live), kBlockThreads)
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
        countProfiledSmoothing(s.passClock, static_cast<long long>(g.nx) * g.ny * layers,
                               2 * kSmoothingPasses);
        launchRowRuns<kSmoothRun>(make_int3(g.nx, g.ny, g.nz), layers, [&](auto run, unsigned blocks) {
            for (int pass = 0; pass < kSmoothingPasses; ++pass)
                for (int axis = 0; axis < 2; ++axis) {
                    KFX_LAUNCH(kSmoothAcross<decltype(run)::value>, blocks, kBlockThreads)
                    (m.surfaceLevel, m.divergence, m.solidMask, g, axis, filled.first, layers);
                    std::swap(m.surfaceLevel, m.divergence);
                }
        });
    }
    KFX_LAUNCH(kLevelOfFill, blocks, kBlockThreads)
    (m.surfaceLevel, m.cellCount, m.solidMask, g);
    m.surfaceLevelWritten = true;
}

} // namespace FluidCuda
